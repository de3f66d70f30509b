// Price files: reading and refusing them, the user's file winning, new projects taking an updated
// file, the prices' warnings and the plausibility notes against the file.
#include "files_project_fixture.h"

#include "plausibility.h"
#include "price_files.h"
#include "project_warnings.h"
#include "value_paths.h"

#include "project_schema.h"

#include "datavalue.h"
#include "errors.h"
#include "language.h"

namespace fmxtest {
namespace {

using namespace fmx;

// A sound price file; the tests change one line of it at a time.
const QString kSound =
    QStringLiteral("# test prices\n"
                   "path,text,source,date\n"
                   "PriceFile.Country,DE,,\n"
                   "PriceFile.Currency,EUR,,\n"
                   "PriceFile.PriceYear,2024,,\n"
                   "PriceFile.Date,2025-03-15,,\n"
                   "PriceFile.Version,1,,\n"
                   "PriceFile.Title,Test prices,,\n"
                   "ExploitationIn.energy_use_relcost_elec,0.2,tariff sheet,2025-01-10\n"
                   "ExploitationIn.energy_use_relcost_therm,20,heating oil,2025-01-10\n"
                   "ExploitationIn.energy_use_relcost_diesel,1.4,farm diesel,2025-01-10\n"
                   "ExploitationIn.energy_production_relpriceelec,0.08,exchange,2025-02-01\n"
                   "ExploitationIn.energy_production_relpricetherm,12,heat contract,2025-02-01\n"
                   "ExploitationIn.energy_production_relpricebiometh,0.6,biomethane market,2025-02-01\n"
                   "ExploitationIn.financial_aspects_perinterest,4,bank,2025-02-01\n"
                   "ExploitationIn.financial_aspects_convpln,4.3,central bank,2025-02-01\n"
                   "CashflowIn.PERescEnergy,2,estimate,2025-02-01\n"
                   "CashflowIn.PERinfl,2.5,statistics office,2025-02-01\n"
                   "CashflowIn.PERescBiomass,2,estimate,2025-02-01\n"
                   "CashflowIn.PERescDigBiomass,1,estimate,2025-02-01\n"
                   "AdminVars.AdmPERInflation,2.5,statistics office,2025-02-01\n");

class PriceFilesTest : public ProjectFilesTest {
protected:
    // Returns kSound with one exact substring replaced; the EXPECT fails the test when that
    // substring is absent, so a mistyped case cannot quietly test the sound file instead.
    static QString edited(const QString& from, const QString& to) {
        QString text = kSound;
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        return text.replace(from, to);
    }
    // Creates the folder if needed and writes the text as UTF-8 under the name plus kPriceFileExt.
    static void write(const QString& dir, const QString& name, const QString& text) {
        ASSERT_TRUE(QDir().mkpath(dir));
        writeFile(dir + QLatin1Char('/') + name + kPriceFileExt, text.toUtf8());
    }
    // "Good template" naming the price file "Test prices" of the given date, with an electricity
    // sales price of its own.
    void writeTemplateNaming(const char* date, double salesPrice) {
        // The template names "Test prices" and a date; whether a new project keeps the template's
        // price depends on whether that date matches the file found.
        writeGoodTemplate([&](TProject& p) {
            p.getValueWithID(valPriceFileName)->setAsString(QStringLiteral("Test prices"));
            p.getValueWithID(valPriceFileDate)->setAsString(QString::fromLatin1(date));
            p.getSubObjWithDefID(defExploitationIn)
                ->getValueWithID(valenergy_production_relpriceelec)
                ->setAsFloat(salesPrice);
        });
    }
    // The price file a new project takes is chosen during createProject from the template's name
    // and date and the files present at that moment.
    std::unique_ptr<TProject> newProject() {
        return createProject(projectTemplateDir(), QStringLiteral("Good template"), kDefaultSubsidyName);
    }
    static double salesPrice(TProject& p) {
        return p.getSubObjWithDefID(defExploitationIn)
            ->getValueWithID(valenergy_production_relpriceelec)
            ->getAsFloat();
    }
    static QStringList kinds(const std::vector<TProjectWarning>& ws) {
        QStringList k;
        for (const TProjectWarning& w : ws)
            k << w.kind;
        return k;
    }
};

TEST_F(PriceFilesTest, ASoundFileReadsWithItsDescriptionAndFigures) {
    // The name is the path's base name, without folder or ".csv".
    const TPriceFile p = parsePriceFile(kSound, QStringLiteral("/x/DE 2025.csv"));
    EXPECT_EQ(p.fName, QStringLiteral("DE 2025"));
    EXPECT_EQ(p.fCountry, QStringLiteral("DE"));
    EXPECT_EQ(p.fDate, QDate(2025, 3, 15));
    EXPECT_EQ(p.fPriceYear, 2024);
    // 13 rows, one per price line; the PriceFile description lines become fields and are not
    // counted.
    EXPECT_EQ(p.fRows.size(), 13u);
    EXPECT_EQ(p.price(QStringLiteral("ExploitationIn.energy_production_relpriceelec")), 0.08);
    // A path the file does not list gives a value that tests false.
    EXPECT_FALSE(p.price(QStringLiteral("ExploitationIn.biomass_relcost_dig")));
    // Title, version, long-form date, price year and currency are joined with "; ".
    EXPECT_EQ(priceSummaryText(p),
              QStringLiteral("Test prices; version 1; dated 15\u00a0March\u00a02025; prices of 2024; EUR"));
}

TEST_F(PriceFilesTest, BadFilesAreRefusedNamingTheFileAndTheValue) {
    // Each case makes one edit to kSound and names a fragment the error must contain; an empty
    // replacement deletes the whole line.
    const struct {
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"PriceFile.Date,2025-03-15", "PriceFile.Date,2025-02-30",
         "\"2025-02-30\" of PriceFile.Date is not a date"},
        {"PriceFile.Date,2025-03-15,,\n", "", "the row \"PriceFile.Date\" is missing"},
        {"PriceFile.PriceYear,2024", "PriceFile.PriceYear,24", "\"24\" of PriceFile.PriceYear is not a year"},
        {"PriceFile.Currency,EUR", "PriceFile.Currency,PLN",
         "prices in PLN need the row PriceFile.ExchangeRate"},
        {"PriceFile.Title", "PriceFile.Titel", "there is no description row \"PriceFile.Titel\""},
        {"CashflowIn.PERinfl,2.5,statistics office,2025-02-01\n", "",
         "the price \"CashflowIn.PERinfl\" is missing"},
        {"perinterest,4,", "perinterest,-1,",
         "ExploitationIn.financial_aspects_perinterest: Value -1 is below the minimum 1e-06"},
        {"relpriceelec,0.08,", "relpriceelec,\"0,08\",", "relpriceelec: \"0,08\" is not a number"},
        {"relpricetherm,12,heat contract,2025-02-01", "relpricetherm,12,,2025-02-01",
         "relpricetherm: the source is missing"},
        {"relcost_diesel,1.4,farm diesel,2025-01-10", "relcost_diesel,1.4,farm diesel,last winter",
         "relcost_diesel: \"last winter\" is not a date"},
        {"CashflowIn.PERescEnergy,2,", "CashflowIn.PERescBiomass,2,", "given twice"},
        {"CashflowIn.PERescEnergy,2,", "CashflowIn.PERescEnergie,2,", "there is no value \"PERescEnergie\""},
        {"CashflowIn.PERescEnergy,2,", "EnergyIn.n_engine,2,", "only values of ExploitationIn, CashflowIn"},
        {"path,text,source,date", "path,value,source,date", "the header needs the columns"},
    };
    for (const auto& c : cases) {
        try {
            parsePriceFile(edited(QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
                           QStringLiteral("/x/Bad.csv"));
            // Reached only when the bad file parsed without throwing.
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const TBaseDataError& e) {
            // The message names the file with the platform's own separators, so the expected path
            // is converted the same way.
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(QStringLiteral("/x/Bad.csv"))))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.expected))) << e.text().toStdString();
        }
    }
}

