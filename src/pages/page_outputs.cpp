#include "page_outputs.h"

#include "project.h"

#include "datalinks.h"
#include "dataobj.h"
#include "datavalue.h"
#include "extgrid.h"
#include "gridfuncs.h"
#include "links_grid.h"
#include "translate.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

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

void setBold(QWidget* w) {
    if (!w) return;
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

QString valueText(TProject* project, int32_t objDef, int32_t valDef) {
    TDataObj* obj = project ? project->getSubObjWithDefID(objDef) : nullptr;
    TAbstractDataValue* v = obj ? obj->getValueWithID(valDef) : nullptr;
    return v ? v->getAsString() : QString();
}

bool switchOn(TProject* project, int32_t valDef) {
    TDataObj* obj = project ? project->getSubObjWithDefID(defInstallationIn) : nullptr;
    TAbstractDataValue* v = obj ? obj->getValueWithID(valDef) : nullptr;
    return v && v->getAsInteger() == kEnumYes;
}

// ---------------------------------------------------------------- biomass output

TPageSpec biomassOutSpec() {
    TPageSpec s;
    s.objects = {{defBiomassOut, {grpBiomassOut}, true}};
    TTableDecl balance{
        S("gbMassBalance"),
        S("Mass Balance"),
        0,
        {S("Biomass_total_%_m3"), S("Biomass_total_%_ton"), S("Dry_matter_%"), S("Organic_dry_matter_%"),
         S("Phosphate_%"), S("Nitrogen_org_%"), S("Mineralised_nitrogen_%"), S("Potassium_%")},
        {{S("input"), S("Input")}, {S("output"), S("Output")}},
        [](const QString& r, const QString& c) { return QString(r).replace(QLatin1Char('%'), c); }};
    s.tables = {balance};
    s.groups = {{S("gbProduct"), S("Product"),
                 fields({"Biogas_nm3", "Biogas_ton", "Methane", "per_methane_in_biogas"})},
                {S("gbOperationIndicators"), S("Operation indicators"),
                 fields({"Utilisation_of_digester", "Mineralised_nitrogen"})}};
    return s;
}

// ---------------------------------------------------------------- storage output

TPageSpec storageOutSpec() {
    TPageSpec s;
    s.objects = {{defInstallationOut, {grpInstallationOut}, true}};
    s.groups = {
        {S("gbStorageCapacity"), S("Overview of capacity of storage facilities"),
         fields(
             {"Digester", "liq_cosubstrates", "sol_cosubstrates", "liq_manure", "sol_manure", "Digestate"}) +
             fields({"Thick_fraction", "Liq_fraction"}, 0, S("pnApplySep")) +
             fields({"dried_thick_fraction"}, 0, S("pnApplyDry")) +
             fields({"retentate_UF", "retentate_RO", "water"}, 0, S("pnApplyUfro"))},
        {S("gbInstallation"), S("Installation"),
         fields({"number_engine", "Pchp_el", "PEReff_chp_elec", "PEReff_chp_therm", "Tpersonnel_total",
                 "flow_biogas_total", "flow_biomethane", "Ainstallation", "Ahall"}),
         1},
    };
    s.columns = 2;
    return s;
}

// ---------------------------------------------------------------- energy output

TPageSpec energyOutSpec() {
    TPageSpec s;
    s.objects = {{defInstallationOut, {grpInstallationOut}, true}};
    s.tables = {{S("gbEnergy"),
                 S("Energy"),
                 0,
                 {S("Thermal_energy_use"), S("Electric_energy_use"), S("Electric_energy_prod"),
                  S("Heat_prod"), S("Biometh_prod")},
                 energyCaseColumns(&TCaseNames::energy)}};
    return s;
}

// ---------------------------------------------------------------- investment overview

const char* const kInvestItems[] = {"Digester",
                                    "Storage",
                                    "Digestate_treatment",
                                    "Torch",
                                    "Pasteurisation",
                                    "Shovel",
                                    "Land",
                                    "Civil_Works",
                                    "Boiler",
                                    "CHP",
                                    "Heatnetwork",
                                    "Electric_network",
                                    "Gas_upgrade",
                                    "Gasnetwork",
                                    "INVuser_amount",
                                    "Subtotal",
                                    "Advise_and_permits",
                                    "Engineering",
                                    "Contingency",
                                    "Startup",
                                    "Subsidy",
                                    "Total"};

QString investXml(const QString& item, const QString& suffix) {
    if (item == QLatin1String("Startup") && suffix == S(kCaseNames[1].investment)) return S(kStartupCHPHeat);
    return item + suffix;
}

TPageSpec investmentOutSpec() {
    TPageSpec s;
    s.objects = {{defInstallationOut, {grpInstallationOut}, true}};
    TTableDecl t{
        S("gbInvestment"), S("Investment overview"), 0, {}, energyCaseColumns(&TCaseNames::investment),
        investXml};
    for (const char* item : kInvestItems)
        t.rows.push_back(S(item));
    s.tables = {t};
    return s;
}

// ---------------------------------------------------------------- quick results

// The revenues of each case.
const std::vector<const char*> kQuickRevenues[] = {
    {"in_electricity_chp", "in_subsidy_electricity_chp"},
    {"in_electricity_chp_heat", "in_therm_energy_delivery_chp_heat", "in_subsidy_electricity_chp_heat",
     "in_subsidy_heat_chp_heat"},
    {"in_biomethane_biomethane", "in_subsidy_biomethane_biomethane"},
    {"in_biomethane_b_ext_heat", "in_subsidy_biomethane_b_ext_heat"},
};
const char* const kQuickCosts[] = {
    "out_cost_of_financing",       "out_biomass_input",   "out_maintenance",    "out_elec_energy_use",
    "out_therm_energy_use",        "out_diesel_use",      "out_personnel_cost", "out_insurance",
    "out_digested_biomass_output", "out_costuser_amount", "out_total"};

QString quickXml(int c, const char* stem) {
    return S(stem) + S(kCaseNames[static_cast<size_t>(c)].exploit);
}

std::vector<QString> quickMoneyValues(int c) {
    std::vector<QString> r{S(kCaseNames[static_cast<size_t>(c)].investmentValue),
                           quickXml(c, "yearly_average_depreciation")};
    for (const char* v : kQuickRevenues[c])
        r.push_back(S(v));
    r.push_back(quickXml(c, "in_total"));
    for (const char* v : kQuickCosts)
        r.push_back(quickXml(c, v));
    r.push_back(quickXml(c, "yearly_average_cashflow"));
    return r;
}

TPageSpec quickOutSpec(int c) {
    TPageSpec s;
    s.objects = {{defExploitationOut, {grpExploitationOut}, true}};
    std::vector<TFieldDecl> revenues;
    for (const char* v : kQuickRevenues[c])
        revenues.push_back({S(v)});
    revenues.push_back({quickXml(c, "in_total")});
    std::vector<TFieldDecl> costs;
    for (const char* v : kQuickCosts)
        costs.push_back({quickXml(c, v)});
    s.groups = {
        {S("gbInvestment"),
         S("Investment"),
         {{S(kCaseNames[static_cast<size_t>(c)].investmentValue)},
          {quickXml(c, "yearly_average_depreciation")}}},
        {S("gbRevenues"), S("Revenues"), revenues},
        {S("gbCosts"), S("Costs"), costs, 1},
        {S("gbResult"),
         S("Result"),
         {{quickXml(c, "yearly_average_cashflow")}, {quickXml(c, "simply_payback_time")}}},
    };
    s.columns = 2;
    return s;
}

// ---------------------------------------------------------------- financial exploitation overview

int exploitationCase(int pageID) {
    switch (pageID) {
    case 522:
        return 0;
    case 523:
        return 1;
    case 524:
        return 2;
    default:
        return 3;
    }
}

int32_t financeDef(int c) {
    switch (c) {
    case 0:
        return deffinance_chp;
    case 1:
        return deffinance_chp_heat;
    case 2:
        return deffinance_biomethane;
    default:
        return deffinance_biomethane_ext_heat;
    }
}

TPageSpec exploitationOutSpec(int c) {
    TPageSpec s;
    s.objects = {{financeDef(c), {grpFinSingle}, true, defFinanceOut}};
    s.groups = {{S("gbFinanceFigures"), S("Financial figures"),
                 fields({"finance_npv", "finance_spl", "finance_irr"})}};
    return s;
}

} // namespace

