// The desktop program in one process: the real page tree, new projects, subsidy rule files, saving
// and loading projects with the unsaved-changes question, and the window state.
#include "app_env.h"
#include "url_catcher.h"
#include "workbook_read.h"

#include "desktop.h"
#include "mainwindow.h"
#include "splash.h"

#include "actionbar.h"
#include "flags.h"
#include "navigation.h"
#include "navsplitter.h"
#include "navstyle.h"
#include "page_compare.h"
#include "page_loadsave.h"
#include "page_outputs.h"
#include "page_risk.h"
#include "page_subsidyloadsave.h"
#include "pagebuilder.h"
#include "project_session.h"
#include "project_undo.h"
#include "recent_projects.h"
#include "risk_figures.h"
#include "risk_report.h"

#include "cli.h"
#include "project.h"
#include "project_calc.h"
#include "project_files.h"
#include "project_schema.h"
#include "project_warnings.h"
#include "value_paths.h"

#include "globals.h"
#include "language.h"
#include "registry.h"
#include "scopedhook.h"
#include "translate.h"

#include "accessibility.h"
#include "datalinks.h"
#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"
#include "dmformat.h"
#include "extgrid.h"
#include "navstyle.h"
#include "page_risk.h"

#include <QAbstractAxis>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace fmx;
using fmx::test::gSink;

namespace {

const QString kEditPath = QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i");

// Every output value as the command-line tool prints it, without the counter of calculations
// (DummyCalc), which only tells the finance page that something was recalculated.
QString outputsOf(TProject& project) {
    QStringList lines = cli::outputsAsCsv(project).split(QLatin1Char('\n'));
    lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("FinanceOut.DummyCalc,")); });
    return lines.join(QLatin1Char('\n'));
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        switchLanguage(kDefaultLanguage);
        gSink.fShown.clear();
        gSink.fAnswers.clear();
        QSettings(QStringLiteral("Morvane Software"), QStringLiteral("Fermalux")).clear();
        fDesk = std::make_unique<TDesktop>();
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override {
        fDesk.reset();
        switchLanguage(kDefaultLanguage);
    }

    TpsProjC* proj() { return fDesk->projectSet(); }
    TProject* project() { return proj()->currProject(); }
    TfrmLoadSave* page11() {
        fDesk->controller()->navigateTo(kProjectSetID);
        proj()->navigateTo(11);
        return static_cast<TfrmLoadSave*>(proj()->getPageWithID(11)->page());
    }
    void edit(const QString& text) { setValueText(findValueByPath(project(), kEditPath), text, kEditPath); }
    double edited() { return findValueByPath(project(), kEditPath)->getAsFloat(); }
    void select(QWidget* page, const char* list, const QString& name) {
        auto* l = page->findChild<QListWidget*>(QString::fromLatin1(list));
        if (!l)
            l = static_cast<TNPage*>(page)->contentPanel()->findChild<QListWidget*>(
                QString::fromLatin1(list));
        ASSERT_NE(l, nullptr);
        const auto items = l->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        l->setCurrentItem(items.front());
    }
    QStringList shownTexts() const {
        QStringList texts;
        for (const TMessageRequest& r : gSink.fShown)
            texts << r.fText;
        return texts;
    }
    QString file(const QString& name) { return fDir.filePath(name); }

    std::unique_ptr<TDesktop> fDesk;
    std::deque<QString> fChosen;
    // The files the dialogs choose, in turn (none left: the dialog is cancelled).
    TScopedHook<TFileChooser> fChooserHook{setFileChooser, [this](TFileDialogKind, const QString&) {
                                               if (fChosen.empty()) return QString();
                                               const QString path = fChosen.front();
                                               fChosen.pop_front();
                                               return path;
                                           }};
    QTemporaryDir fDir;
};

TEST_F(DesktopTest, StartLanguageChoosesTheCountryTemplate) {
    EXPECT_EQ(fmx::test::gStartLanguage, 1043); // LANG:1043 on the command line
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("UK 2025 project template"));
    fDesk.reset();
    switchLanguage(1043);
    fDesk = std::make_unique<TDesktop>();
    // The newest dated template of the language's country.
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("NL 2025 project template"));
    EXPECT_TRUE(project()->useFileName().isEmpty());
    EXPECT_FALSE(proj()->hasUnsavedChanges());
}

TEST_F(DesktopTest, PageTreeOfBothSetsWithEveryDeclaredPage) {
    TProjMainController* main = fDesk->controller();
    ASSERT_EQ(main->pageSetDescrCount(), 2);
    EXPECT_EQ(main->getPageSetDescr(0)->navLabel(), QStringLiteral("Project"));
    EXPECT_EQ(main->getPageSetDescr(1)->navLabel(), QStringLiteral("Subsidy"));
    EXPECT_EQ(proj()->currPage()->pageID(), 11);

    // The navigation starts with "File" / "Create new project" and ends with "Exploitation
    // overview" / "Biomethane with heat suppl." followed by the pages "Risk" and "Checks"; page 42
    // is labelled "Installation".
    const auto top = proj()->rootGroup()->listItems();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front().fGroup->navLabel(), QStringLiteral("File"));
    EXPECT_EQ(top.front().fGroup->listItems().front().fPage->navLabel(),
              QStringLiteral("Create new project"));
    TPageGroupDescr* finance = top.back().fGroup;
    EXPECT_EQ(finance->navLabel(), QStringLiteral("Financial results"));
    const auto financeItems = finance->listItems();
    ASSERT_GE(financeItems.size(), 4u);
    ASSERT_TRUE(financeItems.back().fPage);
    EXPECT_EQ(financeItems.back().fPage->navLabel(), QStringLiteral("Compare"));
    ASSERT_TRUE(financeItems[financeItems.size() - 2].fPage);
    EXPECT_EQ(financeItems[financeItems.size() - 2].fPage->navLabel(), QStringLiteral("Checks"));
    ASSERT_TRUE(financeItems[financeItems.size() - 3].fPage);
    EXPECT_EQ(financeItems[financeItems.size() - 3].fPage->navLabel(), QStringLiteral("Risk"));
    TPageGroupDescr* exploitation = financeItems[financeItems.size() - 4].fGroup;
    ASSERT_TRUE(exploitation);
    EXPECT_EQ(exploitation->navLabel(), QStringLiteral("Exploitation overview"));
    EXPECT_EQ(exploitation->listItems().back().fPage->navLabel(),
              QStringLiteral("Biomethane with heat suppl."));
    EXPECT_EQ(proj()->getPageWithID(42)->navLabel(), QStringLiteral("Installation"));

    // Every page of the tables opens, in navigation order, as its own class.
    for (const auto* decl : {&projectSetDecl(), &subsidySetDecl()}) {
        const int setID = decl == &projectSetDecl() ? kProjectSetID : kSubsidySetID;
        main->navigateTo(setID);
        TPageSetController* c = main->getPageSetDescrID(setID)->controller();
        ASSERT_EQ(c->pageCount(), static_cast<int>(decl->fPages.size()));
        int pageIndex = 0;
        for (const auto& [isGroup, id] : decl->fOrder) {
            if (isGroup) continue;
            TPageDescr* page = c->getPage(pageIndex++);
            EXPECT_EQ(page->pageID(), id);
            c->navigateTo(page);
            ASSERT_EQ(c->currPage(), page);
            const auto it = std::find_if(decl->fPages.begin(), decl->fPages.end(),
                                         [id = id](const TPageDecl& p) { return p.fPageID == id; });
            EXPECT_EQ(page->page()->objectName(), QString::fromLatin1(it->fClassName).mid(1)) << id;
            EXPECT_EQ(page->closeOnDeactivate(), it->fCloseOnDeactivate) << id;
        }
    }
    // "Save project" is on the action bar of the project set.
    main->navigateTo(kProjectSetID);
    auto* save = main->actionBarPanel()->findChild<QPushButton*>(QStringLiteral("btSaveProject"));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isHidden());
}

TEST_F(DesktopTest, SwitchingPageSetsKeepsTheProjectAndItsEdits) {
    TProject* before = project();
    edit(QStringLiteral("1234"));
    fDesk->controller()->navigateTo(kSubsidySetID);
    EXPECT_NE(fDesk->controller()->subsidySet()->currProjectSub(), nullptr);
    fDesk->controller()->navigateTo(kProjectSetID);
    EXPECT_EQ(project(), before);
    EXPECT_EQ(edited(), 1234);
    EXPECT_TRUE(proj()->hasUnsavedChanges());
    EXPECT_TRUE(fDesk->window()->isWindowModified());
}

// A results page shows the warnings on its data in full and the notes (the rules' own notes) as one
// line that leads to the page "Checks", where they are listed, so that they do not push the results
// out of view.
TEST_F(DesktopTest, ResultsPagesShowDataWarningsInFullAndLinkTheNotesToTheChecks) {
    TDataObj* exploitation = project()->getSubObjWithDefID(defExploitationIn);
    exploitation->getValueWithID(valfinancial_aspects_apply_subsidy)->setAsBoolean(true);
    exploitation->getValueWithID(valfinancial_aspects_country)->setAsInteger(2);
    project()->getValueWithID(valPriceFileName)->setAsString(QStringLiteral("UK 2011"));
    project()->getValueWithID(valPriceFileDate)->setAsString(QStringLiteral("2011-12-31"));
    QStringList warnings, notes;
    for (const TProjectWarning& w : dataWarnings(*project()))
        (w.severity == QLatin1String("warning") ? warnings : notes) << w.text;
    ASSERT_FALSE(warnings.isEmpty());
    ASSERT_FALSE(notes.isEmpty()) << "the German rules carry a note";

    fDesk->controller()->navigateTo(kProjectSetID);
    for (const int pageID : {511, 522}) {
        proj()->navigateTo(pageID);
        QCoreApplication::processEvents();
        QWidget* panel = proj()->currPage()->page()->contentPanel();
        auto* box = panel->findChild<QLabel*>(QStringLiteral("lbDataWarnings"));
        auto* line = panel->findChild<QLabel*>(QStringLiteral("lbDataNotes"));
        auto* go = panel->findChild<QPushButton*>(QStringLiteral("btDataNotesChecks"));
        ASSERT_TRUE(box && line && go) << pageID;
        EXPECT_TRUE(box->isVisibleTo(panel)) << pageID;
        EXPECT_EQ(box->text(), warnings.join(QLatin1Char('\n'))) << pageID;
        EXPECT_TRUE(line->isVisibleTo(panel)) << pageID;
        EXPECT_EQ(
            line->text(),
            QStringLiteral("Notes on the rules and prices this calculation used: see the page Checks."));
        EXPECT_EQ(QString(go->text()).remove(QLatin1Char('&')),
                  QStringLiteral("Checks")); // (its shortcut's mark)
    }
    proj()
        ->currPage()
        ->page()
        ->contentPanel()
        ->findChild<QPushButton*>(QStringLiteral("btDataNotesChecks"))
        ->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(proj()->currPage()->pageID(), 54);
    auto* listed =
        proj()->currPage()->page()->contentPanel()->findChild<QLabel*>(QStringLiteral("lbChecksProblems"));
    ASSERT_NE(listed, nullptr);
    for (const QString& note : notes)
        EXPECT_TRUE(listed->text().contains(note)) << note.toStdString();

    // Without a subsidy there are no rules' notes, and no line.
    exploitation->getValueWithID(valfinancial_aspects_apply_subsidy)->setAsBoolean(false);
    for (const TProjectWarning& w : dataWarnings(*project()))
        ASSERT_EQ(w.severity, QStringLiteral("warning")) << w.text.toStdString();
    proj()->navigateTo(511);
    QCoreApplication::processEvents();
    QWidget* panel = proj()->currPage()->page()->contentPanel();
    EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("pnDataNotes"))->isVisibleTo(panel));
    EXPECT_TRUE(panel->findChild<QLabel*>(QStringLiteral("lbDataWarnings"))->isVisibleTo(panel));
}

// The subsidy pages open the rules the project calculates with and name their file and dates; the
// project's subsidy page asks only the questions its rules pay for: none of the 2009 bonuses under the
// German rules of 2025, every one of them under the 2009 rules.
TEST_F(DesktopTest, SubsidyPagesShowTheProjectsRulesAndAskOnlyTheirQuestions) {
    ASSERT_EQ(project()->getValueWithID(valSubsidyFileName)->getAsString(), QStringLiteral("Subsidy 2025"));
    TDataObj* exploitation = project()->getSubObjWithDefID(defExploitationIn);
    exploitation->getValueWithID(valfinancial_aspects_apply_subsidy)->setAsBoolean(true);
    exploitation->getValueWithID(valfinancial_aspects_country)->setAsInteger(2);

    fDesk->controller()->navigateTo(kSubsidySetID);
    TpsProjSubC* rules = fDesk->controller()->subsidySet();
    ASSERT_NE(rules->currProjectSub(), nullptr);
    EXPECT_EQ(QFileInfo(rules->currProjectSub()->useFileName()).fileName(), QStringLiteral("Subsidy 2025"));
    for (int pageID : {1002, 1003, 1008}) {
        rules->navigateTo(pageID);
        QCoreApplication::processEvents();
        QWidget* panel = static_cast<TNPage*>(rules->getPageWithID(pageID)->page())->contentPanel();
        auto* named = panel->findChild<QLabel*>(QStringLiteral("lbRulesFile"));
        ASSERT_NE(named, nullptr) << pageID;
        EXPECT_TRUE(named->isVisibleTo(panel)) << pageID;
        EXPECT_TRUE(named->text().startsWith(QStringLiteral("Rule file: Subsidy 2025 (")))
            << named->text().toStdString();
        EXPECT_TRUE(named->text().contains(QStringLiteral("valid from 1\u00a0January\u00a02025")))
            << named->text().toStdString();
    }

    // The German rules of 2025 pay no bonus: their page shows the basic tariffs only.
    QWidget* german = static_cast<TNPage*>(rules->getPageWithID(1002)->page())->contentPanel();
    rules->navigateTo(1002);
    QCoreApplication::processEvents();
    for (const char* shown : {"edSubGerABasicFee", "edSubGerAUL", "edSubGerTenderValue"})
        EXPECT_TRUE(german->findChild<QLineEdit*>(QLatin1String(shown))->isVisibleTo(german)) << shown;
    for (const char* hidden : {"edSubGerANawaro", "edSubGerBManure", "edSubGerGas350", "edSubGerCHPBonus"})
        EXPECT_FALSE(german->findChild<QLineEdit*>(QLatin1String(hidden))->isVisibleTo(german)) << hidden;

    const char* const bonuses[] = {"SubGerApplyFormaldehyde", "SubGerApplyManure", "SubGerApplyResidue",
                                   "SubGerApplyInnovative",   "SubGerApplyGas350", "SubGerApplyGas700",
                                   "SubGerApplyCHP"};
    const auto asked = [this](const char* question) {
        fDesk->controller()->navigateTo(kProjectSetID);
        proj()->navigateTo(11);
        proj()->navigateTo(37);
        QCoreApplication::processEvents();
        QWidget* panel = static_cast<TNPage*>(proj()->getPageWithID(37)->page())->contentPanel();
        auto* caption = panel->findChild<QLabel*>(QStringLiteral("lb") + QLatin1String(question));
        return caption && caption->isVisibleTo(panel);
    };
    for (const char* q : bonuses)
        EXPECT_FALSE(asked(q)) << q;
    project()->setSubsidyRules(kDefaultSubsidyName);
    for (const char* q : bonuses)
        EXPECT_TRUE(asked(q)) << q;
}

