#include "extgrid.h"

#include "accessibility.h"

#include "datalinks.h"
#include "dmformat.h"
#include "links_grid.h"
#include "links_list.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace fmx {

namespace {
// The item role that holds the sentence of a cell's mark.
constexpr int kMarkRole = Qt::UserRole + 1;
// Room between a mark's icon and the cell's text.
constexpr int kMarkSpacing = 4;
// The room a mark takes in its cell: the icon (the view's size, else the style's small icons) and
// the spacing.
int markWidth(const QAbstractItemView* view) {
    const QSize size = view->iconSize();
    return (size.isValid() ? size.width()
                           : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view)) +
           kMarkSpacing;
}
} // namespace

TCellProp::TCellProp() = default;
TCellProp::~TCellProp() = default;

// A cell item that owns the cell's property record.
class TExtGridItem : public QTableWidgetItem {
public:
    TExtGridItem() : QTableWidgetItem(QTableWidgetItem::UserType) {}
    QTableWidgetItem* clone() const override { return new TExtGridItem(); }
    void setData(int role, const QVariant& value) override {
        const bool wasChecked = data(Qt::CheckStateRole).toInt() == Qt::Checked;
        QTableWidgetItem::setData(role, value);
        auto* grid = qobject_cast<TExtStringGrid*>(tableWidget());
        if (role == Qt::CheckStateRole && grid && !grid->programmaticChange()) {
            const bool checked = value.toInt() == Qt::Checked;
            if (checked != wasChecked) grid->checkBoxToggled(column(), row(), checked);
        }
    }
    std::unique_ptr<TCellProp> fProp;
};

TExtStringGrid::TExtStringGrid(QWidget* parent) : QTableWidget(parent) {
    setItemPrototype(new TExtGridItem());
    setItemDelegate(new TExtGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab leaves the grid for the next control of the page; the arrows move from cell to cell.
    setTabKeyNavigation(false);
    setColumnCount(2);
    setRowCount(2);
}

TExtStringGrid::~TExtStringGrid() {
    // Cell links go before the grid's handlers and items.
    fSetObjFunc = nullptr;
    if (fFitConnected) {
        // The model and headers outlive this part of the grid while they are taken down.
        disconnect(model(), nullptr, this, nullptr);
        disconnect(verticalHeader(), nullptr, this, nullptr);
        disconnect(horizontalHeader(), nullptr, this, nullptr);
    }
    ++fProgrammatic;
    clear();
}

void TExtStringGrid::setFixedRows(int n) {
    fFixedRows = std::max(0, n);
    viewport()->update();
}

void TExtStringGrid::setFixedCols(int n) {
    fFixedCols = std::max(0, n);
    viewport()->update();
}

void TExtStringGrid::setDefaultColWidth(int w) {
    horizontalHeader()->setDefaultSectionSize(w);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, w);
}

void TExtStringGrid::autoSizeColumns() {
    const QFontMetrics fm(font());
    const int margin =
        2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8 + fm.averageCharWidth();
    const int checkWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 6;
    if (fFitColumns) fOwnWidths.resize(static_cast<size_t>(columnCount()));
    for (int c = 0; c < columnCount(); ++c) {
        int w = 0;
        for (int r = 0; r < rowCount(); ++r) {
            const QTableWidgetItem* it = item(r, c);
            if (!it) continue;
            const QVariant ownFont = it->data(Qt::FontRole);
            int cw = ownFont.isValid() ? QFontMetrics(ownFont.value<QFont>()).horizontalAdvance(it->text())
                                       : fm.horizontalAdvance(it->text());
            if (it->data(Qt::CheckStateRole).isValid()) cw += checkWidth;
            if (it->data(Qt::DecorationRole).isValid()) cw += markWidth(this);
            w = std::max(w, cw);
        }
        // The column's own width is the one its texts need: fitting it into a narrow grid (which
        // the resize does at once) must not make the narrowed width its own.
        const int own = std::max(w + margin, 2 * margin);
        setColumnWidth(c, own);
        if (fFitColumns) fOwnWidths[static_cast<size_t>(c)] = own;
    }
    fitColumns();
}

void TExtStringGrid::setHeightFromRows(int minRows, int maxRows) {
    fMinRows = std::max(0, minRows);
    fMaxRows = std::max(0, maxRows);
    if (fMaxRows == 0) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    connectFit();
    fitHeight();
}

