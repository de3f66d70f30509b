#include "risk_report.h"

#include "finance_chart.h"
#include "gif_writer.h"
#include "report_errors.h"

#include "risk_stats.h"

#include "project_country.h"

#include "dmformat.h"
#include "translate.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QFont>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace fmx {

namespace {

constexpr std::array<const char*, kRiskReportTextCount> kTexts{{
#define FMX_RISK_REPORT_TEXT_BASE(id, text) text,
    FMX_RISK_REPORT_TEXTS(FMX_RISK_REPORT_TEXT_BASE)
#undef FMX_RISK_REPORT_TEXT_BASE
}};

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Removes the chart's series and axes (a chart is filled afresh each time).
void clearChart(QChart& chart, const QString& caption) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.setTitle(caption);
    chart.resize(QSizeF(kRiskChartWidth, kRiskChartHeight));
    chart.setBackgroundBrush(Qt::white);
    // Amounts with the thousands separators of the user's number format.
    localizeChartNumbers(chart);
}

void writeChart(QChart& chart, const QString& fileName) {
    writeChartFiles(chart, fileName);
}

} // namespace

QString riskMoneyText(double v) {
    return std::isfinite(v) ? formatFloat(v, 0, gUserFormatSettings) : QStringLiteral("-");
}

QString riskYearsText(double v) {
    if (std::isnan(v)) return QStringLiteral("-");
    if (v >= kNoPayback) return rrt(rrtNever); // +infinity among them
    return formatFloat(v, 1, gUserFormatSettings);
}

QString riskIrrText(double v) {
    return std::isfinite(v) ? formatFloat(v, 1, gUserFormatSettings) : QStringLiteral("-");
}

QString riskIrrPercentilesText(const TRiskCaseResult& cr) {
    return riskIrrText(cr.irrP10) + QStringLiteral(" / ") + riskIrrText(cr.irrP50) + QStringLiteral(" / ") +
           riskIrrText(cr.irrP90);
}

QString riskChanceText(double p) {
    return std::isfinite(p) ? formatFloat(p * 100, 0, gUserFormatSettings) + QStringLiteral(" %")
                            : QStringLiteral("-");
}

QString riskPaybackChanceText(const TRiskCaseResult& cr) {
    return riskChanceText(cr.probabilityPayback);
}

QString riskCorrelationsText(const TRiskResult& result) {
    QStringList pairs;
    const size_t n = std::min(result.correlation.size(), result.drivers.size());
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n && j < result.correlation[i].size(); ++j)
            if (result.correlation[i][j] != 0)
                pairs << QStringLiteral("%1 ~ %2 %3")
                             .arg(result.drivers[i].name, result.drivers[j].name,
                                  formatFloat(result.correlation[i][j], -1, gUserFormatSettings));
    return pairs.isEmpty() ? QString() : dmFormat(rrt(rrtCorrelations), {pairs.join(QStringLiteral(", "))});
}

QString riskValueText(double v) {
    const double a = std::fabs(v);
    if (!std::isfinite(v) || a == 0 || (a >= 1e-3 && a < 1e15))
        return formatFloat(v, -1, gUserFormatSettings);
    // The general format writes such values with an exponent ("1E-06"): a plain decimal with 15
    // significant digits (what a double holds reliably), trailing zeros dropped, reads as a reader
    // expects (0.000001, 1000000000000000).
    const int decimals = a < 1 ? 14 - static_cast<int>(std::floor(std::log10(a))) : 0;
    QString text = QString::number(v, 'f', std::min(decimals, 330));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    text.replace(QLatin1Char('.'), gUserFormatSettings.decimalSeparator);
    return text;
}

QString riskMoneyUnit(const TRiskResult& result) {
    return moneyUnit(result.currencyUnit == QLatin1String("PLN"), false);
}

QString riskDriverUnit(const TRiskResult& result, const TRiskDriver& driver) {
    if (driver.kind == rdkFactor) return QStringLiteral("\u00d7");
    QString unit = driver.targets.empty() ? QString() : driver.targets.front().unit;
    if (unit == QLatin1String("-")) return QString();
    unit.replace(QLatin1String("EUR"), riskMoneyUnit(result));
    return unit;
}

