// Data links: small objects between one data-model item (a value, an object or a list) and one
// control. A page creates a TDataObjLink, binds each control to a value path once, and later only
// sets the data object; the links then display the values, write what the user types back into the
// data model, and repaint when a trigger reaches the item they watch.
//
// Ownership: a TDataObjLink owns its own link and every control link created through it (they are
// destroyed first to last with it). A link never owns its control: it holds a QPointer and stops
// touching the control once the control is gone. Links take over control events through Qt
// signals and an event filter; page code that must run after a link has written connects to the
// link's own signals (changed, exited, clicked), which the link emits after writing.
//
// Errors: every event handler of a link catches what the data model throws. Range and conversion
// errors are shown with the data model's message, the control keeps the user's text and gets the
// focus back; a refused value (a data error) is shown and the stored value is displayed again.
// Nothing is half written: the data model checks before it stores.
#pragma once

#include "guard.h"
#include "shown_text.h"
#include "uilink.h"
#include "usertext.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace fmx {

class TAbstractDataValue;
class TAbstractRootObj;
class TDataObj;
class TDataObjList;
class TDataObjLink;
class TExtStringGrid;
class TGridValueLink;
class TListLink;

// The wildcard of findControlLinkedToValue: any checked value of a radio button matches.
inline constexpr int32_t kAnyEnumVal = -9999889;

// Whether links show the value descriptions as hints; new TDataObjLinks take this value.
// Start-up switches it on; it is on by default. Gives back the setting it replaces (tests set it
// for a scope with TScopedHook).
bool setDefaultShowHints(bool on);
bool defaultShowHints();

// Sets the focus when the control can take it (enabled and visible).
bool focusIfPossible(QWidget* control);

// Writes what the user left pending in the control that has the focus (an edit or a grid cell not
// yet left), before anything takes the user elsewhere (a page, a language, closing, a report).
// With a scope, only a control inside it counts. False when the data model refused the text: the
// message has been shown and the control keeps the focus and the text.
bool commitFocusedEdit(const QWidget* scope = nullptr);
// The text pending in the control that has the focus (within scope when given) and its value, as
// commitFocusedEdit would write it; nothing is written. False when there is none.
bool focusedPendingText(TAbstractDataValue*& value, QString& text, const QWidget* scope = nullptr);
// True when the control that has the focus (or a parent of it, a grid of its in-place editor) is
// bound by a data link.
bool focusIsLinked();

// What runs one user action on a link: catches every error, shows it through the shell's message
// functions and says which kind it was.
enum class TLinkWriteResult { Ok, InputError, DataError, OtherError };
TLinkWriteResult runLinkWrite(const std::function<void()>& write);

// The result of findControlLinkedToValue (owned by the caller).
struct TFindValControlRes {
    class TExtUILink* fValLink = nullptr;
    QWidget* fControl = nullptr;
    int fGridCol = -1;
    int fGridRow = -1;
    TExtStringGrid* fGrid = nullptr;
    TAbstractRootObj* fValToFind = nullptr;
};

// The watcher of the bound data object itself.
class TDataObjOwnUILink : public TBaseUILink {
public:
    explicit TDataObjOwnUILink(TDataObjLink* dol) : fDataObjLink(dol) {}
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj* secObject) override;
    void afterLinkChange() override;
    void refreshDol() override;

private:
    TDataObjLink* fDataObjLink;
};

// Base of the links bound through a TDataObjLink.
class TExtUILink : public QObject, public TBaseUILink {
    Q_OBJECT
public:
    ~TExtUILink() override;

    const QString& path() const { return fPath; }
    // Setting the path (or the identifier path) resolves it at once when a data object is bound.
    void setPath(const QString& path);
    const std::vector<int32_t>& IDpath() const { return fIDPath; }
    void setIDPath(const std::vector<int32_t>& idPath);
    bool hasIDPath() const { return !fIDPath.empty() && fIDPath[0] != 0; }
    TDataObjLink* DataObjLink() const { return fDataObjLink; }
    bool updateData() const { return fUpdateData; }
    void setUpdateData(bool v) { fUpdateData = v; }
    bool IgnoreInvalidPath() const { return fIgnoreInvalidPath; }
    void setIgnoreInvalidPath(bool v) { fIgnoreInvalidPath = v; }
    QWidget* linkedControl() const { return fControl.data(); }
    // The watched item as a data value, or nullptr.
    TAbstractDataValue* value() const;