void TExtStringGrid::setWidthFromColumns(bool on, int atLeast) {
    fWidthFromColumns = on;
    fLeastWidth = on ? std::max(0, atLeast) : 0;
    if (!on) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    connectFit();
    fitWidth();
}

// Rows and columns added, removed or resized fit the grid's height and width again.
void TExtStringGrid::connectFit() {
    if (fFitConnected) return;
    fFitConnected = true;
    const auto fit = [this] {
        fitColumns();
        fitWidth();
        fitHeight();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, fit);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, fit);
    connect(model(), &QAbstractItemModel::columnsInserted, this, fit);
    connect(model(), &QAbstractItemModel::columnsRemoved, this, fit);
    connect(model(), &QAbstractItemModel::modelReset, this, fit);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, fit);
    // A width given from outside is the column's own; the narrowing's own changes are not.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this, fit](int col, int, int size) {
        if (fFitColumns && !fFittingColumns && col >= 0 && col < columnCount()) {
            if (fOwnWidths.size() != static_cast<size_t>(columnCount()))
                fOwnWidths.resize(static_cast<size_t>(columnCount()),
                                  horizontalHeader()->defaultSectionSize());
            fOwnWidths[static_cast<size_t>(col)] = size;
        }
        fit();
    });
}

void TExtStringGrid::setFitColumnsToWidth(bool on) {
    if (fFitColumns == on) return;
    fFitColumns = on;
    fOwnWidths.clear();
    if (!on) return;
    for (int c = 0; c < columnCount(); ++c)
        fOwnWidths.push_back(columnWidth(c));
    // A column of one figure may narrow below the header's own least section (a column of years).
    const int oneCharacter = fontMetrics().averageCharWidth() +
                             2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    horizontalHeader()->setMinimumSectionSize(
        std::min(horizontalHeader()->minimumSectionSize(), oneCharacter));
    connectFit();
    fitColumns();
}

int TExtStringGrid::ownColumnsLength() const {
    int length = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            length += static_cast<size_t>(c) < fOwnWidths.size() ? fOwnWidths[static_cast<size_t>(c)]
                                                                 : columnWidth(c);
    return length;
}

