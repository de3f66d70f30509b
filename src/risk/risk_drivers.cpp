#include "risk_drivers.h"

#include "project.h"
#include "project_names.h"
#include "project_schema.h"
#include "value_paths.h"

#include "investment_spread.h"

#include "datavalue.h"
#include "dmerrors.h"
#include "dmformat.h"
#include "errors.h"
#include "translate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

namespace fmx {

namespace {

// ---- fixed texts ----

const QString kNameBiogasYield = tlLater("Biogas yield of the substrates");
const QString kNameInvestment = tlLater("Investment against published plants (contingency)");
const QString kNameElecPrice = tlLater("Electricity price");
const QString kNameHeatPrice = tlLater("Heat price");
const QString kNameBiomethanePrice = tlLater("Biomethane price");
const QString kNameCosubCost = tlLater("Co-substrate cost");
const QString kNameInterest = tlLater("Interest rate");
const QString kNameEscalation = tlLater("Energy price escalation");
const QString kNameMaintenance = tlLater("Maintenance cost");
const QString kNamePersonnel = tlLater("Personnel cost");
const QString kNameCarbonPrice = tlLater("Carbon price");

const QString kMsgVarySyntax = tlLater("A range is given as Object.Value=LOW:HIGH, not \"%1\"");
const QString kMsgNotNumber = tlLater("\"%1\": \"%2\" is not a number");
const QString kMsgNotNumeric = tlLater("\"%1\" is not a numeric value");
const QString kMsgNotInput = tlLater("\"%1\" is not an input of the calculation");
const QString kMsgDerivedSupply =
    tlLater("\"%1\" derives the supply of its row; give the range on the row's Msub_i instead");
const QString kMsgCurrency = tlLater("\"%1\" converts every amount of money and cannot be varied");
const QString kMsgLowAboveHigh = tlLater("\"%1\": the low end %2 is above the high end %3");
const QString kMsgBelowMin = tlLater("\"%1\": the low end %2 is below the minimum %3 of the value");
const QString kMsgAboveMax = tlLater("\"%1\": the high end %2 is above the maximum %3 of the value");
const QString kMsgWhole = tlLater("\"%1\": the ends of the range must be whole numbers");
const QString kMsgNoBase = tlLater("\"%1\": the range %2 to %3 does not hold the project's value %4");
const QString kMsgBelowPlausible =
    tlLater("\"%1\": the low end %2 is below %3, the least that is plausible for %4 (%5)");
const QString kMsgAbovePlausible =
    tlLater("\"%1\": the high end %2 is above %3, the most that is plausible for %4 (%5)");
const QString kMsgEndFails = tlLater("With \"%1\" at %2 the calculation fails: %3");
const QString kMsgAllRunsFail = tlLater("All %1 runs failed; the first: %2");
const QString kMsgLikelyOutside = tlLater("\"%1\": the most likely value %2 lies outside the range %3 to %4");
const QString kMsgCancelled = tlLater("The analysis was cancelled.");
const QString kMsgBadCorrelation =
    tlLater("The correlations of the drivers contradict each other (for instance A and B move together, "
            "B and C too, but A and C in opposite ways); lower the largest ones.");
const QString kNameTriangular = tlLater("Triangular");
const QString kNamePert = tlLater("PERT");
const QString kNameUniform = tlLater("Uniform");
const QString kEnergyPricePaths[] = {QStringLiteral("ExploitationIn.energy_production_relpriceelec"),
                                     QStringLiteral("ExploitationIn.energy_production_relpricetherm"),
                                     QStringLiteral("ExploitationIn.energy_production_relpricebiometh")};

// The plausible bounds and why; the factor entry and the fallback come last.
const std::vector<TRiskPlausibleBound>& boundsTable() {
    static const std::vector<TRiskPlausibleBound> table{
        {tlLater("a share"),
         {QStringLiteral("0-1")},
         0,
         1,
         false,
         tlLater("a share lies between none, 0, and all, 1")},
        {tlLater("a percentage"),
         {QStringLiteral("%"), QStringLiteral("% of total investment"), QStringLiteral("% of investment"),
          QStringLiteral("Mass%"), QStringLiteral("Vol%")},
         0,
         100,
         false,
         tlLater("an interest rate, a contingency or a content in percent lies between 0 and 100")},
        {tlLater("a yearly change in percent"),
         {QStringLiteral("%/year")},
         -100,
         100,
         false,
         tlLater("a price cannot lose more than all of itself in a year, and doubling every year is "
                 "no forecast")},
        {tlLater("an amount of money, a price or a cost"),
         {QStringLiteral("EUR*"), QStringLiteral("\u20ac*"), QStringLiteral("PLN*")},
         -10,
         10,
         true,
         tlLater("a price or cost more than ten times the project's own either way describes another "
                 "project; below zero it may be a fee received")},
        {tlLater("a factor on the project's values"),
         {},
         0,
         10,
         false,
         tlLater("below 0 a price, yield or cost changes its sign, and ten times the project's values "
                 "describe another project")},
        {tlLater("a value without limits of its own"),
         {},
         -10,
         10,
         true,
         tlLater("more than ten times the project's value either way describes another project")},
    };
    return table;
}

[[noreturn]] void refuse(const QString& text) {
    throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter), text);
}

