// The input pages: energy (32), installation (33), storage (34), costs (35), subsidy (37) and the
// finance input with its four cash-flow charts (521). Each page shows and enables its groups by the
// switches they depend on, through event links, so a change shows at once without leaving the page.
#pragma once

#include "page_declared.h"

#include <QList>
#include <QString>

#include <array>

class QChartView;

namespace fmx {

class TfrmEnergyIn : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmEnergyIn();
    void updateDisplay() override;
};

class TfrmInstallationIn : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmInstallationIn();
    void updateDisplay() override;
};

class TfrmStorageIn : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmStorageIn();
    void updateDisplay() override;
};

class TfrmCostsIn : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmCostsIn();
    void updateDisplay() override;
};

class TfrmSubsidyIn : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmSubsidyIn();
    void updateDisplay() override;
};

// What a cash-flow chart shows, for screen readers (the cumulative cash flow of each year).
QString cashflowChartDescription(const QList<double>& cashflow, bool pln);

class TfrmFinanceIn : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmFinanceIn();
    QChartView* chart(int caseIndex) const { return fCharts.at(static_cast<size_t>(caseIndex)); }
    // How often the charts were drawn (each time all four).
    int chartDraws() const { return fChartDraws; }
    void redrawCharts();

protected:
    void updateDisplay() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Two charts side by side where the page is wide enough, else one below the other.
    void arrangeCharts();
    std::array<QChartView*, 4> fCharts{};
    int fChartColumns = 2;
    QLabel* fPriceFile = nullptr;
    int fChartDraws = 0;
};

} // namespace fmx
