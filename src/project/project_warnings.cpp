#include "project_warnings.h"

#include "price_files.h"
#include "project.h"
#include "project_schema.h"

#include "datavalue.h"
#include "language.h"
#include "scopedstate.h"
#include "translate.h"
#include "utils.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>

namespace fmx {

namespace {

struct TSchemeCountry {
    int country; // financial_aspects_country
    int32_t* def;
    const char* name;
};
const std::array<TSchemeCountry, 7> kSchemes{{{2, &defSubsidyGermany, tlLater("Germany")},
                                              {3, &defSubsidyNetherlands, tlLater("Netherlands")},
                                              {4, &defSubsidyFlanders, tlLater("Flanders")},
                                              {5, &defSubsidyWallons, tlLater("Wallonia")},
                                              {6, &defSubsidyPoland, tlLater("Poland")},
                                              {7, &defSubsidyItaly, tlLater("Italy")},
                                              {8, &defSubsidyEstonia, tlLater("Estonia")}}};

const QString kUndated = tlLater(
    "The subsidy rules \"%1\" used for %2 carry no dates or source, so nobody can tell which year they "
    "describe. Check the tariff before deciding.");
const QString kRuleNotes = tlLater("Notes on the rules for %1: %2");
const QString kStale =
    tlLater("The subsidy rules used for %1 were taken from their source on %2, more than 12 months ago; the "
            "scheme may have changed since. Check the tariff before deciding.");
const QString kNotValid =
    tlLater("The subsidy rules used for %1 apply to plants commissioned from %2 to %3, not to a plant "
            "commissioned in %4. Check the tariff before deciding.");
const QString kNotValidOpen = tlLater(
    "The subsidy rules used for %1 apply to plants commissioned from %2 on, not to a plant commissioned "
    "in %3. Check the tariff before deciding.");
const QString kPricesUnknown = tlLater(
    "The market prices of this project come from no dated price file, so nobody can tell which year they "
    "describe. Check the prices before deciding.");
const QString kPricesUndated = tlLater(
    "The price file \"%1\" this project started from carries no date, so nobody can tell which year its "
    "prices describe. Check the prices before deciding.");
const QString kPricesStale = tlLater(
    "The market prices of this project come from the price file \"%1\" dated %2, more than 12 months ago; "
    "prices may have changed since. Check them before deciding.");
const QString kPricesOlder =
    tlLater("The price file \"%1\" keeps figures of an earlier year where no newer one was found: %2. Check "
            "them before deciding.");
const QString kBadDate = tlLater("%1: \"%2\" of %3 is not a date (write year-month-day, e.g. 2024-01-31)");
const QString kToBeforeFrom = tlLater("%1: the rules are valid to %2, before they are valid from %3");
const QString kMaizeCap = tlLater(
    "Maize and cereal grain make up %1 % of the input mass, more than the %2 % the German tenders allow: "
    "a plant paid by the tender value earns no market premium for such a year, only the market value "
    "and the flexibility surcharge, and the calculation counts it so.");
const QString kNoSource =
    tlLater("%1: the rules are dated but name no source (title or address, and the date retrieved)");

// Share (%) of the input mass that is maize or cereal grain, by the flag of each line's substrate.
double maizeSharePct(TProject& project) {
    TDataObj* biomass = project.getSubObjWithDefID(defBiomassIn);
    if (!biomass) return 0;
    double all = 0, maize = 0;
    const std::pair<int32_t, int32_t> lists[] = {{ldefSubstrateManureList, valSubstrateManureAdmRef},
                                                 {ldefSubstrateCosubList, valSubstrateCosubAdmRef}};
    for (const auto& [listDef, refDef] : lists) {
        TDataObjList* list = biomass->getListWithID(listDef);
        for (int i = 0; list && i < list->objCount(); ++i) {
            TDataObj* row = list->obj(i);
            TDataObj* substrate = row->getValueWithID(refDef)->getAsReference();
            if (!substrate) continue;
            const double t = row->getValueWithID(valMsub_i)->getAsFloat();
            all += t;
            if (substrate->getValueWithID(valAdmMaizeGrain)->getAsBoolean()) maize += t;
        }
    }
    return all > 0 ? maize / all * 100 : 0;
}

QString text(TDataObj* obj, int32_t valID) {
    TAbstractDataValue* v = obj ? obj->getValueWithID(valID) : nullptr;
    return v ? v->getAsString().trimmed() : QString();
}

// A date as the rule file holds it (the form the messages about typed dates quote).
QString isoText(const QDate& d) {
    return d.toString(Qt::ISODate);
}

} // namespace

QString readerDateText(const QDate& date) {
    return languageDateText(date, currentLanguage());
}

std::optional<QDate> parseIsoDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch()) return std::nullopt;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return d;
}

