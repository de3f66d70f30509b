// The installation data as it ships: every project template loads, passes its checks, calculates
// plausibly; the generated files are the same on every run; the language files cover every text.
#include "../project/files_project_fixture.h"

#include "app_start.h"
#include "bgx_records.h"
#include "catalogue.h"
#include "cli.h"
#include "language.h"
#include "price_files.h"
#include "project_calc.h"
#include "project_files.h"
#include "project_schema.h"
#include "project_warnings.h"
#include "source_texts.h"
#include "textkeys.h"
#include "translate.h"
#include "value_paths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <iostream>

namespace fmxtest {
namespace {

const QString kShipped = QStringLiteral(FMX_SHIPPED_PROGRAM_DIR "/");

class ShippedDataTest : public ProgramFolderTest {
protected:
    QString programDir() const override { return kShipped; }

    // A new project from the template name, with the rules named (empty: those the template names).
    std::unique_ptr<TProject> newProject(const QString& name, const QString& rules = kDefaultSubsidyName) {
        std::unique_ptr<TProject> p = createProject(projectTemplateDir(), name, rules);
        EXPECT_TRUE(p) << name.toStdString() << ": " << takeMessages().join(QLatin1Char(' ')).toStdString();
        return p;
    }
    static TAbstractDataValue* out(TProject& p, const char* xml) {
        for (int32_t def : {defBiomassOut, defInstallationOut, defExploitationOut})
            if (TAbstractDataValue* v = p.getSubObjWithDefID(def)->getValueWithXML(QLatin1String(xml)))
                return v;
        ADD_FAILURE() << "no output " << xml;
        static TAbstractDataValue* none = nullptr;
        return none;
    }
    static double outValue(TProject& p, const char* xml) {
        TAbstractDataValue* v = out(p, xml);
        return v ? v->getAsFloat() : std::nan("");
    }
};

const char* const kTemplates[] = {
    "UK project template",      "NL project template",      "DE project template",
    "FR project template",      "IT project template",      "PL project template",
    "ET project template",      "US project template",      "Default project template",
    "DE 2025 project template", "NL 2025 project template", "FR 2025 project template",
    "IT 2025 project template", "PL 2025 project template", "ET 2025 project template",
    "UK 2025 project template", "US 2025 project template", "Default 2025 project template"};

void expectAllFinite(TDataObj* obj, const QString& at) {
    for (int i = 0; i < obj->ValueCount(); ++i) {
        TAbstractDataValue* v = obj->value(i);
        const TDataValueType t = v->Definition()->ValueType();
        if (t == dvtFloat || t == dvtFloat0 || t == dvtFloat1 || t == dvtFloat2) {
            EXPECT_TRUE(std::isfinite(v->getAsFloat()))
                << at.toStdString() << "." << v->Definition()->XMLName().toStdString();
        }
    }
    for (int i = 0; i < obj->objCount(); ++i)
        expectAllFinite(obj->obj(i), at + QLatin1Char('.') + obj->obj(i)->Definition()->XMLName());
    for (int l = 0; l < obj->ListCount(); ++l)
        for (int i = 0; i < obj->list(l)->objCount(); ++i)
            expectAllFinite(obj->list(l)->obj(i), at);
}

TEST_F(ShippedDataTest, EveryTemplateShipsLoadsAndCalculatesToFiniteOutputs) {
    EXPECT_EQ(baseXmlNames(projectTemplateDir()).size(), std::size(kTemplates));
    EXPECT_TRUE(baseXmlNames(subsidyDir()).contains(kDefaultSubsidyName));
    ASSERT_TRUE(loadProjectSub(subsidyDir(), kDefaultSubsidyName)) << "Default Subsidy passes its check";
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        std::unique_ptr<TProject> p = newProject(QString::fromUtf8(name));
        if (!p) continue;
        EXPECT_FALSE(p->recalcNeeded());
        EXPECT_NE(p->getSubObjWithDefID(defAdminVars)->getValueWithID(valAdmPRESSaverage)->getAsFloat(), 0.0);
        for (int32_t def : {defBiomassOut, defInstallationOut, defExploitationOut, defFinanceOut})
            expectAllFinite(p->getSubObjWithDefID(def), QStringLiteral("out"));
    }
}

TEST_F(ShippedDataTest, EachLanguageStartsFromItsCountrysTemplateAndCalculates) {
    const std::pair<int, const char*> cases[] = {
        {2057, "UK 2025 project template"}, {1043, "NL 2025 project template"},
        {2067, "NL 2025 project template"}, {1031, "DE 2025 project template"},
        {1036, "FR 2025 project template"}, {1040, "IT 2025 project template"},
        {1045, "PL 2025 project template"}, {1061, "ET 2025 project template"},
        {1033, "US 2025 project template"}, {1049, "Default 2025 project template"}};
    for (const auto& [language, name] : cases) {
        std::unique_ptr<TProject> p = loadAndCalcStartProject(language);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getValueWithID(valTemplate)->getAsString(), QString::fromUtf8(name)) << language;
        // A current template starts with the current rules, a historic one with the historic rules.
        const bool current = QString::fromUtf8(name).contains(QStringLiteral(" 2025 "));
        EXPECT_EQ(p->getValueWithID(valSubsidyFileName)->getAsString(),
                  current ? QStringLiteral("Subsidy 2025") : kDefaultSubsidyName)
            << language;
        EXPECT_FALSE(p->recalcNeeded()) << language;
        EXPECT_TRUE(takeMessages().isEmpty()) << language;
    }
}