namespace {

// A driver's value with its unit, kept on one line.
QString withUnit(const QString& value, const QString& unit) {
    return unit.isEmpty() ? value : value + QChar(0x00a0) + unit;
}

// Four significant digits: a threshold to read, not an input to copy (the command line's edits carry
// it in full).
QString readableValue(double v) {
    return riskValueText(QString::number(v, 'g', 4).toDouble());
}

// An end of the searched range to the fourth significant digit of the range's width: a limit such
// as 0.000001 of a range to 100 reads 0.
QString readableBound(double v, double low, double high) {
    const double width = high - low;
    if (!(width > 0) || !std::isfinite(width)) return readableValue(v);
    const double step = std::pow(10.0, std::floor(std::log10(width)) - 3);
    return readableValue(std::round(v / step) * step + 0.0);
}

} // namespace

QString riskBoundText(const TRiskDriver& driver, double v) {
    const int decimals =
        driver.kind == rdkFactor || driver.targets.empty() ? -1 : driver.targets.front().decimals;
    return decimals < 0 ? readableValue(v) : formatFloat(v, decimals, gUserFormatSettings);
}

QString riskBreakEvenQuantityText(const TRiskResult& result, const TRiskDriver& driver) {
    return dmFormat(rrt(rrtProjectValue),
                    {driver.name, withUnit(readableValue(driver.mode()), riskDriverUnit(result, driver))});
}

QString riskBreakEvenText(const TRiskResult& result, int caseIndex, const TRiskBreakEven& breakEven) {
    const QString unit = riskDriverUnit(result, result.drivers.at(static_cast<size_t>(breakEven.driver)));
    if (breakEven.found) return withUnit(readableValue(breakEven.value), unit);
    const double npv = result.cases.at(static_cast<size_t>(caseIndex)).deterministicNpv;
    const TRiskReportText words = npv > 0 ? rrtStaysPositive : npv < 0 ? rrtStaysNegative : rrtNotWithin;
    return dmFormat(rrt(words),
                    {readableBound(breakEven.low, breakEven.low, breakEven.high),
                     withUnit(readableBound(breakEven.high, breakEven.low, breakEven.high), unit)});
}

QString riskReportTextBase(TRiskReportText id) {
    return QString::fromUtf8(kTexts.at(static_cast<size_t>(id)));
}

QString rrt(TRiskReportText id) {
    return tl(riskReportTextBase(id));
}

QString riskCaseCaption(int caseIndex) {
    return tl(QString::fromUtf8(kFinanceChartCases.at(static_cast<size_t>(caseIndex)).caption));
}

int riskBestCase(const TRiskResult& result) {
    int best = 0;
    for (int c = 1; c < kRiskCaseCount; ++c)
        if (result.cases[static_cast<size_t>(c)].deterministicNpv >
            result.cases[static_cast<size_t>(best)].deterministicNpv)
            best = c;
    return best;
}

void makeRiskTornadoChart(QChart& chart, const TRiskResult& result, int caseIndex, const QString& caption) {
    clearChart(chart, caption);
    const TRiskCaseResult& cr = result.cases.at(static_cast<size_t>(caseIndex));
    auto* low = new QBarSet(rrt(rrtColLow));
    auto* high = new QBarSet(rrt(rrtColHigh));
    QStringList names;
    // The axis lists its categories from the bottom up: the largest span goes last.
    double extent = 0;
    for (auto it = cr.tornado.rbegin(); it != cr.tornado.rend(); ++it) {
        const double dl = it->npvLow - cr.deterministicNpv;
        const double dh = it->npvHigh - cr.deterministicNpv;
        low->append(std::isfinite(dl) ? dl : 0);
        high->append(std::isfinite(dh) ? dh : 0);
        if (std::isfinite(dl)) extent = std::max(extent, std::fabs(dl));
        if (std::isfinite(dh)) extent = std::max(extent, std::fabs(dh));
        names.append(result.drivers.at(static_cast<size_t>(it->driver)).name);
    }
    auto* series = new QHorizontalBarSeries();
    series->append(low);
    series->append(high);
    chart.addSeries(series);

    series->setBarWidth(0.8);
    auto* axisY = new QBarCategoryAxis();
    axisY->append(names);
    // Driver names are long: a smaller font keeps them whole beside the bars.
    QFont font = axisY->labelsFont();
    font.setPointSizeF(7);
    axisY->setLabelsFont(font);
    chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    auto* axisX = new QValueAxis();
    const double range = extent > 0 ? extent * 1.05 : 1;
    axisX->setRange(-range, range);
    axisX->applyNiceNumbers();
    axisX->setLabelFormat(QStringLiteral("%.0f"));
    axisX->setTitleText(dmFormat(rrt(rrtAxisNpvChange), {riskMoneyUnit(result)}));
    chart.addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    chart.legend()->setVisible(true);
    chart.legend()->setAlignment(Qt::AlignBottom);
}