TEST_F(PriceFilesTest, NewProjectsTakeAPriceFileOfAnotherDateAndTheUsersFileWins) {
    write(priceDir(), QStringLiteral("Test prices"), kSound);
    // The installation's file of the template's own date: the template's prices (the user may have
    // changed them in a template of their own) are kept.
    writeTemplateNaming("2025-03-15", 0.11);
    // The template's date equals the installed file's, so the template's 0.11 stays instead of the
    // file's 0.08.
    std::unique_ptr<TProject> kept = newProject();
    ASSERT_TRUE(kept) << takeMessages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(salesPrice(*kept), 0.11);

    // An updated file in the user's folder reaches the next new project, which records it.
    write(userPriceDir(), QStringLiteral("Test prices"),
          edited(QStringLiteral("PriceFile.Date,2025-03-15"), QStringLiteral("PriceFile.Date,2026-01-20")));
    // The user's file now bears a different date, so its figures replace the template's and the
    // project records that date.
    std::unique_ptr<TProject> updated = newProject();
    ASSERT_TRUE(updated);
    EXPECT_EQ(salesPrice(*updated), 0.08);
    EXPECT_EQ(updated->getValueWithID(valPriceFileDate)->getAsString(), QStringLiteral("2026-01-20"));
    EXPECT_TRUE(projectPriceFileText(*updated).startsWith(
        QStringLiteral("Test prices, Test prices (dated 20\u00a0January\u00a02026)")));
    // The date reads in the reader's language; the project keeps it as ISO.
    const int language = currentLanguage();
    // The previous language is saved first and restored afterwards, so later checks and tests read
    // dates as before.
    setCurrentLanguage(1036);
    EXPECT_TRUE(projectPriceFileText(*updated).contains(QStringLiteral("20\u00a0janvier\u00a02026")))
        << projectPriceFileText(*updated).toStdString();
    setCurrentLanguage(language);
    // Taking the file's prices during creation leaves no recalculation pending.
    EXPECT_FALSE(updated->recalcNeeded());
    EXPECT_EQ(salesPrice(*kept), 0.11) << "a project holds its own values";
    // A single entry: the user's file hides the installation's file of the same name.
    std::vector<TPriceFileEntry> listed = priceFiles();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].fFile.fUser);

    // A broken user file is listed with its reason, and the installation's file is used instead.
    write(userPriceDir(), QStringLiteral("Test prices"),
          edited(QStringLiteral("PriceFile.Date,2025-03-15"), QStringLiteral("PriceFile.Date,20.1.2026")));
    // The template is redated so that any readable file differs from it and would replace its
    // prices.
    writeTemplateNaming("2011-12-31", 0.11);
    takeMessages();
    std::unique_ptr<TProject> fallback = newProject();
    ASSERT_TRUE(fallback);
    // The user's file fails on its date, so the installation's file, dated 2025-03-15, is used.
    EXPECT_EQ(fallback->getValueWithID(valPriceFileDate)->getAsString(), QStringLiteral("2025-03-15"));
    const QString shown = takeMessages().join(QStringLiteral(" | "));
    EXPECT_TRUE(shown.contains(QStringLiteral("Your price file \"Test prices\" cannot be used")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\"20.1.2026\" of PriceFile.Date is not a date")))
        << shown.toStdString();
    // Both are listed now: the user's first, without prices, then the installation's with them.
    listed = priceFiles();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].fFile.fUser);
    EXPECT_FALSE(listed[0].fPrices);
    EXPECT_FALSE(listed[1].fFile.fUser);
    EXPECT_TRUE(listed[1].fPrices);

    // With no usable file at all the template's prices stay, and the user is told.
    QFile::remove(priceDir() + QStringLiteral("/Test prices.csv"));
    takeMessages();
    // With the installation's file gone and the user's unreadable, no file can be used.
    std::unique_ptr<TProject> none = newProject();
    ASSERT_TRUE(none);
    // The template's price and date stay, and a message says so.
    EXPECT_EQ(salesPrice(*none), 0.11);
    EXPECT_EQ(none->getValueWithID(valPriceFileDate)->getAsString(), QStringLiteral("2011-12-31"));
    EXPECT_TRUE(takeMessages()
                    .join(QStringLiteral(" | "))
                    .contains(QStringLiteral("keeps the prices of its template")));
}

