#include "price_files.h"

#include "investment_spread.h"

#include "csv_table.h"
#include "project.h"
#include "project_schema.h"
#include "project_warnings.h"
#include "value_paths.h"

#include "datavalue.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "errors.h"
#include "exception_log.h"
#include "globals.h"
#include "log.h"
#include "translate.h"
#include "usertext.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace fmx {

namespace {

const QString kMeta = QStringLiteral("PriceFile.");
const QString kBadHeader = tlLater("the header needs the columns path, text, source and date");
const QString kMissingMeta = tlLater("the row \"%1\" is missing");
const QString kBadMetaDate =
    tlLater("\"%1\" of PriceFile.Date is not a date (write year-month-day, e.g. 2025-01-31)");
const QString kBadPriceYear = tlLater("\"%1\" of PriceFile.PriceYear is not a year from 1990 to 2100");
const QString kBadRate = tlLater("\"%1\" of PriceFile.ExchangeRate is not a number above 0");
const QString kNeedRate = tlLater("prices in %1 need the row PriceFile.ExchangeRate (%1 per EUR)");
const QString kUnknownMeta = tlLater("line %1: there is no description row \"%2\"");
const QString kLinePrefix = tlLater("line %1, %2: %3");
const QString kNotAllowed =
    tlLater("only values of ExploitationIn, CashflowIn and AdminVars can be given in a price file");
const QString kNotNumber = tlLater("the value is no number value of the project");
const QString kBadNumber = tlLater("\"%1\" is not a number (write it with a decimal point, e.g. 0.15)");
const QString kTwice = tlLater("the value is given twice (also on line %1)");
const QString kNoSource = tlLater("the source is missing");
const QString kBadRowDate =
    tlLater("\"%1\" is not a date (write year-month-day, the day the figure was published or taken)");
const QString kMissingPrice = tlLater("the price \"%1\" is missing");
const QString kOlderFigures = tlLater("figures kept from an earlier year: %1");

[[noreturn]] void priceError(const QString& file, const QString& why) {
    throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter),
                         QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), why));
}

[[noreturn]] void rowError(const QString& file, int line, const QString& path, const QString& why) {
    priceError(file, tl(kLinePrefix).arg(line).arg(path, why));
}

// The reason a value cannot take the figure written as text (value v): the limits and decimals a typed
// figure gets, with the same message; empty when it can.
QString limitProblem(TAbstractDataValue* value, const QString& text, double v) {
    try {
        checkTypedDecimals(value->Definition(), text, QStringLiteral("."));
        checkValueLimits(value->Definition(), v);
    } catch (const TDmMessageError& e) {
        return e.message();
    }
    return QString();
}

std::vector<TDataFile> csvFiles(const QString& dir, bool user) {
    std::vector<TDataFile> out;
    if (dir.isEmpty()) return out;
    for (const QFileInfo& f : QDir(dir).entryInfoList({QLatin1Char('*') + kPriceFileExt},
                                                      QDir::Files | QDir::Readable, QDir::Name))
        out.push_back({f.fileName().chopped(kPriceFileExt.size()), dir, user});
    return out;
}

std::optional<TPriceFile> tryRead(const TDataFile& f, QString* problem) {
    try {
        TPriceFile p = readPriceFile(QDir(f.fDir).filePath(f.fName + kPriceFileExt));
        p.fUser = f.fUser;
        return p;
    } catch (const TBaseDataError& e) {
        if (problem) *problem = e.text();
    } catch (const std::exception& e) {
        if (problem) *problem = QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// A file read before is not read again while its time stamp and size stay the same.
std::optional<TPriceFile> cachedRead(const TDataFile& f, QString* problem) {
    struct TCached {
        QDateTime fModified;
        qint64 fSize = -1;
        std::optional<TPriceFile> fPrices;
        QString fProblem;
    };
    static std::mutex lock;
    static std::map<QString, TCached> cache;
    const QString path = QDir(f.fDir).filePath(f.fName + kPriceFileExt);
    const QFileInfo info(path);
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto it = cache.find(path);
        if (it != cache.end() && it->second.fModified == info.lastModified() &&
            it->second.fSize == info.size()) {
            if (problem) *problem = it->second.fProblem;
            return it->second.fPrices;
        }
    }
    TCached entry{info.lastModified(), info.size(), std::nullopt, QString()};
    entry.fPrices = tryRead(f, &entry.fProblem);
    if (problem) *problem = entry.fProblem;
    const std::lock_guard<std::mutex> guard(lock);
    cache[path] = entry;
    return entry.fPrices;
}

} // namespace

