#include "report_print.h"

#include "finance_chart.h"
#include "report_texts.h"

#include "dmformat.h"
#include "project.h"
#include "utils.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fmx {

namespace {

// The document is laid out in pixels of 1/96 inch, whatever the screen: the preview and every
// printer get the same lines and pages.
constexpr double kDocDpi = 96.0;
constexpr double kFooterHeightMm = 8.0;
constexpr double kFooterPointSize = 7.5;
// Rounding of the layout: a fraction of a pixel is no overflow.
constexpr double kTolerance = 0.5;
// Tables of full width end up to a pixel or two wider from rounding their borders; the page is cut
// at its edge anyway, so only more than this counts as too wide.
constexpr double kWidthTolerance = 2.0;

QPaintDevice* layoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(kDocDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

double mmToDoc(double mm) {
    return mm / 25.4 * kDocDpi;
}

QString htmlUnescaped(QString s) {
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// Draws a picture that has a vector drawing beside it (a chart) from that drawing, so that it stays
// sharp at any resolution; every other picture as the document's own picture handler does. The
// picture's size in the layout is that of the picture either way.
class TVectorPictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    TVectorPictures(QTextDocument& doc, QObject* pictures)
        : QObject(&doc), fPicturesObject(pictures), fPictures(qobject_cast<QTextObjectInterface*>(pictures)) {
    }

    // The vector drawing of the picture at url (resolved against the document's base).
    void add(const QUrl& url, const QString& vectorFile) {
        auto renderer = std::make_unique<QSvgRenderer>(vectorFile);
        if (renderer->isValid()) fDrawings[url.toString()] = std::move(renderer);
    }
    bool empty() const { return fDrawings.empty(); }

    QSizeF intrinsicSize(QTextDocument* doc, int pos, const QTextFormat& format) override {
        return fPictures && fPicturesObject ? fPictures->intrinsicSize(doc, pos, format) : QSizeF();
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int pos,
                    const QTextFormat& format) override {
        const QUrl url = doc->baseUrl().resolved(QUrl(format.toImageFormat().name()));
        const auto it = fDrawings.find(url.toString());
        if (it != fDrawings.end()) {
            it->second->render(painter, rect);
            return;
        }
        if (fPictures && fPicturesObject) fPictures->drawObject(painter, rect, doc, pos, format);
    }

private:
    QPointer<QObject> fPicturesObject; // the layout's own picture handler, which it owns
    QTextObjectInterface* fPictures;
    std::map<QString, std::unique_ptr<QSvgRenderer>> fDrawings;
};

// Reads the images and style sheets the text names into the document, so that it needs no files
// afterwards (the preview and every later layout find them there). A chart's picture is drawn
// from its vector drawing where the report has one beside it.
void addResources(QTextDocument& doc, const QString& html) {
    auto* handler = new TVectorPictures(
        doc, dynamic_cast<QObject*>(doc.documentLayout()->handlerForObject(QTextFormat::ImageObject)));
    static const QRegularExpression ref(QStringLiteral("<(img|link)\\b[^>]*\\s(?:src|href)=\"([^\"]+)\""),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = ref.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool image = m.captured(1).compare(QLatin1String("img"), Qt::CaseInsensitive) == 0;
        const QUrl resolved = doc.baseUrl().resolved(QUrl(htmlUnescaped(m.captured(2))));
        if (!resolved.isLocalFile()) continue;
        const QString path = resolved.toLocalFile();
        if (image) {
            const QImage picture(path);
            if (!picture.isNull()) doc.addResource(QTextDocument::ImageResource, resolved, picture);
            const QString vectorFile = chartVectorFileName(path);
            if (!picture.isNull() && vectorFile != path && QFileInfo::exists(vectorFile))
                handler->add(resolved, vectorFile);
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                doc.addResource(QTextDocument::StyleSheetResource, resolved,
                                QString::fromUtf8(file.readAll()));
        }
    }
    if (handler->empty())
        delete handler;
    else
        doc.documentLayout()->registerHandler(QTextFormat::ImageObject, handler);
}

// The title and column-title rows at the top of each table become its header rows (<thead>),
// which a long table repeats on each page.
QString withHeaderRows(const QString& html) {
    static const QRegularExpression headerRows(
        QStringLiteral("(<table\\b[^>]*>\\s*)((?:<tr class=\"(?:tableheader|tablecolumnheader|"
                       "tablecolumnheader_label)\">.*?</tr>\\s*)+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out = html;
    out.replace(headerRows, QStringLiteral("\\1<thead>\\2</thead>"));
    return out;
}

// The text fragments of a frame (images or text) with their formats, collected first: changing a
// format changes the fragments.
struct TFragment {
    int from;
    int to;
    QTextCharFormat format;
};
std::vector<TFragment> fragments(QTextDocument& doc, const QTextFrame& frame, bool images) {
    std::vector<TFragment> found;
    for (QTextBlock b = doc.findBlock(frame.firstPosition());
         b.isValid() && b.position() <= frame.lastPosition(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isImageFormat() == images)
                found.push_back({f.position(), f.position() + f.length(), f.charFormat()});
        }
    }
    return found;
}

void applyFormat(QTextCursor& cursor, const TFragment& fragment, const QTextCharFormat& format) {
    cursor.setPosition(fragment.from);
    cursor.setPosition(fragment.to, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

// Scales the images of the frame by factor; false when it has none.
bool shrinkImages(QTextDocument& doc, const QTextFrame& frame, double factor) {
    const std::vector<TFragment> images = fragments(doc, frame, true);
    // One edit: the document is laid out again once, not after each picture.
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const TFragment& fragment : images) {
        QTextImageFormat format = fragment.format.toImageFormat();
        QSizeF size(format.width(), format.height());
        if (size.width() <= 0 || size.height() <= 0) {
            const QImage image =
                doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (size.width() <= 0) size.setWidth(image.width());
            if (size.height() <= 0) size.setHeight(image.height());
        }
        format.setWidth(size.width() * factor);
        format.setHeight(size.height() * factor);
        applyFormat(cursor, fragment, format);
    }
    cursor.endEditBlock();
    return !images.empty();
}

// Makes the text of the frame smaller by factor.
void shrinkText(QTextDocument& doc, const QTextFrame& frame, double factor) {
    const double defaultSize = doc.defaultFont().pointSizeF();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const TFragment& fragment : fragments(doc, frame, false)) {
        QTextCharFormat format = fragment.format;
        const double size = format.fontPointSize() > 0 ? format.fontPointSize() : defaultSize;
        format.setFontPointSize(size * factor);
        applyFormat(cursor, fragment, format);
    }
    cursor.endEditBlock();
}

// Every table takes the full width it is given; a table that holds tables side by side gives
// each column the same share.
void useFullWidth(QTextFrame* parent) {
    for (QTextFrame* frame : parent->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            const QList<QTextFrame*> inner = table->childFrames();
            const bool holdsTables = std::any_of(inner.cbegin(), inner.cend(), [](QTextFrame* f) {
                return qobject_cast<QTextTable*>(f) != nullptr;
            });
            if (holdsTables && table->columns() > 1) {
                format.setColumnWidthConstraints(QList<QTextLength>(
                    table->columns(), QTextLength(QTextLength::PercentageLength, 100.0 / table->columns())));
            }
            table->setFormat(format);
        }
        useFullWidth(frame);
    }
}

double overflow(QTextDocument& doc, QTextFrame* frame, double width) {
    return doc.documentLayout()->frameBoundingRect(frame).right() - width;
}

// Lays the document out at width and makes what is wider fit: images are scaled down, then the
// text of a table too wide for its words is made smaller (to two thirds at the least). Only what
// still does not fit may break within words.
void fitToWidth(QTextDocument& doc, double width) {
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    doc.setTextWidth(width);
    constexpr int kTextSteps = 5;
    constexpr double kTextStep = 0.92;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        for (int round = 0; round < 4 && overflow(doc, frame, width) > kWidthTolerance; ++round) {
            const QRectF box = doc.documentLayout()->frameBoundingRect(frame);
            if (!shrinkImages(doc, *frame, (width - box.left()) / box.width() * 0.99)) break;
        }
        for (int step = 0; step < kTextSteps && overflow(doc, frame, width) > kWidthTolerance; ++step)
            shrinkText(doc, *frame, kTextStep);
    }
    if (doc.documentLayout()->documentSize().width() > width + kWidthTolerance) {
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(option);
    }
}

// One piece of the document that is not cut between pages: a line of text, a table row, or a
// table that fits on a page.
struct TUnit {
    double top = 0;
    double bottom = 0;
    bool blank = false;        // an empty line (line breaks only)
    bool keepWithNext = false; // a heading, and the lines after it up to its table
    bool heading = false;
    bool text = false; // a line of text (not a table or a table row)
    // A row of a long table below its header rows: the band of the header rows to repeat.
    double headerTop = 0;
    double headerBottom = 0;
};

void addBlockLines(std::vector<TUnit>& units, QTextDocument& doc, const QTextBlock& block) {
    const QRectF box = doc.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const bool heading = block.blockFormat().headingLevel() > 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        TUnit u;
        u.top = box.top() + line.y();
        u.bottom = u.top + line.height();
        u.blank = block.text().mid(line.textStart(), line.textLength()).trimmed().isEmpty();
        u.keepWithNext = heading;
        u.heading = heading;
        u.text = true;
        units.push_back(u);
    }
}