namespace {

// The widest word of a text (the width a caption wrapped between its words needs). A line breaks
// between words and after a hyphen that joins two words ("Manure-substrate").
int longestWordWidth(const QFontMetrics& fm, const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\\s+|(?<=\\p{L}-)(?=\\p{L})"));
    int widest = 0;
    for (const QString& word : text.split(breaks, Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest;
}

// Whether a cell's text may wrap between its words where its column is narrowed: a caption, or a
// text of words (a substrate's name); a figure, a date or a code keeps its one line.
bool wrapsInWords(const TExtStringGrid* grid, int col, int row, const QString& text) {
    if (grid->isFixedCell(col, row)) return true;
    return text.contains(QLatin1Char(' ')) &&
           std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

int TExtStringGrid::leastColumnWidth(int col) const {
    // The cell's margins as it draws its text (the focus frame's margin and a pixel, a side), the
    // grid line it gives up, a pixel for fractional text widths, and what a check box or a mark
    // takes beside the text.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       (showGrid() ? 1 : 0) + 1;
    const int checkWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 6;
    int need = 0;
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* it = item(r, col);
        if (!it || isRowHidden(r) || it->text().isEmpty()) continue;
        const QVariant own = it->data(Qt::FontRole);
        const QFontMetrics fm(own.isValid() ? own.value<QFont>() : font());
        int w = wrapsInWords(this, col, r, it->text()) ? longestWordWidth(fm, it->text())
                                                       : fm.horizontalAdvance(it->text());
        if (it->data(Qt::CheckStateRole).isValid()) w += checkWidth;
        if (it->data(Qt::DecorationRole).isValid()) w += markWidth(this);
        need = std::max(need, w + margin);
    }
    return need;
}

void TExtStringGrid::fitColumns() {
    if (!fFitColumns || fFittingColumns) return;
    fFittingColumns = true;
    const int cols = columnCount();
    if (fOwnWidths.size() != static_cast<size_t>(cols)) {
        const size_t known = std::min(fOwnWidths.size(), static_cast<size_t>(cols));
        fOwnWidths.resize(static_cast<size_t>(cols));
        for (size_t c = known; c < static_cast<size_t>(cols); ++c)
            fOwnWidths[c] = columnWidth(static_cast<int>(c));
    }
    const auto fontOf = [this](const QTableWidgetItem* it) {
        const QVariant own = it->data(Qt::FontRole);
        return own.isValid() ? own.value<QFont>() : font();
    };
    std::vector<int> narrow(static_cast<size_t>(cols), 0);
    int ownSum = 0;
    int narrowSum = 0;
    for (int c = 0; c < cols; ++c) {
        if (isColumnHidden(c)) continue;
        const size_t k = static_cast<size_t>(c);
        const int need = leastColumnWidth(c);
        narrow[k] = std::min(fOwnWidths[k], need);
        ownSum += fOwnWidths[k];
        narrowSum += narrow[k];
    }
    const int available = viewport()->width();
    // What is left above the narrow widths goes to the columns in the measure they give up.
    const double share = ownSum <= available     ? 1.0
                         : narrowSum < available ? static_cast<double>(available - narrowSum) /
                                                       static_cast<double>(ownSum - narrowSum)
                                                 : 0.0;
    for (int c = 0; c < cols; ++c) {
        if (isColumnHidden(c)) continue;
        const size_t k = static_cast<size_t>(c);
        const int w = narrow[k] + static_cast<int>(std::floor(share * (fOwnWidths[k] - narrow[k])));
        if (columnWidth(c) != w) setColumnWidth(c, w);
    }
    // A row takes the lines its wrapped captions and texts need.
    const int line = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < rowCount(); ++r) {
        int h = line;
        for (int c = 0; c < cols; ++c) {
            const QTableWidgetItem* it = item(r, c);
            if (!it || isColumnHidden(c) || it->text().isEmpty() || !wrapsInWords(this, c, r, it->text()))
                continue;
            const QFontMetrics fm(fontOf(it));
            // The cell's margins (3 pixels a side, as it is drawn) and the grid line it gives up.
            const int room = columnWidth(c) - 6 - (showGrid() ? 1 : 0);
            const QString shown = keepUnitsWhole(it->text());
            if (fm.horizontalAdvance(shown) <= room) continue;
            const QRect need =
                fm.boundingRect(QRect(0, 0, std::max(room, 1), 10000), Qt::TextWordWrap, shown);
            h = std::max(h, need.height() + 6);
        }
        if (rowHeight(r) != h) setRowHeight(r, h);
    }
    fFittingColumns = false;
}

int TExtStringGrid::columnsWidth() const {
    int w = 2 * frameWidth() + (fFitColumns ? ownColumnsLength() : horizontalHeader()->length());
    if (verticalHeader()->isVisible()) w += verticalHeader()->width();
    // Rows beyond the grid's height bring the vertical scroll bar.
    const bool rowsScroll = fMaxRows > 0 ? rowCount() > std::max(fMaxRows, fMinRows)
                                         : verticalHeader()->length() > viewport()->height();
    if (rowsScroll) w += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return w;
}

void TExtStringGrid::fitWidth() {
    if (!fWidthFromColumns) return;
    const int w = columnsWidth();
    if (minimumWidth() != 0) setMinimumWidth(0);
    if (maximumWidth() != w) setMaximumWidth(w);
    // The width asked for follows the columns (the layout reads it again only when told).
    if (fLeastWidth > 0 && std::min(w, fLeastWidth) != fHintWidth) {
        fHintWidth = std::min(w, fLeastWidth);
        updateGeometry();
    }
}

QSize TExtStringGrid::sizeHint() const {
    QSize hint = QTableWidget::sizeHint();
    if (fWidthFromColumns && fLeastWidth > 0) hint.setWidth(std::min(columnsWidth(), fLeastWidth));
    return hint;
}

int TExtStringGrid::rowsHeight() const {
    const int shown = std::max(fMinRows, std::min(rowCount(), std::max(fMaxRows, 1)));
    int h = 2 * frameWidth();
    for (int r = 0; r < shown; ++r)
        h += r < rowCount() ? rowHeight(r) : verticalHeader()->defaultSectionSize();
    // The horizontal scroll bar takes a row's room where the columns are wider than the grid.
    int room = width() - 2 * frameWidth();
    if (rowCount() > shown) room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (horizontalHeader()->length() > room)
        h += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return h;
}

void TExtStringGrid::fitHeight() {
    if (fMaxRows == 0) return;
    const int h = rowsHeight();
    if (minimumHeight() != h || maximumHeight() != h) setFixedHeight(h);
}

void TExtStringGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    fitColumns();
    fitHeight(); // a narrower grid may need its horizontal scroll bar
    fitWidth();  // a lower one its vertical scroll bar
}

TExtGridItem* TExtStringGrid::itemAt(int col, int row, bool create) const {
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return nullptr;
    auto* it = static_cast<TExtGridItem*>(item(row, col));
    if (!it && create) {
        it = new TExtGridItem();
        const_cast<TExtStringGrid*>(this)->setItem(row, col, it);
    }
    return it;
}

QString TExtStringGrid::cells(int col, int row) const {
    TExtGridItem* it = itemAt(col, row, false);
    return it ? it->text() : QString();
}

void TExtStringGrid::setCells(int col, int row, const QString& text) {
    if (TExtGridItem* it = itemAt(col, row, !text.isEmpty())) {
        ++fProgrammatic;
        it->setText(text);
        --fProgrammatic;
    }
}

TCellProp* TExtStringGrid::cellProp(int col, int row, bool create) {
    TExtGridItem* it = itemAt(col, row, create);
    if (!it) return nullptr;
    if (!it->fProp && create) it->fProp = std::make_unique<TCellProp>();
    if (it->fProp) it->fProp->fOwnerRow = row;
    return it->fProp.get();
}

bool TExtStringGrid::findCell(const TCellProp* prop, int& col, int& row) const {
    col = row = -1;
    if (!prop) return false;
    // Usually the record's owner row is right; search the whole grid otherwise.
    const auto scanRow = [&](int r) {
        for (int c = 0; c < columnCount(); ++c) {
            auto* it = static_cast<TExtGridItem*>(item(r, c));
            if (it && it->fProp.get() == prop) {
                col = c;
                row = r;
                return true;
            }
        }
        return false;
    };
    if (prop->fOwnerRow >= 0 && prop->fOwnerRow < rowCount() && scanRow(prop->fOwnerRow)) return true;
    for (int r = 0; r < rowCount(); ++r)
        if (scanRow(r)) return true;
    return false;
}

TAbstractRootObj* TExtStringGrid::GetObjectEx(int col, int row) const {
    TExtGridItem* it = itemAt(col, row, false);
    return it && it->fProp ? it->fProp->fObject : nullptr;
}

void TExtStringGrid::SetObjectEx(int col, int row, TAbstractRootObj* obj) {
    TCellProp* p = cellProp(col, row, true);
    if (!p) return;
    p->fObject = obj;
    if (fSetObjFunc) fSetObjFunc(this, col, obj, row);
}

void TExtStringGrid::clearAll() {
    hideInplaceEdit();
    ++fProgrammatic;
    clearContents();
    --fProgrammatic;
    fInvalidCol = fInvalidRow = -1;
    fRefuseNextCellChange = false;
}

void TExtStringGrid::addCheckBox(int col, int row, bool state) {
    if (TExtGridItem* it = itemAt(col, row, true)) {
        ++fProgrammatic;
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(state ? Qt::Checked : Qt::Unchecked);
        --fProgrammatic;
    }
}

void TExtStringGrid::removeCheckBox(int col, int row) {
    if (TExtGridItem* it = itemAt(col, row, false)) {
        ++fProgrammatic;
        it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
        it->setData(Qt::CheckStateRole, QVariant());
        --fProgrammatic;
    }
}

bool TExtStringGrid::hasCheckBox(int col, int row) const {
    TExtGridItem* it = itemAt(col, row, false);
    return it && it->data(Qt::CheckStateRole).isValid();
}

bool TExtStringGrid::checkBoxState(int col, int row) const {
    TExtGridItem* it = itemAt(col, row, false);
    return it && it->checkState() == Qt::Checked;
}

void TExtStringGrid::checkBoxToggled(int col, int row, bool state) {
    if (onCheckboxClick) guardEvent(kFailStoreValue, [&]() { onCheckboxClick(col, row, state); });
}

bool TExtStringGrid::canEditCell(int col, int row) {
    if (isFixedCell(col, row)) return false;
    bool can = true;
    onCanEditCell(col, row, can);
    return can;
}

TGridEditorType TExtStringGrid::editorTypeFor(int col, int row) {
    fComboItems.clear();
    TGridEditorType t = edNormal;
    onGetEditorType(col, row, t);
    return t;
}

QString TExtStringGrid::editMaskFor(int col, int row) {
    QString mask;
    onGetEditMask(col, row, mask);
    return mask;
}

void TExtStringGrid::finishEdit(int col, int row, const QString& text) {
    guardEvent(kFailStoreValue, [&]() {
        QString value = text;
        bool valid = true;
        onCellValidate.callWhile([&valid] { return valid; }, col, row, value, valid);
        setCells(col, row, value);
    });
}

void TExtStringGrid::comboChanged(int col, int row, int index, const QString& text) {
    guardEvent(kFailStoreValue, [&]() {
        if (onComboChange)
            onComboChange(col, row, index, text);
        else
            setCells(col, row, text);
    });
}

bool TExtStringGrid::allowMove(int newCol, int newRow) {
    const int oldCol = currentColumn();
    const int oldRow = currentRow();
    if (oldCol == newCol && oldRow == newRow) return true;
    bool allow = true;
    onCellChanging.callWhile([&allow] { return allow; }, oldCol, oldRow, newCol, newRow, allow);
    return allow;
}

bool TExtStringGrid::moveTo(int col, int row) {
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return false;
    hideInplaceEdit();
    if (!allowMove(col, row)) return false;
    setCurrentCell(row, col);
    return true;
}

QWidget* TExtStringGrid::inplaceEditor() const {
    const QModelIndex idx = currentIndex();
    return idx.isValid() && state() == QAbstractItemView::EditingState ? indexWidget(idx) : nullptr;
}

void TExtStringGrid::hideInplaceEdit() {
    if (QWidget* ed = inplaceEditor()) {
        commitData(ed);
        closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
}

bool TExtStringGrid::showInplaceEdit(int col, int row) {
    if (!moveTo(col, row)) return false;
    return QTableWidget::edit(model()->index(row, col), QAbstractItemView::AllEditTriggers, nullptr);
}

bool TExtStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (index.isValid() && trigger != QAbstractItemView::NoEditTriggers && trigger != CurrentChanged) {
        if (!canEditCell(index.column(), index.row())) return false;
    }
    if (trigger == CurrentChanged) return false;
    return QTableWidget::edit(index, trigger, event);
}

QModelIndex TExtStringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex target = QTableWidget::moveCursor(cursorAction, modifiers);
    if (target.isValid() && target != currentIndex() && !allowMove(target.column(), target.row()))
        return currentIndex();
    return target;
}

void TExtStringGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex target = indexAt(event->position().toPoint());
    if (target.isValid() && target != currentIndex() && !allowMove(target.column(), target.row())) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void TExtStringGrid::keyPressEvent(QKeyEvent* event) {
    // Enter edits the current cell as F2 does (Escape in the editor cancels, Enter there commits).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && currentIndex().isValid() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (edit(currentIndex(), EditKeyPressed, event)) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void TExtStringGrid::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    if (onEnter && event->reason() != Qt::PopupFocusReason) onEnter();
}

void TExtStringGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    // The in-place editor taking the focus is no exit.
    QWidget* f = QApplication::focusWidget();
    if (f && isAncestorOf(f)) return;
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    onExit();
}

bool TExtStringGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(event);
        const QModelIndex idx = indexAt(he->pos());
        const QString tip = idx.isValid() ? cellToolTip(idx.column(), idx.row()) : QString();
        if (!tip.isEmpty())
            QToolTip::showText(he->globalPos(), tip, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

void TExtStringGrid::setCellMark(int col, int row, const QIcon& icon, const QString& text) {
    TExtGridItem* it = itemAt(col, row, !icon.isNull());
    if (!it) return;
    ++fProgrammatic;
    it->setData(Qt::DecorationRole, icon.isNull() ? QVariant() : QVariant(icon));
    it->setData(kMarkRole, icon.isNull() ? QVariant() : QVariant(text));
    --fProgrammatic;
    if (icon.isNull()) return;
    const QVariant ownFont = it->data(Qt::FontRole);
    const QFontMetrics fm(ownFont.isValid() ? ownFont.value<QFont>() : font());
    const int needed = fm.horizontalAdvance(it->text()) + markWidth(this) + 8 +
                       2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) +
                       fm.averageCharWidth();
    if (columnWidth(col) < needed) setColumnWidth(col, needed);
}

