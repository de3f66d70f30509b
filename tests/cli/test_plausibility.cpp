// The plausibility checks: the ranges table as users may write it, which table a run uses, each check
// against its own figure, and the shipped ranges on the shipped templates.
#include "../project/files_project_fixture.h"

#include "catalogue.h"
#include "cli.h"
#include "plausibility.h"
#include "translate.h"
#include "value_paths.h"

#include <QSaveFile>

#include <cmath>
#include <functional>

namespace fmxtest {
namespace {

const QString kShipped = QStringLiteral(FMX_SHIPPED_PROGRAM_DIR "/");
const QString kHeader = QStringLiteral("quantity,key,from,to,low,high,unit,severity,source,date\n");

TRangeRow row(const char* quantity, double low, double high, const char* key = "") {
    TRangeRow r;
    r.quantity = QLatin1String(quantity);
    r.key = QLatin1String(key);
    r.low = low;
    r.high = high;
    r.decimals = 3;
    r.source = QStringLiteral("TEST");
    r.date = QStringLiteral("2025-01-01");
    return r;
}
TRangeTable tableOf(std::vector<TRangeRow> rows) {
    TRangeTable t;
    t.file = QStringLiteral("test");
    t.rows = std::move(rows);
    return t;
}

TEST(PlausibilityTable, ReadsRowsWithOpenBandsAndRefusesWhatItCannotCheck) {
    const TRangeTable t = parseRangeTable(
        kHeader + QStringLiteral("# comment\n"
                                 "specific_investment_chp,,,75,4000,8000,EUR/kWe,warning,HJ,2025-01-01\n"
                                 "specific_investment_chp,,75,,2000,4000.5,EUR/kWe,note,HJ,2025-01-01\n"
                                 "biogas_yield_odm,Liquid manure,,,250,500,Nm3/t ODM,warning,K,2010\n"),
        QStringLiteral("r.csv"));
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_TRUE(std::isinf(t.rows[0].from) && t.rows[0].from < 0);
    EXPECT_EQ(t.rows[0].to, 75);
    EXPECT_TRUE(std::isinf(t.rows[1].to) && t.rows[1].to > 0);
    EXPECT_EQ(t.rows[1].severity, TFindingSeverity::Note);
    EXPECT_EQ(t.rows[1].decimals, 1);
    EXPECT_EQ(t.rows[2].key, QStringLiteral("Liquid manure"));
    EXPECT_EQ(t.rows[2].line, 5);

    const struct {
        const char* line;
        const char* why;
    } refused[] = {
        {"no_such_quantity,,,,1,2,%,note,S,2025", "unknown quantity"},
        {"interest_rate,,,,1,2,EUR,note,S,2025", "the unit of interest_rate is \"%\""},
        {"interest_rate,,,,3,2,%,note,S,2025", "low is above high"},
        {"interest_rate,,,,x,2,%,note,S,2025", "\"x\" is no number"},
        {"interest_rate,,,,1,2,%,severe,S,2025", "severity is warning or note"},
        {"interest_rate,Germany,,,1,2,%,note,S,2025", "takes no key"},
        {"interest_rate,,1,2,1,2,%,note,S,2025", "has no size bands"},
        {"specific_investment_chp,,75,75,1,2,EUR/kWe,note,S,2025", "from is not below to"},
        {"price_electricity_sale,Atlantis,,,1,2,EUR/kWh,note,S,2025", "unknown country"},
        {"interest_rate,,,,1,2,%,note,,2025", "source and date"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        try {
            parseRangeTable(kHeader + QLatin1String(c.line) + QLatin1Char('\n'), QStringLiteral("r.csv"));
            ADD_FAILURE() << "accepted";
        } catch (const TBaseDataError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("r.csv, line 2"))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QLatin1String(c.why))) << e.text().toStdString();
        }
    }
    EXPECT_THROW(parseRangeTable(QStringLiteral("quantity,low,high\n"), QStringLiteral("r.csv")),
                 TBaseDataError);
}

// A program folder with the object manager open on the shipped installation data.
class PlausibilityTest : public ProgramFolderTest {
protected:
    QString programDir() const override { return kShipped; }
    void TearDown() override {
        setCurrentRangeTable({});
        ProgramFolderTest::TearDown();
    }

