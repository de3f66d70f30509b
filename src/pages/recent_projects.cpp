#include "recent_projects.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace fmx {

namespace {

const QString kKey = QStringLiteral("RecentProjects");

QSettings settings() {
    return QSettings(QStringLiteral("Morvane Software"), QStringLiteral("Fermalux"));
}

// One spelling per file: absolute and clean, through symbolic links where the file exists.
QString normalised(const QString& file) {
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void store(const QStringList& list) {
    QSettings s = settings();
    s.setValue(kKey, list);
    s.sync();
}

} // namespace

QStringList withRecentFirst(const QStringList& list, const QString& file) {
    const QString mine = normalised(file);
    QStringList result{mine};
    for (const QString& f : list)
        if (result.size() < kRecentProjectsMax && normalised(f) != mine) result << f;
    return result;
}

QStringList recentProjects() {
    QStringList result;
    for (const QString& f : settings().value(kKey).toStringList())
        if (!f.trimmed().isEmpty() && !result.contains(f) && result.size() < kRecentProjectsMax) result << f;
    return result;
}

void addRecentProject(const QString& file) {
    if (file.trimmed().isEmpty()) return;
    store(withRecentFirst(recentProjects(), file));
}

void removeRecentProject(const QString& file) {
    QStringList list = recentProjects();
    const QString mine = normalised(file);
    list.removeIf([&](const QString& f) { return f == file || normalised(f) == mine; });
    store(list);
}

} // namespace fmx