QString shown(double v) {
    return formatFloat(v, -1, gUserFormatSettings);
}

// ---- values and where the bridge puts them ----

bool isFloatType(TDataValueType t) {
    return t == dvtFloat || t == dvtFloat0 || t == dvtFloat1 || t == dvtFloat2;
}

QString pathOf(TProject& project, TAbstractDataValue* value) {
    return valuePathOf(&project, value);
}

struct TSubstrateField {
    int32_t* defID;
    double TBGXSubstrate::*field;
};
const TSubstrateField kSubstrateFields[] = {
    {&valAdmDM, &TBGXSubstrate::DM},
    {&valAdmODM, &TBGXSubstrate::ODM},
    {&valAdmBiogasProd, &TBGXSubstrate::BiogasProd},
    {&valAdmCH4, &TBGXSubstrate::CH4},
    {&valAdmCO2, &TBGXSubstrate::CO2},
    {&valAdmT_RT_recom, &TBGXSubstrate::T_RT_recom},
    {&valAdmREL_dens_i, &TBGXSubstrate::REL_dens_i},
    {&valAdmPER_slib_i, &TBGXSubstrate::PER_slib_i},
    {&valAdmPotassium, &TBGXSubstrate::Potassium},
    {&valAdmPhosphate, &TBGXSubstrate::Phosphate},
    {&valAdmNitrogen, &TBGXSubstrate::Nitrogen},
    {&valAdmMin_Nitrogen, &TBGXSubstrate::Min_Nitrogen},
    {&valAdmRELprod_i, &TBGXSubstrate::RELprod_i},
    {&valAdmREL_redCDE, &TBGXSubstrate::REL_redCDE},
};

// The database records in the order the bridge copies them (manure, then co-substrates).
std::vector<TDataObj*> databaseRecords(TProject& project) {
    std::vector<TDataObj*> records;
    TDataObj* admin = project.getSubObjWithDefID(defAdminVars);
    for (int32_t listDef : {ldefAdmSubstrateManureList, ldefAdmSubstrateCosubList}) {
        TDataObjList* list = admin->getListWithID(listDef);
        for (int i = 0; i < list->objCount(); ++i)
            records.push_back(list->obj(i));
    }
    return records;
}

// The rows of the substrate mix in the bridge's order, each with its line in the records (-1 for a
// row without substrate, which the bridge leaves out) and its substrate.
struct TMixRow {
    TDataObj* row;
    int line;
    TDataObj* substrate;
};
std::vector<TMixRow> mixRows(TProject& project) {
    std::vector<TMixRow> rows;
    TDataObj* biomass = project.getSubObjWithDefID(defBiomassIn);
    int line = 0;
    const std::pair<int32_t, int32_t> lists[] = {{ldefSubstrateManureList, valSubstrateManureAdmRef},
                                                 {ldefSubstrateCosubList, valSubstrateCosubAdmRef}};
    for (const auto& [listDef, refDef] : lists) {
        TDataObjList* list = biomass->getListWithID(listDef);
        for (int i = 0; i < list->objCount(); ++i) {
            TDataObj* row = list->obj(i);
            TDataObj* substrate = row->getValueWithID(refDef)->getAsReference();
            rows.push_back({row, substrate ? line++ : -1, substrate});
        }
    }
    return rows;
}

TAbstractDataValue* adminValue(TProject& project, const char* xml);

// The contingency's range: the least (the investment then about halves) and how far contingency and
// start-up together stay below 100 % of the investment.
constexpr double kContingencyLeast = -100, kContingencyMargin = 1;

