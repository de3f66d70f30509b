// The desktop program's catalogue reads the texts from the calls that show them: the literal of every
// translating call or declaration, and nothing else; and no desktop source keeps a list of texts
// beside them, so the catalogue holds no text that no code path shows.
#include "source_texts.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace fmxtest {
namespace {

using fmx::translatedLiteralsOf;

TEST(SourceTextsTest, ReadsTheLiteralOfEveryTranslatingCall) {
    // source -> the texts read from it, in order
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {R"(MsgError(tl(QStringLiteral("No subsidy rules selected")));)", {"No subsidy rules selected"}},
        {"x = tl(QStringLiteral(\"The file \\\"%1\\\" is open\"\n        \" elsewhere.\\n\\nOpen it?\"));",
         {"The file \"%1\" is open elsewhere.\n\nOpen it?"}},
        {R"(edit->setText(tl(declText("n/a")));)", {"n/a"}},
        {R"(v = dmTl(QStringLiteral("a\\b")) + tlc(QStringLiteral("Tab\there"));)", {"a\\b", "Tab\there"}},
        {R"(const QString kMark = tlLater("read-only");)", {"read-only"}},
        {R"(declareText(button, "Add"); declareText(edit, QStringLiteral("Search"), TTextRole::ToolTip);)",
         {"Add", "Search"}},
        {R"(declareTabText(tabs, 0, "Costs"); declareHeaderText(t, Qt::Horizontal, 2, "Value");)",
         {"Costs", "Value"}},
        {"declareText(label,\n            \"First half, \"\n            \"second half\");",
         {"First half, second half"}},
        // Not translated here: names, variables, other functions, empty texts.
        {R"(b->setObjectName(QStringLiteral("btSave")); tl(kHeld); subtl(QStringLiteral("x"));)", {}},
        {R"(declareText(b, caption); title(QStringLiteral("Save")); tl(QStringLiteral(""));)", {}},
    };
    for (const auto& [source, texts] : cases) {
        SCOPED_TRACE(source);
        QStringList expected;
        for (const char* t : texts)
            expected << QString::fromUtf8(t);
        EXPECT_EQ(translatedLiteralsOf(QString::fromUtf8(source)), expected);
    }
}

TEST(SourceTextsTest, NoDesktopSourceKeepsAListOfTexts) {
    // A function that returns or registers literal texts beside the calls that show them would put a
    // text into the catalogue that nothing shows once its call is gone.
    static const QRegularExpression listFunction(
        QStringLiteral(R"re(\nQStringList (\w*Texts)\(\) \{\n(.*?)\n\})re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression registration(QStringLiteral(R"re(registerFreeTexts\(([^;]*)\);)re"));
    QStringList lists;
    int files = 0;
    for (const char* dir : {"/src/pages", "/src/ui", "/src/app"}) {
        QDirIterator it(QStringLiteral(FMX_SOURCE_DIR) + QLatin1String(dir), {QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
            ++files;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = listFunction.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch match = m.next();
                if (match.captured(2).contains(QLatin1Char('"')))
                    lists << QFileInfo(f.fileName()).fileName() + QLatin1Char(' ') + match.captured(1);
            }
            for (auto m = registration.globalMatch(text); m.hasNext();)
                if (m.next().captured(1).contains(QLatin1Char('"')))
                    lists << QFileInfo(f.fileName()).fileName() + QStringLiteral(" registerFreeTexts");
        }
    }
    EXPECT_GT(files, 20);
    EXPECT_TRUE(lists.isEmpty()) << lists.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace fmxtest