    std::unique_ptr<TProject> newProject(const char* name,
                                         const std::vector<std::pair<QString, QString>>& edits = {}) {
        std::unique_ptr<TProject> p =
            createProject(projectTemplateDir(), QString::fromUtf8(name), QString()); // the template's rules
        EXPECT_TRUE(p) << takeMessages().join(QLatin1Char(' ')).toStdString();
        if (p) {
            EXPECT_EQ(cli::applyEdits(*p, edits), QString());
        }
        return p;
    }
    static double out(TProject& p, int32_t def, const char* xml) {
        return p.getSubObjWithDefID(def)->getValueWithXML(QLatin1String(xml))->getAsFloat();
    }
    static TRangeTable shipped() {
        QStringList problems;
        TRangeTable t = loadRangeTable({kShipped}, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(t.rows.empty());
        return t;
    }
    static void writeTable(const QString& folder, const QString& text) {
        ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + kRangesFolder));
        writeFile(folder + QLatin1Char('/') + kRangesFolder + QLatin1Char('/') + kRangesFileName,
                  text.toUtf8());
    }
};

// The manure-only plant of 56 kWe (the Default template without its silage) costs about 12,040 EUR per
// kWe: published farm plants of 20-45 kWe cost 9,000-17,000 EUR/kWe at 2025 prices (validation set),
// so it passes; with EUR 600,000 of own extra investment on top it is above anything published and
// must not pass without a word.
TEST_F(PlausibilityTest, ManureOnlyPlantOf56kWeWarnsOnlyAboveWhatPublishedPlantsCost) {
    const std::vector<std::pair<QString, QString>> manureOnly = {
        {QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i"), QStringLiteral("0")},
        {QStringLiteral("BiomassIn.SubstrateCosubList[2].Msub_i"), QStringLiteral("0")}};
    std::unique_ptr<TProject> p = newProject("Default project template", manureOnly);
    ASSERT_TRUE(p);
    ASSERT_NEAR(out(*p, defInstallationOut, "Pchp_el"), 56.3, 0.1);
    for (const TFinding& f : checkProject(*p, shipped()))
        EXPECT_NE(f.quantity, QStringLiteral("specific_investment_chp")) << f.text.toStdString();

    auto extra = manureOnly;
    extra.emplace_back(QStringLiteral("InstallationIn.INVuser_amount"), QStringLiteral("600000"));
    std::unique_ptr<TProject> dear = newProject("Default project template", extra);
    ASSERT_TRUE(dear);
    const std::vector<TFinding> findings = checkProject(*dear, shipped());
    const auto it = std::find_if(findings.begin(), findings.end(), [](const TFinding& f) {
        return f.quantity == QLatin1String("specific_investment_chp");
    });
    ASSERT_NE(it, findings.end());
    EXPECT_EQ(it->severity, TFindingSeverity::Warning);
    EXPECT_GT(it->value, 18000);
    EXPECT_EQ(it->low, 5000);
    EXPECT_EQ(it->high, 18000);
    EXPECT_EQ(it->path, QStringLiteral("InstallationOut.Total_CHP"));
    EXPECT_EQ(it->pageID, fpInvestmentOut);
    EXPECT_TRUE(it->text.contains(QStringLiteral("5,000\u201318,000 EUR/kWe"))) << it->text.toStdString();
    EXPECT_TRUE(it->text.contains(QStringLiteral("VALIDATION2026"))) << it->text.toStdString();
    // The same plant with its silage (about 300 kWe) is inside the range of its own size band.
    std::unique_ptr<TProject> full = newProject("Default project template");
    ASSERT_TRUE(full);
    for (const TFinding& f : checkProject(*full, shipped()))
        EXPECT_NE(f.quantity, QStringLiteral("specific_investment_chp")) << f.text.toStdString();
}

// Every check measures its own figure: silent while the figure is inside its range (bounds included),
// a finding naming the figure and the value concerned just above or just below it.
TEST_F(PlausibilityTest, EachCheckFiresJustOutsideItsRangeAndStaysSilentJustInside) {
    using Edits = std::vector<std::pair<QString, QString>>;
    const auto e = [](const char* path, const char* text) {
        return std::make_pair(QLatin1String(path), QLatin1String(text));
    };
    const auto literal = [](double v) { return [v](TProject&) { return v; }; };
    const auto output = [](int32_t* def, const char* xml) {
        return [def, xml](TProject& p) { return out(p, *def, xml); };
    };
    const auto ratio = [](const char* num, const char* den) {
        return [num, den](TProject& p) {
            return 100 * out(p, defInstallationOut, num) / out(p, defInstallationOut, den);
        };
    };
    const char* const slurry = "AdminVars.AdmSubstrateManureList[1].";
    struct TCase {
        const char* quantity;
        Edits edits;
        std::function<double(TProject&)> figure;
        QString path;
        const char* key = ""; // the substrate rows are keyed: the other substrates have other figures
    };
    const QString yieldPath = QLatin1String(slurry) + QStringLiteral("AdmBiogasProd");
    const QString ch4Path = QLatin1String(slurry) + QStringLiteral("AdmCH4");
    const Edits slurryYield = {e("AdminVars.AdmSubstrateManureList[1].AdmBiogasProd", "400"),
                               e("AdminVars.AdmSubstrateManureList[1].AdmODM", "8"),
                               e("AdminVars.AdmSubstrateManureList[1].AdmCH4", "55")};
    const std::vector<TCase> cases = {
        {"specific_investment_chp",
         {},
         [](TProject& p) {
             return (out(p, defInstallationOut, "Total_CHP") - out(p, defInstallationOut, "Subsidy_CHP")) /
                    out(p, defInstallationOut, "Pchp_el");
         },
         QStringLiteral("InstallationOut.Total_CHP")},
        {"specific_investment_upgrading",
         {},
         [](TProject& p) {
             return out(p, defInstallationOut, "Gas_upgrade_Biomethane") /
                    out(p, defInstallationOut, "flow_biogas_total");
         },
         QStringLiteral("InstallationOut.Gas_upgrade_Biomethane")},
        {"biogas_yield_odm", slurryYield, literal(400), yieldPath, "Cattle slurry (dairy)"},
        {"biogas_yield_fm", slurryYield, literal(32), yieldPath, "Cattle slurry (dairy)"},
        {"methane_yield_odm", slurryYield, literal(220), ch4Path, "Cattle slurry (dairy)"},
        {"methane_yield_fm", slurryYield, literal(17.6), ch4Path, "Cattle slurry (dairy)"},
        {"manure_per_animal",
         {e("AdminVars.AdmSubstrateManureList[1].AdmRELprod_i", "21")},
         literal(21),
         QLatin1String(slurry) + QStringLiteral("AdmRELprod_i"),
         "Cattle slurry (dairy)"},
        {"chp_efficiency_el",
         {},
         output(&defInstallationOut, "PEReff_chp_elec"),
         QStringLiteral("InstallationOut.PEReff_chp_elec")},
        {"chp_efficiency_th",
         {},
         output(&defInstallationOut, "PEReff_chp_therm"),
         QStringLiteral("InstallationOut.PEReff_chp_therm")},
        {"full_load_hours",
         {e("AdminVars.AdmTchp", "7100")},
         literal(7100),
         QStringLiteral("AdminVars.AdmTchp")},
        {"own_electricity_share",
         {},
         ratio("Electric_energy_use_CHP", "Electric_energy_prod_CHP"),
         QStringLiteral("InstallationOut.Electric_energy_use_CHP")},
        {"own_heat_share",
         {},
         ratio("Thermal_energy_use_CHP", "Heat_prod_CHP"),
         QStringLiteral("InstallationOut.Thermal_energy_use_CHP")},
        {"operating_cost_share",
         {},
         [](TProject& p) {
             return 100 *
                    (out(p, defExploitationOut, "out_maintenance_chp") +
                     out(p, defExploitationOut, "out_personnel_cost_chp") +
                     out(p, defExploitationOut, "out_insurance_chp")) /
                    out(p, defExploitationOut, "chp_investment");
         },
         QStringLiteral("ExploitationOut.out_maintenance_chp")},
        {"organic_loading_rate",
         {},
         output(&defBiomassOut, "Utilisation_of_digester"),
         QStringLiteral("BiomassOut.Utilisation_of_digester")},
        {"retention_time",
         {e("BiomassIn.trt_user", "47")},
         literal(47),
         QStringLiteral("BiomassIn.trt_user")},
        {"price_electricity_sale",
         {e("ExploitationIn.energy_production_relpriceelec", "0.083")},
         literal(0.083),
         QStringLiteral("ExploitationIn.energy_production_relpriceelec")},
        {"price_electricity_purchase",
         {e("ExploitationIn.energy_use_relcost_elec", "0.21")},
         literal(0.21),
         QStringLiteral("ExploitationIn.energy_use_relcost_elec")},
        {"price_heat_sale",
         {e("ExploitationIn.energy_production_relpricetherm", "9.5")},
         literal(9.5),
         QStringLiteral("ExploitationIn.energy_production_relpricetherm")},
        {"price_biomethane_sale",
         {e("ExploitationIn.energy_production_relpricebiometh", "0.31")},
         literal(0.31),
         QStringLiteral("ExploitationIn.energy_production_relpricebiometh")},
        {"interest_rate",
         {e("ExploitationIn.financial_aspects_perinterest", "5.5")},
         literal(5.5),
         QStringLiteral("ExploitationIn.financial_aspects_perinterest")},
        {"inflation", {e("CashflowIn.PERinfl", "2.2")}, literal(2.2), QStringLiteral("CashflowIn.PERinfl")},
        {"escalation_energy",
         {e("CashflowIn.PERescEnergy", "1.7")},
         literal(1.7),
         QStringLiteral("CashflowIn.PERescEnergy")},
        {"escalation_biomass",
         {e("CashflowIn.PERescBiomass", "1.3")},
         literal(1.3),
         QStringLiteral("CashflowIn.PERescBiomass")},
        {"escalation_digestate",
         {e("CashflowIn.PERescDigBiomass", "0.9")},
         literal(0.9),
         QStringLiteral("CashflowIn.PERescDigBiomass")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.quantity);
        std::unique_ptr<TProject> p = newProject("Default project template", c.edits);
        ASSERT_TRUE(p);
        const double v = c.figure(*p);
        ASSERT_TRUE(std::isfinite(v) && v > 0);
        const double d = v * 1e-6;
        // The range's findings alone: a price set far from the template's price file also gets a note.
        const auto findingsWith = [&](double low, double high) {
            std::vector<TFinding> f = checkProject(*p, tableOf({row(c.quantity, low, high, c.key)}));
            std::erase_if(f, [](const TFinding& x) { return x.kind != QLatin1String("plausibility"); });
            return f;
        };
        EXPECT_TRUE(findingsWith(v - d, v + d).empty()) << "inside";
        for (const bool above : {true, false}) {
            SCOPED_TRACE(above ? "above" : "below");
            const std::vector<TFinding> f =
                above ? findingsWith(v - 3 * d, v - d) : findingsWith(v + d, v + 3 * d);
            ASSERT_EQ(f.size(), 1u);
            EXPECT_EQ(f[0].quantity, QLatin1String(c.quantity));
            EXPECT_NEAR(f[0].value, v, d / 100);
            EXPECT_EQ(f[0].path, c.path);
            EXPECT_EQ(f[0].severity, TFindingSeverity::Warning);
            EXPECT_TRUE(f[0].text.contains(above ? QStringLiteral(" is above the range ")
                                                 : QStringLiteral(" is below the range ")))
                << f[0].text.toStdString();
            // The path names a value of the project.
            EXPECT_NO_THROW(findValueByPath(p.get(), f[0].path));
        }
    }
}

// Of the rows of a quantity, the one keyed by the substrate's name wins over its type, which wins over
// an unkeyed row; a band only covers its own sizes; a quantity without rows is not checked.
TEST_F(PlausibilityTest, ARowForTheSubstrateOrItsSizeBandWinsOverAWiderOne) {
    std::unique_ptr<TProject> p = newProject("Default project template");
    ASSERT_TRUE(p);
    const double yield = 380; // cattle slurry (dairy) in the shipped database
    const auto fired = [&](std::vector<TRangeRow> rows) {
        return checkProject(*p, tableOf(std::move(rows))).size();
    };
    // The slurry meets its own row; maize and grass silage meet the unkeyed one.
    const std::vector<TFinding> f = checkProject(
        *p, tableOf({row("biogas_yield_odm", 0, 1), row("biogas_yield_odm", 0, 1, "Liquid manure"),
                     row("biogas_yield_odm", yield, yield, "Cattle slurry (dairy)")}));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(f[0].quantityText.contains(QStringLiteral("Maize silage")))
        << f[0].quantityText.toStdString();
    EXPECT_TRUE(f[1].quantityText.contains(QStringLiteral("Grass silage")))
        << f[1].quantityText.toStdString();
    EXPECT_EQ(fired({row("biogas_yield_odm", yield, yield, "Liquid manure"),
                     row("biogas_yield_odm", 0, 1, "Solid manure")}),
              0u);
    EXPECT_EQ(fired({row("biogas_yield_odm", 0, 1, "liquid MANURE")}), 1u) << "keys ignore case";

    const double kWe = out(*p, defInstallationOut, "Pchp_el");
    TRangeRow small = row("specific_investment_chp", 0, 1);
    small.to = kWe; // [.., kWe): the plant is not in it
    TRangeRow large = row("specific_investment_chp", 0, 1e9);
    large.from = kWe;
    EXPECT_EQ(fired({small, large}), 0u);
    std::swap(small.low, large.low);
    std::swap(small.high, large.high);
    EXPECT_EQ(fired({small, large}), 1u);
    EXPECT_EQ(fired({}), 0u);
}

// A Polish project enters and shows money in zloty: its prices are compared with the euro ranges
// converted at the project's own factor, and the finding speaks zloty.
TEST_F(PlausibilityTest, PolishMoneyIsComparedInZlotyAtTheProjectsFactor) {
    std::unique_ptr<TProject> p = newProject("PL project template");
    ASSERT_TRUE(p);
    const double price = p->getSubObjWithDefID(defExploitationIn)
                             ->getValueWithID(valenergy_production_relpriceelec)
                             ->getAsFloat();
    const double factor =
        p->getSubObjWithDefID(defExploitationIn)->getValueWithID(valfinancial_aspects_convpln)->getAsFloat();
    ASSERT_GT(factor, 1);
    const double eur = price / factor;
    EXPECT_TRUE(checkProject(*p, tableOf({row("price_electricity_sale", eur * 0.99, eur * 1.01)})).empty());
    const std::vector<TFinding> f =
        checkProject(*p, tableOf({row("price_electricity_sale", eur * 1.01, eur * 2)}));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_DOUBLE_EQ(f[0].value, price);
    EXPECT_NEAR(f[0].low, eur * 1.01 * factor, 1e-12);
    EXPECT_EQ(f[0].unit, QStringLiteral("PLN/kWh"));
    EXPECT_TRUE(f[0].text.contains(QStringLiteral("PLN/kWh"))) << f[0].text.toStdString();
    // A country row applies to its country only.
    EXPECT_EQ(
        checkProject(*p, tableOf({row("price_electricity_sale", eur * 1.01, eur * 2, "Germany")})).size(),
        0u);
    EXPECT_EQ(
        checkProject(*p, tableOf({row("price_electricity_sale", eur * 1.01, eur * 2, "Poland")})).size(), 1u);
}

// The user's own table (in the user data folder) replaces the shipped one; a broken one is reported
// and the shipped one stays in use; with no table at all nothing is checked.
TEST_F(PlausibilityTest, TheUsersTableWinsUnlessItCannotBeRead) {
    const QString install = path("install");
    const QString user = path("user");
    writeTable(install, kHeader + QStringLiteral("interest_rate,,,,1,10,%,note,SHIPPED,2025\n"));
    QStringList problems;
    EXPECT_EQ(loadRangeTable({install, user}, &problems).rows.at(0).source, QStringLiteral("SHIPPED"));
    writeTable(user, kHeader + QStringLiteral("interest_rate,,,,1,4,%,note,MINE,2026\n"));
    const TRangeTable mine = loadRangeTable({install, user}, &problems);
    ASSERT_EQ(mine.rows.size(), 1u);
    EXPECT_EQ(mine.rows[0].source, QStringLiteral("MINE"));
    EXPECT_TRUE(problems.isEmpty());
    writeTable(user, kHeader + QStringLiteral("interest_rate,,,,1,4,percent,note,MINE,2026\n"));
    EXPECT_EQ(loadRangeTable({install, user}, &problems).rows.at(0).source, QStringLiteral("SHIPPED"));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("line 2"))) << problems[0].toStdString();
    EXPECT_TRUE(loadRangeTable({path("nowhere")}).rows.empty());

    // The run's table comes from the installation and the user data folder of the run.
    writeTable(gDirs().fDataDir, kHeader + QStringLiteral("interest_rate,,,,1,2,%,warning,MINE,2026\n"));
    setCurrentRangeTable(loadRangeTable(rangeFolders()));
    std::unique_ptr<TProject> p = newProject("Default project template");
    ASSERT_TRUE(p);
    const std::vector<TFinding> f = checkProject(*p);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].source, QStringLiteral("MINE"));
}

