// Nothing lost: recovery copies of unsaved projects (also after the program was killed, and with the
// text of an editor not yet left), one writer per file (a second program, a stale lock), a file
// changed on disk, a file of a newer version, a save that fails, and rules only written when they
// load back.
#include "app_env.h"

#include "desktop.h"
#include "mainwindow.h"
#include "navigation.h"
#include "page_biomass.h"
#include "page_declared.h"
#include "page_subsidyloadsave.h"
#include "pagebuilder.h"
#include "project_session.h"
#include "recovery.h"

#include "extgrid.h"
#include "file_lock.h"
#include "project_files.h"
#include "project_schema.h"
#include "value_paths.h"

#include "globals.h"
#include "language.h"
#include "scopedhook.h"
#include "translate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>

using namespace fmx;
using fmx::test::gSink;

namespace {

const QString kEditPath = QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Two lines "<Name>number</Name>" of the same name whose numbers agree to twelve digits.
bool sameNumberElement(const QByteArray& a, const QByteArray& b) {
    const qsizetype endA = a.indexOf('>');
    const qsizetype endB = b.indexOf('>');
    if (endA < 0 || a.left(endA) != b.left(endB)) return false;
    bool okA = false;
    bool okB = false;
    const double x = a.mid(endA + 1, a.indexOf('<', endA) - endA - 1).toDouble(&okA);
    const double y = b.mid(endB + 1, b.indexOf('<', endB) - endB - 1).toDouble(&okB);
    return okA && okB && std::abs(x - y) <= 1e-12 * std::max(std::abs(x), std::abs(y));
}

QStringList recoveryCopies() {
    return QDir(recoveryDir()).entryList({QLatin1Char('*') + kRecoveryExt}, QDir::Files);
}

// Runs with another user data folder, as a program started on another account would.
struct TDataDirSwap {
    explicit TDataDirSwap(const QString& dir) : fOld(gDirs().fDataDir) { mutableDirs().fDataDir = dir; }
    ~TDataDirSwap() { mutableDirs().fDataDir = fOld; }
    QString fOld;
};

// Another program: this test program started again as a child (app_test_main.cpp), doing what the
// environment variable asks and then waiting to be killed.
struct TOtherProgram {
    TOtherProgram(const QString& home, const QString& variable, const QString& value) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FMX_TEST_HOME"), home);
        env.insert(variable, value);
        fProcess.setProcessEnvironment(env);
        fProcess.start(QCoreApplication::applicationFilePath(), {});
        if (!fProcess.waitForStarted()) return;
        while (!fSaid.contains("ready") && fProcess.state() == QProcess::Running &&
               fProcess.waitForReadyRead(180000))
            fSaid += fProcess.readAllStandardOutput();
        fReady = fSaid.contains("ready");
        if (!fReady) fSaid += fProcess.readAllStandardError();
    }
    ~TOtherProgram() { kill(); }
    void kill() {
        if (fProcess.state() == QProcess::NotRunning) return;
        fProcess.kill();
        fProcess.waitForFinished(30000);
    }
    QProcess fProcess;
    QByteArray fSaid;
    bool fReady = false;
};

class FileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        switchLanguage(kDefaultLanguage);
        gSink.fShown.clear();
        gSink.fAnswers.clear();
        QSettings(QStringLiteral("Morvane Software"), QStringLiteral("Fermalux")).clear();
        ASSERT_TRUE(fDir.isValid());
        fDesk = std::make_unique<TDesktop>();
    }
    void TearDown() override {
        fDesk.reset();
        gSink.fAnswers.clear();
    }

    TpsProjC* proj() { return fDesk->projectSet(); }
    TProject* project() { return proj()->currProject(); }
    void edit(const QString& text) { setValueText(findValueByPath(project(), kEditPath), text, kEditPath); }
    double edited() { return findValueByPath(project(), kEditPath)->getAsFloat(); }
    // The biomass page orders the substrates by amount: the edited one is found by its identifier.
    int32_t editedObjectID() { return findValueByPath(project(), kEditPath)->Parent()->ID(); }
    static double amountOf(TProject& p, int32_t objectID) {
        TDataObjList* list = findValueByPath(&p, kEditPath)->Parent()->ParentList();
        for (int i = 0; i < list->objCount(); ++i)
            if (list->obj(i)->ID() == objectID)
                return list->obj(i)->getValueWithXML(QStringLiteral("Msub_i"))->getAsFloat();
        return -1;
    }
    QString lastText() const { return gSink.fShown.empty() ? QString() : gSink.fShown.back().fText; }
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

// ---------------------------------------------------------------- a killed program

