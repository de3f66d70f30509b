// The name tables of the calculation bridge.
#include "project_names.h"

#include "project_schema.h"

#include "bgx_case_fields.h"
#include "hash.h"

#include <string_view>
#include <tuple>
#include <utility>

namespace fmx {

// Returns the administrative-variable table, built once on the first call as a function-local
// static. Every caller then shares it through a const reference that stays valid until the program
// exits. Each row pairs a name string with a pointer to a member of TBGXAdminVars, so a caller can
// reach the matching member of any TBGXAdminVars instance by walking the table. Rows keep the
// order listed below.
const std::vector<TBridgeAdmin>& bridgeAdminFields() {
// The macro turns the member name into a string and places it after the literal "Adm", and the
// compiler joins the two literals. So FMX_AV(Tchp) becomes {"AdmTchp", &TBGXAdminVars::Tchp}. The
// trailing comma is part of the macro, which is why the list entries carry none of their own.
// Because name and member come from one token they cannot drift apart, but a new row only compiles
// if TBGXAdminVars has that member.
#define FMX_AV(name) {"Adm" #name, &TBGXAdminVars::name},
    // C++ initialises this static exactly once, even when several threads make the first call at
    // the same time; the vector is never modified afterwards.
    static const std::vector<TBridgeAdmin> table{
        // clang-format off
        FMX_AV(TEMPmesophilic)
        FMX_AV(TEMPthermophilic)
        FMX_AV(PERminN)
        FMX_AV(C_RhoDigestate)
        FMX_AV(C_CpDigestate)
        FMX_AV(REL_Dig_Dens)
        FMX_AV(REL_thickfrac_dens)
        FMX_AV(REL_liqfrac_dens)
        FMX_AV(REL_thickdriedfrac_dens)
        FMX_AV(REL_retUF_dens)
        FMX_AV(REL_retRO_dens)
        FMX_AV(REL_water_dens)
        FMX_AV(PRESSaverage)
        FMX_AV(TEMPaverage)
        FMX_AV(TEMPground)
        FMX_AV(Tufro)
        FMX_AV(Tchp)
        FMX_AV(Tdry)
        FMX_AV(C_chpFuelmax)
        FMX_AV(RATeffCHP_C1)
        FMX_AV(RATeffCHP_C2)
        FMX_AV(RATeffCHP_C3)
        FMX_AV(C_dTdigesterHeating)
        FMX_AV(RATeff_past)
        FMX_AV(TEMPpasteurisation)
        FMX_AV(RATmeth_biometh)
        FMX_AV(RATeffBiogasUpgr)
        FMX_AV(RATeffElecStorage)
        FMX_AV(RATeffElecDigester)
        FMX_AV(Ch_heating_digester)
        FMX_AV(Effpump)
        FMX_AV(RATeff_compr)
        FMX_AV(PRESSin)
        FMX_AV(RATstor_frac)
        FMX_AV(RAT_dm_thickfrac)
        FMX_AV(RAT_dm_liqfrac)
        FMX_AV(RAT_dm_thickdriedfrac)
        FMX_AV(RAT_UF_ret)
        FMX_AV(RAT_RO_ret)
        FMX_AV(PERInflation)
        FMX_AV(PERinsur)
        FMX_AV(RAT_sep_eff_dm)
        FMX_AV(RAT_sep_eff_odm)
        FMX_AV(RAT_sep_eff_Ntot)
        FMX_AV(RAT_sep_eff_Nmin)
        FMX_AV(RAT_sep_eff_P)
        FMX_AV(RAT_sep_eff_K)
        FMX_AV(RAT_UF_eff_dm)
        FMX_AV(RAT_UF_eff_odm)
        FMX_AV(RAT_UF_eff_Ntot)
        FMX_AV(RAT_UF_eff_Nmin)
        FMX_AV(RAT_UF_eff_P)
        FMX_AV(RAT_UF_eff_K)
        FMX_AV(RAT_RO_eff_dm)
        FMX_AV(RAT_RO_eff_odm)
        FMX_AV(RAT_RO_eff_Ntot)
        FMX_AV(RAT_RO_eff_Nmin)
        FMX_AV(RAT_RO_eff_P)
        FMX_AV(RAT_RO_eff_K)
        FMX_AV(RAT_dry_eff_dm)
        FMX_AV(RAT_dry_eff_odm)
        FMX_AV(RAT_dry_eff_Ntot)
        FMX_AV(RAT_dry_eff_Nmin)
        FMX_AV(RAT_dry_eff_P)
        FMX_AV(RAT_dry_eff_K)
        FMX_AV(BY_Digester_A)
        FMX_AV(BY_Digester_B)
        FMX_AV(BY_Concrete)
        FMX_AV(BY_Steel)
        FMX_AV(BY_Bag)
        FMX_AV(BY_Polyester)
        FMX_AV(BY_Trench)
        FMX_AV(BY_Past)
        FMX_AV(BY_Torch)
        FMX_AV(BY_Sep)
        FMX_AV(BY_UFRO)
        FMX_AV(BY_Dry)
        FMX_AV(BY_BoilerA)
        FMX_AV(BY_BoilerB)
        FMX_AV(BY_BoilerC)
        FMX_AV(BY_CHP)
        FMX_AV(BY_HeatNetwork)
        FMX_AV(BY_Upgrade_a)
        FMX_AV(BY_Upgrade_b)
        FMX_AV(BY_GasConnect)
        FMX_AV(BY_GasNetwork)
        FMX_AV(BY_Shovel)
        FMX_AV(BY_Civil)
        FMX_AV(C1_Digester_A)
        FMX_AV(C1_Digester_B)
        FMX_AV(C1_Concrete)
        FMX_AV(C1_Steel)
        FMX_AV(C1_Bag)
        FMX_AV(C1_Polyester)
        FMX_AV(C1_Trench)
        FMX_AV(C1_Past)
        FMX_AV(C1_Torch)
        FMX_AV(C1_Sep)
        FMX_AV(C1_UFRO)
        FMX_AV(C1_Dry)
        FMX_AV(C1_BoilerA)
        FMX_AV(C1_BoilerB)
        FMX_AV(C1_BoilerC)
        FMX_AV(C1_CHP)
        FMX_AV(C1_HeatNetwork)
        FMX_AV(C1_Upgrade_a)
        FMX_AV(C1_Upgrade_b)
        FMX_AV(C1_GasConnect)
        FMX_AV(C1_GasNetwork)
        FMX_AV(C1_Shovel)
        FMX_AV(C1_Civil)
        FMX_AV(C1_PERadvise)
        FMX_AV(C1_PERinspection)
        FMX_AV(C1_PERengineering)
        FMX_AV(C1_PERcontractorfee)
        FMX_AV(C1_PERcontingency)
        FMX_AV(C1_PERstartup)
        FMX_AV(C2_Digester_A)
        FMX_AV(C2_Digester_B)
        FMX_AV(C2_Concrete)
        FMX_AV(C2_Steel)
        FMX_AV(C2_Bag)
        FMX_AV(C2_Polyester)
        FMX_AV(C2_Trench)
        FMX_AV(C2_Past)
        FMX_AV(C2_Torch)
        FMX_AV(C2_Sep)
        FMX_AV(C2_UFRO)
        FMX_AV(C2_Dry)
        FMX_AV(C2_BoilerB)
        FMX_AV(C2_BoilerC)
        FMX_AV(C2_CHP)
        FMX_AV(C2_HeatNetwork)
        FMX_AV(C2_Upgrade_a)
        FMX_AV(C2_Upgrade_b)
        FMX_AV(C2_GasConnect)
        FMX_AV(C2_GasNetwork)
        FMX_AV(C2_Civil)
        FMX_AV(C2_PERadvise)
        FMX_AV(C2_PERinspection)
        FMX_AV(C3_Digester_A)
        FMX_AV(C3_Concrete)
        FMX_AV(C3_Polyester)
        FMX_AV(C3_Trench)
        FMX_AV(C3_Past)
        FMX_AV(C3_Torch)
        FMX_AV(C3_Sep)
        FMX_AV(C3_UFRO)
        FMX_AV(C3_HeatNetwork)
        FMX_AV(C3_Upgrade_a)
        FMX_AV(C3_Upgrade_b)
        FMX_AV(C3_GasConnect)
        FMX_AV(C3_GasNetwork)
        FMX_AV(C3_Civil)
        FMX_AV(C4_UFRO)
        FMX_AV(C4_GasConnect)
        FMX_AV(C5_UFRO)
        FMX_AV(C5_GasConnect)
        FMX_AV(C11_Digester_A)
        FMX_AV(C11_Digester_B)
        FMX_AV(C11_Torch)
        FMX_AV(C11_Sep)
        FMX_AV(C11_UFRO)
        FMX_AV(C11_Dry)
        FMX_AV(C11_BoilerA)
        FMX_AV(C11_BoilerB)
        FMX_AV(C11_BoilerC)
        FMX_AV(C11_CHP)
        FMX_AV(C11_Upgrade_a)
        FMX_AV(C11_Upgrade_b)
        FMX_AV(C11_GasConnect)
        FMX_AV(C11_GasNetwork)
        FMX_AV(C11_Shovel)
        FMX_AV(C12_Sep)
        FMX_AV(C12_BoilerA)
        FMX_AV(C12_BoilerB)
        FMX_AV(C12_BoilerC)
        FMX_AV(C12_CHP)
        FMX_AV(C13_CHP)
        FMX_AV(C14_CHP)
        FMX_AV(C15_CHP)
        FMX_AV(C16_CHP)
        FMX_AV(C21_Digester_A)
        FMX_AV(C21_Digester_B)
        FMX_AV(C21_Dry)
        FMX_AV(C21_HeatNetwork)
        FMX_AV(C22_HeatNetwork)
        FMX_AV(C23_HeatNetwork)
        FMX_AV(C24_HeatNetwork)
        FMX_AV(C31_Digester_A)
        FMX_AV(C31_Digester_B)
        FMX_AV(C31_Sep)
        FMX_AV(C31_UFRO)
        FMX_AV(C31_Dry)
        FMX_AV(C31_Upgrade_a)
        FMX_AV(C31_Upgrade_b)
        FMX_AV(C32_Digester_A)
        FMX_AV(C32_Digester_B)
        FMX_AV(C32_UFRO)
        FMX_AV(C33_Digester_A)
        FMX_AV(C33_Digester_B)
        FMX_AV(C33_UFRO)
        FMX_AV(C34_Digester_A)
        FMX_AV(C34_Digester_B)
        FMX_AV(C41_Shovel)
        FMX_AV(ShovelSolidOnly)
        FMX_AV(CostYear)
        FMX_AV(SmallPlantLimit)
        FMX_AV(SmallPlantFactor)
        FMX_AV(SmallPlantExponent)
        FMX_AV(C51_Digester_A)
        FMX_AV(C51_Digester_B)
        FMX_AV(C51_Sep)
        FMX_AV(C51_UFRO)
        FMX_AV(C51_Dry)
        FMX_AV(C52_Sep)
        FMX_AV(C52_UFRO)
        FMX_AV(C53_Sep)
        FMX_AV(C53_UFRO)
        FMX_AV(C54_Sep)
        FMX_AV(C54_UFRO)
        // clang-format on
    };
#undef FMX_AV
    return table;
}

// These are the names of the eight columns of every row in bridgePconnectFields, in the same
// order. Index 0 names the ..._Pconnect_KW member and index 7 the ..._year_of_data member. The
// names carry no size token, so the same eight names serve all six rows, and a caller tells the
// rows apart only by their index.
const std::array<const char*, 8> kPconnectXml{"AdmPconnect_KW",
                                              "AdmPconnect_COSTgridconnect",
                                              "AdmPconnect_COSTtransport",
                                              "AdmPconnect_COSTelec_service",
                                              "AdmPconnect_COSTelec_expl",
                                              "AdmPconnect_INVnetwork_elec",
                                              "AdmPconnect_INVconnect_elec",
                                              "AdmPconnect_year_of_data"};

// Returns a grid of pointers to double members of TBGXAdminVars with six rows and eight columns,
// built once on the first call. Row r holds the eight members whose names carry the r-th token in
// the list below. Column k matches name k of kPconnectXml.
const std::array<std::array<double TBGXAdminVars::*, 8>, 6>& bridgePconnectFields() {
// Token pasting builds every member name from the argument. FMX_PC(500) yields
// &TBGXAdminVars::Pconnect_500_Pconnect_KW, then Pconnect_500_COSTgridconnect, and so on up to
// Pconnect_500_year_of_data. The braced expression is a complete std::array value, so each use of
// the macro forms one row of the outer array.
#define FMX_PC(c)                                                                                            \
    std::array<double TBGXAdminVars::*, 8> {                                                                 \
        &TBGXAdminVars::Pconnect_##c##_Pconnect_KW, &TBGXAdminVars::Pconnect_##c##_COSTgridconnect,          \
            &TBGXAdminVars::Pconnect_##c##_COSTtransport, &TBGXAdminVars::Pconnect_##c##_COSTelec_service,   \
            &TBGXAdminVars::Pconnect_##c##_COSTelec_expl, &TBGXAdminVars::Pconnect_##c##_INVnetwork_elec,    \
            &TBGXAdminVars::Pconnect_##c##_INVconnect_elec, &TBGXAdminVars::Pconnect_##c##_year_of_data      \
    }
    // Rows follow the order of the tokens: row 0 is 128, row 1 is 500, and so on up to row 5 for
    // 8000. Reordering these calls reorders the rows that every caller sees, while kPconnectXml
    // stays the same.
    static const std::array<std::array<double TBGXAdminVars::*, 8>, 6> table{
        FMX_PC(128), FMX_PC(500), FMX_PC(800), FMX_PC(1400), FMX_PC(4000), FMX_PC(8000)};
#undef FMX_PC
    return table;
}

namespace {
// Picks the subsidy object that a subsidy field belongs to, using only the first six characters of
// its name, and returns the address of one of the def... globals. Any name matching none of the
// six tested prefixes falls through to the Estonia object. That includes the SubEst names and also
// a misspelled name.
const int32_t* schemeOf(const char* field) {
    // field must point to a null-terminated string. Here it is always a string literal produced by
    // FMX_SUB, since this helper sits in an anonymous namespace and is called nowhere else.
    const std::string_view name(field);
    // starts_with compares only the leading characters: "SubGerTenderValue" stops here, and
    // "SubNetYears" stops at the next test. The six prefixes all differ from one another, so the
    // order of the tests does not change the result.
    if (name.starts_with("SubGer")) return &defSubsidyGermany;
    if (name.starts_with("SubNet")) return &defSubsidyNetherlands;
    if (name.starts_with("SubFla")) return &defSubsidyFlanders;
    if (name.starts_with("SubWal")) return &defSubsidyWallons;
    if (name.starts_with("SubPol")) return &defSubsidyPoland;
    if (name.starts_with("SubIta")) return &defSubsidyItaly;
    // The final fallback is how every SubEst name, for example SubEstBiomethRef, reaches the
    // Estonia object without a test of its own.
    return &defSubsidyEstonia;
}
} // namespace

// Returns the subsidy-parameter table, built once on the first call by the lambda below. Each row
// holds the scheme object chosen by schemeOf, the name string, and a pointer to the TBGXSubsidy
// member of that name. Rows keep the listed order, which groups names by scheme only loosely: a
// second run of German, Dutch and other entries follows the Estonian ones.
const std::vector<TBridgeSubsidy>& bridgeSubsidyFields() {
    // An immediately invoked lambda is used because one row needs a change after construction,
    // which a plain braced initialiser cannot express. The static receives only the lambda's
    // finished result, so no caller ever sees the row before the change.
    static const std::vector<TBridgeSubsidy> table = [] {
        // Each FMX_SUB row calls schemeOf with the name turned into a string during construction.
        // So FMX_SUB(SubPolRefPrice) becomes {&defSubsidyPoland, "SubPolRefPrice",
        // &TBGXSubsidy::SubPolRefPrice}.
        std::vector<TBridgeSubsidy> t{
#define FMX_SUB(name) {schemeOf(#name), #name, &TBGXSubsidy::name},
            // clang-format off
            FMX_SUB(SubGerALL)
            FMX_SUB(SubGerAUL)
            FMX_SUB(SubGerABasicFee)
            FMX_SUB(SubGerAFormaldehyde)
            FMX_SUB(SubGerANawaro)
            FMX_SUB(SubGerAManure)
            FMX_SUB(SubGerAResidues)
            FMX_SUB(SubGerATechnology)
            FMX_SUB(SubGerBLL)
            FMX_SUB(SubGerBUL)
            FMX_SUB(SubGerBBasicFee)
            FMX_SUB(SubGerBFormaldehyde)
            FMX_SUB(SubGerBNawaro)
            FMX_SUB(SubGerBManure)
            FMX_SUB(SubGerBResidues)
            FMX_SUB(SubGerBTechnology)
            FMX_SUB(SubGerCLL)
            FMX_SUB(SubGerCUL)
            FMX_SUB(SubGerCBasicFee)
            FMX_SUB(SubGerCFormaldehyde)
            FMX_SUB(SubGerCNawaro)
            FMX_SUB(SubGerCManure)
            FMX_SUB(SubGerCResidues)
            FMX_SUB(SubGerCTechnology)
            FMX_SUB(SubGerDLL)
            FMX_SUB(SubGerDUL)
            FMX_SUB(SubGerDBasicFee)
            FMX_SUB(SubGerDFormaldehyde)
            FMX_SUB(SubGerDNawaro)
            FMX_SUB(SubGerDManure)
            FMX_SUB(SubGerDResidues)
            FMX_SUB(SubGerDTechnology)
            FMX_SUB(SubGerGas350)
            FMX_SUB(SubGerGas700)
            FMX_SUB(SubGerCHPBonus)
            FMX_SUB(SubGerInvHeatNetwork)
            FMX_SUB(SubNetYears)
            FMX_SUB(SubFlaEffrefTherm)
            FMX_SUB(SubFlaEffrefElec)
            FMX_SUB(SubWalCEref)
            FMX_SUB(SubWalCThref)
            FMX_SUB(SubWalCCO2ref)
            FMX_SUB(SubWalTTotal)
            FMX_SUB(SubWalT100)
            FMX_SUB(SubWalCCorrGC)
            FMX_SUB(SubPolEffrefTherm)
            FMX_SUB(SubPolEffrefElec)
            FMX_SUB(SubPolCritPower)
            FMX_SUB(SubPolCritViolet)
            FMX_SUB(SubPolCritYellow)
            FMX_SUB(SubItaSizeCrit)
            FMX_SUB(SubItaFundSmall)
            FMX_SUB(SubItaFundLarge)
            FMX_SUB(SubItaPeriodSmall)
            FMX_SUB(SubItaPeriodLarge)
            FMX_SUB(SubEstCInvBasic)
            FMX_SUB(SubEstCInvYoung)
            FMX_SUB(SubEstCInvLessFavArea)
            FMX_SUB(SubEstCInvMax)
            FMX_SUB(SubEstCElec)
            FMX_SUB(SubEstTElec)
            FMX_SUB(SubGerSmallMaxPower)
            FMX_SUB(SubGerMinManure)
            FMX_SUB(SubGerTenderValue)
            FMX_SUB(SubGerFlexSurcharge)
            FMX_SUB(SubGerDegression)
            FMX_SUB(SubGerDegressionYear)
            FMX_SUB(SubGerYearHours)
            FMX_SUB(SubGerStatValue)
            FMX_SUB(SubGerStatMaxPower)
            FMX_SUB(SubGerTenderMinPower)
            FMX_SUB(SubGerCapPower)
            FMX_SUB(SubGerCapShare)
            FMX_SUB(SubGerPaidHours)
            FMX_SUB(SubGerPaidHoursSmall)
            FMX_SUB(SubGerPaidHoursSmallPower)
            FMX_SUB(SubGerMaizeCap)
            FMX_SUB(SubNetBaseElec)
            FMX_SUB(SubNetFloorElec)
            FMX_SUB(SubNetBaseGas)
            FMX_SUB(SubNetFloorGas)
            FMX_SUB(SubFlaBanding)
            FMX_SUB(SubFlaGreenYears)
            FMX_SUB(SubFlaGreenMinPrice)
            FMX_SUB(SubFlaCHPMinPrice)
            FMX_SUB(SubWalKECO)
            FMX_SUB(SubWalMaxCert)
            FMX_SUB(SubPolRefPrice)
            FMX_SUB(SubPolRefLimit)
            FMX_SUB(SubPolRefYears)
            FMX_SUB(SubPolBiomethRef)
            FMX_SUB(SubPolBiomethYears)
            FMX_SUB(SubPolRefShare)
            FMX_SUB(SubPolBiomethMaxPower)
            FMX_SUB(SubItaBiomethTariff)
            FMX_SUB(SubItaBiomethYears)
            FMX_SUB(SubItaGrantShare)
            FMX_SUB(SubItaGrantCap)
            FMX_SUB(SubItaSizeBasis)
            FMX_SUB(SubEstBiomethRef)
            FMX_SUB(SubEstBiomethYears)
        // clang-format on
#undef FMX_SUB
        };
        // The rule files name this value without its last letter.
        for (TBridgeSubsidy& s : t)
            if (s.field == &TBGXSubsidy::SubPolEffrefElec) s.xml = "SubPolEffrefEle";
        // The scheme of the renamed row was computed from the full member name before the rename,
        // so it stays on the Poland object. The returned vector becomes the static's value.
        return t;
    }();
    return table;
}

// Returns the table of user inputs, built once on the first call. Each row holds the address of
// the def... object the value belongs to, the name used for it, a pointer to the TBGXUserData
// member, and a flag. The flag is true only for rows written with FMX_MONEY or spelled out with
// true. A caller can walk the rows to find, for each listed member, its object and its name.
const std::vector<TBridgeInput>& bridgeUserInputs() {
    using U = TBGXUserData;
// FMX_IN uses the member name itself as the name string, so FMX_IN(EnergyIn, Lfeed_gas) becomes
// {&defEnergyIn, "Lfeed_gas", &U::Lfeed_gas, false}.
#define FMX_IN(obj, name) {&def##obj, #name, &U::name, false},
// FMX_INX is for members whose name string differs from the member, such as "trt_user" for
// Trt_user, or the mixed-case SubsidyIn names for the lower-case members. The flag stays false.
#define FMX_INX(obj, xml, name) {&def##obj, xml, &U::name, false},
// FMX_MONEY keeps the member name as the name string and sets the flag to true.
#define FMX_MONEY(obj, name) {&def##obj, #name, &U::name, true},
    // Position does not group the rows by object. The carbon rows of ExploitationIn come after the
    // CashflowIn rows, so grouping by object has to use the first field of each row. The
    // Land_C1_user row is written out by hand because it needs both a separate name and a true
    // flag, and none of the three macros provides both.
    static const std::vector<TBridgeInput> table{
        // clang-format off
        // BiomassIn
        FMX_INX(BiomassIn, "trt_user", Trt_user)
        FMX_INX(BiomassIn, "Digester_type", DigesterType)
        // EnergyIn
        FMX_IN(EnergyIn, Apply_heat)
        FMX_IN(EnergyIn, Lheatdeliv)
        FMX_IN(EnergyIn, Pheatdeliv_average)
        FMX_IN(EnergyIn, Pheatdeliv_peak)
        FMX_IN(EnergyIn, Apply_biogasnet)
        FMX_IN(EnergyIn, HeatNetwork_Complex)
        FMX_IN(EnergyIn, Heatnetwork_dT)
        FMX_IN(EnergyIn, Apply_buyheat)
        FMX_IN(EnergyIn, Lbuyheat)
        FMX_IN(EnergyIn, Apply_doubleconnect_elec)
        FMX_IN(EnergyIn, Lfeed_elec)
        FMX_IN(EnergyIn, Lconsume_elec)
        FMX_IN(EnergyIn, Apply_upgrade)
        FMX_IN(EnergyIn, Lfeed_gas)
        FMX_IN(EnergyIn, PRESS_feed_gas)
        FMX_IN(EnergyIn, GasNetwork_Complex)
        FMX_IN(EnergyIn, CFchp_extra)
        FMX_IN(EnergyIn, n_engine)
        // InstallationIn
        FMX_IN(InstallationIn, Apply_past)
        FMX_INX(InstallationIn, "mpast_user", Mpast_user)
        FMX_IN(InstallationIn, Past_Feed)
        FMX_IN(InstallationIn, Apply_torch)
        FMX_IN(InstallationIn, Apply_sep)
        FMX_IN(InstallationIn, Apply_UFRO)
        FMX_IN(InstallationIn, Apply_dry)
        FMX_INX(InstallationIn, "a_hall_user", A_hall_user)
        { &defInstallationIn, "land_c1_user", &U::Land_C1_user, true},
        FMX_INX(InstallationIn, "tdepr", Tdepr)
        FMX_MONEY(InstallationIn, INVuser_amount)
        // StorageIn
        FMX_IN(StorageIn, Cosub_liq_Tstor_user)
        FMX_IN(StorageIn, Cosub_liq_StorType_user)
        FMX_IN(StorageIn, Cosub_liq_Vstor_avail_user)
        FMX_IN(StorageIn, Cosub_sol_Tstor_user)
        FMX_IN(StorageIn, Cosub_sol_StorType_user)
        FMX_IN(StorageIn, Cosub_sol_Vstor_avail_user)
        FMX_IN(StorageIn, Man_liq_Tstor_user)
        FMX_IN(StorageIn, Man_liq_StorType_user)
        FMX_IN(StorageIn, Man_liq_Vstor_avail_user)
        FMX_IN(StorageIn, Man_sol_Tstor_user)
        FMX_IN(StorageIn, Man_sol_StorType_user)
        FMX_IN(StorageIn, Man_sol_Vstor_avail_user)
        FMX_IN(StorageIn, Dig_Tstor_user)
        FMX_IN(StorageIn, Dig_Muselocal)
        FMX_IN(StorageIn, Dig_StorType_user)
        FMX_IN(StorageIn, ThickFrac_Tstor_user)
        FMX_IN(StorageIn, ThickFrac_Muselocal)
        FMX_IN(StorageIn, ThickFrac_StorType_user)
        FMX_IN(StorageIn, LiqFrac_Tstor_user)
        FMX_IN(StorageIn, LiqFrac_Muselocal)
        FMX_IN(StorageIn, LiqFrac_StorType_user)
        FMX_IN(StorageIn, ThickDriedFrac_Tstor_user)
        FMX_IN(StorageIn, ThickDriedFrac_Muselocal)
        FMX_IN(StorageIn, ThickDriedFrac_StorType_user)
        FMX_IN(StorageIn, retUF_Tstor_user)
        FMX_IN(StorageIn, retUF_Muselocal)
        FMX_IN(StorageIn, retUF_StorType_user)
        FMX_IN(StorageIn, retRO_Tstor_user)
        FMX_IN(StorageIn, retRO_Muselocal)
        FMX_IN(StorageIn, retRO_StorType_user)
        FMX_IN(StorageIn, Water_Tstor_user)
        FMX_IN(StorageIn, Water_Muselocal)
        FMX_IN(StorageIn, Water_StorType_user)
        // ExploitationIn
        FMX_MONEY(ExploitationIn, biomass_relcost_dig)
        FMX_MONEY(ExploitationIn, biomass_relcost_thickfrac)
        FMX_MONEY(ExploitationIn, biomass_relcost_liqfrac)
        FMX_MONEY(ExploitationIn, biomass_relcost_thickdriedfrac)
        FMX_MONEY(ExploitationIn, biomass_relcost_retuf)
        FMX_MONEY(ExploitationIn, biomass_relcost_retro)
        FMX_MONEY(ExploitationIn, biomass_relcost_water)
        FMX_MONEY(ExploitationIn, energy_use_relcost_elec)
        FMX_MONEY(ExploitationIn, energy_use_relcost_therm)
        FMX_MONEY(ExploitationIn, energy_use_relcost_diesel)
        FMX_IN(ExploitationIn, energy_use_ptherm_intdemand_user)
        FMX_MONEY(ExploitationIn, energy_production_relpriceelec)
        FMX_MONEY(ExploitationIn, energy_production_relpricetherm)
        FMX_MONEY(ExploitationIn, energy_production_relpricebiometh)
        FMX_IN(ExploitationIn, financial_aspects_perinterest)
        FMX_IN(ExploitationIn, financial_aspects_tloan)
        FMX_IN(ExploitationIn, financial_aspects_perworkcapital)
        FMX_IN(ExploitationIn, financial_aspects_perequity)
        FMX_MONEY(ExploitationIn, financial_aspects_relperscost)
        FMX_MONEY(ExploitationIn, financial_aspects_costuser_amount)
        FMX_IN(ExploitationIn, financial_aspects_apply_subsidy)
        FMX_IN(ExploitationIn, financial_aspects_country)
        FMX_IN(ExploitationIn, financial_aspects_convpln)
        FMX_IN(ExploitationIn, subsidy_building_period)
        FMX_IN(ExploitationIn, subsidy_perpayment1)
        FMX_IN(ExploitationIn, subsidy_perpayment2)
        FMX_IN(ExploitationIn, subsidy_perpayment3)
        FMX_IN(ExploitationIn, subsidy_perpayperiod1)
        FMX_IN(ExploitationIn, subsidy_perpayperiod2)
        FMX_IN(ExploitationIn, subsidy_perpayperiod3)
        // SubsidyIn: the record holds these names in lower case.
        FMX_INX(SubsidyIn, "SubGerApplyFormaldehyde", subgerapplyformaldehyde)
        FMX_INX(SubsidyIn, "SubGerApplyManure", subgerapplymanure)
        FMX_INX(SubsidyIn, "SubGerApplyResidue", subgerapplyresidue)
        FMX_INX(SubsidyIn, "SubGerApplyInnovative", subgerapplyinnovative)
        FMX_INX(SubsidyIn, "SubGerApplyGas350", subgerapplygas350)
        FMX_INX(SubsidyIn, "SubGerApplyGas700", subgerapplygas700)
        FMX_INX(SubsidyIn, "SubGerApplyCHP", subgerapplychp)
        FMX_INX(SubsidyIn, "SubNetElec", subnetelec)
        FMX_INX(SubsidyIn, "SubNetHeat", subnetheat)
        FMX_INX(SubsidyIn, "SubNetBiometh", subnetbiometh)
        FMX_INX(SubsidyIn, "SubFlaCHPPrice", subflachpprice)
        FMX_INX(SubsidyIn, "SubFlaCHPEsc", subflachpesc)
        FMX_INX(SubsidyIn, "SubFlaGreenPrice", subflagreenprice)
        FMX_INX(SubsidyIn, "SubFlaGreenEsc", subflagreenesc)
        FMX_INX(SubsidyIn, "SubWalGreenPrice", subwalgreenprice)
        FMX_INX(SubsidyIn, "SubWalGreenEsc", subwalgreenesc)
        FMX_INX(SubsidyIn, "SubPolBrownPrice", subpolbrownprice)
        FMX_INX(SubsidyIn, "SubPolBrownEsc", subpolbrownesc)
        FMX_INX(SubsidyIn, "SubPolBrownDuration", subpolbrownduration)
        FMX_INX(SubsidyIn, "SubPolGreenPrice", subpolgreenprice)
        FMX_INX(SubsidyIn, "SubPolGreenEsc", subpolgreenesc)
        FMX_INX(SubsidyIn, "SubPolGreenDuration", subpolgreenduration)
        FMX_INX(SubsidyIn, "SubPolVioletPrice", subpolvioletprice)
        FMX_INX(SubsidyIn, "SubPolVioletEsc", subpolvioletesc)
        FMX_INX(SubsidyIn, "SubPolVioletDuration", subpolvioletduration)
        FMX_INX(SubsidyIn, "SubPolYellowPrice", subpolyellowprice)
        FMX_INX(SubsidyIn, "SubPolYellowEsc", subpolyellowesc)
        FMX_INX(SubsidyIn, "SubPolYellowDuration", subpolyellowduration)
        FMX_INX(SubsidyIn, "SubPolInvPer", subpolinvper)
        FMX_INX(SubsidyIn, "SubPolInv", subpolinv)
        FMX_INX(SubsidyIn, "SubPolInvMin", subpolinvmin)
        FMX_INX(SubsidyIn, "SubPolInvMax", subpolinvmax)
        FMX_INX(SubsidyIn, "SubEstApplyYoung", subestapplyyoung)
        FMX_INX(SubsidyIn, "SubEstApplyLessFavArea", subestapplylessfavarea)
        // CashflowIn
        FMX_IN(CashflowIn, PERescEnergy)
        FMX_IN(CashflowIn, PERinfl)
        FMX_IN(CashflowIn, PERescBiomass)
        FMX_IN(CashflowIn, PERescDigBiomass)
        FMX_IN(CashflowIn, Tax_on_profit)
        FMX_IN(CashflowIn, Tcashflow)
        // ExploitationIn: carbon revenue
        FMX_MONEY(ExploitationIn, carbon_price)
        FMX_IN(ExploitationIn, carbon_unit_tons)
        FMX_IN(ExploitationIn, carbon_escalation)
        FMX_IN(ExploitationIn, carbon_years)
        FMX_IN(ExploitationIn, carbon_cases)
        // clang-format on
    };
#undef FMX_IN
#undef FMX_INX
#undef FMX_MONEY
    return table;
}

// Returns the table of calculation results, built once on the first call. Each row holds the
// def... object, a name, a hash of that name, a pointer to a double member of TBGXUserData, a
// TBridgeOutKind and a money flag. Rows are appended in this order: biomass, sizing, per-case
// energy, per-case investment, per-case exploitation, carbon, incomes and finance.
const std::vector<TBridgeOutput>& bridgeOutputs() {
    static const std::vector<TBridgeOutput> table = [] {
        using U = TBGXUserData;
        // The vector is filled only through add, inside this lambda, before it is returned into
        // the static. The reference that add captures therefore never outlives the vector.
        std::vector<TBridgeOutput> t;
        // The default arguments make a row plain and non-money unless a section passes its own
        // kind or flag.
        const auto add = [&](const int32_t* obj, const QString& xml, double U::*field,
                             TBridgeOutKind kind = bokPlain, bool money = false) {
            // The hash of the name is taken once here, when the table is built. It is stored
            // beside the name so later code can use it without hashing the string again.
            t.push_back({obj, xml, HashCRC32ci(xml), field, kind, money});
        };
        // This wraps a C string as a QLatin1String without copying the characters. The view only
        // has to live until add receives it, because conversion to the QString parameter copies
        // the text. Joining two of these with + builds the combined name that add takes as a
        // QString.
        const auto s = [](const char* text) { return QLatin1String(text); };

        // BiomassOut
        const std::pair<const char*, double U::*> biomass[] = {
            {"Biomass_total_input_m3", &U::Biomass_total_input_m3},
            {"Biomass_total_output_m3", &U::Biomass_total_output_m3},
            {"Biomass_total_input_ton", &U::Biomass_total_input_ton},
            {"Biomass_total_output_ton", &U::Biomass_total_output_ton},
            {"Dry_matter_input", &U::Dry_matter_input},
            {"Dry_matter_output", &U::Dry_matter_output},
            {"Organic_dry_matter_input", &U::Organic_dry_matter_input},
            {"Organic_dry_matter_output", &U::Organic_dry_matter_output},
            {"Phosphate_input", &U::Phosphate_input},
            {"Phosphate_output", &U::Phosphate_output},
            {"Nitrogen_org_input", &U::Nitrogen_org_input},
            {"Nitrogen_org_output", &U::Nitrogen_org_output},
            {"Mineralised_nitrogen_input", &U::Mineralised_nitrogen_input},
            {"Mineralised_nitrogen_output", &U::Mineralised_nitrogen_output},
            {"Potassium_input", &U::Potassium_input},
            {"Potassium_output", &U::Potassium_output},
            {"Biogas_nm3", &U::Biogas_nm3},
            {"Biogas_ton", &U::Biogas_ton},
            {"Methane", &U::Methane},
            {"per_methane_in_biogas", &U::per_methane_in_biogas},
            {"Utilisation_of_digester", &U::Utilisation_of_digester},
            {"Mineralised_nitrogen", &U::Mineralised_nitrogen},
        };
        // Each pair becomes a plain, non-money row of defBiomassOut whose name is exactly the
        // listed string. The 22 rows keep the listed order.
        for (const auto& [xml, field] : biomass)
            add(&defBiomassOut, s(xml), field);

        // InstallationOut: sizing
        const std::tuple<const char*, double U::*, TBridgeOutKind> sizing[] = {
            {"Digester", &U::Digester, bokPlain},
            {"liq_cosubstrates", &U::liq_cosubstrates, bokPlain},
            {"sol_cosubstrates", &U::sol_cosubstrates, bokPlain},
            {"liq_manure", &U::liq_manure, bokPlain},
            {"sol_manure", &U::sol_manure, bokPlain},
            {"Digestate", &U::Digestate, bokPlain},
            {"Thick_fraction", &U::Thick_fraction, bokPlain},
            {"Liq_fraction", &U::Liq_fraction, bokPlain},
            {"dried_thick_fraction", &U::dried_thick_fraction, bokPlain},
            {"retentate_UF", &U::retentate_UF, bokPlain},
            {"retentate_RO", &U::retentate_RO, bokPlain},
            {"water", &U::water, bokPlain},
            {"Dig_Mproduced", &U::Dig_Mproduced, bokPlain},
            {"ThickFrac_Mproduced", &U::ThickFrac_Mproduced, bokPlain},
            {"LiqFrac_Mproduced", &U::LiqFrac_Mproduced, bokPlain},
            {"ThickDriedFrac_Mproduced", &U::ThickDriedFrac_Mproduced, bokPlain},
            {"retUF_Mproduced", &U::retUF_Mproduced, bokPlain},
            {"retRO_Mproduced", &U::retRO_Mproduced, bokPlain},
            {"Water_Mproduced", &U::Water_Mproduced, bokPlain},
            {"number_engine", &U::n_engine, bokPlain}, // the run writes the number used into n_engine
            {"Pchp_el", &U::Pchp_el, bokPlain},
            {"PEReff_chp_elec", &U::PEReff_chp_elec, bokPercent},
            {"PEReff_chp_therm", &U::PEReff_chp_therm, bokPercent},
            {"Tpersonnel_total", &U::INVsystem_chp_tpersonnel, bokPlain},
            {"flow_biogas_total", &U::flow_biogas_total, bokPlain},
            {"flow_biomethane", &U::flow_biomethane, bokPlain},
            {"Ainstallation", &U::Ainstallation_default_value, bokPlain},
            {"Ahall", &U::Ahall_used_value, bokPlain},
            {"Pconnect_feed_power", &U::Pconnect_feed_power, bokPlain},
            {"Pconnect_feed_from", &U::Pconnect_feed_from, bokPlain},
            {"Pconnect_feed_upto", &U::Pconnect_feed_upto, bokPlain},
        };
        // The name does not always match the member: "number_engine" reads n_engine,
        // "Tpersonnel_total" reads INVsystem_chp_tpersonnel, "Ainstallation" reads
        // Ainstallation_default_value and "Ahall" reads Ahall_used_value. Only the two efficiency
        // rows are bokPercent. All 31 rows go to defInstallationOut.
        for (const auto& [xml, field, kind] : sizing)
            add(&defInstallationOut, s(xml), field, kind);

        // InstallationOut: energy per case
        const std::pair<const char*, const TBGXCaseFields*> energy[] = {
            {"Thermal_energy_use", &kThermal_energy_use},
            {"Electric_energy_use", &kElectric_energy_use},
            {"Electric_energy_prod", &kElectric_energy_prod},
            {"Heat_prod", &kHeat_prod},
            {"Biometh_prod", &kBiometh_prod}};
        // The cases are the outer loop and the five stems the inner one, so rows come out case by
        // case: all five names of case 0, then all five of case 1, and so on, for 20 rows. Each
        // name is the stem followed by the case's energy suffix from kCaseNames. The member is
        // entry c of that stem's field list, so kCaseNames and every TBGXCaseFields used here need
        // at least four entries.
        for (int c = 0; c < 4; ++c)
            for (const auto& [stem, fields] : energy)
                add(&defInstallationOut, s(stem) + s(kCaseNames[static_cast<size_t>(c)].energy),
                    (*fields)[static_cast<size_t>(c)]);

        // InstallationOut: investment per case
        struct TInvest {
            // One investment stem: its name, the per-case member list it reads from, its kind and
            // whether it is marked as money.
            const char* stem;
            const TBGXCaseFields* fields;
            TBridgeOutKind kind;
            bool money;
        };
        // 24 stems times four cases gives 96 investment rows. Subsidy is the only negated stem,
        // and Inspection and Contractorsfee are the only stems whose money flag is false.
        const TInvest invest[] = {
            {"Digester", &kDigester, bokPlain, true},
            {"Storage", &kStorage, bokPlain, true},
            {"Digestate_treatment", &kDigestate_treatment, bokPlain, true},
            {"Torch", &kTorch, bokPlain, true},
            {"Pasteurisation", &kPasteurisation, bokPlain, true},
            {"Shovel", &kShovel, bokPlain, true},
            {"Land", &kLand, bokPlain, true},
            {"Civil_Works", &kCivil_Works, bokPlain, true},
            {"Boiler", &kBoiler, bokPlain, true},
            {"CHP", &kCHP, bokPlain, true},
            {"Heatnetwork", &kHeatnetwork, bokPlain, true},
            {"Electric_network", &kElectric_network, bokPlain, true},
            {"Gas_upgrade", &kGas_upgrade, bokPlain, true},
            {"Gasnetwork", &kGasnetwork, bokPlain, true},
            {"INVuser_amount", &kINVuser_amount, bokPlain, true},
            {"Subtotal", &kSubtotal, bokPlain, true},
            {"Advise_and_permits", &kAdvise_and_permits, bokPlain, true},
            {"Engineering", &kEngineering, bokPlain, true},
            {"Inspection", &kInspection, bokPlain, false},
            {"Contractorsfee", &kContractorsfee, bokPlain, false},
            {"Contingency", &kContingency, bokPlain, true},
            {"Startup", &kStartup, bokPlain, true},
            {"Subsidy", &kSubsidy, bokNegated, true},
            {"Total", &kTotal, bokPlain, true},
        };
        for (int c = 0; c < 4; ++c)
            for (const TInvest& i : invest) {
                // As in the energy loop, the cases are outer and the stems inner. Each name is the
                // stem followed by the case's investment suffix.
                QString xml = s(i.stem) + s(kCaseNames[static_cast<size_t>(c)].investment);
                // In case 1 only, the Startup row takes the separate name kStartupCHPHeat instead
                // of the built one. The test compares the whole built name, so it can match only
                // when the stem is Startup. The member read does not change: it is still entry 1
                // of kStartup.
                if (c == 1 && xml == QLatin1String("Startup") + s(kCaseNames[1].investment))
                    xml = s(kStartupCHPHeat);
                add(&defInstallationOut, xml, (*i.fields)[static_cast<size_t>(c)], i.kind, i.money);
            }

        // ExploitationOut per case
        const std::pair<const char*, const TBGXCaseFields*> summary[] = {
            {"yearly_average_depreciation", &kyearly_average_depreciation},
            {"in_total", &kin_total},
            {"out_cost_of_financing", &kout_cost_of_financing},
            {"out_biomass_input", &kout_biomass_input},
            {"out_maintenance", &kout_maintenance},
            {"out_elec_energy_use", &kout_elec_energy_use},
            {"out_therm_energy_use", &kout_therm_energy_use},
            {"out_diesel_use", &kout_diesel_use},
            {"out_personnel_cost", &kout_personnel_cost},
            {"out_insurance", &kout_insurance},
            {"out_digested_biomass_output", &kout_digested_biomass_output},
            {"out_costuser_amount", &kout_costuser_amount},
            {"out_total", &kout_total},
            {"yearly_average_cashflow", &kyearly_average_cashflow},
        };
        // For each case, 16 rows are added in a fixed order: first the investment-value row, then
        // the 14 summary stems with the case's exploit suffix, then the payback row. Four cases
        // give 64 rows.
        for (int c = 0; c < 4; ++c) {
            const auto idx = static_cast<size_t>(c);
            // The investment-value name from kCaseNames is used as it stands, with no stem, and
            // the row is marked as money.
            add(&defExploitationOut, s(kCaseNames[idx].investmentValue), kInvestment[idx], bokPlain, true);
            for (const auto& [stem, fields] : summary)
                add(&defExploitationOut, s(stem) + s(kCaseNames[idx].exploit), (*fields)[idx], bokPlain,
                    true);
            // The payback row is the only one in this block with kind bokPayback, and the only one
            // not marked as money.
            add(&defExploitationOut, QStringLiteral("simply_payback_time") + s(kCaseNames[idx].exploit),
                ksimply_payback_time[idx], bokPayback, false);
        }
        // The carbon rows come from a second pass over the cases. They therefore follow all 64
        // rows above instead of sitting next to their own case. Each case adds a plain tonnage row
        // and then a money revenue row, both named with the exploit suffix.
        for (int c = 0; c < 4; ++c) {
            const auto idx = static_cast<size_t>(c);
            add(&defExploitationOut, QStringLiteral("carbon_tons") + s(kCaseNames[idx].exploit),
                kcarbon_tons[idx]);
            add(&defExploitationOut, QStringLiteral("in_carbon") + s(kCaseNames[idx].exploit),
                kin_carbon[idx], bokPlain, true);
        }
        // The income rows have no case suffix, and each name is written out in full. The last two
        // names shorten the member's "biomethane_biomethane_ext_heat" to "b_ext_heat", so
        // searching for the member name will not find them.
        const std::pair<const char*, double U::*> incomes[] = {
            {"in_electricity_chp", &U::in_electricity_chp},
            {"in_subsidy_electricity_chp", &U::in_subsidy_electricity_chp},
            {"in_electricity_chp_heat", &U::in_electricity_chp_heat},
            {"in_therm_energy_delivery_chp_heat", &U::in_therm_energy_delivery_chp_heat},
            {"in_subsidy_electricity_chp_heat", &U::in_subsidy_electricity_chp_heat},
            {"in_subsidy_heat_chp_heat", &U::in_subsidy_heat_chp_heat},
            {"in_biomethane_biomethane", &U::in_biomethane_biomethane},
            {"in_subsidy_biomethane_biomethane", &U::in_subsidy_biomethane_biomethane},
            {"in_biomethane_b_ext_heat", &U::in_biomethane_biomethane_ext_heat},
            {"in_subsidy_biomethane_b_ext_heat", &U::in_subsidy_biomethane_biomethane_ext_heat},
        };
        // Each of the 10 income rows becomes a plain money row of defExploitationOut.
        for (const auto& [xml, field] : incomes)
            add(&defExploitationOut, s(xml), field, bokPlain, true);

        // FinanceOut: the results of each case
        const int32_t* const financeObj[] = {&deffinance_chp, &deffinance_chp_heat, &deffinance_biomethane,
                                             &deffinance_biomethane_ext_heat};
        // Each case has its own finance object from financeObj, in the same order as the cases.
        // All four cases use the same three names, so a finance row differs from its counterparts
        // only by its object.
        for (int c = 0; c < 4; ++c) {
            const auto idx = static_cast<size_t>(c);
            // The spl and npv rows are money rows. Each reads entry idx of its per-case member
            // list.
            add(financeObj[c], QStringLiteral("finance_spl"), kfinance_spl[idx], bokPlain, true);
            add(financeObj[c], QStringLiteral("finance_npv"), kfinance_npv[idx], bokPlain, true);
            // The IRR row is the only finance row not marked as money.
            add(financeObj[c], QStringLiteral("finance_irr"), kfinance_irr[idx], bokPlain, false);
        }
        return t;
    }();
    return table;
}

// Returns the per-year finance field table, built once on the first call. Each row pairs a name
// with a pointer to the TBGX_Finance_Year member of the same name, so FMX_Y(pro_rev_total) becomes
// {"pro_rev_total", &TBGX_Finance_Year::pro_rev_total}. Rows carry no object or flag. They keep
// the listed order: the 22 pro_ rows first, then the 25 cas_ rows.
const std::vector<TBridgeYearField>& bridgeYearFields() {
    using Y = TBGX_Finance_Year;
#define FMX_Y(name) {#name, &Y::name},
    static const std::vector<TBridgeYearField> table{
        // clang-format off
        FMX_Y(pro_rev_energy)
        FMX_Y(pro_rev_subsidy)
        FMX_Y(pro_rev_carbon)
        FMX_Y(pro_rev_total)
        FMX_Y(pro_cos_biomass)
        FMX_Y(pro_cos_digested)
        FMX_Y(pro_cos_elec)
        FMX_Y(pro_cos_therm)
        FMX_Y(pro_cos_diesel)
        FMX_Y(pro_cos_personnel)
        FMX_Y(pro_cos_insurance)
        FMX_Y(pro_cos_maintenance)
        FMX_Y(pro_cos_costuser_amount)
        FMX_Y(pro_cos_depreciation)
        FMX_Y(pro_cos_interest)
        FMX_Y(pro_cos_startup)
        FMX_Y(pro_cos_total)
        FMX_Y(pro_res_result)
        FMX_Y(pro_res_cumulative_before_taxes)
        FMX_Y(pro_res_tax)
        FMX_Y(pro_res_nett)
        FMX_Y(pro_res_cumulative_after_taxes)
        FMX_Y(cas_inc_energy)
        FMX_Y(cas_inc_subsidy)
        FMX_Y(cas_inc_carbon)
        FMX_Y(cas_inc_sales)
        FMX_Y(cas_inc_loan)
        FMX_Y(cas_inc_total)
        FMX_Y(cas_exp_material)
        FMX_Y(cas_exp_biomass)
        FMX_Y(cas_exp_digested)
        FMX_Y(cas_exp_elec)
        FMX_Y(cas_exp_therm)
        FMX_Y(cas_exp_diesel_use)
        FMX_Y(cas_exp_personnel)
        FMX_Y(cas_exp_insurance)
        FMX_Y(cas_exp_maintenance)
        FMX_Y(cas_exp_costuser_amount)
        FMX_Y(cas_exp_interest)
        FMX_Y(cas_exp_startup)
        FMX_Y(cas_exp_tax)
        FMX_Y(cas_exp_amortisation)
        FMX_Y(cas_exp_total)
        FMX_Y(cas_res_cashflow)
        FMX_Y(cas_res_cumulative_cashflow)
        FMX_Y(cas_res_cashflow_excl)
        FMX_Y(cas_res_cumulative_cashflow_excl)
        // clang-format on
    };
#undef FMX_Y
    return table;
}

} // namespace fmx
