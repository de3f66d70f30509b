#include "pagebuilder.h"

#include "page_actions.h"

#include "project.h"
#include "project_country.h"
#include "value_paths.h"

#include "accessibility.h"
#include "datalinks.h"
#include "datavalue.h"
#include "definitions.h"
#include "dmdata.h"
#include "extgrid.h"
#include "fmx_assert.h"
#include "guard.h"
#include "translate.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace fmx {

namespace {

// A number field is as wide as a figure of eight digits with its group separators in the field's
// font, and widens for a longer one, so that it never cuts a figure and a table of figures fits a
// narrow page.
const QString kNumberWidthSample = QStringLiteral("-99 999 999");
constexpr int kTextWidth = 220;
constexpr int kComboWidth = 200;
constexpr int kMaxCaptionWidth = 240;
constexpr int kUnitWidth = 50;

TFieldKind kindFor(const TFieldDecl& f, const TDataValueDef* def, bool output) {
    if (f.kind != TFieldKind::Auto) return f.kind;
    if (output) return TFieldKind::Output;
    if (def->IsBoolean()) return TFieldKind::Check;
    if (def->ValueType() == dvtEnum || def->ValueType() == dvtReference) return TFieldKind::Combo;
    return TFieldKind::Edit;
}

// The width a line edit needs to show text whole in a font: what its own size hint adds around the
// text.
int editWidthFor(const QLineEdit* e, const QString& text, const QFont& font) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QMargins tm = e->textMargins();
    const QMargins cm = e->contentsMargins();
    const QFontMetrics fm(font);
    // The edit's inner margins (2 pixels a side) and its cursor.
    const int w = fm.horizontalAdvance(text) + 4 + 1 + tm.left() + tm.right() + cm.left() + cm.right();
    return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, fm.height()), e).width();
}

void fitNumberEdit(QLineEdit* e) {
    // The sample in the regular weight: a bold total keeps the width of the fields above it, so
    // that their figures and units stand in line.
    QFont regular = e->font();
    regular.setBold(false);
    const int w =
        std::max(editWidthFor(e, kNumberWidthSample, regular), editWidthFor(e, e->text(), e->font()));
    if (e->width() != w || e->minimumWidth() != w) e->setFixedWidth(w);
}

QLineEdit* makeEdit(QWidget* parent, const TDataValueDef* def, bool readOnly) {
    auto* e = new QLineEdit(parent);
    if (isNumberType(def->ValueType())) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fitNumberEdit(e);
        QObject::connect(e, &QLineEdit::textChanged, e, guarded(kFailShowFigures, [e] { fitNumberEdit(e); }));
    } else {
        e->setMinimumWidth(kTextWidth);
    }
    if (readOnly) {
        e->setReadOnly(true);
        // Read-only edits keep the focus chain (copying a figure) but look like display fields: the
        // window's colour and no frame, where a field the user types in has one.
        e->setStyleSheet(
            QStringLiteral("QLineEdit { background: palette(window); border: 1px solid transparent; }"));
    }
    return e;
}

} // namespace

bool projectUsesPLN(TProject* project) {
    if (!project) return false;
    TDataObj* exploitation = project->getSubObjWithDefID(defExploitationIn);
    TAbstractDataValue* country =
        exploitation ? exploitation->getValueWithID(valfinancial_aspects_country) : nullptr;
    return country && countryUsesPLN(country->getAsInteger());
}

QString currencyUnit(const QString& unit, bool pln) {
    QString u = unit;
    const QString cur = pln ? QStringLiteral("PLN") : QStringLiteral("€");
    u.replace(QStringLiteral("EUR"), cur);
    u.replace(QStringLiteral("€"), cur);
    return u;
}

namespace {
void applyCurrencyToGridCells(TExtStringGrid* grid, int col, int row, bool pln) {
    const QString unit = grid->cells(col, row);
    if (unit.contains(QLatin1String("EUR")) || unit.contains(QStringLiteral("€")))
        grid->setCells(col, row, currencyUnit(unit, pln));
}
} // namespace

void applyCurrencyToGridRow(TExtStringGrid* grid, int row, bool pln) {
    if (!grid || row < 0 || row >= grid->rowCount()) return;
    for (int col = 0; col < grid->colCount(); ++col)
        applyCurrencyToGridCells(grid, col, row, pln);
}

