// Investment subsidies, the subsidy streams of the seven schemes and the first-year revenues.
#include "bgx_case_fields.h"
#include "engine_test_support.h"

#include <cmath>

using namespace fmx;
using fmx::testing::EngineTest;
using fmx::testing::makeRun;
using fmx::testing::runSections;

namespace {

// Runs up to the subsidy streams with the given scheme and an average electric power of pavg_kW
// (when given), so that the scheme rules can be checked on round figures.
BGXRun streamsAt(int scheme, double pavg_kW = -1) {
    gUserData.financial_aspects_country = scheme;
    BGXRun run = makeRun();
    runSections(run, &BGXRun::yearlyCosts);
    if (pavg_kW >= 0) run.Pavg_kW = pavg_kW;
    run.subsidiesAndFinancing();
    return run;
}
} // namespace

TEST_F(EngineTest, WithoutSubsidiesOnlyTheSalesCount) {
    for (int scheme : {kCountryGermany, kCountryItaly, kCountryEstonia, kCountryPoland}) {
        testdata::fillGlobals();
        gUserData.financial_aspects_apply_subsidy = false;
        gUserData.financial_aspects_country = scheme;
        ASSERT_TRUE(dmCalcBGX(gUserData));
        const TBGXUserData& u = gUserData;
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(u.*kSubsidy[c], 0);
        EXPECT_EQ(u.in_subsidy_electricity_chp, 0);
        EXPECT_EQ(u.in_subsidy_electricity_chp_heat, 0);
        EXPECT_EQ(u.in_subsidy_biomethane_biomethane, 0);
        EXPECT_NEAR(u.in_electricity_chp, u.Electric_energy_prod_CHP * 0.10, 1e-6);
        EXPECT_NEAR(u.in_biomethane_biomethane_ext_heat, u.Biometh_prod_Biomethane_ext_heat * 0.45, 1e-6);
        for (const auto& row : u.finance_years_chp)
            EXPECT_EQ(row.pro_rev_subsidy, 0);
    }
}

TEST_F(EngineTest, UnknownSchemeCodeCountsAsNone) {
    gUserData.financial_aspects_country = kCountryNone;
    ASSERT_TRUE(dmCalcBGX(gUserData));
    const TBGXUserData none = gUserData;
    testdata::fillGlobals();
    gUserData.financial_aspects_country = 9;
    ASSERT_TRUE(dmCalcBGX(gUserData));
    EXPECT_EQ(gUserData.in_total_chp, none.in_total_chp);
    EXPECT_EQ(gUserData.finance_npv_chp_heat, none.finance_npv_chp_heat);
    EXPECT_EQ(gUserData.Total_Biomethane, none.Total_Biomethane);
}

TEST_F(EngineTest, GermanBandSharesAndTariff) {
    struct Case {
        double pavg, a, b, c, d;
    };
    const Case cases[] = {
        {100, 1, 0, 0, 0},
        {150, 1, 0, 0, 0}, // not below the limit: a = 150/150
        {600, 0.25, 350.0 / 600, 1 - 0.25 - 350.0 / 600, 0},
        {6000, 150.0 / 6000, 350.0 / 6000, 4500.0 / 6000, 1 - 5000.0 / 6000},
        // Above the upper limit of band D (20,000 kW) the power earns no tariff.
        {25000, 150.0 / 25000, 350.0 / 25000, 4500.0 / 25000, 15000.0 / 25000},
    };
    for (const Case& c : cases) {
        testdata::fillGlobals();
        gUserData.subgerapplymanure = true;
        gUserData.subgerapplychp = true;
        BGXRun run = streamsAt(kCountryGermany, c.pavg);
        const double feeA = 11.67 + 7 + 4, feeB = 9.18 + 7 + 1, feeC = 8.25 + 4, feeD = 7.79;
        const double tariff = (feeA * c.a + feeB * c.b + feeC * c.c + feeD * c.d + 3) / 100;
        EXPECT_NEAR(run.R1.RELSubs, tariff, 1e-12) << "P " << c.pavg;
        EXPECT_EQ(run.R1.CFsubs[19], 1);
        EXPECT_EQ(run.R2.RELSubs, 0);
        EXPECT_EQ(run.R2.CFsubs[0], 0);
        EXPECT_NEAR(run.R2.Esubs, (1 - run.s2) * run.Eel_kWh, 1e-6);
    }
}

TEST_F(EngineTest, InclusiveTariffDeductsTheSales) {
    ASSERT_TRUE((gSubsidy.SubGerApply.SubApplyElecCompl));
    BGXRun run = streamsAt(kCountryGermany);
    const TBGXUserData& u = gUserData;
    const double S1 = run.R1.RELSubs * run.Eel_kWh;
    EXPECT_NEAR(u.in_electricity_chp, run.Eel_kWh * 0.10, 1e-6);
    EXPECT_NEAR(u.in_subsidy_electricity_chp, S1 - u.in_electricity_chp, 1e-6);
    EXPECT_NEAR(u.in_total_chp, S1, 1e-6);
    // A tariff below the market price earns no subsidy at all.
    testdata::fillGlobals();
    gUserData.energy_production_relpriceelec = 5;
    streamsAt(kCountryGermany);
    EXPECT_EQ(gUserData.in_subsidy_electricity_chp, 0);
}

