// Test entry point of the desktop program: a QApplication on the offscreen platform, settings in a
// private folder, the program started once (the data model and the installation data of the build
// tree) with LANG:1043, boxes recorded, assertions and stops thrown.
#include "app_env.h"

#include "app_start.h"

#include "fmx_assert.h"
#include "language.h"
#include "messages.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fmx::test {

TRecordingMessageSink gSink;
int gStartLanguage = 0;
QString gDataDir;

} // namespace fmx::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // FMX_TEST_HOME: a folder of the caller's instead (a child process of a test).
    QTemporaryDir temporaryHome;
    const QString fixedHome = qEnvironmentVariable("FMX_TEST_HOME");
    const QDir home(fixedHome.isEmpty() ? temporaryHome.path() : fixedHome);
    QDir().mkpath(home.path());
    // Settings (the stored language, the window state) go to a private folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    fmx::setAssertHandler(&fmx::throwingAssertHandler);
    fmx::setHaltHandler(&fmx::throwingHaltHandler);
    fmx::setMessageSink(&fmx::test::gSink);

    fmx::test::gDataDir = home.filePath(QStringLiteral("data"));
    QDir().mkpath(fmx::test::gDataDir);
    fmx::TAppStartOptions options;
    options.fArguments = {QStringLiteral("LANG:1043"), QStringLiteral("USEDIR:") + fmx::test::gDataDir};
    options.fProgramDir = QStringLiteral(FMX_TEST_PROGRAM_DIR);
    options.fStartLogWriter = false;
    fmx::TDirBases bases;
    bases.fUserData = home.filePath(QStringLiteral("user"));
    bases.fDocuments = home.filePath(QStringLiteral("documents"));
    bases.fTemp = home.filePath(QStringLiteral("temp"));
    for (const QString& d : {bases.fUserData, bases.fDocuments, bases.fTemp})
        QDir().mkpath(d);
    options.fDirBases = bases;
    fmx::startApplication(options);
    fmx::test::gStartLanguage = fmx::currentLanguage();
    // A child process of a test runs its part instead of the tests.
    const QString childProject = qEnvironmentVariable("FMX_TEST_CHILD_PROJECT");
    const QString childHold = qEnvironmentVariable("FMX_TEST_CHILD_HOLD");
    const int result = !childProject.isEmpty() ? fmx::test::editAndWaitToBeKilled(childProject)
                       : !childHold.isEmpty()  ? fmx::test::holdAndWaitToBeKilled(childHold)
                                               : RUN_ALL_TESTS();
    fmx::setMessageSink(nullptr);
    fmx::stopApplication();
    return result;
}
