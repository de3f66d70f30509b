// The HTML report of a calculated project, its folder and its PDF, on the shipped template.
#include "finance_chart.h"
#include "report.h"

#include "report_errors.h"
#include "report_texts.h"

#include "bgx_fixture.h"
#include "bridge_project.h"

#include "catalogue.h"
#include "csv_table.h"

#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"
#include "errors.h"
#include "language.h"
#include "plausibility.h"
#include "project_calc.h"
#include "project_schema.h"
#include "text_table.h"
#include "textkeys.h"
#include "translate.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

using namespace fmx;

namespace {

// The template folder is fixed when the tests are built; every rendering test reads the shipped
// template from here, and the rule-notes test climbs two folders up from it to reach the source
// data and the language files.
const QString kTemplateDir = QStringLiteral(FMX_TEST_REPORT_TEMPLATE_DIR);

// Converts UTF-8 literals so that expected texts holding "€", "✓" or accented letters compare
// equal to the report's QString; a Latin-1 conversion would garble every non-ASCII character.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Yields an empty byte array when the file cannot be opened, so a missing file fails the content
// comparisons instead of throwing.
QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening WriteOnly truncates an existing file, which lets tests overwrite a chart with "not a
// gif" or "old". ASSERT_TRUE inside a void helper returns only from the helper, so the calling
// test goes on after a failed open.
void writeText(const QString& fileName, const QByteArray& data) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The HTML of the innermost table whose title cell holds title (the first such table).
QString tableWithTitle(const QString& html, const QString& title) {
    // The search text is ">" + title + "</td>", so title must be the whole text of a cell:
    // "Biomass" matches ">Biomass</td>" but not ">Biomass substrates</td>". When a title occurs
    // twice, as ">Energy<" does, only its first occurrence is used.
    const qsizetype at = html.indexOf(QStringLiteral(">") + title + QStringLiteral("</td>"));
    if (at < 0) return {};
    // The nearest "<table" before the title cell is taken as the table that holds it; the scan
    // from there runs to its matching close.
    const qsizetype start = html.lastIndexOf(QStringLiteral("<table"), at);
    // Depth counts nested tables from the start. For "<table>…<table>…</table>…</table>" it goes
    // 1, 2, 1, 0, and the slice ends at the close that brings it back to zero, so inner tables
    // stay inside the result.
    qsizetype depth = 0;
    for (qsizetype i = start; i < html.size(); ++i) {
        if (html.mid(i, 6) == QLatin1String("<table")) ++depth;
        if (html.mid(i, 8) == QLatin1String("</table>") && --depth == 0)
            return html.mid(start, i + 8 - start);
    }
    // An unbalanced table yields an empty string, just as a missing title does, so row counts on
    // it come out as zero.
    return {};
}

// Counts every "<tr" in the slice, including "<tr class=…>" rows and the rows of nested tables.
// The expected counts below therefore include the title row and any column-title row.
qsizetype rowCount(const QString& tableHtml) {
    return tableHtml.count(QStringLiteral("<tr"));
}

// Each test gets a fresh registry, a freshly calculated reference project and an empty temporary
// folder for charts and output files.
class ReportTest : public ::testing::Test {
protected:
    // The order matters. Format settings and translation are reset first so that the expected
    // texts do not depend on the machine or on an earlier test. The calculation hook is cleared
    // while the reference project is built, installed afterwards, and then run once. If that
    // calculation fails, the test stops before any report is made.
    void SetUp() override {
        ASSERT_TRUE(fTemp.isValid());
        initFormatSettings(QLocale::c());
        resetTranslation();
        setDmErrorSink([](const QString&) {});
        dmObjectManagerHooks() = TDmObjectManagerHooks{};
        fReg = TdmData::create();
        dmProjectCreateDefs();
        setProjectCalcFunction(nullptr);
        fProject = fmxtest::newReferenceProject();
        installProjectCalc();
        ASSERT_TRUE(calcProject(*fProject, nullptr));
    }
    // Released in the reverse order of creation, and the global hooks are cleared, so that no
    // sink, calculator or catalogue leaks into the next test.
    void TearDown() override {
        fProject.reset();
        fReg.reset();
        setProjectCalcFunction(nullptr);
        setDmErrorSink(nullptr);
        resetTranslation();
    }

    TDataObj* sub(const char* xml) const { return fProject->getSubObjWithXML(q(xml)); }
    TAbstractDataValue* val(const char* objXml, const char* valXml) const {
        return sub(objXml)->getValueWithXML(q(valXml));
    }
    // Index into the four finance cases. The tests use 0 as electricity and 2 as biomethane,
    // matching the chart file names and the verdicts checked below.
    TDataObj* financeCase(int c) const { return sub("FinanceOut")->obj(c); }
    TDataObjList* years(int c) const { return financeCase(c)->getListWithID(ldefFinanceYearList); }
    // The edits run with recalculation suspended and the project is recalculated afterwards, so
    // outputs written before a setInputs are overwritten. Outputs must be set after it, as several
    // tests do, and they then stay until the next setInputs.
    void setInputs(const std::function<void()>& edit) { withRecalcSuspended(fProject.get(), edit); }

    // Writes the charts into the temporary folder and returns the HTML. Each call redraws, so
    // tests call it again after every change they want to see.
    QString report() { return createReport(*fProject, kTemplateDir, fTemp.path()); }
    QString path(const char* name) const { return fTemp.filePath(q(name)); }

