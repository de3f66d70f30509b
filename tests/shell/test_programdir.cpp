#include "programdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fmx;

namespace {

// An installed tree (bin/ beside share/fermalux/) and a build tree (bin/ holding the data itself).
TEST(ProgramDir, InstalledTreeUsesShareFolderElseTheExecutablesFolder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir root(temp.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("usr/share/fermalux")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("build/bin")));
    // share/fermalux as a plain file is not an installation.
    ASSERT_TRUE(root.mkpath(QStringLiteral("odd/bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("odd/share")));
    QFile file(root.filePath(QStringLiteral("odd/share/fermalux")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const struct {
        const char* exeDir;
        const char* expected;
    } cases[] = {
        {"usr/bin", "usr/share/fermalux/"},
        {"usr/bin/", "usr/share/fermalux/"},
        {"build/bin", "build/bin/"},
        {"build/bin/", "build/bin/"},
        {"odd/bin", "odd/bin/"},
    };
    for (const auto& c : cases) {
        const QString exeDir = temp.path() + QLatin1Char('/') + QString::fromUtf8(c.exeDir);
        EXPECT_EQ(findProgramDir(exeDir), temp.path() + QLatin1Char('/') + QString::fromUtf8(c.expected))
            << c.exeDir;
    }
}

} // namespace
