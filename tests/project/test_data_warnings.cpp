// Dated rule files, the user's data folder and the warnings on the data a project calculates with.
#include "files_project_fixture.h"

#include "project_warnings.h"

#include "project_schema.h"

#include "datavalue.h"
#include "utils.h"

#include <QCryptographicHash>

namespace fmxtest {
namespace {

using namespace fmx;

class DataWarningsTest : public ProjectFilesTest {
protected:
    // Clearing the program's virtual date before the base tear-down keeps a date set by one test,
    // as in the commissioning-year test, from reaching the tests after it.
    void TearDown() override {
        clearVirtualNow();
        ProjectFilesTest::TearDown();
    }

    // A German project from "Good template" with the rules name, or nullptr.
    std::unique_ptr<TProject> germanProject(const QString& rules = kDefaultSubsidyName) {
        std::unique_ptr<TProject> p =
            createProject(projectTemplateDir(), QStringLiteral("Good template"), rules);
        // A failed creation comes back as null, so the caller's ASSERT_TRUE fails and can print
        // the collected messages that say why.
        if (!p) return p;
        TDataObj* e = p->getSubObjWithDefID(defExploitationIn);
        // Both edits are made inside withRecalcSuspended as one step, before the project is handed
        // to the test.
        withRecalcSuspended(p.get(), [&] {
            // Turns subsidy on and picks the country, so the German rules take part in the
            // warnings; the first test later sets another country value to show the rules then go
            // unmentioned.
            e->getValueWithID(valfinancial_aspects_apply_subsidy)->setAsInteger(kEnumYes);
            e->getValueWithID(valfinancial_aspects_country)->setAsInteger(2);
        });
        return p;
    }
    // Each field is set from a string and parsed by the setter, so an invalid date throws rather
    // than being stored; an empty "to" leaves the end open, and the validity cases show such a
    // range stays valid for any later year.
    static void setGerman(TProjectSubsidy& rules, const char* from, const char* to, const char* retrieved,
                          const char* title = "EEG 2023") {
        TDataObj* ger = rules.getSubObjWithDefID(defSubsidyGermany);
        ger->getValueWithID(valSubValidFrom)->setAsString(QString::fromLatin1(from));
        ger->getValueWithID(valSubValidTo)->setAsString(QString::fromLatin1(to));
        ger->getValueWithID(valSubSourceRetrieved)->setAsString(QString::fromLatin1(retrieved));
        ger->getValueWithID(valSubSourceTitle)->setAsString(QString::fromLatin1(title));
    }
    // Reduces warnings to their kinds in list order, so a test can compare the whole list, order
    // included, with one QStringList.
    static QStringList kinds(const std::vector<TProjectWarning>& ws) {
        QStringList k;
        for (const TProjectWarning& w : ws)
            k << w.kind;
        return k;
    }
    // SHA-256 of the file's bytes, or an empty array when it cannot be opened; comparing hashes
    // before and after a save shows whether the file was written at all.
    static QByteArray fileHash(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
};

TEST_F(DataWarningsTest, UndatedRulesLoadAndReportUndated) {
    std::unique_ptr<TProject> p = germanProject();
    // The joined messages explain why the template or its rules could not be used.
    ASSERT_TRUE(p) << takeMessages().join(QStringLiteral(" | ")).toStdString();
    // With no dates in the template's rules, the whole summary is the single word "undated".
    EXPECT_EQ(rulesSummaryText(rulesSummary(*p->projectSub())), QStringLiteral("undated"));
    // The template names no price file either: the prices' note follows the rules'.
    const std::vector<TProjectWarning> ws = dataWarnings(*p, QDate(2026, 6, 1));
    // The rules' warning comes first and the prices' second; the list is compared as a whole, so
    // an extra warning of any kind fails too.
    ASSERT_EQ(kinds(ws), (QStringList{QStringLiteral("rules-undated"), QStringLiteral("prices-undated")}));
    // An undated scheme is only a note, and its text names the country whose rules it is.
    EXPECT_EQ(ws[0].severity, QStringLiteral("note"));
    EXPECT_TRUE(ws[0].text.contains(QStringLiteral("Germany")));
    // Without subsidy, or for no country, the rules play no part and nothing is said of them.
    p->getSubObjWithDefID(defExploitationIn)->getValueWithID(valfinancial_aspects_country)->setAsInteger(1);
    // The price warning stays because the project still names no price file.
    EXPECT_EQ(kinds(dataWarnings(*p, QDate(2026, 6, 1))), QStringList{QStringLiteral("prices-undated")});
}

TEST_F(DataWarningsTest, RulesWarnWhenTheCommissioningYearIsOutsideTheirValidity) {
    std::unique_ptr<TProject> p = germanProject();
    ASSERT_TRUE(p);
    // A year passes when any part of the range reaches into it: 2024 passes for a range ending
    // 2024-06-30, 2025 does not, and with no end every year from the start on passes.
    const struct {
        const char* from;
        const char* to;
        int year;
        bool valid;
    } cases[] = {
        {"2011-01-01", "2011-12-31", 2010, false},
        {"2011-01-01", "2011-12-31", 2011, true},
        {"2011-01-01", "2011-12-31", 2012, false},
        {"2023-07-01", "2024-06-30", 2024, true},
        {"2023-07-01", "2024-06-30", 2025, false},
        {"2024-01-01", "", 2023, false},
        {"2024-01-01", "", 2040, true},
    };
    TDataObj* e = p->getSubObjWithDefID(defExploitationIn);
    for (const auto& c : cases) {
        // Each case overwrites the dates left by the one before; retrieved 2026-05-01 is within
        // twelve months of the check date 2026-06-01, so no staleness warning mixes in.
        setGerman(*p->projectSub(), c.from, c.to, "2026-05-01");
        e->getValueWithID(valCommissioningYear)->setAsInteger(c.year);
        const std::vector<TProjectWarning> ws = dataWarnings(*p, QDate(2026, 6, 1));
        EXPECT_EQ(kinds(ws).contains(QStringLiteral("rules-not-valid")), !c.valid)
            << c.from << " to " << c.to << " in " << c.year;
        // The first warning must quote the commissioning year, so rules-not-valid is expected
        // ahead of the price warning.
        if (!c.valid) {
            ASSERT_FALSE(ws.empty());
            EXPECT_TRUE(ws[0].text.contains(QString::number(c.year))) << ws[0].text.toStdString();
        }
    }
}

TEST_F(DataWarningsTest, RulesAreStaleOneDayAfterTwelveMonths) {
    std::unique_ptr<TProject> p = germanProject();
    ASSERT_TRUE(p);
    // Valid from 2025-01-01 with no end, retrieved 2025-03-15; only the retrieval date matters for
    // staleness.
    setGerman(*p->projectSub(), "2025-01-01", "", "2025-03-15");
    // The dates read as the reader writes dates, not as the file holds them.
    EXPECT_TRUE(rulesSummaryText(rulesSummary(*p->projectSub()))
                    .contains(QStringLiteral(
                        "valid from 1\u00a0January\u00a02025; retrieved 15\u00a0March\u00a02025")))
        << rulesSummaryText(rulesSummary(*p->projectSub())).toStdString();
    // Exactly twelve months after retrieval, 2026-03-15, the rules still count as fresh; from
    // 2026-03-16 they are stale.
    const struct {
        QDate today;
        bool stale;
    } cases[] = {{QDate(2025, 3, 15), false},
                 {QDate(2026, 3, 15), false},
                 {QDate(2026, 3, 16), true},
                 {QDate(2030, 1, 1), true}};
    for (const auto& c : cases)
        EXPECT_EQ(kinds(dataWarnings(*p, c.today)).contains(QStringLiteral("rules-stale")), c.stale)
            << c.today.toString(Qt::ISODate).toStdString();
}

TEST_F(DataWarningsTest, NewProjectsAreCommissionedTheYearAfterTheProgramsDate) {
    // The program's date is fixed at 2031-12-31, the last day of its year, to show the next year
    // is taken even then.
    setVirtualNow(parseVirtualDate(QStringLiteral("2031-12-31")));
    std::unique_ptr<TProject> p = germanProject();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getSubObjWithDefID(defExploitationIn)->getValueWithID(valCommissioningYear)->getAsInteger(),
              2032);
    // Filling in the default year does not leave the new project waiting for a recalculation.
    EXPECT_FALSE(p->recalcNeeded());
    // A year the user gave is kept.
    p->getSubObjWithDefID(defExploitationIn)->getValueWithID(valCommissioningYear)->setAsInteger(2040);
    // Run again on a project whose year is already set, the default does not replace it.
    setDefaultCommissioningYear(*p);
    EXPECT_EQ(commissioningYear(*p), 2040);
}

TEST_F(DataWarningsTest, UnsoundDatesAreRefusedNamingTheFileAndTheValue) {
    // Dates that are no dates never get into the rules at all.
    std::unique_ptr<TProject> p = germanProject();
    ASSERT_TRUE(p);
    TDataObj* ger = p->projectSub()->getSubObjWithDefID(defSubsidyGermany);
    // Month 13, day-first order, 30 February and plain text all throw from the setter.
    for (const char* bad : {"2011-13-01", "31-12-2011", "2011-02-30", "soon"})
        EXPECT_THROW(ger->getValueWithID(valSubValidFrom)->setAsString(QString::fromLatin1(bad)),
                     std::exception)
            << bad;
    // After every refusal the field is still empty, so a refused date leaves nothing behind.
    EXPECT_EQ(ger->getValueWithID(valSubValidFrom)->getAsString(), QString());

    // These dates parse one by one but fail as a set, so they are caught only when a file is
    // loaded, and the message must name the problem.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        const char* retrieved;
        const char* title;
        const char* expected;
    } cases[] = {
        {"Backwards", "2024-01-01", "2023-12-31", "2024-02-01", "EEG",
         "Germany: the rules are valid to 2023-12-31, before they are valid from 2024-01-01"},
        {"No source", "2024-01-01", "", "", "", "Germany: the rules are dated but name no source"},
    };
    // A separate copy of the installed rules is edited and saved under each case's name, so the
    // open project keeps its own rules.
    std::unique_ptr<TProjectSubsidy> kept = loadProjectSub(subsidyDir(), kDefaultSubsidyName);
    ASSERT_TRUE(kept);
    for (const auto& c : cases) {
        setGerman(*kept, c.from, c.to, c.retrieved, c.title);
        // Written into the installation's subsidy folder; the load below must fail and name the
        // file with its kBaseXmlExt ending.
        kept->saveToFile(subsidyDir() + QLatin1Char('/') + QLatin1String(c.name), true, sxt_ForFileStorage);
        // Clears earlier messages so the join below holds only those of this load.
        takeMessages();
        EXPECT_FALSE(loadProjectSub(subsidyDir(), QLatin1String(c.name))) << c.name;
        const QString shown = takeMessages().join(QStringLiteral(" | "));
        EXPECT_TRUE(shown.contains(QLatin1String(c.name) + kBaseXmlExt)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(c.expected))) << shown.toStdString();
        // A project cannot start from them either; the current one is untouched.
        EXPECT_FALSE(
            createProject(projectTemplateDir(), QStringLiteral("Good template"), QLatin1String(c.name)));
        // Drops the messages of the refused creation so they do not mix into the next case.
        takeMessages();
    }
    // The project made at the start still names the default rules file after all the refusals.
    EXPECT_EQ(p->getValueWithID(valSubsidyFileName)->getAsString(), kDefaultSubsidyName);

