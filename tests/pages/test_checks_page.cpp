// The plausibility findings on screen: the marks in the fields of the values concerned and the list of
// the page "Checks", both following every calculation.
#include "pages_fixture.h"

#include "page_checks.h"
#include "page_inputs.h"
#include "page_outputs.h"

#include <QAction>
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
    EXPECT_TRUE(problems->isHidden());

    // A table that could not be read is named on the page, with why.
    setCurrentRangeTable({}, {QStringLiteral("mine.csv, line 3: unknown quantity \"x\"")});
    checks->refresh();
    EXPECT_FALSE(problems->isHidden());
    EXPECT_EQ(problems->text(),
              QStringLiteral(
                  "A table of plausibility ranges is left out: mine.csv, line 3: unknown quantity \"x\""));
}

} // namespace
} // namespace fmxtest
