// A PDF as a reader sees it, through poppler-utils (pdftotext, pdftoppm): the text of each page
// and each page as a grey picture.
#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fmxtest {

// The text of every page, in page order, ligatures written out ("ﬁ" as "fi"); empty when pdftotext
// fails (the failure is reported).
inline QStringList pdfPageTexts(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) did not read " << pdf.toStdString();
        return {};
    }
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// Every page drawn in grey at dpi dots per inch.
inline QList<QImage> pdfPageImages(const QString& pdf, int dpi) {
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), pdf,
             dir.filePath(QStringLiteral("page"))});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) did not draw " << pdf.toStdString();
        return {};
    }
    QList<QImage> images;
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        images.append(QImage(dir.filePath(f)));
    return images;
}

// Where a page has ink (a pixel darker than light grey) less than marginMm from an edge of the
// paper: "" when nowhere, else the first edge found.
inline QString inkInMargin(const QImage& page, int dpi, double marginMm) {
    const int m = static_cast<int>(marginMm / 25.4 * dpi);
    const auto ink = [&](int x, int y) { return qGray(page.pixel(x, y)) < 200; };
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const bool inside = x >= m && x < page.width() - m && y >= m && y < page.height() - m;
            if (inside || !ink(x, y)) continue;
            if (x < m) return QStringLiteral("left");
            if (x >= page.width() - m) return QStringLiteral("right");
            return y < m ? QStringLiteral("top") : QStringLiteral("bottom");
        }
    }
    return {};
}

} // namespace fmxtest
