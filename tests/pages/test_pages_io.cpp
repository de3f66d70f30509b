/*
 * Tests how the project's input and result pages react to changes in project values. Each test
 * opens pages as children of the fixture's window, bound to its project. It then changes values
 * either in the data model or through the page widgets. It checks what the pages show: visibility
 * and enabling of groups, currency unit labels, captions, explanatory notes, chart series and
 * axes, and the yearly grid. Some checks expect a page to follow a value change with no further
 * call. Others first refresh with formShow, updateDisplay or QCoreApplication::processEvents, and
 * those refreshes come between the change and the check. A wrapper around calcProject counts
 * recalculations, so a test can check how many one edit causes.
 */
#include "pages_fixture.h"

#include "page_inputs.h"
#include "page_outputs.h"

#include "bgx_records.h"
#include "datalinks.h"
#include "extgrid.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QTextDocumentFragment>

#include <cmath>

namespace fmxtest {
namespace {

// Adds to the shared fixture a way to open a page the way navigation does, plus two small helpers.
class PagesIOTest : public PagesTest {
protected:
    // A page shown in the test window, bound to the project as the navigation would.
    template <class P, class... A> P* open(A... args) {
        // The page is built without a parent and then handed to the window, so Qt deletes it with
        // the window and the test need not free it.
        auto* page = new P(args...);
        page->setParent(window.get());
        // The project is bound before formShow, so the first fill of the page has a project to
        // read from.
        page->setProject(project.get());
        page->resize(1000, 700);
        page->show();
        page->formShow(nullptr);
        return page;
    }
    // A null widget counts as not shown. isHidden reads only the widget's own hidden state, not
    // whether its parents are visible.
    static bool shown(QWidget* w) { return w && !w->isHidden(); }
    // Writes an integer into the value named by a definition id and an XML name. This is the path
    // most tests use to flip switches and change the country.
    void setInt(int32_t objDef, const char* xml, int v) { val(objDef, xml)->setAsInteger(v); }
};

// Calculations counted around the real one.
int gCalcs = 0;
// Has the same shape as the project's calculation function, so it can stand in for it. It returns
// calcProject's result unchanged and only adds to the count.
bool countedCalc(TProject& project, TAbstractRootObj* cause) {
    ++gCalcs;
    return calcProject(project, cause);
}

TEST_F(PagesIOTest, AnInputEditRecalculatesOnceAndAnOpenResultPageFollows) {
    auto* energy = open<TfrmEnergyIn>();
    auto* invest = open<TfrmInvestmentOut>();
    show();
    // Installed only after the pages are open and shown, so that recalculations caused by opening
    // them stay out of the count.
    setProjectCalcFunction(countedCalc);
    gCalcs = 0;
    typeAndLeave(energy->built()->edit(QStringLiteral("CFchp_extra")),
                 energy->built()->edit(QStringLiteral("n_engine")), QStringLiteral("60"));
    // Exactly one is required. Zero would mean the typed value never reached the project, and two
    // would mean one edit recalculated twice.
    EXPECT_EQ(gCalcs, 1);
    // Each result field's text must equal the model's own string form, so the page has to format
    // values as getAsString does.
    for (const char* xml : {"CHP_CHP", "Subtotal_CHP", "Total_CHP", "Total_Biomethane"})
        EXPECT_EQ(invest->built()->edit(QLatin1String(xml))->text(),
                  val(defInstallationOut, xml)->getAsString())
            << xml;
    // The overview of the input page follows as well.
    EXPECT_EQ(energy->built()->edit(QStringLiteral("Total_CHP"))->text(),
              val(defInstallationOut, "Total_CHP")->getAsString());
}

TEST_F(PagesIOTest, EnergyGroupsFollowTheirSwitches) {
    auto* page = open<TfrmEnergyIn>();
    // disables marks the widgets that must also be disabled while hidden. For pnLconsume_elec only
    // the hiding is checked.
    struct Rule {
        const char* value;
        const char* widget;
        bool disables;
    } rules[] = {{"Apply_heat", "gbApplyHeat", true},
                 {"Apply_doubleconnect_elec", "pnLconsume_elec", false},
                 {"Apply_upgrade", "gbApplyUpgrade", true}};
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.value);
        QWidget* w = page->findChild<QWidget*>(QLatin1String(r.widget));
        // No refresh is called between setting the switch and checking: the page must react to the
        // value change by itself. A value of 2 hides the widget.
        setInt(defEnergyIn, r.value, 2);
        EXPECT_FALSE(shown(w));
        if (r.disables) {
            EXPECT_FALSE(w->isEnabled());
        }
        // Back on 1, every widget must be shown and enabled again, including the one whose
        // disabling was not checked.
        setInt(defEnergyIn, r.value, 1);
        EXPECT_TRUE(shown(w));
        EXPECT_TRUE(w->isEnabled());
    }
}