// Where the bridge puts value; refuses a value the calculation does not take as an input.
TRiskRecordTarget recordTargetOf(TProject& project, TAbstractDataValue* value, const QString& path) {
    TRiskRecordTarget t;
    TDataObj* exploitation = project.getSubObjWithDefID(defExploitationIn);
    if (value == exploitation->getValueWithID(valfinancial_aspects_convpln))
        refuse(tl(kMsgCurrency).arg(path));

    for (const TBridgeInput& in : bridgeUserInputs()) {
        TDataObj* obj = project.getSubObjWithDefID(*in.objDef);
        if (!obj || obj->getValueWithXML(QLatin1String(in.xml)) != value) continue;
        t.money = in.money;
        if (const auto* d = std::get_if<double TBGXUserData::*>(&in.field)) {
            t.kind = TRiskRecordTarget::rtkUserDouble;
            t.userDouble = *d;
        } else if (const auto* i = std::get_if<int32_t TBGXUserData::*>(&in.field)) {
            t.kind = TRiskRecordTarget::rtkUserInt;
            t.userInt = *i;
        } else {
            t.kind = TRiskRecordTarget::rtkUserBool;
            t.userBool = std::get<bool TBGXUserData::*>(in.field);
        }
        return t;
    }

    TDataObj* admin = project.getSubObjWithDefID(defAdminVars);
    TDataObj* components = admin->getSubObjWithDefID(defAdmComponentsDatabase);
    for (const TBridgeAdmin& a : bridgeAdminFields()) {
        TAbstractDataValue* v = admin->getValueWithXML(QLatin1String(a.xml));
        if (!v && components) v = components->getValueWithXML(QLatin1String(a.xml));
        if (v != value) continue;
        t.kind = TRiskRecordTarget::rtkAdmin;
        t.admin = a.field;
        return t;
    }

    TDataObj* parent = value->Parent();
    TDataObjList* connections = admin->getListWithID(ldefAdmPconnectList);
    if (parent && parent->ParentList() == connections) {
        const int row = parent->indexInParentList();
        const auto& classes = bridgePconnectFields();
        if (row >= static_cast<int>(classes.size())) return t; // rows after the sixth are not read
        for (size_t k = 0; k < kPconnectXml.size(); ++k)
            if (parent->getValueWithXML(QLatin1String(kPconnectXml[k])) == value) {
                t.kind = TRiskRecordTarget::rtkAdmin;
                t.admin = classes[static_cast<size_t>(row)][k];
                return t;
            }
    }

    const std::vector<TDataObj*> records = databaseRecords(project);
    for (size_t n = 0; n < records.size(); ++n) {
        if (records[n] != parent) continue;
        for (const TSubstrateField& f : kSubstrateFields)
            if (parent->getValueWithID(*f.defID) == value) {
                t.kind = TRiskRecordTarget::rtkSubstrate;
                t.substrate = f.field;
                t.index = n;
                return t;
            }
        refuse(tl(kMsgNotInput).arg(path));
    }

    for (const auto& [row, line, substrate] : mixRows(project)) {
        if (row != parent) continue;
        const bool mass = value == row->getValueWithID(valMsub_i);
        const bool cost = value == row->getValueWithID(valRelcost_i);
        if (!mass && !cost) refuse(tl(kMsgDerivedSupply).arg(path));
        if (line < 0) return t;
        t.kind = mass ? TRiskRecordTarget::rtkMixMass : TRiskRecordTarget::rtkMixCost;
        t.money = cost;
        t.index = static_cast<size_t>(line);
        return t;
    }
    refuse(tl(kMsgNotInput).arg(path));
}

TRiskTarget targetOf(TProject& project, TAbstractDataValue* value, const QString& path) {
    const TDataValueType type = value->Definition()->ValueType();
    if (!isFloatType(type) && type != dvtInteger) refuse(tl(kMsgNotNumeric).arg(path));
    TRiskTarget t;
    t.record = recordTargetOf(project, value, path);
    t.path = pathOf(project, value);
    t.base = value->getAsFloat();
    t.integer = type == dvtInteger;
    const TDataValueDef* def = value->Definition();
    t.hasMin = def->mmdValuePresent(0);
    t.hasMax = def->mmdValuePresent(1);
    if (t.hasMin) t.min = t.integer ? def->mmdValueAsInt(0) : def->mmdValueAsFloat(0);
    if (t.hasMax) t.max = t.integer ? def->mmdValueAsInt(1) : def->mmdValueAsFloat(1);
    t.unit = def->unitDescr();
    t.decimals = t.integer ? 0 : def->Decimalen();
    // The contingency carries the investment's spread (see investmentDriver): below 0 the plant costs
    // less than its cost curves; contingency and start-up together stay below the whole investment.
    if (value == adminValue(project, "AdmC1_PERcontingency") && !t.hasMin && !t.hasMax) {
        t.hasMin = t.hasMax = true;
        t.min = kContingencyLeast;
        t.max = 100 - kContingencyMargin - adminValue(project, "AdmC1_PERstartup")->getAsFloat();
    }
    return t;
}

// v rounded to 12 significant digits: a product such as 0.055 * 0.8 reads 0.044.
double roundSignificant(double v) {
    if (!std::isfinite(v) || v == 0) return v;
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 12).ptr;
    double r = v;
    std::from_chars(buf, end, r);
    return r;
}

double clampToLimits(const TRiskTarget& t, double v) {
    if (t.hasMin && v < t.min) v = t.min;
    if (t.hasMax && v > t.max) v = t.max;
    return v;
}

