// CHP sizing, biomethane quantity, digester temperature, pipe diameters and CHP production.
#include "bgx_run.h"

#include <cmath>
#include <numbers>

namespace fmx {

namespace {
constexpr double kZeroCelsius_K = 273.15;
constexpr double kHeatPipeWaterSpeed_m_s = 1.5;
constexpr double kMmPerRadius_m = 2000; // a diameter in mm from a radius in m
// Gas pipe diameter in mm per sqrt(m3/s) of gas flow at 15 m/s (about 2000 * sqrt(1 / (15 pi))).
constexpr double kGasPipeMmPerSqrtFlow = 291.34;
} // namespace

void BGXRun::chpSizing() {
    E_MJ = CH4_Nm3 * C.C_LHVmethane;
    Pf_kW = E_MJ / (C.C_kwhToMJ * A.Tchp);
    Pr_kW = (UD.CFchp_extra / 100 + 1) * Pf_kW;
    // The user's number of engines is a minimum.
    const double nRequired = RoundUpper(Pr_kW / A.C_chpFuelmax);
    nEngines = nRequired > UD.n_engine ? nRequired : UD.n_engine;
    B_Nm3 = (CH4_Nm3 / A.RATmeth_biometh) * A.RATeffBiogasUpgr;
    Bflow_Nm3h = B_Nm3 / A.Tchp;
}

void BGXRun::temperaturesAndPipes() {
    Tdig = C.Applythermophilic ? A.TEMPthermophilic : A.TEMPmesophilic;
    dh_mm = kMmPerRadius_m *
            std::sqrt(UD.Pheatdeliv_peak / (A.C_RhoDigestate * A.C_CpDigestate * kHeatPipeWaterSpeed_m_s *
                                            std::numbers::pi * UD.Heatnetwork_dT));
    // Gas pipes: the biomethane flow at ground temperature and feed-in pressure, the biogas flow.
    Qb = (A.PRESSaverage / UD.PRESS_feed_gas) * Bflow_Nm3h *
         ((kZeroCelsius_K + A.TEMPground) / (kZeroCelsius_K + A.TEMPaverage));
    db_mm = kGasPipeMmPerSqrtFlow * std::sqrt(Qb / C.C_SecondsPerHour);
    dg_mm = kGasPipeMmPerSqrtFlow * std::sqrt(Gflow_Nm3h / C.C_SecondsPerHour);
}

void BGXRun::chpEfficiency() {
    etaEl = std::pow(Pr_kW / nEngines, A.RATeffCHP_C2) * A.RATeffCHP_C1;
    etaTh = A.RATeffCHP_C3 - etaEl;
    Pe_kW = etaEl * Pr_kW / nEngines;
    Eel_kWh = E_MJ * etaEl / C.C_kwhToMJ;
    H_MJ = E_MJ * etaTh;
    Pavg_kW = etaEl * Pf_kW;
}

} // namespace fmx
