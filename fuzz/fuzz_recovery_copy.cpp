// Fuzz target for recovery copies: the input is read as a recovery copy; a sound copy is written
// again and must read back as the same copy, and its project is loaded as the offer at start loads
// it (from a file in a temporary folder, with the usual checks and calculation) and its pending edit
// typed in. A damaged copy is
// TBaseDataError with its reason; a project that cannot be loaded gives a message and no project.
//
// Findings besides crashes, sanitizer reports and hangs: a damaged copy without a reason, a copy
// that changes when written and read again, a project refused without a message, and a loaded,
// calculated project with an output that is not a finite number.
#include "fuzz_app.h"

#include "recovery_copy.h"

#include "errors.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <cstdint>

using namespace fmx;
using namespace fmxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_recovery_copy");
    static const QString dir = QDir::tempPath() + QStringLiteral("/fmx_fuzz_recovery_copy_%1").arg(getpid());
    static const bool made = QDir().mkpath(dir);
    if (!made) finding(QStringLiteral("no folder %1").arg(dir));
    if (size > (1 << 20)) return 0;

    TRecoveryCopy copy;
    try {
        copy = readRecoveryCopy(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const TBaseDataError& e) {
        if (e.text().trimmed().isEmpty()) finding(QStringLiteral("a damaged copy without a reason"));
        resetLogging();
        return 0;
    }
    const TRecoveryCopy again = readRecoveryCopy(recoveryCopyText(copy)); // an error escapes: a finding
    if (again.fName != copy.fName || again.fOriginal != copy.fOriginal ||
        again.fOriginalSum != copy.fOriginalSum || again.fProjectXml != copy.fProjectXml ||
        again.fPendingPath != copy.fPendingPath ||
        (!copy.fPendingPath.isEmpty() && again.fPendingText != copy.fPendingText) ||
        (copy.fSaved.isValid() && again.fSaved != copy.fSaved.toUTC()))
        finding(QStringLiteral("a copy changes when written and read again"));

    const QString name = QStringLiteral("recovered");
    QSaveFile out(dir + QLatin1Char('/') + name + kBaseXmlExt);
    if (!out.open(QIODevice::WriteOnly) || out.write(copy.fProjectXml) != copy.fProjectXml.size() ||
        !out.commit())
        finding(QStringLiteral("the project text cannot be written to %1").arg(dir));
    const int messagesBefore = sink().fCount;
    std::unique_ptr<TProject> project = loadProject(dir, name);
    if (!project) {
        if (sink().fCount == messagesBefore) finding(QStringLiteral("a project refused without a message"));
    } else {
        // The pending edit goes in as typed text: refused with a reason, or taken.
        const QString refused = applyPendingEdit(*project, copy);
        if (!refused.isEmpty() && refused.trimmed().isEmpty())
            finding(QStringLiteral("a pending edit refused without a reason"));
    }
    if (project && !project->recalcNeeded()) {
        const QString bad = nonFiniteOutput(*project);
        if (!bad.isEmpty())
            finding(QStringLiteral("a restored project calculates %1 as not finite").arg(bad));
    }
    project.reset();
    resetLogging();
    return 0;
}
