// The name tables of the calculation bridge: which schema value (by its XML name, in which project
// object) is copied into or out of which field of the engine's records. The bridge loops over
// these tables; a test checks that no field is left out on either side.
#pragma once

#include "bgx_records.h"

#include <QString>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace fmx {

using TUserInputField = std::variant<double TBGXUserData::*, int32_t TBGXUserData::*, bool TBGXUserData::*>;
struct TBridgeInput {
    const int32_t* objDef; // the input object (BiomassIn, EnergyIn, ...)
    const char* xml;
    TUserInputField field;
    bool money; // multiplied by the currency factor on the way in
};
// Every input of gUserData except the substrate mix.
const std::vector<TBridgeInput>& bridgeUserInputs();

struct TBridgeAdmin {
    const char* xml; // in AdminVars or its AdmComponentsDatabase
    double TBGXAdminVars::*field;
};
// Every administration variable and cost coefficient (not the substrates and connection classes).
const std::vector<TBridgeAdmin>& bridgeAdminFields();
// The eight fields of each connection class, by class (128, 500, 800, 1400, 4000, 8000) and field.
const std::array<std::array<double TBGXAdminVars::*, 8>, 6>& bridgePconnectFields();
extern const std::array<const char*, 8> kPconnectXml;

struct TBridgeSubsidy {
    const int32_t* objDef; // the scheme object
    const char* xml;
    double TBGXSubsidy::*field;
};
const std::vector<TBridgeSubsidy>& bridgeSubsidyFields();

enum TBridgeOutKind { bokPlain, bokPercent, bokNegated, bokPayback };
struct TBridgeOutput {
    const int32_t* objDef; // the output object (a finance case object for finance_spl/npv/irr)
    QString xml;
    uint32_t hash;
    double TBGXUserData::*field;
    TBridgeOutKind kind;
    bool money; // converted to zloty by convEurtoPln
};
// Every written output except the year lists.
const std::vector<TBridgeOutput>& bridgeOutputs();

struct TBridgeYearField {
    const char* xml;
    double TBGX_Finance_Year::*field;
};
// The fields of a projection row written into each finance_year entry.
const std::vector<TBridgeYearField>& bridgeYearFields();

} // namespace fmx
