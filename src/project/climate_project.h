// The climate balance of a project: its factors from the project's administration values and inputs,
// its substrates from the engine's records, the engine's hook that credits tonnes to the carbon
// price, and the results written into the project's exploitation outputs.
#pragma once

#include "bgx_engine.h"
#include "climate.h"

#include <QString>
#include <QStringList>

namespace fmx {

class TProject;

// The country code of a project ("DE", "NL", "BE", "FR", "IT", "PL", "EE", "UK", "US"; empty when
// unknown): from its template's name, else from its subsidy country.
std::string climateCountryOf(TProject& project);
// The factors of the project's balance: the IPCC region of its country, its climate zone, slurry
// store and digestate store, and the administration values.
TClimateFactors climateFactorsOfProject(TProject& project);
// How the project's tonnes earn the carbon price.
TCarbonBasis carbonBasisOfProject(TProject& project);

// The substrates of the engine's mix with their database records; methane shares from organic dry
// matter x biogas yield x methane content.
std::vector<TClimateSubstrate> climateSubstratesOf(const TBGXUserData& userData, const TBGXAdminVars& admin);
// The inputs of a balance from the run's flows.
TClimateInputs climateInputsOf(const TBGXUserData& userData, const TBGXAdminVars& admin,
                               const TBGXCarbonFlowsAll& flows);

// The engine's hook: the balance of the run's flows; the tonnes of basis per case. When keep is
// given it receives the balance and the inputs (they must outlive the run).
TBGXCarbonTons carbonTonsHook(const TBGXUserData& userData, const TBGXAdminVars& admin,
                              const TClimateFactors& factors, TCarbonBasis basis,
                              TClimateBalance* keep = nullptr, TClimateInputs* keepInputs = nullptr);

// The values the balance reads besides the engine's records (ExploitationIn and AdminVars), and the
// stems of the outputs it writes into ExploitationOut (each with a case's suffix).
const QStringList& climateInputValues();
const QStringList& climateOutputStems();

// Writes the balance into the project's exploitation outputs (climate_*, red_*).
void writeClimateResults(TProject& project, const TClimateBalance& balance);

// The figures of one case as stored in the project (after a calculation).
struct TClimateFigures {
    double baseline = 0, leakage = 0, slip = 0, digestate = 0, electricity = 0, heat = 0, gas = 0, crops = 0,
           net = 0, perMWh = 0;
    double intensity = 0, comparator = 0, saving = 0, threshold = 0;
    double tons = 0, revenue = 0;
    bool redApplies() const { return comparator > 0; }
};
// The stored figures of case c (0-3) of a calculated project.
TClimateFigures climateFiguresOf(TProject& project, int c);

// The value stems of the stored climate figures, in the order of the balance table, with their
// English captions (climate_baseline ... climate_net).
struct TClimateTerm {
    const char* stem;
    const char* caption;
};
inline constexpr TClimateTerm kClimateTerms[] = {
    {"climate_baseline", "Manure methane avoided"},
    {"climate_leakage", "Digester leakage"},
    {"climate_slip", "Methane slip"},
    {"climate_digestate", "Open digestate store"},
    {"climate_electricity", "Grid electricity replaced"},
    {"climate_heat", "Heat replaced or bought"},
    {"climate_gas", "Natural gas replaced"},
    {"climate_crops", "Cultivation of energy crops"},
};

} // namespace fmx
