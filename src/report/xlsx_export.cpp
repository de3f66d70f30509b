/*
 * Exports a project's results as an Excel workbook through libxlsxwriter: quick results, the
 * investment, one yearly projection per case and the climate balance, then a risk sheet and a
 * comparison sheet when those are given. Each sheet function reads values from the project's
 * output data objects by XML name, built from a stem plus the case's suffix in kCaseNames, and
 * hands them to one TBookWriter. The writer holds the shared formats, the sheet names taken so far
 * and the first libxlsxwriter error. writeProjectXlsx builds the workbook in a temporary file
 * beside the target, runs the sheet functions in a fixed order, closes it and renames it over the
 * target only when no error occurred; it returns an empty string on success and a translated
 * message otherwise.
 */
#include "xlsx_export.h"

#include "finance_chart.h"

#include "compare.h"
#include "project.h"
#include "project_calc.h"
#include "project_country.h"
#include "project_schema.h"
#include "risk_analysis.h"

#include "datalist.h"
#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"

#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unistd.h>
#include <xlsxwriter.h>

namespace fmx {

namespace {

// Turns the Latin-1 literals of this file (XML names, stems, untranslated texts) into QStrings
// before they go through tl or into lookups.
QString q(const char* s) {
    return QString::fromLatin1(s);
}

// The workbook's own texts.
const char* const kSheetQuick = tlLater("Quick results");
const char* const kSheetInvestment = tlLater("Investment");
const char* const kSheetYears = tlLater("Yearly projection: %1");
const char* const kSheetRisk = tlLater("Risk");
const char* const kSheetClimate = tlLater("Climate balance");
const char* const kRevenues = tlLater("Revenues");
const char* const kCosts = tlLater("Costs");
const char* const kResult = tlLater("Result");
// Read by index: entries 0 to 12 caption the rows of riskSheet in the same order, 13 and 14 label
// runs and seed, and 15 is the word written for a non-finite number or a value that holds no
// figure.
const char* const kRiskRows[] = {tlLater("Net present value at the project's values"),
                                 tlLater("Net present value P10"),
                                 tlLater("Net present value P50"),
                                 tlLater("Net present value P90"),
                                 tlLater("Net present value, mean"),
                                 tlLater("Chance of a positive net present value"),
                                 tlLater("Internal rate of return P10 (%)"),
                                 tlLater("Internal rate of return P50 (%)"),
                                 tlLater("Internal rate of return P90 (%)"),
                                 tlLater("Payback period P10 (years)"),
                                 tlLater("Payback period P50 (years)"),
                                 tlLater("Payback period P90 (years)"),
                                 tlLater("Chance of paying back within %s years"),
                                 tlLater("Runs"),
                                 tlLater("Seed"),
                                 tlLater("never")};
// The first year column reads kYearFirst; column k after it reads kYear followed by k - 1.
const char* const kYearFirst = "Year -0.5";
const char* const kYear = "Year ";
const char* const kCannotWrite = tlLater("The spreadsheet \"%1\" could not be written: %2");
const char* const kSheetCompare = tlLater("Comparison");
// Read by index in comparisonSheet; entry 7 takes the name of a column for %1.
const char* const kCompareTexts[] = {tlLater("Unit"),
                                     tlLater("Page"),
                                     tlLater("Inputs that differ"),
                                     tlLater("The inputs of all columns are the same."),
                                     tlLater("variant"),
                                     tlLater("file"),
                                     tlLater("The best value of each result row is in bold on green."),
                                     tlLater("%1 could not be calculated: it has no results.")};
// The fill of the best cells, as the Compare page shows them.
constexpr lxw_color_t kBestFill = 0xD8F0D0;

// The revenues of each case in the quick results (stem, cases that have it).
struct TRevenueRow {
    const char* stem;
    std::set<int> cases;
};
// A case not listed in cases gets no cell in that row, so a revenue a case cannot have stays blank
// rather than showing zero.
const TRevenueRow kRevenueRows[] = {
    {"in_electricity", {0, 1}},         {"in_therm_energy_delivery", {1}}, {"in_biomethane", {2, 3}},
    {"in_subsidy_electricity", {0, 1}}, {"in_subsidy_heat", {1}},          {"in_subsidy_biomethane", {2, 3}},
};
// Cost rows in the order the quick results list them; the last is the user's own cost, captioned
// by its description through ownItemCaption.
const char* const kCostStems[] = {
    "out_cost_of_financing",       "out_biomass_input",  "out_maintenance",    "out_elec_energy_use",
    "out_therm_energy_use",        "out_diesel_use",     "out_personnel_cost", "out_insurance",
    "out_digested_biomass_output", "out_costuser_amount"};
// Rows of the yearly projection shown in bold (headings and totals).
const std::set<QString> kBoldYearRows{
    q("pro_rev_head"), q("pro_rev_total"), q("pro_cos_head"), q("pro_cos_total"), q("pro_res_head"),
    q("cas_inc_head"), q("cas_inc_total"), q("cas_exp_head"), q("cas_exp_total"), q("cas_res_head")};

// Null-tolerant lookup: the sheet functions chain it on objects that may be absent, and a null
// result leaves the cell empty.
TAbstractDataValue* valueOf(TDataObj* o, const QString& xml) {
    return o ? o->getValueWithXML(xml) : nullptr;
}

// c indexes kFinanceChartCases, so it must stay within that table.
QString caseCaption(size_t c) {
    return tl(q(kFinanceChartCases[c].caption));
}

// A sheet name Excel takes: at most 31 characters, none of []:*?/\, unique in the workbook.
QString sheetName(QString name, std::set<QString>& used) {
    // Forbidden characters become spaces, so "Risk: A/B" becomes "Risk  A B"; after trimming and
    // cutting to 31 characters an empty name becomes "Sheet".
    for (QChar& ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch)) ch = QLatin1Char(' ');
    name = name.trimmed().left(31);
    if (name.isEmpty()) name = QStringLiteral("Sheet");
    QString candidate = name;
    // Names are compared lower-cased: a second "Risk" becomes "Risk (2)", a third "Risk (3)", and
    // a 31-character name is cut to 27 characters before " (2)" so the result stays at 31.
    for (int n = 2; used.count(candidate.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        candidate = name.left(31 - suffix.size()) + suffix;
    }
    used.insert(candidate.toLower());
    return candidate;
}

// Writes the sheets; remembers the first error of libxlsxwriter.
class TBookWriter {
public:
    // The fixed formats are made once per workbook. fHeader is bold, bordered below, wrapped and
    // top-aligned; fBest is bold on the green fill and right-aligned, so best cells written as
    // text line up with the numbers.
    explicit TBookWriter(lxw_workbook* book) : fBook(book) {
        fBold = workbook_add_format(book);
        format_set_bold(fBold);
        fHeader = workbook_add_format(book);
        format_set_bold(fHeader);
        format_set_bottom(fHeader, LXW_BORDER_THIN);
        format_set_text_wrap(fHeader);
        format_set_align(fHeader, LXW_ALIGN_VERTICAL_TOP);
        fBest = workbook_add_format(book);
        format_set_bold(fBest);
        format_set_bg_color(fBest, kBestFill);
        format_set_align(fBest, LXW_ALIGN_RIGHT);
    }
    // A sheet with its header row; the first frozenRows rows and frozenColumns columns stay in view.
    lxw_worksheet* addSheet(const QString& name, const QStringList& header, double firstColumnWidth,
                            int frozenRows = 1, int frozenColumns = 1) {
        // A failed add is recorded and returns null; text and number ignore a null sheet, so a
        // sheet function can go on writing and the failure is reported when the export ends.
        lxw_worksheet* sheet =
            workbook_add_worksheet(fBook, sheetName(name, fUsedNames).toUtf8().constData());
        if (!sheet) {
            fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
            return nullptr;
        }
        for (int c = 0; c < header.size(); ++c)
            text(sheet, 0, c, header[c], fHeader);
        // Column 0 holds the captions at the given width; every further header column gets width
        // 16.
        worksheet_set_column(sheet, 0, 0, firstColumnWidth, nullptr);
        if (header.size() > 1)
            worksheet_set_column(sheet, 1, static_cast<lxw_col_t>(header.size() - 1), 16, nullptr);
        // With the defaults, the header row and the caption column stay in view while scrolling.
        worksheet_freeze_panes(sheet, static_cast<lxw_row_t>(frozenRows),
                               static_cast<lxw_col_t>(frozenColumns));
        return sheet;
    }
    void text(lxw_worksheet* sheet, int row, int col, const QString& s, lxw_format* format = nullptr) {
        // An empty string writes no cell at all, so missing captions and marks leave blank cells.
        if (!sheet || s.isEmpty()) return;
        check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                     s.toUtf8().constData(), format));
    }
    void number(lxw_worksheet* sheet, int row, int col, double x, const QString& numberFormat,
                bool bold = false, bool best = false) {
        if (!sheet) return;
        // Infinity and NaN are written as the translated "never" text instead of a number, with
        // the best format where best is set and no format otherwise.
        if (!std::isfinite(x)) return text(sheet, row, col, tl(q(kRiskRows[15])), best ? fBest : nullptr);
        check(worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), x,
                                     format(numberFormat, bold, best)));
    }
    // A value as a number in the format of its decimals; nothing for a missing value.
    // A payback that never comes reads "never"; a rate of return that does not exist leaves the cell
    // empty (the stored 999.9 and 0 are no figures a reader may take for real).
    void value(lxw_worksheet* sheet, int row, int col, TAbstractDataValue* v, bool bold = false) {
        if (!v) return;
        // isNoFigure decides whether the stored number stands for no figure; the definition's
        // internal ID then tells a rate of return, whose cell stays empty, from the other values.
        if (isNoFigure(v)) {
            if (v->Definition()->InternalID() != valfinance_irr)
                text(sheet, row, col, tl(q(kRiskRows[15])), bold ? fBold : nullptr);
            return;
        }
        // Otherwise the number goes out in the format of the definition's decimals, so a value
        // with two decimals uses "#,##0.00".
        number(sheet, row, col, v->getAsFloat(), formatFor(v), bold);
    }
    static QString formatFor(TAbstractDataValue* v) {
        return formatForDecimals(v->Definition()->Decimalen());
    }
    // The number format of a number shown with decimals places (negative: as it comes).
    static QString formatForDecimals(int decimals) {
        // Examples: 0 gives "#,##0", 3 gives "#,##0.000", 8 is capped at six zeros, and -1 falls
        // back to two decimals.
        if (decimals == 0) return QStringLiteral("#,##0");
        if (decimals > 0) return QStringLiteral("#,##0.") + QString(std::min(decimals, 6), QLatin1Char('0'));
        return QStringLiteral("#,##0.00");
    }
    lxw_format* bold() const { return fBold; }
    lxw_format* header() const { return fHeader; }
    // Texts of the best cells of a comparison.
    lxw_format* best() const { return fBest; }
    lxw_error error() const { return fError; }