    QTemporaryDir fTemp;
    std::unique_ptr<TdmData> fReg;
    std::unique_ptr<TProject> fProject;
};

TEST_F(ReportTest, HeadingsTablesAndPlaceholdersComeInOrder) {
    const QString html = report();
    // No "$$" may remain, so every placeholder in the template was replaced.
    EXPECT_FALSE(html.contains(QStringLiteral("$$")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Fermalux - </title>")))
        << "a never saved project has no title";
    EXPECT_TRUE(html.contains(QStringLiteral("Cumulative CashFlow for each case")));
    EXPECT_TRUE(html.contains(QStringLiteral("Report generated ")));
    // Both folders as file URLs: the template's style sheet and the charts just drawn.
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(kTemplateDir).toString(QUrl::FullyEncoded) +
                              QStringLiteral("/report.css")));
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(fTemp.path()).toString() +
                              QStringLiteral("/rep_finance_chart_biomethane_ext_heat.gif")));

    const char* const inOrder[] = {"<h1>Bio-energy scan</h1><br>",
                                   "<h1>Summary</h1><br>",
                                   "The following options are included",
                                   "Net present value: <b>",
                                   "<h1>User Input</h1><br>",
                                   ">Biomass substrates<",
                                   ">Biomass (more)<",
                                   ">Energy<",
                                   ">Installation<",
                                   ">Storage<",
                                   ">Costs<",
                                   ">Parameters of escalation<",
                                   "<h1>Output Result Data</h1><br>",
                                   ">Biomass<",
                                   ">Overview of capacity of storage facilities<",
                                   ">Energy<",
                                   ">Investment overview<",
                                   ">Quick Results - Electricity<",
                                   ">Quick Results - Electricity with heat delivery<",
                                   ">Quick Results - Biomethane<",
                                   ">Quick Results - Biomethane with heat supplier<",
                                   "<h1>Conclusions</h1><br>",
                                   "The payback period on the cumulative cash flow is",
                                   "<h1>Next steps</h1><br>",
                                   "An independent biogas adviser can assist you with",
                                   "your global time planning could look like",
                                   ">Start of the construction work<"};
    // Each part is searched from one past the previous match, so the parts must appear in this
    // order. A repeated part such as ">Energy<" finds its second occurrence the second time.
    qsizetype from = 0;
    for (const char* part : inOrder) {
        const qsizetype at = html.indexOf(q(part), from);
        ASSERT_GE(at, 0) << part << " missing after position " << from;
        from = at + 1;
    }

    // Rows of the tables whose shape does not depend on the options.
    const std::pair<const char*, qsizetype> rows[] = {
        {"Biomass substrates", 4}, // title, column titles, one manure, one co-substrate
        {"Biomass (more)", 3},
        {"Parameters of escalation", 7},
        {"Investment overview", 24},
        {"Quick Results - Electricity", 19},
        {"Quick Results - Electricity with heat delivery", 19},
        {"Biomass", 10},
    };
    // Each count includes the table's title row. The "Biomass" lookup matches only the cell whose
    // whole text is "Biomass", not the substrate tables.
    for (const auto& [title, count] : rows)
        EXPECT_EQ(rowCount(tableWithTitle(html, q(title))), count) << title;
    const QString substrates = tableWithTitle(html, QStringLiteral("Biomass substrates"));
    EXPECT_TRUE(substrates.contains(QStringLiteral("<tr class=\"tablecolumnheader\">")));
    EXPECT_TRUE(substrates.contains(QStringLiteral("Costs (€/ton)")));
    EXPECT_TRUE(substrates.contains(QStringLiteral(">Maize silage<")));
    const QString investment = tableWithTitle(html, QStringLiteral("Investment overview"));
    EXPECT_TRUE(investment.contains(QStringLiteral("<td><b>Total:</b></td>")));
    // Without a description the extra investment keeps its caption as label.
    EXPECT_TRUE(investment.contains(QStringLiteral("<td>Extra investment:</td>")));
    // Two-column containers hold no line breaks of their inner tables.
    const qsizetype two = html.indexOf(QStringLiteral("<table class=\"tabletwocolumns\">"));
    ASSERT_GE(two, 0);
    EXPECT_FALSE(
        html.mid(two, html.indexOf(QStringLiteral("<br>"), two) - two).contains(QStringLiteral("<BR>")));
    EXPECT_EQ(html.count(QStringLiteral("tabletwocolumns")), 3);
    // The energy figures are headed as the energy page names them, with their yearly units.
    for (const char* head : {"Use of heat<br>(MJ/year)", "Use of electricity<br>(kWh/year)",
                             "Production of electricity<br>(kWh/year)", "Production of heat<br>(MJ/year)",
                             "Production of biomethane<br>(Nm3/year)"})
        EXPECT_TRUE(html.contains(QStringLiteral("<td>") + q(head) + QStringLiteral("</td>"))) << head;

    // The planning table is the one with a "Month" cell. Its cells are separated by CRLF, as the
    // template writes them, so the expected row spells "\r\n" between cells; "Permits" is ticked
    // in the second to the fifth month column.
    const QString planning = tableWithTitle(html, QStringLiteral("Month"));
    EXPECT_EQ(rowCount(planning), 8);
    EXPECT_TRUE(planning.contains(
        QStringLiteral("<td>Permits</td>\r\n<td>&nbsp;</td>\r\n<td>\u2713</td>\r\n"
                       "<td>\u2713</td>\r\n<td>\u2713</td>\r\n<td>\u2713</td>\r\n<td>&nbsp;</td>")));
}

TEST_F(ReportTest, OptionsDecideTheStorageCapacityCostAndInstallationRows) {
    // Four option flags, the expected row counts of the four tables they shape, and whether the
    // drying and thin-fraction option lines appear in the summary's list.
    struct Case {
        bool sep, dry, ufro, past;
        qsizetype storage, capacity, costs, installation;
        bool dryingOption, thinOption;
    };
    // Traced against the bare case, separation with pasteurisation adds 2 storage and capacity
    // rows (7 to 9), 2 cost rows (8 to 10) and 4 installation rows (9 to 13). Adding drying and
    // UF/RO on top adds 4 more storage, capacity and cost rows but no installation rows.
    const Case cases[] = {
        {false, false, false, false, 7, 7, 8, 9, false, false},
        {true, false, false, true, 9, 9, 10, 13, false, false},
        {true, true, true, true, 13, 13, 14, 13, true, true},
        // Drying and UF/RO without separation: their storage and costs still show, the options not.
        {false, true, true, false, 11, 11, 12, 9, false, false},
    };
    for (const Case& c : cases) {
        // Every case sets all four flags, because the project is not reset between cases and a
        // flag left over from the previous case would change the counts.
        setInputs([&] {
            val("InstallationIn", "Apply_sep")->setAsBoolean(c.sep);
            val("InstallationIn", "Apply_dry")->setAsBoolean(c.dry);
            val("InstallationIn", "Apply_UFRO")->setAsBoolean(c.ufro);
            val("InstallationIn", "Apply_past")->setAsBoolean(c.past);
        });
        const QString html = report();
        SCOPED_TRACE(testing::Message() << "sep " << c.sep << " dry " << c.dry << " ufro " << c.ufro);
        EXPECT_EQ(rowCount(tableWithTitle(html, QStringLiteral("Storage"))), c.storage);
        EXPECT_EQ(
            rowCount(tableWithTitle(html, QStringLiteral("Overview of capacity of storage facilities"))),
            c.capacity);
        EXPECT_EQ(rowCount(tableWithTitle(html, QStringLiteral("Costs"))), c.costs);
        EXPECT_EQ(rowCount(tableWithTitle(html, QStringLiteral("Installation"))), c.installation);
        // The pasteurisation and separation lines follow their own flags. The drying and
        // thin-fraction lines appear only together with separation, as the last case shows.
        EXPECT_EQ(html.contains(QStringLiteral("<li>Pasteurisation</li>")), c.past);
        EXPECT_EQ(html.contains(QStringLiteral("<li>Mechanical separation</li>")), c.sep);
        EXPECT_EQ(html.contains(QStringLiteral("<li>Drying of the thick fraction of the digestate</li>")),
                  c.dryingOption);
        EXPECT_EQ(html.contains(QStringLiteral("<li>Processing of the thin fraction of the digestate</li>")),
                  c.thinOption);
    }
}

TEST_F(ReportTest, WithoutManureTheSubstrateTableHasNoColumnTitles) {
    // The list is taken before the edit and emptied inside it, so the recalculation that follows
    // sees a project without manure.
    TDataObjList* manure = sub("BiomassIn")->getListWithID(ldefSubstrateManureList);
    setInputs([&] {
        // Always removes index 0 until the count is zero, since removing shifts the remaining
        // objects down.
        while (manure->objCount() > 0)
            manure->removeObject(manure->obj(0), false);
    });
    const QString substrates = tableWithTitle(report(), QStringLiteral("Biomass substrates"));
    // Two rows: the title and the single co-substrate. The maize row then carries three empty
    // cells where the manure columns would be.
    EXPECT_EQ(rowCount(substrates), 2);
    EXPECT_FALSE(substrates.contains(QStringLiteral("tablecolumnheader")));
    EXPECT_TRUE(substrates.contains(QStringLiteral(
        "<td>Maize silage</td>\r\n<td>&nbsp;</td>\r\n<td>&nbsp;</td>\r\n<td>&nbsp;</td>\r\n")));
}

