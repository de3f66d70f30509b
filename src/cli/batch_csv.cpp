#include "batch_csv.h"

#include <QFileDevice>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace fmx::cli {

TCsvReader::TCsvReader(QIODevice& device) : fDevice(device) {}

bool TCsvReader::readLine(QString& line, QString& error) {
    // Only an empty read is the end (a blank line still has its line end): a pipe (--in <(zcat ...))
    // looks at its end whenever the writer is behind, and reading waits for it.
    QByteArray bytes = fDevice.readLine();
    if (bytes.isEmpty()) {
        const auto* file = qobject_cast<const QFileDevice*>(&fDevice);
        if (file && file->error() != QFileDevice::NoError)
            error = QStringLiteral("cannot read line %1: %2").arg(fLine + 1).arg(file->errorString());
        return false;
    }
    ++fLine;
    if (fFirst) {
        fFirst = false;
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    }
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    line = decoder(bytes);
    if (decoder.hasError()) {
        error = QStringLiteral("line %1 is not UTF-8 text; save the table as \"CSV UTF-8\"").arg(fLine);
        return false;
    }
    return true;
}

bool TCsvReader::readRecord(QStringList& fields, qint64& line, QString& error) {
    error.clear();
    QString text;
    if (!readLine(text, error)) return false;
    return parseRecord(text, fields, line, error);
}

bool TCsvReader::parseRecord(QString text, QStringList& fields, qint64& line, QString& error) {
    fields.clear();
    line = fLine;
    const QChar sep = fDialect.separator;
    const QChar quote = QLatin1Char('"');
    QString field;
    bool inQuotes = false;
    for (;;) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (inQuotes) {
                if (c != quote) {
                    field += c;
                } else if (i + 1 < text.size() && text[i + 1] == quote) {
                    field += quote;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == sep) {
                fields << field;
                field.clear();
            } else if (c == quote && field.trimmed().isEmpty()) {
                // A quote opens a quoted field only at its start (blanks before it are dropped);
                // elsewhere it is an ordinary character, as spreadsheets read it.
                field.clear();
                inQuotes = true;
            } else {
                field += c;
            }
        }
        if (!inQuotes) break;
        // A line break inside quotes belongs to the field.
        QString more;
        if (!readLine(more, error)) {
            if (error.isEmpty())
                error = QStringLiteral("the quoted field that starts on line %1 is never closed").arg(line);
            return false;
        }
        field += QLatin1Char('\n');
        text = more;
    }
    fields << field;
    return true;
}

bool TCsvReader::readHeader(QStringList& header, QString& error) {
    QString first;
    if (!readLine(first, error)) {
        if (error.isEmpty()) error = QStringLiteral("the file is empty");
        return false;
    }
    // The separator is picked on the first line: count both outside quotes.
    qsizetype commas = 0, semicolons = 0;
    bool inQuotes = false;
    for (const QChar c : std::as_const(first)) {
        if (c == QLatin1Char('"')) inQuotes = !inQuotes;
        if (inQuotes) continue;
        if (c == QLatin1Char(',')) ++commas;
        if (c == QLatin1Char(';')) ++semicolons;
    }
    fDialect.separator = semicolons > commas ? QLatin1Char(';') : QLatin1Char(',');
    qint64 line = 0;
    if (!parseRecord(first, header, line, error)) return false;
    for (QString& h : header)
        h = h.trimmed();
    return true;
}

bool TCsvReader::next(QStringList& fields, qint64& line, QString& error) {
    return readRecord(fields, line, error);
}

bool isBlankRecord(const QStringList& fields) {
    for (const QString& f : fields)
        if (!f.trimmed().isEmpty()) return false;
    return true;
}

std::optional<double> parseCsvNumber(const QString& text, const TCsvDialect& dialect) {
    static const QRegularExpression pointNumber(
        QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    static const QRegularExpression commaNumber(
        QStringLiteral(R"(^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?$)"));
    QString t = text.trimmed();
    if (!(dialect.decimalComma() ? commaNumber : pointNumber).match(t).hasMatch()) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString csvLine(const QStringList& fields, const TCsvDialect& dialect) {
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) out += dialect.separator;
        const QString& f = fields[i];
        const bool quote = f.contains(dialect.separator) || f.contains(QLatin1Char('"')) ||
                           f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')) ||
                           (!f.isEmpty() && (f.front().isSpace() || f.back().isSpace()));
        if (!quote) {
            out += f;
            continue;
        }
        QString escaped = f;
        escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    out += QLatin1Char('\n');
    return out;
}

} // namespace fmx::cli
