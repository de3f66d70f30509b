#include "page_biomass.h"

#include "guard.h"
#include "page_actions.h"
#include "page_ids.h"
#include "project_session.h"

#include "project.h"

#include "datalinks.h"
#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"
#include "dmdata.h"
#include "extgrid.h"
#include "gridfuncs.h"
#include "links_grid.h"
#include "translate.h"
#include "uitext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace fmx {

namespace {

constexpr int kMaxRows = 100;

TPageSpec biomassInSpec() {
    TPageSpec s;
    s.objects = {{defBiomassIn, {grpBiomassIn}}, {defBiomassOut, {grpBiomassOut}, true}};
    s.groups = {
        {declName("gbDigester"), tlLater("Digester"), {{declName("trt_user")}, {declName("Digester_type")}}},
        {declName("gbGlobalOutput"),
         tlLater("Global output values"),
         // Input and digestate share their schema captions; here they stand one below the other.
         {{declName("Biomass_total_input_ton"), 1, TFieldKind::Auto, {}, tlLater("Total biomass input")},
          {declName("Biomass_total_output_ton"), 1, TFieldKind::Auto, {}, tlLater("Total digestate")},
          {declName("Dry_matter_input"), 1, TFieldKind::Auto, {}, tlLater("Dry matter of the input")},
          {declName("Dry_matter_output"), 1, TFieldKind::Auto, {}, tlLater("Dry matter of the digestate")},
          {declName("Biogas_nm3"), 1},
          {declName("per_methane_in_biogas"), 1},
          {declName("Utilisation_of_digester"), 1},
          {declName("Mineralised_nitrogen"), 1}},
         1},
    };
    s.columns = 2;
    return s;
}

int32_t refOf(bool manure) {
    return manure ? valSubstrateManureAdmRef : valSubstrateCosubAdmRef;
}

TDataObj* chosenSubstrate(TDataObj* row, bool manure) {
    TAbstractDataValue* ref = row ? row->getValueWithID(refOf(manure)) : nullptr;
    return ref ? ref->getAsReference() : nullptr;
}

QString typeText(TDataObj* substrate, bool manure) {
    TAbstractDataValue* t = substrate->getValueWithID(manure ? valAdmSubManureType_i : valAdmSubCosubType_i);
    return t ? QString::number(t->getAsInteger()) : QString();
}

} // namespace

void sortSubstrateRows(TDataObjList* list, bool manure) {
    if (!list || list->objCount() < 2) return;
    list->sorteer(false, false, false, [manure](TDataObj* a, TDataObj* b) {
        TDataObj* sa = chosenSubstrate(a, manure);
        TDataObj* sb = chosenSubstrate(b, manure);
        if (!sa || !sb) return (sa ? 0 : 1) - (sb ? 0 : 1);
        if (int c = typeText(sa, manure).compare(typeText(sb, manure), Qt::CaseInsensitive)) return c;
        const QString na = sa->getValueWithID(valAdmName)->getAsString();
        const QString nb = sb->getValueWithID(valAdmName)->getAsString();
        if (int c = na.compare(nb, Qt::CaseInsensitive)) return c;
        return QString::number(a->loadOrder()).compare(QString::number(b->loadOrder()), Qt::CaseInsensitive);
    });
}

namespace {

// An empty list shows its columns (captions and units) as a table without rows, not a blank stub:
// they are read from a row made only for that.
void showColumnsOfEmptyList(TExtStringGrid* g, TDataObjList* rows) {
    const auto& kinds = rows->Definition()->AllowedDataObj();
    if (kinds.empty()) return;
    const std::unique_ptr<TDataObj> sample = kinds.front()->CreateRootDataObj(true, false);
    std::vector<const TDataValueDef*> columns;
    for (int i = 0; i < sample->ValueCount(); ++i)
        if (!sample->value(i)->Definition()->HideFromUI()) columns.push_back(sample->value(i)->Definition());
    g->setColCount(1 + static_cast<int>(columns.size()));
    g->setRowCount(2);
    g->setFixedRows(2);
    g->setFixedCols(1);
    g->setCells(0, 0, rows->Definition()->DisplayName());
    g->setCells(0, 1, gUnitString());
    for (size_t c = 0; c < columns.size(); ++c) {
        const int col = static_cast<int>(c) + 1;
        g->setCells(col, 0, columns[c]->DisplayName());
        g->setCells(col, 1, columns[c]->unitDescr());
        if (columns[c]->ColWidth() > 0) g->setColWidth(col, columns[c]->ColWidth());
    }
}

} // namespace

