#include "risk_figures.h"

#include "guard.h"
#include "page_actions.h"
#include "pagebuilder.h"

#include "accessibility.h"
#include "risk_report.h"
#include "risk_session.h"
#include "uitext.h"

#include "dmformat.h"
#include "translate.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace fmx {

QString riskFigureCaption(TRiskFigure figure) {
    switch (figure) {
    case rfgP10:
        return rrt(rrtNpvP10);
    case rfgP50:
        return rrt(rrtNpvP50);
    case rfgP90:
        return rrt(rrtNpvP90);
    case rfgChance:
    case kRiskFigureCount:
        break;
    }
    return rrt(rrtColChance);
}

QString riskFigureText(const TRiskCaseResult& result, TRiskFigure figure) {
    switch (figure) {
    case rfgP10:
        return riskMoneyText(result.npvP10);
    case rfgP50:
        return riskMoneyText(result.npvP50);
    case rfgP90:
        return riskMoneyText(result.npvP90);
    case rfgChance:
    case kRiskFigureCount:
        break;
    }
    return riskChanceText(result.probabilityNpvPositive);
}

bool riskFiguresCurrent(const TRiskSession& session) {
    const auto result = session.result();
    return session.project() && result && result->ok && !session.updating() && !session.running() &&
           !session.outOfDate();
}

QString riskFiguresState(const TRiskSession& session) {
    if (!session.project()) return {};
    const auto result = session.result();
    if (session.updating() || session.running()) return tl(QStringLiteral("Updating…"));
    if (!result)
        return tl(QStringLiteral("No risk analysis has been run for this project yet; run it on the page "
                                 "\"Risk\"."));
    if (!result->ok)
        return dmFormat(tl(QStringLiteral("The risk analysis could not be run: %s")), {result->error});
    if (session.outOfDate())
        return tl(QStringLiteral("The risk figures are out of date: the project has changed since the last "
                                 "run. Run the analysis again on the page \"Risk\"."));
    return dmFormat(tl(QStringLiteral("Figures of %s runs with seed %s.")),
                    {formatFloat(result->runs, 0, gUserFormatSettings), QString::number(result->seed)});
}

TRiskFiguresBox::TRiskFiguresBox(int caseIndex, QWidget* parent) : QGroupBox(parent), fCase(caseIndex) {
    setObjectName(QStringLiteral("gbRiskFigures"));
    declareText(this, riskReportTextBase(rrtHeadRisk));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    static const char* const kNames[] = {"NpvP10", "NpvP50", "NpvP90", "Chance"};
    for (int f = 0; f < kRiskFigureCount; ++f) {
        fCaptions[f] = new QLabel(this);
        fCaptions[f]->setObjectName(QStringLiteral("lbRisk") + QLatin1String(kNames[f]));
        fEdits[f] = new QLineEdit(this);
        fEdits[f]->setObjectName(QStringLiteral("edRisk") + QLatin1String(kNames[f]));
        fEdits[f]->setReadOnly(true);
        // A display field, as the page's other figures.
        fEdits[f]->setStyleSheet(
            QStringLiteral("QLineEdit { background: palette(window); border: 1px solid transparent; }"));
        fEdits[f]->setAlignment(Qt::AlignRight);
        fEdits[f]->setMaximumWidth(130);
        fCaptions[f]->setBuddy(fEdits[f]);
        fUnits[f] = new QLabel(this);
        fUnits[f]->setObjectName(QStringLiteral("lbRiskUnit") + QLatin1String(kNames[f]));
        grid->addWidget(fCaptions[f], f, 0);
        grid->addWidget(fEdits[f], f, 1);
        grid->addWidget(fUnits[f], f, 2);
    }
    grid->setColumnStretch(0, 1);
    column->addLayout(grid);
    fState = new QLabel(this);
    fState->setObjectName(QStringLiteral("lbRiskFiguresState"));
    fState->setWordWrap(true);
    column->addWidget(fState);
    setVisible(false);
}

void TRiskFiguresBox::setSession(TRiskSession* session) {
    if (fSession) disconnect(fSession, nullptr, this, nullptr);
    fSession = session;
    if (fSession) {
        connect(fSession, &TRiskSession::finished, this, guarded(kFailShowFigures, [this] { refresh(); }));
        connect(fSession, &TRiskSession::updatingChanged, this,
                guarded(kFailShowFigures, [this] { refresh(); }));
    }
    refresh();
}

void TRiskFiguresBox::refresh() {
    const bool shown = fSession && fSession->project();
    setVisible(shown);
    if (!shown) return;
    const auto result = fSession->result();
    const bool have = result && result->ok && fCase >= 0 && fCase < kRiskCaseCount;
    const bool current = riskFiguresCurrent(*fSession);
    const QString unit = have ? currencyUnit(result->currencyUnit, false) : QString();
    for (int f = 0; f < kRiskFigureCount; ++f) {
        const auto figure = static_cast<TRiskFigure>(f);
        fCaptions[f]->setText(riskFigureCaption(figure));
        fEdits[f]->setText(have ? riskFigureText(result->cases[static_cast<size_t>(fCase)], figure)
                                : QString());
        // Figures of an earlier state are greyed while the new ones are on their way.
        fEdits[f]->setEnabled(current);
        fUnits[f]->setText(figure == rfgChance ? QString() : unit);
    }
    fState->setText(riskFiguresState(*fSession));
    fState->setStyleSheet(current || fSession->updating() || fSession->running()
                              ? QString()
                              : QStringLiteral("color: %1;").arg(warningTextColor(palette()).name()));
}

} // namespace fmx
