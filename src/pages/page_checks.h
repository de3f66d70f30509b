// The plausibility findings on screen: page 54 "Checks" lists them, each with a button to the page of
// its value; every declared page marks the values it shows that have a finding (an icon in the
// field, the finding and the value's help as its tooltip), the grid pages the cells that show them.
// All follow each calculation.
#pragma once

#include "navcontrol.h"

#include "plausibility.h"

#include "uilink.h"

#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QTableWidget;
class QVBoxLayout;

namespace fmx {

class TBuiltPage;
class TProject;

// Calls back after every completed calculation of a project (its RecalcNeeded back to "No").
class TCalcWatcher : public TBaseUILink {
public:
    explicit TCalcWatcher(std::function<void()> onCalculated) : fOnCalculated(std::move(onCalculated)) {}
    // Watches project (nullptr: none).
    void watch(TProject* project);
    bool objIsChanged(TAbstractRootObj* triggered, int32_t flags, TAbstractRootObj* secObject) override;
    void afterLinkChange() override {}

private:
    std::function<void()> fOnCalculated;
};

// The markers of one declared page.
class TFindingMarkers {
public:
    ~TFindingMarkers();
    // Marks the edits of page that show a value of a finding (the findings of project), after removing
    // the former marks. No project: no marks.
    void update(TBuiltPage* page, TProject* project);
    void clear();
    // The edits marked now (tests).
    std::vector<QWidget*> markedControls() const;

private:
    std::vector<std::pair<QPointer<QWidget>, QPointer<QAction>>> fMarks;
};

// Marks the cells of the grids that show a value of a finding of project (its icon beside the
// figure, its sentence as the cell's tooltip), after removing the former marks. No project: no marks.
// Returns how many cells were marked.
int markFindingsInGrids(const std::vector<class TExtStringGrid*>& grids, TProject* project);

class TfrmChecksOut : public TNPage {
    Q_OBJECT
public:
    TfrmChecksOut();
    ~TfrmChecksOut() override;
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

    // The current project: the project set's, or the one given (the page shown outside the navigation).
    TProject* project() const;
    void setProject(TProject* project) { fProject = project; }

    // The findings of the project as it is now, in the list.
    void refresh();
    const std::vector<TFinding>& findings() const { return fFindings; }
    QTableWidget* table() const { return fTable; }
    // Goes to the page of the finding in row (after the current event; this page is left).
    void showPageOf(int row);

private:
    TProject* fProject = nullptr;
    std::vector<TFinding> fFindings;
    TCalcWatcher fWatcher;
    QLabel* fLbIntro = nullptr;
    QLabel* fLbNone = nullptr;
    QLabel* fLbProblems = nullptr; // tables of ranges that could not be read
    QTableWidget* fTable = nullptr;
    QVBoxLayout* fColumn = nullptr;
};

} // namespace fmx
