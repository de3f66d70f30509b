// The CSV files of the readable data (installation sources, plausibility ranges): UTF-8, comma-
// separated, RFC 4180 quoting, "#" comment lines, blank lines skipped, the first other line the header.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace fmx {

// One parsed CSV file: header and rows, each row with its line number for messages.
struct TCsvTable {
    QString fFile;
    QStringList fHeader;
    std::vector<std::pair<int, QStringList>> fRows;
};
// Reads a UTF-8 CSV file (a byte-order mark is skipped). Throws TBaseDataError naming the file and
// line for a malformed file, or the reason when it cannot be read.
TCsvTable readCsv(const QString& file);
// The same over a text; fileName names it in messages.
TCsvTable parseCsv(const QString& text, const QString& fileName);

} // namespace fmx