// The worked example of the user guide: a project file (not a template) that a user opens with Load;
// it keeps its own substrates over those of the template it starts from, and calculates unchanged.
TEST_F(ShippedDataTest, TheWorkedExampleLoadsAsAProjectWithItsOwnFarm) {
    const QString dir = kShipped + QStringLiteral("Templates/Examples");
    std::unique_ptr<TProject> p = loadProject(dir, QStringLiteral("Dairy farm 250 cows"));
    ASSERT_TRUE(p) << takeMessages().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(p->getValueWithID(valTemplate)->getAsString(), QStringLiteral("DE project template"));
    TDataObj* biomass = p->getSubObjWithDefID(defBiomassIn);
    TDataObjList* cosub = biomass->getListWithXML(QStringLiteral("SubstrateCosubList"));
    TDataObjList* manure = biomass->getListWithXML(QStringLiteral("SubstrateManureList"));
    ASSERT_EQ(cosub->objCount(), 1) << "maize only, none of the template's other crops";
    EXPECT_EQ(cosub->obj(0)->getValueWithXML(QStringLiteral("Msub_i"))->getAsFloat(), 1800.0);
    ASSERT_EQ(manure->objCount(), 2);
    EXPECT_EQ(manure->obj(0)->getValueWithXML(QStringLiteral("Nanimal"))->getAsFloat(), 250.0);
    // Its stored outputs are what a new calculation gives (but for the counter of calculations).
    auto outputs = [&p] {
        QStringList lines = cli::outputsAsCsv(*p).split(QLatin1Char('\n'));
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("FinanceOut.DummyCalc,")); });
        return lines;
    };
    const QStringList stored = outputs();
    ASSERT_TRUE(calcProject(*p, nullptr));
    EXPECT_EQ(outputs(), stored);
}

TEST_F(ShippedDataTest, GasProductionFollowsTheSubstrateData) {
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        std::unique_ptr<TProject> p = newProject(QString::fromUtf8(name));
        if (!p) continue;
        double biogas = 0, methane = 0;
        TDataObj* biomass = p->getSubObjWithDefID(defBiomassIn);
        for (int32_t list : {ldefSubstrateManureList, ldefSubstrateCosubList}) {
            TDataObjList* rows = biomass->getListWithID(list);
            for (int i = 0; i < rows->objCount(); ++i) {
                TDataObj* row = rows->obj(i);
                TDataObj* rec = row->getValueWithID(list == ldefSubstrateManureList ? valSubstrateManureAdmRef
                                                                                    : valSubstrateCosubAdmRef)
                                    ->getAsReference();
                ASSERT_TRUE(rec);
                const double gas = row->getValueWithID(valMsub_i)->getAsFloat() *
                                   rec->getValueWithID(valAdmODM)->getAsFloat() / 100 *
                                   rec->getValueWithID(valAdmBiogasProd)->getAsFloat();
                biogas += gas;
                methane += gas * rec->getValueWithID(valAdmCH4)->getAsFloat() / 100;
            }
        }
        ASSERT_GT(biogas, 0);
        EXPECT_NEAR(outValue(*p, "Biogas_nm3") / biogas, 1.0, 0.10);
        EXPECT_NEAR(outValue(*p, "Methane") / methane, 1.0, 0.10);
    }
}

