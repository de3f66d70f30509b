#include "bgx_fixture.h"
#include "bridge_project.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmhooks.h"
#include "finance_chart.h"
#include "gif_writer.h"
#include "project.h"
#include "project_calc.h"
#include "project_schema.h"
#include "report.h"
#include "report_print.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include "bench_app.h"

#include "bench_reference.h"

#include <benchmark/benchmark.h>

#include <memory>

// One report chart of a 22-year projection: fill the chart, draw it off-screen, reduce it to a
// palette and write the GIF file whole.
static void BM_RenderChartGif(benchmark::State& state) {
    const std::unique_ptr<QApplication> app = benchApplication();
    QTemporaryDir dir;
    QList<double> cashflow;
    for (int year = 0; year < 22; ++year)
        cashflow.append(-350000.0 + 31000.0 * year);
    const QString fileName = dir.filePath(QStringLiteral("rep_finance_chart_chp.gif"));
    QChart chart;
    for (auto _ : state) {
        fmx::makeChart(chart, QStringLiteral("Electricity"), cashflow,
                       {QStringLiteral("Year"), QStringLiteral("Cumulative cash flow (€)")});
        fmx::writeGIF(fmx::renderChart(chart), fileName);
    }
}
BENCHMARK(BM_RenderChartGif)->Unit(benchmark::kMillisecond);

// The whole report of a fully filled, calculated project on the shipped template: the four charts
// drawn and written as GIF files, every table and the summary filled in.
static void BM_CreateReport(benchmark::State& state) {
    using namespace fmx;
    const std::unique_ptr<QApplication> app = benchApplication();
    QTemporaryDir dir;
    TBenchReferenceProject ref(state);
    TProject* project = ref.project.get();
    const QString templateDir = QStringLiteral(FMX_BENCH_REPORT_TEMPLATE_DIR);
    for (auto _ : state)
        benchmark::DoNotOptimize(createReport(*project, templateDir, dir.path()));
}
BENCHMARK(BM_CreateReport)->Unit(benchmark::kMillisecond);

// The report's document as the preview opens it and the printer cuts it into pages: the HTML of a
// fully filled, calculated project read into a document laid out for A4, then paginated.
static void BM_ReportDocumentPages(benchmark::State& state) {
    using namespace fmx;
    const std::unique_ptr<QApplication> app = benchApplication();
    QTemporaryDir dir;
    TBenchReferenceProject ref(state);
    TProject* project = ref.project.get();
    const QString templateDir = QStringLiteral(FMX_BENCH_REPORT_TEMPLATE_DIR);
    const QString html = createReport(*project, templateDir, dir.path());
    const QRectF area = reportPageLayout().paintRect(QPageLayout::Millimeter);
    for (auto _ : state) {
        const std::unique_ptr<QTextDocument> doc = reportDocument(html, dir.path());
        benchmark::DoNotOptimize(
            paginateReport(*doc, area.width() / 25.4 * 96, (area.height() - 8) / 25.4 * 96).size());
    }
}
BENCHMARK(BM_ReportDocumentPages)->Unit(benchmark::kMillisecond);