// The shipped templates describe farms of 2011 with that year's prices; against the ranges published
// since, only the US template's biomethane price (Henry Hub gas, cheaper than Europe's) is below.
TEST_F(PlausibilityTest, ShippedTemplatesMeetTheShippedRanges) {
    const TRangeTable table = shipped();
    const std::pair<const char*, QStringList> expected[] = {
        {"Default project template", {}},
        {"DE project template", {}},
        {"NL project template", {}},
        {"FR project template", {}},
        {"IT project template", {}},
        {"PL project template", {}},
        {"ET project template", {}},
        {"UK project template", {}},
        {"US project template", {QStringLiteral("note price_biomethane_sale")}},
        // The current small manure plants, with their 2025 rules, prices and small-plant costs.
        {"DE 2025 project template", {}},
        {"NL 2025 project template", {}},
        // The current templates of the other countries: the farms of the historic ones under the
        // 2025 rules, prices and costs (Henry Hub gas stays below the European range).
        {"FR 2025 project template", {}},
        {"IT 2025 project template", {}},
        {"PL 2025 project template", {}},
        {"ET 2025 project template", {}},
        {"UK 2025 project template", {}},
        {"US 2025 project template", {QStringLiteral("note price_biomethane_sale")}},
        {"Default 2025 project template", {}},
    };
    for (const auto& [name, findings] : expected) {
        SCOPED_TRACE(name);
        std::unique_ptr<TProject> p = newProject(name);
        ASSERT_TRUE(p);
        QStringList got;
        for (const TFinding& f : checkProject(*p, table))
            got << severityName(f.severity) + QLatin1Char(' ') + f.quantity;
        EXPECT_EQ(got, findings) << got.join(QStringLiteral("; ")).toStdString();
    }
}