QString priceDir() {
    // Without the application's folders (a report made in a test, say) there is no installation.
    if (!gApplGlobals()) return QString();
    const QString rules = subsidyDir();
    return rules.isEmpty() ? QString() : QFileInfo(rules).dir().filePath(QStringLiteral("Prices"));
}

QString userPriceDir() {
    const QString rules = userSubsidyDir();
    return rules.isEmpty() ? QString() : QFileInfo(rules).dir().filePath(QStringLiteral("Prices"));
}

const QStringList& requiredPricePaths() {
    static const QStringList paths = {
        QStringLiteral("ExploitationIn.energy_use_relcost_elec"),
        QStringLiteral("ExploitationIn.energy_use_relcost_therm"),
        QStringLiteral("ExploitationIn.energy_use_relcost_diesel"),
        QStringLiteral("ExploitationIn.energy_production_relpriceelec"),
        QStringLiteral("ExploitationIn.energy_production_relpricetherm"),
        QStringLiteral("ExploitationIn.energy_production_relpricebiometh"),
        QStringLiteral("ExploitationIn.financial_aspects_perinterest"),
        QStringLiteral("ExploitationIn.financial_aspects_convpln"),
        QStringLiteral("CashflowIn.PERescEnergy"),
        QStringLiteral("CashflowIn.PERinfl"),
        QStringLiteral("CashflowIn.PERescBiomass"),
        QStringLiteral("CashflowIn.PERescDigBiomass"),
        QStringLiteral("AdminVars.AdmPERInflation"),
    };
    return paths;
}

std::optional<double> TPriceFile::price(const QString& path) const {
    for (const TPriceRow& r : fRows)
        if (r.fPath == path) return r.fValue;
    return std::nullopt;
}

TPriceFile readPriceFile(const QString& file) {
    return parsePriceFile(QString(), file);
}