    // Resolves the path against the data object of the TDataObjLink (none without one).
    void resolve();
    // Simple links: redisplay on every trigger unless the item is being destroyed.
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj* secObject) override;
    virtual void updateFont();
    virtual bool focusControlLinkedTo(TAbstractRootObj* item);
    virtual bool findControlLinkedToValue(TAbstractRootObj* item, int32_t targetEnumVal,
                                          TFindValControlRes& res);
    // Writes what the user left pending in the control (an edit not yet left). False when the
    // data model refused it (the message has been shown).
    virtual bool commitPending() { return true; }
    // What the user typed in the control and has not left yet, with the value it is for; nothing is
    // written. False when nothing is pending.
    virtual bool pendingText(TAbstractDataValue*& value, QString& text) const {
        (void)value;
        (void)text;
        return false;
    }

protected:
    TExtUILink(TDataObjLink* dol, QWidget* control);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The control lost the focus.
    virtual void onExit() {}
    // The control keeps the focus after a refused text.
    void requestRefocus();
    // Underline and colour the control for a value with notes.
    void applyNoteMark(QWidget* w, bool allowed = true);

    std::vector<int32_t> fIDPath;
    QString fPath;
    TDataObjLink* fDataObjLink;
    QPointer<QWidget> fControl;
    bool fUpdateData = true;
    bool fIgnoreInvalidPath = false;
    bool fBusyExit = false;
    bool fRefocus = false;
    bool fDetached = false; // the TDataObjLink is going

private:
    friend class TDataObjLink;
};

// Keeps a single-line field showing the start of its text while it has no focus (the cursor at the
// start after a new text and after leaving) and, while the text is wider than the field, gives the
// whole text as its tooltip. Every linked edit has it; more calls change nothing.
void showTextStart(QLineEdit* edit);
// What the field's tooltip shows now: the whole text, with the field's own tooltip below it, when
// the text is wider than the field; else the field's own tooltip.
QString lineEditToolTip(const QLineEdit& edit);

class TEditValueLink : public TExtUILink {
    Q_OBJECT
public:
    TEditValueLink(TDataObjLink* dol, QLineEdit* edit, bool handleChange);
    QLineEdit* edit() const;
    bool handleChange() const { return fHandleChange; }
    void afterLinkChange() override;
    bool commitPending() override;
    bool pendingText(TAbstractDataValue*& value, QString& text) const override;

signals:
    // The typed text was written (handleChange only).
    void changed();
    // The control was left; emitted after the pending text was written.
    void exited();

protected:
    void onExit() override;
    void onTextEdited();
    // The exit write; false when refused.
    bool writePending();

private:
    bool fHandleChange;
    bool fBusyWithChange = false;
};

class TMemoValueLink : public TExtUILink {
    Q_OBJECT
public:
    TMemoValueLink(TDataObjLink* dol, QPlainTextEdit* memo);
    QPlainTextEdit* memo() const;
    void afterLinkChange() override;
    bool commitPending() override;
    bool pendingText(TAbstractDataValue*& value, QString& text) const override;
    int maxLength() const { return fMaxLength; }

signals:
    void exited();

protected:
    void onExit() override;
    bool writePending();

private:
    void limitLength();
    int fMaxLength = -1;
    bool fBusyLimit = false;
};

class TCheckBoxValueLink : public TExtUILink {
    Q_OBJECT
public:
    TCheckBoxValueLink(TDataObjLink* dol, QCheckBox* box, int32_t checkedValue, int32_t uncheckedValue);
    QCheckBox* checkBox() const;
    int32_t checkedValue() const { return fCheckedValue; }
    void setCheckedValue(int32_t v) { fCheckedValue = v; }
    int32_t uncheckedValue() const { return fUncheckedValue; }
    void setUncheckedValue(int32_t v) { fUncheckedValue = v; }
    void afterLinkChange() override;

signals:
    // After the click was written.
    void clicked();

private:
    void onClick(bool checked);
    int32_t fCheckedValue;
    int32_t fUncheckedValue;
};

class TRadioButtonValueLink : public TExtUILink {
    Q_OBJECT
public:
    TRadioButtonValueLink(TDataObjLink* dol, QRadioButton* button, int32_t checkedValue,
                          int32_t uncheckedValue);
    QRadioButton* radioButton() const;
    int32_t checkedValue() const { return fCheckedValue; }
    int32_t uncheckedValue() const { return fUncheckedValue; }
    void afterLinkChange() override;
    void updateFont() override;
    bool focusControlLinkedTo(TAbstractRootObj* item) override;
    bool findControlLinkedToValue(TAbstractRootObj* item, int32_t targetEnumVal,
                                  TFindValControlRes& res) override;

signals:
    void beforeClick();
    void clicked();

private:
    void onClick();
    bool isCurrent();
    int32_t fCheckedValue;
    int32_t fUncheckedValue;
};