bool TSchemeDates::validForYear(int year) const {
    if (!dated()) return false;
    if (fValidFrom > QDate(year, 12, 31)) return false;
    return !fValidTo.isValid() || fValidTo >= QDate(year, 1, 1);
}

TSchemeDates schemeDates(TDataObj* country) {
    TSchemeDates d;
    d.fValidFrom = parseIsoDate(text(country, valSubValidFrom)).value_or(QDate());
    d.fValidTo = parseIsoDate(text(country, valSubValidTo)).value_or(QDate());
    d.fRetrieved = parseIsoDate(text(country, valSubSourceRetrieved)).value_or(QDate());
    d.fAddress = text(country, valSubSourceAddress);
    d.fTitle = text(country, valSubSourceTitle);
    return d;
}

QString ruleDatesProblem(TProjectSubsidy& rules) {
    for (const TSchemeCountry& s : kSchemes) {
        TDataObj* country = rules.getSubObjWithDefID(*s.def);
        if (!country) continue;
        const QString name = tl(QString::fromLatin1(s.name));
        for (int32_t id : {valSubValidFrom, valSubValidTo, valSubSourceRetrieved}) {
            const QString t = text(country, id);
            if (!t.isEmpty() && !parseIsoDate(t))
                return tl(kBadDate).arg(name, t, country->getValueWithID(id)->Definition()->DisplayName());
        }
        // Without a valid-from date the scheme is undated (its warning says so), whatever else it gives.
        const TSchemeDates d = schemeDates(country);
        if (!d.dated()) continue;
        if (d.fValidTo.isValid() && d.fValidTo < d.fValidFrom)
            return tl(kToBeforeFrom).arg(name, isoText(d.fValidTo), isoText(d.fValidFrom));
        if ((d.fTitle.isEmpty() && d.fAddress.isEmpty()) || !d.fRetrieved.isValid())
            return tl(kNoSource).arg(name);
    }
    return QString();
}

TRulesSummary rulesSummary(TProjectSubsidy& rules) {
    TRulesSummary out;
    out.fVersion = text(&rules, valSubRulesVersion);
    for (const TSchemeCountry& s : kSchemes) {
        TDataObj* country = rules.getSubObjWithDefID(*s.def);
        if (!country) continue;
        ++out.fSchemes;
        const TSchemeDates d = schemeDates(country);
        if (!d.dated()) continue;
        ++out.fDated;
        if (!out.fFrom.isValid() || d.fValidFrom < out.fFrom) out.fFrom = d.fValidFrom;
        if (!d.fValidTo.isValid())
            out.fOpenEnd = true;
        else if (!out.fTo.isValid() || d.fValidTo > out.fTo)
            out.fTo = d.fValidTo;
        if (d.fRetrieved.isValid() && (!out.fRetrieved.isValid() || d.fRetrieved < out.fRetrieved))
            out.fRetrieved = d.fRetrieved;
    }
    return out;
}

QString rulesSummaryText(const TRulesSummary& s) {
    QStringList parts;
    if (!s.fVersion.isEmpty()) parts << tl(QStringLiteral("version %1")).arg(s.fVersion);
    if (s.fDated == 0) {
        parts << tl(QStringLiteral("undated"));
        return parts.join(QStringLiteral("; "));
    }
    parts << (s.fOpenEnd || !s.fTo.isValid()
                  ? tl(QStringLiteral("valid from %1")).arg(readerDateText(s.fFrom))
                  : tl(QStringLiteral("valid %1 to %2")).arg(readerDateText(s.fFrom), readerDateText(s.fTo)));
    if (s.fRetrieved.isValid()) parts << tl(QStringLiteral("retrieved %1")).arg(readerDateText(s.fRetrieved));
    if (s.fDated < s.fSchemes) parts << tl(QStringLiteral("partly undated"));
    return parts.join(QStringLiteral("; "));
}

int commissioningYear(TProject& project) {
    TDataObj* exploitation = project.getSubObjWithDefID(defExploitationIn);
    const int year = exploitation ? exploitation->getValueWithID(valCommissioningYear)->getAsInteger() : 0;
    return year > 0 ? year : GetNow().date().year() + 1;
}

void setDefaultCommissioningYear(TProject& project) {
    TDataObj* exploitation = project.getSubObjWithDefID(defExploitationIn);
    if (!exploitation) return;
    TAbstractDataValue* v = exploitation->getValueWithID(valCommissioningYear);
    if (v->getAsInteger() > 0) return;
    // Filling in a default is no edit: it makes no calculation due.
    TBusySyncScope sync(*exploitation);
    v->setAsInteger(commissioningYear(project));
}

