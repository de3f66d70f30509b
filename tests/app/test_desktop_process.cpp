// The program as a process: the unattended picture run, a missing template folder, and a saved
// project read back by the command-line tool.
#include "app_env.h"

#include "desktop.h"
#include "project_session.h"

#include "cli.h"
#include "value_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace fmx;

namespace {

const QString kProgramDir = QStringLiteral(FMX_TEST_PROGRAM_DIR);

struct TRun {
    int fExitCode = -1;
    QString fOut;
    QString fErr;
};

TRun run(const QString& program, const QStringList& args, const QString& home,
         const std::vector<std::pair<QString, QString>>& extraEnv = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extraEnv)
        env.insert(name, value);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(180000)) << program.toStdString();
    TRun r;
    r.fExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.fOut = QString::fromUtf8(p.readAllStandardOutput());
    r.fErr = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(DesktopProcess, PicturesOfTheListedPagesAndTheReport) {
    QTemporaryDir home;
    const QString shots = home.filePath(QStringLiteral("shots"));
    const TRun r =
        run(kProgramDir + QStringLiteral("fermalux"),
            {QStringLiteral("SCREENSHOTS:") + shots, QStringLiteral("PAGES:11,1001")}, home.path());
    ASSERT_EQ(r.fExitCode, 0) << r.fErr.toStdString();
    const QStringList files = QDir(shots).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("1001.png"), QStringLiteral("11.png"),
                                  QStringLiteral("report.png")}));
    const QImage page(QDir(shots).filePath(QStringLiteral("11.png")));
    EXPECT_EQ(page.size(), QSize(1280, 800));
}

// A farmer's 1366 x 768 screen at 125 %, a laptop at 150 % and a 4K screen at 200 %: every page is
// pictured and none cuts a text or lays one control over another.
TEST(DesktopProcess, NoPageCutsATextAtLargerScales) {
    struct Case {
        const char* variable;
        const char* value;
        const char* size;
    };
    for (const Case& c :
         {Case{"QT_SCALE_FACTOR", "1.25", "1093x614"}, Case{"QT_SCALE_FACTOR", "1.5", "1280x720"},
          Case{"QT_SCALE_FACTOR", "2", "1280x800"}, Case{"QT_FONT_DPI", "120", "1280x800"}}) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        QTemporaryDir home;
        const QString shots = home.filePath(QStringLiteral("shots"));
        const TRun r =
            run(kProgramDir + QStringLiteral("fermalux"),
                {QStringLiteral("SCREENSHOTS:") + shots, QStringLiteral("SIZE:") + QLatin1String(c.size)},
                home.path(), {{QLatin1String(c.variable), QLatin1String(c.value)}});
        ASSERT_EQ(r.fExitCode, 0) << r.fErr.toStdString();
        EXPECT_FALSE(r.fErr.contains(QLatin1String("cut text"))) << r.fErr.toStdString();
        EXPECT_TRUE(QFile::exists(QDir(shots).filePath(QStringLiteral("31.png"))));
    }
}

TEST(DesktopProcess, MissingSubsidyFolderStopsWithItsMessage) {
    QTemporaryDir home;
    // A program folder of its own: the program and its data without "Templates/Subsidy".
    const QString bin = home.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::copy(kProgramDir + QStringLiteral("fermalux"), bin + QStringLiteral("/fermalux")));
    QFile::setPermissions(bin + QStringLiteral("/fermalux"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDirIterator it(kProgramDir + QStringLiteral("Templates"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(kProgramDir).relativeFilePath(source);
        if (relative.startsWith(QLatin1String("Templates/Subsidy"))) continue;
        QDir().mkpath(QFileInfo(bin + QLatin1Char('/') + relative).absolutePath());
        ASSERT_TRUE(QFile::copy(source, bin + QLatin1Char('/') + relative));
    }
    QFile::copy(kProgramDir + QStringLiteral("global.base.xml"), bin + QStringLiteral("/global.base.xml"));
    const TRun r =
        run(bin + QStringLiteral("/fermalux"),
            {QStringLiteral("SCREENSHOTS:") + home.filePath(QStringLiteral("shots"))}, home.path());
    EXPECT_EQ(r.fExitCode, 1);
    EXPECT_TRUE(r.fErr.contains(QStringLiteral("The subsidy files directory does not exist.")))
        << r.fErr.toStdString();
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("shots"))).exists());
}

TEST(DesktopProcess, ASecondInstanceOfATitleHandsOverAndExits) {
    QTemporaryDir home;
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), home.path());
    first.setProcessEnvironment(env);
    first.start(kProgramDir + QStringLiteral("fermalux"), {QStringLiteral("APPLTITLE:Farm test")});
    ASSERT_TRUE(first.waitForStarted());
    // The first instance listens under its title once start-up has passed the instance check.
    bool up = false;
    for (int i = 0; i < 600 && !up && first.state() == QProcess::Running; ++i) {
        QLocalSocket probe;
        probe.connectToServer(QStringLiteral("fermalux-KORA_Farm_test"));
        up = probe.waitForConnected(100);
        if (!up) QThread::msleep(100);
    }
    ASSERT_TRUE(up) << "the first instance did not start";
    const QString shots = home.filePath(QStringLiteral("shots"));
    const TRun second =
        run(kProgramDir + QStringLiteral("fermalux"),
            {QStringLiteral("APPLTITLE:Farm test"), QStringLiteral("SCREENSHOTS:") + shots}, home.path());
    EXPECT_EQ(second.fExitCode, 0) << second.fErr.toStdString();
    EXPECT_FALSE(QDir(shots).exists()); // it handed over instead of running
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

TEST(DesktopProcess, SavedProjectCalculatesTheSameInTheCommandLineTool) {
    QTemporaryDir home;
    TDesktop desk;
    TProject* project = desk.projectSet()->currProject();
    const QString path = QStringLiteral("BiomassIn.SubstrateManureList[1].Nanimal");
    setValueText(findValueByPath(project, path), QStringLiteral("150"), path);
    ASSERT_TRUE(desk.projectSet()->saveProjectTo(home.filePath(QStringLiteral("farm"))));
    const TRun r =
        run(kProgramDir + QStringLiteral("fermalux-cli"),
            {QStringLiteral("calc"), QStringLiteral("--file"), home.filePath(QStringLiteral("farm.base.xml")),
             QStringLiteral("--format"), QStringLiteral("csv")},
            home.path());
    ASSERT_EQ(r.fExitCode, 0) << r.fErr.toStdString();
    // Every output but the counter of calculations (DummyCalc) is the same.
    const auto withoutCounter = [](const QString& csv) {
        QStringList lines = csv.split(QLatin1Char('\n'));
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("FinanceOut.DummyCalc,")); });
        return lines;
    };
    EXPECT_EQ(withoutCounter(r.fOut), withoutCounter(cli::outputsAsCsv(*project)));
}

} // namespace
