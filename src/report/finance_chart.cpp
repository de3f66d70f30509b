#include "finance_chart.h"

#include "gif_writer.h"
#include "report_errors.h"

#include "dmformat.h"
#include "errors.h"
#include "translate.h"

#include <QCategoryAxis>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHash>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace fmx {

namespace {

// Room the value axis and the chart's margins leave for the plot, in pixels of the chart's width.
constexpr double kPlotMarginWidth = 100.0;
constexpr double kLabelPointSize = 7.0;
constexpr double kTitlePointSize = 7.0;
// The longest one-line title beside the value axis, in pixels: about the plot's height.
constexpr double kAmountsTitleWidth = 120.0;
constexpr double kLabelPadding = 4.0;

// The points that get a year label: point 0 ("-0.5"), then the years 0, step, 2 step, ... (point
// i is year i - 1) and the last point always; a label just before the last one that would crowd it
// is left out.
QList<qsizetype> labelledPoints(qsizetype count, qsizetype step) {
    QList<qsizetype> points;
    for (qsizetype i = 0; i < count; ++i)
        if (i == 0 || (i - 1) % step == 0) points.append(i);
    if (count > 1 && points.back() != count - 1) {
        if (points.size() > 2 && (count - 1) - points.back() < (step + 1) / 2) points.removeLast();
        points.append(count - 1);
    }
    return points;
}

// Whether a locale writes a million with two thousands separators.
bool groupsEveryThreeDigits(const QLocale& locale) {
    return locale.toString(1000000.0, 'f', 0).count(locale.groupSeparator()) == 2;
}

} // namespace

QLocale chartNumberLocale() {
    QLocale locale = gUserFormatSettings.locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    if (groupsEveryThreeDigits(locale)) return locale;
    // Qt 6.4 leaves the highest digits of a large number ungrouped in the languages that group only
    // numbers of five digits and more (Polish, Estonian: "5000 000"): a locale with the same signs
    // that groups every three digits writes the amounts instead.
    static QHash<QString, QLocale> substitutes;
    const auto known = substitutes.constFind(locale.name());
    if (known != substitutes.constEnd()) return *known;
    QLocale substitute = locale;
    for (const QLocale& other :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (other.groupSeparator() == locale.groupSeparator() &&
            other.decimalPoint() == locale.decimalPoint() && other.negativeSign() == locale.negativeSign() &&
            other.zeroDigit() == locale.zeroDigit() && groupsEveryThreeDigits(other)) {
            substitute = other;
            substitute.setNumberOptions(locale.numberOptions());
            break;
        }
    }
    substitutes.insert(locale.name(), substitute);
    return substitute;
}

void localizeChartNumbers(QChart& chart) {
    chart.setLocale(chartNumberLocale());
    chart.setLocalizeNumbers(true);
}

namespace {

// Sets an axis title in the titles' font; an empty text hides it, so it takes no room. A title wider
// than maxWidth is broken into two lines at the blank nearest its middle (Qt Charts would cut it
// short instead).
void setAxisTitle(QAbstractAxis& axis, const QString& title, const QFont& font, double maxWidth) {
    QString text = title.toHtmlEscaped();
    if (QFontMetricsF(font).horizontalAdvance(title) > maxWidth) {
        qsizetype best = -1;
        for (qsizetype i = 0; i < title.size(); ++i)
            if (title[i] == QLatin1Char(' ') &&
                (best < 0 || std::abs(title.size() - 2 * i) < std::abs(title.size() - 2 * best)))
                best = i;
        if (best > 0)
            text = title.left(best).toHtmlEscaped() + QStringLiteral("<br>") +
                   title.mid(best + 1).toHtmlEscaped();
    }
    axis.setTitleText(text);
    axis.setTitleFont(font);
    axis.setTitleVisible(!title.isEmpty());
}

} // namespace

TFinanceChartAxisTitles financeChartAxisTitles(const QString& currency) {
    return {tl(QLatin1String(kFinanceChartYearsTitle)),
            dmFormat(tl(QLatin1String(kFinanceChartAmountsTitle)), {currency})};
}