// ---------------------------------------------------------------- pages

TfrmBiomassOut::TfrmBiomassOut() : TDeclaredPage(S("TfrmBiomassOut"), biomassOutSpec()) {
    auto* button = new QPushButton(fBuilt->body());
    button->setObjectName(S("btNavigateBiomassIn"));
    connect(button, &QPushButton::clicked, this, [this] { navigateLater(31); });
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    fBuilt->columnLayout(0)->insertLayout(fBuilt->columnLayout(0)->count() - 1, row);
    setTexts();
}

void TfrmBiomassOut::setTexts() {
    fBuilt->body()
        ->findChild<QPushButton*>(S("btNavigateBiomassIn"))
        ->setText(tl(S("Navigate to Biomass Input")));
}

TfrmStorageOut::TfrmStorageOut() : TDeclaredPage(S("TfrmStorageOut"), storageOutSpec()) {}

void TfrmStorageOut::updateDisplay() {
    TProject* p = project();
    fBuilt->setPanelVisible(S("pnApplySep"), switchOn(p, valApply_sep));
    fBuilt->setPanelVisible(S("pnApplyDry"), switchOn(p, valApply_dry));
    fBuilt->setPanelVisible(S("pnApplyUfro"), switchOn(p, valApply_UFRO));
}

TfrmEnergyOut::TfrmEnergyOut() : TDeclaredPage(S("TfrmEnergyOut"), energyOutSpec()) {}