TEST_F(FileSafetyTest, AKilledProgramsEditsAreOfferedAndRestoredExactly) {
    const QString farm = file(QStringLiteral("farm"));
    const QString farmFile = farm + kBaseXmlExt;
    ASSERT_TRUE(proj()->saveProjectTo(farm));
    const int32_t editedID = editedObjectID(); // the child edits the same substrate
    fDesk.reset();                             // the file is free again

    // A second program opens the file, edits it, changes page and is killed.
    const QString childHome = file(QStringLiteral("child"));
    TOtherProgram child(childHome, QStringLiteral("FMX_TEST_CHILD_PROJECT"), farmFile);
    ASSERT_TRUE(child.fReady) << child.fSaid.constData();
    const QByteArray onDisk = readAll(farmFile);

    // Meanwhile this program opens the same file: it is warned and may open it read-only.
    fDesk = std::make_unique<TDesktop>();
    gSink.fShown.clear();
    gSink.queueAnswer(idYes);
    ASSERT_TRUE(proj()->loadProject(fDir.path(), QStringLiteral("farm")));
    EXPECT_TRUE(lastText().contains(QStringLiteral("is open for editing in another Fermalux (process %1")
                                        .arg(child.fProcess.processId())))
        << lastText().toStdString();
    EXPECT_TRUE(proj()->isReadOnly());
    EXPECT_TRUE(fDesk->window()->windowTitle().contains(QStringLiteral("read-only")));
    // Its own file is not written; saving asks for another name (declined).
    edit(QStringLiteral("77"));
    gSink.queueAnswer(idNo);
    EXPECT_FALSE(proj()->saveProject());
    EXPECT_TRUE(lastText().contains(QStringLiteral("Save it under another name?")));
    EXPECT_EQ(readAll(farmFile), onDisk);
    // Declining to open it read-only leaves the current project.
    TProject* before = project();
    gSink.queueAnswer(idNo);
    EXPECT_FALSE(proj()->loadProject(fDir.path(), QStringLiteral("farm")));
    EXPECT_EQ(project(), before);
    fDesk.reset();

    child.kill();
    const QString childData = QDir(childHome).filePath(QStringLiteral("data"));
    TDataDirSwap nextStart(childData);
    ASSERT_EQ(recoveryCopies().size(), 1) << "the killed program left no recovery copy";
    const QString copyFile = QDir(recoveryDir()).filePath(recoveryCopies().front());
    const QByteArray copied = readRecoveryCopy(readAll(copyFile)).fProjectXml;

    // The next start offers it; restoring it gives the edited project, unsaved, under its own name.
    fDesk = std::make_unique<TDesktop>();
    gSink.fShown.clear();
    gSink.queueAnswer(idYes);
    ASSERT_TRUE(offerRecovery(*proj()));
    ASSERT_FALSE(gSink.fShown.empty());
    EXPECT_TRUE(gSink.fShown.front().fText.contains(QStringLiteral("\"farm\"")));
    EXPECT_TRUE(gSink.fShown.front().fText.contains(QDir::toNativeSeparators(farmFile)));
    EXPECT_EQ(amountOf(*project(), editedID), 2500);
    EXPECT_TRUE(proj()->hasUnsavedChanges());
    EXPECT_EQ(project()->useFileName(), farm);
    EXPECT_FALSE(proj()->isReadOnly()) << "the lock of the killed program was not taken over";
    EXPECT_FALSE(QFile::exists(copyFile));
    EXPECT_EQ(readAll(farmFile), onDisk);
    // Exactly the killed program's project: the whole tree as it wrote it. Results are calculated again
    // on loading, where the order of sums may move the last of fifteen digits; the counter of
    // calculations only tells pages that something was recalculated.
    const QList<QByteArray> restored = project()->getSavedXML().split('\n');
    const QList<QByteArray> killed = copied.split('\n');
    ASSERT_EQ(restored.size(), killed.size());
    for (qsizetype i = 0; i < restored.size(); ++i)
        if (restored[i] != killed[i] && !restored[i].startsWith("<DummyCalc>") &&
            !sameNumberElement(restored[i], killed[i])) {
            ADD_FAILURE() << "line " << i + 1 << ": " << restored[i].constData() << " instead of "
                          << killed[i].constData();
            break;
        }
    // The restored project keeps a copy of its own until it is saved; the save asks nothing.
    EXPECT_EQ(recoveryCopies().size(), 1);
    gSink.fShown.clear();
    ASSERT_TRUE(proj()->saveProject());
    EXPECT_TRUE(gSink.fShown.empty()) << lastText().toStdString();
    EXPECT_TRUE(recoveryCopies().isEmpty());
    std::unique_ptr<TProject> saved = fmx::loadProject(fDir.path(), QStringLiteral("farm"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(amountOf(*saved, editedID), 2500);
    fDesk.reset();
}

// ---------------------------------------------------------------- offers and damaged copies

TEST_F(FileSafetyTest, ACopyIsKeptForLaterDiscardedOrRestored) {
    edit(QStringLiteral("321"));
    const int32_t editedID = editedObjectID();
    ASSERT_TRUE(proj()->navigateTo(31)); // a page change writes the copy
    const QString own = proj()->recovery()->copyFile();
    ASSERT_TRUE(QFile::exists(own));
    // A running program's copy is not offered.
    EXPECT_FALSE(offerRecovery(*proj()));
    EXPECT_TRUE(gSink.fShown.empty());

    // The same copy as a program that ended would have left it.
    const QString left = QDir(recoveryDir()).filePath(QStringLiteral("left") + kRecoveryExt);
    ASSERT_TRUE(QFile::copy(own, left));
    gSink.queueAnswer(idCancel);
    EXPECT_FALSE(offerRecovery(*proj()));
    EXPECT_TRUE(QFile::exists(left)) << "a copy kept for later was removed";
    EXPECT_TRUE(lastText().contains(QStringLiteral("UK 2025 project template")));
    EXPECT_TRUE(lastText().contains(QStringLiteral("not saved in a file yet")));
    gSink.queueAnswer(idNo);
    EXPECT_FALSE(offerRecovery(*proj()));
    EXPECT_FALSE(QFile::exists(left)) << "a discarded copy is still there";

    // A clean end removes the program's own copy.
    ASSERT_TRUE(QFile::copy(own, left));
    fDesk.reset();
    EXPECT_FALSE(QFile::exists(own));
    fDesk = std::make_unique<TDesktop>();
    EXPECT_NE(amountOf(*project(), editedID), 321);
    gSink.queueAnswer(idYes);
    ASSERT_TRUE(offerRecovery(*proj()));
    EXPECT_EQ(amountOf(*project(), editedID), 321);
    EXPECT_TRUE(proj()->hasUnsavedChanges());
    EXPECT_TRUE(project()->useFileName().isEmpty());
    EXPECT_FALSE(QFile::exists(left));
    // Discarding the restored project on purpose removes its copy.
    const QString restoredCopy = proj()->recovery()->copyFile();
    ASSERT_TRUE(QFile::exists(restoredCopy));
    ASSERT_TRUE(proj()->saveProjectTo(file(QStringLiteral("kept"))));
    EXPECT_FALSE(QFile::exists(restoredCopy));
}

TEST_F(FileSafetyTest, ADamagedRecoveryCopyIsReportedAndLeftInPlace) {
    TRecoveryCopy sound;
    sound.fName = QStringLiteral("damaged farm");
    sound.fSaved = QDateTime::currentDateTimeUtc();
    sound.fProjectXml = project()->getSavedXML();
    const QByteArray text = recoveryCopyText(sound);
    QByteArray altered = text;
    altered.replace("Msub_i", "Msub_j"); // content changed after it was written
    TRecoveryCopy noProject = sound;
    noProject.fProjectXml = "<ROOT>\r\n<Nothing/>\r\n</ROOT>\r\n";
    const struct {
        const char* fCase;
        QByteArray fText;
        const char* fReason;
    } cases[] = {
        {"no JSON", "{\"format\": 1, \"project\": \"<RO", "it cannot be read"},
        {"cut in half", text.left(text.size() / 2), "it cannot be read"},
        {"another format", "{\"format\": 7}", "no recovery copy"},
        {"altered", altered, "not what was written"},
        {"no project inside", recoveryCopyText(noProject), "cannot be loaded"},
    };
    ASSERT_TRUE(QDir().mkpath(recoveryDir()));
    TProject* before = project();
    const double value = edited();
    for (const auto& c : cases) {
        const QString path = QDir(recoveryDir()).filePath(QStringLiteral("damaged") + kRecoveryExt);
        writeAll(path, c.fText);
        gSink.fShown.clear();
        gSink.fAnswers.clear();
        gSink.queueAnswer(idYes); // restore, where it is offered at all
        EXPECT_FALSE(offerRecovery(*proj())) << c.fCase;
        EXPECT_TRUE(lastText().contains(QStringLiteral("is damaged and cannot be restored")) &&
                    lastText().contains(QString::fromLatin1(c.fReason)))
            << c.fCase << ": " << lastText().toStdString();
        EXPECT_EQ(readAll(path), c.fText) << c.fCase;
        EXPECT_EQ(project(), before) << c.fCase;
        EXPECT_EQ(edited(), value) << c.fCase;
        QFile::remove(path);
    }
}

// ---------------------------------------------------------------- files on disk

TEST_F(FileSafetyTest, SavingOverAFileChangedOnDiskAsksFirst) {
    const QString farmFile = file(QStringLiteral("farm")) + kBaseXmlExt;
    ASSERT_TRUE(proj()->saveProjectTo(file(QStringLiteral("farm"))));
    edit(QStringLiteral("11"));
    // Another program rewrites the file (the same project, written again).
    const QByteArray theirs = readAll(farmFile) + "\r\n";
    writeAll(farmFile, theirs);

    gSink.queueAnswer(idCancel);
    EXPECT_FALSE(proj()->saveProject());
    EXPECT_TRUE(lastText().contains(QStringLiteral("was changed on disk")));
    EXPECT_EQ(readAll(farmFile), theirs);
    EXPECT_TRUE(proj()->hasUnsavedChanges());

    gSink.queueAnswer(idYes);
    ASSERT_TRUE(proj()->saveProject());
    EXPECT_NE(readAll(farmFile), theirs);
    // After the save the file is this program's own again: the next save asks nothing.
    edit(QStringLiteral("12"));
    gSink.fShown.clear();
    ASSERT_TRUE(proj()->saveProject());
    EXPECT_TRUE(gSink.fShown.empty()) << lastText().toStdString();
    std::unique_ptr<TProject> back = fmx::loadProject(fDir.path(), QStringLiteral("farm"));
    ASSERT_TRUE(back);
    EXPECT_EQ(findValueByPath(back.get(), kEditPath)->getAsFloat(), 12);
}

TEST_F(FileSafetyTest, AFileOfANewerVersionOpensWithAMessageAndKeepsWhatItDoesNotKnow) {
    ASSERT_TRUE(proj()->saveProjectTo(file(QStringLiteral("future"))));
    const QString path = file(QStringLiteral("future")) + kBaseXmlExt;
    QByteArray text = readAll(path);
    const QByteArray version =
        "<ProgVersion>" + QByteArray::number(gApplGlobals()->gClientVersion) + "</ProgVersion>";
    ASSERT_TRUE(text.contains(version));
    text.replace(version, "<ProgVersion>2000</ProgVersion>");
    const QByteArray variants =
        "<FieldTrials>\r\n<FieldTrial name=\"dry year\">\r\n<Share>0.5</Share>\r\n</FieldTrial>\r\n"
        "</FieldTrials>\r\n";
    const QByteArray futureValue = "<DryMatterSensor>1</DryMatterSensor>\r\n";
    const qsizetype root = text.indexOf("<ProjectDigester");
    text.insert(text.indexOf("\r\n", root) + 2, variants);
    const qsizetype biomass = text.indexOf("<BiomassIn");
    ASSERT_GT(biomass, 0);
    text.insert(text.indexOf("\r\n", biomass) + 2, futureValue);
    writeAll(path, text);

    gSink.fShown.clear();
    ASSERT_TRUE(proj()->loadProject(fDir.path(), QStringLiteral("future")));
    ASSERT_FALSE(gSink.fShown.empty());
    EXPECT_TRUE(gSink.fShown.front().fText.contains(QStringLiteral("was written by a newer version")));
    EXPECT_TRUE(gSink.fShown.front().fText.contains(QStringLiteral("(2.0; this is version 1.4)")))
        << gSink.fShown.front().fText.toStdString();

    edit(QStringLiteral("4321"));
    ASSERT_TRUE(proj()->saveProject());
    const QByteArray saved = readAll(path);
    EXPECT_TRUE(saved.contains(variants));
    const qsizetype savedBiomass = saved.indexOf("<BiomassIn");
    EXPECT_GT(saved.indexOf(futureValue), savedBiomass);
    EXPECT_LT(saved.indexOf(futureValue), saved.indexOf("</BiomassIn>"));
    std::unique_ptr<TProject> back = fmx::loadProject(fDir.path(), QStringLiteral("future"));
    ASSERT_TRUE(back);
    EXPECT_EQ(findValueByPath(back.get(), kEditPath)->getAsFloat(), 4321);
}

TEST_F(FileSafetyTest, AFailedSaveSaysWhyKeepsEverythingAndOffersSaveAs) {
    // Places no one can write, not even root: a folder path through a regular file, and /proc.
    writeAll(file(QStringLiteral("plain.txt")), "not a folder");
    const QString unwritable[] = {file(QStringLiteral("plain.txt/farm")), QStringLiteral("/proc/farm")};
    int n = 0;
    for (const QString& target : unwritable) {
        const QString rescued = file(QStringLiteral("rescued%1").arg(++n));
        edit(QString::number(600 + n));
        const QString nameBefore = project()->useFileName();

        // Declined: nothing changes.
        gSink.fShown.clear();
        gSink.queueAnswer(idNo);
        EXPECT_FALSE(proj()->saveProjectTo(target)) << target.toStdString();
        ASSERT_EQ(gSink.fShown.size(), 1u) << target.toStdString();
        const QString box = gSink.fShown.front().fText;
        EXPECT_TRUE(box.contains(QStringLiteral("could not be saved as \"%1.base.xml\": ").arg(target)))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("Save the project under another name?")));
        EXPECT_EQ(project()->useFileName(), nameBefore);
        EXPECT_TRUE(proj()->hasUnsavedChanges());
        EXPECT_EQ(edited(), 600 + n);

        // Accepted: "Save as" under a name that can be written.
        fChosen = {rescued};
        gSink.queueAnswer(idYes);
        EXPECT_TRUE(proj()->saveProjectTo(target));
        EXPECT_EQ(project()->useFileName(), rescued);
        EXPECT_FALSE(proj()->hasUnsavedChanges());
        EXPECT_TRUE(QFile::exists(rescued + kBaseXmlExt));
    }
}

