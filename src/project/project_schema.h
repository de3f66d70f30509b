// The project schema: every value, object and list definition of a project, of the subsidy rules
// and of the global data. The IDs live in module-level variables named after the definitions
// (val + XML name, def + object name, ldef + list name); the value families built by rule
// (storage groups, component coefficients, installation and exploitation outputs) are reached
// through their group (schemaGroup) or by XML name.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fmx {

// Value definition IDs of the hand-listed values.
#define FMX_VAL(group, name, ...) extern int32_t val##name;
#include "project_values.inc"
#undef FMX_VAL

// Object definition IDs.
extern int32_t defApplGlobalData, defProjectDigester, defProjInputData, defAdminVars, defAdmSubstrateManure,
    defAdmSubstrateCosub, defAdmPconnect, defAdmComponentsDatabase, defBiomassIn, defSubstrateManure,
    defSubstrateCosub, defEnergyIn, defInstallationIn, defStorageIn, defExploitationIn, defSubsidyIn,
    defCashflowIn, defBiomassOut, defInstallationOut, defExploitationOut, defFinanceOut, deffinance_chp,
    deffinance_chp_heat, deffinance_biomethane, deffinance_biomethane_ext_heat, deffinance_year,
    defProjectSubsidy, defSubsidyGermany, defSubsidyNetherlands, defSubsidyFlanders, defSubsidyWallons,
    defSubsidyPoland, defSubsidyItaly, defSubsidyEstonia, defSubApply, defSubGerApply, defSubNetApply,
    defSubFlaApply, defSubWalApply, defSubPolApply, defSubItaApply, defSubEstApply, defSubNetRec,
    defSubFlaRec;

// List definition IDs.
extern int32_t ldefAdmSubstrateManureList, ldefAdmSubstrateCosubList, ldefAdmPconnectList,
    ldefSubstrateManureList, ldefSubstrateCosubList, ldefFinanceYearList, ldefSubNetList, ldefSubFlaList;

// The name parts that tell the values of the four energy cases apart (CHP, CHP with heat delivery,
// biomethane, biomethane with external heat, in the engine's order). Each object names its case
// values in its own way.
struct TCaseNames {
    const char* name;            // the case's own name (keys of the risk analysis output)
    const char* energy;          // InstallationOut energy values: "Heat_prod" + "_CHP_heat"
    const char* investment;      // InstallationOut investment values: "Digester" + "_CHP_Heat"
    const char* exploit;         // ExploitationOut values: "out_total" + "_b_ext_heat"
    const char* finance;         // XML name of the case's object in FinanceOut
    const char* investmentValue; // the case's investment in ExploitationOut
};
inline constexpr std::array<TCaseNames, 4> kCaseNames{{
    {"chp", "_CHP", "_CHP", "_chp", "finance_chp", "chp_investment"},
    {"chp_heat", "_CHP_heat", "_CHP_Heat", "_chp_heat", "finance_chp_heat", "chp_heat_investment"},
    {"biomethane", "_Biomethane", "_Biomethane", "_biomethane", "finance_biomethane",
     "biomethane_investment"},
    {"biomethane_ext_heat", "_Biomethane_ext_heat", "_Biomethane_ext_heat", "_b_ext_heat",
     "finance_biomethane_ext_heat", "biomethane_ext_heat_investment"},
}};
// The start-up cost of the second case, the one investment value named with its energy suffix.
inline constexpr const char* kStartupCHPHeat = "Startup_CHP_heat";
// The lines of the investment overview in the order shown: the items, their subtotal, the costs on
// top, the subsidy and the total. A line's value of a case is the line's name with the case's
// investment suffix (the start-up cost of the second case excepted: kStartupCHPHeat).
inline constexpr std::array<const char*, 22> kInvestmentLines{{"Digester",
                                                               "Storage",
                                                               "Digestate_treatment",
                                                               "Torch",
                                                               "Pasteurisation",
                                                               "Shovel",
                                                               "Land",
                                                               "Civil_Works",
                                                               "Boiler",
                                                               "CHP",
                                                               "Heatnetwork",
                                                               "Electric_network",
                                                               "Gas_upgrade",
                                                               "Gasnetwork",
                                                               "INVuser_amount",
                                                               "Subtotal",
                                                               "Advise_and_permits",
                                                               "Engineering",
                                                               "Contingency",
                                                               "Startup",
                                                               "Subsidy",
                                                               "Total"}};

// Error kind of a failed calculation ("Calculation error").
extern int tdek_CalcError;

// The value groups of the schema: the values an object (or a part of it) holds, in the order the
// object adds them.
enum TSchemaGroup : int {
    grpProject,
    grpSubGer,
    grpApply,
    grpSubNet,
    grpSubNetRec,
    grpSubFla,
    grpSubFlaRec,
    grpSubWal,
    grpSubPol,
    grpSubIta,
    grpSubEst,
    grpSubDated, // validity and source, in every country's object
    grpSubRules, // the rule file's own values (root)
    grpSubRec,   // shared by both substrate database records; AdmName first
    grpSubManType,
    grpSubCosubType,
    grpAdminVars,
    grpPconnect,
    grpComponents,
    grpSubMan,
    grpSubCosub,
    grpBiomassIn,
    grpEnergyIn,
    grpInstallationIn,
    grpStorageIn,
    grpExploitationIn,
    grpSubsidyIn,
    grpSubsidyInUser,
    grpCashflowIn,
    grpBiomassOut,
    grpInstallationOut,
    grpExploitationOut,
    grpFinSingle,
    grpFinYear,
    grpFinanceOut,
    grpCount
};

// The value definition IDs of a group, in the order its object adds them (filled by the schema).
const std::vector<int32_t>& schemaGroup(TSchemaGroup group);

// Declares the whole schema into dmData, which must exist and hold the framework's definitions
// only. Resets the ID variables first, so a fresh registry can be given the schema again (tests).
void dmProjectCreateDefs();
// Global data, project-level values, subsidy rules and reference data.
void dmProjectCreateDefsPart1();
// Inputs, biomass and installation outputs.
void dmProjectCreateDefsPart2();
// Exploitation and finance outputs and the project root.
void dmProjectCreateDefsPart3();

} // namespace fmx
