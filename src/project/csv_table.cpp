#include "csv_table.h"

#include "errors.h"

#include <QDir>
#include <QFile>

namespace fmx {

namespace {

[[noreturn]] void csvError(const QString& file, int line, const QString& why) {
    throw TBaseDataError(
        (registerShellExceptions(), tdek_OngeldigeParameter),
        QStringLiteral("%1, line %2: %3").arg(QDir::toNativeSeparators(file)).arg(line).arg(why));
}

} // namespace

TCsvTable parseCsv(const QString& text, const QString& fileName) {
    TCsvTable table;
    table.fFile = fileName;
    int line = 1;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int startLine = line;
        // Comments and blank lines.
        if (text[i] == QLatin1Char('#') || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            ++i;
            ++line;
            continue;
        }
        QStringList cells;
        QString cell;
        bool endOfRecord = false;
        while (!endOfRecord) {
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                for (;;) {
                    if (i >= n) csvError(fileName, startLine, QStringLiteral("a quoted field is not closed"));
                    if (text[i] == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            cell += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == QLatin1Char('\n')) ++line;
                    cell += text[i++];
                }
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') &&
                    text[i] != QLatin1Char('\r'))
                    csvError(fileName, line, QStringLiteral("text follows a closing quote"));
            } else {
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') &&
                       text[i] != QLatin1Char('\r'))
                    cell += text[i++];
            }
            cells << cell;
            cell.clear();
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            if (i < n && text[i] == QLatin1Char('\r')) ++i;
            if (i < n && text[i] == QLatin1Char('\n')) ++i;
            ++line;
            endOfRecord = true;
        }
        if (table.fHeader.isEmpty()) {
            for (QString& h : cells)
                h = h.trimmed();
            table.fHeader = cells;
        } else {
            if (cells.size() > table.fHeader.size())
                csvError(fileName, startLine,
                         QStringLiteral("%1 fields, the header has %2")
                             .arg(cells.size())
                             .arg(table.fHeader.size()));
            table.fRows.emplace_back(startLine, cells);
        }
    }
    if (table.fHeader.isEmpty()) csvError(fileName, 1, QStringLiteral("the file has no header line"));
    return table;
}

TCsvTable readCsv(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw TBaseDataError(
            (registerShellExceptions(), tdek_OngeldigeParameter),
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file), f.errorString()));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return parseCsv(QString::fromUtf8(bytes), file);
}

} // namespace fmx