TEST_F(ReportTest, PolishProjectsShowPLNInTheMoneyColumnsOnly) {
    // The same checks run for the euro and for the PLN project, so each assertion is tested in
    // both directions.
    const auto check = [&](bool pln) {
        const QString html = report();
        // Written as the pages write them: "€/ton", never "EUR/ton".
        const QString sign = pln ? QStringLiteral("PLN") : QStringLiteral("€");
        EXPECT_TRUE(tableWithTitle(html, QStringLiteral("Biomass substrates"))
                        .contains(QStringLiteral("Costs (") + sign + QStringLiteral("/ton)")));
        EXPECT_TRUE(tableWithTitle(html, QStringLiteral("Installation"))
                        .contains(QStringLiteral("<td>") + sign + QStringLiteral("/ha</td>")));
        const QString investment = tableWithTitle(html, QStringLiteral("Investment overview"));
        EXPECT_TRUE(investment.contains(QStringLiteral("<td><b>") + sign + QStringLiteral("</b></td>")));
        // Under PLN no "€" may remain anywhere in the investment, costs or electricity tables, and
        // "EUR" is never written.
        EXPECT_EQ(investment.contains(QStringLiteral("€")), !pln);
        EXPECT_EQ(tableWithTitle(html, QStringLiteral("Costs")).contains(QStringLiteral("€")), !pln);
        for (const char* title : {"Biomass substrates", "Installation", "Costs"})
            EXPECT_FALSE(tableWithTitle(html, q(title)).contains(QStringLiteral("EUR"))) << title;
        const QString quick = tableWithTitle(html, QStringLiteral("Quick Results - Electricity"));
        EXPECT_TRUE(quick.contains(QStringLiteral(">") + sign + QStringLiteral("/year</td>")));
        EXPECT_EQ(quick.contains(QStringLiteral("€")), !pln);
    };
    check(false);
    setInputs([&] {
        // Switching the country and setting a conversion rate of 4 makes the project Polish; only
        // the currency signs are checked, not the converted amounts.
        val("ExploitationIn", "financial_aspects_country")->setAsInteger(kCountryPoland);
        val("ExploitationIn", "financial_aspects_convpln")->setAsFloat(4);
    });
    check(true);
}

// The summary says what the figures rest on that may be out of date, before the conclusions; a
// project whose rules fit says nothing.
TEST_F(ReportTest, TheSummaryListsTheDataWarnings) {
    // The list and its heading must appear together or not at all. The slice returned runs from
    // the list to its "</ul>" and is empty when there is no list.
    const auto summaryWarnings = [&] {
        const QString html = report();
        const qsizetype list = html.indexOf(QStringLiteral("<ul class=\"data-warnings\">"));
        EXPECT_EQ(list >= 0, html.contains(QStringLiteral("<b>Check before deciding:</b>")));
        return list < 0 ? QString() : html.mid(list, html.indexOf(QStringLiteral("</ul>"), list) - list);
    };
    // A project made before price files: the summary says its prices are of no dated file.
    EXPECT_TRUE(summaryWarnings().contains(QStringLiteral("come from no dated price file")));
    EXPECT_TRUE(report().contains(
        QStringLiteral("prices: none (the prices were entered before price files existed).")));
    // These two values are set directly, outside setInputs; the recalculation that follows leaves
    // them as they are.
    fProject->getValueWithXML(q("PriceFileName"))->setAsString(QStringLiteral("DE 2025"));
    fProject->getValueWithXML(q("PriceFileDate"))->setAsString(GetNow().date().toString(Qt::ISODate));
    setInputs([&] {
        val("ExploitationIn", "financial_aspects_apply_subsidy")->setAsBoolean(true);
        // The subsidy is turned on for the country whose scheme, SubsidyGermany, is dated in the
        // steps below.
        val("ExploitationIn", "financial_aspects_country")->setAsInteger(2);
    });
    // The summary names the rules and the price file with their dates.
    EXPECT_TRUE(report().contains(QStringLiteral("The figures rest on the subsidy rules")));
    // The expected date is rendered by languageDateText with the same language id the report is
    // expected to use, so the comparison follows its date format.
    EXPECT_TRUE(report().contains(QStringLiteral("prices: DE 2025 (dated ") +
                                  languageDateText(GetNow().date(), 2057) + QStringLiteral(").")));
    // The reference rules carry no dates.
    EXPECT_TRUE(summaryWarnings().contains(QStringLiteral("carry no dates or source")));
    // Dating the rules from today and giving them a source title leaves only one warning: a plant
    // commissioned last year falls before the rules' validity.
    TDataObj* ger = fProject->projectSub()->getSubObjWithXML(q("SubsidyGermany"));
    const QString today = GetNow().date().toString(Qt::ISODate);
    for (const char* xml : {"SubValidFrom", "SubSourceRetrieved"})
        ger->getValueWithXML(q(xml))->setAsString(today);
    // The title holds markup and an ampersand; nothing here checks it, but it must not break the
    // list.
    ger->getValueWithXML(q("SubSourceTitle"))->setAsString(QStringLiteral("EEG <2030> & more"));
    setInputs([&] { val("ExploitationIn", "CommissioningYear")->setAsInteger(GetNow().date().year() - 1); });
    const QString notValid = summaryWarnings();
    EXPECT_TRUE(notValid.contains(QStringLiteral("not to a plant commissioned in ") +
                                  QString::number(GetNow().date().year() - 1)))
        << notValid.toStdString();
    // With commissioning next year, and with the rules and the price file dated today, nothing is
    // out of date, so the summary has no warning list at all.
    setInputs([&] { val("ExploitationIn", "CommissioningYear")->setAsInteger(GetNow().date().year() + 1); });
    EXPECT_TRUE(summaryWarnings().isEmpty());
}