private:
    // Formats are cached under the number format plus flags, such as "#,##0|b" for bold whole
    // numbers, so each combination is added to the workbook only once however many cells use it.
    lxw_format* format(const QString& numberFormat, bool bold, bool best) {
        const QString key = numberFormat + (bold ? QStringLiteral("|b") : QString()) +
                            (best ? QStringLiteral("|best") : QString());
        auto it = fFormats.find(key);
        if (it != fFormats.end()) return it->second;
        lxw_format* f = workbook_add_format(fBook);
        format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold || best) format_set_bold(f);
        if (best) format_set_bg_color(f, kBestFill);
        fFormats.emplace(key, f);
        return f;
    }
    void check(lxw_error e) {
        if (e != LXW_NO_ERROR) fail(e);
    }
    // Only the first error is kept; later ones are dropped, so error() reports what failed first.
    void fail(lxw_error e) {
        if (fError == LXW_NO_ERROR) fError = e;
    }

    lxw_workbook* fBook;
    lxw_format* fBold = nullptr;
    lxw_format* fHeader = nullptr;
    lxw_format* fBest = nullptr;
    // The formats made by format(), under the keys it builds.
    std::map<QString, lxw_format*> fFormats;
    // Lower-cased names of the sheets added so far, checked by sheetName.
    std::set<QString> fUsedNames;
    // The first libxlsxwriter error; LXW_NO_ERROR while none has occurred.
    lxw_error fError = LXW_NO_ERROR;
};

