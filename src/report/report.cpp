#include "report.h"

#include "investment_spread.h"

#include "price_files.h"
#include "project_warnings.h"

#include "climate_report.h"
#include "compare_report.h"
#include "report_errors.h"
#include "report_texts.h"
#include "risk_report.h"
#include "table_obj_def.h"

#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"
#include "dmerrors.h"
#include "dmformat.h"
#include "errors.h"
#include "fmx_assert.h"
#include "globals.h"
#include "plausibility.h"
#include "project.h"
#include "project_calc.h"
#include "project_country.h"
#include "project_schema.h"
#include "shown_text.h"
#include "translate.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace fmx {

namespace {

const QString kNbsp = QStringLiteral("&nbsp;");
const QString kIndent = QStringLiteral("&nbsp;&nbsp;&nbsp;");

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A plain text as HTML: it shows as typed and cannot change the document.
QString esc(const QString& text) {
    QString s = text.toHtmlEscaped();
    s.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return s;
}

QString roundedText(double v) {
    return formatFloat(roundTiesToEven(v), 0, gUserFormatSettings);
}

// The four energy cases: the name parts their values carry in each object, and their titles.
struct TReportCase : TCaseNames {
    TReportText quickTitle;
    TReportText energyRow;
};
constexpr std::array<TReportCase, 4> kCases{{
    {kCaseNames[0], rtTitleQuickChp, rtCaseChp},
    {kCaseNames[1], rtTitleQuickChpHeat, rtCaseChpHeat},
    {kCaseNames[2], rtTitleQuickBiomethane, rtCaseBiomethane},
    {kCaseNames[3], rtTitleQuickExtHeat, rtCaseExtHeat},
}};

[[noreturn]] void missingPart(const QString& what) {
    const QString message = QStringLiteral("Report: %1 is missing in the project").arg(what);
    FMX_ASSERT(false, message);
    throw TBaseDataError(tdek_CheckFailure, message);
}

TDataObj* subObj(TDataObj* parent, const char* xml) {
    TDataObj* o = parent->getSubObjWithXML(q(xml));
    if (o == nullptr) missingPart(q(xml));
    return o;
}

TAbstractDataValue* val(TDataObj* o, const QString& xml) {
    TAbstractDataValue* v = o->getValueWithXML(xml);
    if (v == nullptr) missingPart(o->Definition()->XMLName() + QStringLiteral(".") + xml);
    return v;
}
TAbstractDataValue* val(TDataObj* o, const char* xml) {
    return val(o, q(xml));
}

TDataObjList* listOf(TDataObj* o, const char* xml) {
    TDataObjList* l = o->getListWithXML(q(xml));
    if (l == nullptr) missingPart(o->Definition()->XMLName() + QStringLiteral(".") + q(xml));
    return l;
}

std::unique_ptr<THTMLTableObjDef> newTable(const char* cls, bool cellspacing = true) {
    auto t = std::make_unique<THTMLTableObjDef>();
    t->setStyle(q(cls));
    if (cellspacing) t->setHTMLStyle(QStringLiteral("cellspacing=\"0\""));
    return t;
}

// Builds the body of one report; every read goes to the project's tree.
class TReportBuilder {
public:
    explicit TReportBuilder(TProject& project)
        : fBiomassIn(subObj(&project, "BiomassIn")), fEnergyIn(subObj(&project, "EnergyIn")),
          fInstallationIn(subObj(&project, "InstallationIn")), fStorageIn(subObj(&project, "StorageIn")),
          fExploitationIn(subObj(&project, "ExploitationIn")), fCashflowIn(subObj(&project, "CashflowIn")),
          fBiomassOut(subObj(&project, "BiomassOut")), fInstallationOut(subObj(&project, "InstallationOut")),
          fExploitationOut(subObj(&project, "ExploitationOut")), fFinanceOut(subObj(&project, "FinanceOut")),
          fAdminVars(subObj(&project, "AdminVars")), fFindings(checkProject(project)) {
        fPln = countryUsesPLN(val(fExploitationIn, "financial_aspects_country")->getAsInteger());
        fWarnings = dataWarnings(project);
        TProjectSubsidy* rules = project.projectSub();
        fDataBasis = tl(kDataBasis)
                         .arg(project.getValueWithID(valSubsidyFileName)->getAsString(),
                              rules ? rulesSummaryText(rulesSummary(*rules)) : tl(QStringLiteral("undated")),
                              projectPriceFileText(project));
        // How wide the investment's uncertainty is for a plant of this size, from published plants.
        const TInvestmentSpread& spread = investmentSpread(project);
        fDataBasis += QLatin1Char(' ') + tl(kInvestmentSpreadText)
                                             .arg(formatFloat(spread.low, 2, gUserFormatSettings),
                                                  formatFloat(spread.high, 2, gUserFormatSettings));
    }

    // riskSection (the sections "Climate balance", "Risk" and the comparison, each where it applies)
    // follows the financial results.
    QString body(const QString& riskSection);

private:
    // ---- value texts ----
    // A value's text as the pages show it: numbers grouped, a name the installation ships in the
    // user's language.
    static QString text(TAbstractDataValue* v) { return esc(displayText(v)); }
    static QString caption(TAbstractDataValue* v) { return esc(v->DisplayName()) + QStringLiteral(":"); }
    static QString unit(TAbstractDataValue* v) { return esc(v->Definition()->unitDescr()); }
    // A money unit written as the pages write it: "€/ton", or "PLN/ton" in a Polish project.
    QString unitCur(TAbstractDataValue* v) const {
        QString u = unit(v);
        u.replace(QStringLiteral("EUR"), fPln ? QStringLiteral("PLN") : QStringLiteral("€"),
                  Qt::CaseInsensitive);
        return u;
    }
    static bool yes(TDataObj* o, const char* xml) { return val(o, xml)->getAsBoolean(); }

