// The risk settings of a project: ranges added on inputs, the edited ranges, distributions and most
// likely values of the drivers, the correlations the user set, the runs, the seed and the years of
// the payback probability. They are saved with the project as the element "RiskSettings" of its
// file, which older versions skip and keep; a project without one has the defaults.
//
// Drivers are named by their key (TRiskDriver::key: the inputs they move), so the settings hold
// whatever the language. A setting the project no longer allows (a range that leaves out the
// project's value after an edit) is left out when the drivers are made, with a message.
#pragma once

#include "risk_analysis.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <vector>

namespace fmx {

class TDataObj;

struct TRiskDriverSetting {
    QString key; // TRiskDriver::key()
    bool hasRange = false;
    double low = 0, high = 0;
    TRiskDistribution distribution = rdsTriangular;
    double likely = std::numeric_limits<double>::quiet_NaN(); // NaN: the project's value
};

// A correlation set for a pair of drivers (in either order); other pairs keep the default.
struct TRiskCorrelationSetting {
    QString a, b;
    double value = 0;
};

struct TRiskSettings {
    std::vector<TRiskVary> varies;
    std::vector<TRiskDriverSetting> drivers;
    std::vector<TRiskCorrelationSetting> correlations;
    int runs = TRiskOptions{}.runs;
    uint64_t seed = TRiskOptions{}.seed;
    double paybackYears = 0; // 0: the project's loan term

    // The setting of the driver with that key (made when missing; a reference until the next call).
    TRiskDriverSetting& driver(const QString& key);
    // Sets the correlation of the pair (replacing an earlier setting of it in either order).
    void setCorrelation(const QString& a, const QString& b, double value);
    // Whether they are the defaults (nothing to save).
    bool isDefault() const;
};

// The drivers of the project with the settings' ranges and shapes. Settings the project does not
// allow any more are dropped from settings, each with its message in dropped. Throws
// TBaseDataError when no driver can be made (as riskDrivers).
std::vector<TRiskDriver> riskSettingsDrivers(TProject& project, TRiskSettings& settings,
                                             QStringList* dropped);
// The correlation matrix of the drivers: the default one with the settings' pairs put in.
std::vector<std::vector<double>> riskSettingsCorrelation(const std::vector<TRiskDriver>& drivers,
                                                         const TRiskSettings& settings);
// The options of a run with the settings (runs, seed, payback years, correlation of drivers).
TRiskOptions riskSettingsOptions(const std::vector<TRiskDriver>& drivers, const TRiskSettings& settings);

// The settings kept with the object (the project), or the defaults; an entry the file gives wrongly
// is skipped.
TRiskSettings riskSettingsOf(const TDataObj& project);
// Keeps the settings with the object (nothing for the defaults); marks it changed when they differ
// from what it had. Throws the data model's error when the object may not be changed (nothing is
// changed then).
void setRiskSettings(TDataObj& project, const TRiskSettings& settings);

} // namespace fmx