TEST_F(PriceFilesTest, PricesWarnWhenUndatedOrOlderThanTwelveMonths) {
    std::unique_ptr<TProject> p = newProject();
    ASSERT_TRUE(p);
    // The template names no price file, which is what makes the first warning "undated".
    ASSERT_TRUE(p->getValueWithID(valPriceFileName)->getAsString().isEmpty());
    const std::vector<TProjectWarning> unknown = dataWarnings(*p, QDate(2026, 6, 1));
    ASSERT_EQ(kinds(unknown), QStringList{QStringLiteral("prices-undated")});
    EXPECT_EQ(unknown[0].severity, QStringLiteral("note"));

    // A name alone is not enough; without a date the prices are still undated.
    p->getValueWithID(valPriceFileName)->setAsString(QStringLiteral("DE 2025"));
    EXPECT_EQ(kinds(dataWarnings(*p, QDate(2026, 6, 1))), QStringList{QStringLiteral("prices-undated")});
    p->getValueWithID(valPriceFileDate)->setAsString(QStringLiteral("2025-03-15"));
    // Same twelve-month edge as for the rules: fresh on 2026-03-15, stale from 2026-03-16.
    const struct {
        QDate today;
        bool stale;
    } cases[] = {{QDate(2025, 3, 15), false},
                 {QDate(2026, 3, 15), false},
                 {QDate(2026, 3, 16), true},
                 {QDate(2030, 1, 1), true}};
    for (const auto& c : cases) {
        const std::vector<TProjectWarning> ws = dataWarnings(*p, c.today);
        // The whole list is compared, so fresh prices must give no warnings at all.
        EXPECT_EQ(kinds(ws), c.stale ? QStringList{QStringLiteral("prices-stale")} : QStringList{})
            << c.today.toString(Qt::ISODate).toStdString();
        // The emptiness check keeps ws[0] from being read when the list comparison has already
        // failed.
        if (c.stale && !ws.empty()) {
            EXPECT_EQ(ws[0].severity, QStringLiteral("warning"));
            EXPECT_TRUE(ws[0].text.contains(QStringLiteral("\"DE 2025\" dated 15\u00a0March\u00a02025")))
                << ws[0].text.toStdString();
        }
    }
}