void applyCurrencyToGridColumn(TExtStringGrid* grid, int col, bool pln) {
    if (!grid || col < 0 || col >= grid->colCount()) return;
    for (int row = 0; row < grid->rowCount(); ++row)
        applyCurrencyToGridCells(grid, col, row, pln);
}

TBuiltPage::TBuiltPage(QWidget* contentPanel, TPageSpec pageDecl)
    : QObject(contentPanel), fSpec(std::move(pageDecl)) {
    auto* outer = new QVBoxLayout(contentPanel);
    outer->setContentsMargins(0, 0, 0, 0);
    fScroll = new QScrollArea(contentPanel);
    fScroll->setObjectName(QStringLiteral("sbPageScroll"));
    fScroll->setWidgetResizable(true);
    fScroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(fScroll);
    fBody = new QWidget;
    fBody->setObjectName(QStringLiteral("pnPageBody"));
    auto* row = new QHBoxLayout(fBody);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    fRow = row;
    for (int c = 0; c < std::max(1, fSpec.columns); ++c) {
        auto* col = new QVBoxLayout;
        col->setSpacing(10);
        row->addLayout(col);
        fColumns.push_back(col);
    }
    row->addStretch(1);
    fScroll->setWidget(fBody);
    fScroll->viewport()->installEventFilter(this);
    fBody->installEventFilter(this);

    for (size_t i = 0; i < fSpec.objects.size(); ++i)
        fLinks.push_back(new TDataObjLink(this));

    std::map<QString, QFormLayout*> forms;
    for (const TFieldGroupDecl& g : fSpec.groups) {
        QWidget* parent = fBody;
        QFormLayout* parentForm = nullptr;
        if (!g.parent.isEmpty()) {
            FMX_ASSERT(fGroups.count(g.parent) == 1,
                       QStringLiteral("TBuiltPage: unknown parent group ") + g.parent);
            parent = fGroups[g.parent];
            parentForm = forms[g.parent];
        }
        auto* box = new QGroupBox(parent);
        box->setObjectName(g.name);
        fGroups[g.name] = box;
        if (!g.title.isEmpty()) declareText(box, g.title);
        auto* boxColumn = new QVBoxLayout(box);
        auto* form = new QFormLayout;
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        boxColumn->addLayout(form);
        forms[g.name] = form;
        for (const TFieldDecl& f : g.fields)
            addField(f, box, form);
        int column = g.column;
        for (const TFieldGroupDecl& p : fSpec.groups)
            if (p.name == g.parent) column = p.column;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (fCaptionColumn.count(l) == 0) fCaptionColumn[l] = column;
        if (parentForm)
            parentForm->addRow(box);
        else
            columnLayout(g.column)->addWidget(box);
    }
    for (const TTableDecl& t : fSpec.tables)
        buildTable(t);
    for (QVBoxLayout* col : fColumns)
        col->addStretch(1);
    retranslate();
}

TBuiltPage::~TBuiltPage() = default;

bool TBuiltPage::eventFilter(QObject* watched, QEvent* event) {
    // A new width, or new contents (a language, a font) that change what the columns need.
    if ((watched == fScroll->viewport() && event->type() == QEvent::Resize) ||
        (watched == fBody && event->type() == QEvent::LayoutRequest))
        arrangeColumns();
    else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        if (auto* e = qobject_cast<QLineEdit*>(watched)) fitNumberEdit(e);
    return QObject::eventFilter(watched, event);
}

QVBoxLayout* TBuiltPage::aboveColumns() {
    if (fAbove) return fAbove;
    // The body's layout keeps its margins and holds the place above and the row of columns.
    auto* outer = static_cast<QBoxLayout*>(fBody->layout());
    auto* page = new QVBoxLayout;
    page->setSpacing(10);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(outer->spacing());
    while (outer->count() > 0)
        columns->addItem(outer->takeAt(0));
    fAbove = new QVBoxLayout;
    page->addLayout(fAbove);
    page->addLayout(columns);
    outer->addLayout(page);
    fRow = columns;
    return fAbove;
}

