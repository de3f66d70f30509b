#include "climate.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace fmx {

namespace {

bool has(const std::string& lower, const char* word) {
    return lower.find(word) != std::string::npos;
}

// MCF in % for the six cool, boreal and warm temperate zones, in the order of TClimateZone.
using TZoneRow = std::array<double, 6>;
constexpr TZoneRow kMcfLiquid6Months{21, 26, 14, 14, 37, 41};
constexpr TZoneRow kMcfLagoon{60, 67, 50, 49, 73, 76};
constexpr TZoneRow kMcfSolid{2, 2, 2, 2, 4, 4};
constexpr TZoneRow kMcfDailySpread{0.1, 0.1, 0.1, 0.1, 0.5, 0.5};
// A natural crust lowers the liquid store's MCF by 40 %.
constexpr double kCrustFactor = 0.6;

constexpr double kMJPerMWh = 3600;
constexpr double kMJPerKWh = 3.6;

} // namespace

double ipccB0(TManureAnimal animal, TIpccRegion region) {
    const size_t r = static_cast<size_t>(region);
    switch (animal) {
    case TManureAnimal::DairyCattle:
        return 0.24;
    case TManureAnimal::OtherCattle:
        return std::array<double, 3>{0.18, 0.17, 0.19}[r];
    case TManureAnimal::Swine:
        return std::array<double, 3>{0.45, 0.45, 0.48}[r];
    case TManureAnimal::Layers:
        return 0.39;
    case TManureAnimal::Broilers:
        return 0.36;
    case TManureAnimal::Unknown:
        break;
    }
    return 0;
}

double ipccMcfPercent(TManureStore store, TClimateZone zone, TManureAnimal animal) {
    if (animal == TManureAnimal::Layers || animal == TManureAnimal::Broilers) return 1.5;
    const size_t z = static_cast<size_t>(zone);
    switch (store) {
    case TManureStore::LiquidTank:
        return kMcfLiquid6Months[z];
    case TManureStore::LiquidTankCrust:
        return kMcfLiquid6Months[z] * kCrustFactor;
    case TManureStore::Lagoon:
        return kMcfLagoon[z];
    case TManureStore::SolidHeap:
        return kMcfSolid[z];
    case TManureStore::DailySpread:
        break;
    }
    return kMcfDailySpread[z];
}

double ipccOpenStorePct(TClimateZone zone) {
    switch (zone) {
    case TClimateZone::BorealMoist:
    case TClimateZone::BorealDry:
        return 3.55 - 1.00;
    case TClimateZone::WarmTemperateMoist:
    case TClimateZone::WarmTemperateDry:
        return 4.59 - 1.00;
    case TClimateZone::CoolTemperateMoist:
    case TClimateZone::CoolTemperateDry:
        break;
    }
    return 4.38 - 1.00;
}

TManureAnimal manureAnimalOf(const std::string& name) {
    std::string s = name;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (has(s, "laying") || has(s, "layer")) return TManureAnimal::Layers;
    if (has(s, "broiler") || has(s, "poultry")) return TManureAnimal::Broilers;
    if (has(s, "pig") || has(s, "swine") || has(s, "sow")) return TManureAnimal::Swine;
    if (has(s, "dairy")) return TManureAnimal::DairyCattle;
    if (has(s, "cattle") || has(s, "beef") || has(s, "calf") || has(s, "calves"))
        return TManureAnimal::OtherCattle;
    return TManureAnimal::Unknown;
}