// Panel and label links only display.
class TLabelValueLink : public TExtUILink {
    Q_OBJECT
public:
    TLabelValueLink(TDataObjLink* dol, QLabel* label);
    QLabel* label() const;
    void afterLinkChange() override;
};

class TPanelValueLink : public TExtUILink {
    Q_OBJECT
public:
    // The text goes into the panel's caption label (a child QLabel made when the panel has none).
    TPanelValueLink(TDataObjLink* dol, QFrame* panel);
    QFrame* panel() const;
    QLabel* captionLabel() const { return fCaption.data(); }
    void afterLinkChange() override;

signals:
    // After each display (the panel's enter handler of old).
    void displayed(TPanelValueLink* link);

private:
    QPointer<QLabel> fCaption;
};

class TDateTimeValueLink : public TExtUILink {
    Q_OBJECT
public:
    TDateTimeValueLink(TDataObjLink* dol, QDateTimeEdit* picker, bool handleChange);
    QDateTimeEdit* picker() const;
    void afterLinkChange() override;
    bool commitPending() override;

signals:
    void changed();
    void exited();

protected:
    void onExit() override;

private:
    bool write();
    bool fHandleChange;
    bool fDisplaying = false;
    bool fPending = false;
};

// What an event link passes to its callback.
struct TEventUILinkRec {
    TAbstractRootObj* fSignalObj = nullptr;
    int32_t fTriggerFlags = 0;
    TAbstractRootObj* fSecObject = nullptr;
    class TEventUILink* fLink = nullptr;
    int32_t fOptions = 0; // 0 trigger, 1 (re)bound, 2 the item is being destroyed
    TAbstractRootObj* fLinkedObj = nullptr;
};
using TEventUILinkProc = std::function<void(TEventUILinkRec&)>;

// A link without control that calls back on triggers.
class TEventUILink : public TExtUILink {
    Q_OBJECT
public:
    TEventUILink(TDataObjLink* dol, TEventUILinkProc proc, int32_t triggerFlagsMask);
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj* secObject) override;
    void afterLinkChange() override;

private:
    TEventUILinkProc fEventProc;
    int32_t fTriggerFlagsMask;
};

// One per data object shown on a page.
class TDataObjLink : public QObject {
    Q_OBJECT
public:
    explicit TDataObjLink(QObject* owner = nullptr);
    ~TDataObjLink() override;

    TDataObj* dataObj() const { return fDataObj; }
    // Binds every link to the item its path names in obj (none without obj). Nothing happens when
    // obj is the current data object. An unresolvable path is an assertion unless
    // IgnoreInvalidPath, which makes it none.
    void setDataObj(TDataObj* obj);

    TEditValueLink* linkEdit(QLineEdit* edit, const QString& path, bool handleChange = false);
    TEditValueLink* linkEdit(QLineEdit* edit, const std::vector<int32_t>& idPath, bool handleChange = false);
    TCheckBoxValueLink* linkCheckBox(QCheckBox* box, const QString& path, int32_t checkedValue,
                                     int32_t uncheckedValue);
    TCheckBoxValueLink* linkCheckBox(QCheckBox* box, const std::vector<int32_t>& idPath, int32_t checkedValue,
                                     int32_t uncheckedValue);
    // Checked value 1 (Yes), unchecked value 2 (No).
    TCheckBoxValueLink* linkCheckBoxBool(QCheckBox* box, const QString& path);
    TCheckBoxValueLink* linkCheckBoxBool(QCheckBox* box, const std::vector<int32_t>& idPath);
    TRadioButtonValueLink* linkRadioButton(QRadioButton* button, const QString& path, int32_t checkedValue,
                                           int32_t uncheckedValue);
    TRadioButtonValueLink* linkRadioButton(QRadioButton* button, const std::vector<int32_t>& idPath,
                                           int32_t checkedValue, int32_t uncheckedValue);
    class TComboBoxValueLink* linkComboBox(QComboBox* combo, const QString& path, bool jumpToNew = true,
                                           const std::vector<TDataObjLink*>& details = {});
    class TComboBoxValueLink* linkComboBox(QComboBox* combo, const std::vector<int32_t>& idPath,
                                           bool jumpToNew = true,
                                           const std::vector<TDataObjLink*>& details = {});
    class TListBoxValueLink* linkListBox(QListWidget* list, const QString& path, bool jumpToNew = true,
                                         const std::vector<TDataObjLink*>& details = {});
    class TListBoxValueLink* linkListBox(QListWidget* list, const std::vector<int32_t>& idPath,
                                         bool jumpToNew = true,
                                         const std::vector<TDataObjLink*>& details = {});
    TGridValueLink* linkGrid(TExtStringGrid* grid, const QString& path);
    TGridValueLink* linkGrid(TExtStringGrid* grid, const std::vector<int32_t>& idPath);
    TMemoValueLink* linkMemo(QPlainTextEdit* memo, const QString& path);
    TMemoValueLink* linkMemo(QPlainTextEdit* memo, const std::vector<int32_t>& idPath);
    TPanelValueLink* linkPanel(QFrame* panel, const QString& path);
    TPanelValueLink* linkPanel(QFrame* panel, const std::vector<int32_t>& idPath);
    TLabelValueLink* linkLabel(QLabel* label, const QString& path);
    TLabelValueLink* linkLabel(QLabel* label, const std::vector<int32_t>& idPath);
    TDateTimeValueLink* linkDateAndTimePicker(QDateTimeEdit* picker, const QString& path,
                                              bool handleChange = false);
    TDateTimeValueLink* linkDateAndTimePicker(QDateTimeEdit* picker, const std::vector<int32_t>& idPath,
                                              bool handleChange = false);
    TEventUILink* linkEvent(const QString& path, TEventUILinkProc proc, int32_t triggerFlagsMask = 0);
    TEventUILink* linkEvent(const std::vector<int32_t>& idPath, TEventUILinkProc proc,
                            int32_t triggerFlagsMask = 0);

