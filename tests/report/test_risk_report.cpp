// The section "Risk" and its charts, drawn from a small analysis result made by hand.
#include "risk_report.h"

#include "dmformat.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QFileInfo>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace fmx;

// Three drivers; the electricity case has the largest span for "Price <b>" and a failed low end
// for "Heat demand"; the second case has the best net present value.
TRiskResult sampleResult() {
    TRiskResult r;
    r.ok = true;
    r.runs = 1000;
    r.seed = 4;
    r.failedRuns = 7;
    r.currencyUnit = QStringLiteral("EUR");
    r.drivers = {TRiskDriver{QStringLiteral("Price <b>"), rdkValue, 0.04, 0.06, {}},
                 TRiskDriver{QStringLiteral("Yield"), rdkFactor, 0.85, 1.1, {}},
                 TRiskDriver{QStringLiteral("Heat demand"), rdkValue, -10, 10, {}}};
    for (int c = 0; c < kRiskCaseCount; ++c) {
        TRiskCaseResult& cr = r.cases[static_cast<size_t>(c)];
        cr.deterministicNpv = c == 1 ? 500000 : 100000;
        for (int k = 0; k < 993; ++k)
            cr.npvSorted.push_back(cr.deterministicNpv - 300000 + 600 * k);
        cr.npvP10 = cr.npvSorted[99];
        cr.npvP50 = cr.npvSorted[496];
        cr.npvP90 = cr.npvSorted[893];
        cr.npvMean = cr.deterministicNpv;
        cr.probabilityNpvPositive = 0.75;
        cr.paybackP10 = 6.26;
        cr.paybackP50 = 9.5;
        cr.paybackP90 = kNoPayback;
        const double d = cr.deterministicNpv;
        cr.tornado = {{0, d - 200000, d + 250000}, {1, d - 90000, d + 60000}, {2, std::nan(""), d + 1000}};
    }
    return r;
}

class RiskReport : public ::testing::Test {
protected:
    void SetUp() override { initFormatSettings(QLocale::c()); }
};

