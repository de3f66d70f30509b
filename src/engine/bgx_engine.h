// Entry points of the biogas calculation engine.
//
// The engine owns one instance of each module-level record for the whole program run. The bridge
// fills gAdminVars, gSubsidy and the inputs of gUserData, calls dmCalcBGX(gUserData) and reads the
// outputs. The engine uses the standard library only.
#pragma once

#include "bgx_records.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

namespace fmx {

extern TBGXConstants gConstants;
extern TBGXAdminVars gAdminVars;
extern TBGXSubsidy gSubsidy;
extern TBGXUserData gUserData;

// Base of every failure of a calculation run. A run that throws has written some outputs at most;
// its caller must not use them.
class TBGXCalcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A used line of the substrate mix matches no entry of the substrate database. The caller shows
// the translated form of kNoValidSubstrateText with the line's name in place of %s.
class TBGXSubstrateError : public TBGXCalcError {
public:
    static constexpr const char* kNoValidSubstrateText = "No valid substrate input: %s";
    explicit TBGXSubstrateError(const std::string& substrateName);
    const std::string& substrateName() const noexcept { return fSubstrateName; }

private:
    std::string fSubstrateName;
};

// A division by zero, an invalid operation or an overflow during a section of the run.
class TBGXArithmeticError : public TBGXCalcError {
public:
    TBGXArithmeticError(const std::string& section, int fenvFlags);
    const std::string& section() const noexcept { return fSection; }
    int flags() const noexcept { return fFlags; }

private:
    std::string fSection;
    int fFlags;
};

// Sets every field of gConstants; returns true.
bool fill_BGXConstants();

// 1 for true, 0 for false: selecting a component is a multiplication by 0 or 1.
inline int32_t ConvBool(bool b) {
    return b ? 1 : 0;
}

// Rounds away from zero to the next whole number when x has a fractional part (2.1 -> 3, -2.1 -> -3,
// 2.0 -> 2). Throws std::range_error when the result lies outside the 32-bit range (or x is NaN).
int32_t RoundUpper(double x);

// The yearly energy flows of one case that its climate balance, and so its carbon revenue, is
// counted on.
struct TBGXCarbonFlows {
    double methane_Nm3 = 0;      // methane made by the digester
    double engineFuel_MJ = 0;    // methane energy burnt in the CHP
    double upgradingFeed_MJ = 0; // methane energy fed to the upgrading
    double biomethane_MJ = 0;    // methane energy injected
    double elecProduced_kWh = 0;
    double elecUsed_kWh = 0;
    double heatSold_MJ = 0;     // heat sold to the customer and the farm
    double heatBought_MJ = 0;   // heat bought from outside
    double chpFuelInput_kW = 0; // rated fuel input of the CHP engines (0 in the biomethane cases)
};
using TBGXCarbonFlowsAll = std::array<TBGXCarbonFlows, kCaseCount>;
// The tonnes CO2-eq per year that earn the carbon price in each case, from the flows of the run.
// The caller that knows the climate factors gives it; without one no case earns carbon revenue.
using TBGXCarbonTons = std::function<std::array<double, kCaseCount>(const TBGXCarbonFlowsAll&)>;

// Runs the whole calculation on userData with gAdminVars, gSubsidy and freshly filled gConstants.
// Returns true when the run completes (and raises userData.dummycalc by 1). Throws TBGXCalcError
// (TBGXSubstrateError, TBGXArithmeticError) or std::range_error when the run fails.
bool dmCalcBGX(TBGXUserData& userData, const TBGXCarbonTons& carbonTons = {});
// The same run on the given administration data and subsidy rules instead of gAdminVars and gSubsidy
// (runs on private copies of the records, as the risk analysis makes them). It touches no global
// record, not even gConstants, so runs on different records may go on different threads at once.
bool dmCalcBGX(TBGXUserData& userData, const TBGXAdminVars& adminVars, const TBGXSubsidy& subsidy,
               const TBGXCarbonTons& carbonTons = {});

// Everything the projection of one case needs, in the order the engine passes it.
struct TBGXFinanceArgs {
    int32_t Tcashflow = 0;
    const TSubsidyRec* R1 = nullptr;
    const TSubsidyRec* R2 = nullptr;
    double Tdepr = 0, tloan = 0, PERescBiomass = 0, PERescEnergy = 0, PERescDigBiomass = 0, PERinfl = 0,
           perinterest = 0, Tax_on_profit = 0, relpriceelec = 0, relpricetherm = 0, relpricebiometh = 0;
    double advise = 0, invest = 0, land = 0, workcap = 0, startup = 0, equity = 0, loan = 0, annuity = 0,
           deprYear = 0, revenue = 0, heatSold = 0, biomass = 0, digestate = 0, eleccost = 0, heatcost = 0,
           diesel = 0, personnel = 0, insurance = 0, maintenance = 0, costuser = 0, constrInterest = 0,
           startup2 = 0;
    const TSubsidyRec* R3 = nullptr;
    const TSubsidyRec* R4 = nullptr;
    const TSubsidyRec* R5 = nullptr;
    double sub1 = 0, sub2 = 0, sub3 = 0, sub4 = 0;
    BGXCase energyCase = kCaseCHP;
    // Carbon revenue of operating year 1, its yearly escalation (%) and the years it is earned.
    double carbon = 0, carbonEscalation = 0;
    int32_t carbonYears = 0;
};

// The 22-row projection of one case. interestTotal receives the sum of the interest of all rows.
// Throws TBGXCalcError when args.energyCase is none of the four cases.
void fill_finance_years(const TBGXFinanceArgs& args, double& interestTotal, TBGX_Finance_Years& rows);

} // namespace fmx
