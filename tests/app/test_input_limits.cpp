// One set of limits for every input: a text is refused everywhere or nowhere, with the same reason,
// whether it is typed into a field or a grid cell, given as a command-line edit or a batch cell, or
// read from a project file; after a refusal the screen shows the value the calculation uses.
#include "app_env.h"

#include "batch.h"
#include "cli.h"
#include "desktop.h"
#include "mainwindow.h"
#include "navigation.h"
#include "page_biomass.h"
#include "page_declared.h"
#include "pagebuilder.h"
#include "project_session.h"

#include "extgrid.h"
#include "project_files.h"
#include "project_schema.h"
#include "value_paths.h"
#include "variants.h"

#include "dmformat.h"
#include "language.h"
#include "shown_text.h"
#include "translate.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace fmx;
using fmx::test::gSink;

namespace {

const QString kAmount = QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i");

class InputLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        switchLanguage(kDefaultLanguage);
        gSink.fShown.clear();
        gSink.fAnswers.clear();
        ASSERT_TRUE(fDir.isValid());
        fDesk = std::make_unique<TDesktop>();
        fDesk->window()->show();
        QApplication::setActiveWindow(fDesk->window());
        fDesk->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fDesk->window()));
        // Stands for a message box that takes the focus while it is open.
        fBox = new QLineEdit(fDesk->window());
    }
    void TearDown() override { fDesk.reset(); }

    TpsProjC* proj() { return fDesk->projectSet(); }
    TProject* project() { return proj()->currProject(); }
    TAbstractDataValue* value(const QString& path) { return findValueByPath(project(), path); }
    QString lastText() const { return gSink.fShown.empty() ? QString() : gSink.fShown.back().fText; }

    // The field of the project pages that shows the value with that XML name.
    QLineEdit* fieldOf(const QString& xml) {
        fDesk->controller()->navigateTo(kProjectSetID);
        for (int id : {31, 32, 33, 34, 35, 37, 521}) {
            if (!proj()->navigateTo(id) && proj()->currPage()->pageID() != id) continue;
            auto* page = dynamic_cast<TDeclaredPage*>(proj()->currPage()->page());
            if (QLineEdit* e = page ? page->built()->edit(xml) : nullptr) return e;
        }
        return nullptr;
    }

    // The biomass page's grid cell showing the value, as grid, column and row.
    struct TCell {
        TExtStringGrid* grid = nullptr;
        int col = -1, row = -1;
    };
    TCell cellOf(TAbstractDataValue* v) {
        fDesk->controller()->navigateTo(kProjectSetID);
        proj()->navigateTo(31);
        auto* page = dynamic_cast<TfrmBiomassIn*>(proj()->currPage()->page());
        if (!page) return {};
        for (int l = 0; l < 2; ++l) {
            TExtStringGrid* g = page->grid(l);
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 0; c < g->colCount(); ++c)
                    if (g->GetObjectEx(c, r) == v) return {g, c, r};
        }
        return {};
    }

    // The project saved to a file whose element xml holds text instead; the reason the load gives.
    QString loadWith(const QString& xml, const QString& text) {
        static int files = 0;
        const QString name = QStringLiteral("edited%1").arg(++files);
        if (!proj()->saveProjectTo(fDir.filePath(name))) return QStringLiteral("(not saved)");
        QFile f(fDir.filePath(name + kBaseXmlExt));
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(not read)");
        QString saved = QString::fromUtf8(f.readAll());
        f.close();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(xml)).match(saved);
        if (!m.hasMatch()) return QStringLiteral("(no element %1)").arg(xml);
        saved.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<%1>%2</%1>").arg(xml, text));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("(not written)");
        f.write(saved.toUtf8());
        f.close();
        gSink.fShown.clear();
        std::unique_ptr<TProject> loaded = fmx::loadProject(fDir.path(), name);
        if (loaded) return QStringLiteral("(loaded)");
        return lastText();
    }

    // A batch row of the project (saved as a file) with the text in the value's column; its message.
    QString batchRow(const QString& path, const QString& text) {
        static int rows = 0;
        const QString name = QStringLiteral("row%1").arg(++rows);
        std::unique_ptr<TProject> copy = copyProjectWithRules(*project());
        copy->saveToFile(fDir.filePath(name), true, sxt_ForFileStorage);
        cli::TBatchHeader header;
        header.names = {QStringLiteral("id"), QStringLiteral("file"), path};
        header.baseDir = fDir.path();
        if (!cli::checkBatchHeader(header).isEmpty()) return QStringLiteral("(bad header)");
        const cli::TBatchRowResult r =
            cli::computeBatchRow(header, {QStringLiteral("farm"), name + kBaseXmlExt, text}, {}, {});
        return r.ok ? QStringLiteral("(ok)") : r.message;
    }

    std::unique_ptr<TDesktop> fDesk;
    QLineEdit* fBox = nullptr;
    QTemporaryDir fDir;
};