QString TExtStringGrid::cellMark(int col, int row) const {
    const TExtGridItem* it = itemAt(col, row, false);
    return it ? it->data(kMarkRole).toString() : QString();
}

void TExtStringGrid::clearCellMarks() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (item(r, c) && item(r, c)->data(kMarkRole).isValid()) setCellMark(c, r, QIcon(), QString());
}

QString TExtStringGrid::cellToolTip(int col, int row) {
    QString hint;
    onHint(col, row, hint);
    if (!fShowCellHints) hint.clear();
    const QString mark = cellMark(col, row);
    if (mark.isEmpty()) return hint;
    return hint.isEmpty() ? mark : mark + QStringLiteral("\n\n") + hint;
}

QString TExtStringGrid::asTabText() const {
    QStringList lines;
    for (int r = 0; r < rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < columnCount(); ++c)
            fields << cells(c, r);
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TExtStringGrid::copyToClipboard() const {
    QApplication::clipboard()->setText(asTabText());
}

bool TExtStringGrid::saveToCSV(const QString& fileName, QChar delimiter, QString* error) const {
    const auto quote = [delimiter](const QString& s) {
        if (!s.contains(delimiter) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
            !s.contains(QLatin1Char('\r')))
            return s;
        QString q = s;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    };
    QString text;
    for (int r = 0; r < rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < columnCount(); ++c)
            fields << quote(cells(c, r));
        text += fields.join(delimiter) + QLatin1Char('\n');
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void TExtStringGrid::sortByColumn(int col, bool ascending) {
    if (col < 0 || col >= columnCount() || rowCount() - fFixedRows < 2) return;
    hideInplaceEdit();
    fSortColumn = col;
    fSortAscending = ascending;
    // Take the rows below the fixed ones out, sort them, put them back: the items (and with them
    // the property records and cell links) follow their rows.
    const int first = fFixedRows;
    std::vector<std::vector<QTableWidgetItem*>> rows;
    for (int r = first; r < rowCount(); ++r) {
        std::vector<QTableWidgetItem*> items;
        for (int c = 0; c < columnCount(); ++c)
            items.push_back(takeItem(r, c));
        rows.push_back(std::move(items));
    }
    QCollator collator;
    collator.setNumericMode(true);
    const auto key = [col](const std::vector<QTableWidgetItem*>& row) {
        return row[static_cast<size_t>(col)] ? row[static_cast<size_t>(col)]->text() : QString();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        bool okA = false, okB = false;
        const QString ka = key(a), kb = key(b);
        double na = 0, nb = 0;
        try {
            na = parseFloat(ka, gUserFormatSettings);
            okA = true;
            nb = parseFloat(kb, gUserFormatSettings);
            okB = true;
        } catch (const std::exception&) {
        }
        const int cmp = okA && okB ? (na < nb ? -1 : na > nb ? 1 : 0) : collator.compare(ka, kb);
        return ascending ? cmp < 0 : cmp > 0;
    });
    ++fProgrammatic;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = first + static_cast<int>(i);
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* it = rows[i][static_cast<size_t>(c)];
            if (!it) continue;
            setItem(r, c, it);
            if (auto* ext = dynamic_cast<TExtGridItem*>(it); ext && ext->fProp) ext->fProp->fOwnerRow = r;
        }
    }
    --fProgrammatic;
}

