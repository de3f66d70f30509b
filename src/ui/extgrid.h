// The extended string grid: a QTableWidget whose fixed rows and columns are ordinary rows and
// columns drawn as headers (never editable), so that cell numbers are those of the fill layouts
// (row 0 captions, row 1 units, data below). Every cell may carry a property record with the
// cell's object and its cell link; placing an object in a cell calls the set-object callback, which
// a grid link uses to bind the cell. Coordinates are (column, row) throughout.
//
// The grid's events are lists of rules (gridevent.h): the grid link and the page each add theirs,
// in any order, and the grid asks them in a fixed order. In-place editors come from an item delegate: a line
// edit (with the edit mask), a drop-down list (enumeration and reference entries) or a date editor.
#pragma once

#include <QIcon>
#include <QPen>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "gridevent.h"

#include <functional>
#include <memory>
#include <vector>

#include <QMenu>

namespace fmx {

class TAbstractRootObj;
class TDataObj;
class TExtStringGrid;
class TGridCellUILink;

// The property record of one cell; owned by the cell's item, so it follows its row when sorting.
struct TCellProp {
    TCellProp();
    ~TCellProp();
    TAbstractRootObj* fObject = nullptr; // not owned
    std::unique_ptr<TGridCellUILink> fUILink;
    int fOwnerRow = -1;
};

enum TGridEditorType { edNormal, edComboList, edDateEdit };

// Border bits of onGetCellBorder.
enum TGridBorder { gbLeft = 1, gbTop = 2, gbRight = 4, gbBottom = 8, gbAll = 15 };

// One entry of the drop-down editor.
struct TGridComboItem {
    QString fText;
    TDataObj* fObj = nullptr;
    bool fArchived = false;
    bool fKeepCurrent = false; // stands for the value's current content: choosing it changes nothing
};

class TExtStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TExtStringGrid(QWidget* parent = nullptr);
    ~TExtStringGrid() override;

    int colCount() const { return columnCount(); }
    void setColCount(int n) { setColumnCount(n); }
    int fixedRows() const { return fFixedRows; }
    void setFixedRows(int n);
    int fixedCols() const { return fFixedCols; }
    void setFixedCols(int n);
    bool isFixedCell(int col, int row) const { return col < fFixedCols || row < fFixedRows; }
    void setDefaultColWidth(int w);
    void setColWidth(int col, int w) { setColumnWidth(col, w); }
    // Sizes every column to its widest cell text, each cell measured with its own font (a bold row
    // is wider), with room for a check box.
    void autoSizeColumns();
    // The grid's height follows its rows: as high as its rows (and a horizontal scroll bar where the
    // columns are wider than the grid) need, at least minRows and at most maxRows rows high; it
    // follows rows added and removed. maxRows 0 ends this.
    void setHeightFromRows(int minRows, int maxRows);
    // The height the rows need within those bounds.
    int rowsHeight() const;
    // The grid is at most as wide as its columns (and a vertical scroll bar where the rows need
    // one), so no blank space stands right of the last column; narrower it scrolls sideways. It
    // asks for atLeast pixels where its columns need them (a long list gets room before it
    // scrolls), but gives them up on a narrower page. It follows columns resized, added and
    // removed. false ends this.
    void setWidthFromColumns(bool on, int atLeast = 0);
    // The width the columns need.
    int columnsWidth() const;
    // Where the grid is given less width than its columns take, the columns give up room down to
    // what their figures need: the captions of the fixed cells and texts of words (a substrate's
    // name) wrap between their words onto more lines (their rows grow), a figure keeps its text on
    // one line. Only a grid narrower than that scrolls sideways. The widths autoSizeColumns (or
    // setColWidth) gives are the columns' own; the grid returns to them when it is wide enough again.
    void setFitColumnsToWidth(bool on);
    // The least width a column takes when fitted: its captions and texts of words wrapped between
    // their words, every other cell's text whole, with the cell's margins.
    int leastColumnWidth(int col) const;

