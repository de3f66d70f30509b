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
#include <QScreen>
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
    static const QRegularExpression re(QStringLiteral("<p[^>]*><img [^>]*></p>"));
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
// first line of what follows start the next page: their places among the headings. Works
// forward, so each break sees the layout the breaks before it made.
QList<int> keepHeadingsWithNext(QTextDocument& document) {
    QList<int> breaks;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const qreal pageHeight = document.pageSize().height();
    int index = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0) continue;
        ++index;
        QTextBlock next = block.next();
        while (next.isValid() && next.blockFormat().headingLevel() > 0) next = next.next();
        if (!next.isValid() || !next.layout() || next.layout()->lineCount() == 0) continue;
        const QRectF box = layout->blockBoundingRect(block);
        const QRectF heading = box.translated(0, block.layout()->lineCount() ? block.layout()->lineAt(0).y() : 0);
        const QRectF following = layout->blockBoundingRect(next);
        // The first line of the next block, or all of a picture.
        const qreal firstLine = next.layout()->lineAt(0).height();
        const qreal followingEnd =
            following.top() + next.layout()->lineAt(0).y() + std::min(firstLine, following.height());
        if (pageOf(heading.top(), pageHeight) != pageOf(followingEnd - 1, pageHeight)) {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).mergeBlockFormat(format);
            breaks.append(index);
        }
    }
    return breaks;
}

// The HTML with a page break before the headings `breaks` (places among the headings).
QString withBreaksBefore(const QString& html, const QList<int>& breaks) {
    static const QRegularExpression headingRef(QStringLiteral("<h[1-6]"));
    QString result;
    qsizetype done = 0;
    auto it = headingRef.globalMatch(html);
    for (int i = 0; it.hasNext(); ++i) {
        const auto heading = it.next();
        if (!breaks.contains(i)) continue;
        result += html.mid(done, heading.capturedEnd() - done);
        result += QStringLiteral(" style=\"page-break-before: always\"");
        done = heading.capturedEnd();
    }
    return result + html.mid(done);
}

// A picture that left a gap of more than an eighth of a page before it: its place among the
// pictures, the room that was left above it and its height, and whether a plain paragraph follows
// it that could fill the gap.
struct TGap {
    int fIndex = -1;
    qreal fRoom = 0;
    qreal fHeight = 0;
    bool fParagraphFollows = false;
};

TGap firstPictureLeavingAGap(QTextDocument& document, const QSet<int>& settled) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const qreal pageHeight = document.pageSize().height();
    int index = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!isPicture(block)) continue;
        ++index;
        if (settled.contains(index) || !block.previous().isValid()) continue;
        // A line that did not fit moves to the next page inside its block: the block's own top
        // may stay behind on the page before.
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineAt(0);
        const QRectF picture(box.left(), box.top() + line.y(), box.width(), line.height());
        const int page = pageOf(picture.top(), pageHeight);
        // Headings right above the picture went to its page with it.
        QTextBlock above = block.previous();
        while (above.previous().isValid() && above.blockFormat().headingLevel() > 0 &&
               pageOf(layout->blockBoundingRect(above).top() + above.layout()->lineAt(0).y(), pageHeight) == page)
            above = above.previous();
        const qreal before = layout->blockBoundingRect(above).bottom();
        const qreal headings = picture.top() - page * pageHeight;
        const qreal room = page * pageHeight - before - headings;
        if (page > pageOf(before - 1, pageHeight) && room > pageHeight / 8)
            return {index, room, picture.height(), isPlainParagraph(block.next())};
    }
    return {};
}

// Gives the picture paragraph number `index` a size `factor` times its own.
void scalePicture(QString& html, int index, qreal factor) {
    static const QRegularExpression sizeRef(QStringLiteral("(width|height)=\"(\\d+)\""));
    auto it = pictureParagraph().globalMatch(html);
    for (int i = 0; it.hasNext(); ++i) {
        const auto picture = it.next();
        if (i != index) continue;
        QString paragraph = picture.captured();
        QString scaled;
        qsizetype done = 0;
        for (auto size = sizeRef.globalMatch(paragraph); size.hasNext();) {
            const auto m = size.next();
            scaled += paragraph.mid(done, m.capturedStart() - done) +
                      QStringLiteral("%1=\"%2\"").arg(m.captured(1)).arg(qRound(m.captured(2).toInt() * factor));
            done = m.capturedEnd();
        }
        html.replace(picture.capturedStart(), picture.capturedLength(), scaled + paragraph.mid(done));
        return;
    }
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
    QFont font = document.defaultFont();
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setPageSize(page);
    // Each picture lets at most two paragraphs go first: more would part it from its text. A
    // picture that then still leaves a gap is printed smaller to fit it, down to two thirds of its
    // size, which keeps its text legible.
    QHash<int, int> moved;
    QSet<int> settled;
    for (int round = 0; round < 200; ++round) {
        document.setHtml(html);
        keepHeadingsWithNext(document);
        const TGap gap = firstPictureLeavingAGap(document, settled);
        if (gap.fIndex < 0) break;
        if (gap.fParagraphFollows && ++moved[gap.fIndex] <= 2 && movePictureBelowNextParagraph(html, gap.fIndex))
            continue;
        const qreal factor = (gap.fRoom - pdf.logicalDpiY() * 0.25) / gap.fHeight;
        if (factor >= 2.0 / 3 && factor < 1) scalePicture(html, gap.fIndex, factor);
        settled.insert(gap.fIndex);
    }
    // The final layout starts afresh from HTML that carries the page breaks.
    document.setHtml(html);
    const QString paged = withBreaksBefore(html, keepHeadingsWithNext(document));
    document.setHtml(paged);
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
    QHash<QString, QSize> sizes;
    for (auto it = imageRef.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        QFile picture(shots.filePath(match.captured(2)));
        if (!picture.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("the picture %1 is missing").arg(picture.fileName()));
        const QByteArray bytes = picture.readAll();
        single.replace(match.captured(1),
                       QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
        const QImage image = QImage::fromData(bytes);
        if (image.isNull()) return fail(QStringLiteral("the picture %1 is not a PNG image").arg(picture.fileName()));
        document.addResource(QTextDocument::ImageResource, QUrl(match.captured(1)), image);
        sizes.insert(match.captured(1), image.size());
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
        // Pictures as wide as the printed text (their width is given in pixels of the screen), so
        // that the words in them stay legible.
        QString printed = html;
        const qreal screenDpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
        const int textWidth = int(pdf.width() * screenDpi / pdf.logicalDpiX());
        // Width and height both given: Qt's printed layout otherwise reserves a height of its own.
        static const QRegularExpression sizedImage(QStringLiteral("src=\"(shots/[^\"]+)\" width=\"640\""));
        for (auto it = sizedImage.globalMatch(html); it.hasNext();) {
            const auto match = it.next();
            const QSize size = sizes.value(match.captured(1));
            printed.replace(match.captured(),
                            QStringLiteral("src=\"%1\" width=\"%2\" height=\"%3\"")
                                .arg(match.captured(1))
                                .arg(textWidth)
                                .arg(qRound(qreal(textWidth) * size.height() / size.width())));
        }
        // Qt's page layout breaks pages by the lines' own height: with the screen's wider line
        // spacing a line at the foot of a page would reach into the next one, and a picture would
        // get two fifths of its height as space below it.
        printed.replace(QStringLiteral("line-height: 1.4;"), QString());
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
