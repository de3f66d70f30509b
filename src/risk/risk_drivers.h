// Drivers of the risk analysis: named uncertain quantities with a low and a high end.
//
// A driver moves one or more numeric inputs of the project. Applying it at a value gives a list of
// input edits "Object.Value=text" in the user's number format, exactly as `fermalux-cli calc --set`
// takes them, so every figure of the analysis can be reproduced with calc. Two kinds:
// - rdkValue: one input; low, high and the driver's value are values of that input;
// - rdkFactor: one or more inputs, each at its project value times the driver's value (low and
//   high are factors, the project's values are factor 1).
// An edit never leaves the limits of its value (a factor driver clamps each input to them).
//
// Each varied input also knows where the bridge puts it in the engine's records, so the analysis
// can run the engine on copies of the records without going through the project tree.
#pragma once

#include "bgx_engine.h"
#include "climate.h"
#include "risk_stats.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <utility>
#include <vector>

namespace fmx {

class TProject;

// Where an input lands in the engine's records, as the calculation bridge copies it.
struct TRiskRecordTarget {
    enum TKind {
        rtkNone,
        rtkUserDouble,
        rtkUserInt,
        rtkUserBool,
        rtkAdmin,
        rtkSubstrate,
        rtkMixMass,
        rtkMixCost
    };
    TKind kind = rtkNone; // rtkNone: the calculation does not read this input (a row without substrate)
    double TBGXUserData::*userDouble = nullptr;
    int32_t TBGXUserData::*userInt = nullptr;
    bool TBGXUserData::*userBool = nullptr;
    double TBGXAdminVars::*admin = nullptr;
    double TBGXSubstrate::*substrate = nullptr;
    size_t index = 0;   // substrate database entry or substrate mix line
    bool money = false; // multiplied by the currency factor on the way in
};

// Private copies of the engine's records of one project, filled as the calculation fills them.
struct TRiskRecords {
    TBGXUserData user;
    TBGXAdminVars admin;
    TBGXSubsidy subsidy;
    double currencyFactor = 1; // applied to money inputs (1 / PLN rate in a Polish project)
    double outputFactor = 1;   // applied to money outputs (the PLN rate in a Polish project)
    // The project's climate factors: each run credits its own tonnes to the carbon price.
    TClimateFactors climate;
    TCarbonBasis carbonBasis = TCarbonBasis::NetBalance;
};

// Puts the value an input holds into the records as the bridge would.
void applyToRecords(const TRiskRecordTarget& target, double inputValue, TRiskRecords& records);

// One input moved by a driver.
struct TRiskTarget {
    QString path;         // Object.Value path from the project
    double base = 0;      // the project's value
    bool integer = false; // a whole-number value
    int decimals = -1;    // the decimals the pages show the value with; -1: as many as it has
    bool hasMin = false, hasMax = false;
    double min = 0, max = 0;
    QString unit; // the unit of the value's definition (picks its plausible bounds)
    TRiskRecordTarget record;
};

// What a range may span where the value has no limit of its own: plausible bounds per kind of
// quantity, each with its reason. relative: low and high are multiples of the magnitude of the
// project's value (a value of 0 then gives -kRiskUnscaledBound..kRiskUnscaledBound). The project's
// own value always lies within (the bounds widen to hold it).
struct TRiskPlausibleBound {
    QString kind;      // English, translated when shown: "a percentage"
    QStringList units; // the units it applies to ("EUR*": every unit starting with "EUR"); empty for
                       // the factor drivers and for the fallback
    double low = 0, high = 0;
    bool relative = false;
    QString reason; // English, translated when shown
};
inline constexpr double kRiskUnscaledBound = 1e6;
// The table: shares, percentages, yearly changes, money, the factors of factor drivers, then the
// fallback for every other value.
const std::vector<TRiskPlausibleBound>& riskPlausibleBounds();
// The entry for a value with unit and project value base (the factor entry when factor is true), and
// the bounds it gives.
const TRiskPlausibleBound& riskPlausibleBoundFor(const QString& unit, bool factor);
std::pair<double, double> riskPlausibleRange(const TRiskPlausibleBound& bound, double base);

enum TRiskDriverKind { rdkValue, rdkFactor };

struct TRiskDriver {
    QString name;
    TRiskDriverKind kind = rdkValue;
    double low = 0, high = 0;
    std::vector<TRiskTarget> targets;
    TRiskDistribution distribution = rdsTriangular;
    // The most likely value of the distribution; NaN: the project's value.
    double likely = std::numeric_limits<double>::quiet_NaN();

