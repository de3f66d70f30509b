// Climate balance: each term against a case worked by hand, the directive's carbon intensity of a
// manure-only and a 70/30 manure-maize biomethane plant, the thresholds by commissioning year and
// the carbon revenue.
#include "climate.h"

#include "bgx_records.h"

#include <gtest/gtest.h>

namespace fmxtest {
namespace {

using namespace fmx;

TClimateSubstrate manure(const char* name, double tons, double odmPct, bool solid = false) {
    TClimateSubstrate s;
    s.name = name;
    s.manure = true;
    s.solid = solid;
    s.tons = tons;
    s.odmPct = odmPct;
    return s;
}

// Baseline methane, IPCC 2019 Refinement Vol. 4 Ch. 10 Eq. 10.23: VS x B0 x 0.67 x MCF, with B0 of
// Table 10.16A and MCF of Table 10.17 (6-month liquid store, crust x 0.6, solid storage, poultry
// 1.5 %).
TEST(ClimateBaseline, MethaneOfEachManureWorkedByHand) {
    struct Row {
        const char* what;
        TClimateSubstrate s;
        const char* country;
        TManureStore liquid;
        double kgCH4;
    };
    const Row rows[] = {
        // 10,000 t dairy slurry, 8 % DM, 80 % organic: ODM 6.4 % -> 640,000 kg VS; B0 0.24,
        // cool temperate moist 21 %: 640,000 x 0.24 x 0.67 x 0.21 = 21,611.52 kg.
        {"dairy slurry DE", manure("Cattle slurry (dairy)", 10000, 6.4), "DE", TManureStore::LiquidTank,
         21611.52},
        // The same under a natural crust: x 0.6.
        {"crust", manure("Cattle slurry (dairy)", 10000, 6.4), "DE", TManureStore::LiquidTankCrust,
         12966.912},
        // Italy, warm temperate moist: MCF 37 %: 102,912 x 0.37.
        {"dairy slurry IT", manure("Cattle slurry (dairy)", 10000, 6.4), "IT", TManureStore::LiquidTank,
         38077.44},
        // 5,000 t pig slurry, ODM 4.8 %: 240,000 kg VS x 0.45 x 0.67 x 0.21.
        {"pig slurry", manure("Pig slurry (fattening pigs)", 5000, 4.8), "NL", TManureStore::LiquidTank,
         15195.6},
        // 1,000 t solid cattle manure, ODM 20 %: 200,000 x 0.18 (other cattle) x 0.67 x 0.02.
        {"solid cattle", manure("Solid cattle manure", 1000, 20, true), "DE", TManureStore::LiquidTank,
         482.4},
        // 500 t laying-hen manure, ODM 30 %: 150,000 x 0.39 x 0.67 x 0.015.
        {"layers", manure("Poultry manure (laying hens)", 500, 30, true), "DE", TManureStore::LiquidTank,
         587.925},
        // Estonia: Eastern Europe B0 0.17 for other cattle, cool temperate moist 21 %:
        // 72,000 x 0.17 x 0.67 x 0.21.
        {"beef slurry EE", manure("Cattle slurry (beef)", 1000, 7.2), "EE", TManureStore::LiquidTank,
         1722.168},
        // No IPCC category known for horses here: nothing is counted.
        {"horse", manure("Horse manure", 1000, 22.5, true), "DE", TManureStore::LiquidTank, 0},
    };
    for (const Row& r : rows) {
        TClimateFactors f = climateFactorsOf(r.country);
        f.liquidStore = r.liquid;
        EXPECT_NEAR(baselineMethaneKg(r.s, f), r.kgCH4, 1e-6) << r.what;
    }
    TClimateSubstrate maize;
    maize.name = "Maize silage";
    maize.tons = 1000;
    maize.odmPct = 31.7;
    EXPECT_EQ(baselineMethaneKg(maize, climateFactorsOf("DE")), 0) << "a co-substrate has no baseline";
}

// A CHP case with heat delivery in Germany, every term by hand (GWP of methane 27, AR6).
TEST(ClimateBalance, TermsOfACHPCaseWorkedByHand) {
    TClimateInputs in;
    in.substrates.push_back(manure("Cattle slurry (dairy)", 10000, 6.4));
    TClimateSubstrate maize;
    maize.name = "Maize silage";
    maize.crop = true;
    maize.tons = 5000;
    maize.dmPct = 33;
    in.substrates.push_back(maize);
    TClimateCaseFlows& x = in.cases[kCaseCHPHeat];
    x.methaneNm3 = 1'000'000; // 717,000 kg at 0.717 kg/Nm3
    x.engineFuelMJ = 35.8e6;  // the same methane burnt
    x.elecProduced = 4'000'000;
    x.elecUsed = 400'000;
    x.heatDelivered = 10e6;
    for (int c : {kCaseCHP, kCaseBiomethane, kCaseBiomethaneExtHeat})
        in.cases[static_cast<size_t>(c)].calculated = false;
    TClimateFactors f = climateFactorsOf("DE");
    f.gridFactor = 381; // Ember 2023, Germany
    f.engineSlipPct = 2;

    const TClimateCase r = climateBalance(in, f)[kCaseCHPHeat];
    ASSERT_TRUE(r.calculated);
    EXPECT_NEAR(r.baseline, 21611.52 * 27 / 1000, 1e-9);       // 583.511 t
    EXPECT_NEAR(r.leakage, -7170 * 27 / 1000.0, 1e-9);         // 1 % of 717,000 kg
    EXPECT_NEAR(r.digestateStore, -24234.6 * 27 / 1000, 1e-9); // open store, 3.38 %
    EXPECT_NEAR(r.slip, -14340 * 27 / 1000.0, 1e-9);           // 2 % of the engine's 717,000 kg
    EXPECT_NEAR(r.electricity, 3'600'000 * 381 / 1e6, 1e-9);   // net kWh x 381 g (Ember 2023)
    EXPECT_NEAR(r.heat, 10e6 * 80 / 1e6, 1e-9);                // 80 g per MJ of heat
    EXPECT_NEAR(r.crops, -1650 * 89.4 / 1000, 1e-9);           // 1,650 t DM x 89.4 kg
    EXPECT_EQ(r.naturalGas, 0);
    const double net = 583.51104 - 193.59 - 654.3342 - 387.18 + 1371.6 + 800 - 147.51;
    EXPECT_NEAR(r.net, net, 1e-6);
    EXPECT_NEAR(r.energyMWh, 3600 + 10e6 / 3600, 1e-9);
    EXPECT_NEAR(r.netPerMWh, net * 1000 / (3600 + 10e6 / 3600), 1e-6);
    EXPECT_FALSE(climateBalance(in, f)[kCaseCHP].calculated);

    f.digestateGasTight = true;
    EXPECT_EQ(climateBalance(in, f)[kCaseCHPHeat].digestateStore, 0);
}

// The biomethane case of a plant, upgrading slip 1 % of the methane fed, the digestate store
// gas-tight, 1 % digester leakage, electricity from the German grid (381 g/kWh).
TClimateInputs biomethanePlant(double manureMethane, double cropMethane, double cropTons) {
    TClimateInputs in;
    TClimateSubstrate slurry = manure("Cattle slurry (dairy)", 7000, 6.4);
    slurry.methaneNm3 = manureMethane;
    in.substrates.push_back(slurry);
    if (cropTons > 0) {
        TClimateSubstrate maize;
        maize.name = "Maize silage";
        maize.crop = true;
        maize.tons = cropTons;
        maize.dmPct = 33;
        maize.methaneNm3 = cropMethane;
        in.substrates.push_back(maize);
    }
    const double methane = manureMethane + cropMethane;
    TClimateCaseFlows& x = in.cases[kCaseBiomethane];
    x.methaneNm3 = methane;
    x.upgradingFeedMJ = methane * 35.8;
    x.biomethaneMJ = methane * 35.8 * 0.99;
    x.elecUsed = methane; // 1 kWh per Nm3 of methane
    in.upgradingLossPct = 1;
    in.commissioningYear = 2026;
    return in;
}

// Directive (EU) 2018/2001 Annex VI: E = eec + el + ep + etd + eu - esca..., manure credit 45 g per MJ
// of gas from manure, GWP of methane 25, comparator for transport fuel 94 g/MJ, Art. 29(10)(c) 65 %.
TEST(ClimateRed, ManureOnlyBiomethaneWorkedByHand) {
    TClimateFactors f = climateFactorsOf("DE");
    f.gridFactor = 381;
    f.digestateGasTight = true;
    const TClimateInputs in = biomethanePlant(1'000'000, 0, 0);
    const TRedResult r = climateBalance(in, f)[kCaseBiomethane].red;
    ASSERT_TRUE(r.applies);
    // Leakage 7,170 kg + slip 7,170 kg of CH4 x 25 = 358.5 t; grid 1,000,000 kWh x 381 g = 381 t;
    // 739.5 t over 35,442,000 MJ = 20.8651 g/MJ; less 45: -24.1349 g/MJ.
    EXPECT_NEAR(r.eec, 0, 1e-12);
    EXPECT_NEAR(r.ep, 739.5e6 / 35.442e6, 1e-9);
    EXPECT_NEAR(r.manureCredit, -45, 1e-12);
    EXPECT_NEAR(r.intensity, 739.5e6 / 35.442e6 - 45, 1e-9);
    EXPECT_EQ(r.comparator, 94);
    EXPECT_NEAR(r.savingPct, (94 - (739.5e6 / 35.442e6 - 45)) / 94 * 100, 1e-9); // 125.7 %
    EXPECT_EQ(r.thresholdPct, 65);
    EXPECT_TRUE(r.meets);
}

TEST(ClimateRed, ManureMaize70To30BiomethaneWorkedByHand) {
    TClimateFactors f = climateFactorsOf("DE");
    f.gridFactor = 381;
    f.digestateGasTight = true;
    // 7,000 t slurry give 100,000 Nm3 CH4, 3,000 t maize (33 % DM) 300,000 Nm3: manure share 25 %.
    const TClimateInputs in = biomethanePlant(100'000, 300'000, 3000);
    const TRedResult r = climateBalance(in, f)[kCaseBiomethane].red;
    const double mj = 400'000 * 35.8 * 0.99; // 14,176,800 MJ
    // eec: 990 t DM x 89.4 kg = 88,506 kg -> 6.2430 g/MJ.
    EXPECT_NEAR(r.eec, 88.506e6 / mj, 1e-9);
    // ep: (2,868 + 2,868) kg CH4 x 25 = 143.4 t, grid 400,000 kWh x 381 g = 152.4 t -> 20.8651 g/MJ.
    EXPECT_NEAR(r.ep, 295.8e6 / mj, 1e-9);
    EXPECT_NEAR(r.manureCredit, -11.25, 1e-12);
    const double e = 88.506e6 / mj + 295.8e6 / mj - 11.25; // 15.858 g/MJ
    EXPECT_NEAR(r.intensity, e, 1e-9);
    EXPECT_NEAR(r.savingPct, (94 - e) / 94 * 100, 1e-9); // 83.1 %
    EXPECT_TRUE(r.meets);

    // The same plant with ten times the crop emissions fails the 65 % threshold.
    f.cropKgPerTonDM *= 10;
    const TRedResult worse = climateBalance(in, f)[kCaseBiomethane].red;
    EXPECT_LT(worse.savingPct, 65);
    EXPECT_FALSE(worse.meets);
}

// Electricity from CHP: E / (eta_el + C_h eta_h), C_h = 0.3546 below 150 C (Annex VI point 1(d)),
// comparator 183 g/MJ.
TEST(ClimateRed, ElectricityIntensityAndThresholds) {
    EXPECT_NEAR(redElectricityIntensity(20, 0.4, 0), 50, 1e-12);
    EXPECT_NEAR(redElectricityIntensity(20, 0.4, 0.3), 20 / (0.4 + 0.3546 * 0.3), 1e-12);
    EXPECT_EQ(redElectricityIntensity(20, 0, 0), 0);

    // Art. 29(10): electricity 70 % from 2021, 80 % from 2026; transport 50 / 60 / 65 %.
    const struct {
        int year;
        double el, transport;
    } rows[] = {{2012, 0, 50}, {2016, 0, 60}, {2020, 0, 60}, {2021, 70, 65}, {2025, 70, 65}, {2026, 80, 65}};
    for (const auto& r : rows) {
        EXPECT_EQ(redThresholdElectricity(r.year), r.el) << r.year;
        EXPECT_EQ(redThresholdTransport(r.year), r.transport) << r.year;
    }

    // A CHP case of manure only: 1 % leakage of 717,000 kg, open store 3.38 %, no slip; 3,600,000 kWh
    // net of 35.8e6 MJ (eta_el 0.362), no heat: E = (7,170 + 24,234.6) x 25,000 g / 35.8e6 MJ - 45.
    TClimateInputs in;
    TClimateSubstrate slurry = manure("Cattle slurry (dairy)", 10000, 6.4);
    slurry.methaneNm3 = 1'000'000;
    in.substrates.push_back(slurry);
    TClimateCaseFlows& x = in.cases[kCaseCHP];
    x.methaneNm3 = 1'000'000;
    x.engineFuelMJ = 35.8e6;
    x.elecProduced = 4'000'000;
    x.elecUsed = 400'000;
    x.chpFuelInputKW = 2000; // Art. 29(1): the criteria apply from 2 MW of rated thermal input
    in.commissioningYear = 2026;
    TClimateFactors f = climateFactorsOf("DE");
    f.gridFactor = 381;
    const TRedResult r = climateBalance(in, f)[kCaseCHP].red;
    const double fuelE = 31404.6 * 25000 / 35.8e6 - 45;
    EXPECT_NEAR(r.intensity, fuelE / (3'600'000 * 3.6 / 35.8e6), 1e-9);
    EXPECT_EQ(r.comparator, 183);
    EXPECT_EQ(r.thresholdPct, 80);
    EXPECT_TRUE(r.meets);
    x.chpFuelInputKW = 1999;
    EXPECT_EQ(climateBalance(in, f)[kCaseCHP].red.thresholdPct, 0) << "a smaller plant is exempt";
}

TEST(ClimateRevenue, PriceYearsEscalationAndCases) {
    TCarbonPrice p;
    p.price = 120;
    p.years = 3;
    p.escalationPct = 2;
    const std::vector<double> revenue = carbonRevenue(p, kCaseCHP, 1000, 5);
    const double expected[] = {120000, 122400, 124848, 0, 0};
    ASSERT_EQ(revenue.size(), 5u);
    for (size_t y = 0; y < 5; ++y)
        EXPECT_NEAR(revenue[y], expected[y], 1e-6) << "year " << y + 1;
    p.cases[kCaseCHP] = false;
    EXPECT_EQ(carbonRevenue(p, kCaseCHP, 1000, 3), (std::vector<double>{0, 0, 0}));
    // Priced per certificate of 47 kg (a Dutch HBE): 47 t are 1,000 certificates.
    TCarbonPrice hbe;
    hbe.price = 15;
    hbe.tonsPerUnit = 0.047;
    hbe.years = 1;
    EXPECT_NEAR(carbonRevenue(hbe, kCaseBiomethane, 47, 1)[0], 15000, 1e-9);
    EXPECT_EQ(carbonRevenue(TCarbonPrice{}, kCaseCHP, 1000, 2), (std::vector<double>{0, 0}))
        << "no price, no revenue";

    // A quota on the directive's saving: (94 - E) g/MJ x MJ; E = -100 g/MJ gives 0.6984 t per MWh.
    TClimateCase c;
    c.calculated = true;
    c.net = -5;
    c.red.applies = true;
    c.red.comparator = 94;
    c.red.intensity = -100;
    TClimateCaseFlows flows;
    flows.biomethaneMJ = 3600;
    EXPECT_NEAR(creditedTons(c, flows, TCarbonBasis::RedSaving), 0.6984, 1e-12); // 1 MWh
    EXPECT_EQ(creditedTons(c, flows, TCarbonBasis::NetBalance), 0) << "a net emission earns nothing";
}

} // namespace
} // namespace fmxtest