TEST_F(PagesIOTest, InstallationGroupsAndCurrencyLabels) {
    auto* page = open<TfrmInstallationIn>();
    // The two switches are set in opposite ways and then swapped. Each group must follow only its
    // own switch.
    setInt(defInstallationIn, "Apply_past", 2);
    setInt(defInstallationIn, "Apply_sep", 1);
    EXPECT_FALSE(shown(page->built()->group(QStringLiteral("gb_apply_past"))));
    EXPECT_TRUE(shown(page->built()->group(QStringLiteral("gb_apply_ufro_and_dry"))));
    setInt(defInstallationIn, "Apply_past", 1);
    setInt(defInstallationIn, "Apply_sep", 2);
    EXPECT_TRUE(shown(page->built()->group(QStringLiteral("gb_apply_past"))));
    EXPECT_FALSE(shown(page->built()->group(QStringLiteral("gb_apply_ufro_and_dry"))));
    // With the default country, per-area units read "€/ha" and totals carry the currency in
    // parentheses.
    EXPECT_EQ(page->built()->unit(QStringLiteral("land_c1_user"))->text(), QStringLiteral("€/ha"));
    EXPECT_EQ(page->built()->unit(QStringLiteral("Total"))->text(), QStringLiteral("(€)"));

    // The country is changed and formShow is called again before the unit labels are checked.
    setInt(defExploitationIn, "financial_aspects_country", kCountryPoland);
    page->formShow(nullptr);
    EXPECT_EQ(page->built()->unit(QStringLiteral("land_c1_user"))->text(), QStringLiteral("PLN/ha"));
    EXPECT_EQ(page->built()->unit(QStringLiteral("INVuser_amount"))->text(), QStringLiteral("PLN"));
    EXPECT_EQ(page->built()->unit(QStringLiteral("Total"))->text(), QStringLiteral("(PLN)"));
}

// Drying without separation: the storage page has no dried fraction to store, the costs page
// still asks its export cost (each switch on its own there).
TEST_F(PagesIOTest, StorageNeedsSeparationWhileCostsFollowEachSwitch) {
    // The switches are set before the pages are opened, so the first fill of each page must
    // already apply them.
    setInt(defInstallationIn, "Apply_sep", 2);
    setInt(defInstallationIn, "Apply_dry", 1);
    setInt(defInstallationIn, "Apply_UFRO", 1);
    auto* storage = open<TfrmStorageIn>();
    auto* costs = open<TfrmCostsIn>();
    // With separation off, the storage page hides all three panels, even though drying and UFRO
    // are switched on.
    for (const char* panel : {"pnApplySep", "pnApplyDry", "pnApplyUfro"})
        EXPECT_FALSE(shown(storage->findChild<QWidget*>(QLatin1String(panel)))) << panel;
    EXPECT_FALSE(shown(costs->built()->panel(QStringLiteral("pnApplySep"))));
    EXPECT_TRUE(shown(costs->built()->panel(QStringLiteral("pnApplyDry"))));
    EXPECT_TRUE(shown(costs->built()->panel(QStringLiteral("pnApplyUfro"))));

    // Separation on and UFRO off: the storage panels now follow their own switches, so separation
    // and drying are shown and UFRO is hidden.
    setInt(defInstallationIn, "Apply_sep", 1);
    setInt(defInstallationIn, "Apply_UFRO", 2);
    EXPECT_TRUE(shown(storage->findChild<QWidget*>(QStringLiteral("pnApplySep"))));
    EXPECT_TRUE(shown(storage->findChild<QWidget*>(QStringLiteral("pnApplyDry"))));
    EXPECT_FALSE(shown(storage->findChild<QWidget*>(QStringLiteral("pnApplyUfro"))));
}

