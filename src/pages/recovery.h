// Recovery copies: nothing of a user's afternoon is lost to a crash or a power cut.
//
// While the current project has unsaved changes, a copy of it is written every two minutes and on
// every page change into the folder "Recovery" of the user's data folder (never over the project's
// own file). A save, or a project without changes, removes it; so does a clean exit. A copy is one
// file holding the project file's text with its name, its own file, the time and a checksum, written
// whole. Each running program holds a lock on its copy, so that another program started meanwhile
// does not offer it.
//
// At the next start each copy left behind is offered: restore it (it opens as an unsaved project
// under its own file name), discard it, or decide later (it is offered again at the next start). A
// copy that is damaged is reported and left in place; it is never loaded in part.
#pragma once

#include "recovery_copy.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace fmx {

class TFileLock;
class TpsProjC;

// <data folder>/Recovery.
QString recoveryDir();
// Keeps the recovery copy of one project set's current project.
class TRecoveryWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 2 * 60 * 1000;

    explicit TRecoveryWriter(TpsProjC& owner);
    // A clean end: the copy goes.
    ~TRecoveryWriter() override;

    // Writes the copy when the project has unsaved changes that differ from the last copy; removes it
    // when the project has none. A copy that cannot be written is logged (the next try comes at the
    // next page change or tick).
    void update();
    // Removes the copy (after a save, when the project is replaced on purpose, at a clean end).
    void remove();
    // The file of this program's copy (it exists only while there are unsaved changes).
    const QString& copyFile() const { return fFile; }

private:
    TpsProjC& fOwner;
    QTimer fTimer;
    QString fFile;
    std::unique_ptr<TFileLock> fLock;
    QByteArray fLastSum; // checksum of the project text last written
};

// The offer at start: every copy left by a program that no longer runs, newest first, is offered to
// restore, discard or keep for later. After a copy is restored the others stay for the next start.
// True when a copy was restored into projects.
bool offerRecovery(TpsProjC& projects);

} // namespace fmx