void makeChart(QChart& chart, const QString& caption, const QList<double>& cumulativeCashflow,
               const TFinanceChartAxisTitles& axisTitles) {
    chart.setTitle(caption);
    chart.resize(QSizeF(kFinanceChartWidth, kFinanceChartHeight));
    chart.setBackgroundBrush(Qt::white);

    QLineSeries* series = nullptr;
    const QList<QAbstractSeries*> existing = chart.series();
    if (existing.size() == 1) series = qobject_cast<QLineSeries*>(existing.front());
    if (series != nullptr) {
        series->clear();
    } else {
        series = new QLineSeries(); // the chart takes ownership
        chart.addSeries(series);
    }

    QStringList labels;
    QList<QPointF> points;
    labels.reserve(cumulativeCashflow.size());
    points.reserve(cumulativeCashflow.size());
    for (qsizetype i = 0; i < cumulativeCashflow.size(); ++i) {
        labels.append(i == 0 ? QStringLiteral("-0.5") : QString::number(i - 1));
        points.append(QPointF(static_cast<double>(i), cumulativeCashflow[i]));
    }
    series->replace(points);
    QPen pen = series->pen(); // the colour the chart's theme gave the series
    pen.setWidth(kFinanceChartLineWidth);
    series->setPen(pen);

    // The axes are kept from one drawing to the next: a removed axis leaves its drawing in the
    // scene until the event loop runs, which an off-screen chart may never see.
    QCategoryAxis* xAxis = nullptr;
    QValueAxis* yAxis = nullptr;
    for (QAbstractAxis* axis : chart.axes()) {
        if (xAxis == nullptr && axis->orientation() == Qt::Horizontal)
            xAxis = qobject_cast<QCategoryAxis*>(axis);
        else if (yAxis == nullptr && axis->orientation() == Qt::Vertical)
            yAxis = qobject_cast<QValueAxis*>(axis);
    }
    for (QAbstractAxis* axis : chart.axes()) {
        if (axis != xAxis && axis != yAxis) {
            chart.removeAxis(axis);
            delete axis;
        }
    }
    QFont labelFont = chart.font();
    labelFont.setPointSizeF(kLabelPointSize);
    if (xAxis == nullptr) {
        xAxis = new QCategoryAxis(); // the chart takes ownership
        xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        xAxis->setLabelsFont(labelFont);
        // Upright labels side by side take the room of their height only.
        xAxis->setLabelsAngle(-90);
        xAxis->setGridLineVisible(false);
        chart.addAxis(xAxis, Qt::AlignBottom);
    }
    if (yAxis == nullptr) {
        yAxis = new QValueAxis();
        yAxis->setLabelFormat(QStringLiteral("%.0f"));
        yAxis->setLabelsFont(labelFont);
        chart.addAxis(yAxis, Qt::AlignLeft);
    }
    QFont titleFont = chart.font();
    titleFont.setPointSizeF(kTitlePointSize);
    setAxisTitle(*xAxis, axisTitles.years, titleFont, kFinanceChartWidth - kPlotMarginWidth);
    setAxisTitle(*yAxis, axisTitles.amounts, titleFont, kAmountsTitleWidth);
    localizeChartNumbers(chart);

    // Every year gets its label while the labels fit side by side; a longer projection labels
    // every second (third, ...) year, always the first and the last.
    for (const QString& label : xAxis->categoriesLabels())
        xAxis->remove(label);
    // Qt Charts gives each label the axis width shared by the labels and one more, less a padding
    // of 4 pixels either side, and cuts a label short that needs more.
    const double labelRoom = QFontMetricsF(labelFont).height() + 2 * kLabelPadding + 1.0;
    // The amounts' title stands upright left of the value axis and takes its height of the width.
    const double titleRoom =
        axisTitles.amounts.isEmpty() ? 0.0 : QFontMetricsF(titleFont).height() + 2 * kLabelPadding;
    const auto fitting = std::max<qsizetype>(
        2, static_cast<qsizetype>((kFinanceChartWidth - kPlotMarginWidth - titleRoom) / labelRoom) - 1);
    QList<qsizetype> labelled = labelledPoints(labels.size(), 1);
    for (qsizetype step = 2; labelled.size() > fitting; ++step)
        labelled = labelledPoints(labels.size(), step);
    // Each label stands on its own point (the end of its category).
    xAxis->setStartValue(-0.5);
    for (const qsizetype i : labelled)
        xAxis->append(labels[i], static_cast<double>(i));
    xAxis->setRange(-0.5, std::max(0.5, static_cast<double>(labels.size()) - 0.5));
    if (!series->attachedAxes().contains(xAxis)) series->attachAxis(xAxis);
    if (!series->attachedAxes().contains(yAxis)) series->attachAxis(yAxis);
    if (!cumulativeCashflow.isEmpty()) {
        const auto [lo, hi] = std::minmax_element(cumulativeCashflow.cbegin(), cumulativeCashflow.cend());
        double low = *lo;
        double high = *hi;
        if (high - low < 1e-9) { // a flat line (a single year): give the axis room around it
            const double pad = std::max(1.0, std::abs(low) * 0.1);
            low -= pad;
            high += pad;
        }
        yAxis->setTickCount(5); // applyNiceNumbers changes it: start each drawing from the same count
        yAxis->setRange(low, high);
        yAxis->applyNiceNumbers();
    } else {
        yAxis->setRange(0, 1);
    }

    chart.legend()->hide();
    // Narrow margins: the small chart gives its room to the plot and the axis titles.
    chart.setMargins(QMargins(2, 0, 8, 0));
    if (QGraphicsLayout* layout = chart.layout()) layout->setContentsMargins(4, 4, 4, 4);
    // Qt Charts draws in 2D only, so there is no 3D view to switch off.
}