TEST_F(ReportTest, TheBestCaseIsTheFirstWithTheHighestNetPresentValue) {
    // Four case values, whether upgrading is on, the name of the expected best case and the
    // expected rounded net present value.
    struct Case {
        std::array<double, 4> npv;
        bool upgrade;
        const char* form;
        const char* npvText;
    };
    // Ties go to the first case: {5,5,5,5} picks electricity and {1,2,2,1} picks the second case.
    // Amounts are rounded to whole units with halves to even, so 3.5 shows as "4" and 2.5 as "2".
    // Without upgrading, the third and fourth cases are named biogas rather than biomethane.
    const Case cases[] = {
        {{5, 5, 5, 5}, true, "electricity", "5"},
        {{1, 2, 2, 1}, true, "electricity and heat delivery", "2"},
        {{1, 1, 3.5, 1}, true, "biomethane", "4"},
        {{1, 1, 2.5, 1}, false, "biogas", "2"},
        {{-9, -9, -9, -8}, true, "biomethane with heat supplier", "-8"},
        {{-2479936, -3e6, -3e6, -3e6}, true, "electricity", "-2,479,936"},
        {{-9, -9, -9, -8}, false, "biogas with heat supplier", "-8"},
    };
    for (const Case& c : cases) {
        // The upgrade input comes first because its recalculation would overwrite the net present
        // values written after it.
        setInputs([&] { val("EnergyIn", "Apply_upgrade")->setAsBoolean(c.upgrade); });
        for (int k = 0; k < 4; ++k)
            financeCase(k)->getValueWithXML(QStringLiteral("finance_npv"))->setAsFloat(c.npv[k]);
        const QString html = report();
        SCOPED_TRACE(c.form);
        EXPECT_TRUE(html.contains(QStringLiteral("delivered in the form of <b>") + q(c.form) +
                                  QStringLiteral("</b>.<br>")));
        EXPECT_TRUE(html.contains(QStringLiteral("The most profitable case is <b>") + q(c.form) +
                                  QStringLiteral("</b>.")));
        // Grouped like the pages' amounts, with the currency.
        EXPECT_TRUE(html.contains(QStringLiteral("<li>Net present value: <b>") + q(c.npvText) +
                                  QStringLiteral("&nbsp;€</b></li>")));
        // The investment is paid once, the costs and revenues come each year.
        const std::pair<const char*, const char*> amounts[] = {{"Investment costs:", "€"},
                                                               {"Yearly operational costs:", "€/year"},
                                                               {"Yearly revenues:", "€/year"}};
        for (const auto& [amount, unit] : amounts) {
            // Anchored at the text right after the caption: a space, a bold grouped amount, a
            // non-breaking space and exactly this unit. "€" must therefore not be followed by
            // "/year" for the investment.
            const QRegularExpression withUnit(QStringLiteral("^ <b>-?[0-9,]+&nbsp;") + q(unit) +
                                              QStringLiteral("</b></li>"));
            const qsizetype at = html.indexOf(QStringLiteral("<li>") + q(amount));
            ASSERT_GE(at, 0) << amount;
            // The offset skips "<li>" (4) plus the caption; qstrlen counts bytes, which equals
            // characters because the captions are ASCII. Forty characters cover the amount and its
            // closing tags.
            EXPECT_TRUE(withUnit.match(html.mid(at + 4 + qsizetype(qstrlen(amount)), 40)).hasMatch())
                << html.mid(at, 80).toStdString();
        }
        EXPECT_EQ(html.contains(QStringLiteral("<li>Upgrade biogas to biomethane</li>")), c.upgrade);
    }
}

// The quick results of a case that never pays back read "never" for its simple payback time, not the
// stored 999.9 years; a case that pays back shows its years.
TEST_F(ReportTest, QuickResultsSayNeverForACaseThatNeverPaysBack) {
    // Set directly after the fixture's calculation, without setInputs, so no recalculation
    // overwrites them before the report is made.
    val("ExploitationOut", "simply_payback_time_biomethane")->setAsFloat(kNoPayback);
    val("ExploitationOut", "simply_payback_time_chp")->setAsFloat(7.5);
    const QString html = report();
    const QString biomethane = tableWithTitle(html, QStringLiteral("Quick Results - Biomethane"));
    const QString electricity = tableWithTitle(html, QStringLiteral("Quick Results - Electricity"));
    ASSERT_FALSE(biomethane.isEmpty());
    ASSERT_FALSE(electricity.isEmpty());
    EXPECT_TRUE(biomethane.contains(QStringLiteral(">never</td>")));
    EXPECT_FALSE(biomethane.contains(QStringLiteral("999")));
    EXPECT_TRUE(electricity.contains(QStringLiteral(">7.5</td>")));
    EXPECT_FALSE(electricity.contains(QStringLiteral(">never</td>")));
}

// Every amount of the quick results names its unit: the investment is paid once, every revenue, cost,
// the depreciation and the profit come each year; a bare yearly amount reads as if paid once.
TEST_F(ReportTest, QuickResultsNameTheUnitOfEveryAmount) {
    val("ExploitationOut", "simply_payback_time_chp")->setAsFloat(7.5);
    const QString html = report();
    const std::pair<const char*, const char*> rows[] = {
        {"Investment", "€"},
        {"Sales of electricity", "€/year"},
        {"Subsidy on electricity", "€/year"},
        {"Average yearly interest", "€/year"},
        {"Maintenance", "€/year"},
        {"Extra yearly costs", "€/year"},
        {"Total, with the depreciation", "€/year"},
        {"Average yearly depreciation", "€/year"},
        {"Yearly profit", "€/year"},
        {"Simple payback time (on the yearly cash surplus)", "year"},
    };
    const QString quick = tableWithTitle(html, QStringLiteral("Quick Results - Electricity"));
    ASSERT_FALSE(quick.isEmpty());
    for (const auto& [caption, unit] : rows) {
        // The caption's cell, the figure's cell, the unit's cell.
        const QRegularExpression row(QStringLiteral("<td>") + QRegularExpression::escape(q(caption)) +
                                     QStringLiteral(":</td>\\s*<td class=\"[a-z_]+\">[-0-9,.]+</td>\\s*"
                                                    "<td class=\"column_unit\">") +
                                     QRegularExpression::escape(q(unit)) + QStringLiteral("</td>"));
        EXPECT_TRUE(row.match(quick).hasMatch()) << caption;
    }
    // No figure of any case's quick results stands without its unit.
    for (const char* title :
         {"Quick Results - Electricity", "Quick Results - Electricity with heat delivery",
          "Quick Results - Biomethane", "Quick Results - Biomethane with heat supplier"}) {
        const QString table = tableWithTitle(html, q(title));
        // Built once for all four tables. The second group captures whatever cell follows a
        // figure, which must be the unit cell.
        static const QRegularExpression figure(QStringLiteral(
            "<td class=\"(column_quick_results|column_right_align)\">[-0-9,.]+</td>\\s*(<td[^>]*>)"));
        int figures = 0;
        // The counter grows once per match, and every match is checked.
        for (auto it = figure.globalMatch(table); it.hasNext(); ++figures)
            EXPECT_EQ(it.next().captured(2), QStringLiteral("<td class=\"column_unit\">")) << title;
        // More than ten figures per table guard against passing vacuously on an empty table or on
        // a pattern that matches nothing.
        EXPECT_GT(figures, 10) << title;
    }
}