void TBuiltPage::arrangeColumns() {
    QBoxLayout* row = fRow;
    if (!row || fColumns.size() < 2) return;
    const QMargins margins = fBody->layout()->contentsMargins();
    int needed = margins.left() + margins.right() + row->spacing() * static_cast<int>(fColumns.size() - 1);
    for (QVBoxLayout* column : fColumns)
        needed += column->minimumSize().width();
    // Decided on the side-by-side need alone, whatever the current arrangement, so it never flips
    // back and forth at one width.
    const auto direction =
        needed <= fScroll->viewport()->width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row->direction() != direction) row->setDirection(direction);
}

QVBoxLayout* TBuiltPage::columnLayout(int column) const {
    return fColumns.at(static_cast<size_t>(std::clamp(column, 0, static_cast<int>(fColumns.size()) - 1)));
}

TDataValueDef* TBuiltPage::findDef(int obj, const QString& xml) const {
    const TObjDecl& o = fSpec.objects.at(static_cast<size_t>(obj));
    for (TSchemaGroup g : o.groups)
        for (int32_t id : schemaGroup(g))
            if (TDataValueDef* d = dmData->FindValueDefWithID(id))
                if (d->XMLName().compare(xml, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

QWidget* TBuiltPage::makeControl(const TFieldDecl& f, TDataValueDef* def, QWidget* parent) {
    const bool output = fSpec.objects.at(static_cast<size_t>(f.obj)).output;
    TDataObjLink* dol = link(f.obj);
    switch (kindFor(f, def, output)) {
    case TFieldKind::Check: {
        auto* box = new QCheckBox(parent);
        box->setObjectName(QStringLiteral("cb") + f.xml);
        dol->linkCheckBoxBool(box, f.xml);
        return box;
    }
    case TFieldKind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cmb") + f.xml);
        combo->setMinimumWidth(kComboWidth);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        dol->linkComboBox(combo, f.xml);
        return combo;
    }
    case TFieldKind::Output:
    case TFieldKind::Edit:
    case TFieldKind::Hidden:
    case TFieldKind::Auto: {
        const bool readOnly = output || f.kind == TFieldKind::Output;
        QLineEdit* e = makeEdit(parent, def, readOnly);
        e->setObjectName(QStringLiteral("ed") + f.xml);
        if (isNumberType(def->ValueType())) e->installEventFilter(this); // its width follows its font
        dol->linkEdit(e, f.xml);
        return e;
    }
    }
    return nullptr;
}

void TBuiltPage::addField(const TFieldDecl& f, QGroupBox* box, QFormLayout* form) {
    TDataValueDef* def = findDef(f.obj, f.xml);
    FMX_ASSERT(def != nullptr, QStringLiteral("TBuiltPage: no value ") + f.xml);
    if (!def) return;
    QFormLayout* target = form;
    QWidget* parent = box;
    if (!f.panel.isEmpty()) {
        auto it = fPanels.find(f.panel);
        if (it == fPanels.end()) {
            auto* panel = new QFrame(box);
            panel->setObjectName(f.panel);
            auto* panelForm = new QFormLayout(panel);
            panelForm->setContentsMargins(0, 0, 0, 0);
            panelForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
            form->addRow(panel);
            it = fPanels.emplace(f.panel, panel).first;
        }
        parent = it->second;
        target = static_cast<QFormLayout*>(parent->layout());
    }
    QWidget* control = makeControl(f, def, parent);
    if (f.kind == TFieldKind::Hidden) {
        control->hide();
        return;
    }
    auto* caption = new QLabel(parent);
    caption->setObjectName(QStringLiteral("lb") + f.xml);
    caption->setBuddy(control);
    caption->setWordWrap(true);
    fCaptions.push_back({caption, def, f.caption});
    auto* field = new QWidget(parent);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->addWidget(control);
    auto* unit = new QLabel(field);
    unit->setObjectName(QStringLiteral("lbUnit") + f.xml);
    unit->setMinimumWidth(kUnitWidth);
    fUnits.emplace_back(unit, def);
    fieldRow->addWidget(unit);
    fieldRow->addStretch(1);
    target->addRow(caption, field);
}

void TBuiltPage::buildTable(const TTableDecl& t) {
    auto* box = new QGroupBox(fBody);
    box->setObjectName(t.name);
    fGroups[t.name] = box;
    if (!t.title.isEmpty()) declareText(box, t.title);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(10);
    // A long table (the investment overview's 22 rows) keeps its rows close, so that its last row,
    // the total, is on a 1280 x 800 screen.
    if (t.rows.size() > 12) grid->setVerticalSpacing(1);
    const auto xmlOf = [&t](const QString& r, const QString& c) {
        return t.xmlName ? t.xmlName(r, c) : r + c;
    };
    const int firstValueCol = t.unitColumn ? 2 : 1;
    std::vector<QLabel*> titles;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        auto* title = new QLabel(box);
        titles.push_back(title);
        title->setObjectName(QStringLiteral("lbCol") + t.columns[c].first);
        title->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        title->setWordWrap(true);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        declareText(title, t.columns[c].second);
        grid->addWidget(title, 0, firstValueCol + static_cast<int>(c));
    }
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        const QString& part = t.rows[r];
        TDataValueDef* first = findDef(t.obj, xmlOf(part, t.columns.front().first));
        FMX_ASSERT(first != nullptr,
                   QStringLiteral("TBuiltPage: no value ") + xmlOf(part, t.columns.front().first));
        auto* caption = new QLabel(box);
        caption->setObjectName(QStringLiteral("lb") + part);
        // A long caption wraps between its words where the page is narrow.
        caption->setWordWrap(true);
        if (first) fCaptions.push_back({caption, first, {}});
        grid->addWidget(caption, row, 0);
        QLabel* unit = nullptr;
        if (t.unitColumn) {
            unit = new QLabel(box);
            unit->setObjectName(QStringLiteral("lbUnit") + part);
            if (first) fUnits.emplace_back(unit, first);
            grid->addWidget(unit, row, 1);
        }
        for (size_t c = 0; c < t.columns.size(); ++c) {
            const QString xml = xmlOf(part, t.columns[c].first);
            TDataValueDef* def = findDef(t.obj, xml);
            FMX_ASSERT(def != nullptr, QStringLiteral("TBuiltPage: no value ") + xml);
            if (!def) continue;
            QWidget* control = makeControl({xml, t.obj}, def, box);
            // Figures stand right under their title; a column of choices has its title on the left,
            // where its texts begin.
            if (r == 0 && qobject_cast<QComboBox*>(control))
                titles[c]->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            grid->addWidget(control, row, firstValueCol + static_cast<int>(c));
            fCellNames.push_back({control, caption, titles[c], unit, def});
        }
    }
    // Tables that line up ask their captions' column for one width; a narrow page may take it back
    // down to the captions' longest words.
    if (t.captionWidth > 0)
        grid->addItem(new QSpacerItem(t.captionWidth, 0, QSizePolicy::Preferred, QSizePolicy::Minimum), 0, 0);
    grid->setColumnStretch(firstValueCol + static_cast<int>(t.columns.size()), 1);
    columnLayout(t.column)->addWidget(box);
}

