// Price files: the market prices, escalations, interest and inflation of one country at one date,
// each figure with its source and date. A readable CSV (path,text,source,date) whose rows
// "PriceFile.<name>" describe the file and whose other rows are settings paths into a project
// ("ExploitationIn.energy_use_relcost_elec"). The installation ships them in Templates/Prices; a file
// of the same name in the user's data folder wins, so prices are updated by copying a file there.
//
// A project copies the prices when it is created (it holds its own values from then on) and records
// the price file's name and date, which the warnings compare with the calculation date.
#pragma once

#include "project_files.h"
#include "translate.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fmx {

class TDataObj;
class TProject;

inline const QString kPriceFileExt = QStringLiteral(".csv");

// The installation's price folder (beside the rule files) and the user's.
QString priceDir();
QString userPriceDir();

// The settings every price file gives: the market prices, the interest, the conversion rate and
// the escalations and inflation.
const QStringList& requiredPricePaths();

struct TPriceRow {
    int fLine = 0;
    QString fPath;
    QString fText;
    double fValue = 0;
    QString fSource;
    QDate fDate;
};

struct TPriceFile {
    QString fName; // the file name without ".csv"
    QString fFile; // the full path
    bool fUser = false;
    QString fCountry, fCurrency, fTitle, fVersion;
    double fExchangeRate = 0; // currency per EUR; 0 when the file gives none
    int fPriceYear = 0;
    QDate fDate;
    std::vector<TPriceRow> fRows;
    // The figure the file gives for path; nullopt when it has none.
    std::optional<double> price(const QString& path) const;
};

// Reads and checks a price file: the header, the description rows (country, currency, price year,
// a date that is a date, a title), every required price present once, each row a number value of
// the project within its limits with a source and a date. Throws TBaseDataError "<file>: <reason>"
// naming the value at fault; nothing is changed.
TPriceFile readPriceFile(const QString& file);
TPriceFile parsePriceFile(const QString& text, const QString& file);

// Writes the figures into a project tree and records the file's name and date in it. The figures
// were checked against a fresh tree on reading; a value the tree refuses throws as readPriceFile does
// (the values set before it stay set: callers apply to a project that is not in use yet).
void applyPriceFile(TDataObj& project, const TPriceFile& prices);

// Every price file of both folders, the user's where both hold one of that name. A file that cannot
// be used comes with its reason instead of its contents; a broken user file is followed by the
// installation's file of the same name, which is then used.
struct TPriceFileEntry {
    TDataFile fFile;
    std::optional<TPriceFile> fPrices;
    QString fProblem;
};
std::vector<TPriceFileEntry> priceFiles();
// The usable price file of that name, the user's first; nullopt when there is none. problem
// (optional) receives why a file of that name could not be used.
std::optional<TPriceFile> findPriceFile(const QString& name, QString* problem = nullptr);

// The figures a price file keeps from an earlier year: those dated more than 12 months before the
// file itself, because no newer figure was found when the file was put together.
std::vector<TPriceRow> olderPriceRows(const TPriceFile& prices);
// Those figures in words, by the names the pages give them, each with its date: "Heat price
// (31 December 2011), Interest (31 December 2011)"; empty when the file has none.
QString olderPriceRowsText(const TPriceFile& prices);

// "dated 31 December 2011; prices of 2011; EUR" in the current language, for lists, followed by the
// figures kept from an earlier year.
QString priceSummaryText(const TPriceFile& prices);
// The price file a project started from, in words: "DE 2011 (dated 31 December 2011)", or "none" for a
// project made before price files; the figures the file keeps from an earlier year follow when the
// file of that name and date is at hand.
QString projectPriceFileText(TProject& project);

// The report's sentence naming the rule set and the price file: name of the rules, their dates (as
// rulesSummaryText), the price file (as projectPriceFileText).
inline const QString kDataBasis = tlLater("The figures rest on the subsidy rules \"%1\" (%2); prices: %3.");

} // namespace fmx
