// The shipped templates and the inputs: the Dutch heat premium, the Italian size limit and the
// digestate used on the farm each reach the figures (hand-worked on a template); and every input,
// varied within its limits, changes some output or is on the reviewed list of inputs that change none.
#include "../project/files_project_fixture.h"

#include "value_paths.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fmxtest {
namespace {

const QString kShipped = QStringLiteral(FMX_SHIPPED_PROGRAM_DIR "/");

class TemplateInputsTest : public ProgramFolderTest {
protected:
    QString programDir() const override { return kShipped; }

    std::unique_ptr<TProject> open(const char* name) {
        std::unique_ptr<TProject> p =
            createProject(projectTemplateDir(), QString::fromUtf8(name), kDefaultSubsidyName);
        EXPECT_TRUE(p) << name << ": " << takeMessages().join(QLatin1Char(' ')).toStdString();
        return p;
    }
    // Sets an input as the user types it; the project recalculates.
    static void set(TProject& p, const char* path, const char* text) {
        setValueText(findValueByPath(&p, QString::fromUtf8(path)), QString::fromUtf8(text),
                     QString::fromUtf8(path));
    }
    // Sets a value of the subsidy rules and recalculates (the rules are no input group).
    static void setRule(TProject& p, const char* path, const char* text) {
        setValueText(findValueByPath(p.projectSub(), QString::fromUtf8(path)), QString::fromUtf8(text),
                     QString::fromUtf8(path));
        ASSERT_TRUE(p.calc(nullptr));
    }
    static double value(TProject& p, const char* path) {
        return findValueByPath(&p, QString::fromUtf8(path))->getAsFloat();
    }
    static double out(TProject& p, const char* xml) {
        for (const char* obj : {"BiomassOut", "InstallationOut", "ExploitationOut"})
            if (TAbstractDataValue* v =
                    findObjectByPath(&p, QLatin1String(obj))->getValueWithXML(QLatin1String(xml)))
                return v->getAsFloat();
        ADD_FAILURE() << "no output " << xml;
        return 0;
    }
    // pro_rev_subsidy of operating year y of the case (finance_chp, finance_chp_heat, ...).
    static double yearSubsidy(TProject& p, const char* caseObj, int y) {
        TDataObj* finance = findObjectByPath(&p, QStringLiteral("FinanceOut.") + QLatin1String(caseObj));
        return finance->getListWithID(ldefFinanceYearList)
            ->obj(y + 1)
            ->getValueWithXML(QStringLiteral("pro_rev_subsidy"))
            ->getAsFloat();
    }
};

TEST_F(TemplateInputsTest, DutchHeatPremiumIsPaidOnTheHeatSoldForTheSchemesYears) {
    std::unique_ptr<TProject> p = open("NL project template");
    ASSERT_TRUE(p);
    // Heat sold: (20 kW on the farm + 100 kW customer) x 8760 h x 3.6 = 3,784,320 MJ = 3,784.32 GJ,
    // all of it, as the CHP has more heat left; sold at 8 EUR/GJ: 30,274.56 EUR.
    ASSERT_NEAR(out(*p, "in_therm_energy_delivery_chp_heat"), 30274.56, 1e-6);
    EXPECT_EQ(out(*p, "in_subsidy_heat_chp_heat"), 0); // the template's premium is 0
    const double total = out(*p, "in_total_chp_heat");
    const double chpSubsidy = out(*p, "in_subsidy_electricity_chp");
    const double year1 = yearSubsidy(*p, "finance_chp_heat", 1);

    // 5 EUR/GJ on top of the heat price: 5 x 3,784.32 = 18,921.60 EUR a year for the 12 years.
    set(*p, "SubsidyIn.SubNetHeat", "5");
    EXPECT_NEAR(out(*p, "in_subsidy_heat_chp_heat"), 18921.60, 1e-6);
    EXPECT_NEAR(out(*p, "in_total_chp_heat"), total + 18921.60, 1e-6);
    EXPECT_NEAR(yearSubsidy(*p, "finance_chp_heat", 1), year1 + 18921.60, 1e-6);
    EXPECT_EQ(out(*p, "in_subsidy_electricity_chp"), chpSubsidy); // only the case that sells heat

    // A premium of 10 years ends after year 10.
    setRule(*p, "SubsidyNetherlands.SubNetYears", "10");
    const double withPremium10 = yearSubsidy(*p, "finance_chp_heat", 10);
    const double withPremium11 = yearSubsidy(*p, "finance_chp_heat", 11);
    set(*p, "SubsidyIn.SubNetHeat", "0");
    EXPECT_NEAR(withPremium10 - yearSubsidy(*p, "finance_chp_heat", 10), 18921.60, 1e-6);
    EXPECT_NEAR(withPremium11 - yearSubsidy(*p, "finance_chp_heat", 11), 0, 1e-6);

    // A premium that includes the heat price (12 EUR/GJ against 8 EUR/GJ sold): year 1 pays
    // (12 - 8) x 3,784.32 = 15,137.28 EUR; year 2, with the heat price 2 % higher,
    // 12 x 3,784.32 - 1.02 x 8 x 3,784.32 = 14,531.79 EUR.
    setRule(*p, "SubsidyNetherlands.SubNetYears", "12");
    const double base2 = yearSubsidy(*p, "finance_chp_heat", 2);
    setRule(*p, "SubsidyNetherlands.SubNetApply.SubApplyThermCompl", "Yes");
    set(*p, "SubsidyIn.SubNetHeat", "12");
    EXPECT_NEAR(out(*p, "in_subsidy_heat_chp_heat"), 15137.28, 1e-6);
    EXPECT_NEAR(yearSubsidy(*p, "finance_chp_heat", 2) - base2, 14531.7888, 1e-6);
    // Below the heat price it pays nothing, never a charge.
    set(*p, "SubsidyIn.SubNetHeat", "6");
    EXPECT_EQ(out(*p, "in_subsidy_heat_chp_heat"), 0);
    EXPECT_NEAR(yearSubsidy(*p, "finance_chp_heat", 2), base2, 1e-6);
}

TEST_F(TemplateInputsTest, ItalianTariffFollowsTheSizeLimitOfTheRules) {
    std::unique_ptr<TProject> p = open("IT project template");
    ASSERT_TRUE(p);
    // 5,960,468.8 kWh in 8,000 h: 745 kW average, a small plant under the shipped 1,000 kW. The
    // all-in tariff includes the market price of 0.072 EUR/kWh:
    // small: 5,960,468.8 x (0.28 - 0.072) = 1,239,777.5 EUR; large: x (0.23 - 0.072) = 941,754.1 EUR.
    const double elec_kWh = out(*p, "Electric_energy_prod_CHP");
    ASSERT_NEAR(elec_kWh, 5960468.8, 0.1);
    EXPECT_NEAR(out(*p, "in_subsidy_electricity_chp"), elec_kWh * (0.28 - 0.072), 1e-6);
    EXPECT_NEAR(out(*p, "in_subsidy_electricity_chp"), 1239777.5, 0.1);
    setRule(*p, "SubsidyItaly.SubItaSizeCrit", "745");
    EXPECT_NEAR(out(*p, "in_subsidy_electricity_chp"), 941754.1, 0.1);
    setRule(*p, "SubsidyItaly.SubItaSizeCrit", "746");
    EXPECT_NEAR(out(*p, "in_subsidy_electricity_chp"), 1239777.5, 0.1);
}

TEST_F(TemplateInputsTest, WalloonCertificatePriceEscalates) {
    std::unique_ptr<TProject> p = open("FR project template");
    ASSERT_TRUE(p);
    // 153,009.81 EUR of green certificates a year for 15 years at the shipped escalation of 0 %.
    ASSERT_NEAR(yearSubsidy(*p, "finance_chp", 1), 153009.81, 0.01);
    ASSERT_NEAR(yearSubsidy(*p, "finance_chp", 10), 153009.81, 0.01);
    // 3 % a year: year 2 earns 153,009.81 x 1.03 = 157,600.10 EUR, year 10 x 1.03^9 = 199,643.09 EUR.
    set(*p, "SubsidyIn.SubWalGreenEsc", "3");
    EXPECT_NEAR(yearSubsidy(*p, "finance_chp", 1), 153009.81, 0.01);
    EXPECT_NEAR(out(*p, "in_subsidy_electricity_chp"), 153009.81, 0.01);
    EXPECT_NEAR(yearSubsidy(*p, "finance_chp", 2), 157600.10, 0.01);
    EXPECT_NEAR(yearSubsidy(*p, "finance_chp", 10), 199643.09, 0.01);
}

TEST_F(TemplateInputsTest, DigestateUsedOnTheFarmIsNotExported) {
    std::unique_ptr<TProject> p = open("Default project template");
    ASSERT_TRUE(p);
    // 9,854.41 t of digestate at 2 EUR/t export cost: 19,708.82 EUR a year.
    const double digestate_t = out(*p, "Biomass_total_output_ton");
    ASSERT_NEAR(digestate_t, 9854.41, 0.01);
    EXPECT_EQ(out(*p, "Dig_Mproduced"), digestate_t);
    EXPECT_NEAR(out(*p, "out_digested_biomass_output_chp"), 19708.82, 0.01);

    struct Case {
        const char* used;
        double exportCost; // (9,854.41 - used on the farm, at least 0) x 2 EUR/t
    };
    const Case cases[] = {{"4000", 11708.82}, {"9854", 0.82}, {"12000", 0}};
    for (const Case& c : cases) {
        set(*p, "StorageIn.Dig_Muselocal", c.used);
        for (const char* k : {"chp", "chp_heat", "biomethane", "b_ext_heat"})
            EXPECT_NEAR(out(*p, (std::string("out_digested_biomass_output_") + k).c_str()), c.exportCost,
                        0.01)
                << c.used << " " << k;
        EXPECT_EQ(out(*p, "Dig_Mproduced"), digestate_t) << "the farm's use leaves the production as it is";
    }
    EXPECT_THROW(set(*p, "StorageIn.Dig_Muselocal", "-1"), TBaseDataError);

    // Separated: the digestate is no longer exported as such, so its local use counts no more; the
    // thick fraction used on the farm comes off the thick fraction exported.
    set(*p, "InstallationIn.Apply_sep", "Yes");
    const double thick_t = out(*p, "ThickFrac_Mproduced"), liquid_t = out(*p, "LiqFrac_Mproduced");
    EXPECT_EQ(out(*p, "Dig_Mproduced"), 0);
    EXPECT_NEAR(thick_t + liquid_t, digestate_t, 1e-6);
    const double thickPrice = value(*p, "ExploitationIn.biomass_relcost_thickfrac");
    const double liquidPrice = value(*p, "ExploitationIn.biomass_relcost_liqfrac");
    ASSERT_NE(thickPrice, 0);
    set(*p, "StorageIn.ThickFrac_Muselocal", "300");
    EXPECT_NEAR(out(*p, "out_digested_biomass_output_chp"),
                (thick_t - 300) * thickPrice + liquid_t * liquidPrice, 1e-6);
}

// ---- inputs that change no output ----

// The reviewed inputs that change no output, with the reason. A path names a value from the
// project (or, under "Rules.", from the subsidy rules); "[]" stands for every row of a list.
const std::map<std::string, std::string> kNoEffect = {
    {"AdminVars.AdmComponentsDatabase.AdmC11_GasNetwork",
     "the pipelines carry no maintenance in the calculation; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmC12_BoilerA",
     "the boiler costs are linear in the heat demand; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmC12_BoilerB",
     "the boiler costs are linear in the heat demand; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmC12_BoilerC",
     "the boiler costs are linear in the heat demand; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmC12_Sep",
     "the separator's cost curve has no such term; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmC3_Trench",
     "the trench cost is linear in its volume; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmC3_Upgrade_a",
     "the upgrading cost curve has no such term; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmC3_Upgrade_b",
     "the upgrading cost curve has no such term; the calculation does not read it"},
    {"AdminVars.AdmComponentsDatabase.AdmBY_Polyester",
     "only for liquid co-substrates in a plastic tank, which no template has"},
    {"AdminVars.AdmComponentsDatabase.AdmC1_Polyester",
     "only for liquid co-substrates in a plastic tank, which no template has"},
    {"AdminVars.AdmComponentsDatabase.AdmC2_Polyester",
     "only for liquid co-substrates in a plastic tank, which no template has"},
    {"AdminVars.AdmComponentsDatabase.AdmC3_Polyester",
     "only for liquid co-substrates in a plastic tank, which no template has"},
    {"AdminVars.AdmMaxPaybackPeriod", "read by the report's conclusion only, not by the calculation"},
    {"AdminVars.AdmRAT_RO_eff_K",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_RO_eff_Nmin",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_RO_eff_Ntot",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_RO_eff_P",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_RO_eff_dm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_RO_eff_odm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_UF_eff_K",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_UF_eff_Nmin",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_UF_eff_Ntot",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_UF_eff_P",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_UF_eff_dm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_UF_eff_odm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_dry_eff_K",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_dry_eff_Nmin",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_dry_eff_Ntot",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_dry_eff_P",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_dry_eff_dm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_dry_eff_odm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_sep_eff_K",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_sep_eff_Nmin",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_sep_eff_Ntot",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_sep_eff_P",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_sep_eff_dm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmRAT_sep_eff_odm",
     "treatment efficiency shown for reference; the calculation does not split the nutrients"},
    {"AdminVars.AdmSubstrateCosubList[].AdmCO2",
     "shown for reference; the biogas is counted by its methane content"},
    {"AdminVars.AdmSubstrateCosubList[].AdmPER_slib_i",
     "sludge share kept with the substrate; the calculation does not use it"},
    {"AdminVars.AdmClimGridYear",
     "tells the reader which year the grid electricity factor describes; the factor itself counts"},
    {"AdminVars.AdmSubstrateManureList[].AdmCO2",
     "shown for reference; the biogas is counted by its methane content"},
    {"AdminVars.AdmSubstrateManureList[].AdmPER_slib_i",
     "sludge share kept with the substrate; the calculation does not use it"},
    {"AdminVars.AdmSubstrateManureList[].AdmRELprod_i",
     "the biomass page turns a number of animals into tons with it; the calculation reads the tons"},
    {"AdminVars.AdmTEMPthermophilic",
     "every digester is heated to the mesophilic temperature: thermophilic operation is not applied"},
    {"EnergyIn.Apply_buyheat", "kept with the project; the case with a heat supplier always buys its heat"},
    {"EnergyIn.Lbuyheat", "kept with the project; the bought heat is priced per GJ, without a pipe"},
    {"ExploitationIn.subsidy_perpayment3", "the third payment falls at the end of the construction period "
                                           "(100 %) in every template, so it bears no interest"},
    {"Rules.SubsidyEstonia.SubEstApply.SubApplyBiomethCompl",
     "the scheme pays no biomethane premium that could include the market price"},
    {"Rules.SubsidyEstonia.SubEstApply.SubApplyThermCompl",
     "the scheme pays no heat premium that could include the market price"},
    {"Rules.SubsidyFlanders.SubFlaApply.SubApplyBiomethCompl",
     "the scheme pays no biomethane premium that could include the market price"},
    {"Rules.SubsidyFlanders.SubFlaApply.SubApplyThermCompl",
     "the scheme pays no heat premium that could include the market price"},
    {"Rules.SubsidyGermany.SubGerALL", "the bands follow from the upper limits"},
    {"Rules.SubsidyGermany.SubGerApply.SubApplyBiomethCompl",
     "the scheme pays no biomethane premium that could include the market price"},
    {"Rules.SubsidyGermany.SubGerApply.SubApplyThermCompl",
     "the scheme pays no heat premium that could include the market price"},
    {"Rules.SubsidyGermany.SubGerBLL", "the bands follow from the upper limits"},
    {"Rules.SubsidyGermany.SubGerCLL", "the bands follow from the upper limits"},
    {"Rules.SubsidyGermany.SubGerDLL", "the bands follow from the upper limits"},
    {"Rules.SubsidyGermany.SubGerDUL", "counts only above 10,000 kW average power, beyond every template and "
                                       "variant (the engine tests cover it)"},
    {"Rules.SubsidyItaly.SubItaApply.SubApplyBiomethCompl",
     "the scheme pays no biomethane premium that could include the market price"},
    {"Rules.SubsidyItaly.SubItaApply.SubApplyThermCompl",
     "the scheme pays no heat premium that could include the market price"},
    {"Rules.SubsidyNetherlands.SubNetList[].SubNetLL",
     "the Dutch heat-use bands are kept in the rule file; the calculation does not read them"},
    {"Rules.SubsidyNetherlands.SubNetList[].SubNetULEur",
     "the Dutch heat-use bands are kept in the rule file; the calculation does not read them"},
    {"Rules.SubsidyNetherlands.SubNetList[].SubNetULMJ",
     "the Dutch heat-use bands are kept in the rule file; the calculation does not read them"},
    {"Rules.SubsidyPoland.SubPolEffrefEle",
     "halved or doubled, the plants' primary energy saving stays on the same side of the certificate limits"},
    {"Rules.SubsidyPoland.SubPolEffrefTherm",
     "halved or doubled, the plants' primary energy saving stays on the same side of the certificate limits"},
    {"Rules.SubsidyPoland.SubPolCritViolet",
     "the plants' primary energy saving (about 35 %) lies far above the limit of 10 %, halved or doubled"},
    {"Rules.SubsidyPoland.SubPolApply.SubApplyThermCompl",
     "the scheme pays no heat premium that could include the market price"},
    {"Rules.SubsidyWallons.SubWalApply.SubApplyBiomethCompl",
     "the scheme pays no biomethane premium that could include the market price"},
    {"Rules.SubsidyWallons.SubWalApply.SubApplyThermCompl",
     "the scheme pays no heat premium that could include the market price"},
    {"Rules.SubsidyWallons.SubWalCCorrGC", "the shipped rules pay the full rate for the whole period (T100 = "
                                           "TTotal), so the reduced rate never applies"},
    {"Rules.SubsidyWallons.SubWalT100",
     "with the shipped correction of 100 % the reduced rate equals the full rate"},
    {"Rules.SubsidyWallons.SubWalTTotal", "ends the certificates only when longer than the full-rate period "
                                          "of 15 years, beyond the projection when doubled"},
    {"StorageIn.Cosub_sol_StorType_user", "only one kind of storage (a trench) is offered"},
    {"StorageIn.Man_sol_StorType_user", "only one kind of storage (a trench) is offered"},
    {"StorageIn.ThickDriedFrac_StorType_user", "only one kind of storage (a trench) is offered"},
    {"StorageIn.ThickFrac_StorType_user", "only one kind of storage (a trench) is offered"},
    {"SubsidyIn.SubPolInv", "the fixed grant counts only when larger than the percentage grant, which is far "
                            "larger in the Polish plants"},
    {"SubsidyIn.SubUserBiomethane",
     "kept with the project; the calculation uses the schemes of the subsidy rules"},
    {"SubsidyIn.SubUserElec1",
     "kept with the project; the calculation uses the schemes of the subsidy rules"},
    {"SubsidyIn.SubUserElec2",
     "kept with the project; the calculation uses the schemes of the subsidy rules"},
    {"SubsidyIn.SubUserHeat", "kept with the project; the calculation uses the schemes of the subsidy rules"},
    // Parts of the current schemes that the historic rules leave switched off (their base figure is 0,
    // so the figure that depends on it has nothing to act on in the 2011 templates).
    {"AdminVars.AdmSmallPlantFactor", "acts only below the small-plant power limit, 0 in the 2011 data"},
    {"AdminVars.AdmSmallPlantExponent", "acts only below the small-plant power limit, 0 in the 2011 data"},
    {"AdminVars.AdmSmallPlantLimit",
     "no 2011 template is small enough for the limit to matter at its factor 1"},
    {"Rules.SubsidyEstonia.SubEstBiomethRef", "the biomethane premium lasts 0 years in the 2011 rules"},
    {"Rules.SubsidyEstonia.SubEstBiomethYears", "the biomethane reference price is 0 in the 2011 rules"},
    {"Rules.SubsidyFlanders.SubFlaGreenYears", "counts only with a banding factor, 0 in the 2011 rules"},
    {"Rules.SubsidyGermany.SubGerDegressionYear", "counts only with a degression, 0 in the 2011 rules"},
    {"Rules.SubsidyGermany.SubGerFlexSurcharge",
     "paid only outside the small-plant rule, which has no limit in 2011"},
    {"Rules.SubsidyGermany.SubGerTenderValue",
     "paid only outside the small-plant rule, which has no limit in 2011"},
    {"Rules.SubsidyItaly.SubItaBiomethTariff", "paid for 0 years in the 2011 rules"},
    {"Rules.SubsidyItaly.SubItaBiomethYears", "the biomethane tariff is 0 in the 2011 rules"},
    {"Rules.SubsidyItaly.SubItaGrantCap", "caps a capital grant of 0 % in the 2011 rules"},
    {"Rules.SubsidyNetherlands.SubNetFloorElec", "counts only with a base amount, 0 in the 2011 rules"},
    {"Rules.SubsidyNetherlands.SubNetFloorGas", "counts only with a base amount, 0 in the 2011 rules"},
    {"Rules.SubsidyPoland.SubPolBiomethYears", "the biomethane reference price is 0 in the 2011 rules"},
    {"Rules.SubsidyPoland.SubPolRefLimit", "the reference price is 0 in the 2011 rules"},
    {"Rules.SubsidyPoland.SubPolRefPrice", "paid only below the power limit, 0 kW in the 2011 rules"},
    {"Rules.SubsidyPoland.SubPolRefYears", "the reference price is 0 in the 2011 rules"},
    // The rules of 2025 that the historic rules leave switched off: outside the small-plant rule,
    // which has no limit in 2011, or with a price of 0.
    {"AdminVars.AdmSubstrateCosubList[].AdmMaizeGrain", "counts only with a maize cap, 0 in the 2011 rules"},
    {"AdminVars.AdmSubstrateManureList[].AdmMaizeGrain", "counts only with a maize cap, 0 in the 2011 rules"},
    {"AdminVars.AdmSubstrateCosubList[].AdmManureShare", "only manure lines count toward the manure share"},
    {"AdminVars.AdmSubstrateManureList[].AdmManureShare",
     "counts only with a smallest manure share, 0 in the 2011 rules"},
    {"Rules.SubsidyGermany.SubGerCapPower", "acts only on the statutory value, 0 in the 2011 rules"},
    {"Rules.SubsidyGermany.SubGerCapShare", "acts only on the statutory value, 0 in the 2011 rules"},
    {"Rules.SubsidyGermany.SubGerMaizeCap",
     "acts only outside the small-plant rule, which has no limit in 2011"},
    {"Rules.SubsidyGermany.SubGerPaidHours",
     "acts only outside the small-plant rule, which has no limit in 2011"},
    {"Rules.SubsidyGermany.SubGerPaidHoursSmall",
     "acts only outside the small-plant rule, which has no limit in 2011"},
    {"Rules.SubsidyGermany.SubGerPaidHoursSmallPower",
     "acts only outside the small-plant rule, which has no limit in 2011"},
    {"Rules.SubsidyGermany.SubGerStatMaxPower", "acts only on the statutory value, 0 in the 2011 rules"},
    {"Rules.SubsidyGermany.SubGerStatValue",
     "paid only outside the small-plant rule, which has no limit in 2011"},
    {"Rules.SubsidyGermany.SubGerTenderMinPower", "acts only on the statutory value, 0 in the 2011 rules"},
    {"Rules.SubsidyPoland.SubPolBiomethMaxPower", "the biomethane reference price is 0 in the 2011 rules"},
    {"Rules.SubsidyPoland.SubPolRefShare", "the reference price is 0 in the 2011 rules"},
    {"Rules.SubsidyItaly.SubItaSizeBasis",
     "measured on installed power, the Italian plants stay on the same side of the 1,000 kW limit"},
};

struct TInput {
    std::string key;                         // path with list rows as "[]"
    std::vector<TAbstractDataValue*> values; // one value, or the column of a list
};

void collectInputs(TDataObj* obj, const QString& path, std::map<std::string, TInput>& inputs) {
    for (int i = 0; i < obj->ValueCount(); ++i) {
        TAbstractDataValue* v = obj->value(i);
        const TDataValueType t = v->Definition()->ValueType();
        // Texts and references are not varied: texts are captions, a reference picks a record.
        if (t == dvtString || t == dvtReference) continue;
        const std::string key = (path.isEmpty() ? QString() : path + QLatin1Char('.')).toStdString() +
                                v->Definition()->XMLName().toStdString();
        TInput& in = inputs[key];
        in.key = key;
        in.values.push_back(v);
    }
    for (int i = 0; i < obj->objCount(); ++i)
        collectInputs(obj->obj(i), path + QLatin1Char('.') + obj->obj(i)->Definition()->XMLName(), inputs);
    for (int l = 0; l < obj->ListCount(); ++l) {
        TDataObjList* list = obj->list(l);
        for (int i = 0; i < list->objCount(); ++i)
            collectInputs(list->obj(i),
                          path + QLatin1Char('.') + list->Definition()->XMLName() + QStringLiteral("[]"),
                          inputs);
    }
}

std::map<std::string, TInput> inputsOf(TProject& p) {
    std::map<std::string, TInput> inputs;
    for (int i = 0; i < p.objCount(); ++i)
        if (dynamic_cast<TProjInputData*>(p.obj(i)))
            collectInputs(p.obj(i), p.obj(i)->Definition()->XMLName(), inputs);
    // The rules' schemes; the root's own values are the file's bookkeeping.
    TDataObj* rules = p.projectSub();
    for (int i = 0; i < rules->objCount(); ++i)
        collectInputs(rules->obj(i), QStringLiteral("Rules.") + rules->obj(i)->Definition()->XMLName(),
                      inputs);
    return inputs;
}

void collectOutputs(TDataObj* obj, std::vector<double>& out) {
    for (int i = 0; i < obj->ValueCount(); ++i) {
        TAbstractDataValue* v = obj->value(i);
        const TDataValueType t = v->Definition()->ValueType();
        // DummyCalc counts the runs; it is no figure.
        if (v->Definition()->InternalID() == valDummyCalc) continue;
        if (t == dvtFloat || t == dvtFloat0 || t == dvtFloat1 || t == dvtFloat2)
            out.push_back(v->getAsFloat());
    }
    for (int i = 0; i < obj->objCount(); ++i)
        collectOutputs(obj->obj(i), out);
    for (int l = 0; l < obj->ListCount(); ++l)
        for (int i = 0; i < obj->list(l)->objCount(); ++i)
            collectOutputs(obj->list(l)->obj(i), out);
}

std::vector<double> outputsOf(TProject& p) {
    std::vector<double> out;
    for (int32_t def : {defBiomassOut, defInstallationOut, defExploitationOut, defFinanceOut})
        collectOutputs(p.getSubObjWithDefID(def), out);
    return out;
}

bool isWhole(TAbstractDataValue* v) {
    return v->Definition()->ValueType() == dvtEnum || v->Definition()->ValueType() == dvtInteger;
}
double numberOf(TAbstractDataValue* v) {
    return isWhole(v) ? v->getAsInteger() : v->getAsFloat();
}

// Other values within the limits: other entries of a choice; half and double a number (1 and 1000
// for 0), so that limits such as a power threshold are crossed.
std::vector<double> variations(TAbstractDataValue* v) {
    const TDataValueDef* d = v->Definition();
    std::vector<double> result;
    if (d->ValueType() == dvtEnum) {
        for (int i = 0; i < d->enumCount(); ++i)
            if (d->getEnumIDForIndex(i) != v->getAsInteger()) result.push_back(d->getEnumIDForIndex(i));
        return result;
    }
    const double x = numberOf(v);
    const double lo = d->mmdValuePresent(0) ? d->mmdValueAsFloat(0) : -1e300;
    const double hi = d->mmdValuePresent(1) ? d->mmdValueAsFloat(1) : 1e300;
    for (double c : x == 0 ? std::vector<double>{1, 1000} : std::vector<double>{x / 2, x * 2}) {
        if (d->ValueType() == dvtInteger) c = std::round(c);
        c = std::clamp(c, lo, hi);
        if (c != x) result.push_back(c);
    }
    return result;
}

void setNumber(TAbstractDataValue* v, double x) {
    if (isWhole(v))
        v->setAsInteger(static_cast<int32_t>(x));
    else
        v->setAsFloat(x);
}

// Every number of the inputs, in a fixed order.
std::vector<double> inputNumbers(const std::map<std::string, TInput>& inputs) {
    std::vector<double> all;
    for (const auto& [key, in] : inputs)
        for (TAbstractDataValue* v : in.values)
            all.push_back(numberOf(v));
    return all;
}

// Varies every input still in candidates (one at a time, a list column as a whole) on the project
// that open() makes, and removes those that change an output or make the calculation fail. An input
// that sets others (a volume sets the mass) cannot be put back by itself: the project is then opened
// afresh.
void dropInputsWithEffect(const std::function<std::unique_ptr<TProject>()>& open,
                          std::set<std::string>& candidates) {
    std::unique_ptr<TProject> p = open();
    ASSERT_TRUE(p && p->calc(nullptr));
    const std::vector<double> base = outputsOf(*p);
    std::map<std::string, TInput> inputs = inputsOf(*p);
    const std::vector<double> baseInputs = inputNumbers(inputs);
    const std::vector<std::string> keys(candidates.begin(), candidates.end());
    p->setRecalcAllowed(false);
    for (const std::string& key : keys) {
        auto found = inputs.find(key);
        if (found == inputs.end()) continue;
        TInput& in = found->second;
        std::vector<double> old;
        for (TAbstractDataValue* v : in.values)
            old.push_back(numberOf(v));
        bool effect = false;
        for (double x : variations(in.values.front())) {
            for (TAbstractDataValue* v : in.values)
                setNumber(v, x);
            effect = !p->calc(nullptr) || outputsOf(*p) != base;
            if (effect) break;
        }
        for (size_t i = 0; i < in.values.size(); ++i)
            setNumber(in.values[i], old[i]);
        if (effect) candidates.erase(key);
        if (inputNumbers(inputs) != baseInputs) {
            p->setRecalcAllowed(true);
            p = open();
            ASSERT_TRUE(p && p->calc(nullptr));
            ASSERT_EQ(outputsOf(*p), base);
            inputs = inputsOf(*p);
            p->setRecalcAllowed(false);
        }
    }
    ASSERT_TRUE(p->calc(nullptr));
    p->setRecalcAllowed(true);
    EXPECT_EQ(outputsOf(*p), base) << "the inputs were put back";
}

TEST_F(TemplateInputsTest, EveryInputChangesAnOutputOrIsOnTheReviewedList) {
    // The shipped templates, and the default one with the options and schemes they leave off.
    struct Context {
        const char* name;
        std::vector<std::pair<const char*, const char*>> edits;
    };
    const std::vector<std::pair<const char*, const char*>> exportCosts = {
        {"ExploitationIn.biomass_relcost_dig", "3"},
        {"ExploitationIn.biomass_relcost_thickfrac", "3"},
        {"ExploitationIn.biomass_relcost_liqfrac", "3"},
        {"ExploitationIn.biomass_relcost_thickdriedfrac", "3"},
        {"ExploitationIn.biomass_relcost_retuf", "3"},
        {"ExploitationIn.biomass_relcost_retro", "3"},
        {"ExploitationIn.biomass_relcost_water", "3"}};
    std::vector<Context> contexts = {
        {"Default project template", {}},
        // A carbon price, so that its years, escalation, certificate size, cases and basis count.
        {"Default project template", {{"ExploitationIn.carbon_price", "50"}}},
        {"NL project template", {}},
        {"DE project template", {}},
        {"FR project template", {}},
        {"IT project template", {}},
        {"PL project template", {}},
        {"ET project template", {}},
        {"UK project template", {}},
        {"US project template", {}},
        // A Dutch heat premium, the Estonian conditions, a large Italian plant.
        {"NL project template", {{"SubsidyIn.SubNetHeat", "5"}}},
        {"ET project template",
         {{"SubsidyIn.SubEstApplyYoung", "Yes"}, {"SubsidyIn.SubEstApplyLessFavArea", "Yes"}}},
        {"IT project template", {{"BiomassIn.SubstrateManureList[1].Msub_i", "60000"}}},
        // A German plant above 5,000 kW average power with every bonus.
        {"Default project template",
         {{"BiomassIn.SubstrateManureList[1].Msub_i", "200000"},
          {"BiomassIn.SubstrateCosubList[1].Msub_i", "100000"},
          {"SubsidyIn.SubGerApplyResidue", "Yes"},
          {"SubsidyIn.SubGerApplyInnovative", "Yes"},
          {"SubsidyIn.SubGerApplyFormaldehyde", "Yes"},
          {"SubsidyIn.SubGerApplyManure", "Yes"},
          {"SubsidyIn.SubGerApplyGas350", "Yes"},
          {"SubsidyIn.SubGerApplyGas700", "Yes"}}},
        // Separation with further processing, pasteurised substrate, the CHP at the heat customer,
        // Flanders.
        {"Default project template",
         {{"InstallationIn.Apply_sep", "Yes"},
          {"InstallationIn.Apply_UFRO", "Yes"},
          {"InstallationIn.Apply_past", "Yes"},
          {"InstallationIn.Past_Feed", "Treat substrate"},
          {"InstallationIn.mpast_user", "2000"},
          {"EnergyIn.Apply_biogasnet", "Yes"},
          {"ExploitationIn.financial_aspects_country", "Flanders"},
          {"SubsidyIn.SubFlaCHPPrice", "27"},
          {"SubsidyIn.SubFlaGreenPrice", "90"}}},
        // Separation with drying, a plug-flow digester, one grid connection, a bag and a plastic
        // tank, five times the input (violet certificates in Poland).
        {"Default project template",
         {{"InstallationIn.Apply_sep", "Yes"},
          {"InstallationIn.Apply_dry", "Yes"},
          {"BiomassIn.Digester_type", "Plugflow"},
          {"EnergyIn.Apply_doubleconnect_elec", "No"},
          {"StorageIn.Man_liq_StorType_user", "Bag"},
          {"StorageIn.Dig_StorType_user", "Stainless steel"},
          {"StorageIn.Cosub_liq_StorType_user", "Plastic"},
          {"BiomassIn.SubstrateManureList[1].Msub_i", "40000"},
          {"BiomassIn.SubstrateCosubList[1].Msub_i", "20000"},
          {"ExploitationIn.financial_aspects_country", "Poland"},
          {"SubsidyIn.SubPolVioletPrice", "60"},
          {"SubsidyIn.SubPolVioletDuration", "15"},
          {"SubsidyIn.SubPolYellowPrice", "40"},
          {"SubsidyIn.SubPolYellowDuration", "15"},
          {"SubsidyIn.SubPolBrownPrice", "100"},
          {"SubsidyIn.SubPolBrownDuration", "15"}}},
    };
    for (size_t i = contexts.size() - 2; i < contexts.size(); ++i)
        contexts[i].edits.insert(contexts[i].edits.begin(), exportCosts.begin(), exportCosts.end());

    std::set<std::string> candidates;
    bool first = true;
    for (const Context& c : contexts) {
        SCOPED_TRACE(c.name);
        const auto openContext = [&]() {
            std::unique_ptr<TProject> p = open(c.name);
            if (!p) return p;
            for (const auto& [path, text] : c.edits)
                set(*p, path, text);
            EXPECT_FALSE(p->recalcNeeded());
            return p;
        };
        if (first) {
            std::unique_ptr<TProject> p = openContext();
            ASSERT_TRUE(p);
            for (const auto& [key, in] : inputsOf(*p))
                candidates.insert(key);
        }
        first = false;
        dropInputsWithEffect(openContext, candidates);
    }

    std::string unexplained, stale;
    for (const std::string& key : candidates)
        if (!kNoEffect.count(key)) unexplained += "\n  " + key;
    for (const auto& [key, reason] : kNoEffect)
        if (!candidates.count(key)) stale += "\n  " + key;
    EXPECT_TRUE(unexplained.empty()) << "inputs that change no output and are not on the list:"
                                     << unexplained;
    EXPECT_TRUE(stale.empty()) << "on the list, but they change an output:" << stale;
}

} // namespace
} // namespace fmxtest
