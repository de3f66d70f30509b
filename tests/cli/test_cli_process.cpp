// fermalux-cli as a user runs it, on the shipped installation data: outputs, messages and exit codes.
#include "cli_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "pdf_tools.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// Runs the command-line program as a child process through runCli and checks what a user sees:
// standard output, standard error, exit codes and the files it writes, against the data the
// installation ships. Each test builds an argument list, runs it, then parses stdout as JSON or
// CSV lines, reads a written PDF as page text and page images, or inspects log and data folders.
// Tests that write files get their own QTemporaryDir, pointed at with a USEDIR: parameter where
// the program's data folder must move, and USEVIRTUALDATE: fixes the program's clock where
// warnings depend on the date. kDefault names the project template most runs calculate.
const QString kDefault = QStringLiteral("Default project template");

TEST(CliProcess, CalcPrintsOneJsonObjectOrCsvLines) {
    const TRun json = runCli({QStringLiteral("calc"), QStringLiteral("--template"), kDefault});
    ASSERT_EQ(json.fExit, 0) << json.fErr.toStdString();
    // QJsonDocument::fromJson gives a null document when stdout is not valid JSON, and .object()
    // then returns an empty object, so a broken output fails the checks below instead of crashing
    // the test.
    const QJsonObject o = QJsonDocument::fromJson(json.fOut.toUtf8()).object();
    EXPECT_TRUE(o.value(QStringLiteral("ok")).toBool());
    EXPECT_GT(o.value(QStringLiteral("BiomassOut")).toObject().value(QStringLiteral("Biogas_nm3")).toDouble(),
              0);

    const TRun csv = runCli({QStringLiteral("calc"), QStringLiteral("--template"), kDefault,
                             QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(csv.fExit, 0) << csv.fErr.toStdString();
    // startsWith pins both the exact header and that the first output line is a BiomassOut path,
    // so nothing such as a warning line may come before it.
    EXPECT_TRUE(csv.fOut.startsWith(QStringLiteral("path,value\nBiomassOut.")));
}

// Help asked for anywhere on the line prints the usage on standard output and exits 0.
TEST(CliProcess, HelpPrintsTheUsage) {
    // The last list puts a NAME:value start-up parameter before --help, so help must still be
    // found when it is not the first argument.
    const QStringList lines[] = {{QStringLiteral("--help")},
                                 {QStringLiteral("-h")},
                                 {QStringLiteral("help")},
                                 {QStringLiteral("calc"), QStringLiteral("--help")},
                                 {QStringLiteral("LANG:1043"), QStringLiteral("--help")}};
    for (const QStringList& args : lines) {
        const TRun run = runCli(args);
        EXPECT_EQ(run.fExit, 0) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.fOut.startsWith(QStringLiteral("Usage: fermalux-cli COMMAND")))
            << args.join(QLatin1Char(' ')).toStdString() << ": " << run.fOut.left(80).toStdString();
    }
}

// The plausibility findings: in "warnings" right after "ok" in the JSON, after the warnings about the
// rules' dates, each with the fields batch runs read; with --warnings the CSV holds them instead of
// the outputs.
TEST(CliProcess, CalcReportsPlausibilityWarnings) {
    // Rows 1 and 2 of the co-substrate list are set to zero mass, leaving manure only; together
    // with the large investment figure this drives the specific CHP investment above the top of
    // its plausibility range, which is the first finding checked below.
    const QStringList manureOnly = {
        QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
        QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i=0"), QStringLiteral("--set"),
        QStringLiteral("BiomassIn.SubstrateCosubList[2].Msub_i=0"),
        // above what published plants of its 56 kWe cost
        QStringLiteral("--set"), QStringLiteral("InstallationIn.INVuser_amount=600000")};
    const TRun json = runCli(manureOnly);
    ASSERT_EQ(json.fExit, 0) << json.fErr.toStdString();
    // The raw text is matched rather than the parsed object because QJsonObject keeps its keys
    // sorted, so only the printed text shows that "warnings" directly follows "ok".
    EXPECT_TRUE(json.fOut.startsWith(QStringLiteral("{\"ok\": true, \"warnings\": [{\"kind\": ")))
        << json.fOut.left(200).toStdString();
    // The rules' date warnings (the shipped rules of 2011 do not cover the commissioning year) come
    // first, then the findings.
    const auto findingsOf = [](const QString& out) {
        // findingsOf keeps the plausibility entries in order; inFindings turns true at the first
        // one, so any other kind of warning after it fails the EXPECT, which is how date warnings
        // are held to come first.
        QJsonArray findings;
        bool inFindings = false;
        for (const QJsonValue& w :
             QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("warnings")).toArray()) {
            const bool finding =
                w.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("plausibility");
            EXPECT_TRUE(finding || !inFindings) << "a date warning after a finding";
            inFindings = inFindings || finding;
            if (finding) findings.append(w);
        }
        return findings;
    };
    const QJsonArray warnings = findingsOf(json.fOut);
    ASSERT_FALSE(warnings.isEmpty());
    const QJsonObject first = warnings[0].toObject();
    // QJsonObject::keys() returns the keys sorted, so the expected list is alphabetical; comparing
    // whole lists checks the exact set of ten fields, with none missing and none extra.
    EXPECT_EQ(first.keys(),
              (QStringList{QStringLiteral("high"), QStringLiteral("kind"), QStringLiteral("low"),
                           QStringLiteral("path"), QStringLiteral("quantity"), QStringLiteral("severity"),
                           QStringLiteral("source"), QStringLiteral("text"), QStringLiteral("unit"),
                           QStringLiteral("value")}));
    EXPECT_EQ(first.value(QStringLiteral("quantity")).toString(), QStringLiteral("specific_investment_chp"));
    EXPECT_EQ(first.value(QStringLiteral("severity")).toString(), QStringLiteral("warning"));
    // The reported value lies above the reported upper bound, and that bound is checked to be
    // exactly 18000, so the finding carries the range it was judged against.
    EXPECT_GT(first.value(QStringLiteral("value")).toDouble(), 18000);
    EXPECT_EQ(first.value(QStringLiteral("high")).toDouble(), 18000);
    EXPECT_EQ(first.value(QStringLiteral("path")).toString(), QStringLiteral("InstallationOut.Total_CHP"));
    // The sentence speaks the language asked for (the numbers follow the user's locale).
    const TRun dutch = runCli(manureOnly + QStringList{QStringLiteral("--lang"), QStringLiteral("1043")});
    // The run with --lang 1043 must give as many findings as the default run; only a fixed phrase
    // of the text is compared, since the numbers inside it follow the user's locale.
    const QJsonArray nl = findingsOf(dutch.fOut);
    ASSERT_EQ(nl.size(), warnings.size());
    EXPECT_TRUE(nl[0]
                    .toObject()
                    .value(QStringLiteral("text"))
                    .toString()
                    .contains(QStringLiteral(" ligt boven het bereik ")))
        << nl[0].toObject().value(QStringLiteral("text")).toString().toStdString();

    // With --format csv, --warnings replaces the output lines by one line per warning under its
    // own header.
    const TRun csv = runCli(manureOnly + QStringList{QStringLiteral("--format"), QStringLiteral("csv"),
                                                     QStringLiteral("--warnings")});
    ASSERT_EQ(csv.fExit, 0) << csv.fErr.toStdString();
    const QStringList lines = csv.fOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header plus one line per plausibility finding counted from the JSON run, so the date
    // warnings that the JSON carries before the findings do not appear in this CSV.
    ASSERT_EQ(lines.size(), warnings.size() + 1);
    EXPECT_EQ(lines[0], QStringLiteral("kind,severity,quantity,value,low,high,unit,source,path,text"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("plausibility,warning,specific_investment_chp,")))
        << lines[1].toStdString();
    // The text column is quoted in the CSV, so the line ends with a closing quote after the
    // sentence.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Check the cost inputs.\""))) << lines[1].toStdString();

    // --warnings given to a command other than calc is a usage error with exit code 1.
    const TRun misplaced = runCli({QStringLiteral("templates"), QStringLiteral("--warnings")});
    EXPECT_EQ(misplaced.fExit, 1);
    EXPECT_TRUE(misplaced.fErr.contains(QStringLiteral("--warnings belongs to calc")));
}