// A project and a rule file take the same way to their files: "Save as" writes the chosen file; a save
// as that fails says why, keeps the document under its old file with its changes and offers another
// name, which then saves it.
TEST_F(FileSafetyTest, ProjectsAndRuleFilesSaveAsThroughOnePathThatKeepsTheirFileOnFailure) {
    fDesk->controller()->navigateTo(kSubsidySetID);
    TpsProjSubC* sub = fDesk->controller()->subsidySet();
    ASSERT_NE(sub->currProjectSub(), nullptr);
    const auto rulesVersion = [sub] {
        return sub->currProjectSub()->getValueWithXML(QStringLiteral("SubRulesVersion"));
    };
    struct TDocument {
        const char* fWhat;
        std::function<bool()> fSaveAs;
        std::function<TDataObjODRoot*()> fRoot;
        std::function<void(int)> fEdit;
        std::function<int()> fEdited;
        QString fOffer;
    };
    const TDocument documents[] = {
        {"project", [this] { return proj()->saveProjectAs(); }, [this] { return project(); },
         [this](int n) { edit(QString::number(n)); }, [this] { return static_cast<int>(edited()); },
         QStringLiteral("Save the project under another name?")},
        {"rules", [sub] { return sub->saveRulesAs(); }, [sub] { return sub->currProjectSub(); },
         [rulesVersion](int n) { rulesVersion()->setAsString(QString::number(n)); },
         [rulesVersion] { return rulesVersion()->getAsString().toInt(); },
         QStringLiteral("Save the subsidy rules under another name?")},
    };
    // A folder path through a regular file: no one can write there, not even root.
    writeAll(file(QStringLiteral("plain.txt")), "not a folder");
    for (const TDocument& d : documents) {
        SCOPED_TRACE(d.fWhat);
        const QString saved = file(QStringLiteral("%1-saved").arg(QLatin1String(d.fWhat)));
        const QString rescued = file(QStringLiteral("%1-rescued").arg(QLatin1String(d.fWhat)));
        const QString unwritable = file(QStringLiteral("plain.txt/%1").arg(QLatin1String(d.fWhat)));

        d.fEdit(701);
        fChosen = {saved + kBaseXmlExt};
        ASSERT_TRUE(d.fSaveAs());
        EXPECT_EQ(d.fRoot()->useFileName(), saved);
        EXPECT_FALSE(d.fRoot()->anyChangesPresent());
        const QByteArray onDisk = readAll(saved + kBaseXmlExt);
        EXPECT_TRUE(onDisk.contains("701"));

        // Declined: the document stays with its file and its changes; the file is as it was.
        d.fEdit(702);
        gSink.fShown.clear();
        fChosen = {unwritable};
        gSink.queueAnswer(idNo);
        EXPECT_FALSE(d.fSaveAs());
        ASSERT_EQ(gSink.fShown.size(), 1u);
        const QString box = gSink.fShown.front().fText;
        EXPECT_TRUE(box.contains(QStringLiteral("could not be saved as \"%1.base.xml\": ").arg(unwritable)))
            << box.toStdString();
        EXPECT_TRUE(box.contains(d.fOffer)) << box.toStdString();
        EXPECT_EQ(d.fRoot()->useFileName(), saved);
        EXPECT_TRUE(d.fRoot()->anyChangesPresent());
        EXPECT_EQ(d.fEdited(), 702);
        EXPECT_EQ(readAll(saved + kBaseXmlExt), onDisk);

        // Accepted: saved under the next name chosen.
        fChosen = {unwritable, rescued};
        gSink.queueAnswer(idYes);
        EXPECT_TRUE(d.fSaveAs());
        EXPECT_EQ(d.fRoot()->useFileName(), rescued);
        EXPECT_FALSE(d.fRoot()->anyChangesPresent());
        EXPECT_TRUE(readAll(rescued + kBaseXmlExt).contains("702"));
        EXPECT_EQ(readAll(saved + kBaseXmlExt), onDisk);
    }
}

