// The desktop program in one process: the real page tree, new projects, subsidy rule files, saving
// and loading projects with the unsaved-changes question, and the window state.
#include "app_env.h"

#include "desktop.h"
#include "mainwindow.h"
#include "splash.h"

#include "flags.h"
#include "page_loadsave.h"
#include "page_subsidyloadsave.h"
#include "projcontroller.h"

#include "cli.h"
#include "project_files.h"
#include "value_paths.h"

#include "globals.h"
#include "language.h"
#include "registry.h"
#include "translate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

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
        setFileChooser([this](TFileDialogKind, const QString&) {
            if (fChosen.empty()) return QString();
            const QString path = fChosen.front();
            fChosen.pop_front();
            return path;
        });
        QSettings(QStringLiteral("Morvane Software"), QStringLiteral("Fermalux")).clear();
        fDesk = std::make_unique<TDesktop>();
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override {
        fDesk.reset();
        setFileChooser({});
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
    QTemporaryDir fDir;
};

TEST_F(DesktopTest, StartLanguageChoosesTheCountryTemplate) {
    EXPECT_EQ(fmx::test::gStartLanguage, 1043); // LANG:1043 on the command line
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("UK project template"));
    fDesk.reset();
    switchLanguage(1043);
    fDesk = std::make_unique<TDesktop>();
    EXPECT_EQ(project()->getValueWithXML(QStringLiteral("Template"))->getAsString(),
              QStringLiteral("NL project template"));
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
    ASSERT_GE(financeItems.size(), 3u);
    ASSERT_TRUE(financeItems.back().fPage);
    EXPECT_EQ(financeItems.back().fPage->navLabel(), QStringLiteral("Checks"));
    ASSERT_TRUE(financeItems[financeItems.size() - 2].fPage);
    EXPECT_EQ(financeItems[financeItems.size() - 2].fPage->navLabel(), QStringLiteral("Risk"));
    TPageGroupDescr* exploitation = financeItems[financeItems.size() - 3].fGroup;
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
    EXPECT_EQ(header("lbSlogan"), QStringLiteral("Veldra rendabel voor boeren"));
    EXPECT_EQ(header("lbVersion"), QStringLiteral("Versie 1.4 (27 oktober 2011)"));
}

TEST_F(DesktopTest, NewProjectRefusalsAndReplacement) {
    TfrmLoadSave* page = page11();
    TProject* before = project();
    edit(QStringLiteral("777"));
    // No template, no subsidy rules.
    page->newProject();
    select(page, "lbTemplates", QStringLiteral("Default project template"));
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

TEST_F(DesktopTest, HelpFilesOfTheActionBar) {
    auto* bar = static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page());
    ASSERT_NE(bar, nullptr);
    // The build puts the guide beside the program; a missing file gets a message.
    EXPECT_TRUE(QFile::exists(gDirs().fProgramDir + QStringLiteral("FMXC_help_v2.html")));
    EXPECT_TRUE(QFile::exists(gDirs().fProgramDir + QStringLiteral("FMXC_help_v2.pdf")));
    bar->openHelp(QStringLiteral(".chm"));
    ASSERT_EQ(gSink.fShown.size(), 1u);
    EXPECT_TRUE(gSink.fShown[0].fText.startsWith(QStringLiteral("The help file \"")));
    EXPECT_TRUE(gSink.fShown[0].fText.endsWith(QStringLiteral("FMXC_help_v2.chm\" was not found.")));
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
    EXPECT_EQ(cnt->findChild<QLineEdit*>(QStringLiteral("edFilename"))->text(), kDefaultSubsidyName);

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