TClimateFactors climateFactorsOf(const std::string& country) {
    TClimateFactors f;
    // IPCC regions of the B0 table; the zone most of the country's farmland lies in (cool temperate:
    // mean annual temperature 0-10 C, warm temperate 10-20 C).
    struct TCountry {
        const char* code;
        TIpccRegion region;
        TClimateZone zone;
    };
    static const TCountry kCountries[] = {
        {"IT", TIpccRegion::WesternEurope, TClimateZone::WarmTemperateMoist},
        {"PL", TIpccRegion::EasternEurope, TClimateZone::CoolTemperateMoist},
        {"EE", TIpccRegion::EasternEurope, TClimateZone::CoolTemperateMoist},
        {"US", TIpccRegion::NorthAmerica, TClimateZone::WarmTemperateMoist},
    };
    for (const TCountry& c : kCountries)
        if (country == c.code) {
            f.region = c.region;
            f.zone = c.zone;
        }
    f.openStorePct = ipccOpenStorePct(f.zone);
    return f;
}

double baselineMethaneKg(const TClimateSubstrate& s, const TClimateFactors& f) {
    if (!s.manure) return 0;
    const TManureAnimal animal = manureAnimalOf(s.name);
    const double vsKg = s.tons * s.odmPct / 100 * 1000;
    const TManureStore store = s.solid ? f.solidStore : f.liquidStore;
    return vsKg * ipccB0(animal, f.region) * f.ch4Density * ipccMcfPercent(store, f.zone, animal) / 100;
}

double redThresholdElectricity(int year) {
    if (year >= 2026) return 80;
    if (year >= 2021) return 70;
    return 0;
}

double redThresholdTransport(int year) {
    if (year >= 2021) return 65;
    if (year >= 2016) return 60; // from 6 October 2015; a plant of 2015 is counted as before
    if (year > 0) return 50;
    return 0;
}

double redElectricityIntensity(double fuelIntensity, double etaEl, double etaHeat) {
    const double denominator = etaEl + kRedCarnotHeat * etaHeat;
    return denominator > 0 ? fuelIntensity / denominator : 0;
}