TEST(CliProcess, EditsChangeTheResultInOrder) {
    // biogas reads BiomassOut.Biogas_nm3 from a run's JSON; a run whose stdout does not parse
    // yields 0 here, which the exit-code assertions below rule out first.
    const auto biogas = [](const TRun& r) {
        return QJsonDocument::fromJson(r.fOut.toUtf8())
            .object()
            .value(QStringLiteral("BiomassOut"))
            .toObject()
            .value(QStringLiteral("Biogas_nm3"))
            .toDouble();
    };
    const QString row = QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i");
    const TRun base = runCli({QStringLiteral("calc"), QStringLiteral("--template"), kDefault});
    // more and less set the same row to the same two values in opposite order; if only the last
    // --set of a value counts, the run ending at 5000 must produce more biogas than the run ending
    // at 100.
    const TRun more =
        runCli({QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
                row + QStringLiteral("=100"), QStringLiteral("--set"), row + QStringLiteral("=5000")});
    const TRun less =
        runCli({QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
                row + QStringLiteral("=5000"), QStringLiteral("--set"), row + QStringLiteral("=100")});
    ASSERT_EQ(more.fExit, 0) << more.fErr.toStdString();
    ASSERT_EQ(less.fExit, 0) << less.fErr.toStdString();
    EXPECT_GT(biogas(more), biogas(less)) << "the last edit of a value holds";
    // Comparing with the unedited run shows that the edits reach the calculation at all.
    EXPECT_NE(biogas(base), biogas(more));
}

