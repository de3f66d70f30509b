#include "pages_fixture.h"

#include "page_risk.h"

#include "extgrid.h"
#include "report.h"
#include "risk_output.h"
#include "risk_report.h"
#include "translate.h"
#include "value_paths.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <tuple>

namespace fmxtest {
namespace {

class RiskPageTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        page = std::make_unique<TfrmRiskOut>();
        page->setProject(project.get());
        // Runs by hand, whatever the user's setting of live figures (tested on their own below).
        page->session().setLive(false);
        page->refresh();
    }
    void TearDown() override {
        forgetRiskResult(*project);
        page.reset();
        PagesTest::TearDown();
    }
    template <class T> T* child(const char* name) const {
        return page->contentPanel()->findChild<T*>(QString::fromLatin1(name));
    }
    TExtStringGrid* drivers() const { return child<TExtStringGrid>("sgRiskDrivers"); }
    TExtStringGrid* figures() const { return child<TExtStringGrid>("sgRiskFigures"); }
    void runWith(const char* runs, const char* seed) {
        child<QLineEdit>("edRuns")->setText(QString::fromLatin1(runs));
        child<QLineEdit>("edSeed")->setText(QString::fromLatin1(seed));
        child<QPushButton>("btRunAgain")->click(); // starts the run on the worker thread
        page->waitForRun();
    }
    static QString money(double v) { return formatFloat(v, 0, gUserFormatSettings); }

    std::unique_ptr<TfrmRiskOut> page;
    QTemporaryDir tempDir;
};