// The rows of a table taller than a page: the header rows go with the first row below them, and
// each later row repeats them.
void addTableRows(std::vector<TUnit>& units, QTextDocument& doc, QTextTable& table) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const QRectF box = layout->frameBoundingRect(&table);
    const int rows = table.rows();
    if (rows < 1) return;
    std::vector<double> contentTop(static_cast<size_t>(rows), box.bottom());
    std::vector<double> contentBottom(static_cast<size_t>(rows), box.top());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.column() != c) continue;
            const size_t last = static_cast<size_t>(cell.row() + cell.rowSpan() - 1);
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                const QRectF part = it.currentFrame() != nullptr
                                        ? layout->frameBoundingRect(it.currentFrame())
                                        : layout->blockBoundingRect(it.currentBlock());
                const auto first = static_cast<size_t>(cell.row());
                contentTop[first] = std::min(contentTop[first], part.top());
                contentBottom[last] = std::max(contentBottom[last], part.bottom());
            }
        }
    }
    // Row r occupies [edge r, edge r + 1): the cuts lie halfway between the rows' contents.
    std::vector<double> edge(static_cast<size_t>(rows) + 1);
    edge.front() = box.top();
    edge.back() = box.bottom();
    for (size_t r = 1; r < static_cast<size_t>(rows); ++r) {
        const double above = std::max(contentBottom[r - 1], edge[r - 1]);
        edge[r] = std::max(above, (above + std::max(contentTop[r], above)) / 2);
    }
    const int headerRows = std::clamp(table.format().headerRowCount(), 0, rows - 1);
    const auto h = static_cast<size_t>(headerRows);
    for (size_t r = h; r < static_cast<size_t>(rows); ++r) {
        TUnit u;
        u.top = r == h ? edge.front() : edge[r];
        u.bottom = edge[r + 1];
        if (r > h && headerRows > 0) {
            u.headerTop = edge.front();
            u.headerBottom = edge[h];
        }
        units.push_back(u);
    }
}