TEST_F(ReportTest, PaybackDecidesTheVerdict) {
    // Electricity is made the best case; its cumulative cash flow (excluding amortisation) is set.
    // The verdict names the accepted payback period, and the net present value where it disagrees.
    struct Case {
        double firstPositive; // position of the first positive year, -1 for none (rising), -2 none (falling)
        double maxPayback;
        int payback;
        double npv;
        bool profitable;
        const char* npvNote; // the sentence after the verdict, empty when the two agree
    };
    // The payback is the index of the first positive year minus one: index 0 gives -1 and index 7
    // gives 6. An index of 6 with an accepted period of 5 gives payback 5, which is profitable, so
    // a negative net present value adds a note. An index of 7 gives 6, which is not profitable,
    // and only a positive value adds a note. With the accepted period at kNoPaybackYears, never
    // paying back still counts as profitable.
    const Case cases[] = {
        {-1, 15, kNoPaybackYears, 1e12, false, "nevertheless positive (1,000,000,000,000&nbsp;€)"},
        {-2, 15, kNoPaybackYears, -5e5, false, ""}, // falling to the end: never
        {-1, kNoPaybackYears, kNoPaybackYears, 1e12, true, ""},
        {0, 0, -1, 1e12, true, ""}, // the first year already positive
        {6, 5, 5, -250000, true, "nevertheless negative (-250,000&nbsp;€)"},
        {7, 5, 6, 1e12, false, "nevertheless positive (1,000,000,000,000&nbsp;€)"},
        {7, 5, 6, -1, false, ""},
    };
    TDataObjList* list = years(0);
    // At least nine years, so index 7 exists and has later years behind it.
    ASSERT_GT(list->objCount(), 8);
    for (const Case& c : cases) {
        // The input first: it recalculates the project, which rewrites the year list.
        setInputs([&] { val("AdminVars", "AdmMaxPaybackPeriod")->setAsFloat(c.maxPayback); });
        // Rising cases go -1000, -999, … and stay negative; falling ones go -1000, -1001, …. From
        // the first positive index the values are 100·(i+1).
        for (int i = 0; i < list->objCount(); ++i)
            list->obj(i)
                ->getValueWithXML(QStringLiteral("cas_res_cumulative_cashflow_excl"))
                ->setAsFloat(c.firstPositive >= 0 && i >= c.firstPositive ? 100.0 * (i + 1)
                             : c.firstPositive == -2                      ? -1000.0 - i
                                                                          : -1000.0 + i);
        // Electricity stays the best case, with the case's own net present value.
        for (int k = 1; k < 4; ++k)
            financeCase(k)->getValueWithXML(QStringLiteral("finance_npv"))->setAsFloat(-1e13);
        financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->setAsFloat(c.npv);
        // The helper returns an empty text when no year is positive, and otherwise the index minus
        // one as a number.
        EXPECT_EQ(firstYearPositiveCumCashflowExcl(*list),
                  c.firstPositive < 0 ? QString() : QString::number(c.payback));
        const QString html = report();
        // No payback within the projection reads "more than" its last year, never 999.
        const QString payback = c.firstPositive < 0 ? QStringLiteral("&gt;&nbsp;%1").arg(list->objCount() - 2)
                                                    : QString::number(c.payback);
        SCOPED_TRACE(payback.toStdString() + " npv " + std::to_string(c.npv));
        const QString word =
            (c.profitable ? QStringLiteral("\"profitable\"") : QStringLiteral("\"not profitable\"")) +
            QStringLiteral(" within the accepted payback period of %1 years")
                .arg(static_cast<int>(c.maxPayback));
        // A cash flow falling to the end reads "never"; a rising one without payback shows "> N
        // years".
        const QString shown =
            c.firstPositive == -2 ? QStringLiteral("never") : payback + QStringLiteral("&nbsp;years");
        EXPECT_TRUE(html.contains(QStringLiteral("<li>Payback period (on the cumulative cash flow): <b>") +
                                  shown + QStringLiteral("</b></li>")));
        const QString note =
            *c.npvNote ? QStringLiteral(" Its net present value is ") + q(c.npvNote) : QString();
        EXPECT_TRUE(html.contains(QStringLiteral("your situation is:&nbsp;<b>") + word +
                                  QStringLiteral("</b>.") + note))
            << html.mid(html.indexOf(QStringLiteral("your situation is:")), 300).toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("concluded that a biogas installation is&nbsp;<b>") + word +
                                  QStringLiteral("</b>.") + note));
        // The note must follow both verdict sentences, the summary's and the conclusions', so it
        // appears twice or not at all.
        EXPECT_EQ(html.count(QStringLiteral("Its net present value is nevertheless")), *c.npvNote ? 2 : 0);
        // The conclusions say what the summary says: "never" where it reads never.
        if (c.firstPositive == -2)
            EXPECT_TRUE(html.contains(
                QStringLiteral("The cumulative cash flow <b>never</b> pays the investment back.")));
        else
            EXPECT_TRUE(html.contains(QStringLiteral("on the cumulative cash flow is <b>") + payback +
                                      QStringLiteral("</b> years.")));
    }
}

// The summary lists the plausibility findings, in their order with their severity, and only when there
// are any; their texts are escaped like every other text.
TEST_F(ReportTest, TheSummaryListsTheChecksWhenThereAreFindings) {
    // With an empty range table there are no findings and no Checks heading.
    setCurrentRangeTable({});
    EXPECT_FALSE(report().contains(QStringLiteral("<b>Checks</b>")));
    TRangeTable table;
    // A range of 90 to 99 is chosen so that both quantities yield findings. The first row is a
    // warning and the second a note, and the source holds markup to check escaping.
    for (const char* quantity : {"interest_rate", "inflation"}) {
        TRangeRow r;
        r.quantity = q(quantity);
        r.low = 90;
        r.high = 99;
        r.severity = table.rows.empty() ? TFindingSeverity::Warning : TFindingSeverity::Note;
        r.source = QStringLiteral("<i>us</i>");
        r.date = QStringLiteral("2025");
        table.rows.push_back(r);
    }
    setCurrentRangeTable(table);
    const QString html = report();
    // Cleared right after use, because the range table is global and the fixture does not reset
    // it.
    setCurrentRangeTable({});
    const qsizetype checks = html.indexOf(QStringLiteral("<b>Checks</b>"));
    ASSERT_GE(checks, 0);
    EXPECT_LT(checks, html.indexOf(QStringLiteral("<h1>User Input</h1>")));
    EXPECT_GT(checks, html.indexOf(QStringLiteral("<h1>Summary</h1>")));
    // Findings are searched from the heading on, so their order and the severity label of each are
    // checked.
    const qsizetype warning = html.indexOf(QStringLiteral("<li><b>Warning:</b> Interest rate "), checks);
    const qsizetype note = html.indexOf(QStringLiteral("<li><b>Note:</b> General inflation "), checks);
    EXPECT_GT(warning, checks);
    EXPECT_GT(note, warning);
    EXPECT_TRUE(html.contains(QStringLiteral("(&lt;i&gt;us&lt;/i&gt;)")));
    EXPECT_FALSE(html.contains(QStringLiteral("<i>us</i>")));
}

// Figures read as on the pages: the summary's rounded area and the inputs grouped by thousands.
TEST_F(ReportTest, AreaIsRoundedAndManHoursAreRoundedOrUnknown) {
    // With an hourly cost of 25, a personnel cost of 25·52·10.5 = 13650 gives 10.5 hours a week,
    // shown as 10 because halves go to even.
    setInputs([&] {
        val("InstallationIn", "land_c1_user")->setAsFloat(40000);
        val("ExploitationIn", "financial_aspects_relperscost")->setAsFloat(25);
    });
    // Set after setInputs, because the recalculation would overwrite it. 25000.4 is shown rounded
    // and grouped as "25,000".
    val("InstallationOut", "Ainstallation")->setAsFloat(25000.4);
    val("ExploitationOut", "out_personnel_cost_b_ext_heat")->setAsFloat(25 * 52 * 10.5); // halves to even
    QString html = report();
    EXPECT_TRUE(html.contains(QStringLiteral("building area of approximately <b>25,000</b> m2.")));
    EXPECT_TRUE(html.contains(QStringLiteral(">40,000<"))) << "the land price among the inputs";
    EXPECT_FALSE(html.contains(QStringLiteral(">40000<")));
    EXPECT_TRUE(html.contains(QStringLiteral("Approximately <b>10</b> man-hours per week")));
    // A land price of zero must not make the site area vanish, and an hourly cost of zero turns
    // the weekly hours into "unknown".
    setInputs([&] {
        val("InstallationIn", "land_c1_user")->setAsFloat(0);
        val("ExploitationIn", "financial_aspects_relperscost")->setAsFloat(0);
    });
    EXPECT_GT(val("InstallationOut", "Ainstallation")->getAsFloat(), 0) << "free land, a site all the same";
    // Written again because the recalculation above replaced it.
    val("InstallationOut", "Ainstallation")->setAsFloat(25000.4);
    html = report();
    // The site area does not come from the land's price: free land leaves it known.
    EXPECT_TRUE(html.contains(QStringLiteral("building area of approximately <b>25,000</b> m2.")));
    EXPECT_TRUE(html.contains(QStringLiteral("Approximately <b>\"unknown\"</b> man-hours")));
}