TEST_F(DesktopTest, LanguageSwitchRelabelsTranslatesCaptionsAndStoresTheChoice) {
    TLanguageFlag* flags = fDesk->controller()->languageFlags();
    ASSERT_NE(flags, nullptr);
    ASSERT_NE(flags->flagOf(1043), nullptr);
    TAbstractDataValue* value = findValueByPath(project(), kEditPath);
    const QString englishCaption = value->DisplayName();
    QTest::mouseClick(flags->flagOf(1043)->fShape, Qt::LeftButton);
    EXPECT_EQ(currentLanguage(), 1043);
    EXPECT_NE(value->DisplayName(), englishCaption); // the definitions follow
    EXPECT_EQ(proj()->getPageWithID(11)->navLabel(), tl(QStringLiteral("Create new project")));
    EXPECT_EQ(RegGetInteger(true, QStringLiteral("LANG"), 0, false), 1043);
    // The window's header follows too, the release date in Dutch words.
    const auto header = [this](const char* name) {
        return fDesk->window()->findChild<QLabel*>(QLatin1String(name))->text();
    };
    EXPECT_EQ(header("lbSlogan"), QStringLiteral("Fermalux: loont biogas op uw bedrijf?"));
    EXPECT_EQ(header("lbVersion"), QStringLiteral("Versie 1.4 (14\u00a0december\u00a02026)"));
}

TEST_F(DesktopTest, NewProjectRefusalsAndReplacement) {
    TfrmLoadSave* page = page11();
    TProject* before = project();
    edit(QStringLiteral("777"));
    // No template, no subsidy rules (the project's rule file is chosen on showing the page).
    page->newProject();
    select(page, "lbTemplates", QStringLiteral("Default project template"));
    page->contentPanel()->findChild<QListWidget*>(QStringLiteral("lbSubsidy"))->clearSelection();
    page->newProject();
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("No project template selected"),
                                         QStringLiteral("No subsidy rules selected")}));
    select(page, "lbSubsidy", kDefaultSubsidyName);

    // Unsaved changes: Cancel keeps everything.
    gSink.queueAnswer(idCancel);
    page->newProject();
    EXPECT_EQ(project(), before);
    EXPECT_EQ(edited(), 777);

    // Discarded: the project is replaced.
    gSink.queueAnswer(idNo);
    page->newProject();
    ASSERT_NE(project(), before);
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("Default project template"));
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("SubsidyFileName"))->getAsString(),
              kDefaultSubsidyName);
    EXPECT_TRUE(project()->useFileName().isEmpty());
    EXPECT_FALSE(proj()->hasUnsavedChanges());
    // The page shows the new project's values.
    EXPECT_EQ(page->contentPanel()->findChild<QLineEdit*>(QStringLiteral("edTemplate"))->text(),
              QStringLiteral("Default project template"));

    // No changes: the plain warning; answering No changes nothing.
    before = project();
    gSink.fShown.clear();
    gSink.queueAnswer(idNo);
    page->newProject();
    EXPECT_EQ(project(), before);
    ASSERT_EQ(gSink.fShown.size(), 1u);
    EXPECT_EQ(gSink.fShown[0].fText,
              QStringLiteral("Current project data (in memory) will be overwritten! Continue?"));
}

// A shipped template and rule file read in the user's language wherever the project names them
// (page 11's fields, the window's title), as in the lists beside them; the project keeps the stored
// names, and a language switch renames them at once.
TEST_F(DesktopTest, PageElevenAndTheTitleNameShippedFilesInTheUsersLanguage) {
    TfrmLoadSave* page = page11();
    const auto field = [page](const char* name) {
        return page->contentPanel()->findChild<QLineEdit*>(QLatin1String(name))->text();
    };
    ASSERT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("UK 2025 project template"));
    ASSERT_EQ(project()->getValueWithXML(QStringLiteral("SubsidyFileName"))->getAsString(),
              QStringLiteral("Subsidy 2025"));
    EXPECT_EQ(field("edTemplate"), QStringLiteral("UK 2025 project template"));

    QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(1031)->fShape, Qt::LeftButton);
    ASSERT_EQ(currentLanguage(), 1031);
    EXPECT_EQ(field("edTemplate"), QStringLiteral("Projektvorlage UK 2025"));
    EXPECT_EQ(field("edSubsidyFile"), QStringLiteral("Förderregeln 2025"));
    EXPECT_TRUE(fDesk->window()->windowTitle().endsWith(QStringLiteral(" - Projektvorlage UK 2025[*]")))
        << fDesk->window()->windowTitle().toStdString();
    const auto chosen = [page](const char* list) {
        return page->contentPanel()->findChild<QListWidget*>(QLatin1String(list))->currentItem()->text();
    };
    EXPECT_EQ(chosen("lbSubsidy"), field("edSubsidyFile"));

    // Other rules loaded into the project: the field follows, by the list's name.
    select(page, "lbOtherSubsidy", QStringLiteral("Standard-Förderregeln"));
    page->loadSubsidyIntoProject();
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("SubsidyFileName"))->getAsString(),
              kDefaultSubsidyName);
    EXPECT_EQ(field("edSubsidyFile"), QStringLiteral("Standard-Förderregeln"));
    // The project keeps the stored names.
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("UK 2025 project template"));
}

TEST_F(DesktopTest, AFileOfAnotherStructureIsRefusedAndThePreviousProjectStays) {
    // A subsidy rule file is no project: its outside pressure is 0.
    TProject* before = project();
    edit(QStringLiteral("555"));
    EXPECT_FALSE(proj()->createProject(subsidyDir(), kDefaultSubsidyName, kDefaultSubsidyName));
    EXPECT_EQ(project(), before);
    EXPECT_EQ(edited(), 555);
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Invalid file structure! Nothing is (re-)loaded.")))
        << shownTexts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(DesktopTest, SaveLoadAndSaveAsRoundTripsKeepEveryOutput) {
    edit(QStringLiteral("4321"));
    const QString outputs = outputsOf(*project());
    fChosen = {file(QStringLiteral("farm.base.xml"))};
    ASSERT_TRUE(proj()->saveProject()); // never saved: asks for a name
    EXPECT_EQ(QFileInfo(project()->useFileName()).fileName(), QStringLiteral("farm"));
    EXPECT_FALSE(proj()->hasUnsavedChanges());
    EXPECT_FALSE(fDesk->window()->isWindowModified());
    EXPECT_TRUE(fDesk->window()->windowTitle().contains(QStringLiteral("farm")));

    // Loaded back in a new session of the page set: identical.
    fChosen = {file(QStringLiteral("farm.base.xml"))};
    ASSERT_TRUE(proj()->loadProjectDialog());
    EXPECT_EQ(edited(), 4321);
    EXPECT_EQ(outputsOf(*project()), outputs);

    // Save as elsewhere, edit, save: the second file holds the edit, the first does not.
    fChosen = {file(QStringLiteral("second"))};
    ASSERT_TRUE(proj()->saveProjectAs());
    edit(QStringLiteral("99"));
    ASSERT_TRUE(proj()->saveProject());
    ASSERT_TRUE(proj()->loadProject(fDir.path(), QStringLiteral("farm")));
    EXPECT_EQ(edited(), 4321);
    ASSERT_TRUE(proj()->loadProject(fDir.path(), QStringLiteral("second")));
    EXPECT_EQ(edited(), 99);
}

TEST(RecentProjects, NewestFirstEachFileOnceAtMostTen) {
    QStringList list;
    for (int i = 0; i < 12; ++i)
        list = withRecentFirst(list, QStringLiteral("/farms/f%1.base.xml").arg(i));
    ASSERT_EQ(list.size(), kRecentProjectsMax);
    EXPECT_EQ(list.front(), QStringLiteral("/farms/f11.base.xml"));
    EXPECT_EQ(list.back(), QStringLiteral("/farms/f2.base.xml"));
    // Opened again, under another spelling of its path: moved up, not doubled.
    list = withRecentFirst(list, QStringLiteral("/farms/other/../f5.base.xml"));
    EXPECT_EQ(list.size(), kRecentProjectsMax);
    EXPECT_EQ(list.front(), QStringLiteral("/farms/f5.base.xml"));
    EXPECT_EQ(list.count(QStringLiteral("/farms/f5.base.xml")), 1);
}

TEST_F(DesktopTest, RecentProjectsOpenWithOneClickAndAMissingFileIsOfferedForRemoval) {
    edit(QStringLiteral("4321"));
    fChosen = {file(QStringLiteral("farm.base.xml"))};
    ASSERT_TRUE(proj()->saveProject());
    edit(QStringLiteral("99"));
    fChosen = {file(QStringLiteral("second.base.xml"))};
    ASSERT_TRUE(proj()->saveProjectAs());
    const QString farm = QFileInfo(file(QStringLiteral("farm.base.xml"))).canonicalFilePath();
    const QString second = QFileInfo(file(QStringLiteral("second.base.xml"))).canonicalFilePath();
    EXPECT_EQ(recentProjects(), (QStringList{second, farm}));

    TfrmLoadSave* page = page11();
    auto* list = page->contentPanel()->findChild<QListWidget*>(QStringLiteral("lbRecentProjects"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("farm")));
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), farm);
    // One click opens it; it moves to the top.
    list->show();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(edited(), 4321);
    EXPECT_EQ(recentProjects(), (QStringList{farm, second}));
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), farm);

    // A file that has gone is greyed out; a click offers to take it off the list and opens nothing.
    ASSERT_TRUE(QFile::remove(second));
    page->refresh();
    ASSERT_EQ(list->count(), 2);
    EXPECT_NE(list->item(1)->foreground().color(), list->item(0)->foreground().color());
    // Its grey is still readable on the list.
    EXPECT_GE(contrastRatio(list->item(1)->foreground().color(), list->palette().color(QPalette::Base)),
              kMinTextContrast);
    gSink.fShown.clear();
    gSink.queueAnswer(idNo);
    page->openRecent(second);
    ASSERT_EQ(gSink.fShown.size(), 1u);
    EXPECT_TRUE(gSink.fShown[0].fText.contains(QStringLiteral("second.base.xml")));
    EXPECT_EQ(recentProjects().size(), 2);
    gSink.queueAnswer(idYes);
    page->openRecent(second);
    EXPECT_EQ(recentProjects(), QStringList{farm});
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(edited(), 4321);
}

TEST_F(DesktopTest, SaveProjectOfTheActionBarAsksForANameOnPage11) {
    proj()->navigateTo(31);
    edit(QStringLiteral("12"));
    auto* save =
        fDesk->controller()->actionBarPanel()->findChild<QPushButton*>(QStringLiteral("btSaveProject"));
    ASSERT_NE(save, nullptr);
    fChosen = {file(QStringLiteral("bar.base.xml"))};
    save->click();
    EXPECT_EQ(proj()->currPage()->pageID(), 11);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("bar.base.xml"))));
    EXPECT_FALSE(proj()->hasUnsavedChanges());
    EXPECT_EQ(proj()
                  ->getPageWithID(11)
                  ->page()
                  ->contentPanel()
                  ->findChild<QLineEdit*>(QStringLiteral("edFileName"))
                  ->text(),
              QStringLiteral("bar"));

    // With a file, it saves there without asking.
    edit(QStringLiteral("13"));
    fChosen = {file(QStringLiteral("never.base.xml"))};
    save->click();
    EXPECT_EQ(fChosen.size(), 1u); // no dialog
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("never.base.xml"))));
    EXPECT_FALSE(proj()->hasUnsavedChanges());
}

