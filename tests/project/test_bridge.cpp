// The calculation bridge: a project filled from the engine's reference records is calculated and
// compared with a direct run of the engine on those records; the name tables are checked against
// the records and the schema; money, signs, units, year lists and failures.
#include "project_fixture.h"

#include "bridge_project.h"
#include "climate_project.h"
#include "plausibility.h"
#include "project_calc.h"
#include "project_names.h"

#include "bgx_case_fields.h"
#include "bgx_fixture.h"
#include "errors.h"
#include "log.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace fmx;
using namespace fmxtest;

namespace {

template <class R, class T> size_t offsetIn(T R::*field) {
    alignas(R) static unsigned char storage[sizeof(R)];
    const auto* probe = reinterpret_cast<const R*>(storage);
    return static_cast<size_t>(reinterpret_cast<const unsigned char*>(&(probe->*field)) - storage);
}

struct TSpan {
    size_t offset, size, align;
    std::string name;
};

template <class R, class T> TSpan spanOf(T R::*field, std::string name) {
    return {offsetIn(field), sizeof(T), alignof(T), std::move(name)};
}

// The spans must cover [from, to) exactly: no overlap, and no gap except the padding an aligned
// member needs. Returns the first fault, or an empty text.
std::string coverageFault(std::vector<TSpan> spans, size_t from, size_t to) {
    std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.offset < b.offset; });
    size_t end = from;
    for (const TSpan& s : spans) {
        const size_t aligned = (end + s.align - 1) / s.align * s.align;
        if (s.offset < end) return "overlap or duplicate at " + s.name;
        if (s.offset != aligned) return "unfilled field before " + s.name;
        end = s.offset + s.size;
    }
    if ((to - end) >= 8) return "unfilled fields at the end";
    return {};
}

double shownValue(const TBridgeOutput& o, double v) {
    switch (o.kind) {
    case bokPercent:
        return v * 100;
    case bokNegated:
        return -v;
    case bokPayback:
        return v > 0 ? v : kNoPayback;
    case bokPlain:
        break;
    }
    return v;
}

class BridgeTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        setProjectCalcFunction(nullptr);
        newProject();
        testdata::fillAdminVars(refAdmin);
        testdata::fillSubsidy(refSubsidy);
        ref = std::make_unique<TBGXUserData>();
        testdata::fillDairyFarm(*ref);
        fillProject();
        installProjectCalc();
    }

    TDataObj* admin() const { return sub("AdminVars"); }
    // The records a calculation of the project fills now, and the same run by the engine as the
    // calculation runs them.
    std::unique_ptr<TBGXCalcRecords> filled() const { return fillCalcRecords(*project, nullptr); }
    std::unique_ptr<TBGXCalcRecords> calculated() const {
        auto r = filled();
        dmCalcBGX(r->user, r->admin, r->subsidy,
                  carbonTonsHook(r->user, r->admin, climateFactorsOfProject(*project),
                                 carbonBasisOfProject(*project)));
        return r;
    }
    TDataObjList* manureRows() const { return sub("BiomassIn")->getListWithID(ldefSubstrateManureList); }
    TDataObjList* cosubRows() const { return sub("BiomassIn")->getListWithID(ldefSubstrateCosubList); }
    TDataObj* financeCase(int c) const { return sub("FinanceOut")->obj(c); }
    TDataObjList* years(int c) const { return financeCase(c)->getListWithID(ldefFinanceYearList); }
    TAbstractDataValue* out(const TBridgeOutput& o) const {
        TDataObj* obj = project->getSubObjWithDefID(*o.objDef);
        if (!obj) obj = sub("FinanceOut")->getSubObjWithDefID(*o.objDef);
        return obj->getValueWithXML(o.xml);
    }
    const TBridgeOutput& output(const char* xml) const {
        for (const TBridgeOutput& o : bridgeOutputs())
            if (o.xml == QLatin1String(xml)) return o;
        throw std::logic_error(xml);
    }
    TDataObj* databaseRecord(const char* name) const { return fmxtest::databaseRecord(*project, name); }
    TDataObj* addRow(const char* substrate, double mass, double cost) {
        return fmxtest::addRow(*project, substrate, mass, cost);
    }
    void fillProject() { fillProjectFromRecords(*project, refAdmin, refSubsidy, *ref); }

    // The engine run on the reference records, as the bridge should reproduce it.
    std::unique_ptr<TBGXUserData> directRun() {
        gAdminVars = refAdmin;
        gSubsidy = refSubsidy;
        auto result = std::make_unique<TBGXUserData>(*ref);
        // The calculation credits the project's climate balance to the carbon price.
        dmCalcBGX(*result, carbonTonsHook(*result, gAdminVars, climateFactorsOfProject(*project),
                                          carbonBasisOfProject(*project)));
        gAdminVars = TBGXAdminVars{};
        gSubsidy = TBGXSubsidy{};
        return result;
    }

    void setCountry(int country, double convpln) {
        withRecalcSuspended(project.get(), [&] {
            val("ExploitationIn", "financial_aspects_country")->setAsInteger(country);
            val("ExploitationIn", "financial_aspects_convpln")->setAsFloat(convpln);
        });
    }

    TBGXAdminVars refAdmin{};
    TBGXSubsidy refSubsidy{};
    std::unique_ptr<TBGXUserData> ref;
};

} // namespace