// A run on the page shows, for every case, the figures of the library's analysis with the same
// drivers, runs and seed, in the user's number format and right-aligned; the result is the one the
// report gets, and the report then holds the Risk section.
TEST_F(RiskPageTest, RunShowsTheAnalysisOfTheFourCasesAndFeedsTheReport) {
    initFormatSettings(QLocale(QLocale::Dutch, QLocale::Netherlands));
    page->refresh();
    EXPECT_FALSE(riskReportSection(*project, QStringLiteral("img")).contains(rrt(rrtHeadRisk)));

    runWith("400", "7");
    ASSERT_TRUE(sink.fShown.empty()) << sink.fShown.front().fText.toStdString();
    const std::vector<TRiskDriver> defaults = riskDrivers(*project, {});
    TRiskOptions options = riskSettingsOptions(defaults, TRiskSettings{});
    options.runs = 400;
    options.seed = 7;
    const TRiskResult expected = runRiskAnalysis(*project, defaults, options);
    ASSERT_TRUE(expected.ok);
    ASSERT_TRUE(page->result());
    EXPECT_EQ(page->result()->drivers.size(), expected.drivers.size());
    for (int c = 0; c < kRiskCaseCount; ++c) {
        const TRiskCaseResult& e = expected.cases[static_cast<size_t>(c)];
        const int col = 1 + c;
        EXPECT_EQ(figures()->cells(0 + col, 0), riskCaseCaption(c));
        EXPECT_EQ(figures()->cells(col, rfrDeterministic), money(e.deterministicNpv));
        EXPECT_EQ(figures()->cells(col, rfrP10), money(e.npvP10));
        EXPECT_EQ(figures()->cells(col, rfrP50), money(e.npvP50));
        EXPECT_EQ(figures()->cells(col, rfrP90), money(e.npvP90));
        EXPECT_EQ(figures()->cells(col, rfrMean), money(e.npvMean));
        EXPECT_EQ(figures()->cells(col, rfrChance),
                  formatFloat(e.probabilityNpvPositive * 100, 0, gUserFormatSettings) + QStringLiteral(" %"));
        for (const auto& [row, v] :
             {std::pair{rfrPaybackP10, e.paybackP10}, std::pair{rfrPaybackP50, e.paybackP50},
              std::pair{rfrPaybackP90, e.paybackP90}})
            EXPECT_EQ(figures()->cells(col, row),
                      v >= kNoPayback ? rrt(rrtNever) : formatFloat(v, 1, gUserFormatSettings));
        for (const auto& [row, v] :
             {std::pair{rfrIrrP10, e.irrP10}, std::pair{rfrIrrP50, e.irrP50}, std::pair{rfrIrrP90, e.irrP90}})
            EXPECT_EQ(figures()->cells(col, row), riskIrrText(v));
        EXPECT_EQ(figures()->cells(col, rfrPaybackChance), riskPaybackChanceText(e));
        EXPECT_TRUE(figures()->item(rfrP50, col)->textAlignment() & Qt::AlignRight);
    }
    // Dutch thousands separator in a large amount: the page used the user's format.
    EXPECT_TRUE(figures()->cells(1, rfrDeterministic).contains(QLatin1Char('.')) ||
                std::abs(expected.cases[0].deterministicNpv) < 1000);

    EXPECT_EQ(storedRiskResult(*project), page->result());
    EXPECT_FALSE(page->outOfDate());
    const QString report =
        createReport(*project, QStringLiteral(FMX_TEST_REPORT_TEMPLATE_DIR), tempDir.path());
    EXPECT_TRUE(report.contains(QStringLiteral("<h1>") + rrt(rrtHeadRisk) + QStringLiteral("</h1>")));
    EXPECT_TRUE(report.contains(QLatin1String(kRiskTornadoFile)));

    // What it takes to break even: a row per driver, a column per case, as the report's table has it
    // (a value found, or the interval searched).
    const TExtStringGrid* breakEven = child<TExtStringGrid>("sgRiskBreakEven");
    ASSERT_TRUE(breakEven);
    ASSERT_EQ(breakEven->rowCount(), 1 + static_cast<int>(expected.drivers.size()));
    bool found = false, notWithin = false;
    for (size_t d = 0; d < expected.drivers.size(); ++d) {
        EXPECT_EQ(breakEven->cells(0, 1 + static_cast<int>(d)), expected.drivers[d].name);
        EXPECT_TRUE(
            report.contains(riskBreakEvenQuantityText(expected, expected.drivers[d]).toHtmlEscaped()));
        for (int c = 0; c < kRiskCaseCount; ++c) {
            const TRiskBreakEven& be = expected.cases[static_cast<size_t>(c)].breakEven.at(d);
            const QString text = breakEven->cells(1 + c, 1 + static_cast<int>(d));
            EXPECT_EQ(text, riskBreakEvenText(expected, c, be));
            EXPECT_TRUE(report.contains(text.toHtmlEscaped())) << text.toStdString();
            found = found || be.found;
            notWithin = notWithin || !be.found;
        }
    }
    EXPECT_TRUE(found && notWithin) << "the template has both kinds";
    EXPECT_TRUE(report.contains(rrt(rrtBreakEvenTitle).toHtmlEscaped()));
}

// The page only shows its risk session: a session of its own, without any widget, run on the project
// with the settings the page kept gives the very figures the page shows.
TEST_F(RiskPageTest, AHeadlessSessionGivesThePagesFigures) {
    ASSERT_TRUE(page->setDriverShape(5, rdsUniform, std::nan("")));
    ASSERT_TRUE(page->setCorrelation(4, 5, -0.4));
    child<QLineEdit>("edPaybackYears")->setText(QStringLiteral("12"));
    runWith("250", "19");
    ASSERT_TRUE(page->result() && page->result()->ok);

    TRiskSession headless;
    headless.setProject(project.get());
    ASSERT_TRUE(headless.start());
    headless.wait();
    ASSERT_TRUE(headless.result());
    EXPECT_EQ(riskResultAsJson(*headless.result()), riskResultAsJson(*page->result()));
}

// Live figures: after an edit the page says new figures are coming and greys the old ones; the rerun then
// shows the figures of the project as it is.
TEST_F(RiskPageTest, LiveFiguresAreMarkedUpdatingUntilTheRerunEnds) {
    page->session().setLive(true);
    runWith("200", "4");
    const TRiskTarget& target = page->drivers().at(2).targets.front();
    setValueText(findValueByPath(project.get(), target.path),
                 formatFloat(target.base * 1.05, -1, gUserFormatSettings), target.path);
    auto* state = child<QLabel>("lbRiskState");
    EXPECT_EQ(state->text(), tl(QStringLiteral("Updating…")));
    page->session().settle();
    EXPECT_NE(state->text(), tl(QStringLiteral("Updating…")));
    EXPECT_FALSE(page->outOfDate());
    EXPECT_EQ(figures()->cells(1, rfrP50), money(page->result()->cases[0].npvP50));
    EXPECT_EQ(storedRiskResult(*project), page->result());
}

