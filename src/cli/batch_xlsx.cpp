#include "batch_xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace fmx::cli {

namespace {

// A workbook being written; closed (and so written) by close(), else discarded.
class TWorkbook {
public:
    TWorkbook(const QByteArray& path, const QByteArray& tmpDir) : fTmpDir(tmpDir) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = fTmpDir.data();
        options.use_zip64 = LXW_TRUE;
        fBook = workbook_new_opt(path.constData(), &options);
    }
    ~TWorkbook() {
        // libxlsxwriter has no way to drop a workbook unwritten: closing writes it, and the caller
        // removes the temporary file.
        if (fBook) workbook_close(fBook);
    }
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    lxw_workbook* book() const { return fBook; }
    lxw_error close() {
        const lxw_error e = workbook_close(fBook);
        fBook = nullptr;
        return e;
    }

private:
    QByteArray fTmpDir;
    lxw_workbook* fBook = nullptr;
};

QString lxwText(lxw_error e) {
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

QString writeXlsxFromCsv(const QString& csvPath, const TCsvDialect& dialect, const QString& xlsxPath) {
    QFile in(csvPath);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read \"%1\": %2").arg(csvPath, in.errorString());
    TCsvReader reader(in);
    QStringList header;
    QString error;
    if (!reader.readHeader(header, error)) return QStringLiteral("\"%1\": %2").arg(csvPath, error);
    if (!(reader.dialect() == dialect) && header.size() > 1)
        return QStringLiteral("\"%1\" is not in the expected CSV form").arg(csvPath);

    const QFileInfo target(xlsxPath);
    const QString temporary =
        target.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(target.fileName()).arg(::getpid()));
    const auto write = [&]() -> QString {
        TWorkbook book(QFile::encodeName(temporary), QFile::encodeName(target.absolutePath()));
        if (!book.book()) return QStringLiteral("cannot create \"%1\"").arg(xlsxPath);
        lxw_worksheet* sheet = workbook_add_worksheet(book.book(), "Results");
        lxw_format* bold = workbook_add_format(book.book());
        format_set_bold(bold);
        std::vector<bool> text(static_cast<size_t>(header.size()), false);
        for (qsizetype c = 0; c < header.size(); ++c) {
            const QString& name = header[c];
            text[static_cast<size_t>(c)] = name == QLatin1String("id") || name == QLatin1String("status") ||
                                           name == QLatin1String("message");
            const lxw_error e =
                worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), name.toUtf8().constData(), bold);
            if (e != LXW_NO_ERROR) return lxwText(e);
        }
        worksheet_freeze_panes(sheet, 1, 0);
        lxw_row_t row = 0;
        QStringList fields;
        qint64 line = 0;
        while (reader.next(fields, line, error)) {
            if (row + 1 >= LXW_ROW_MAX) return QStringLiteral("more rows than a worksheet holds");
            ++row;
            for (qsizetype c = 0; c < fields.size(); ++c) {
                const QString& cell = fields[c];
                if (cell.isEmpty()) continue;
                const auto col = static_cast<lxw_col_t>(c);
                const bool isText = static_cast<size_t>(c) >= text.size() || text[static_cast<size_t>(c)];
                const std::optional<double> number = isText ? std::nullopt : parseCsvNumber(cell, dialect);
                const lxw_error e =
                    number ? worksheet_write_number(sheet, row, col, *number, nullptr)
                           : worksheet_write_string(sheet, row, col, cell.toUtf8().constData(), nullptr);
                if (e != LXW_NO_ERROR) return QStringLiteral("row %1: %2").arg(row).arg(lxwText(e));
            }
        }
        if (!error.isEmpty()) return QStringLiteral("\"%1\": %2").arg(csvPath, error);
        const lxw_error e = book.close();
        if (e != LXW_NO_ERROR) return QStringLiteral("cannot write \"%1\": %2").arg(xlsxPath, lxwText(e));
        return QString();
    };
    const QString failure = write();
    if (!failure.isEmpty()) {
        QFile::remove(temporary);
        return failure;
    }
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temporary);
        return QStringLiteral("cannot write \"%1\"").arg(xlsxPath);
    }
    return QString();
}

} // namespace fmx::cli