// The report inserts typed texts as text: markup in them shows as typed and cannot break the page.
TEST_F(ReportTest, TypedTextsAreEscaped) {
    const QString nasty = QStringLiteral("<b>Maize & co</b>");
    const QString shown = QStringLiteral("&lt;b&gt;Maize &amp; co&lt;/b&gt;");
    setInputs([&] {
        fmxtest::databaseRecord(*fProject, "Maize silage")
            ->getValueWithXML(QStringLiteral("AdmName"))
            ->setAsString(nasty);
        // These texts open and close cells and lines; shown unescaped they would split the table,
        // which the expectations below rule out.
        val("InstallationIn", "INVuser_description")->setAsString(QStringLiteral("<br>Shed</td>"));
        val("ExploitationIn", "financial_aspects_costuser_desc")->setAsString(QStringLiteral("Fees <br><i>"));
    });
    // The file name holds both markup and a placeholder, to show that the title is escaped and not
    // expanded.
    fProject->setUseFileName(QStringLiteral("/farms/<Jansen> $$CONTENT$$.base.xml"));
    const QString html = report();
    // The expectations cover each place a typed text shows: the substrate, installation,
    // investment and quick-result tables, and the two-column summary.
    EXPECT_FALSE(html.contains(nasty));
    EXPECT_TRUE(tableWithTitle(html, QStringLiteral("Biomass substrates"))
                    .contains(QStringLiteral(">") + shown + QStringLiteral("<")));
    EXPECT_TRUE(tableWithTitle(html, QStringLiteral("Installation"))
                    .contains(QStringLiteral(">&lt;br&gt;Shed&lt;/td&gt;<")));
    EXPECT_TRUE(tableWithTitle(html, QStringLiteral("Investment overview"))
                    .contains(QStringLiteral("<td>&lt;br&gt;Shed&lt;/td&gt;:</td>")));
    EXPECT_TRUE(tableWithTitle(html, QStringLiteral("Quick Results - Biomethane"))
                    .contains(QStringLiteral("<td>Fees &lt;br&gt;&lt;i&gt;:</td>")));
    // The description also survives the two-column container, which drops its line breaks.
    EXPECT_TRUE(html.contains(QStringLiteral("Extra yearly costs description:</td><td "
                                             "class=\"column_right_align\">Fees &lt;br&gt;&lt;i&gt;</td>")));
    // No raw "<i>" may appear anywhere in the page, neither from the description nor from the
    // template.
    EXPECT_FALSE(html.contains(QStringLiteral("<i>")));
    // The file name is the title, without its folder, and is not searched for placeholders.
    EXPECT_TRUE(
        html.contains(QStringLiteral("<title>Fermalux - &lt;Jansen&gt; $$CONTENT$$.base.xml</title>")));
}

TEST_F(ReportTest, ShippedNamesReadAsOnThePages) {
    // The installation's names in the user's language; a name the user typed as typed.
    const QString lab = QStringLiteral("Laboratory analyses and accounting");
    // Only names in the shipped list are translated, and that holds even where the name sits in a
    // typed field, as the cost description does here.
    setShippedNames({QStringLiteral("Maize silage"), lab});
    auto nl = std::make_shared<TCatalogue>();
    nl->setLanguageID(1043);
    nl->set(textKey(QStringLiteral("Maize silage")), QStringLiteral("Maïskuil"));
    nl->set(textKey(lab), QStringLiteral("Laboratoriumanalyses en boekhouding"));
    // The catalogue maps the text keys of both names; the report translates on output only.
    setActiveCatalogue(nl);
    setInputs([&] { val("ExploitationIn", "financial_aspects_costuser_desc")->setAsString(lab); });
    const QString html = report();
    // Reset at once so that the shipped list does not reach later steps or tests.
    setShippedNames({});
    const QString substrates = tableWithTitle(html, QStringLiteral("Biomass substrates"));
    EXPECT_TRUE(substrates.contains(QStringLiteral(">Maïskuil<")));
    EXPECT_FALSE(substrates.contains(QStringLiteral("Maize silage")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Laboratoriumanalyses en boekhouding:</td>")));
    EXPECT_FALSE(html.contains(lab));
    // The project still holds the English names.
    EXPECT_EQ(val("ExploitationIn", "financial_aspects_costuser_desc")->getAsString(), lab);
}

// The notes of the shipped rules read in the user's language, with the language files and rules as
// shipped; a note the user wrote reads as typed.
TEST_F(ReportTest, RuleNotesOfTheShippedRulesReadInTheUsersLanguage) {
    // The source data and language files sit two folders above the template folder.
    const QString data = kTemplateDir + QStringLiteral("/../../");
    const TCsvTable rules = readCsv(data + QStringLiteral("sources/subsidy/Subsidy 2025.csv"));
    // Finds the row whose first cell is "<scheme>.SubNotes" and returns its trimmed second cell,
    // or an empty text when no row matches, which the assertion below catches.
    const auto shippedNote = [&rules](const char* scheme) {
        for (const auto& [line, cells] : rules.fRows)
            if (cells.value(0) == QLatin1String(scheme) + QStringLiteral(".SubNotes"))
                return cells.value(1).trimmed();
        return QString();
    };
    const struct {
        const char* file;
        int country;
        const char* scheme;
        const char* translated;
    } cases[] = {{"fr.lng", 5, "SubsidyWallons", "Ces valeurs suivent le régime kECO"},
                 {"pl.lng", 6, "SubsidyPoland", "Energia elektryczna: stała taryfa"},
                 {"de.lng", 2, "SubsidyGermany", "Kleine Gülleanlagen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString note = shippedNote(c.scheme);
        ASSERT_FALSE(note.isEmpty());
        // The shipped note becomes a shipped name so that the language file loaded next can
        // translate it.
        setShippedNames({note});
        loadLanguageFile(data + QStringLiteral("Translate/") + QLatin1String(c.file));
        TDataObj* scheme = fProject->projectSub()->getSubObjWithXML(QLatin1String(c.scheme));
        scheme->getValueWithXML(q("SubNotes"))->setAsString(note);
        // Dated rules: undated ones say only that they are undated.
        scheme->getValueWithXML(q("SubValidFrom"))->setAsString(QStringLiteral("2025-01-01"));
        scheme->getValueWithXML(q("SubSourceRetrieved"))->setAsString(GetNow().date().toString(Qt::ISODate));
        scheme->getValueWithXML(q("SubSourceTitle"))->setAsString(QStringLiteral("Official journal"));
        setInputs([&] {
            val("ExploitationIn", "financial_aspects_apply_subsidy")->setAsBoolean(true);
            val("ExploitationIn", "financial_aspects_country")->setAsInteger(c.country);
        });
        QString html = report();
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.translated)));
        // The first 30 escaped characters of the English note must be absent, so the note was
        // replaced rather than shown next to its translation.
        EXPECT_FALSE(html.contains(note.left(30).toHtmlEscaped()));
        // A note that is not in the shipped list is kept exactly as typed.
        scheme->getValueWithXML(q("SubNotes"))->setAsString(QStringLiteral("Figures of my adviser"));
        html = report();
        EXPECT_TRUE(html.contains(QStringLiteral("Figures of my adviser")));
    }
    // Restores the shipped names, the catalogue and the definitions' language for later tests.
    setShippedNames({});
    setActiveCatalogue(nullptr);
    updateDefsLanguage();
}