// The largest position in (from, limit] that cuts no line of text, or limit.
double cutBetweenLines(QTextDocument& doc, double from, double limit) {
    std::vector<std::pair<double, double>> lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF box = doc.documentLayout()->blockBoundingRect(b);
        if (box.bottom() <= from || box.top() >= limit) continue;
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            lines.emplace_back(box.top() + line.y(), box.top() + line.y() + line.height());
        }
    }
    double cut = limit;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [top, bottom] : lines) {
            if (top < cut && cut < bottom && top > from) {
                cut = top;
                moved = true;
            }
        }
    }
    return cut;
}

QString footerPageText(int page, int pages) {
    return dmFormat(rt(rtPageOf), {QString::number(page), QString::number(pages)});
}

void drawBand(QPainter& painter, QTextDocument& doc, double top, double bottom, double at, double width) {
    painter.save();
    painter.translate(0, at - top);
    const QRectF band(0, top, width, bottom - top);
    painter.setClipRect(band);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = band;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

void drawFooter(QPainter& painter, const QRectF& area, const TReportFooter& footer, int page, int pages) {
    painter.save();
    QPen pen(QColor(0x90, 0x90, 0x90));
    pen.setWidthF(area.height() / 60);
    painter.setPen(pen);
    painter.drawLine(area.topLeft(), area.topRight());
    QFont font = painter.font();
    font.setPointSizeF(kFooterPointSize);
    painter.setFont(font);
    painter.setPen(QColor(0x50, 0x50, 0x50));
    const QRectF text = area.adjusted(0, area.height() / 4, 0, 0);
    const QString pageText = footerPageText(page, pages);
    const QFontMetricsF metrics(font, painter.device());
    const double side =
        (area.width() - metrics.horizontalAdvance(footer.date)) / 2 - metrics.averageCharWidth();
    const QString name = footer.projectName.isEmpty() ? QStringLiteral("Fermalux") : footer.projectName;
    painter.drawText(QRectF(text.left(), text.top(), side, text.height()), Qt::AlignLeft | Qt::AlignTop,
                     metrics.elidedText(name, Qt::ElideMiddle, side));
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, footer.date);
    painter.drawText(text, Qt::AlignRight | Qt::AlignTop, pageText);
    painter.restore();
}

} // namespace

QPageLayout reportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