// A file that could not update every figure keeps the older ones with their dates: those more than 12
// months older than the file are named wherever the file is listed and in the project's warnings, as a
// note that does not make the whole file stale; a file of current figures names none.
TEST_F(PriceFilesTest, FiguresKeptFromAnEarlierYearAreNamed) {
    // Dated 2026-01-20, the figures of 2025-01-10 are older than 12 months, those of 2025-02-01 not.
    const QString text =
        edited(QStringLiteral("PriceFile.Date,2025-03-15"), QStringLiteral("PriceFile.Date,2026-01-20"));
    write(priceDir(), QStringLiteral("Test prices"), text);
    // The template's date matches the file's, so the project keeps the template's figures while
    // naming this file.
    writeTemplateNaming("2026-01-20", 0.08);
    std::unique_ptr<TProject> p = newProject();
    ASSERT_TRUE(p) << takeMessages().join(QStringLiteral(" | ")).toStdString();
    // Expected texts use the program's display names for the value paths, so they match whatever
    // names the program shows.
    const auto name = [&p](const char* path) {
        return findValueByPath(p.get(), QLatin1String(path))->DisplayName();
    };
    // The three rows of 2025-01-10 are listed in file order, each followed by its date in long
    // form.
    const QString older = QStringLiteral("figures kept from an earlier year: %1 (10\u00a0January\u00a02025), "
                                         "%2 (10\u00a0January\u00a02025), "
                                         "%3 (10\u00a0January\u00a02025)")
                              .arg(name("ExploitationIn.energy_use_relcost_elec"),
                                   name("ExploitationIn.energy_use_relcost_therm"),
                                   name("ExploitationIn.energy_use_relcost_diesel"));
    const TPriceFile file = parsePriceFile(text, QStringLiteral("/x/Test prices.csv"));
    // Three rows: 2025-01-10 is more than twelve months before 2026-01-20, while 2025-02-01 is
    // not.
    ASSERT_EQ(olderPriceRows(file).size(), 3u);
    EXPECT_TRUE(priceSummaryText(file).endsWith(older)) << priceSummaryText(file).toStdString();
    // The project's text is name, title and date, then the list of older figures after "; ".
    EXPECT_EQ(projectPriceFileText(*p),
              QStringLiteral("Test prices, Test prices (dated 20\u00a0January\u00a02026); ") + older);

    // On 2026-06-01 the file itself is under twelve months old, so the older figures are the only
    // thing said.
    const std::vector<TProjectWarning> ws = dataWarnings(*p, QDate(2026, 6, 1));
    ASSERT_EQ(kinds(ws), QStringList{QStringLiteral("prices-older-figures")});
    EXPECT_EQ(ws[0].severity, QStringLiteral("note"));
    EXPECT_TRUE(ws[0].text.contains(QStringLiteral("\"Test prices\""))) << ws[0].text.toStdString();
    EXPECT_TRUE(ws[0].text.contains(name("ExploitationIn.energy_use_relcost_diesel") +
                                    QStringLiteral(" (10\u00a0January\u00a02025)")));
    // A price of 2025-02-01 is recent enough and is not named.
    EXPECT_FALSE(ws[0].text.contains(name("ExploitationIn.energy_production_relpriceelec")));
    // Once the whole file is stale, that warning says it all.
    EXPECT_EQ(kinds(dataWarnings(*p, QDate(2027, 6, 1))), QStringList{QStringLiteral("prices-stale")});

    // The same figures in a file dated 2025-03-15 are all of its last 12 months.
    EXPECT_TRUE(olderPriceRows(parsePriceFile(kSound, QStringLiteral("/x/Test prices.csv"))).empty());
}

