// fermalux-cli export --xlsx: the workbook is read back (python3's zipfile over its XML) and its
// numbers are compared with what calc and risk print for the same project.
#include "cli_run.h"
#include "workbook_read.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

const QStringList kProject{QStringLiteral("--template"), QStringLiteral("UK project template"),
                           QStringLiteral("--set"), QStringLiteral("EnergyIn.CFchp_extra=35")};

const char* const kCases[] = {"finance_chp", "finance_chp_heat", "finance_biomethane",
                              "finance_biomethane_ext_heat"};
const char* const kInvestmentSuffix[] = {"_CHP", "_CHP_Heat", "_Biomethane", "_Biomethane_ext_heat"};

// The first row (from 0) whose first cell reads caption, or -1.
int rowOf(const QJsonObject& cells, const QString& caption) {
    int row = -1;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.key().startsWith(QLatin1Char('A')) && it.value().toString() == caption) {
            const int r = it.key().mid(1).toInt() - 1;
            if (row < 0 || r < row) row = r;
        }
    return row;
}

// Written through a decimal text of 15 or more significant digits.
void expectSameNumber(const QJsonValue& cell, double expected, const std::string& where) {
    ASSERT_TRUE(cell.isDouble()) << where << " is no number";
    EXPECT_NEAR(cell.toDouble(), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << where;
}

QJsonObject runJson(const QStringList& args) {
    const TRun run = runCli(args);
    EXPECT_EQ(run.fExit, 0) << run.fErr.toStdString();
    return QJsonDocument::fromJson(run.fOut.toUtf8()).object();
}

TEST(CliExport, TheWorkbookHoldsTheProjectsFiguresAsNumbers) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("farm.xlsx"));
    const TRun run = runCli(QStringList{QStringLiteral("export"), QStringLiteral("--xlsx"), xlsx} + kProject);
    ASSERT_EQ(run.fExit, 0) << run.fErr.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("farm.xlsx")})
        << "no temporary file is left";
    const QJsonObject calc = runJson(QStringList{QStringLiteral("calc")} + kProject);
    const QJsonObject book = readWorkbook(xlsx);
    ASSERT_EQ(book.keys().join(QLatin1Char('|')).toStdString(),
              "Biomethane|Biomethane with heat supplier|Climate balance|Electricity|Electricity with "
              "heat delivery|Investment|Quick "
              "results");
    for (const QString& name : book.keys())
        EXPECT_EQ(book[name][QStringLiteral("frozen")].toString(), QStringLiteral("B2"))
            << name.toStdString();

    // The investment overview: every item of every case.
    const QJsonObject installation = calc[QStringLiteral("InstallationOut")].toObject();
    const QJsonObject investment = book[QStringLiteral("Investment")][QStringLiteral("cells")].toObject();
    const int totalRow = rowOf(investment, QStringLiteral("Total"));
    ASSERT_EQ(totalRow, 22);
    // The user's own item without a description reads under its caption, not its stored name.
    EXPECT_GT(rowOf(investment, QStringLiteral("Extra investment")), 0);
    EXPECT_LT(rowOf(investment, QStringLiteral("INVuser_amount")), 0);
    for (int c = 0; c < 4; ++c) {
        const QString xml = QStringLiteral("Total") + QLatin1String(kInvestmentSuffix[c]);
        expectSameNumber(investment[cellName(c + 1, totalRow)], installation[xml].toDouble(),
                         xml.toStdString());
        expectSameNumber(
            investment[cellName(c + 1, 1)],
            installation[QStringLiteral("Digester") + QLatin1String(kInvestmentSuffix[c])].toDouble(),
            "Digester");
    }

    // The yearly projection of each case, every year of the cumulative cash flow.
    const QJsonObject finance = calc[QStringLiteral("FinanceOut")].toObject();
    const char* const sheets[] = {"Electricity", "Electricity with heat delivery", "Biomethane",
                                  "Biomethane with heat supplier"};
    for (int c = 0; c < 4; ++c) {
        const QJsonObject cells = book[QLatin1String(sheets[c])][QStringLiteral("cells")].toObject();
        const QJsonArray years =
            finance[QLatin1String(kCases[c])][QStringLiteral("FinanceYearList")].toArray();
        ASSERT_GT(years.size(), 10);
        EXPECT_EQ(cells[cellName(1, 0)].toString(), QStringLiteral("Year -0.5"));
        EXPECT_EQ(cells[cellName(years.size(), 0)].toString(),
                  QStringLiteral("Year %1").arg(years.size() - 2));
        EXPECT_FALSE(cells.contains(cellName(years.size() + 1, 0)));
        for (const char* caption : {"- Cumulative cashflow excl amortisation", "- Total revenues", "- Tax"}) {
            const int row = rowOf(cells, QLatin1String(caption));
            ASSERT_GT(row, 0) << caption;
            for (int k = 0; k < years.size(); ++k) {
                const QString key = caption == std::string_view("- Tax") ? QStringLiteral("pro_res_tax")
                                    : caption == std::string_view("- Total revenues")
                                        ? QStringLiteral("pro_rev_total")
                                        : QStringLiteral("cas_res_cumulative_cashflow_excl");
                expectSameNumber(cells[cellName(k + 1, row)], years[k].toObject()[key].toDouble(),
                                 std::string(sheets[c]) + " " + caption + " year " + std::to_string(k));
            }
        }
    }

    // The quick results end with the financial figures of each case.
    const QJsonObject quick = book[QStringLiteral("Quick results")][QStringLiteral("cells")].toObject();
    const QJsonObject exploitation = calc[QStringLiteral("ExploitationOut")].toObject();
    const int npvRow = rowOf(quick, QStringLiteral("Net present value (€)"));
    const int revenuesRow = rowOf(quick, QStringLiteral("Total (€/year)"));
    ASSERT_GT(npvRow, 0);
    ASSERT_GT(revenuesRow, 0);
    const char* const exploitSuffix[] = {"_chp", "_chp_heat", "_biomethane", "_b_ext_heat"};
    for (int c = 0; c < 4; ++c) {
        expectSameNumber(quick[cellName(c + 1, npvRow)],
                         finance[QLatin1String(kCases[c])][QStringLiteral("finance_npv")].toDouble(), "NPV");
        expectSameNumber(
            quick[cellName(c + 1, revenuesRow)],
            exploitation[QStringLiteral("in_total") + QLatin1String(exploitSuffix[c])].toDouble(),
            "revenues");
    }
    // The cost total names what it holds: the costs listed under it and the yearly depreciation.
    const int costsRow = rowOf(quick, QStringLiteral("Costs"));
    const int costTotalRow = rowOf(quick, QStringLiteral("Total, with the depreciation (€/year)"));
    const int depreciationRow = rowOf(quick, QStringLiteral("Average yearly depreciation (€/year)"));
    ASSERT_GT(costsRow, 0);
    ASSERT_GT(costTotalRow, costsRow + 5);
    ASSERT_GT(depreciationRow, 0);
    for (int c = 0; c < 4; ++c) {
        double sum = quick[cellName(c + 1, depreciationRow)].toDouble();
        for (int row = costsRow + 1; row < costTotalRow; ++row)
            sum += quick[cellName(c + 1, row)].toDouble();
        EXPECT_NEAR(sum, quick[cellName(c + 1, costTotalRow)].toDouble(), 1e-6 * std::fabs(sum))
            << "case " << c;
    }
    // Every amount names its unit: paid once, or each year (a bare yearly amount reads as paid once).
    EXPECT_EQ(quick[cellName(0, 0)].toString(), QStringLiteral("Quick results"));
    const std::pair<const char*, const char*> units[] = {
        {"Investment", "€"},
        {"Sales of electricity", "€/year"},
        {"Subsidy on biomethane", "€/year"},
        {"Cost of biomass", "€/year"},
        {"Maintenance", "€/year"},
        {"Yearly profit", "€/year"},
        {"Starting point of loan", "€"},
    };
    for (const auto& [caption, unit] : units)
        EXPECT_GT(
            rowOf(quick, QStringLiteral("%1 (%2)").arg(QString::fromUtf8(caption), QString::fromUtf8(unit))),
            0)
            << caption;
    const QJsonObject climate = book[QStringLiteral("Climate balance")][QStringLiteral("cells")].toObject();
    EXPECT_GT(rowOf(climate, QStringLiteral("Carbon revenue (€/year)")), 0);
    // A revenue a case does not have stays empty: heat delivery is the second case's alone.
    const int heatRow = rowOf(quick, QStringLiteral("Selling heat (€/year)"));
    ASSERT_GT(heatRow, 0);
    EXPECT_TRUE(quick.contains(cellName(2, heatRow)));
    for (int col : {1, 3, 4})
        EXPECT_FALSE(quick.contains(cellName(col, heatRow)));
}