    QString cells(int col, int row) const;
    void setCells(int col, int row, const QString& text);
    // The cell's object (none when the cell has no property record).
    TAbstractRootObj* GetObjectEx(int col, int row) const;
    // Stores the object in the cell's property record, then calls the set-object callback.
    void SetObjectEx(int col, int row, TAbstractRootObj* obj);
    // The cell's property record; made on demand when create is set (nullptr outside the grid).
    TCellProp* cellProp(int col, int row, bool create = true);
    // Where a property record sits now (-1, -1 when not in this grid).
    bool findCell(const TCellProp* prop, int& col, int& row) const;
    // Empties every cell: texts, objects, property records and check boxes.
    void clearAll();

    bool useCheckboxForBoolVals() const { return fUseCheckboxForBoolVals; }
    void setUseCheckboxForBoolVals(bool v) { fUseCheckboxForBoolVals = v; }
    void addCheckBox(int col, int row, bool state);
    void removeCheckBox(int col, int row);
    bool hasCheckBox(int col, int row) const;
    bool checkBoxState(int col, int row) const;

    // The current cell; a move asks onCellChanging first and is refused when it says no.
    int currentCol() const { return currentColumn(); }
    bool moveTo(int col, int row);
    // Closes the in-place editor (its text is committed first).
    void hideInplaceEdit();
    // Opens the in-place editor on a cell (when it may be edited).
    bool showInplaceEdit(int col, int row);
    QWidget* inplaceEditor() const;

    // The cell texts, tab-separated, one line per row.
    QString asTabText() const;
    void copyToClipboard() const;
    // Writes the grid as CSV with the given delimiter, whole (temporary file, then rename).
    // False with the reason in error when it could not be written.
    bool saveToCSV(const QString& fileName, QChar delimiter, QString* error) const;

    // Sorting of the rows below the fixed ones by one column.
    int sortColumn() const { return fSortColumn; }
    void setSortColumn(int col) { fSortColumn = col; }
    bool sortAscending() const { return fSortAscending; }
    void setSortAscending(bool v) { fSortAscending = v; }
    bool showSortIndicator() const { return fShowSortIndicator; }
    void setShowSortIndicator(bool v) { fShowSortIndicator = v; }
    void sortByColumn(int col, bool ascending);
    // Sorts again with the current settings (only with fixed rows, the indicator shown, a sort
    // column and more than 2 rows).
    void SortAgain();

    // A mark beside a cell's text: an icon at its left, its sentence shown as the cell's tooltip
    // (before the value's hint, where the grid shows hints). A null icon removes the mark. The
    // column widens when the text and the icon no longer fit.
    void setCellMark(int col, int row, const QIcon& icon, const QString& text);
    // The sentence of a cell's mark (empty when the cell has none).
    QString cellMark(int col, int row) const;
    void clearCellMarks();
    // The cell's tooltip: its mark's sentence, then its hint.
    QString cellToolTip(int col, int row);

    bool showCellHints() const { return fShowCellHints; }
    void setShowCellHints(bool v) { fShowCellHints = v; }
    bool autoSizeComboDropDown() const { return fAutoSizeCombo; }
    void setAutoSizeComboDropDown(bool v) { fAutoSizeCombo = v; }
    bool lookup() const { return fLookup; }
    void setLookup(bool v) { fLookup = v; }
    QMenu* popupMenu() const { return fPopupMenu.data(); }
    void setPopupMenu(QMenu* menu);

    // Entries of the drop-down editor, filled by onGetEditorType.
    std::vector<TGridComboItem>& comboItems() { return fComboItems; }

    // The refused-move mark of the editing rules: set by a failed validation, used up by the
    // next attempt to change cells.
    bool refuseNextCellChange() const { return fRefuseNextCellChange; }
    void setRefuseNextCellChange(bool v) { fRefuseNextCellChange = v; }
    // The cell whose text failed validation (-1 when none).
    int invalidCol() const { return fInvalidCol; }
    int invalidRow() const { return fInvalidRow; }
    void setInvalidCell(int col, int row) {
        fInvalidCol = col;
        fInvalidRow = row;
    }

