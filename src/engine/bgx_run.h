// Internal state of one calculation run: the quantities that one section computes and later
// sections read. Each section lives in a file of its own (bgx_sec_*.cpp). Symbols follow the
// formulas: M input mass, G biogas, E methane energy, H CHP heat, and so on; units are in the names.
#pragma once

#include "bgx_engine.h"

#include <array>

namespace fmx {

// Output streams of the digestate, in order.
enum BGXOutStream : int {
    kDigestate = 0,
    kThickFrac,
    kLiqFrac,
    kThickDriedFrac,
    kRetentateUF,
    kRetentateRO,
    kWater,
    kOutStreamCount
};

// Input streams, in order.
enum BGXInStream : int { kCosubLiq = 0, kCosubSol, kManLiq, kManSol, kInStreamCount };

// A priced component: selection, raw cost, investment and its yearly needs.
struct BGXComponent {
    double s = 0;         // selection, 0 or 1
    double raw = 0;       // raw cost, euro
    double invest = 0;    // investment corrected to the calculation year, euro
    double maint = 0;     // maintenance, euro/year
    double personnel = 0; // hours per week
};

// One electric grid connection class.
struct BGXConnectClass {
    double COSTgridconnect, COSTtransport, COSTelec_service, COSTelec_expl, INVnetwork_elec, INVconnect_elec;
};

// No carbon tonnes: no case earns carbon revenue.
inline const TBGXCarbonTons kNoCarbonTons{};

class BGXRun {
public:
    BGXRun(TBGXUserData& ud, const TBGXAdminVars& av, const TBGXSubsidy& sub, const TBGXConstants& c,
           const TBGXCarbonTons& carbon = kNoCarbonTons)
        : UD(ud), A(av), S(sub), C(c), carbonTons(carbon) {}

    // Sections (kBGXSections below runs them in order).
    void thermophilicFactor();    // 2
    void substratesAndBiogas();   // 3
    void chpSizing();             // 4
    void storageAndDigester();    // 5
    void temperaturesAndPipes();  // 6
    void chpEfficiency();         // 7
    void siteArea();              // 8
    void components();            // 9
    void electricityAndGrid();    // 10
    void outputsAndInvestment();  // 11
    void yearlyCosts();           // 12
    void subsidiesAndFinancing(); // 13
    void projections();           // 15
    void yearlySummary();         // 14, run after the projections it reads

    TBGXUserData& UD;
    const TBGXAdminVars& A;
    const TBGXSubsidy& S;
    const TBGXConstants& C;
    const TBGXCarbonTons& carbonTons;

    // Section 2.
    double cfThermo = 1;

    // Section 3: substrates, totals and mass balance.
    int nLines = 0;                                  // used lines of the mix
    std::array<int, kBGXSubstrateCount> lineEntry{}; // matched database index per used line
    double M_t = 0, Vin_m3 = 0, G_Nm3 = 0, CH4_Nm3 = 0, ODM_t = 0, DM_t = 0;
    double P_t = 0, K_t = 0, Norg_t = 0, Nmin_t = 0, sludge_t = 0;
    double Gflow_Nm3h = 0, methanePct = 0, Gmass_t = 0;
    double Mout_t = 0, Vout_m3 = 0, ODMout_t = 0, DMout_t = 0, NminOut_t = 0, NorgOut_t = 0;
    double DMoutPct = 0;

    // Section 4: CHP sizing and biomethane.
    double E_MJ = 0, Pf_kW = 0, Pr_kW = 0, nEngines = 0, B_Nm3 = 0, Bflow_Nm3h = 0;

    // Section 5: storage and digestate.
    std::array<double, kInStreamCount> inVolume_m3{}; // yearly volume per input stream
    std::array<double, kInStreamCount> inNeed_m3{};   // new storage to build
    std::array<double, kOutStreamCount> outQty_t{};   // D, T, L, DT, U, R, W
    std::array<double, kOutStreamCount> produced_t{}; // per year, 0 for a stream the treatment lacks
    std::array<double, kOutStreamCount> exported_t{}; // leaving the farm per year: produced less local use
    std::array<double, kOutStreamCount> outStorage_m3{};
    double Vsp_m3 = 0, Vc_m3 = 0; // tank volumes for stirring: steel or plastic, concrete
    double Vdig_m3 = 0;

    // Section 6.
    double Tdig = 0, dh_mm = 0, Qb = 0, db_mm = 0, dg_mm = 0;

    // Section 7.
    double etaEl = 0, etaTh = 0, Pe_kW = 0, Eel_kWh = 0, H_MJ = 0, Pavg_kW = 0;

    // Section 8.
    double Site_m2 = 0;

    // Section 9: components and their energy needs.
    BGXComponent digA, digB, past, torch, sep, ufro, dryer, heatNet, boilerA, boilerB, boilerC, boilerDig,
        chp1, chp2, upgA3, upgB3, upgA4, upgB4, biogasPipe, biomethPipe, gasConn3, gasConn4, shovel, land,
        civil, user;
    double storageInvest = 0; // all storage components
    double HA_MJ = 0, HB_MJ = 0, HP_MJ = 0, HD_MJ = 0, HN_MJ = 0, Wev_t = 0;
    double EA_kWh = 0, EB_kWh = 0, ES_kWh = 0, EU_kWh = 0, ED_kWh = 0;
    std::array<double, kCaseCount>
        heatUse_MJ{};                // H_1 .. H_4: own heat demand, with the heat network in case 2
    double s2 = 0, s3 = 0;           // own-heat shares
    double Ph_kW = 0;                // heat-demand power for the boilers
    double P3_W = 0, P4_W = 0;       // gas compressor power
    double Ug3_kWh = 0, Ug4_kWh = 0; // upgrading electricity
    double diesel_l = 0;

