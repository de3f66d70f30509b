// Undo and redo of the edits of the current project.
//
// Every step holds the project's inputs (the input groups below the project, with their rows) as
// they were before and after it. A step is recorded once an edit has run its course: the changes
// that reach the project within one turn of the event loop (an edit, the values it derives, the
// calculation) form one step, and a step is only kept when the inputs really differ from the last
// recorded state. Undoing writes the earlier inputs back through the data model (rows that were
// added go, rows that were deleted come back with their IDs, order restored) and recalculates once,
// so values and outputs are those of before the step.
//
// Typing in one field writes each keystroke: the steps of one field that follow each other merge
// into one until the burst ends (the focus moves, another field or row changes, or endBurst).
//
// Operations that change the inputs in one go (loading prices, say) are wrapped in
// TProjectUndo::recordOperation(text, f): f's changes become a single step with that text. Operations
// on what the inputs do not hold (the variants, the current project itself when a variant is
// restored) are steps of their own that say how they are taken back and done again
// (recordReversible).
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QUndoStack;

namespace fmx {

class TProject;
class TAbstractRootObj;
struct TInputSnapshot;

class TProjectUndo : public QObject {
    Q_OBJECT
public:
    TProjectUndo();
    ~TProjectUndo() override;

    // Follows project (nullptr for none): the steps are cleared and its inputs become the start.
    void setProject(TProject* project);
    // Follows another project object that takes the current one's place within the steps (a variant
    // restored, or that taken back): the steps stay, its inputs become the last state.
    void followProject(TProject* project);
    TProject* project() const { return fProject; }

    QUndoStack* stack() const { return fStack.get(); }
    bool canUndo() const;
    bool canRedo() const;
    // The text of the step undo or redo would take back or do again (translated; empty without one).
    QString undoText() const;
    QString redoText() const;
    // Takes back (or does again) one step; records a pending edit first. False when there is none.
    bool undo();
    bool redo();

    // Records the changes since the last step now (they are otherwise recorded when control returns
    // to the event loop). Tests and the undo buttons call it.
    void flushPending();
    // Ends the typing burst: the next change of the same field is a step of its own.
    void endBurst();

    // Runs f and records what it changed as one step named text (nothing when it changed nothing).
    void recordOperation(const QString& text, const std::function<void()>& f);
    // Runs doNow and records a step named text that undo takes back and redo does again. An exception
    // of doNow records nothing. The changes of the inputs that the three make are part of the step.
    void recordReversible(const QString& text, const std::function<void()>& doNow, std::function<void()> undo,
                          std::function<void()> redo);

signals:
    // The steps or their texts changed (buttons, tooltips).
    void stateChanged();

private:
    class TWatch;
    class TStep;
    class TReversibleStep;
    friend class TWatch;
    friend class TStep;
    friend class TReversibleStep;

    void noticeTrigger(TAbstractRootObj* node, int32_t flags);
    void restore(const std::shared_ptr<const TInputSnapshot>& state);
    // Runs f as a step's own change: no edit is recorded from it, and the inputs after it are the
    // last state.
    void runUnrecorded(const std::function<void()>& f);

    TProject* fProject = nullptr;
    std::unique_ptr<QUndoStack> fStack;
    std::unique_ptr<TWatch> fWatch;
    std::shared_ptr<const TInputSnapshot> fBaseline;
    bool fRestoring = false;
    bool fPending = false;
    bool fScheduled = false;
    int fOperationLevel = 0;
    // What the pending changes were (the step's text) and the field of a value edit.
    QString fPendingText;
    const void* fPendingField = nullptr;
    int fPendingRank = 0;
    int fBurst = 0;
};

} // namespace fmx