// F1 opens the guide at "page-<id>": every page of both sets needs that section in every language.
TEST(UserGuide, EveryPageOfBothSetsHasItsSectionInEveryLanguage) {
    for (const char* name :
         {"user-guide.html", "user-guide.nl.html", "user-guide.de.html", "user-guide.fr.html",
          "user-guide.it.html", "user-guide.pl.html", "user-guide.et.html"}) {
        QFile file(QStringLiteral(FMX_GUIDE_SOURCE_DIR) + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QString html = QString::fromUtf8(file.readAll());
        for (const TSetDecl* set : {&projectSetDecl(), &subsidySetDecl()})
            for (const TPageDecl& page : set->fPages)
                EXPECT_TRUE(html.contains(QStringLiteral("id=\"page-%1\"").arg(page.fPageID)))
                    << name << " has no section for page " << page.fPageID << " (" << page.fLabel << ")";
    }
}

TEST_F(DesktopTest, TheGuideOpensAtTheSectionOfThePageShown) {
    test::TUrlCatcher opener;
    const QString guide = gDirs().fProgramDir + QStringLiteral("FMXC_help_v2");
    TfrmMain* w = fDesk->window();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    fDesk->controller()->navigateTo(kProjectSetID);
    proj()->navigateTo(33);
    QTest::keyClick(w, Qt::Key_F1);
    QTest::mouseClick(
        fDesk->controller()->actionBarPanel()->findChild<TNavImage*>(QStringLiteral("imgHelpHtml")),
        Qt::LeftButton);
    QTest::mouseClick(
        fDesk->controller()->actionBarPanel()->findChild<TNavImage*>(QStringLiteral("imgHelpPdf")),
        Qt::LeftButton);
    // A page of the other set: F1 follows the set shown.
    fDesk->controller()->navigateTo(kSubsidySetID);
    fDesk->controller()->subsidySet()->navigateTo(1003);
    QTest::keyClick(w, Qt::Key_F1);
    auto at = [&](const QString& extension, const QString& fragment) {
        QUrl url = QUrl::fromLocalFile(guide + extension);
        url.setFragment(fragment);
        return url;
    };
    const QList<QUrl> expected = {at(QStringLiteral(".html"), QStringLiteral("page-33")),
                                  at(QStringLiteral(".html"), QStringLiteral("page-33")),
                                  at(QStringLiteral(".pdf"), QString()),
                                  at(QStringLiteral(".html"), QStringLiteral("page-1003"))};
    EXPECT_EQ(opener.fOpened, expected);
    EXPECT_TRUE(gSink.fShown.empty());

    // The guide in the program's language where one was built, else the English one.
    struct Case {
        int fLanguage;
        QString fFile;
    };
    for (const Case& c :
         {Case{2057, guide + QStringLiteral(".html")}, Case{1043, guide + QStringLiteral(".nl.html")},
          Case{1031, guide + QStringLiteral(".de.html")}, Case{1036, guide + QStringLiteral(".fr.html")},
          Case{1040, guide + QStringLiteral(".it.html")}, Case{1045, guide + QStringLiteral(".pl.html")},
          Case{1061, guide + QStringLiteral(".et.html")}}) {
        const QUrl url = guideUrl(gDirs().fProgramDir, c.fLanguage, QStringLiteral(".html"), 31);
        EXPECT_EQ(url.toLocalFile(), c.fFile) << c.fLanguage;
        EXPECT_EQ(url.fragment(), QStringLiteral("page-31"));
    }

    // A missing file gets a message and opens nothing.
    opener.fOpened.clear();
    openGuide(QStringLiteral(".chm"), 31);
    EXPECT_TRUE(opener.fOpened.empty());
    ASSERT_EQ(gSink.fShown.size(), 1u);
    EXPECT_EQ(gSink.fShown[0].fText, QStringLiteral("The help file \"%1\" was not found.")
                                         .arg(QDir::toNativeSeparators(guide + QStringLiteral(".chm"))));
}

// A Polish user pressing F1 lands in the Polish guide, at the section of the page shown, and the
// built guide has that section (and the validation table the build made, in Polish).
TEST_F(DesktopTest, F1InPolishOpensThePolishGuideAtThePageShown) {
    test::TUrlCatcher opener;
    switchLanguage(1045);
    TfrmMain* w = fDesk->window();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    fDesk->controller()->navigateTo(kProjectSetID);
    proj()->navigateTo(35);
    QTest::keyClick(w, Qt::Key_F1);
    fDesk->controller()->navigateTo(kSubsidySetID);
    fDesk->controller()->subsidySet()->navigateTo(1006);
    QTest::keyClick(w, Qt::Key_F1);
    const QString guide = gDirs().fProgramDir + QStringLiteral("FMXC_help_v2.pl.html");
    ASSERT_EQ(opener.fOpened.size(), 2u);
    QFile file(guide);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"pl\">")));
    // The build put the validation set's table into the guide, in Polish.
    EXPECT_TRUE(html.contains(QStringLiteral("<th>Klasa wielkości</th>")));
    for (int i = 0; i < 2; ++i) {
        const QUrl& url = opener.fOpened[i];
        EXPECT_EQ(url.toLocalFile(), guide);
        EXPECT_EQ(url.fragment(), i == 0 ? QStringLiteral("page-35") : QStringLiteral("page-1006"));
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())))
            << qPrintable(url.fragment());
    }
    EXPECT_TRUE(gSink.fShown.empty());
}

// PROJECT:<file> at the start: the file becomes the current project; another name is refused.
TEST_F(DesktopTest, AProjectFileOpensAtTheStart) {
    fChosen = {file(QStringLiteral("start.base.xml"))};
    ASSERT_TRUE(proj()->saveProjectAs());
    const QString saved = outputsOf(*project());
    edit(QStringLiteral("41"));
    fChosen = {file(QStringLiteral("other.base.xml"))};
    ASSERT_TRUE(proj()->saveProjectAs());
    ASSERT_NE(outputsOf(*project()), saved);

    EXPECT_FALSE(fDesk->openProjectFile(file(QStringLiteral("start.txt"))));
    ASSERT_EQ(gSink.fShown.size(), 1u);
    EXPECT_EQ(gSink.fShown[0].fText,
              QStringLiteral("A project file is named NAME.base.xml, not \"start.txt\""));
    EXPECT_EQ(proj()->projectDisplayName(), QStringLiteral("other"));

    QLineEdit* shownName = page11()->contentPanel()->findChild<QLineEdit*>(QStringLiteral("edFileName"));
    ASSERT_TRUE(fDesk->openProjectFile(file(QStringLiteral("start.base.xml"))));
    EXPECT_EQ(proj()->projectDisplayName(), QStringLiteral("start"));
    EXPECT_EQ(shownName->text(), QStringLiteral("start")) << "the open page shows the file opened";
    EXPECT_FALSE(proj()->hasUnsavedChanges());
    EXPECT_EQ(outputsOf(*project()), saved);
}

TEST_F(DesktopTest, UnsavedChangesAreAskedForOnCloseAndLoad) {
    fChosen = {file(QStringLiteral("kept.base.xml"))};
    ASSERT_TRUE(proj()->saveProjectAs());
    edit(QStringLiteral("31"));
    TfrmMain* w = fDesk->window();
    w->show();

    gSink.queueAnswer(idCancel);
    w->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(gSink.fShown.size(), 1u);
    EXPECT_EQ(gSink.fShown[0].fFlags & MB_BUTTONMASK, MB_YESNOCANCEL);

    // Load: Yes saves first, then loads the chosen file (here the same one, with the edit saved).
    fChosen = {file(QStringLiteral("kept.base.xml"))};
    gSink.queueAnswer(idYes);
    ASSERT_TRUE(proj()->loadProjectDialog());
    EXPECT_EQ(edited(), 31);
    EXPECT_FALSE(proj()->hasUnsavedChanges());

    // Without changes the window closes without a question and keeps its state for the next start.
    gSink.fShown.clear();
    proj()->navigateTo(33);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(gSink.fShown.empty());
    fDesk.reset();
    fDesk = std::make_unique<TDesktop>();
    fDesk->restoreState();
    EXPECT_EQ(proj()->currPage()->pageID(), 33);
}

TEST_F(DesktopTest, AFailedSaveKeepsTheOldFileTheNameAndTheChanges) {
    fChosen = {file(QStringLiteral("safe.base.xml"))};
    ASSERT_TRUE(proj()->saveProjectAs());
    QFile saved(file(QStringLiteral("safe.base.xml")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray old = saved.readAll();
    saved.close();
    edit(QStringLiteral("66"));

    // A folder path that runs through a file cannot be written, whoever runs the test.
    EXPECT_FALSE(proj()->saveProjectTo(file(QStringLiteral("safe.base.xml/inside.base.xml"))));
    EXPECT_TRUE(shownTexts().last().contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(QFileInfo(project()->useFileName()).fileName(), QStringLiteral("safe"));
    EXPECT_TRUE(proj()->hasUnsavedChanges());
    EXPECT_EQ(edited(), 66);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), old);
}

// A handler that fails shows what the user attempted, with the reason, and the window goes on: the
// project stays and the same button works again. The file dialog failing stands for any failure.
TEST_F(DesktopTest, AFailingActionSaysWhatWasAttemptedAndTheWindowGoesOn) {
    struct Case {
        int set;  // 0: the project set, else the subsidy set
        int page; // -1: the action bar
        const char* button;
        const char* failure;
    };
    const Case cases[] = {
        {0, 11, "btLoad", "The project could not be opened"},
        {0, 11, "btSaveAs", "The project could not be saved"},
        {0, 55, "btCompareAddFile", "The project could not be added to the comparison"},
        {0, -1, "btExportXlsx", "The spreadsheet could not be made"},
        {1, 1001, "btLoad", "The subsidy rules could not be loaded"},
    };
    TProject* before = project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TNPage* page = nullptr;
        QWidget* panel = fDesk->controller()->actionBarPanel();
        if (c.page >= 0) {
            if (c.set == 0)
                proj()->navigateTo(c.page);
            else
                fDesk->controller()->navigateTo(kSubsidySetID);
            TPageSetController* set =
                c.set == 0 ? static_cast<TPageSetController*>(proj()) : fDesk->controller()->subsidySet();
            page = set->getPageWithID(c.page)->page();
            ASSERT_NE(page, nullptr);
            panel = page->contentPanel();
        }
        auto* button = panel->findChild<QPushButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        gSink.fShown.clear();
        {
            const TScopedHook failingDialog(setFileChooser, [](TFileDialogKind, const QString&) -> QString {
                throw std::runtime_error("the disk went away");
            });
            button->click();
        }
        ASSERT_EQ(gSink.fShown.size(), 1u) << shownTexts().join(QStringLiteral(" | ")).toStdString();
        const QString shown = shownTexts().front();
        EXPECT_TRUE(shown.startsWith(QLatin1String(c.failure))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("the disk went away"))) << shown.toStdString();
        EXPECT_EQ(project(), before);
        // The same button works again once the dialog does (cancelled here: nothing happens).
        gSink.fShown.clear();
        fChosen.clear();
        button->click();
        EXPECT_TRUE(gSink.fShown.empty()) << shownTexts().join(QStringLiteral(" | ")).toStdString();
        if (c.set != 0) fDesk->controller()->navigateTo(kProjectSetID);
    }
}

TEST_F(DesktopTest, DamagedProjectFileChangesNothing) {
    QFile broken(file(QStringLiteral("broken.base.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<ROOT><ProjectDigester>");
    broken.close();
    TProject* before = project();
    fChosen = {broken.fileName()};
    EXPECT_FALSE(proj()->loadProjectDialog());
    EXPECT_EQ(project(), before);
    EXPECT_TRUE(shownTexts().last().startsWith(QStringLiteral("Failed to load file")))
        << shownTexts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(DesktopTest, SubsidyFilesLoadSaveAndSaveAs) {
    fDesk->controller()->navigateTo(kSubsidySetID);
    TpsProjSubC* sub = fDesk->controller()->subsidySet();
    auto* page = static_cast<TfrmSubsidyLoadSave*>(sub->getPageWithID(1001)->page());
    ASSERT_NE(page, nullptr);
    auto* cnt = page->contentPanel();
    // The pages open the rules the project calculates with.
    EXPECT_EQ(cnt->findChild<QLineEdit*>(QStringLiteral("edFilename"))->text(),
              project()->getValueWithID(valSubsidyFileName)->getAsString());

    // Save as: the fields follow, "Save" is enabled.
    fChosen = {file(QStringLiteral("rules.base.xml"))};
    page->saveAs();
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("rules.base.xml"))));
    EXPECT_EQ(cnt->findChild<QLineEdit*>(QStringLiteral("edFilename"))->text(), QStringLiteral("rules"));
    EXPECT_EQ(cnt->findChild<QLineEdit*>(QStringLiteral("edDirectory"))->text(),
              QDir::toNativeSeparators(fDir.path()));
    EXPECT_TRUE(cnt->findChild<QPushButton*>(QStringLiteral("btSave"))->isEnabled());

    // A project file holds no rules: refused, the rules stay.
    fChosen = {file(QStringLiteral("project.base.xml"))};
    ASSERT_TRUE(proj()->saveProjectTo(fChosen.front()));
    TProjectSubsidy* rules = sub->currProjectSub();
    page->load();
    EXPECT_EQ(sub->currProjectSub(), rules);
    EXPECT_EQ(shownTexts().last(), QStringLiteral("Invalid file structure! Nothing is (re-)loaded."));

    // Loading the saved rules replaces them.
    fChosen = {file(QStringLiteral("rules.base.xml"))};
    page->load();
    EXPECT_NE(sub->currProjectSub(), rules);
    EXPECT_EQ(cnt->findChild<QLineEdit*>(QStringLiteral("edFilename"))->text(), QStringLiteral("rules"));
}

