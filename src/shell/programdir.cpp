#include "programdir.h"

#include <QDir>
#include <QFileInfo>

namespace fmx {

QString findProgramDir(const QString& executableDir) {
    const QString installed = QDir::cleanPath(executableDir + QStringLiteral("/../share/fermalux"));
    const QString dir = QFileInfo(installed).isDir() ? installed : QDir::cleanPath(executableDir);
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace fmx