// The first caption, then one column per entry of kCaseNames in that order; the sheet functions
// write case c into column c + 1 to match.
QStringList caseHeader(const QString& first) {
    QStringList h{first};
    for (size_t c = 0; c < kCaseNames.size(); ++c)
        h << caseCaption(c);
    return h;
}

// A missing exploitation input object or country value counts as not using PLN.
bool usesPln(TProject& project) {
    TAbstractDataValue* country =
        valueOf(project.getSubObjWithDefID(defExploitationIn), QStringLiteral("financial_aspects_country"));
    return country && countryUsesPLN(country->getAsInteger());
}

// The unit of an amount after a caption: " (€)" once, " (€/year)" for an amount of each year.
QString moneySuffix(TProject& project, bool yearly = false) {
    // moneyUnit picks the unit from the PLN flag and from whether the amount is per year.
    return QStringLiteral(" (") + moneyUnit(usesPln(project), yearly) + QLatin1Char(')');
}

// The caption of a quantity: the caption of its value, trimmed (the projection's start with " - ").
QString captionOf(TAbstractDataValue* v) {
    // The unit is left off where it is empty, where it is "-" (no unit) or where it contains the
    // euro sign, since the column header already names the currency.
    if (!v) return {};
    QString c = v->DisplayName().trimmed();
    const QString unit = v->Definition()->unitDescr().trimmed();
    // Money is in the currency the header names (a Polish project's values say € but hold PLN).
    if (!unit.isEmpty() && unit != QLatin1String("-") && !unit.contains(QChar(0x20AC)))
        c += QStringLiteral(" (") + unit + QLatin1Char(')');
    return c;
}