// Local use beyond the production: a note names the streams of which nothing is exported.
TEST_F(PagesIOTest, StorageNotesStreamsThatTheFarmUsesBeyondTheProduction) {
    auto* storage = open<TfrmStorageIn>();
    show();
    auto* note = storage->findChild<QLabel*>(QStringLiteral("lbLocalUseNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(shown(note));
    // The note threshold is the digestate produced. For example, with 1000 produced, a local use
    // of 500 leaves the note hidden and 1001 shows it.
    const double produced = val(defInstallationOut, "Dig_Mproduced")->getAsFloat();
    ASSERT_GT(produced, 0);
    val(defStorageIn, "Dig_Muselocal")->setAsFloat(produced / 2);
    EXPECT_FALSE(shown(note));
    val(defStorageIn, "Dig_Muselocal")->setAsFloat(produced + 1);
    EXPECT_TRUE(shown(note));
    EXPECT_TRUE(note->text().contains(QStringLiteral("Digestate"))) << note->text().toStdString();
    // Separated, the digestate is no stream of its own any more: its local use counts no more.
    setInt(defInstallationIn, "Apply_sep", 1);
    // The local use still exceeds the production here, yet the note hides once separation is
    // switched on.
    EXPECT_FALSE(shown(note));
}

TEST_F(PagesIOTest, CostsSwitchToPolandAndBackWithoutLeavingThePage) {
    auto* page = open<TfrmCostsIn>();
    show();
    TBuiltPage* b = page->built();
    // The country combo box is found by "cmb" followed by the value's XML name.
    auto* country = page->findChild<QComboBox*>(QStringLiteral("cmbfinancial_aspects_country"));
    ASSERT_NE(country, nullptr);
    EXPECT_FALSE(shown(b->panel(QStringLiteral("pnConvPLN"))));
    EXPECT_EQ(b->unit(QStringLiteral("biomass_relcost_dig"))->text(), QStringLiteral("€/ton"));

    // An ASSERT inside this lambda returns only from the lambda, so the test goes on after a text
    // that is not found.
    const auto choose = [&](const QString& text) {
        const int index = country->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // setCurrentIndex alone does not emit activated, so activated is emitted by hand.
        // processEvents then lets the page's reactions run before the checks.
        country->setCurrentIndex(index);
        emit country->activated(index); // what choosing with the mouse or keys sends
        QCoreApplication::processEvents();
    };
    // The entry is chosen by the text the definition gives the Poland id, so the test does not
    // depend on the order of the list.
    choose(
        val(defExploitationIn, "financial_aspects_country")->Definition()->getEnumTextForID(kCountryPoland));
    // Choosing in the combo box must also write the project value, not only change the display.
    EXPECT_EQ(val(defExploitationIn, "financial_aspects_country")->getAsInteger(), kCountryPoland);
    EXPECT_TRUE(shown(b->panel(QStringLiteral("pnConvPLN"))));
    // Each cost unit joins the currency to its own per-quantity part. The page must swap only the
    // currency.
    const std::pair<const char*, const char*> units[] = {{"biomass_relcost_dig", "PLN/ton"},
                                                         {"energy_use_relcost_elec", "PLN/kWh"},
                                                         {"energy_use_relcost_therm", "PLN/GJ"},
                                                         {"energy_use_relcost_diesel", "PLN/litre"},
                                                         {"energy_production_relpricebiometh", "PLN/Nm3"},
                                                         {"financial_aspects_relperscost", "PLN/hour"},
                                                         {"financial_aspects_costuser_amount", "PLN/year"}};
    for (const auto& [xml, unit] : units)
        EXPECT_EQ(b->unit(QLatin1String(xml))->text(), QLatin1String(unit)) << xml;

    // Choosing another country id must hide the conversion panel again and give the units back
    // their euro form, all without reopening the page.
    choose(val(defExploitationIn, "financial_aspects_country")->Definition()->getEnumTextForID(2));
    EXPECT_FALSE(shown(b->panel(QStringLiteral("pnConvPLN"))));
    EXPECT_EQ(b->unit(QStringLiteral("financial_aspects_relperscost"))->text(), QStringLiteral("€/hour"));
}

TEST_F(PagesIOTest, SubsidyShowsExactlyTheCountrysGroup) {
    // Maps each country id to the only group box expected visible. Ids 1 and 7 both expect the
    // general note.
    const std::pair<int, const char*> cases[] = {{1, "gbNote"},     {2, "gbGermany"}, {3, "gbNetherlands"},
                                                 {4, "gbFlanders"}, {5, "gbWallons"}, {6, "gbPoland"},
                                                 {7, "gbNote"},     {8, "gbEstonia"}};
    auto* page = open<TfrmSubsidyIn>();
    for (const auto& [country, group] : cases) {
        setInt(defExploitationIn, "financial_aspects_country", country);
        // Every visible group box found under the page is counted. Exactly one may show, and it
        // must be the expected one.
        int visible = 0;
        for (QGroupBox* g : page->findChildren<QGroupBox*>())
            if (shown(g)) {
                ++visible;
                EXPECT_EQ(g->objectName(), QLatin1String(group)) << country;
            }
        EXPECT_EQ(visible, 1) << country;
    }
}

TEST_F(PagesIOTest, FinanceChartsAreRedrawnAfterARecalculation) {
    auto* page = open<TfrmFinanceIn>();
    show();
    // The draw count before the edit. A redraw after the recalculation must raise it.
    const int draws = page->chartDraws();
    // Returns the points of the first series of chart c. The list is empty when there is no line
    // series, so size checks fail instead of crashing.
    auto points = [&](int c) {
        auto* series = qobject_cast<QLineSeries*>(page->chart(c)->chart()->series().value(0));
        return series ? series->points() : QList<QPointF>();
    };
    // value() on an empty list gives a default point, so lastBefore is then 0 rather than a crash.
    const double lastBefore = points(0).value(points(0).size() - 1).y();
    typeAndLeave(page->built()->edit(QStringLiteral("PERescEnergy")),
                 page->built()->edit(QStringLiteral("PERinfl")), QStringLiteral("6"));
    EXPECT_GT(page->chartDraws(), draws);
    TDataObjList* years =
        sub(defFinanceOut)->getSubObjWithDefID(deffinance_chp)->getListWithID(ldefFinanceYearList);
    // Year -0.5, year 0 and every year of the exploitation period; no year after it.
    const int period = static_cast<int>(val(defCashflowIn, "Tcashflow")->getAsFloat());
    // The year list may hold more years than the period. The chart must stop at the period's end.
    ASSERT_LE(period + 2, years->objCount());
    ASSERT_EQ(points(0).size(), period + 2);
    const double last =
        years->obj(period + 1)->getValueWithID(valcas_res_cumulative_cashflow_excl)->getAsFloat();
    EXPECT_DOUBLE_EQ(points(0).back().y(), last);
    EXPECT_NE(last, lastBefore); // faster rising energy prices change the cash flow
    // With a period of 12, each of the four charts must hold 12 + 2 = 14 points.
    typeAndLeave(page->built()->edit(QStringLiteral("Tcashflow")),
                 page->built()->edit(QStringLiteral("PERinfl")), QStringLiteral("12"));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(points(c).size(), 14) << "a period of 12 years ends the chart of case " << c;
    EXPECT_EQ(page->chart(2)->chart()->title(), QStringLiteral("Biomethane"));

    // The axes name the years and the amounts in the project's currency, a Polish project's in zloty.
    const auto axisTitle = [&](int c, Qt::Orientation o) {
        QAbstractAxis* axis = page->chart(c)->chart()->axes(o).value(0);
        return axis && axis->isTitleVisible()
                   ? QTextDocumentFragment::fromHtml(axis->titleText()).toPlainText().simplified()
                   : QString();
    };
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(axisTitle(c, Qt::Horizontal), QStringLiteral("Year")) << c;
        EXPECT_EQ(axisTitle(c, Qt::Vertical), QStringLiteral("Cumulative cash flow (€)")) << c;
    }
    // Only the event loop runs after the country change, with no formShow: the charts must retitle
    // their axes from the value change itself.
    setInt(defExploitationIn, "financial_aspects_country", kCountryPoland);
    QCoreApplication::processEvents();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(axisTitle(c, Qt::Vertical), QStringLiteral("Cumulative cash flow (PLN)")) << c;
}

TEST_F(PagesIOTest, InvestmentOverviewLabelsAndBoldTotals) {
    // Both values are set before the page opens, so its first fill must use the description and
    // the zloty units.
    val(defInstallationIn, "INVuser_description")->setAsString(QStringLiteral("Feeding system"));
    setInt(defExploitationIn, "financial_aspects_country", kCountryPoland);
    auto* page = open<TfrmInvestmentOut>();
    EXPECT_EQ(page->built()->caption(QStringLiteral("INVuser_amount"))->text(),
              QStringLiteral("Feeding system"));
    // Counts the labels whose names start with lbUnit. All 22 of them must show the zloty total
    // form.
    int pln = 0;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("lbUnit"))) {
            EXPECT_EQ(l->text(), QStringLiteral("(PLN)")) << l->objectName().toStdString();
            ++pln;
        }
    EXPECT_EQ(pln, 22);
    // Subtotals and totals are bold while single items are not, as checked on one item of each
    // kind.
    EXPECT_TRUE(page->built()->edit(QStringLiteral("Subtotal_Biomethane"))->font().bold());
    EXPECT_TRUE(page->built()->edit(QStringLiteral("Total_CHP"))->font().bold());
    EXPECT_FALSE(page->built()->edit(QStringLiteral("Digester_CHP"))->font().bold());
    EXPECT_EQ(page->built()->edit(QStringLiteral("Startup_CHP_heat"))->text(),
              val(defInstallationOut, "Startup_CHP_heat")->getAsString());
}