void TBuiltPage::applyCurrency(bool pln) {
    for (auto& [label, def] : fUnits) {
        const QString& u = def->unitDescr();
        if (u.contains(QLatin1String("EUR")) || u.contains(QStringLiteral("€")))
            label->setText(currencyUnit(u, pln));
    }
    fitUnits();
    describeControls();
}

// A unit label is never narrower than its text: where the window is narrow the page scrolls
// rather than cut "kg ODM/day/m3" (the least width keeps short units in line).
void TBuiltPage::fitUnits() {
    for (auto& [label, def] : fUnits)
        label->setMinimumWidth(
            std::max(kUnitWidth, label->fontMetrics().horizontalAdvance(label->text()) + 2));
}

void TBuiltPage::describeControls() {
    for (const TCaption& c : fCaptions) {
        QWidget* control = c.label->buddy();
        if (!control) continue;
        const QLabel* unit = this->unit(c.def->XMLName());
        setAccessibleTexts(control, c.label->text(),
                           valueDescription(unit ? unit->text() : c.def->unitDescr(),
                                            c.def->displayDescription(), c.label->text()));
    }
    // A cell: "<row caption>, <column title>" ("Digester, CHP").
    for (const TCellName& n : fCellNames) {
        QString name = n.row->text();
        if (!n.column->text().isEmpty()) name += QStringLiteral(", ") + n.column->text();
        setAccessibleTexts(n.control, name,
                           valueDescription(n.unit ? n.unit->text() : n.def->unitDescr(),
                                            n.def->displayDescription(), n.row->text()));
    }
}

void TBuiltPage::expandColumn(int column) {
    QBoxLayout* row = fRow;
    row->setStretch(std::clamp(column, 0, static_cast<int>(fColumns.size()) - 1), 1);
    row->setStretch(row->count() - 1, 0);
}