// The least and the most a range on t may reach: its limits, else its plausible bounds.
std::pair<double, double> rangeBounds(const TRiskTarget& t) {
    const auto [low, high] = riskPlausibleRange(riskPlausibleBoundFor(t.unit, false), t.base);
    return {t.hasMin ? t.min : low, t.hasMax ? t.max : high};
}

// ---- default drivers ----

TAbstractDataValue* valueIn(TProject& project, int32_t objDef, int32_t valueDef) {
    return project.getSubObjWithDefID(objDef)->getValueWithID(valueDef);
}

TAbstractDataValue* adminValue(TProject& project, const char* xml) {
    TDataObj* admin = project.getSubObjWithDefID(defAdminVars);
    if (TAbstractDataValue* v = admin->getValueWithXML(QLatin1String(xml))) return v;
    return admin->getSubObjWithDefID(defAdmComponentsDatabase)->getValueWithXML(QLatin1String(xml));
}

// A one-input driver from low to high, kept within the value's limits and around its project value.
TRiskDriver valueDriver(const QString& name, const TRiskTarget& t, double low, double high) {
    low = roundSignificant(low);
    high = roundSignificant(high);
    if (low > high) std::swap(low, high);
    const auto [least, most] = rangeBounds(t);
    low = std::min(std::clamp(low, least, most), t.base);
    high = std::max(std::clamp(high, least, most), t.base);
    return TRiskDriver{name, rdkValue, low, high, {t}};
}

TRiskDriver scaledValueDriver(TProject& project, const QString& name, TAbstractDataValue* v, double lowFactor,
                              double highFactor) {
    const TRiskTarget t = targetOf(project, v, pathOf(project, v));
    return valueDriver(name, t, t.base * lowFactor, t.base * highFactor);
}

TRiskDriver offsetValueDriver(TProject& project, const QString& name, TAbstractDataValue* v, double below,
                              double above) {
    const TRiskTarget t = targetOf(project, v, pathOf(project, v));
    return valueDriver(name, t, t.base - below, t.base + above);
}

// The investment moves as far as published plants of the project's size lie from what the program
// calculates for them (investment_spread.h). It moves through the contingency: contingency c and
// start-up s are shares of the investment without land and advice, which is therefore the rest times
// 100 / (100 - c - s); the contingency at which it is f times the project's is 100 - s - (100 - c - s) / f.
TRiskDriver investmentDriver(TProject& project, const QString& name) {
    TAbstractDataValue* contingency = adminValue(project, "AdmC1_PERcontingency");
    const TRiskTarget t = targetOf(project, contingency, pathOf(project, contingency));
    const double s = adminValue(project, "AdmC1_PERstartup")->getAsFloat();
    const TInvestmentSpread& spread = investmentSpread(project);
    const auto at = [&](double f) { return 100 - s - (100 - t.base - s) / f; };
    return valueDriver(name, t, at(spread.low), at(spread.high));
}

TRiskDriver factorDriver(TProject& project, const QString& name,
                         const std::vector<TAbstractDataValue*>& values, double low, double high) {
    TRiskDriver d{name, rdkFactor, low, high, {}};
    for (TAbstractDataValue* v : values)
        if (v) d.targets.push_back(targetOf(project, v, pathOf(project, v)));
    return d;
}

// The database record the calculation uses for each line of the mix: the first one with the line's
// name and type.
std::vector<TAbstractDataValue*> usedBiogasYields(TProject& project) {
    std::vector<TAbstractDataValue*> values;
    const std::vector<TDataObj*> records = databaseRecords(project);
    TDataObj* admin = project.getSubObjWithDefID(defAdminVars);
    const TDataObjList* manure = admin->getListWithID(ldefAdmSubstrateManureList);
    const auto typeOf = [&](TDataObj* rec) {
        return rec->ParentList() == manure ? rec->getValueWithID(valAdmSubManureType_i)->getAsInteger()
                                           : rec->getValueWithID(valAdmSubCosubType_i)->getAsInteger();
    };
    for (const TMixRow& m : mixRows(project)) {
        if (!m.substrate) continue;
        const QString name = m.substrate->getValueWithID(valAdmName)->getAsString();
        const int32_t type = typeOf(m.substrate);
        for (TDataObj* rec : records)
            if (rec->getValueWithID(valAdmName)->getAsString() == name && typeOf(rec) == type) {
                TAbstractDataValue* v = rec->getValueWithID(valAdmBiogasProd);
                if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
                break;
            }
    }
    return values;
}

std::vector<TAbstractDataValue*> cosubCosts(TProject& project) {
    std::vector<TAbstractDataValue*> values;
    TDataObjList* rows = project.getSubObjWithDefID(defBiomassIn)->getListWithID(ldefSubstrateCosubList);
    for (int i = 0; i < rows->objCount(); ++i)
        if (rows->obj(i)->getValueWithID(valSubstrateCosubAdmRef)->getAsReference())
            values.push_back(rows->obj(i)->getValueWithID(valRelcost_i));
    return values;
}

