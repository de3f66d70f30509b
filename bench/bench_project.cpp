// The calculation of a whole project: reading the inputs from the tree, the engine run and the
// write-back of every result with its triggers.
#include "bridge_project.h"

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
