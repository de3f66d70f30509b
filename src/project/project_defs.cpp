// Declaration of the project schema. The hand-listed values come from project_values.inc; the
// families that follow a naming rule are built here from small tables.
#include "project_schema.h"

#include "project.h"
#include "project_warnings.h"

#include "datavalue.h"
#include "dmdata.h"
#include "dmerrors.h"
#include "dmhooks.h"
#include "errors.h"
#include "fmx_assert.h"
#include "globaldata.h"

#include <QStringList>

#include <array>

namespace fmx {

#define FMX_VAL(group, name, ...) int32_t val##name = 0;
#include "project_values.inc"
#undef FMX_VAL

int32_t defApplGlobalData = 0, defProjectDigester = 0, defProjInputData = 0, defAdminVars = 0,
        defAdmSubstrateManure = 0, defAdmSubstrateCosub = 0, defAdmPconnect = 0, defAdmComponentsDatabase = 0,
        defBiomassIn = 0, defSubstrateManure = 0, defSubstrateCosub = 0, defEnergyIn = 0,
        defInstallationIn = 0, defStorageIn = 0, defExploitationIn = 0, defSubsidyIn = 0, defCashflowIn = 0,
        defBiomassOut = 0, defInstallationOut = 0, defExploitationOut = 0, defFinanceOut = 0,
        deffinance_chp = 0, deffinance_chp_heat = 0, deffinance_biomethane = 0,
        deffinance_biomethane_ext_heat = 0, deffinance_year = 0, defProjectSubsidy = 0, defSubsidyGermany = 0,
        defSubsidyNetherlands = 0, defSubsidyFlanders = 0, defSubsidyWallons = 0, defSubsidyPoland = 0,
        defSubsidyItaly = 0, defSubsidyEstonia = 0, defSubApply = 0, defSubGerApply = 0, defSubNetApply = 0,
        defSubFlaApply = 0, defSubWalApply = 0, defSubPolApply = 0, defSubItaApply = 0, defSubEstApply = 0,
        defSubNetRec = 0, defSubFlaRec = 0;

int32_t ldefAdmSubstrateManureList = 0, ldefAdmSubstrateCosubList = 0, ldefAdmPconnectList = 0,
        ldefSubstrateManureList = 0, ldefSubstrateCosubList = 0, ldefFinanceYearList = 0, ldefSubNetList = 0,
        ldefSubFlaList = 0;

int tdek_CalcError = -1;

namespace {

enum TRowType { F, F0, F1, F2, I, S, E, YN, YJ, R };

struct TValRow {
    TSchemaGroup group;
    int32_t* id;
    const char* xml;
    TRowType type;
    const char* unit;
    const char* caption;
    const char* note;
    const char* extras;
};

#define FMX_VAL(group, name, type, unit, caption, note, extras)                                              \
    {group, &val##name, #name, type, unit, caption, note, extras},
const TValRow kRows[] = {
#include "project_values.inc"
};
#undef FMX_VAL

std::array<std::vector<int32_t>, grpCount> gGroups;

// A text value that holds a date as year-month-day, or nothing. Any other text is refused, so a
// rule file or an edit can never hold a date that is not one.
class TIsoDateValue : public TStringDataValue {
public:
    void setAsString(const QString& v) override {
        const QString t = v.trimmed();
        if (!t.isEmpty() && !parseIsoDate(t))
            throw ERangeError(
                dmTl(QStringLiteral("\"%1\" is not a date: write it as year-month-day, e.g. 2024-01-31"))
                    .arg(t));
        TStringDataValue::setAsString(t);
    }
};

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

int32_t dvtOf(TRowType t) {
    switch (t) {
    case F:
        return dvtFloat;
    case F0:
        return dvtFloat0;
    case F1:
        return dvtFloat1;
    case F2:
        return dvtFloat2;
    case I:
        return dvtInteger;
    case S:
        return dvtString;
    case E:
        return dvtEnum;
    default:
        break;
    }
    FMX_ASSERT(false, QStringLiteral("dmProjectCreateDefs: onbekend waardetype"));
    return dvtUnknown;
}

// Applies "min=x;max=y;def=z;enum=1:a|2:b" to a freshly declared value.
void applyExtras(TDataValueDef* d, const QString& extras) {
    if (extras.isEmpty()) return;
    const bool isEnum = d->ValueType() == dvtEnum || d->ValueType() == dvtInteger;
    for (const QString& part : extras.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        FMX_ASSERT(eq > 0, QStringLiteral("dmProjectCreateDefs: ongeldige aanvulling ") + part);
        const QString key = part.left(eq);
        const QString val = part.mid(eq + 1);
        if (key == QLatin1String("enum")) {
            for (const QString& entry : val.split(QLatin1Char('|'))) {
                const qsizetype colon = entry.indexOf(QLatin1Char(':'));
                d->addEnum(entry.left(colon).toInt(), entry.mid(colon + 1));
            }
            continue;
        }
        const int index = key == QLatin1String("min") ? 0 : key == QLatin1String("max") ? 1 : 2;
        FMX_ASSERT(index < 2 || key == QLatin1String("def"),
                   QStringLiteral("dmProjectCreateDefs: ongeldige aanvulling ") + part);
        bool ok = false;
        const double number = val.toDouble(&ok);
        FMX_ASSERT(ok, QStringLiteral("dmProjectCreateDefs: ongeldig getal ") + part);
        if (isEnum)
            d->setMMDAsInteger(index, static_cast<int32_t>(number));
        else
            d->setMMDAsFloat(index, number);
    }
}

TDataValueDef* declareRow(const TValRow& row) {
    const QString caption = u8(row.caption);
    const QString note = u8(row.note);
    const QString xml = QLatin1String(row.xml);
    TDataValueDef* d = nullptr;
    switch (row.type) {
    case YN:
        d = TDataValueDef::CreateBoolDefNee(*row.id, caption, note, xml);
        break;
    case YJ:
        d = TDataValueDef::CreateBoolDefJa(*row.id, caption, note, xml);
        break;
    case R: {
        const bool manure = row.id == &valSubstrateManureAdmRef;
        FMX_ASSERT(manure || row.id == &valSubstrateCosubAdmRef,
                   QStringLiteral("dmProjectCreateDefs: onbekende verwijzing ") + xml);
        int32_t& target = manure ? defAdmSubstrateManure : defAdmSubstrateCosub;
        const QString path = manure ? QStringLiteral("\\-AdminVars-AdmSubstrateManureList")
                                    : QStringLiteral("\\-AdminVars-AdmSubstrateCosubList");
        d = TDataValueDef::CreateRef(*row.id, caption, note, target, path, xml);
        break;
    }
    default:
        d = TDataValueDef::Create(*row.id, caption, note, dvtOf(row.type), u8(row.unit), xml);
        break;
    }
    applyExtras(d, u8(row.extras));
    return d;
}

// Declares every hand-listed value of a group, in table order, and records it in the group.
void declareGroup(TSchemaGroup group) {
    for (const TValRow& row : kRows) {
        if (row.group != group) continue;
        declareRow(row);
        gGroups[group].push_back(*row.id);
    }
}

// A value of a rule-built family: declared, recorded in its group, returned.
TDataValueDef* declareFamilyValue(TSchemaGroup group, const QString& xml, int32_t type, const QString& unit,
                                  const QString& caption, const QString& note = {}) {
    int32_t id = 0;
    TDataValueDef* d = TDataValueDef::Create(id, caption, note, type, unit, xml);
    gGroups[group].push_back(id);
    return d;
}

template <class T>
TDataObjDef* declareObj(int32_t& id, const char* caption, const char* className, const char* xml) {
    return TDataObjDef::Create(id, u8(caption), QString(), dataObjClassOf<T>(QLatin1String(className)),
                               QLatin1String(xml));
}

void declareList(int32_t& id, const char* dbName, const char* caption, int32_t elementDefID,
                 const char* xml) {
    TDataObjListDef::Create(id, QLatin1String(dbName), u8(caption), QString(), 0, -1, false, elementDefID,
                            QLatin1String(xml));
}

// ---- storage groups ----
struct TStorageGroup {
    const char* name;
    const char* timeCaption;
    double timeDefault;
    const char* types;
    int typeDefault;
    const char* noun; // the stream in the notes: "... for <noun> ..."
};
const char* const kTanks = "1:Concrete|2:Stainless steel|3:Bag";
const TStorageGroup kStorageGroups[] = {
    {"Cosub_liq", "Liquid cosubstrates", 1, "1:Concrete|2:Stainless steel|4:Plastic", 2,
     "liquid co-substrates"},
    {"Cosub_sol", "Solid cosubstrates", 6, "5:Trench", 5, "solid co-substrates"},
    {"Man_liq", "Liquid manure", 1, kTanks, 1, "liquid manure"},
    {"Man_sol", "Solid manure", 1, "5:Trench", 5, "solid manure"},
    {"Dig", "Digestate", 3, kTanks, 1, "digestate"},
    {"ThickFrac", "Thick fraction of digestate", 3, "5:Trench", 5, "the thick fraction of the digestate"},
    {"LiqFrac", "Liquid fraction of digestate", 3, kTanks, 1, "the liquid fraction of the digestate"},
    {"ThickDriedFrac", "Thick dried fraction", 3, "5:Trench", 5, "the dried thick fraction"},
    {"retUF", "Retentate of ultrafiltration", 3, kTanks, 1, "the retentate of ultrafiltration"},
    {"retRO", "Retentate of reversed osmosis", 3, kTanks, 1, "the retentate of reverse osmosis"},
    {"Water", "Permeate of reversed osmosis (water)", 3, kTanks, 1,
     "the permeate of reverse osmosis (water)"},
};

// Notes of the storage values; %1 is the stream's noun.
const char* const kInputStorageTimeNote =
    "Note: Months of supply to be stored for %1 at the plant, for example 12 for silage harvested once a "
    "year. With the storage already available it sets the storage volume to build.";
const char* const kOutputStorageTimeNote =
    "Note: Months of production to be stored for %1 before it is spread or leaves the farm, for example over "
    "the months in which spreading is not allowed. It sets the storage volume to build.";
const char* const kStorageTypeNote =
    "Note: Kind of storage built for %1; its price per m3 comes from the cost curves of the components "
    "database.";
const char* const kStorageAvailableNote =
    "Note: Storage volume for %1 that already exists on the farm, in m3; "
    "only the volume needed above it is built and paid for.";
const char* const kLocalUseNote =
    "Note: Tons per year of %1 spread or used on the farm itself. Only the rest of what the plant produces "
    "leaves the farm and pays the export cost; when the farm uses more than the plant produces, nothing is "
    "exported.";

void declareStorageValues() {
    int index = 0;
    for (const TStorageGroup& g : kStorageGroups) {
        const QString base = QLatin1String(g.name);
        const auto note = [&](const char* text) { return u8(text).arg(u8(g.noun)); };
        declareFamilyValue(grpStorageIn, base + QStringLiteral("_Tstor_user"), dvtFloat,
                           QStringLiteral("months"), u8(g.timeCaption),
                           note(index < 4 ? kInputStorageTimeNote : kOutputStorageTimeNote))
            ->setMMDAsFloat(2, g.timeDefault);
        const auto storType = [&]() {
            const QString name = base + QStringLiteral("_StorType_user");
            TDataValueDef* d =
                declareFamilyValue(grpStorageIn, name, dvtEnum, QString(), name, note(kStorageTypeNote));
            applyExtras(d, QStringLiteral("enum=") + QLatin1String(g.types));
            d->setMMDAsInteger(2, g.typeDefault);
        };
        if (index < 4) {
            storType();
            const QString name = base + QStringLiteral("_Vstor_avail_user");
            const QString caption = name == QLatin1String("Man_sol_Vstor_avail_user")
                                        ? QStringLiteral("Man_sol_VStor_avail_user")
                                        : name;
            TDataValueDef* d = declareFamilyValue(grpStorageIn, name, dvtFloat, QStringLiteral("m3"), caption,
                                                  note(kStorageAvailableNote));
            if (name == QLatin1String("Man_liq_Vstor_avail_user")) d->setMMDAsFloat(2, 1000);
        } else {
            const QString name = base + QStringLiteral("_Muselocal");
            declareFamilyValue(grpStorageIn, name, dvtFloat, QStringLiteral("ton/year"), name,
                               note(kLocalUseNote))
                ->setMMDAsFloat(0, 0);
            storType();
        }
        ++index;
    }
}

// ---- components database ----
struct TComponentGroup {
    const char* suffix;
    const char* name; // English; the captions read "<name> C1", "<name>, price reference year"
    const char* codes;
};
const TComponentGroup kComponentGroups[] = {
    {"_Digester_A", "Vertical digester", "C1 C2 C3 BY C11 C21 C31 C32 C33 C34 C51"},
    {"_Digester_B", "Plug-flow digester", "C1 C2 BY C11 C21 C31 C32 C33 C34 C51"},
    {"_Concrete", "Concrete storage tank", "C1 C2 C3 BY"},
    {"_Steel", "Steel storage tank", "C1 C2 BY"},
    {"_Bag", "Storage bag", "C1 C2 BY"},
    {"_Polyester", "Polyester storage tank", "C1 C2 C3 BY"},
    {"_Trench", "Concrete storage trench", "C1 C2 C3 BY"},
    {"_Past", "Pasteurisation", "C1 C2 C3 BY"},
    {"_Torch", "Flare", "C1 C2 C3 BY C11"},
    {"_Sep", "Separation", "C1 C2 C3 BY C11 C12 C31 C51 C52 C53 C54"},
    {"_UFRO", "Ultrafiltration and reverse osmosis", "C1 C2 C3 C4 C5 BY C11 C31 C32 C33 C51 C52 C53 C54"},
    {"_Dry", "Dryer", "C1 C2 BY C11 C21 C31 C51"},
    {"_BoilerA", "Boiler 20-100 kW", "C1 BY C11 C12"},
    {"_BoilerB", "Boiler 100-500 kW", "C1 C2 BY C11 C12"},
    {"_BoilerC", "Boiler 500-1500 kW", "C1 C2 BY C11 C12"},
    {"_CHP", "CHP", "C1 C2 BY C11 C12 C13 C14 C15 C16"},
    {"_HeatNetwork", "Heat network", "C1 C2 C3 BY C21 C22 C23 C24"},
    {"_Upgrade_a", "Upgrading up to 662 Nm3/h", "C1 C2 C3 BY C11 C31"},
    {"_Upgrade_b", "Upgrading above 662 Nm3/h", "C1 C2 C3 BY C11 C31"},
    {"_GasConnect", "Connection to the gas grid", "C1 C2 C3 C4 C5 BY C11"},
    {"_GasNetwork", "Gas pipeline", "C1 C2 C3 BY C11"},
    {"_Shovel", "Loader", "C1 BY C11 C41"},
    {"_Civil", "Civil works", "C1 C2 C3 BY"},
    {"_PERadvise", "Advice and permits", "C1 C2"},
    {"_PERinspection", "Inspection", "C1 C2"},
    {"_PERengineering", "Engineering", "C1"},
    {"_PERcontractorfee", "Contractor's fee", "C1"},
    {"_PERcontingency", "Contingencies", "C1"},
    {"_PERstartup", "Start-up costs", "C1"},
};

struct TComponentExtra {
    const char* afterSuffix;
    const char* xml;
    const char* unit;
    const char* caption;
    const char* note;
};
const TComponentExtra kComponentExtras[] = {
    {"_Digester_B", "AdmRATeffElecStorage", "", "Storage tank mixers: share of the time running",
     "Note: Share of the time (0-1) the mixers of the storage tanks run; 0.25 with 4 W per m3 "
     "of tank. Sets their electricity use."},
    {"_Digester_B", "AdmRATeffElecDigester", "", "Digester stirrers and feeding: share of the time running",
     "Note: Share of the time (0-1) the digester stirrers and the feeding run; 0.5 with 15 W "
     "per m3 of digester. Sets their electricity use."},
    {"_Digester_B", "AdmCh_heating_digester", "m", "Digester heating medium: resistance",
     "Note: Pressure head of the heating water circuit of the digester, in metres; with the "
     "pump efficiency it sets the electricity of the heating pump."},
    {"_Digester_B", "AdmEffpump", "", "Pump efficiency", "Note: Efficiency of the heating water pump (0-1)."},
    {"_Digester_B", "AdmC_dTdigesterHeating", "degrees", "Digester heating: temperature difference",
     "Note: Temperature drop of the heating water in the digester, in degrees; a smaller drop "
     "means more water to pump."},
    {"_Past", "AdmRATeff_past", "", "Efficiency of pasteurisation process",
     "Note: Efficiency of the heat exchange of the pasteurisation (0-1); a higher efficiency "
     "recovers more heat and lowers the heat demand."},
    {"_Past", "AdmTEMPpasteurisation", "Degrees", "Pasteurisation temperature",
     "Note: Pasteurisation temperature in degrees C; 70 C for one hour for category 3 animal "
     "by-products (EC 1069/2009)."},
    {"_CHP", "AdmC_chpFuelmax", "kW", "CHP: largest fuel input",
     "Note: Largest fuel power one CHP engine can burn, in kW; about 4,900 kW for a 2.1 MWe "
     "engine (ASUE2011). Above it more engines are used."},
    {"_CHP", "AdmRATeffCHP_C1", "", "CHP efficiency C1",
     "Note: Factor of the curve of the CHP's electrical efficiency: efficiency = (fuel power "
     "per engine)^C2 x C1, fitted to 33 % at 150 kW and 43 % at 4,900 kW fuel (ASUE2011)."},
    {"_CHP", "AdmRATeffCHP_C2", "", "CHP efficiency C2",
     "Note: Exponent of the curve of the CHP's electrical efficiency (see C1); larger engines "
     "are more efficient."},
    {"_CHP", "AdmRATeffCHP_C3", "", "CHP: total efficiency",
     "Note: Total efficiency of the CHP (0-1), 0.85 (ASUE2011); the thermal efficiency is this "
     "less the electrical efficiency."},
    {"_Upgrade_b", "AdmRATeffBiogasUpgr", "", "Upgrading efficiency",
     "Note: Share of the methane that the upgrading recovers as biomethane (0-1); the rest is "
     "lost in the off-gas (URBAN2009, BAUER2013)."},
    {"_GasConnect", "AdmRATeff_compr", "", "Connection to the gas grid: compressor efficiency",
     "Note: Efficiency of the compressor that raises the biomethane to the feed-in pressure "
     "(0-1); a lower efficiency needs more power."},
    {"_GasConnect", "AdmPRESSin", "bar", "Connection to the gas grid: inlet pressure",
     "Note: Pressure of the biomethane leaving the upgrading, in bar; it is compressed from "
     "here to the feed-in pressure."},
};

const char* const kUnusedCoefficientNote =
    "Note: Coefficient kept from the published dataset of component costs; the cost curve of this "
    "component in the calculation does not use it, so it changes no figure.";

struct TNoteOverride {
    const char* xml;
    const char* note;
};
const TNoteOverride kComponentNotes[] = {
    {"AdmC11_GasNetwork", kUnusedCoefficientNote},
    {"AdmC12_BoilerA", kUnusedCoefficientNote},
    {"AdmC12_BoilerB", kUnusedCoefficientNote},
    {"AdmC12_BoilerC", kUnusedCoefficientNote},
    {"AdmC12_Sep", kUnusedCoefficientNote},
    {"AdmC3_Trench", kUnusedCoefficientNote},
    {"AdmC3_Upgrade_a", kUnusedCoefficientNote},
    {"AdmC3_Upgrade_b", kUnusedCoefficientNote},
    {"AdmC1_PERadvise", "Note: Total advice and permits costs = Advise_C1 + Advise_C2*Investment_subtotal "},
    {"AdmC1_PERinspection", "Note: Total percentage over investment needed for inspection = inspection_C1 + "
                            "Inspection_C2*Total_biomass_input"},
    {"AdmC1_PERengineering", "Note: Percentage over investment_subtotal for engineering costs"},
    {"AdmC1_PERcontingency",
     "Note: Percentage over total investment including advice, permits, engineering, inspection, "
     "contractor's fee to account for unforeseen costs/contingency"},
};

const char* const kCoefficientNote =
    "Note: Cost or sizing coefficient of this component. The published dataset of component costs "
    "explains how the coefficients enter the investment and operating cost formulas.";

void declareComponentValues() {
    for (const TComponentGroup& g : kComponentGroups) {
        const QString suffix = QLatin1String(g.suffix);
        const QString unit = suffix == QLatin1String("_PERadvise")      ? QStringLiteral("EUR")
                             : suffix.startsWith(QLatin1String("_PER")) ? QStringLiteral("%")
                                                                        : QString();
        for (const QString& code : QString::fromLatin1(g.codes).split(QLatin1Char(' '))) {
            const QString xml = QStringLiteral("Adm") + code + suffix;
            const QString caption = QLatin1String(g.name) + (code == QLatin1String("BY")
                                                                 ? QStringLiteral(", price reference year")
                                                                 : QLatin1Char(' ') + code);
            QString note = u8(kCoefficientNote);
            for (const TNoteOverride& n : kComponentNotes)
                if (xml == QLatin1String(n.xml)) note = u8(n.note);
            declareFamilyValue(grpComponents, xml, dvtFloat, unit, caption, note);
        }
        for (const TComponentExtra& e : kComponentExtras)
            if (suffix == QLatin1String(e.afterSuffix))
                declareFamilyValue(grpComponents, QLatin1String(e.xml), dvtFloat, u8(e.unit), u8(e.caption),
                                   u8(e.note));
    }
}

// ---- installation outputs ----
struct TNameUnitCaption {
    const char* xml;
    const char* unit;
    const char* caption;
    const char* note;
};
const TNameUnitCaption kSizing[] = {
    {"Digester", "m3", "Digester",
     "Note: Digester volume needed, in m3: the average daily volume of input and digestate "
     "times the retention time."},
    {"liq_cosubstrates", "m3", "Liquid cosubstrates",
     "Note: Storage volume to build for liquid co-substrates, in m3: its months of storage "
     "times the monthly amount, less the storage already available."},
    {"sol_cosubstrates", "m3", "Solid cosubstrates",
     "Note: Storage volume to build for solid co-substrates, in m3: its months of storage "
     "times the monthly amount, less the storage already available."},
    {"liq_manure", "m3", "Liquid manure",
     "Note: Storage volume to build for liquid manure, in m3: its months of storage times the "
     "monthly amount, less the storage already available."},
    {"sol_manure", "m3", "Solid manure",
     "Note: Storage volume to build for solid manure, in m3: its months of storage times the "
     "monthly amount, less the storage already available."},
    {"Digestate", "m3", "Digestate",
     "Note: Storage volume needed for digestate, in m3, from its months of storage; with "
     "separation only a buffer before the separator is kept."},
    {"Thick_fraction", "m3", "Thick fraction of digestate",
     "Note: Storage volume needed for the thick fraction of the digestate, in m3, from its "
     "months of storage and its density."},
    {"Liq_fraction", "m3", "Liquid fraction of digestate",
     "Note: Storage volume needed for the liquid fraction of the digestate, in m3, from its "
     "months of storage and its density."},
    {"dried_thick_fraction", "m3", "Thick dried fraction",
     "Note: Storage volume needed for the dried thick fraction, in m3, from its months of "
     "storage and its density."},
    {"retentate_UF", "m3", "Retentate of UF",
     "Note: Storage volume needed for the retentate of ultrafiltration, in m3, from its months "
     "of storage and its density."},
    {"retentate_RO", "m3", "Retentate of RO",
     "Note: Storage volume needed for the retentate of reverse osmosis, in m3, from its months "
     "of storage and its density."},
    {"water", "m3", "Permeate of RO (water)",
     "Note: Storage volume needed for the permeate of reverse osmosis (water), in m3, from its "
     "months of storage and its density."},
    {"Dig_Mproduced", "ton/year", "Digestate produced",
     "Note: Tons of digestate the plant produces per year; 0 when the digestate is separated. What the farm "
     "uses "
     "itself is taken from it, the rest is exported at its export cost."},
    {"ThickFrac_Mproduced", "ton/year", "Thick fraction produced",
     "Note: Tons of thick fraction of the digestate the plant produces per year; 0 without separation or "
     "when it is dried. What the farm uses "
     "itself is taken from it, the rest is exported at its export cost."},
    {"LiqFrac_Mproduced", "ton/year", "Liquid fraction produced",
     "Note: Tons of liquid fraction of the digestate the plant produces per year; 0 without separation or "
     "when it is processed further. What the farm uses "
     "itself is taken from it, the rest is exported at its export cost."},
    {"ThickDriedFrac_Mproduced", "ton/year", "Thick dried fraction produced",
     "Note: Tons of dried thick fraction the plant produces per year; 0 without drying. What the farm uses "
     "itself is taken from it, the rest is exported at its export cost."},
    {"retUF_Mproduced", "ton/year", "Retentate of UF produced",
     "Note: Tons of retentate of ultrafiltration the plant produces per year; 0 without further processing "
     "of the liquid fraction. What the farm uses "
     "itself is taken from it, the rest is exported at its export cost."},
    {"retRO_Mproduced", "ton/year", "Retentate of RO produced",
     "Note: Tons of retentate of reverse osmosis the plant produces per year; 0 without further processing "
     "of the liquid fraction. What the farm uses "
     "itself is taken from it, the rest is exported at its export cost."},
    {"Water_Mproduced", "ton/year", "Permeate of RO (water) produced",
     "Note: Tons of permeate of reverse osmosis (water) the plant produces per year; 0 without further "
     "processing of the liquid fraction. What the farm uses "
     "itself is taken from it, the rest is exported at its export cost."},
    {"number_engine", "", "Number of CHP engines",
     "Note: Number of CHP engines: your number of CHPs, raised automatically when the power "
     "exceeds what the largest engine can burn."},
    {"Pchp_el", "kW", "Electrical installed power per CHP",
     "Note: Electrical power of each CHP engine, in kW, including the overcapacity."},
    {"PEReff_chp_elec", "", "Electrical efficiency of the CHP",
     "Note: Electrical efficiency of the CHP as a fraction (0.38 = 38 %); larger engines are "
     "more efficient, from about 33 % at 50 kWe to 43 % at 2 MWe (ASUE2011)."},
    {"PEReff_chp_therm", "", "Thermal efficiency of the CHP",
     "Note: Thermal efficiency of the CHP as a fraction: the share of the fuel energy "
     "recovered as useful heat, the total efficiency less the electrical efficiency."},
    {"Tpersonnel_total", "hours/week", "Personnel hours needed per week",
     "Note: Hours of work a week the plant needs for feeding, checks, maintenance and "
     "digestate treatment; about one hour a week per 1,000 tons of yearly input (KTBL2009). "
     "Times the cost of personnel it gives the personnel costs."},
    {"flow_biogas_total", "Nm3/hour", "Total biogas flow",
     "Note: Average biogas flow in Nm3 per operating hour of the CHP; it sizes the flare, the "
     "gas pipes and the upgrading unit."},
    {"flow_biomethane", "Nm3/hour", "Total biomethane flow",
     "Note: Average flow of biomethane to the gas grid, in Nm3 per operating hour; it sizes the "
     "biomethane pipeline."},
    {"Ainstallation", "m2", "Required surface area for the installation",
     "Note: Estimated site area for digester, storages and yard, in m2; it decides the land to "
     "buy and part of the civil works."},
    {"Ahall", "m2", "Required surface area for technical building",
     "Note: Floor area of the technical building used in the calculation, in m2, as entered on "
     "the installation page."},
    {"Pconnect_feed_power", "kW", "Power the grid connection is sized on",
     "Note: Average electric power the CHP feeds into the grid, in kW; it decides the class of the "
     "grid connection for feeding in."},
    {"Pconnect_feed_from", "kW", "Grid connection class from",
     "Note: Power from which the grid connection for feeding in is of its present class, in kW; 0 in "
     "the smallest class. From this power on, the connection's investment and yearly costs step up."},
    {"Pconnect_feed_upto", "kW", "Grid connection class up to",
     "Note: Power below which the grid connection for feeding in stays in its present class, in kW; "
     "0 in the largest class."},
};

struct TStemCaption {
    const char* stem;
    const char* caption;
};
// A value stem shared by the four energy cases, with the note all of them carry.
struct TStemCaptionNote {
    const char* stem;
    const char* caption;
    const char* note;
};
// The energy figures of a case, each with the yearly unit its note names.
struct TStemUnitCaptionNote {
    const char* stem;
    const char* unit;
    const char* caption;
    const char* note;
};
const TStemUnitCaptionNote kEnergyItems[] = {
    {"Thermal_energy_use", "MJ/year", "Use of heat",
     "Note: Heat the installation uses per year, in MJ: heating the digester and its input, "
     "plus pasteurisation, drying and heat network losses where they apply."},
    {"Electric_energy_use", "kWh/year", "Use of electricity",
     "Note: Electricity the installation uses per year, in kWh: stirring, pumping, feeding and "
     "treatment, and in the biomethane cases upgrading and compression."},
    {"Electric_energy_prod", "kWh/year", "Production of electricity",
     "Note: Electricity the CHP produces per year, in kWh; 0 in the biomethane cases."},
    {"Heat_prod", "MJ/year", "Production of heat",
     "Note: Heat the CHP produces per year, in MJ; 0 in the biomethane cases."},
    {"Biometh_prod", "Nm3/year", "Production of biomethane",
     "Note: Biomethane fed into the gas grid per year, in Nm3; 0 in the CHP cases. Where own "
     "biogas heats the digester, that share is deducted."},
};
// Investment items before the subsidy and start-up costs.
const TStemCaptionNote kInvestItems[] = {
    {"Digester", "Digester",
     "Note: Investment in the digester (tank, insulation, heating, stirring, feeding, gas "
     "roof), from the cost curve of the chosen digester type."},
    {"Storage", "Storage",
     "Note: Investment in the storages to build for input, digestate and fractions, by their "
     "volume and kind."},
    {"Digestate_treatment", "Digestate treatment",
     "Note: Investment in separator, ultrafiltration and reverse osmosis and dryer, where "
     "chosen."},
    {"Torch", "Flare", "Note: Investment in the fixed flare, where chosen."},
    {"Pasteurisation", "Pasteurisation", "Note: Investment in the pasteurisation unit, where chosen."},
    {"Shovel", "Rolling stock",
     "Note: Investment in rolling stock: the plant's share of a wheel loader for feeding, by "
     "the yearly input."},
    {"Land", "Land",
     "Note: Land for the site: site area times the price per hectare. Not depreciated; sold "
     "again at the end of the exploitation period."},
    {"Civil_Works", "Civil Works",
     "Note: Civil works: the technical building, paving of the site and foundations of the "
     "tanks."},
    {"Boiler", "Boiler",
     "Note: Boiler that heats the digester where the CHP does not: in the biomethane case, and "
     "with heat delivery when the CHP stands at the customer."},
    {"CHP", "CHP", "Note: CHP engines with their installation; 0 in the biomethane cases."},
    {"Heatnetwork", "Heat network",
     "Note: Hot-water pipe to the heat customer, in the case with heat delivery when the CHP "
     "stands at the digester."},
    {"Electric_network", "Connection to electric grid",
     "Note: Connections to the electricity grid: cable and connection for feeding in (CHP "
     "cases) and for the plant's own consumption."},
    {"Gas_upgrade", "Gas upgrade installation",
     "Note: Upgrading unit that turns biogas into biomethane, in the biomethane cases."},
    {"Gasnetwork", "Gas pipeline",
     "Note: Gas pipes: the biogas pipeline to a CHP at the heat customer, or the biomethane "
     "pipeline with the injection station and compressor."},
    {"INVuser_amount", "Extra investment",
     "Note: Your own extra investment, as entered on the installation page."},
    {"Subtotal", "Subtotal", "Note: Sum of the investment items above, land included."},
    {"Advise_and_permits", "Advice and permits",
     "Note: Advice and permits: a fixed amount plus a percentage of the investment (components "
     "database)."},
    {"Engineering", "Engineering",
     "Note: Engineering, inspection and contractor's fee, as percentages of the investment "
     "(components database)."},
    {"Inspection", "Inspection",
     "Note: Inspection costs; they are included in the Engineering line, so this line stays "
     "empty."},
    {"Contractorsfee", "Contractor's fee",
     "Note: Contractor's fee; it is included in the Engineering line, so this line stays "
     "empty."},
    {"Contingency", "Contingency",
     "Note: Unforeseen costs, a percentage of the investment without land and advice "
     "(components database)."},
};
const char* const kInvestSubsidyNote =
    "Note: Investment subsidy of the chosen scheme (the Polish and Estonian grants, the "
    "German heat network aid); deducted from the total.";
const char* const kInvestStartupNote =
    "Note: Start-up costs (first filling, running in), a percentage of the investment; booked "
    "as a cost in the first year.";
const char* const kInvestTotalNote =
    "Note: Total investment of this case: subtotal, advice, engineering, contingency and "
    "start-up, less the investment subsidy.";
const char* const kFloat1Investments[] = {"Inspection_CHP_Heat", "Contractorsfee_CHP_Heat",
                                          "Contractorsfee_Biomethane", "Inspection_Biomethane_ext_heat",
                                          "Contractorsfee_Biomethane_ext_heat"};

void declareInstallationOutValues() {
    for (const TNameUnitCaption& s : kSizing)
        declareFamilyValue(grpInstallationOut, QLatin1String(s.xml), dvtFloat0, QLatin1String(s.unit),
                           QLatin1String(s.caption), u8(s.note));

    for (int c = 0; c < 4; ++c)
        for (const TStemUnitCaptionNote& item : kEnergyItems) {
            const QString xml =
                QLatin1String(item.stem) + QLatin1String(kCaseNames[static_cast<size_t>(c)].energy);
            QString caption = c == 0 ? QLatin1String(item.caption) : xml;
            if (xml == QLatin1String("Heat_prod_CHP_heat")) caption = QStringLiteral("heat_prod_CHP_heat");
            declareFamilyValue(grpInstallationOut, xml, dvtFloat0, QLatin1String(item.unit), caption,
                               u8(item.note));
        }

    const QString eur = QStringLiteral("EUR");
    for (int c = 0; c < 4; ++c) {
        const QString suffix = QLatin1String(kCaseNames[static_cast<size_t>(c)].investment);
        const bool chp = c == 0;
        const auto declare = [&](const QString& xml, const QString& unit, const QString& caption,
                                 const QString& note = {}) {
            int32_t type = dvtFloat0;
            for (const char* f1 : kFloat1Investments)
                if (xml == QLatin1String(f1)) type = dvtFloat1;
            declareFamilyValue(grpInstallationOut, xml, type, unit, caption, note);
        };
        for (const TStemCaptionNote& item : kInvestItems) {
            const QString xml = QLatin1String(item.stem) + suffix;
            const QString note = u8(item.note);
            if (chp)
                declare(xml, eur, QLatin1String(item.caption), note);
            else if (xml.startsWith(QLatin1String("INVuser_amount")))
                declare(xml, QString(), QString(), note);
            else
                declare(xml, QString(), xml, note);
        }
        const QString startupName =
            c == 1 ? QLatin1String(kStartupCHPHeat) : QStringLiteral("Startup") + suffix;
        const auto subsidy = [&]() {
            const QString note = chp ? QStringLiteral("Note: investment subsidy (in case of Poland) as % "
                                                      "over total costs - startup costs")
                                     : u8(kInvestSubsidyNote);
            declare(QStringLiteral("Subsidy") + suffix, chp ? eur : QString(),
                    QStringLiteral("Investment subsidy"), note);
        };
        if (chp) {
            subsidy();
            declare(startupName, eur, QStringLiteral("Startup"), u8(kInvestStartupNote));
        } else {
            declare(startupName, eur, QStringLiteral("Startup"), u8(kInvestStartupNote));
            subsidy();
        }
        declare(QStringLiteral("Total") + suffix, chp ? eur : QString(),
                chp ? QStringLiteral("Total") : QStringLiteral("Total") + suffix, u8(kInvestTotalNote));
    }
}

// Notes of the exploitation outputs by stem; every case carries the same note.
const TNoteOverride kExploitationNotes[] = {
    {"investment", "Note: Total investment of this case after the investment subsidy, as in the investment "
                   "overview."},
    {"yearly_average_depreciation", "Note: Depreciation. Land not depreciated"},
    {"in_electricity",
     "Note: Yearly revenue from electricity sold at the commercial price, in the first year."},
    {"in_therm_energy_delivery",
     "Note: Yearly revenue from heat sold to the customer and the farm, in the first year."},
    {"in_subsidy_electricity",
     "Note: Yearly subsidy on electricity of the chosen scheme in the first year; where the "
     "tariff includes the market price, only the part above it."},
    {"in_subsidy_heat", "Note: Yearly subsidy on heat sold in the first year."},
    {"in_biomethane",
     "Note: Yearly revenue from biomethane sold at the commercial price, in the first year."},
    {"in_subsidy_biomethane", "Note: Yearly subsidy on biomethane of the chosen scheme, in the first year."},
    {"in_total",
     "Note: Total yearly revenues of this case: sales, subsidies and carbon revenue of the first year."},
    {"out_cost_of_financing",
     "Note: Average yearly interest: all interest of the loan, construction period included, "
     "divided by the term of the loan."},
    {"out_biomass_input", "Note: Yearly cost of purchased biomass: supply times price of every substrate."},
    {"out_maintenance", "Note: Yearly maintenance of the components, with the yearly costs of the grid "
                        "connections."},
    {"out_elec_energy_use", "Note: Yearly cost of the electricity the installation buys for its own use."},
    {"out_therm_energy_use",
     "Note: Yearly cost of heat bought where own heat does not cover the demand, above all in "
     "the case with a heat supplier."},
    {"out_diesel_use", "Note: Yearly cost of diesel for the loader."},
    {"out_personnel_cost", "Note: Yearly personnel costs: hours per week times 52 times the cost per hour."},
    {"out_insurance",
     "Note: Yearly insurance, a percentage of the financed amount (administration variables)."},
    {"out_digested_biomass_output", "Note: Yearly cost of exporting digestate or its fractions."},
    {"out_costuser_amount", "Note: Your own extra yearly costs, as entered on the costs page."},
    {"out_total", "Note: Total yearly costs of this case, depreciation and interest included."},
    {"yearly_average_cashflow",
     "Note: the yearly profit is calculated as follows: total revenues - total costs"},
    {"simply_payback_time",
     "Note: the simple payback time is calculated as follows: investment / (total revenues - "
     "total costs + depreciation)"},
};

// ---- climate balance and carbon revenue, per case (ExploitationOut) ----
struct TClimateOutItem {
    const char* stem;
    int32_t type;
    const char* unit;
    const char* caption;
    const char* note;
};
const TClimateOutItem kClimateOutItems[] = {
    {"climate_baseline", dvtFloat1, "t CO2-eq/year", "Manure methane avoided",
     "Note: Methane the manure would emit in its present store without the plant, in t CO2-eq per year: "
     "organic dry matter x B0 x 0.67 x the methane conversion factor of the store and climate zone (IPCC "
     "2019 Refinement, Vol. 4 Ch. 10, Eq. 10.23), times the GWP of methane."},
    {"climate_leakage", dvtFloat1, "t CO2-eq/year", "Digester leakage",
     "Note: Methane lost from the digester and gas system (the administration value Digester leakage), in "
     "t CO2-eq per year; negative, as it adds to the emissions."},
    {"climate_slip", dvtFloat1, "t CO2-eq/year", "Methane slip",
     "Note: Methane leaving the CHP unburnt, or the upgrading's loss reaching the air, in t CO2-eq per "
     "year; negative."},
    {"climate_digestate", dvtFloat1, "t CO2-eq/year", "Open digestate store",
     "Note: Residual methane of an open digestate store, in t CO2-eq per year; 0 when the digestate is "
     "stored gas-tight; negative."},
    {"climate_electricity", dvtFloat1, "t CO2-eq/year", "Grid electricity replaced",
     "Note: Electricity produced less the plant's own use, times the grid electricity factor, in t CO2-eq "
     "per year; negative where the plant buys its electricity from the grid (the biomethane cases)."},
    {"climate_heat", dvtFloat1, "t CO2-eq/year", "Heat replaced or bought",
     "Note: Heat sold times the heat factor, less heat bought times the same factor, in t CO2-eq per year."},
    {"climate_gas", dvtFloat1, "t CO2-eq/year", "Natural gas replaced",
     "Note: Energy of the biomethane injected times the natural gas factor, in t CO2-eq per year."},
    {"climate_crops", dvtFloat1, "t CO2-eq/year", "Cultivation of energy crops",
     "Note: Dry matter of the energy crops digested times the cultivation factor, in t CO2-eq per year; "
     "negative."},
    {"climate_net", dvtFloat1, "t CO2-eq/year", "Net climate balance",
     "Note: Sum of the terms above, in t CO2-eq per year: positive when the plant avoids more greenhouse "
     "gas than it emits. Not counted: N2O of storage and spreading, fertiliser replaced by digestate, "
     "building the plant, transport of substrates, land use change."},
    {"climate_per_mwh", dvtFloat0, "kg CO2-eq/MWh", "Net balance per MWh delivered",
     "Note: Net climate balance per MWh of energy delivered (electricity fed in, heat sold, biomethane), "
     "in kg CO2-eq."},
    {"red_intensity", dvtFloat1, "g CO2-eq/MJ", "Carbon intensity (EU directive)",
     "Note: Greenhouse gas per MJ of electricity (CHP cases) or of biomethane, by the method of the EU "
     "renewable energy directive (Directive (EU) 2018/2001, Annex VI): crops, processing (leakage, slip, "
     "digestate store, grid electricity, bought heat) and use, less the manure credit of 45 g per MJ of "
     "gas from manure; CHP electricity carries its share by the Carnot rule. Methane counts 25 times CO2."},
    {"red_comparator", dvtFloat0, "g CO2-eq/MJ", "Fossil comparator",
     "Note: Emissions of the fossil energy replaced under the directive: 183 g per MJ of electricity, 94 g "
     "per MJ of transport fuel for biomethane."},
    {"red_saving", dvtFloat1, "%", "Saving (EU directive)",
     "Note: Greenhouse gas saving against the fossil comparator, in %: (comparator - intensity) / "
     "comparator. Above 100 % the manure credit outweighs the plant's emissions."},
    {"red_threshold", dvtFloat0, "%", "Saving required",
     "Note: Saving the directive requires of a plant starting operation in the commissioning year (Art. "
     "29(10)): electricity 70 % from 2021 and 80 % from 2026; biomethane for transport 65 % from 2021. "
     "0: no requirement for that year, or CHP electricity of a plant below 2 MW rated thermal input "
     "(Art. 29(1)). A case below it gets a warning on the Checks page."},
    {"carbon_tons", dvtFloat1, "t CO2-eq/year", "Tonnes credited",
     "Note: Tonnes CO2-eq per year that earn the carbon price: the net climate balance or the saving "
     "under the directive, as chosen; never negative."},
    {"in_carbon", dvtFloat0, "", "Carbon revenue",
     "Note: Yearly carbon revenue in the first year: tonnes credited times the carbon price (per "
     "certificate divided by its tonnes); 0 for a case the price does not apply to."},
};

void declareClimateOutValues() {
    for (int c = 0; c < 4; ++c) {
        const QString sfx = QLatin1String(kCaseNames[static_cast<size_t>(c)].exploit);
        for (const TClimateOutItem& item : kClimateOutItems)
            declareFamilyValue(grpExploitationOut, QLatin1String(item.stem) + sfx, item.type,
                               QLatin1String(item.unit), QLatin1String(item.caption), u8(item.note));
    }
}

// ---- exploitation outputs ----
void declareExploitationOutValues() {
    for (int c = 0; c < 4; ++c) {
        const TCaseNames& names = kCaseNames[static_cast<size_t>(c)];
        const QString sfx = QLatin1String(names.exploit);
        std::vector<std::pair<QString, QString>> items;
        items.emplace_back(QLatin1String(names.investmentValue), QStringLiteral("Investment"));
        items.emplace_back(QStringLiteral("yearly_average_depreciation") + sfx,
                           QStringLiteral("Average yearly depreciation"));
        if (c < 2) {
            items.emplace_back(QStringLiteral("in_electricity") + sfx,
                               QStringLiteral("Sales of electricity"));
            if (c == 1)
                items.emplace_back(QStringLiteral("in_therm_energy_delivery") + sfx,
                                   QStringLiteral("Selling heat"));
            items.emplace_back(QStringLiteral("in_subsidy_electricity") + sfx,
                               QStringLiteral("Subsidy on electricity"));
            if (c == 1)
                items.emplace_back(QStringLiteral("in_subsidy_heat") + sfx,
                                   QStringLiteral("Subsidy on heat"));
        } else {
            items.emplace_back(QStringLiteral("in_biomethane") + sfx, QStringLiteral("Selling biomethane"));
            items.emplace_back(QStringLiteral("in_subsidy_biomethane") + sfx,
                               QStringLiteral("Subsidy on biomethane"));
        }
        const TStemCaption rest[] = {
            {"in_total", "Total"},
            {"out_cost_of_financing", "Average yearly interest"},
            {"out_biomass_input", "Cost of biomass"},
            {"out_maintenance", "Maintenance"},
            {"out_elec_energy_use", "Use of electricity"},
            {"out_therm_energy_use", "Use of heat"},
            {"out_diesel_use", "Use of diesel"},
            {"out_personnel_cost", "Personnel"},
            {"out_insurance", "Insurance"},
            {"out_digested_biomass_output", "Export of digestate"},
            {"out_costuser_amount", "Extra yearly costs"},
            {"out_total", "Total, with the depreciation"},
            {"yearly_average_cashflow", "Yearly profit"},
            {"simply_payback_time", "Simple payback time (on the yearly cash surplus)"},
        };
        for (const TStemCaption& r : rest)
            items.emplace_back(QLatin1String(r.stem) + sfx, QLatin1String(r.caption));
        for (const auto& [xml, caption] : items) {
            const bool payback = xml.startsWith(QLatin1String("simply_payback_time"));
            const QString stem = xml == QLatin1String(names.investmentValue) ? QStringLiteral("investment")
                                                                             : xml.chopped(sfx.size());
            QString note;
            for (const TNoteOverride& n : kExploitationNotes)
                if (stem == QLatin1String(n.xml)) note = u8(n.note);
            FMX_ASSERT(!note.isEmpty(), QStringLiteral("dmProjectCreateDefs: geen toelichting voor ") + xml);
            declareFamilyValue(grpExploitationOut, xml, payback ? dvtFloat1 : dvtFloat0,
                               payback ? QStringLiteral("year") : QString(), caption, note);
        }
    }
}

void resetIDs() {
#define FMX_VAL(group, name, ...) val##name = 0;
#include "project_values.inc"
#undef FMX_VAL
    for (int32_t* id : {&defApplGlobalData,
                        &defProjectDigester,
                        &defProjInputData,
                        &defAdminVars,
                        &defAdmSubstrateManure,
                        &defAdmSubstrateCosub,
                        &defAdmPconnect,
                        &defAdmComponentsDatabase,
                        &defBiomassIn,
                        &defSubstrateManure,
                        &defSubstrateCosub,
                        &defEnergyIn,
                        &defInstallationIn,
                        &defStorageIn,
                        &defExploitationIn,
                        &defSubsidyIn,
                        &defCashflowIn,
                        &defBiomassOut,
                        &defInstallationOut,
                        &defExploitationOut,
                        &defFinanceOut,
                        &deffinance_chp,
                        &deffinance_chp_heat,
                        &deffinance_biomethane,
                        &deffinance_biomethane_ext_heat,
                        &deffinance_year,
                        &defProjectSubsidy,
                        &defSubsidyGermany,
                        &defSubsidyNetherlands,
                        &defSubsidyFlanders,
                        &defSubsidyWallons,
                        &defSubsidyPoland,
                        &defSubsidyItaly,
                        &defSubsidyEstonia,
                        &defSubApply,
                        &defSubGerApply,
                        &defSubNetApply,
                        &defSubFlaApply,
                        &defSubWalApply,
                        &defSubPolApply,
                        &defSubItaApply,
                        &defSubEstApply,
                        &defSubNetRec,
                        &defSubFlaRec,
                        &ldefAdmSubstrateManureList,
                        &ldefAdmSubstrateCosubList,
                        &ldefAdmPconnectList,
                        &ldefSubstrateManureList,
                        &ldefSubstrateCosubList,
                        &ldefFinanceYearList,
                        &ldefSubNetList,
                        &ldefSubFlaList})
        *id = 0;
    for (std::vector<int32_t>& g : gGroups)
        g.clear();
}

} // namespace

const std::vector<int32_t>& schemaGroup(TSchemaGroup group) {
    return gGroups.at(static_cast<size_t>(group));
}

void dmProjectCreateDefs() {
    FMX_ASSERT(dmData != nullptr, QStringLiteral("dmProjectCreateDefs: dmData bestaat niet"));
    resetIDs();
    if (tdek_CalcError == -1)
        regException(tdek_CalcError, QStringLiteral("tdek_CalcError"), QStringLiteral("Calculation error"));
    // The framework's long name value is shown as "Name" in this program.
    if (valNaamLang > 0) dmData->FindValueDefWithID(valNaamLang)->setDisplayName(QStringLiteral("Name"));
    dmProjectCreateDefsPart1();
    dmProjectCreateDefsPart2();
    dmProjectCreateDefsPart3();
}

void dmProjectCreateDefsPart1() {
    declareObj<TApplGlobalData>(defApplGlobalData, "Global data", "TApplGlobalData", "GlobaleData");
    gDefGlobaleDataID = defApplGlobalData;
    declareGroup(grpProject);

    // Subsidy rules.
    declareGroup(grpSubGer);
    declareGroup(grpApply);
    declareObj<TSubsidyApply>(defSubApply, "Conditions of the country's subsidy", "TSubsidyApply",
                              "SubApply");
    const char* const applyCaption = "Subsidy conditions";
    declareObj<TSubsidyApply>(defSubGerApply, applyCaption, "TSubsidyApply", "SubGerApply");
    declareObj<TSubsidyGermany>(defSubsidyGermany, "Subsidy Germany", "TSubsidyGermany", "SubsidyGermany");
    declareGroup(grpSubNet);
    declareGroup(grpSubNetRec);
    declareObj<TSubsidyNetherlandsListRec>(defSubNetRec, "", "TSubsidyNetherlandsListRec", "SubNetRec");
    declareList(ldefSubNetList, "SNLI", "", defSubNetRec, "SubNetList");
    declareObj<TSubsidyApply>(defSubNetApply, applyCaption, "TSubsidyApply", "SubNetApply");
    declareObj<TSubsidyNetherlands>(defSubsidyNetherlands, "Subsidy Netherlands", "TSubsidyNetherlands",
                                    "SubsidyNetherlands");
    declareGroup(grpSubFla);
    declareGroup(grpSubFlaRec);
    declareObj<TSubsidyFlandersListRec>(defSubFlaRec, "", "TSubsidyFlandersListRec", "SubFlaRec");
    declareList(ldefSubFlaList, "SFLI", "", defSubFlaRec, "SubFlaList");
    declareObj<TSubsidyApply>(defSubFlaApply, applyCaption, "TSubsidyApply", "SubFlaApply");
    declareObj<TSubsidyFlanders>(defSubsidyFlanders, "Subsidy Flanders", "TSubsidyFlanders",
                                 "SubsidyFlanders");
    declareGroup(grpSubWal);
    declareObj<TSubsidyApply>(defSubWalApply, applyCaption, "TSubsidyApply", "SubWalApply");
    declareObj<TSubsidyWallons>(defSubsidyWallons, "Subsidy Wallonia", "TSubsidyWallons", "SubsidyWallons");
    declareGroup(grpSubPol);
    declareObj<TSubsidyApply>(defSubPolApply, applyCaption, "TSubsidyApply", "SubPolApply");
    declareObj<TSubsidyPoland>(defSubsidyPoland, "Subsidy Poland", "TSubsidyPoland", "SubsidyPoland");
    declareGroup(grpSubIta);
    declareObj<TSubsidyApply>(defSubItaApply, applyCaption, "TSubsidyApply", "SubItaApply");
    declareObj<TSubsidyItaly>(defSubsidyItaly, "Subsidy Italy", "TSubsidyItaly", "SubsidyItaly");
    declareGroup(grpSubEst);
    declareGroup(grpSubDated);
    for (int32_t id : {valSubValidFrom, valSubValidTo, valSubSourceRetrieved})
        dmData->FindValueDefWithID(id)->setValueClass(
            [](TDataValueDef*) -> std::unique_ptr<TAbstractDataValue> {
                return std::make_unique<TIsoDateValue>();
            });
    // The notes on a country's rules are a paragraph, not a field.
    dmData->FindValueDefWithID(valSubNotes)->setDBFieldSize(2000);
    declareGroup(grpSubRules);
    declareObj<TSubsidyApply>(defSubEstApply, applyCaption, "TSubsidyApply", "SubEstApply");
    declareObj<TSubsidyEstonia>(defSubsidyEstonia, "Subsidy Estonia", "TSubsidyEstonia", "SubsidyEstonia");
    declareObj<TProjectSubsidy>(defProjectSubsidy, "ProjectSubsidy", "TProjectSubsidy", "ProjectSubsidy");

    // Reference data: the two substrate databases, administration variables, electric
    // connections and components.
    declareGroup(grpSubRec);
    declareGroup(grpSubManType);
    declareGroup(grpSubCosubType);
    declareObj<TAdmSubstrateManure>(defAdmSubstrateManure, "Manure Substrate", "TAdmSubstrateManure",
                                    "AdmSubstrateManure")
        ->addUniqueIndex({valAdmName});
    declareList(ldefAdmSubstrateManureList, "ASML", "Manure Substrate database", defAdmSubstrateManure,
                "AdmSubstrateManureList");
    declareObj<TAdmSubstrateCosub>(defAdmSubstrateCosub, "Cosub Substrate", "TAdmSubstrateCosub",
                                   "AdmSubstrateCosub")
        ->addUniqueIndex({valAdmName});
    declareList(ldefAdmSubstrateCosubList, "ASCL", "Cosub Substrate database", defAdmSubstrateCosub,
                "AdmSubstrateCosubList");
    declareGroup(grpAdminVars);
    declareGroup(grpPconnect);
    declareObj<TAdmPconnect>(defAdmPconnect, "Connection size", "TAdmPconnect", "AdmPconnect");
    declareList(ldefAdmPconnectList, "PCLI", "Elec Database", defAdmPconnect, "AdmPconnectList");
    declareComponentValues();
    declareObj<TAdmComponentsDatabase>(defAdmComponentsDatabase, "", "TAdmComponentsDatabase",
                                       "AdmComponentsDatabase");
    declareObj<TProjInputData>(defProjInputData, "ProjInputData", "TProjInputData", "ProjInputData");
    declareObj<TAdminVars>(defAdminVars, "Administration variables", "TAdminVars", "AdminVars");
}

void dmProjectCreateDefsPart2() {
    declareGroup(grpSubMan);
    declareGroup(grpSubCosub);
    declareObj<TSubstrateManure>(defSubstrateManure, "Manure substrate", "TSubstrateManure",
                                 "SubstrateManure");
    declareList(ldefSubstrateManureList, "SMLI", "Manure substrates", defSubstrateManure,
                "SubstrateManureList");
    declareObj<TSubstrateCosub>(defSubstrateCosub, "Cosub substrate", "TSubstrateCosub", "SubstrateCosub");
    declareList(ldefSubstrateCosubList, "SCLI", "Cosub substrates", defSubstrateCosub, "SubstrateCosubList");
    declareGroup(grpBiomassIn);
    declareObj<TBiomassIn>(defBiomassIn, "BiomassIn", "TBiomassIn", "BiomassIn");
    declareGroup(grpEnergyIn);
    declareObj<TEnergyIn>(defEnergyIn, "EnergyIn", "TEnergyIn", "EnergyIn");
    declareGroup(grpInstallationIn);
    declareObj<TInstallationIn>(defInstallationIn, "InstallationIn", "TInstallationIn", "InstallationIn");
    declareStorageValues();
    declareObj<TStorageIn>(defStorageIn, "StorageIn", "TStorageIn", "StorageIn");
    declareGroup(grpExploitationIn);
    declareObj<TExploitationIn>(defExploitationIn, "ExploitationIn", "TExploitationIn", "ExploitationIn");
    declareGroup(grpSubsidyIn);
    declareGroup(grpSubsidyInUser);
    declareObj<TSubsidyIn>(defSubsidyIn, "SubsidyIn", "TSubsidyIn", "SubsidyIn");
    declareGroup(grpCashflowIn);
    declareObj<TFinanceIn>(defCashflowIn, "FinanceIn", "TFinanceIn", "CashflowIn");
    declareGroup(grpBiomassOut);
    declareObj<TBiomassOut>(defBiomassOut, "BiomassOut", "TBiomassOut", "BiomassOut");
    declareInstallationOutValues();
    declareObj<TInstallationOut>(defInstallationOut, "InstallationOut", "TInstallationOut",
                                 "InstallationOut");
}

void dmProjectCreateDefsPart3() {
    declareExploitationOutValues();
    declareClimateOutValues();
    declareObj<TExploitationOut>(defExploitationOut, "ExploitationOut", "TExploitationOut",
                                 "ExploitationOut");
    declareGroup(grpFinSingle);
    declareGroup(grpFinYear);
    declareObj<TFinanceYear>(deffinance_year, "Finance Year", "TFinanceYear", "finance_year");
    declareList(ldefFinanceYearList, "FYLI", "Finance overview", deffinance_year, "FinanceYearList");
    declareObj<TFinanceOutSingle>(deffinance_chp, "Finance CHP", "TFinanceOutSingle", kCaseNames[0].finance);
    declareObj<TFinanceOutSingle>(deffinance_chp_heat, "Finance CHP + heat", "TFinanceOutSingle",
                                  kCaseNames[1].finance);
    declareObj<TFinanceOutSingle>(deffinance_biomethane, "Finance Biomethane", "TFinanceOutSingle",
                                  kCaseNames[2].finance);
    declareObj<TFinanceOutSingle>(deffinance_biomethane_ext_heat, "Finance Biomethane ext. heat",
                                  "TFinanceOutSingle", kCaseNames[3].finance);
    declareGroup(grpFinanceOut);
    declareObj<TFinanceOut>(defFinanceOut, "FinanceOut", "TFinanceOut", "FinanceOut");
    declareObj<TProject>(defProjectDigester, "ProjectDigester", "TProject", "ProjectDigester");
}

} // namespace fmx
