// Fuzz target for the plausibility table: the input (UTF-8) is read as a ranges table; a table that
// reads checks a calculated shipped template (FMX_FUZZ_TEMPLATE, default "UK project template").
// Refusals are TBaseDataError with a message naming the file.
//
// Findings besides crashes, sanitizer reports and hangs: a refusal without a message or one that
// does not name the file, a row that reads with a range that is not one (low above high, from not
// below to, a bound that is not a number), a finding whose figure lies inside its range or has no
// sentence, and checks that change the project.
#include "fuzz_app.h"

#include "plausibility.h"

#include "errors.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>

using namespace fmx;
using namespace fmxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_plausibility");
    // Never destroyed: the registry of definitions goes first when the process ends.
    static TFuzzProject& keeper = *new TFuzzProject(fuzzTemplate());
    if (size > 16384) return 0;
    const QString file = QStringLiteral("fuzz-ranges.csv");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    TRangeTable table;
    try {
        table = parseRangeTable(text, file);
    } catch (const TBaseDataError& e) {
        if (e.text().trimmed().isEmpty()) finding(QStringLiteral("a ranges table refused without a reason"));
        if (!e.text().contains(file))
            finding(QStringLiteral("the refusal \"%1\" names no file").arg(e.text()));
        resetLogging();
        return 0;
    }
    for (const TRangeRow& r : table.rows) {
        if (std::isnan(r.low) || std::isnan(r.high) || !(r.low <= r.high))
            finding(
                QStringLiteral("line %1 reads with the range %2 to %3").arg(r.line).arg(r.low).arg(r.high));
        if (std::isnan(r.from) || std::isnan(r.to) || !(r.from < r.to))
            finding(QStringLiteral("line %1 reads with the band %2 to %3").arg(r.line).arg(r.from).arg(r.to));
        if (r.quantity.isEmpty() || r.source.trimmed().isEmpty() || r.date.trimmed().isEmpty())
            finding(QStringLiteral("line %1 reads without quantity, source or date").arg(r.line));
    }

    const std::vector<TFinding> findings = checkProject(keeper.project(), table);
    for (const TFinding& f : findings) {
        if (f.text.trimmed().isEmpty())
            finding(QStringLiteral("a finding on %1 without a sentence").arg(f.quantity));
        if (f.kind == QLatin1String("plausibility") && f.value >= f.low && f.value <= f.high)
            finding(QStringLiteral("%1 = %2 is found outside %3 to %4")
                        .arg(f.quantity)
                        .arg(f.value)
                        .arg(f.low)
                        .arg(f.high));
    }
    if (!keeper.probablyUnchanged())
        finding(QStringLiteral("the checks changed %1").arg(keeper.firstChange()));
    resetLogging();
    return 0;
}