std::unique_ptr<QTextDocument> reportDocument(const QString& reportHtml, const QString& baseDir,
                                              const QPageLayout& pageLayout) {
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(layoutDevice());
    doc->setBaseUrl(QUrl::fromLocalFile(QDir(baseDir).absolutePath() + QStringLiteral("/")));
    addResources(*doc, reportHtml);
    // The layout breaks lines at the narrow no-break space French groups digits with: a no-break
    // space keeps every number on one line.
    doc->setHtml(withHeaderRows(reportHtml).replace(QChar(0x202F), QChar(QChar::Nbsp)));
    useFullWidth(doc->rootFrame());
    fitToWidth(*doc, mmToDoc(pageLayout.paintRect(QPageLayout::Millimeter).width()));
    return doc;
}

TReportFooter reportFooter(TProject& project) {
    return {QFileInfo(project.useFileName()).fileName(), reportDateText(GetNow().date())};
}

QList<TReportPageSlice> paginateReport(QTextDocument& doc, double width, double bodyHeight) {
    doc.setTextWidth(width);
    std::vector<TUnit> units;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF box = doc.documentLayout()->frameBoundingRect(frame);
            auto* table = qobject_cast<QTextTable*>(frame);
            if (table != nullptr && box.height() > bodyHeight) {
                addTableRows(units, doc, *table);
            } else {
                TUnit u;
                u.top = box.top();
                u.bottom = box.bottom();
                units.push_back(u);
            }
        } else {
            addBlockLines(units, doc, it.currentBlock());
        }
    }
    for (size_t k = 1; k < units.size(); ++k)
        if (units[k].blank && units[k - 1].keepWithNext) units[k].keepWithNext = true;
    // A heading whose table follows after a few lines of text (its introduction) goes to the page of
    // the table's start with them.
    constexpr size_t kIntroLines = 8;
    for (size_t k = 0; k < units.size(); ++k) {
        if (!units[k].heading) continue;
        size_t next = k + 1;
        while (next < units.size() && units[next].text && !units[next].heading && next - k <= kIntroLines)
            ++next;
        if (next < units.size() && !units[next].text && next - k <= kIntroLines + 1)
            for (size_t j = k; j < next; ++j)
                units[j].keepWithNext = true;
    }

    const size_t n = units.size();
    const auto skipBlank = [&](size_t k) {
        while (k < n && units[k].blank)
            ++k;
        return k;
    };
    QList<TReportPageSlice> pages;
    size_t i = skipBlank(0);
    double start = i < n ? units[i].top : 0;
    while (i < n) {
        TReportPageSlice page;
        page.top = start;
        if (units[i].headerBottom > units[i].headerTop && start >= units[i].top) {
            page.headerTop = units[i].headerTop;
            page.headerBottom = units[i].headerBottom;
        }
        const double limit = start + bodyHeight - (page.headerBottom - page.headerTop);
        size_t j = i;
        std::optional<size_t> last;
        for (; j < n && units[j].bottom <= limit + kTolerance; ++j)
            if (!units[j].keepWithNext) last = j;
        if (j == n) last = n - 1;
        if (!last && j > i) last = j - 1; // a heading with more than a page after it
        if (!last) {                      // one piece taller than a page: cut it between lines
            const double cut = cutBetweenLines(doc, start, limit);
            page.bottom = cut > start + kTolerance ? cut : limit;
            pages.append(page);
            start = page.bottom;
            continue;
        }
        while (*last > i && units[*last].blank)
            --*last;
        page.bottom = units[*last].bottom;
        pages.append(page);
        i = skipBlank(*last + 1);
        if (i < n) start = units[i].top;
    }
    return pages;
}

int printReportDocument(QTextDocument& doc, QPagedPaintDevice& device, const TReportFooter& footer) {
    const QRectF area = device.pageLayout().paintRect(QPageLayout::Millimeter);
    const double width = mmToDoc(area.width());
    fitToWidth(doc, width);
    const QList<TReportPageSlice> pages =
        paginateReport(doc, width, mmToDoc(area.height() - kFooterHeightMm));

    QPainter painter;
    if (!painter.begin(&device)) return 0;
    const double sx = device.logicalDpiX() / kDocDpi;
    const double sy = device.logicalDpiY() / kDocDpi;
    const double footerHeight = kFooterHeightMm / 25.4 * device.logicalDpiY();
    const QRectF footerArea(0, device.height() - footerHeight, device.width(), footerHeight);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0) device.newPage();
        const TReportPageSlice& page = pages[p];
        painter.save();
        painter.scale(sx, sy);
        const double header = page.headerBottom - page.headerTop;
        if (header > 0) drawBand(painter, doc, page.headerTop, page.headerBottom, 0, width);
        drawBand(painter, doc, page.top, page.bottom, header, width);
        painter.restore();
        drawFooter(painter, footerArea.adjusted(0, footerHeight / 4, 0, 0), footer, static_cast<int>(p + 1),
                   static_cast<int>(pages.size()));
    }
    painter.end();
    return static_cast<int>(pages.size());
}

} // namespace fmx

#include "report_print.moc"
