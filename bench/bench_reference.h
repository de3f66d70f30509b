// The calculated reference project of the benchmarks that measure work on a whole project.
#pragma once

#include "bridge_project.h"
#include "dmdata.h"
#include "dmhooks.h"
#include "project.h"
#include "project_calc.h"
#include "project_schema.h"

#include <benchmark/benchmark.h>

#include <memory>

// For one benchmark run: its own registry of definitions, data-model errors silenced, the reference
// project calculated (the run is marked skipped when that fails); all released when the run ends.
struct TBenchReferenceProject {
    explicit TBenchReferenceProject(benchmark::State& state) {
        fmx::setDmErrorSink([](const QString&) {});
        reg = fmx::TdmData::create();
        fmx::dmProjectCreateDefs();
        fmx::setProjectCalcFunction(nullptr);
        project = fmxtest::newReferenceProject();
        if (!fmx::calcProject(*project, nullptr)) state.SkipWithError("calculation failed");
    }
    ~TBenchReferenceProject() {
        project.reset();
        reg.reset();
        fmx::setDmErrorSink(nullptr);
    }
    TBenchReferenceProject(const TBenchReferenceProject&) = delete;
    TBenchReferenceProject& operator=(const TBenchReferenceProject&) = delete;

    std::unique_ptr<fmx::TdmData> reg;
    std::unique_ptr<fmx::TProject> project;
};
