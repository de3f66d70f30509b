#include "climate_project.h"

#include "project.h"
#include "project_schema.h"
#include "project_warnings.h"

#include "datalist.h"
#include "datavalue.h"

#include <algorithm>
#include <iterator>

namespace fmx {

namespace {

TDataObj* objOf(TProject& project, int32_t def) {
    return project.getSubObjWithDefID(def);
}

double floatOf(TDataObj* obj, int32_t valID, double fallback = 0) {
    TAbstractDataValue* v = obj ? obj->getValueWithID(valID) : nullptr;
    return v ? v->getAsFloat() : fallback;
}

int intOf(TDataObj* obj, int32_t valID, int fallback = 0) {
    TAbstractDataValue* v = obj ? obj->getValueWithID(valID) : nullptr;
    return v ? v->getAsInteger() : fallback;
}

const TManureStore kStores[] = {TManureStore::LiquidTank, TManureStore::LiquidTankCrust, TManureStore::Lagoon,
                                TManureStore::DailySpread};
const TClimateZone kZones[] = {TClimateZone::CoolTemperateMoist, TClimateZone::CoolTemperateDry,
                               TClimateZone::BorealMoist,        TClimateZone::BorealDry,
                               TClimateZone::WarmTemperateMoist, TClimateZone::WarmTemperateDry};

QString exploitName(const char* stem, int c) {
    return QLatin1String(stem) + QLatin1String(kCaseNames[static_cast<size_t>(c)].exploit);
}

} // namespace

std::string climateCountryOf(TProject& project) {
    const QString name = project.getValueWithID(valTemplate)->getAsString().trimmed();
    static const char* const kCodes[] = {"DE", "NL", "BE", "FR", "IT", "PL", "UK", "US"};
    for (const char* code : kCodes)
        if (name.startsWith(QLatin1String(code) + QLatin1Char(' '))) return code;
    if (name.startsWith(QLatin1String("ET "))) return "EE";
    switch (intOf(objOf(project, defExploitationIn), valfinancial_aspects_country)) {
    case kCountryGermany:
        return "DE";
    case kCountryNetherlands:
        return "NL";
    case kCountryFlanders:
    case kCountryWallonia:
        return "BE";
    case kCountryPoland:
        return "PL";
    case kCountryItaly:
        return "IT";
    case kCountryEstonia:
        return "EE";
    default:
        return {};
    }
}

TClimateFactors climateFactorsOfProject(TProject& project) {
    TClimateFactors f = climateFactorsOf(climateCountryOf(project));
    TDataObj* in = objOf(project, defExploitationIn);
    TDataObj* admin = objOf(project, defAdminVars);
    const int zone = intOf(in, valclimate_zone, 1);
    f.zone = kZones[std::clamp(zone, 1, 6) - 1];
    const int store = intOf(in, valclimate_manure_store, 1);
    f.liquidStore = kStores[std::clamp(store, 1, 4) - 1];
    f.solidStore = TManureStore::SolidHeap;
    f.digestateGasTight = intOf(in, valclimate_digestate_gastight, kEnumNo) == kEnumYes;
    f.openStorePct = ipccOpenStorePct(f.zone);
    f.gwpCH4 = floatOf(admin, valAdmClimGwpCH4, f.gwpCH4);
    f.gridFactor = floatOf(admin, valAdmClimGridFactor);
    f.gridYear = intOf(admin, valAdmClimGridYear);
    f.heatFactor = floatOf(admin, valAdmClimHeatFactor, f.heatFactor);
    f.gasFactor = floatOf(admin, valAdmClimGasFactor, f.gasFactor);
    f.leakagePct = floatOf(admin, valAdmClimLeakage, f.leakagePct);
    f.engineSlipPct = floatOf(admin, valAdmClimEngineSlip);
    // The share of the upgrading's own loss that reaches the air; the loss itself comes with the run.
    f.upgradingSlipShare = floatOf(admin, valAdmClimUpgradingSlip, 100) / 100;
    f.cropKgPerTonDM = floatOf(admin, valAdmClimCropFactor, f.cropKgPerTonDM);
    return f;
}

TCarbonBasis carbonBasisOfProject(TProject& project) {
    return intOf(objOf(project, defExploitationIn), valcarbon_basis, 1) == 2 ? TCarbonBasis::RedSaving
                                                                             : TCarbonBasis::NetBalance;
}

std::vector<TClimateSubstrate> climateSubstratesOf(const TBGXUserData& userData, const TBGXAdminVars& admin) {
    std::vector<TClimateSubstrate> out;
    for (const TBGXSubstrate_mix& line : userData.substrates_mix) {
        if (line.Name.empty()) break;
        if (!(line.Msub_i > 0)) continue;
        const auto rec = std::find_if(admin.Substrates.begin(), admin.Substrates.end(),
                                      [&](const TBGXSubstrate& s) { return s.Name == line.Name; });
        if (rec == admin.Substrates.end()) continue;
        TClimateSubstrate s;
        s.name = line.Name;
        s.manure = rec->SubType_i == 1 || rec->SubType_i == 2;
        s.solid = rec->SubType_i == 2;
        // The co-substrates grown for the plant carry their yield per ha; by-products carry none.
        s.crop = !s.manure && rec->RELprod_i > 0;
        s.tons = line.Msub_i;
        s.dmPct = rec->DM;
        s.odmPct = rec->ODM;
        s.methaneNm3 = line.Msub_i * rec->ODM / 100 * rec->BiogasProd * rec->CH4 / 100;
        out.push_back(s);
    }
    return out;
}

TClimateInputs climateInputsOf(const TBGXUserData& userData, const TBGXAdminVars& admin,
                               const TBGXCarbonFlowsAll& flows) {
    TClimateInputs in;
    in.substrates = climateSubstratesOf(userData, admin);
    in.upgradingLossPct = (1 - admin.RATeffBiogasUpgr) * 100;
    in.commissioningYear = userData.commissioning_year;
    for (size_t c = 0; c < flows.size(); ++c) {
        const TBGXCarbonFlows& f = flows[c];
        TClimateCaseFlows& x = in.cases[c];
        x.methaneNm3 = f.methane_Nm3;
        x.engineFuelMJ = f.engineFuel_MJ;
        x.upgradingFeedMJ = f.upgradingFeed_MJ;
        x.biomethaneMJ = f.biomethane_MJ;
        x.elecProduced = f.elecProduced_kWh;
        x.elecUsed = f.elecUsed_kWh;
        x.heatDelivered = f.heatSold_MJ;
        x.heatBought = f.heatBought_MJ;
        x.chpFuelInputKW = f.chpFuelInput_kW;
    }
    return in;
}

TBGXCarbonTons carbonTonsHook(const TBGXUserData& userData, const TBGXAdminVars& admin,
                              const TClimateFactors& factors, TCarbonBasis basis, TClimateBalance* keep,
                              TClimateInputs* keepInputs) {
    return [&userData, &admin, factors, basis, keep, keepInputs](const TBGXCarbonFlowsAll& flows) {
        TClimateInputs in = climateInputsOf(userData, admin, flows);
        const TClimateBalance balance = climateBalance(in, factors);
        std::array<double, kCaseCount> tons{};
        for (size_t c = 0; c < tons.size(); ++c)
            tons[c] = creditedTons(balance[c], in.cases[c], basis);
        if (keep) *keep = balance;
        if (keepInputs) *keepInputs = std::move(in);
        return tons;
    };
}

const QStringList& climateInputValues() {
    static const QStringList values{QStringLiteral("climate_zone"),
                                    QStringLiteral("climate_manure_store"),
                                    QStringLiteral("climate_digestate_gastight"),
                                    QStringLiteral("carbon_basis"),
                                    QStringLiteral("AdmClimGwpCH4"),
                                    QStringLiteral("AdmClimGridFactor"),
                                    QStringLiteral("AdmClimGridYear"),
                                    QStringLiteral("AdmClimHeatFactor"),
                                    QStringLiteral("AdmClimGasFactor"),
                                    QStringLiteral("AdmClimLeakage"),
                                    QStringLiteral("AdmClimEngineSlip"),
                                    QStringLiteral("AdmClimUpgradingSlip"),
                                    QStringLiteral("AdmClimCropFactor")};
    return values;
}

const QStringList& climateOutputStems() {
    static const QStringList stems{QStringLiteral("climate_baseline"),    QStringLiteral("climate_leakage"),
                                   QStringLiteral("climate_slip"),        QStringLiteral("climate_digestate"),
                                   QStringLiteral("climate_electricity"), QStringLiteral("climate_heat"),
                                   QStringLiteral("climate_gas"),         QStringLiteral("climate_crops"),
                                   QStringLiteral("climate_net"),         QStringLiteral("climate_per_mwh"),
                                   QStringLiteral("red_intensity"),       QStringLiteral("red_comparator"),
                                   QStringLiteral("red_saving"),          QStringLiteral("red_threshold")};
    return stems;
}

void writeClimateResults(TProject& project, const TClimateBalance& balance) {
    TDataObj* out = objOf(project, defExploitationOut);
    if (!out) return;
    for (int c = 0; c < kCaseCount; ++c) {
        const TClimateCase& r = balance[static_cast<size_t>(c)];
        // In the order of climateOutputStems.
        const double figures[] = {r.baseline,
                                  r.leakage,
                                  r.slip,
                                  r.digestateStore,
                                  r.electricity,
                                  r.heat,
                                  r.naturalGas,
                                  r.crops,
                                  r.net,
                                  r.netPerMWh,
                                  r.red.applies ? r.red.intensity : 0,
                                  r.red.applies ? r.red.comparator : 0,
                                  r.red.applies ? r.red.savingPct : 0,
                                  r.red.applies ? r.red.thresholdPct : 0};
        static_assert(std::size(figures) == 14);
        const QStringList& stems = climateOutputStems();
        for (qsizetype k = 0; k < stems.size(); ++k) {
            const QString xml = stems[k] + QLatin1String(kCaseNames[static_cast<size_t>(c)].exploit);
            if (TAbstractDataValue* v = out->getValueWithXML(xml))
                v->setAsFloatExact(figures[static_cast<size_t>(k)]);
        }
    }
}

TClimateFigures climateFiguresOf(TProject& project, int c) {
    TClimateFigures f;
    TDataObj* out = objOf(project, defExploitationOut);
    if (!out) return f;
    const auto get = [&](const char* stem) {
        TAbstractDataValue* v = out->getValueWithXML(exploitName(stem, c));
        return v ? v->getAsFloat() : 0.0;
    };
    f.baseline = get("climate_baseline");
    f.leakage = get("climate_leakage");
    f.slip = get("climate_slip");
    f.digestate = get("climate_digestate");
    f.electricity = get("climate_electricity");
    f.heat = get("climate_heat");
    f.gas = get("climate_gas");
    f.crops = get("climate_crops");
    f.net = get("climate_net");
    f.perMWh = get("climate_per_mwh");
    f.intensity = get("red_intensity");
    f.comparator = get("red_comparator");
    f.saving = get("red_saving");
    f.threshold = get("red_threshold");
    f.tons = get("carbon_tons");
    f.revenue = get("in_carbon");
    return f;
}

} // namespace fmx