// The user's own cost or investment item, named by its description where there is one.
QString ownItemCaption(TProject& project, int32_t groupDef, const char* descr, TAbstractDataValue* fallback) {
    // With no description, or a blank one, the caption of fallback is used, which is empty when
    // fallback is null; a given description goes through shownName.
    TAbstractDataValue* d = valueOf(project.getSubObjWithDefID(groupDef), q(descr));
    const QString text = d ? d->getAsString().trimmed() : QString();
    return text.isEmpty() ? captionOf(fallback) : shownName(text);
}

void quickSheet(TBookWriter& w, TProject& project) {
    TDataObj* exploit = project.getSubObjWithDefID(defExploitationOut);
    TDataObj* finance = project.getSubObjWithDefID(defFinanceOut);
    // Each amount names its unit after its caption: the investment, net present value and loan once,
    // the revenues, costs and profit each year.
    lxw_worksheet* s = w.addSheet(tl(q(kSheetQuick)), caseHeader(tl(q(kSheetQuick))), 48);
    const QString once = moneySuffix(project);
    const QString yearly = moneySuffix(project, true);
    int row = 1;
    // One row of a value per case; cases is empty for all four.
    const auto line = [&](const std::function<QString(size_t)>& xmlOf, const QString& unit,
                          const std::set<int>& cases = {}, bool bold = false, const QString& caption = {}) {
        // Unless caption is given, the caption comes from the first case that has the value; the
        // row counter advances even when no case had it, leaving a blank row with just the unit.
        QString shown = caption;
        for (size_t c = 0; c < kCaseNames.size(); ++c) {
            if (!cases.empty() && !cases.count(static_cast<int>(c))) continue;
            TAbstractDataValue* v = valueOf(exploit, xmlOf(c));
            if (shown.isEmpty()) shown = captionOf(v);
            w.value(s, row, static_cast<int>(c) + 1, v, bold);
        }
        w.text(s, row, 0, shown + unit, bold ? w.bold() : nullptr);
        ++row;
    };
    const auto heading = [&](const char* text) {
        w.text(s, row, 0, tl(q(text)), w.bold());
        ++row;
    };
    // Builds the per-case XML name: the stem followed by case c's exploit suffix, such as
    // "in_total" plus that suffix.
    const auto stem = [](const char* st) {
        return [st](size_t c) { return q(st) + q(kCaseNames[c].exploit); };
    };
    // The investment has a full XML name of its own per case, not a stem plus suffix.
    line([](size_t c) { return q(kCaseNames[c].investmentValue); }, once);
    line(stem("yearly_average_depreciation"), yearly);
    heading(kRevenues);
    for (const TRevenueRow& r : kRevenueRows)
        line(stem(r.stem), yearly, r.cases);
    line(stem("in_total"), yearly, {}, true);
    heading(kCosts);
    for (const char* cost : kCostStems) {
        // The own cost row is captioned by the user's description, falling back to the caption of
        // the first case's value.
        const bool own = std::string_view(cost) == "out_costuser_amount";
        line(stem(cost), yearly, {}, false,
             own ? ownItemCaption(project, defExploitationIn, "financial_aspects_costuser_desc",
                                  valueOf(exploit, q(cost) + q(kCaseNames[0].exploit)))
                 : QString());
    }
    line(stem("out_total"), yearly, {}, true);
    heading(kResult);
    line(stem("yearly_average_cashflow"), yearly, {}, true);
    line(stem("simply_payback_time"), QString()); // its caption names its years
    // The financial figures of each case; the rate of return is a percentage.
    const std::pair<const char*, QString> figures[] = {
        {"finance_npv", once}, {"finance_irr", QStringLiteral(" (%)")}, {"finance_spl", once}};
    // These come from each case's finance sub-object rather than the exploitation output, and they
    // are all written bold.
    for (const auto& [figure, unit] : figures) {
        QString shown;
        for (size_t c = 0; c < kCaseNames.size(); ++c) {
            TDataObj* caseObj = finance ? finance->getSubObjWithXML(q(kCaseNames[c].finance)) : nullptr;
            TAbstractDataValue* v = valueOf(caseObj, q(figure));
            if (shown.isEmpty()) shown = captionOf(v);
            w.value(s, row, static_cast<int>(c) + 1, v, true);
        }
        w.text(s, row, 0, shown + unit, w.bold());
        ++row;
    }
}

