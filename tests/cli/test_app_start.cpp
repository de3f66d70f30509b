// The program's start-up on the shipped installation data, in this process: what it hands the data
// model (identity, long name, clock) and what the files it saves then carry.
#include "app_start.h"
#include "project.h"
#include "project_files.h"

#include "dataobj.h"
#include "dmdata.h"
#include "dmhooks.h"
#include "globaldata.h"
#include "log.h"
#include "messages.h"
#include "scopedhook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace fmx {
namespace {

class AppStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fTmp.isValid());
        for (const char* dir : {"userdata", "docs", "tmp", "settings"})
            ASSERT_TRUE(QDir(fTmp.path()).mkpath(QString::fromLatin1(dir)));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           fTmp.filePath(QStringLiteral("settings")));
        fOldHalt = setHaltHandler(&throwingHaltHandler);
    }
    void TearDown() override {
        stopApplication();
        resetStartUp();
        setHaltHandler(fOldHalt);
    }
    void start(const QStringList& arguments) {
        TAppStartOptions o;
        o.fArguments = arguments;
        o.fProgramDir = QStringLiteral(FMX_SHIPPED_PROGRAM_DIR "/");
        o.fDirBases = TDirBases{fTmp.filePath(QStringLiteral("userdata")),
                                fTmp.filePath(QStringLiteral("docs")), fTmp.filePath(QStringLiteral("tmp"))};
        o.fStartLogWriter = false;
        o.fUserLocale = QLocale::c();
        startApplication(o);
        ASSERT_TRUE(fSink.fShown.empty()) << fSink.fShown.front().fText.toStdString();
    }

    QTemporaryDir fTmp;
    TRecordingMessageSink fSink;
    // The recording sink for the test's life; the previous one comes back after it.
    TScopedHook<TMessageSink*> fSinkHook{setMessageSink, &fSink};
    THaltHandler fOldHalt = nullptr;
};

TEST_F(AppStart, TheDataModelGetsTheProgramsVersionLongNameAndClock) {
    start({QStringLiteral("USEVIRTUALDATE:2001-02-03 10:00")});

    EXPECT_TRUE(pendingLogText().contains(QStringLiteral("_dmData init - prog Fermalux versie 1.4\r\n")));
    EXPECT_TRUE(
        pendingLogText().contains(QStringLiteral("Program param \"USEVIRTUALDATE:2001-02-03 10:00\"")));

    // The long name value, declared with the program's field size.
    ASSERT_GT(valNaamLang, 0);
    const TDataValueDef* naam = dmData->FindValueDefWithID(valNaamLang);
    EXPECT_EQ(naam->XMLName(), QStringLiteral("Naam"));
    EXPECT_EQ(naam->DBFieldSize(), 90);

    // New dates and empty dates read from files come from the program's clock: the virtual date.
    const double day = QDate(1899, 12, 30).daysTo(QDate(2001, 2, 3));
    const double now = dmNow();
    EXPECT_GE(now, day + 10.0 / 24);
    EXPECT_LT(now, day + 1);

    // A saved project names the version of the program that saved it.
    std::unique_ptr<TProject> p = loadAndCalcStartProject(2057);
    ASSERT_TRUE(p);
    const QString file = fTmp.filePath(QStringLiteral("farm"));
    p->saveToFile(file, true, sxt_ForFileStorage);
    QFile saved(file + QStringLiteral(".base.xml"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("<ProgVersion>1400</ProgVersion>"));
}

} // namespace
} // namespace fmx
