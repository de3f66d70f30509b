#include "page_outputs.h"

#include "guard.h"
#include "page_actions.h"
#include "page_ids.h"

#include "project.h"
#include "project_calc.h"
#include "project_session.h"
#include "risk_figures.h"

#include "datalinks.h"
#include "dataobj.h"
#include "datavalue.h"
#include "dmformat.h"
#include "extgrid.h"
#include "gridfuncs.h"
#include "links_grid.h"
#include "translate.h"
#include "uitext.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace fmx {

namespace {

void setBold(QWidget* w) {
    if (!w) return;
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// The caption of a row of the user's own amount: the description typed for it, or the amount's own
// caption while the description is blank (a row without a caption would read as part of the last).
QString ownAmountCaption(TProject* project, int32_t objDef, int32_t descDef, int32_t amountDef) {
    TDataObj* obj = project ? project->getSubObjWithDefID(objDef) : nullptr;
    TAbstractDataValue* desc = obj ? obj->getValueWithID(descDef) : nullptr;
    const QString text = desc ? desc->getAsString().trimmed() : QString();
    if (!text.isEmpty()) return shownName(text);
    TAbstractDataValue* amount = obj ? obj->getValueWithID(amountDef) : nullptr;
    return amount ? amount->Definition()->DisplayName() : QString();
}

// Why the plant counts more CHP engines than the user asked for (one engine burns only so much gas;
// each further engine adds its own cost, so the investment steps up); empty when it does not.
QString engineStepText(TProject* project) {
    TDataObj* out = project ? project->getSubObjWithDefID(defInstallationOut) : nullptr;
    TDataObj* in = project ? project->getSubObjWithDefID(defEnergyIn) : nullptr;
    TDataObj* admin = project ? project->getSubObjWithDefID(defAdminVars) : nullptr;
    TAbstractDataValue* used = out ? out->getValueWithXML(QStringLiteral("number_engine")) : nullptr;
    TAbstractDataValue* asked = in ? in->getValueWithID(valn_engine) : nullptr;
    TAbstractDataValue* most = admin ? admin->getValueWithXML(QStringLiteral("AdmC_chpFuelmax")) : nullptr;
    if (!most && admin)
        if (TDataObj* components = admin->getSubObjWithDefID(defAdmComponentsDatabase))
            most = components->getValueWithXML(QStringLiteral("AdmC_chpFuelmax"));
    if (!used || !asked || !most || project->recalcNeeded()) return {};
    const double n = used->getAsFloat();
    if (!(n > std::max(asked->getAsFloat(), 1.0))) return {};
    return tl(QStringLiteral("The gas needs %1 CHP engines, more than asked for: one engine burns at most "
                             "%2 kW of fuel. Each engine adds its own cost, so the investment steps up "
                             "where the gas needs a further engine."))
        .arg(formatFloat(n, 0, gUserFormatSettings), formatFloat(most->getAsFloat(), 0, gUserFormatSettings));
}

// How close below its class's upper limit the power must come for the note to speak of the next class:
// within a tenth of the limit, about what a richer mix or a second engine's better efficiency adds.
constexpr double kConnectionNearShare = 0.1;

// Why the CHP's grid connection costs what it does, when its class matters: the average electric power
// has passed the smallest class (from the class's lower limit on the connection's investment and yearly
// costs are those of a larger class), or comes within a tenth of its class's upper limit (above it they
// step up). The class and its limits are the calculation's; empty when neither holds.
QString connectionStepText(TProject* project) {
    TDataObj* out = project ? project->getSubObjWithDefID(defInstallationOut) : nullptr;
    const auto value = [out](const char* xml) {
        return out ? out->getValueWithXML(QLatin1String(xml)) : nullptr;
    };
    TAbstractDataValue* power = value("Pconnect_feed_power");
    TAbstractDataValue* from = value("Pconnect_feed_from");
    TAbstractDataValue* upto = value("Pconnect_feed_upto");
    if (!power || !from || !upto || project->recalcNeeded()) return {};
    const double p = power->getAsFloat(), lo = from->getAsFloat(), hi = upto->getAsFloat();
    if (!(p > 0)) return {};
    // A power within a kW of a limit keeps a decimal, so it never reads as the limit itself.
    const int decimals = std::abs(p - lo) < 1 || std::abs(p - hi) < 1 ? 1 : 0;
    const QString pText = formatFloat(p, decimals, gUserFormatSettings);
    const auto kW = [](double v) { return formatFloat(v, 0, gUserFormatSettings); };
    QStringList parts;
    if (lo > 0 && hi > 0)
        parts << tl(QStringLiteral("The CHP's grid connection is sized for up to %1 kW because the average "
                                   "electric power is %2 kW: from %3 kW on, the connection's investment and "
                                   "yearly costs are those of this larger class, so they step up there."))
                     .arg(kW(hi), pText, kW(lo));
    else if (lo > 0)
        parts << tl(QStringLiteral("The CHP's grid connection is of the largest class because the average "
                                   "electric power is %1 kW: from %2 kW on, the connection's investment and "
                                   "yearly costs are those of this class, so they step up there."))
                     .arg(pText, kW(lo));
    if (hi > 0 && p >= hi * (1 - kConnectionNearShare))
        parts << tl(QStringLiteral("The average electric power of %1 kW is close to %2 kW: from there on the "
                                   "grid connection is of the next larger class, and its investment and "
                                   "yearly costs step up."))
                     .arg(pText, kW(hi));
    return parts.join(QLatin1Char(' '));
}

// A note in the page's words under the figures (added to layout when given); hidden while it has
// nothing to say.
QLabel* addNote(QWidget* parent, QLayout* layout, const char* name) {
    auto* note = new QLabel(parent);
    note->setObjectName(QLatin1String(name));
    note->setWordWrap(true);
    note->hide();
    if (layout) layout->addWidget(note);
    return note;
}

void showNote(QLabel* note, const QString& text) {
    note->setText(text);
    note->setVisible(!text.isEmpty());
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
        declName("gbMassBalance"),
        tlLater("Mass Balance"),
        0,
        {declName("Biomass_total_%_m3"), declName("Biomass_total_%_ton"), declName("Dry_matter_%"),
         declName("Organic_dry_matter_%"), declName("Phosphate_%"), declName("Nitrogen_org_%"),
         declName("Mineralised_nitrogen_%"), declName("Potassium_%")},
        {{declName("input"), tlLater("Into the digester")},
         {declName("output"), tlLater("Out of the digester")}},
        [](const QString& r, const QString& c) { return QString(r).replace(QLatin1Char('%'), c); }};
    s.tables = {balance};
    s.groups = {{declName("gbProduct"), tlLater("Product"),
                 declFields({"Biogas_nm3", "Biogas_ton", "Methane", "per_methane_in_biogas"})},
                {declName("gbOperationIndicators"), tlLater("Operation indicators"),
                 declFields({"Utilisation_of_digester", "Mineralised_nitrogen"})}};
    return s;
}

// ---------------------------------------------------------------- storage output

TPageSpec storageOutSpec() {
    TPageSpec s;
    s.objects = {{defInstallationOut, {grpInstallationOut}, true}};
    s.groups = {
        {declName("gbStorageCapacity"), tlLater("Overview of capacity of storage facilities"),
         declFields(
             {"Digester", "liq_cosubstrates", "sol_cosubstrates", "liq_manure", "sol_manure", "Digestate"}) +
             declFields({"Thick_fraction", "Liq_fraction"}, 0, declName("pnApplySep")) +
             declFields({"dried_thick_fraction"}, 0, declName("pnApplyDry")) +
             declFields({"retentate_UF", "retentate_RO", "water"}, 0, declName("pnApplyUfro"))},
        {declName("gbInstallation"), tlLater("Installation"),
         declFields({"number_engine", "Pchp_el", "PEReff_chp_elec", "PEReff_chp_therm", "Tpersonnel_total",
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
    s.tables = {{declName("gbEnergy"),
                 tlLater("Energy"),
                 0,
                 {declName("Thermal_energy_use"), declName("Electric_energy_use"),
                  declName("Electric_energy_prod"), declName("Heat_prod"), declName("Biometh_prod")},
                 energyCaseColumns(&TCaseNames::energy)}};
    return s;
}

// ---------------------------------------------------------------- investment overview

QString investXml(const QString& item, const QString& suffix) {
    if (item == QLatin1String("Startup") && suffix == declName(kCaseNames[1].investment))
        return declName(kStartupCHPHeat);
    return item + suffix;
}

TPageSpec investmentOutSpec() {
    TPageSpec s;
    s.objects = {{defInstallationOut, {grpInstallationOut}, true}};
    TTableDecl t{declName("gbInvestment"),
                 tlLater("Investment overview"),
                 0,
                 {},
                 energyCaseColumns(&TCaseNames::investment),
                 investXml};
    for (const char* item : kInvestmentLines)
        t.rows.push_back(declName(item));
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
    return declName(stem) + declName(kCaseNames[static_cast<size_t>(c)].exploit);
}

std::vector<QString> quickMoneyValues(int c) {
    std::vector<QString> r{declName(kCaseNames[static_cast<size_t>(c)].investmentValue),
                           quickXml(c, "yearly_average_depreciation")};
    for (const char* v : kQuickRevenues[c])
        r.push_back(declName(v));
    r.push_back(quickXml(c, "in_carbon"));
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
        revenues.push_back({declName(v)});
    revenues.push_back({quickXml(c, "in_carbon")});
    revenues.push_back({quickXml(c, "in_total")});
    std::vector<TFieldDecl> costs;
    for (const char* v : kQuickCosts)
        costs.push_back({quickXml(c, v)});
    s.groups = {
        {declName("gbInvestment"),
         tlLater("Investment"),
         {{declName(kCaseNames[static_cast<size_t>(c)].investmentValue)},
          {quickXml(c, "yearly_average_depreciation")}}},
        {declName("gbRevenues"), tlLater("Revenues"), revenues},
        {declName("gbCosts"), tlLater("Costs"), costs, 1},
        {declName("gbResult"),
         tlLater("Result"),
         {{quickXml(c, "yearly_average_cashflow")}, {quickXml(c, "simply_payback_time")}}},
    };
    s.columns = 2;
    return s;
}

// ---------------------------------------------------------------- financial exploitation overview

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
    s.groups = {{declName("gbFinanceFigures"), tlLater("Financial figures"),
                 declFields({"finance_npv", "finance_spl", "finance_irr"})}};
    return s;
}

} // namespace

// ---------------------------------------------------------------- pages

TfrmBiomassOut::TfrmBiomassOut() : TDeclaredPage(declName("TfrmBiomassOut"), biomassOutSpec()) {
    auto* button = new QPushButton(fBuilt->body());
    button->setObjectName(declName("btNavigateBiomassIn"));
    connect(button, &QPushButton::clicked, this,
            guarded(kFailShowPage, [this] { navigateLater(pgBiomassIn); }));
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    fBuilt->columnLayout(0)->insertLayout(fBuilt->columnLayout(0)->count() - 1, row);
    declareText(button, "Navigate to Biomass Input");
}

TfrmStorageOut::TfrmStorageOut() : TDeclaredPage(declName("TfrmStorageOut"), storageOutSpec()) {
    QGroupBox* installation = fBuilt->group(declName("gbInstallation"));
    fEngineNote = addNote(installation, installation->layout(), "lbEngineStep");
    fConnectionNote = addNote(installation, installation->layout(), "lbConnectionStep");
}

void TfrmStorageOut::updateDisplay() {
    TProject* p = project();
    // The efficiencies are shown as percentages (38 for 0.38); their definitions carry no unit.
    for (const char* xml : {"PEReff_chp_elec", "PEReff_chp_therm"})
        if (QLabel* u = fBuilt->unit(declName(xml))) u->setText(declName("%"));
    fBuilt->setPanelVisible(declName("pnApplySep"), switchOn(p, valApply_sep));
    fBuilt->setPanelVisible(declName("pnApplyDry"), switchOn(p, valApply_dry));
    fBuilt->setPanelVisible(declName("pnApplyUfro"), switchOn(p, valApply_UFRO));
    showNote(fEngineNote, engineStepText(p));
    showNote(fConnectionNote, connectionStepText(p));
}

TfrmEnergyOut::TfrmEnergyOut() : TDeclaredPage(declName("TfrmEnergyOut"), energyOutSpec()) {}

TfrmInvestmentOut::TfrmInvestmentOut() : TDeclaredPage(declName("TfrmInvestmentOut"), investmentOutSpec()) {
    for (const char* item : {"Subtotal", "Total"})
        for (const TCaseNames& names : kCaseNames)
            setBold(fBuilt->edit(investXml(declName(item), declName(names.investment))));
    // Below the table, before the column's closing stretch.
    QVBoxLayout* column = fBuilt->columnLayout(0);
    fEngineNote = addNote(fBuilt->body(), nullptr, "lbEngineStep");
    column->insertWidget(column->count() - 1, fEngineNote);
    fConnectionNote = addNote(fBuilt->body(), nullptr, "lbConnectionStep");
    column->insertWidget(column->count() - 1, fConnectionNote);
}

void TfrmInvestmentOut::updateDisplay() {
    TProject* p = project();
    if (QLabel* own = fBuilt->caption(declName("INVuser_amount")))
        own->setText(ownAmountCaption(p, defInstallationIn, valINVuser_description, valINVuser_amount));
    const QString unit = projectUsesPLN(p) ? declName("(PLN)") : QStringLiteral("(€)");
    for (const char* item : kInvestmentLines)
        if (QLabel* u = fBuilt->unit(declName(item))) u->setText(unit);
    showNote(fEngineNote, engineStepText(p));
    showNote(fConnectionNote, connectionStepText(p));
}

TfrmQuickOut::TfrmQuickOut(int caseIndex)
    : TDeclaredPage(QStringLiteral("TfrmQuick%1Out").arg(caseIndex + 1), quickOutSpec(caseIndex)),
      fCase(caseIndex) {
    for (const char* total : {"in_total", "out_total", "yearly_average_cashflow"})
        setBold(fBuilt->edit(quickXml(fCase, total)));
    // After the edit's own link has shown the stored figure.
    fBuilt->link(0)->linkEvent(quickXml(fCase, "simply_payback_time"),
                               [this](TEventUILinkRec&) { showPayback(); });
    // The risk figures of the case, live, below the costs (in view beside the result).
    QVBoxLayout* column = fBuilt->columnLayout(1);
    fRisk = new TRiskFiguresBox(fCase, fBuilt->body());
    column->insertWidget(column->count() - 1, fRisk);
    // Only the two CHP cases (0, 1) feed power into the grid.
    if (fCase < 2) {
        QGroupBox* investment = fBuilt->group(declName("gbInvestment"));
        fConnectionNote = addNote(investment, investment->layout(), "lbConnectionStep");
    }
    showDataWarnings(false);
}

bool TfrmQuickOut::working() const {
    const TRiskSession* risk = fRisk->session();
    return risk && (risk->updating() || risk->running());
}

void TfrmQuickOut::formCreate() {
    auto* c = dynamic_cast<TpsProjC*>(setController());
    if (c && !fRisk->session()) fRisk->setSession(c->riskSession());
}

// A case that never pays back (stored as 999.9 years) says so in words, without the unit.
void TfrmQuickOut::showPayback() {
    const QString xml = quickXml(fCase, "simply_payback_time");
    QLineEdit* edit = fBuilt->edit(xml);
    QLabel* unit = fBuilt->unit(xml);
    TDataObj* exploitation = fBuilt->link(0)->dataObj();
    TAbstractDataValue* payback = exploitation ? exploitation->getValueWithXML(xml) : nullptr;
    if (!edit || !payback) return;
    const bool never = payback->getAsFloat() >= kNoPayback;
    if (never) edit->setText(tl(QStringLiteral("never")));
    if (unit) unit->setText(never ? QString() : payback->Definition()->unitDescr());
}

void TfrmQuickOut::updateDisplay() {
    TProject* p = project();
    if (QLabel* own = fBuilt->caption(quickXml(fCase, "out_costuser_amount")))
        own->setText(ownAmountCaption(p, defExploitationIn, valfinancial_aspects_costuser_desc,
                                      valfinancial_aspects_costuser_amount));
    // The investment is an amount; every other figure of the page is one of a year.
    const std::vector<QString> money = quickMoneyValues(fCase);
    setCurrencyUnits({money.front()}, QStringLiteral("€"));
    setCurrencyUnits({money.begin() + 1, money.end()}, tl(QStringLiteral("€/year")));
    showPayback();
    if (fConnectionNote) showNote(fConnectionNote, connectionStepText(p));
    fRisk->refresh();
}

TfrmExploitationOut::TfrmExploitationOut(int caseIndex)
    : TDeclaredPage(declName("TfrmExploitationOut"), exploitationOutSpec(caseIndex)), fCase(caseIndex) {
    auto* box = new QGroupBox(fBuilt->body());
    box->setObjectName(declName("gbFinanceOverview"));
    fBox = box;
    auto* column = new QVBoxLayout(box);
    fGrid = new TExtStringGrid(box);
    fGrid->setObjectName(declName("sgFinanceOverview"));
    // No cell is edited here; the framework's rule would allow the values.
    fGrid->onCanEditCell.add([](int, int, bool& can) { can = false; });
    // Every year and the totals in view: the grids are as high as their rows and as wide as their
    // columns, the page scrolls.
    fGrid->setWidthFromColumns(true);
    column->addWidget(fGrid); // no alignment: the grid takes the width its columns need
    column->addStretch(1);
    box->installEventFilter(this);
    // The grids take the page's width.
    fBuilt->expandColumn(0);
    QVBoxLayout* pageColumn = fBuilt->columnLayout(0);
    pageColumn->insertWidget(pageColumn->count() - 1, box, 1);
    pageColumn->setStretch(pageColumn->count() - 1, 0);
    fGridLink = fBuilt->link(0)->linkGrid(fGrid, declName("FinanceYearList"));
    // After the edit's own link has shown the stored figure.
    fBuilt->link(0)->linkEvent(declName("finance_irr"), [this](TEventUILinkRec&) { showIrr(); });
    fGridLink->setGridReadOnly(true);
    fGridLink->setShowZeroValues(false);
    addPopupMenuToGrid(fGrid);
    showDataWarnings(false);
}

void TfrmExploitationOut::showIrr() {
    QLineEdit* edit = fBuilt->edit(declName("finance_irr"));
    TDataObj* finance = fBuilt->link(0)->dataObj();
    TDataObjList* years = finance ? finance->getListWithID(ldefFinanceYearList) : nullptr;
    TAbstractDataValue* irr = finance ? finance->getValueWithID(valfinance_irr) : nullptr;
    if (!edit || !years || !irr) return;
    const bool none = irr->getAsFloat() == 0 && !hasRateOfReturn(finance);
    if (none) edit->setText(tl(QStringLiteral("n/a")));
    // The rate is a percentage; no rate, no unit.
    if (QLabel* unit = fBuilt->unit(declName("finance_irr"))) unit->setText(none ? QString() : declName("%"));
}

void TfrmExploitationOut::updateDisplay() {
    setCurrencyUnits({declName("finance_npv"), declName("finance_spl")}, QStringLiteral("€"));
    showIrr();
    TDataObj* finance = fBuilt->link(0)->dataObj();
    TDataObjList* years = finance ? finance->getListWithID(ldefFinanceYearList) : nullptr;
    GridFillWithListAsTableHorizontal(fGrid, years, 200);
    if (!years || years->objCount() == 0) return;
    const int firstCol = fGrid->fixedCols();
    for (int k = 0; k < years->objCount(); ++k)
        fGrid->setCells(firstCol + k, 0,
                        k == 0 ? tl(QStringLiteral("Year -0.5"))
                               : tl(QStringLiteral("Year ")) + QString::number(k - 1));
    static const std::set<QString> boldRows{declName("pro_rev_head"),  declName("pro_rev_total"),
                                            declName("pro_cos_head"),  declName("pro_cos_total"),
                                            declName("pro_res_head"),  declName("cas_inc_head"),
                                            declName("cas_inc_total"), declName("cas_exp_head"),
                                            declName("cas_exp_total"), declName("cas_res_head")};
    // Indented under its heading as the other rows' captions (" - Insurance").
    const QString ownCosts =
        declName(" - ") + ownAmountCaption(project(), defExploitationIn, valfinancial_aspects_costuser_desc,
                                           valfinancial_aspects_costuser_amount);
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
                fGrid->setCells(col, row, declName(" "));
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
    for (int col = 0; col < fGrid->colCount(); ++col)
        fGrid->setColumnHidden(col, false);
    fGrid->autoSizeColumns();
    fColumnWidths.clear();
    for (int col = 0; col < fGrid->colCount(); ++col)
        fColumnWidths.push_back(fGrid->columnWidth(col));
    fBandsWidth = -1;
    layOutBands();
}

bool TfrmExploitationOut::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fBox && event->type() == QEvent::Resize) layOutBands();
    return TDeclaredPage::eventFilter(watched, event);
}

std::vector<TExtStringGrid*> TfrmExploitationOut::shownBands() const {
    std::vector<TExtStringGrid*> shown{fGrid};
    for (TExtStringGrid* band : fBands)
        if (!band->isHidden()) shown.push_back(band);
    return shown;
}

void TfrmExploitationOut::layOutBands() {
    const QMargins margins = fBox->layout()->contentsMargins();
    const int width = fBox->contentsRect().width() - margins.left() - margins.right();
    // Laid out once the overview is filled (its columns' widths known) and the group has a width.
    if (width <= 0 || width == fBandsWidth || fColumnWidths.size() != static_cast<size_t>(fGrid->colCount()))
        return;
    fBandsWidth = width;
    const int firstCol = fGrid->fixedCols();
    const int cols = fGrid->colCount();
    const int rows = fGrid->rowCount();
    // A hidden column has no width of its own: the widths are those the columns were given.
    const auto columnWidth = [this](int col) { return fColumnWidths[static_cast<size_t>(col)]; };
    const int frame = 2 * fGrid->frameWidth();
    int captions = frame;
    for (int col = 0; col < firstCol; ++col)
        captions += columnWidth(col);
    // The years of each band, in order: as many as fit beside the captions, one at the least.
    std::vector<std::pair<int, int>> bands; // [from, to) in the overview's columns
    for (int col = firstCol; col < cols;) {
        int used = captions + columnWidth(col);
        int to = col + 1;
        while (to < cols && used + columnWidth(to) <= width)
            used += columnWidth(to++);
        bands.emplace_back(col, to);
        col = to;
    }
    for (int col = firstCol; col < cols; ++col)
        fGrid->setColumnHidden(col, bands.empty() || col >= bands.front().second);
    fGrid->setWidthFromColumns(true); // as wide as the columns it shows now
    fGrid->setHeightFromRows(rows, rows);

    auto* column = static_cast<QVBoxLayout*>(fBox->layout());
    for (size_t b = 1; b < bands.size(); ++b) {
        if (fBands.size() < b) {
            auto* band = new TExtStringGrid(fBox);
            band->setObjectName(fGrid->objectName() + QString::number(b + 1));
            band->onCanEditCell.add([](int, int, bool& can) { can = false; });
            band->setWidthFromColumns(true);
            column->insertWidget(column->count() - 1, band);
            fBands.push_back(band);
        }
        TExtStringGrid* band = fBands[b - 1];
        const auto [from, to] = bands[b];
        band->clearAll();
        band->setRowCount(rows);
        band->setColCount(firstCol + (to - from));
        band->setFixedRows(fGrid->fixedRows());
        band->setFixedCols(firstCol);
        for (int col = 0; col < band->colCount(); ++col) {
            const int source = col < firstCol ? col : from + (col - firstCol);
            band->setColWidth(col, columnWidth(source));
            for (int row = 0; row < rows; ++row) {
                const QTableWidgetItem* item = fGrid->item(row, source);
                if (!item) continue;
                band->setCells(col, row, item->text().isEmpty() ? declName(" ") : item->text());
                QTableWidgetItem* copy = band->item(row, col);
                copy->setText(item->text());
                copy->setFont(item->font());
                copy->setTextAlignment(Qt::Alignment(item->textAlignment()));
            }
        }
        for (int row = 0; row < rows; ++row)
            band->setRowHeight(row, fGrid->rowHeight(row));
        band->setHeightFromRows(rows, rows);
        band->show();
    }
    for (size_t b = std::max<size_t>(bands.size(), 1); b <= fBands.size(); ++b)
        fBands[b - 1]->hide();
}

} // namespace fmx