// The installation is read-only once installed: "Save" and "Save as" of shipped rules write the
// user's copy, byte for byte leaving the installation's file as it was (checked by content, so the
// test holds also where the installation folder is writable, as for root).
TEST_F(DesktopTest, SavingShippedRulesWritesTheUsersCopyAndLeavesTheInstallation) {
    // The rules the pages open: those of the project.
    const QString name = project()->getValueWithID(valSubsidyFileName)->getAsString();
    const QString installed = subsidyDir() + QLatin1Char('/') + name + QStringLiteral(".base.xml");
    const QString userCopy = userSubsidyDir() + QLatin1Char('/') + name + QStringLiteral(".base.xml");
    const QString userNew = userSubsidyDir() + QStringLiteral("/New rules.base.xml");
    const auto bytes = [](const QString& f) {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes(installed);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(QFile::exists(userCopy));
    fDesk->controller()->navigateTo(kSubsidySetID);
    TpsProjSubC* sub = fDesk->controller()->subsidySet();
    auto* page = static_cast<TfrmSubsidyLoadSave*>(sub->getPageWithID(1001)->page());
    ASSERT_NE(page, nullptr);
    sub->currProjectSub()->getValueWithID(valSubRulesVersion)->setAsString(QStringLiteral("edited"));
    page->save();
    EXPECT_TRUE(QFile::exists(userCopy));
    EXPECT_EQ(bytes(installed), before);
    EXPECT_TRUE(bytes(userCopy).contains("<SubRulesVersion>edited</SubRulesVersion>"));
    EXPECT_EQ(page->contentPanel()->findChild<QLineEdit*>(QStringLiteral("edDirectory"))->text(),
              QDir::toNativeSeparators(userSubsidyDir()));
    EXPECT_TRUE(shownTexts().last().contains(QDir::toNativeSeparators(userCopy)))
        << shownTexts().last().toStdString();
    // The copy wins from now on: new projects read it.
    EXPECT_EQ(subsidyDirOf(name), userSubsidyDir());

    // "Save as" into the installation's folder also lands in the user's folder.
    fChosen = {subsidyDir() + QStringLiteral("/New rules.base.xml")};
    page->saveAs();
    EXPECT_FALSE(QFile::exists(subsidyDir() + QStringLiteral("/New rules.base.xml")));
    EXPECT_TRUE(QFile::exists(userNew));
    QFile::remove(userCopy);
    QFile::remove(userNew);
}

TEST_F(DesktopTest, KeypadDecimalKeyTypesTheUsersSeparator) {
    QLineEdit edit;
    TKeypadDecimalFilter filter(QLatin1Char(','));
    edit.installEventFilter(&filter);
    QTest::keyClick(&edit, Qt::Key_1);
    QTest::keyClick(&edit, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(&edit, Qt::Key_5);
    QTest::keyClick(&edit, Qt::Key_Period); // the main keyboard's full stop stays one
    EXPECT_EQ(edit.text(), QStringLiteral("1,5."));
}

// ---------------------------------------------------------------- what a user meets

class DesktopUseTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        w = fDesk->window();
        w->resize(kWindowSize);
        w->show();
        QApplication::setActiveWindow(w);
        w->activateWindow();
        QCoreApplication::processEvents();
    }
    // Page 31 shown, the retention time focused; text typed, not left.
    QLineEdit* typeOnPage31(const QString& text) {
        fDesk->controller()->navigateTo(kProjectSetID);
        proj()->navigateTo(31);
        // (The page opens with the focus on its first control as read, the manure table.)
        auto* edit =
            proj()->currPage()->page()->contentPanel()->findChild<QLineEdit*>(QStringLiteral("edtrt_user"));
        if (!edit) return nullptr;
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        return edit;
    }
    int retention() {
        return findValueByPath(project(), QStringLiteral("BiomassIn.trt_user"))->getAsInteger();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    // The texts cut once the window has settled. A page whose texts change when it is shown (a
    // new language, a new font) lays itself out over several rounds of posted events, and work
    // finishing in the background may start another round: only a cut that is still there after
    // half a second of settling counts.
    QStringList cutTextsOnceSettled() {
        QStringList cut;
        for (int round = 0; round < 25; ++round) {
            settle();
            cut = cutTexts(w);
            if (cut.isEmpty()) break;
            QTest::qWait(20);
        }
        return cut;
    }
    TfrmMain* w = nullptr;
};

TEST_F(DesktopUseTest, TypedTextIsWrittenBeforeWhateverTakesTheUserAway) {
    const auto bar = [this] {
        return static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page());
    };
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"navigation", [&] { proj()->navigateTo(32); }},
        {"Ctrl+PgDown",
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier); }},
        {"page-set tab", [&] { fDesk->controller()->navigateTo(kSubsidySetID); }},
        {"Alt+2", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::AltModifier); }},
        {"Save project", [&] { bar()->saveProject(); }}, // asks for a name: none given
        {"language flag",
         [&] {
             QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(1043)->fShape, Qt::LeftButton);
         }},
        {"close",
         [&] {
             gSink.queueAnswer(idCancel); // the unsaved-changes question sees the text
             w->close();
         }},
    };
    int days = 40;
    for (const auto& [what, act] : actions) {
        QLineEdit* edit = typeOnPage31(QString::number(++days));
        ASSERT_NE(edit, nullptr) << what;
        EXPECT_EQ(edit->objectName(), QStringLiteral("edtrt_user")) << what;
        gSink.fShown.clear();
        act();
        EXPECT_EQ(retention(), days) << what;
    }
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(gSink.fShown.size(), 1u); // the question of closing
    EXPECT_EQ(gSink.fShown[0].fFlags & MB_BUTTONMASK, MB_YESNOCANCEL);
}

TEST_F(DesktopUseTest, UndoAndRedoKeysTakeBackTypingAndALoadedProjectStartsWithoutSteps) {
    const int before = retention();
    const QString outputs = outputsOf(*project());
    auto* bar = static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page());
    auto* undo = bar->contentPanel()->findChild<QToolButton*>(QStringLiteral("btUndo"));
    auto* redo = bar->contentPanel()->findChild<QToolButton*>(QStringLiteral("btRedo"));
    ASSERT_TRUE(undo && redo);
    // Looking at the pages changes nothing that could be undone.
    for (const TPageDecl& p : projectSetDecl().fPages) {
        proj()->navigateTo(p.fPageID);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(undo->isEnabled()) << undo->toolTip().toStdString();

    const int typed = before == 45 ? 44 : 45;
    QLineEdit* edit = typeOnPage31(QString::number(typed));
    ASSERT_NE(edit, nullptr);
    // The keys work in the field being typed in: the typed text is written, then taken back as the
    // project's step (not as the field's own text).
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(retention(), before);
    EXPECT_EQ(edit->text(), QString::number(before));
    EXPECT_EQ(outputsOf(*project()), outputs);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_TRUE(redo->toolTip().startsWith(QStringLiteral("Redo: Change"))) << redo->toolTip().toStdString();
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(retention(), typed);
    EXPECT_EQ(edit->text(), QString::number(typed));
    EXPECT_TRUE(undo->toolTip().startsWith(QStringLiteral("Undo: Change"))) << undo->toolTip().toStdString();
    const QString edited = outputsOf(*project());
    EXPECT_NE(edited, outputs);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(retention(), typed);
    EXPECT_EQ(outputsOf(*project()), edited);
    EXPECT_TRUE(proj()->hasUnsavedChanges());

    // Saved and loaded again: nothing of the other project can be undone.
    fChosen = {file(QStringLiteral("farm.base.xml"))};
    ASSERT_TRUE(proj()->saveProject());
    ASSERT_TRUE(proj()->loadProject(fDir.path(), QStringLiteral("farm")));
    EXPECT_FALSE(proj()->undoSteps()->canUndo());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(proj()->hasUnsavedChanges());
}

// Keeping, renaming, deleting and restoring a variant are undo steps named after the operation: each
// is taken back and done again, a restore with the inputs and outputs of before it, and the whole
// walk back leads to the project as it was.
TEST_F(DesktopUseTest, VariantOperationsAreUndoSteps) {
    fDesk->controller()->navigateTo(kProjectSetID);
    proj()->navigateTo(55);
    auto* page = dynamic_cast<TfrmCompareOut*>(proj()->currPage()->page());
    ASSERT_NE(page, nullptr);
    TProjectUndo* steps = proj()->undoSteps();
    const auto variants = [&] {
        QStringList names;
        for (const TProjectVariant& v : project()->variants())
            names << v.fName;
        return names;
    };
    const auto name = [&](const QString& text) {
        page->contentPanel()->findChild<QLineEdit*>(QStringLiteral("edVariantName"))->setText(text);
    };
    // The step on top has the text; undone, before() holds; done again, after() holds.
    const auto roundTrip = [&](const QString& text, const std::function<void()>& before,
                               const std::function<void()>& after) {
        EXPECT_EQ(steps->undoText(), text);
        after();
        ASSERT_TRUE(proj()->undoStep());
        before();
        EXPECT_EQ(steps->redoText(), text);
        ASSERT_TRUE(proj()->redoStep());
        after();
    };
    const double first = edited();
    const QString firstOutputs = outputsOf(*project());
    TProject* const original = project();

    name(QStringLiteral("Small farm"));
    page->keepCurrent();
    roundTrip(
        QStringLiteral("Keep the variant \"Small farm\""), [&] { EXPECT_EQ(variants(), QStringList()); },
        [&] { EXPECT_EQ(variants(), QStringList{QStringLiteral("Small farm")}); });

    edit(QString::number(first + 1000));
    steps->flushPending();
    const QString secondOutputs = outputsOf(*project());
    ASSERT_NE(secondOutputs, firstOutputs);

    page->chooseColumn(0);
    name(QStringLiteral("Base"));
    page->renameChosen();
    roundTrip(
        QStringLiteral("Rename the variant \"Small farm\" to \"Base\""),
        [&] { EXPECT_EQ(variants(), QStringList{QStringLiteral("Small farm")}); },
        [&] { EXPECT_EQ(variants(), QStringList{QStringLiteral("Base")}); });

    // Restoring asks about the unsaved changes first; No discards them (the undo still has them).
    page->chooseColumn(0);
    gSink.queueAnswer(idNo);
    page->restoreChosen();
    EXPECT_NE(project(), original);
    roundTrip(
        QStringLiteral("Restore the variant \"Base\""),
        [&] {
            EXPECT_EQ(project(), original);
            EXPECT_EQ(edited(), first + 1000);
            EXPECT_EQ(outputsOf(*project()), secondOutputs);
        },
        [&] {
            EXPECT_EQ(edited(), first);
            EXPECT_EQ(outputsOf(*project()), firstOutputs);
            EXPECT_EQ(variants(), QStringList{QStringLiteral("Base")});
        });
    // The page shown follows the project that is current.
    EXPECT_EQ(page->project(), project());
    EXPECT_TRUE(proj()->hasUnsavedChanges());
    ASSERT_TRUE(proj()->undoStep());

    page->chooseColumn(0);
    gSink.queueAnswer(idYes);
    page->deleteChosen();
    roundTrip(
        QStringLiteral("Delete the variant \"Base\""),
        [&] {
            ASSERT_EQ(variants(), QStringList{QStringLiteral("Base")});
            EXPECT_EQ(findValueByPath(project()->variants()[0].fProject.get(), kEditPath)->getAsFloat(),
                      first);
        },
        [&] { EXPECT_EQ(variants(), QStringList()); });

    // All the way back, and forward again.
    while (steps->canUndo())
        ASSERT_TRUE(proj()->undoStep());
    EXPECT_EQ(project(), original);
    EXPECT_EQ(variants(), QStringList());
    EXPECT_EQ(edited(), first);
    EXPECT_EQ(outputsOf(*project()), firstOutputs);
    while (steps->canRedo())
        ASSERT_TRUE(proj()->redoStep());
    EXPECT_EQ(variants(), QStringList());
    EXPECT_EQ(edited(), first + 1000);
    EXPECT_EQ(outputsOf(*project()), secondOutputs);
}

// The workbook of a project with variants holds the comparison the Compare page shows.
TEST_F(DesktopUseTest, TheWorkbookHoldsTheComparisonOfTheVariants) {
    fDesk->controller()->navigateTo(kProjectSetID);
    proj()->navigateTo(55);
    auto* page = dynamic_cast<TfrmCompareOut*>(proj()->currPage()->page());
    ASSERT_NE(page, nullptr);
    auto* bar = static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page());
    const QString plain = file(QStringLiteral("plain.xlsx"));
    fChosen = {plain};
    bar->exportSpreadsheet();
    EXPECT_FALSE(readWorkbook(plain).contains(QStringLiteral("Comparison"))) << "no variants, no comparison";

    page->contentPanel()
        ->findChild<QLineEdit*>(QStringLiteral("edVariantName"))
        ->setText(QStringLiteral("Small farm"));
    page->keepCurrent();
    edit(QString::number(edited() + 1000));
    const QString withVariant = file(QStringLiteral("variants.xlsx"));
    fChosen = {withVariant};
    bar->exportSpreadsheet();
    // Each export confirms where the workbook went, and nothing else is said.
    EXPECT_EQ(shownTexts(),
              (QStringList{QStringLiteral("The spreadsheet was saved as \"%1\".").arg(plain),
                           QStringLiteral("The spreadsheet was saved as \"%1\".").arg(withVariant)}));
    const QJsonObject sheet = readWorkbook(withVariant)[QStringLiteral("Comparison")].toObject();
    const QJsonObject cells = sheet[QStringLiteral("cells")].toObject();
    const TComparison& shown = page->comparison();
    ASSERT_EQ(shown.columns.size(), 2u);
    EXPECT_EQ(cells[cellName(3, 0)].toString(), QStringLiteral("Small farm"));
    EXPECT_EQ(cells[cellName(4, 0)].toString(), shown.columns[1].name);
    ASSERT_EQ(shown.count(TCompareRowKind::Input), 1);
    EXPECT_EQ(cells[cellName(4, 3)].toDouble(), edited()) << "the input that differs, as a number";
    EXPECT_FALSE(sheet[QStringLiteral("marked")].toObject().isEmpty()) << "the best results marked";
}