void makeRiskDistributionChart(QChart& chart, const TRiskResult& result, int caseIndex,
                               const QString& caption) {
    clearChart(chart, caption);
    const TRiskCaseResult& cr = result.cases.at(static_cast<size_t>(caseIndex));
    auto* curve = new QLineSeries();
    curve->setName(rrt(rrtColNpv));
    // One point per percent of the runs is enough to draw the curve.
    for (int k = 0; k <= 100 && !cr.npvSorted.empty(); ++k)
        curve->append(percentileOfSorted(cr.npvSorted, k / 100.0), k);
    chart.addSeries(curve);
    auto* marks = new QScatterSeries();
    marks->setName(QStringLiteral("P10 / P50 / P90"));
    marks->setMarkerSize(9);
    if (!cr.npvSorted.empty()) {
        marks->append(cr.npvP10, 10);
        marks->append(cr.npvP50, 50);
        marks->append(cr.npvP90, 90);
    }
    chart.addSeries(marks);

    auto* axisX = new QValueAxis();
    axisX->setLabelFormat(QStringLiteral("%.0f"));
    axisX->setTitleText(dmFormat(rrt(rrtAxisNpv), {riskMoneyUnit(result)}));
    if (!cr.npvSorted.empty()) {
        const double lo = cr.npvSorted.front(), hi = cr.npvSorted.back();
        const double pad = hi > lo ? (hi - lo) * 0.02 : std::max(1.0, std::fabs(lo) * 0.05);
        axisX->setRange(lo - pad, hi + pad);
    }
    axisX->applyNiceNumbers();
    auto* axisY = new QValueAxis();
    axisY->setRange(0, 100);
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(rrt(rrtAxisShare));
    chart.addAxis(axisX, Qt::AlignBottom);
    chart.addAxis(axisY, Qt::AlignLeft);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(curve), static_cast<QAbstractSeries*>(marks)}) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    chart.legend()->setVisible(true);
    chart.legend()->setAlignment(Qt::AlignBottom);
}

QPen riskSpiderPen(int line) {
    // Eight colours told apart also by readers with a colour-vision deficiency (Okabe and Ito), then
    // the same colours dashed and dotted: no two of the first 24 lines look alike.
    static const QRgb colours[] = {0x000000, 0xE69F00, 0x56B4E9, 0x009E73,
                                   0xD55E00, 0x0072B2, 0xCC79A7, 0x999933};
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    constexpr int kColours = static_cast<int>(std::size(colours));
    QPen pen{QColor(colours[line % kColours])};
    pen.setWidthF(2);
    pen.setStyle(styles[(line / kColours) % static_cast<int>(std::size(styles))]);
    return pen;
}

void makeRiskSpiderChart(QChart& chart, const TRiskResult& result, int caseIndex, const QString& caption) {
    clearChart(chart, caption);
    const TRiskCaseResult& cr = result.cases.at(static_cast<size_t>(caseIndex));
    double xLo = 0, xHi = 0, yLo = cr.deterministicNpv, yHi = cr.deterministicNpv;
    std::vector<QLineSeries*> lines;
    for (const TRiskSpiderLine& line : cr.spider) {
        auto* series = new QLineSeries();
        series->setName(result.drivers.at(static_cast<size_t>(line.driver)).name);
        series->setPointsVisible(true);
        series->setPen(riskSpiderPen(static_cast<int>(lines.size())));
        for (const auto& [change, npv] : line.points) {
            if (!std::isfinite(npv)) continue; // a point the calculation fails at
            series->append(change * 100, npv);
            xLo = std::min(xLo, change * 100);
            xHi = std::max(xHi, change * 100);
            yLo = std::min(yLo, npv);
            yHi = std::max(yHi, npv);
        }
        chart.addSeries(series);
        lines.push_back(series);
    }
    auto* axisX = new QValueAxis();
    axisX->setLabelFormat(QStringLiteral("%.0f"));
    axisX->setTitleText(rrt(rrtAxisChange));
    axisX->setRange(xLo - 1, xHi + 1);
    axisX->applyNiceNumbers();
    auto* axisY = new QValueAxis();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(dmFormat(rrt(rrtAxisNpv), {riskMoneyUnit(result)}));
    const double pad = yHi > yLo ? (yHi - yLo) * 0.05 : std::max(1.0, std::fabs(yLo) * 0.05);
    axisY->setRange(yLo - pad, yHi + pad);
    axisY->applyNiceNumbers();
    chart.addAxis(axisX, Qt::AlignBottom);
    chart.addAxis(axisY, Qt::AlignLeft);
    for (QLineSeries* s : lines) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    chart.legend()->setVisible(true);
    chart.legend()->setAlignment(Qt::AlignBottom);
}

