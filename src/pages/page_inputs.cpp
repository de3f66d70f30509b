#include "page_inputs.h"

#include "price_files.h"

#include "finance_chart.h"
#include "project.h"
#include "project_calc.h"
#include "project_country.h"

#include "accessibility.h"
#include "datalinks.h"
#include "dataobj.h"
#include "datavalue.h"
#include "dmformat.h"
#include "page_actions.h"
#include "translate.h"
#include "uitext.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace fmx {

namespace {

bool yes(TDataObjLink* link, int32_t valDef) {
    TDataObj* obj = link->dataObj();
    TAbstractDataValue* v = obj ? obj->getValueWithID(valDef) : nullptr;
    return v && v->getAsInteger() == kEnumYes;
}

int intValue(TDataObjLink* link, int32_t valDef) {
    TDataObj* obj = link->dataObj();
    TAbstractDataValue* v = obj ? obj->getValueWithID(valDef) : nullptr;
    return v ? v->getAsInteger() : 0;
}

void showAndEnable(QWidget* w, bool on) {
    if (!w) return;
    w->setVisible(on);
    w->setEnabled(on);
}

// Runs the page's display rules whenever one of the values changes (and when it is bound).
void watch(TDeclaredPage* page, int obj, std::initializer_list<const char*> xmlNames) {
    for (const char* xml : xmlNames)
        page->built()->link(obj)->linkEvent(declName(xml), [page](TEventUILinkRec& rec) {
            if (rec.fOptions != 2) page->updateDisplay();
        });
}

// ---------------------------------------------------------------- energy

TPageSpec energyInSpec() {
    TPageSpec s;
    s.objects = {{defEnergyIn, {grpEnergyIn}}, {defInstallationOut, {grpInstallationOut}, true}};
    s.groups = {
        {declName("gbHeat"), tlLater("Heat"), declFields({"Apply_heat"})},
        {declName("gbApplyHeat"),
         {},
         declFields({"Apply_biogasnet", "Lheatdeliv", "Pheatdeliv_average", "Pheatdeliv_peak",
                     "HeatNetwork_Complex", "Heatnetwork_dT"}),
         0,
         declName("gbHeat")},
        {declName("gbApplyDoubleConnectElec"), tlLater("Electricity grid"),
         declFields({"Apply_doubleconnect_elec", "Lfeed_elec"}) +
             declFields({"Lconsume_elec"}, 0, declName("pnLconsume_elec"))},
        {declName("gbUpgrade"), tlLater("Biomethane"), declFields({"Apply_upgrade"})},
        {declName("gbApplyUpgrade"),
         {},
         declFields({"Lfeed_gas", "PRESS_feed_gas", "GasNetwork_Complex"}),
         0,
         declName("gbUpgrade")},
        {declName("gbCHP"), tlLater("CHP"), declFields({"n_engine", "CFchp_extra"})},
    };
    s.tables = {exploitationOverviewTable(1)};
    return s;
}

// ---------------------------------------------------------------- installation

TPageSpec installationInSpec() {
    TPageSpec s;
    s.objects = {{defInstallationIn, {grpInstallationIn}}, {defInstallationOut, {grpInstallationOut}, true}};
    s.groups = {
        {declName("gbPasteurisation"), tlLater("Pasteurisation"), declFields({"Apply_past"})},
        {declName("gb_apply_past"),
         {},
         declFields({"Past_Feed", "mpast_user"}),
         0,
         declName("gbPasteurisation")},
        {declName("gbFlare"), tlLater("Flare"), declFields({"Apply_torch"})},
        {declName("gbSeparation"), tlLater("Digestate treatment"), declFields({"Apply_sep"})},
        {declName("gb_apply_ufro_and_dry"),
         {},
         declFields({"Apply_UFRO", "Apply_dry"}),
         0,
         declName("gbSeparation")},
        {declName("gbBuildings"), tlLater("Building and land"), declFields({"a_hall_user", "land_c1_user"})},
        {declName("gbOwnInvestment"), tlLater("Depreciation and own investment"),
         declFields({"tdepr", "INVuser_description", "INVuser_amount"})},
    };
    s.tables = {exploitationOverviewTable(1)};
    return s;
}

// ---------------------------------------------------------------- storage

const char* const kInputStreams[] = {"Cosub_liq", "Cosub_sol", "Man_liq", "Man_sol"};

TTableDecl storageTable(const char* name, const char* title, std::vector<QString> rows, bool inputStreams) {
    TTableDecl t{declName(name), declName(title), 0, std::move(rows), {}};
    if (inputStreams)
        t.columns = {{declName("_Tstor_user"), tlLater("Storage time (months)")},
                     {declName("_StorType_user"), tlLater("Storage type")},
                     {declName("_Vstor_avail_user"), tlLater("Storage available (m3)")}};
    else
        t.columns = {{declName("_Tstor_user"), tlLater("Storage time (months)")},
                     {declName("_StorType_user"), tlLater("Storage type")},
                     {declName("_Muselocal"), tlLater("Used on the farm (ton/year)")}};
    t.unitColumn = false;
    t.captionWidth = 260;
    return t;
}

TPageSpec storageInSpec() {
    TPageSpec s;
    s.objects = {{defStorageIn, {grpStorageIn}},
                 {defInstallationOut, {grpInstallationOut}, true},
                 {defInstallationIn, {grpInstallationIn}}};
    std::vector<QString> inputs;
    for (const char* st : kInputStreams)
        inputs.push_back(declName(st));
    s.tables = {
        storageTable("gbStorageInput", tlLater("Storage of biomass"), inputs, true),
        storageTable("gbStorageDigestate", tlLater("Storage of digestate"), {declName("Dig")}, false),
        storageTable("pnApplySep", tlLater("Separation"), {declName("ThickFrac"), declName("LiqFrac")},
                     false),
        storageTable("pnApplyDry", tlLater("Drying"), {declName("ThickDriedFrac")}, false),
        storageTable("pnApplyUfro", tlLater("Further processing of the liquid fraction"),
                     {declName("retUF"), declName("retRO"), declName("Water")}, false),
        exploitationOverviewTable(1),
    };
    return s;
}

// ---------------------------------------------------------------- costs

TPageSpec costsInSpec() {
    TPageSpec s;
    s.objects = {{defExploitationIn, {grpExploitationIn}}, {defInstallationIn, {grpInstallationIn}}};
    s.groups = {
        {declName("gbBiomass"), tlLater("Biomass"),
         declFields({"biomass_relcost_dig"}) +
             declFields({"biomass_relcost_thickfrac", "biomass_relcost_liqfrac"}, 0, declName("pnApplySep")) +
             declFields({"biomass_relcost_thickdriedfrac"}, 0, declName("pnApplyDry")) +
             declFields({"biomass_relcost_retuf", "biomass_relcost_retro", "biomass_relcost_water"}, 0,
                        declName("pnApplyUfro"))},
        {declName("gbEnergyUse"), tlLater("Energy use"),
         declFields({"energy_use_relcost_elec", "energy_use_relcost_therm", "energy_use_relcost_diesel",
                     "energy_use_ptherm_intdemand_user"})},
        {declName("gbEnergyProduction"), tlLater("Energy production"),
         declFields({"energy_production_relpriceelec", "energy_production_relpricetherm",
                     "energy_production_relpricebiometh"})},
        {declName("gbFinancialAspects"), tlLater("Financial aspects"),
         declFields({"financial_aspects_perinterest", "financial_aspects_tloan",
                     "financial_aspects_perworkcapital", "financial_aspects_perequity",
                     "financial_aspects_relperscost", "financial_aspects_costuser_desc",
                     "financial_aspects_costuser_amount", "financial_aspects_apply_subsidy",
                     "financial_aspects_country", "CommissioningYear"}) +
             declFields({"financial_aspects_convpln"}, 0, declName("pnConvPLN")),
         1},
        {declName("gbInterestBuildingPeriod"), tlLater("Interest building period"),
         declFields({"subsidy_building_period", "subsidy_perpayment1", "subsidy_perpayment2",
                     "subsidy_perpayment3", "subsidy_perpayperiod1", "subsidy_perpayperiod2",
                     "subsidy_perpayperiod3"}),
         1},
        {declName("gbClimate"), tlLater("Climate balance and carbon revenue"),
         declFields({"climate_zone", "climate_manure_store", "climate_digestate_gastight", "carbon_price",
                     "carbon_unit_tons", "carbon_basis", "carbon_cases", "carbon_years",
                     "carbon_escalation"}),
         1},
    };
    s.columns = 2;
    return s;
}

// ---------------------------------------------------------------- subsidy

struct TCountryGroup {
    int country;
    const char* name;
    const char* title;
};
const TCountryGroup kCountryGroups[] = {
    {2, "gbGermany", tlLater("Germany")},   {3, "gbNetherlands", tlLater("Netherlands")},
    {4, "gbFlanders", tlLater("Flanders")}, {5, "gbWallons", tlLater("Wallonia")},
    {6, "gbPoland", tlLater("Poland")},     {8, "gbEstonia", tlLater("Estonia")}};

// A question of the subsidy page is asked only when the project's rules pay something for a yes: the
// German bonuses of the 2009 rules (in any band), the Estonian supplements of the investment aid.
struct TRuleQuestion {
    const char* question;
    const int32_t* scheme;
    std::vector<const char*> rules;
};
const TRuleQuestion kRuleQuestions[] = {
    {"SubGerApplyFormaldehyde",
     &defSubsidyGermany,
     {"SubGerAFormaldehyde", "SubGerBFormaldehyde", "SubGerCFormaldehyde", "SubGerDFormaldehyde"}},
    {"SubGerApplyManure",
     &defSubsidyGermany,
     {"SubGerAManure", "SubGerBManure", "SubGerCManure", "SubGerDManure"}},
    {"SubGerApplyResidue",
     &defSubsidyGermany,
     {"SubGerAResidues", "SubGerBResidues", "SubGerCResidues", "SubGerDResidues"}},
    {"SubGerApplyInnovative",
     &defSubsidyGermany,
     {"SubGerATechnology", "SubGerBTechnology", "SubGerCTechnology", "SubGerDTechnology"}},
    {"SubGerApplyGas350", &defSubsidyGermany, {"SubGerGas350"}},
    {"SubGerApplyGas700", &defSubsidyGermany, {"SubGerGas700"}},
    {"SubGerApplyCHP", &defSubsidyGermany, {"SubGerCHPBonus"}},
    {"SubEstApplyYoung", &defSubsidyEstonia, {"SubEstCInvYoung"}},
    {"SubEstApplyLessFavArea", &defSubsidyEstonia, {"SubEstCInvLessFavArea"}},
};

// Whether the project's rules give any of the values a non-zero figure; true without rules (nothing
// is known, so every question stays).
bool rulesUse(TProject* project, int32_t schemeDef, const std::vector<const char*>& values) {
    TProjectSubsidy* rules = project ? project->projectSub() : nullptr;
    TDataObj* scheme = rules ? rules->getSubObjWithDefID(schemeDef) : nullptr;
    if (!scheme) return true;
    for (const char* xml : values)
        if (TAbstractDataValue* v = scheme->getValueWithXML(QLatin1String(xml)); v && v->getAsFloat() != 0)
            return true;
    return false;
}

TPageSpec subsidyInSpec() {
    TPageSpec s;
    s.objects = {{defSubsidyIn, {grpSubsidyIn}}, {defExploitationIn, {grpExploitationIn}}};
    s.groups = {
        {declName("gbGermany"), tlLater("Germany"),
         declFields({"SubGerApplyFormaldehyde", "SubGerApplyManure", "SubGerApplyResidue",
                     "SubGerApplyInnovative", "SubGerApplyGas350", "SubGerApplyGas700", "SubGerApplyCHP"})},
        {declName("gbNetherlands"), tlLater("Netherlands"),
         declFields({"SubNetElec", "SubNetHeat", "SubNetBiometh"})},
        {declName("gbFlanders"), tlLater("Flanders"),
         declFields({"SubFlaCHPPrice", "SubFlaGreenPrice", "SubFlaCHPEsc", "SubFlaGreenEsc"})},
        {declName("gbWallons"), tlLater("Wallonia"), declFields({"SubWalGreenPrice", "SubWalGreenEsc"})},
        {declName("gbPoland"), tlLater("Poland"),
         declFields({"SubPolBrownPrice", "SubPolGreenPrice", "SubPolVioletPrice", "SubPolYellowPrice",
                     "SubPolBrownEsc", "SubPolGreenEsc", "SubPolVioletEsc", "SubPolYellowEsc",
                     "SubPolBrownDuration", "SubPolGreenDuration", "SubPolVioletDuration",
                     "SubPolYellowDuration", "SubPolInvPer", "SubPolInv", "SubPolInvMin", "SubPolInvMax"})},
        {declName("gbEstonia"), tlLater("Estonia"),
         declFields({"SubEstApplyYoung", "SubEstApplyLessFavArea"})},
        {declName("gbNote"), tlLater("Note"), {}},
    };
    return s;
}

// ---------------------------------------------------------------- finance

TPageSpec financeInSpec() {
    TPageSpec s;
    s.objects = {{defCashflowIn, {grpCashflowIn}}, {defFinanceOut, {grpFinanceOut}, true}};
    s.groups = {
        {declName("gbEscalation"), tlLater("Escalation of energy prices"),
         declFields(
             {"PERescEnergy", "PERinfl", "PERescBiomass", "PERescDigBiomass", "Tax_on_profit", "Tcashflow"}) +
             std::vector<TFieldDecl>{{declName("DummyCalc"), 1, TFieldKind::Hidden}}},
    };
    return s;
}

int32_t financeCaseDef(int c) {
    const int32_t defs[] = {deffinance_chp, deffinance_chp_heat, deffinance_biomethane,
                            deffinance_biomethane_ext_heat};
    return defs[c];
}

} // namespace

