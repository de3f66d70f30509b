// Shared helpers of the engine tests: a fixture that fills the module-level records with the
// reference farm before every test, and a way to run the sections of a run one by one.
#pragma once

#include "bgx_fixture.h"
#include "bgx_run.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace fmx::testing {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdata::fillGlobals();
        std::feclearexcept(FE_ALL_EXCEPT);
    }
};

// Runs the sections of a run (in kBGXSections' order) up to and including `last` on a BGXRun of
// the globals, without the floating-point checks of the entry, so that a test can read the run's
// intermediate quantities.
inline void runSections(BGXRun& run, void (BGXRun::*last)()) {
    fill_BGXConstants();
    for (const BGXSection& section : kBGXSections) {
        (run.*section.run)();
        if (section.run == last) return;
    }
    ADD_FAILURE() << "runSections: the last section to run is no section of kBGXSections";
}

inline BGXRun makeRun() {
    return BGXRun(gUserData, gAdminVars, gSubsidy, gConstants);
}

// Scales the substrate mix so that the required fuel capacity is exactly pr_kW (no overcapacity).
inline void requireFuelCapacity(double pr_kW) {
    gUserData.CFchp_extra = 0;
    gAdminVars.C_chpFuelmax = 2000;
    gAdminVars.Tchp = 8000;
    // CH4 x 35.8 / (3.6 x 8000) = pr  =>  scale the lines accordingly.
    BGXRun probe = makeRun();
    runSections(probe, &BGXRun::chpSizing);
    const double scale = pr_kW / probe.Pr_kW;
    for (auto& line : gUserData.substrates_mix)
        line.Msub_i *= scale;
}

} // namespace fmx::testing
