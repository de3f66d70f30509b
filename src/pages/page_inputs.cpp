#include "page_inputs.h"

#include "bgx_records.h"
#include "finance_chart.h"
#include "project.h"

#include "datalinks.h"
#include "dataobj.h"
#include "datavalue.h"
#include "translate.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace fmx {

namespace {

QString S(const char* text) {
    return QLatin1String(text);
}

std::vector<TFieldDecl> fields(std::initializer_list<const char*> names, int obj = 0,
                               const QString& panel = {}) {
    std::vector<TFieldDecl> r;
    for (const char* n : names)
        r.push_back({S(n), obj, TFieldKind::Auto, panel});
    return r;
}

std::vector<TFieldDecl> operator+(std::vector<TFieldDecl> a, const std::vector<TFieldDecl>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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
        page->built()->link(obj)->linkEvent(S(xml), [page](TEventUILinkRec& rec) {
            if (rec.fOptions != 2) page->updateDisplay();
        });
}

// ---------------------------------------------------------------- energy

TPageSpec energyInSpec() {
    TPageSpec s;
    s.objects = {{defEnergyIn, {grpEnergyIn}}, {defInstallationOut, {grpInstallationOut}, true}};
    s.groups = {
        {S("gbHeat"), S("Heat"), fields({"Apply_heat"})},
        {S("gbApplyHeat"),
         {},
         fields({"Apply_biogasnet", "Lheatdeliv", "Pheatdeliv_average", "Pheatdeliv_peak",
                 "HeatNetwork_Complex", "Heatnetwork_dT"}),
         0,
         S("gbHeat")},
        {S("gbApplyDoubleConnectElec"), S("Electricity grid"),
         fields({"Apply_doubleconnect_elec", "Lfeed_elec"}) +
             fields({"Lconsume_elec"}, 0, S("pnLconsume_elec"))},
        {S("gbUpgrade"), S("Biomethane"), fields({"Apply_upgrade"})},
        {S("gbApplyUpgrade"),
         {},
         fields({"Lfeed_gas", "PRESS_feed_gas", "GasNetwork_Complex"}),
         0,
         S("gbUpgrade")},
        {S("gbCHP"), S("CHP"), fields({"n_engine", "CFchp_extra"})},
    };
    s.tables = {exploitationOverviewTable(1)};
    return s;
}

// ---------------------------------------------------------------- installation

TPageSpec installationInSpec() {
    TPageSpec s;
    s.objects = {{defInstallationIn, {grpInstallationIn}}, {defInstallationOut, {grpInstallationOut}, true}};
    s.groups = {
        {S("gbPasteurisation"), S("Pasteurisation"), fields({"Apply_past"})},
        {S("gb_apply_past"), {}, fields({"Past_Feed", "mpast_user"}), 0, S("gbPasteurisation")},
        {S("gbFlare"), S("Flare"), fields({"Apply_torch"})},
        {S("gbSeparation"), S("Digestate treatment"), fields({"Apply_sep"})},
        {S("gb_apply_ufro_and_dry"), {}, fields({"Apply_UFRO", "Apply_dry"}), 0, S("gbSeparation")},
        {S("gbBuildings"), S("Building and land"), fields({"a_hall_user", "land_c1_user"})},
        {S("gbOwnInvestment"), S("Depreciation and own investment"),
         fields({"tdepr", "INVuser_description", "INVuser_amount"})},
    };
    s.tables = {exploitationOverviewTable(1)};
    return s;
}

// ---------------------------------------------------------------- storage

const char* const kInputStreams[] = {"Cosub_liq", "Cosub_sol", "Man_liq", "Man_sol"};

TTableDecl storageTable(const char* name, const char* title, std::vector<QString> rows, bool inputStreams) {
    TTableDecl t{S(name), S(title), 0, std::move(rows), {}};
    if (inputStreams)
        t.columns = {{S("_Tstor_user"), S("Storage time (months)")},
                     {S("_StorType_user"), S("Storage type")},
                     {S("_Vstor_avail_user"), S("Storage available (m3)")}};
    else
        t.columns = {{S("_Tstor_user"), S("Storage time (months)")},
                     {S("_StorType_user"), S("Storage type")},
                     {S("_Muselocal"), S("Used on the farm (ton/year)")}};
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
        inputs.push_back(S(st));
    s.tables = {
        storageTable("gbStorageInput", "Storage of biomass", inputs, true),
        storageTable("gbStorageDigestate", "Storage of digestate", {S("Dig")}, false),
        storageTable("pnApplySep", "Separation", {S("ThickFrac"), S("LiqFrac")}, false),
        storageTable("pnApplyDry", "Drying", {S("ThickDriedFrac")}, false),
        storageTable("pnApplyUfro", "Further processing of the liquid fraction",
                     {S("retUF"), S("retRO"), S("Water")}, false),
        exploitationOverviewTable(1),
    };
    return s;
}

// ---------------------------------------------------------------- costs

TPageSpec costsInSpec() {
    TPageSpec s;
    s.objects = {{defExploitationIn, {grpExploitationIn}}, {defInstallationIn, {grpInstallationIn}}};
    s.groups = {
        {S("gbBiomass"), S("Biomass"),
         fields({"biomass_relcost_dig"}) +
             fields({"biomass_relcost_thickfrac", "biomass_relcost_liqfrac"}, 0, S("pnApplySep")) +
             fields({"biomass_relcost_thickdriedfrac"}, 0, S("pnApplyDry")) +
             fields({"biomass_relcost_retuf", "biomass_relcost_retro", "biomass_relcost_water"}, 0,
                    S("pnApplyUfro"))},
        {S("gbEnergyUse"), S("Energy use"),
         fields({"energy_use_relcost_elec", "energy_use_relcost_therm", "energy_use_relcost_diesel",
                 "energy_use_ptherm_intdemand_user"})},
        {S("gbEnergyProduction"), S("Energy production"),
         fields({"energy_production_relpriceelec", "energy_production_relpricetherm",
                 "energy_production_relpricebiometh"})},
        {S("gbFinancialAspects"), S("Financial aspects"),
         fields({"financial_aspects_perinterest", "financial_aspects_tloan",
                 "financial_aspects_perworkcapital", "financial_aspects_perequity",
                 "financial_aspects_relperscost", "financial_aspects_costuser_desc",
                 "financial_aspects_costuser_amount", "financial_aspects_apply_subsidy",
                 "financial_aspects_country"}) +
             fields({"financial_aspects_convpln"}, 0, S("pnConvPLN")),
         1},
        {S("gbInterestBuildingPeriod"), S("Interest building period"),
         fields({"subsidy_building_period", "subsidy_perpayment1", "subsidy_perpayment2",
                 "subsidy_perpayment3", "subsidy_perpayperiod1", "subsidy_perpayperiod2",
                 "subsidy_perpayperiod3"}),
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
const TCountryGroup kCountryGroups[] = {{2, "gbGermany", "Germany"},   {3, "gbNetherlands", "Netherlands"},
                                        {4, "gbFlanders", "Flanders"}, {5, "gbWallons", "Wallons"},
                                        {6, "gbPoland", "Poland"},     {8, "gbEstonia", "Estonia"}};

TPageSpec subsidyInSpec() {
    TPageSpec s;
    s.objects = {{defSubsidyIn, {grpSubsidyIn}}, {defExploitationIn, {grpExploitationIn}}};
    s.groups = {
        {S("gbGermany"), S("Germany"),
         fields({"SubGerApplyFormaldehyde", "SubGerApplyManure", "SubGerApplyResidue",
                 "SubGerApplyInnovative", "SubGerApplyGas350", "SubGerApplyGas700", "SubGerApplyCHP"})},
        {S("gbNetherlands"), S("Netherlands"), fields({"SubNetElec", "SubNetHeat", "SubNetBiometh"})},
        {S("gbFlanders"), S("Flanders"),
         fields({"SubFlaCHPPrice", "SubFlaGreenPrice", "SubFlaCHPEsc", "SubFlaGreenEsc"})},
        {S("gbWallons"), S("Wallons"), fields({"SubWalGreenPrice", "SubWalGreenEsc"})},
        {S("gbPoland"), S("Poland"),
         fields({"SubPolBrownPrice", "SubPolGreenPrice", "SubPolVioletPrice", "SubPolYellowPrice",
                 "SubPolBrownEsc", "SubPolGreenEsc", "SubPolVioletEsc", "SubPolYellowEsc",
                 "SubPolBrownDuration", "SubPolGreenDuration", "SubPolVioletDuration", "SubPolYellowDuration",
                 "SubPolInvPer", "SubPolInv", "SubPolInvMin", "SubPolInvMax"})},
        {S("gbEstonia"), S("Estonia"), fields({"SubEstApplyYoung", "SubEstApplyLessFavArea"})},
        {S("gbNote"), S("Note"), {}},
    };
    return s;
}

// ---------------------------------------------------------------- finance

TPageSpec financeInSpec() {
    TPageSpec s;
    s.objects = {{defCashflowIn, {grpCashflowIn}}, {defFinanceOut, {grpFinanceOut}, true}};
    s.groups = {
        {S("gbEscalation"), S("Escalation of energy prices"),
         fields(
             {"PERescEnergy", "PERinfl", "PERescBiomass", "PERescDigBiomass", "Tax_on_profit", "Tcashflow"}) +
             std::vector<TFieldDecl>{{S("DummyCalc"), 1, TFieldKind::Hidden}}},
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

TfrmEnergyIn::TfrmEnergyIn() : TDeclaredPage(S("TfrmEnergyIn"), energyInSpec()) {
    watch(this, 0, {"Apply_heat", "Apply_doubleconnect_elec", "Apply_upgrade"});
}

void TfrmEnergyIn::updateDisplay() {
    TDataObjLink* in = fBuilt->link(0);
    showAndEnable(fBuilt->group(S("gbApplyHeat")), yes(in, valApply_heat));
    fBuilt->setPanelVisible(S("pnLconsume_elec"), yes(in, valApply_doubleconnect_elec));
    showAndEnable(fBuilt->group(S("gbApplyUpgrade")), yes(in, valApply_upgrade));
    updateExploitationOverview(fBuilt, project());
}

TfrmInstallationIn::TfrmInstallationIn() : TDeclaredPage(S("TfrmInstallationIn"), installationInSpec()) {
    watch(this, 0, {"Apply_past", "Apply_sep"});
}

void TfrmInstallationIn::updateDisplay() {
    TDataObjLink* in = fBuilt->link(0);
    showAndEnable(fBuilt->group(S("gb_apply_past")), yes(in, valApply_past));
    showAndEnable(fBuilt->group(S("gb_apply_ufro_and_dry")), yes(in, valApply_sep));
    fBuilt->applyCurrency(projectUsesPLN(project()));
    updateExploitationOverview(fBuilt, project());
}

TfrmStorageIn::TfrmStorageIn() : TDeclaredPage(S("TfrmStorageIn"), storageInSpec()) {
    watch(this, 2, {"Apply_sep", "Apply_dry", "Apply_UFRO"});
}

void TfrmStorageIn::updateDisplay() {
    TDataObjLink* inst = fBuilt->link(2);
    const bool sep = yes(inst, valApply_sep);
    fBuilt->group(S("pnApplySep"))->setVisible(sep);
    fBuilt->group(S("pnApplyDry"))->setVisible(sep && yes(inst, valApply_dry));
    fBuilt->group(S("pnApplyUfro"))->setVisible(sep && yes(inst, valApply_UFRO));
    updateExploitationOverview(fBuilt, project());
}

TfrmCostsIn::TfrmCostsIn() : TDeclaredPage(S("TfrmCostsIn"), costsInSpec()) {
    watch(this, 0, {"financial_aspects_apply_subsidy", "financial_aspects_country"});
    watch(this, 1, {"Apply_sep", "Apply_dry", "Apply_UFRO"});
}

void TfrmCostsIn::updateDisplay() {
    const bool pln = intValue(fBuilt->link(0), valfinancial_aspects_country) == kCountryPoland;
    fBuilt->setPanelVisible(S("pnConvPLN"), pln);
    fBuilt->applyCurrency(pln);
    TDataObjLink* inst = fBuilt->link(1);
    fBuilt->setPanelVisible(S("pnApplySep"), yes(inst, valApply_sep));
    fBuilt->setPanelVisible(S("pnApplyDry"), yes(inst, valApply_dry));
    fBuilt->setPanelVisible(S("pnApplyUfro"), yes(inst, valApply_UFRO));
}

TfrmSubsidyIn::TfrmSubsidyIn() : TDeclaredPage(S("TfrmSubsidyIn"), subsidyInSpec()) {
    auto* note = new QLabel(fBuilt->group(S("gbNote")));
    note->setObjectName(S("lbNoteText"));
    note->setWordWrap(true);
    note->setMinimumWidth(420);
    fBuilt->group(S("gbNote"))->layout()->addWidget(note);
    watch(this, 1, {"financial_aspects_country"});
}

void TfrmSubsidyIn::setTexts() {
    fBuilt->body()
        ->findChild<QLabel*>(S("lbNoteText"))
        ->setText(tl(S("The chosen country has no subsidy questions of its own.")));
}

void TfrmSubsidyIn::updateDisplay() {
    const int country = intValue(fBuilt->link(1), valfinancial_aspects_country);
    bool any = false;
    for (const TCountryGroup& g : kCountryGroups) {
        const bool on = g.country == country;
        fBuilt->group(S(g.name))->setVisible(on);
        any = any || on;
    }
    fBuilt->group(S("gbNote"))->setVisible(!any);
}

TfrmFinanceIn::TfrmFinanceIn() : TDeclaredPage(S("TfrmFinanceIn"), financeInSpec()) {
    auto* box = new QGroupBox(fBuilt->body());
    box->setObjectName(S("gbCharts"));
    auto* grid = new QGridLayout(box);
    const char* const names[] = {"chCHP", "chCHP_Heat", "chBiomethane", "chBiomethane_Ext_Heat"};
    for (int c = 0; c < 4; ++c) {
        auto* view = new QChartView(new QChart, box);
        view->setObjectName(S(names[c]));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(kFinanceChartWidth, kFinanceChartHeight);
        grid->addWidget(view, c / 2, c % 2);
        fCharts[static_cast<size_t>(c)] = view;
    }
    fBuilt->columnLayout(0)->insertWidget(fBuilt->columnLayout(0)->count() - 1, box);
    // The hidden edit shows DummyCalc, which each recalculation changes: its new text redraws.
    connect(fBuilt->edit(S("DummyCalc")), &QLineEdit::textChanged, this, &TfrmFinanceIn::redrawCharts);
}

void TfrmFinanceIn::redrawCharts() {
    TDataObj* financeOut = fBuilt->link(1)->dataObj();
    for (int c = 0; c < 4; ++c) {
        QList<double> cashflow;
        TDataObj* finance = financeOut ? financeOut->getSubObjWithDefID(financeCaseDef(c)) : nullptr;
        TDataObjList* years = finance ? finance->getListWithID(ldefFinanceYearList) : nullptr;
        for (int i = 0; years && i < years->objCount(); ++i)
            cashflow.append(years->obj(i)->getValueWithID(valcas_res_cumulative_cashflow_excl)->getAsFloat());
        makeChart(*fCharts[static_cast<size_t>(c)]->chart(), tl(QLatin1String(kFinanceChartCases[c].caption)),
                  cashflow);
    }
    ++fChartDraws;
}

} // namespace fmx