void TExtStringGrid::SortAgain() {
    if (fFixedRows > 0 && fShowSortIndicator && fSortColumn >= 0 && rowCount() > 2)
        sortByColumn(fSortColumn, fSortAscending);
}

void TExtStringGrid::setPopupMenu(QMenu* menu) {
    fPopupMenu = menu;
    setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

// ---- delegate ----

QString keepUnitsWhole(const QString& text) {
    // A word joiner after a slash, comma or point within a word takes the line break there away (a
    // line would otherwise break in "0,|51" or "€/|kWh"); the text reads the same.
    static const QRegularExpression within(QStringLiteral("(?<=\\S)([/,.])(?=\\S)"));
    if (!text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char(',')) &&
        !text.contains(QLatin1Char('.')))
        return text;
    return QString(text).replace(within, QStringLiteral("\\1\u2060"));
}

TExtGridDelegate::TExtGridDelegate(TExtStringGrid* grid) : QStyledItemDelegate(grid), fGrid(grid) {}

QString TExtGridDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    return keepUnitsWhole(QStyledItemDelegate::displayText(value, locale));
}

void TExtGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const int col = index.column();
    const int row = index.row();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (fGrid->isFixedCell(col, row)) {
        painter->fillRect(opt.rect, opt.palette.button());
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        painter->setPen(opt.palette.color(QPalette::ButtonText));
        painter->setFont(opt.font);
        // A row made higher than one line wraps its header texts; others stay on one line.
        const bool wrap = opt.rect.height() >= 2 * QFontMetrics(opt.font).lineSpacing();
        painter->drawText(opt.rect.adjusted(3, 0, -3, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine),
                          opt.text);
        return;
    }
    const bool selected = opt.state & QStyle::State_Selected;
    QBrush background = selected ? opt.palette.highlight() : opt.palette.base();
    QFont font = opt.font;
    QColor textColor = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    fGrid->onGetCellColor(col, row, selected, background, font, textColor);
    opt.font = font;
    opt.backgroundBrush = background;
    opt.palette.setColor(QPalette::Text, textColor);
    opt.palette.setColor(QPalette::HighlightedText, textColor);
    opt.palette.setBrush(QPalette::Highlight, background);
    QStyledItemDelegate::paint(painter, opt, index);
    QPen pen;
    int borders = 0;
    fGrid->onGetCellBorder(col, row, pen, borders);
    if (borders) {
        painter->save();
        painter->setPen(pen);
        const QRect r = opt.rect.adjusted(0, 0, -1, -1);
        if (borders & gbLeft) painter->drawLine(r.topLeft(), r.bottomLeft());
        if (borders & gbTop) painter->drawLine(r.topLeft(), r.topRight());
        if (borders & gbRight) painter->drawLine(r.topRight(), r.bottomRight());
        if (borders & gbBottom) painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
}