// A project edit makes the figures out of date: the report leaves the section out and the page says so
// until it runs again; an edited range does the same for the page.
TEST_F(RiskPageTest, ProjectEditOrRangeEditMarksTheFiguresOutOfDate) {
    runWith("50", "3");
    ASSERT_FALSE(page->outOfDate());
    auto* state = child<QLabel>("lbRiskState");
    const QString fresh = state->text();

    const TRiskTarget& target = page->drivers().at(2).targets.front(); // the electricity price
    setValueText(findValueByPath(project.get(), target.path),
                 formatFloat(target.base * 1.05, -1, gUserFormatSettings), target.path);
    project->calc(nullptr);
    page->refresh();
    EXPECT_TRUE(page->outOfDate());
    EXPECT_FALSE(storedRiskResult(*project));
    EXPECT_NE(state->text(), fresh);

    runWith("50", "3");
    EXPECT_FALSE(page->outOfDate());
    EXPECT_EQ(storedRiskResult(*project), page->result());

    const TRiskDriver& interest = page->drivers().at(6);
    ASSERT_TRUE(page->setDriverRange(6, interest.low - 0.5, interest.high));
    EXPECT_TRUE(page->outOfDate());
    runWith("50", "3");
    EXPECT_FALSE(page->outOfDate());
    EXPECT_DOUBLE_EQ(page->result()->drivers.at(6).low, page->drivers().at(6).low);
}

// Screen readers hear what each chart shows, for the case chosen: before a run that there are no
// figures, after it the largest drivers (tornado), the steepest lines (spider) and the percentiles
// (distribution), each in the user's number format with the currency.
TEST_F(RiskPageTest, ChartsTellScreenReadersWhatTheyShowForTheChosenCase) {
    const auto description = [this](const char* chart) {
        return QAccessible::queryAccessibleInterface(child<QWidget>(chart))->text(QAccessible::Description);
    };
    const auto name = [this](const char* chart) {
        return QAccessible::queryAccessibleInterface(child<QWidget>(chart))->text(QAccessible::Name);
    };
    const QString notRun =
        tl(QStringLiteral("The analysis has not been run for this project yet. Click \"Run again\"."));
    for (const char* chart : {"chRiskTornado", "chRiskSpider", "chRiskDistribution"})
        EXPECT_EQ(description(chart), notRun) << chart;

    initFormatSettings(QLocale(QLocale::Dutch, QLocale::Netherlands));
    runWith("200", "11");
    const TRiskResult& r = *page->result();
    ASSERT_TRUE(r.ok);
    ASSERT_GT(r.drivers.size(), 3U) << "the template has more drivers than the three named";
    const QString unit = QLatin1Char(' ') + riskMoneyUnit(r); // "€", as the report writes it
    for (int c : {0, 2}) {
        child<QComboBox>("cbRiskCase")->setCurrentIndex(c);
        const TRiskCaseResult& cr = r.cases[static_cast<size_t>(c)];
        EXPECT_TRUE(name("chRiskDistribution").contains(riskCaseCaption(c))) << c;
        const QString distribution = description("chRiskDistribution");
        for (double p : {cr.npvP10, cr.npvP50, cr.npvP90})
            EXPECT_TRUE(distribution.contains(riskMoneyText(p) + unit)) << distribution.toStdString();

        // The tornado names its three largest bars with both ends, and no fourth.
        const QString tornado = description("chRiskTornado");
        for (size_t i = 0; i < cr.tornado.size(); ++i) {
            const TRiskTornadoBar& bar = cr.tornado[i];
            const QString named = r.drivers.at(static_cast<size_t>(bar.driver)).name + QLatin1Char(' ');
            EXPECT_EQ(tornado.contains(named), i < 3) << i << " " << tornado.toStdString();
            if (i < 3 && std::isfinite(bar.npvLow)) {
                EXPECT_TRUE(tornado.contains(riskMoneyText(bar.npvLow) + unit)) << tornado.toStdString();
            }
        }
        // The spider names the line whose net present value changes most, with its ends' changes.
        const TRiskSpiderLine* steepest = nullptr;
        double rise = -1;
        for (const TRiskSpiderLine& line : cr.spider) {
            const double d = std::fabs(line.points.back().second - line.points.front().second);
            if (std::isfinite(d) && d > rise) std::tie(rise, steepest) = std::pair{d, &line};
        }
        ASSERT_NE(steepest, nullptr);
        const QString spider = description("chRiskSpider");
        EXPECT_TRUE(spider.contains(r.drivers.at(static_cast<size_t>(steepest->driver)).name))
            << spider.toStdString();
        EXPECT_TRUE(spider.contains(riskMoneyText(steepest->points.back().second) + unit))
            << spider.toStdString();
        EXPECT_TRUE(spider.contains(QStringLiteral(" %)"))) << spider.toStdString();
    }
}