    // The set-object callback: one owner (the grid link) binds the cells.
    std::function<void(TExtStringGrid*, int col, TAbstractRootObj* obj, int row)> fSetObjFunc;
    // Events: lists of rules, asked in their order (gridevent.h). An answer's starting value is
    // given by the grid (may edit, the plain editor, an empty mask, allowed, valid, no borders, the
    // palette's colours); each rule may change it.
    TGridEvent<int /*col*/, int /*row*/, bool& /*canEdit*/> onCanEditCell;
    TGridEvent<int /*col*/, int /*row*/, TGridEditorType&> onGetEditorType;
    // Asked while the text stays valid.
    TGridEvent<int /*col*/, int /*row*/, QString& /*value*/, bool& /*valid*/> onCellValidate;
    // Asked while the move stays allowed.
    TGridEvent<int /*oldCol*/, int /*oldRow*/, int /*newCol*/, int /*newRow*/, bool& /*allow*/>
        onCellChanging;
    // A choice in the drop-down editor; without rules the chosen text becomes the cell's text.
    TGridEvent<int /*col*/, int /*row*/, int /*itemIndex*/, const QString& /*text*/> onComboChange;
    TGridEvent<> onExit;
    TGridEvent<> onEnter;
    TGridEvent<int /*col*/, int /*row*/, QString& /*mask*/> onGetEditMask;
    TGridEvent<int /*col*/, int /*row*/, QPen&, int& /*borders*/> onGetCellBorder;
    TGridEvent<int /*col*/, int /*row*/, bool /*selected*/, QBrush& /*background*/, QFont&,
               QColor& /*textColor*/>
        onGetCellColor;
    TGridEvent<int /*col*/, int /*row*/, bool /*state*/> onCheckboxClick;
    TGridEvent<int /*col*/, int /*row*/, QString& /*hint*/> onHint;

    // Called by the delegate and the items.
    bool canEditCell(int col, int row);
    TGridEditorType editorTypeFor(int col, int row);
    QString editMaskFor(int col, int row);
    // An editor finished with text: validation (when handled), then the cell text.
    void finishEdit(int col, int row, const QString& text);
    void comboChanged(int col, int row, int index, const QString& text);
    void checkBoxToggled(int col, int row, bool state);
    bool programmaticChange() const { return fProgrammatic > 0; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    QSize sizeHint() const override;

private:
    bool allowMove(int newCol, int newRow);
    void fitHeight();
    void fitWidth();
    void connectFit();
    void fitColumns();
    int ownColumnsLength() const;
    void applyFixedFlags();
    class TExtGridItem* itemAt(int col, int row, bool create) const;

    int fFixedRows = 1;
    int fFixedCols = 1;
    bool fUseCheckboxForBoolVals = false;
    int fSortColumn = -1;
    bool fSortAscending = true;
    bool fShowSortIndicator = false;
    bool fShowCellHints = false;
    bool fAutoSizeCombo = false;
    bool fLookup = false;
    bool fRefuseNextCellChange = false;
    int fInvalidCol = -1;
    int fInvalidRow = -1;
    int fProgrammatic = 0;
    int fMinRows = 0;
    int fMaxRows = 0;
    bool fFitConnected = false;
    bool fWidthFromColumns = false;
    int fLeastWidth = 0;
    int fHintWidth = 0;
    bool fFitColumns = false;
    bool fFittingColumns = false;
    std::vector<int> fOwnWidths; // the columns' own widths while they are narrowed to fit
    QPointer<QMenu> fPopupMenu;
    std::vector<TGridComboItem> fComboItems;
};

// Draws fixed cells as headers, the colours and borders the grid's events give, and makes the
// in-place editors.
// A cell's text as the grid shows it: no line break after a "/", "," or "." within a word, so that a
// number ("0,51") and a unit ("€/kWh") stay whole, and beside each other where a no-break space joins
// them, when the cell wraps. The cell itself keeps its text (copy, export).
QString keepUnitsWhole(const QString& text);

class TExtGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TExtGridDelegate(TExtStringGrid* grid);
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TExtStringGrid* fGrid;
};

} // namespace fmx
