// Page 53, "Risk": the risk analysis of the current project. The uncertain quantities (drivers) with
// their editable ranges and a field to add a range on any numeric input, the runs and the seed, a
// "Run again" button (the first visit runs it), the figures of the four cases, what each driver takes
// for each case to break even, and for a chosen case the
// tornado and the spread of the net present value. A run takes well under a second, so it runs under a busy
// cursor.
//
// The result is stored for the project's report. A project edit makes the stored result stale (the
// store no longer hands it out); the page then marks its figures as out of date, and so it does after
// a change of the ranges, until the analysis is run again.
#pragma once

#include "navcontrol.h"

#include "risk_analysis.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace fmx {

class TExtStringGrid;
class TProject;
class TRiskChartView;

// Rows of the figures grid (below the header row); the columns are the four cases.
enum TRiskFigureRow {
    rfrDeterministic = 1,
    rfrP10,
    rfrP50,
    rfrP90,
    rfrMean,
    rfrChance,
    rfrPaybackP10,
    rfrPaybackP50,
    rfrPaybackP90,
    kRiskFigureRowEnd
};

class TfrmRiskOut : public TNPage {
    Q_OBJECT
public:
    TfrmRiskOut();
    ~TfrmRiskOut() override;
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

    // The current project: the project set's, or the one given (the page shown outside the navigation).
    TProject* project() const;
    void setProject(TProject* project) { fProject = project; }

    // Runs the analysis with the drivers, runs and seed of the page; a bad runs or seed field gets a
    // message and runs nothing. True when figures were computed.
    bool runAgain();
    // Adds a range "Object.Value=LOW:HIGH" on an input; false after the message when refused.
    bool addDriver(const QString& varyText);
    // Sets a driver's range; false after the message (the old range kept) when refused.
    bool setDriverRange(int driver, double low, double high);
    // Back to the default drivers and ranges.
    void defaultRanges();

    const std::vector<TRiskDriver>& drivers() const { return fDrivers; }
    std::shared_ptr<const TRiskResult> result() const { return fResult; }
    // True when the figures shown are not those of the project and ranges as they are now.
    bool outOfDate() const;
    // Refreshes the drivers from the project, the figures, the charts and the state line.
    void refresh();

private:
    void setTexts();
    void rebuildDrivers();
    void fillDrivers();
    void fillFigures();
    void fillCharts();
    void fillBreakEven();
    void updateState();
    void driverCellValidate(int col, int row, QString& value, bool& valid);

    TProject* fProject = nullptr;
    TProject* fDriversProject = nullptr;                  // the project the drivers were made for
    std::vector<TRiskVary> fVaries;                       // ranges added on inputs
    std::map<QString, std::pair<double, double>> fRanges; // edited ranges by the driver's inputs
    std::vector<TRiskDriver> fDrivers;
    std::shared_ptr<const TRiskResult> fResult; // the figures shown
    bool fRangesChanged = false;                // ranges edited after fResult was computed

    TExtStringGrid* fGridDrivers = nullptr;
    TExtStringGrid* fGridFigures = nullptr;
    TExtStringGrid* fGridBreakEven = nullptr; // per driver (rows) and case (columns)
    QLineEdit* fEdRuns = nullptr;
    QLineEdit* fEdSeed = nullptr;
    QLineEdit* fEdVary = nullptr;
    QLabel* fLbState = nullptr;
    QComboBox* fCbCase = nullptr;
    TRiskChartView* fTornado = nullptr;
    TRiskChartView* fDistribution = nullptr;
};

// The page's fixed texts, for the translators' catalogue.
QStringList riskPageTexts();

} // namespace fmx