TEST_F(PagesIOTest, QuickResultOwnCostsLabel) {
    val(defExploitationIn, "financial_aspects_costuser_desc")->setAsString(QStringLiteral("Laboratory"));
    for (int c = 0; c < 4; ++c) {
        // Each case index gets its own page. The suffix table follows the same case order.
        auto* page = open<TfrmQuickOut>(c);
        const char* sfx[] = {"chp", "chp_heat", "biomethane", "b_ext_heat"};
        EXPECT_EQ(
            page->built()->caption(QStringLiteral("out_costuser_amount_") + QLatin1String(sfx[c]))->text(),
            QStringLiteral("Laboratory"));
    }
}

// When the gas needs more CHP engines than the user asked for, the installation and investment pages
// say why the investment steps up; with the engines asked for they say nothing.
TEST_F(PagesIOTest, MoreEnginesThanAskedForAreExplained) {
    auto* storage = open<TfrmStorageOut>();
    auto* invest = open<TfrmInvestmentOut>();
    const auto note = [](QWidget* page) { return page->findChild<QLabel*>(QStringLiteral("lbEngineStep")); };
    // These result pages are refreshed explicitly after the event loop has run, before each check
    // of the notes.
    const auto refresh = [&] {
        QCoreApplication::processEvents();
        storage->updateDisplay();
        invest->updateDisplay();
    };
    ASSERT_TRUE(note(storage) && note(invest));
    // With one engine asked for, the reference plant must also need exactly one, so the note
    // starts hidden.
    val(defEnergyIn, "n_engine")->setAsFloat(1);
    refresh();
    ASSERT_EQ(val(defInstallationOut, "number_engine")->getAsFloat(), 1) << "the reference plant needs one";
    EXPECT_FALSE(shown(note(storage)) || shown(note(invest)));

    // One engine burning ever less gas: the plant needs more of them.
    TAbstractDataValue* most = sub(defAdminVars)->getValueWithXML(QStringLiteral("AdmC_chpFuelmax"));
    if (!most)
        most = sub(defAdminVars)
                   ->getSubObjWithDefID(defAdmComponentsDatabase)
                   ->getValueWithXML(QStringLiteral("AdmC_chpFuelmax"));
    ASSERT_TRUE(most);
    TAbstractDataValue* used = val(defInstallationOut, "number_engine");
    // The limit is halved and rounded down until more than one engine is needed, at most 12 times.
    // For example, 1000 becomes 500, then 250, and so on.
    for (int i = 0; i < 12 && used->getAsFloat() <= 1; ++i)
        most->setAsFloat(std::floor(most->getAsFloat() / 2));
    ASSERT_GT(used->getAsFloat(), 1);
    refresh();
    for (QWidget* page : {static_cast<QWidget*>(storage), static_cast<QWidget*>(invest)}) {
        EXPECT_TRUE(shown(note(page)));
        // The note must name the needed count as QString::number writes it, for example "2 CHP"
        // for 2.
        EXPECT_TRUE(note(page)->text().contains(QString::number(used->getAsFloat()) + QStringLiteral(" CHP")))
            << note(page)->text().toStdString();
    }
    // Asked for as many as needed: nothing to explain.
    val(defEnergyIn, "n_engine")->setAsFloat(used->getAsFloat());
    refresh();
    EXPECT_FALSE(shown(note(storage)) || shown(note(invest)));
}

