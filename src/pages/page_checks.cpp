#include "page_checks.h"

#include "guard.h"
#include "page_actions.h"

#include "pagebuilder.h"
#include "project_session.h"

#include "datalinks.h"
#include "extgrid.h"
#include "uitext.h"

#include "dataobj.h"
#include "datavalue.h"
#include "definitions.h"
#include "project.h"
#include "project_schema.h"
#include "project_warnings.h"
#include "translate.h"
#include "value_paths.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace fmx {

namespace {

QIcon severityIcon(TFindingSeverity severity) {
    return QApplication::style()->standardIcon(severity == TFindingSeverity::Warning
                                                   ? QStyle::SP_MessageBoxWarning
                                                   : QStyle::SP_MessageBoxInformation);
}

QString severityText(TFindingSeverity severity) {
    return severity == TFindingSeverity::Warning ? tl(QStringLiteral("Warning")) : tl(QStringLiteral("Note"));
}

} // namespace

// ---------------------------------------------------------------- watcher

void TCalcWatcher::watch(TProject* project) {
    setLinkedObj(project ? project->getValueWithID(valRecalcNeeded) : nullptr);
}

bool TCalcWatcher::objIsChanged(TAbstractRootObj* triggered, int32_t, TAbstractRootObj*) {
    auto* value = dynamic_cast<TAbstractDataValue*>(triggered);
    if (value && value == linkedObj() && value->getAsInteger() == 2 && fOnCalculated) fOnCalculated();
    return true;
}

// ---------------------------------------------------------------- markers

TFindingMarkers::~TFindingMarkers() {
    clear();
}

// A mark may go while its own icon button is handling a click (the click moves the focus, the edit
// left recalculates, and the marks are made anew): the action is hidden now and deleted, with its
// button, once the event is over.
void TFindingMarkers::clear() {
    for (auto& [control, action] : fMarks)
        if (control && action) {
            action->setVisible(false);
            action->deleteLater();
        }
    fMarks.clear();
}

std::vector<QWidget*> TFindingMarkers::markedControls() const {
    std::vector<QWidget*> controls;
    for (const auto& [control, action] : fMarks)
        if (control && action) controls.push_back(control);
    return controls;
}

void TFindingMarkers::update(TBuiltPage* page, TProject* project) {
    clear();
    if (!page || !project) return;
    for (const TFinding& f : checkProject(*project)) {
        // A value of one of the page's objects ("Object.Value"; list rows are shown in grids).
        const QStringList parts = f.path.split(QLatin1Char('.'));
        if (parts.size() != 2 || f.path.contains(QLatin1Char('['))) continue;
        for (size_t i = 0; i < page->links().size(); ++i) {
            TDataObj* obj = page->links()[i]->dataObj();
            TDataValueDef* def = page->findDef(static_cast<int>(i), parts[1]);
            if (!obj || !def || obj->Definition()->XMLName() != parts[0]) continue;
            auto* edit = qobject_cast<QLineEdit*>(page->control(parts[1]));
            if (!edit) break;
            auto* action = new QAction(severityIcon(f.severity), severityText(f.severity), edit);
            action->setObjectName(QStringLiteral("acCheck") + parts[1]);
            const QString help = def->displayDescription();
            action->setToolTip(help.isEmpty() ? f.text : f.text + QStringLiteral("\n\n") + help);
            edit->addAction(action, QLineEdit::TrailingPosition);
            fMarks.emplace_back(edit, action);
            break;
        }
    }
}

int markFindingsInGrids(const std::vector<TExtStringGrid*>& grids, TProject* project) {
    for (TExtStringGrid* grid : grids)
        if (grid) grid->clearCellMarks();
    if (!project) return 0;
    // Two findings on one figure (a yield per tonne of organic dry matter and per tonne) share its
    // mark: the warning's icon where either is a warning, both sentences.
    struct TMark {
        TExtStringGrid* grid;
        int col, row;
        bool warning;
        QStringList texts;
    };
    std::vector<TMark> marks;
    for (const TFinding& f : checkProject(*project)) {
        TAbstractDataValue* value = findValueByPath(project, f.path);
        if (!value) continue;
        const bool warning = f.severity == TFindingSeverity::Warning;
        for (TExtStringGrid* grid : grids) {
            if (!grid) continue;
            for (int row = grid->fixedRows(); row < grid->rowCount(); ++row)
                for (int col = grid->fixedCols(); col < grid->colCount(); ++col) {
                    if (grid->GetObjectEx(col, row) != value) continue;
                    auto same = std::find_if(marks.begin(), marks.end(), [&](const TMark& m) {
                        return m.grid == grid && m.col == col && m.row == row;
                    });
                    if (same == marks.end()) {
                        marks.push_back({grid, col, row, warning, {f.text}});
                    } else {
                        same->warning = same->warning || warning;
                        same->texts.append(f.text);
                    }
                }
        }
    }
    for (const TMark& m : marks)
        m.grid->setCellMark(m.col, m.row,
                            severityIcon(m.warning ? TFindingSeverity::Warning : TFindingSeverity::Note),
                            m.texts.join(QLatin1Char('\n')));
    return static_cast<int>(marks.size());
}

// ---------------------------------------------------------------- the page