TEST_F(FileSafetyTest, ARuleFileHeldByAnotherProgramOpensReadOnlyAndIsSavedUnderAnotherName) {
    fDesk->controller()->navigateTo(kSubsidySetID);
    TpsProjSubC* sub = fDesk->controller()->subsidySet();
    auto* page = static_cast<TfrmSubsidyLoadSave*>(sub->getPageWithID(1001)->page());
    ASSERT_NE(page, nullptr);
    const QString held = file(QStringLiteral("Held")) + kBaseXmlExt;
    ASSERT_TRUE(QFile::copy(QDir(subsidyDir()).filePath(kDefaultSubsidyName + kBaseXmlExt), held));
    auto other = std::make_unique<TOtherProgram>(file(QStringLiteral("other")),
                                                 QStringLiteral("FMX_TEST_CHILD_HOLD"), held);
    ASSERT_TRUE(other->fReady) << other->fSaid.constData();

    TProjectSubsidy* before = sub->currProjectSub();
    gSink.queueAnswer(idNo);
    EXPECT_FALSE(sub->loadProjectSub(fDir.path(), QStringLiteral("Held")));
    EXPECT_TRUE(lastText().contains(QStringLiteral("is open for editing in another Fermalux")));
    EXPECT_EQ(sub->currProjectSub(), before);
    gSink.queueAnswer(idYes);
    ASSERT_TRUE(sub->loadProjectSub(fDir.path(), QStringLiteral("Held")));
    EXPECT_TRUE(sub->isReadOnly());

    // "Save" does not write the held file: it says so and goes on to "Save as".
    const QByteArray onDisk = readAll(held);
    gSink.fShown.clear();
    fChosen = {file(QStringLiteral("Mine"))};
    page->save();
    ASSERT_FALSE(gSink.fShown.empty());
    EXPECT_TRUE(gSink.fShown.front().fText.contains(QStringLiteral("Choose another name.")));
    EXPECT_EQ(readAll(held), onDisk);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("Mine")) + kBaseXmlExt));
    EXPECT_EQ(sub->currProjectSub()->useFileName(), file(QStringLiteral("Mine")));
    EXPECT_FALSE(sub->isReadOnly());
    // "Save as" over the held file is refused as well.
    fChosen = {held};
    page->saveAs();
    EXPECT_TRUE(lastText().contains(QStringLiteral("Choose another name.")));
    EXPECT_EQ(sub->currProjectSub()->useFileName(), file(QStringLiteral("Mine")));
    EXPECT_EQ(readAll(held), onDisk);

    // Once the other program let go, the file opens for editing again.
    other.reset();
    gSink.fShown.clear();
    ASSERT_TRUE(sub->loadProjectSub(fDir.path(), QStringLiteral("Held")));
    EXPECT_FALSE(sub->isReadOnly());
    EXPECT_TRUE(gSink.fShown.empty()) << lastText().toStdString();
}

} // namespace