TEST_F(ReportTest, PlaceholdersAreReplacedWhateverTheirCase) {
    fProject->setUseFileName(QStringLiteral("/farms/Jansen.base.xml"));
    // The placeholders are matched regardless of case; the last two arguments stand in for the
    // template and image folders, so they come back as "T" and "I".
    const QString html = fillReportTemplate(
        *fProject,
        QStringLiteral("[$$title$$][$$Footer$$][$$GRAPHtitle$$][$$templ_dir$$][$$Tmp_Dir$$][$$TITLE$$]"),
        QStringLiteral("T"), QStringLiteral("I"));
    // The title is the file name without its folder, the footer carries the generation time, and
    // the chart title is fixed.
    const QRegularExpression shape(
        QStringLiteral("^\\[Jansen\\.base\\.xml\\]\\[Report generated [^\\]]+\\]\\[Cumulative CashFlow for "
                       "each case\\]\\[T\\]\\[I\\]\\[Jansen\\.base\\.xml\\]$"));
    EXPECT_TRUE(shape.match(html).hasMatch()) << html.toStdString();
}

TEST_F(ReportTest, ChartsDecodeToTheirSizeAndUnchangedOnesAreKept) {
    report();
    // Every chart case file, "rep" plus its suffix, must decode as a GIF of 373 by 225 pixels.
    for (const TFinanceChartCaseDef& c : kFinanceChartCases) {
        const QString file = fTemp.filePath(QStringLiteral("rep") + q(c.fileSuffix));
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), QByteArray("gif")) << c.fileSuffix;
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(373, 225)) << c.fileSuffix;
    }
    // Without genAlways: an unchanged case keeps its file, a changed one is drawn again.
    for (int k = 0; k < 4; ++k)
        financeCase(k)->deepSetUnchanged();
    financeCase(2)->getValueWithXML(QStringLiteral("finance_npv"))->setAsFloat(123);
    const QString kept = fTemp.filePath(QStringLiteral("rep_finance_chart_chp.gif"));
    const QString redrawn = fTemp.filePath(QStringLiteral("rep_finance_chart_biomethane.gif"));
    // Junk content shows which files were rewritten: a redrawn file starts with the GIF signature,
    // a kept one still holds the junk.
    writeText(kept, "not a gif");
    writeText(redrawn, "not a gif");
    // With the last argument false, only changed cases are drawn, and result.written reports which
    // of the four were.
    const TGIFImagesResult result = genGIFImages(*fProject, fTemp.path(), QStringLiteral("rep"), false);
    EXPECT_EQ(result.written, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(readAll(kept), QByteArray("not a gif"));
    EXPECT_TRUE(readAll(redrawn).startsWith("GIF8"));
    // The report itself always draws them anew.
    report();
    EXPECT_TRUE(readAll(kept).startsWith("GIF8"));
}

