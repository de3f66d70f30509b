// The grid link: binds the cells of an extended string grid one by one to data values. It takes
// over the grid's events with the editing rules of gridfuncs.h (chaining the handlers the grid had
// before), shows the note, archive and change colours, and marks the cells whose value is on the
// data clipboard with moving dotted borders.
#pragma once

#include "datalinks.h"
#include "extgrid.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fmx {

struct TCellProp;
class TDataClipBoard;

// The data clipboard the grids read: the object manager's, or the one a test installs (nullptr: the
// object manager's again). Installing gives back the test's clipboard it replaces (tests install
// one for a scope with TScopedHook).
TDataClipBoard* uiDataClipBoard();
TDataClipBoard* setUiDataClipBoard(TDataClipBoard* clipboard);

// The watcher of one cell's item; owned by the cell's property record.
class TGridCellUILink : public TBaseUILink {
public:
    TGridCellUILink(TCellProp* cellProp, TGridValueLink* gridLink)
        : fCellProp(cellProp), fGridLink(gridLink) {}
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj* secObject) override;
    void afterLinkChange() override;
    TGridValueLink* gridLink() const { return fGridLink; }
    TCellProp* cellProp() const { return fCellProp; }

private:
    TCellProp* fCellProp;
    TGridValueLink* fGridLink;
};

class TGridValueLink : public TExtUILink {
    Q_OBJECT
public:
    TGridValueLink(TDataObjLink* dol, TExtStringGrid* grid);
    ~TGridValueLink() override;

    TExtStringGrid* Grid() const;
    bool gridReadOnly() const { return fGridReadOnly; }
    void setGridReadOnly(bool v) { fGridReadOnly = v; }
    bool useColorsForChanges() const { return fUseColorsForChanges; }
    void setUseColorsForChanges(bool v) { fUseColorsForChanges = v; }
    bool showZeroValues() const { return fShowZeroValues; }
    void setShowZeroValues(bool v) { fShowZeroValues = v; }
    bool allowCellChange() const { return fAllowCellChange; }

    // Binds a cell to an item (or unbinds it with none) and stores the item as the cell's object.
    void linkCell(int col, int row, TAbstractRootObj* item);
    // Redisplays every bound cell, or those bound to value.
    void updateCells();
    void updateCellsForValue(TAbstractDataValue* value);
    // Shows the item of a cell link in its cell.
    void displayCell(TGridCellUILink* cellLink);

    void afterLinkChange() override;
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj* secObject) override;
    void clipboardChanged(bool flag, TAbstractRootObj* node) override;
    bool focusControlLinkedTo(TAbstractRootObj* item) override;
    bool findControlLinkedToValue(TAbstractRootObj* item, int32_t targetEnumVal,
                                  TFindValControlRes& res) override;
    // Writes the text of an open in-place editor; false (the cell keeps the focus) when refused.
    bool commitPending() override;
    bool pendingText(TAbstractDataValue*& value, QString& text) const override;
    // The pen of the clipboard borders right now (dotted or dash-dot, alternating).
    Qt::PenStyle currPenStyle() const { return fCurrPenStyle; }
    bool clipboardTimerActive() const { return fTimer && fTimer->isActive(); }

signals:
    // A bound value changed (removed: it is being destroyed).
    void dataValueChanged(bool removed, TAbstractDataValue* value);

private:
    friend class TGridCellUILink;
    void cellValueDestroyed(TGridCellUILink* cellLink, TAbstractDataValue* value);
    // The bound cells whose value is on the data clipboard.
    int clipboardCellCount();
    template <class F> void forEachCellLink(F&& f);

    bool fAllowCellChange = false;
    bool fUseColorsForChanges = false;
    std::unique_ptr<QTimer> fTimer;
    Qt::PenStyle fCurrPenStyle = Qt::DotLine;
    bool fGridReadOnly = false;
    bool fShowZeroValues = true;
    TDataClipBoard* fClipboard = nullptr;

    // Adds a rule to one of the grid's events and notes how to remove it when the link goes.
    template <class... Args, class F>
    void addRule(TGridEvent<Args...> TExtStringGrid::*event, TGridRuleOrder order, F&& rule) {
        const TGridRuleId id = (Grid()->*event).add(std::forward<F>(rule), order);
        fRemoveRules.push_back([event, id](TExtStringGrid* grid) { (grid->*event).remove(id); });
    }
    std::vector<std::function<void(TExtStringGrid*)>> fRemoveRules;
};

} // namespace fmx
