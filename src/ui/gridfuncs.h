// Laying out lists and objects in an extended string grid, the editing rules that a grid link
// installs as the grid's handlers, and the grid's basic context menu.
#pragma once

#include "extgrid.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

#include <QMenu>

namespace fmx {

class TDataObj;
class TDataObjList;

// One row per object: row 0 the captions, row 1 the units when the first object has any, then the
// objects with their name in column 0. colWidth > 0 sets the default column width (and the
// definitions' own column widths); 0 sizes every column to its content.
void GridFillWithListAsTable(TExtStringGrid* grid, TDataObjList* list, int colWidth);
// The same with rows and columns exchanged: one column per object.
void GridFillWithListAsTableHorizontal(TExtStringGrid* grid, TDataObjList* list, int colWidth);
// One row per value of obj: caption, unit (with showUnits) and value.
void GridFillWithObjProps(TExtStringGrid* grid, TDataObj* obj, bool showUnits, bool showValues);
// As GridFillWithObjProps, only the values whose definition ID is in includeIDs (when not empty)
// and not in excludeIDs.
void GridFillWithObjPropsEx(TExtStringGrid* grid, TDataObj* obj, bool showUnits, bool showValues,
                            const std::vector<int32_t>& includeIDs,
                            const std::vector<int32_t>& excludeIDs = {});

// The editing rules.
// Only a cell holding a data value that the UI may edit.
bool gridCanEditCell(TExtStringGrid* grid, int col, int row);
// Enumeration: a drop-down of its texts; date: the date editor; reference: a drop-down with
// "[none]", the candidates (not archived, or the current one), "----------------" for an empty
// place and the current text when the list lacks the referred object; else the normal editor.
TGridEditorType gridGetEditorType(TExtStringGrid* grid, int col, int row);
// Writes an edited text (decimals check, thousands separators) and puts the formatted value back.
// On an error: the message, and the stored value back in the cell (what the calculation uses); the
// cell is marked as refused until the next cell change.
void gridCellValidate(TExtStringGrid* grid, int col, int row, QString& value, bool& valid);
// Allowed unless the last validation failed; that refusal is used up by this attempt.
bool gridCellChanging(TExtStringGrid* grid, int oldCol, int oldRow, int newCol, int newRow);
// Writes the chosen entry (the object of a reference entry, the text of an enumeration entry).
void gridComboChange(TExtStringGrid* grid, int col, int row, int itemIndex, const QString& text);
void gridExit(TExtStringGrid* grid);
QString gridGetEditMask(TExtStringGrid* grid, int col, int row);
// All four borders black and dotted for a value on the data clipboard; none otherwise.
void gridGetCellBorder(TExtStringGrid* grid, int col, int row, QPen& pen, int& borders);

// The CSV delimiter of the user's format: ";" where the decimal separator is ",", else ",".
QChar csvListSeparator();
// Saves the grid as CSV with csvListSeparator; the reason is shown when it fails.
bool exportGridToCSV(TExtStringGrid* grid, const QString& fileName);

// A context menu of a grid; the menu is owned, the grid is not.
class TGridBasicPopupMenu : public QObject {
    Q_OBJECT
public:
    // Asserts that the grid has no context menu yet.
    explicit TGridBasicPopupMenu(TExtStringGrid* grid);
    ~TGridBasicPopupMenu() override;
    TExtStringGrid* grid() const { return qobject_cast<TExtStringGrid*>(fGrid.data()); }
    QMenu* menu() const { return fMenu; }
    QAction* addMenuItem(const QString& withName, const QString& withLabel, std::function<void()> onClick);
    // Shows the menu (what a right click does).
    void popup(const QPoint& globalPos);

signals:
    void beforePopup(TGridBasicPopupMenu* menu);

private:
    QPointer<QWidget> fGrid; // a plain widget pointer: the menu may outlive the grid's own part
    QMenu* fMenu;
};

// Asks for the CSV file name; tests replace it. Returns an empty name when cancelled.
using TCSVFileNameAsker = std::function<QString(QWidget* parent)>;
void setCSVFileNameAsker(TCSVFileNameAsker asker);

// Gives a grid without a context menu the basic one: "Copy to clipboard" (pmiCopyToClipboard) and
// "Export to CSV file" (pmiExportCSV). Nullptr when the grid has a menu already. The menu lives as
// long as the grid.
TGridBasicPopupMenu* addPopupMenuToGrid(TExtStringGrid* grid);

} // namespace fmx