namespace fmx::test {

// A child that holds the lock of a file, as a program that has it open for editing.
int holdAndWaitToBeKilled(const QString& file) {
    const std::unique_ptr<TFileLock> lock = TFileLock::acquire(file);
    if (!lock || !QFileInfo::exists(lock->lockFileName())) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 3000; ++i) // at most five minutes, should the parent be gone
        QThread::msleep(100);
    return 5;
}

// The child of AKilledProgramsEditsAreOfferedAndRestoredExactly: opens the project file, edits it,
// changes page (which writes the recovery copy), says "ready" and waits to be killed.
int editAndWaitToBeKilled(const QString& projectFile) {
    TDesktop desk;
    TpsProjC* p = desk.projectSet();
    const QFileInfo info(projectFile);
    if (!p->loadProject(info.absolutePath(), info.fileName().chopped(kBaseXmlExt.size()))) return 3;
    setValueText(findValueByPath(p->currProject(), kEditPath), QStringLiteral("2500"), kEditPath);
    if (!p->navigateTo(31) || !QFile::exists(p->recovery()->copyFile())) return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 3000; ++i) // at most five minutes, should the parent be gone
        QThread::msleep(100);
    return 5;
}

} // namespace fmx::test

// ---------------------------------------------------------------- limits of saving