TEST_F(ShippedDataTest, CombinedHeatAndPowerSizesEfficienciesAndCostsArePlausible) {
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        std::unique_ptr<TProject> p = newProject(QString::fromUtf8(name));
        if (!p) continue;
        const double kw = outValue(*p, "Pchp_el");
        const double eta = outValue(*p, "PEReff_chp_elec");
        // Money is shown in zloty in a Polish project.
        TDataObj* exploitation = p->getSubObjWithDefID(defExploitationIn);
        const bool polish =
            exploitation->getValueWithID(valfinancial_aspects_country)->getAsInteger() == kCountryPoland;
        const double perEuro =
            polish ? exploitation->getValueWithID(valfinancial_aspects_convpln)->getAsFloat() : 1.0;
        const double specific = outValue(*p, "chp_investment") / perEuro / kw;
        EXPECT_GE(eta, 30.0);
        EXPECT_LE(eta, 43.0);
        // Published plants of 75-150 kWe cost 8,300-11,000 EUR/kWe at 2025 prices (validation set).
        if (kw >= 50 && kw <= 2000) {
            EXPECT_GE(specific, 2500.0) << kw << " kW";
            EXPECT_LE(specific, 12000.0) << kw << " kW";
        }
        // The best case by net present value (the earlier one on a tie), as the report names it.
        int best = 0;
        double bestNpv = -INFINITY;
        TDataObj* finance = p->getSubObjWithDefID(defFinanceOut);
        for (int c = 0; c < 4; ++c) {
            const double npv = finance->obj(c)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat();
            if (npv > bestNpv) {
                bestNpv = npv;
                best = c;
            }
        }
        const double payback =
            outValue(*p, (std::string("simply_payback_time") + kCaseNames[best].exploit).c_str());
        const char* money = polish ? " PLN" : " EUR";
        std::cout << name << ": " << kw << " kWe, CHP investment "
                  << std::lround(outValue(*p, "chp_investment")) << money << " (" << std::lround(specific)
                  << " EUR/kWe), best case " << best << " investment "
                  << std::lround(outValue(*p, kCaseNames[best].investmentValue)) << money << ", payback "
                  << payback << " years, NPV " << std::lround(bestNpv) << money << "\n";
        if (QLatin1String(name) == QLatin1String("Default project template")) {
            EXPECT_GE(payback, 3.0);
            EXPECT_LE(payback, 15.0);
            EXPECT_GT(bestNpv, 0.0);
        }
    }
}