TEST_F(BridgeTest, NameTablesFillEveryInputFieldOfTheRecords) {
    using U = TBGXUserData;
    std::vector<TSpan> user;
    for (const TBridgeInput& in : bridgeUserInputs())
        std::visit([&](auto field) { user.push_back(spanOf(field, in.xml)); }, in.field);
    EXPECT_EQ(coverageFault(user, offsetIn(&U::substrates_mix) + sizeof(U::substrates_mix),
                            offsetIn(&U::Biomass_total_input_m3)),
              "");

    std::vector<TSpan> adminSpans;
    for (const TBridgeAdmin& a : bridgeAdminFields())
        adminSpans.push_back(spanOf(a.field, a.xml));
    for (const auto& cls : bridgePconnectFields())
        for (auto field : cls)
            adminSpans.push_back(spanOf(field, "Pconnect"));
    EXPECT_EQ(coverageFault(adminSpans, sizeof(TBGXAdminVars::Substrates), sizeof(TBGXAdminVars)), "");

    std::vector<TSpan> subsidySpans;
    for (const TBridgeSubsidy& s : bridgeSubsidyFields())
        subsidySpans.push_back(spanOf(s.field, s.xml));
    for (auto apply : {&TBGXSubsidy::SubGerApply, &TBGXSubsidy::SubNetApply, &TBGXSubsidy::SubFlaApply,
                       &TBGXSubsidy::SubWalApply, &TBGXSubsidy::SubPolApply, &TBGXSubsidy::SubItaApply,
                       &TBGXSubsidy::SubEstApply})
        subsidySpans.push_back(spanOf(apply, "apply"));
    subsidySpans.push_back(spanOf(&TBGXSubsidy::SubNetList, "SubNetList"));
    subsidySpans.push_back(spanOf(&TBGXSubsidy::SubFlaList, "SubFlaList"));
    EXPECT_EQ(coverageFault(subsidySpans, sizeof(TBGXSubsidyApply), sizeof(TBGXSubsidy)), "");

    // Every output field is written (number_engine is the engine's unused field; n_engine is shown).
    std::vector<TSpan> outputs;
    std::set<size_t> seen;
    for (const TBridgeOutput& o : bridgeOutputs())
        if (o.field != &U::n_engine && seen.insert(offsetIn(o.field)).second)
            outputs.push_back(spanOf(o.field, o.xml.toStdString()));
    outputs.push_back(spanOf(&U::number_engine, "number_engine"));
    for (auto rows : kfinance_years)
        outputs.push_back(spanOf(rows, "finance_years"));
    outputs.push_back(spanOf(&U::dummycalc, "dummycalc"));
    EXPECT_EQ(coverageFault(outputs, offsetIn(&U::Biomass_total_input_m3), sizeof(U)), "");
}

TEST_F(BridgeTest, NameTablesUseEverySchemaValue) {
    std::set<QString> read;
    for (const TBridgeInput& in : bridgeUserInputs())
        read.insert(QLatin1String(in.xml));
    for (const TBridgeAdmin& a : bridgeAdminFields())
        read.insert(QLatin1String(a.xml));
    for (const TBridgeSubsidy& s : bridgeSubsidyFields())
        read.insert(QLatin1String(s.xml));
    std::set<QString> written;
    for (const TBridgeOutput& o : bridgeOutputs())
        written.insert(o.xml);
    for (const TBridgeYearField& y : bridgeYearFields())
        written.insert(QLatin1String(y.xml));
    // The climate balance reads its factors from the project and writes its terms itself.
    for (const QString& xml : climateInputValues())
        read.insert(xml);
    for (const QString& stem : climateOutputStems())
        for (const TCaseNames& names : kCaseNames)
            written.insert(stem + QLatin1String(names.exploit));
    // Values the calculation does not use.
    const std::set<QString> unused{
        QStringLiteral("INVuser_description"), QStringLiteral("financial_aspects_costuser_desc"),
        QStringLiteral("AdmMaxPaybackPeriod"), QStringLiteral("CommissioningYear")};
    const auto xmlOf = [](int32_t id) { return dmData->FindValueDefWithID(id)->XMLName(); };
    for (TSchemaGroup g : {grpSubGer, grpSubNet, grpSubFla, grpSubWal, grpSubPol, grpSubIta, grpSubEst,
                           grpAdminVars, grpComponents, grpBiomassIn, grpEnergyIn, grpInstallationIn,
                           grpStorageIn, grpExploitationIn, grpSubsidyIn, grpCashflowIn})
        for (int32_t id : schemaGroup(g))
            EXPECT_TRUE(read.count(xmlOf(id)) || unused.count(xmlOf(id))) << xmlOf(id).toStdString();
    for (TSchemaGroup g : {grpBiomassOut, grpInstallationOut, grpExploitationOut, grpFinSingle})
        for (int32_t id : schemaGroup(g))
            EXPECT_TRUE(written.count(xmlOf(id))) << xmlOf(id).toStdString();
    for (int32_t id : schemaGroup(grpFinYear)) {
        const QString xml = xmlOf(id);
        if (xml.endsWith(QLatin1String("_head")) || xml == QLatin1String("pro_endrow")) continue;
        EXPECT_TRUE(written.count(xml)) << xml.toStdString();
    }
}

TEST_F(BridgeTest, WholeProjectEqualsADirectEngineRun) {
    const auto expected = directRun();
    // Outputs start from a mark that no result has, so an unwritten value shows.
    for (const TBridgeOutput& o : bridgeOutputs())
        out(o)->setAsFloat(-12345);

    ASSERT_TRUE(project->calc(nullptr)) << pendingLogText().toStdString();
    EXPECT_FALSE(project->recalcNeeded());
    for (const TBridgeOutput& o : bridgeOutputs())
        EXPECT_DOUBLE_EQ(out(o)->getAsFloat(), shownValue(o, expected.get()->*o.field))
            << o.xml.toStdString();
    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(years(c)->objCount(), 22);
        const TBGX_Finance_Years& rows = expected.get()->*kfinance_years[static_cast<size_t>(c)];
        for (int r = 0; r < 22; ++r)
            for (const TBridgeYearField& y : bridgeYearFields())
                EXPECT_DOUBLE_EQ(years(c)->obj(r)->getValueWithXML(QLatin1String(y.xml))->getAsFloat(),
                                 rows[static_cast<size_t>(r)].*y.field)
                    << c << " " << r << " " << y.xml;
    }
    // DummyCalc counts the completed calculations: each one raises it by one.
    const double runs = val("FinanceOut", "DummyCalc")->getAsFloat();
    ASSERT_TRUE(project->calc(nullptr));
    EXPECT_DOUBLE_EQ(val("FinanceOut", "DummyCalc")->getAsFloat(), runs + 1);
    EXPECT_GT(val("BiomassOut", "Biogas_nm3")->getAsFloat(), 0);
    EXPECT_GT(val("InstallationOut", "Total_CHP")->getAsFloat(), 0);
}

// The pairing of XML names and record fields, written out here rather than taken from the bridge:
// the whole-project run above fills the project through the bridge's own tables, so a pair swapped
// there would round-trip unseen. Every output row and every input row whose XML name is not its
// field's own name (rows the bridge does not build from the field's name) is listed.
namespace {

std::string rowKey(const int32_t* objDef, const QString& xml) {
    return (dmData->FindDataObjDefWithID(*objDef)->XMLName() + QLatin1Char('.') + xml).toStdString();
}

template <class Field>
void expectRows(const std::map<std::string, Field>& actual,
                const std::vector<std::pair<std::string, Field>>& expected) {
    for (const auto& [key, field] : expected) {
        const auto it = actual.find(key);
        if (it == actual.end())
            ADD_FAILURE() << key << " is not in the bridge's tables";
        else
            EXPECT_TRUE(it->second == field) << key << " reaches another field";
    }
}

} // namespace