// A case that never pays back reads "never" where the payback time stands, and has no rate of return:
// not the stored 999.9 years and 0 %.
TEST(CliExport, APlantThatNeverPaysBackReadsNeverAndHasNoRate) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("loses.xlsx"));
    const TRun run =
        runCli(QStringList{QStringLiteral("export"), QStringLiteral("--xlsx"), xlsx} + kProject +
               QStringList{QStringLiteral("--set"),
                           QStringLiteral("ExploitationIn.financial_aspects_costuser_amount=5000000")});
    ASSERT_EQ(run.fExit, 0) << run.fErr.toStdString();
    const QJsonObject quick =
        readWorkbook(xlsx)[QStringLiteral("Quick results")][QStringLiteral("cells")].toObject();
    const int paybackRow =
        rowOf(quick, QStringLiteral("Simple payback time (on the yearly cash surplus) (year)"));
    const int irrRow = rowOf(quick, QStringLiteral("Internal rate of return (%)"));
    ASSERT_GT(paybackRow, 0);
    ASSERT_GT(irrRow, 0);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(quick[cellName(c + 1, paybackRow)].toString(), QStringLiteral("never")) << "case " << c;
        EXPECT_FALSE(quick.contains(cellName(c + 1, irrRow))) << "case " << c;
    }
}