// The live risk figures follow the project from the moment it is open, without a visit of the risk
// page: the quick results and Compare show the figures of that one analysis under the risk page's names,
// "Updating…" (the old figures greyed) while a rerun is due, and a workbook made then waits for the
// figures of the project as it is.
TEST_F(DesktopUseTest, LiveRiskFiguresFollowTheProjectOnEveryPageAndTheWorkbookTakesTheCurrentOnes) {
    TRiskSession* risk = proj()->riskSession();
    ASSERT_NE(risk, nullptr);
    EXPECT_EQ(risk->project(), project());
    EXPECT_EQ(proj()->getPageWithID(pgRisk)->page(), nullptr) << "the risk page was never made";
    EXPECT_TRUE(risk->updating()) << "the project opened gets its figures";
    risk->settle();
    ASSERT_TRUE(risk->result() && risk->result()->ok);

    fDesk->controller()->navigateTo(kProjectSetID);
    proj()->navigateTo(pgQuickElectricity);
    auto* quick = dynamic_cast<TfrmQuickOut*>(proj()->currPage()->page());
    ASSERT_NE(quick, nullptr);
    TRiskFiguresBox* box = quick->riskFigures();
    ASSERT_TRUE(box->isVisible());
    for (const TRiskFigure f : {rfgP10, rfgP50, rfgP90, rfgChance})
        EXPECT_EQ(box->figureEdit(f)->text(), riskFigureText(risk->result()->cases[0], f)) << f;
    EXPECT_TRUE(box->figureEdit(rfgP50)->isEnabled());
    EXPECT_TRUE(box->stateLabel()->text().startsWith(QStringLiteral("Figures of ")))
        << box->stateLabel()->text().toStdString();

    // An edit: the next figures are on their way, on the quick results and on Compare.
    edit(QString::number(edited() + 1000));
    ASSERT_TRUE(project()->calc(nullptr));
    ASSERT_TRUE(risk->updating());
    EXPECT_EQ(box->stateLabel()->text(), QStringLiteral("Updating…"));
    EXPECT_FALSE(box->figureEdit(rfgP50)->isEnabled()) << "the figures of the state before, greyed";
    proj()->navigateTo(pgCompare);
    auto* compare = dynamic_cast<TfrmCompareOut*>(proj()->currPage()->page());
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->riskState()->isVisible());
    EXPECT_TRUE(compare->riskState()->text().endsWith(QStringLiteral("Updating…")))
        << compare->riskState()->text().toStdString();

    // The workbook made now holds the figures of the edited project, not those of the state before.
    const std::shared_ptr<const TRiskResult> before = risk->result();
    const QString book = file(QStringLiteral("risk.xlsx"));
    fChosen = {book};
    static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page())->exportSpreadsheet();
    EXPECT_FALSE(risk->updating());
    ASSERT_NE(risk->result(), before);
    ASSERT_EQ(storedRiskResult(*project()), risk->result());
    const TRiskCaseResult& chp = risk->result()->cases[0];
    EXPECT_NE(chp.npvP50, before->cases[0].npvP50);
    const QJsonObject cells =
        readWorkbook(book)[QStringLiteral("Risk")].toObject()[QStringLiteral("cells")].toObject();
    EXPECT_DOUBLE_EQ(cells[cellName(1, 3)].toDouble(), chp.npvP50);

    // Compare's rows of the current project, the quick results and the risk page: one name, one value.
    QStringList compared;
    for (const TCompareRow& r : compare->comparison().rows)
        if (r.kind == TCompareRowKind::Risk && r.caseIndex == 0)
            compared << r.caption + QLatin1Char('=') + r.cells.back().text;
    EXPECT_EQ(compared, (QStringList{riskFigureCaption(rfgP10) + QLatin1Char('=') + riskMoneyText(chp.npvP10),
                                     riskFigureCaption(rfgP50) + QLatin1Char('=') + riskMoneyText(chp.npvP50),
                                     riskFigureCaption(rfgP90) + QLatin1Char('=') + riskMoneyText(chp.npvP90),
                                     riskFigureCaption(rfgChance) + QLatin1Char('=') +
                                         riskFigureText(chp, rfgChance).chopped(2)}));
    EXPECT_FALSE(compare->riskState()->text().endsWith(QStringLiteral("Updating…")));
    proj()->navigateTo(pgQuickElectricity); // a page made anew on each visit
    box = static_cast<TfrmQuickOut*>(proj()->currPage()->page())->riskFigures();
    EXPECT_EQ(box->figureEdit(rfgP50)->text(), riskFigureText(chp, rfgP50));
    EXPECT_TRUE(box->figureEdit(rfgP50)->isEnabled());
    proj()->navigateTo(pgRisk);
    auto* page = dynamic_cast<TfrmRiskOut*>(proj()->currPage()->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(&page->session(), risk);
    EXPECT_FALSE(page->running()) << "the figures shown are current: the visit runs nothing";
    EXPECT_EQ(page->result(), risk->result());
    auto* figures = page->contentPanel()->findChild<TExtStringGrid*>(QStringLiteral("sgRiskFigures"));
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->cells(0, rfrP50), riskFigureCaption(rfgP50));
    EXPECT_EQ(figures->cells(1, rfrP50), riskFigureText(chp, rfgP50));
    EXPECT_EQ(figures->cells(0, rfrChance), riskFigureCaption(rfgChance));
    EXPECT_EQ(figures->cells(1, rfrChance), riskFigureText(chp, rfgChance));
}

TEST_F(DesktopUseTest, RefusedTypedTextKeepsTheUserWhereTheyAre) {
    const int before = retention();
    ASSERT_NE(typeOnPage31(QStringLiteral("abc")), nullptr);
    QWidget* field = QApplication::focusWidget();
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"navigation", [&] { proj()->navigateTo(32); }},
        {"page-set tab", [&] { fDesk->controller()->navigateTo(kSubsidySetID); }},
        {"language flag",
         [&] {
             QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(1043)->fShape, Qt::LeftButton);
         }},
        {"Generate Report",
         [&] { static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page())->generateReport(); }},
        {"close", [&] { w->close(); }},
    };
    for (const auto& [what, act] : actions) {
        gSink.fShown.clear();
        act();
        ASSERT_EQ(gSink.fShown.size(), 1u) << what; // the message, and no question or report after it
        EXPECT_EQ(gSink.fShown[0].fText, QStringLiteral("\"abc\" is not a valid number")) << what;
        EXPECT_EQ(QApplication::focusWidget(), field) << what;
        EXPECT_EQ(qobject_cast<QLineEdit*>(field)->text(), QStringLiteral("abc")) << what;
        EXPECT_EQ(proj()->currPage()->pageID(), 31) << what;
        EXPECT_EQ(fDesk->controller()->activePageSet()->pageSetID(), kProjectSetID) << what;
        EXPECT_EQ(currentLanguage(), kDefaultLanguage) << what;
        EXPECT_TRUE(w->isVisible()) << what;
        EXPECT_EQ(retention(), before) << what;
    }
}

TEST_F(DesktopUseTest, KeysStepThroughThePagesInNavigationOrderAndChooseTheSets) {
    TProjMainController* main = fDesk->controller();
    const std::vector<TPageDescr*> order = TMainPageController::pagesInNavigationOrder(proj());
    ASSERT_EQ(order.front()->pageID(), 11);
    ASSERT_EQ(order[1]->pageID(), 121);
    const auto key = [](int k, Qt::KeyboardModifier m) {
        QWidget* target =
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, static_cast<Qt::Key>(k), m);
    };
    key(Qt::Key_PageUp, Qt::ControlModifier); // nothing before the first page
    EXPECT_EQ(proj()->currPage()->pageID(), 11);
    for (size_t i = 1; i < order.size(); ++i) {
        key(Qt::Key_PageDown, Qt::ControlModifier);
        ASSERT_EQ(proj()->currPage(), order[i]) << i;
    }
    key(Qt::Key_PageDown, Qt::ControlModifier); // nothing after the last
    EXPECT_EQ(proj()->currPage(), order.back());
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(proj()->currPage(), order[order.size() - 2]);
    key(Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(main->activePageSet()->pageSetID(), kSubsidySetID);
    key(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(main->activePageSet()->pageSetID(), kProjectSetID);
}

TEST_F(DesktopUseTest, KeptPagesOfTheOtherSetFollowALanguageSwitch) {
    TProjMainController* main = fDesk->controller();
    TfrmLoadSave* p11 = page11();
    main->navigateTo(kSubsidySetID);
    main->subsidySet()->navigateTo(1002);
    QWidget* germany = main->subsidySet()->getPageWithID(1002)->page();
    const auto label11 = [&] {
        return p11->contentPanel()->findChild<QLabel*>(QStringLiteral("lbSelectSubsidy"))->text();
    };
    const auto title1002 = [&] {
        QStringList titles;
        for (auto* box : static_cast<TNPage*>(germany)->contentPanel()->findChildren<QGroupBox*>())
            titles << box->title();
        return titles.join(QLatin1Char('|'));
    };
    const QString englishTitles = title1002();
    // Dutch while the subsidy set is shown, then page 11.
    QTest::mouseClick(main->languageFlags()->flagOf(1043)->fShape, Qt::LeftButton);
    ASSERT_EQ(currentLanguage(), 1043);
    const QString dutchTitles = title1002();
    EXPECT_NE(dutchTitles, englishTitles);
    main->navigateTo(kProjectSetID);
    EXPECT_EQ(label11(), tl(QStringLiteral("Selection of subsidy rules:")));
    EXPECT_NE(label11(), QStringLiteral("Selection of subsidy rules:"));
    // English while the project set is shown, then page 1002.
    QTest::mouseClick(main->languageFlags()->flagOf(kDefaultLanguage)->fShape, Qt::LeftButton);
    ASSERT_EQ(currentLanguage(), kDefaultLanguage);
    main->navigateTo(kSubsidySetID);
    EXPECT_EQ(main->subsidySet()->currPage()->page(), germany); // kept, not made again
    EXPECT_EQ(title1002(), englishTitles);
}

TEST_F(DesktopUseTest, NavigationColumnNeverScrollsSidewaysAndItsLabelsKeepTheirStart) {
    QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(1036)->fShape, Qt::LeftButton);
    ASSERT_EQ(currentLanguage(), 1036);
    auto* area = w->findChild<QScrollArea*>(QStringLiteral("sbSecondaryNavigation"));
    ASSERT_NE(area, nullptr);
    for (int setID : {kProjectSetID, kSubsidySetID}) {
        fDesk->controller()->navigateTo(setID);
        TPageSetController* c = fDesk->controller()->getPageSetDescrID(setID)->controller();
        for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
            c->navigateTo(page);
            settle();
            EXPECT_EQ(area->horizontalScrollBar()->value(), 0) << page->pageID();
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << page->pageID();
            EXPECT_LE(area->widget()->width(), area->viewport()->width()) << page->pageID();
        }
        // A label is whole, or cut at its end with the whole text as tooltip.
        for (auto* label : area->widget()->findChildren<TNavLabel*>()) {
            const QString shown = label->shownText();
            if (shown == label->text()) continue;
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << label->text().toStdString();
            EXPECT_TRUE(label->text().startsWith(shown.chopped(1))) << label->text().toStdString();
            label->repaint();
            EXPECT_EQ(label->toolTip(), label->text());
        }
    }
    // The column is as wide as its longest label needs, within bounds.
    EXPECT_GE(area->width(), 200);
    EXPECT_LE(area->width(), 360);
}

// Drags the handle between the navigation column and the pages by dx pixels, as the mouse does.
void dragNavigationHandle(TNavSplitter* splitter, int dx) {
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint globalFrom = handle->mapToGlobal(from); // the handle moves with the mouse
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(globalFrom + (at - from)), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(dx / 2, 0), Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::NoButton);
}

TEST_F(DesktopUseTest, TheNavigationColumnKeepsTheWidthTheUserDraggedItTo) {
    auto* splitter = w->findChild<TNavSplitter*>();
    ASSERT_NE(splitter, nullptr);
    auto* area = w->findChild<QScrollArea*>(QStringLiteral("sbSecondaryNavigation"));
    settle();
    // Untouched, the column follows its labels.
    const int automatic = area->width();
    EXPECT_EQ(splitter->userWidth(), 0);
    EXPECT_EQ(automatic, splitter->automaticWidth());

    dragNavigationHandle(splitter, 90);
    settle();
    EXPECT_EQ(area->width(), automatic + 90);
    EXPECT_EQ(splitter->userWidth(), automatic + 90);
    // A language with other label lengths leaves the user's width alone.
    QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(1036)->fShape, Qt::LeftButton);
    settle();
    EXPECT_EQ(area->width(), automatic + 90);

    // Beyond the bounds the column stops at them.
    dragNavigationHandle(splitter, 800);
    settle();
    EXPECT_EQ(area->width(), TNavSplitter::kMaxUserWidth);
    dragNavigationHandle(splitter, -800);
    settle();
    EXPECT_EQ(area->width(), TNavSplitter::kMinUserWidth);

    // The next start shows the same width.
    dragNavigationHandle(splitter, 60);
    settle();
    const int chosen = area->width();
    ASSERT_EQ(chosen, TNavSplitter::kMinUserWidth + 60);
    w->close();
    fDesk.reset();
    fDesk = std::make_unique<TDesktop>();
    fDesk->restoreState();
    w = fDesk->window();
    w->show();
    settle();
    splitter = w->findChild<TNavSplitter*>();
    area = w->findChild<QScrollArea*>(QStringLiteral("sbSecondaryNavigation"));
    EXPECT_EQ(area->width(), chosen);

    // A double click on the handle gives the width back to the labels, for the next start too.
    QTest::mouseDClick(splitter->handle(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(splitter->userWidth(), 0);
    EXPECT_EQ(area->width(), splitter->automaticWidth());
    w->close();
    EXPECT_FALSE(QSettings(QStringLiteral("Morvane Software"), QStringLiteral("Fermalux"))
                     .contains(QStringLiteral("Window/NavigationWidth")));
}

// The German tariff table has eight columns with long titles: they wrap, so the table fits the
// page without a sideways scroll bar in every language.
TEST_F(DesktopUseTest, TheGermanTariffTableFitsThePageInEveryLanguage) {
    TProjMainController* main = fDesk->controller();
    main->navigateTo(kSubsidySetID);
    main->subsidySet()->navigateTo(1002);
    auto* content = w->findChild<QScrollArea*>(QStringLiteral("sbContent"));
    ASSERT_NE(content, nullptr);
    for (const int language : {2057, 1043, 1031, 1036, 1040, 1045, 1061}) {
        QTest::mouseClick(main->languageFlags()->flagOf(language)->fShape, Qt::LeftButton);
        ASSERT_EQ(currentLanguage(), language);
        settle();
        auto* table = content->findChild<QGroupBox*>(QStringLiteral("gbSubGerTable"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(content->horizontalScrollBar()->maximum(), 0) << language;
        EXPECT_LE(table->mapTo(content->viewport(), QPoint(table->width(), 0)).x(),
                  content->viewport()->width())
            << language;
    }
}

// The tariff table's columns are titled as their values are captioned: words a farmer reads in English
// (no internal name such as "CHP LowerLimit") and the user's own words in every other language.
TEST_F(DesktopUseTest, TheGermanTariffTableTitlesReadInTheUsersLanguage) {
    TProjMainController* main = fDesk->controller();
    main->navigateTo(kSubsidySetID);
    main->subsidySet()->navigateTo(1002);
    QWidget* panel = static_cast<TNPage*>(main->subsidySet()->getPageWithID(1002)->page())->contentPanel();
    // The captions without their units, in column order.
    const auto titles = [panel] {
        QStringList shown;
        for (const QLabel* l : panel->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lbCol"))))
            shown << l->text().section(QLatin1Char('\n'), 0, 0);
        return shown;
    };
    const QStringList english = titles();
    ASSERT_EQ(english.size(), 8);
    EXPECT_EQ(english.front(), QStringLiteral("Lower limit of the CHP band"));
    for (const QString& title : english)
        EXPECT_FALSE(title.contains(QRegularExpression(QStringLiteral("[a-z][A-Z]")))) << title.toStdString();
    for (const int language : {1043, 1031, 1036, 1040, 1045, 1061}) {
        QTest::mouseClick(main->languageFlags()->flagOf(language)->fShape, Qt::LeftButton);
        ASSERT_EQ(currentLanguage(), language);
        const QStringList shown = titles();
        ASSERT_EQ(shown.size(), english.size());
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_NE(shown[i], english[i]) << language;
    }
}

namespace {

// Whether a grid of the page other than grid, one of its bands (named as it is, but for a number at
// the end), shows a column titled caption.
bool shownInABand(QWidget* page, const QTableWidget* grid, const QString& caption) {
    static const QRegularExpression number(QStringLiteral("\\d+$"));
    const auto table = [](const QTableWidget* g) { return g->objectName().remove(number); };
    for (const QTableWidget* band : page->findChildren<QTableWidget*>()) {
        if (band == grid || !band->isVisible() || table(band) != table(grid)) continue;
        for (int c = 0; c < band->columnCount(); ++c)
            if (!band->isColumnHidden(c) && band->item(0, c) && band->item(0, c)->text() == caption)
                return true;
    }
    return false;
}

// What the grids of a page hide from a reader: a value wider than its column (cut mid-number),
// columns the grid scrolls sideways to reach, or a column hidden that no band of the grid shows. A
// cell counts as a value when it holds a digit.
QStringList hiddenGridValues(QWidget* page) {
    QStringList hidden;
    for (QTableWidget* grid : page->findChildren<QTableWidget*>()) {
        if (!grid->isVisible()) continue;
        const QString name = grid->objectName();
        if (grid->horizontalScrollBar()->maximum() > 0) hidden << name + QStringLiteral(" scrolls sideways");
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->isColumnHidden(c) && grid->item(0, c) && !grid->item(0, c)->text().isEmpty() &&
                !shownInABand(page, grid, grid->item(0, c)->text()))
                hidden << QStringLiteral("%1 hides the column \"%2\"").arg(name, grid->item(0, c)->text());
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->isRowHidden(r)) continue;
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QTableWidgetItem* item = grid->item(r, c);
                if (grid->isColumnHidden(c) || !item ||
                    !item->text().contains(QRegularExpression(QStringLiteral("\\d"))))
                    continue;
                // The text and the cell's margins of the style (3 pixels a side); a text in a row
                // higher than a line wraps between its words.
                const QFontMetrics fm(item->font());
                const bool wraps = grid->wordWrap() && grid->rowHeight(r) >= 2 * fm.lineSpacing();
                const QRect room(0, 0, grid->columnWidth(c) - 6, grid->rowHeight(r));
                // The text as drawn (a unit's slash is no place to break there).
                const auto* delegate = qobject_cast<const QStyledItemDelegate*>(grid->itemDelegate());
                const QString shown = delegate
                                          ? delegate->displayText(item->data(Qt::DisplayRole), grid->locale())
                                          : item->text();
                const QRect need = fm.boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                   wraps ? Qt::TextWordWrap : Qt::TextSingleLine, shown);
                if (need.width() > room.width() || (wraps && need.height() > room.height()))
                    hidden << QStringLiteral("%1 cuts \"%2\" (row %3, column %4)")
                                  .arg(name, item->text())
                                  .arg(r)
                                  .arg(c);
            }
        }
    }
    return hidden;
}

} // namespace

