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
    // From the limit on, no tariff; the green certificates alone (here 0).
    EXPECT_EQ(streamsAt(kCountryPoland, 1000).R1.RELSubs, 0);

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