TEST_F(EngineTest, GermanHeatNetworkSubsidyOnlyForABuiltHeatNetwork) {
    gUserData.Apply_heat = true;
    gUserData.Lheatdeliv = 500;
    gUserData.Pheatdeliv_peak = 200;
    BGXRun built = streamsAt(kCountryGermany);
    EXPECT_NEAR(gUserData.Subsidy_CHP_Heat, built.dh_mm * 500 * 1.0, 1e-9);
    EXPECT_EQ(gUserData.Subsidy_CHP, 0);

    // With the CHP at the customer there is no heat network and no subsidy for it.
    gUserData.Apply_biogasnet = true;
    streamsAt(kCountryGermany);
    EXPECT_EQ(gUserData.Subsidy_CHP_Heat, 0);
    gUserData.Apply_biogasnet = false;
    gUserData.Apply_heat = false;
    streamsAt(kCountryGermany);
    EXPECT_EQ(gUserData.Subsidy_CHP_Heat, 0);
}

TEST_F(EngineTest, DutchSubsidyLastsItsYearsOnNetProduction) {
    BGXRun run = streamsAt(kCountryNetherlands);
    EXPECT_NEAR(run.R1.Esubs, run.Eel_kWh - run.elecUse_kWh[kCaseCHP], 1e-6);
    EXPECT_EQ(run.R1.RELSubs, 0.08);
    EXPECT_EQ(run.R4.RELSubs, 0.3);
    // The heat premium rides on the heat sold, for the same years.
    EXPECT_EQ(run.R5.RELSubs, 6);
    EXPECT_EQ(run.R5.Esubs, run.heatSold_MJ);
    for (int y = 1; y <= 20; ++y) {
        EXPECT_EQ(run.R1.CFsubs[static_cast<size_t>(y - 1)], y <= 12 ? 1 : 0);
        EXPECT_EQ(run.R4.CFsubs[static_cast<size_t>(y - 1)], y <= 12 ? 1 : 0);
        EXPECT_EQ(run.R5.CFsubs[static_cast<size_t>(y - 1)], y <= 12 ? 1 : 0);
    }
}

TEST_F(EngineTest, FlemishCertificatesCountTheHeatSoldInKWh) {
    gUserData.subflachpesc = 2;
    BGXRun run = streamsAt(kCountryFlanders);
    const double F = 1 - 1 / (run.etaEl / 0.4 + run.etaTh / 0.9);
    // Quantities in kWh against prices per kWh (27 EUR per MWh certificate = 0.027 EUR/kWh).
    const double q2 = (1 - run.s2) * run.Eel_kWh / 0.4 +
                      ((run.heatUse_MJ[kCaseCHPHeat] + run.heatSold_MJ) / 3.6) / 0.9 -
                      run.elecUse_kWh[kCaseCHPHeat];
    const double q1 = run.Eel_kWh / 0.4 + (run.heatUse_MJ[kCaseCHP] / 3.6) / 0.9 - run.elecUse_kWh[kCaseCHP];
    EXPECT_NEAR(run.R2.Esubs, q2 * F, 1e-6);
    EXPECT_NEAR(run.R1.Esubs, q1 * F, 1e-6);
    // A year's certificate revenue is the certificates (MWh of saving) times their price.
    EXPECT_NEAR(run.R1.Esubs * run.R1.RELSubs, q1 / 1000 * F * 27, 1e-6);
    EXPECT_NEAR(run.R1.RELSubs, 0.027, 1e-15);
    EXPECT_NEAR(run.R1.CFsubs[0], 1, 1e-15);
    EXPECT_NEAR(run.R1.CFsubs[5], std::pow(1.02, 5) * 0.5, 1e-12);
    EXPECT_EQ(run.R3.CFsubs[0], 0);
}

TEST_F(EngineTest, WalloonCertificatesByCo2Reduction) {
    BGXRun run = streamsAt(kCountryWallonia);
    const double r = (10000 * 0.1 + 3000 * 0.4) / 13000;
    const double ratio = 456 / 0.55;
    const double k = (ratio + (run.heatSold_MJ / run.E_MJ) / run.etaEl * (456 / 0.9) - r / run.etaEl) / ratio;
    EXPECT_NEAR(run.R1.RELSubs, k * 65 / 1000, 1e-12);
    EXPECT_EQ(run.R1.CFsubs[9], 1);
    EXPECT_EQ(run.R1.CFsubs[10], 0.5);
    EXPECT_EQ(run.R1.CFsubs[14], 0.5);
    EXPECT_EQ(run.R1.CFsubs[15], 0);
    // The certificate price escalates from the second year on.
    gUserData.subwalgreenesc = 3;
    const BGXRun escalated = streamsAt(kCountryWallonia);
    EXPECT_NEAR(escalated.R1.CFsubs[9], std::pow(1.03, 9), 1e-12);
    EXPECT_NEAR(escalated.R1.CFsubs[10], std::pow(1.03, 10) * 0.5, 1e-12);
    EXPECT_EQ(escalated.R1.CFsubs[15], 0);
}