void investmentSheet(TBookWriter& w, TProject& project) {
    TDataObj* out = project.getSubObjWithDefID(defInstallationOut);
    lxw_worksheet* s =
        w.addSheet(tl(q(kSheetInvestment)), caseHeader(tl(q(kSheetInvestment)) + moneySuffix(project)), 36);
    int row = 1;
    // Rows follow kInvestmentLines; "Subtotal" and "Total" are bold.
    for (const char* item : kInvestmentLines) {
        const bool bold = std::string_view(item) == "Subtotal" || std::string_view(item) == "Total";
        QString shown;
        for (size_t c = 0; c < kCaseNames.size(); ++c) {
            // The start-up of case 1 is read under its own name kStartupCHPHeat; every other cell
            // is the item plus the case's investment suffix.
            const QString xml = c == 1 && std::string_view(item) == "Startup"
                                    ? q(kStartupCHPHeat)
                                    : q(item) + q(kCaseNames[c].investment);
            TAbstractDataValue* v = valueOf(out, xml);
            if (shown.isEmpty()) shown = v ? v->DisplayName().trimmed() : QString();
            w.value(s, row, static_cast<int>(c) + 1, v, bold);
        }
        // The user's own item under the name the user gave it, else under its caption.
        if (std::string_view(item) == "INVuser_amount") {
            const QString own = ownItemCaption(project, defInstallationIn, "INVuser_description", nullptr);
            if (!own.isEmpty()) shown = own;
        }
        // A row with no caption at all falls back to the raw item name, so it is never left
        // unlabelled.
        w.text(s, row, 0, shown.isEmpty() ? q(item) : shown, bold ? w.bold() : nullptr);
        ++row;
    }
}

