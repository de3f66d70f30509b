// Fuzz target for the command-line edits: every line of the input (UTF-8) is one "--set" argument
// (Object.Value=text, list rows as List[n], nested objects, any text after the first "="), split
// and applied in order by the command-line tool's own functions, followed by the calculation, on a
// shipped template (FMX_FUZZ_TEMPLATE, default "UK project template") that is put back afterwards.
//
// Findings besides crashes, sanitizer reports and hangs: a refused edit without a message, a
// calculation that reports success with an output that is not a finite number, a failed one without
// a reason, and a refusal that does not name the path.
#include "fuzz_app.h"

#include "cli.h"
#include "project_calc.h"
#include "value_paths.h"

#include "errors.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstdint>

using namespace fmx;
using namespace fmxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_cli_set");
    // Never destroyed: the registry of definitions goes first when the process ends.
    static TFuzzProject& keeper = *new TFuzzProject(fuzzTemplate());
    if (size > 4096) return 0;
    TProject& project = keeper.project();

    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    std::vector<std::pair<QString, QString>> edits;
    for (const QString& line : lines) {
        if (edits.size() == 8) break;
        if (const auto edit = cli::splitSetArgument(line)) {
            if (edit->first.isEmpty() || edit->first != edit->first.trimmed())
                finding(QStringLiteral("\"%1\" splits into the path \"%2\"").arg(line, edit->first));
            edits.push_back(*edit);
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('='));
                   eq > 0 && !line.left(eq).trimmed().isEmpty()) {
            finding(QStringLiteral("\"%1\" is refused as an edit").arg(line));
        }
    }

    // The values the edits name, with their texts before.
    std::vector<std::pair<TAbstractDataValue*, QString>> named;
    for (const auto& edit : edits) {
        try {
            TAbstractDataValue* v = findValueByPath(&project, edit.first);
            named.emplace_back(v, v->getAsXML());
        } catch (const TBaseDataError&) {
        }
    }

    const QString refused = cli::applyEdits(project, edits);
    // The first refused edit ends the edits (those before it stay) and names its path.
    if (!refused.isEmpty() && std::none_of(edits.begin(), edits.end(), [&](const auto& edit) {
            return refused.contains(QLatin1Char('"') + edit.first + QLatin1Char('"'));
        }))
        finding(QStringLiteral("the refusal \"%1\" names no path").arg(refused));

    const bool edited = std::any_of(named.begin(), named.end(),
                                    [](const auto& n) { return n.first->getAsXML() != n.second; });
    if (!edited) {
        // Nothing was stored: the project is as loaded, and so is its calculation.
        if (!keeper.probablyUnchanged())
            finding(QStringLiteral("edits that stored nothing changed %1").arg(keeper.firstChange()));
        resetLogging();
        return 0;
    }

    // As the command-line tool does after the edits.
    QString why;
    if (calcWithReason(project, &why)) {
        const QString bad = nonFiniteOutput(project);
        if (!bad.isEmpty()) finding(QStringLiteral("the calculation succeeded with %1 not finite").arg(bad));
        if (project.recalcNeeded()) finding(QStringLiteral("the calculation succeeded but is still due"));
    } else if (why.isEmpty()) {
        finding(QStringLiteral("the calculation failed without a reason"));
    }
    keeper.restore();
    resetLogging();
    return 0;
}