TEST(ShippedFiles, TheGeneratorWritesTheSameBytesEveryRun) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const char* run : {"a", "b"}) {
        QProcess gen;
        gen.start(QStringLiteral(FMX_CLI_PATH),
                  {QStringLiteral("build-data"), QStringLiteral("--sources"),
                   QStringLiteral(FMX_DATA_SOURCES_DIR), QStringLiteral("--out"),
                   tmp.filePath(QString::fromUtf8(run))});
        ASSERT_TRUE(gen.waitForFinished(120000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    }
    int files = 0;
    QDirIterator it(tmp.filePath(QStringLiteral("a")), {QStringLiteral("*.base.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString a = it.next();
        const QString rel = QDir(tmp.filePath(QStringLiteral("a"))).relativeFilePath(a);
        QFile fa(a), fb(tmp.filePath(QStringLiteral("b/") + rel)), shipped(kShipped + rel);
        ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly)) << rel.toStdString();
        const QByteArray bytes = fa.readAll();
        EXPECT_EQ(bytes, fb.readAll()) << rel.toStdString();
        EXPECT_TRUE(bytes.contains("<ProgVersion>1400</ProgVersion>"))
            << rel.toStdString() << " names the program";
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << rel.toStdString();
        EXPECT_EQ(bytes, shipped.readAll()) << rel.toStdString() << " is as the build shipped it";
        ++files;
    }
    EXPECT_EQ(files, 22) << "global data, eighteen templates, two rule files, the worked example";
}

// The generator checks rule files and price files as the program checks a user's: an unsound date,
// value or source stops it with a message naming the file and the value, and nothing is written
// from that file.
TEST(ShippedFiles, TheGeneratorRefusesUnsoundRuleAndPriceFiles) {
    const struct {
        const char* source; // below the sources folder
        const char* output; // below the output folder: must not be written
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"subsidy/Default Subsidy.csv", "Templates/Subsidy/Default Subsidy.base.xml",
         "SubsidyGermany.SubValidFrom,2011-01-01", "SubsidyGermany.SubValidFrom,2011-13-01",
         "\"SubsidyGermany.SubValidFrom\": \"2011-13-01\" is refused"},
        {"subsidy/Default Subsidy.csv", "Templates/Subsidy/Default Subsidy.base.xml",
         "SubsidyItaly.SubValidTo,2011-12-31", "SubsidyItaly.SubValidTo,2010-12-31",
         "Italy: the rules are valid to 2010-12-31, before they are valid from 2011-01-01"},
        {"subsidy/Default Subsidy.csv", "Templates/Subsidy/Default Subsidy.base.xml",
         "SubsidyPoland.SubSourceRetrieved,2026-12-11", "SubsidyPoland.SubSourceRetrieved,",
         "Poland: the rules are dated but name no source"},
        {"prices/DE 2011.csv", "Templates/Prices/DE 2011.csv", "PriceFile.Date,2011-12-31",
         "PriceFile.Date,31.12.2011", "\"31.12.2011\" of PriceFile.Date is not a date"},
        {"prices/DE 2011.csv", "Templates/Prices/DE 2011.csv",
         "ExploitationIn.financial_aspects_perinterest,4.5,",
         "ExploitationIn.financial_aspects_perinterest,0,",
         "ExploitationIn.financial_aspects_perinterest: Value 0 is below the minimum 1e-06"},
        {"prices/DE 2011.csv", "Templates/Prices/DE 2011.csv",
         "ExploitationIn.energy_production_relpriceelec,", "# ExploitationIn.energy_production_relpriceelec,",
         "the price \"ExploitationIn.energy_production_relpriceelec\" is missing"},
        {"prices/DE 2011.csv", "Templates/Prices/DE 2011.csv", "EEX2011 baseload,2011-12-31", ",2011-12-31",
         "energy_production_relpriceelec: the source is missing"},
    };
    for (const auto& c : cases) {
        const QString source = QString::fromUtf8(c.source);
        QFile shipped(QStringLiteral(FMX_DATA_SOURCES_DIR "/") + source);
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << c.source;
        QByteArray edited = shipped.readAll();
        ASSERT_TRUE(edited.contains(c.from)) << c.from;
        edited.replace(c.from, c.to);

        QTemporaryDir tmp;
        const QString copy = tmp.filePath(QStringLiteral("src/") + source);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(edited);
        f.close();
        QProcess gen;
        gen.start(QStringLiteral(FMX_CLI_PATH), {QStringLiteral("build-data"), QStringLiteral("--sources"),
                                                 tmp.filePath(QStringLiteral("src")), QStringLiteral("--out"),
                                                 tmp.filePath(QStringLiteral("out"))});
        ASSERT_TRUE(gen.waitForFinished(120000));
        const QString err = QString::fromUtf8(gen.readAllStandardError());
        EXPECT_EQ(gen.exitCode(), 1) << c.to;
        EXPECT_TRUE(err.contains(QFileInfo(source).fileName())) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.expected))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("out/") + QString::fromUtf8(c.output))))
            << "nothing is written from an unsound file: " << c.to;
    }
}

// Every shipped template names its price file and records its date; the price file ships as written.
TEST_F(ShippedDataTest, TemplatesNameTheirPriceFileWhichShipsAsWritten) {
    for (const QString& name : projectTemplateNames()) {
        std::unique_ptr<TProject> p = createProject(projectTemplateDir(), name, kDefaultSubsidyName);
        ASSERT_TRUE(p) << name.toStdString();
        const QString prices = p->getValueWithID(valPriceFileName)->getAsString();
        // The historic templates take the prices of 2011, the current ones the newest price files (2026).
        const QString year =
            !name.contains(QStringLiteral("2025")) ? QStringLiteral("2011") : QStringLiteral("2026");
        EXPECT_TRUE(prices.endsWith(QLatin1Char(' ') + year)) << name.toStdString();
        if (year == QLatin1String("2011"))
            EXPECT_EQ(p->getValueWithID(valPriceFileDate)->getAsString(), QStringLiteral("2011-12-31"));
        else
            EXPECT_TRUE(p->getValueWithID(valPriceFileDate)->getAsString().startsWith(year))
                << name.toStdString();
        QFile source(QStringLiteral(FMX_DATA_SOURCES_DIR "/prices/") + prices + kPriceFileExt);
        QFile installed(priceDir() + QLatin1Char('/') + prices + kPriceFileExt);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly) && installed.open(QIODevice::ReadOnly))
            << prices.toStdString();
        EXPECT_EQ(source.readAll(), installed.readAll()) << prices.toStdString();
    }
}