// A range typed into the grid that the library refuses gets its message and changes nothing: the
// driver, the cell and the next run keep the old range.
TEST_F(RiskPageTest, RefusedRangeInTheGridKeepsTheOldRange) {
    const int n = static_cast<int>(page->drivers().size());
    ASSERT_GE(n, 8);
    struct TCase {
        int row, col;
        const char* text;
    } const cases[] = {
        {1, 1, "abc"},      // not a number
        {1, 1, "5"},        // a factor's low end above its high end
        {7, 3, "-1000"},    // the high end below the low end
        {7, 1, "-1000000"}, // below the value's minimum
        {3, 1, "1e9"},      // above the high end and the project's value
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TRiskDriver before = page->drivers().at(static_cast<size_t>(c.row - 1));
        const QString oldText = drivers()->cells(c.col, c.row);
        sink.fShown.clear();
        drivers()->finishEdit(c.col, c.row, QString::fromLatin1(c.text));
        ASSERT_EQ(sink.fShown.size(), 1u);
        EXPECT_FALSE(sink.fShown.front().fText.isEmpty());
        const TRiskDriver& after = page->drivers().at(static_cast<size_t>(c.row - 1));
        EXPECT_EQ(after.low, before.low);
        EXPECT_EQ(after.high, before.high);
        EXPECT_EQ(drivers()->cells(c.col, c.row), oldText);
        EXPECT_FALSE(page->outOfDate());
    }

    // An accepted range is shown and used.
    sink.fShown.clear();
    const double high = page->drivers().at(0).high;
    drivers()->finishEdit(1, 1, QStringLiteral("0.7"));
    EXPECT_TRUE(sink.fShown.empty());
    EXPECT_DOUBLE_EQ(page->drivers().at(0).low, 0.7);
    EXPECT_DOUBLE_EQ(page->drivers().at(0).high, high);
    runWith("20", "1");
    EXPECT_DOUBLE_EQ(page->result()->drivers.at(0).low, 0.7);
    // The drivers are made again after a language switch (their names are translated); the edited
    // range and the figures stay.
    const auto result = page->result();
    page->initAfterLanguageSwitch();
    EXPECT_DOUBLE_EQ(page->drivers().at(0).low, 0.7);
    EXPECT_EQ(page->result(), result);
}