TfrmInvestmentOut::TfrmInvestmentOut() : TDeclaredPage(S("TfrmInvestmentOut"), investmentOutSpec()) {
    for (const char* item : {"Subtotal", "Total"})
        for (const TCaseNames& names : kCaseNames)
            setBold(fBuilt->edit(investXml(S(item), S(names.investment))));
}

void TfrmInvestmentOut::updateDisplay() {
    TProject* p = project();
    if (QLabel* own = fBuilt->caption(S("INVuser_amount")))
        own->setText(valueText(p, defInstallationIn, valINVuser_description));
    const QString unit = projectUsesPLN(p) ? S("(PLN)") : QStringLiteral("(€)");
    for (const char* item : kInvestItems)
        if (QLabel* u = fBuilt->unit(S(item))) u->setText(unit);
}

TfrmQuickOut::TfrmQuickOut(int caseIndex)
    : TDeclaredPage(QStringLiteral("TfrmQuick%1Out").arg(caseIndex + 1), quickOutSpec(caseIndex)),
      fCase(caseIndex) {
    for (const char* total : {"in_total", "out_total", "yearly_average_cashflow"})
        setBold(fBuilt->edit(quickXml(fCase, total)));
}

void TfrmQuickOut::updateDisplay() {
    TProject* p = project();
    if (QLabel* own = fBuilt->caption(quickXml(fCase, "out_costuser_amount")))
        own->setText(valueText(p, defExploitationIn, valfinancial_aspects_costuser_desc));
    setCurrencyUnits(quickMoneyValues(fCase), QStringLiteral("€"));
}

TfrmExploitationOut::TfrmExploitationOut(int pageID)
    : TDeclaredPage(S("TfrmExploitationOut"), exploitationOutSpec(exploitationCase(pageID))),
      fCase(exploitationCase(pageID)) {
    auto* box = new QGroupBox(fBuilt->body());
    box->setObjectName(S("gbFinanceOverview"));
    auto* column = new QVBoxLayout(box);
    fGrid = new TExtStringGrid(box);
    fGrid->setObjectName(S("sgFinanceOverview"));
    fGrid->setMinimumHeight(420);
    // No cell is edited here; the framework's rule would allow the values.
    fGrid->onCanEditCell = [](int, int, bool& can) { can = false; };
    column->addWidget(fGrid);
    // The grid takes the page's width.
    fBuilt->expandColumn(0);
    fBuilt->columnLayout(0)->insertWidget(fBuilt->columnLayout(0)->count() - 1, box, 1);
    fGridLink = fBuilt->link(0)->linkGrid(fGrid, S("FinanceYearList"));
    fGridLink->setGridReadOnly(true);
    fGridLink->setShowZeroValues(false);
    addPopupMenuToGrid(fGrid);
}

void TfrmExploitationOut::updateDisplay() {
    TDataObj* finance = fBuilt->link(0)->dataObj();
    TDataObjList* years = finance ? finance->getListWithID(ldefFinanceYearList) : nullptr;
    GridFillWithListAsTableHorizontal(fGrid, years, 200);
    if (!years || years->objCount() == 0) return;
    const int firstCol = fGrid->fixedCols();
    for (int k = 0; k < years->objCount(); ++k)
        fGrid->setCells(firstCol + k, 0,
                        k == 0 ? tl(S("Year -0.5")) : tl(S("Year ")) + QString::number(k - 1));
    static const std::set<QString> boldRows{
        S("pro_rev_head"), S("pro_rev_total"), S("pro_cos_head"), S("pro_cos_total"), S("pro_res_head"),
        S("cas_inc_head"), S("cas_inc_total"), S("cas_exp_head"), S("cas_exp_total"), S("cas_res_head")};
    const QString ownCosts =
        S("- ") + valueText(project(), defExploitationIn, valfinancial_aspects_costuser_desc);
    for (int row = 1; row < fGrid->rowCount(); ++row) {
        auto* v = dynamic_cast<TAbstractDataValue*>(fGrid->GetObjectEx(firstCol, row));
        const QString xml = v ? v->XMLName() : QString();
        if (xml == QLatin1String("pro_cos_costuser_amount") ||
            xml == QLatin1String("cas_exp_costuser_amount"))
            fGrid->setCells(0, row, ownCosts);
        const bool bold = boldRows.count(xml) > 0;
        for (int col = 0; col < fGrid->colCount(); ++col) {
            QTableWidgetItem* item = fGrid->item(row, col);
            if (col >= firstCol && fGrid->cells(col, row).trimmed() == QLatin1String("0"))
                fGrid->setCells(col, row, {});
            if (!item) item = fGrid->item(row, col);
            if (!item) {
                fGrid->setCells(col, row, S(" "));
                fGrid->setCells(col, row, {});
                item = fGrid->item(row, col);
            }
            if (!item) continue;
            if (col >= firstCol) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (bold) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
        }
    }
    fGrid->autoSizeColumns();
}

} // namespace fmx