// The coefficients that make the yearly maintenance of every component (for the CHP both terms of
// its maintenance curve).
constexpr const char* kMaintenanceCoefficients[] = {
    "AdmC11_Digester_A", "AdmC11_Digester_B", "AdmC11_Torch",      "AdmC11_Sep",
    "AdmC11_UFRO",       "AdmC11_Dry",        "AdmC11_BoilerA",    "AdmC11_BoilerB",
    "AdmC11_BoilerC",    "AdmC11_CHP",        "AdmC13_CHP",        "AdmC14_CHP",
    "AdmC11_Upgrade_a",  "AdmC11_Upgrade_b",  "AdmC11_GasConnect", "AdmC11_Shovel"};

// Checks a range on target t (factor: the range of a factor driver, whose t is empty).
void checkRange(const TRiskTarget& t, bool factor, const QString& label, double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high))
        refuse(tl(kMsgNotNumber).arg(label, shown(std::isfinite(low) ? high : low)));
    if (low > high) refuse(tl(kMsgLowAboveHigh).arg(label, shown(low), shown(high)));
    if (t.integer && (low != std::round(low) || high != std::round(high))) refuse(tl(kMsgWhole).arg(label));
    if (t.hasMin && low < t.min) refuse(tl(kMsgBelowMin).arg(label, shown(low), shown(t.min)));
    if (t.hasMax && high > t.max) refuse(tl(kMsgAboveMax).arg(label, shown(high), shown(t.max)));
    const TRiskPlausibleBound& bound = riskPlausibleBoundFor(t.unit, factor);
    const auto [least, most] = riskPlausibleRange(bound, factor ? 1 : t.base);
    if (!t.hasMin && low < least)
        refuse(tl(kMsgBelowPlausible).arg(label, shown(low), shown(least), tl(bound.kind), tl(bound.reason)));
    if (!t.hasMax && high > most)
        refuse(tl(kMsgAbovePlausible).arg(label, shown(high), shown(most), tl(bound.kind), tl(bound.reason)));
}

} // namespace

// ---- records ----

void applyToRecords(const TRiskRecordTarget& target, double inputValue, TRiskRecords& records) {
    const double v = target.money ? inputValue * records.currencyFactor : inputValue;
    switch (target.kind) {
    case TRiskRecordTarget::rtkNone:
        break;
    case TRiskRecordTarget::rtkUserDouble:
        records.user.*target.userDouble = v;
        break;
    case TRiskRecordTarget::rtkUserInt:
        records.user.*target.userInt = static_cast<int32_t>(roundTiesToEven(inputValue));
        break;
    case TRiskRecordTarget::rtkUserBool:
        records.user.*target.userBool = roundTiesToEven(inputValue) == 1;
        break;
    case TRiskRecordTarget::rtkAdmin:
        records.admin.*target.admin = v;
        break;
    case TRiskRecordTarget::rtkSubstrate:
        records.admin.Substrates[target.index].*target.substrate = v;
        break;
    case TRiskRecordTarget::rtkMixMass:
        records.user.substrates_mix[target.index].Msub_i = v;
        break;
    case TRiskRecordTarget::rtkMixCost:
        records.user.substrates_mix[target.index].RELcost_i = v;
        break;
    }
}

// ---- drivers ----

double TRiskDriver::mode() const {
    if (kind == rdkFactor) return 1;
    return targets.empty() ? 0 : targets.front().base;
}

double TRiskDriver::mostLikely() const {
    return std::isnan(likely) ? mode() : likely;
}

QString TRiskDriver::key() const {
    QStringList paths;
    for (const TRiskTarget& t : targets)
        paths << t.path;
    return paths.isEmpty() ? name : paths.join(QLatin1Char(' '));
}

double TRiskDriver::targetValue(const TRiskTarget& target, double x) const {
    double v = clampToLimits(target, kind == rdkFactor ? roundSignificant(target.base * x) : x);
    if (target.integer) v = clampToLimits(target, roundTiesToEven(v));
    return v;
}

double TRiskDriver::sampledValue(const TRiskTarget& target, double x) const {
    double v = clampToLimits(target, kind == rdkFactor ? target.base * x : x);
    if (target.integer) v = clampToLimits(target, roundTiesToEven(v));
    return v;
}

QStringList TRiskDriver::edits(double x) const {
    QStringList list;
    for (const TRiskTarget& t : targets)
        list.append(t.path + QLatin1Char('=') + riskEditText(targetValue(t, x), t.integer));
    return list;
}

QString riskEditText(double v, bool integer) {
    if (integer) return QString::number(static_cast<qlonglong>(v));
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
    text.replace(QLatin1Char('.'), gUserFormatSettings.decimalSeparator);
    return text;
}