TEST_F(EngineTest, PolishCertificatesAndInvestmentSubsidy) {
    BGXRun run = streamsAt(kCountryPoland);
    const double PES = (1 - 1 / (run.etaEl / 0.525 + run.etaTh / 0.9)) * 100;
    ASSERT_GT(PES, 0); // small plant with PES above the yellow limit of 0: yellow certificates
    EXPECT_NEAR(run.R1.RELSubs, 280.0 / 4 / 1000, 1e-15);
    EXPECT_NEAR(run.R2.RELSubs, 128.0 / 4 / 1000, 1e-15);
    EXPECT_NEAR(run.R2.CFsubs[14], std::pow(1.01, 14), 1e-12);
    EXPECT_EQ(run.R2.CFsubs[15], 0);
    // The heat stream takes the heat flags, like every other scheme.
    EXPECT_EQ(run.R3.applyMarketprice, gSubsidy.SubPolApply.SubApplyThermMarketprice);
    EXPECT_EQ(run.R3.applySubsCompl, gSubsidy.SubPolApply.SubApplyThermCompl);
    // 30 % of (total before subsidy - start-up), in zloty, back in euro.
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(run.Sub[c], (run.Tc[c] - run.Stc[c]) * 0.3, 1e-6);

    // A fixed amount above the minimum wins over a smaller percentage.
    testdata::fillGlobals();
    gUserData.subpolinvper = 0.001;
    gUserData.subpolinvmin = 100000;
    gUserData.subpolinv = 200000;
    BGXRun fixed = streamsAt(kCountryPoland);
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(fixed.Sub[c], 200000 / 4.0, 1e-9);
    gUserData.subpolinv = 0;
    BGXRun minimum = streamsAt(kCountryPoland);
    EXPECT_NEAR(minimum.Sub[0], 100000 / 4.0, 1e-9);
    gUserData.subpolinvper = 90;
    gUserData.subpolinvmax = 400000;
    BGXRun maximum = streamsAt(kCountryPoland);
    EXPECT_NEAR(maximum.Sub[0], 400000 / 4.0, 1e-9);
}

TEST_F(EngineTest, ItalianTariffBySize) {
    BGXRun small = streamsAt(kCountryItaly, 999);
    EXPECT_EQ(small.R1.RELSubs, 0.28);
    EXPECT_EQ(small.R1.CFsubs[14], 1);
    EXPECT_EQ(small.R1.CFsubs[15], 0);
    BGXRun large = streamsAt(kCountryItaly, 1000);
    EXPECT_EQ(large.R1.RELSubs, 0.18);
    // The limit is the rule file's, not a fixed 1,000 kW.
    gSubsidy.SubItaSizeCrit = 500;
    EXPECT_EQ(streamsAt(kCountryItaly, 499).R1.RELSubs, 0.28);
    EXPECT_EQ(streamsAt(kCountryItaly, 500).R1.RELSubs, 0.18);
}

TEST_F(EngineTest, EstonianInvestmentSubsidyIsCapped) {
    gUserData.subestapplyyoung = true;
    BGXRun run = streamsAt(kCountryEstonia);
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(run.Sub[c], std::min(0.40 * (run.Bc[c] + run.Ld), 500000.0), 1e-6);
    EXPECT_EQ(run.Sub[kCaseBiomethane], 500000); // the biomethane plant is above the cap
    EXPECT_EQ(run.R1.RELSubs, 0.054);
    EXPECT_EQ(run.R1.CFsubs[11], 1);
    EXPECT_EQ(run.R1.CFsubs[12], 0);
}

TEST_F(EngineTest, OnlyTheDutchSchemePaysAHeatPremium) {
    for (int scheme = kCountryNone; scheme <= kCountryEstonia; ++scheme) {
        testdata::fillGlobals();
        gUserData.Pheatdeliv_average = 50;
        gUserData.financial_aspects_country = scheme;
        gSubsidy.SubNetApply.SubApplyThermCompl = false; // the premium on top of the heat price
        const BGXRun run = streamsAt(scheme);
        ASSERT_GT(run.heatSold_MJ, 0);
        // 6 euro per GJ of heat sold.
        const double expected = scheme == kCountryNetherlands ? run.heatSold_MJ / 1000 * 6 : 0;
        EXPECT_NEAR(gUserData.in_subsidy_heat_chp_heat, expected, 1e-9) << scheme;
        EXPECT_GT(gUserData.in_therm_energy_delivery_chp_heat, 0) << scheme;
    }
}

// ---- extensions for the current schemes (each 0 in the historic rules) ----