namespace {

// Draws the chart, at its current size, on the painter's device (the chart is laid out first).
void drawChart(QChart& chart, QPaintDevice& device) {
    const QSizeF size = chart.size();
    // The scene takes the chart only for the drawing and hands it back before it is destroyed.
    QGraphicsScene scene;
    scene.addItem(&chart);
    chart.setPos(0, 0);
    if (QGraphicsLayout* layout = chart.layout()) layout->activate();
    {
        QPainter painter(&device);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    scene.removeItem(&chart);
}

} // namespace

QImage renderChart(QChart& chart) {
    QImage image(chart.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    drawChart(chart, image);
    return image;
}

QString chartVectorFileName(const QString& imageFileName) {
    const QFileInfo info(imageFileName);
    const QString suffix = info.suffix();
    return (suffix.isEmpty() ? imageFileName : imageFileName.chopped(suffix.size() + 1)) +
           QStringLiteral(".svg");
}

void writeChartFiles(QChart& chart, const QString& imageFileName) {
    writeGIF(renderChart(chart), imageFileName);
    const QString vectorFile = chartVectorFileName(imageFileName);
    QSaveFile file(vectorFile);
    const auto fail = [&vectorFile](const QString& reason) {
        registerReportExceptions();
        throw TBaseDataError(tdek_ReportFileFailure,
                             QStringLiteral("%1: %2").arg(QFileInfo(vectorFile).absoluteFilePath(), reason));
    };
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    {
        const QSize size = chart.size().toSize();
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        // The pixels of the image: text and lines keep the proportions they have there.
        svg.setResolution(96);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        drawChart(chart, svg);
    }
    if (!file.commit()) fail(file.errorString());
}

QString financeChartFileName(const QString& storeInDir, const QString& uniqueFileNamePart, int caseIndex) {
    return storeInDir + QStringLiteral("/") + uniqueFileNamePart +
           QLatin1String(kFinanceChartCases.at(static_cast<size_t>(caseIndex)).fileSuffix);
}

TGIFImagesResult genGIFImages(const std::array<TFinanceChartInput, 4>& cases, const QString& storeInDir,
                              const QString& uniqueFileNamePart, bool genAlways) {
    TGIFImagesResult result;
    std::unique_ptr<QChart> chart;
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString fileName = financeChartFileName(storeInDir, uniqueFileNamePart, static_cast<int>(i));
        result.fileNames[i] = fileName;
        if (!genAlways && !cases[i].changed && QFileInfo::exists(fileName)) continue;
        if (!chart) chart = std::make_unique<QChart>();
        makeChart(*chart, cases[i].caption, cases[i].cumulativeCashflow, cases[i].axisTitles);
        writeChartFiles(*chart, fileName);
        result.written[i] = true;
    }
    return result;
}

} // namespace fmx
