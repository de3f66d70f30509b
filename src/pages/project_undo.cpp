#include "project_undo.h"

#include "datalist.h"
#include "dataobj.h"
#include "datavalue.h"
#include "dmdata.h"
#include "project.h"
#include "scopedstate.h"
#include "translate.h"
#include "triggers.h"
#include "uilink.h"

#include <QApplication>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWidget>

#include <utility>
#include <vector>

namespace fmx {

// The inputs of a project at one moment: a copy of each input group and their stored text, which
// tells whether two states differ.
struct TInputSnapshot {
    std::vector<std::pair<int32_t, std::unique_ptr<TDataObj>>> fGroups;
    QByteArray fText;
};

namespace {

constexpr int kUndoLimit = 200;

// The texts of the steps (their kinds, most telling last).
const QString kChangeValue = tlLater("Change \"%1\"");
const QString kChangeInputs = tlLater("Change inputs");
const QString kSortRows = tlLater("Sort rows");
const QString kAddRow = tlLater("Add a row");
const QString kDeleteRow = tlLater("Delete a row");

bool isInputGroup(const TDataObj* o) {
    return dynamic_cast<const TProjInputData*>(o) != nullptr;
}

// The input group a node lies in, or nullptr (outputs, the project's own values).
TDataObj* inputGroupOf(TAbstractRootObj* node) {
    for (TDataObj* o = node ? node->pathStartObj() : nullptr; o; o = o->parentObject())
        if (isInputGroup(o)) return o;
    return nullptr;
}

// Listed objects are matched by their IDs when a state is written back: every row gets one. Rows read
// from a file have theirs; giving the others one is no change of the project (the counter of IDs is
// written with the next save, whatever it holds).
void claimRowIDs(TDataObj* o) {
    for (int l = 0; l < o->ListCount(); ++l) {
        TDataObjList* list = o->list(l);
        for (int i = 0; i < list->objCount(); ++i) {
            TDataObj* row = list->getDataObject_NOD(i);
            if (row->rawID() == 0) row->ID();
            claimRowIDs(row);
        }
    }
    for (int i = 0; i < o->objCount(); ++i)
        claimRowIDs(o->obj(i));
}

// The content of an object as text, to tell two states apart: its rows (IDs, order) and values.
void appendState(TDataObj* o, QByteArray& into) {
    into += QByteArray::number(o->defID()) + ':' + QByteArray::number(o->rawID()) + ':' +
            QByteArray::number(o->loadOrder()) + '{';
    for (const auto& v : o->values()) {
        if (v->dontStore()) continue;
        into += QByteArray::number(v->defID()) + '=' + v->getAsXML().toUtf8() + '\x1f';
    }
    for (int i = 0; i < o->objCount(); ++i)
        appendState(o->obj(i), into);
    for (int l = 0; l < o->ListCount(); ++l) {
        TDataObjList* list = o->list(l);
        into += '[';
        for (int i = 0; i < list->objCount(); ++i)
            appendState(list->getDataObject_NOD(i), into);
        into += ']';
    }
    into += '}';
}

std::shared_ptr<const TInputSnapshot> takeSnapshot(TProject& project) {
    auto s = std::make_shared<TInputSnapshot>();
    {
        TAbstractDataValue* counter = project.getValueWithID(gvalLastUsedID);
        std::unique_ptr<TBusyScope> quiet = counter ? std::make_unique<TBusyScope>(*counter) : nullptr;
        for (int i = 0; i < project.objCount(); ++i)
            if (isInputGroup(project.obj(i))) claimRowIDs(project.obj(i));
    }
    for (int i = 0; i < project.objCount(); ++i) {
        TDataObj* group = project.obj(i);
        if (!isInputGroup(group)) continue;
        appendState(group, s->fText);
        s->fGroups.emplace_back(group->defID(), group->createCopy());
    }
    return s;
}

} // namespace

// Passes the triggers that reach the project root to the recorder.
class TProjectUndo::TWatch : public TBaseUILink {
public:
    explicit TWatch(TProjectUndo* owner) : fOwner(owner) {}
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj*) override {
        fOwner->noticeTrigger(triggered, flags);
        return true;
    }
    void afterLinkChange() override {}

private:
    TProjectUndo* fOwner;
};