// ---------------------------------------------------------------- pages

TfrmEnergyIn::TfrmEnergyIn() : TDeclaredPage(declName("TfrmEnergyIn"), energyInSpec()) {
    watch(this, 0, {"Apply_heat", "Apply_doubleconnect_elec", "Apply_upgrade"});
}

void TfrmEnergyIn::updateDisplay() {
    TDataObjLink* in = fBuilt->link(0);
    showAndEnable(fBuilt->group(declName("gbApplyHeat")), yes(in, valApply_heat));
    fBuilt->setPanelVisible(declName("pnLconsume_elec"), yes(in, valApply_doubleconnect_elec));
    showAndEnable(fBuilt->group(declName("gbApplyUpgrade")), yes(in, valApply_upgrade));
    updateExploitationOverview(fBuilt, project());
}

TfrmInstallationIn::TfrmInstallationIn()
    : TDeclaredPage(declName("TfrmInstallationIn"), installationInSpec()) {
    watch(this, 0, {"Apply_past", "Apply_sep"});
}

void TfrmInstallationIn::updateDisplay() {
    TDataObjLink* in = fBuilt->link(0);
    showAndEnable(fBuilt->group(declName("gb_apply_past")), yes(in, valApply_past));
    showAndEnable(fBuilt->group(declName("gb_apply_ufro_and_dry")), yes(in, valApply_sep));
    fBuilt->applyCurrency(projectUsesPLN(project()));
    updateExploitationOverview(fBuilt, project());
}

