// The plausibility findings on screen: the marks in the fields of the values concerned and the list of
// the page "Checks", both following every calculation; the page lists the warnings on the data too.
#include "pages_fixture.h"

#include "page_checks.h"
#include "page_inputs.h"
#include "page_outputs.h"

#include "project_warnings.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QTableWidget>

namespace fmxtest {
namespace {

class ChecksPageTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        TRangeTable table;
        for (const char* quantity : {"interest_rate", "specific_investment_chp"}) {
            TRangeRow r;
            r.quantity = QLatin1String(quantity);
            r.low = 0;
            r.high = quantity[0] == 'i' ? 3 : 1;
            r.source = QStringLiteral("TEST");
            r.date = QStringLiteral("2025");
            table.rows.push_back(r);
        }
        setCurrentRangeTable(table);
    }
    void TearDown() override {
        setCurrentRangeTable({});
        PagesTest::TearDown();
    }
    template <class P> P* open() {
        auto* page = new P;
        page->setParent(window.get());
        page->setProject(project.get());
        page->resize(1000, 700);
        page->show();
        page->formShow(nullptr);
        return page;
    }
    static QList<QAction*> marks(QLineEdit* edit) {
        QList<QAction*> found;
        for (QAction* a : edit->actions())
            if (a->objectName().startsWith(QLatin1String("acCheck"))) found << a;
        return found;
    }
};

TEST_F(ChecksPageTest, MarksAndListFollowEachCalculation) {
    val(defExploitationIn, "financial_aspects_perinterest")->setAsFloat(5);
    auto* costs = open<TfrmCostsIn>();
    auto* invest = open<TfrmInvestmentOut>();
    auto* energy = open<TfrmEnergyIn>();
    auto* checks = open<TfrmChecksOut>();
    show();
    QLineEdit* interest = costs->built()->edit(QStringLiteral("financial_aspects_perinterest"));
    ASSERT_TRUE(interest);
    ASSERT_EQ(marks(interest).size(), 1);
    // The finding first, then the value's own help.
    const QString tip = marks(interest)[0]->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Interest rate 5 % is above the range 0\u20133 %")))
        << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(
        val(defExploitationIn, "financial_aspects_perinterest")->Definition()->displayDescription()));
    // Every page showing the total of the electricity case marks it; other totals are not marked.
    EXPECT_EQ(marks(invest->built()->edit(QStringLiteral("Total_CHP"))).size(), 1);
    EXPECT_EQ(marks(energy->built()->edit(QStringLiteral("Total_CHP"))).size(), 1);
    EXPECT_TRUE(marks(invest->built()->edit(QStringLiteral("Total_Biomethane"))).isEmpty());
    EXPECT_EQ(invest->markers().markedControls().size(), 1u);
    ASSERT_EQ(checks->table()->rowCount(), 2);
    EXPECT_TRUE(checks->table()->item(0, 1)->text().startsWith(QStringLiteral("Specific investment ")));
    EXPECT_TRUE(checks->table()->item(1, 1)->text().startsWith(QStringLiteral("Interest rate ")));

    // Back inside its range: the mark and the row go at the next calculation.
    typeAndLeave(interest, costs->built()->edit(QStringLiteral("financial_aspects_tloan")),
                 QStringLiteral("2.5"));
    EXPECT_TRUE(marks(interest).isEmpty());
    ASSERT_EQ(checks->table()->rowCount(), 1);
    EXPECT_EQ(checks->findings()[0].pageID, fpInvestmentOut);
    EXPECT_EQ(marks(invest->built()->edit(QStringLiteral("Total_CHP"))).size(), 1);

    // With no finding left the page says so instead of an empty list.
    setCurrentRangeTable({});
    typeAndLeave(interest, costs->built()->edit(QStringLiteral("financial_aspects_tloan")),
                 QStringLiteral("4"));
    EXPECT_EQ(checks->table()->rowCount(), 0);
    EXPECT_TRUE(checks->table()->isHidden());
    EXPECT_FALSE(checks->findChild<QLabel*>(QStringLiteral("lbChecksNone"))->isHidden());
    EXPECT_TRUE(marks(invest->built()->edit(QStringLiteral("Total_CHP"))).isEmpty());
    auto* problems = checks->findChild<QLabel*>(QStringLiteral("lbChecksProblems"));
    EXPECT_EQ(problems->isHidden(), dataWarnings(*project).empty());

    // A table that could not be read is named on the page, with why.
    setCurrentRangeTable({}, {QStringLiteral("mine.csv, line 3: unknown quantity \"x\"")});
    checks->refresh();
    EXPECT_FALSE(problems->isHidden());
    EXPECT_TRUE(problems->text().endsWith(QStringLiteral(
        "A table of plausibility ranges is left out: mine.csv, line 3: unknown quantity \"x\"")))
        << problems->text().toStdString();
}

TEST_F(ChecksPageTest, TheDataWarningsAreListedAndAWarningTakesTheAllClearAway) {
    setCurrentRangeTable({});
    auto* checks = open<TfrmChecksOut>();
    show();
    auto* none = checks->findChild<QLabel*>(QStringLiteral("lbChecksNone"));
    auto* problems = checks->findChild<QLabel*>(QStringLiteral("lbChecksProblems"));
    const auto warned = [&] {
        for (const TProjectWarning& w : dataWarnings(*project))
            if (w.severity == QLatin1String("warning")) return true;
        return false;
    };
    // Prices of a file dated years before the calculation: a warning. Figures inside their ranges are
    // then no all-clear.
    project->getValueWithID(valPriceFileName)->setAsString(QStringLiteral("UK 2011"));
    project->getValueWithID(valPriceFileDate)->setAsString(QStringLiteral("2011-12-31"));
    checks->refresh();
    ASSERT_TRUE(warned());
    EXPECT_EQ(checks->table()->rowCount(), 0);
    EXPECT_TRUE(none->isHidden());
    EXPECT_FALSE(problems->isHidden());
    for (const TProjectWarning& w : dataWarnings(*project))
        EXPECT_TRUE(problems->text().contains(w.text)) << w.text.toStdString();
    // The file's date as the reader reads it, not as the project stores it.
    const QString dated = readerDateText(QDate(2011, 12, 31));
    EXPECT_TRUE(problems->text().contains(dated)) << dated.toStdString();
    EXPECT_FALSE(problems->text().contains(QStringLiteral("2011-12-31")));

    // Current prices: what is left are notes at most, and the all-clear is said again.
    project->getValueWithID(valPriceFileDate)->setAsString(QDate::currentDate().toString(Qt::ISODate));
    checks->refresh();
    EXPECT_EQ(none->isHidden(), warned());
    for (const TProjectWarning& w : dataWarnings(*project))
        EXPECT_TRUE(problems->text().contains(w.text)) << w.text.toStdString();
}

} // namespace
} // namespace fmxtest