TEST_F(EngineTest, GermanSmallManurePlantPaysByShareOfAveragePower) {
    // Small manure plants: 22 ct up to 75 kW of average power, 19 ct for the share above.
    const auto smallPlantRules = [] {
        TBGXSubsidy& s = gSubsidy;
        s.SubGerAUL = 75, s.SubGerBUL = 150, s.SubGerCUL = 150, s.SubGerDUL = 150;
        s.SubGerABasicFee = 22, s.SubGerBBasicFee = 19, s.SubGerCBasicFee = 0, s.SubGerDBasicFee = 0;
        for (double* bonus : {&s.SubGerANawaro, &s.SubGerBNawaro, &s.SubGerCNawaro, &s.SubGerDNawaro})
            *bonus = 0;
        s.SubGerSmallMaxPower = 1e6, s.SubGerMinManure = 75; // the fixture's input is 76.9 % manure
        s.SubGerTenderValue = 18, s.SubGerFlexSurcharge = 65;
        s.SubGerDegression = 0.5, s.SubGerDegressionYear = 2024;
        s.SubGerApply = {false, true, false, true, false, true}; // paid on top of the sales
    };
    smallPlantRules();
    BGXRun hundred = streamsAt(kCountryGermany, 100);
    EXPECT_NEAR(hundred.R1.RELSubs, (75 * 22 + 25 * 19) / 100.0 / 100, 1e-12); // 21.25 ct, not 19 ct
    EXPECT_EQ(hundred.R2.RELSubs, 0); // no flexibility surcharge for the small-plant rule
    EXPECT_NEAR(streamsAt(kCountryGermany, 60).R1.RELSubs, 0.22, 1e-12);

    // Commissioned two years after the base year: two degression steps.
    gUserData.commissioning_year = 2026;
    EXPECT_NEAR(streamsAt(kCountryGermany, 100).R1.RELSubs, 0.2125 * 0.995 * 0.995, 1e-12);
    gUserData.commissioning_year = 2023; // before the base year the rates stand
    EXPECT_NEAR(streamsAt(kCountryGermany, 100).R1.RELSubs, 0.2125, 1e-12);

    // Too little manure, or too much installed power: the tender value and the surcharge instead.
    for (const bool tooLittleManure : {true, false}) {
        testdata::fillGlobals();
        smallPlantRules();
        if (tooLittleManure)
            gSubsidy.SubGerMinManure = 80;
        else
            gSubsidy.SubGerSmallMaxPower = 1;
        BGXRun run = streamsAt(kCountryGermany, 100);
        const double installed = run.Pe_kW * run.nEngines;
        EXPECT_NEAR(run.R1.RELSubs, 0.18, 1e-12) << tooLittleManure;
        EXPECT_NEAR(run.R2.RELSubs * run.Eel_kWh, 65 * installed, 1e-6) << tooLittleManure;
        // Without market sales deducted (premium flags) the first year pays both.
        EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, 0.18 * run.Eel_kWh + 65 * installed,
                    1e-6 * run.Eel_kWh);
    }
}

TEST_F(EngineTest, DutchPremiumFollowsTheMarketPriceBetweenZeroAndTheFloor) {
    struct Case {
        double market, premium; // euro/kWh, first year
    };
    // Base amount 0.20, floor 0.05: premium = 0.20 - max(market, 0.05), at least 0.
    const Case cases[] = {{0.10, 0.10}, {0.02, 0.15}, {0.05, 0.15}, {0.20, 0}, {0.35, 0}};
    for (const Case& c : cases) {
        testdata::fillGlobals();
        gSubsidy.SubNetApply = {false, true, false, true, false, true};
        gSubsidy.SubNetBaseElec = 0.20, gSubsidy.SubNetFloorElec = 0.05;
        gUserData.energy_production_relpriceelec = c.market;
        gUserData.PERescEnergy = 0;
        BGXRun run = streamsAt(kCountryNetherlands);
        EXPECT_NEAR(run.R1.RELSubs * run.R1.CFsubs[0], c.premium, 1e-12) << c.market;
        EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, c.premium * run.R1.Esubs, 1e-6) << c.market;
        EXPECT_GE(gUserData.in_subsidy_electricity_chp, 0);
        EXPECT_EQ(run.R1.CFsubs[12], 0); // after the 12 years
    }
    // The correction follows the market price as it escalates; green gas the same way.
    testdata::fillGlobals();
    gSubsidy.SubNetApply = {false, true, false, true, false, true};
    gSubsidy.SubNetBaseElec = 0.20, gSubsidy.SubNetFloorElec = 0.05;
    gSubsidy.SubNetBaseGas = 0.90, gSubsidy.SubNetFloorGas = 0.30;
    gUserData.PERescEnergy = 10;
    BGXRun run = streamsAt(kCountryNetherlands);
    EXPECT_NEAR(run.R1.RELSubs * run.R1.CFsubs[1], 0.20 - 0.11, 1e-12);
    EXPECT_NEAR(run.R4.RELSubs * run.R4.CFsubs[0], 0.90 - 0.45, 1e-12);
    EXPECT_NEAR(run.R4.RELSubs * run.R4.CFsubs[2], 0.90 - 0.45 * 1.21, 1e-12);
    EXPECT_NEAR(gUserData.in_subsidy_biomethane_biomethane_ext_heat, 0.45 * run.Q4_Nm3, 1e-6);
    // Without a base amount the project's own premium stays (the historic rules).
    gSubsidy.SubNetBaseElec = 0;
    EXPECT_EQ(streamsAt(kCountryNetherlands).R1.RELSubs, 0.08);
}

TEST_F(EngineTest, FlemishGreenCertificatesOnNetMWhTimesBanding) {
    gSubsidy.SubFlaBanding = 0.5, gSubsidy.SubFlaGreenYears = 10;
    gSubsidy.SubFlaGreenMinPrice = 93, gSubsidy.SubFlaCHPMinPrice = 31;
    gUserData.subflagreenprice = 60; // below the minimum price: the minimum is paid
    BGXRun run = streamsAt(kCountryFlanders);
    const double net = run.Eel_kWh - run.elecUse_kWh[kCaseCHP];
    const double F = 1 - 1 / (run.etaEl / 0.4 + run.etaTh / 0.9);
    const double q1 = run.Eel_kWh / 0.4 + (run.heatUse_MJ[kCaseCHP] / 3.6) / 0.9 - run.elecUse_kWh[kCaseCHP];
    const double green = net / 1000 * 0.5 * 93; // certificates times price
    const double chp = q1 / 1000 * F * 31;      // CHP certificates as before, at their minimum price
    EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, green + chp, 1e-6);
    EXPECT_EQ(run.R2.CFsubs[9], 1);
    EXPECT_EQ(run.R2.CFsubs[10], 0); // the support period has ended
    // The projection's first operating year pays both kinds, as the first-year figure does.
    ASSERT_TRUE(dmCalcBGX(gUserData));
    EXPECT_NEAR(gUserData.finance_years_chp[2].pro_rev_subsidy, green + chp, 1e-6);
}