    // An end without a start (the start emptied on the subsidy pages): the scheme is undated, which its
    // warning says; the file the program wrote loads.
    setGerman(*kept, "", "2024-12-31", "", "");
    kept->saveToFile(subsidyDir() + QStringLiteral("/Only an end"), true, sxt_ForFileStorage);
    takeMessages();
    std::unique_ptr<TProjectSubsidy> undated = loadProjectSub(subsidyDir(), QStringLiteral("Only an end"));
    ASSERT_TRUE(undated) << takeMessages().join(QStringLiteral(" | ")).toStdString();
    // With no start the scheme counts as undated, and ruleDatesProblem returns an empty string, so
    // this file loads where the backwards one was refused.
    EXPECT_FALSE(schemeDates(undated->getSubObjWithDefID(defSubsidyGermany)).dated());
    EXPECT_EQ(ruleDatesProblem(*undated), QString());
}

TEST_F(DataWarningsTest, TheUsersFileWinsAndIsListedAsTheUsers) {
    std::unique_ptr<TProjectSubsidy> mine = loadProjectSub(subsidyDir(), kDefaultSubsidyName);
    ASSERT_TRUE(mine);
    // The version "mine" marks this copy, so a later load shows which file was read.
    mine->getValueWithID(valSubRulesVersion)->setAsString(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(userSubsidyDir()));
    // One file shares the installation's name and so overrides it; the other exists only in the
    // user's folder.
    mine->saveToFile(userSubsidyDir() + QStringLiteral("/Default Subsidy"), true, sxt_ForFileStorage);
    mine->saveToFile(userSubsidyDir() + QStringLiteral("/Only mine"), true, sxt_ForFileStorage);

    // dataFiles merges the two folders: the shared name appears once, from the user's folder,
    // followed by the user-only file, two entries in all.
    const std::vector<TDataFile> files = dataFiles(subsidyDir(), userSubsidyDir());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fName, kDefaultSubsidyName);
    EXPECT_TRUE(files[0].fUser);
    EXPECT_EQ(files[0].fDir, userSubsidyDir());
    EXPECT_EQ(files[1].fName, QStringLiteral("Only mine"));
    // subsidyNames lists the same merged names in the same order.
    EXPECT_EQ(subsidyNames(), (QStringList{kDefaultSubsidyName, QStringLiteral("Only mine")}));

    std::unique_ptr<TProject> p = germanProject();
    ASSERT_TRUE(p);
    // The new project's rules carry the "mine" version, so the user's copy was the one used.
    EXPECT_EQ(p->projectSub()->getValueWithID(valSubRulesVersion)->getAsString(), QStringLiteral("mine"));

    // A user's copy that cannot be used gives way to the installation's file, with the reason shown.
    QFile broken(userSubsidyDir() + QStringLiteral("/Default Subsidy.base.xml"));
    // Unclosed XML replaces the user's copy of the default rules, so that copy can no longer be
    // loaded.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<ROOT><ProjectSubsidy>");
    broken.close();
    // Clears older messages so the load failure is the one found below.
    takeMessages();
    std::unique_ptr<TProject> fallback = germanProject();
    ASSERT_TRUE(fallback);
    // An empty version means the installation's file was read, and the failure message is still
    // shown.
    EXPECT_EQ(fallback->projectSub()->getValueWithID(valSubRulesVersion)->getAsString(), QString());
    EXPECT_TRUE(takeMessages().join(QStringLiteral(" | ")).contains(QStringLiteral("Failed to load file")));
}