    // Section 10.
    std::array<double, kCaseCount> elecUse_kWh{};   // U_1 .. U_4: own use, with the upgrading in cases 3, 4
    BGXComponent feedIn;                            // grid connection for feeding in; maint: yearly cost
    int feedInClass = 0;                            // its class, 0 (128 kW) .. 5 (8000 kW)
    std::array<BGXComponent, kCaseCount> consume{}; // grid connection for the own use; maint: yearly cost

    // Section 11: investment per case, euro.
    std::array<double, kCaseCount> Bc{};  // components and works, without land
    std::array<double, kCaseCount> Ac{};  // advice and permits
    std::array<double, kCaseCount> Ec{};  // engineering, inspection and contractor's fee
    std::array<double, kCaseCount> Tc{};  // land + Ac + (Bc + Ec) raised by contingency and start-up
    std::array<double, kCaseCount> Kc{};  // contingency
    std::array<double, kCaseCount> Stc{}; // start-up costs
    std::array<double, kCaseCount> Dc{};  // depreciable investment: Bc + Ec + Kc
    std::array<double, kCaseCount> Sub{}; // investment subsidy
    double Ld = 0;                        // land

    // Section 12: yearly costs per case and interest during construction.
    double purchase_eur = 0, digestateExport_eur = 0, dieselCost_eur = 0, personnelHours = 0,
           personnelCost_eur = 0;
    std::array<double, kCaseCount> heatBought_MJ{}; // none in case 3, all demand in case 4
    std::array<double, kCaseCount> heatCost{};      // bought heat, euro/year
    std::array<double, kCaseCount> elecCost{};      // bought electricity, euro/year
    std::array<double, kCaseCount> maintenance{};   // euro/year
    std::array<double, kCaseCount> Ic{};            // interest during construction, euro

    // Section 13: subsidy streams, revenues and financing.
    double heatSold_MJ = 0, Q3_Nm3 = 0, Q4_Nm3 = 0;
    TSubsidyRec R1, R2, R3, R4, R5;        // the five subsidy streams of the scheme (buildStreams)
    double Rv1 = 0, Rv2 = 0;               // first-year electricity sales of cases 1 and 2
    double Rh = 0;                         // first-year heat sales (case 2)
    double Rb3 = 0, Rb4 = 0;               // first-year biomethane sales of cases 3 and 4
    std::array<double, kCaseCount> Wc{};   // working capital
    std::array<double, kCaseCount> Fc{};   // to be financed: Tc + Wc + Ic - Sub
    std::array<double, kCaseCount> Eqc{};  // equity
    std::array<double, kCaseCount> Lnc{};  // loan
    std::array<double, kCaseCount> Anc{};  // yearly annuity of the loan
    std::array<double, kCaseCount> Insc{}; // yearly insurance
    std::array<double, kCaseCount> depc{}; // yearly depreciation: (Dc - Sub) / depreciation period

    // Section 15.
    std::array<double, kCaseCount> costOfFinancing{}; // projected interest / loan period, euro/year

private:
    double priceCorrection(double referenceYear) const;
    void finishComponent(BGXComponent& comp, double minimum, double referenceYear) const;
    double storageCost(int type, double volume_m3, bool liquidCosub, bool trenchOnly) const;
    // Connection classes by index, 0 (128 kW) .. 5 (8000 kW): the class of a power, its costs and its
    // upper limit (kW; the largest class has none, 0).
    int connectClassOf(double p_kW) const;
    BGXConnectClass connectClass(int index) const;
    double connectLimit(int index) const;
    double gasConnectRaw(double P_W) const;
    double personnelBand(double s, double c51, double c52, double c53, double c54) const;
    double chpMaintenance(double p_kW) const;
    void investmentSubsidies();
    void interestDuringConstruction();
    void buildStreams();
    double biomethKWhPerNm3() const; // energy of one Nm3 of biomethane
    // Share of the input mass (%) of the lines whose database entry passes counts.
    double inputSharePct(bool (*counts)(const TBGXSubstrate&)) const;
    void revenues();
    void financing();
    TBGXCarbonFlowsAll carbonFlows() const;
    std::array<double, kCaseCount> carbonRevenueYear1(); // writes the tonnes and year-1 revenue
};

// One section of a run: the member that computes it, and its name in an arithmetic error.
struct BGXSection {
    void (BGXRun::*run)();
    const char* name;
};

// The sections in the order a run takes them (the yearly summary after the projections it reads).
inline constexpr std::array<BGXSection, 14> kBGXSections{{
    {&BGXRun::thermophilicFactor, "thermophilic factor"},
    {&BGXRun::substratesAndBiogas, "substrates and biogas production"},
    {&BGXRun::chpSizing, "CHP sizing and biomethane"},
    {&BGXRun::storageAndDigester, "storage, digestate and digester volume"},
    {&BGXRun::temperaturesAndPipes, "digester temperature and pipes"},
    {&BGXRun::chpEfficiency, "CHP efficiency and production"},
    {&BGXRun::siteArea, "site area"},
    {&BGXRun::components, "components"},
    {&BGXRun::electricityAndGrid, "electricity use and grid connections"},
    {&BGXRun::outputsAndInvestment, "outputs and investment"},
    {&BGXRun::yearlyCosts, "yearly costs"},
    {&BGXRun::subsidiesAndFinancing, "subsidies, financing and revenues"},
    {&BGXRun::projections, "financial projection"},
    {&BGXRun::yearlySummary, "yearly summary"},
}};

} // namespace fmx