// The CHP's grid connection class is explained where its class matters: above the smallest class (from
// its lower limit on the costs are those of a larger class) or within a tenth below the class's upper
// limit. The first class's limit is moved around the plant's power: just below it, just above it, far
// above it, and every limit below it (the largest class).
TEST_F(PagesIOTest, TheGridConnectionClassIsExplainedWhereItStepsTheCostsUp) {
    auto* storage = open<TfrmStorageOut>();
    auto* invest = open<TfrmInvestmentOut>();
    auto* quick = open<TfrmQuickOut>(0);
    // The quick page of case 2 has no such label at all, not merely a hidden one.
    ASSERT_EQ(open<TfrmQuickOut>(2)->findChild<QLabel*>(QStringLiteral("lbConnectionStep")), nullptr)
        << "the biomethane cases feed no power into the grid";
    const std::vector<QWidget*> pages{storage, invest, quick};
    const auto refresh = [&] {
        QCoreApplication::processEvents();
        storage->updateDisplay();
        invest->updateDisplay();
        quick->updateDisplay();
    };
    // Each entry of the class list carries its upper limit in kW. The first class's limit is the
    // one the cases move.
    TDataObjList* classes = sub(defAdminVars)->getListWithID(ldefAdmPconnectList);
    const auto limit = [classes](int i) {
        return classes->obj(i)->getValueWithXML(QStringLiteral("AdmPconnect_KW"));
    };
    // The second class's limit is asserted as 500, so the expected "500 kW" texts hold.
    ASSERT_EQ(limit(1)->getAsFloat(), 500);
    // The power is rounded so that the kW text is whole. For example, 250.4 gives "250 kW".
    const double power = std::round(val(defInstallationOut, "Pconnect_feed_power")->getAsFloat());
    ASSERT_GT(power, 100);
    ASSERT_LT(power, 400) << "the reference plant sits well inside the 500 kW class";
    const QString kW = QString::number(power) + QStringLiteral(" kW");

    // For a power of 250, the cases set the first limit to 245, 255 and 300. 245 lies below the
    // power, so the larger class applies. 255 × 0.9 = 229.5 lies below the power, so the power is
    // within a tenth. 300 × 0.9 = 270 lies above the power, so there is no note.
    const struct {
        double firstLimit;
        std::vector<QString> says; // all of them, in this order; none: no note
    } cases[] = {
        {power - 5,
         {QStringLiteral("sized for up to 500 kW"), QStringLiteral("power is ") + kW,
          QStringLiteral("from %1 kW on").arg(power - 5)}},
        {power + 5,
         {QStringLiteral("The average electric power of ") + kW,
          QStringLiteral("close to %1 kW").arg(power + 5)}},
        {power * 1.2, {}},
    };
    for (const auto& c : cases) {
        limit(0)->setAsFloat(c.firstLimit);
        refresh();
        for (QWidget* page : pages) {
            QLabel* note = page->findChild<QLabel*>(QStringLiteral("lbConnectionStep"));
            ASSERT_TRUE(note);
            EXPECT_EQ(shown(note), !c.says.empty()) << c.firstLimit << note->text().toStdString();
            // Each part is searched for from where the previous one was found, so the parts must
            // appear in the given order.
            qsizetype at = 0;
            for (const QString& part : c.says) {
                at = note->text().indexOf(part, at);
                EXPECT_GE(at, 0) << part.toStdString() << " in " << note->text().toStdString();
            }
            // When the limit lies above the power, the note never claims a larger class.
            if (c.firstLimit > power) {
                EXPECT_FALSE(note->text().contains(QStringLiteral("sized for")));
            }
        }
    }
    // Every class's limit below the power: the largest class, from the last limit on.
    for (int i = 0; i < 5; ++i)
        limit(i)->setAsFloat(10 + i);
    refresh();
    EXPECT_TRUE(shown(invest->findChild<QLabel*>(QStringLiteral("lbConnectionStep"))));
    EXPECT_TRUE(invest->findChild<QLabel*>(QStringLiteral("lbConnectionStep"))
                    ->text()
                    .contains(QStringLiteral("largest class because the average electric power is ") + kW +
                              QStringLiteral(": from 14 kW on")));
}

