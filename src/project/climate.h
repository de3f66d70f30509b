// Climate balance of a project's four energy cases, and its carbon revenue.
//
// For each case the balance compares the farm without the plant (manure stored as today, energy
// from the grid and from fossil fuels) with the farm with it, in t CO2-eq per year:
//   + baseline: the methane the manure would emit in its present store, avoided by digesting it
//     (volatile solids x B0 x 0.67 x methane conversion factor, IPCC 2019 Refinement, Vol. 4
//     Ch. 10, Eq. 10.23);
//   - plant: leakage of the digester, methane slip of the engine or of the upgrading, residual
//     methane of an open digestate store;
//   + displaced energy: net electricity delivered (grid factor of the country), heat delivered, and
//     biomethane injected (natural gas burnt);
//   - bought heat (the biomethane case with external heat) and the cultivation of energy crops.
// The net balance is the sum, positive when the plant avoids emissions.
//
// Beside it, the carbon intensity of the EU renewable energy directive (Directive (EU) 2018/2001,
// Annex VI) in g CO2-eq per MJ of the final energy, with the manure credit, against the fossil
// comparator of the use, and whether the saving meets the threshold of Art. 29(10) for a plant
// starting operation in the project's commissioning year.
//
// Everything here is plain arithmetic on the inputs below; climate_project.h fills them from a
// calculated project.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace fmx {

// IPCC regions of the B0 table (2019R Table 10.16A).
enum class TIpccRegion { WesternEurope, EasternEurope, NorthAmerica };
// Climate zones of the methane conversion factors (2019R Table 10.17).
enum class TClimateZone {
    CoolTemperateMoist,
    CoolTemperateDry,
    BorealMoist,
    BorealDry,
    WarmTemperateMoist,
    WarmTemperateDry
};
// Manure store of the farm without the plant.
enum class TManureStore {
    LiquidTank,      // liquid slurry or pit storage, 6 months (the default duration)
    LiquidTankCrust, // the same with a natural crust
    Lagoon,          // uncovered anaerobic lagoon
    SolidHeap,       // solid storage
    DailySpread      // spread daily, not stored
};
// Animal category of a manure, for its maximum methane producing capacity B0.
enum class TManureAnimal { Unknown, DairyCattle, OtherCattle, Swine, Layers, Broilers };

// 2019R Table 10.16A, m3 CH4 per kg VS; 0 for an unknown category (no baseline is counted).
double ipccB0(TManureAnimal animal, TIpccRegion region);
// 2019R Table 10.17, % of B0; poultry manure 1.5 % in every store and zone.
double ipccMcfPercent(TManureStore store, TClimateZone zone, TManureAnimal animal);
// Residual methane of an open digestate store, % of the methane made: the step from the IPCC 2019
// Refinement's digester class "high quality, gas-tight storage" (1.00 %) to "high quality, open
// storage" (3.55 / 4.38 / 4.59 % in cold, temperate and warm climates).
double ipccOpenStorePct(TClimateZone zone);
// The category of a manure from its name in the substrates database (dairy, beef, calf, pig,
// laying hens, broilers), else Unknown.
TManureAnimal manureAnimalOf(const std::string& name);

// The factors of a balance. Defaults per country: climateFactorsOf.
struct TClimateFactors {
    TIpccRegion region = TIpccRegion::WesternEurope;
    TClimateZone zone = TClimateZone::CoolTemperateMoist;
    TManureStore liquidStore = TManureStore::LiquidTank;
    TManureStore solidStore = TManureStore::SolidHeap;
    double gwpCH4 = 27.0;           // t CO2-eq per t CH4 of biogenic methane, AR6 (100 years)
    double ch4Density = 0.67;       // kg per m3, the density IPCC uses in Eq. 10.23
    double gridFactor = 0;          // g CO2-eq per kWh of grid electricity
    int gridYear = 0;               // year the grid factor describes
    double heatFactor = 80;         // g CO2-eq per MJ of heat replaced or bought
    double gasFactor = 56.1;        // g CO2 per MJ (net calorific value) of natural gas burnt
    double leakagePct = 1.0;        // digester leakage, % of the methane produced
    double engineSlipPct = 0;       // methane leaving the engine unburnt, % of its methane
    double upgradingSlipShare = 1;  // share of the upgrading's methane loss that reaches the air
    bool digestateGasTight = false; // digestate stored gas-tight (connected to the gas system)
    double openStorePct = 3.38;     // residual methane of an open digestate store, % of the methane
    double cropKgPerTonDM = 89.4;   // cultivation, kg CO2-eq per t dry matter of energy crops
};

// The IPCC region and climate zone of a country ("IT", "PL", "EE", "US"; any other gets Western
// Europe, cool temperate moist), the other factors at their defaults (no grid factor).
TClimateFactors climateFactorsOf(const std::string& country);

// One substrate of the mix.
struct TClimateSubstrate {
    std::string name;
    bool manure = false;
    bool solid = false;    // solid manure (heap) rather than liquid (tank)
    bool crop = false;     // an energy crop grown for the plant
    double tons = 0;       // t fresh mass per year
    double dmPct = 0;      // dry matter, % of fresh mass
    double odmPct = 0;     // organic dry matter, % of fresh mass
    double methaneNm3 = 0; // methane the plant makes from it per year
};

