// The result pages: biomass (41), storage (42), energy (43), investment overview (44), the four quick
// results (511-514) and the financial exploitation overview of each energy case (522-525). Every
// value is a read-only edit that follows each recalculation while the page is open.
#pragma once

#include "page_declared.h"

#include <vector>

class QLabel;

namespace fmx {

class TExtStringGrid;
class TGridValueLink;
class TRiskFiguresBox;

class TfrmBiomassOut : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmBiomassOut();
};

class TfrmStorageOut : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmStorageOut();
    // The panels follow the treatment switches of the installation input.
    void updateDisplay() override;

private:
    QLabel* fEngineNote;     // why there are more CHP engines than asked for
    QLabel* fConnectionNote; // when the grid connection's class steps the investment up
};

class TfrmEnergyOut : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmEnergyOut();
};

class TfrmInvestmentOut : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmInvestmentOut();
    // The own-investment row's label and the currency labels.
    void updateDisplay() override;

private:
    TDataObjLink* fDescrLink; // the installation input, for the own-investment text
    QLabel* fEngineNote;      // why there are more CHP engines than asked for
    QLabel* fConnectionNote;  // when the grid connection's class steps the investment up
};

// caseIndex 0..3: electricity, with heat delivery, biomethane, biomethane with heat supplier.
class TfrmQuickOut : public TDeclaredPage {
    Q_OBJECT
public:
    explicit TfrmQuickOut(int caseIndex);
    void formCreate() override;
    // While the live risk figures are on their way.
    bool working() const override;
    // The own-costs row's label.
    void updateDisplay() override;
    // The risk figures of the case: the project set's live session, or the one given (the page shown
    // outside the navigation).
    TRiskFiguresBox* riskFigures() const { return fRisk; }

private:
    void showPayback();

    int fCase;
    TRiskFiguresBox* fRisk = nullptr;
    TDataObjLink* fDescrLink;
    QLabel* fConnectionNote = nullptr; // the CHP cases: when the grid connection's class steps the costs up
};

// The case follows from the page identifier: 522 electricity, 523 with heat delivery, 524
// biomethane, any other biomethane with heat supplier.
class TfrmExploitationOut : public TDeclaredPage {
    Q_OBJECT
public:
    explicit TfrmExploitationOut(int caseIndex);
    int caseIndex() const { return fCase; }
    TExtStringGrid* grid() const { return fGrid; }
    // Fills the yearly overview.
    void updateDisplay() override;

    // The grids that show the years: the overview itself, then one for each further band.
    std::vector<TExtStringGrid*> shownBands() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The internal rate of return reads "n/a" where the cash flows have none (stored as 0).
    void showIrr();
    // The years in bands as wide as the page, each below the last with the row captions: the
    // overview shows the first band, a grid of its own each further one.
    void layOutBands();

    int fCase;
    TExtStringGrid* fGrid;
    TGridValueLink* fGridLink;
    QWidget* fBox = nullptr;
    std::vector<TExtStringGrid*> fBands; // the further bands' grids (hidden when not needed)
    int fBandsWidth = -1;                // the width the bands were laid out for
    std::vector<int> fColumnWidths;      // the overview's columns' widths, hidden ones too
};

} // namespace fmx