std::vector<TRiskDriver> defaultRiskDrivers(TProject& project) {
    std::vector<TRiskDriver> drivers;
    drivers.push_back(factorDriver(project, tl(kNameBiogasYield), usedBiogasYields(project), 0.85, 1.10));
    drivers.push_back(investmentDriver(project, tl(kNameInvestment)));
    drivers.push_back(
        scaledValueDriver(project, tl(kNameElecPrice),
                          valueIn(project, defExploitationIn, valenergy_production_relpriceelec), 0.8, 1.2));
    drivers.push_back(
        scaledValueDriver(project, tl(kNameHeatPrice),
                          valueIn(project, defExploitationIn, valenergy_production_relpricetherm), 0.7, 1.3));
    drivers.push_back(scaledValueDriver(
        project, tl(kNameBiomethanePrice),
        valueIn(project, defExploitationIn, valenergy_production_relpricebiometh), 0.8, 1.2));
    drivers.push_back(factorDriver(project, tl(kNameCosubCost), cosubCosts(project), 0.8, 1.3));
    drivers.push_back(offsetValueDriver(project, tl(kNameInterest),
                                        valueIn(project, defExploitationIn, valfinancial_aspects_perinterest),
                                        1.5, 2.0));
    drivers.push_back(offsetValueDriver(project, tl(kNameEscalation),
                                        valueIn(project, defCashflowIn, valPERescEnergy), 1.0, 1.0));
    std::vector<TAbstractDataValue*> maintenance;
    for (const char* xml : kMaintenanceCoefficients)
        maintenance.push_back(adminValue(project, xml));
    drivers.push_back(factorDriver(project, tl(kNameMaintenance), maintenance, 0.8, 1.3));
    drivers.push_back(scaledValueDriver(project, tl(kNamePersonnel),
                                        valueIn(project, defExploitationIn, valfinancial_aspects_relperscost),
                                        0.8, 1.2));
    // Certificate and quota prices swing widely (the German GHG quota fell from about 475 EUR/t in 2022
    // to about 80 at the end of 2024); a project without carbon revenue has nothing to vary.
    TAbstractDataValue* carbonPrice = valueIn(project, defExploitationIn, valcarbon_price);
    if (carbonPrice->getAsFloat() > 0)
        drivers.push_back(scaledValueDriver(project, tl(kNameCarbonPrice), carbonPrice, 0.5, 1.5));
    // A factor driver with nothing to move (no co-substrates) is no driver of this project.
    std::erase_if(drivers, [](const TRiskDriver& d) { return d.targets.empty(); });
    return drivers;
}

TRiskVary parseRiskVary(const QString& varyText) {
    const int eq = varyText.indexOf(QLatin1Char('='));
    const int colon = varyText.indexOf(QLatin1Char(':'), eq + 1);
    if (eq <= 0 || colon < 0) refuse(tl(kMsgVarySyntax).arg(varyText));
    TRiskVary vary;
    vary.path = varyText.left(eq).trimmed();
    const auto number = [&](const QString& text) {
        try {
            return parseFloat(text, gUserFormatSettings);
        } catch (const EConvertError& e) {
            // "2,5" under "," for thousands: the conversion's message names the number format.
            if (!thousandsGroupedByThree(text, gUserFormatSettings))
                refuse(QStringLiteral("\"%1\": %2").arg(vary.path, e.message()));
            refuse(tl(kMsgNotNumber).arg(vary.path, text.trimmed()));
        } catch (const std::exception&) {
            refuse(tl(kMsgNotNumber).arg(vary.path, text.trimmed()));
        }
    };
    vary.low = number(varyText.mid(eq + 1, colon - eq - 1));
    vary.high = number(varyText.mid(colon + 1));
    return vary;
}

namespace {

// The name of a list row as the pages show it (its own name, else the list's caption and number).
QString rowName(TDataObj* row) {
    QString name = row->name().trimmed();
    if (name.isEmpty() && row->ParentList())
        name = QStringLiteral("%1 %2")
                   .arg(row->ParentList()->Definition()->DisplayName())
                   .arg(row->indexInParentList() + 1);
    return name;
}

// An input's caption in the user's language; a list row's value starts with the row's name.
QString inputCaption(TAbstractDataValue* v) {
    QString caption = v->Definition()->DisplayName();
    if (caption.isEmpty()) caption = v->Definition()->XMLName();
    TDataObj* parent = v->Parent();
    return parent && parent->ParentList() ? rowName(parent) + QStringLiteral(": ") + caption : caption;
}

} // namespace