// The energy flows of one case, per year.
struct TClimateCaseFlows {
    bool calculated = true;
    double methaneNm3 = 0;      // methane produced by the digester
    double elecProduced = 0;    // kWh
    double elecUsed = 0;        // kWh used by the plant (bought where none is produced)
    double heatDelivered = 0;   // MJ sold to heat users
    double heatBought = 0;      // MJ of heat bought from outside
    double engineFuelMJ = 0;    // methane energy burnt in the engine
    double upgradingFeedMJ = 0; // methane energy fed to the upgrading
    double biomethaneMJ = 0;    // methane energy injected
    double chpFuelInputKW = 0;  // rated fuel input of the CHP engines
};

struct TClimateInputs {
    std::vector<TClimateSubstrate> substrates;
    std::array<TClimateCaseFlows, 4> cases{};
    double lhvMethane = 35.8;      // MJ per Nm3
    double methaneDensity = 0.717; // kg per Nm3 at 0 C
    double upgradingLossPct = 0;   // the upgrading's methane loss, % of its feed
    int commissioningYear = 0;
};

// The directive's view of one case.
struct TRedResult {
    bool applies = false;    // false when the case makes none of the final energy
    double intensity = 0;    // g CO2-eq per MJ of electricity or of biomethane
    double comparator = 0;   // fossil comparator, g CO2-eq per MJ
    double savingPct = 0;    // (comparator - intensity) / comparator
    double thresholdPct = 0; // 0: no threshold for the commissioning year
    bool meets = true;
    // Terms per MJ of the gas (biogas burnt, or biomethane), g CO2-eq.
    double eec = 0, manureCredit = 0, ep = 0, eu = 0;
};

// The balance of one case, t CO2-eq per year; every term as the amount it adds to the net balance.
struct TClimateCase {
    bool calculated = false;
    double baseline = 0;       // manure methane avoided
    double leakage = 0;        // digester leakage (negative)
    double slip = 0;           // engine or upgrading slip (negative)
    double digestateStore = 0; // open digestate store (negative, 0 when gas-tight)
    double electricity = 0;    // net electricity delivered (negative when the plant buys it)
    double heat = 0;           // heat delivered (positive) or bought (negative)
    double naturalGas = 0;     // natural gas replaced by the biomethane
    double crops = 0;          // cultivation (negative)
    double net = 0;
    double energyMWh = 0; // energy delivered: net electricity, heat sold, biomethane
    double netPerMWh = 0; // kg CO2-eq per MWh delivered (0 when none)
    TRedResult red;
};

using TClimateBalance = std::array<TClimateCase, 4>;

// Methane the manure of a substrate would emit in store without the plant, kg CH4 per year.
double baselineMethaneKg(const TClimateSubstrate& s, const TClimateFactors& f);
// The balance of every case.
TClimateBalance climateBalance(const TClimateInputs& in, const TClimateFactors& f);

// ---- the directive ----

// Fossil comparators (Annex VI): electricity 183, heat 80, transport fuel 94 g CO2-eq/MJ.
inline constexpr double kRedComparatorElectricity = 183;
inline constexpr double kRedComparatorTransport = 94;
// Manure credit (Annex VI): 45 g CO2-eq per MJ of gas made from manure.
inline constexpr double kRedManureCredit = 45;
// GWP of methane in the directive (Annex VI point 1): 25.
inline constexpr double kRedGwpCH4 = 25;
// Carnot share of useful heat below 150 C (Annex VI point 1(d)).
inline constexpr double kRedCarnotHeat = 0.3546;
// The electricity of a plant below this rated thermal input (kW) is exempt from the saving criteria
// (Art. 29(1)); transport fuels are not.
inline constexpr double kRedMinRatedInputKW = 2000;
// Saving thresholds of Art. 29(10) in % (0: none) for a plant starting operation in the year.
double redThresholdElectricity(int commissioningYear);
double redThresholdTransport(int commissioningYear);
// E / (eta_el + C_h eta_h): the intensity of CHP electricity from the intensity E of its fuel.
double redElectricityIntensity(double fuelIntensity, double etaEl, double etaHeat);

// ---- carbon revenue ----

// How the tonnes that earn the price are counted.
enum class TCarbonBasis {
    NetBalance, // the case's net balance (a voluntary credit for avoided emissions)
    RedSaving   // (comparator - intensity) x energy: a quota on the directive's saving
};

struct TCarbonPrice {
    double price = 0;       // per t CO2-eq, or per certificate
    double tonsPerUnit = 1; // t CO2-eq per certificate (1 when priced per tonne)
    TCarbonBasis basis = TCarbonBasis::NetBalance;
    std::array<bool, 4> cases{true, true, true, true};
    int years = 0;            // operating years that earn it (0: none)
    double escalationPct = 0; // yearly rise of the price
};

// Tonnes of a case that earn the price per year (never negative).
double creditedTons(const TClimateCase& c, const TClimateCaseFlows& flows, TCarbonBasis basis);
// Revenue of operating years 1..n of one case, in the currency of the price.
std::vector<double> carbonRevenue(const TCarbonPrice& p, int caseIndex, double tons, int n);

} // namespace fmx