const char* const kOutputStreams[] = {"Dig",   "ThickFrac", "LiqFrac", "ThickDriedFrac",
                                      "retUF", "retRO",     "Water"};

TfrmStorageIn::TfrmStorageIn() : TDeclaredPage(declName("TfrmStorageIn"), storageInSpec()) {
    watch(this, 2, {"Apply_sep", "Apply_dry", "Apply_UFRO"});
    watch(this, 0,
          {"Dig_Muselocal", "ThickFrac_Muselocal", "LiqFrac_Muselocal", "ThickDriedFrac_Muselocal",
           "retUF_Muselocal", "retRO_Muselocal", "Water_Muselocal"});
    watch(this, 1,
          {"Dig_Mproduced", "ThickFrac_Mproduced", "LiqFrac_Mproduced", "ThickDriedFrac_Mproduced",
           "retUF_Mproduced", "retRO_Mproduced", "Water_Mproduced"});
    auto* note = new QLabel(fBuilt->body());
    note->setObjectName(declName("lbLocalUseNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(warningTextColor(palette()).name()));
    note->setVisible(false);
    // Below the storage tables, above the exploitation overview and the closing stretch.
    fBuilt->columnLayout(0)->insertWidget(fBuilt->columnLayout(0)->count() - 2, note);
}

void TfrmStorageIn::updateDisplay() {
    TDataObjLink* inst = fBuilt->link(2);
    const bool sep = yes(inst, valApply_sep);
    const bool dry = sep && yes(inst, valApply_dry);
    const bool ufro = sep && yes(inst, valApply_UFRO);
    fBuilt->group(declName("pnApplySep"))->setVisible(sep);
    fBuilt->group(declName("pnApplyDry"))->setVisible(dry);
    fBuilt->group(declName("pnApplyUfro"))->setVisible(ufro);

    // The streams of which the farm uses more than the plant makes: nothing of them is exported.
    const bool shown[] = {!sep, sep && !dry, sep && !ufro, dry, ufro, ufro, ufro};
    TDataObj* storage = fBuilt->link(0)->dataObj();
    TDataObj* out = fBuilt->link(1)->dataObj();
    QStringList over;
    for (size_t i = 0; storage && out && i < std::size(kOutputStreams); ++i) {
        const QString stream = QLatin1String(kOutputStreams[i]);
        TAbstractDataValue* used = storage->getValueWithXML(stream + QStringLiteral("_Muselocal"));
        TAbstractDataValue* made = out->getValueWithXML(stream + QStringLiteral("_Mproduced"));
        TAbstractDataValue* time = storage->getValueWithXML(stream + QStringLiteral("_Tstor_user"));
        if (shown[i] && used && made && time && used->getAsFloat() > made->getAsFloat())
            over << time->Definition()->DisplayName();
    }
    auto* note = fBuilt->body()->findChild<QLabel*>(declName("lbLocalUseNote"));
    note->setText(tl(QStringLiteral("The farm uses more than the plant produces of: %1. Nothing of it leaves "
                                    "the farm and no export cost is counted for it."))
                      .arg(over.join(QStringLiteral(", "))));
    note->setVisible(!over.isEmpty());
    updateExploitationOverview(fBuilt, project());
}

TfrmCostsIn::TfrmCostsIn() : TDeclaredPage(declName("TfrmCostsIn"), costsInSpec()) {
    watch(this, 0, {"financial_aspects_apply_subsidy", "financial_aspects_country"});
    watch(this, 1, {"Apply_sep", "Apply_dry", "Apply_UFRO"});
}

void TfrmCostsIn::updateDisplay() {
    const bool pln = countryUsesPLN(intValue(fBuilt->link(0), valfinancial_aspects_country));
    fBuilt->setPanelVisible(declName("pnConvPLN"), pln);
    fBuilt->applyCurrency(pln);
    TDataObjLink* inst = fBuilt->link(1);
    fBuilt->setPanelVisible(declName("pnApplySep"), yes(inst, valApply_sep));
    fBuilt->setPanelVisible(declName("pnApplyDry"), yes(inst, valApply_dry));
    fBuilt->setPanelVisible(declName("pnApplyUfro"), yes(inst, valApply_UFRO));
}

TfrmSubsidyIn::TfrmSubsidyIn() : TDeclaredPage(declName("TfrmSubsidyIn"), subsidyInSpec()) {
    auto* note = new QLabel(fBuilt->group(declName("gbNote")));
    note->setObjectName(declName("lbNoteText"));
    note->setWordWrap(true);
    note->setMinimumWidth(420);
    fBuilt->group(declName("gbNote"))->layout()->addWidget(note);
    declareText(note, "The chosen country has no subsidy questions of its own.");
    watch(this, 1, {"financial_aspects_country", "financial_aspects_apply_subsidy"});
    showDataWarnings();
}

void TfrmSubsidyIn::updateDisplay() {
    const int country = intValue(fBuilt->link(1), valfinancial_aspects_country);
    // Only the questions the project's rules pay for; a country left with none shows the note.
    std::map<int32_t, bool> asked;
    for (const TRuleQuestion& q : kRuleQuestions) {
        const bool use = rulesUse(project(), *q.scheme, q.rules);
        fBuilt->setFieldVisible(QString::fromLatin1(q.question), use);
        asked[*q.scheme] = asked[*q.scheme] || use;
    }
    const std::pair<int, int32_t> questionsOf[] = {{2, defSubsidyGermany}, {8, defSubsidyEstonia}};
    bool any = false;
    for (const TCountryGroup& g : kCountryGroups) {
        bool on = g.country == country;
        for (const auto& [c, scheme] : questionsOf)
            if (c == g.country && !asked[scheme]) on = false;
        fBuilt->group(declName(g.name))->setVisible(on);
        any = any || on;
    }
    fBuilt->group(declName("gbNote"))->setVisible(!any);
    refreshDataWarnings();
}

TfrmFinanceIn::TfrmFinanceIn() : TDeclaredPage(declName("TfrmFinanceIn"), financeInSpec()) {
    auto* box = new QGroupBox(fBuilt->body());
    box->setObjectName(declName("gbCharts"));
    auto* grid = new QGridLayout(box);
    const char* const names[] = {"chCHP", "chCHP_Heat", "chBiomethane", "chBiomethane_Ext_Heat"};
    for (int c = 0; c < 4; ++c) {
        auto* view = new QChartView(new QChart, box);
        view->setObjectName(declName(names[c]));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(kFinanceChartWidth, kFinanceChartHeight);
        grid->addWidget(view, c / 2, c % 2);
        fCharts[static_cast<size_t>(c)] = view;
    }
    fBuilt->columnLayout(0)->insertWidget(fBuilt->columnLayout(0)->count() - 1, box);
    fBuilt->scrollArea()->viewport()->installEventFilter(this);
    // Where the prices of the page came from: the price file the project started from.
    fPriceFile = new QLabel(fBuilt->body());
    fPriceFile->setObjectName(QStringLiteral("lbPriceFile"));
    fPriceFile->setWordWrap(true);
    fPriceFile->setTextFormat(Qt::PlainText);
    fPriceFile->setMaximumWidth(900);
    fBuilt->columnLayout(0)->insertWidget(0, fPriceFile);
    // The hidden edit shows DummyCalc, which each recalculation changes: its new text redraws.
    connect(fBuilt->edit(declName("DummyCalc")), &QLineEdit::textChanged, this,
            guarded(kFailShowFigures, [this] { redrawCharts(); }));
}

bool TfrmFinanceIn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fBuilt->scrollArea()->viewport() && event->type() == QEvent::Resize) arrangeCharts();
    return TDeclaredPage::eventFilter(watched, event);
}