TEST_F(EngineTest, WalloonEconomicFactorAndCeiling) {
    const BGXRun base = streamsAt(kCountryWallonia);
    const double rate = base.R1.RELSubs * 1000 / 65; // certificates per MWh by the CO2 saving
    ASSERT_GT(rate, 0.5);
    struct Case {
        double kEco, ceiling, certificates;
    };
    const Case cases[] = {{1, 0, rate}, {2, 0, 2 * rate}, {2, rate, rate}, {1, 2 * rate, rate}};
    for (const Case& c : cases) {
        testdata::fillGlobals();
        gSubsidy.SubWalKECO = c.kEco, gSubsidy.SubWalMaxCert = c.ceiling;
        EXPECT_NEAR(streamsAt(kCountryWallonia).R1.RELSubs, c.certificates * 65 / 1000, 1e-12)
            << c.kEco << " " << c.ceiling;
    }
}

TEST_F(EngineTest, PolishTariffForSmallPlantsAndBiomethanePrice) {
    gSubsidy.SubPolRefPrice = 800, gSubsidy.SubPolRefLimit = 1000, gSubsidy.SubPolRefYears = 10;
    gSubsidy.SubPolBiomethRef = 600, gSubsidy.SubPolBiomethYears = 20;
    gUserData.subpolgreenprice = 0; // the certificates are closed to new plants
    gUserData.subpolbrownprice = 0;
    BGXRun small = streamsAt(kCountryPoland, 400);
    EXPECT_NEAR(small.R1.RELSubs * small.R1.CFsubs[0], 800 / 4.0 / 1000, 1e-12); // zloty to euro
    EXPECT_EQ(small.R1.CFsubs[10], 0);                                           // after 10 years
    const double kWhPerNm3 = gAdminVars.RATmeth_biometh * 35.8 / 3.6;
    EXPECT_NEAR(small.R4.RELSubs * small.R4.CFsubs[19], 600 / 4.0 / 1000 * kWhPerNm3, 1e-12);
    // From the limit of installed power on, no tariff; the green certificates alone (here 0).
    gSubsidy.SubPolRefLimit = small.Pe_kW * small.nEngines;
    EXPECT_EQ(streamsAt(kCountryPoland, 400).R1.RELSubs, 0);
    gSubsidy.SubPolRefLimit = 1000;

    // Tariff and green certificates together keep their own periods.
    gUserData.subpolgreenprice = 200, gUserData.subpolgreenesc = 0, gUserData.subpolgreenduration = 15;
    BGXRun both = streamsAt(kCountryPoland, 400);
    EXPECT_NEAR(both.R1.RELSubs * both.R1.CFsubs[0], (200 + 800) / 4.0 / 1000, 1e-12);
    EXPECT_NEAR(both.R1.RELSubs * both.R1.CFsubs[12], 200 / 4.0 / 1000, 1e-12);
    EXPECT_EQ(both.R1.CFsubs[15], 0);
}

TEST_F(EngineTest, ItalianBiomethaneTariffAndCappedCapitalGrant) {
    gSubsidy.SubItaBiomethTariff = 110, gSubsidy.SubItaBiomethYears = 15;
    gSubsidy.SubItaGrantShare = 40;
    gSubsidy.SubItaGrantCap = 0; // no cap
    BGXRun run = streamsAt(kCountryItaly);
    const double kWhPerNm3 = gAdminVars.RATmeth_biometh * 35.8 / 3.6;
    EXPECT_NEAR(run.R4.RELSubs, 0.110 * kWhPerNm3, 1e-12);
    EXPECT_EQ(run.R4.CFsubs[14], 1);
    EXPECT_EQ(run.R4.CFsubs[15], 0);
    for (size_t c : {size_t{kCaseBiomethane}, size_t{kCaseBiomethaneExtHeat}})
        EXPECT_NEAR(run.Sub[c], 0.4 * (run.Tc[c] - run.Stc[c]), 1e-6);
    EXPECT_EQ(run.Sub[kCaseCHP], 0); // the grant is for upgrading plants only
    // The eligible cost is capped per Sm3/h (standard m3 at 15 °C).
    gSubsidy.SubItaGrantCap = 1000;
    BGXRun capped = streamsAt(kCountryItaly);
    EXPECT_NEAR(capped.Sub[kCaseBiomethane], 0.4 * 1000 * capped.Bflow_Nm3h * 288.15 / 273.15, 1e-6);
}