TfrmBiomassIn::TfrmBiomassIn() : TDeclaredPage(declName("TfrmBiomassIn"), biomassInSpec()) {
    // Beside the digester type: what the choice changes in the figures.
    auto* typeNote = new QLabel(fBuilt->group(declName("gbDigester")));
    typeNote->setObjectName(declName("lbDigesterTypeNote"));
    typeNote->setWordWrap(true);
    declareText(typeNote, "The type changes only the cost of the digester: gas yield, digester volume "
                          "and heat demand are those of a mesophilic digester for both types.");
    fBuilt->group(declName("gbDigester"))->layout()->addWidget(typeNote);
    const char* const names[2][5] = {
        {"gbManure", "sgManure", "btManureAdd", "btManureDelete", "btManureSort"},
        {"gbCosub", "sgCosub", "btCosubAdd", "btCosubDelete", "btCosubSort"}};
    // The grids span the page above the two columns of fields.
    QVBoxLayout* gridsColumn = fBuilt->aboveColumns();
    for (int l = 0; l < 2; ++l) {
        auto* box = new QGroupBox(fBuilt->body());
        box->setObjectName(declName(names[l][0]));
        if (l == 0)
            declareText(box, "Manure");
        else
            declareText(box, "Co-substrates");
        auto* column = new QVBoxLayout(box);
        TGridPart& part = fGrids[l];
        part.grid = new TExtStringGrid(box);
        part.grid->setObjectName(declName(names[l][1]));
        // Header, unit row and up to ten substrates without scrolling; no blank space below or
        // right of the columns (an empty list is its header, with a line in words below it).
        part.grid->setHeightFromRows(2, 12);
        part.grid->setWidthFromColumns(true);
        part.grid->setFitColumnsToWidth(true);
        part.grid->onCanEditCell.add(
            [this, l](int col, int row, bool& can) { can = can && cellEditable(l, col, row); });
        part.grid->onGetCellColor.add([this, l](int col, int row, bool, QBrush& background, QFont&, QColor&) {
            if (row >= 2 && col >= 1 && !cellEditable(l, col, row))
                background = palette().color(QPalette::Inactive, QPalette::Mid);
        });
        TGridValueLink* gridLink = fBuilt->link(0)->linkGrid(
            part.grid, l == 0 ? declName("SubstrateManureList") : declName("SubstrateCosubList"));
        gridLink->setShowZeroValues(false);
        column->addWidget(part.grid);
        part.empty = new QLabel(box);
        part.empty->setObjectName(declName(l == 0 ? "lbManureEmpty" : "lbCosubEmpty"));
        part.empty->setWordWrap(true);
        part.empty->hide();
        column->addWidget(part.empty);
        if (l == 0) {
            // The manure amounts derive from the herd until the user types one: said where it happens.
            auto* derived = new QLabel(box);
            derived->setObjectName(declName("lbManureDerived"));
            derived->setWordWrap(true);
            declareText(derived,
                        "The volume and tonnage follow from the number of animals and the months "
                        "indoors. Typing a volume or a tonnage yourself clears the number of animals "
                        "and the months: the amount you typed counts.");
            column->addWidget(derived);
        }
        auto* buttons = new QHBoxLayout;
        part.add = new QPushButton(box);
        part.del = new QPushButton(box);
        part.sort = new QPushButton(box);
        part.add->setObjectName(declName(names[l][2]));
        part.del->setObjectName(declName(names[l][3]));
        part.sort->setObjectName(declName(names[l][4]));
        declareText(part.add, "Add");
        declareText(part.del, "Delete");
        declareText(part.sort, "Sort");
        connect(part.add, &QPushButton::clicked, this, guarded(kFailChangeSubstrates, [this, l] { add(l); }));
        connect(part.del, &QPushButton::clicked, this,
                guarded(kFailChangeSubstrates, [this, l] { deleteCurrent(l); }));
        connect(part.sort, &QPushButton::clicked, this,
                guarded(kFailChangeSubstrates, [this, l] { sort(l); }));
        buttons->addWidget(part.add);
        buttons->addWidget(part.del);
        buttons->addWidget(part.sort);
        buttons->addStretch(1);
        column->addLayout(buttons);
        gridsColumn->addWidget(box);
    }

    auto* more = new QPushButton(fBuilt->body());
    more->setObjectName(declName("btViewMoreOutput"));
    declareText(more, "View more biomass output");
    connect(more, &QPushButton::clicked, this,
            guarded(kFailShowPage, [this] { navigateLater(pgBiomassOut); }));
    fBuilt->columnLayout(1)->insertWidget(fBuilt->columnLayout(1)->count() - 1, more, 0, Qt::AlignLeft);
}

