// The fixed English texts of the HTML report, in one table: the report shows them through tl
// (rt below); each is marked (tlLater) for the translators' base catalogue.
#pragma once

#include "textmark.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace fmx {

// clang-format off
#define FMX_REPORT_TEXTS(X)                                                                                  \
    X(HeadScan, tlLater("Bio-energy scan"))                                                                  \
    X(HeadSummary, tlLater("Summary"))                                                                       \
    X(HeadUserInput, tlLater("User Input"))                                                                  \
    X(HeadOutput, tlLater("Output Result Data"))                                                             \
    X(HeadConclusions, tlLater("Conclusions"))                                                               \
    X(HeadNextSteps, tlLater("Next steps"))                                                                  \
    X(Footer, tlLater("Report generated %s"))                                                                \
    X(GraphTitle, tlLater("Cumulative CashFlow for each case"))                                              \
    X(NoteGermanNawaro, tlLater("German scheme: the tariff always includes the energy crop (NawaRo) "        \
                                "bonus of the subsidy rules, whatever the substrates. Check that the "       \
                                "plant qualifies for it."))                                                  \
    X(PageOf, tlLater("Page %s of %s"))                                                                      \
    X(TitleSubstrates, tlLater("Biomass substrates"))                                                        \
    X(TitleMoreBiomass, tlLater("Biomass (more)"))                                                           \
    X(TitleEnergy, tlLater("Energy"))                                                                        \
    X(TitleInstallation, tlLater("Installation"))                                                            \
    X(TitleStorage, tlLater("Storage"))                                                                      \
    X(TitleCosts, tlLater("Costs"))                                                                          \
    X(TitleEscalation, tlLater("Parameters of escalation"))                                                  \
    X(TitleBiomass, tlLater("Biomass"))                                                                      \
    X(TitleCapacity, tlLater("Overview of capacity of storage facilities"))                                  \
    X(TitleInvestment, tlLater("Investment overview"))                                                       \
    X(TitleQuickChp, tlLater("Quick Results - Electricity"))                                                 \
    X(TitleQuickChpHeat, tlLater("Quick Results - Electricity with heat delivery"))                          \
    X(TitleQuickBiomethane, tlLater("Quick Results - Biomethane"))                                           \
    X(TitleQuickExtHeat, tlLater("Quick Results - Biomethane with heat supplier"))                           \
    X(ColStorageTime, tlLater("Storage time (months)"))                                                      \
    X(ColUsedOnFarm, tlLater("Used on the farm (ton/year)"))                                                 \
    X(ColStorageType, tlLater("Storage type"))                                                               \
    X(ColAvailableStorage, tlLater("Available storage (m3)"))                                                \
    X(RowBiomassExportCost, tlLater("Biomass cost of export"))                                               \
    X(RowEnergyUse, tlLater("Energy use"))                                                                   \
    X(RowEnergyProduction, tlLater("Energy production"))                                                     \
    X(RowFinancialAspects, tlLater("Financial aspects"))                                                     \
    X(ColInput, tlLater("Into the digester"))                                                                \
    X(ColOutput, tlLater("Out of the digester"))                                                             \
    X(CaseChp, tlLater("Electricity"))                                                                       \
    X(CaseChpHeat, tlLater("Electricity with heat delivery"))                                                \
    X(CaseBiomethane, tlLater("Biomethane"))                                                                 \
    X(CaseExtHeat, tlLater("Biomethane with heat supplier"))                                                 \
    X(CaseExtHeatSupplier, tlLater("Biomethane with external heat supplier"))                                \
    X(ColIn, tlLater("In"))                                                                                  \
    X(ColOut, tlLater("Out"))                                                                                \
    X(PlanMonth, tlLater("Month"))                                                                           \
    X(PlanBusinessplan, tlLater("Business plan"))                                                            \
    X(PlanTimePlanning, tlLater("Time planning, layout, plan of execution"))                                 \
    X(PlanPermits, tlLater("Permits"))                                                                       \
    X(PlanSubsidies, tlLater("Request for subsidies"))                                                       \
    X(PlanInvesters, tlLater("Search for investors/loans"))                                                  \
    X(PlanOffers, tlLater("Request for commercial offers"))                                                  \
    X(PlanConstruction, tlLater("Start of the construction work"))                                           \
    X(FormElectricity, tlLater("electricity"))                                                               \
    X(FormElectricityHeat, tlLater("electricity and heat delivery"))                                         \
    X(FormBiomethane, tlLater("biomethane"))                                                                 \
    X(FormBiogas, tlLater("biogas"))                                                                         \
    X(FormBiomethaneExtHeat, tlLater("biomethane with heat supplier"))                                       \
    X(FormBiogasExtHeat, tlLater("biogas with heat supplier"))                                               \
    X(ProduceElectricity, tlLater("%s kWh of electricity and %s MJ of heat"))                                \
    X(ProduceBiomethane, tlLater("%s Nm3 of biomethane"))                                                    \
    X(Unknown, tlLater("\"unknown\""))                                                                       \
    X(SumBestCase, tlLater("The most profitable case is a biogas installation where the energy is "          \
                           "delivered in the form of <b>%s</b>.<br>"))                                       \
    X(SumFed, tlLater("The digester will be fed with an annual <b>%s</b> tonnes of substrate. "))            \
    X(SumDigestate, tlLater("After the digestion process, <b>%s</b> tonnes of digestate remains.<br><br>"))  \
    X(SumArea, tlLater("The installation (including storage) requires a building area of approximately "     \
                       "<b>%s</b> m2. "))                                                                    \
    X(SumManHours, tlLater("Approximately <b>%s</b> man-hours per week are needed to operate the "           \
                           "installation.<br><br>"))                                                         \
    X(SumBiogas, tlLater("This way, each year, <b>%s</b> Nm3 biogas is produced. "))                         \
    X(SumConverted, tlLater("In this case, the biogas is converted into <b>%s</b>.<br><br>"))                \
    X(SumOptions, tlLater("The following options are included in the calculation:"))                         \
    X(OptPasteurisation, tlLater("Pasteurisation"))                                                          \
    X(OptTorch, tlLater("Fixed flare"))                                                                      \
    X(OptSeparation, tlLater("Mechanical separation"))                                                       \
    X(OptDrying, tlLater("Drying of the thick fraction of the digestate"))                                   \
    X(OptThinFraction, tlLater("Processing of the thin fraction of the digestate"))                          \
    X(OptUpgrade, tlLater("Upgrade biogas to biomethane"))                                                   \
    X(SumFinancial, tlLater("The financial results of the best case are as follows:"))                       \
    X(FinInvestment, tlLater("Investment costs:"))                                                           \
    X(FinOperational, tlLater("Yearly operational costs:"))                                                  \
    X(FinRevenues, tlLater("Yearly revenues:"))                                                              \
    X(FinPayback, tlLater("Payback period (on the cumulative cash flow):"))                                  \
    X(FinNpv, tlLater("Net present value:"))                                                                 \
    X(FinPaybackNever, tlLater("never"))                                                                     \
    X(SumVerdict, tlLater("Based on the information you provided, a biogas installation in your "            \
                          "situation is:"))                                                                  \
    X(Profitable, tlLater("\"profitable\" within the accepted payback period of %s years"))                  \
    X(NotProfitable, tlLater("\"not profitable\" within the accepted payback period of %s years"))           \
    X(VerdictNpvPositive, tlLater("Its net present value is nevertheless positive (%s): over the "           \
                                  "exploitation period it earns back its investment with interest, only "    \
                                  "later than the accepted payback period."))                                \
    X(VerdictNpvNegative, tlLater("Its net present value is nevertheless negative (%s): it pays back "       \
                                  "within the accepted period, but over the exploitation period it does "    \
                                  "not earn back its investment with interest."))                            \
    X(SumChecks, tlLater("Checks"))                                                                          \
    X(SumChecksIntro, tlLater("Some figures of this project lie outside the ranges published for farm "      \
                              "biogas plants:"))                                                             \
    X(CheckWarning, tlLater("Warning"))                                                                      \
    X(CheckNote, tlLater("Note"))                                                                            \
    X(ConclVerdict, tlLater("From the cashflow overviews, it can be concluded that a biogas "                \
                            "installation is"))                                                              \
    X(ConclBestCase, tlLater("The most profitable case is <b>%s</b>."))                                      \
    X(ConclPayback, tlLater("The payback period on the cumulative cash flow is <b>%s</b> years."))           \
    X(ConclPaybackNever, tlLater("The cumulative cash flow <b>never</b> pays the investment back."))         \
    X(NextIntro, tlLater("With the results of this scan, you should have a good idea of the "                \
                         "profitability of a biogas installation for your specific situation. As you "       \
                         "will probably have noticed, the return on investment offered by a biogas "         \
                         "installation is strongly dependent on the used substrates and the selected "       \
                         "options.<br><br>The realization of a biogas installation requires "                \
                         "persistence. Dependent on the scale of your project, the efficiency of your "      \
                         "local government and their attitude towards renewable energy initiatives, the "    \
                         "development of a biogas installation from now until the start of the "             \
                         "construction work usually takes between two and four years."))                     \
    X(NextBusinessPlan, tlLater("The first step to take is to write a business plan. On the basis of "       \
                                "this plan, investors and banks can be involved in the project. The "        \
                                "results from this scan can be used as input for the business plan, but "    \
                                "more information will be needed to convince investors and banks. An "       \
                                "independent biogas adviser can assist you with this task."))                \
    X(NextDesign, tlLater("When the business plan is ready, it is time to make a time planning, make a "     \
                          "preliminary design and make a plan for the execution of the project. An "         \
                          "independent biogas adviser can assist you with this task or knows who can."))     \
    X(NextPermits, tlLater("On the basis of the preliminary design, you can arrange for the needed "         \
                           "permits and subsidies. Your local government can tell you which permits are "    \
                           "needed and if there are local stimulation programs for renewable energy "        \
                           "projects. An independent biogas adviser can assist you with the search and "     \
                           "request for the needed permits and subsidies (local and national). Some of "     \
                           "the subsidies can only be arranged at a later stage."))                          \
    X(NextOffers, tlLater("Of course, at the same time, you can ask for commercial offers from "             \
                          "suppliers of biogas installations. It is essential to take your time for "        \
                          "this task and ask advice from an independent expert when comparing the "          \
                          "offers."))                                                                        \
    X(NextPlanning, tlLater("Based on a smooth running process, your global time planning could look "       \
                            "like the following:"))
// clang-format on

enum TReportText : int {
#define FMX_REPORT_TEXT_ID(id, text) rt##id,
    FMX_REPORT_TEXTS(FMX_REPORT_TEXT_ID)
#undef FMX_REPORT_TEXT_ID
        kReportTextCount
};

// The English text of an entry.
QString reportTextBase(TReportText id);
// The entry in the current language (through tl).
QString rt(TReportText id);
// A date as the report writes it: in the words of the current language ("14 décembre 2026").
QString reportDateText(const QDate& date);

} // namespace fmx