TPriceFile parsePriceFile(const QString& text, const QString& file) {
    const TCsvTable t = text.isNull() ? readCsv(file) : parseCsv(text, file);
    const int pathCol = t.fHeader.indexOf(QStringLiteral("path"));
    const int textCol = t.fHeader.indexOf(QStringLiteral("text"));
    const int sourceCol = t.fHeader.indexOf(QStringLiteral("source"));
    const int dateCol = t.fHeader.indexOf(QStringLiteral("date"));
    if (pathCol < 0 || textCol < 0 || sourceCol < 0 || dateCol < 0) priceError(file, tl(kBadHeader));

    TPriceFile out;
    out.fFile = file;
    out.fName = QFileInfo(file).fileName();
    if (out.fName.endsWith(kPriceFileExt)) out.fName.chop(kPriceFileExt.size());
    std::map<QString, QString> meta;
    std::map<QString, int> seen;
    // An empty project tree: the paths and limits the figures are checked against.
    const std::unique_ptr<TDataObj> tree =
        dmData->FindDataObjDefWithID(defProjectDigester)->CreateRootDataObj(false, true);
    for (const auto& [line, cells] : t.fRows) {
        const QString path = cells.value(pathCol).trimmed();
        const QString value = cells.value(textCol).trimmed();
        if (path.startsWith(kMeta)) {
            static const QStringList known = {QStringLiteral("Country"),      QStringLiteral("Currency"),
                                              QStringLiteral("ExchangeRate"), QStringLiteral("PriceYear"),
                                              QStringLiteral("Date"),         QStringLiteral("Version"),
                                              QStringLiteral("Title")};
            const QString name = path.mid(kMeta.size());
            if (!known.contains(name)) priceError(file, tl(kUnknownMeta).arg(line).arg(path));
            meta[name] = value;
            continue;
        }
        const auto fail = [&, line = line](const QString& why) { rowError(file, line, path, why); };
        const QString top = path.section(QLatin1Char('.'), 0, 0);
        if (top != QLatin1String("ExploitationIn") && top != QLatin1String("CashflowIn") &&
            top != QLatin1String("AdminVars"))
            fail(tl(kNotAllowed));
        TAbstractDataValue* target = nullptr;
        try {
            target = findValueByPath(tree.get(), path);
        } catch (const TBaseDataError& e) {
            priceError(file, tl(QStringLiteral("line %1: %2")).arg(line).arg(e.text()));
        }
        if (!isNumberType(target->Definition()->ValueType())) fail(tl(kNotNumber));
        if (auto it = seen.find(path); it != seen.end()) fail(tl(kTwice).arg(it->second));
        seen[path] = line;
        TPriceRow row;
        row.fLine = line;
        row.fPath = path;
        row.fText = value;
        bool ok = false;
        row.fValue = QLocale::c().toDouble(value, &ok);
        if (!ok || !std::isfinite(row.fValue)) fail(tl(kBadNumber).arg(value));
        if (target->Definition()->ValueType() == dvtInteger && row.fValue != std::trunc(row.fValue))
            fail(tl(kBadNumber).arg(value));
        if (const QString why = limitProblem(target, value, row.fValue); !why.isEmpty()) fail(why);
        row.fSource = cells.value(sourceCol).trimmed();
        if (row.fSource.isEmpty()) fail(tl(kNoSource));
        const QString date = cells.value(dateCol).trimmed();
        const std::optional<QDate> d = parseIsoDate(date);
        if (!d) fail(tl(kBadRowDate).arg(date));
        row.fDate = d.value_or(QDate());
        out.fRows.push_back(std::move(row));
    }

    for (const char* required : {"Country", "Currency", "PriceYear", "Date", "Title"})
        if (meta[QLatin1String(required)].isEmpty())
            priceError(file, tl(kMissingMeta).arg(kMeta + QLatin1String(required)));
    out.fCountry = meta[QStringLiteral("Country")];
    out.fCurrency = meta[QStringLiteral("Currency")];
    out.fTitle = meta[QStringLiteral("Title")];
    out.fVersion = meta[QStringLiteral("Version")];
    const std::optional<QDate> date = parseIsoDate(meta[QStringLiteral("Date")]);
    if (!date) priceError(file, tl(kBadMetaDate).arg(meta[QStringLiteral("Date")]));
    out.fDate = *date;
    bool ok = false;
    out.fPriceYear = meta[QStringLiteral("PriceYear")].toInt(&ok);
    if (!ok || out.fPriceYear < 1990 || out.fPriceYear > 2100)
        priceError(file, tl(kBadPriceYear).arg(meta[QStringLiteral("PriceYear")]));
    const QString rate = meta[QStringLiteral("ExchangeRate")];
    if (!rate.isEmpty()) {
        out.fExchangeRate = QLocale::c().toDouble(rate, &ok);
        if (!ok || !(out.fExchangeRate > 0) || !std::isfinite(out.fExchangeRate))
            priceError(file, tl(kBadRate).arg(rate));
    } else if (out.fCurrency.compare(QLatin1String("EUR"), Qt::CaseInsensitive) != 0) {
        priceError(file, tl(kNeedRate).arg(out.fCurrency));
    }
    for (const QString& path : requiredPricePaths())
        if (!seen.count(path)) priceError(file, tl(kMissingPrice).arg(path));
    return out;
}

void applyPriceFile(TDataObj& project, const TPriceFile& prices) {
    for (const TPriceRow& r : prices.fRows) {
        TAbstractDataValue* v = findValueByPath(&project, r.fPath);
        try {
            if (v->Definition()->ValueType() == dvtInteger)
                v->setAsInteger(static_cast<int32_t>(r.fValue));
            else
                v->setAsFloatExact(r.fValue);
        } catch (const TDmMessageError& e) {
            logException(e);
            rowError(prices.fFile, r.fLine, r.fPath, e.message());
        } catch (const TBaseDataError& e) {
            logException(e);
            rowError(prices.fFile, r.fLine, r.fPath, e.text());
        }
    }
    project.getValueWithID(valPriceFileName)->setAsString(prices.fName);
    project.getValueWithID(valPriceFileDate)->setAsString(prices.fDate.toString(Qt::ISODate));
}

