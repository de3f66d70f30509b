// Fuzz target for price files: the input (UTF-8) is read as a price file. A file that reads is
// applied to a shipped template (FMX_FUZZ_TEMPLATE, default "UK project template"), which is put
// back afterwards; reading already checked every figure against a fresh project, so applying it
// must not be refused. Refusals are TBaseDataError with a message naming the file.
//
// Findings besides crashes, sanitizer reports and hangs: a refusal without a message or one that
// does not name the file, a file that reads but carries a figure that is not a finite number or no
// date, a required price it lacks, and a file whose figures the project refuses.
#include "fuzz_app.h"

#include "price_files.h"
#include "value_paths.h"

#include "errors.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace fmx;
using namespace fmxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_price_file");
    // Never destroyed: the registry of definitions goes first when the process ends.
    static TFuzzProject& keeper = *new TFuzzProject(fuzzTemplate());
    if (size > 16384) return 0;
    const QString file = QStringLiteral("fuzz prices.csv");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    TPriceFile prices;
    try {
        prices = parsePriceFile(text, file);
    } catch (const TBaseDataError& e) {
        if (e.text().trimmed().isEmpty()) finding(QStringLiteral("a price file refused without a reason"));
        if (!e.text().contains(file))
            finding(QStringLiteral("the refusal \"%1\" names no file").arg(e.text()));
        resetLogging();
        return 0;
    }

    for (const TPriceRow& row : prices.fRows) {
        if (!std::isfinite(row.fValue))
            finding(QStringLiteral("the price of %1 reads as %2").arg(row.fPath).arg(row.fValue));
        if (!row.fDate.isValid()) finding(QStringLiteral("the price of %1 has no date").arg(row.fPath));
    }
    for (const QString& path : requiredPricePaths())
        if (!prices.price(path)) finding(QStringLiteral("a price file without %1 reads").arg(path));
    if (!prices.fDate.isValid()) finding(QStringLiteral("a price file without a date reads"));

    try {
        applyPriceFile(keeper.project(), prices);
    } catch (const TBaseDataError& e) {
        finding(QStringLiteral("a price file that reads is refused by the project: %1").arg(e.text()));
    }
    // The figures stored are those of the file.
    for (const TPriceRow& row : prices.fRows) {
        if (row.fPath.startsWith(QStringLiteral("PriceFile."))) continue;
        try {
            const double stored = findValueByPath(&keeper.project(), row.fPath)->getAsFloat();
            if (std::abs(stored - row.fValue) > 1e-9 * std::max(1.0, std::abs(row.fValue)))
                finding(QStringLiteral("%1 = %2 is stored as %3").arg(row.fPath).arg(row.fValue).arg(stored));
        } catch (const TBaseDataError&) {
            finding(QStringLiteral("the price path %1 names no value").arg(row.fPath));
        }
    }
    keeper.restore();
    resetLogging();
    return 0;
}