TEST_F(PriceFilesTest, PricesFarFromThePriceFileGiveANoteNamingTheFileAndItsDate) {
    write(priceDir(), QStringLiteral("Test prices"), kSound);
    // The template holds the file's own 0.08, so before any change nothing differs from the file.
    writeTemplateNaming("2025-03-15", 0.08);
    std::unique_ptr<TProject> p = newProject();
    ASSERT_TRUE(p);
    // The file's electricity sales price is 0.08: half of it and one and a half times it still pass.
    const struct {
        double price;
        const char* says;
    } cases[] = {{0.08, nullptr},
                 {0.04, nullptr},
                 {0.12, nullptr},
                 {0.039, "less than half of"},
                 {0.121, "more than half above"}};
    for (const auto& c : cases) {
        p->getSubObjWithDefID(defExploitationIn)
            ->getValueWithID(valenergy_production_relpriceelec)
            ->setAsFloat(c.price);
        std::vector<TFinding> notes;
        // checkProject runs with an empty range table, and only its price-file findings are kept.
        for (const TFinding& f : checkProject(*p, TRangeTable{}))
            if (f.kind == QLatin1String("price-file")) notes.push_back(f);
        if (!c.says) {
            EXPECT_TRUE(notes.empty())
                << c.price << ": " << (notes.empty() ? "" : notes[0].text.toStdString());
            continue;
        }
        // One note for the changed value, carrying its path, the file's name and the file's date.
        ASSERT_EQ(notes.size(), 1u) << c.price;
        EXPECT_EQ(notes[0].severity, TFindingSeverity::Note);
        EXPECT_EQ(notes[0].path, QStringLiteral("ExploitationIn.energy_production_relpriceelec"));
        EXPECT_EQ(notes[0].source, QStringLiteral("Test prices"));
        EXPECT_EQ(notes[0].date, QStringLiteral("2025-03-15"));
        EXPECT_TRUE(notes[0].text.contains(QLatin1String(c.says))) << notes[0].text.toStdString();
        EXPECT_TRUE(notes[0].text.contains(QStringLiteral("\"Test prices\" dated 15\u00a0March\u00a02025")))
            << notes[0].text.toStdString();
    }
}

} // namespace
} // namespace fmxtest
