#include "file_lock.h"

#include "log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace fmx {

namespace {

QString absolutePath(const QString& file) {
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString besideLockName(const QString& file) {
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

QString runtimeLockName(const QString& file) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QByteArray key = QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex();
    return dir + QStringLiteral("/fermalux-locks/") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

enum class TTry { Taken, Held, NoLockFile };

// Tries once; a lock whose process no longer runs on this computer is removed and taken.
TTry tryLock(QLockFile& lock, TFileLock::THolder* holder) {
    // Only a dead process makes a lock stale, however old it is: a project stays open for hours.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) return TTry::Taken;
    if (lock.error() != QLockFile::LockFailedError) return TTry::NoLockFile;
    if (holder) {
        qint64 pid = 0;
        QString host;
        QString program;
        lock.getLockInfo(&pid, &host, &program);
        *holder = {pid, host, program};
    }
    return TTry::Held;
}

} // namespace

bool TFileLock::THolder::isThisProgram() const {
    return fPid == QCoreApplication::applicationPid() &&
           (fHost.isEmpty() || fHost == QSysInfo::machineHostName());
}

TFileLock::TFileLock(QString file, std::unique_ptr<QLockFile> lock)
    : fFile(std::move(file)), fLock(std::move(lock)) {}

TFileLock::~TFileLock() {
    if (fLock) fLock->unlock();
}

QString TFileLock::lockFileName() const {
    return fLock ? fLock->fileName() : QString();
}

std::unique_ptr<TFileLock> TFileLock::acquire(const QString& file, THolder* holder) {
    const QString path = absolutePath(file);
    auto beside = std::make_unique<QLockFile>(besideLockName(path));
    switch (tryLock(*beside, holder)) {
    case TTry::Taken:
        return std::unique_ptr<TFileLock>(new TFileLock(path, std::move(beside)));
    case TTry::Held:
        return nullptr;
    case TTry::NoLockFile:
        break;
    }
    // The folder cannot be written: the user's runtime folder.
    const QString runtimeName = runtimeLockName(path);
    QDir().mkpath(QFileInfo(runtimeName).absolutePath());
    auto runtime = std::make_unique<QLockFile>(runtimeName);
    switch (tryLock(*runtime, holder)) {
    case TTry::Taken:
        return std::unique_ptr<TFileLock>(new TFileLock(path, std::move(runtime)));
    case TTry::Held:
        return nullptr;
    case TTry::NoLockFile:
        break;
    }
    logInfo(lmk_logWarning, QStringLiteral("No lock file can be made for \"%1\"").arg(path));
    return std::unique_ptr<TFileLock>(new TFileLock(path, nullptr));
}

QByteArray fileChecksum(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in)) return {};
    return hash.result().toHex();
}

bool sameFile(const QString& a, const QString& b) {
    return absolutePath(a) == absolutePath(b);
}

} // namespace fmx
