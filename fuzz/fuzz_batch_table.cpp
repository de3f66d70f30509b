// Fuzz target for the batch table: the input is read as a batch input table (comma or semicolon,
// quotes, byte-order mark), its header checked, and its first rows calculated in this process as a
// batch worker does (templates and files as named by the row; files relative to an empty folder).
//
// Findings besides crashes, sanitizer reports and hangs: a record that does not read back as the
// same fields once written as a line, a row that fails without a message or with a message of more
// than one line, a row that is ok with cells missing, and a number cell of an ok row that is not a
// finite number.
#include "fuzz_app.h"

#include "batch.h"
#include "batch_csv.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstdint>

using namespace fmx;
using namespace fmx::cli;
using namespace fmxfuzz;

namespace {

// The fields as a line of the dialect must read back as the same fields.
void checkRoundTrip(const QStringList& fields, const TCsvDialect& dialect) {
    // A carriage return before a line end is taken as part of that line end on reading, a byte-order
    // mark opening a line is dropped as the file's own, and a NUL character is no text a table holds:
    // fields with any of these are not written back.
    for (const QString& f : fields)
        if (f.contains(QLatin1Char('\r')) || f.contains(QChar(u'\0')) || f.contains(QChar(0xFEFF))) return;
    // A header of the dialect's separator first: the first record read decides the separator.
    QByteArray bytes =
        (QStringLiteral("a") + dialect.separator + QStringLiteral("b\n") + csvLine(fields, dialect)).toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TCsvReader reader(buffer);
    QStringList header, again;
    qint64 line = 0;
    QString error;
    if (!reader.readHeader(header, error) || !(reader.dialect() == dialect))
        finding(QStringLiteral("a written header does not read back: %1").arg(error));
    if (!reader.next(again, line, error))
        finding(QStringLiteral("a written line does not read back: %1").arg(error));
    if (again != fields)
        finding(QStringLiteral("[%1] reads back as [%2]")
                    .arg(fields.join(QLatin1Char('|')), again.join(QLatin1Char('|'))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzApp("fuzz_batch_table");
    // Never destroyed: the registry of definitions goes first when the process ends.
    static TFuzzProject& keeper = *new TFuzzProject(fuzzTemplate());
    static const TBatchOptions options = [] {
        TBatchOptions o;
        o.fJobs = 1;
        return o;
    }();
    static const std::vector<TBatchColumn> columns = batchColumns(keeper.project(), options);
    if (size > 8192) return 0;

    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TCsvReader reader(buffer);
    TBatchHeader header;
    QString error;
    if (!reader.readHeader(header.names, error)) {
        if (error.isEmpty()) finding(QStringLiteral("a header refused without a reason"));
        resetLogging();
        return 0;
    }
    header.dialect = reader.dialect();
    header.baseDir = QDir::tempPath() + QStringLiteral("/fmx_fuzz_batch_table_empty");
    checkRoundTrip(header.names, header.dialect);
    const bool usable = checkBatchHeader(header).isEmpty();

    QStringList fields;
    qint64 line = 0;
    int calculated = 0;
    for (int records = 0; records < 16 && reader.next(fields, line, error); ++records) {
        checkRoundTrip(fields, header.dialect);
        for (const QString& cell : fields)
            if (const auto number = parseCsvNumber(cell, header.dialect); number && !std::isfinite(*number))
                finding(QStringLiteral("the cell \"%1\" reads as %2").arg(cell).arg(*number));
        if (!usable || isBlankRecord(fields) || calculated == 2) continue;
        // As the table reader hands rows on: as many fields as the header has.
        fields = fields.mid(0, header.names.size());
        while (fields.size() < header.names.size())
            fields << QString();
        ++calculated;
        const TBatchRowResult result = computeBatchRow(header, fields, columns, options);
        if (!result.ok) {
            if (result.message.trimmed().isEmpty()) finding(QStringLiteral("a row failed without a message"));
            if (result.message.contains(QLatin1Char('\n')))
                finding(QStringLiteral("the message \"%1\" has more than one line").arg(result.message));
            continue;
        }
        if (result.cells.size() != qsizetype(columns.size()))
            finding(QStringLiteral("an ok row has %1 cells for %2 columns")
                        .arg(result.cells.size())
                        .arg(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].number || result.cells[qsizetype(i)].isEmpty()) continue;
            bool ok = false;
            const double v = result.cells[qsizetype(i)].toDouble(&ok);
            if (!ok || !std::isfinite(v))
                finding(QStringLiteral("%1 is \"%2\" in an ok row")
                            .arg(columns[i].name, result.cells[qsizetype(i)]));
        }
    }
    if (!keeper.probablyUnchanged())
        finding(QStringLiteral("a batch row changed %1").arg(keeper.firstChange()));
    resetLogging();
    return 0;
}