TEST_F(InputLimitsTest, EveryInputPathRefusesTheSameTextsWithTheSameReason) {
    const QString point = gUserFormatSettings.decimalSeparator;
    // Inputs that take the text on every path: a field, a command-line edit, a batch cell, a file.
    // The biomass grid's supply (whole tons) stands for the grid cells: a grid holds no value with a
    // maximum.
    const struct {
        const char* fCase;
        const char* fPath;
        QString fText;
        const char* fFileText; // as the file writes it
        const char* fReason;
        bool fInGrid;
    } cases[] = {
        {"a negative amount", "ExploitationIn.financial_aspects_relperscost", QStringLiteral("-5"), "-5",
         "Value -5 is below the minimum 0", true},
        {"a decimal in a whole number", "ExploitationIn.CommissioningYear",
         QStringLiteral("2030") + point + QLatin1Char('5'), "2030.5",
         "too many decimal digits used, max 0 allowed", true},
        {"a value above its maximum", "BiomassIn.trt_user", QStringLiteral("150"), "150",
         "Value 150 is above the maximum 120", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fCase);
        const QString path = QString::fromLatin1(c.fPath);
        const QString reason = QString::fromLatin1(c.fReason);
        TAbstractDataValue* v = value(path);
        const QString before = v->getAsXML();

        QLineEdit* field = fieldOf(v->XMLName());
        ASSERT_TRUE(field) << c.fPath;
        gSink.fShown.clear();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus()) << c.fPath;
        field->selectAll();
        QTest::keyClicks(field, c.fText);
        field->clearFocus();
        EXPECT_TRUE(lastText().contains(reason)) << "field: " << lastText().toStdString();
        EXPECT_EQ(value(path)->getAsXML(), before);
        // The refused text waits in the field. Its message box takes the focus while it is open and
        // gives it back when closed: the cursor is where the user typed, the next key adds to the text.
        ASSERT_TRUE(field->hasFocus());
        fBox->setFocus(Qt::PopupFocusReason);
        QApplication::processEvents();
        field->setFocus(Qt::ActiveWindowFocusReason);
        EXPECT_EQ(field->cursorPosition(), field->text().size());
        QTest::keyClicks(field, QStringLiteral("9"));
        EXPECT_EQ(field->text(), c.fText + QLatin1Char('9'));
        field->setText(value(path)->getAsString());
        field->setModified(false);
        fBox->setFocus();
        QApplication::processEvents();

        const QString set = cli::applyEdits(*project(), {{path, c.fText}});
        EXPECT_TRUE(set.contains(reason)) << "--set: " << set.toStdString();
        EXPECT_EQ(value(path)->getAsXML(), before);

        const QString batch = batchRow(path, QString(c.fText).replace(point, QStringLiteral(".")));
        EXPECT_TRUE(batch.contains(reason)) << "batch: " << batch.toStdString();

        const QString file = loadWith(v->XMLName(), QString::fromLatin1(c.fFileText));
        EXPECT_TRUE(file.contains(reason)) << "project file: " << file.toStdString();

        if (!c.fInGrid) continue;
        const QString text =
            c.fText.startsWith(QLatin1Char('-')) ? c.fText : QStringLiteral("2") + point + QLatin1Char('5');
        TAbstractDataValue* amount = value(kAmount);
        const QString amountBefore = amount->getAsXML();
        const TCell cell = cellOf(amount);
        ASSERT_TRUE(cell.grid);
        gSink.fShown.clear();
        cell.grid->finishEdit(cell.col, cell.row, text);
        EXPECT_TRUE(lastText().contains(reason)) << "grid: " << lastText().toStdString();
        EXPECT_EQ(amount->getAsXML(), amountBefore);
        // The cell shows the value the calculation goes on using, not the refused text.
        EXPECT_EQ(cell.grid->cells(cell.col, cell.row), displayText(amount));
        EXPECT_TRUE(cli::applyEdits(*project(), {{kAmount, text}}).contains(reason));
        EXPECT_TRUE(batchRow(kAmount, QString(text).replace(point, QStringLiteral("."))).contains(reason));
    }
}

TEST_F(InputLimitsTest, AGridCellAfterATextThatIsNoNumberShowsTheStoredValue) {
    TAbstractDataValue* amount = value(kAmount);
    const double before = amount->getAsFloat();
    const TCell cell = cellOf(amount);
    ASSERT_TRUE(cell.grid);
    for (const QString& typed :
         {QStringLiteral("abc"), QStringLiteral("1") + QChar(0x2009) + QStringLiteral("2,5,6")}) {
        gSink.fShown.clear();
        cell.grid->finishEdit(cell.col, cell.row, typed);
        EXPECT_EQ(gSink.fShown.size(), 1u) << typed.toStdString();
        EXPECT_EQ(amount->getAsFloat(), before);
        EXPECT_EQ(cell.grid->cells(cell.col, cell.row), displayText(amount)) << typed.toStdString();
    }
    // A text that is taken shows as the value formats it.
    cell.grid->finishEdit(cell.col, cell.row, QStringLiteral("1234"));
    EXPECT_EQ(amount->getAsFloat(), 1234);
    EXPECT_EQ(cell.grid->cells(cell.col, cell.row), displayText(amount));
}

} // namespace