    // ---- rows ----
    static void titleRow(THTMLTableObjDef& t, const QString& title, int span) {
        t.AddRow(QStringLiteral("tableheader"));
        t.AddCol(span, title, QString());
    }
    static void labelRow(THTMLTableObjDef& t, const char* cls, const QStringList& cells) {
        t.AddRow(q(cls));
        for (const QString& c : cells)
            t.AddCol(c, QString());
    }
    void tableAddrowWith3Cols(THTMLTableObjDef& t, TDataObj* o, const char* xml, bool indent) const {
        TAbstractDataValue* v = val(o, xml);
        t.AddRow(QString());
        t.AddCol((indent ? kIndent : QString()) + caption(v), QString());
        t.AddCol(text(v), QStringLiteral("column_right_align"));
        t.AddCol(unitCur(v), QString());
    }
    void with3Cols(THTMLTableObjDef& t, TDataObj* o, std::initializer_list<const char*> xmls,
                   bool indent) const {
        for (const char* xml : xmls)
            tableAddrowWith3Cols(t, o, xml, indent);
    }
    void tableAddRowStorageIn(THTMLTableObjDef& t, const QString& kind, bool storedHere) const {
        const QString cls = QStringLiteral("column_storage_in");
        TAbstractDataValue* time = val(fStorageIn, kind + QStringLiteral("_Tstor_user"));
        const auto textOf = [&](const QString& suffix) { return text(val(fStorageIn, kind + suffix)); };
        t.AddRow(QString());
        t.AddCol(caption(time), cls);
        t.AddCol(text(time), cls);
        t.AddCol(storedHere ? kNbsp : textOf(QStringLiteral("_Muselocal")), cls);
        t.AddCol(textOf(QStringLiteral("_StorType_user")), cls);
        t.AddCol(storedHere ? textOf(QStringLiteral("_Vstor_avail_user")) : kNbsp, cls);
    }
    void tableAddRowBiomassOut(THTMLTableObjDef& t, const char* in, const char* out) const {
        TAbstractDataValue* vin = val(fBiomassOut, in);
        t.AddRow(QString());
        t.AddCol(caption(vin), QString());
        t.AddCol(text(vin), QStringLiteral("column_biomass_out"));
        t.AddCol(text(val(fBiomassOut, out)), QStringLiteral("column_biomass_out"));
        t.AddCol(unit(vin), QString());
    }
    void tableAddRowInvestmentOverview(THTMLTableObjDef& t, const char* item, const QString& label,
                                       bool bold) const {
        const auto b = [bold](const QString& s) {
            return bold ? QStringLiteral("<b>") + s + QStringLiteral("</b>") : s;
        };
        std::array<TAbstractDataValue*, 4> v{};
        for (size_t c = 0; c < kCases.size(); ++c)
            v[c] = val(fInstallationOut, q(item) + q(kCases[c].investment));
        t.AddRow(QString());
        t.AddCol(b(label.isEmpty() ? caption(v[0]) : label + QStringLiteral(":")), QString());
        for (TAbstractDataValue* x : v)
            t.AddCol(b(text(x)), QStringLiteral("column_investment_overview"));
        t.AddCol(b(money(false)), QString());
    }
    // The unit of an amount: of each year, or once (the investment).
    QString money(bool yearly) const { return esc(moneyUnit(fPln, yearly)); }
    // Every revenue and cost of the quick results is an amount of each year.
    void tableAddRowQuickResults(THTMLTableObjDef& t, TAbstractDataValue* in, const QString& outLabel,
                                 TAbstractDataValue* out) const {
        const QString cls = QStringLiteral("column_quick_results");
        t.AddRow(QString());
        if (in != nullptr) {
            t.AddCol(caption(in), QString());
            t.AddCol(text(in), cls);
            t.AddCol(money(true), QStringLiteral("column_unit"));
        } else {
            t.AddCol(kNbsp, QString());
            t.AddCol(kNbsp, cls);
            t.AddCol(kNbsp, QString());
        }
        t.AddCol(outLabel.isEmpty() ? caption(out) : outLabel + QStringLiteral(":"), QString());
        t.AddCol(text(out), cls);
        t.AddCol(money(true), QStringLiteral("column_unit"));
    }
    // unitText: the figure's unit; empty for the unit of its definition (the payback's years).
    void tableAddRowQuickResults2(THTMLTableObjDef& t, const QString& xml, const QString& unitText) const {
        TAbstractDataValue* v = val(fExploitationOut, xml);
        t.AddRow(QString());
        t.AddCol(caption(v), QString());
        // A payback that never comes reads "never", without a unit, as on the pages.
        const bool never = isNoFigure(v);
        t.AddCol(never ? esc(rt(rtFinPaybackNever)) : text(v), QStringLiteral("column_right_align"));
        t.AddCol(never ? kNbsp : unitText.isEmpty() ? unit(v) : unitText, QStringLiteral("column_unit"));
        t.AddCol(3, kNbsp, QString());
    }

    // ---- tables ----
    static QString heading(TReportText title) {
        return QStringLiteral("<h1>") + rt(title) + QStringLiteral("</h1><br>");
    }
    static QString twoColumns(const THTMLTableObjDef& left, const THTMLTableObjDef& right) {
        THTMLTableObjDef container;
        container.setStyle(QStringLiteral("tabletwocolumns"));
        container.AddRow(QString());
        container.AddCol(left.HTMLContent(), QString());
        container.AddCol(right.HTMLContent(), QString());
        QString html = container.HTMLContent();
        html.remove(QStringLiteral("<br>"), Qt::CaseInsensitive);
        return html;
    }
    QString substratesTable() const;
    QString moreBiomassTable() const;
    QString energyInTables() const;
    QString installationTable() const;
    QString storageTable() const;
    QString costsTables() const;
    QString escalationTable() const;
    QString biomassOutTables() const;
    QString capacityTable() const;
    QString energyOutTable() const;
    QString investmentTable() const;
    QString quickResultsTable(size_t c) const;
    QString planningTable() const;
    QString summaryAndConclusions(QString& conclusions) const;
    static QString nextSteps();