// The investment is an amount, every other money figure of the quick results one of a year, in the
// project's currency.
TEST_F(PagesIOTest, QuickResultsNameTheYearOfTheirYearlyFigures) {
    const struct {
        const char* xml;
        const char* euro;
        const char* pln;
    } units[] = {{"chp_investment", "€", "PLN"},
                 {"yearly_average_depreciation_chp", "€/year", "PLN/year"},
                 {"in_electricity_chp", "€/year", "PLN/year"},
                 {"in_total_chp", "€/year", "PLN/year"},
                 {"out_maintenance_chp", "€/year", "PLN/year"},
                 {"out_total_chp", "€/year", "PLN/year"},
                 {"yearly_average_cashflow_chp", "€/year", "PLN/year"}};
    // The euro pass runs first. Each pass opens a fresh page, so the Poland pass reads the country
    // on its first fill.
    for (const bool pln : {false, true}) {
        if (pln) setInt(defExploitationIn, "financial_aspects_country", kCountryPoland);
        auto* page = open<TfrmQuickOut>(0);
        for (const auto& u : units)
            EXPECT_EQ(page->built()->unit(QLatin1String(u.xml))->text(),
                      QString::fromUtf8(pln ? u.pln : u.euro))
                << u.xml;
    }
}

// Without a description the row of the user's own amount keeps a caption: the amount's own.
TEST_F(PagesIOTest, OwnAmountRowsWithoutDescriptionShowTheAmountsCaption) {
    // A description of only spaces counts as none, as does an empty one. The caption must then
    // fall back to the amount's own caption.
    val(defInstallationIn, "INVuser_description")->setAsString(QStringLiteral("  "));
    val(defExploitationIn, "financial_aspects_costuser_desc")->setAsString(QString());
    EXPECT_EQ(open<TfrmInvestmentOut>()->built()->caption(QStringLiteral("INVuser_amount"))->text(),
              QStringLiteral("Extra investment amount"));
    EXPECT_EQ(open<TfrmQuickOut>(0)->built()->caption(QStringLiteral("out_costuser_amount_chp"))->text(),
              QStringLiteral("Extra yearly costs amount"));
    TExtStringGrid* g = open<TfrmExploitationOut>(0)->grid();
    bool found = false;
    // Row 0 is the header. The fallback caption must also appear in the grid's first column with
    // the " - " indent.
    for (int row = 1; row < g->rowCount(); ++row)
        found = found || g->cells(0, row) == QStringLiteral(" - Extra yearly costs amount");
    EXPECT_TRUE(found);
}