void TfrmFinanceIn::arrangeCharts() {
    auto* box = fBuilt->body()->findChild<QGroupBox*>(declName("gbCharts"));
    auto* grid = box ? static_cast<QGridLayout*>(box->layout()) : nullptr;
    if (!grid) return;
    // What the box needs with two charts a row, whichever way it stands now: the same answer either
    // way, so it never flips back and forth at one width.
    // (A chart view's least width is the one set on it; its hint knows nothing of the chart.)
    const int chart = std::max(fCharts[0]->minimumWidth(), fCharts[0]->minimumSizeHint().width());
    const int now = box->minimumSizeHint().width();
    const int two = fChartColumns == 2 ? now : now + chart + grid->horizontalSpacing();
    const QMargins margins = fBuilt->body()->layout()->contentsMargins();
    const int available = fBuilt->scrollArea()->viewport()->width() - margins.left() - margins.right();
    const int columns = two <= available ? 2 : 1;
    if (columns == fChartColumns) return;
    fChartColumns = columns;
    for (int c = 0; c < 4; ++c)
        grid->removeWidget(fCharts[static_cast<size_t>(c)]);
    for (int c = 0; c < 4; ++c)
        grid->addWidget(fCharts[static_cast<size_t>(c)], c / columns, c % columns);
}