std::vector<TRiskVaryChoice> riskVaryChoices(TProject& project) {
    std::vector<TRiskVaryChoice> out;
    const auto offer = [&](TAbstractDataValue* v) {
        if (v->dontStore() || v->ReadOnlyUI()) return;
        const TDataValueType type = v->Definition()->ValueType();
        if (!isFloatType(type) && type != dvtInteger) return;
        const QString path = pathOf(project, v);
        try {
            if (recordTargetOf(project, v, path).kind == TRiskRecordTarget::rtkNone) return;
        } catch (const TBaseDataError&) {
            return; // not an input of the calculation
        }
        QString caption = inputCaption(v);
        const QString unit = v->Definition()->unitDescr();
        if (!unit.isEmpty() && unit != QLatin1String("-"))
            caption += QStringLiteral(" (") + unit + QLatin1Char(')');
        out.push_back({caption, path, v->getAsFloat()});
    };
    std::function<void(TDataObj*)> walk = [&](TDataObj* obj) {
        for (int i = 0; i < obj->ValueCount(); ++i)
            offer(obj->value(i));
        for (int l = 0; l < obj->ListCount(); ++l)
            for (int i = 0; i < obj->list(l)->objCount(); ++i)
                walk(obj->list(l)->obj(i));
        for (int i = 0; i < obj->objCount(); ++i)
            walk(obj->obj(i));
    };
    for (int32_t def : {defBiomassIn, defEnergyIn, defInstallationIn, defStorageIn, defExploitationIn,
                        defSubsidyIn, defCashflowIn})
        if (TDataObj* obj = project.getSubObjWithDefID(def)) walk(obj);
    // The substrate database: each substrate's figures (its rows are named by the substrate).
    for (TDataObj* record : databaseRecords(project))
        for (const TSubstrateField& f : kSubstrateFields)
            if (TAbstractDataValue* v = record->getValueWithID(*f.defID)) offer(v);
    std::stable_sort(out.begin(), out.end(), [](const TRiskVaryChoice& a, const TRiskVaryChoice& b) {
        return QString::localeAwareCompare(a.caption, b.caption) < 0;
    });
    return out;
}

TRiskDriver riskVaryDriver(TProject& project, const TRiskVary& vary) {
    TAbstractDataValue* value = findValueByPath(&project, vary.path);
    const TRiskTarget t = targetOf(project, value, vary.path);
    TRiskDriver d{inputCaption(value), rdkValue, t.base, t.base, {t}};
    setRiskDriverRange(d, vary.low, vary.high);
    return d;
}

void setRiskDriverRange(TRiskDriver& driver, double low, double high) {
    const QString label =
        driver.kind == rdkValue && !driver.targets.empty() ? driver.targets.front().path : driver.name;
    if (driver.kind == rdkValue && !driver.targets.empty()) {
        checkRange(driver.targets.front(), false, label, low, high);
    } else {
        checkRange(TRiskTarget{}, true, label, low, high);
    }
    const double mode = driver.mode();
    if (mode < low || mode > high) refuse(tl(kMsgNoBase).arg(label, shown(low), shown(high), shown(mode)));
    if (!std::isnan(driver.likely) && (driver.likely < low || driver.likely > high))
        refuse(tl(kMsgLikelyOutside).arg(label, shown(driver.likely), shown(low), shown(high)));
    driver.low = low;
    driver.high = high;
}

void setRiskDriverShape(TRiskDriver& driver, TRiskDistribution distribution, double likely) {
    const QString label =
        driver.kind == rdkValue && !driver.targets.empty() ? driver.targets.front().path : driver.name;
    if (!std::isnan(likely) && !(likely >= driver.low && likely <= driver.high))
        refuse(tl(kMsgLikelyOutside).arg(label, shown(likely), shown(driver.low), shown(driver.high)));
    driver.distribution = distribution;
    driver.likely = likely;
}

QString riskDistributionKey(TRiskDistribution distribution) {
    switch (distribution) {
    case rdsPert:
        return QStringLiteral("pert");
    case rdsUniform:
        return QStringLiteral("uniform");
    case rdsTriangular:
        break;
    }
    return QStringLiteral("triangular");
}

QString riskDistributionName(TRiskDistribution distribution) {
    switch (distribution) {
    case rdsPert:
        return tl(kNamePert);
    case rdsUniform:
        return tl(kNameUniform);
    case rdsTriangular:
        break;
    }
    return tl(kNameTriangular);
}

bool riskDistributionOf(const QString& key, TRiskDistribution& distribution) {
    for (TRiskDistribution d : {rdsTriangular, rdsPert, rdsUniform}) {
        if (key.compare(riskDistributionKey(d), Qt::CaseInsensitive) == 0) {
            distribution = d;
            return true;
        }
    }
    return false;
}