// The climate balance of each case: its terms, the directive's figures, tonnes credited and carbon
// revenue, as on the page "Climate".
void climateSheet(TBookWriter& w, TProject& project) {
    // All climate figures come from the exploitation output with each case's exploit suffix; only
    // climate_net is bold.
    TDataObj* out = project.getSubObjWithDefID(defExploitationOut);
    lxw_worksheet* s = w.addSheet(tl(q(kSheetClimate)), caseHeader(tl(q(kSheetClimate))), 44);
    const char* const stems[] = {
        "climate_baseline",    "climate_leakage", "climate_slip",  "climate_digestate",
        "climate_electricity", "climate_heat",    "climate_gas",   "climate_crops",
        "climate_net",         "climate_per_mwh", "red_intensity", "red_comparator",
        "red_saving",          "red_threshold",   "carbon_tons",   "in_carbon"};
    int row = 1;
    for (const char* stem : stems) {
        const bool bold = std::string_view(stem) == "climate_net";
        QString shown;
        for (size_t c = 0; c < kCaseNames.size(); ++c) {
            TAbstractDataValue* v = valueOf(out, q(stem) + q(kCaseNames[c].exploit));
            if (shown.isEmpty() && v) shown = captionOf(v);
            w.value(s, row, static_cast<int>(c) + 1, v, bold);
        }
        // Only the carbon revenue is money, so only it gets the yearly currency suffix; the other
        // rows carry their units through captionOf.
        if (std::string_view(stem) == "in_carbon") shown += moneySuffix(project, true);
        w.text(s, row, 0, shown.isEmpty() ? q(stem) : shown, bold ? w.bold() : nullptr);
        ++row;
    }
}

void yearsSheet(TBookWriter& w, TProject& project, size_t c) {
    // When the case or its year list is missing, count is 0 and the sheet gets only its title
    // cell.
    TDataObj* finance = project.getSubObjWithDefID(defFinanceOut);
    TDataObj* caseObj = finance ? finance->getSubObjWithXML(q(kCaseNames[c].finance)) : nullptr;
    TDataObjList* years = caseObj ? caseObj->getListWithID(ldefFinanceYearList) : nullptr;
    QStringList header{tl(q(kSheetYears)).arg(caseCaption(c)) + moneySuffix(project)};
    const int count = years ? years->objCount() : 0;
    // With three years the columns read "Year -0.5", "Year 0", "Year 1".
    for (int k = 0; k < count; ++k)
        header << (k == 0 ? tl(q(kYearFirst)) : tl(q(kYear)) + QString::number(k - 1));
    // The sheet is named after the case alone: Excel takes at most 31 characters.
    lxw_worksheet* s = w.addSheet(caseCaption(c), header, 44);
    if (count == 0) return;
    TDataObj* first = years->obj(0);
    int row = 1;
    // Rows follow the values of the first year object; each year's cell is looked up by the same
    // XML name, and a null lookup leaves it empty.
    for (int i = 0; i < first->ValueCount(); ++i) {
        TAbstractDataValue* v = first->value(i);
        const QString xml = v->XMLName();
        const TDataValueType type = v->Definition()->ValueType();
        if (type == dvtString) { // a blank line between the two accounts
            ++row;
            continue;
        }
        // Headings get a caption but no numbers; kBoldYearRows marks headings and totals bold.
        const bool heading = xml.endsWith(QLatin1String("_head"));
        const bool bold = kBoldYearRows.count(xml) > 0;
        QString caption = v->DisplayName().trimmed();
        // The user's own cost keeps the "- " indent of the projection's items.
        if (xml.endsWith(QLatin1String("costuser_amount")))
            caption = QStringLiteral("- ") +
                      ownItemCaption(project, defExploitationIn, "financial_aspects_costuser_desc", v);
        w.text(s, row, 0, caption, bold ? w.bold() : nullptr);
        if (!heading)
            for (int k = 0; k < count; ++k)
                w.value(s, row, k + 1, years->obj(k)->getValueWithXML(xml), bold);
        ++row;
    }
}