void TfrmFinanceIn::updateDisplay() {
    TProject* p = project();
    fPriceFile->setText(p ? tl(QStringLiteral("The prices and escalations started from the price file: %1"))
                                .arg(projectPriceFileText(*p))
                          : QString());
    fPriceFile->setVisible(p != nullptr);
}

// Where the cumulative cash flow starts, where it ends and from which year on it is positive.
QString cashflowChartDescription(const QList<double>& cashflow, bool pln) {
    if (cashflow.isEmpty()) return tl(QStringLiteral("No figures: the project is not calculated."));
    const QString unit = pln ? QStringLiteral(" PLN") : QStringLiteral(" €");
    const auto money = [&unit](double v) { return formatFloat(v, 0, gUserFormatSettings) + unit; };
    int positiveFrom = 0;
    for (int i = cashflow.size() - 1; i >= 0 && cashflow[i] > 0; --i)
        positiveFrom = i + 1;
    const QString course =
        dmFormat(tl(QStringLiteral("Cumulative cash flow: %s in year 1, %s in year %s.")),
                 {money(cashflow.front()), money(cashflow.back()), QString::number(cashflow.size())});
    return course + QLatin1Char(' ') +
           (positiveFrom > 0
                ? dmFormat(tl(QStringLiteral("Positive from year %s on.")), {QString::number(positiveFrom)})
                : tl(QStringLiteral("Not positive within these years.")));
}