TEST_F(DataWarningsTest, SavingInstallationRulesTargetsTheUsersFolderOnly) {
    const QString installed = subsidyDir() + QStringLiteral("/Default Subsidy");
    const QByteArray before = fileHash(installed + kBaseXmlExt);
    // A non-empty hash proves the installed file was there and read, so equal hashes later really
    // mean it was untouched.
    ASSERT_FALSE(before.isEmpty());
    std::unique_ptr<TProjectSubsidy> rules = loadProjectSub(subsidyDir(), kDefaultSubsidyName);
    ASSERT_TRUE(rules);
    // For a file in the installation's folder the target is the same name in the user's folder.
    const QString target = subsidySaveTarget(rules->useFileName());
    EXPECT_EQ(target, userSubsidyDir() + QStringLiteral("/Default Subsidy"));
    // A file elsewhere (the user's folder, a project folder) is saved where it is.
    EXPECT_EQ(subsidySaveTarget(target), target);
    EXPECT_EQ(subsidySaveTarget(path("elsewhere/rules")), path("elsewhere/rules"));

    // The user's folder is created before saving into it.
    ASSERT_TRUE(QDir().mkpath(userSubsidyDir()));
    rules->getValueWithID(valSubRulesVersion)->setAsString(QStringLiteral("edited"));
    rules->saveObjAs(target, tsceo_Unhandled, false);
    EXPECT_EQ(fileHash(installed + kBaseXmlExt), before) << "the installation is never written";
    // subsidyDirOf resolves the name to the folder now holding it; reading back "edited" shows
    // that is the user's folder.
    std::unique_ptr<TProjectSubsidy> again =
        loadProjectSub(subsidyDirOf(kDefaultSubsidyName), kDefaultSubsidyName);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getValueWithID(valSubRulesVersion)->getAsString(), QStringLiteral("edited"));
}