TEST_F(FileSafetyTest, AFailedSaveAsLeavesAProjectWithoutChangesWithoutChanges) {
    const QString farm = file(QStringLiteral("farm"));
    ASSERT_TRUE(proj()->saveProjectTo(farm));
    ASSERT_FALSE(proj()->hasUnsavedChanges());
    const QString title = fDesk->window()->windowTitle();
    writeAll(file(QStringLiteral("plain.txt")), "not a folder");
    fChosen = {file(QStringLiteral("plain.txt/farm"))};
    gSink.queueAnswer(idNo); // no other name
    EXPECT_FALSE(proj()->saveProjectAs());
    EXPECT_TRUE(lastText().contains(QStringLiteral("could not be saved as"))) << lastText().toStdString();
    EXPECT_FALSE(proj()->hasUnsavedChanges());
    EXPECT_EQ(project()->useFileName(), farm);
    EXPECT_EQ(fDesk->window()->windowTitle(), title);
    // Closing asks nothing.
    gSink.fShown.clear();
    EXPECT_TRUE(proj()->askSaveChanges());
    EXPECT_TRUE(gSink.fShown.empty()) << lastText().toStdString();
}

TEST_F(FileSafetyTest, RulesSavedAfterEachKindOfEditLoadBackAndUnsoundDatesAreNotWritten) {
    fDesk->controller()->navigateTo(kSubsidySetID);
    TpsProjSubC* sub = fDesk->controller()->subsidySet();
    ASSERT_NE(sub->currProjectSub(), nullptr);
    // A country whose rules are dated and sourced.
    TDataObj* country = nullptr;
    for (int i = 0; i < sub->currProjectSub()->objCount() && !country; ++i) {
        TDataObj* o = sub->currProjectSub()->obj(i);
        if (TAbstractDataValue* from = o->getValueWithXML(QStringLiteral("SubValidFrom")))
            if (!from->getAsString().isEmpty()) country = o;
    }
    ASSERT_NE(country, nullptr);
    TAbstractDataValue* years = sub->currProjectSub()
                                    ->getSubObjWithDefID(defSubsidyNetherlands)
                                    ->getValueWithXML(QStringLiteral("SubNetYears"));
    ASSERT_NE(years, nullptr);
    const auto of = [country](const char* xml) { return country->getValueWithXML(QLatin1String(xml)); };
    const struct {
        const char* fKind;
        std::function<void()> fEdit;
        std::function<bool(TProjectSubsidy&)> fKept;
    } edits[] = {
        {"a number", [&] { years->setAsFloat(15); },
         [](TProjectSubsidy& r) {
             return r.getSubObjWithDefID(defSubsidyNetherlands)
                        ->getValueWithXML(QStringLiteral("SubNetYears"))
                        ->getAsFloat() == 15;
         }},
        {"a text", [&] { of("SubSourceTitle")->setAsString(QStringLiteral("Gazette \"2026\" <1>")); }, {}},
        {"notes emptied", [&] { of("SubNotes")->setAsString(QString()); }, {}},
        {"valid to emptied", [&] { of("SubValidTo")->setAsString(QString()); }, {}},
        {"valid to set", [&] { of("SubValidTo")->setAsString(QStringLiteral("2031-12-31")); }, {}},
        {"valid from emptied (undated)", [&] { of("SubValidFrom")->setAsString(QString()); }, {}},
        {"valid from set again", [&] { of("SubValidFrom")->setAsString(QStringLiteral("2026-01-01")); }, {}},
    };
    int n = 0;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.fKind);
        e.fEdit();
        const QString name = QStringLiteral("rules%1").arg(++n);
        gSink.fShown.clear();
        ASSERT_TRUE(sub->saveRulesTo(file(name))) << lastText().toStdString();
        std::unique_ptr<TProjectSubsidy> back;
        EXPECT_NO_THROW(back = loadRulesFile(fDir.path(), name));
        ASSERT_TRUE(back);
        if (e.fKept) {
            EXPECT_TRUE(e.fKept(*back));
        }
        // Every text of the country as it was saved.
        for (const char* xml : {"SubValidFrom", "SubValidTo", "SubSourceTitle", "SubNotes"}) {
            TDataObj* again = back->getSubObjWithDefID(country->Definition()->InternalID());
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->getValueWithXML(QLatin1String(xml))->getAsString(), of(xml)->getAsString())
                << xml;
        }
    }

    // Dates no load accepts are not written: the save says why and writes nothing.
    of("SubValidTo")->setAsString(QStringLiteral("2020-01-01"));
    gSink.fShown.clear();
    EXPECT_FALSE(sub->saveRulesTo(file(QStringLiteral("unsound"))));
    EXPECT_TRUE(lastText().contains(QStringLiteral("2020-01-01"))) << lastText().toStdString();
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("unsound")) + kBaseXmlExt));
}