// One recorded step: the inputs before and after it. The first redo (QUndoStack::push) finds the
// project already in the after state.
class TProjectUndo::TStep : public QUndoCommand {
public:
    TStep(TProjectUndo* owner, const QString& text, std::shared_ptr<const TInputSnapshot> before,
          std::shared_ptr<const TInputSnapshot> after, const void* field, int burst)
        : QUndoCommand(text), fOwner(owner), fBefore(std::move(before)), fAfter(std::move(after)),
          fField(field), fBurst(burst) {}
    void undo() override { fOwner->restore(fBefore); }
    void redo() override {
        if (fDone) fOwner->restore(fAfter);
        fDone = true;
    }
    int id() const override { return fField ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* o = static_cast<const TStep*>(other);
        if (o->fField != fField || o->fBurst != fBurst || o->fOwner != fOwner) return false;
        fAfter = o->fAfter;
        return true;
    }

private:
    TProjectUndo* fOwner;
    std::shared_ptr<const TInputSnapshot> fBefore;
    std::shared_ptr<const TInputSnapshot> fAfter;
    const void* fField;
    int fBurst;
    bool fDone = false;
};

// A step that is taken back and done again by functions of its own. The first redo
// (QUndoStack::push) finds it done.
class TProjectUndo::TReversibleStep : public QUndoCommand {
public:
    TReversibleStep(TProjectUndo* owner, const QString& text, std::function<void()> undo,
                    std::function<void()> redo)
        : QUndoCommand(text), fOwner(owner), fUndo(std::move(undo)), fRedo(std::move(redo)) {}
    void undo() override { fOwner->runUnrecorded(fUndo); }
    void redo() override {
        if (fDone) fOwner->runUnrecorded(fRedo);
        fDone = true;
    }

private:
    TProjectUndo* fOwner;
    std::function<void()> fUndo;
    std::function<void()> fRedo;
    bool fDone = false;
};

TProjectUndo::TProjectUndo()
    : fStack(std::make_unique<QUndoStack>()), fWatch(std::make_unique<TWatch>(this)) {
    fStack->setUndoLimit(kUndoLimit);
    connect(fStack.get(), &QUndoStack::indexChanged, this, &TProjectUndo::stateChanged);
    connect(fStack.get(), &QUndoStack::cleanChanged, this, &TProjectUndo::stateChanged);
    // Moving to another field ends a typing burst.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this] { endBurst(); });
}

TProjectUndo::~TProjectUndo() {
    fWatch->setLinkedObj(nullptr);
    fStack->clear();
}

void TProjectUndo::setProject(TProject* project) {
    fWatch->setLinkedObj(nullptr);
    fPending = false;
    fPendingText.clear();
    fPendingField = nullptr;
    fPendingRank = 0;
    ++fBurst;
    fStack->clear();
    fProject = project;
    fBaseline = project ? takeSnapshot(*project) : nullptr;
    if (project) fWatch->setLinkedObj(project);
    emit stateChanged();
}

void TProjectUndo::followProject(TProject* project) {
    if (project == fProject) return;
    fWatch->setLinkedObj(nullptr);
    fPending = false;
    ++fBurst;
    fProject = project;
    fBaseline = project ? takeSnapshot(*project) : nullptr;
    if (project) fWatch->setLinkedObj(project);
    emit stateChanged();
}

bool TProjectUndo::canUndo() const {
    return fStack->canUndo();
}

bool TProjectUndo::canRedo() const {
    return fStack->canRedo();
}

QString TProjectUndo::undoText() const {
    return fStack->undoText();
}

QString TProjectUndo::redoText() const {
    return fStack->redoText();
}

bool TProjectUndo::undo() {
    flushPending();
    if (!fStack->canUndo()) return false;
    ++fBurst;
    fStack->undo();
    return true;
}

bool TProjectUndo::redo() {
    flushPending();
    if (!fStack->canRedo()) return false;
    ++fBurst;
    fStack->redo();
    return true;
}

void TProjectUndo::endBurst() {
    flushPending();
    ++fBurst;
}

