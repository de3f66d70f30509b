// fermalux-cli risk and report --risk as a user runs them, on the shipped installation data.
#include "cli_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QStringList risk(const QStringList& more) {
    return QStringList{QStringLiteral("risk"), QStringLiteral("--template"),
                       QStringLiteral("Default project template")} +
           more;
}

TEST(CliRisk, PrintsTheAnalysisWhoseTornadoEndsCalcReproduces) {
    const TRun run = runCli(risk(
        {QStringLiteral("--runs"), QStringLiteral("300"), QStringLiteral("--seed"), QStringLiteral("9")}));
    ASSERT_EQ(run.fExit, 0) << run.fErr.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.fOut.toUtf8()).object();
    EXPECT_TRUE(o.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("runs")).toInt(), 300);
    EXPECT_EQ(o.value(QStringLiteral("seed")).toInt(), 9);
    EXPECT_EQ(o.value(QStringLiteral("failed_runs")).toInt(), 0);
    const QJsonArray drivers = o.value(QStringLiteral("drivers")).toArray();
    ASSERT_GE(drivers.size(), 8);
    for (const QJsonValue& d : drivers)
        for (const char* key : {"name", "low", "high", "low_edits", "high_edits"})
            EXPECT_TRUE(d.toObject().contains(QLatin1String(key))) << key;

    const QJsonObject cases = o.value(QStringLiteral("cases")).toObject();
    EXPECT_EQ(cases.keys(), (QStringList{QStringLiteral("biomethane"), QStringLiteral("biomethane_ext_heat"),
                                         QStringLiteral("chp"), QStringLiteral("chp_heat")}));
    for (const QString& c : cases.keys()) {
        const QJsonObject figures = cases.value(c).toObject();
        for (const char* key : {"deterministic_npv", "npv_p10", "npv_p50", "npv_p90", "npv_mean",
                                "probability_npv_positive", "payback_p10", "payback_p50", "payback_p90"})
            EXPECT_TRUE(figures.value(QLatin1String(key)).isDouble()) << c.toStdString() << " " << key;
        EXPECT_EQ(figures.value(QStringLiteral("tornado")).toArray().size(), drivers.size());
    }

    // The largest bar of the electricity case, reproduced with calc and the driver's edits.
    const QJsonObject bar = cases.value(QStringLiteral("chp"))
                                .toObject()
                                .value(QStringLiteral("tornado"))
                                .toArray()[0]
                                .toObject();
    QJsonObject driver;
    for (const QJsonValue& d : drivers)
        if (d.toObject().value(QStringLiteral("name")) == bar.value(QStringLiteral("driver")))
            driver = d.toObject();
    for (const char* end : {"low", "high"}) {
        QStringList args{QStringLiteral("calc"), QStringLiteral("--template"),
                         QStringLiteral("Default project template")};
        for (const QJsonValue& e : driver.value(QLatin1String(end) + QStringLiteral("_edits")).toArray())
            args << QStringLiteral("--set") << e.toString();
        const TRun calc = runCli(args);
        ASSERT_EQ(calc.fExit, 0) << calc.fErr.toStdString();
        const double npv = QJsonDocument::fromJson(calc.fOut.toUtf8())
                               .object()
                               .value(QStringLiteral("FinanceOut"))
                               .toObject()
                               .value(QStringLiteral("finance_chp"))
                               .toObject()
                               .value(QStringLiteral("finance_npv"))
                               .toDouble();
        EXPECT_EQ(npv, bar.value(QStringLiteral("npv_") + QLatin1String(end)).toDouble()) << end;
    }

    const TRun again = runCli(risk({QStringLiteral("--runs"), QStringLiteral("300"), QStringLiteral("--seed"),
                                    QStringLiteral("9"), QStringLiteral("--format"), QStringLiteral("csv")}));
    ASSERT_EQ(again.fExit, 0);
    EXPECT_TRUE(again.fOut.startsWith(QStringLiteral("path,value\nok,true\nruns,300\nseed,9\n")));
    // The same figures as lines, with the same number texts (the electricity case comes first).
    const QRegularExpressionMatch p50 =
        QRegularExpression(QStringLiteral("\"npv_p50\": ([^,]+),")).match(run.fOut);
    ASSERT_TRUE(p50.hasMatch());
    EXPECT_TRUE(
        again.fOut.contains(QStringLiteral("\ncases.chp.npv_p50,") + p50.captured(1) + QLatin1Char('\n')));
}

TEST(CliRisk, BadInputGivesAMessageAndNoOutput) {
    struct TCase {
        QStringList args;
        const char* message;
    };
    const TCase cases[] = {
        {{QStringLiteral("--vary"), QStringLiteral("EnergyIn.NoSuch=1:2")}, "there is no value"},
        {{QStringLiteral("--vary"), QStringLiteral("EnergyIn.Lheatdeliv=x:2")}, "is not a number"},
        {{QStringLiteral("--vary"), QStringLiteral("EnergyIn.Lheatdeliv=400:200")}, "above the high end"},
        {{QStringLiteral("--vary"), QStringLiteral("BiomassIn.trt_user=1:50")}, "below the minimum"},
        {{QStringLiteral("--vary"), QStringLiteral("BiomassIn.Digester_type=1:2")}, "not a numeric value"},
        {{QStringLiteral("--runs"), QStringLiteral("0")}, "--runs needs"},
        {{QStringLiteral("--seed"), QStringLiteral("-3")}, "--seed needs"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const TRun r = runCli(risk(c.args));
        EXPECT_EQ(r.fExit, 1);
        EXPECT_TRUE(r.fOut.isEmpty()) << r.fOut.toStdString();
        EXPECT_TRUE(r.fErr.contains(QLatin1String(c.message))) << r.fErr.toStdString();
    }
    const TRun calc = runCli({QStringLiteral("calc"), QStringLiteral("--runs"), QStringLiteral("5")});
    EXPECT_EQ(calc.fExit, 1) << "the risk options belong to risk";
}

TEST(CliRisk, ReportHasTheRiskSectionOnlyWhenAsked) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString with = tmp.filePath(QStringLiteral("with")),
                  without = tmp.filePath(QStringLiteral("without"));
    const QStringList base{QStringLiteral("report"), QStringLiteral("--template"),
                           QStringLiteral("Default project template")};
    const TRun a = runCli(base + QStringList{QStringLiteral("--out"), with, QStringLiteral("--risk"),
                                             QStringLiteral("--runs"), QStringLiteral("200")});
    ASSERT_EQ(a.fExit, 0) << a.fErr.toStdString();
    const TRun b = runCli(base + QStringList{QStringLiteral("--out"), without});
    ASSERT_EQ(b.fExit, 0) << b.fErr.toStdString();
    const auto html = [](const QString& dir) {
        QFile f(dir + QStringLiteral("/report.html"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(html(with).contains(QStringLiteral("<h1>Risk</h1>")));
    EXPECT_TRUE(html(with).contains(QStringLiteral("rep_risk_tornado.gif")));
    EXPECT_TRUE(QFile::exists(with + QStringLiteral("/rep_risk_tornado.gif")));
    EXPECT_TRUE(QFile::exists(with + QStringLiteral("/rep_risk_npv.gif")));
    EXPECT_FALSE(html(without).contains(QStringLiteral("rep_risk")));
    EXPECT_FALSE(QFile::exists(without + QStringLiteral("/rep_risk_tornado.gif")));
}

} // namespace
