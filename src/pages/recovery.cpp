#include "recovery.h"

#include "project_session.h"

#include "file_lock.h"
#include "project_files.h"
#include "recovery_copy.h"
#include "value_paths.h"

#include "datalinks.h"

#include "dmerrors.h"
#include "errors.h"
#include "globals.h"
#include "log.h"
#include "messages.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

namespace fmx {

namespace {

const QString kOffer = tlLater("A recovery copy of the project \"%1\" from %2 was found (its file: "
                               "%3).\n\nYes restores it as an unsaved "
                               "project, No discards it, Cancel keeps it for the next start.");
const QString kNoFile = tlLater("not saved in a file yet");
const QString kDamaged =
    tlLater("The recovery copy \"%1\" is damaged and cannot be restored: %2\n\nIt is left where it is.");

// A name for this run's copy that no other run uses: process, time and a counter.
QString newCopyName() {
    static int counter = 0;
    return QStringLiteral("%1-%2-%3")
               .arg(QCoreApplication::applicationPid())
               .arg(QDateTime::currentMSecsSinceEpoch())
               .arg(++counter) +
           kRecoveryExt;
}

// Writes bytes whole; false with why.
bool writeWhole(const QString& file, const QByteArray& bytes, QString* why) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (why) *why = out.errorString();
        return false;
    }
    // A short write (a full disk) can pass as success: the size of the temporary file tells.
    if (out.write(bytes) != bytes.size() || !out.flush() || out.size() != bytes.size()) {
        if (why) *why = out.errorString();
        out.cancelWriting();
        out.commit();
        return false;
    }
    if (!out.commit()) {
        if (why) *why = out.errorString();
        return false;
    }
    return true;
}

} // namespace

QString recoveryDir() {
    return gDirs().fDataDir + QStringLiteral("/Recovery");
}

// ---------------------------------------------------------------- the writer

TRecoveryWriter::TRecoveryWriter(TpsProjC& owner) : fOwner(owner) {
    fTimer.setInterval(kIntervalMs);
    connect(&fTimer, &QTimer::timeout, this, &TRecoveryWriter::update);
    fTimer.start();
}

TRecoveryWriter::~TRecoveryWriter() {
    remove();
}

void TRecoveryWriter::remove() {
    if (!fFile.isEmpty()) QFile::remove(fFile);
    fLock.reset();
    fFile.clear();
    fLastSum.clear();
}

void TRecoveryWriter::update() {
    TProject* project = fOwner.currProject();
    // A text typed into a field or grid cell and not left yet counts as a change: the copy holds it,
    // as a save would.
    TRecoveryCopy copy;
    TAbstractDataValue* pendingValue = nullptr;
    if (project && focusedPendingText(pendingValue, copy.fPendingText) && pendingValue->isPartOf(project))
        copy.fPendingPath = valuePathOf(project, pendingValue);
    if (!project || (!fOwner.hasUnsavedChanges() && copy.fPendingPath.isEmpty())) {
        remove();
        return;
    }
    try {
        copy.fProjectXml = project->getSavedXML();
    } catch (const std::exception& e) {
        logInfo(lmk_logError, QStringLiteral("No recovery copy: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    const QByteArray projectSum =
        recoveryChecksum(copy.fProjectXml + copy.fPendingPath.toUtf8() + '\0' + copy.fPendingText.toUtf8());
    if (projectSum == fLastSum) return;
    if (fFile.isEmpty()) {
        const QString dir = recoveryDir();
        if (!QDir().mkpath(dir)) {
            logInfo(lmk_logError,
                    QStringLiteral("No recovery copy: the folder \"%1\" cannot be made").arg(dir));
            return;
        }
        fFile = QDir(dir).filePath(newCopyName());
        fLock = TFileLock::acquire(fFile);
    }
    copy.fName = fOwner.projectDisplayName();
    copy.fOriginal = project->useFileName();
    copy.fOriginalSum = fOwner.fileSum();
    copy.fSaved = QDateTime::currentDateTimeUtc();
    QString why;
    if (!writeWhole(fFile, recoveryCopyText(copy), &why)) {
        logInfo(lmk_logError,
                QStringLiteral("The recovery copy \"%1\" cannot be written: %2").arg(fFile, why));
        return;
    }
    fLastSum = projectSum;
}

// ---------------------------------------------------------------- the offer

namespace {

struct TFound {
    QString fFile;
    std::unique_ptr<TFileLock> fLock; // held while it is offered
    QDateTime fTime;
};

void reportDamaged(const QString& file, const QString& why) {
    MsgError(tl(kDamaged).arg(QDir::toNativeSeparators(file), why));
}

// The project of a sound copy, loaded with the usual checks; nullptr after the message otherwise.
std::unique_ptr<TProject> loadCopy(const TRecoveryCopy& copy) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("recovered");
    QString why;
    if (!dir.isValid() || !writeWhole(dir.filePath(name + kBaseXmlExt), copy.fProjectXml, &why)) {
        MsgError(why.isEmpty() ? dir.errorString() : why);
        return nullptr;
    }
    return loadProject(dir.path(), name);
}

} // namespace

bool offerRecovery(TpsProjC& projects) {
    const QDir dir(recoveryDir());
    std::vector<TFound> found;
    const QFileInfoList files =
        dir.entryInfoList({QLatin1Char('*') + kRecoveryExt}, QDir::Files | QDir::Hidden, QDir::Name);
    const QString own = projects.recovery() ? projects.recovery()->copyFile() : QString();
    for (const QFileInfo& f : files) {
        if (!own.isEmpty() && sameFile(f.absoluteFilePath(), own)) continue;
        // The copy of a program that runs is its own business.
        std::unique_ptr<TFileLock> lock = TFileLock::acquire(f.absoluteFilePath());
        if (!lock) continue;
        found.push_back({f.absoluteFilePath(), std::move(lock), f.lastModified()});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const TFound& a, const TFound& b) { return a.fTime > b.fTime; });
    for (TFound& f : found) {
        QFile in(f.fFile);
        TRecoveryCopy copy;
        try {
            if (!in.open(QIODevice::ReadOnly))
                throw TBaseDataError(tdek_InvalidFormat, recoveryUnreadableText());
            copy = readRecoveryCopy(in.readAll());
        } catch (const TBaseDataError& e) {
            reportDamaged(f.fFile, e.text());
            continue;
        }
        in.close();
        const QString when = QLocale().toString(copy.fSaved.toLocalTime(), QLocale::ShortFormat);
        const QString original =
            copy.fOriginal.isEmpty() ? tl(kNoFile) : QDir::toNativeSeparators(copy.fOriginal + kBaseXmlExt);
        const int answer = ShowYesNoMessageBoxEx(tl(kOffer).arg(copy.fName, when, original), QString(),
                                                 MB_ICONQUESTION, true);
        if (answer == idNo) {
            QFile::remove(f.fFile);
            continue;
        }
        if (answer != idYes) continue; // later
        std::unique_ptr<TProject> project = loadCopy(copy);
        if (!project) {
            reportDamaged(f.fFile, recoveryNotLoadedText());
            continue;
        }
        projects.adoptRecovered(std::move(project), copy.fOriginal, copy.fOriginalSum);
        // The edit the user was typing goes in as if the field had been left.
        if (TProject* restored = projects.currProject()) {
            const QString refused = applyPendingEdit(*restored, copy);
            if (!refused.isEmpty()) MsgError(refused);
        }
        // The restored project has its own copy now; the old one goes.
        if (projects.recovery()) projects.recovery()->update();
        QFile::remove(f.fFile);
        return true;
    }
    return false;
}

} // namespace fmx