void riskSheet(TBookWriter& w, const TRiskResult& r) {
    // The currency comes from the risk result rather than the project, so the header matches the
    // amounts the analysis produced.
    lxw_worksheet* s =
        w.addSheet(tl(q(kSheetRisk)),
                   caseHeader(tl(q(kSheetRisk)) + QStringLiteral(" (") +
                              moneyUnit(r.currencyUnit == QLatin1String("PLN"), false) + QLatin1Char(')')),
                   48);
    const QString money = QStringLiteral("#,##0");
    // The percentage format expects a fraction: 0.75 shows as 75.0%.
    const QString share = QStringLiteral("0.0%");
    const QString years = QStringLiteral("0.0");
    using F = double TRiskCaseResult::*;
    // Each entry pairs a member of TRiskCaseResult with its number format; the order must match
    // kRiskRows 0 to 12, since the caption is read through the running index i.
    const std::pair<F, QString> rows[] = {
        {&TRiskCaseResult::deterministicNpv, money},
        {&TRiskCaseResult::npvP10, money},
        {&TRiskCaseResult::npvP50, money},
        {&TRiskCaseResult::npvP90, money},
        {&TRiskCaseResult::npvMean, money},
        {&TRiskCaseResult::probabilityNpvPositive, share},
        {&TRiskCaseResult::irrP10, years},
        {&TRiskCaseResult::irrP50, years},
        {&TRiskCaseResult::irrP90, years},
        {&TRiskCaseResult::paybackP10, years},
        {&TRiskCaseResult::paybackP50, years},
        {&TRiskCaseResult::paybackP90, years},
        {&TRiskCaseResult::probabilityPayback, share},
    };
    int row = 1;
    int i = 0;
    for (const auto& [field, fmt] : rows) {
        QString caption = tl(q(kRiskRows[i]));
        // With paybackYears 10 the caption reads "Chance of paying back within 10 years".
        if (field == &TRiskCaseResult::probabilityPayback)
            caption.replace(QStringLiteral("%s"), QString::number(r.paybackYears));
        w.text(s, row, 0, caption);
        for (size_t c = 0; c < r.cases.size(); ++c) {
            const double x = r.cases[c].*field;
            // A rate of return below any other is no figure; a payback of never says so.
            if (std::isnan(x) || (std::isinf(x) && x < 0)) continue;
            // Positive infinity reaches number(), which writes "never"; NaN and negative infinity
            // were skipped above and leave the cell empty.
            w.number(s, row, static_cast<int>(c) + 1, x, fmt);
        }
        ++row;
        ++i;
    }
    // A blank row separates the per-case figures from the run count and the seed, both written in
    // the first case column.
    ++row;
    w.text(s, row, 0, tl(q(kRiskRows[13])));
    w.number(s, row++, 1, r.runs, QStringLiteral("0"));
    w.text(s, row, 0, tl(q(kRiskRows[14])));
    w.number(s, row, 1, static_cast<double>(r.seed), QStringLiteral("0"));
}