// DM 15 Sep 2022 (Italian biomethane decree), Annexes 1 and 2, the figures of a new agricultural plant
// up to 100 Sm3/h: a tariff of 115 EUR/MWh for 15 years and a grant of 40 % of the eligible cost, the
// cost capped at 33000 EUR per Sm3/h of capacity. Worked by hand for a plant of 80 Sm3/h whose
// upgrading case costs more than the cap: the cap is 80 x 33000 = 2,640,000 EUR and the grant
// 0.40 x 2,640,000 = 1,056,000 EUR. The tariff on one Nm3 of biomethane at 97 % methane
// (0.97 x 35.8 / 3.6 = 9.6461 kWh): 0.115 x 9.6461 = 1.1093 EUR, paid for 15 years.
TEST_F(EngineTest, ItalianAgriculturalBiomethanePlantOf80Sm3PerHour) {
    gSubsidy.SubItaBiomethTariff = 115, gSubsidy.SubItaBiomethYears = 15;
    gSubsidy.SubItaGrantShare = 40, gSubsidy.SubItaGrantCap = 33000;
    gUserData.financial_aspects_country = kCountryItaly;
    ASSERT_NEAR(gAdminVars.RATmeth_biometh, 0.97, 1e-12);
    BGXRun run = makeRun();
    runSections(run, &BGXRun::electricityAndGrid);
    run.Bflow_Nm3h = 80 * 273.15 / 288.15; // 80 Sm3/h (at 15 degrees C) in Nm3/h (at 0 degrees C)
    run.outputsAndInvestment();
    ASSERT_GT(run.Tc[kCaseBiomethane] - run.Stc[kCaseBiomethane], 2640000) << "the cap must bind";
    EXPECT_NEAR(run.Sub[kCaseBiomethane], 1056000, 1e-6);
    run.yearlyCosts();
    run.subsidiesAndFinancing();
    EXPECT_NEAR(run.R4.RELSubs, 1.1093, 1e-4);
    EXPECT_EQ(run.R4.CFsubs[14], 1);
    EXPECT_EQ(run.R4.CFsubs[15], 0);
}

TEST_F(EngineTest, EstonianBiomethanePremiumIsTheGapToTheGasPrice) {
    const double kWhPerNm3 = gAdminVars.RATmeth_biometh * 35.8 / 3.6;
    struct Case {
        double reference, premium; // euro/MWh, euro/Nm3 in the first year
    };
    // The fixture's gas price is 0.45 euro/Nm3.
    const Case cases[] = {{93, 0.093 * kWhPerNm3 - 0.45}, {40, 0}};
    for (const Case& c : cases) {
        testdata::fillGlobals();
        gSubsidy.SubEstBiomethRef = c.reference, gSubsidy.SubEstBiomethYears = 5;
        BGXRun run = streamsAt(kCountryEstonia);
        EXPECT_NEAR(run.R4.RELSubs * run.R4.CFsubs[0], std::max(c.premium, 0.0), 1e-12) << c.reference;
        EXPECT_NEAR(gUserData.in_subsidy_biomethane_biomethane_ext_heat, c.premium * run.Q4_Nm3, 1e-6);
        EXPECT_EQ(run.R4.CFsubs[5], 0);
    }
}

TEST_F(EngineTest, ProjectionOfTheChpCaseCountsBothElectricityStreams) {
    // Polish yellow certificates ride on the second stream; year 1 of the projection must pay
    // what the first-year figure pays (the scheme's flags add nothing on top of the sales).
    for (int scheme : {kCountryPoland, kCountryFlanders}) {
        testdata::fillGlobals();
        BGXRun run = streamsAt(scheme);
        ASSERT_GT(run.R2.RELSubs, 0) << scheme;
        ASSERT_TRUE(dmCalcBGX(gUserData));
        EXPECT_NEAR(gUserData.finance_years_chp[2].pro_rev_subsidy, gUserData.in_subsidy_electricity_chp,
                    1e-6)
            << scheme;
    }
}

// ---- the 2025 rules as the laws read them, on plants of round figures ----

namespace {

// A plant of the given installed power that makes eel_kWh a year and uses ownUse_kWh of it itself;
// the streams and the first-year revenues of the scheme for it (market price 0.10 euro/kWh).
BGXRun streamsFor(int scheme, double installed_kW, double eel_kWh, double ownUse_kWh = 0,
                  double pavg_kW = -1) {
    gUserData.financial_aspects_country = scheme;
    BGXRun run = makeRun();
    runSections(run, &BGXRun::yearlyCosts);
    run.Pe_kW = installed_kW, run.nEngines = 1, run.Eel_kWh = eel_kWh, run.s2 = 0;
    if (pavg_kW >= 0) run.Pavg_kW = pavg_kW;
    run.elecUse_kWh.fill(ownUse_kWh);
    run.subsidiesAndFinancing();
    return run;
}

// The German rules for plants commissioned in 2025 (EEG 2023 with the 2025 biomass package), as
// the rule file sets them, for a plant commissioned in the degression's base year.
void german2025() {
    TBGXSubsidy& s = gSubsidy;
    s.SubGerAUL = 75, s.SubGerBUL = 150, s.SubGerCUL = 150, s.SubGerDUL = 150;
    s.SubGerABasicFee = 22, s.SubGerBBasicFee = 19, s.SubGerCBasicFee = 0, s.SubGerDBasicFee = 0;
    for (double* bonus : {&s.SubGerANawaro, &s.SubGerBNawaro, &s.SubGerCNawaro, &s.SubGerDNawaro})
        *bonus = 0;
    s.SubGerGas350 = s.SubGerGas700 = s.SubGerCHPBonus = 0;
    s.SubGerSmallMaxPower = 150, s.SubGerMinManure = 80;
    s.SubGerTenderValue = 19.43, s.SubGerFlexSurcharge = 100;
    s.SubGerDegression = 0.5, s.SubGerDegressionYear = 2024;
    s.SubGerYearHours = 8760;
    s.SubGerStatValue = 12.67, s.SubGerStatMaxPower = 150, s.SubGerTenderMinPower = 150;
    s.SubGerCapPower = 100, s.SubGerCapShare = 45;
    s.SubGerPaidHours = 2920, s.SubGerPaidHoursSmall = 4000, s.SubGerPaidHoursSmallPower = 350;
    s.SubGerMaizeCap = 30;
    s.SubGerApply = {true, true, false, true, false, true}; // market premium: the sales are deducted
    gUserData.commissioning_year = 2024;
}

// Cattle slurry and maize silage in the given tons; the fixture's database knows both.
void slurryAndMaize(double slurry_t, double maize_t) {
    gUserData.substrates_mix[0] = {"Cattle slurry", 1, slurry_t, 0};
    gUserData.substrates_mix[1] = {"Maize silage", 4, maize_t, 35};
    gAdminVars.Substrates[4].MaizeGrain = true; // the fixture's maize silage
}

} // namespace