void TfrmFinanceIn::redrawCharts() {
    TDataObj* financeOut = fBuilt->link(1)->dataObj();
    const TFinanceChartAxisTitles axisTitles =
        financeChartAxisTitles(currencyUnit(QStringLiteral("€"), projectUsesPLN(project())));
    for (int c = 0; c < 4; ++c) {
        QList<double> cashflow;
        TDataObj* finance = financeOut ? financeOut->getSubObjWithDefID(financeCaseDef(c)) : nullptr;
        TDataObjList* years = finance ? finance->getListWithID(ldefFinanceYearList) : nullptr;
        // The chart ends with the exploitation period, as the plant does.
        const int rows = years ? std::min(years->objCount(), periodYearRows(*project())) : 0;
        for (int i = 0; i < rows; ++i)
            cashflow.append(years->obj(i)->getValueWithID(valcas_res_cumulative_cashflow_excl)->getAsFloat());
        const QString caption = tl(QLatin1String(kFinanceChartCases[c].caption));
        makeChart(*fCharts[static_cast<size_t>(c)]->chart(), caption, cashflow, axisTitles);
        setAccessibleTexts(fCharts[static_cast<size_t>(c)], caption,
                           cashflowChartDescription(cashflow, projectUsesPLN(project())));
    }
    ++fChartDraws;
}

} // namespace fmx