void TProjectUndo::noticeTrigger(TAbstractRootObj* node, int32_t flags) {
    if (fRestoring || !fProject) return;
    TDataObj* group = inputGroupOf(node);
    if (!group) return;
    // The kind of change names the step: rows added or deleted, a sort, else a value.
    int rank = 0;
    QString text;
    const void* field = nullptr;
    if (flags & (trgObjLeaving | trgNodeDeleted)) {
        rank = 4;
        text = tl(kDeleteRow);
    } else if (flags & trgObjAdded) {
        rank = 3;
        text = tl(kAddRow);
    } else if (flags & trgObjMoved) {
        rank = 2;
        text = tl(kSortRows);
    } else if ((flags & trgValueChanged) && node->nodeKind() == nkValue) {
        rank = 1;
        auto* value = static_cast<TAbstractDataValue*>(node);
        text = tl(kChangeValue).arg(value->DisplayName().trimmed());
        field = value;
    } else {
        return;
    }
    if (!fPending) {
        fPendingText = text;
        fPendingField = field;
        fPendingRank = rank;
    } else if (rank > fPendingRank) {
        // Rows added or deleted name the step over the values they change.
        fPendingText = text;
        fPendingRank = rank;
    }
    // Values derived from the field typed in belong to its step; rows never make a typing burst.
    if (rank > 1) fPendingField = nullptr;
    fPending = true;
    if (fOperationLevel > 0 || fScheduled) return;
    fScheduled = true;
    QTimer::singleShot(0, this, [this] {
        fScheduled = false;
        flushPending();
    });
}

void TProjectUndo::flushPending() {
    if (!fPending || !fProject || fOperationLevel > 0) return;
    fPending = false;
    std::shared_ptr<const TInputSnapshot> now = takeSnapshot(*fProject);
    if (fBaseline && now->fText == fBaseline->fText) return;
    auto* step = new TStep(this, fPendingText.isEmpty() ? tl(kChangeInputs) : fPendingText, fBaseline, now,
                           fPendingField, fBurst);
    fBaseline = std::move(now);
    if (!fPendingField) ++fBurst; // rows and whole operations never merge
    fStack->push(step);
    emit stateChanged();
}

void TProjectUndo::recordOperation(const QString& text, const std::function<void()>& f) {
    flushPending();
    ++fOperationLevel;
    try {
        f();
    } catch (...) {
        --fOperationLevel;
        fPending = true;
        fPendingText = text;
        fPendingField = nullptr;
        flushPending();
        throw;
    }
    --fOperationLevel;
    if (fOperationLevel > 0) return;
    // Recorded even when no trigger passed: whatever differs from the last state is the operation's.
    fPending = true;
    fPendingText = text;
    fPendingField = nullptr;
    flushPending();
}

void TProjectUndo::recordReversible(const QString& text, const std::function<void()>& doNow,
                                    std::function<void()> undo, std::function<void()> redo) {
    flushPending();
    runUnrecorded(doNow);
    ++fBurst; // nothing merges with it
    fStack->push(new TReversibleStep(this, text, std::move(undo), std::move(redo)));
    emit stateChanged();
}

void TProjectUndo::runUnrecorded(const std::function<void()>& f) {
    const bool wasRestoring = std::exchange(fRestoring, true);
    try {
        f();
    } catch (...) {
        fRestoring = wasRestoring;
        throw;
    }
    fRestoring = wasRestoring;
    fPending = false;
    if (fProject) fBaseline = takeSnapshot(*fProject);
}

void TProjectUndo::restore(const std::shared_ptr<const TInputSnapshot>& state) {
    if (!fProject || !state) return;
    fRestoring = true;
    try {
        withRecalcSuspended(fProject, [&] {
            for (const auto& [defID, copy] : state->fGroups)
                if (TDataObj* group = fProject->getSubObjWithDefID(defID))
                    group->copyChangesFrom(copy.get(), false, true, false);
            // Changes written while synchronising are no edits: the calculation is asked for here.
            fProject->markRecalcNeeded(nullptr);
        });
    } catch (...) {
        fRestoring = false;
        throw;
    }
    fRestoring = false;
    fPending = false;
    fBaseline = state;
}

} // namespace fmx
