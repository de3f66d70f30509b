// fmx_guide: builds the user guide FMXC_help_v2.html and FMXC_help_v2.pdf from its HTML source and
// the pictures of a SCREENSHOTS: run. The pictures ("shots/<name>.png" in the source) go into the
// HTML file itself, so that the guide is one file; the PDF is printed with Qt's text engine and laid
// out as a printed manual: headings stay with what follows them, a picture that does not fit at the
// foot of a page lets the next paragraph go first, pictures fill the width of the page, and every
// page carries its number.
// A guide with a missing picture, a link inside it that leads nowhere or two places with the same
// name is refused, and so is a translated guide that lacks a page's section of the reference guide.
//
// Usage: fmx_guide SOURCE.html SHOTS_DIR OUT.html OUT.pdf [REFERENCE.html]
#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>
#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "fmx_guide: %s\n", qPrintable(text));
    return 1;
}

QString readText(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

// The pictures' paragraphs of the printed HTML, in their order.
const QRegularExpression& pictureParagraph() {
    static const QRegularExpression re(QStringLiteral("<p><img [^>]*></p>"));
    return re;
}

bool isPicture(const QTextBlock& block) {
    return block.text() == QString(QChar::ObjectReplacementCharacter);
}

bool isPlainParagraph(const QTextBlock& block) {
    return block.isValid() && block.blockFormat().headingLevel() == 0 && !block.textList() &&
           !QTextCursor(block).currentTable() && !isPicture(block) && !block.text().trimmed().isEmpty();
}

int pageOf(qreal y, qreal pageHeight) { return int(std::floor(y / pageHeight)); }

// Headings (or a heading with its subheading) that would stand at the foot of a page without the
// first line of what follows start the next page. Works forward, so each break sees the layout the breaks before it made.
void keepHeadingsWithNext(QTextDocument& document) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const qreal pageHeight = document.pageSize().height();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0) continue;
        QTextBlock next = block.next();
        while (next.isValid() && next.blockFormat().headingLevel() > 0) next = next.next();
        if (!next.isValid() || !next.layout() || next.layout()->lineCount() == 0) continue;
        const QRectF heading = layout->blockBoundingRect(block);
        const QRectF following = layout->blockBoundingRect(next);
        // The first line of the next block, or all of a picture.
        const qreal firstLine = next.layout()->lineAt(0).height();
        const qreal followingEnd =
            following.top() + next.layout()->lineAt(0).y() + std::min(firstLine, following.height());
        if (pageOf(heading.top(), pageHeight) != pageOf(followingEnd - 1, pageHeight)) {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).mergeBlockFormat(format);
        }
    }
}

// The first picture that left a gap of more than a fifth of a page before it and is followed by a
// plain paragraph that could fill it: its place among the pictures, or -1.
int firstPictureLeavingAGap(QTextDocument& document, const QSet<int>& settled) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const qreal pageHeight = document.pageSize().height();
    int index = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!isPicture(block)) continue;
        ++index;
        if (settled.contains(index) || !block.previous().isValid()) continue;
        const qreal top = layout->blockBoundingRect(block).top();
        const qreal before = layout->blockBoundingRect(block.previous()).bottom();
        const int page = pageOf(top, pageHeight);
        const qreal gap = page * pageHeight - before;
        if (page > pageOf(before - 1, pageHeight) && gap > pageHeight / 5 && isPlainParagraph(block.next()))
            return index;
    }
    return -1;
}