TfrmChecksOut::TfrmChecksOut() : fWatcher([this] { refresh(); }) {
    setObjectName(QStringLiteral("frmChecksOut"));
    auto* column = new QVBoxLayout(fCntPanel);
    column->setContentsMargins(16, 12, 16, 12);
    fLbIntro = new QLabel(fCntPanel);
    fLbIntro->setObjectName(QStringLiteral("lbChecksIntro"));
    fLbIntro->setWordWrap(true);
    column->addWidget(fLbIntro);
    fLbProblems = new QLabel(fCntPanel);
    fLbProblems->setObjectName(QStringLiteral("lbChecksProblems"));
    fLbProblems->setWordWrap(true);
    fLbProblems->setTextFormat(Qt::PlainText);
    column->addWidget(fLbProblems);
    fLbNone = new QLabel(fCntPanel);
    fLbNone->setObjectName(QStringLiteral("lbChecksNone"));
    fLbNone->setWordWrap(true);
    column->addWidget(fLbNone);
    fTable = new QTableWidget(0, 3, fCntPanel);
    fTable->setObjectName(QStringLiteral("tbChecks"));
    fTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTable->setWordWrap(true);
    fTable->verticalHeader()->hide();
    fTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    fTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    fTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    fTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A narrower findings column wraps its texts into more lines: the rows take their new height.
    connect(fTable->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        guardEvent(kFailShowPage, [&] {
            if (section == 1) fTable->resizeRowsToContents();
        });
    });
    connect(fTable, &QTableWidget::cellActivated, this,
            [this](int row, int) { guardEvent(kFailShowPage, [&] { showPageOf(row); }); });
    column->addWidget(fTable, 1);
    column->addStretch(0); // takes the free height while there is no list
    fColumn = column;

    declareText(fLbIntro,
                "The figures of this project that lie outside the ranges published for farm biogas "
                "plants. A warning marks a figure that is very likely wrong, a note an assumption "
                "worth checking. The button opens the page of the value; the value carries the same "
                "mark there.");
    declareText(fLbNone, "Every checked figure of this project lies inside its published range.");
    declareHeaderText(fTable, Qt::Horizontal, 0, "Severity");
    declareHeaderText(fTable, Qt::Horizontal, 1, "Finding");
    declareHeaderText(fTable, Qt::Horizontal, 2, "Page");
}

TfrmChecksOut::~TfrmChecksOut() = default;

TProject* TfrmChecksOut::project() const {
    if (fProject) return fProject;
    auto* c = dynamic_cast<TpsProjC*>(setController());
    return c ? c->currProject() : nullptr;
}

void TfrmChecksOut::formShow(TPageDescr*) {
    fWatcher.watch(project());
    refresh();
}

void TfrmChecksOut::initAfterLanguageSwitch() {
    refresh();
}

void TfrmChecksOut::refresh() {
    TProject* p = project();
    fFindings = p ? checkProject(*p) : std::vector<TFinding>{};
    if (p)
        for (TFinding& f : climateFindings(*p))
            fFindings.push_back(std::move(f));
    QStringList problems;
    // The warnings on the rules and prices the calculation used come first: with a warning among them
    // (rules not valid for the project, stale data), figures inside their ranges are no all-clear.
    bool dataWarned = false;
    if (p) {
        for (const TProjectWarning& w : dataWarnings(*p)) {
            problems << w.text;
            dataWarned = dataWarned || w.severity == QLatin1String("warning");
        }
    }
    for (const QString& why : currentRangeProblems())
        problems << tl(QStringLiteral("A table of plausibility ranges is left out: %1")).arg(why);
    fLbProblems->setText(problems.join(QLatin1Char('\n')));
    fLbProblems->setVisible(!problems.isEmpty());
    fTable->setRowCount(static_cast<int>(fFindings.size()));
    auto* c = setController();
    for (int row = 0; row < static_cast<int>(fFindings.size()); ++row) {
        const TFinding& f = fFindings[static_cast<size_t>(row)];
        fTable->setItem(row, 0, new QTableWidgetItem(severityIcon(f.severity), severityText(f.severity)));
        auto* text = new QTableWidgetItem(f.text);
        text->setToolTip(f.text);
        fTable->setItem(row, 1, text);
        QString pageName;
        if (TPageDescr* page = c ? c->getPageWithID(f.pageID) : nullptr) {
            pageName = page->navLabel();
            if (page->group() && !page->group()->navLabel().isEmpty())
                pageName = page->group()->navLabel() + QStringLiteral(" \u203a ") + pageName;
        }
        auto* go = new QPushButton(pageName.isEmpty() ? tl(QStringLiteral("Show")) : pageName);
        go->setObjectName(QStringLiteral("btCheckPage%1").arg(row));
        go->setEnabled(c != nullptr);
        connect(go, &QPushButton::clicked, this, guarded(kFailShowPage, [this, row] { showPageOf(row); }));
        fTable->setCellWidget(row, 2, go);
    }
    fTable->setVisible(!fFindings.empty());
    fLbNone->setVisible(fFindings.empty() && !dataWarned);
    fColumn->setStretch(fColumn->count() - 1, fFindings.empty() ? 1 : 0);
}

void TfrmChecksOut::showPageOf(int row) {
    TPageSetController* c = setController();
    if (!c || row < 0 || row >= static_cast<int>(fFindings.size())) return;
    c->navigateLater(fFindings[static_cast<size_t>(row)].pageID);
}

} // namespace fmx