namespace {

// Every page of both sets in one language, checked at each of the window sizes (1280 x 800, or
// 1366 x 768 with a scale of 1.5: 911 x 512 in the window's own units) once it is laid out there.
void forEveryPage(TProjMainController* main, TfrmMain* w, int language, const std::vector<QSize>& sizes,
                  const std::function<void(int page, const QSize& size)>& check) {
    QTest::mouseClick(main->languageFlags()->flagOf(language)->fShape, Qt::LeftButton);
    ASSERT_EQ(currentLanguage(), language);
    for (const int set : {kProjectSetID, kSubsidySetID}) {
        main->navigateTo(set);
        TPageSetController* c = main->getPageSetDescrID(set)->controller();
        for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
            c->navigateTo(page);
            for (const QSize& size : sizes) {
                w->resize(size);
                for (int i = 0; i < 3; ++i) {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    QCoreApplication::processEvents();
                }
                check(page->pageID(), size);
            }
        }
    }
}

// The same in every language at one size.
void forEveryPageAndLanguage(TProjMainController* main, TfrmMain* w, const QSize& size,
                             const std::function<void(int page, int language)>& check) {
    for (const int language : {2057, 1043, 1031, 1036, 1040, 1045, 1061})
        forEveryPage(main, w, language, {size}, [&](int page, const QSize&) { check(page, language); });
}

} // namespace

// No page of either set scrolls sideways at 1280 x 800 in any language: captions, fields and button
// rows stay within the page's width beside the navigation column of that language.
TEST_F(DesktopUseTest, NoPageScrollsSidewaysInAnyLanguage) {
    auto* content = w->findChild<QScrollArea*>(QStringLiteral("sbContent"));
    ASSERT_NE(content, nullptr);
    forEveryPageAndLanguage(fDesk->controller(), w, kWindowSize, [&](int page, int language) {
        EXPECT_EQ(content->horizontalScrollBar()->maximum(), 0) << "page " << page << " in " << language;
    });
}

// At 1280 x 800 and at 1366 x 768 with a scale of 1.5, no page of either set scrolls sideways and no
// grid hides a value: none is cut mid-number and none scrolls sideways to reach its columns (the
// yearly projection shows its years in bands, captions wrap). One language a test, so that the
// seven can run side by side.
class DesktopLayoutTest : public DesktopUseTest, public ::testing::WithParamInterface<int> {};

TEST_P(DesktopLayoutTest, NoPageScrollsSidewaysAndNoGridHidesAValue) {
    auto* content = w->findChild<QScrollArea*>(QStringLiteral("sbContent"));
    ASSERT_NE(content, nullptr);
    forEveryPage(
        fDesk->controller(), w, GetParam(), {kWindowSize, QSize(911, 512)}, [&](int page, const QSize& size) {
            const std::string where = "page " + std::to_string(page) + " at " + std::to_string(size.width());
            // The window takes the size: header and action bar let it be as narrow as the screen.
            EXPECT_EQ(w->width(), size.width()) << where;
            EXPECT_EQ(content->horizontalScrollBar()->maximum(), 0) << where;
            // Nor does a scrolling area of the page itself (a page of fields, the risk page): its
            // tables, grids and charts give up room or go one below the other.
            for (QScrollArea* area : content->widget()->findChildren<QScrollArea*>())
                if (area->isVisibleTo(content)) {
                    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
                        << where << " " << area->objectName().toStdString() << " needs "
                        << (area->widget() ? area->widget()->minimumSizeHint().width() : 0) << " in "
                        << area->viewport()->width();
                }
            EXPECT_EQ(hiddenGridValues(content->widget()).join(QStringLiteral("; ")).toStdString(), "")
                << where;
        });
}

INSTANTIATE_TEST_SUITE_P(Languages, DesktopLayoutTest,
                         ::testing::Values(2057, 1043, 1031, 1036, 1040, 1045, 1061));

TEST_F(DesktopUseTest, TheRiskPageFitsTheWidthOfTheWindowInEveryLanguage) {
    TProjMainController* main = fDesk->controller();
    proj()->navigateTo(53);
    auto* page = static_cast<TfrmRiskOut*>(proj()->currPage()->page());
    page->waitForRun();
    ASSERT_TRUE(page->result() && page->result()->ok);
    auto* scroll = page->contentPanel()->findChild<QScrollArea*>(QStringLiteral("sbRisk"));
    ASSERT_NE(scroll, nullptr);
    // 1280 x 800, and 1366 x 768 at a scale of 1.5 (911 x 512 in the window's own units).
    for (const QSize size : {QSize(1280, 800), QSize(911, 512)}) {
        w->resize(size);
        for (const int language : {2057, 1031, 1036, 1045}) {
            QTest::mouseClick(main->languageFlags()->flagOf(language)->fShape, Qt::LeftButton);
            ASSERT_EQ(currentLanguage(), language);
            settle();
            const std::string where = std::to_string(language) + " at " + std::to_string(size.width());
            QWidget* view = scroll->viewport();
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << where;
            // The notes wrap within the page and no grid or chart reaches past its right edge.
            for (QWidget* shown : scroll->widget()->findChildren<QWidget*>()) {
                if (!shown->isVisible() ||
                    !(qobject_cast<QLabel*>(shown) || qobject_cast<QTableWidget*>(shown) ||
                      qobject_cast<QChartView*>(shown)))
                    continue;
                EXPECT_LE(shown->mapTo(view, QPoint(shown->width(), 0)).x(), view->width())
                    << where << " " << shown->objectName().toStdString();
            }
            // Each chart's legend wraps below it between its entries: every series named, nothing cut.
            for (QChartView* chart : scroll->widget()->findChildren<QChartView*>()) {
                const std::string name = where + " " + chart->objectName().toStdString();
                EXPECT_FALSE(chart->chart()->legend()->isVisible()) << name;
                auto* legend =
                    scroll->widget()->findChild<QLabel*>(chart->objectName() + QStringLiteral("Legend"));
                ASSERT_NE(legend, nullptr) << name;
                EXPECT_TRUE(legend->isVisible()) << name;
                const QList<QLegendMarker*> markers = chart->chart()->legend()->markers();
                EXPECT_GE(markers.size(), 2) << name;
                EXPECT_EQ(legend->text().count(QStringLiteral("&#9632;")), markers.size()) << name;
                for (const QLegendMarker* m : markers)
                    EXPECT_TRUE(legend->text().contains(
                        m->label().toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))))
                        << name << " " << m->label().toStdString();
                EXPECT_GE(legend->height(), legend->heightForWidth(legend->width())) << name;
            }
            // The figures stay readable: row names and case captions whole in their cells (wrapped
            // where needed), every figure on one line.
            auto* figures = scroll->findChild<TExtStringGrid*>(QStringLiteral("sgRiskFigures"));
            const QFontMetrics fm(figures->font());
            for (int row = 0; row < figures->rowCount(); ++row)
                for (int col = 0; col < figures->colCount(); ++col) {
                    const QTableWidgetItem* it = figures->item(row, col);
                    if (!it) continue;
                    const QRect cell(0, 0, figures->columnWidth(col) - 6, figures->rowHeight(row));
                    const bool header = row == 0 || col == 0;
                    const QRect need =
                        fm.boundingRect(QRect(cell.topLeft(), QSize(cell.width(), 1000)),
                                        header ? Qt::TextWordWrap : Qt::TextSingleLine, it->text());
                    EXPECT_TRUE(need.width() <= cell.width() && need.height() <= cell.height())
                        << where << " " << it->text().toStdString();
                }
        }
    }
}

TEST_F(DesktopUseTest, PagesUseTheHeightOfTheWindow) {
    // 124: the components database is as wide as its columns and its scroll bar.
    proj()->navigateTo(124);
    settle();
    {
        auto* grid = proj()->currPage()->page()->contentPanel()->findChild<TExtStringGrid*>(
            QStringLiteral("sg_admcomponents_database"));
        ASSERT_NE(grid, nullptr);
        const QScrollBar* bar = grid->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(grid->width(), grid->horizontalHeader()->length() + 2 * grid->frameWidth() + bar->width());
    }
    // 31: the substrate grids are as high as their rows, without scrolling or blank space.
    proj()->navigateTo(31);
    settle();
    QWidget* page31 = proj()->currPage()->page()->contentPanel();
    for (const char* name : {"sgManure", "sgCosub"}) {
        auto* grid = page31->findChild<TExtStringGrid*>(QLatin1String(name));
        ASSERT_NE(grid, nullptr);
        int rows = 2 * grid->frameWidth();
        for (int r = 0; r < grid->rowCount(); ++r)
            rows += grid->rowHeight(r);
        EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << name;
        // No blank space: what is not rows is the horizontal scroll bar, where the columns need it.
        const QScrollBar* bar = grid->horizontalScrollBar();
        EXPECT_EQ(grid->height() - rows, bar->isVisible() ? bar->height() : 0) << name;
        EXPECT_GE(grid->height(), rows) << name;
        // Nor right of the columns: the grid is as wide as they are.
        EXPECT_EQ(grid->width(), grid->horizontalHeader()->length() + 2 * grid->frameWidth()) << name;
    }
    auto* cosub = page31->findChild<TExtStringGrid*>(QStringLiteral("sgCosub"));
    const int before = cosub->height();
    page31->findChild<QPushButton*>(QStringLiteral("btCosubAdd"))->click();
    settle();
    EXPECT_EQ(cosub->height(), before + cosub->rowHeight(cosub->rowCount() - 1));

    // 44: the bold totals, the last row, are within the window.
    proj()->navigateTo(44);
    settle();
    QWidget* page44 = proj()->currPage()->page()->contentPanel();
    auto* totals = page44->findChild<QLineEdit*>(QStringLiteral("edTotal_CHP"));
    ASSERT_NE(totals, nullptr);
    auto* content = fDesk->controller()->contentBox();
    EXPECT_LE(totals->mapTo(w, QPoint(0, totals->height())).y(),
              content->mapTo(w, QPoint(0, content->height())).y());

    // 522: the yearly overview reaches at least the foot of the window (all its rows shown, the page
    // scrolls); bold rows fit their text.
    proj()->navigateTo(522);
    settle();
    QWidget* page522 = proj()->currPage()->page()->contentPanel();
    auto* grid = page522->findChild<TExtStringGrid*>(QStringLiteral("sgFinanceOverview"));
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->mapTo(w, QPoint(0, grid->height())).y(),
              content->mapTo(w, QPoint(0, content->height())).y() - 40);
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem* item = grid->item(row, 0);
        if (!item || !item->font().bold()) continue;
        EXPECT_GE(grid->columnWidth(0), QFontMetrics(item->font()).horizontalAdvance(item->text())) << row;
    }
    // 1003: the Dutch list of the rule file, as wide as its columns, also in the rules of a page
    // shown again.
    fDesk->controller()->navigateTo(kSubsidySetID);
    TPageSetController* rules = fDesk->controller()->getPageSetDescrID(kSubsidySetID)->controller();
    for (int id : {1003, 1004, 1003}) {
        rules->navigateTo(rules->getPageWithID(id));
        settle();
    }
    auto* dutch =
        rules->currPage()->page()->contentPanel()->findChild<TExtStringGrid*>(QStringLiteral("sgSubNetList"));
    ASSERT_NE(dutch, nullptr);
    EXPECT_GE(dutch->colCount(), 3);
    EXPECT_EQ(dutch->width(), dutch->horizontalHeader()->length() + 2 * dutch->frameWidth());
    // 1004: the Flemish list of many years takes the width of the fields before it scrolls.
    rules->navigateTo(rules->getPageWithID(1004));
    settle();
    auto* flemish =
        rules->currPage()->page()->contentPanel()->findChild<TExtStringGrid*>(QStringLiteral("sgSubFlaList"));
    ASSERT_NE(flemish, nullptr);
    EXPECT_GE(flemish->width(),
              std::min(720, flemish->horizontalHeader()->length() + 2 * flemish->frameWidth()));
}