TEST(CliProcess, BadInputGetsItsMessageExitOneAndNoOutput) {
    // Each case pairs an argument list with a fragment its stderr must contain. The cases cover
    // unknown names, non-numeric and negative text for the same value, a decimal comma under the C
    // number format, and --set text that is either missing its = or has only blanks before it.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("calc"), QStringLiteral("--template"), QStringLiteral("Mars project template")},
         "Unknown project template \"Mars project template\""},
        {{QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--subsidy"),
          QStringLiteral("None")},
         "Unknown subsidy rules \"None\""},
        {{QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
          QStringLiteral("EnergyIn.NoSuchValue=1")},
         "there is no value \"NoSuchValue\""},
        {{QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
          QStringLiteral("BiomassIn.trt_user=many")},
         "\"BiomassIn.trt_user\": \"many\" is refused"},
        {{QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
          QStringLiteral("BiomassIn.trt_user=-5")},
         "\"BiomassIn.trt_user\": \"-5\" is refused"},
        {{QStringLiteral("calc"), QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
          QStringLiteral("BiomassIn.SubstrateCosubList[1].Relcost_i=2,5")},
         "\"2,5\" is not a valid number in the number format in use (C): \".\" separates the decimals and "
         "\",\" only groups of three digits"},
        {{QStringLiteral("calc"), QStringLiteral("--set"), QStringLiteral("no equals sign")},
         "--set needs Object.Value=text"},
        {{QStringLiteral("calc"), QStringLiteral("--set"), QStringLiteral("  =5")},
         "--set needs Object.Value=text"},
        {{QStringLiteral("calc"), QStringLiteral("--file"), QStringLiteral("/nonexistent/x.base.xml")},
         "does not exist"},
        {{QStringLiteral("calc"), QStringLiteral("--frobnicate")}, "unknown option \"--frobnicate\""},
        {{QStringLiteral("fly")}, "unknown command \"fly\""},
        {{QStringLiteral("calc"), QStringLiteral("--format"), QStringLiteral("xml")},
         "--format is json or csv"},
    };
    // Every case must exit 1 and leave stdout empty, so a script can tell bad input apart from a
    // result by the exit code and by output alone.
    for (const auto& c : cases) {
        const TRun r = runCli(c.args);
        EXPECT_EQ(r.fExit, 1) << c.message;
        EXPECT_TRUE(r.fErr.contains(QString::fromUtf8(c.message))) << c.message << "\n"
                                                                   << r.fErr.toStdString();
        EXPECT_TRUE(r.fOut.isEmpty()) << c.message;
    }
}