void genRiskImages(const TRiskResult& result, const QString& dir) {
    registerReportExceptions();
    const int best = riskBestCase(result);
    const QString caseName = riskCaseCaption(best);
    QChart tornado;
    makeRiskTornadoChart(tornado, result, best, dmFormat(rrt(rrtTornadoTitle), {caseName}));
    writeChart(tornado, dir + QLatin1Char('/') + QLatin1String(kRiskTornadoFile));
    QChart distribution;
    makeRiskDistributionChart(distribution, result, best, dmFormat(rrt(rrtDistributionTitle), {caseName}));
    writeChart(distribution, dir + QLatin1Char('/') + QLatin1String(kRiskDistributionFile));
}

QString riskSectionHtml(const TRiskResult& result, const QString& imageDirRef) {
    const QString td = QStringLiteral("<td>"), tdr = QStringLiteral("<td class=\"column_right_align\">");
    const QString tdl = QStringLiteral("<td class=\"column_left_align\">"), tdEnd = QStringLiteral("</td>");
    QString h = QStringLiteral("<h1>") + esc(rrt(rrtHeadRisk)) + QStringLiteral("</h1><br>");
    h += esc(dmFormat(rrt(rrtIntro), {formatFloat(result.runs, 0, gUserFormatSettings)}));
    if (result.failedRuns > 0)
        h += QLatin1Char(' ') + esc(dmFormat(rrt(rrtFailed), {QString::number(result.failedRuns)}));
    h += QStringLiteral("<br><br>");

    // The drivers.
    h += QStringLiteral(
             "<table class=\"table_output\" cellspacing=\"0\"><tr class=\"tableheader\"><td colspan=\"3\">") +
         esc(rrt(rrtDrivers)) + QStringLiteral("</td></tr><tr class=\"tablecolumnheader_label\">") + tdl +
         esc(rrt(rrtColQuantity)) + tdEnd + td + esc(rrt(rrtColLow)) + tdEnd + td + esc(rrt(rrtColHigh)) +
         tdEnd + QStringLiteral("</tr>");
    bool factors = false;
    for (const TRiskDriver& d : result.drivers) {
        factors = factors || d.kind == rdkFactor;
        // Each end with the quantity's unit ("0,35 €/kWh"), a factor with "×".
        const QString unit = riskDriverUnit(result, d);
        h += QStringLiteral("<tr>") + td + esc(d.name) + tdEnd + tdr +
             esc(withUnit(riskBoundText(d, d.low), unit)) + tdEnd + tdr +
             esc(withUnit(riskBoundText(d, d.high), unit)) + tdEnd + QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");
    if (factors) h += QStringLiteral("<br>") + esc(rrt(rrtFactorNote));
    if (const QString correlated = riskCorrelationsText(result); !correlated.isEmpty())
        h += QStringLiteral("<br>") + esc(correlated);
    h += QStringLiteral("<br><br>");

    // The charts of the best case.
    h += QStringLiteral("<img src=\"%1/%2\" width=\"%3\" height=\"%4\" alt=\"\"><br>")
             .arg(imageDirRef, QLatin1String(kRiskTornadoFile))
             .arg(kRiskChartWidth)
             .arg(kRiskChartHeight);
    h += QStringLiteral("<img src=\"%1/%2\" width=\"%3\" height=\"%4\" alt=\"\"><br><br>")
             .arg(imageDirRef, QLatin1String(kRiskDistributionFile))
             .arg(kRiskChartWidth)
             .arg(kRiskChartHeight);

    // The figures of the four cases: a column per case, so that every figure has the room to stay on
    // one line, also in print.
    h += QStringLiteral("<table class=\"table_output\" cellspacing=\"0\"><tr class=\"tableheader\"><td "
                        "colspan=\"5\">") +
         esc(rrt(rrtFigures)) + QStringLiteral(" (") + esc(riskMoneyUnit(result)) +
         QStringLiteral(")</td></tr><tr class=\"tablecolumnheader_label\">") + td + QStringLiteral("&nbsp;") +
         tdEnd;
    for (int c = 0; c < kRiskCaseCount; ++c)
        h += td + esc(riskCaseCaption(c)) + tdEnd;
    h += QStringLiteral("</tr>");
    const auto row = [&](const QString& caption, const auto& figure) {
        h += QStringLiteral("<tr>") + td + esc(caption) + tdEnd;
        for (const TRiskCaseResult& cr : result.cases)
            h += tdr + esc(figure(cr)) + tdEnd;
        h += QStringLiteral("</tr>");
    };
    using F = double TRiskCaseResult::*;
    for (const auto& [text, field] :
         {std::pair<TRiskReportText, F>{rrtNpvAtProject, &TRiskCaseResult::deterministicNpv},
          {rrtNpvP10, &TRiskCaseResult::npvP10},
          {rrtNpvP50, &TRiskCaseResult::npvP50},
          {rrtNpvP90, &TRiskCaseResult::npvP90},
          {rrtNpvMean, &TRiskCaseResult::npvMean}})
        row(rrt(text), [field = field](const TRiskCaseResult& cr) { return riskMoneyText(cr.*field); });
    row(rrt(rrtColChance),
        [](const TRiskCaseResult& cr) { return riskChanceText(cr.probabilityNpvPositive); });
    row(rrt(rrtColPayback), [](const TRiskCaseResult& cr) {
        return riskYearsText(cr.paybackP10) + QStringLiteral(" / ") + riskYearsText(cr.paybackP50) +
               QStringLiteral(" / ") + riskYearsText(cr.paybackP90);
    });
    row(rrt(rrtColIrr), [](const TRiskCaseResult& cr) { return riskIrrPercentilesText(cr); });
    row(dmFormat(rrt(rrtColPaybackChance), {formatFloat(result.paybackYears, -1, gUserFormatSettings)}),
        [](const TRiskCaseResult& cr) { return riskPaybackChanceText(cr); });
    h += QStringLiteral("</table><br>") + esc(rrt(rrtExplain)) + QStringLiteral("<br><br>");

    // What it takes to break even: per driver and case.
    if (!result.cases[0].breakEven.empty()) {
        h += QStringLiteral("<table class=\"table_output\" cellspacing=\"0\"><tr class=\"tableheader\"><td "
                            "colspan=\"5\">") +
             esc(rrt(rrtBreakEvenTitle)) +
             QStringLiteral("</td></tr><tr class=\"tablecolumnheader_label\">") + tdl +
             esc(rrt(rrtColQuantity)) + tdEnd;
        for (int c = 0; c < kRiskCaseCount; ++c)
            h += td + esc(riskCaseCaption(c)) + tdEnd;
        h += QStringLiteral("</tr>");
        for (size_t d = 0; d < result.drivers.size(); ++d) {
            h += QStringLiteral("<tr>") + td + esc(riskBreakEvenQuantityText(result, result.drivers[d])) +
                 tdEnd;
            for (int c = 0; c < kRiskCaseCount; ++c) {
                const TRiskCaseResult& cr = result.cases[static_cast<size_t>(c)];
                h += tdr +
                     (d < cr.breakEven.size() ? esc(riskBreakEvenText(result, c, cr.breakEven[d]))
                                              : QString()) +
                     tdEnd;
            }
            h += QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table><br>") + esc(rrt(rrtBreakEvenExplain)) + QStringLiteral("<br><br>");
    }
    h += QStringLiteral("<br>");
    return h;
}

void genRiskReportImages(TProject& project, const QString& dir) {
    if (const std::shared_ptr<const TRiskResult> r = storedRiskResult(project)) genRiskImages(*r, dir);
}

QString riskReportSection(TProject& project, const QString& imageDirRef) {
    const std::shared_ptr<const TRiskResult> r = storedRiskResult(project);
    return r ? riskSectionHtml(*r, imageDirRef) : QString();
}

} // namespace fmx