// Added ranges on inputs: a bad one is refused with the library's message, a good one becomes a driver;
// bad runs and seed fields get a message and run nothing.
TEST_F(RiskPageTest, AddedRangesAndRunFieldsAreChecked) {
    const size_t n = page->drivers().size();
    for (const char* bad : {"nonsense", "BiomassIn.NoSuchValue=1:2", "BiomassIn.trt_user=120:20"}) {
        sink.fShown.clear();
        EXPECT_FALSE(page->addDriver(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(sink.fShown.size(), 1u) << bad;
        EXPECT_EQ(page->drivers().size(), n);
    }
    // The user picks the input by its caption, typing part of it, and types the two ends.
    auto* inputs = child<QComboBox>("cbAddRange");
    auto* low = child<QLineEdit>("edAddRangeLow");
    auto* high = child<QLineEdit>("edAddRangeHigh");
    const int trt = inputs->findData(QStringLiteral("BiomassIn.trt_user"));
    ASSERT_GE(trt, 0);
    const QString caption = inputs->itemText(trt);
    EXPECT_FALSE(caption.contains(QLatin1Char('.'))) << caption.toStdString();
    EXPECT_LT(inputs->findData(QStringLiteral("ExploitationIn.financial_aspects_convpln")), 0)
        << "the currency's rate converts every amount and is no input to vary";
    const struct {
        QString input;
        const char *low, *high;
    } refused[] = {{QStringLiteral("Retention"), "20", "120"}, // not a whole caption of the list
                   {caption, "twenty", "120"},
                   {caption, "20", ""},
                   {caption, "120", "20"}};
    for (const auto& r : refused) {
        sink.fShown.clear();
        inputs->setCurrentText(r.input);
        low->setText(QString::fromLatin1(r.low));
        high->setText(QString::fromLatin1(r.high));
        EXPECT_FALSE(page->addChosenRange()) << r.low << " " << r.high;
        EXPECT_EQ(sink.fShown.size(), 1u) << r.low << " " << r.high;
        EXPECT_EQ(page->drivers().size(), n);
    }
    sink.fShown.clear();
    inputs->setCurrentIndex(trt);
    EXPECT_FALSE(low->placeholderText().isEmpty()) << "the project's value shows in the empty fields";
    low->setText(QStringLiteral("20"));
    high->setText(QStringLiteral("120"));
    child<QPushButton>("btAddRange")->click();
    EXPECT_TRUE(sink.fShown.empty());
    ASSERT_EQ(page->drivers().size(), n + 1);
    EXPECT_DOUBLE_EQ(page->drivers().back().low, 20);
    EXPECT_DOUBLE_EQ(page->drivers().back().high, 120);
    const QString name = drivers()->cells(0, static_cast<int>(n) + 1);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(caption.startsWith(name)) << name.toStdString() << " / " << caption.toStdString();
    EXPECT_TRUE(low->text().isEmpty() && high->text().isEmpty());

    for (const auto& [runs, seed] : {std::pair{"0", "1"}, std::pair{"2000001", "1"}, std::pair{"ten", "1"},
                                     std::pair{"10", "-1"}, std::pair{"10", "x"}}) {
        sink.fShown.clear();
        runWith(runs, seed);
        EXPECT_EQ(sink.fShown.size(), 1u) << runs << " " << seed;
        EXPECT_FALSE(page->result()) << runs << " " << seed;
    }

    page->defaultRanges();
    EXPECT_EQ(page->drivers().size(), n);
}

// "Run again" starts the analysis on a worker thread: the button waits while it runs and Cancel
// shows; a result for a project edited meanwhile is discarded and the page says so.
TEST_F(RiskPageTest, RunsInTheBackgroundAndDiscardsTheFiguresOfAChangedProject) {
    auto* run = child<QPushButton>("btRunAgain");
    auto* cancel = child<QPushButton>("btCancelRun");
    child<QLineEdit>("edRuns")->setText(QStringLiteral("300"));
    ASSERT_TRUE(page->startRun());
    EXPECT_TRUE(page->running());
    EXPECT_FALSE(run->isEnabled());
    EXPECT_FALSE(cancel->isHidden());
    EXPECT_FALSE(page->startRun()) << "one run at a time";
    page->waitForRun();
    EXPECT_FALSE(page->running());
    EXPECT_TRUE(run->isEnabled());
    EXPECT_TRUE(cancel->isHidden());
    ASSERT_TRUE(page->result());
    const auto first = page->result();
    EXPECT_EQ(storedRiskResult(*project), first);

    // The worker has its own copy of the records: the project may change while it runs.
    ASSERT_TRUE(page->startRun());
    const TRiskTarget& target = page->drivers().at(2).targets.front();
    setValueText(findValueByPath(project.get(), target.path),
                 formatFloat(target.base * 1.05, -1, gUserFormatSettings), target.path);
    project->calc(nullptr);
    page->waitForRun();
    EXPECT_EQ(page->result(), first) << "the new figures are not shown";
    EXPECT_FALSE(storedRiskResult(*project));
    EXPECT_TRUE(page->outOfDate());
    EXPECT_TRUE(child<QLabel>("lbRiskState")->text().contains(QStringLiteral("discarded")));
    EXPECT_TRUE(child<QLabel>("lbRiskState")->text().contains(QStringLiteral("those of the previous run")));

    // Cancelled: the figures of the run before stay, and the page says whose they are. (So many runs
    // that the cancel always comes first.)
    child<QLineEdit>("edRuns")->setText(QStringLiteral("1000000"));
    ASSERT_TRUE(page->startRun());
    page->cancelRun();
    page->waitForRun();
    EXPECT_EQ(page->result(), first);
    const QString state = child<QLabel>("lbRiskState")->text();
    EXPECT_TRUE(state.contains(QStringLiteral("cancelled")) &&
                state.contains(QStringLiteral("The figures shown are those of the previous run.")))
        << state.toStdString();
}

// Distributions, most likely values and correlations set on the page are the project's risk
// settings: kept with it (the file saves them) and shown again by a page opened later.
TEST_F(RiskPageTest, DistributionsAndCorrelationsAreKeptWithTheProject) {
    const std::vector<TRiskDriver> d = page->drivers();
    sink.fShown.clear();
    EXPECT_FALSE(page->setDriverShape(4, rdsPert, d[4].high * 2)) << "outside the range";
    EXPECT_EQ(sink.fShown.size(), 1u);
    EXPECT_TRUE(page->setDriverShape(4, rdsPert, (d[4].mode() + d[4].high) / 2));
    EXPECT_TRUE(page->setDriverShape(5, rdsUniform, std::nan("")));
    EXPECT_TRUE(page->outOfDate() || !page->result());
    EXPECT_EQ(drivers()->cells(4, 5), riskDistributionName(rdsPert));

    sink.fShown.clear();
    EXPECT_FALSE(page->setCorrelation(4, 4, 0.5)) << "a driver with itself";
    EXPECT_FALSE(page->setCorrelation(4, 5, 1.5));
    EXPECT_EQ(sink.fShown.size(), 2u);
    EXPECT_TRUE(page->setCorrelation(4, 5, -0.4));
    // Interest strongly tied to escalation and to maintenance, which are independent of each other:
    // the matrix contradicts itself, refused, the settings as they were.
    EXPECT_TRUE(page->setCorrelation(6, 7, 0.9));
    sink.fShown.clear();
    EXPECT_FALSE(page->setCorrelation(6, 8, 0.9));
    EXPECT_EQ(sink.fShown.size(), 1u);

    const TRiskSettings kept = riskSettingsOf(*project);
    ASSERT_EQ(kept.correlations.size(), 2u);
    TfrmRiskOut later;
    later.setProject(project.get());
    later.refresh();
    EXPECT_EQ(later.drivers().at(4).distribution, rdsPert);
    EXPECT_EQ(later.drivers().at(4).likely, (d[4].mode() + d[4].high) / 2);
    EXPECT_EQ(later.drivers().at(5).distribution, rdsUniform);
    runWith("60", "2");
    ASSERT_TRUE(page->result() && page->result()->ok);
    EXPECT_EQ(page->result()->correlation[4][5], -0.4);
    EXPECT_EQ(page->result()->correlation[2][3], kRiskEnergyPriceCorrelation);
    EXPECT_EQ(riskSettingsOf(*project).runs, 60) << "the runs of the last run are kept too";

    page->defaultRanges();
    EXPECT_TRUE(riskSettingsOf(*project).correlations.empty());
    EXPECT_EQ(page->drivers().at(4).distribution, rdsTriangular);
}

} // namespace
} // namespace fmxtest