// The comparison: a caption, unit and page column, then one column per compared project (its name,
// below it whether it is a variant or another file); the inputs that differ, then the results of each
// case under the case's name, the best cell of each result row in bold on green.
void comparisonSheet(TBookWriter& w, const TComparison& t) {
    const auto ct = [](int i) { return tl(q(kCompareTexts[i])); };
    QStringList header{tl(q(kSheetCompare)), ct(0), ct(1)};
    for (const TCompareColumn& c : t.columns)
        header << c.name;
    constexpr int kFirst = 3; // the column of the first project
    // Two rows stay frozen, the header and the row of marks below it, as do three columns:
    // caption, unit and page.
    lxw_worksheet* s = w.addSheet(tl(q(kSheetCompare)), header, 44, 2, kFirst);
    if (!s) return;
    worksheet_set_column(s, 1, 1, 10, nullptr);
    worksheet_set_column(s, 2, 2, 24, nullptr);
    // Row 1 marks each column as a variant or another file; any other source leaves the cell
    // empty.
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const TCompareSource source = t.columns[c].source;
        const QString mark = source == TCompareSource::Variant ? ct(4)
                             : source == TCompareSource::File  ? ct(5)
                                                               : QString();
        w.text(s, 1, kFirst + static_cast<int>(c), mark, w.header());
    }
    int row = 2;
    const auto line = [&](const TCompareRow& r) {
        w.text(s, row, 0, r.caption);
        w.text(s, row, 1, r.unit);
        w.text(s, row, 2, r.page);
        const QString fmt = TBookWriter::formatForDecimals(r.decimals);
        for (size_t c = 0; c < r.cells.size(); ++c) {
            const TCompareCell& cell = r.cells[c];
            // A best vector shorter than the cells counts as not best for the cells beyond it.
            const bool best = c < r.best.size() && r.best[c];
            const int col = kFirst + static_cast<int>(c);
            if (!cell.present) continue;
            // A numeric cell that is also flagged as a word is written as its text.
            if (cell.numeric && !cell.word)
                w.number(s, row, col, cell.number, fmt, false, best);
            else
                w.text(s, row, col, cell.text, best ? w.best() : nullptr);
        }
        ++row;
    };
    // The input part opens with a heading that says whether any inputs differ; input rows follow
    // only when there are some.
    w.text(s, row++, 0, t.count(TCompareRowKind::Input) ? ct(2) : ct(3), w.bold());
    for (const TCompareRow& r : t.rows)
        if (r.kind == TCompareRowKind::Input) line(r);
    int lastCase = -1;
    // A new group, a blank row and the case's name, starts whenever caseIndex differs from the
    // previous result row, so rows of one case must come together in t.rows or the heading
    // repeats.
    for (const TCompareRow& r : t.rows) {
        if (r.kind == TCompareRowKind::Input) continue;
        if (r.caseIndex != lastCase) {
            ++row;
            w.text(s, row++, 0, r.caseName, w.bold());
            lastCase = r.caseIndex;
        }
        line(r);
    }
    // The closing note, then one line for each column that could not be calculated.
    ++row;
    w.text(s, row++, 0, ct(6));
    for (const TCompareColumn& c : t.columns)
        if (!c.calculated) w.text(s, row++, 0, ct(7).arg(c.name));
}

// lxw_strerror gives libxlsxwriter's description of the error code.
QString lxwText(lxw_error e) {
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

QString writeProjectXlsx(TProject& project, const TRiskResult* risk, const QString& path,
                         const TComparison* comparison) {
    // Returns an empty string when the workbook was written, otherwise a translated message naming
    // the path in the platform's separators.
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(path);
    // A missing folder is reported before any file is created.
    if (!target.absoluteDir().exists())
        return tl(q(kCannotWrite)).arg(shown, tl(QStringLiteral("the folder does not exist")));
    // The workbook goes into a hidden file beside the target, named with the process id, such as
    // ".out.xlsx.1234.tmp", so the target is replaced only by a complete workbook and two
    // processes do not share a temporary file.
    const QString temporary =
        target.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(target.fileName()).arg(::getpid()));
    // libxlsxwriter's own working files go to the system temp folder; tmpDir stays in scope until
    // the workbook is closed, since options holds only a pointer into it.
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(temporary).constData(), &options);
    if (!book) return tl(q(kCannotWrite)).arg(shown, tl(QStringLiteral("the file cannot be created")));
    lxw_error error = LXW_NO_ERROR;
    {
        TBookWriter w(book);
        quickSheet(w, project);
        investmentSheet(w, project);
        for (size_t c = 0; c < kCaseNames.size(); ++c)
            yearsSheet(w, project, c);
        climateSheet(w, project);
        // The risk sheet is written only for a result that succeeded.
        if (risk && risk->ok) riskSheet(w, *risk);
        if (comparison) comparisonSheet(w, *comparison);
        error = w.error();
    }
    // Closing writes the file, also after an error: it is then removed.
    const lxw_error closed = workbook_close(book);
    // The error from closing counts only when no earlier error occurred, so the message names the
    // first failure.
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporary);
        return tl(q(kCannotWrite)).arg(shown, lxwText(error));
    }
    // std::rename replaces an existing target; if it fails, the temporary file is removed so no
    // hidden file is left beside it.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temporary);
        return tl(q(kCannotWrite)).arg(shown, tl(QStringLiteral("the file cannot be replaced")));
    }
    return {};
}

} // namespace fmx