std::vector<TPriceFileEntry> priceFiles() {
    std::map<QString, std::vector<TDataFile>> byName;
    for (const TDataFile& f : csvFiles(priceDir(), false))
        byName[f.fName].push_back(f);
    const bool sameFolder = !userPriceDir().isEmpty() && QFileInfo(userPriceDir()).canonicalFilePath() ==
                                                             QFileInfo(priceDir()).canonicalFilePath();
    if (!sameFolder)
        for (const TDataFile& f : csvFiles(userPriceDir(), true))
            byName[f.fName].insert(byName[f.fName].begin(), f);
    std::vector<TPriceFileEntry> out;
    for (const auto& [name, files] : byName) {
        // The user's file first; when it cannot be used, the installation's file of the same name.
        for (const TDataFile& f : files) {
            TPriceFileEntry e{f, std::nullopt, QString()};
            e.fPrices = tryRead(f, &e.fProblem);
            out.push_back(e);
            if (e.fPrices) break;
        }
    }
    return out;
}

std::optional<TPriceFile> findPriceFile(const QString& name, QString* problem) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    // Only the files of that name are read: batch runs ask for every project they check.
    QStringList problems;
    std::optional<TPriceFile> found;
    const QString user = userPriceDir();
    const bool sameFolder =
        !user.isEmpty() && QFileInfo(user).canonicalFilePath() == QFileInfo(priceDir()).canonicalFilePath();
    for (const TDataFile& f :
         {TDataFile{name, sameFolder ? QString() : user, true}, TDataFile{name, priceDir(), false}}) {
        if (f.fDir.isEmpty() || !QFileInfo::exists(QDir(f.fDir).filePath(name + kPriceFileExt))) continue;
        QString why;
        found = cachedRead(f, &why);
        if (found) break;
        problems << why;
    }
    if (problem) *problem = problems.join(QLatin1Char('\n'));
    return found;
}

std::vector<TPriceRow> olderPriceRows(const TPriceFile& prices) {
    std::vector<TPriceRow> out;
    const QDate limit = prices.fDate.addMonths(-kStaleMonths);
    for (const TPriceRow& r : prices.fRows)
        if (r.fDate < limit) out.push_back(r);
    return out;
}

QString olderPriceRowsText(const TPriceFile& prices) {
    const std::vector<TPriceRow> rows = olderPriceRows(prices);
    if (rows.empty()) return QString();
    // The names in the current language come from the definitions, through an empty tree.
    const std::unique_ptr<TDataObj> tree =
        dmData->FindDataObjDefWithID(defProjectDigester)->CreateRootDataObj(false, true);
    QStringList names;
    for (const TPriceRow& r : rows)
        names << QStringLiteral("%1 (%2)").arg(findValueByPath(tree.get(), r.fPath)->DisplayName(),
                                               readerDateText(r.fDate));
    return names.join(QStringLiteral(", "));
}

QString priceSummaryText(const TPriceFile& p) {
    QStringList parts;
    if (!p.fVersion.isEmpty()) parts << tl(QStringLiteral("version %1")).arg(p.fVersion);
    parts << tl(QStringLiteral("dated %1")).arg(readerDateText(p.fDate));
    parts << tl(QStringLiteral("prices of %1")).arg(p.fPriceYear);
    parts << p.fCurrency;
    if (!p.fTitle.isEmpty()) parts.prepend(shownName(p.fTitle));
    if (const QString older = olderPriceRowsText(p); !older.isEmpty()) parts << tl(kOlderFigures).arg(older);
    return parts.join(QStringLiteral("; "));
}

QString projectPriceFileText(TProject& project) {
    const QString name = project.getValueWithID(valPriceFileName)->getAsString();
    if (name.isEmpty())
        return tl(QStringLiteral("none (the prices were entered before price files existed)"));
    const QString date = project.getValueWithID(valPriceFileDate)->getAsString();
    if (date.isEmpty()) return name;
    const std::optional<QDate> day = parseIsoDate(date);
    const QString shownDate = day ? readerDateText(*day) : date;
    const QString dated = tl(QStringLiteral("%1 (dated %2)")).arg(name, shownDate);
    // The title and the older figures only of the very file the project started from, not of a later
    // file of the same name.
    const std::optional<TPriceFile> file = findPriceFile(name);
    if (!file || file->fDate.toString(Qt::ISODate) != date) return dated;
    QString out = tl(QStringLiteral("%1, %2 (dated %3)")).arg(name, shownName(file->fTitle), shownDate);
    if (const QString older = olderPriceRowsText(*file); !older.isEmpty())
        out += QStringLiteral("; ") + tl(kOlderFigures).arg(older);
    return out;
}

} // namespace fmx