QWidget* TExtGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    const int col = index.column();
    const int row = index.row();
    switch (fGrid->editorTypeFor(col, row)) {
    case edComboList: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->setItemDelegate(new TListItemDelegate(combo));
        for (const TGridComboItem& ci : fGrid->comboItems()) {
            combo->addItem(ci.fText, QVariant::fromValue(reinterpret_cast<quintptr>(ci.fObj)));
            if (ci.fArchived) {
                const int i = combo->count() - 1;
                combo->setItemData(i, archivedFont(combo->font()), Qt::FontRole);
                combo->setItemData(i,
                                   readableTextColor(archivedColor(), combo->palette().color(QPalette::Base)),
                                   Qt::ForegroundRole);
            }
        }
        if (fGrid->autoSizeComboDropDown()) {
            int w = 0;
            for (int i = 0; i < combo->count(); ++i)
                w = std::max(w, combo->fontMetrics().horizontalAdvance(combo->itemText(i)) + 25);
            combo->view()->setMinimumWidth(w);
        }
        TExtStringGrid* grid = fGrid;
        QObject::connect(combo, &QComboBox::activated, combo,
                         guarded(kFailStoreValue, [grid, combo, col, row](int i) {
                             grid->comboChanged(col, row, i, combo->itemText(i));
                         }));
        return combo;
    }
    case edDateEdit: {
        auto* date = new QDateEdit(parent);
        date->setDisplayFormat(gUserFormatSettings.shortDateFormat);
        date->setCalendarPopup(true);
        return date;
    }
    case edNormal:
        break;
    }
    auto* edit = new QLineEdit(parent);
    const QString mask = fGrid->editMaskFor(col, row);
    if (!mask.isEmpty()) edit->setInputMask(mask);
    return edit;
}

void TExtGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        const QDate d = QDate::fromString(text, gUserFormatSettings.shortDateFormat);
        date->setDate(d.isValid() ? d : QDate::currentDate());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

void TExtGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    const int col = index.column();
    const int row = index.row();
    if (qobject_cast<QComboBox*>(editor)) return; // the choice was taken when it was made
    QString text;
    if (auto* date = qobject_cast<QDateEdit*>(editor))
        text = date->date().toString(gUserFormatSettings.shortDateFormat);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (!edit->isModified()) return; // nothing typed: nothing to write
        text = edit->text();
    }
    fGrid->finishEdit(col, row, text);
}

} // namespace fmx