// A bold total has the width of the figures above it, so that figures and units stand in line.
TEST_F(DesktopUseTest, BoldTotalsStandInLineWithTheFiguresAboveThem) {
    fDesk->controller()->navigateTo(kProjectSetID);
    proj()->navigateTo(511);
    settle();
    QWidget* panel = proj()->currPage()->page()->contentPanel();
    auto* total = panel->findChild<QLineEdit*>(QStringLiteral("edin_total_chp"));
    auto* above = panel->findChild<QLineEdit*>(QStringLiteral("edin_electricity_chp"));
    ASSERT_TRUE(total && above);
    ASSERT_TRUE(total->font().bold());
    EXPECT_EQ(total->width(), above->width());
    EXPECT_EQ(total->mapTo(panel, QPoint(total->width(), 0)).x(),
              above->mapTo(panel, QPoint(above->width(), 0)).x());
}

TEST_F(DesktopUseTest, TheMenuButtonOfTheActionBarShowsItsTextBesideItsArrow) {
    auto* bar = static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page());
    auto* recent = bar->contentPanel()->findChild<QToolButton*>(QStringLiteral("btRecentProjects"));
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->menu(), nullptr);
    for (int language : {kDefaultLanguage, 1061, 1036}) {
        QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(language)->fShape, Qt::LeftButton);
        settle();
        QString text = recent->text();
        text.remove(QLatin1Char('&'));
        const int textWidth = recent->fontMetrics().horizontalAdvance(text);
        const int arrow = recent->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, recent);
        // The text is centred; the arrow stands in the right corner.
        EXPECT_LE((recent->width() + textWidth) / 2, recent->width() - arrow) << language;
    }
}

TEST_F(DesktopUseTest, PicturesAreTakenOnceTheCaptionsStandLeftOfTheirFields) {
    ASSERT_TRUE(fDesk->writeScreenshots(fDir.path(), {QStringLiteral("511")}));
    QWidget* page = proj()->getPageWithID(511)->page()->contentPanel();
    int checked = 0;
    for (QLabel* caption : page->findChildren<QLabel*>()) {
        QWidget* field = caption->buddy();
        if (!field || !caption->isVisible()) continue;
        const QRect c(caption->mapTo(w, QPoint(0, 0)), caption->size());
        const QRect f(field->mapTo(w, QPoint(0, 0)), field->size());
        EXPECT_LE(c.right(), f.left()) << caption->text().toStdString();
        EXPECT_TRUE(c.top() < f.bottom() && f.top() < c.bottom()) << caption->text().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

TEST_F(DesktopUseTest, ThePictureOfTheRiskPageShowsTheFiguresOfTheRunItStarts) {
    // The page starts its analysis in the background when it is shown; the picture waits for it.
    int pictures = 0;
    fDesk->setBeforePicture([&](int pageID) {
        ASSERT_EQ(pageID, 53);
        ++pictures;
        auto* page = static_cast<TfrmRiskOut*>(proj()->getPageWithID(53)->page());
        EXPECT_FALSE(page->working());
        ASSERT_NE(page->result(), nullptr);
        EXPECT_TRUE(page->result()->ok);
        auto* figures = page->contentPanel()->findChild<TExtStringGrid*>(QStringLiteral("sgRiskFigures"));
        ASSERT_NE(figures, nullptr);
        for (int col = 1; col < figures->colCount(); ++col)
            EXPECT_FALSE(figures->cells(col, rfrP50).isEmpty()) << col;
        EXPECT_FALSE(
            page->contentPanel()->findChild<QPushButton*>(QStringLiteral("btCancelRun"))->isVisible());
    });
    ASSERT_TRUE(fDesk->writeScreenshots(fDir.path(), {QStringLiteral("53")}));
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(QFileInfo::exists(fDir.filePath(QStringLiteral("53.png"))));
}

TEST_F(DesktopUseTest, FiguresReadAsTheyMean) {
    // 34: titles of figures stand right, over the figures; titles of choices left, where they begin.
    proj()->navigateTo(34);
    QWidget* page34 = proj()->currPage()->page()->contentPanel();
    for (const auto& [name, side] :
         {std::pair{"lbCol_Tstor_user", Qt::AlignRight}, std::pair{"lbCol_StorType_user", Qt::AlignLeft}}) {
        const QList<QLabel*> titles = page34->findChildren<QLabel*>(QLatin1String(name));
        EXPECT_GE(titles.size(), 2) << name;
        for (const QLabel* title : titles)
            EXPECT_EQ(title->alignment() & Qt::AlignHorizontal_Mask, side) << name;
    }
    // 42: the CHP efficiencies are percentages.
    proj()->navigateTo(42);
    QWidget* page42 = proj()->currPage()->page()->contentPanel();
    for (const char* unit : {"lbUnitPEReff_chp_elec", "lbUnitPEReff_chp_therm"})
        EXPECT_EQ(page42->findChild<QLabel*>(QLatin1String(unit))->text(), QStringLiteral("%")) << unit;
    // 43: every energy figure has its yearly unit.
    proj()->navigateTo(43);
    QWidget* page43 = proj()->currPage()->page()->contentPanel();
    for (const auto& [row, unit] :
         {std::pair{"Thermal_energy_use", "MJ/year"}, std::pair{"Electric_energy_use", "kWh/year"},
          std::pair{"Electric_energy_prod", "kWh/year"}, std::pair{"Heat_prod", "MJ/year"},
          std::pair{"Biometh_prod", "Nm3/year"}}) {
        auto* label = page43->findChild<QLabel*>(QStringLiteral("lbUnit") + QLatin1String(row));
        ASSERT_NE(label, nullptr) << row;
        EXPECT_EQ(label->text(), QLatin1String(unit)) << row;
    }
    // 522: the row of the own yearly costs stands indented under its heading as its neighbours do.
    proj()->navigateTo(522);
    {
        auto* grid = proj()->currPage()->page()->contentPanel()->findChild<TExtStringGrid*>(
            QStringLiteral("sgFinanceOverview"));
        ASSERT_NE(grid, nullptr);
        int own = 0;
        for (int row = 1; row < grid->rowCount(); ++row) {
            auto* v = dynamic_cast<TAbstractDataValue*>(grid->GetObjectEx(grid->fixedCols(), row));
            if (!v || !v->XMLName().endsWith(QLatin1String("costuser_amount"))) continue;
            auto* above = dynamic_cast<TAbstractDataValue*>(grid->GetObjectEx(grid->fixedCols(), row - 1));
            ASSERT_NE(above, nullptr);
            const QString indent = grid->cells(0, row - 1).left(3);
            EXPECT_EQ(indent, QStringLiteral(" - ")) << above->XMLName().toStdString();
            EXPECT_TRUE(grid->cells(0, row).startsWith(indent)) << grid->cells(0, row).toStdString();
            ++own;
        }
        EXPECT_EQ(own, 2); // in the profit and loss account and in the cash flows
    }
    // 522: an internal rate of return that exists is shown; the French plant has one.
    fDesk.reset();
    switchLanguage(1036);
    fDesk = std::make_unique<TDesktop>();
    const auto page522 = [this] {
        proj()->navigateTo(522);
        return static_cast<TfrmExploitationOut*>(proj()->currPage()->page());
    };
    const auto irr = [&] {
        return page522()->built()->link(0)->dataObj()->getValueWithXML(QStringLiteral("finance_irr"));
    };
    const auto irrText = [&] { return page522()->built()->edit(QStringLiteral("finance_irr"))->text(); };
    ASSERT_NE(irr()->getAsFloat(), 0);
    EXPECT_EQ(irrText(), irr()->getAsString());
    const auto unitOf522 = [&](const char* xml) {
        return page522()->built()->unit(QLatin1String(xml))->text();
    };
    EXPECT_EQ(unitOf522("finance_irr"), QStringLiteral("%"));
    for (const char* money : {"finance_npv", "finance_spl"})
        EXPECT_EQ(unitOf522(money), QStringLiteral("€")) << money;
    // 511: the simple payback time in years where the case pays back, else in words.
    const auto payback = [this](const char* shown, const char* unit) {
        proj()->navigateTo(511);
        auto* page = static_cast<TDeclaredPage*>(proj()->currPage()->page());
        const QString xml = QStringLiteral("simply_payback_time_chp");
        TAbstractDataValue* v = page->built()->link(0)->dataObj()->getValueWithXML(xml);
        if (QLatin1String(shown) == QLatin1String("never")) {
            EXPECT_GE(v->getAsFloat(), kNoPayback);
            EXPECT_EQ(page->built()->edit(xml)->text(), tl(QStringLiteral("never")));
            EXPECT_NE(tl(QStringLiteral("never")), QStringLiteral("never"));
        } else {
            EXPECT_LT(v->getAsFloat(), kNoPayback);
            EXPECT_EQ(page->built()->edit(xml)->text(), v->getAsString());
        }
        EXPECT_EQ(page->built()->unit(xml)->text(), QString::fromUtf8(unit));
    };
    payback("years", "ans");
    // The Dutch plant's cash flows never turn: no rate exists, and none is shown as 0.00.
    fDesk.reset();
    switchLanguage(1043);
    fDesk = std::make_unique<TDesktop>();
    EXPECT_EQ(irr()->getAsFloat(), 0);
    EXPECT_EQ(irrText(), tl(QStringLiteral("n/a")));
    EXPECT_NE(tl(QStringLiteral("n/a")), QStringLiteral("n/a")); // in the language
    EXPECT_EQ(unitOf522("finance_irr"), QString());
    payback("never", "");
    // 31: the Polish farm's 8000 pigs are grouped as the supply beside them is.
    fDesk.reset();
    switchLanguage(1045);
    fDesk = std::make_unique<TDesktop>();
    proj()->navigateTo(31);
    auto* manure =
        proj()->currPage()->page()->contentPanel()->findChild<TExtStringGrid*>(QStringLiteral("sgManure"));
    ASSERT_NE(manure, nullptr);
    int grouped = 0;
    for (int row = 2; row < manure->rowCount(); ++row)
        for (int col = 1; col < manure->colCount(); ++col) {
            auto* v = dynamic_cast<TAbstractDataValue*>(manure->GetObjectEx(col, row));
            if (!v || v->getAsFloat() < 1000 || v->Definition()->XMLName() != QLatin1String("Nanimal"))
                continue;
            EXPECT_EQ(manure->cells(col, row),
                      groupDigits(v->getAsString(), gUserFormatSettings.decimalSeparator,
                                  gUserFormatSettings.thousandSeparator));
            EXPECT_NE(manure->cells(col, row), v->getAsString());
            ++grouped;
        }
    EXPECT_GE(grouped, 1);
    // 124: the components' base years are years, not amounts: "2009", never "2,009".
    proj()->navigateTo(124);
    int years = 0;
    for (auto* grid : proj()->currPage()->page()->contentPanel()->findChildren<TExtStringGrid*>())
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->colCount(); ++col) {
                auto* v = dynamic_cast<TAbstractDataValue*>(grid->GetObjectEx(col, row));
                if (!v || !v->Definition()->XMLName().startsWith(QLatin1String("AdmBY_"))) continue;
                EXPECT_EQ(grid->cells(col, row), v->getAsString())
                    << v->Definition()->XMLName().toStdString();
                ++years;
            }
    EXPECT_GE(years, 3);
}

// The texts of a page that may name a currency: its labels other than field captions, group
// titles and grid cells, with the page where they stand.
QStringList currencyTexts(QWidget* page, const QString& currency) {
    QStringList found;
    const auto take = [&](const QString& text) {
        if (text.contains(currency)) found << text;
    };
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisibleTo(page) && !l->buddy()) take(l->text());
    for (QGroupBox* g : page->findChildren<QGroupBox*>())
        if (g->isVisibleTo(page)) take(g->title());
    for (TExtStringGrid* grid : page->findChildren<TExtStringGrid*>())
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->colCount(); ++col)
                take(grid->cells(col, row));
    return found;
}

TEST_F(DesktopUseTest, MoneyUnitsNameTheProjectsCurrencyInOneNotation) {
    // A Polish project: its amounts are zloty on every page of the project set. The databases of
    // the administration pages (121-124) hold euro whatever the project: "€", never "EUR".
    fDesk.reset();
    switchLanguage(1045);
    fDesk = std::make_unique<TDesktop>();
    ASSERT_TRUE(projectUsesPLN(project()));
    TPageSetController* c = fDesk->controller()->getPageSetDescrID(kProjectSetID)->controller();
    int pln = 0;
    int databaseEuro = 0;
    for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
        c->navigateTo(page);
        settle();
        QWidget* panel = page->page()->contentPanel();
        const bool database = page->pageID() >= 121 && page->pageID() <= 124;
        for (const QString& cur : {QStringLiteral("€"), QStringLiteral("EUR")}) {
            if (database && cur == QStringLiteral("€")) {
                databaseEuro += static_cast<int>(currencyTexts(panel, cur).size());
                continue;
            }
            EXPECT_EQ(currencyTexts(panel, cur).join(QLatin1String(" | ")).toStdString(), "")
                << "page " << page->pageID();
        }
        pln += static_cast<int>(currencyTexts(panel, QStringLiteral("PLN")).size());
    }
    EXPECT_GE(pln, 40);
    EXPECT_GE(databaseEuro, 5);
    // The rule files hold euro: their units say "€" as the project pages do, never "EUR".
    fDesk->controller()->navigateTo(kSubsidySetID);
    c = fDesk->controller()->getPageSetDescrID(kSubsidySetID)->controller();
    int euro = 0;
    for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
        c->navigateTo(page);
        settle();
        QWidget* panel = page->page()->contentPanel();
        EXPECT_EQ(currencyTexts(panel, QStringLiteral("EUR")).join(QLatin1String(" | ")).toStdString(), "")
            << "page " << page->pageID();
        euro += static_cast<int>(currencyTexts(panel, QStringLiteral("€")).size());
    }
    EXPECT_GE(euro, 10);
}