    TDataObj* fBiomassIn;
    TDataObj* fEnergyIn;
    TDataObj* fInstallationIn;
    TDataObj* fStorageIn;
    TDataObj* fExploitationIn;
    TDataObj* fCashflowIn;
    TDataObj* fBiomassOut;
    TDataObj* fInstallationOut;
    TDataObj* fExploitationOut;
    TDataObj* fFinanceOut;
    TDataObj* fAdminVars;
    std::vector<TFinding> fFindings; // the plausibility findings of the calculated project
    bool fPln = false;
    std::vector<TProjectWarning> fWarnings;
    QString fDataBasis; // the rule set and the price file the figures rest on, with their dates
};

QString TReportBuilder::substratesTable() const {
    auto t = newTable("table_input_biomass");
    titleRow(*t, rt(rtTitleSubstrates), 6);
    TDataObjList* manure = listOf(fBiomassIn, "SubstrateManureList");
    TDataObjList* cosub = listOf(fBiomassIn, "SubstrateCosubList");
    const auto nameOf = [](TDataObj* row, const char* refXml) {
        TDataObj* record = val(row, refXml)->getAsReference();
        return record != nullptr ? text(val(record, "AdmName")) : kNbsp;
    };
    if (manure->objCount() > 0) {
        TDataObj* first = manure->obj(0);
        const auto withUnit = [&](const char* xml, bool currency) {
            TAbstractDataValue* v = val(first, xml);
            return esc(v->DisplayName()) + QStringLiteral(" (") + (currency ? unitCur(v) : unit(v)) +
                   QStringLiteral(")");
        };
        labelRow(*t, "tablecolumnheader",
                 {esc(val(first, "SubstrateManureAdmRef")->DisplayName()),
                  esc(val(first, "Nanimal")->DisplayName()), withUnit("Tbarn", false),
                  withUnit("Vsub_i", false), withUnit("Msub_i", false), withUnit("Relcost_i", true)});
    }
    for (int i = 0; i < manure->objCount(); ++i) {
        TDataObj* row = manure->obj(i);
        t->AddRow(QString());
        t->AddCol(nameOf(row, "SubstrateManureAdmRef"), QString());
        for (const char* xml : {"Nanimal", "Tbarn", "Vsub_i"}) {
            TAbstractDataValue* v = val(row, xml);
            t->AddCol(v->getAsString() == QLatin1String("0") ? kNbsp : text(v), QString());
        }
        t->AddCol(text(val(row, "Msub_i")), QString());
        t->AddCol(text(val(row, "Relcost_i")), QString());
    }
    for (int i = 0; i < cosub->objCount(); ++i) {
        TDataObj* row = cosub->obj(i);
        t->AddRow(QString());
        t->AddCol(nameOf(row, "SubstrateCosubAdmRef"), QString());
        for (int k = 0; k < 3; ++k)
            t->AddCol(kNbsp, QString());
        t->AddCol(text(val(row, "Msub_i")), QString());
        t->AddCol(text(val(row, "Relcost_i")), QString());
    }
    return t->HTMLContent();
}

QString TReportBuilder::moreBiomassTable() const {
    auto t = newTable("table_input");
    titleRow(*t, rt(rtTitleMoreBiomass), 3);
    with3Cols(*t, fBiomassIn, {"trt_user", "Digester_type"}, false);
    return t->HTMLContent();
}

QString TReportBuilder::energyInTables() const {
    auto left = newTable("table_input");
    titleRow(*left, rt(rtTitleEnergy), 3);
    tableAddrowWith3Cols(*left, fEnergyIn, "Apply_heat", false);
    if (yes(fEnergyIn, "Apply_heat"))
        with3Cols(*left, fEnergyIn,
                  {"Lheatdeliv", "Pheatdeliv_average", "Pheatdeliv_peak", "Apply_biogasnet",
                   "HeatNetwork_Complex", "Heatnetwork_dT"},
                  true);
    with3Cols(*left, fEnergyIn, {"CFchp_extra", "n_engine"}, false);

    auto right = newTable("table_input");
    titleRow(*right, kNbsp, 3);
    tableAddrowWith3Cols(*right, fEnergyIn, "Apply_doubleconnect_elec", false);
    if (yes(fEnergyIn, "Apply_doubleconnect_elec"))
        with3Cols(*right, fEnergyIn, {"Lfeed_elec", "Lconsume_elec"}, true);
    tableAddrowWith3Cols(*right, fEnergyIn, "Apply_upgrade", false);
    if (yes(fEnergyIn, "Apply_upgrade"))
        with3Cols(*right, fEnergyIn, {"Lfeed_gas", "PRESS_feed_gas", "GasNetwork_Complex"}, true);
    return twoColumns(*left, *right);
}

QString TReportBuilder::installationTable() const {
    auto t = newTable("table_input");
    titleRow(*t, rt(rtTitleInstallation), 3);
    tableAddrowWith3Cols(*t, fInstallationIn, "Apply_past", false);
    if (yes(fInstallationIn, "Apply_past")) with3Cols(*t, fInstallationIn, {"mpast_user", "Past_Feed"}, true);
    with3Cols(*t, fInstallationIn, {"Apply_torch", "Apply_sep"}, false);
    if (yes(fInstallationIn, "Apply_sep")) with3Cols(*t, fInstallationIn, {"Apply_UFRO", "Apply_dry"}, true);
    with3Cols(*t, fInstallationIn,
              {"a_hall_user", "land_c1_user", "tdepr", "INVuser_description", "INVuser_amount"}, false);
    return t->HTMLContent();
}

QString TReportBuilder::storageTable() const {
    auto t = newTable("table_input");
    titleRow(*t, rt(rtTitleStorage), 5);
    labelRow(
        *t, "tablecolumnheader_label",
        {kNbsp, rt(rtColStorageTime), rt(rtColUsedOnFarm), rt(rtColStorageType), rt(rtColAvailableStorage)});
    for (const char* kind : {"Cosub_liq", "Cosub_sol", "Man_liq", "Man_sol"})
        tableAddRowStorageIn(*t, q(kind), true);
    tableAddRowStorageIn(*t, QStringLiteral("Dig"), false);
    if (yes(fInstallationIn, "Apply_sep"))
        for (const char* kind : {"ThickFrac", "LiqFrac"})
            tableAddRowStorageIn(*t, q(kind), false);
    if (yes(fInstallationIn, "Apply_dry")) tableAddRowStorageIn(*t, QStringLiteral("ThickDriedFrac"), false);
    if (yes(fInstallationIn, "Apply_UFRO"))
        for (const char* kind : {"retUF", "retRO", "Water"})
            tableAddRowStorageIn(*t, q(kind), false);
    return t->HTMLContent();
}

QString TReportBuilder::costsTables() const {
    const auto groupRow = [](THTMLTableObjDef& t, TReportText label) {
        t.AddRow(QString());
        t.AddCol(3, rt(label), QString());
    };
    auto left = newTable("table_input");
    titleRow(*left, rt(rtTitleCosts), 3);
    groupRow(*left, rtRowBiomassExportCost);
    tableAddrowWith3Cols(*left, fExploitationIn, "biomass_relcost_dig", true);
    if (yes(fInstallationIn, "Apply_sep"))
        with3Cols(*left, fExploitationIn, {"biomass_relcost_thickfrac", "biomass_relcost_liqfrac"}, true);
    if (yes(fInstallationIn, "Apply_dry"))
        tableAddrowWith3Cols(*left, fExploitationIn, "biomass_relcost_thickdriedfrac", true);
    if (yes(fInstallationIn, "Apply_UFRO"))
        with3Cols(*left, fExploitationIn,
                  {"biomass_relcost_retuf", "biomass_relcost_retro", "biomass_relcost_water"}, true);
    groupRow(*left, rtRowEnergyUse);
    with3Cols(*left, fExploitationIn,
              {"energy_use_relcost_elec", "energy_use_relcost_therm", "energy_use_relcost_diesel",
               "energy_use_ptherm_intdemand_user"},
              true);

    auto right = newTable("table_input");
    titleRow(*right, kNbsp, 3);
    groupRow(*right, rtRowEnergyProduction);
    with3Cols(*right, fExploitationIn,
              {"energy_production_relpriceelec", "energy_production_relpricetherm",
               "energy_production_relpricebiometh"},
              true);
    groupRow(*right, rtRowFinancialAspects);
    with3Cols(*right, fExploitationIn,
              {"financial_aspects_perinterest", "financial_aspects_tloan", "financial_aspects_perworkcapital",
               "financial_aspects_perequity", "financial_aspects_relperscost",
               "financial_aspects_apply_subsidy", "financial_aspects_country", "financial_aspects_convpln",
               "financial_aspects_costuser_desc", "financial_aspects_costuser_amount"},
              true);
    return twoColumns(*left, *right);
}

QString TReportBuilder::escalationTable() const {
    auto t = newTable("table_input");
    titleRow(*t, rt(rtTitleEscalation), 3);
    with3Cols(*t, fCashflowIn,
              {"PERescEnergy", "PERinfl", "PERescBiomass", "PERescDigBiomass", "Tax_on_profit", "Tcashflow"},
              true);
    return t->HTMLContent();
}

QString TReportBuilder::biomassOutTables() const {
    auto left = newTable("table_output");
    titleRow(*left, rt(rtTitleBiomass), 4);
    labelRow(*left, "tablecolumnheader_label", {kNbsp, rt(rtColInput), rt(rtColOutput), kNbsp});
    const std::pair<const char*, const char*> pairs[] = {
        {"Biomass_total_input_m3", "Biomass_total_output_m3"},
        {"Biomass_total_input_ton", "Biomass_total_output_ton"},
        {"Dry_matter_input", "Dry_matter_output"},
        {"Organic_dry_matter_input", "Organic_dry_matter_output"},
        {"Phosphate_input", "Phosphate_output"},
        {"Nitrogen_org_input", "Nitrogen_org_output"},
        {"Mineralised_nitrogen_input", "Mineralised_nitrogen_output"},
        {"Potassium_input", "Potassium_output"},
    };
    for (const auto& [in, out] : pairs)
        tableAddRowBiomassOut(*left, in, out);

    auto right = newTable("table_output");
    titleRow(*right, kNbsp, 3);
    right->AddRow(QStringLiteral("tablecolumnheader"));
    right->AddCol(3, kNbsp, QString());
    with3Cols(*right, fBiomassOut,
              {"Biogas_nm3", "Biogas_ton", "Methane", "per_methane_in_biogas", "Utilisation_of_digester",
               "Mineralised_nitrogen"},
              false);
    return twoColumns(*left, *right);
}

QString TReportBuilder::capacityTable() const {
    auto t = newTable("table_output");
    titleRow(*t, rt(rtTitleCapacity), 4);
    with3Cols(*t, fInstallationOut,
              {"Digester", "liq_cosubstrates", "sol_cosubstrates", "liq_manure", "sol_manure", "Digestate"},
              false);
    if (yes(fInstallationIn, "Apply_sep"))
        with3Cols(*t, fInstallationOut, {"Thick_fraction", "Liq_fraction"}, false);
    if (yes(fInstallationIn, "Apply_dry"))
        tableAddrowWith3Cols(*t, fInstallationOut, "dried_thick_fraction", false);
    if (yes(fInstallationIn, "Apply_UFRO"))
        with3Cols(*t, fInstallationOut, {"retentate_UF", "retentate_RO", "water"}, false);
    return t->HTMLContent();
}

QString TReportBuilder::energyOutTable() const {
    auto t = newTable("table_output");
    titleRow(*t, rt(rtTitleEnergy), 6);
    const std::array<const char*, 5> stems{"Thermal_energy_use", "Electric_energy_use",
                                           "Electric_energy_prod", "Heat_prod", "Biometh_prod"};
    // Each figure headed as the energy page names it, with its yearly unit on a line of its own (so
    // that a narrow column does not split it at its slash).
    QStringList heads{kNbsp};
    for (const char* stem : stems) {
        TAbstractDataValue* first = val(fInstallationOut, q(stem) + q(kCases[0].energy));
        heads << esc(first->DisplayName()) + QStringLiteral("<br>(") + unit(first) + QStringLiteral(")");
    }
    labelRow(*t, "tablecolumnheader_label", heads);
    for (const TReportCase& c : kCases) {
        t->AddRow(QString());
        t->AddCol(rt(c.energyRow) + QStringLiteral(":"), QString());
        for (const char* stem : stems)
            t->AddCol(text(val(fInstallationOut, q(stem) + q(c.energy))),
                      QStringLiteral("column_energy_out"));
    }
    return t->HTMLContent();
}

QString TReportBuilder::investmentTable() const {
    auto t = newTable("table_output");
    titleRow(*t, rt(rtTitleInvestment), 6);
    labelRow(
        *t, "tablecolumnheader_label",
        {kNbsp, rt(rtCaseChp), rt(rtCaseChpHeat), rt(rtCaseBiomethane), rt(rtCaseExtHeatSupplier), kNbsp});
    for (const char* item :
         {"Digester", "Storage", "Digestate_treatment", "Torch", "Pasteurisation", "Shovel", "Land",
          "Civil_Works", "Boiler", "CHP", "Heatnetwork", "Electric_network", "Gas_upgrade", "Gasnetwork"})
        tableAddRowInvestmentOverview(*t, item, QString(), false);
    tableAddRowInvestmentOverview(*t, "INVuser_amount", text(val(fInstallationIn, "INVuser_description")),
                                  false);
    tableAddRowInvestmentOverview(*t, "Subtotal", QString(), true);
    for (const char* item : {"Engineering", "Advise_and_permits", "Contingency", "Startup", "Subsidy"})
        tableAddRowInvestmentOverview(*t, item, QString(), false);
    tableAddRowInvestmentOverview(*t, "Total", QString(), true);
    return t->HTMLContent();
}

QString TReportBuilder::quickResultsTable(size_t c) const {
    const TReportCase& rc = kCases[c];
    const QString sfx = q(rc.exploit);
    const auto v = [&](const char* stem) { return val(fExploitationOut, q(stem) + sfx); };
    auto t = newTable("table_output");
    titleRow(*t, rt(rc.quickTitle), 6);
    labelRow(*t, "tablecolumnheader_label", {kNbsp, rt(rtColIn), kNbsp, kNbsp, rt(rtColOut), kNbsp});

    std::vector<TAbstractDataValue*> ins;
    switch (c) {
    case 0:
        ins = {v("in_electricity"), v("in_subsidy_electricity")};
        break;
    case 1:
        ins = {v("in_electricity"), v("in_therm_energy_delivery"), v("in_subsidy_electricity"),
               v("in_subsidy_heat")};
        break;
    default:
        ins = {v("in_biomethane"), v("in_subsidy_biomethane")};
        break;
    }
    const char* const outs[] = {"yearly_average_depreciation",
                                "out_cost_of_financing",
                                "out_biomass_input",
                                "out_maintenance",
                                "out_elec_energy_use",
                                "out_therm_energy_use",
                                "out_diesel_use",
                                "out_personnel_cost",
                                "out_insurance",
                                "out_digested_biomass_output",
                                "out_costuser_amount"};
    // Fewer in-values than out-values in every case: the rows below the last in-value have none.
    for (size_t i = 0; i < std::size(outs); ++i) {
        TAbstractDataValue* in = i < ins.size() ? ins[i] : nullptr;
        const bool userCost = std::string_view(outs[i]) == "out_costuser_amount";
        const QString label =
            userCost ? text(val(fExploitationIn, "financial_aspects_costuser_desc")) : QString();
        tableAddRowQuickResults(*t, in, label, v(outs[i]));
    }
    tableAddRowQuickResults(*t, v("in_total"), QString(), v("out_total"));
    t->AddRow(QString());
    t->AddCol(6, kNbsp, QString());
    tableAddRowQuickResults2(*t, q(rc.investmentValue), money(false));
    for (const char* stem : {"yearly_average_depreciation", "yearly_average_cashflow"})
        tableAddRowQuickResults2(*t, q(stem) + sfx, money(true));
    tableAddRowQuickResults2(*t, q("simply_payback_time") + sfx, QString());
    return t->HTMLContent();
}

QString TReportBuilder::planningTable() const {
    auto t = newTable("table_company");
    t->AddRow(QString());
    t->AddCol(rt(rtPlanMonth), QString());
    for (const char* cell :
         {"1,2,3", "4,5,6", "7,8,9", "10,11,12", "13,14,15", "16,17,18", "19,20,21", "22,23,24"})
        t->AddCol(q(cell), QString());
    struct TActivity {
        TReportText label;
        int first, last; // quarters marked, 1-based
    };
    const TActivity activities[] = {{rtPlanBusinessplan, 1, 1}, {rtPlanTimePlanning, 1, 1},
                                    {rtPlanPermits, 2, 5},      {rtPlanSubsidies, 5, 7},
                                    {rtPlanInvesters, 2, 7},    {rtPlanOffers, 5, 7},
                                    {rtPlanConstruction, 8, 8}};
    for (const TActivity& a : activities) {
        t->AddRow(QString());
        t->AddCol(rt(a.label), QString());
        for (int quarter = 1; quarter <= 8; ++quarter)
            // A tick mark, not a letter a reader takes for a roman five.
            t->AddCol(quarter >= a.first && quarter <= a.last ? QStringLiteral("\u2713") : kNbsp, QString());
    }
    return t->HTMLContent();
}

QString TReportBuilder::summaryAndConclusions(QString& conclusions) const {
    size_t best = 0;
    double bestNpv = val(subObj(fFinanceOut, kCases[0].finance), "finance_npv")->getAsFloat();
    for (size_t c = 1; c < kCases.size(); ++c) {
        const double npv = val(subObj(fFinanceOut, kCases[c].finance), "finance_npv")->getAsFloat();
        if (npv > bestNpv) {
            best = c;
            bestNpv = npv;
        }
    }
    const TReportCase& rc = kCases[best];
    const bool upgrade = yes(fEnergyIn, "Apply_upgrade");
    QString energyForm;
    QString production;
    const auto io = [&](const char* stem) { return text(val(fInstallationOut, q(stem) + q(rc.energy))); };
    switch (best) {
    case 0:
    case 1:
        energyForm = rt(best == 0 ? rtFormElectricity : rtFormElectricityHeat);
        production = dmFormat(rt(rtProduceElectricity), {io("Electric_energy_prod"), io("Heat_prod")});
        break;
    case 2:
        energyForm = rt(upgrade ? rtFormBiomethane : rtFormBiogas);
        production = dmFormat(rt(rtProduceBiomethane), {io("Biometh_prod")});
        break;
    default:
        energyForm = rt(upgrade ? rtFormBiomethaneExtHeat : rtFormBiogasExtHeat);
        production = dmFormat(rt(rtProduceBiomethane), {io("Biometh_prod")});
        break;
    }
    // The amounts name their unit: the investment once, the costs and revenues each year.
    const QString investment =
        text(val(fInstallationOut, QStringLiteral("Total") + q(rc.investment))) + kNbsp + money(false);
    const QString operational =
        text(val(fExploitationOut, QStringLiteral("out_total") + q(rc.exploit))) + kNbsp + money(true);
    const QString revenues =
        text(val(fExploitationOut, QStringLiteral("in_total") + q(rc.exploit))) + kNbsp + money(true);
    TDataObjList& yearList = *listOf(subObj(fFinanceOut, rc.finance), "FinanceYearList");
    QString payback = firstYearPositiveCumCashflowExcl(yearList);
    // Without a payback within the projection the reader sees "more than N years" (the projection's
    // last year), or "never" where the cumulative cash flow falls even in the last year.
    QString paybackShown = payback;
    QString paybackConcluded = payback;
    bool neverPaysBack = false;
    if (payback.isEmpty()) {
        payback = QString::number(kNoPaybackYears);
        const int n = yearList.objCount();
        const auto cumulative = [&yearList](int i) {
            return val(yearList.obj(i), "cas_res_cumulative_cashflow_excl")->getAsFloat();
        };
        paybackConcluded = QStringLiteral("&gt;") + kNbsp + QString::number(std::max(0, n - 2));
        neverPaysBack = n >= 2 && cumulative(n - 1) <= cumulative(n - 2);
        paybackShown = neverPaysBack ? esc(rt(rtFinPaybackNever)) : paybackConcluded;
    }
    // A number of years names its unit as the quick results do ("8 years"); "never" stands alone.
    if (paybackShown == paybackConcluded) paybackShown += kNbsp + unit(val(fCashflowIn, "Tcashflow"));
    const QString npvShown = formatFloat(bestNpv, 0, gUserFormatSettings) + kNbsp + money(false);

    // The site area the calculation estimates (as the installation page shows it): known whatever the
    // land costs, also where the land is free.
    const QString area = roundedText(val(fInstallationOut, "Ainstallation")->getAsFloat());
    const double persCost = val(fExploitationIn, "financial_aspects_relperscost")->getAsFloat();
    const QString manHours =
        persCost != 0 ? roundedText(val(fExploitationOut, "out_personnel_cost_b_ext_heat")->getAsFloat() /
                                    (persCost * 52))
                      : rt(rtUnknown);
    bool paybackOk = false;
    const int paybackYears = payback.toInt(&paybackOk);
    // The verdict is the payback rule; it names the accepted period, and the net present value where
    // that figure points the other way, so the reader never meets a verdict the figures beside it contradict.
    const double maxPayback = val(fAdminVars, "AdmMaxPaybackPeriod")->getAsFloat();
    const bool profitable = paybackOk && paybackYears <= maxPayback;
    const QString verdict = dmFormat(rt(profitable ? rtProfitable : rtNotProfitable),
                                     {formatFloat(maxPayback, -1, gUserFormatSettings)});
    QString verdictNote;
    if (profitable ? bestNpv < 0 : bestNpv > 0)
        verdictNote = QStringLiteral(" ") +
                      dmFormat(rt(profitable ? rtVerdictNpvNegative : rtVerdictNpvPositive), {npvShown});

    QString s;
    s += dmFormat(rt(rtSumBestCase), {energyForm});
    s += dmFormat(rt(rtSumFed), {text(val(fBiomassOut, "Biomass_total_input_ton"))});
    s += dmFormat(rt(rtSumDigestate), {text(val(fBiomassOut, "Biomass_total_output_ton"))});
    s += dmFormat(rt(rtSumArea), {area});
    s += dmFormat(rt(rtSumManHours), {manHours});
    s += dmFormat(rt(rtSumBiogas), {text(val(fBiomassOut, "Biogas_nm3"))});
    s += dmFormat(rt(rtSumConverted), {production});

    s += rt(rtSumOptions) + QStringLiteral("<ul>");
    const bool sep = yes(fInstallationIn, "Apply_sep");
    const std::pair<bool, TReportText> options[] = {
        {yes(fInstallationIn, "Apply_past"), rtOptPasteurisation},
        {yes(fInstallationIn, "Apply_torch"), rtOptTorch},
        {sep, rtOptSeparation},
        {sep && yes(fInstallationIn, "Apply_dry"), rtOptDrying},
        {sep && yes(fInstallationIn, "Apply_UFRO"), rtOptThinFraction},
        {upgrade, rtOptUpgrade},
    };
    for (const auto& [applies, label] : options)
        if (applies) s += QStringLiteral("<li>") + rt(label) + QStringLiteral("</li>");
    s += QStringLiteral("</ul><br>");

    s += rt(rtSumFinancial) + QStringLiteral("<ul>");
    const std::pair<TReportText, QString> results[] = {
        {rtFinInvestment, investment}, {rtFinOperational, operational},
        {rtFinRevenues, revenues},     {rtFinPayback, paybackShown},
        {rtFinNpv, npvShown},
    };
    for (const auto& [label, value] : results)
        s +=
            QStringLiteral("<li>") + rt(label) + QStringLiteral(" <b>") + value + QStringLiteral("</b></li>");
    s += QStringLiteral("</ul><br>");
    s += rt(rtSumVerdict) + kNbsp + QStringLiteral("<b>") + verdict + QStringLiteral("</b>.") + verdictNote;
    // What the figures rest on, and what of it may be out of date: said where the reader decides.
    s += QStringLiteral("<br><br><span class=\"data-basis\">") + esc(fDataBasis) + QStringLiteral("</span>");
    if (!fWarnings.empty()) {
        s += QStringLiteral("<br><br><b>") + esc(tl(QStringLiteral("Check before deciding:"))) +
             QStringLiteral("</b><ul class=\"data-warnings\">");
        for (const TProjectWarning& w : fWarnings)
            s += QStringLiteral("<li>") + esc(w.text) + QStringLiteral("</li>");
        s += QStringLiteral("</ul>");
    }
    if (!fFindings.empty()) {
        s += QStringLiteral("<br><br><b>") + rt(rtSumChecks) + QStringLiteral("</b><br>") +
             rt(rtSumChecksIntro) + QStringLiteral("<ul>");
        for (const TFinding& f : fFindings)
            s += QStringLiteral("<li><b>") +
                 rt(f.severity == TFindingSeverity::Warning ? rtCheckWarning : rtCheckNote) +
                 QStringLiteral(":</b> ") + esc(f.text) + QStringLiteral("</li>");
        s += QStringLiteral("</ul>");
    }

    conclusions =
        rt(rtConclVerdict) + kNbsp + QStringLiteral("<b>") + verdict + QStringLiteral("</b>.") + verdictNote +
        QStringLiteral("<br>") + dmFormat(rt(rtConclBestCase), {energyForm}) + QStringLiteral("<br>") +
        (neverPaysBack ? rt(rtConclPaybackNever) : dmFormat(rt(rtConclPayback), {paybackConcluded}));
    return s;
}

QString TReportBuilder::nextSteps() {
    return rt(rtNextIntro) + QStringLiteral("<br><br><ul><li>") + rt(rtNextBusinessPlan) +
           QStringLiteral("</li><li>") + rt(rtNextDesign) + QStringLiteral("</li><li>") + rt(rtNextPermits) +
           QStringLiteral("</li><li>") + rt(rtNextOffers) + QStringLiteral("</li></ul><br><br>");
}

QString TReportBuilder::body(const QString& riskSection) {
    const QString br2 = QStringLiteral("<br><br>");
    const QString br3 = QStringLiteral("<br><br><br>");
    QString conclusions;
    const QString summary = summaryAndConclusions(conclusions);

    QString b;
    b.reserve(256 * 1024);
    // No customer details are kept with a project: the report opens with its summary, no blank form.
    // The report's title, the summary right below it.
    b += heading(rtHeadScan);
    b += heading(rtHeadSummary) + summary + br3 + br2;

    b += heading(rtHeadUserInput);
    b += substratesTable() + br2;
    for (const QString& table :
         {moreBiomassTable(), energyInTables(), installationTable(), storageTable(), costsTables()})
        b += table + br3;
    // The German tariff adds the energy crop bonus whatever the substrates: the reader must know.
    if (val(fExploitationIn, "financial_aspects_apply_subsidy")->getAsBoolean() &&
        countryIsGermany(val(fExploitationIn, "financial_aspects_country")->getAsInteger()))
        b += QStringLiteral("<p>") + esc(rt(rtNoteGermanNawaro)) + QStringLiteral("</p>") + br2;
    b += escalationTable() + br3;
    b += br2;

    b += QStringLiteral("<h1>") + rt(rtHeadOutput) + QStringLiteral("</h1>") + QStringLiteral("<br>");
    for (const QString& table :
         {biomassOutTables(), capacityTable(), energyOutTable(), investmentTable(), quickResultsTable(0),
          quickResultsTable(1), quickResultsTable(2), quickResultsTable(3)})
        b += table + br3;
    b += br2;
    b += riskSection;

    b += heading(rtHeadConclusions) + conclusions + br3 + br2;
    b += heading(rtHeadNextSteps) + nextSteps() + rt(rtNextPlanning) + br2 + planningTable() + br2 + br2;
    return b;
}

QString dirUrl(const QString& dir) {
    QString d = dir;
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return esc(QUrl::fromLocalFile(d).toString(QUrl::FullyEncoded));
}

} // namespace