// ---------------------------------------------------------------- pending edits

TEST_F(FileSafetyTest, ARecoveryCopyHoldsTheTextOfAnEditorNotYetLeft) {
    fDesk->window()->show();
    QApplication::setActiveWindow(fDesk->window());
    fDesk->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fDesk->window()));
    fDesk->controller()->navigateTo(kProjectSetID);
    ASSERT_TRUE(proj()->navigateTo(31) || proj()->currPage()->pageID() == 31);
    ASSERT_TRUE(proj()->saveProjectTo(file(QStringLiteral("farm"))));
    ASSERT_FALSE(proj()->hasUnsavedChanges());
    auto* page = dynamic_cast<TDeclaredPage*>(proj()->currPage()->page());
    ASSERT_NE(page, nullptr);
    QLineEdit* retention = page->built()->edit(QStringLiteral("trt_user"));
    ASSERT_NE(retention, nullptr);
    const QString path = QStringLiteral("BiomassIn.trt_user");
    const double stored = findValueByPath(project(), path)->getAsFloat();
    ASSERT_NE(stored, 40);
    retention->setFocus();
    retention->selectAll();
    QTest::keyClicks(retention, QStringLiteral("40"));
    ASSERT_TRUE(retention->hasFocus());
    ASSERT_EQ(findValueByPath(project(), path)->getAsFloat(), stored) << "the field writes only when left";

    // The timer's update: the typed text makes a copy although nothing is stored yet.
    proj()->recovery()->update();
    const QString own = proj()->recovery()->copyFile();
    ASSERT_TRUE(QFile::exists(own));
    const TRecoveryCopy copy = readRecoveryCopy(readAll(own));
    EXPECT_EQ(copy.fPendingPath, path);
    EXPECT_EQ(copy.fPendingText, QStringLiteral("40"));

    // Killed now: the next start restores the project with the typed text in it.
    const QString left = QDir(recoveryDir()).filePath(QStringLiteral("left") + kRecoveryExt);
    ASSERT_TRUE(QFile::copy(own, left));
    retention->setText(QString::number(stored));
    retention->setModified(false);
    fDesk.reset();
    fDesk = std::make_unique<TDesktop>();
    gSink.queueAnswer(idYes);
    ASSERT_TRUE(offerRecovery(*proj()));
    EXPECT_EQ(findValueByPath(project(), path)->getAsFloat(), 40);
    EXPECT_TRUE(proj()->hasUnsavedChanges());

    // An open grid-cell editor is pending text too.
    fDesk->controller()->navigateTo(kProjectSetID);
    ASSERT_TRUE(proj()->navigateTo(31) || proj()->currPage()->pageID() == 31);
    fDesk->window()->show();
    QApplication::setActiveWindow(fDesk->window());
    fDesk->window()->activateWindow();
    QCoreApplication::processEvents();
    auto* biomass = dynamic_cast<TfrmBiomassIn*>(proj()->currPage()->page());
    ASSERT_NE(biomass, nullptr);
    TAbstractDataValue* amount = findValueByPath(project(), kEditPath);
    TExtStringGrid* grid = biomass->grid(1);
    int col = -1, row = -1;
    for (int r = 0; r < grid->rowCount() && col < 0; ++r)
        for (int c = 0; c < grid->colCount(); ++c)
            if (grid->GetObjectEx(c, r) == amount) col = c, row = r;
    ASSERT_GE(col, 0);
    grid->setFocus();
    ASSERT_TRUE(grid->showInplaceEdit(col, row));
    auto* editor = qobject_cast<QLineEdit*>(grid->inplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(QStringLiteral("4321"));
    proj()->recovery()->update();
    const TRecoveryCopy gridCopy = readRecoveryCopy(readAll(proj()->recovery()->copyFile()));
    EXPECT_EQ(gridCopy.fPendingPath, kEditPath);
    EXPECT_EQ(gridCopy.fPendingText, QStringLiteral("4321"));
}