TEST_F(ReportTest, TheReportFolderIsCompleteAndSelfContained) {
    // The target's parent folders do not exist yet, so writing also creates them.
    const QString out = path("mail/report");
    writeReportFolder(*fProject, kTemplateDir, out);
    const QString html = QString::fromUtf8(readAll(out + QStringLiteral("/report.html")));
    ASSERT_FALSE(html.isEmpty());
    // No "file:" URL may remain, and the template itself is not copied; the folder must open
    // anywhere.
    EXPECT_FALSE(html.contains(QStringLiteral("file:")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/report_template.html")));
    // Every image and style sheet it refers to is beside it.
    const QRegularExpression ref(QStringLiteral("(?:src|href)=\"([^\"]+)\""));
    std::set<QString> refs;
    for (auto it = ref.globalMatch(html); it.hasNext();)
        refs.insert(it.next().captured(1));
    EXPECT_EQ(refs.size(), 7u); // the style sheet, the logo, the four charts and the climate balance
    for (const QString& r : refs) {
        // Each reference must be relative and resolve to a file inside the folder.
        EXPECT_FALSE(QFileInfo(r).isAbsolute()) << r.toStdString();
        EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/") + r)) << r.toStdString();
    }
    // Nothing else was left beside the folder.
    EXPECT_EQ(QDir(path("mail")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("report")});

    // Again into the existing folder: files are replaced, other files stay.
    writeText(out + QStringLiteral("/rep_finance_chart_chp.gif"), "old");
    writeText(out + QStringLiteral("/notes.txt"), "mine");
    writeReportFolder(*fProject, kTemplateDir, out);
    EXPECT_TRUE(readAll(out + QStringLiteral("/rep_finance_chart_chp.gif")).startsWith("GIF8"));
    EXPECT_EQ(readAll(out + QStringLiteral("/notes.txt")), QByteArray("mine"));
    // Still one entry beside the folder after the second run.
    EXPECT_EQ(QDir(path("mail")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);

    // A folder named with a trailing separator is the same folder.
    writeReportFolder(*fProject, kTemplateDir, path("slash/out/"));
    EXPECT_TRUE(QFileInfo::exists(path("slash/out/report.html")));
    EXPECT_EQ(QDir(path("slash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("out")});
}

TEST_F(ReportTest, BadTemplateOrTargetWritesNothing) {
    // A call that returns normally is a failure. An error must be a report-file failure whose
    // message names the offending part, and any other exception escapes and fails the test.
    const auto expectFileError = [](const std::function<void()>& f, const char* part) {
        try {
            f();
            ADD_FAILURE() << "no error for " << part;
        } catch (const TBaseDataError& e) {
            EXPECT_EQ(e.kind(), tdek_ReportFileFailure);
            EXPECT_TRUE(e.message().contains(q(part))) << e.message().toStdString();
        }
    };
    const QString noTemplate = path("empty");
    // An existing folder without a template, so the error must name the template file for all
    // three entry points.
    ASSERT_TRUE(QDir().mkpath(noTemplate));
    expectFileError([&] { writeReportFolder(*fProject, noTemplate, path("out/a")); }, "report_template.html");
    expectFileError([&] { createReport(*fProject, noTemplate, fTemp.path()); }, "report_template.html");
    expectFileError([&] { printReportPdf(*fProject, noTemplate, path("out/r.pdf")); },
                    "report_template.html");
    // A file where a folder should be (write permissions do not hold for every user, so this
    // stands for a folder that cannot be written).
    writeText(path("blocker"), "x");
    // The target is itself a file, then its parent is a file, then the PDF's folder is a file;
    // each error names "blocker".
    expectFileError([&] { writeReportFolder(*fProject, kTemplateDir, path("blocker")); }, "blocker");
    expectFileError([&] { writeReportFolder(*fProject, kTemplateDir, path("blocker/sub")); }, "blocker");
    expectFileError([&] { printReportPdf(*fProject, kTemplateDir, path("blocker/r.pdf")); }, "blocker");
    // A folder in the way of a report file: checked before anything moves.
    ASSERT_TRUE(QDir().mkpath(path("busy/report.html")));
    writeText(path("busy/rep_finance_chart_chp.gif"), "old");
    expectFileError([&] { writeReportFolder(*fProject, kTemplateDir, path("busy")); }, "report.html");
    // The old chart is unchanged, so the checks ran before any file was replaced.
    EXPECT_EQ(readAll(path("busy/rep_finance_chart_chp.gif")), QByteArray("old"));

    // No ".report-" entry may remain in the output folders or in the temporary folder itself,
    // which the empty name stands for.
    for (const char* dir : {"out", "busy", ""})
        EXPECT_EQ(QDir(path(dir))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                      .filter(QStringLiteral(".report-")),
                  QStringList())
            << dir;
    // Failed runs leave neither the folder nor the PDF.
    EXPECT_FALSE(QFileInfo::exists(path("out/a")));
    EXPECT_FALSE(QFileInfo::exists(path("out/r.pdf")));
}

TEST_F(ReportTest, ThePdfIsWholeA4WithSeveralPages) {
    const QString pdf = path("scan.pdf");
    // An existing file must be replaced by the PDF.
    writeText(pdf, "old");
    printReportPdf(*fProject, kTemplateDir, pdf);
    const QByteArray data = readAll(pdf);
    ASSERT_TRUE(data.startsWith("%PDF-"));
    EXPECT_TRUE(data.trimmed().endsWith("%%EOF"));
    // Counts page objects: "[^s]" excludes "/Pages", the page-tree node.
    const qsizetype pages =
        QString::fromLatin1(data).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    EXPECT_GE(pages, 3);
    // The logo was found and embedded; the four charts are drawn from their vector drawings, not
    // embedded as pictures of 373 pixels.
    EXPECT_EQ(QString::fromLatin1(data).count(QStringLiteral("/Width 373")), 0);
    EXPECT_GE(QString::fromLatin1(data).count(QStringLiteral("/Width 64")), 1);
    EXPECT_LE(pages, 40);
    // A4 portrait in points.
    EXPECT_TRUE(data.contains("/MediaBox [0 0 595") || data.contains("/MediaBox [0 0 594"));
    // The temporary folder holds only the PDF, so the printing leaves no images or staging files
    // there.
    EXPECT_EQ(QDir(fTemp.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("scan.pdf")});
}

// Every fixed text the report passes through tl is in the table of the sources' texts, so the
// translators' base catalogue holds it without a report having been made.
TEST_F(ReportTest, RegisteredTextsCoverEveryTranslatedText) {
    // Resetting first makes the base catalogue hold only the texts this report passes through tl.
    resetTranslation();
    // All options on and a zero land price reach the branches with the most optional texts.
    setInputs([&] {
        val("InstallationIn", "Apply_sep")->setAsBoolean(true);
        val("InstallationIn", "Apply_dry")->setAsBoolean(true);
        val("InstallationIn", "Apply_UFRO")->setAsBoolean(true);
        val("InstallationIn", "Apply_past")->setAsBoolean(true);
        val("InstallationIn", "land_c1_user")->setAsFloat(0);
    });
    report();
    const TCatalogue used = buildBaseCatalogue();
    resetTranslation();
    // The second catalogue holds only the registered source texts, and every key of the first must
    // be among them.
    registerFreeTexts(sourceTextTable());
    const TCatalogue registered = buildBaseCatalogue();
    for (const auto& [key, text] : used.entries())
        EXPECT_TRUE(registered.contains(key)) << text.toStdString();
    // This title must be registered even though the report above may not have passed it.
    EXPECT_TRUE(
        registered.contains(textKey(QStringLiteral("Quick Results - Biomethane with heat supplier"))));
}

} // namespace

namespace fmxtest_report_dirs {

using namespace fmx;

// Each report gets its own image folder inside a folder only this user may open, so a second
// report (or another user) never replaces the images a preview shows.
TEST(ReportImageDir, EveryReportHasItsOwnPrivateFolder) {
    // Two calls give two distinct, existing, empty folders under the same per-process parent.
    const QString first = newReportImageDir();
    const QString second = newReportImageDir();
    EXPECT_NE(first, second);
    for (const QString& dir : {first, second}) {
        const QFileInfo info(dir);
        EXPECT_TRUE(info.isDir()) << dir.toStdString();
        EXPECT_TRUE(QDir(dir).isEmpty()) << dir.toStdString();
    }
    const QFileInfo process(QFileInfo(first).absolutePath());
    EXPECT_EQ(process.absoluteFilePath(), QFileInfo(second).absolutePath());
    // No group or other permission bit may be set on the parent.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(process.permissions() & others, QFileDevice::Permissions());
    // Not a fixed name another process would share.
    EXPECT_NE(process.fileName(), QStringLiteral("fermalux-report-XXXXXX"));
    EXPECT_TRUE(process.fileName().startsWith(QStringLiteral("fermalux-report-")));
}

// Two windows are two processes: two reports made at the same time write into two private folders,
// each keeping its own images, and each process's folder goes when it ends.
TEST(ReportImageDir, TwoProcessesWriteTheirReportsIntoFoldersOfTheirOwn) {
    // Each child is this same test program started with FMX_REPORT_DIR_CHILD set to its caption.
    // The test then reads the child's report folder from the first line of its output.
    const QStringList captions{QStringLiteral("First window"), QStringLiteral("Second window")};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString& caption : captions) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FMX_REPORT_DIR_CHILD"), caption);
        child->setProcessEnvironment(env);
        child->start(QCoreApplication::applicationFilePath(), {});
        // Both children are started before either is read, so their reports are made at the same
        // time.
        ASSERT_TRUE(child->waitForStarted(30000));
        children.push_back(std::move(child));
    }
    QStringList dirs;
    for (auto& child : children) {
        // Waits until a whole line is available or the child has stopped; a child that stops
        // without a line fails with its error output shown.
        while (!child->canReadLine() && child->state() == QProcess::Running)
            child->waitForReadyRead(60000);
        ASSERT_TRUE(child->canReadLine()) << child->readAllStandardError().toStdString();
        dirs.append(QFile::decodeName(child->readLine().trimmed()));
    }

    // The parents of the two reported folders must differ: one private folder per process.
    const QString processA = QFileInfo(dirs[0]).absolutePath();
    const QString processB = QFileInfo(dirs[1]).absolutePath();
    EXPECT_NE(processA, processB);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& process : {processA, processB})
        EXPECT_EQ(QFileInfo(process).permissions() & others, QFileDevice::Permissions())
            << process.toStdString();
    // Each folder holds the four charts of its own process (images and vector drawings): the same
    // names, other drawings.
    for (const QString& dir : dirs)
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 8) << dir.toStdString();
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The first case's chart of each child; the two children got different captions, and their
    // chart bytes must differ.
    const QByteArray chartA = bytes(financeChartFileName(dirs[0], QStringLiteral("rep"), 0));
    const QByteArray chartB = bytes(financeChartFileName(dirs[1], QStringLiteral("rep"), 0));
    EXPECT_FALSE(chartA.isEmpty());
    EXPECT_FALSE(chartB.isEmpty());
    EXPECT_NE(chartA, chartB);

    // Closing a child's input lets it finish. It must exit with code 0, and once both have ended
    // neither process folder may still exist.
    for (auto& child : children) {
        child->closeWriteChannel();
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(processA));
    EXPECT_FALSE(QFileInfo::exists(processB));
}

} // namespace fmxtest_report_dirs
