// The calculation of a whole project: reading the inputs from the tree, the engine run and the
// write-back of every result with its triggers.
#include "bridge_project.h"
#include "compare.h"
#include "variants.h"

#include "bgx_fixture.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmhooks.h"
#include "plausibility.h"
#include "project.h"
#include "project_calc.h"
#include "project_schema.h"

#include "bench_reference.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace fmx;

void BM_ProjectCalc(benchmark::State& state) {
    TBenchReferenceProject ref(state);
    TProject* project = ref.project.get();
    for (auto _ : state)
        benchmark::DoNotOptimize(calcProject(*project, nullptr));
}
BENCHMARK(BM_ProjectCalc)->Unit(benchmark::kMicrosecond);

// The same calculation followed by the plausibility checks, as every calculation on screen is; the
// shipped ranges are read once, as a run reads them.
void BM_ProjectCalcWithChecks(benchmark::State& state) {
    TBenchReferenceProject ref(state);
    TProject* project = ref.project.get();
    const TRangeTable table = loadRangeTable({QStringLiteral(FMX_BENCH_PROGRAM_DIR)});
    if (table.rows.empty()) state.SkipWithError("no plausibility ranges in the program folder");
    for (auto _ : state) {
        benchmark::DoNotOptimize(calcProject(*project, nullptr));
        benchmark::DoNotOptimize(checkProject(*project, table));
    }
}
BENCHMARK(BM_ProjectCalcWithChecks)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The comparison of five variants of the reference project and the project itself: the inputs that
// differ (every input of six projects walked) and the key results of all four cases with the best
// marked, as the page Compare builds it after each calculation.
void BM_CompareFiveVariants(benchmark::State& state) {
    TBenchReferenceProject ref(state);
    TProject* project = ref.project.get();
    TDataObj* costs = project->getSubObjWithDefID(defExploitationIn);
    TAbstractDataValue* price = costs->getValueWithXML(QStringLiteral("energy_use_relcost_elec"));
    for (int v = 0; v < 5; ++v) {
        price->setAsFloat(0.05 + 0.05 * v);
        if (!calcProject(*project, nullptr)) state.SkipWithError("calculation failed");
        keepVariant(*project, QStringLiteral("Variant %1").arg(v + 1));
    }
    price->setAsFloat(0.12);
    if (!calcProject(*project, nullptr)) state.SkipWithError("calculation failed");
    for (auto _ : state) {
        const TComparison t = buildComparison(projectCompareCases(*project, QStringLiteral("Now")));
        if (t.columns.size() != 6 || t.count(TCompareRowKind::Input) != 1)
            state.SkipWithError("the comparison is not the expected one");
        benchmark::DoNotOptimize(t.rows.data());
    }
}
BENCHMARK(BM_CompareFiveVariants)->Unit(benchmark::kMillisecond);

} // namespace
