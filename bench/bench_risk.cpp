// The risk analysis of a whole project: the default drivers, the tornado, the break-even values and
// 10,000 Monte Carlo runs of the engine for the four cases; and the break-even search alone.
#include "bridge_project.h"

#include "dmdata.h"
#include "dmhooks.h"
#include "project.h"
#include "project_calc.h"
#include "project_schema.h"
#include "risk_analysis.h"

#include "bench_reference.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace fmx;

void BM_RiskAnalysis10000(benchmark::State& state) {
    TBenchReferenceProject ref(state);
    TProject* project = ref.project.get();
    const std::vector<TRiskDriver> drivers = riskDrivers(*project, {});
    for (auto _ : state) {
        const TRiskResult result = runRiskAnalysis(*project, drivers, TRiskOptions{10000, 1});
        if (!result.ok || result.failedRuns != 0) state.SkipWithError("analysis failed");
        benchmark::DoNotOptimize(result.cases[0].npvP50);
    }
}
BENCHMARK(BM_RiskAnalysis10000)->Unit(benchmark::kMillisecond);

// The break-even of every default driver for the four cases, on records captured once.
void BM_BreakEven(benchmark::State& state) {
    TBenchReferenceProject ref(state);
    TProject* project = ref.project.get();
    const std::vector<TRiskDriver> drivers = riskDrivers(*project, {});
    const TRiskRecords records = captureRiskRecords(*project);
    for (auto _ : state) {
        const auto breakEven = riskBreakEven(records, drivers);
        if (breakEven[0].size() != drivers.size()) state.SkipWithError("break-even incomplete");
        benchmark::DoNotOptimize(breakEven[0].front().value);
    }
}
BENCHMARK(BM_BreakEven)->Unit(benchmark::kMillisecond);

} // namespace