    // Sets the data object to none and back; then selects the item of the object that was
    // selected in list (when given) again and runs its change handling.
    void refresh(QListWidget* list = nullptr);
    // None and back, with dataObjRefresh after each step.
    void refreshAfterUpdate();
    // Redisplays every link.
    void refreshLinkedData();
    // Writes every edit the user left pending; false when one was refused.
    bool commitPendingEdits();

    bool focusControlLinkedTo(TAbstractRootObj* item);
    // The link and control showing item (for a radio button: the one whose checked value is
    // targetEnumVal, or any with kAnyEnumVal); false when none.
    bool findControlLinkedToValue(TAbstractRootObj* item, int32_t targetEnumVal, TFindValControlRes& res);
    TExtUILink* findUILinkTo(const QWidget* control) const;
    TAbstractRootObj* findValueLinkedToControl(const QWidget* control) const;
    // The list link of control; an assertion when the control has a link of another kind.
    TListLink* findLinkedListTo(const QWidget* control) const;

    bool dataObjIsChanged() const;
    bool dataObjIsNew() const;
    // A control of a link got the focus: afterEnter, and the info label shows the value's caption
    // with its limits (empty for an item that is not a value).
    void handleOnEnter(QWidget* control, TAbstractRootObj* item);

    QLabel* infoLabel() const { return fInfoLabel.data(); }
    void setInfoLabel(QLabel* label) { fInfoLabel = label; }
    bool showHints() const { return fShowHints; }
    void setShowHints(bool v) { fShowHints = v; }
    bool showNotes() const { return fShowNotes; }
    void setShowNotes(bool v) { fShowNotes = v; }
    bool IgnoreInvalidPath() const { return fIgnoreInvalidPath; }
    void setIgnoreInvalidPath(bool v) { fIgnoreInvalidPath = v; }
    TListLink* linkedTo() const;
    const std::vector<TExtUILink*>& links() const { return fLinks; }

signals:
    void dataObjStateChanged(TDataObjLink* link);
    void dataObjPtrChanged(TDataObjLink* link);
    void dataObjRefresh(TDataObjLink* link);
    void afterEnter(TDataObjLink* link, QWidget* control, TAbstractRootObj* item);

protected:
    // The hints follow a language switch (they are the values' notes in the current language).
    bool event(QEvent* e) override;

private:
    friend class TExtUILink;
    friend class TListLink;
    friend class TDataObjOwnUILink;
    void bindLink(TExtUILink* link, const QString& path, const std::vector<int32_t>* idPath);
    template <class L> L* bind(L* link, const QString& path, const std::vector<int32_t>* idPath) {
        bindLink(link, path, idPath);
        return link;
    }
    void applyHint(TExtUILink* link);
    void unregisterLink(TExtUILink* link);
    // The data object went away under the own link.
    void dataObjGone();

    TDataObj* fDataObj = nullptr;
    std::vector<TExtUILink*> fLinks;
    TDataObjOwnUILink fOwnLink{this};
    QPointer<TListLink> fLinkedTo;
    bool fShowNotes = false;
    bool fIgnoreInvalidPath = false;
    QPointer<QLabel> fInfoLabel;
    bool fShowHints;
    bool fDestroying = false;
    bool fRefreshing = false;
};

} // namespace fmx
