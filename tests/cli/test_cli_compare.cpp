// fermalux-cli compare and report --compare on a project file that holds a variant.
#include "cli_run.h"
#include "workbook_read.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

namespace {

const QString kDefault = QStringLiteral("Default project template");
const QString kElecPrice = QStringLiteral("ExploitationIn.energy_use_relcost_elec");

// "farm.base.xml": the default template with a variant "Dear power" whose electricity costs 0.4
// instead of 0.16, written as the program writes a variant.
class CliCompare : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fTmp.isValid());
        QFile in(QStringLiteral(FMX_SHIPPED_PROGRAM_DIR) + QStringLiteral("/Templates/Projects/") + kDefault +
                 QStringLiteral(".base.xml"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        const qsizetype from = text.indexOf("<ProjectDigester");
        const QByteArray close = "</ProjectDigester>";
        const qsizetype to = text.lastIndexOf(close);
        ASSERT_TRUE(from >= 0 && to > from);
        QByteArray variant = text.mid(from, to + close.size() - from);
        const QByteArray price = "<energy_use_relcost_elec>0.16</energy_use_relcost_elec>";
        ASSERT_EQ(variant.count(price), 1);
        variant.replace(price, "<energy_use_relcost_elec>0.4</energy_use_relcost_elec>");
        text.insert(to, "<Variants>\r\n<Variant name=\"Dear power\" kept=\"2026-03-01T10:00:00Z\">\r\n" +
                            variant + "\r\n</Variant>\r\n</Variants>\r\n");
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    QString file() const { return fTmp.filePath(QStringLiteral("farm.base.xml")); }

    QTemporaryDir fTmp;
};

QJsonArray rowsWithPath(const QJsonObject& t, const char* part, const QString& suffix) {
    QJsonArray found;
    for (const QJsonValue& r : t.value(QLatin1String(part)).toArray())
        if (r.toObject().value(QStringLiteral("path")).toString().endsWith(suffix)) found.append(r);
    return found;
}

TEST_F(CliCompare, JsonHoldsTheVariantAndTheProjectWithOnlyTheDifferingInput) {
    const TRun r =
        runCli({QStringLiteral("compare"), file(), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(r.fExit, 0) << r.fErr.toStdString();
    const QJsonObject t = QJsonDocument::fromJson(r.fOut.toUtf8()).object();
    const QJsonArray columns = t.value(QStringLiteral("columns")).toArray();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Dear power"));
    EXPECT_EQ(columns[0].toObject().value(QStringLiteral("source")).toString(), QStringLiteral("variant"));
    EXPECT_EQ(columns[1].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("farm"));
    EXPECT_EQ(columns[1].toObject().value(QStringLiteral("source")).toString(), QStringLiteral("file"));

    const QJsonArray inputs = t.value(QStringLiteral("inputs")).toArray();
    ASSERT_EQ(inputs.size(), 1) << r.fOut.toStdString();
    const QJsonObject price = inputs[0].toObject();
    EXPECT_EQ(price.value(QStringLiteral("path")).toString(), kElecPrice);
    EXPECT_EQ(price.value(QStringLiteral("page_id")).toInt(), 35);
    EXPECT_EQ(price.value(QStringLiteral("values")).toArray(), (QJsonArray{0.4, 0.16}));

    // Dearer power: higher costs and a lower net present value in every case; the farm is best.
    const QJsonArray npv = rowsWithPath(t, "results", QStringLiteral(".finance_npv"));
    ASSERT_EQ(npv.size(), 4);
    for (const QJsonValue& row : npv) {
        const QJsonArray values = row.toObject().value(QStringLiteral("values")).toArray();
        EXPECT_LT(values[0].toDouble(), values[1].toDouble());
        EXPECT_EQ(row.toObject().value(QStringLiteral("best")).toArray(), QJsonArray{1});
    }
}

TEST_F(CliCompare, EditsChangeTheNamedProjectsButNotTheKeptVariants) {
    const TRun r =
        runCli({QStringLiteral("compare"), file(), kDefault, QStringLiteral("--set"),
                kElecPrice + QStringLiteral("=0.3"), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(r.fExit, 0) << r.fErr.toStdString();
    const QStringList lines = r.fOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0],
              QStringLiteral("kind,case,page,path,caption,unit,farm: Dear power,farm,%1,best").arg(kDefault));
    QStringList inputs;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("input,"))) inputs << l;
    ASSERT_EQ(inputs.size(), 1) << r.fOut.toStdString();
    EXPECT_TRUE(inputs[0].startsWith(QStringLiteral("input,,Costs,") + kElecPrice))
        << inputs[0].toStdString();
    EXPECT_TRUE(inputs[0].endsWith(QLatin1String(",0.4,0.3,0.3,"))) << inputs[0].toStdString();
}

TEST_F(CliCompare, TextIsTheDefaultAndMarksTheBest) {
    const TRun r = runCli({QStringLiteral("compare"), file()});
    ASSERT_EQ(r.fExit, 0) << r.fErr.toStdString();
    EXPECT_TRUE(r.fOut.contains(QLatin1String("Dear power")));
    EXPECT_TRUE(r.fOut.contains(QLatin1String("Inputs that differ")));
    EXPECT_TRUE(r.fOut.contains(QLatin1String(" *\n"))) << r.fOut.toStdString();
}

// export writes the table compare prints as a sheet: each row with its caption and unit, numbers as
// numbers (a payback time that never comes in words), a column without a value empty, the best cells
// of each result row in bold on green.
TEST_F(CliCompare, ExportWritesTheComparisonSheet) {
    const QString xlsx = fTmp.filePath(QStringLiteral("farm.xlsx"));
    const TRun e = runCli({QStringLiteral("export"), QStringLiteral("--file"), file(),
                           QStringLiteral("--xlsx"), xlsx, QStringLiteral("--compare"), kDefault});
    ASSERT_EQ(e.fExit, 0) << e.fErr.toStdString();
    const TRun c = runCli(
        {QStringLiteral("compare"), file(), kDefault, QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(c.fExit, 0) << c.fErr.toStdString();
    const QJsonObject t = QJsonDocument::fromJson(c.fOut.toUtf8()).object();
    const QJsonObject sheet = readWorkbook(xlsx)[QStringLiteral("Comparison")].toObject();
    const QJsonObject cells = sheet[QStringLiteral("cells")].toObject();
    const QJsonObject marked = sheet[QStringLiteral("marked")].toObject();
    EXPECT_EQ(sheet[QStringLiteral("frozen")].toString(), QStringLiteral("D3"));
    const QStringList names{QStringLiteral("Dear power"), QStringLiteral("farm"), kDefault};
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(cells[cellName(col + 3, 0)].toString(), names[col]);
    EXPECT_FALSE(cells.contains(cellName(6, 0)));
    EXPECT_EQ(cells[cellName(3, 1)].toString(), QStringLiteral("variant"));

    // The sheet's rows that hold values, in order, against the rows of compare's JSON.
    std::vector<int> valueRows;
    for (int row = 2; row < 400; ++row)
        for (int col = 3; col < 6; ++col)
            if (cells.contains(cellName(col, row))) {
                valueRows.push_back(row);
                break;
            }
    QJsonArray rows = t[QStringLiteral("inputs")].toArray();
    for (const QJsonValue& r : t[QStringLiteral("results")].toArray())
        rows.append(r);
    ASSERT_EQ(valueRows.size(), static_cast<size_t>(rows.size()));
    int best = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows[i].toObject();
        const int row = valueRows[static_cast<size_t>(i)];
        const std::string where = r[QStringLiteral("path")].toString().toStdString();
        EXPECT_EQ(cells[cellName(0, row)].toString(), r[QStringLiteral("caption")].toString()) << where;
        EXPECT_EQ(cells[cellName(1, row)].toString(), r[QStringLiteral("unit")].toString()) << where;
        const QJsonArray values = r[QStringLiteral("values")].toArray();
        QJsonArray bestOf = r[QStringLiteral("best")].toArray();
        for (int col = 0; col < 3; ++col) {
            const QJsonValue cell = cells[cellName(col + 3, row)];
            const QJsonValue v = values[col];
            if (v.isNull())
                EXPECT_TRUE(cell.isUndefined()) << where;
            else if (QString::fromStdString(where).contains(QLatin1String("payback")) &&
                     v.toDouble() >= 999.9)
                EXPECT_EQ(cell.toString(), QStringLiteral("never")) << where;
            else if (v.isDouble())
                EXPECT_NEAR(cell.toDouble(), v.toDouble(), 1e-9 * std::max(1.0, std::fabs(v.toDouble())))
                    << where << " column " << col;
            else
                EXPECT_EQ(cell.toString(), v.toString()) << where;
            EXPECT_EQ(marked.contains(cellName(col + 3, row)), bestOf.contains(col))
                << where << " column " << col;
        }
        best += static_cast<int>(bestOf.size());
    }
    EXPECT_GT(best, 0);
    EXPECT_EQ(marked.size(), best);

    // A project with variants has the sheet without --compare; the variant and the project alone.
    const TRun own =
        runCli({QStringLiteral("export"), QStringLiteral("--file"), file(), QStringLiteral("--xlsx"), xlsx});
    ASSERT_EQ(own.fExit, 0) << own.fErr.toStdString();
    const QJsonObject ownCells =
        readWorkbook(xlsx)[QStringLiteral("Comparison")][QStringLiteral("cells")].toObject();
    EXPECT_EQ(ownCells[cellName(3, 0)].toString(), names[0]);
    EXPECT_EQ(ownCells[cellName(4, 0)].toString(), names[1]);
    EXPECT_FALSE(ownCells.contains(cellName(5, 0)));
}

TEST_F(CliCompare, BadInputGetsItsMessageAndExitOne) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("compare")}, "needs at least one project file or template"},
        {{QStringLiteral("compare"), QStringLiteral("No such template")}, "Unknown project template"},
        {{QStringLiteral("compare"), QStringLiteral("missing.base.xml")}, "does not exist"},
        {{QStringLiteral("compare"), kDefault, QStringLiteral("--format"), QStringLiteral("xml")}, "or text"},
        {{QStringLiteral("calc"), QStringLiteral("--format"), QStringLiteral("text")}, "json or csv"},
        {{QStringLiteral("calc"), QStringLiteral("--compare")}, "--compare belongs to report"},
        {{QStringLiteral("export"), QStringLiteral("--xlsx"), QStringLiteral("farm.xlsx"),
          QStringLiteral("--compare"), QStringLiteral("No such template")},
         "Unknown project template"},
        {{QStringLiteral("export"), QStringLiteral("--xlsx"), QStringLiteral("farm.xlsx"), kDefault},
         "unknown option"},
        {{QStringLiteral("compare"), kDefault, QStringLiteral("--set"), kElecPrice + QStringLiteral("=abc")},
         "not a valid number"},
    };
    for (const auto& c : cases) {
        const TRun r = runCli(c.args);
        EXPECT_EQ(r.fExit, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.fErr.contains(QString::fromUtf8(c.message))) << r.fErr.toStdString();
        EXPECT_TRUE(r.fOut.isEmpty()) << r.fOut.toStdString();
    }
}