TEST_F(EngineTest, German2025PathsByInstalledPowerAndManure) {
    struct Case {
        const char* what;
        double installed_kW, slurry_t, maize_t;
        double price, paid_kWh, surcharge; // euro/kWh, kWh a year, euro a year
    };
    // Every plant runs 8,000 full-load hours: E = installed x 8,000 kWh; market price 0.10 euro/kWh.
    const Case cases[] = {
        // EEG 2023 §42: 55 kW with 71 % manure misses the small-manure rule of §44 (80 %): the
        // statutory 12.67 ct on all 440,000 kWh (average power 440,000 / 8,760 = 50.2 kW < 150 kW).
        {"55 kW, 71 % manure", 55, 7100, 2900, 0.1267, 440000, 0},
        // §44: 55 kW with 85 % manure: the bands on the average power of 50.2 kW, all below 75 kW.
        {"55 kW, 85 % manure", 55, 8500, 1500, 0.22, 440000, 0},
        // §22(4), §44b(1), §50a: 150 kW installed is still statutory; above 100 kW only the output
        // of 45 % of the installed power is paid, 0.45 x 150 x 8,760 = 591,300 kWh of 1,200,000,
        // and the surcharge is 100 euro x 150 kW.
        {"150 kW", 150, 7100, 2900, 0.1267, 591300, 15000},
        // 151 kW must win a tender: 19.43 ct for 4,000 hours (up to 350 kW), 604,000 kWh of
        // 1,208,000, and the surcharge of 100 euro x 151 kW.
        {"151 kW", 151, 7100, 2900, 0.1943, 604000, 15100},
        // Above 350 kW the tender plant is paid for 2,920 hours: 1,460,000 kWh of 4,000,000.
        {"500 kW", 500, 7100, 2900, 0.1943, 1460000, 50000},
        // EEG 2023 §39i(1): 31 % maize and grain in 2025 (cap 30 %): no premium that year, the
        // surcharge stays (29 % above pays as the 500 kW case).
        {"500 kW, 31 % maize", 500, 6900, 3100, 0, 1460000, 50000},
    };
    for (const Case& c : cases) {
        testdata::fillGlobals();
        german2025();
        slurryAndMaize(c.slurry_t, c.maize_t);
        const BGXRun run = streamsFor(kCountryGermany, c.installed_kW, c.installed_kW * 8000);
        EXPECT_NEAR(run.R1.RELSubs, c.price, 1e-12) << c.what;
        EXPECT_NEAR(run.R1.Esubs, c.paid_kWh, 1e-6) << c.what;
        const double premium = std::max(c.price - 0.10, 0.0) * c.paid_kWh;
        EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, premium + c.surcharge, 1e-6) << c.what;
    }
}

TEST_F(EngineTest, German2025PoultryManureDoesNotCount) {
    // EEG 2023 §44(2) Nr.3: 76 % slurry and 24 % poultry litter is 76 % manure in the law's sense,
    // below 80 %: the statutory value of §42, 12.67 ct, not the small-manure bands.
    german2025();
    gAdminVars.Substrates[6] = gAdminVars.Substrates[2]; // a solid manure
    gAdminVars.Substrates[6].Name = "Poultry litter";
    gAdminVars.Substrates[6].ManureShare = false;
    gUserData.substrates_mix[0] = {"Cattle slurry", 1, 7600, 0};
    gUserData.substrates_mix[1] = {"Poultry litter", gAdminVars.Substrates[6].SubType_i, 2400, 0};
    EXPECT_NEAR(streamsFor(kCountryGermany, 100, 800000).R1.RELSubs, 0.1267, 1e-12);
    // Counted as manure it would pass: the bands on 800,000 / 8,760 = 91.3 kW of average power.
    gAdminVars.Substrates[6].ManureShare = true;
    const double P = 800000 / 8760.0;
    EXPECT_NEAR(streamsFor(kCountryGermany, 100, 800000).R1.RELSubs, (75 * 22 + (P - 75) * 19) / P / 100,
                1e-12);
}

TEST_F(EngineTest, German2025SurchargeIsNeverNettedAgainstTheMarketValue) {
    // EEG 2023 §50a: a tender plant at a market price of 0.25 euro/kWh, above its 19.43 ct, earns
    // no premium but keeps the whole surcharge of 100 euro per installed kW, in the first year and
    // in every year of the projection.
    testdata::fillGlobals();
    german2025();
    gSubsidy.SubGerSmallMaxPower = 1; // every plant is a tender plant
    gSubsidy.SubGerStatValue = 0;
    gUserData.financial_aspects_country = kCountryGermany;
    gUserData.energy_production_relpriceelec = 0.25;
    BGXRun run = makeRun();
    runSections(run, &BGXRun::subsidiesAndFinancing);
    const double installed = run.Pe_kW * run.nEngines;
    ASSERT_GT(installed, 0);
    EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, 100 * installed, 1e-6);
    ASSERT_TRUE(dmCalcBGX(gUserData));
    for (size_t y = 2; y < 8; ++y)
        EXPECT_NEAR(gUserData.finance_years_chp[y].pro_rev_subsidy, 100 * installed, 1e-6) << y;
}