// Swaps the picture paragraph number `index` with the paragraph after it; false when the HTML has
// no plain paragraph right after the picture.
bool movePictureBelowNextParagraph(QString& html, int index) {
    static const QRegularExpression nextParagraph(QStringLiteral("\\A\\s*<p>(?:(?!</p>|<img ).)*</p>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    auto it = pictureParagraph().globalMatch(html);
    for (int i = 0; it.hasNext(); ++i) {
        const auto picture = it.next();
        if (i != index) continue;
        const auto paragraph = nextParagraph.match(html.mid(picture.capturedEnd()));
        if (!paragraph.hasMatch()) return false;
        html.replace(picture.capturedStart(), picture.capturedLength() + paragraph.capturedLength(),
                     paragraph.captured().trimmed() + QLatin1Char('\n') + picture.captured());
        return true;
    }
    return false;
}

// Lays the printed guide out on pages of `body` (device units of the PDF) and prints it.
void printGuide(QTextDocument& document, QString html, QPdfWriter& pdf) {
    QPainter painter(&pdf);
    const qreal footer = pdf.logicalDpiY() * 0.35;
    const QSizeF page(pdf.width(), pdf.height() - footer);
    document.documentLayout()->setPaintDevice(&pdf);
    document.setDocumentMargin(0);
    document.setPageSize(page);
    // Each picture lets at most two paragraphs go first: more would part it from its text.
    QHash<int, int> moved;
    QSet<int> settled;
    for (int round = 0; round < 200; ++round) {
        document.setHtml(html);
        keepHeadingsWithNext(document);
        const int picture = firstPictureLeavingAGap(document, settled);
        if (picture < 0) break;
        if (++moved[picture] > 2 || !movePictureBelowNextParagraph(html, picture)) settled.insert(picture);
    }
    document.setHtml(html);
    keepHeadingsWithNext(document);
    const int pages = document.pageCount();
    QFont small = document.defaultFont();
    small.setPointSizeF(8);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) pdf.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, i * page.height(), page.width(), page.height());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(small);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                         QString::number(i + 1));
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5 && args.size() != 6)
        return fail(QStringLiteral("usage: fmx_guide SOURCE.html SHOTS_DIR OUT.html OUT.pdf [REFERENCE.html]"));
    bool ok = false;
    const QString html = readText(args[1], &ok);
    if (!ok) return fail(QStringLiteral("cannot read %1").arg(args[1]));
    const QDir shots(args[2]);

    // Every place a link may lead to: id="..." (and the older name="...") once each.
    static const QRegularExpression placeRef(QStringLiteral("\\s(?:id|name)=\"([^\"]+)\""));
    QSet<QString> places;
    for (auto it = placeRef.globalMatch(html); it.hasNext();) {
        const QString place = it.next().captured(1);
        if (places.contains(place))
            return fail(QStringLiteral("%1: the place \"%2\" is named twice").arg(args[1], place));
        places.insert(place);
    }
    static const QRegularExpression linkRef(QStringLiteral("href=\"#([^\"]*)\""));
    for (auto it = linkRef.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (!places.contains(target))
            return fail(QStringLiteral("%1: the link to \"#%2\" leads nowhere").arg(args[1], target));
    }
    // F1 opens a translated guide at the section of the page shown: each page's section of the
    // reference guide must be there too.
    if (args.size() == 6) {
        const QString reference = readText(args[5], &ok);
        if (!ok) return fail(QStringLiteral("cannot read %1").arg(args[5]));
        static const QRegularExpression pageRef(QStringLiteral("\\sid=\"(page-[^\"]+)\""));
        for (auto it = pageRef.globalMatch(reference); it.hasNext();) {
            const QString section = it.next().captured(1);
            if (!places.contains(section))
                return fail(QStringLiteral("%1: the section \"%2\" of %3 is missing")
                                .arg(args[1], section, QFileInfo(args[5]).fileName()));
        }
    }

    static const QRegularExpression imageRef(QStringLiteral("src=\"(shots/([^\"]+))\""));
    QString single = html;
    QTextDocument document;
    for (auto it = imageRef.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        QFile picture(shots.filePath(match.captured(2)));
        if (!picture.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("the picture %1 is missing").arg(picture.fileName()));
        const QByteArray bytes = picture.readAll();
        single.replace(match.captured(1),
                       QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
        document.addResource(QTextDocument::ImageResource, QUrl(match.captured(1)), QImage::fromData(bytes));
    }

    QSaveFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(single.toUtf8()) < 0 || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(args[3]));

    const QString pdfPart = args[4] + QStringLiteral(".part");
    {
        QPdfWriter pdf(pdfPart);
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(18, 15, 18, 12), QPageLayout::Millimeter));
        static const QRegularExpression titleRef(QStringLiteral("<title>([^<]*)</title>"));
        const QString title = titleRef.match(html).captured(1);
        pdf.setTitle(title.isEmpty() ? QStringLiteral("Fermalux user guide") : title);
        // Pictures as wide as the printed text (their width is given in pixels of 1/96 inch), so
        // that the words in them stay legible.
        QString printed = html;
        const int textWidth = int(pdf.width() * 96.0 / pdf.logicalDpiX());
        printed.replace(QStringLiteral("width=\"640\""), QStringLiteral("width=\"%1\"").arg(textWidth));
        // Qt's PDF keeps a link inside the document as an address no reader can follow: on paper
        // such links are plain text.
        static const QRegularExpression innerLink(QStringLiteral("<a href=\"#[^\"]*\">(.*?)</a>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
        printed.replace(innerLink, QStringLiteral("\\1"));
        printGuide(document, printed, pdf);
    }
    QFile::remove(args[4]);
    if (!QFile::rename(pdfPart, args[4])) return fail(QStringLiteral("cannot write %1").arg(args[4]));
    return 0;
}