TEST_F(PagesIOTest, YearlyOverviewOfEachCase) {
    val(defExploitationIn, "financial_aspects_costuser_desc")->setAsString(QStringLiteral("Laboratory"));
    const int32_t cases[] = {deffinance_chp, deffinance_chp_heat, deffinance_biomethane,
                             deffinance_biomethane_ext_heat};
    // -1 means no case has been seen yet. Later cases must repeat the first case's row count.
    int rows = -1;
    for (int caseIndex = 0; caseIndex < 4; ++caseIndex) {
        SCOPED_TRACE(caseIndex);
        auto* page = open<TfrmExploitationOut>(caseIndex);
        TDataObj* finance = sub(defFinanceOut)->getSubObjWithDefID(cases[caseIndex]);
        // The page's first link must point at this case's finance sub-object, not at another
        // case's.
        EXPECT_EQ(page->built()->link(0)->dataObj(), finance);
        EXPECT_EQ(page->built()->edit(QStringLiteral("finance_npv"))->text(),
                  finance->getValueWithXML(QStringLiteral("finance_npv"))->getAsString());
        TExtStringGrid* g = page->grid();
        if (rows >= 0) { // one layout for the four cases
            EXPECT_EQ(g->rowCount(), rows);
        }
        rows = g->rowCount();
        // Data starts after the fixed columns, one column per entry of the year list, beginning at
        // year -0.5.
        const int first = g->fixedCols();
        EXPECT_EQ(g->cells(first, 0), QStringLiteral("Year -0.5"));
        EXPECT_EQ(g->cells(first + 1, 0), QStringLiteral("Year 0"));
        EXPECT_EQ(g->cells(first + 2, 0), QStringLiteral("Year 1"));
        TDataObjList* years = finance->getListWithID(ldefFinanceYearList);
        EXPECT_EQ(g->colCount(), first + years->objCount());
        int zeros = 0, costRows = 0;
        for (int row = 1; row < g->rowCount(); ++row) {
            // The value object behind the year 1 cell identifies the row. Rows without a data
            // value are skipped.
            auto* v = dynamic_cast<TAbstractDataValue*>(g->GetObjectEx(first + 2, row));
            if (!v) continue;
            const QString xml = v->XMLName();
            if (xml.endsWith(QLatin1String("_costuser_amount"))) {
                EXPECT_EQ(g->cells(0, row), QStringLiteral(" - Laboratory")); // indented as its neighbours
                ++costRows;
            }
            if (xml == QLatin1String("pro_rev_total") || xml == QLatin1String("cas_res_head")) {
                EXPECT_TRUE(g->item(row, first + 2)->font().bold()) << xml.toStdString();
            }
            if (xml == QLatin1String("pro_rev_energy")) {
                EXPECT_FALSE(g->item(row, first + 2)->font().bold());
            }
            // In every data cell a zero is shown as an empty cell and counted. Non-empty cells
            // must be right-aligned.
            for (int col = first; col < g->colCount(); ++col) {
                EXPECT_NE(g->cells(col, row).trimmed(), QStringLiteral("0"));
                if (g->cells(col, row).isEmpty()) ++zeros;
                if (QTableWidgetItem* it = g->item(row, col); it && !g->cells(col, row).isEmpty()) {
                    EXPECT_TRUE(it->textAlignment() & Qt::AlignRight);
                }
                // can starts true and is passed by reference, so it is false only if the grid
                // refuses the edit.
                bool can = true;
                g->onCanEditCell(col, row, can);
                EXPECT_FALSE(can);
            }
        }
        // Both own-cost rows must carry the user's description, each with the same indent as the
        // rows around it.
        EXPECT_EQ(costRows, 2);
        EXPECT_GT(zeros, 0); // the heads and year -0.5 hold zeros
    }
}

} // namespace
} // namespace fmxtest