    // The driver's value at the project's values.
    double mode() const;
    // The most likely value the Monte Carlo runs draw around (likely, else the project's value).
    double mostLikely() const;
    // What identifies the driver whatever the language of its name: the inputs it moves.
    QString key() const;
    // What target holds with the driver at x: within its limits, whole for an integer value, and for
    // a factor driver rounded to 12 significant digits (so that edits read 418, not 418.00000000000006).
    double targetValue(const TRiskTarget& target, double x) const;
    // The same without the rounding (the Monte Carlo runs, which make no edits).
    double sampledValue(const TRiskTarget& target, double x) const;
    // The edits "path=text" that set every target for the driver at x.
    QStringList edits(double x) const;
};

// The text an edit gives a value: the shortest decimal text that reads back as v, with the user's
// decimal separator and no thousands separators (a whole number for an integer value).
QString riskEditText(double v, bool integer);

// The default drivers for the project (ranges around its own values; data/SOURCES.md gives the
// ranges and their sources).
std::vector<TRiskDriver> defaultRiskDrivers(TProject& project);

// A user's range on one input: "Object.Value=LOW:HIGH".
struct TRiskVary {
    QString path;
    double low = 0, high = 0;
};
// Parses "Object.Value=LOW:HIGH" (numbers in the user's format). Throws TBaseDataError
// (tdek_OngeldigeParameter) with a message in the user's terms.
TRiskVary parseRiskVary(const QString& varyText);

// An input a range can be added on, as a user picks it: its caption in the user's language (a list
// row's or substrate's name first) with its unit, and the path a range on it names.
struct TRiskVaryChoice {
    QString caption;
    QString path;
    double value = 0; // the project's value
};
// Every numeric input of the calculation a range can be put on (the inputs of the pages, the rows of
// the substrate mix and the substrate database's figures), by caption in the user's collation.
std::vector<TRiskVaryChoice> riskVaryChoices(TProject& project);

// A driver on the input at vary.path, named by its caption. Throws TBaseDataError
// (tdek_OngeldigeParameter) when the path names no value, the value is not a numeric input of the
// calculation, LOW > HIGH, the range leaves the value's limits, or it does not hold the project's value.
TRiskDriver riskVaryDriver(TProject& project, const TRiskVary& vary);
// Gives driver the range low..high after the same checks as riskVaryDriver (for a factor driver: on
// the factors, every target taking its clamped value). Throws as riskVaryDriver; the driver is
// unchanged then.
// A most likely value set before must lie within the new range.
void setRiskDriverRange(TRiskDriver& driver, double low, double high);
// Gives driver the distribution and the most likely value (NaN: the project's value), which must
// lie within its range. Throws as riskVaryDriver; the driver is unchanged then.
void setRiskDriverShape(TRiskDriver& driver, TRiskDistribution distribution, double likely);

// The distribution's name as the command line and the project file write it ("triangular", "pert",
// "uniform"), its name for the user, and the distribution a name stands for (false: none).
QString riskDistributionKey(TRiskDistribution distribution);
QString riskDistributionName(TRiskDistribution distribution);
bool riskDistributionOf(const QString& key, TRiskDistribution& distribution);

// The correlation matrix of the drivers the analysis starts from: electricity, heat and biomethane
// prices move together (0.7), the other pairs are independent.
inline constexpr double kRiskEnergyPriceCorrelation = 0.7;
std::vector<std::vector<double>> defaultRiskCorrelation(const std::vector<TRiskDriver>& drivers);

// The default drivers with the user's ranges: a range on the input of a one-input default driver
// replaces that driver's range; any other range adds a driver and takes its input out of the
// factor drivers. A later range on the same input replaces an earlier one. Throws as riskVaryDriver.
std::vector<TRiskDriver> riskDrivers(TProject& project, const std::vector<TRiskVary>& varies);

// The least and the most a range of the driver may reach: for a one-input driver its value's limits,
// else the plausible bounds of its kind; for a factor driver the factors' bounds.
std::pair<double, double> riskDriverBounds(const TRiskDriver& driver);

// Where the break-even search looks: the values a user would try for the quantity, within its
// limits and always holding the project's value. A price, cost or other amount keeps its sign, from
// 0 to ten times the project's value; a share 0 to 1; a percentage 0 to 100; a yearly change -20 to
// 30 %/year; a factor 0 to 5.
std::pair<double, double> riskBreakEvenBounds(const TRiskDriver& driver);

// The messages of a range that takes the project where the calculation fails (%1 the driver's name,
// %2 the value at the end, %3 the engine's message; %1 the number of runs, %2 the first failure), and
// a driver's value as the messages show it.
QString riskEndFailsText();
QString riskAllRunsFailText();
// The message of a cancelled analysis, and of a correlation matrix that is no correlation matrix.
QString riskCancelledText();
QString riskBadCorrelationText();
QString riskValueShown(double v);

} // namespace fmx