TEST_F(CliCompare, TheReportHoldsTheComparisonOnlyWhenAskedFor) {
    const QString with = fTmp.filePath(QStringLiteral("with"));
    const QString without = fTmp.filePath(QStringLiteral("without"));
    const TRun a = runCli({QStringLiteral("report"), QStringLiteral("--file"), file(),
                           QStringLiteral("--compare"), kDefault, QStringLiteral("--out"), with});
    const TRun b = runCli(
        {QStringLiteral("report"), QStringLiteral("--file"), file(), QStringLiteral("--out"), without});
    ASSERT_EQ(a.fExit, 0) << a.fErr.toStdString();
    ASSERT_EQ(b.fExit, 0) << b.fErr.toStdString();
    const auto html = [](const QString& dir) {
        QFile f(dir + QStringLiteral("/report.html"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString withText = html(with);
    EXPECT_TRUE(withText.contains(QLatin1String("Inputs that differ")));
    EXPECT_TRUE(withText.contains(QLatin1String("Dear power")));
    EXPECT_TRUE(withText.contains(QStringLiteral(">") + kDefault + QStringLiteral("<")))
        << "the other project's column";
    const QString withoutText = html(without);
    EXPECT_FALSE(withoutText.isEmpty());
    EXPECT_FALSE(withoutText.contains(QLatin1String("Inputs that differ")));
}

} // namespace
