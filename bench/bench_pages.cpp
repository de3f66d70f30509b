// A page edit on the offscreen platform: one value typed on the biomass page, the recalculation it
// causes and the redisplay of every bound control of an open result page.
#include "bridge_project.h"

#include "page_biomass.h"
#include "page_outputs.h"

#include "datalinks.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmformat.h"
#include "dmhooks.h"
#include "project.h"
#include "project_calc.h"
#include "project_schema.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace fmx;

void BM_PageEditRecalc(benchmark::State& state) {
    auto app = benchApplication();
    setDmErrorSink([](const QString&) {});
    initFormatSettings(QLocale::c());
    auto reg = TdmData::create();
    dmProjectCreateDefs();
    setProjectCalcFunction(nullptr);
    std::unique_ptr<TProject> project = fmxtest::newReferenceProject();
    installProjectCalc();
    if (!project->calc(nullptr)) state.SkipWithError("calculation failed");
    {
        QWidget window;
        auto* input = new TfrmBiomassIn;
        auto* output = new TfrmInvestmentOut;
        for (TDeclaredPage* page :
             {static_cast<TDeclaredPage*>(input), static_cast<TDeclaredPage*>(output)}) {
            page->setParent(&window);
            page->setProject(project.get());
            page->formShow(nullptr);
        }
        window.show();
        QLineEdit* retention = input->built()->edit(QStringLiteral("trt_user"));
        TDataObjLink* link = input->built()->link(0);
        QLineEdit* total = output->built()->edit(QStringLiteral("Total_CHP"));
        int i = 0;
        for (auto _ : state) {
            // Alternating values: each edit changes the project and recalculates.
            retention->setText(QString::number(50 + (i++ % 2)));
            retention->setModified(true);
            if (!link->commitPendingEdits()) state.SkipWithError("edit refused");
            benchmark::DoNotOptimize(total->text());
        }
    }
    project.reset();
    setProjectCalcFunction(nullptr);
    reg.reset();
    setDmErrorSink(nullptr);
}
BENCHMARK(BM_PageEditRecalc)->Unit(benchmark::kMillisecond);

} // namespace