QGroupBox* TBuiltPage::group(const QString& name) const {
    auto it = fGroups.find(name);
    return it == fGroups.end() ? nullptr : it->second;
}

QWidget* TBuiltPage::panel(const QString& name) const {
    auto it = fPanels.find(name);
    return it == fPanels.end() ? nullptr : it->second;
}

void TBuiltPage::setPanelVisible(const QString& name, bool visible) {
    QWidget* p = panel(name);
    if (!p) return;
    if (auto* form = qobject_cast<QFormLayout*>(p->parentWidget()->layout()->itemAt(0)->layout()))
        if (form->indexOf(p) >= 0) {
            form->setRowVisible(p, visible);
            return;
        }
    p->setVisible(visible);
}

namespace {
// The form layout (in layout or one of its nested layouts) that holds w as a row's label or field.
QFormLayout* formHolding(QLayout* layout, QWidget* w) {
    if (!layout) return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(layout); form && form->indexOf(w) >= 0) return form;
    for (int i = 0; i < layout->count(); ++i)
        if (QFormLayout* form = formHolding(layout->itemAt(i)->layout(), w)) return form;
    return nullptr;
}
} // namespace

void TBuiltPage::setFieldVisible(const QString& xml, bool visible) {
    QLabel* label = caption(xml);
    if (!label) return;
    if (QFormLayout* form = formHolding(label->parentWidget()->layout(), label))
        form->setRowVisible(label, visible);
}

QWidget* TBuiltPage::control(const QString& xml) const {
    for (const char* prefix : {"ed", "cb", "cmb"})
        if (auto* w = fBody->findChild<QWidget*>(QLatin1String(prefix) + xml)) return w;
    return nullptr;
}

QLineEdit* TBuiltPage::edit(const QString& xml) const {
    return fBody->findChild<QLineEdit*>(QStringLiteral("ed") + xml);
}

QLabel* TBuiltPage::caption(const QString& xml) const {
    return fBody->findChild<QLabel*>(QStringLiteral("lb") + xml);
}

QLabel* TBuiltPage::unit(const QString& xml) const {
    return fBody->findChild<QLabel*>(QStringLiteral("lbUnit") + xml);
}

void TBuiltPage::bind(TProject* project) {
    for (size_t i = 0; i < fLinks.size(); ++i) {
        const TObjDecl& o = fSpec.objects[i];
        TDataObj* parent = project;
        if (parent && o.parentDefID != 0) parent = parent->getSubObjWithDefID(o.parentDefID);
        fLinks[i]->setDataObj(parent ? parent->getSubObjWithDefID(o.defID) : nullptr);
    }
}

void TBuiltPage::retranslate() {
    for (const TCaption& c : fCaptions)
        c.label->setText(c.text.isEmpty() ? c.def->DisplayName() : tl(c.text));
    for (auto& [label, def] : fUnits)
        label->setText(def->unitDescr());
    retranslateTexts(fBody);
    alignCaptions();
    fitUnits();
    describeControls();
}

// The captions of a page column share one width, so that the fields of its groups and panels line
// up. Table captions have their own grid.
void TBuiltPage::alignCaptions() {
    std::map<int, std::vector<QLabel*>> byColumn;
    for (const TCaption& c : fCaptions) {
        auto it = fCaptionColumn.find(c.label);
        if (it != fCaptionColumn.end()) byColumn[it->second].push_back(c.label);
    }
    for (auto& [column, labels] : byColumn) {
        // Long questions wrap rather than push the fields off the page.
        int w = 0;
        for (QLabel* l : labels)
            w = std::max(w, l->fontMetrics().horizontalAdvance(l->text()) + 6);
        w = std::min(w, kMaxCaptionWidth);
        for (QLabel* l : labels)
            l->setFixedWidth(w);
    }
}

std::vector<TFieldDecl> declFields(std::initializer_list<const char*> names, int obj, const QString& panel) {
    std::vector<TFieldDecl> r;
    r.reserve(names.size());
    for (const char* n : names)
        r.push_back({declName(n), obj, TFieldKind::Auto, panel});
    return r;
}

std::vector<TFieldDecl> operator+(std::vector<TFieldDecl> a, const std::vector<TFieldDecl>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace fmx
