// The risk analysis in the report and its charts: a tornado of one case (the net present value at
// each driver's low and high end against the project's), the spread of the net present value as a
// cumulative curve with P10, P50 and P90 marked, and the section "Risk" with both charts for the best
// case and the figures of all four cases. The chart functions fill a QChart, so a page can show the
// same charts in a QChartView.
//
// Everything here needs a QApplication (Qt Charts draws through QtWidgets).
#pragma once

#include "risk_analysis.h"
#include "textmark.h"

#include <QChart>
#include <QPen>
#include <QString>
#include <QStringList>

namespace fmx {

inline constexpr int kRiskChartWidth = 720;
inline constexpr int kRiskChartHeight = 360;
inline constexpr const char* kRiskTornadoFile = "rep_risk_tornado.gif";
inline constexpr const char* kRiskDistributionFile = "rep_risk_npv.gif";

// clang-format off
#define FMX_RISK_REPORT_TEXTS(X)                                                                             \
    X(HeadRisk, tlLater("Risk"))                                                                             \
    X(Intro, tlLater("The results above rest on prices, yields and costs that nobody knows exactly. The "    \
                     "calculation was therefore run %s times, each time with every uncertain quantity "      \
                     "below drawn between its low and its high end, most often near the project's own "      \
                     "value."))                                                                              \
    X(Drivers, tlLater("Uncertain quantities"))                                                              \
    X(ColQuantity, tlLater("Quantity"))                                                                      \
    X(ColLow, tlLater("Low end"))                                                                            \
    X(ColHigh, tlLater("High end"))                                                                          \
    X(FactorNote, tlLater("Quantities given as a factor multiply the project's values."))                    \
    X(TornadoTitle, tlLater("What moves the net present value most: %s"))                                    \
    X(DistributionTitle, tlLater("Spread of the net present value: %s"))                                     \
    X(AxisNpvChange, tlLater("Change of the net present value (%s)"))                                        \
    X(AxisNpv, tlLater("Net present value (%s)"))                                                            \
    X(AxisShare, tlLater("Runs below (%)"))                                                                  \
    X(Figures, tlLater("Figures of the four cases"))                                                         \
    X(ColNpv, tlLater("Net present value"))                                                                  \
    X(ColMean, tlLater("Mean"))                                                                              \
    X(ColChance, tlLater("Chance of a positive net present value"))                                          \
    X(ColPayback, tlLater("Payback period P10 / P50 / P90 (years)"))                                         \
    X(Explain, tlLater("P10, P50 and P90: 10, 50 and 90 percent of the runs give a lower value. The "        \
                       "tornado shows the net present value with one quantity at its low or high end "       \
                       "and everything else at the project's values, largest effect on top."))               \
    X(Never, tlLater("never"))                                                                               \
    X(BreakEvenTitle, tlLater("What it takes to break even"))                                                \
    X(BreakEvenExplain, tlLater("Each figure is the value of the quantity at which the net present "         \
                                "value of the case is zero, everything else at the project's values; a "     \
                                "factor multiplies the project's values. \"Positive from ... to ...\" "      \
                                "or \"negative from ... to ...\": no value of the quantity in that "         \
                                "range makes the net present value zero."))                                  \
    X(NotWithin, tlLater("not within %s to %s"))                                                             \
    X(StaysPositive, tlLater("positive from %s to %s"))                                                      \
    X(StaysNegative, tlLater("negative from %s to %s"))                                                      \
    X(ProjectValue, tlLater("%s (project: %s)"))                                                             \
    X(Failed, tlLater("%s runs could not be calculated and are left out of the figures."))                   \
    X(ColIrr, tlLater("Internal rate of return P10 / P50 / P90 (%)"))                                        \
    X(ColPaybackChance, tlLater("Chance of paying back within %s years"))                                    \
    X(SpiderTitle, tlLater("Net present value against the change of each quantity: %s"))                     \
    X(AxisChange, tlLater("Change of the quantity from the project's value (%)"))                            \
    X(ColDistribution, tlLater("Distribution"))                                                              \
    X(ColLikely, tlLater("Most likely"))                                                                     \
    X(Correlations, tlLater("Quantities that move together: %s."))                                         \
    X(NpvAtProject, tlLater("Net present value at the project's values"))                                   \
    X(NpvP10, tlLater("Net present value P10"))                                                              \
    X(NpvP50, tlLater("Net present value P50"))                                                              \
    X(NpvP90, tlLater("Net present value P90"))                                                              \
    X(NpvMean, tlLater("Net present value, mean"))
// clang-format on

enum TRiskReportText : int {
#define FMX_RISK_REPORT_TEXT_ID(id, text) rrt##id,
    FMX_RISK_REPORT_TEXTS(FMX_RISK_REPORT_TEXT_ID)
#undef FMX_RISK_REPORT_TEXT_ID
        kRiskReportTextCount
};

// The entry in the current language (through tl).
QString rrt(TRiskReportText id);
// The English text of an entry.
QString riskReportTextBase(TRiskReportText id);

// Risk figures as the report and the risk page show them, in the user's number format: an amount
// in whole units, a payback time in years with one decimal ("never" for +infinity and at the
// no-payback mark), and a
// driver's value as typed; "-" where there is no figure.
QString riskMoneyText(double v);
QString riskYearsText(double v);
// An internal rate of return (%) with one decimal; "-" for none.
QString riskIrrText(double v);
// A chance (0..1) as a whole percentage ("75 %"); "-" for none.
QString riskChanceText(double p);
// The IRR percentiles "P10 / P50 / P90", and the chance of paying back within the result's years.
QString riskIrrPercentilesText(const TRiskCaseResult& cr);
QString riskPaybackChanceText(const TRiskCaseResult& cr);
// The correlated pairs of drivers as "A and B 0.7, ..." (empty when the drivers are independent).
QString riskCorrelationsText(const TRiskResult& result);
QString riskValueText(double v);

// An end of a driver's range as the pages show its quantity: with the decimals of the value it moves
// (to four significant digits for a factor and where the value has no fixed decimals).
QString riskBoundText(const TRiskDriver& driver, double v);
// The unit of the result's amounts as the rest of the report writes it: "€", or "PLN" for a Polish
// project.
QString riskMoneyUnit(const TRiskResult& result);
// The unit a driver's values are read in: its value's unit in the currency of the result ("€/kWh",
// "PLN/t"), "×" for a factor.
QString riskDriverUnit(const TRiskResult& result, const TRiskDriver& driver);
// A driver as the break-even table names it: its name and the project's value with its unit.
QString riskBreakEvenQuantityText(const TRiskResult& result, const TRiskDriver& driver);
// A break-even of a case as the report and the page show it: the driver's value to four significant
// digits with its unit. Where no value in the searched range makes the net present value zero, the
// sign it keeps there ("positive from LOW to HIGH"), or "not within LOW to HIGH" where the case has no
// net present value at the project's values.
QString riskBreakEvenText(const TRiskResult& result, int caseIndex, const TRiskBreakEven& breakEven);

// The translated caption of a case (the captions of the finance charts).
QString riskCaseCaption(int caseIndex);
// The case with the highest net present value at the project's values (the first of equals).
int riskBestCase(const TRiskResult& result);

// Fills chart with the tornado of one case: a horizontal bar per driver and end, the change of the
// net present value from the project's, the largest span on top; caption as title. Drivers whose
// run failed at an end show no bar for that end.
void makeRiskTornadoChart(QChart& chart, const TRiskResult& result, int caseIndex, const QString& caption);
// Fills chart with the cumulative curve of the net present value of one case over the completed runs,
// with P10, P50 and P90 marked; caption as title.
// The pen of the spider chart's line number line (from 0): colour and dash differ for the first 24.
QPen riskSpiderPen(int line);
// The spider chart of a case: the net present value against each driver's relative change.
void makeRiskSpiderChart(QChart& chart, const TRiskResult& result, int caseIndex, const QString& caption);
void makeRiskDistributionChart(QChart& chart, const TRiskResult& result, int caseIndex,
                               const QString& caption);

// Writes both charts of the best case into dir (kRiskTornadoFile, kRiskDistributionFile). Throws as
// the GIF writer.
void genRiskImages(const TRiskResult& result, const QString& dir);
// The section "Risk": heading, explanation, the charts (referred to in imageDirRef), the drivers and
// the figures of all four cases.
QString riskSectionHtml(const TRiskResult& result, const QString& imageDirRef);

// The report's hooks: both do nothing when no analysis is stored for the project's current data.
void genRiskReportImages(TProject& project, const QString& dir);
QString riskReportSection(TProject& project, const QString& imageDirRef);

} // namespace fmx