TEST_F(DataWarningsTest, GermanTendersWarnAboveTheMaizeAndGrainCap) {
    // EEG 2023 §39i(1): in 2025 a tender plant may use at most 30 % maize and cereal grain by mass.
    std::unique_ptr<TProject> p = germanProject();
    ASSERT_TRUE(p);
    // Dated and retrieved recently, so neither rules-not-valid nor rules-stale joins the cap
    // warning.
    setGerman(*p->projectSub(), "2025-01-01", "", "2026-05-01");
    p->projectSub()->getSubObjWithDefID(defSubsidyGermany)->getValueWithID(valSubGerMaizeCap)->setAsFloat(30);
    // The first co-substrate line is maize; all other input is one manure line of the rest.
    TDataObj* biomass = p->getSubObjWithDefID(defBiomassIn);
    TDataObjList* cosub = biomass->getListWithID(ldefSubstrateCosubList);
    TDataObjList* manure = biomass->getListWithID(ldefSubstrateManureList);
    // Each list needs at least one line for the set-up below to use obj(0).
    ASSERT_GT(cosub->objCount(), 0);
    ASSERT_GT(manure->objCount(), 0);
    // Zeroes every line's mass in both lists, then gives the first co-substrate line maize_t and
    // the first manure line manure_t; its admin entry is flagged as maize or grain so its mass
    // counts toward the cap.
    const auto setInput = [&](double maize_t, double manure_t) {
        withRecalcSuspended(p.get(), [&] {
            for (TDataObjList* list : {cosub, manure})
                for (int i = 0; i < list->objCount(); ++i)
                    list->obj(i)->getValueWithID(valMsub_i)->setAsFloat(0);
            TDataObj* maize = cosub->obj(0);
            maize->getValueWithID(valMsub_i)->setAsFloat(maize_t);
            // The flag is set on the referenced admin object, not on the line itself.
            maize->getValueWithID(valSubstrateCosubAdmRef)
                ->getAsReference()
                ->getValueWithID(valAdmMaizeGrain)
                ->setAsBoolean(true);
            manure->obj(0)->getValueWithID(valMsub_i)->setAsFloat(manure_t);
        });
    };
    // Every case totals 1000 t, so maize_t / 10 is the share: 29 % and exactly 30 % pass, while 31
    // % is above the cap.
    const struct {
        double maize_t, manure_t;
        bool warned;
    } cases[] = {{290, 710, false}, {300, 700, false}, {310, 690, true}};
    for (const auto& c : cases) {
        setInput(c.maize_t, c.manure_t);
        const std::vector<TProjectWarning> ws = dataWarnings(*p, QDate(2026, 6, 1));
        EXPECT_EQ(kinds(ws).contains(QStringLiteral("subsidy-maize-cap")), c.warned) << c.maize_t;
        for (const TProjectWarning& w : ws)
            if (w.kind == QStringLiteral("subsidy-maize-cap")) {
                EXPECT_EQ(w.severity, QStringLiteral("warning"));
                // The share is given to one decimal: 310 of 1000 t reads "31.0 %".
                EXPECT_TRUE(w.text.contains(QStringLiteral("31.0 %"))) << w.text.toStdString();
            }
    }
    // Without a cap in the rules nothing is said.
    p->projectSub()->getSubObjWithDefID(defSubsidyGermany)->getValueWithID(valSubGerMaizeCap)->setAsFloat(0);
    // A cap of 0 counts as no cap, so no cap warning appears even at 31 %.
    EXPECT_FALSE(kinds(dataWarnings(*p, QDate(2026, 6, 1))).contains(QStringLiteral("subsidy-maize-cap")));
}

} // namespace
} // namespace fmxtest
