// The CSV files of batch runs: a streaming reader that takes what spreadsheets write (comma or
// semicolon, UTF-8 with or without byte-order mark, quoted fields with separators, quotes and line
// breaks inside), the numbers of its cells, and the writing of one record as a line.
#pragma once

#include <QChar>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace fmx::cli {

// A file's separator and its decimal separator: a semicolon file is what a spreadsheet writes where
// the decimal separator is a comma, so it takes decimal commas (and points); a comma file only points.
struct TCsvDialect {
    QChar separator = QLatin1Char(',');
    bool decimalComma() const { return separator == QLatin1Char(';'); }
    bool operator==(const TCsvDialect&) const = default;
};

// Reads records one by one, so a file of any length needs the memory of one record.
class TCsvReader {
public:
    // device is open for reading and outlives the reader.
    explicit TCsvReader(QIODevice& device);

    // The first record; picks the separator from it (the one of ";" and "," that occurs more often
    // outside quotes; "," on a tie). False with the reason in error when the file is empty or
    // unreadable.
    bool readHeader(QStringList& header, QString& error);
    // The next record and the number of its first line (from 1). False at the end of the file, and
    // with the reason in error when the file cannot be read (error is empty at a clean end).
    bool next(QStringList& fields, qint64& line, QString& error);

    TCsvDialect dialect() const { return fDialect; }

private:
    // One physical line without its line end; false at the end of the file.
    bool readLine(QString& line, QString& error);
    bool readRecord(QStringList& fields, qint64& line, QString& error);
    // The record that starts with text (the line just read), reading on while a quote is open.
    bool parseRecord(QString text, QStringList& fields, qint64& line, QString& error);

    QIODevice& fDevice;
    TCsvDialect fDialect;
    qint64 fLine = 0;
    bool fFirst = true;
};

// True when every field is empty or blank (spreadsheets write such lines below the data).
bool isBlankRecord(const QStringList& fields);

// A cell as a number in the file's dialect: an optional sign, digits with at most one decimal
// separator ("." always, "," in a semicolon file) and an optional exponent; surrounding blanks are
// ignored. nullopt for anything else (thousands separators, units, text, infinities).
std::optional<double> parseCsvNumber(const QString& text, const TCsvDialect& dialect);

// One record as a line with its "\n": a field holding the separator, a quote, a line break or blanks
// at either end is quoted, its quotes doubled.
QString csvLine(const QStringList& fields, const TCsvDialect& dialect);

} // namespace fmx::cli
