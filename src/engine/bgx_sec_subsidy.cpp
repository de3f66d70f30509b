// Investment subsidies, the five subsidy streams of the chosen scheme and the first-year revenues.
#include "bgx_case_fields.h"
#include "bgx_run.h"

#include <algorithm>
#include <cmath>

namespace fmx {

namespace {

// The scheme in force: none when subsidies are off; a code outside the known schemes counts as none.
int activeScheme(const TBGXUserData& ud) {
    if (!ud.financial_aspects_apply_subsidy) return kCountryNone;
    const int code = ud.financial_aspects_country;
    return (code >= kCountryNone && code <= kCountryEstonia) ? code : kCountryNone;
}

struct FlagPair {
    bool compl_;
    bool market;
};
FlagPair elecFlags(const TBGXSubsidyApply& a) {
    return {a.SubApplyElecCompl, a.SubApplyElecMarketprice};
}
FlagPair thermFlags(const TBGXSubsidyApply& a) {
    return {a.SubApplyThermCompl, a.SubApplyThermMarketprice};
}
FlagPair biomethFlags(const TBGXSubsidyApply& a) {
    return {a.SubApplyBiomethCompl, a.SubApplyBiomethMarketprice};
}

void setStream(TSubsidyRec& r, FlagPair flags, double price, double quantity) {
    r.applySubsCompl = flags.compl_;
    r.applyMarketprice = flags.market;
    r.RELSubs = price;
    r.Esubs = quantity;
}

void setFactors(TSubsidyRec& r, double value) {
    r.CFsubs.fill(value);
}

// Factor (1 + esc/100)^(y - 1) for operating years y up to duration, 0 after.
void setEscalatingFactors(TSubsidyRec& r, double escPct, double duration) {
    for (int y = 1; y <= kBGXOperatingYears; ++y)
        r.CFsubs[static_cast<size_t>(y - 1)] = y <= duration ? std::pow(1 + escPct / 100, y - 1) : 0;
}

void setPeriodFactors(TSubsidyRec& r, double period) {
    for (int y = 1; y <= kBGXOperatingYears; ++y)
        r.CFsubs[static_cast<size_t>(y - 1)] = y <= period ? 1 : 0;
}

// A premium that makes up the gap between a base amount and the market price: in year y the market
// price has grown by the energy escalation, and the premium is base - max(market, floor), never
// below 0. The stream is priced at the base amount; the factor of year y is premium_y / base.
void setGapFactors(TSubsidyRec& r, double base, double floor, double market, double escPct, double years) {
    for (int y = 1; y <= kBGXOperatingYears; ++y) {
        const double marketY = market * std::pow(1 + escPct / 100, y - 1);
        const double premium = std::max(base - std::max(marketY, floor), 0.0);
        r.CFsubs[static_cast<size_t>(y - 1)] = (y <= years && base > 0) ? premium / base : 0;
    }
}

// Two support items paid on one quantity, each with its own price, escalation and period: the
// stream is priced at their sum and the factor of year y carries each item's share of that year.
void setCombinedFactors(TSubsidyRec& r, double price1, double esc1, double years1, double price2,
                        double years2) {
    r.RELSubs = price1 + price2;
    for (int y = 1; y <= kBGXOperatingYears; ++y) {
        const double paid =
            (y <= years1 ? price1 * std::pow(1 + esc1 / 100, y - 1) : 0) + (y <= years2 ? price2 : 0);
        r.CFsubs[static_cast<size_t>(y - 1)] = r.RELSubs != 0 ? paid / r.RELSubs : 0;
    }
}

// The own use deducted from the electricity that earns a scheme's support: none when the support
// is paid on the gross output; the scheme's own basis is the one its calculation has always used.
double ownUseDeducted(const TBGXSubsidyApply& a, double ownUse, bool schemeNet) {
    const bool net =
        a.SubApplyElecBasis == kElecBasisNet || (a.SubApplyElecBasis != kElecBasisGross && schemeNet);
    return net ? ownUse : 0;
}

double supportedElec(const TBGXSubsidyApply& a, double gross, double ownUse, bool schemeNet) {
    return gross - ownUseDeducted(a, ownUse, schemeNet);
}

} // namespace

void BGXRun::investmentSubsidies() {
    Sub.fill(0);
    switch (activeScheme(UD)) {
    case kCountryGermany:
        // Only a heat network that is actually built earns the heat-network subsidy.
        if (UD.Apply_heat && !UD.Apply_biogasnet)
            Sub[kCaseCHPHeat] = dh_mm * UD.Lheatdeliv * S.SubGerInvHeatNetwork;
        break;
    case kCountryPoland: {
        const double conv = UD.financial_aspects_convpln;
        for (size_t c = 0; c < kCaseCount; ++c) {
            const double X = (Tc[c] - Stc[c]) * UD.subpolinvper / 100 * conv; // zloty
            const double Y = std::max(UD.subpolinv, X);
            if (Y < UD.subpolinvmin)
                Sub[c] = UD.subpolinvmin / conv;
            else if (Y > UD.subpolinvmax)
                Sub[c] = UD.subpolinvmax / conv;
            else
                Sub[c] = Y / conv;
        }
        break;
    }
    case kCountryItaly: {
        // Capital grant on the upgrading plants: a share of the cost, the eligible cost capped per
        // Sm3/h of capacity (standard m3 at 15 °C: 288.15 / 273.15 of the flow in Nm3; a cap of 0: none).
        const double capacity_Sm3h = Bflow_Nm3h * 288.15 / 273.15;
        for (size_t c : {size_t{kCaseBiomethane}, size_t{kCaseBiomethaneExtHeat}}) {
            const double cost = Tc[c] - Stc[c];
            const double eligible =
                S.SubItaGrantCap > 0 ? std::min(cost, S.SubItaGrantCap * capacity_Sm3h) : cost;
            Sub[c] = S.SubItaGrantShare / 100 * std::max(eligible, 0.0);
        }
        break;
    }
    case kCountryEstonia: {
        const double p = S.SubEstCInvBasic + ConvBool(UD.subestapplyyoung) * S.SubEstCInvYoung +
                         ConvBool(UD.subestapplylessfavarea) * S.SubEstCInvLessFavArea;
        for (size_t c = 0; c < kCaseCount; ++c)
            Sub[c] = std::min(p / 100 * (Bc[c] + Ld), S.SubEstCInvMax);
        break;
    }
    default:
        break;
    }
}

void BGXRun::buildStreams() {
    const double Eel = Eel_kWh;
    const double U1 = elecUse_kWh[kCaseCHP], U2 = elecUse_kWh[kCaseCHPHeat];
    const FlagPair none{false, true};
    for (TSubsidyRec* r : {&R1, &R2, &R3, &R4}) {
        setStream(*r, none, 0, 0);
        setFactors(*r, 0);
    }
    setStream(R5, none, 0, 0);
    setFactors(R5, 1);

    switch (activeScheme(UD)) {
    case kCountryGermany: {
        // Average power in the law's sense: the year's electricity over the hours of the year.
        const double P = S.SubGerYearHours > 0 ? Eel / S.SubGerYearHours : Pavg_kW;
        const double a = P < S.SubGerAUL ? 1 : S.SubGerAUL / P;
        const double b = P <= S.SubGerAUL ? 0 : (P <= S.SubGerBUL ? 1 - a : (S.SubGerBUL - S.SubGerAUL) / P);
        const double c =
            P <= S.SubGerBUL ? 0 : (P <= S.SubGerCUL ? 1 - a - b : (S.SubGerCUL - S.SubGerBUL) / P);
        // Band D ends at its upper limit: power above it earns no tariff.
        const double d =
            P <= S.SubGerCUL ? 0 : (P <= S.SubGerDUL ? 1 - a - b - c : (S.SubGerDUL - S.SubGerCUL) / P);
        const double f = ConvBool(UD.subgerapplyformaldehyde), m = ConvBool(UD.subgerapplymanure),
                     r = ConvBool(UD.subgerapplyresidue), i = ConvBool(UD.subgerapplyinnovative);
        const double feeA = S.SubGerABasicFee + f * S.SubGerAFormaldehyde + S.SubGerANawaro +
                            m * S.SubGerAManure + r * S.SubGerAResidues + i * S.SubGerATechnology;
        const double feeB = S.SubGerBBasicFee + f * S.SubGerBFormaldehyde + S.SubGerBNawaro +
                            m * S.SubGerBManure + r * S.SubGerBResidues + i * S.SubGerBTechnology;
        const double feeC = S.SubGerCBasicFee + f * S.SubGerCFormaldehyde + S.SubGerCNawaro +
                            m * S.SubGerCManure + r * S.SubGerCResidues + i * S.SubGerCTechnology;
        const double feeD = S.SubGerDBasicFee + f * S.SubGerDFormaldehyde + S.SubGerDNawaro +
                            m * S.SubGerDManure + r * S.SubGerDResidues + i * S.SubGerDTechnology;
        const double tariff =
            (feeA * a + feeB * b + feeC * c + feeD * d + ConvBool(UD.subgerapplygas350) * S.SubGerGas350 +
             ConvBool(UD.subgerapplygas700) * S.SubGerGas700 +
             ConvBool(UD.subgerapplychp) * S.SubGerCHPBonus) /
            100;
        const double years = UD.commissioning_year - S.SubGerDegressionYear;
        const auto degressed = [&](double value) {
            return S.SubGerDegression != 0 && years > 0
                       ? value * std::pow(1 - S.SubGerDegression / 100, years)
                       : value;
        };
        // Three paths: the bands for small manure plants (up to an installed power and from a manure
        // share, no limit when the rule file sets none); the statutory value for other plants up to
        // the tender limit; the tender value for the rest, with the flexibility surcharge on the
        // installed power.
        const double installed_kW = Pe_kW * nEngines;
        const double manurePct = inputSharePct(
            [](const TBGXSubstrate& e) { return (e.SubType_i == 1 || e.SubType_i == 2) && e.ManureShare; });
        const double maizePct = inputSharePct([](const TBGXSubstrate& e) { return e.MaizeGrain; });
        const bool bandRule = (S.SubGerSmallMaxPower <= 0 || installed_kW <= S.SubGerSmallMaxPower) &&
                              manurePct >= S.SubGerMinManure;
        const bool statutory = !bandRule && S.SubGerStatValue > 0 && installed_kW <= S.SubGerTenderMinPower;
        const double hoursOfYear = S.SubGerYearHours > 0 ? S.SubGerYearHours : C.Tyear;
        double price = 0, paidLimit_kWh = -1, flexPerYear = 0;
        if (bandRule) {
            price = degressed(tariff);
        } else if (statutory) {
            const double share =
                S.SubGerStatMaxPower > 0 && P > S.SubGerStatMaxPower ? S.SubGerStatMaxPower / P : 1;
            price = degressed(S.SubGerStatValue / 100 * share);
            // A larger biogas plant is paid only for the output of a fixed share of its power, and
            // earns the flexibility surcharge for the power it holds ready.
            if (S.SubGerCapPower > 0 && installed_kW > S.SubGerCapPower) {
                if (S.SubGerCapShare > 0) paidLimit_kWh = S.SubGerCapShare / 100 * installed_kW * hoursOfYear;
                flexPerYear = S.SubGerFlexSurcharge * installed_kW;
            }
        } else {
            // Above the maize and grain cap the year earns no premium; the surcharge stays.
            price = S.SubGerMaizeCap > 0 && maizePct > S.SubGerMaizeCap ? 0 : S.SubGerTenderValue / 100;
            const double hours =
                S.SubGerPaidHoursSmallPower > 0 && installed_kW <= S.SubGerPaidHoursSmallPower
                    ? S.SubGerPaidHoursSmall
                    : S.SubGerPaidHours;
            if (hours > 0) paidLimit_kWh = hours * installed_kW;
            flexPerYear = S.SubGerFlexSurcharge * installed_kW;
        }
        const auto paid = [&](double kWh) { return paidLimit_kWh >= 0 ? std::min(kWh, paidLimit_kWh) : kWh; };
        const double E1 = paid(supportedElec(S.SubGerApply, Eel, U1, false));
        const double E2 = paid(supportedElec(S.SubGerApply, (1 - s2) * Eel, U2, false));
        setStream(R1, elecFlags(S.SubGerApply), price, E1);
        setFactors(R1, 1);
        // The surcharge rides on the second stream, priced per kWh of the first stream's
        // electricity; it is paid on top of the sales, never netted against the market value.
        const double flex = E1 > 0 ? flexPerYear / E1 : 0;
        setStream(R2, elecFlags(S.SubGerApply), flex, E2);
        setFactors(R2, flex != 0 ? 1 : 0);
        setStream(R3, thermFlags(S.SubGerApply), 0, Q3_Nm3);
        setFactors(R3, 1);
        setStream(R4, biomethFlags(S.SubGerApply), 0, Q4_Nm3);
        setFactors(R4, 1);
        break;
    }
    case kCountryNetherlands:
        setStream(R1, elecFlags(S.SubNetApply), UD.subnetelec, supportedElec(S.SubNetApply, Eel, U1, true));
        setStream(R2, elecFlags(S.SubNetApply), 0, supportedElec(S.SubNetApply, (1 - s2) * Eel, U2, true));
        setStream(R3, thermFlags(S.SubNetApply), 0, Q3_Nm3);
        setStream(R4, biomethFlags(S.SubNetApply), UD.subnetbiometh, Q4_Nm3);
        // The heat premium (euro/GJ) is paid on the heat sold to the customer and the farm, the
        // useful heat outside the digestion process, with the heat flags of the scheme.
        setStream(R5, thermFlags(S.SubNetApply), UD.subnetheat, heatSold_MJ);
        for (TSubsidyRec* r : {&R1, &R2, &R3, &R4, &R5})
            setPeriodFactors(*r, S.SubNetYears);
        // With a base amount in the rules, the premium follows the market price year by year
        // (the correction) down to the floor, instead of the project's constant premium.
        if (S.SubNetBaseElec > 0) {
            R1.RELSubs = S.SubNetBaseElec;
            setGapFactors(R1, S.SubNetBaseElec, S.SubNetFloorElec, UD.energy_production_relpriceelec,
                          UD.PERescEnergy, S.SubNetYears);
        }
        if (S.SubNetBaseGas > 0) {
            R4.RELSubs = S.SubNetBaseGas;
            setGapFactors(R4, S.SubNetBaseGas, S.SubNetFloorGas, UD.energy_production_relpricebiometh,
                          UD.PERescEnergy, S.SubNetYears);
        }
        break;
    case kCountryFlanders: {
        // The own use deducted from the certificates' quantities (none when paid on gross output).
        const double U1f = ownUseDeducted(S.SubFlaApply, U1, true);
        const double U2f = ownUseDeducted(S.SubFlaApply, U2, true);
        const double F = 1 - 1 / (etaEl / S.SubFlaEffrefElec + etaTh / S.SubFlaEffrefTherm);
        // The quantities stay in kWh, as the prices are per kWh (the certificate prices per MWh
        // divided by 1000); a quantity in MWh as well would make the revenue 1000 times too small.
        const double q1 =
            Eel / S.SubFlaEffrefElec + (heatUse_MJ[kCaseCHP] / C.C_kwhToMJ) / S.SubFlaEffrefTherm - U1f;
        // The heat sold is in MJ like the heat use, so both are converted to kWh together.
        const double q2 = (1 - s2) * Eel / S.SubFlaEffrefElec +
                          ((heatUse_MJ[kCaseCHPHeat] + heatSold_MJ) / C.C_kwhToMJ) / S.SubFlaEffrefTherm -
                          U2f;
        const double chpPrice = std::max(UD.subflachpprice, S.SubFlaCHPMinPrice) / 1000;
        const double greenPrice = std::max(UD.subflagreenprice, S.SubFlaGreenMinPrice) / 1000;
        if (S.SubFlaBanding > 0) {
            // Green-power certificates on the net electricity times the banding factor, for the
            // support period; the CHP certificates on the primary energy saved, per net kWh, so
            // that both are paid on the one quantity of the stream.
            const double net = Eel - U1f;
            setStream(R1, elecFlags(S.SubFlaApply), net > 0 ? chpPrice * q1 * F / net : 0, net);
            setStream(R2, elecFlags(S.SubFlaApply), greenPrice * S.SubFlaBanding, (1 - s2) * Eel - U2f);
        } else {
            setStream(R1, elecFlags(S.SubFlaApply), chpPrice, q1 * F);
            setStream(R2, elecFlags(S.SubFlaApply), greenPrice, q2 * F);
        }
        const double greenYears = S.SubFlaBanding > 0 ? S.SubFlaGreenYears : kBGXOperatingYears;
        for (int y = 1; y <= kBGXOperatingYears; ++y) {
            const size_t i = static_cast<size_t>(y - 1);
            R1.CFsubs[i] = std::pow(1 + UD.subflachpesc / 100, y - 1) * S.SubFlaList[i].SubFlaCHPCert;
            R2.CFsubs[i] = y <= greenYears ? std::pow(1 + UD.subflagreenesc / 100, y - 1) : 0;
        }
        setStream(R3, thermFlags(S.SubFlaApply), 0, Q3_Nm3);
        setStream(R4, biomethFlags(S.SubFlaApply), 0, Q4_Nm3);
        break;
    }
    case kCountryWallonia: {
        // Average CO2 reduction of the used lines, by their matched database entries.
        double r = 0;
        for (int i = 0; i < nLines; ++i)
            r += UD.substrates_mix[static_cast<size_t>(i)].Msub_i *
                 A.Substrates[static_cast<size_t>(lineEntry[static_cast<size_t>(i)])].REL_redCDE;
        r = M_t > 0 ? r / M_t : 0;
        double k = 1;
        if (E_MJ > 0)
            k = ((S.SubWalCCO2ref / S.SubWalCEref) +
                 (heatSold_MJ / E_MJ) / etaEl * (S.SubWalCCO2ref / S.SubWalCThref) - r / etaEl) /
                (S.SubWalCCO2ref / S.SubWalCEref);
        // Certificates per MWh: the CO2 rate times the economic factor, up to the ceiling.
        double certs = k * S.SubWalKECO;
        if (S.SubWalMaxCert > 0) certs = std::min(certs, S.SubWalMaxCert);
        setStream(R1, elecFlags(S.SubWalApply), certs * UD.subwalgreenprice / 1000,
                  supportedElec(S.SubWalApply, Eel, U1, true));
        // The certificate price changes by its escalation each year, as the Flemish and Polish
        // certificate prices do; the rate falls to the correction after the full-rate period.
        for (int y = 1; y <= kBGXOperatingYears; ++y)
            R1.CFsubs[static_cast<size_t>(y - 1)] =
                std::pow(1 + UD.subwalgreenesc / 100, y - 1) *
                (y <= S.SubWalT100 ? 1 : (y <= S.SubWalTTotal ? S.SubWalCCorrGC / 100 : 0));
        setStream(R2, elecFlags(S.SubWalApply), 0, supportedElec(S.SubWalApply, (1 - s2) * Eel, U2, true));
        setStream(R3, thermFlags(S.SubWalApply), 0, Q3_Nm3);
        setStream(R4, biomethFlags(S.SubWalApply), 0, Q4_Nm3);
        break;
    }
    case kCountryPoland: {
        const double conv = UD.financial_aspects_convpln;
        const double PES = (1 - 1 / (etaEl / S.SubPolEffrefElec + etaTh / S.SubPolEffrefTherm)) * 100;
        const double brown = UD.subpolbrownprice / conv, green = UD.subpolgreenprice / conv,
                     violetPrice = UD.subpolvioletprice / conv, yellowPrice = UD.subpolyellowprice / conv;
        const double violet = ConvBool(Pavg_kW >= S.SubPolCritPower && PES >= S.SubPolCritViolet);
        const double yellow = ConvBool(Pavg_kW < S.SubPolCritPower && PES > S.SubPolCritYellow);
        const double v = (violet * violetPrice + yellow * yellowPrice) / 1000;
        const double ev = violet * UD.subpolvioletesc + yellow * UD.subpolyellowesc;
        const double tv = violet * UD.subpolvioletduration + yellow * UD.subpolyellowduration;
        setStream(R1, elecFlags(S.SubPolApply), green / 1000, supportedElec(S.SubPolApply, Eel, U1, false));
        setEscalatingFactors(R1, UD.subpolgreenesc, UD.subpolgreenduration);
        // The fixed tariff of small plants, a share of the reference price, is paid on the same
        // electricity as the green certificates, for its own period; its limit is on the power
        // installed.
        const double installed_kW = Pe_kW * nEngines;
        const double refShare = S.SubPolRefShare > 0 ? S.SubPolRefShare / 100 : 1;
        if (S.SubPolRefPrice > 0 && installed_kW < S.SubPolRefLimit)
            setCombinedFactors(R1, green / 1000, UD.subpolgreenesc, UD.subpolgreenduration,
                               S.SubPolRefPrice * refShare / conv / 1000, S.SubPolRefYears);
        setStream(R2, elecFlags(S.SubPolApply), v, supportedElec(S.SubPolApply, (1 - s2) * Eel, U2, false));
        setEscalatingFactors(R2, ev, tv);
        // Like every other scheme, the heat stream carries the heat (Therm) flags.
        setStream(R3, thermFlags(S.SubPolApply), brown / 1000, Q3_Nm3);
        setStream(R4, biomethFlags(S.SubPolApply), brown / 1000, Q4_Nm3);
        setEscalatingFactors(R4, UD.subpolbrownesc, UD.subpolbrownduration);
        // The biomethane price is for plants up to a size in electric power: that of the CHP the
        // same biogas would feed.
        if (S.SubPolBiomethRef > 0 &&
            (S.SubPolBiomethMaxPower <= 0 || installed_kW <= S.SubPolBiomethMaxPower))
            setCombinedFactors(R4, brown / 1000, UD.subpolbrownesc, UD.subpolbrownduration,
                               S.SubPolBiomethRef / conv / 1000 * biomethKWhPerNm3(), S.SubPolBiomethYears);
        break;
    }
    case kCountryItaly: {
        // On installed power the tariff is for plants up to the limit; on average power (the 2011
        // rules) for plants below it.
        const bool small = S.SubItaSizeBasis == kSizeBasisInstalled ? Pe_kW * nEngines <= S.SubItaSizeCrit
                                                                    : Pavg_kW < S.SubItaSizeCrit;
        setStream(R1, elecFlags(S.SubItaApply), small ? S.SubItaFundSmall : S.SubItaFundLarge,
                  supportedElec(S.SubItaApply, Eel, U1, false));
        setPeriodFactors(R1, small ? S.SubItaPeriodSmall : S.SubItaPeriodLarge);
        setStream(R2, elecFlags(S.SubItaApply), 0, supportedElec(S.SubItaApply, (1 - s2) * Eel, U2, false));
        setStream(R3, thermFlags(S.SubItaApply), 0, Q3_Nm3);
        setStream(R4, biomethFlags(S.SubItaApply), S.SubItaBiomethTariff / 1000 * biomethKWhPerNm3(), Q4_Nm3);
        setPeriodFactors(R4, S.SubItaBiomethYears);
        break;
    }
    case kCountryEstonia:
        setStream(R1, elecFlags(S.SubEstApply), S.SubEstCElec, supportedElec(S.SubEstApply, Eel, U1, false));
        setPeriodFactors(R1, S.SubEstTElec);
        setStream(R2, elecFlags(S.SubEstApply), 0, supportedElec(S.SubEstApply, (1 - s2) * Eel, U2, false));
        setStream(R3, thermFlags(S.SubEstApply), 0, Q3_Nm3);
        // Biomethane premium: the reference price less the gas price of each year, never below 0.
        if (S.SubEstBiomethRef > 0) {
            const double ref = S.SubEstBiomethRef / 1000 * biomethKWhPerNm3(); // euro/Nm3
            setStream(R4, biomethFlags(S.SubEstApply), ref, Q4_Nm3);
            setGapFactors(R4, ref, 0, UD.energy_production_relpricebiometh, UD.PERescEnergy,
                          S.SubEstBiomethYears);
        } else {
            setStream(R4, biomethFlags(S.SubEstApply), 0, Q4_Nm3);
        }
        break;
    default:
        break;
    }
}

double BGXRun::inputSharePct(bool (*counts)(const TBGXSubstrate&)) const {
    double counted_t = 0;
    for (int l = 0; l < nLines; ++l) {
        const size_t i = static_cast<size_t>(l);
        if (counts(A.Substrates[static_cast<size_t>(lineEntry[i])])) counted_t += UD.substrates_mix[i].Msub_i;
    }
    return M_t > 0 ? counted_t / M_t * 100 : 0;
}

double BGXRun::biomethKWhPerNm3() const {
    return A.RATmeth_biometh * C.C_LHVmethane / C.C_kwhToMJ;
}

void BGXRun::revenues() {
    const double priceElec = UD.energy_production_relpriceelec;
    Rv1 = ConvBool(R1.applyMarketprice) * Eel_kWh * priceElec;
    Rv2 = Rv1 * (1 - s2);
    Rh = ConvBool(R3.applyMarketprice) * heatSold_MJ * UD.energy_production_relpricetherm / 1000;
    Rb3 = ConvBool(R4.applyMarketprice) * Q3_Nm3 * UD.energy_production_relpricebiometh;
    Rb4 = ConvBool(R4.applyMarketprice) * Q4_Nm3 * UD.energy_production_relpricebiometh;

    // The first electricity stream may include the market value of its electricity; the second
    // (certificates, the flexibility surcharge) is always paid on top of the sales.
    const double price1 = R1.RELSubs * R1.CFsubs[0], price2 = R2.RELSubs * R2.CFsubs[0];
    const double S1 = price1 * R1.Esubs;
    const double S2 = (1 - s2) * R1.Esubs * price1;
    const double market1 = ConvBool(R1.applyMarketprice) * R1.Esubs * priceElec;
    const double Sh = heatSold_MJ / 1000 * R5.RELSubs * R5.CFsubs[0];
    // The biomethane subsidy of the first year takes that year's factor, as the projection does:
    // a premium that the market price already covers, or a stream without years, pays nothing.
    const double S3 = Q3_Nm3 * R4.RELSubs * R4.CFsubs[0];
    const double S4 = Q4_Nm3 * R4.RELSubs * R4.CFsubs[0];

    // Where the subsidy price includes the commercial price, the sales of the supported
    // electricity are deducted from it.
    const double sub1 =
        (R1.applySubsCompl ? (S1 - R1.Esubs * priceElec > 0 ? S1 - market1 : 0) : S1) + price2 * R1.Esubs;
    const double sub2 =
        (R1.applySubsCompl ? (S2 - R1.Esubs * priceElec > 0 ? S2 - (1 - s2) * market1 : 0) : S2) +
        price2 * (1 - s2) * R1.Esubs;
    const double subH = R5.applySubsCompl ? std::max(Sh - Rh, 0.0) : Sh;
    const double sub3 = R4.applySubsCompl ? std::max(S3 - Rb3, 0.0) : S3;
    const double sub4 = R4.applySubsCompl ? std::max(S4 - Rb4, 0.0) : S4;

    UD.in_electricity_chp = Rv1;
    UD.in_subsidy_electricity_chp = sub1;
    UD.in_total_chp = Rv1 + sub1;
    UD.in_electricity_chp_heat = Rv2;
    UD.in_therm_energy_delivery_chp_heat = Rh;
    UD.in_subsidy_electricity_chp_heat = sub2;
    UD.in_subsidy_heat_chp_heat = subH;
    UD.in_total_chp_heat = Rv2 + Rh + sub2 + subH;
    UD.in_biomethane_biomethane = Rb3;
    UD.in_subsidy_biomethane_biomethane = sub3;
    UD.in_total_biomethane = Rb3 + sub3;
    UD.in_biomethane_biomethane_ext_heat = Rb4;
    UD.in_subsidy_biomethane_biomethane_ext_heat = sub4;
    UD.in_total_biomethane_ext_heat = Rb4 + sub4;
}

void BGXRun::subsidiesAndFinancing() {
    // Heat that can be sold to the customer (and the farm), never negative.
    const double demand_MJ =
        (UD.energy_use_ptherm_intdemand_user + UD.Pheatdeliv_average) * C.Tyear * C.C_kwhToMJ;
    const double available_MJ = (1 - s2) * H_MJ - heatUse_MJ[kCaseCHPHeat];
    heatSold_MJ = available_MJ > demand_MJ ? demand_MJ : (available_MJ > 0 ? available_MJ : 0);
    Q3_Nm3 = (1 - s3) * B_Nm3;
    Q4_Nm3 = B_Nm3;

    buildStreams();
    financing();
    revenues();
}

} // namespace fmx