// A project made from a current template on the day its price files were checked, for a plant
// commissioned the next year: its rules apply and its prices are not stale. It takes the figures of its price
// file, and the warnings name the figures the file keeps from an earlier year, and only those; each of
// them says in its source that no newer figure was found.
TEST_F(ShippedDataTest, CurrentTemplatesWarnOnlyOfTheFiguresThatAreOld) {
    const QDate checked(2026, 12, 14);
    int current = 0;
    for (const char* name : kTemplates) {
        if (!QString::fromUtf8(name).contains(QStringLiteral(" 2025 "))) continue;
        ++current;
        SCOPED_TRACE(name);
        std::unique_ptr<TProject> p = newProject(QString::fromUtf8(name), QString());
        ASSERT_TRUE(p);
        p->getSubObjWithDefID(defExploitationIn)->getValueWithID(valCommissioningYear)->setAsInteger(2027);
        const std::optional<TPriceFile> prices =
            findPriceFile(p->getValueWithID(valPriceFileName)->getAsString());
        ASSERT_TRUE(prices);
        QStringList kinds;
        QString older;
        for (const TProjectWarning& w : dataWarnings(*p, checked)) {
            kinds << w.kind;
            if (w.kind == QLatin1String("prices-older-figures")) older = w.text;
        }
        EXPECT_FALSE(kinds.contains(QStringLiteral("prices-stale")))
            << kinds.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(kinds.contains(QStringLiteral("rules-not-valid")))
            << kinds.join(QLatin1Char(' ')).toStdString();
        int named = 0;
        for (const TPriceRow& r : prices->fRows) {
            TAbstractDataValue* v = findValueByPath(p.get(), r.fPath);
            if (r.fPath.startsWith(QLatin1String("ExploitationIn."))) {
                EXPECT_NEAR(v->getAsFloat(), r.fValue, 1e-9) << r.fPath.toStdString();
            }
            const QString shown =
                QStringLiteral("%1 (%2)").arg(v->DisplayName(), languageDateText(r.fDate, 2057));
            const bool old = r.fDate < prices->fDate.addMonths(-12);
            named += old;
            // A figure kept from an earlier year says so in its source, none is kept silently.
            if (old) {
                EXPECT_TRUE(r.fSource.contains(QLatin1String("not found")))
                    << r.fPath.toStdString() << ": " << r.fSource.toStdString();
            }
            EXPECT_EQ(older.contains(shown), old) << r.fPath.toStdString() << ": " << older.toStdString();
        }
        EXPECT_EQ(named > 0, !older.isEmpty());
    }
    EXPECT_EQ(current, 9);
}

// The figures of the current rules settled from their sources: the Italian biomethane decree of
// 15 Sep 2022 (Annex 2: 115 EUR/MWh for 15 years for a new agricultural plant up to 100 Sm3/h; Annex 1:
// 40 % of the eligible cost, at most 33000 EUR per Sm3/h; the engine's test works an 80 Sm3/h plant
// through by hand), and no Estonian investment aid open to a new plant (the 2007-2013 programme has
// ended, the 2024 biomethane aid of at most 5 MEUR per applicant closed): the Estonian template's
// investment carries no grant in any case.
TEST_F(ShippedDataTest, TheCurrentRulesCarryTheSettledSchemeFigures) {
    std::unique_ptr<TProjectSubsidy> rules = loadProjectSub(subsidyDir(), QStringLiteral("Subsidy 2025"));
    ASSERT_TRUE(rules);
    const auto figure = [&](int32_t scheme, const char* xml) {
        return rules->getSubObjWithDefID(scheme)->getValueWithXML(QLatin1String(xml))->getAsFloat();
    };
    EXPECT_EQ(figure(defSubsidyItaly, "SubItaBiomethTariff"), 115);
    EXPECT_EQ(figure(defSubsidyItaly, "SubItaBiomethYears"), 15);
    EXPECT_EQ(figure(defSubsidyItaly, "SubItaGrantShare"), 40);
    EXPECT_EQ(figure(defSubsidyItaly, "SubItaGrantCap"), 33000);
    for (const char* share : {"SubEstCInvBasic", "SubEstCInvYoung", "SubEstCInvLessFavArea"})
        EXPECT_EQ(figure(defSubsidyEstonia, share), 0) << share;
    EXPECT_EQ(figure(defSubsidyEstonia, "SubEstCInvMax"), 5000000);

    std::unique_ptr<TProject> et = newProject(QStringLiteral("ET 2025 project template"), QString());
    ASSERT_TRUE(et);
    for (const char* grant :
         {"Subsidy_CHP", "Subsidy_CHP_Heat", "Subsidy_Biomethane", "Subsidy_Biomethane_ext_heat"})
        EXPECT_EQ(outValue(*et, grant), 0) << grant;
}