TDataObjList* TfrmBiomassIn::list(int l) const {
    TDataObj* in = fBuilt->link(0)->dataObj();
    return in ? in->getListWithID(l == 0 ? ldefSubstrateManureList : ldefSubstrateCosubList) : nullptr;
}

bool TfrmBiomassIn::cellEditable(int l, int col, int row) const {
    if (row < 2) return false;
    if (col == 1) return true;
    auto* obj = dynamic_cast<TDataObj*>(fGrids[l].grid->GetObjectEx(0, row));
    return chosenSubstrate(obj, l == 0) != nullptr;
}

void TfrmBiomassIn::updateDisplay() {
    for (int l = 0; l < 2; ++l) {
        TDataObjList* rows = list(l);
        addPopupMenuToGrid(fGrids[l].grid);
        sortSubstrateRows(rows, l == 0);
        fill(l);
    }
}

void TfrmBiomassIn::fill(int l) {
    TExtStringGrid* g = fGrids[l].grid;
    GridFillWithListAsTable(g, list(l), 200);
    const bool empty = list(l) && list(l)->objCount() == 0;
    if (empty) showColumnsOfEmptyList(g, list(l));
    // Named by the button's caption as shown (without its shortcut mark).
    const QString addCaption = QString(fGrids[l].add->text()).remove(QLatin1Char('&'));
    fGrids[l].empty->setText((l == 0 ? tl(QStringLiteral("No manure yet: add a kind of manure with \"%1\"."))
                                     : tl(QStringLiteral("No co-substrates yet: add one with \"%1\".")))
                                 .arg(addCaption));
    fGrids[l].empty->setVisible(empty);
    // The cost unit in the project's currency, written as on every page ("€/ton", "PLN/ton").
    applyCurrencyToGridRow(g, 1, projectUsesPLN(project()));
    // Numbers right-aligned, as in every other field.
    for (int row = 2; row < g->rowCount(); ++row)
        for (int col = 1; col < g->colCount(); ++col) {
            auto* v = dynamic_cast<TAbstractDataValue*>(g->GetObjectEx(col, row));
            const TDataValueType t = v ? v->Definition()->ValueType() : dvtUnknown;
            if (QTableWidgetItem* item = g->item(row, col); item && (t == dvtFloat || t == dvtInteger))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    g->autoSizeColumns();
    updateButtons(l);
}

void TfrmBiomassIn::updateButtons(int l) {
    const int rows = fGrids[l].grid->rowCount();
    const bool bound = list(l) != nullptr;
    fGrids[l].del->setEnabled(bound && rows > 3);
    fGrids[l].add->setEnabled(bound && rows - 2 <= kMaxRows);
    fGrids[l].sort->setEnabled(bound && list(l)->objCount() >= 2);
}

void TfrmBiomassIn::add(int l) {
    TDataObjList* rows = list(l);
    if (!rows || !fGrids[l].add->isEnabled()) return;
    // One row at a time: the last row must have its substrate first.
    if (rows->objCount() > 0 && !chosenSubstrate(rows->lastObj(), l == 0)) return;
    runLinkWrite([&] { rows->cAddObj(-1); });
    fill(l);
    fGrids[l].grid->moveTo(1, fGrids[l].grid->rowCount() - 1);
    fGrids[l].grid->setFocus();
}

void TfrmBiomassIn::deleteCurrent(int l) {
    TExtStringGrid* g = fGrids[l].grid;
    TDataObjList* rows = list(l);
    const int row = g->currentRow();
    const int col = g->currentColumn();
    auto* obj = row >= 2 ? dynamic_cast<TDataObj*>(g->GetObjectEx(0, row)) : nullptr;
    if (!rows || !obj || !fGrids[l].del->isEnabled()) return;
    runLinkWrite([&] { rows->deleteFromList(obj); });
    fill(l);
    if (g->rowCount() > 2) g->moveTo(col >= 1 ? col : 1, std::min(row, g->rowCount() - 1));
}

void TfrmBiomassIn::sort(int l) {
    TDataObjList* rows = list(l);
    if (!rows || rows->objCount() < 2) return;
    runAsUndoStep(this, tl(QStringLiteral("Sort rows")), [&] { sortSubstrateRows(rows, l == 0); });
    fill(l);
}

} // namespace fmx
