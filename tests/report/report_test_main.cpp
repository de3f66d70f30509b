// Test entry point of the report library: a QApplication on the offscreen platform (Qt Charts
// draws through QtWidgets), and every assertion becomes a TAssertionFailure exception.
//
// With FMX_REPORT_DIR_CHILD=<caption> in its environment the program is instead one of the
// processes of the two-process test of the report folders: it makes a report image folder, draws
// the four charts with that caption into it, prints the folder's path, and keeps it (and so its
// process folder) until its standard input closes.
#include "finance_chart.h"
#include "report.h"

#include "errors.h"
#include "fmx_assert.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

int reportDirChild(const QString& caption) {
    try {
        const QString dir = fmx::newReportImageDir();
        std::array<fmx::TFinanceChartInput, 4> cases;
        for (fmx::TFinanceChartInput& c : cases) {
            c.caption = caption;
            c.cumulativeCashflow = {-1000.0, -400.0, 300.0};
        }
        fmx::genGIFImages(cases, dir, QStringLiteral("rep"), true);
        std::printf("%s\n", QFile::encodeName(dir).constData());
        std::fflush(stdout);
    } catch (const fmx::TBaseDataError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Waits until the test has looked at the folder (it closes this side's input).
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fmx::setAssertHandler(&fmx::throwingAssertHandler);
    if (qEnvironmentVariableIsSet("FMX_REPORT_DIR_CHILD"))
        return reportDirChild(qEnvironmentVariable("FMX_REPORT_DIR_CHILD"));
    return RUN_ALL_TESTS();
}
