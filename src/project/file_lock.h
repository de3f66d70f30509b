// One writer per file: while a program has a project or rule file open for editing it holds a lock
// file for it, which names the process and its computer. A second program that opens the same file
// sees who holds it and can open it read-only instead. The lock of a program that ended without
// releasing it (a crash, a power cut) is stale and is taken over.
//
// The lock file lies beside the file (".<file name>.lock", hidden); where that folder cannot be
// written (a read-only share, an installation folder) it lies in the user's runtime folder, named
// after the file's full path.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace fmx {

class TFileLock {
public:
    // Who holds a lock.
    struct THolder {
        qint64 fPid = 0;
        QString fHost;
        QString fProgram;
        // The holder is this very program (another of its page sets, say): no other writer.
        bool isThisProgram() const;
    };

    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // The lock of file (the path of the file itself, which need not exist yet), or nullptr when a
    // running program holds it; holder (optional) then says which. A stale lock is taken over. When no
    // lock file can be made anywhere the file cannot be guarded, and a lock without a lock file is
    // returned (the file is not refused for it).
    static std::unique_ptr<TFileLock> acquire(const QString& file, THolder* holder = nullptr);

    // The file this lock guards (absolute path) and its lock file (empty when it has none).
    const QString& file() const { return fFile; }
    QString lockFileName() const;

private:
    TFileLock(QString file, std::unique_ptr<QLockFile> lock);
    QString fFile;
    std::unique_ptr<QLockFile> fLock;
};

// The SHA-256 of a file's content (hexadecimal), or empty when it cannot be read: tells whether a
// file changed on disk since it was loaded or saved.
QByteArray fileChecksum(const QString& file);

// Both paths name the same file (after making them absolute and resolving links where they exist).
bool sameFile(const QString& a, const QString& b);

} // namespace fmx