TClimateBalance climateBalance(const TClimateInputs& in, const TClimateFactors& f) {
    TClimateBalance out{};
    double baselineKg = 0, cropsKg = 0, manureMethaneNm3 = 0, allMethaneNm3 = 0;
    for (const TClimateSubstrate& s : in.substrates) {
        baselineKg += baselineMethaneKg(s, f);
        if (s.crop) cropsKg += s.tons * s.dmPct / 100 * f.cropKgPerTonDM;
        allMethaneNm3 += s.methaneNm3;
        if (s.manure) manureMethaneNm3 += s.methaneNm3;
    }
    const double manureShare = allMethaneNm3 > 0 ? manureMethaneNm3 / allMethaneNm3 : 0;
    const double upgradingSlip = in.upgradingLossPct * f.upgradingSlipShare;
    // t CO2-eq of kg CH4 (balance) and g CO2-eq of kg CH4 (directive).
    const auto tOfCH4 = [&](double kg) { return kg * f.gwpCH4 / 1000; };
    const auto gRedOfCH4 = [](double kg) { return kg * kRedGwpCH4 * 1000; };
    const auto kgOfMJ = [&](double mj) {
        return in.lhvMethane > 0 ? mj / in.lhvMethane * in.methaneDensity : 0;
    };

    for (size_t c = 0; c < out.size(); ++c) {
        const TClimateCaseFlows& x = in.cases[c];
        TClimateCase& r = out[c];
        r.calculated = x.calculated;
        if (!x.calculated) continue;
        const double methaneKg = x.methaneNm3 * in.methaneDensity;
        const double leakKg = methaneKg * f.leakagePct / 100;
        const double storeKg = f.digestateGasTight ? 0 : methaneKg * f.openStorePct / 100;
        const double engineSlipKg = kgOfMJ(x.engineFuelMJ) * f.engineSlipPct / 100;
        const double upgradingSlipKg = kgOfMJ(x.upgradingFeedMJ) * upgradingSlip / 100;
        const double netElec = x.elecProduced - x.elecUsed;

        r.baseline = tOfCH4(baselineKg);
        r.leakage = -tOfCH4(leakKg);
        r.digestateStore = -tOfCH4(storeKg);
        r.slip = -tOfCH4(engineSlipKg + upgradingSlipKg);
        r.electricity = netElec * f.gridFactor / 1e6;
        r.heat = (x.heatDelivered - x.heatBought) * f.heatFactor / 1e6;
        r.naturalGas = x.biomethaneMJ * f.gasFactor / 1e6;
        r.crops = -cropsKg / 1000;
        r.net = r.baseline + r.leakage + r.digestateStore + r.slip + r.electricity + r.heat + r.naturalGas +
                r.crops;
        r.energyMWh = (std::max(netElec, 0.0) * kMJPerKWh + x.heatDelivered + x.biomethaneMJ) / kMJPerMWh;
        r.netPerMWh = r.energyMWh > 0 ? r.net * 1000 / r.energyMWh : 0;

        // The directive: one value for the whole gas of the plant (co-digestion), per MJ of gas.
        TRedResult& red = r.red;
        const bool biomethane = x.biomethaneMJ > 0;
        const double gasMJ = biomethane ? x.biomethaneMJ : x.engineFuelMJ;
        if (gasMJ <= 0 || (!biomethane && netElec <= 0)) continue;
        red.applies = true;
        red.eec = cropsKg * 1000 / gasMJ;
        red.manureCredit = -kRedManureCredit * manureShare;
        // Processing: leakage, the digestate store, upgrading slip, grid electricity (biomethane
        // cases; the engine covers its plant's own use), bought heat.
        double epGrams = gRedOfCH4(leakKg + storeKg + upgradingSlipKg) + x.heatBought * f.heatFactor;
        if (biomethane) epGrams += x.elecUsed * f.gridFactor;
        red.ep = epGrams / gasMJ;
        red.eu = gRedOfCH4(engineSlipKg) / gasMJ;
        const double gasIntensity = red.eec + red.manureCredit + red.ep + red.eu;
        if (biomethane) {
            red.intensity = gasIntensity;
            red.comparator = kRedComparatorTransport;
            red.thresholdPct = redThresholdTransport(in.commissioningYear);
        } else {
            const double etaEl = netElec * kMJPerKWh / gasMJ;
            const double etaHeat = x.heatDelivered / gasMJ;
            red.intensity = redElectricityIntensity(gasIntensity, etaEl, etaHeat);
            red.comparator = kRedComparatorElectricity;
            red.thresholdPct =
                x.chpFuelInputKW >= kRedMinRatedInputKW ? redThresholdElectricity(in.commissioningYear) : 0;
        }
        red.savingPct = (red.comparator - red.intensity) / red.comparator * 100;
        red.meets = red.savingPct >= red.thresholdPct;
    }
    return out;
}

double creditedTons(const TClimateCase& c, const TClimateCaseFlows& flows, TCarbonBasis basis) {
    if (!c.calculated) return 0;
    if (basis == TCarbonBasis::NetBalance) return std::max(c.net, 0.0);
    if (!c.red.applies) return 0;
    const double energyMJ = flows.biomethaneMJ > 0
                                ? flows.biomethaneMJ
                                : std::max(flows.elecProduced - flows.elecUsed, 0.0) * kMJPerKWh;
    return std::max(c.red.comparator - c.red.intensity, 0.0) * energyMJ / 1e6;
}

std::vector<double> carbonRevenue(const TCarbonPrice& p, int caseIndex, double tons, int n) {
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)), 0.0);
    if (caseIndex < 0 || caseIndex >= static_cast<int>(p.cases.size()) ||
        !p.cases[static_cast<size_t>(caseIndex)] || p.tonsPerUnit <= 0)
        return out;
    double price = p.price;
    for (int y = 1; y <= n && y <= p.years; ++y) {
        if (y > 1) price *= 1 + p.escalationPct / 100;
        out[static_cast<size_t>(y - 1)] = tons / p.tonsPerUnit * price;
    }
    return out;
}

} // namespace fmx