// The shipped rules' notes are shown in the user's language with the results (the data warnings the
// results pages and the Checks page show; the report's test covers the report); a note the user wrote
// is shown as typed.
TEST_F(ShippedDataTest, RuleNotesAreShownInTheUsersLanguage) {
    setShippedNames(readShippedNames(kShipped + kShippedNamesFile));
    const struct {
        const char* file;
        const char* name;
        const char* translated;
        const char* english;
    } cases[] = {
        {"fr.lng", "FR 2025 project template", "Ces valeurs suivent le régime kECO", "These figures follow"},
        {"pl.lng", "PL 2025 project template", "Energia elektryczna: stała taryfa",
         "Electricity: fixed tariff"},
        {"de.lng", "DE 2025 project template", "Kleine Gülleanlagen", "Small manure plants"},
    };
    const auto note = [](TProject& p) {
        for (const TProjectWarning& w : dataWarnings(p))
            if (w.kind == QLatin1String("rules-note")) return w.text;
        return QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadLanguageFile(QStringLiteral(FMX_SOURCE_DIR "/data/Translate/") + QLatin1String(c.file));
        std::unique_ptr<TProject> p = newProject(QString::fromUtf8(c.name), QString());
        ASSERT_TRUE(p);
        const QString shown = note(*p);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.translated))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QString::fromUtf8(c.english))) << shown.toStdString();

        // The user's own words stay as they are.
        TDataObj* scheme = nullptr;
        for (int i = 0; i < p->projectSub()->objCount() && !scheme; ++i)
            if (TAbstractDataValue* v = p->projectSub()->obj(i)->getValueWithXML(QStringLiteral("SubNotes"));
                v && !v->getAsString().isEmpty() && shown.contains(shownName(v->getAsString().trimmed())))
                scheme = p->projectSub()->obj(i);
        ASSERT_TRUE(scheme);
        scheme->getValueWithXML(QStringLiteral("SubNotes"))
            ->setAsString(QStringLiteral("Figures of my adviser"));
        EXPECT_TRUE(note(*p).endsWith(QStringLiteral(": Figures of my adviser"))) << note(*p).toStdString();
    }
    setActiveCatalogue(nullptr);
    updateDefsLanguage();
}

// The placeholders, line breaks and HTML tags of a text, sorted: a translation must keep them all.
QStringList textMarkers(const QString& text) {
    static const QRegularExpression marker(
        QStringLiteral(R"re(%\d+:[sdg]|%\d+|%[sdg]|\$\$\w+\$\$|<[^>]+>|\n)re"));
    QStringList found;
    for (auto m = marker.globalMatch(text); m.hasNext();)
        found << m.next().captured();
    found.sort();
    return found;
}

// The names the templates ship are listed for display in the user's language: every substrate record
// and the own cost's description, none of the file names a project records.
TEST_F(ShippedDataTest, TheShippedNamesListTheTemplatesNames) {
    const QStringList names = readShippedNames(kShipped + kShippedNamesFile);
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        std::unique_ptr<TProject> p = newProject(QString::fromLatin1(name));
        ASSERT_TRUE(p);
        TDataObj* admin = p->getSubObjWithDefID(defAdminVars);
        for (int32_t l : {ldefAdmSubstrateManureList, ldefAdmSubstrateCosubList})
            for (int i = 0; i < admin->getListWithID(l)->objCount(); ++i) {
                const QString n = admin->getListWithID(l)->obj(i)->getValueWithID(valAdmName)->getAsString();
                EXPECT_TRUE(names.contains(n)) << n.toStdString();
            }
        const QString cost = p->getSubObjWithDefID(defExploitationIn)
                                 ->getValueWithID(valfinancial_aspects_costuser_desc)
                                 ->getAsString();
        EXPECT_TRUE(cost.isEmpty() || names.contains(cost)) << cost.toStdString();
        for (int32_t fileValue : {valTemplate, valSubsidyFileName, valPriceFileName})
            EXPECT_FALSE(names.contains(p->getValueWithID(fileValue)->getAsString()));
    }
}

