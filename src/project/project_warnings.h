// Dates and sources of the data a project relies on, and the warnings they give: rules without
// dates, rules retrieved too long before the calculation date, rules not valid for the plant's
// commissioning year. The warnings never change a figure or stop a calculation; the pages, the
// report and the command-line tool all show the list dataWarnings returns.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fmx {

class TDataObj;
class TProject;
class TProjectSubsidy;

// A date written as year-month-day ("2011-01-01"); nullopt for any other text, empty included.
std::optional<QDate> parseIsoDate(const QString& text);
// A date of the rules or a price file as a reader reads it, in the words of the current language
// ("31 décembre 2011"); the files, the project and batch output keep the ISO form.
QString readerDateText(const QDate& date);

// The validity and source of one country's scheme in a rule file. Undated when it has no
// valid-from date; an empty valid-to means the scheme is still in force.
struct TSchemeDates {
    QDate fValidFrom;
    QDate fValidTo;
    QDate fRetrieved;
    QString fAddress;
    QString fTitle;
    bool dated() const { return fValidFrom.isValid(); }
    // True when a commissioning in year overlaps the validity.
    bool validForYear(int year) const;
};
TSchemeDates schemeDates(TDataObj* country);

// The first fault of the dates and sources of a rule file, in words naming the country and the
// value; empty when every scheme is undated or dated soundly (dates that are dates, valid-from not
// after valid-to, a title or address and a retrieval date for every dated scheme).
QString ruleDatesProblem(TProjectSubsidy& rules);

// The dates of a whole rule file: its version, the span of validity of its dated schemes and the
// oldest retrieval date. In words (current language) for lists: "version 2011; valid 2011-01-01 to
// 2011-12-31; retrieved 2026-12-11", "undated", or with "partly undated" when only some schemes
// are dated.
struct TRulesSummary {
    QString fVersion;
    QDate fFrom, fTo, fRetrieved;
    bool fOpenEnd = false; // a dated scheme without valid-to
    int fDated = 0, fSchemes = 0;
};
TRulesSummary rulesSummary(TProjectSubsidy& rules);
QString rulesSummaryText(const TRulesSummary& s);

// The project's commissioning year: its own value, or the year after the program's current year
// when the project has none (templates and files written before it existed).
int commissioningYear(TProject& project);
// Sets the commissioning year of a project that has none to the year after the current year,
// without making a calculation due.
void setDefaultCommissioningYear(TProject& project);

// Rules retrieved, and price files dated, more than this many months before the calculation date
// are stale.
inline constexpr int kStaleMonths = 12;

struct TProjectWarning {
    QString kind;     // "rules-undated", "rules-stale", "rules-not-valid", "rules-note", "subsidy-maize-cap",
                      // "prices-undated", "prices-stale", "prices-older-figures"
    QString severity; // "warning" or "note"
    QString text;     // a sentence in the current language
};

// The warnings on the data the project's calculation used, for the calculation date today (the
// program's clock): those of the subsidy rules (none when the project calculates without subsidy),
// then those of the price file the project started from ("prices-undated", "prices-stale", or the
// figures a current file keeps from an earlier year, "prices-older-figures").
std::vector<TProjectWarning> dataWarnings(TProject& project);
std::vector<TProjectWarning> dataWarnings(TProject& project, const QDate& today);
// The rules' part alone.
std::vector<TProjectWarning> ruleWarnings(TProject& project, const QDate& today);

} // namespace fmx