std::vector<std::vector<double>> defaultRiskCorrelation(const std::vector<TRiskDriver>& drivers) {
    const size_t n = drivers.size();
    std::vector<std::vector<double>> c(n, std::vector<double>(n, 0.0));
    auto energyPrice = [](const TRiskDriver& d) {
        return d.kind == rdkValue && d.targets.size() == 1 &&
               std::find(std::begin(kEnergyPricePaths), std::end(kEnergyPricePaths),
                         d.targets.front().path) != std::end(kEnergyPricePaths);
    };
    for (size_t i = 0; i < n; ++i) {
        c[i][i] = 1;
        for (size_t j = 0; j < n; ++j)
            if (i != j && energyPrice(drivers[i]) && energyPrice(drivers[j]))
                c[i][j] = kRiskEnergyPriceCorrelation;
    }
    return c;
}

std::vector<TRiskDriver> riskDrivers(TProject& project, const std::vector<TRiskVary>& varies) {
    std::vector<TRiskDriver> drivers = defaultRiskDrivers(project);
    for (const TRiskVary& vary : varies) {
        TRiskDriver d = riskVaryDriver(project, vary);
        const QString& path = d.targets.front().path;
        const auto own = std::find_if(drivers.begin(), drivers.end(), [&](const TRiskDriver& x) {
            return x.kind == rdkValue && x.targets.size() == 1 && x.targets.front().path == path;
        });
        if (own != drivers.end()) {
            own->low = d.low;
            own->high = d.high;
            continue;
        }
        for (TRiskDriver& x : drivers)
            if (x.kind == rdkFactor)
                std::erase_if(x.targets, [&](const TRiskTarget& t) { return t.path == path; });
        std::erase_if(drivers, [](const TRiskDriver& x) { return x.targets.empty(); });
        drivers.push_back(std::move(d));
    }
    return drivers;
}

const std::vector<TRiskPlausibleBound>& riskPlausibleBounds() {
    return boundsTable();
}

const TRiskPlausibleBound& riskPlausibleBoundFor(const QString& unit, bool factor) {
    const std::vector<TRiskPlausibleBound>& table = boundsTable();
    if (factor) return table[table.size() - 2];
    for (const TRiskPlausibleBound& b : table)
        for (const QString& u : b.units)
            if (u.endsWith(QLatin1Char('*')) ? unit.startsWith(u.chopped(1)) : unit == u) return b;
    return table.back();
}

std::pair<double, double> riskPlausibleRange(const TRiskPlausibleBound& bound, double base) {
    double low = bound.low, high = bound.high;
    if (bound.relative) {
        const double scale = base != 0 ? std::fabs(base) : kRiskUnscaledBound / std::fabs(bound.high);
        low *= scale;
        high *= scale;
    }
    return {std::min(low, base), std::max(high, base)};
}

std::pair<double, double> riskDriverBounds(const TRiskDriver& driver) {
    if (driver.kind == rdkValue && !driver.targets.empty()) {
        const TRiskTarget& t = driver.targets.front();
        auto [low, high] = rangeBounds(t);
        if (t.integer) {
            low = std::ceil(low);
            high = std::floor(high);
        }
        return {low, high};
    }
    return riskPlausibleRange(riskPlausibleBoundFor(QString(), true), 1);
}

std::pair<double, double> riskBreakEvenBounds(const TRiskDriver& driver) {
    constexpr double kFactorHigh = 5;                    // five times a yield or a cost is another plant
    constexpr double kChangeLow = -20, kChangeHigh = 30; // %/year, decades on end
    constexpr double kAmountTimes = 10;
    if (driver.kind != rdkValue || driver.targets.empty())
        return {std::min(0.0, driver.mode()), std::max(kFactorHigh, driver.mode())};
    const TRiskTarget& t = driver.targets.front();
    const TRiskPlausibleBound& kind = riskPlausibleBoundFor(t.unit, false);
    double low = 0, high = 0;
    if (kind.relative && t.base != 0) {
        low = std::min(0.0, kAmountTimes * t.base);
        high = std::max(0.0, kAmountTimes * t.base);
    } else if (t.unit == QLatin1String("%/year")) {
        low = kChangeLow;
        high = kChangeHigh;
    } else {
        std::tie(low, high) = riskPlausibleRange(kind, t.base);
    }
    if (t.hasMin) low = std::max(low, t.min);
    if (t.hasMax) high = std::min(high, t.max);
    low = std::min(low, t.base);
    high = std::max(high, t.base);
    if (t.integer) {
        low = std::ceil(low);
        high = std::floor(high);
    }
    return {low, high};
}

QString riskEndFailsText() {
    return kMsgEndFails;
}

QString riskCancelledText() {
    return kMsgCancelled;
}

QString riskBadCorrelationText() {
    return kMsgBadCorrelation;
}

QString riskAllRunsFailText() {
    return kMsgAllRunsFail;
}

QString riskValueShown(double v) {
    return shown(v);
}

} // namespace fmx