QString readReportTemplate(const QString& templateDir) {
    registerReportExceptions();
    const QString fileName = templateDir + QStringLiteral("/") + q(kReportTemplateFile);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TBaseDataError(tdek_ReportFileFailure,
                             QStringLiteral("The report template \"%1\" cannot be read: %2")
                                 .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return QString::fromUtf8(file.readAll());
}

QString fillReportTemplate(TProject& project, const QString& templateText, const QString& templateDirRef,
                           const QString& imageDirRef) {
    // Built before the placeholders are filled, so a missing value leaves nothing half done.
    const QString content =
        TReportBuilder(project).body(climateReportSection(project, imageDirRef) +
                                     riskReportSection(project, imageDirRef) + compareReportSection(project));
    const QString title = esc(QFileInfo(project.useFileName()).fileName());
    // Dates in the words of the report's language, whatever the regional format.
    const QDateTime now = GetNow();
    const QString footer = dmFormat(rt(rtFooter), {esc(reportDateText(now.date()) + QStringLiteral(" ") +
                                                       now.time().toString(QStringLiteral("HH:mm")))});
    const QString graphTitle = rt(rtGraphTitle);

    // One pass over the template: a text put in is never searched for placeholders again.
    static const QRegularExpression placeholder(
        QStringLiteral("\\$\\$(TITLE|FOOTER|GRAPHTITLE|CONTENT|TEMPL_DIR|TMP_DIR)\\$\\$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(templateText.size() + content.size() + 1024);
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(templateText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(templateText).mid(from, m.capturedStart() - from);
        const QString name = m.captured(1).toUpper();
        if (name == QLatin1String("TITLE"))
            out += title;
        else if (name == QLatin1String("FOOTER"))
            out += footer;
        else if (name == QLatin1String("GRAPHTITLE"))
            out += graphTitle;
        else if (name == QLatin1String("CONTENT"))
            out += content;
        else if (name == QLatin1String("TEMPL_DIR"))
            out += templateDirRef;
        else
            out += imageDirRef;
        from = m.capturedEnd();
    }
    out += QStringView(templateText).mid(from);
    return out;
}

QString firstYearPositiveCumCashflowExcl(TDataObjList& financeYearList) {
    for (int i = 0; i < financeYearList.objCount(); ++i)
        if (val(financeYearList.obj(i), "cas_res_cumulative_cashflow_excl")->getAsFloat() > 0)
            return QString::number(i - 1);
    return QString();
}

TGIFImagesResult genGIFImages(TProject& project, const QString& storeInDir, const QString& uniqueFileNamePart,
                              bool genAlways) {
    TDataObj* financeOut = subObj(&project, "FinanceOut");
    const bool pln =
        countryUsesPLN(val(subObj(&project, "ExploitationIn"), "financial_aspects_country")->getAsInteger());
    const TFinanceChartAxisTitles axisTitles =
        financeChartAxisTitles(pln ? QStringLiteral("PLN") : QStringLiteral("€"));
    std::array<TFinanceChartInput, 4> cases;
    for (size_t c = 0; c < kCases.size(); ++c) {
        TDataObj* finance = subObj(financeOut, kCases[c].finance);
        TDataObjList* years = listOf(finance, "FinanceYearList");
        cases[c].caption = tl(q(kFinanceChartCases[c].caption));
        cases[c].axisTitles = axisTitles;
        cases[c].changed = finance->anyChangesPresent();
        // The chart ends with the exploitation period, as the plant does.
        const int rows = std::min(years->objCount(), periodYearRows(project));
        cases[c].cumulativeCashflow.reserve(rows);
        for (int i = 0; i < rows; ++i)
            cases[c].cumulativeCashflow.append(
                val(years->obj(i), "cas_res_cumulative_cashflow_excl")->getAsFloat());
    }
    registerReportExceptions();
    return genGIFImages(cases, storeInDir, uniqueFileNamePart, genAlways);
}

QString createReport(TProject& project, const QString& templateDir, const QString& imageDir) {
    const QString templateText = readReportTemplate(templateDir);
    genGIFImages(project, imageDir, q(kReportChartPrefix), true);
    genClimateReportImages(project, imageDir);
    genRiskReportImages(project, imageDir);
    return fillReportTemplate(project, templateText, dirUrl(templateDir), dirUrl(imageDir));
}

QString createReport(TProject& project) {
    FMX_ASSERT(gApplGlobals() != nullptr, QStringLiteral("createReport before start-up"));
    return createReport(project, gApplGlobals()->fHTMLTemplateDir, newReportImageDir());
}

QString newReportImageDir() {
    registerReportExceptions();
    // QTemporaryDir makes its folder with owner-only permissions under a random name.
    static std::mutex guard;
    static std::unique_ptr<QTemporaryDir> processDir;
    static int count = 0;
    const std::lock_guard<std::mutex> lock(guard);
    if (!processDir || !processDir->isValid() || !QFileInfo::exists(processDir->path())) {
        const QString base = gDirs().fTempDir.isEmpty() ? QDir::tempPath() : gDirs().fTempDir;
        processDir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/fermalux-report-XXXXXX"));
        if (!processDir->isValid())
            throw TBaseDataError(
                tdek_ReportFileFailure,
                QStringLiteral("The folder for the report's images cannot be made in \"%1\": %2")
                    .arg(QDir::toNativeSeparators(base), processDir->errorString()));
    }
    const QString dir = processDir->filePath(QStringLiteral("report-%1").arg(++count));
    if (!QDir().mkdir(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw TBaseDataError(tdek_ReportFileFailure,
                             QStringLiteral("The folder for the report's images cannot be made: \"%1\"")
                                 .arg(QDir::toNativeSeparators(dir)));
    return dir;
}

} // namespace fmx
