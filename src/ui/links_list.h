// List links: a combo box or list box bound to an enumeration value, a reference value or a list
// of objects. Each item carries its data object (or none). A list link can drive detail
// TDataObjLinks: they show the selected (or referred) object.
#pragma once

#include "datalinks.h"

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemModel;

class QComboBox;
class QListWidget;

namespace fmx {

// Decides whether an object of the list is shown (replaces the archive rule when set).
using TIncludeThisObjFunc = std::function<bool(TDataObj* obj, TListLink* link)>;

class TListLink : public TExtUILink {
    Q_OBJECT
public:
    ~TListLink() override;

    int itemIndex() const { return getItemIndex(); }
    // Selects without running the change handling.
    void setItemIndex(int index);
    bool jumpToNew() const { return fJumpToNew; }
    void setJumpToNew(bool v) { fJumpToNew = v; }
    bool inclArchived() const { return fInclArchived; }
    void setInclArchived(bool v) { fInclArchived = v; }
    void setOnIncludeThisObj(TIncludeThisObjFunc f) { fOnIncludeThisObj = std::move(f); }
    const std::vector<QPointer<TDataObjLink>>& linkedLinks() const { return fLinkedLinks; }
    void addLinkedLink(TDataObjLink* dol);
    void removeLinkedLink(TDataObjLink* dol);

    // The object of an item (none for "[none]", separators and the entry of a reference the list
    // does not hold).
    TDataObj* itemObject(int index) const;
    int itemCount() const;
    QString itemText(int index) const;

    void afterLinkChange() override;
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj* secObject) override;
    void updateFont() override;
    // The user chose an item: writes it (enumeration, reference), points the detail links at its
    // object and emits changed. False when the data model refused the choice.
    bool onChange() { return doOnChange(true); }

signals:
    // After the choice was written and the detail links follow it.
    void changed();

protected:
    // What an item stands for.
    enum TItemKind { ikObject = 0, ikNone = 1, ikCurrent = 2 };
    TListLink(TDataObjLink* dol, QWidget* control);
    virtual QAbstractItemModel* itemModel() const = 0;
    virtual int getItemIndex() const = 0;
    virtual void doSetItemIndex(int index) = 0;
    virtual void clearItems() = 0;
    virtual void insertTextItem(int index, const QString& text) = 0;
    virtual void afterFill() {}
    bool controlExists() const { return !fControl.isNull(); }
    // The user changed the selection (not while the link fills or selects).
    void userSelected();
    // Display runs it without writing: showing a value never changes it.
    bool doOnChange(bool write);

    // Keeps an object: the filter when set, else not archived, the current object, or inclArchived.
    bool includeObj(TDataObj* obj, TDataObj* current);
    void fill();
    int indexOfObject(const TDataObj* obj) const;
    int indexOfKind(TItemKind kind) const;
    TItemKind itemKind(int index) const;
    void insertItem(int at, const QString& text, TDataObj* obj, TItemKind kind);
    void removeItem(int index);
    void setDetails(TDataObj* obj);
    // Selects the item of the value's current content; false when it has none.
    bool selectCurrent();
    void refill();

    TDataObjList* fSimpleObjList = nullptr;
    std::vector<QPointer<TDataObjLink>> fLinkedLinks;
    bool fBusyWith_trigRefListChanged = false;
    bool fJumpToNew = true;
    bool fInclArchived = false;
    TIncludeThisObjFunc fOnIncludeThisObj;
    int fSelecting = 0; // > 0 while the link itself changes items or selection
};

class TComboBoxValueLink : public TListLink {
    Q_OBJECT
public:
    TComboBoxValueLink(TDataObjLink* dol, QComboBox* combo);
    QComboBox* combo() const;

protected:
    QAbstractItemModel* itemModel() const override;
    int getItemIndex() const override;
    void doSetItemIndex(int index) override;
    void clearItems() override;
    void insertTextItem(int index, const QString& text) override;
    void afterFill() override;

private:
    // Widens the drop-down for long item texts (at most twice the control's width).
    void adjustDropDownWidth();
};

class TListBoxValueLink : public TListLink {
    Q_OBJECT
public:
    TListBoxValueLink(TDataObjLink* dol, QListWidget* list);
    QListWidget* listBox() const;

protected:
    QAbstractItemModel* itemModel() const override;
    int getItemIndex() const override;
    void doSetItemIndex(int index) override;
    void clearItems() override;
    void insertTextItem(int index, const QString& text) override;
};

// Draws list items at a fixed height (16 pixels, scaled), the text 2 pixels from the left, in the
// item's own font and colour (archived objects bold fuchsia).
class TListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The look of an item that refers to an archived object.
QFont archivedFont(const QFont& base);
QColor archivedColor();

} // namespace fmx