TEST(CliProcess, ABrokenProjectFileIsRefused) {
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("farm.base.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is cut off inside a closing tag, with CRLF line ends, so it cannot be parsed as a
    // project.
    f.write("<ROOT>\r\n<ProjectDigester rid=\"#1\">\r\n<Template>x</Templ");
    f.close();
    const TRun r = runCli({QStringLiteral("calc"), QStringLiteral("--file"), file});
    EXPECT_EQ(r.fExit, 1);
    // One line that names the program and the file, then why.
    EXPECT_TRUE(r.fErr.startsWith(QStringLiteral("fermalux-cli: cannot read ") +
                                  QDir::toNativeSeparators(file) + QStringLiteral(": Failed to load file")))
        << r.fErr.toStdString();
    // Exactly one newline in stderr: the whole failure fits on one line, with no further detail
    // lines.
    EXPECT_EQ(r.fErr.count(QLatin1Char('\n')), 1) << r.fErr.toStdString();
    EXPECT_TRUE(r.fOut.isEmpty());
}

// A copy of the shipped "Default Subsidy" with one text replaced, written into folder as name.
void writeRulesCopy(const QString& folder, const QString& name, const QByteArray& from,
                    const QByteArray& to) {
    // FMX_SHIPPED_PROGRAM_DIR is a macro that string-literal concatenation joins with the rest of
    // the path at compile time.
    QFile shipped(QStringLiteral(FMX_SHIPPED_PROGRAM_DIR "/Templates/Subsidy/Default Subsidy.base.xml"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray bytes = shipped.readAll();
    // Checking that the text is present before replacing it makes a change to the shipped file
    // fail here rather than write an unchanged copy; an ASSERT_ inside this void helper returns
    // from the helper only, not from the calling test.
    ASSERT_TRUE(bytes.contains(from));
    bytes.replace(from, to);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The copy is named name plus ".base.xml", the extension the program lists rules files under.
    QFile out(folder + QLatin1Char('/') + name + QStringLiteral(".base.xml"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

TEST(CliProcess, TemplatesListsBothFoldersWithOriginAndDates) {
    QTemporaryDir tmp;
    // USEDIR: moves the program's user data folder into the temporary dir, so the user's rules
    // folder Templates/Subsidy starts out absent and the first listing shows installation data
    // only.
    const QString useDir = QStringLiteral("USEDIR:") + tmp.path();
    const QString userRules = tmp.filePath(QStringLiteral("Templates/Subsidy"));
    const TRun shipped = runCli({useDir, QStringLiteral("templates")});
    ASSERT_EQ(shipped.fExit, 0) << shipped.fErr.toStdString();
    EXPECT_TRUE(shipped.fOut.contains(QStringLiteral("  ") + kDefault + QStringLiteral("\tinstallation\n")));
    EXPECT_TRUE(shipped.fOut.contains(
        QStringLiteral("  Default Subsidy\tinstallation\tversion 2011 (historic); "
                       "valid 1\u00a0January\u00a02011 to 31\u00a0December\u00a02011; retrieved ")))
        << shipped.fOut.toStdString();
    EXPECT_TRUE(shipped.fOut.contains(userRules)) << "the user's folder is named";
    EXPECT_TRUE(shipped.fOut.contains(
        QStringLiteral("  PL 2011\tinstallation\tPL; Polish farm prices of 2011 in PLN; version 2011; dated "
                       "31\u00a0December\u00a02011; prices of 2011; PLN\n")))
        << shipped.fOut.toStdString();

    // The user's file of the same name wins; an unusable one is listed with the reason and named.
    writeRulesCopy(userRules, QStringLiteral("Default Subsidy"), "<SubRulesVersion>2011 (historic)",
                   "<SubRulesVersion>2026-1");
    // The copy named Broken ends its validity before it begins, which makes it unusable; the
    // reason is checked on the same run's output further down.
    writeRulesCopy(userRules, QStringLiteral("Broken"), "<SubValidTo>2011-12-31</SubValidTo>",
                   "<SubValidTo>2010-12-31</SubValidTo>");
    const TRun both = runCli({useDir, QStringLiteral("templates")});
    ASSERT_EQ(both.fExit, 0) << both.fErr.toStdString();
    EXPECT_TRUE(both.fOut.contains(QStringLiteral("  Default Subsidy\tyours\tversion 2026-1;")))
        << both.fOut.toStdString();
    // A user's file with the same name as an installation file replaces that entry in the listing
    // instead of appearing beside it.
    EXPECT_FALSE(both.fOut.contains(QStringLiteral("  Default Subsidy\tinstallation")));
    EXPECT_TRUE(both.fOut.contains(QStringLiteral("  Broken\tyours\tnot usable: ")));
    // A user's price file that cannot be used is listed with its reason, followed by the installation's.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("Templates/Prices"))));
    // The user's price file is a copy of a shipped one whose date line is changed to a day that
    // does not exist, making that file unusable.
    QFile shippedPrices(QStringLiteral(FMX_DATA_SOURCES_DIR "/prices/PL 2011.csv"));
    ASSERT_TRUE(shippedPrices.open(QIODevice::ReadOnly));
    QFile badPrices(tmp.filePath(QStringLiteral("Templates/Prices/PL 2011.csv")));
    ASSERT_TRUE(badPrices.open(QIODevice::WriteOnly));
    badPrices.write(
        shippedPrices.readAll().replace("PriceFile.Date,2011-12-31", "PriceFile.Date,2027-02-30"));
    badPrices.close();
    const TRun prices = runCli({useDir, QStringLiteral("templates")});
    EXPECT_TRUE(prices.fOut.contains(QStringLiteral("  PL 2011\tyours\tnot usable: ")));
    EXPECT_TRUE(prices.fOut.contains(QStringLiteral("\"2027-02-30\" of PriceFile.Date is not a date")))
        << prices.fOut.toStdString();
    // Unlike the rules, the unusable user price file does not hide the installation's file of the
    // same name, which stays in the listing.
    EXPECT_TRUE(prices.fOut.contains(QStringLiteral("  PL 2011\tinstallation\tPL; ")));
    // Uses the earlier run, both, which already held the Broken rules file; the message names the
    // file and gives both of its dates.
    EXPECT_TRUE(
        both.fOut.contains(QStringLiteral("Broken.base.xml: Germany: the rules are valid to 2010-12-31, "
                                          "before they are valid from 2011-01-01")))
        << both.fOut.toStdString();

    // The broken file is refused for a calculation; the shipped data still calculates.
    const TRun refused =
        runCli({useDir, QStringLiteral("calc"), QStringLiteral("--subsidy"), QStringLiteral("Broken")});
    // Asking for the broken rules by name stops calc with exit 1 and a message naming the file; a
    // plain calc in the same folder still exits 0, so the broken file matters only when it is
    // chosen.
    EXPECT_EQ(refused.fExit, 1);
    EXPECT_TRUE(refused.fErr.contains(QStringLiteral("Broken.base.xml"))) << refused.fErr.toStdString();
    EXPECT_EQ(runCli({useDir, QStringLiteral("calc")}).fExit, 0);
}

// Every current template calculated on the day its price files were checked (the program's clock set
// to that day): the plant is commissioned the next year, its rules apply to it and its prices are not
// stale; what the price file keeps from an earlier year comes as a note naming those figures.
TEST(CliProcess, CurrentTemplatesWarnOfNoStalePricesOrRulesNotValid) {
    // Each country's current template is run with the clock fixed; the warnings are compared by
    // their kind field only, not by their text.
    for (const char* country : {"DE", "NL", "FR", "IT", "ET", "PL", "UK", "US", "Default"}) {
        const QString name = QString::fromLatin1(country) + QStringLiteral(" 2025 project template");
        const TRun r = runCli({QStringLiteral("USEVIRTUALDATE:2026-12-14"), QStringLiteral("calc"),
                               QStringLiteral("--template"), name});
        ASSERT_EQ(r.fExit, 0) << name.toStdString() << ": " << r.fErr.toStdString();
        const QJsonArray warnings =
            QJsonDocument::fromJson(r.fOut.toUtf8()).object().value(QStringLiteral("warnings")).toArray();
        QStringList kinds;
        for (const QJsonValue& w : warnings)
            kinds << w.toObject().value(QStringLiteral("kind")).toString();
        EXPECT_FALSE(kinds.contains(QStringLiteral("prices-stale"))) << name.toStdString();
        EXPECT_FALSE(kinds.contains(QStringLiteral("rules-not-valid"))) << name.toStdString();
        // Every one of these templates must also carry the note on figures the price file keeps
        // from an earlier year.
        EXPECT_TRUE(kinds.contains(QStringLiteral("prices-older-figures"))) << name.toStdString();
    }
}

// The historic rules warn a plant commissioned after 2011 and say nothing for 2011; the warnings come
// right after "ok" and are in the chosen language.
TEST(CliProcess, CalcJsonCarriesTheDataWarnings) {
    // warnings runs calc on the DE template with the clock fixed and any extra arguments, checks
    // exit 0 and that "warnings" follows "ok" in the raw text, and returns the warnings array.
    const auto warnings = [](const QStringList& extra) {
        QStringList args{QStringLiteral("USEVIRTUALDATE:2027-03-01"), QStringLiteral("calc"),
                         QStringLiteral("--template"), QStringLiteral("DE project template")};
        const TRun r = runCli(args + extra);
        EXPECT_EQ(r.fExit, 0) << r.fErr.toStdString();
        EXPECT_TRUE(r.fOut.startsWith(QStringLiteral("{\"ok\": true, \"warnings\": [")));
        return QJsonDocument::fromJson(r.fOut.toUtf8()).object().value(QStringLiteral("warnings")).toArray();
    };
    const auto kinds = [](const QJsonArray& ws) {
        QStringList k;
        for (const QJsonValue& w : ws)
            k << w.toObject().value(QStringLiteral("kind")).toString();
        return k;
    };
    // With no edits both warnings appear, the rules warning first and the prices warning second.
    const QJsonArray later = warnings({});
    ASSERT_EQ(kinds(later), (QStringList{QStringLiteral("rules-not-valid"), QStringLiteral("prices-stale")}));
    const QJsonObject w = later[0].toObject();
    EXPECT_EQ(w.value(QStringLiteral("severity")).toString(), QStringLiteral("warning"));
    EXPECT_TRUE(w.value(QStringLiteral("text")).toString().contains(QStringLiteral("commissioned in 2028")))
        << "the default commissioning year is the year after the program's date";
    EXPECT_TRUE(later[1]
                    .toObject()
                    .value(QStringLiteral("text"))
                    .toString()
                    .contains(QStringLiteral("\"DE 2011\" dated 31\u00a0December\u00a02011")));
    // The prices' warning stays whatever the rules say.
    EXPECT_EQ(
        kinds(warnings({QStringLiteral("--set"), QStringLiteral("ExploitationIn.CommissioningYear=2011")})),
        QStringList{QStringLiteral("prices-stale")});
    // Turning subsidies off removes the rules warning just as a commissioning year inside the
    // rules does; the prices warning remains in both cases.
    EXPECT_EQ(kinds(warnings({QStringLiteral("--set"),
                              QStringLiteral("ExploitationIn.financial_aspects_apply_subsidy=No")})),
              QStringList{QStringLiteral("prices-stale")});
    // With another language chosen there are still two warnings, and the first no longer opens
    // with the English word "The".
    const QJsonArray german = warnings({QStringLiteral("--lang"), QStringLiteral("1031")});
    ASSERT_EQ(german.size(), 2);
    EXPECT_FALSE(
        german[0].toObject().value(QStringLiteral("text")).toString().startsWith(QStringLiteral("The ")));
}

// An update is a price file the user copies into the data folder: the next new project from a
// template naming it takes its prices and date, and the warning on old prices goes.
TEST(CliProcess, AUsersPriceFileReachesNewProjects) {
    QTemporaryDir tmp;
    QFile shipped(QStringLiteral(FMX_DATA_SOURCES_DIR "/prices/DE 2011.csv"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray bytes = shipped.readAll();
    // Two edits go into the copy, a later file date and a dearer electricity price; each is
    // asserted present first so that a changed shipped file fails here.
    for (const auto& [from, to] :
         {std::pair{"PriceFile.Date,2011-12-31", "PriceFile.Date,2027-01-15"},
          std::pair{"energy_use_relcost_elec,0.17,", "energy_use_relcost_elec,0.31,"}}) {
        ASSERT_TRUE(bytes.contains(from)) << from;
        bytes.replace(from, to);
    }
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("Templates/Prices"))));
    QFile mine(tmp.filePath(QStringLiteral("Templates/Prices/DE 2011.csv")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write(bytes);
    mine.close();
    // The commissioning year inside the rules removes the rules warning, leaving only price
    // warnings, and the user's newer file should remove the stale-prices one, so exactly one note
    // remains.
    const TRun r =
        runCli({QStringLiteral("USEDIR:") + tmp.path(), QStringLiteral("USEVIRTUALDATE:2027-03-01"),
                QStringLiteral("calc"), QStringLiteral("--template"), QStringLiteral("DE project template"),
                QStringLiteral("--set"), QStringLiteral("ExploitationIn.CommissioningYear=2011")});
    ASSERT_EQ(r.fExit, 0) << r.fErr.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.fOut.toUtf8()).object();
    // The stale warning goes; the figures the file still dates 2011 are named in a note.
    const QJsonArray warnings = out.value(QStringLiteral("warnings")).toArray();
    ASSERT_EQ(warnings.size(), 1) << r.fOut.left(400).toStdString();
    EXPECT_EQ(warnings[0].toObject().value(QStringLiteral("kind")).toString(),
              QStringLiteral("prices-older-figures"));
    // The same template run without USEDIR uses the shipped price file and serves as the baseline
    // for the electricity cost.
    const TRun shippedRun = runCli({QStringLiteral("USEVIRTUALDATE:2027-03-01"), QStringLiteral("calc"),
                                    QStringLiteral("--template"), QStringLiteral("DE project template")});
    ASSERT_EQ(shippedRun.fExit, 0);
    // The two QJsonValue objects are compared whole, so a key missing from either output also
    // shows up as a difference.
    EXPECT_NE(out.value(QStringLiteral("ExploitationOut"))
                  .toObject()
                  .value(QStringLiteral("out_elec_energy_use_chp")),
              QJsonDocument::fromJson(shippedRun.fOut.toUtf8())
                  .object()
                  .value(QStringLiteral("ExploitationOut"))
                  .toObject()
                  .value(QStringLiteral("out_elec_energy_use_chp")))
        << "the dearer electricity bought is in the figures";
}

} // namespace

namespace {

TEST(CliProcess, ReportWritesACompleteFolderAndAPdf) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("farm report"));
    const QString pdf = tmp.filePath(QStringLiteral("farm.pdf"));
    const TRun r = runCli({QStringLiteral("report"), QStringLiteral("--template"), kDefault,
                           QStringLiteral("--out"), out, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.fExit, 0) << r.fErr.toStdString();
    // The folder must hold the HTML, its stylesheet and all four finance chart images, so it can
    // be opened on its own.
    for (const char* file :
         {"report.html", "report.css", "rep_finance_chart_chp.gif", "rep_finance_chart_chp_heat.gif",
          "rep_finance_chart_biomethane.gif", "rep_finance_chart_biomethane_ext_heat.gif"})
        EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + QLatin1String(file))) << file;
    QFile html(out + QStringLiteral("/report.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray text = html.readAll();
    EXPECT_FALSE(text.contains("file://")) << "the folder refers to its own files only";
    EXPECT_FALSE(text.contains("$$")) << "every placeholder is filled";
    QFile p(pdf);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    // "%PDF-" is the five-byte header that starts every PDF file.
    EXPECT_TRUE(p.read(5) == "%PDF-");
    // The PDF's title field names the product (the project is not saved under a name).
    QProcess info;
    // pdfinfo must be on the PATH; waitForFinished returns false if the tool fails to start or
    // takes longer than 60 seconds, which fails the assertion.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    // (?m) makes ^ and $ match at each line, so the Title line is found among the other lines
    // pdfinfo prints.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("(?m)^Title: +Fermalux$"))));
}

// The printed report of shipped templates as a reader sees it: every long word of the report
// whole, a page number on every page, nothing outside the printable area (A4, 15 mm margins). The
// French and Polish ones in their own number format, with the risk analysis and its wide tables.
TEST(CliProcess, PrintedReportsKeepWordsWholeAndInsideThePage) {
    // An empty locale leaves the child's environment unchanged; pageOf is the page footer with %1
    // for the page and %2 for the page count.
    const struct {
        QStringList args;
        const char* locale; // the reader's number format (empty: that of the C locale)
        const char* pageOf;
    } cases[] = {
        {{QStringLiteral("NL project template"), QStringLiteral("--lang"), QStringLiteral("1043")},
         "",
         "Pagina %1 van %2"},
        {{QStringLiteral("PL project template")}, "", "Page %1 of %2"},
        {{QStringLiteral("FR 2025 project template"), QStringLiteral("--lang"), QStringLiteral("1036"),
          QStringLiteral("--risk"), QStringLiteral("--runs"), QStringLiteral("200")},
         "fr_FR.UTF-8",
         "Page %1 sur %2"},
        {{QStringLiteral("PL 2025 project template"), QStringLiteral("--lang"), QStringLiteral("1045"),
          QStringLiteral("--risk"), QStringLiteral("--runs"), QStringLiteral("200")},
         "pl_PL.UTF-8",
         "Strona %1 z %2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir tmp;
        const QString out = tmp.filePath(QStringLiteral("folder"));
        const QString pdf = tmp.filePath(QStringLiteral("report.pdf"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // *c.locale != 0 tests for a non-empty string; LC_ALL overrides the other locale variables
        // in the child, so the number format follows the case.
        if (*c.locale != 0) env.insert(QStringLiteral("LC_ALL"), QLatin1String(c.locale));
        const TRun r = runCli(QStringList{QStringLiteral("report"), QStringLiteral("--template")} + c.args +
                                  QStringList{QStringLiteral("--out"), out, QStringLiteral("--pdf"), pdf},
                              300000, env);
        ASSERT_EQ(r.fExit, 0) << r.fErr.toStdString();
        const QStringList pages = fmxtest::pdfPageTexts(pdf);
        // At least three pages, so the numbering and the word checks run across several page
        // breaks.
        ASSERT_GE(pages.size(), 3);
        const QString pageOf = QString::fromUtf8(c.pageOf);
        // Page p is numbered p + 1: with five pages, the second page of the PL case must contain
        // "Page 2 of 5".
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(pages[p].contains(pageOf.arg(p + 1).arg(pages.size()))) << "page " << p + 1;

        // The long words of the report's text, as often in the PDF as in the HTML (a word broken
        // across two lines is found less often).
        QFile htmlFile(out + QStringLiteral("/report.html"));
        ASSERT_TRUE(htmlFile.open(QIODevice::ReadOnly));
        QString html = QString::fromUtf8(htmlFile.readAll());
        // The head is removed first so that style and title text are not counted; tags then become
        // blanks so that words on either side of a tag do not run together.
        html.remove(QRegularExpression(QStringLiteral("<head>.*</head>"),
                                       QRegularExpression::DotMatchesEverythingOption));
        html.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
        html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
        // Parts of hyphenated words may end a line at their hyphen, which pdftotext then joins.
        static const QRegularExpression longWord(QStringLiteral("(?<![-\\p{L}])\\p{L}{9,}(?![-\\p{L}])"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
        std::map<QString, int> inHtml;
        for (auto it = longWord.globalMatch(html); it.hasNext();)
            ++inHtml[it.next().captured()];
        // More than 50 distinct long words ensures the comparison has enough text to mean
        // something for every case.
        ASSERT_GT(inHtml.size(), 50u);
        const QString text = pages.join(QLatin1Char('\n'));
        std::map<QString, int> inPdf;
        for (auto it = longWord.globalMatch(text); it.hasNext();)
            ++inPdf[it.next().captured()];
        // inPdf[word] inserts a zero for a word absent from the PDF, so a word that was split
        // across two lines fails this check.
        for (const auto& [word, count] : inHtml)
            EXPECT_GE(inPdf[word], count) << word.toStdString();

        // Every number with a separator ("7 790,901", "12.5") stays on one line: found whole in the PDF
        // as often as the HTML has it. Grouping blanks read as blanks on both sides.
        const QString htmlText = html.normalized(QString::NormalizationForm_KC);
        // The pattern needs digits followed by at least one group of "." or "," plus digits, or of
        // a blank plus exactly three digits, and cannot start inside a longer number: "12.5" and
        // "7 790,901" match, a bare "42" does not.
        static const QRegularExpression number(
            QStringLiteral("(?<![\\d.,])\\d+(?:[.,]\\d+| \\d{3}(?!\\d))+"));
        std::map<QString, int> numbers;
        for (auto it = number.globalMatch(htmlText); it.hasNext();)
            ++numbers[it.next().captured()];
        ASSERT_GT(numbers.size(), 50u);
        for (const auto& [n, count] : numbers)
            EXPECT_GE(text.count(n), count) << "\"" << n.toStdString() << "\" is broken across lines";

        // Each page is also rendered as an image so ink can be checked against the margin; one
        // image per page is required so that the margin check covers every page.
        const QList<QImage> images = fmxtest::pdfPageImages(pdf, 40);
        ASSERT_EQ(images.size(), pages.size());
        // An empty string from inkInMargin is the passing result; any text it returns is printed
        // as the failure for that page.
        for (int p = 0; p < images.size(); ++p)
            EXPECT_EQ(fmxtest::inkInMargin(images[p], 40, 14.0), QString()) << "page " << p + 1;
    }
}

TEST(CliProcess, ReportIntoAnUnusableFolderWritesNothing) {
    QTemporaryDir tmp;
    // A regular file stands where the output folder's parent must be, so the folder cannot be
    // created under it.
    const QString blocker = tmp.filePath(QStringLiteral("a file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const TRun r = runCli({QStringLiteral("report"), QStringLiteral("--template"), kDefault,
                           QStringLiteral("--out"), blocker + QStringLiteral("/report")});
    EXPECT_EQ(r.fExit, 1);
    EXPECT_FALSE(r.fErr.isEmpty());
    // Afterwards the temporary dir must hold only that file, showing the failed report left
    // nothing partial behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("a file")});
    const TRun none = runCli({QStringLiteral("report"), QStringLiteral("--template"), kDefault});
    EXPECT_EQ(none.fExit, 1);
    // A report with neither an output folder nor a PDF file is a usage error with exit code 1.
    EXPECT_TRUE(none.fErr.contains(QStringLiteral("report needs --out DIR or --pdf FILE")));
}

// A calculation that fails stops every command with exit 2 and its reason: calc and risk print it as
// JSON without results, report and export say it on standard error and write nothing.
TEST(CliProcess, AFailedCalculationPrintsItsErrorAndExitsTwo) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("out"));
    const struct {
        QStringList args;
        const char* stderrSays; // empty: the reason is printed as JSON
    } cases[] = {
        {{QStringLiteral("calc")}, ""},
        {{QStringLiteral("risk"), QStringLiteral("--runs"), QStringLiteral("100")}, ""},
        {{QStringLiteral("report"), QStringLiteral("--out"), out}, "so no report is written"},
        {{QStringLiteral("export"), QStringLiteral("--xlsx"), out + QStringLiteral(".xlsx")},
         "so no spreadsheet is written"},
    };
    for (const auto& c : cases) {
        // Setting AdminVars.AdmTchp to 0 makes the calculation fail with a division by zero, the
        // reason every case expects to see.
        const TRun r =
            runCli(c.args + QStringList{QStringLiteral("--template"), kDefault, QStringLiteral("--set"),
                                        QStringLiteral("AdminVars.AdmTchp=0")});
        EXPECT_EQ(r.fExit, 2) << c.args.first().toStdString();
        // The report folder and the xlsx path both lie inside tmp, so an empty tmp means neither
        // was written.
        EXPECT_TRUE(QDir(tmp.path()).isEmpty()) << c.args.first().toStdString();
        if (*c.stderrSays) {
            EXPECT_TRUE(r.fErr.contains(QString::fromUtf8(c.stderrSays))) << r.fErr.toStdString();
            EXPECT_TRUE(r.fErr.contains(QStringLiteral("division by zero"))) << r.fErr.toStdString();
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(r.fOut.toUtf8()).object();
        // toBool(true) defaults to true, so a missing "ok" key fails this check as well as an "ok"
        // of true.
        EXPECT_FALSE(o.value(QStringLiteral("ok")).toBool(true)) << r.fOut.toStdString();
        EXPECT_TRUE(o.value(QStringLiteral("error")).toString().contains(QStringLiteral("division by zero")))
            << r.fOut.toStdString();
        // Exactly two keys, "ok" and "error", so no partial results accompany the failure.
        EXPECT_EQ(o.size(), 2) << "no results with a failed calculation";
    }
}

} // namespace

namespace {

// Instances started together on a fresh account: every one succeeds, each writes its own log, and
// all of them keep their files in the XDG folders, never loose in the home folder.
TEST(CliProcess, InstancesStartedTogetherOnAFreshHomeAllSucceedInsideTheXdgFolders) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME points at an empty folder and the XDG_*_HOME variables are removed, so the program
    // falls back to the XDG default folders under that HOME, as on a fresh account.
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));

    // All eight processes are started before any is waited on, so they run at the same time and
    // race to create the same fresh folders.
    constexpr int kInstances = 8;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kInstances; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(env);
        runs.back()->start(QStringLiteral(FMX_CLI_PATH),
                           {QStringLiteral("calc"), QStringLiteral("--template"), kDefault});
    }
    for (auto& p : runs) {
        // Each run gets up to 120 seconds; a crash shows as a non-normal exit status, kept apart
        // from a non-zero exit code.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }

    const QDir logs(home.filePath(QStringLiteral(".local/share/Morvane Software/Fermalux/logs")));
    // One log file per instance, so runs started in the same moment did not share or overwrite
    // each other's log.
    EXPECT_EQ(logs.entryList({QStringLiteral("*.log")}, QDir::Files).size(), kInstances);
    QStringList top = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    top.removeAll(QStringLiteral(".config"));
    top.removeAll(QStringLiteral(".cache"));
    // Once .config and .cache are allowed for, .local must be the only entry left at the top of
    // HOME, so nothing was written loose there.
    EXPECT_EQ(top, QStringList{QStringLiteral(".local")});
}

} // namespace

namespace {

// NAME:value parameters go to the start-up wherever they stand; bad ones stop it with their message.
TEST(CliProcess, NamedParametersReachTheStartUpFromAnywhereOnTheLine) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString data = tmp.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    // MAXLOGSIZE: comes after the command and its options, to show that a NAME:value parameter is
    // picked up from the end of the line too.
    const TRun r = runCli({QStringLiteral("USEDIR:") + data, QStringLiteral("calc"),
                           QStringLiteral("--template"), kDefault, QStringLiteral("MAXLOGSIZE:100000000")});
    ASSERT_EQ(r.fExit, 0) << r.fErr.toStdString();
    const QStringList logs =
        QDir(data + QStringLiteral("/logs")).entryList({QStringLiteral("*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(data + QStringLiteral("/logs/") + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The log must record each parameter as given, plus the start-up line that ends with CRLF.
    for (const QString& line : {QStringLiteral("Program param \"USEDIR:") + data + QLatin1Char('"'),
                                QStringLiteral("Program param \"MAXLOGSIZE:100000000\""),
                                QStringLiteral("_dmData init - prog Fermalux versie 1.4\r\n")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString();

    // Before the command too, also for the report, which needs the widget library.
    const QString out = tmp.filePath(QStringLiteral("farm report"));
    // The report run passes USEDIR: ahead of the command; the chart image shows the report was
    // written in full.
    const TRun report = runCli({QStringLiteral("USEDIR:") + data, QStringLiteral("report"),
                                QStringLiteral("--template"), kDefault, QStringLiteral("--out"), out});
    EXPECT_EQ(report.fExit, 0) << report.fErr.toStdString();
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/rep_finance_chart_chp.gif")));

    // A bad value stops the start-up in order: its message, exit code 1, no output, and a log that
    // holds the exception and ends with the final line.
    const QString halted = tmp.filePath(QStringLiteral("halted"));
    ASSERT_TRUE(QDir().mkpath(halted));
    const struct {
        QStringList params;
        const char* message;
    } bad[] = {{{QStringLiteral("USEDIR:") + halted, QStringLiteral("LANG:abc")},
                "Omgevingsvariabele of parameter \"LANG\" heeft ongeldige waarde \"abc\""},
               {{QStringLiteral("USEDIR:") + tmp.filePath(QStringLiteral("missing/data"))},
                "Standaard data log directory "}};
    for (const auto& c : bad) {
        // The parameters follow the command here, and each bad one must stop the run with exit 1,
        // its message on stderr and nothing on stdout.
        const TRun b = runCli(QStringList{QStringLiteral("calc")} + c.params);
        EXPECT_EQ(b.fExit, 1) << c.message;
        EXPECT_TRUE(b.fErr.contains(QString::fromUtf8(c.message))) << b.fErr.toStdString();
        EXPECT_TRUE(b.fOut.isEmpty()) << c.message;
    }
    // Only the first bad case uses halted as its data folder, so exactly one log is expected
    // there.
    const QStringList haltLogs =
        QDir(halted + QStringLiteral("/logs")).entryList({QStringLiteral("*.log")}, QDir::Files);
    ASSERT_EQ(haltLogs.size(), 1);
    QFile haltLog(halted + QStringLiteral("/logs/") + haltLogs[0]);
    ASSERT_TRUE(haltLog.open(QIODevice::ReadOnly));
    const QString haltText = QString::fromUtf8(haltLog.readAll());
    EXPECT_TRUE(haltText.contains(QStringLiteral("--[ EXCEPTION ]"))) << haltText.toStdString();
    // The log must contain the exception block and still end with the final log line, showing the
    // halt shut the log down in order.
    EXPECT_TRUE(haltText.endsWith(QStringLiteral(" I Final log line\r\n"))) << haltText.toStdString();
}

} // namespace