TEST_F(EngineTest, German2025DegressionAppliesToTheStatutoryValue) {
    // EEG 2023 §44a: commissioned in 2025, one step of 0.5 % on the §42 value: 12.67 x 0.995 ct.
    german2025();
    gUserData.commissioning_year = 2025;
    slurryAndMaize(7100, 2900);
    EXPECT_NEAR(streamsFor(kCountryGermany, 55, 440000).R1.RELSubs, 0.1267 * 0.995, 1e-12);
}

TEST_F(EngineTest, Polish2025TariffOnInstalledPowerAndNetElectricity) {
    // RES Act art. 70e: the fixed tariff is 90 % of the reference price of 1,025 PLN/MWh (agricultural
    // biogas below 500 kW installed in high-efficiency CHP, regulation of 8 Nov 2023): 922.5 PLN/MWh,
    // at 4 PLN/euro 0.230625 euro/kWh, paid only below 500 kW installed.
    TBGXSubsidy& s = gSubsidy;
    s.SubPolRefPrice = 1025, s.SubPolRefShare = 90, s.SubPolRefLimit = 500, s.SubPolRefYears = 15;
    s.SubPolApply = {true, true, false, true, true, true};
    gUserData.subpolgreenprice = 0, gUserData.subpolbrownprice = 0;
    gUserData.subpolyellowprice = 0, gUserData.subpolvioletprice = 0; // closed to new plants
    struct Case {
        double installed_kW, tariff;
    };
    for (const Case& c : {Case{499, 0.230625}, Case{500, 0}, Case{501, 0}}) {
        const BGXRun run = streamsFor(kCountryPoland, c.installed_kW, 3992000, 200000);
        EXPECT_NEAR(run.R1.RELSubs * run.R1.CFsubs[0], c.tariff, 1e-12) << c.installed_kW;
    }
    // Since 2019 only the electricity fed into the grid earns it: 3,992,000 - 200,000 kWh at
    // 0.230625 - 0.10 euro/kWh = 495,330 euro; on the gross output it would be 521,455 euro.
    s.SubPolApply.SubApplyElecBasis = kElecBasisNet;
    streamsFor(kCountryPoland, 499, 3992000, 200000);
    EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, 495330, 1e-6);
    s.SubPolApply.SubApplyElecBasis = kElecBasisGross;
    streamsFor(kCountryPoland, 499, 3992000, 200000);
    EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, 521455, 1e-6);
}

TEST_F(EngineTest, Polish2025BiomethanePriceOnlyUpToOneMegawatt) {
    // Fixed biomethane price of 545 PLN/MWh (regulation of 13 Nov 2023) for installations up to
    // 1 MW of electric power; at 4 PLN/euro 0.13625 euro per kWh of biomethane.
    gSubsidy.SubPolBiomethRef = 545, gSubsidy.SubPolBiomethYears = 15, gSubsidy.SubPolBiomethMaxPower = 1000;
    gUserData.subpolbrownprice = 0;
    const double kWhPerNm3 = gAdminVars.RATmeth_biometh * 35.8 / 3.6;
    EXPECT_NEAR(streamsFor(kCountryPoland, 1000, 8e6).R4.RELSubs, 0.13625 * kWhPerNm3, 1e-12);
    EXPECT_EQ(streamsFor(kCountryPoland, 1001, 8e6).R4.RELSubs, 0);
}

TEST_F(EngineTest, Italian2025SmallPlantLimitOnInstalledPower) {
    // DM 19 Jun 2024: the all-in tariff of 233 euro/MWh for biogas plants up to 300 kW of power,
    // here on the electricity fed into the grid: 300 kW x 8,000 h - 100,000 kWh own use at
    // 0.233 - 0.10 euro/kWh = 305,900 euro; 301 kW installed gets nothing, whatever its average.
    TBGXSubsidy& s = gSubsidy;
    s.SubItaSizeCrit = 300, s.SubItaFundSmall = 0.233, s.SubItaFundLarge = 0;
    s.SubItaSizeBasis = kSizeBasisInstalled;
    s.SubItaApply.SubApplyElecBasis = kElecBasisNet;
    streamsFor(kCountryItaly, 300, 2400000, 100000);
    EXPECT_NEAR(gUserData.in_subsidy_electricity_chp, 305900, 1e-6);
    EXPECT_EQ(streamsFor(kCountryItaly, 301, 2408000, 100000, 275).R1.RELSubs, 0);
    // The historic basis compares the average power (here 275 kW), below the limit only.
    s.SubItaSizeBasis = kSizeBasisAverage;
    EXPECT_NEAR(streamsFor(kCountryItaly, 301, 2408000, 100000, 275).R1.RELSubs, 0.233, 1e-12);
    EXPECT_EQ(streamsFor(kCountryItaly, 250, 2000000, 100000, 300).R1.RELSubs, 0);
}
