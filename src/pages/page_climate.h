// Page 45 "Climate": the climate balance of the four cases after a calculation, as a table of its
// terms (with the EU directive's carbon intensity and the carbon revenue) and a bar chart.
#pragma once

#include "navcontrol.h"

#include "page_checks.h"

class QChartView;
class QLabel;
class QTableWidget;

namespace fmx {

class TProject;

class TfrmClimateOut : public TNPage {
    Q_OBJECT
public:
    TfrmClimateOut();
    ~TfrmClimateOut() override;
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

    // The current project: the project set's, or the one given (the page shown outside the navigation).
    TProject* project() const;
    void setProject(TProject* project) { fProject = project; }

    // Shows the figures of the project as it is now.
    void refresh();
    QTableWidget* table() const { return fTable; }
    QChartView* chartView() const { return fChart; }

private:
    TProject* fProject = nullptr;
    TCalcWatcher fWatcher;
    QLabel* fLbIntro = nullptr;
    QTableWidget* fTable = nullptr;
    QChartView* fChart = nullptr;
    QLabel* fLbLeftOut = nullptr;
};

} // namespace fmx