std::vector<TProjectWarning> dataWarnings(TProject& project) {
    return dataWarnings(project, GetNow().date());
}

namespace {

// The prices' warnings: a project that records no dated price file, or one dated more than 12
// months before today.
void priceWarnings(TProject& project, const QDate& today, std::vector<TProjectWarning>& out) {
    const QString name = text(&project, valPriceFileName);
    const std::optional<QDate> date = parseIsoDate(text(&project, valPriceFileDate));
    if (name.isEmpty() || !date) {
        out.push_back({QStringLiteral("prices-undated"), QStringLiteral("note"),
                       name.isEmpty() ? tl(kPricesUnknown) : tl(kPricesUndated).arg(name)});
        return;
    }
    if (*date < today.addMonths(-kStaleMonths)) {
        out.push_back({QStringLiteral("prices-stale"), QStringLiteral("warning"),
                       tl(kPricesStale).arg(name, readerDateText(*date))});
        return;
    }
    // A current file may still keep single figures of an earlier year: those are named, so the user
    // knows which figure to check. Only the very file the project started from counts.
    const std::optional<TPriceFile> file = findPriceFile(name);
    if (!file || file->fDate != *date) return;
    if (const QString older = olderPriceRowsText(*file); !older.isEmpty())
        out.push_back({QStringLiteral("prices-older-figures"), QStringLiteral("note"),
                       tl(kPricesOlder).arg(name, older)});
}

} // namespace

std::vector<TProjectWarning> dataWarnings(TProject& project, const QDate& today) {
    std::vector<TProjectWarning> out = ruleWarnings(project, today);
    priceWarnings(project, today, out);
    return out;
}

std::vector<TProjectWarning> ruleWarnings(TProject& project, const QDate& today) {
    std::vector<TProjectWarning> out;
    TDataObj* exploitation = project.getSubObjWithDefID(defExploitationIn);
    TProjectSubsidy* rules = project.projectSub();
    if (!exploitation || !rules) return out;
    if (exploitation->getValueWithID(valfinancial_aspects_apply_subsidy)->getAsInteger() != kEnumYes)
        return out;
    const int countryID = exploitation->getValueWithID(valfinancial_aspects_country)->getAsInteger();
    for (const TSchemeCountry& s : kSchemes) {
        if (s.country != countryID) continue;
        const QString name = tl(QString::fromLatin1(s.name));
        const TSchemeDates d = schemeDates(rules->getSubObjWithDefID(*s.def));
        if (!d.dated()) {
            out.push_back(
                {QStringLiteral("rules-undated"), QStringLiteral("note"),
                 tl(kUndated).arg(project.getValueWithID(valSubsidyFileName)->getAsString(), name)});
            break;
        }
        const int year = commissioningYear(project);
        if (!d.validForYear(year)) {
            const QString t = d.fValidTo.isValid()
                                  ? tl(kNotValid)
                                        .arg(name, readerDateText(d.fValidFrom), readerDateText(d.fValidTo))
                                        .arg(year)
                                  : tl(kNotValidOpen).arg(name, readerDateText(d.fValidFrom)).arg(year);
            out.push_back({QStringLiteral("rules-not-valid"), QStringLiteral("warning"), t});
        }
        if (s.def == &defSubsidyGermany) {
            const double cap =
                rules->getSubObjWithDefID(defSubsidyGermany)->getValueWithID(valSubGerMaizeCap)->getAsFloat();
            const double share = maizeSharePct(project);
            if (cap > 0 && share > cap)
                out.push_back(
                    {QStringLiteral("subsidy-maize-cap"), QStringLiteral("warning"),
                     tl(kMaizeCap).arg(QLocale().toString(share, 'f', 1), QLocale().toString(cap, 'f', 0))});
        }
        // What the rule file itself says it leaves out or simplifies goes with every result: a shipped
        // note in the user's language, a note the user wrote as typed.
        const QString notes = text(rules->getSubObjWithDefID(*s.def), valSubNotes).trimmed();
        if (!notes.isEmpty())
            out.push_back({QStringLiteral("rules-note"), QStringLiteral("note"),
                           tl(kRuleNotes).arg(name, shownName(notes))});
        if (!d.fRetrieved.isValid() || d.fRetrieved < today.addMonths(-kStaleMonths))
            out.push_back(
                {QStringLiteral("rules-stale"), QStringLiteral("warning"),
                 tl(kStale).arg(name, d.fRetrieved.isValid() ? readerDateText(d.fRetrieved)
                                                             : tl(QStringLiteral("an unknown date")))});
        break;
    }
    return out;
}

} // namespace fmx