TEST(CliExport, WithRiskTheRiskFiguresAreThoseOfTheAnalysis) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("risk.xlsx"));
    const QStringList riskOptions{QStringLiteral("--runs"), QStringLiteral("60"), QStringLiteral("--seed"),
                                  QStringLiteral("4")};
    const TRun run = runCli(
        QStringList{QStringLiteral("export"), QStringLiteral("--xlsx"), xlsx, QStringLiteral("--risk")} +
        kProject + riskOptions);
    ASSERT_EQ(run.fExit, 0) << run.fErr.toStdString();
    const QJsonObject risk = runJson(QStringList{QStringLiteral("risk")} + kProject + riskOptions);
    const QJsonObject cells = readWorkbook(xlsx)[QStringLiteral("Risk")][QStringLiteral("cells")].toObject();
    // The amounts are in the money unit the other sheets name.
    EXPECT_EQ(cells[cellName(0, 0)].toString(), QStringLiteral("Risk (€)"));
    const char* const cases[] = {"chp", "chp_heat", "biomethane", "biomethane_ext_heat"};
    const std::pair<const char*, const char*> rows[] = {
        {"Net present value P10", "npv_p10"},
        {"Net present value P50", "npv_p50"},
        {"Net present value P90", "npv_p90"},
        {"Chance of a positive net present value", "probability_npv_positive"}};
    for (const auto& [caption, key] : rows) {
        const int row = rowOf(cells, QLatin1String(caption));
        ASSERT_GT(row, 0) << caption;
        for (int c = 0; c < 4; ++c)
            expectSameNumber(
                cells[cellName(c + 1, row)],
                risk[QStringLiteral("cases")][QLatin1String(cases[c])][QLatin1String(key)].toDouble(),
                std::string(caption) + " " + cases[c]);
    }
}

TEST(CliExport, BadInputIsRefusedAndAnExistingFileStays) {
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.xlsx"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier work");
    }
    // A folder in the way of the file: the workbook cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {QStringList{QStringLiteral("export")} + kProject, "export needs --xlsx FILE"},
        {QStringList{QStringLiteral("export"), QStringLiteral("--xlsx"),
                     dir.filePath(QStringLiteral("farm.csv"))} +
             kProject,
         "--xlsx names a .xlsx file"},
        {QStringList{QStringLiteral("calc"), QStringLiteral("--xlsx"), kept} + kProject,
         "--xlsx belongs to export"},
        {QStringList{QStringLiteral("export"), QStringLiteral("--xlsx"),
                     dir.filePath(QStringLiteral("no/such/farm.xlsx"))} +
             kProject,
         "the folder does not exist"},
        {QStringList{QStringLiteral("export"), QStringLiteral("--xlsx"),
                     dir.filePath(QStringLiteral("folder.xlsx"))} +
             kProject,
         "could not be written"},
        {QStringList{QStringLiteral("export"), QStringLiteral("--xlsx"), kept, QStringLiteral("--template"),
                     QStringLiteral("UK project template"), QStringLiteral("--set"),
                     QStringLiteral("EnergyIn.CFchp_extra=abc")},
         "CFchp_extra"},
    };
    for (const Case& c : cases) {
        const TRun run = runCli(c.args);
        EXPECT_EQ(run.fExit, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.fErr.contains(QLatin1String(c.message))) << run.fErr.toStdString();
    }
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier work"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.xlsx")});
}

} // namespace