TEST_F(BridgeTest, EveryRenamedRowPairsTheNameWithTheRightField) {
    using U = TBGXUserData;
    using A = TBGXAdminVars;

    // Inputs.
    std::map<std::string, TUserInputField> inputs;
    for (const TBridgeInput& in : bridgeUserInputs())
        inputs.emplace(rowKey(in.objDef, QLatin1String(in.xml)), in.field);
#define FMX_ROW(obj, xml, field)                                                                             \
    { obj "." xml, TUserInputField(&U::field) }
    const std::vector<std::pair<std::string, TUserInputField>> renamedInputs{
        // clang-format off
        FMX_ROW("BiomassIn", "trt_user", Trt_user),
        FMX_ROW("BiomassIn", "Digester_type", DigesterType),
        FMX_ROW("InstallationIn", "mpast_user", Mpast_user),
        FMX_ROW("InstallationIn", "a_hall_user", A_hall_user),
        FMX_ROW("InstallationIn", "land_c1_user", Land_C1_user),
        FMX_ROW("InstallationIn", "tdepr", Tdepr),
        FMX_ROW("SubsidyIn", "SubGerApplyFormaldehyde", subgerapplyformaldehyde),
        FMX_ROW("SubsidyIn", "SubGerApplyManure", subgerapplymanure),
        FMX_ROW("SubsidyIn", "SubGerApplyResidue", subgerapplyresidue),
        FMX_ROW("SubsidyIn", "SubGerApplyInnovative", subgerapplyinnovative),
        FMX_ROW("SubsidyIn", "SubGerApplyGas350", subgerapplygas350),
        FMX_ROW("SubsidyIn", "SubGerApplyGas700", subgerapplygas700),
        FMX_ROW("SubsidyIn", "SubGerApplyCHP", subgerapplychp),
        FMX_ROW("SubsidyIn", "SubNetElec", subnetelec),
        FMX_ROW("SubsidyIn", "SubNetHeat", subnetheat),
        FMX_ROW("SubsidyIn", "SubNetBiometh", subnetbiometh),
        FMX_ROW("SubsidyIn", "SubFlaCHPPrice", subflachpprice),
        FMX_ROW("SubsidyIn", "SubFlaCHPEsc", subflachpesc),
        FMX_ROW("SubsidyIn", "SubFlaGreenPrice", subflagreenprice),
        FMX_ROW("SubsidyIn", "SubFlaGreenEsc", subflagreenesc),
        FMX_ROW("SubsidyIn", "SubWalGreenPrice", subwalgreenprice),
        FMX_ROW("SubsidyIn", "SubWalGreenEsc", subwalgreenesc),
        FMX_ROW("SubsidyIn", "SubPolBrownPrice", subpolbrownprice),
        FMX_ROW("SubsidyIn", "SubPolBrownEsc", subpolbrownesc),
        FMX_ROW("SubsidyIn", "SubPolBrownDuration", subpolbrownduration),
        FMX_ROW("SubsidyIn", "SubPolGreenPrice", subpolgreenprice),
        FMX_ROW("SubsidyIn", "SubPolGreenEsc", subpolgreenesc),
        FMX_ROW("SubsidyIn", "SubPolGreenDuration", subpolgreenduration),
        FMX_ROW("SubsidyIn", "SubPolVioletPrice", subpolvioletprice),
        FMX_ROW("SubsidyIn", "SubPolVioletEsc", subpolvioletesc),
        FMX_ROW("SubsidyIn", "SubPolVioletDuration", subpolvioletduration),
        FMX_ROW("SubsidyIn", "SubPolYellowPrice", subpolyellowprice),
        FMX_ROW("SubsidyIn", "SubPolYellowEsc", subpolyellowesc),
        FMX_ROW("SubsidyIn", "SubPolYellowDuration", subpolyellowduration),
        FMX_ROW("SubsidyIn", "SubPolInvPer", subpolinvper),
        FMX_ROW("SubsidyIn", "SubPolInv", subpolinv),
        FMX_ROW("SubsidyIn", "SubPolInvMin", subpolinvmin),
        FMX_ROW("SubsidyIn", "SubPolInvMax", subpolinvmax),
        FMX_ROW("SubsidyIn", "SubEstApplyYoung", subestapplyyoung),
        FMX_ROW("SubsidyIn", "SubEstApplyLessFavArea", subestapplylessfavarea),
        // clang-format on
    };
#undef FMX_ROW
    expectRows(inputs, renamedInputs);

    // The rule files' one renamed value.
    for (const TBridgeSubsidy& sub : bridgeSubsidyFields())
        if (sub.field == &TBGXSubsidy::SubPolEffrefElec) {
            EXPECT_EQ(std::string(sub.xml), "SubPolEffrefEle");
            EXPECT_EQ(sub.objDef, &defSubsidyPoland);
        }

    // Connection classes: the k-th value of the c-th database record.
    const std::array<const char*, 8> pconnectXml{"AdmPconnect_KW",
                                                 "AdmPconnect_COSTgridconnect",
                                                 "AdmPconnect_COSTtransport",
                                                 "AdmPconnect_COSTelec_service",
                                                 "AdmPconnect_COSTelec_expl",
                                                 "AdmPconnect_INVnetwork_elec",
                                                 "AdmPconnect_INVconnect_elec",
                                                 "AdmPconnect_year_of_data"};
#define FMX_CLASS(c)                                                                                         \
    std::array<double A::*, 8> {                                                                             \
        &A::Pconnect_##c##_Pconnect_KW, &A::Pconnect_##c##_COSTgridconnect,                                  \
            &A::Pconnect_##c##_COSTtransport, &A::Pconnect_##c##_COSTelec_service,                           \
            &A::Pconnect_##c##_COSTelec_expl, &A::Pconnect_##c##_INVnetwork_elec,                            \
            &A::Pconnect_##c##_INVconnect_elec, &A::Pconnect_##c##_year_of_data                              \
    }
    const std::array<std::array<double A::*, 8>, 6> classes{
        FMX_CLASS(128), FMX_CLASS(500), FMX_CLASS(800), FMX_CLASS(1400), FMX_CLASS(4000), FMX_CLASS(8000)};
#undef FMX_CLASS
    for (size_t k = 0; k < pconnectXml.size(); ++k) {
        EXPECT_EQ(std::string(kPconnectXml[k]), pconnectXml[k]);
        for (size_t c = 0; c < classes.size(); ++c)
            EXPECT_TRUE(bridgePconnectFields()[c][k] == classes[c][k])
                << "class " << c << " " << pconnectXml[k];
    }

    // Outputs: all of them, most built from a stem and a case's name part.
    std::map<std::string, double U::*> outputs;
    for (const TBridgeOutput& o : bridgeOutputs())
        EXPECT_TRUE(outputs.emplace(rowKey(o.objDef, o.xml), o.field).second) << o.xml.toStdString();
#define FMX_ROW(obj, xml, field)                                                                             \
    { obj "." xml, &U::field }
#define FMX_SAME(obj, name) FMX_ROW(obj, #name, name)
#define FMX_ENERGY(stem)                                                                                     \
    FMX_SAME("InstallationOut", stem##_CHP), FMX_SAME("InstallationOut", stem##_CHP_heat),                   \
        FMX_SAME("InstallationOut", stem##_Biomethane),                                                      \
        FMX_SAME("InstallationOut", stem##_Biomethane_ext_heat)
#define FMX_INVEST(stem)                                                                                     \
    FMX_SAME("InstallationOut", stem##_CHP), FMX_SAME("InstallationOut", stem##_CHP_Heat),                   \
        FMX_SAME("InstallationOut", stem##_Biomethane),                                                      \
        FMX_SAME("InstallationOut", stem##_Biomethane_ext_heat)
#define FMX_EXPLOIT(stem)                                                                                    \
    FMX_SAME("ExploitationOut", stem##_chp), FMX_SAME("ExploitationOut", stem##_chp_heat),                   \
        FMX_SAME("ExploitationOut", stem##_biomethane),                                                      \
        FMX_ROW("ExploitationOut", #stem "_b_ext_heat", stem##_biomethane_ext_heat)
#define FMX_FINANCE(name)                                                                                    \
    FMX_ROW("finance_chp", #name, name##_chp), FMX_ROW("finance_chp_heat", #name, name##_chp_heat),          \
        FMX_ROW("finance_biomethane", #name, name##_biomethane),                                             \
        FMX_ROW("finance_biomethane_ext_heat", #name, name##_biomethane_ext_heat)
    const std::vector<std::pair<std::string, double U::*>> expectedOutputs{
        // clang-format off
        FMX_SAME("BiomassOut", Biomass_total_input_m3), FMX_SAME("BiomassOut", Biomass_total_output_m3),
        FMX_SAME("BiomassOut", Biomass_total_input_ton), FMX_SAME("BiomassOut", Biomass_total_output_ton),
        FMX_SAME("BiomassOut", Dry_matter_input), FMX_SAME("BiomassOut", Dry_matter_output),
        FMX_SAME("BiomassOut", Organic_dry_matter_input), FMX_SAME("BiomassOut", Organic_dry_matter_output),
        FMX_SAME("BiomassOut", Phosphate_input), FMX_SAME("BiomassOut", Phosphate_output),
        FMX_SAME("BiomassOut", Nitrogen_org_input), FMX_SAME("BiomassOut", Nitrogen_org_output),
        FMX_SAME("BiomassOut", Mineralised_nitrogen_input), FMX_SAME("BiomassOut", Mineralised_nitrogen_output),
        FMX_SAME("BiomassOut", Potassium_input), FMX_SAME("BiomassOut", Potassium_output),
        FMX_SAME("BiomassOut", Biogas_nm3), FMX_SAME("BiomassOut", Biogas_ton), FMX_SAME("BiomassOut", Methane),
        FMX_SAME("BiomassOut", per_methane_in_biogas), FMX_SAME("BiomassOut", Utilisation_of_digester),
        FMX_SAME("BiomassOut", Mineralised_nitrogen),

        FMX_SAME("InstallationOut", Digester), FMX_SAME("InstallationOut", liq_cosubstrates),
        FMX_SAME("InstallationOut", sol_cosubstrates), FMX_SAME("InstallationOut", liq_manure),
        FMX_SAME("InstallationOut", sol_manure), FMX_SAME("InstallationOut", Digestate),
        FMX_SAME("InstallationOut", Thick_fraction), FMX_SAME("InstallationOut", Liq_fraction),
        FMX_SAME("InstallationOut", dried_thick_fraction), FMX_SAME("InstallationOut", retentate_UF),
        FMX_SAME("InstallationOut", retentate_RO), FMX_SAME("InstallationOut", water),
        FMX_SAME("InstallationOut", Dig_Mproduced), FMX_SAME("InstallationOut", ThickFrac_Mproduced),
        FMX_SAME("InstallationOut", LiqFrac_Mproduced), FMX_SAME("InstallationOut", ThickDriedFrac_Mproduced),
        FMX_SAME("InstallationOut", retUF_Mproduced), FMX_SAME("InstallationOut", retRO_Mproduced),
        FMX_SAME("InstallationOut", Water_Mproduced),
        FMX_ROW("InstallationOut", "number_engine", n_engine), FMX_SAME("InstallationOut", Pchp_el),
        FMX_SAME("InstallationOut", PEReff_chp_elec), FMX_SAME("InstallationOut", PEReff_chp_therm),
        FMX_ROW("InstallationOut", "Tpersonnel_total", INVsystem_chp_tpersonnel),
        FMX_SAME("InstallationOut", flow_biogas_total), FMX_SAME("InstallationOut", flow_biomethane),
        FMX_ROW("InstallationOut", "Ainstallation", Ainstallation_default_value),
        FMX_ROW("InstallationOut", "Ahall", Ahall_used_value),
        FMX_SAME("InstallationOut", Pconnect_feed_power), FMX_SAME("InstallationOut", Pconnect_feed_from),
        FMX_SAME("InstallationOut", Pconnect_feed_upto),

        FMX_ENERGY(Thermal_energy_use), FMX_ENERGY(Electric_energy_use), FMX_ENERGY(Electric_energy_prod),
        FMX_ENERGY(Biometh_prod),
        FMX_SAME("InstallationOut", Heat_prod_CHP), FMX_ROW("InstallationOut", "Heat_prod_CHP_heat", heat_prod_CHP_heat),
        FMX_SAME("InstallationOut", Heat_prod_Biomethane), FMX_SAME("InstallationOut", Heat_prod_Biomethane_ext_heat),

        FMX_INVEST(Digester), FMX_INVEST(Storage), FMX_INVEST(Digestate_treatment), FMX_INVEST(Torch),
        FMX_INVEST(Pasteurisation), FMX_INVEST(Shovel), FMX_INVEST(Land), FMX_INVEST(Civil_Works),
        FMX_INVEST(Boiler), FMX_INVEST(CHP), FMX_INVEST(Heatnetwork), FMX_INVEST(Electric_network),
        FMX_INVEST(Gas_upgrade), FMX_INVEST(Gasnetwork), FMX_INVEST(INVuser_amount), FMX_INVEST(Subtotal),
        FMX_INVEST(Advise_and_permits), FMX_INVEST(Engineering), FMX_INVEST(Inspection),
        FMX_INVEST(Contractorsfee), FMX_INVEST(Contingency), FMX_INVEST(Subsidy), FMX_INVEST(Total),
        FMX_SAME("InstallationOut", Startup_CHP), FMX_ROW("InstallationOut", "Startup_CHP_heat", Startup_CHP_Heat),
        FMX_SAME("InstallationOut", Startup_Biomethane), FMX_SAME("InstallationOut", Startup_Biomethane_ext_heat),

        FMX_SAME("ExploitationOut", chp_investment), FMX_SAME("ExploitationOut", chp_heat_investment),
        FMX_SAME("ExploitationOut", biomethane_investment),
        FMX_SAME("ExploitationOut", biomethane_ext_heat_investment),
        FMX_EXPLOIT(yearly_average_depreciation), FMX_EXPLOIT(in_total), FMX_EXPLOIT(out_cost_of_financing),
        FMX_EXPLOIT(out_biomass_input), FMX_EXPLOIT(out_maintenance), FMX_EXPLOIT(out_elec_energy_use),
        FMX_EXPLOIT(out_therm_energy_use), FMX_EXPLOIT(out_diesel_use), FMX_EXPLOIT(out_personnel_cost),
        FMX_EXPLOIT(out_insurance), FMX_EXPLOIT(out_digested_biomass_output), FMX_EXPLOIT(out_costuser_amount),
        FMX_EXPLOIT(out_total), FMX_EXPLOIT(yearly_average_cashflow), FMX_EXPLOIT(simply_payback_time),
        FMX_EXPLOIT(carbon_tons), FMX_EXPLOIT(in_carbon),
        FMX_SAME("ExploitationOut", in_electricity_chp), FMX_SAME("ExploitationOut", in_subsidy_electricity_chp),
        FMX_SAME("ExploitationOut", in_electricity_chp_heat),
        FMX_SAME("ExploitationOut", in_therm_energy_delivery_chp_heat),
        FMX_SAME("ExploitationOut", in_subsidy_electricity_chp_heat),
        FMX_SAME("ExploitationOut", in_subsidy_heat_chp_heat),
        FMX_SAME("ExploitationOut", in_biomethane_biomethane),
        FMX_SAME("ExploitationOut", in_subsidy_biomethane_biomethane),
        FMX_ROW("ExploitationOut", "in_biomethane_b_ext_heat", in_biomethane_biomethane_ext_heat),
        FMX_ROW("ExploitationOut", "in_subsidy_biomethane_b_ext_heat", in_subsidy_biomethane_biomethane_ext_heat),

        FMX_FINANCE(finance_spl), FMX_FINANCE(finance_npv), FMX_FINANCE(finance_irr),
        // clang-format on
    };
#undef FMX_FINANCE
#undef FMX_EXPLOIT
#undef FMX_INVEST
#undef FMX_ENERGY
#undef FMX_SAME
#undef FMX_ROW
    EXPECT_EQ(outputs.size(), expectedOutputs.size());
    expectRows(outputs, expectedOutputs);
}

TEST_F(BridgeTest, RenamedValuesReachTheirRecordFields) {
    withRecalcSuspended(project.get(), [&] {
        val("BiomassIn", "trt_user")->setAsFloat(44);
        val("BiomassIn", "Digester_type")->setAsInteger(2);
        val("InstallationIn", "land_c1_user")->setAsFloat(41000);
        val("InstallationIn", "a_hall_user")->setAsFloat(321);
        val("InstallationIn", "mpast_user")->setAsFloat(77);
        val("InstallationIn", "tdepr")->setAsFloat(15);
        val("SubsidyIn", "SubPolInvMax")->setAsFloat(123456);
        val("SubsidyIn", "SubGerApplyManure")->setAsBoolean(false);
        admin()->getValueWithXML(QStringLiteral("AdmTchp"))->setAsFloat(7777);
        project->projectSub()
            ->getSubObjWithDefID(defSubsidyPoland)
            ->getValueWithXML(QStringLiteral("SubPolEffrefEle"))
            ->setAsFloat(0.42);
        admin()
            ->getListWithID(ldefAdmPconnectList)
            ->obj(3)
            ->getValueWithXML(QStringLiteral("AdmPconnect_KW"))
            ->setAsFloat(1401);
    });
    const auto r = filled();
    const TBGXUserData& user = r->user;
    EXPECT_EQ(user.Trt_user, 44);
    EXPECT_EQ(user.DigesterType, 2);
    EXPECT_EQ(user.Land_C1_user, 41000);
    EXPECT_EQ(user.A_hall_user, 321);
    EXPECT_EQ(user.Mpast_user, 77);
    EXPECT_EQ(user.Tdepr, 15);
    EXPECT_EQ(user.subpolinvmax, 123456);
    EXPECT_FALSE(user.subgerapplymanure);
    EXPECT_EQ(r->admin.Tchp, 7777);
    EXPECT_EQ(r->subsidy.SubPolEffrefElec, 0.42);
    EXPECT_EQ(r->admin.Pconnect_1400_Pconnect_KW, 1401);
    EXPECT_EQ(r->admin.Pconnect_800_Pconnect_KW, refAdmin.Pconnect_800_Pconnect_KW);
}

TEST_F(BridgeTest, FewerThanSixConnectionClassesIsAnError) {
    TDataObjList* connections = admin()->getListWithID(ldefAdmPconnectList);
    setProjectCalcFunction(nullptr);
    connections->removeObject(connections->obj(5), false);
    try {
        auto records = std::make_unique<TBGXAdminVars>();
        fill_BGXAdminVars_from_dm(*project, nullptr, *records);
        FAIL() << "no error";
    } catch (const TBaseDataError& e) {
        EXPECT_EQ(e.kind(), tdek_CalcError);
    }
}

TEST_F(BridgeTest, PolishMoneyIsConvertedOnTheWayInAndOut) {
    setCountry(kCountryPoland, 4);
    withRecalcSuspended(project.get(), [&] {
        manureRows()->obj(0)->getValueWithID(valRelcost_i)->setAsFloat(40);
        val("InstallationIn", "INVuser_amount")->setAsFloat(400000);
    });
    ASSERT_FALSE(project->recalcNeeded()) << "the Polish project should calculate";
    const auto r = calculated();
    const TBGXUserData& user = r->user;
    EXPECT_DOUBLE_EQ(user.substrates_mix[0].RELcost_i, 10);
    EXPECT_DOUBLE_EQ(user.INVuser_amount, 100000);
    EXPECT_DOUBLE_EQ(user.Land_C1_user, ref->Land_C1_user / 4);
    EXPECT_DOUBLE_EQ(user.subpolinvmax, ref->subpolinvmax); // limits stay in zloty
    EXPECT_DOUBLE_EQ(val("InstallationOut", "INVuser_amount_CHP")->getAsFloat(), 400000);
    for (const TBridgeOutput& o : bridgeOutputs())
        EXPECT_DOUBLE_EQ(out(o)->getAsFloat(), shownValue(o, user.*o.field) * (o.money ? 4 : 1))
            << o.xml.toStdString();
    const TBGX_Finance_Year& row = user.finance_years_chp[5];
    EXPECT_DOUBLE_EQ(years(0)->obj(5)->getValueWithXML(QStringLiteral("cas_res_cashflow"))->getAsFloat(),
                     row.cas_res_cashflow * 4);

    // A factor of 0 (below the entry limit, but possible in an older file) converts nothing.
    TDataObj* exploitation = sub("ExploitationIn");
    exploitation->setBusySync(true);
    exploitation->getValueWithID(valfinancial_aspects_convpln)->setAsFloat(0);
    exploitation->setBusySync(false);
    // (The engine itself cannot run the Polish scheme with it, so the two steps are run alone.)
    EXPECT_EQ(currencyFactor(*project), 1);
    auto unconverted = std::make_unique<TBGXUserData>();
    fill_BGXUserData_from_dm(*project, nullptr, currencyFactor(*project), *unconverted);
    EXPECT_DOUBLE_EQ(unconverted->substrates_mix[0].RELcost_i, 40);
    EXPECT_DOUBLE_EQ(unconverted->INVuser_amount, 400000);
    convEurtoPln(*project);
    EXPECT_DOUBLE_EQ(val("InstallationOut", "INVuser_amount_CHP")->getAsFloat(), 400000);
    EXPECT_DOUBLE_EQ(years(0)->obj(5)->getValueWithXML(QStringLiteral("cas_res_cashflow"))->getAsFloat(),
                     row.cas_res_cashflow * 4);
}

TEST_F(BridgeTest, WriteBackNegatesSubsidiesShowsPercentAndPayback) {
    ASSERT_TRUE(project->calc(nullptr));
    struct TCase {
        double TBGXUserData::*field;
        double engine;
        const char* obj;
        const char* xml;
        double shown;
    };
    const TCase cases[] = {
        {&TBGXUserData::Subsidy_CHP, 5000, "InstallationOut", "Subsidy_CHP", -5000},
        {&TBGXUserData::Subsidy_Biomethane_ext_heat, -20, "InstallationOut", "Subsidy_Biomethane_ext_heat",
         20},
        {&TBGXUserData::PEReff_chp_elec, 0.385, "InstallationOut", "PEReff_chp_elec", 38.5},
        {&TBGXUserData::PEReff_chp_therm, 0.45, "InstallationOut", "PEReff_chp_therm", 45},
        {&TBGXUserData::simply_payback_time_chp, -3, "ExploitationOut", "simply_payback_time_chp",
         kNoPayback},
        {&TBGXUserData::simply_payback_time_chp_heat, 0, "ExploitationOut", "simply_payback_time_chp_heat",
         kNoPayback},
        {&TBGXUserData::simply_payback_time_biomethane_ext_heat, 6.5, "ExploitationOut",
         "simply_payback_time_b_ext_heat", 6.5},
        {&TBGXUserData::Startup_CHP_Heat, 1234, "InstallationOut", "Startup_CHP_heat", 1234},
        {&TBGXUserData::heat_prod_CHP_heat, 4321, "InstallationOut", "Heat_prod_CHP_heat", 4321},
        {&TBGXUserData::INVsystem_chp_tpersonnel, 17, "InstallationOut", "Tpersonnel_total", 17},
        {&TBGXUserData::n_engine, 2, "InstallationOut", "number_engine", 2},
    };
    const auto r = calculated();
    for (const TCase& c : cases)
        r->user.*c.field = c.engine;
    writeBGXResults(*project, r->user);
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(val(c.obj, c.xml)->getAsFloat(), c.shown) << c.xml;
}

TEST_F(BridgeTest, ARemovedSubstrateLineIsLeftOutOfTheCalculationItTriggers) {
    ASSERT_TRUE(project->calc(nullptr));
    const double before = val("BiomassOut", "Biomass_total_input_ton")->getAsFloat();
    withRecalcSuspended(project.get(), [&] { addRow("Pig slurry", 500, 0); });
    ASSERT_EQ(filled()->user.substrates_mix[1].Name, "Pig slurry");

    TDataObj* first = manureRows()->obj(0); // cattle slurry, 10000 t
    manureRows()->removeObject(first, false);
    EXPECT_FALSE(project->recalcNeeded());
    const auto r = filled();
    EXPECT_EQ(r->user.substrates_mix[0].Name, "Pig slurry");
    EXPECT_EQ(r->user.substrates_mix[1].Name, "Maize silage");
    EXPECT_EQ(r->user.substrates_mix[2].Name, "");
    EXPECT_DOUBLE_EQ(val("BiomassOut", "Biomass_total_input_ton")->getAsFloat(), before - 10000 + 500);

    // A database record being removed is left out of the database the same way.
    auto adminVars = std::make_unique<TBGXAdminVars>();
    fill_BGXAdminVars_from_dm(*project, databaseRecord("Pig slurry"), *adminVars);
    for (const TBGXSubstrate& s : adminVars->Substrates)
        EXPECT_NE(s.Name, "Pig slurry");
    EXPECT_EQ(adminVars->Substrates[0].Name, refAdmin.Substrates[0].Name);
}

TEST_F(BridgeTest, LinesWithoutSubstrateLeaveNoGapInTheMix) {
    withRecalcSuspended(project.get(), [&] {
        manureRows()->cAddObj(-1); // no substrate chosen yet
        manureRows()->moveObjBeforePos(manureRows()->lastObj(), 0);
    });
    auto user = std::make_unique<TBGXUserData>();
    fill_BGXUserData_from_dm(*project, nullptr, 1, *user);
    EXPECT_EQ(user->substrates_mix[0].Name, "Cattle slurry");
    EXPECT_EQ(user->substrates_mix[1].Name, "Maize silage");
}

TEST_F(BridgeTest, YearListsAreGrownOnceAndReused) {
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(years(c)->objCount(), 0);
    ASSERT_TRUE(project->calc(nullptr));
    std::vector<TDataObj*> entries;
    for (int r = 0; r < 22; ++r)
        entries.push_back(years(2)->obj(r));
    TAbstractDataValue* energy = entries[7]->getValueWithXML(QStringLiteral("pro_rev_energy"));
    energy->setAsFloat(-1);

    ASSERT_TRUE(project->calc(nullptr));
    ASSERT_EQ(years(2)->objCount(), 22);
    for (int r = 0; r < 22; ++r)
        EXPECT_EQ(years(2)->obj(r), entries[static_cast<size_t>(r)]);
    EXPECT_DOUBLE_EQ(energy->getAsFloat(), calculated()->user.finance_years_biomethane[7].pro_rev_energy);
    EXPECT_NE(energy->getAsFloat(), -1);
}

TEST_F(BridgeTest, AFailedRunWritesNothingAndShowsTheMessage) {
    val("EnergyIn", "Lfeed_elec")->setAsFloat(900); // a successful calculation first
    ASSERT_FALSE(project->recalcNeeded());
    const double npv = financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat();
    const double biogas = val("BiomassOut", "Biogas_nm3")->getAsFloat();
    const double network = val("InstallationOut", "Electric_network_CHP")->getAsFloat();
    const double dummy = val("FinanceOut", "DummyCalc")->getAsFloat();
    ASSERT_EQ(years(0)->objCount(), 22);
    const double cashflow =
        years(0)->obj(9)->getValueWithXML(QStringLiteral("cas_res_cashflow"))->getAsFloat();

    // The maize silage record is being removed while a line still uses it: no valid substrate.
    gErrorBoxes.clear();
    const qsizetype logged = pendingLogText().size();
    project->markRecalcNeeded(databaseRecord("Maize silage"));
    EXPECT_TRUE(project->recalcNeeded());
    ASSERT_EQ(gErrorBoxes.size(), 1u);
    EXPECT_EQ(gErrorBoxes[0], QStringLiteral("Unsuccessful calculation! Evaluate input values."));
    // The cause is logged as the exception it was, with the call stack, before the message line.
    const QString log = pendingLogText().mid(logged);
    const qsizetype entry =
        log.indexOf(QStringLiteral("--[ EXCEPTION ]-----------------------------------------"));
    ASSERT_GE(entry, 0) << log.toStdString();
    EXPECT_LT(entry, log.indexOf(QStringLiteral("No valid substrate input: Maize silage")));
    EXPECT_DOUBLE_EQ(financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat(), npv);
    EXPECT_DOUBLE_EQ(val("BiomassOut", "Biogas_nm3")->getAsFloat(), biogas);
    EXPECT_DOUBLE_EQ(val("InstallationOut", "Electric_network_CHP")->getAsFloat(), network);
    EXPECT_DOUBLE_EQ(years(0)->obj(9)->getValueWithXML(QStringLiteral("cas_res_cashflow"))->getAsFloat(),
                     cashflow);
    EXPECT_DOUBLE_EQ(val("FinanceOut", "DummyCalc")->getAsFloat(), dummy);
}

// A result that its output value cannot hold (a digester cost of 1e20 per unit) fails the calculation before
// anything is written: the edit that caused it stays, the calculation stays due and the user is told.
TEST_F(BridgeTest, AResultOutOfRangeFailsTheCalculationAndWritesNothing) {
    ASSERT_TRUE(project->calc(nullptr));
    const double npv = financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat();
    const double cashflow =
        years(0)->obj(9)->getValueWithXML(QStringLiteral("cas_res_cashflow"))->getAsFloat();
    TAbstractDataValue* cost = sub("AdminVars")
                                   ->getSubObjWithXML(QStringLiteral("AdmComponentsDatabase"))
                                   ->getValueWithXML(QStringLiteral("AdmC1_Digester_A"));
    const double old = cost->getAsFloat();
    gErrorBoxes.clear();
    EXPECT_NO_THROW(cost->setAsFloat(1e20));
    EXPECT_DOUBLE_EQ(cost->getAsFloat(), 1e20);
    EXPECT_TRUE(project->recalcNeeded());
    ASSERT_EQ(gErrorBoxes.size(), 1u);
    EXPECT_TRUE(lastCalcError().contains(QStringLiteral("is out of range"))) << lastCalcError().toStdString();
    EXPECT_DOUBLE_EQ(financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat(), npv);
    EXPECT_DOUBLE_EQ(years(0)->obj(9)->getValueWithXML(QStringLiteral("cas_res_cashflow"))->getAsFloat(),
                     cashflow);

    // The last output out of range: a write-back that checked as it went would have written the others.
    cost->setAsFloat(old);
    ASSERT_FALSE(project->recalcNeeded());
    const TBridgeOutput& first = bridgeOutputs().front();
    const double shown = out(first)->getAsFloat();
    const TBridgeOutput& last = bridgeOutputs().back();
    ASSERT_TRUE(out(last)->Definition()->mmdValuePresent(0) && out(last)->Definition()->mmdValuePresent(1))
        << last.xml.toStdString();
    const auto r = calculated();
    r->user.*first.field += 1;
    r->user.*last.field = 1e300;
    EXPECT_THROW(writeBGXResults(*project, r->user), TBaseDataError);
    EXPECT_DOUBLE_EQ(out(first)->getAsFloat(), shown);
}

// Contingencies and start-up costs are shares of the investment that holds them: with the shipped 5 %
// and 2 %, 93 % of the investment is the rest. Together 100 % or more leaves nothing for the rest (the
// engine divided by zero at 100 % and turned the investment negative above it): refused, nothing written.
TEST_F(BridgeTest, ContingencyAndStartUpMustStayBelowTheWholeInvestment) {
    TDataObj* components = sub("AdminVars")->getSubObjWithXML(QStringLiteral("AdmComponentsDatabase"));
    TAbstractDataValue* contingency = components->getValueWithXML(QStringLiteral("AdmC1_PERcontingency"));
    TAbstractDataValue* startup = components->getValueWithXML(QStringLiteral("AdmC1_PERstartup"));
    ASSERT_TRUE(project->calc(nullptr));
    double npv = financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat();
    for (const auto& [c, s, ok] : {std::tuple{90.0, 9.0, true}, {98.0, 2.0, false}, {100.0, 50.0, false}}) {
        contingency->setAsFloat(c);
        startup->setAsFloat(s);
        EXPECT_EQ(project->calc(nullptr), ok) << c << " + " << s;
        if (ok) {
            npv = financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat();
            continue;
        }
        EXPECT_TRUE(lastCalcError().contains(QStringLiteral("must stay below 100 %")))
            << lastCalcError().toStdString();
        EXPECT_DOUBLE_EQ(financeCase(0)->getValueWithXML(QStringLiteral("finance_npv"))->getAsFloat(), npv);
    }
}

TEST_F(BridgeTest, EmptyTemplateCalculatesNothing) {
    project->getValueWithID(valTemplate)->setAsString(QString());
    const double runs = val("FinanceOut", "DummyCalc")->getAsFloat();
    EXPECT_FALSE(project->calc(nullptr));
    EXPECT_EQ(val("FinanceOut", "DummyCalc")->getAsFloat(), runs);
    EXPECT_EQ(years(0)->objCount(), 0);
}

TEST_F(BridgeTest, EngineErrorsBecomeCalculationErrors) {
    const TBaseDataError substrate = calcErrorOf(TBGXSubstrateError("Banana peel"));
    EXPECT_EQ(substrate.kind(), tdek_CalcError);
    EXPECT_EQ(substrate.message(), QStringLiteral("No valid substrate input: Banana peel"));
    const TBaseDataError range = calcErrorOf(std::range_error("out of range"));
    EXPECT_EQ(range.kind(), tdek_CalcError);
    EXPECT_EQ(range.message(), QStringLiteral("out of range"));
}

// The carbon price earns each case its credited tonnes as a line of its own, inside the totals; the
// tonnes are the climate balance the calculation writes (one figure, one value). Without a price every
// other figure is exactly the engine's run without carbon tonnes.
TEST_F(BridgeTest, CarbonRevenueIsALineOfItsOwnAndZeroByDefault) {
    ASSERT_TRUE(project->calc(nullptr)) << pendingLogText().toStdString();
    const auto plain = [&] {
        gAdminVars = refAdmin;
        gSubsidy = refSubsidy;
        auto result = std::make_unique<TBGXUserData>(*ref);
        dmCalcBGX(*result);
        return result;
    }();
    for (const TBridgeOutput& o : bridgeOutputs()) {
        if (o.xml.startsWith(QLatin1String("carbon_tons"))) continue;
        EXPECT_DOUBLE_EQ(out(o)->getAsFloat(), shownValue(o, plain.get()->*o.field)) << o.xml.toStdString();
    }
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 22; ++r)
            EXPECT_EQ(years(c)->obj(r)->getValueWithXML(QStringLiteral("pro_rev_carbon"))->getAsFloat(), 0);

    withRecalcSuspended(project.get(), [&] {
        val("AdminVars", "AdmClimGridFactor")->setAsFloat(381);
        val("ExploitationIn", "carbon_price")->setAsFloat(100);
        val("ExploitationIn", "carbon_years")->setAsInteger(3);
        val("ExploitationIn", "carbon_escalation")->setAsFloat(10);
    });
    ASSERT_TRUE(project->calc(nullptr)) << pendingLogText().toStdString();
    for (int c = 0; c < 4; ++c) {
        const QString sfx = QLatin1String(kCaseNames[static_cast<size_t>(c)].exploit);
        const auto figure = [&](const char* stem) {
            return sub("ExploitationOut")->getValueWithXML(QLatin1String(stem) + sfx)->getAsFloat();
        };
        const double net = figure("climate_net");
        const double tons = figure("carbon_tons");
        const double revenue = figure("in_carbon");
        EXPECT_NEAR(tons, std::max(net, 0.0), 1e-9 * std::fabs(net) + 0.05) << c;
        EXPECT_NEAR(revenue, tons * 100, 1e-6 * revenue + 1) << c;
        const double expected[] = {0, 0, revenue, revenue * 1.1, revenue * 1.21, 0};
        for (int r = 0; r < 6; ++r) {
            TDataObj* year = years(c)->obj(r);
            const auto get = [&](const char* xml) {
                return year->getValueWithXML(QLatin1String(xml))->getAsFloat();
            };
            EXPECT_NEAR(get("pro_rev_carbon"), expected[r], 1e-6 * revenue + 1) << c << " " << r;
            EXPECT_NEAR(get("pro_rev_total"),
                        get("pro_rev_energy") + get("pro_rev_subsidy") + get("pro_rev_carbon"), 2)
                << c << " " << r;
        }
    }
    // The dairy farm's manure methane and the electricity it replaces make the CHP case a net saving.
    EXPECT_GT(val("ExploitationOut", "climate_baseline_chp")->getAsFloat(), 0);
    EXPECT_GT(val("ExploitationOut", "in_carbon_chp")->getAsFloat(), 0);
}

// A case the farm could build whose saving misses the directive's threshold for its commissioning
// year gets a warning on the Checks page (biomethane as transport fuel: 65 % from 2021, Directive
// (EU) 2018/2001 Art. 29(10)(c)); a case the farm cannot build (no upgrading) gets none.
TEST_F(BridgeTest, ABiomethaneCaseBelowTheDirectivesThresholdIsAFinding) {
    withRecalcSuspended(project.get(), [&] {
        val("ExploitationIn", "CommissioningYear")->setAsInteger(2026);
        // A plant that leaks a fifth of its methane: the saving drops below the threshold.
        val("AdminVars", "AdmClimLeakage")->setAsFloat(20);
    });
    ASSERT_TRUE(project->calc(nullptr)) << pendingLogText().toStdString();
    const auto climateWarnings = [&] {
        std::vector<TFinding> found;
        for (const TFinding& f : fmx::climateFindings(*project))
            if (f.kind == QLatin1String("climate")) found.push_back(f);
        return found;
    };
    EXPECT_LT(val("ExploitationOut", "red_saving_biomethane")->getAsFloat(), 65);
    EXPECT_EQ(val("ExploitationOut", "red_threshold_biomethane")->getAsFloat(), 65);
    EXPECT_TRUE(climateWarnings().empty()) << "no upgrading: the biomethane cases are not the farm's";

    withRecalcSuspended(project.get(), [&] { val("EnergyIn", "Apply_upgrade")->setAsInteger(kEnumYes); });
    ASSERT_TRUE(project->calc(nullptr)) << pendingLogText().toStdString();
    const std::vector<TFinding> found = climateWarnings();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, QStringLiteral("ExploitationOut.red_saving_biomethane"));
    EXPECT_EQ(found[0].severity, TFindingSeverity::Warning);
    EXPECT_EQ(found[0].low, 65);
    EXPECT_TRUE(found[0].text.contains(QStringLiteral("2026"))) << found[0].text.toStdString();
}