TEST_F(ShippedDataTest, LanguageFilesCoverEveryTextOfTheBaseCatalogue) {
    cli::registerAllTexts();
    // As at start-up: the names of the shipped templates are shown translated.
    setShippedNames(readShippedNames(kShipped + kShippedNamesFile));
    const TCatalogue base = buildBaseCatalogue();
    setShippedNames({});
    const std::pair<const char*, int> files[] = {{"nl.lng", 1043}, {"de.lng", 1031}, {"fr.lng", 1036},
                                                 {"it.lng", 1040}, {"pl.lng", 1045}, {"et.lng", 1061}};
    for (const auto& [file, language] : files) {
        SCOPED_TRACE(file);
        const TCatalogue cat = readCatalogue(kShipped + QStringLiteral("Translate/") + QLatin1String(file));
        EXPECT_EQ(cat.languageID(), language);
        QStringList missing, stale, markers;
        int translated = 0;
        for (const auto& [key, english] : base.entries()) {
            const QString text = cat.text(key);
            if (text.isEmpty())
                missing << key;
            else if (textMarkers(text) != textMarkers(english))
                markers << key;
            if (!text.isEmpty() && text != english) ++translated;
        }
        for (const auto& entry : cat.entries())
            if (!base.contains(entry.first)) stale << entry.first;
        EXPECT_TRUE(missing.isEmpty())
            << "without translation: " << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(stale.isEmpty()) << "not in the program: "
                                     << stale.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(markers.isEmpty()) << "placeholders or tags differ from English: "
                                       << markers.join(QStringLiteral(", ")).toStdString();
        // The exploitation period counts years, as the depreciation period does.
        EXPECT_EQ(cat.text(QStringLiteral("VU_Tcashflow")), cat.text(QStringLiteral("VU_tdepr")));
        // Identifiers and units may stay as they are; the rest is translated.
        EXPECT_GE(translated * 5, base.count() * 4)
            << translated << " of " << base.count() << " texts differ from English";
    }
}

// The pages show every value of the schema except a few bookkeeping values; each shown value needs
// a help note of its own in the base catalogue, so the hint never merely repeats the caption.
TEST_F(ShippedDataTest, EveryShownValueHasAHelpNoteInTheBaseCatalogue) {
    cli::registerAllTexts();
    const TCatalogue base = buildBaseCatalogue();
    const QStringList hidden{QStringLiteral("RecalcNeeded"), QStringLiteral("Template"),
                             QStringLiteral("SubsidyFileName"), QStringLiteral("DummyCalc"),
                             QStringLiteral("pro_endrow")};
    QStringList without;
    int shown = 0;
    for (int g = 0; g < grpCount; ++g)
        for (int32_t id : schemaGroup(static_cast<TSchemaGroup>(g))) {
            const TDataValueDef* d = dmData->FindValueDefWithID(id);
            ASSERT_NE(d, nullptr);
            if (hidden.contains(d->XMLName())) continue;
            ++shown;
            const QString note = base.text(keyValueNote(*d)).trimmed();
            if (note.isEmpty() || note == d->DisplayName().trimmed()) without << d->XMLName();
        }
    EXPECT_GT(shown, 700) << "the schema's groups were not walked";
    EXPECT_TRUE(without.isEmpty()) << without.size()
                                   << " without a note: " << without.join(QStringLiteral(", ")).toStdString();
}

TEST_F(ShippedDataTest, EveryTranslatedLiteralOfTheSourcesIsInTheBaseCatalogue) {
    cli::registerAllTexts();
    const TCatalogue base = buildBaseCatalogue();
    // Read as the translators' tools read them: a text split over adjacent literals counts whole.
    QDirIterator it(QStringLiteral(FMX_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& s : translatedLiteralsOf(QString::fromUtf8(f.readAll()))) {
            EXPECT_TRUE(base.contains(textKey(s)))
                << f.fileName().toStdString() << ": \"" << s.toStdString() << "\" is not registered";
            ++seen;
        }
    }
    EXPECT_GT(seen, 200);
}

} // namespace
} // namespace fmxtest