TEST_F(DesktopUseTest, NewProjectNeedsNoRuleChoiceWhenTheProjectNamesOne) {
    TfrmLoadSave* page = page11();
    auto* rules = page->contentPanel()->findChild<QListWidget*>(QStringLiteral("lbSubsidy"));
    ASSERT_NE(rules->currentItem(), nullptr);
    EXPECT_TRUE(rules->currentItem()->isSelected());
    EXPECT_EQ(rules->currentItem()->text(),
              QFileInfo(project()->getValueWithXML(QStringLiteral("SubsidyFileName"))->getAsString())
                  .fileName()
                  .remove(QStringLiteral(".base.xml")));
    select(page, "lbTemplates", QStringLiteral("NL project template"));
    gSink.queueAnswer(idYes);
    page->newProject();
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("No subsidy rules selected")));
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("NL project template"));
}

// ---------------------------------------------------------------- keyboard and screen readers

// The controls of a shown page that Tab must reach: enabled, visible, taking the focus with Tab,
// and not a part of another control (a combo box's line edit).
std::vector<QWidget*> tabStops(QWidget* content) {
    std::vector<QWidget*> stops;
    for (QWidget* x : content->findChildren<QWidget*>()) {
        if (!x->isVisible() || !x->isEnabled() || !(x->focusPolicy() & Qt::TabFocus) || x->focusProxy())
            continue;
        bool part = false;
        for (QWidget* p = x->parentWidget(); p && p != content; p = p->parentWidget())
            part = part || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                   qobject_cast<QAbstractItemView*>(p);
        if (!part) stops.push_back(x);
    }
    return stops;
}

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// b comes after a as one reads: within the group both stand in, b's part is below a's part or right
// of it (the next row, the next field of a row, the next column).
bool readsAfter(QWidget* a, QWidget* b) {
    if (a->isAncestorOf(b) || b->isAncestorOf(a)) return true;
    QWidget* pa = a;
    while (pa->parentWidget() && !pa->parentWidget()->isAncestorOf(b))
        pa = pa->parentWidget();
    QWidget* pb = b;
    while (pb->parentWidget() != pa->parentWidget())
        pb = pb->parentWidget();
    const QRect ra = pa->geometry();
    const QRect rb = pb->geometry();
    constexpr int kSlack = 2;
    return rb.top() >= ra.bottom() - kSlack || rb.left() >= ra.right() - kSlack;
}

TEST_F(DesktopUseTest, TabReachesEveryControlOfEveryPageOnceInReadingOrder) {
    for (int setID : {kProjectSetID, kSubsidySetID}) {
        fDesk->controller()->navigateTo(setID);
        TPageSetController* c = fDesk->controller()->getPageSetDescrID(setID)->controller();
        for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
            c->navigateTo(page);
            settle();
            SCOPED_TRACE(page->pageID());
            QWidget* content = page->page()->contentPanel();
            const std::vector<QWidget*> stops = tabStops(content);
            if (stops.empty()) continue;
            // From the first control in the page's Tab order, until Tab leaves the page.
            QWidget* first = nullptr;
            for (QWidget* x = content->nextInFocusChain(); x != content && !first; x = x->nextInFocusChain())
                if (std::find(stops.begin(), stops.end(), x) != stops.end()) first = x;
            ASSERT_NE(first, nullptr);
            first->setFocus(Qt::TabFocusReason);
            std::vector<QWidget*> walk;
            for (size_t i = 0; i < 2 * stops.size() + 2; ++i) {
                QWidget* f = QApplication::focusWidget();
                if (!f || !content->isAncestorOf(f)) break;
                while (f->focusProxy())
                    f = f->focusProxy();
                for (QWidget* p = f->parentWidget(); p && p != content; p = p->parentWidget())
                    if (std::find(stops.begin(), stops.end(), p) != stops.end()) f = p; // a combo's line edit
                if (!walk.empty() && f == walk.front()) break;                          // round the window
                walk.push_back(f);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            for (QWidget* x : stops)
                EXPECT_EQ(std::count(walk.begin(), walk.end(), x), 1) << nameOf(x).toStdString();
            QStringList walked;
            for (QWidget* x : walk)
                walked << nameOf(x);
            EXPECT_EQ(walk.size(), stops.size())
                << walked.join(QLatin1Char(' ')).toStdString() << " | after: "
                << (QApplication::focusWidget() ? nameOf(QApplication::focusWidget()).toStdString() : "none");
            for (size_t i = 1; i < walk.size(); ++i)
                EXPECT_TRUE(readsAfter(walk[i - 1], walk[i]))
                    << nameOf(walk[i - 1]).toStdString() << " -> " << nameOf(walk[i]).toStdString();
        }
    }
}

TEST_F(DesktopUseTest, ASystemFontOneStepLargerCutsNoTextOnAnyPage) {
    const QFont normal = QApplication::font();
    QFont larger = normal;
    larger.setPointSizeF(normal.pointSizeF() + 2);
    QApplication::setFont(larger);
    for (int language : {kDefaultLanguage, 1031}) {
        QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(language)->fShape, Qt::LeftButton);
        for (int setID : {kProjectSetID, kSubsidySetID}) {
            fDesk->controller()->navigateTo(setID);
            TPageSetController* c = fDesk->controller()->getPageSetDescrID(setID)->controller();
            for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
                c->navigateTo(page);
                EXPECT_EQ(cutTextsOnceSettled().join(QLatin1Char('\n')).toStdString(), "")
                    << language << " page " << page->pageID();
                // Nor does it scroll a page of fields sideways: its columns go one below the other.
                for (QScrollArea* area : w->findChildren<QScrollArea*>(QStringLiteral("sbPageScroll")))
                    if (area->isVisible()) {
                        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
                            << language << " page " << page->pageID();
                    }
            }
        }
    }
    QApplication::setFont(normal);
}

// Every widget of the accessibility tree below iface that a user can focus, without a name.
void unnamedFocusable(QAccessibleInterface* iface, QStringList& unnamed, int depth = 0) {
    if (!iface || depth > 40) return;
    QObject* o = iface->object();
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->focusProxy() && QAccessible::queryAccessibleInterface(w) == iface &&
        iface->state().focusable && !iface->state().invisible && !iface->state().disabled &&
        iface->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << nameOf(w);
    for (int i = 0; i < iface->childCount(); ++i)
        unnamedFocusable(iface->child(i), unnamed, depth + 1);
}

TEST_F(DesktopUseTest, EveryFocusableControlOfEveryPageHasANameAndChartsSayWhatTheyShow) {
    for (int language : {kDefaultLanguage, 1031}) {
        QTest::mouseClick(fDesk->controller()->languageFlags()->flagOf(language)->fShape, Qt::LeftButton);
        ASSERT_EQ(currentLanguage(), language);
        for (int setID : {kProjectSetID, kSubsidySetID}) {
            fDesk->controller()->navigateTo(setID);
            TPageSetController* c = fDesk->controller()->getPageSetDescrID(setID)->controller();
            for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
                c->navigateTo(page);
                settle();
                QStringList unnamed;
                unnamedFocusable(QAccessible::queryAccessibleInterface(w), unnamed);
                EXPECT_TRUE(unnamed.isEmpty()) << language << " page " << page->pageID() << ": "
                                               << unnamed.join(QLatin1Char(' ')).toStdString();
            }
        }
    }
    // The charts of the finance page (521) say what they show, in the current language (German).
    fDesk->controller()->navigateTo(kProjectSetID);
    proj()->navigateTo(521);
    settle();
    TPageDescr* finance = proj()->getPageWithID(521);
    const auto charts = finance->page()->contentPanel()->findChildren<QChartView*>();
    ASSERT_FALSE(charts.isEmpty());
    for (QChartView* chart : charts) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(chart);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << nameOf(chart).toStdString();
        // What the chart shows, in German: the cumulative cash flow of the first and the last year.
        const QString description = iface->text(QAccessible::Description);
        EXPECT_TRUE(
            description.startsWith(tl(QStringLiteral("Cumulative cash flow: %s in year 1, %s in year %s."))
                                       .section(QLatin1Char(':'), 0, 0)))
            << description.toStdString();
        EXPECT_NE(description.indexOf(QRegularExpression(QStringLiteral("\\d"))), -1)
            << description.toStdString();
    }
    // The risk page's charts likewise, made in English on the first walk and told again in German:
    // the largest drivers, the steepest lines and the percentiles of the case shown.
    proj()->navigateTo(53);
    auto* risk = dynamic_cast<TfrmRiskOut*>(proj()->getPageWithID(53)->page());
    ASSERT_NE(risk, nullptr);
    risk->waitForRun();
    settle();
    const std::pair<const char*, QString> riskCharts[] = {
        {"chRiskTornado", QStringLiteral("Largest influences on the net present value: %s.")},
        {"chRiskSpider", QStringLiteral("Steepest lines: %s.")},
        {"chRiskDistribution", QStringLiteral("Net present value over %s runs: P10 %s, P50 %s, P90 %s.")},
    };
    for (const auto& [chart, english] : riskCharts) {
        auto* view = risk->contentPanel()->findChild<QChartView*>(QLatin1String(chart));
        ASSERT_NE(view, nullptr) << chart;
        const QString description =
            QAccessible::queryAccessibleInterface(view)->text(QAccessible::Description);
        const QString german = tl(english);
        ASSERT_NE(german, english) << chart;
        EXPECT_TRUE(description.startsWith(german.section(QStringLiteral("%s"), 0, 0)))
            << description.toStdString();
        EXPECT_NE(description.indexOf(QRegularExpression(QStringLiteral("\\d"))), -1)
            << description.toStdString();
    }
}

// Every text a chart draws against the chart's background: title, axis labels and titles, legend.
void expectChartTextReadable(QChartView* view, const std::string& where) {
    QChart* chart = view->chart();
    const QColor background = chart->backgroundBrush().color();
    std::vector<std::pair<std::string, QColor>> texts = {{"title", chart->titleBrush().color()}};
    for (QAbstractAxis* axis : chart->axes()) {
        texts.emplace_back("axis labels", axis->labelsBrush().color());
        texts.emplace_back("axis title", axis->titleBrush().color());
    }
    if (chart->legend()->isVisible()) texts.emplace_back("legend", chart->legend()->labelColor());
    for (const auto& [what, colour] : texts)
        EXPECT_GE(contrastRatio(colour, background), kMinTextContrast)
            << where << " " << nameOf(view).toStdString() << " " << what << ": "
            << colour.name().toStdString() << " on " << background.name().toStdString();
}

TEST_F(DesktopUseTest, NavigationChartsAndTheirTextsKeepTheirLightSurfaceOnADarkScheme) {
    const QPalette system = QApplication::palette();
    for (const auto& [name, scheme] : {std::pair{"light", system}, std::pair{"dark", darkPalette()}}) {
        QApplication::setPalette(scheme);
        settle();
        // The navigation column and the page-set bar: light, and what the style draws on them (the
        // scroll bar, the focus frame) dark on light, as the rows' own texts are.
        for (const char* area : {"sbSecondaryNavigation", "pnMainNavigation"}) {
            auto* surface = w->findChild<QWidget*>(QLatin1String(area));
            ASSERT_NE(surface, nullptr) << area;
            QList<QWidget*> parts{surface};
            if (auto* box = qobject_cast<QScrollArea*>(surface)) parts << box->verticalScrollBar();
            for (QWidget* part : parts) {
                const QPalette& p = part->palette();
                EXPECT_GT(relativeLuminance(p.color(QPalette::Window)), 0.5) << name << " " << area;
                EXPECT_GE(contrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window)),
                          kMinTextContrast)
                    << name << " " << area;
                EXPECT_GE(contrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)),
                          kMinTextContrast)
                    << name << " " << area;
            }
        }
        // The header's white slogan and version on its green.
        auto* header = w->findChild<QWidget*>(QStringLiteral("pnHeader"));
        ASSERT_NE(header, nullptr);
        for (auto* text : header->findChildren<QLabel*>()) {
            if (text->text().isEmpty()) continue;
            EXPECT_GE(contrastRatio(text->palette().color(QPalette::WindowText),
                                    header->palette().color(QPalette::Window)),
                      kMinTextContrast)
                << name << " " << text->objectName().toStdString();
        }
        for (auto* label : w->findChildren<TNavLabel*>()) {
            auto* shape = label->parentWidget() ? label->parentWidget()->findChild<TNavShape*>() : nullptr;
            if (!shape || !label->isVisibleTo(w) || label->text().isEmpty()) continue;
            EXPECT_GE(contrastRatio(label->palette().color(QPalette::WindowText), shape->brushColor()),
                      kMinTextContrast)
                << name << " " << label->text().toStdString();
        }
        // The charts of the finance page and the risk page (after its run).
        fDesk->controller()->navigateTo(kProjectSetID);
        proj()->navigateTo(521);
        settle();
        const auto finance = proj()->getPageWithID(521)->page()->contentPanel()->findChildren<QChartView*>();
        ASSERT_FALSE(finance.isEmpty());
        for (QChartView* view : finance)
            expectChartTextReadable(view, name);
        proj()->navigateTo(53);
        auto* risk = dynamic_cast<TfrmRiskOut*>(proj()->getPageWithID(53)->page());
        ASSERT_NE(risk, nullptr);
        risk->waitForRun();
        settle();
        const auto riskCharts = risk->contentPanel()->findChildren<QChartView*>();
        ASSERT_EQ(riskCharts.size(), 3);
        for (QChartView* view : riskCharts)
            expectChartTextReadable(view, name);
    }
    QApplication::setPalette(system);
}

TEST(DesktopWindow, FirstStartFitsTheScreenAndASecondStartKeepsItMaximised) {
    struct Case {
        QRect available;
        QRect expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {312, 100, 1280, 800}},  // room enough: centred
        {{0, 32, 1366, 736}, {35, 32, 1280, 696}},    // a 1366 x 768 laptop with a panel above
        {{1920, 0, 1024, 600}, {1920, 0, 1008, 560}}, // a small second screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitToScreen(c.available, QSize(16, 40)), c.expected) << c.available.width();

    QWidget window;
    window.showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isMaximized());
    bringToFront(&window);
    EXPECT_TRUE(window.isMaximized());
    window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    bringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isMaximized());
}

TEST(Splash, ClosesByItselfAfterASecond) {
    TfrmStartup splash;
    QElapsedTimer timer;
    timer.start();
    splash.exec();
    EXPECT_GE(timer.elapsed(), TfrmStartup::kShowMs);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.size(), QSize(446, 320));
}

} // namespace
