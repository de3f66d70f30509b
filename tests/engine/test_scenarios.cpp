// Whole runs of three farms, each under another subsidy scheme. Every expected figure is worked out
// by hand below from the fixture's numbers (written here as literals), step by step, so that a fault
// anywhere along the chain from substrates to net present value shows up as a wrong key figure.
#include "bgx_case_fields.h"
#include "engine_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

using namespace fmx;
using fmx::testing::EngineTest;

namespace {

// Tolerance of an exact re-derivation: relative 1e-9 (absolute for figures below 1).
double exact(double expected) {
    return 1e-9 * std::max(1.0, std::fabs(expected));
}

#define EXPECT_REL(actual, expected) EXPECT_NEAR((actual), (expected), exact(expected)) << #expected

// Retention-time factor for a retention time x days above the recommended one (capped at 20).
double rtFactor(double x) {
    const double t = 40 + std::min(x, 20.0);
    return -0.0001 * t * t + 0.0126 * t + 0.6549;
}

// Price correction of a component priced in 2009 (2 % inflation, calculation year 2011).
constexpr double kFrom2009 = 1.02 * 1.02; // 1.0404
// Grid connections are priced from the 2010 offer.
constexpr double kFrom2010 = 1.02;

// The fixture's financing terms, shared by every scenario.
constexpr double kInterest = 0.05;   // 5 %
constexpr double kLoanYears = 10;    // years
constexpr double kEquityShare = 0.2; // 20 %
constexpr double kWorkCapital = 0.02;
constexpr double kInsurance = 0.005; // 0.5 % of the financed amount
constexpr double kDeprYears = 12;
constexpr int kYears = 20;         // exploitation period
constexpr double kEsc = 1.02;      // every escalation and inflation of the fixture is 2 %/year
constexpr double kTax = 0.25;      // 25 % on profit
constexpr double kDiscount = 1.03; // 1 + (5 % interest - 2 % inflation)

// Interest during construction: six months, payments of 30 / 40 / 30 % at 0 / 50 / 100 % of the
// period, 80 % borrowed; the first payment also carries land and advice.
double constructionInterest(double land, double advise, double depreciable) {
    const double perMonth = (1 - kEquityShare) * kInterest / 12;
    return (land + advise + 0.3 * depreciable) * perMonth * 6 + 0.4 * depreciable * perMonth * 3 +
           0.3 * depreciable * perMonth * 0;
}

double annuity(double loan) {
    return loan * kInterest / (1 - std::pow(1 + kInterest, -kLoanYears));
}

// The first-year figures of one case from which its projection grows.
struct HandCase {
    double advise, depreciable, land, startup, workcap, constrInterest, investSubsidy;
    double loan, annuity, deprYear;
    double sales;                       // first-year energy sales
    std::function<double(int)> subsidy; // subsidy revenue of operating year y
    double biomass, digestate, elec, heat, diesel, personnel, insurance, maintenance, costuser;
};

// The cash flows of years 0 to 20 and their present value, from the rules of the projection written
// out again (year -1 has no cash flow):
// the construction year pays equipment, land, advice, stock and construction interest out of equity,
// loan and investment subsidy; each operating year earns sales and subsidy and pays its grown costs,
// the annuity and the tax on the cumulative result; the last year sells the land.
struct HandProjection {
    std::array<double, kYears + 1> cash{}; // year 0 first
    double npv = 0;
};

HandProjection handProjection(const HandCase& c) {
    HandProjection p;
    // Year 0: depreciation of the advice and the construction interest make a loss, so no tax.
    const double cash0 =
        c.investSubsidy + c.loan - (c.depreciable + c.land + c.advise) - c.workcap - c.constrInterest;
    p.cash[0] = cash0;
    p.npv = cash0;
    double cumulative = -(c.advise + c.constrInterest);
    double loanLeft = c.loan;
    double stock = c.workcap;
    double biomassCash = 0;
    for (int y = 1; y <= kYears; ++y) {
        const double g = std::pow(kEsc, y - 1);
        const double revenue = c.sales * g + c.subsidy(y);
        // The stock bought in year 0 keeps pace with the biomass prices; its gain in value is
        // credited against the biomass cost of year 1.
        const double biomassCost = (c.biomass - kEsc * c.workcap + c.workcap) * g;
        const double grown = (c.digestate + c.elec + c.heat + c.diesel + c.personnel + c.insurance +
                              c.maintenance + c.costuser) *
                             g;
        const double interest = y <= kLoanYears ? kInterest * loanLeft : 0;
        const double amortisation = y <= kLoanYears ? c.annuity - interest : 0;
        loanLeft = y <= kLoanYears ? loanLeft - amortisation : 0;
        const double depreciation = y <= kDeprYears ? c.deprYear : 0;
        const double startup = y == 1 ? c.startup : 0;
        const double result = revenue - biomassCost - grown - depreciation - interest - startup;
        const double before = cumulative;
        cumulative += result;
        const double tax = cumulative <= 0 ? 0 : (before > 0 ? result : cumulative) * kTax;

        stock *= kEsc;
        if (y == 1)
            biomassCash = c.biomass;
        else if (y < kYears)
            biomassCash *= kEsc;
        else // the stock is used up in the last year
            biomassCash = (biomassCash - stock / kEsc) * kEsc;
        const double landSale = y == kYears ? c.land : 0;
        const double cash =
            revenue + landSale - biomassCash - grown - interest - startup - tax - amortisation;
        p.cash[static_cast<size_t>(y)] = cash;
        p.npv += cash / std::pow(kDiscount, y);
    }
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// 1. The dairy farm of the fixture with a CHP only, under the German feed-in tariff (manure and CHP
//    bonus). Digestate is exported at 3 euro/t.
// ---------------------------------------------------------------------------------------------------
TEST_F(EngineTest, ScenarioGermanDairyFarmWithChpOnly) {
    gUserData.financial_aspects_country = kCountryGermany;
    gUserData.subgerapplymanure = true;
    gUserData.subgerapplychp = true;
    gUserData.biomass_relcost_dig = 3;
    gAdminVars.REL_Dig_Dens = 1.05; // digestate a little denser than water
    ASSERT_TRUE(dmCalcBGX(gUserData));
    const TBGXUserData& u = gUserData;

    // Biogas: 10000 t cattle slurry and 3000 t maize silage, 60 days in the digester.
    const double odm_slurry = 10000 * 6.8 / 100;                 // 680 t
    const double odm_maize = 3000 * 31.5 / 100;                  // 945 t
    const double rt_slurry = rtFactor(60 - 30);                  // capped at +20 days: 1.0509
    const double rt_maize = rtFactor(60 - 50);                   // +10 days: 1.0349
    const double gas_slurry = odm_slurry * 370 * rt_slurry;      // 264406.44 Nm3
    const double gas_maize = odm_maize * 650 * rt_maize;         // 635687.325 Nm3
    const double biogas = gas_slurry + gas_maize;                // 900093.765 Nm3/year
    const double methane = gas_slurry * 0.55 + gas_maize * 0.52; // 475980.951 Nm3/year
    EXPECT_REL(u.Biogas_nm3, biogas);
    EXPECT_REL(u.Methane, methane);

    // Mass balance: the biogas leaves 0.00072 t per Nm3 of methane and 0.001986 t per Nm3 of the rest.
    const double gas_t = methane * 0.00072 + (biogas - methane) * 0.001986; // 1184.994 t
    const double digestate_t = 13000 - gas_t;                               // 11815.006 t
    const double digestate_m3 = digestate_t / 1.05;                         // 11252.386 m3
    EXPECT_REL(u.Biomass_total_output_ton, digestate_t);

    // CHP: methane energy, fuel power with 10 % overcapacity, one engine of at most 2500 kW fuel.
    const double energy_MJ = methane * 35.8;                   // 17040118 MJ
    const double fuel_kW = energy_MJ / (3.6 * 8000);           // 591.671 kW
    const double fuelCap_kW = 1.1 * fuel_kW;                   // 650.838 kW: one engine
    const double etaEl = std::pow(fuelCap_kW, 0.074) * 0.2335; // 0.377124
    const double pEngine_kW = etaEl * fuelCap_kW;              // 245.446 kW electric
    const double elec_kWh = energy_MJ * etaEl / 3.6;           // 1785064.7 kWh/year
    const double heat_MJ = energy_MJ * (0.85 - etaEl);         // 8057867 MJ/year
    const double pAvg_kW = etaEl * fuel_kW;                    // 223.133 kW
    EXPECT_EQ(u.n_engine, 1);
    EXPECT_REL(u.PEReff_chp_elec, etaEl);
    EXPECT_REL(u.Pchp_el, pEngine_kW);
    EXPECT_REL(u.Electric_energy_prod_CHP, elec_kWh);
    EXPECT_REL(u.Heat_prod_CHP, heat_MJ);

    // Volumes: input 10000 m3 slurry + 4285.71 m3 maize; digester for 60 days of the mean flow.
    const double vIn_m3 = 10000 / 1.0 + 3000 / 0.7;                        // 14285.714 m3
    const double digester_m3 = (vIn_m3 + digestate_m3) / 2 * (60.0 / 365); // 2099.022 m3
    // Storage to build: maize for 12 months in a trench, slurry for 6 months in concrete beyond the
    // 2000 m3 there already are, digestate for 6 months in concrete.
    const double maizeStore_m3 = 12.0 / 12 * 3000 / 0.7;     // 4285.714 m3
    const double slurryStore_m3 = 6.0 / 12 * 10000 - 2000;   // 3000 m3
    const double digStore_m3 = 6.0 / 12 * digestate_m3;      // 5626.193 m3
    const double concrete_m3 = slurryStore_m3 + digStore_m3; // 8626.193 m3, stirred
    const double site_m2 =
        ((digStore_m3 + slurryStore_m3) / 3700 * 961 + digester_m3 / 2500 * 784 + maizeStore_m3 / 4) *
        1.15; // 4565.685 m2

    // Investment of the CHP case, component by component (2009 prices raised by 4.04 %).
    const double digester = (std::pow(digester_m3, 0.7) * 1500 + 50000) * kFrom2009;     // 382164.1 euro
    const double trench = (40 * maizeStore_m3 + 10000) * kFrom2009;                      // 188758.3 euro
    const double slurryTank = (std::pow(slurryStore_m3, 0.8) * 230 + 20000) * kFrom2009; // 165560.2 euro
    const double digTank = (std::pow(digStore_m3, 0.8) * 230 + 20000) * kFrom2009;       // 260194.6 euro
    const double storage = trench + slurryTank + digTank;                                // 614513.1 euro
    const double shovel = 5 * 13000 * kFrom2009;                                         // 67626 euro
    const double civil =
        (300 * 100 + 0.1 * site_m2 * 30 + (digester_m3 + slurryStore_m3 + digStore_m3) * 10 / 12) *
        kFrom2009;                                                   // 54761.2 euro
    const double chp = std::pow(pEngine_kW, 0.7) * 6440 * kFrom2009; // 315541.1 euro
    // Feed-in cable of 200 m in the 500 kW class (223 kW average); no separate consumption connection.
    const double grid = (60 * 200 + 25000) * kFrom2010; // 37740 euro
    const double user = 10000;
    const double land = site_m2 * 30000 / 10000;                                 // 13697.1 euro
    const double base = digester + storage + shovel + civil + chp + grid + user; // 1482345.4 euro
    const double advise = 0.01 * base + 20000;                                   // 34823.5 euro
    const double engineering = (5 + (0.0001 * 13000 + 1) + 3) * base / 100;      // 10.3 %: 152681.6 euro
    const double total = land + advise + (base + engineering) * 100 / 93;        // 1806614.1 euro
    const double contingency = (total - advise - land) * 0.05;                   // 87904.7 euro
    const double startup = (total - advise - land) * 0.02;                       // 35161.9 euro
    const double depreciable = base + engineering + contingency;                 // 1722931.7 euro
    EXPECT_REL(u.CHP_CHP, chp);
    EXPECT_REL(u.Storage_CHP, storage);
    EXPECT_REL(u.Electric_network_CHP, grid);
    EXPECT_REL(u.Contingency_CHP, contingency);
    EXPECT_EQ(u.Subsidy_CHP, 0); // the German investment subsidy is for heat networks only
    EXPECT_REL(u.Total_CHP, total);

    // First-year revenue: 223 kW average lies 150 kW in band A and the rest in band B.
    const double shareA = 150 / pAvg_kW; // 0.672245
    const double shareB = 1 - shareA;
    const double tariff = ((11.67 + 7 + 4) * shareA + (9.18 + 7 + 1) * shareB + 3) / 100; // 0.238706 euro/kWh
    const double sales = elec_kWh * 0.10;                                                 // 178506.5 euro
    const double subsidy = tariff * elec_kWh - sales; // 247599.6 euro: the tariff includes the market price
    EXPECT_REL(u.in_electricity_chp, sales);
    EXPECT_REL(u.in_subsidy_electricity_chp, subsidy);
    EXPECT_REL(u.in_total_chp, tariff * elec_kWh); // 426106.1 euro

    // Yearly costs of the CHP case.
    const double heatUse_MJ = (13000 * 1000 / 31536000.0 + digester_m3 * 1000 * 0.006 / 86400) * 4.0 *
                              (38 - 10) * 8760 * 3.6; // 1970848.1 MJ, well below the CHP heat
    ASSERT_LT(heatUse_MJ, heat_MJ);                   // so no heat is bought
    EXPECT_REL(u.Thermal_energy_use_CHP, heatUse_MJ);
    const double elecUse_kWh = 0.25 * 8760 * 0.002 * concrete_m3                        // stirring the tanks
                               + 0.5 * 8000 * 0.0005 * 13000                            // feeding
                               + heatUse_MJ * 9.81 * 10 / (1000 * 3.6 * 0.6 * 4.2 * 10) // heating water
                               + 0.5 * 8760 * 0.004 * digester_m3; // stirring the digester: 102688.8 kWh
    EXPECT_REL(u.Electric_energy_use_CHP, elecUse_kWh);
    const double chpMaint =
        ((0.002 * pEngine_kW + 1) / pEngine_kW + pEngine_kW * 0.01) * 8000;               // 19684.3 euro
    const double maintenance = 0.02 * digester + chpMaint + (1000 + 400) + 0.05 * shovel; // 32108.9 euro
    const double personnel = 13000 / 1000.0 * 52 * 30; // 13 h/week: 20280 euro
    const double financed =
        total + kWorkCapital * total + constructionInterest(land, advise, depreciable); // 1860946.1 euro
    const double loan = (1 - kEquityShare) * financed;                                  // 1488756.8 euro
    const HandCase chpCase{
        .advise = advise,
        .depreciable = depreciable,
        .land = land,
        .startup = startup,
        .workcap = kWorkCapital * total,
        .constrInterest = constructionInterest(land, advise, depreciable),
        .investSubsidy = 0,
        .loan = loan,
        .annuity = annuity(loan),
        .deprYear = depreciable / kDeprYears,
        .sales = sales,
        // The tariff stays, the market price deducted from it grows with the energy prices.
        .subsidy = [&](int y) { return tariff * elec_kWh - std::pow(kEsc, y - 1) * elec_kWh * 0.10; },
        .biomass = 3000 * 35.0,       // maize at 35 euro/t
        .digestate = digestate_t * 3, // digestate export, priced per tonne
        .elec = elecUse_kWh * 0.12,   // electricity bought
        .heat = 0,                    // no heat bought
        .diesel = 0.3 * 13000 * 1.2,  // diesel of the shovel
        .personnel = personnel,
        .insurance = kInsurance * financed,
        .maintenance = maintenance,
        .costuser = 5000,
    };
    // The constant first-year income (the tariff is paid whatever the market price) carries the loan;
    // the cash flow turns positive once the loan is repaid in year 10.
    const HandProjection projection = handProjection(chpCase);
    const double npv = projection.npv; // +258910.5 euro
    EXPECT_REL(u.finance_npv_chp, npv);
    EXPECT_GT(u.finance_npv_chp, 0) << "the German tariff makes the dairy farm pay";
    // The internal rate of return (6.57 %) discounts these cash flows to nothing.
    double atIrr = 0;
    for (size_t y = 0; y < projection.cash.size(); ++y)
        atIrr += projection.cash[y] / std::pow(1 + u.finance_irr_chp / 100, static_cast<double>(y));
    EXPECT_GT(u.finance_irr_chp, 0);
    EXPECT_NEAR(atIrr, 0, 1e-6 * total);

    // Simple payback: investment over the yearly margin before depreciation.
    const double costOfFinancing =
        (constructionInterest(land, advise, depreciable) + kLoanYears * chpCase.annuity - loan) /
        kLoanYears;                                        // 45745.1 euro
    const double yearlyDepr = (total - land) / kDeprYears; // 149409.7 euro
    const double yearlyCosts = yearlyDepr + costOfFinancing + chpCase.biomass + maintenance + chpCase.elec +
                               chpCase.diesel + personnel + chpCase.insurance + chpCase.digestate +
                               5000; // 419296.1 euro
    // 1806614.1 / (426106.1 - 419296.1 + 149409.7): 11.56 years
    EXPECT_REL(u.simply_payback_time_chp, total / (tariff * elec_kWh - yearlyCosts + yearlyDepr));
}

// ---------------------------------------------------------------------------------------------------
// 2. A mixed cattle and pig farm that sells heat to a neighbour 400 m away and separates its
//    digestate, under the Dutch scheme (16 cent per kWh delivered to the grid, for 12 years).
// ---------------------------------------------------------------------------------------------------
TEST_F(EngineTest, ScenarioDutchPlantWithHeatDeliveryAndSeparation) {
    TBGXUserData& in = gUserData;
    in.substrates_mix[0] = {"Cattle slurry", 1, 8000, 0};
    in.substrates_mix[1] = {"Pig slurry", 1, 4000, 0};
    in.substrates_mix[2] = {"Maize silage", 4, 2500, 35};
    in.Trt_user = 45;
    in.Apply_heat = true;
    in.Lheatdeliv = 400;
    in.Pheatdeliv_average = 80;
    in.Pheatdeliv_peak = 150;
    in.HeatNetwork_Complex = 50;
    in.Apply_sep = true;
    in.biomass_relcost_thickfrac = 5;
    in.biomass_relcost_liqfrac = 2;
    in.financial_aspects_country = kCountryNetherlands;
    in.subnetelec = 0.16;
    in.subnetheat = 0; // no heat premium in this plan
    gAdminVars.REL_Dig_Dens = 1.05;
    ASSERT_TRUE(dmCalcBGX(gUserData));
    const TBGXUserData& u = gUserData;

    // Biogas at 45 days: cattle slurry 15 days, pig slurry 20 days above and maize 5 days below the
    // recommended retention time.
    const double gas_cattle = 8000 * 6.8 / 100 * 370 * rtFactor(45 - 30); // 544 t ODM x 1.0454: 210418.1
    const double gas_pig = 4000 * 4.8 / 100 * 420 * rtFactor(45 - 25);    // 192 t ODM x 1.0509: 84744.6
    const double gas_maize = 2500 * 31.5 / 100 * 650 * rtFactor(45 - 50); // 787.5 t ODM x 0.9734: 498259.1
    const double biogas = gas_cattle + gas_pig + gas_maize;               // 793421.8 Nm3/year
    const double methane = gas_cattle * 0.55 + gas_pig * 0.60 + gas_maize * 0.52; // 425671.5 Nm3/year
    EXPECT_REL(u.Biogas_nm3, biogas);
    EXPECT_REL(u.Methane, methane);

    // Mass balance and the dry matter left in the digestate.
    const double mass_t = 8000 + 4000 + 2500;                                // 14500 t
    const double gas_t = methane * 0.00072 + (biogas - methane) * 0.001986;  // 1036.836 t
    const double digestate_t = mass_t - gas_t;                               // 13463.164 t
    const double dmOut_t = 8000 * 0.085 + 4000 * 0.06 + 2500 * 0.33 - gas_t; // 708.164 t
    const double dmOut = dmOut_t / digestate_t;                              // 0.052600

    // CHP.
    const double energy_MJ = methane * 35.8;                   // 15239038 MJ
    const double fuel_kW = energy_MJ / (3.6 * 8000);           // 529.133 kW
    const double fuelCap_kW = 1.1 * fuel_kW;                   // 582.047 kW: one engine
    const double etaEl = std::pow(fuelCap_kW, 0.074) * 0.2335; // 0.374019
    const double pEngine_kW = etaEl * fuelCap_kW;              // 217.697 kW
    const double elec_kWh = energy_MJ * etaEl / 3.6;           // 1583247.5 kWh/year
    const double heat_MJ = energy_MJ * (0.85 - etaEl);         // 7253491 MJ/year
    const double pAvg_kW = etaEl * fuel_kW;                    // 197.906 kW
    EXPECT_EQ(u.n_engine, 1);
    EXPECT_REL(u.PEReff_chp_elec, etaEl);
    EXPECT_REL(u.Pchp_el, pEngine_kW);
    // Without a biogas pipeline the CHP stays at the digester and burns no gas for a boiler.
    EXPECT_REL(u.Electric_energy_prod_CHP_heat, elec_kWh);
    EXPECT_REL(u.heat_prod_CHP_heat, heat_MJ);

    // Separation: the digestate mass splits into a thick fraction of 25 % and a liquid fraction of
    // 4 % dry matter.
    const double thick_t = (dmOut - 0.04) * digestate_t / (0.25 - 0.04); // 807.80 t
    const double liquid_t = digestate_t - thick_t;                       // 12655.37 t

    // Storage: maize 12 months in a trench; slurry 6 months in concrete beyond the 2000 m3 there are;
    // 10 % of the digestate buffered before the separator, the thick fraction (0.8 t/m3) in a trench
    // and the liquid fraction in concrete, 6 months each.
    const double vIn_m3 = 12000 + 2500 / 0.7;                                    // 15571.43 m3
    const double digester_m3 = (vIn_m3 + digestate_t / 1.05) / 2 * (45.0 / 365); // 1750.28 m3
    const double maizeStore_m3 = 2500 / 0.7;                                     // 3571.43 m3
    const double slurryStore_m3 = 6.0 / 12 * 12000 - 2000;                       // 4000 m3
    const double digStore_m3 = 6.0 / 12 * 0.1 * digestate_t / 1.05;              // 641.10 m3
    const double thickStore_m3 = 6.0 / 12 * thick_t / 0.8;                       // 504.87 m3
    const double liquidStore_m3 = 6.0 / 12 * liquid_t / 1.0;                     // 6327.68 m3
    const double concrete_m3 = slurryStore_m3 + digStore_m3 + liquidStore_m3;    // 10968.79 m3
    EXPECT_REL(u.Thick_fraction, thickStore_m3);
    EXPECT_REL(u.Liq_fraction, liquidStore_m3);
    const double site_m2 = ((digStore_m3 + liquidStore_m3 + slurryStore_m3) / 3700 * 961 +
                            digester_m3 / 2500 * 784 + (maizeStore_m3 + thickStore_m3) / 4) *
                           1.15; // 5079.42 m2

    // Heat: digester, 400 m of pipe sized for 150 kW at 20 K and 1.5 m/s, the customer's 80 kW and the
    // farm's own 20 kW.
    const double heatDigester_MJ = (mass_t * 1000 / 31536000 + digester_m3 * 1000 * 0.006 / 86400) * 4.0 *
                                   (38 - 10) * 8760 * 3.6;                                     // 2053310 MJ
    const double pipe_mm = 2000 * std::sqrt(150 / (1000 * 4.0 * 1.5 * std::numbers::pi * 20)); // 39.894 mm
    const double pipeLoss_MJ = (0.0002 * pipe_mm + 0.01) * 400 * 8000 * 3.6;                   // 207116 MJ
    const double heatUse_MJ = heatDigester_MJ + pipeLoss_MJ;                                   // 2260426 MJ
    const double demand_MJ = (20 + 80) * 8760 * 3.6;                                           // 3153600 MJ
    ASSERT_GT(heat_MJ - heatUse_MJ, demand_MJ); // so the whole demand is sold
    const double heatSold_MJ = demand_MJ;
    EXPECT_REL(u.Thermal_energy_use_CHP_heat, heatUse_MJ);

    // Electricity: tanks, feeding, heating water, digester stirring and the separator.
    const double elecUse_kWh = 0.25 * 8760 * 0.002 * concrete_m3 + 0.5 * 8000 * 0.0005 * mass_t +
                               heatDigester_MJ * 9.81 * 10 / (1000 * 3.6 * 0.6 * 4.2 * 10) +
                               0.5 * 8760 * 0.004 * digester_m3 + 1.5 * digestate_t / 1.05; // 129161.7 kWh
    EXPECT_REL(u.Electric_energy_use_CHP_heat, elecUse_kWh);

    // Investment of the CHP-with-heat case.
    const double digester = (std::pow(digester_m3, 0.7) * 1500 + 50000) * kFrom2009; // 342735.0 euro
    const double storage = ((40 * maizeStore_m3 + 10000) + (std::pow(slurryStore_m3, 0.8) * 230 + 20000) +
                            (std::pow(digStore_m3, 0.8) * 230 + 20000) + (40 * thickStore_m3 + 10000) +
                            (std::pow(liquidStore_m3, 0.8) * 230 + 20000)) *
                           kFrom2009;                            // 740182.1 euro
    const double separator = (40 * dmOut_t + 40000) * kFrom2009; // 71087.0 euro
    const double heatNetwork =
        std::exp(0.01 * pipe_mm) * (100 * 50.0 / 100 + 150) * 400 * kFrom2009; // 124036.3 euro
    const double chp = std::pow(pEngine_kW, 0.7) * 6440 * kFrom2009;           // 290123.1 euro
    const double shovel = 5 * mass_t * kFrom2009;                              // 75429 euro
    const double civil =
        (300 * 100 + 0.1 * site_m2 * 30 + (digester_m3 + slurryStore_m3 + digStore_m3) * 10 / 12) *
        kFrom2009; // 52607.2 euro
    ASSERT_GT(pAvg_kW, 128);
    ASSERT_LT(pAvg_kW, 500);
    const double grid = (60 * 200 + 25000) * kFrom2010; // 37740 euro: feed-in in the 500 kW class
    const double land = site_m2 * 30000 / 10000;        // 15238.3 euro
    const double base =
        digester + storage + separator + heatNetwork + chp + shovel + civil + grid + 10000; // 1743939.7 euro
    const double advise = 0.01 * base + 20000;                                              // 37439.4 euro
    const double engineering = (5 + (0.0001 * mass_t + 1) + 3) * base / 100;                // 182241.7 euro
    const double total = land + advise + (base + engineering) * 100 / 93;                   // 2123840.4 euro
    const double contingency = (total - advise - land) * 0.05;                              // 103558.1 euro
    const double startup = (total - advise - land) * 0.02;                                  // 41423.3 euro
    const double depreciable = base + engineering + contingency;                            // 2029739.5 euro
    EXPECT_REL(u.Digestate_treatment_CHP_Heat, separator);
    EXPECT_REL(u.Heatnetwork_CHP_Heat, heatNetwork);
    EXPECT_REL(u.Storage_CHP_Heat, storage);
    EXPECT_EQ(u.Subsidy_CHP_Heat, 0); // the Dutch scheme gives no investment subsidy
    EXPECT_REL(u.Total_CHP_Heat, total);

    // First-year revenue: electricity and heat sales, and the subsidy on the electricity delivered
    // (production minus own use), which includes the market price of that electricity.
    const double sales = elec_kWh * 0.10;                               // 158324.7 euro
    const double heatSales = heatSold_MJ * 15 / 1000;                   // 47304 euro
    const double delivered_kWh = elec_kWh - elecUse_kWh;                // 1454085.8 kWh
    const double subsidy = delivered_kWh * 0.16 - delivered_kWh * 0.10; // 87245.1 euro
    ASSERT_GT(delivered_kWh * (0.16 - 0.10), 0);
    EXPECT_REL(u.in_electricity_chp_heat, sales);
    EXPECT_REL(u.in_therm_energy_delivery_chp_heat, heatSales);
    EXPECT_REL(u.in_subsidy_electricity_chp_heat, subsidy);
    EXPECT_EQ(u.in_subsidy_heat_chp_heat, 0);
    EXPECT_REL(u.in_total_chp_heat, sales + heatSales + subsidy);

    // Yearly costs.
    const double personnel_h =
        mass_t / 1000 + (digestate_t - 5000) * (5 - 1) / (50000 - 5000); // 15.252 h/week
    const double maintenance = 0.02 * digester + 0.03 * separator +
                               ((0.002 * pEngine_kW + 1) / pEngine_kW + pEngine_kW * 0.01) * 8000 +
                               (1000 + 400) + 0.05 * shovel;                       // 31627.2 euro
    const double constrInterest = constructionInterest(land, advise, depreciable); // 21350.9 euro
    const double financed = total + kWorkCapital * total + constrInterest;         // 2187668.1 euro
    const double loan = (1 - kEquityShare) * financed;                             // 1750134.5 euro
    const HandCase heatCase{
        .advise = advise,
        .depreciable = depreciable,
        .land = land,
        .startup = startup,
        .workcap = kWorkCapital * total,
        .constrInterest = constrInterest,
        .investSubsidy = 0,
        .loan = loan,
        .annuity = annuity(loan),
        .deprYear = depreciable / kDeprYears,
        .sales = sales + heatSales,
        // After 12 years the subsidy ends but the market price is still deducted.
        .subsidy =
            [&](int y) {
                // The inclusive price earns the difference to the market price, never less than 0.
                return std::max(
                    (y <= 12 ? 0.16 : 0) * delivered_kWh - std::pow(kEsc, y - 1) * delivered_kWh * 0.10, 0.0);
            },
        .biomass = 2500 * 35.0,
        .digestate = thick_t * 5 + liquid_t * 2, // both fractions leave the farm
        .elec = elecUse_kWh * 0.12,
        .heat = 0,
        .diesel = 0.3 * mass_t * 1.2,
        .personnel = personnel_h * 52 * 30,
        .insurance = kInsurance * financed,
        .maintenance = maintenance,
        .costuser = 5000,
    };
    EXPECT_REL(u.INVsystem_chp_tpersonnel, personnel_h);
    EXPECT_REL(u.out_maintenance_chp_heat, maintenance);
    // The annuity outweighs the margin, and after the subsidy period the deduction of the market
    // price drives the subsidy revenue below zero.
    const double npv = handProjection(heatCase).npv; // -2646584.0 euro
    EXPECT_REL(u.finance_npv_chp_heat, npv);
    EXPECT_LT(u.finance_npv_chp_heat, 0);

    const double costOfFinancing =
        (constrInterest + kLoanYears * heatCase.annuity - loan) / kLoanYears; // 53772.1 euro
    const double yearlyDepr = (total - land) / kDeprYears;                    // 175716.8 euro
    const double yearlyCosts = yearlyDepr + costOfFinancing + heatCase.biomass + maintenance + heatCase.elec +
                               heatCase.diesel + heatCase.personnel + heatCase.insurance +
                               heatCase.digestate + 5000; // 438417.2 euro
    const double income = sales + heatSales + subsidy;    // 279957.7 euro
    // 2123840.4 / (279957.7 - 438417.2 + 175716.8): 123.1 years
    EXPECT_REL(u.simply_payback_time_chp_heat, total / (income - yearlyCosts + yearlyDepr));
}

// ---------------------------------------------------------------------------------------------------
// 3. A plant that upgrades its biogas and feeds it 1500 m away into an 8 bar grid, with a flare and
//    pasteurisation, under the Polish scheme: brown certificates and an investment subsidy, with
//    prices in zloty at 4 PLN per euro.
// ---------------------------------------------------------------------------------------------------
TEST_F(EngineTest, ScenarioPolishBiomethanePlant) {
    TBGXUserData& in = gUserData;
    in.substrates_mix[0] = {"Cattle slurry", 1, 6000, 0};
    in.substrates_mix[1] = {"Maize silage", 4, 4000, 35};
    in.substrates_mix[2] = {"Grass silage", 4, 1000, 30};
    in.Trt_user = 40;
    in.Apply_upgrade = true;
    in.Lfeed_gas = 1500;
    in.GasNetwork_Complex = 50;
    in.Apply_torch = true;
    in.Apply_past = true;
    in.Mpast_user = 2000;
    in.Past_Feed = 1;
    in.financial_aspects_country = kCountryPoland;
    gAdminVars.REL_Dig_Dens = 1.05;
    ASSERT_TRUE(dmCalcBGX(gUserData));
    const TBGXUserData& u = gUserData;

    // Biogas at 40 days: the slurry 10 days above, both silages 10 days below their recommendation.
    const double gas_slurry = 6000 * 6.8 / 100 * 370 * rtFactor(40 - 30); // 408 t ODM x 1.0349: 156228.5
    const double gas_maize = 4000 * 31.5 / 100 * 650 * rtFactor(40 - 50); // 1260 t ODM x 0.9429: 772235.1
    const double gas_grass = 1000 * 31.0 / 100 * 600 * rtFactor(40 - 50); // 310 t ODM x 0.9429: 175379.4
    const double biogas = gas_slurry + gas_maize + gas_grass;             // 1103843.0 Nm3/year
    const double methane = gas_slurry * 0.55 + gas_maize * 0.52 + gas_grass * 0.53; // 580439.0 Nm3/year
    EXPECT_REL(u.Biogas_nm3, biogas);
    EXPECT_REL(u.Methane, methane);

    const double mass_t = 6000 + 4000 + 1000;                               // 11000 t
    const double gas_t = methane * 0.00072 + (biogas - methane) * 0.001986; // 1457.396 t
    const double digestate_t = mass_t - gas_t;                              // 9542.604 t

    // The CHP is sized even though this case does not use it.
    const double energy_MJ = methane * 35.8;                   // 20779717 MJ
    const double fuel_kW = energy_MJ / (3.6 * 8000);           // 721.518 kW
    const double fuelCap_kW = 1.1 * fuel_kW;                   // 793.670 kW: one engine
    const double etaEl = std::pow(fuelCap_kW, 0.074) * 0.2335; // 0.382702
    EXPECT_EQ(u.n_engine, 1);
    EXPECT_REL(u.PEReff_chp_elec, etaEl);
    EXPECT_REL(u.Pchp_el, etaEl * fuelCap_kW);

    // Volumes and storage: silages 12 months in a trench, slurry 6 months beyond the 2000 m3 there are,
    // digestate 6 months, both in concrete.
    const double vIn_m3 = 6000 + 5000 / 0.7;                                     // 13142.86 m3
    const double digester_m3 = (vIn_m3 + digestate_t / 1.05) / 2 * (40.0 / 365); // 1218.14 m3
    const double silageStore_m3 = 5000 / 0.7;                                    // 7142.86 m3
    const double slurryStore_m3 = 6.0 / 12 * 6000 - 2000;                        // 1000 m3
    const double digStore_m3 = 6.0 / 12 * digestate_t / 1.05;                    // 4544.10 m3
    const double concrete_m3 = slurryStore_m3 + digStore_m3;                     // 5544.10 m3
    const double site_m2 =
        ((digStore_m3 + slurryStore_m3) / 3700 * 961 + digester_m3 / 2500 * 784 + silageStore_m3 / 4) *
        1.15; // 4148.84 m2

    // Own heat: the digester and the pasteurisation of 2000 t of digestate at 70 degrees with 80 %
    // heat recovery; the biomethane case burns that share of its methane.
    const double heatDigester_MJ = (mass_t * 1000 / 31536000 + digester_m3 * 1000 * 0.006 / 86400) * 4.0 *
                                   (38 - 10) * 8760 * 3.6;               // 1530785 MJ
    const double heatPast_MJ = 2000 * 4.0 * (70 - 10) * (1 - 0.8) / 0.8; // 120000 MJ
    const double heatUse_MJ = heatDigester_MJ + heatPast_MJ;             // 1650785 MJ
    const double ownHeat = heatUse_MJ / energy_MJ;                       // 0.079442
    EXPECT_REL(u.Thermal_energy_use_Biomethane, heatUse_MJ);

    // Biomethane: 97 % methane, 98 % of the methane recovered; the rest of the gas after own heat.
    const double biomethane = methane / 0.97 * 0.98;    // 586422.9 Nm3/year
    const double sold_Nm3 = (1 - ownHeat) * biomethane; // 539836.2 Nm3/year
    EXPECT_REL(u.Biometh_prod_Biomethane, sold_Nm3);
    EXPECT_REL(u.flow_biomethane, biomethane / 8000);

    // Compressor from 1.05 to 8 bar for the biomethane sold (W), with k = 1.2963.
    const double k = 1.2963;
    const double compressor_W = (std::pow(8 / 1.05, (k - 1) / k) - 1) * (sold_Nm3 / 31536000) *
                                (1.013 / 1.05) * 1.05 * 100000 * (k / (k - 1)) / 0.7; // 6401.5 W
    // Electricity: tanks, feeding, heating water, digester stirring, upgrading (type a below
    // 662 Nm3/h of biogas, 0.25 kWh per Nm3) and compression.
    ASSERT_LT(biogas / 8000, 662);
    const double elecUse_kWh = 0.25 * 8760 * 0.002 * concrete_m3 + 0.5 * 8000 * 0.0005 * mass_t +
                               heatDigester_MJ * 9.81 * 10 / (1000 * 3.6 * 0.6 * 4.2 * 10) +
                               0.5 * 8760 * 0.004 * digester_m3 + 0.25 * biogas * (1 - ownHeat) +
                               compressor_W * 8760 / 1000; // 379395.4 kWh
    EXPECT_REL(u.Electric_energy_use_Biomethane, elecUse_kWh);

    // Investment of the biomethane case.
    const double digester = (std::pow(digester_m3, 0.7) * 1500 + 50000) * kFrom2009; // 277589.1 euro
    const double storage = ((40 * silageStore_m3 + 10000) + (std::pow(slurryStore_m3, 0.8) * 230 + 20000) +
                            (std::pow(digStore_m3, 0.8) * 230 + 20000)) *
                           kFrom2009;                                                 // 611168.4 euro
    const double flare = (biogas / 8000 * 40 + 10000) * kFrom2009;                    // 16146.2 euro
    const double pasteurisation = (20000 * 2000 / (8000 * 1.05) + 50000) * kFrom2009; // 56974 euro
    const double heat_kW = heatUse_MJ / (3.6 * 8760);                                 // 52.35 kW
    ASSERT_LE(heat_kW, 100);                                                          // the smallest boiler
    const double boiler = 150 * heat_kW * kFrom2009;                                  // 8169.1 euro
    const double upgrading = (3000 * biogas / 8000 * (1 - ownHeat) + 600000) * kFrom2009; // 1020691.4 euro
    // Pipe for 15 m/s at 8 bar (ground and air both at 10 degrees), then the grid connection priced
    // between its 1 bar and 40 bar offers.
    const double pipe_mm = 291.34 * std::sqrt(1.013 / 8 * biomethane / 8000 / 3600); // 14.793 mm
    const double pipeline =
        (pipe_mm * pipe_mm * 0.01 + 50 * 20.0 / 100 + 50 + pipe_mm) * 1500 * kFrom2009; // 120137.9 euro
    const double gasConnection =
        (compressor_W * 5 + 100000 + (300000 - 100000) * (8 - 1) / (40.0 - 1)) * kFrom2009; // 174688.4 euro
    const double shovel = 5 * mass_t * kFrom2009;                                           // 57222 euro
    const double civil =
        (300 * 100 + 0.1 * site_m2 * 30 + (digester_m3 + slurryStore_m3 + digStore_m3) * 10 / 12) *
        kFrom2009; // 50024.2 euro
    ASSERT_LT(elecUse_kWh / 8760, 128);
    const double grid = 10000 * kFrom2010; // 10200 euro: consumption connection of the 128 kW class, no cable
    const double land = site_m2 * 30000 / 10000; // 12446.5 euro
    const double base = digester + storage + flare + pasteurisation + shovel + civil + boiler + grid +
                        upgrading + pipeline + gasConnection + 10000;             // 2413011.1 euro
    const double advise = 0.01 * base + 20000;                                    // 44130.1 euro
    const double engineering = (5 + (0.0001 * mass_t + 1) + 3) * base / 100;      // 243714.1 euro
    const double beforeSubsidy = land + advise + (base + engineering) * 100 / 93; // 2913270.4 euro
    const double contingency = (beforeSubsidy - advise - land) * 0.05;            // 142834.7 euro
    const double startup = (beforeSubsidy - advise - land) * 0.02;                // 57133.9 euro
    const double depreciable = base + engineering + contingency;                  // 2799559.9 euro
    // Investment subsidy: 30 % of the investment without start-up, reckoned in zloty against the
    // 0 to 4000000 PLN limits.
    const double subsidy_PLN = (beforeSubsidy - startup) * 30 / 100 * 4; // 3427363.8 PLN
    ASSERT_LT(subsidy_PLN, 4000000);
    const double investSubsidy = subsidy_PLN / 4;       // 856841.0 euro
    const double total = beforeSubsidy - investSubsidy; // 2056429.4 euro
    EXPECT_REL(u.Gas_upgrade_Biomethane, upgrading);
    EXPECT_REL(u.Gasnetwork_Biomethane, pipeline + gasConnection);
    EXPECT_REL(u.Boiler_Biomethane, boiler);
    EXPECT_REL(u.Electric_network_Biomethane, grid);
    EXPECT_REL(u.Subsidy_Biomethane, investSubsidy);
    EXPECT_REL(u.Total_Biomethane, total);

    // First-year revenue: biomethane at 0.45 euro/Nm3 and brown certificates at 90 PLN, i.e.
    // 22.5 euro, per thousand units sold.
    const double sales = sold_Nm3 * 0.45;                 // 242926.3 euro
    const double certificates = sold_Nm3 * 90 / 4 / 1000; // 12146.3 euro
    EXPECT_REL(u.in_biomethane_biomethane, sales);
    EXPECT_REL(u.in_subsidy_biomethane_biomethane, certificates);
    EXPECT_REL(u.in_total_biomethane, sales + certificates);

    // Yearly costs.
    const double maintenance = 0.02 * digester + 0.02 * flare + 0.02 * boiler +
                               ((500 + 200) + (1 + 2) * elecUse_kWh / 8760) // consumption connection
                               + 0.05 * upgrading + 0.5 * compressor_W + 0.05 * shovel; // 63964.5 euro
    const double workcap = kWorkCapital * beforeSubsidy;                                // 58265.4 euro
    const double constrInterest = constructionInterest(land, advise, depreciable);      // 29127.1 euro
    const double financed = beforeSubsidy + workcap + constrInterest - investSubsidy;   // 2143822.0 euro
    const double loan = (1 - kEquityShare) * financed;                                  // 1715057.6 euro
    const HandCase gasCase{
        .advise = advise,
        .depreciable = depreciable,
        .land = land,
        .startup = startup,
        .workcap = workcap,
        .constrInterest = constrInterest,
        .investSubsidy = investSubsidy,
        .loan = loan,
        .annuity = annuity(loan),
        .deprYear = (depreciable - investSubsidy) / kDeprYears,
        .sales = sales,
        // Brown certificates for 15 years, their price rising by 1 % a year.
        .subsidy = [&](int y) { return y <= 15 ? certificates * std::pow(1.01, y - 1) : 0; },
        .biomass = 4000 * 35.0 + 1000 * 30.0,
        .digestate = 0, // the digestate stays on the farm
        .elec = elecUse_kWh * 0.12,
        .heat = 0, // own heat from biogas
        .diesel = 0.3 * mass_t * 1.2,
        .personnel = mass_t / 1000 * 52 * 30,
        .insurance = kInsurance * financed,
        .maintenance = maintenance,
        .costuser = 5000,
    };
    EXPECT_REL(u.out_maintenance_biomethane, maintenance);
    // The upgrading and the grid connection cost more to run than the gas earns.
    const double npv = handProjection(gasCase).npv; // -3413364.6 euro
    EXPECT_REL(u.finance_npv_biomethane, npv);
    EXPECT_LT(u.finance_npv_biomethane, 0);

    const double costOfFinancing =
        (constrInterest + kLoanYears * gasCase.annuity - loan) / kLoanYears; // 53514.8 euro
    const double yearlyDepr = (total - land) / kDeprYears;                   // 170331.9 euro
    const double yearlyCosts = yearlyDepr + costOfFinancing + gasCase.biomass + maintenance + gasCase.elec +
                               gasCase.diesel + gasCase.personnel + gasCase.insurance + 5000; // 540177.7 euro
    // 2056429.4 / (255072.6 - 540177.7 + 170331.9): -17.9 years, the plant never pays back
    EXPECT_REL(u.simply_payback_time_biomethane, total / (sales + certificates - yearlyCosts + yearlyDepr));
}