// A finding is one sentence in the user's language: every part of it is translated, the figures are
// the user's numbers.
TEST_F(PlausibilityTest, FindingsSpeakEachShippedLanguage) {
    std::unique_ptr<TProject> p = newProject("Default project template");
    ASSERT_TRUE(p);
    const TRangeTable table = tableOf({row("interest_rate", 1, 2), row("specific_investment_chp", 1, 2)});
    const std::vector<TFinding> english = checkProject(*p, table);
    ASSERT_EQ(english.size(), 2u);
    for (const char* file : {"nl.lng", "de.lng", "fr.lng", "it.lng", "pl.lng", "et.lng"}) {
        SCOPED_TRACE(file);
        setActiveCatalogue(std::make_shared<TCatalogue>(
            readCatalogue(kShipped + QStringLiteral("Translate/") + QLatin1String(file))));
        const std::vector<TFinding> f = checkProject(*p, table);
        ASSERT_EQ(f.size(), english.size());
        for (size_t i = 0; i < f.size(); ++i) {
            EXPECT_NE(f[i].quantityText, english[i].quantityText);
            EXPECT_FALSE(f[i].text.contains(QStringLiteral("is above the range"))) << f[i].text.toStdString();
            EXPECT_FALSE(f[i].text.contains(QStringLiteral("published for"))) << f[i].text.toStdString();
            EXPECT_FALSE(f[i].text.contains(QStringLiteral("Check the"))) << f[i].text.toStdString();
            EXPECT_TRUE(f[i].text.startsWith(f[i].quantityText)) << f[i].text.toStdString();
        }
    }
    setActiveCatalogue(nullptr);
}

} // namespace
} // namespace fmxtest