TEST_F(RiskReport, SectionNamesTheDriversShowsTheBestCasesChartsAndFiguresOfAllCases) {
    const TRiskResult r = sampleResult();
    EXPECT_EQ(riskBestCase(r), 1);
    const QString html = riskSectionHtml(r, QStringLiteral("file:///tmp/img"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<h1>Risk</h1>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Price &lt;b&gt;"))) << "names are escaped";
    EXPECT_FALSE(html.contains(QStringLiteral("Price <b>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">0.85\u00a0\u00d7<"))) << "a factor driver shows as a factor";
    // The ends of a quantity read with its unit, in the report's money; the column of names is
    // headed from the left.
    TRiskResult priced = r;
    TRiskTarget perKwh;
    perKwh.unit = QStringLiteral("EUR/kWh");
    perKwh.decimals = 2;
    priced.drivers[0].targets = {perKwh};
    const QString pricedHtml = riskSectionHtml(priced, QString());
    EXPECT_TRUE(pricedHtml.contains(QStringLiteral(">0.04\u00a0\u20ac/kWh<"))) << pricedHtml.toStdString();
    EXPECT_TRUE(pricedHtml.contains(QStringLiteral(">0.06\u00a0\u20ac/kWh<")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"column_left_align\">Quantity</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"file:///tmp/img/rep_risk_tornado.gif\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"file:///tmp/img/rep_risk_npv.gif\"")));
    for (int c = 0; c < kRiskCaseCount; ++c)
        EXPECT_TRUE(html.contains(QStringLiteral("<td>") + riskCaseCaption(c) + QStringLiteral("</td>")))
            << c;
    EXPECT_TRUE(html.contains(QStringLiteral("500,000")));
    EXPECT_TRUE(html.contains(QStringLiteral("75 %")));
    EXPECT_TRUE(html.contains(QStringLiteral("6.3 / 9.5 / never")));
    EXPECT_TRUE(html.contains(QStringLiteral("run 1,000 times")));
    EXPECT_TRUE(html.contains(QStringLiteral("7 runs could not be calculated")));
    // Amounts in the money unit the rest of the report writes.
    EXPECT_TRUE(html.contains(QStringLiteral("Figures of the four cases (\u20ac)")));
    EXPECT_FALSE(html.contains(QStringLiteral("EUR")));
    TRiskResult pln = r;
    pln.currencyUnit = QStringLiteral("PLN");
    EXPECT_TRUE(riskSectionHtml(pln, QString()).contains(QStringLiteral("Figures of the four cases (PLN)")));
}

// The ends of a range read with the decimals the pages give the quantity it moves, to four significant
// digits where it has none and for a factor.
TEST_F(RiskReport, RangeEndsReadWithTheDecimalsOfTheirQuantity) {
    const auto driver = [](TRiskDriverKind kind, int decimals) {
        TRiskDriver d{QStringLiteral("x"), kind, 0, 0, {}};
        TRiskTarget t;
        t.decimals = decimals;
        d.targets = {t};
        return d;
    };
    const struct {
        TRiskDriver driver;
        double value;
        const char* text;
    } cases[] = {
        {driver(rdkValue, 1), -36.7826086957, "-36.8"}, {driver(rdkValue, 0), 1234567.8, "1,234,568"},
        {driver(rdkValue, 2), 0.0449, "0.04"},          {driver(rdkValue, -1), -36.7826086957, "-36.78"},
        {driver(rdkFactor, 2), 0.632173913, "0.6322"},  {driver(rdkFactor, 2), 1.25, "1.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(riskBoundText(c.driver, c.value).toStdString(), c.text) << c.value;
    TRiskResult r = sampleResult();
    r.drivers[2] = driver(rdkValue, 1);
    r.drivers[2].low = -36.7826086957;
    const QString html = riskSectionHtml(r, QString());
    EXPECT_TRUE(html.contains(QStringLiteral(">-36.8<")));
    EXPECT_FALSE(html.contains(QStringLiteral("-36.78")));
}

// Range ends and break-even values read as plain decimals, however small or large (no "1E-06").
TEST_F(RiskReport, ValuesPrintAsPlainDecimals) {
    const std::pair<double, const char*> cases[] = {
        {1e-6, "0.000001"},         {-2e-7, "-0.0000002"},
        {0.0000125, "0.0000125"},   {0.5, "0.5"},
        {12.25, "12.25"},           {0, "0"},
        {1e15, "1000000000000000"}, {0.00123456789, "0.00123456789"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(riskValueText(v).toStdString(), text) << v;
    initFormatSettings(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(riskValueText(1e-6), QStringLiteral("0,000001"));
}

// A break-even reads with its unit beside the project's value; where no value in the searched range
// makes the net present value zero it says which sign the value keeps there.
TEST_F(RiskReport, BreakEvensNameTheirUnitAndSayWhenThereIsNone) {
    TRiskResult r = sampleResult();
    TRiskTarget price;
    price.base = 0.12;
    price.unit = QStringLiteral("EUR/kWh");
    r.drivers[0].targets = {price};
    TRiskTarget demand;
    demand.base = 0;
    demand.unit = QStringLiteral("-");
    r.drivers[2].targets = {demand};
    r.cases[2].deterministicNpv = -40000;
    r.cases[3].deterministicNpv = std::nan("");
    const auto be = [](int driver, bool found, double value, double low, double high) {
        TRiskBreakEven b;
        b.driver = driver;
        b.found = found;
        b.value = value;
        b.low = low;
        b.high = high;
        return b;
    };
    const struct {
        int caseIndex;
        TRiskBreakEven breakEven;
        const char* text;
    } cases[] = {
        {0, be(0, true, 0.0853219, 0, 1), "0.08532\u00a0\u20ac/kWh"},
        {0, be(1, true, 0.912345, 0, 3), "0.9123\u00a0\u00d7"},
        {0, be(2, true, -3.5, -10, 10), "-3.5"},
        {0, be(0, false, 0, 0.000001, 100), "positive from 0 to 100\u00a0\u20ac/kWh"},
        {2, be(0, false, 0, -0.7, 0.7), "negative from -0.7 to 0.7\u00a0\u20ac/kWh"},
        {2, be(1, false, 0, 0.5, 1.5), "negative from 0.5 to 1.5\u00a0\u00d7"},
        {3, be(0, false, 0, 0, 1), "not within 0 to 1\u00a0\u20ac/kWh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(riskBreakEvenText(r, c.caseIndex, c.breakEven).toStdString(), c.text);
    EXPECT_EQ(riskBreakEvenQuantityText(r, r.drivers[0]),
              QStringLiteral("Price <b> (project: 0.12\u00a0\u20ac/kWh)"));
    EXPECT_EQ(riskBreakEvenQuantityText(r, r.drivers[1]), QStringLiteral("Yield (project: 1\u00a0\u00d7)"));
    r.currencyUnit = QStringLiteral("PLN");
    EXPECT_EQ(riskBreakEvenText(r, 0, be(0, true, 0.5, 0, 1)), QStringLiteral("0.5\u00a0PLN/kWh"));
}

// Every line of the spider chart can be told from every other (the default theme repeats its five
// colours, so ten drivers drew five pairs alike).
TEST_F(RiskReport, SpiderLinesAllLookDifferent) {
    TRiskResult r = sampleResult();
    const int lines = 12;
    r.drivers.resize(lines, r.drivers[0]);
    for (int d = 0; d < lines; ++d)
        r.cases[0].spider.push_back({d, {{-0.1, 1000.0 * d}, {0, 0}, {0.1, -1000.0 * d}}});
    QChart chart;
    makeRiskSpiderChart(chart, r, 0, QStringLiteral("Spider"));
    ASSERT_EQ(chart.series().size(), lines);
    std::set<std::pair<QRgb, int>> looks;
    for (QAbstractSeries* series : chart.series()) {
        const QPen pen = qobject_cast<QLineSeries*>(series)->pen();
        looks.insert({pen.color().rgb(), static_cast<int>(pen.style())});
    }
    EXPECT_EQ(looks.size(), static_cast<size_t>(lines));
}

TEST_F(RiskReport, TornadoChartPutsTheLargestSpanOnTopAsChangesFromTheProjectsValue) {
    const TRiskResult r = sampleResult();
    QChart chart;
    makeRiskTornadoChart(chart, r, 0, QStringLiteral("Tornado"));
    makeRiskTornadoChart(chart, r, 0, QStringLiteral("Tornado")); // a chart filled twice holds one tornado
    ASSERT_EQ(chart.series().size(), 1);
    auto* series = qobject_cast<QHorizontalBarSeries*>(chart.series().front());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 2);
    QBarSet* low = series->barSets()[0];
    QBarSet* high = series->barSets()[1];
    ASSERT_EQ(low->count(), 3);
    // Bottom to top: the failed driver, the yield, the price.
    EXPECT_EQ(low->at(2), -200000);
    EXPECT_EQ(high->at(2), 250000);
    EXPECT_EQ(low->at(1), -90000);
    EXPECT_EQ(low->at(0), 0) << "a failed end draws no bar";
    EXPECT_EQ(high->at(0), 1000);
    QBarCategoryAxis* names = nullptr;
    for (QAbstractAxis* axis : chart.axes())
        if (auto* a = qobject_cast<QBarCategoryAxis*>(axis)) names = a;
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->categories(), (QStringList{QStringLiteral("Heat demand"), QStringLiteral("Yield"),
                                                QStringLiteral("Price <b>")}));
    EXPECT_EQ(chart.axes().size(), 2);
}

TEST_F(RiskReport, DistributionChartIsTheCumulativeCurveWithThePercentilesMarked) {
    const TRiskResult r = sampleResult();
    QChart chart;
    makeRiskDistributionChart(chart, r, 2, QStringLiteral("Spread"));
    QLineSeries* curve = nullptr;
    QScatterSeries* marks = nullptr;
    for (QAbstractSeries* s : chart.series()) {
        if (auto* m = qobject_cast<QScatterSeries*>(s))
            marks = m;
        else if (auto* l = qobject_cast<QLineSeries*>(s))
            curve = l;
    }
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(marks, nullptr);
    const QList<QPointF> points = curve->points();
    ASSERT_EQ(points.size(), 101);
    EXPECT_EQ(points.front(), QPointF(r.cases[2].npvSorted.front(), 0));
    EXPECT_EQ(points.back(), QPointF(r.cases[2].npvSorted.back(), 100));
    for (qsizetype i = 1; i < points.size(); ++i)
        EXPECT_GE(points[i].x(), points[i - 1].x());
    EXPECT_EQ(marks->points(), (QList<QPointF>{QPointF(r.cases[2].npvP10, 10), QPointF(r.cases[2].npvP50, 50),
                                               QPointF(r.cases[2].npvP90, 90)}));
}

TEST_F(RiskReport, ImagesOfTheBestCaseAreWrittenAtTheChartSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    genRiskImages(sampleResult(), dir.path());
    for (const char* file : {kRiskTornadoFile, kRiskDistributionFile}) {
        const QImage image(dir.filePath(QLatin1String(file)));
        ASSERT_FALSE(image.isNull()) << file;
        EXPECT_EQ(image.size(), QSize(kRiskChartWidth, kRiskChartHeight)) << file;
    }
}

} // namespace
