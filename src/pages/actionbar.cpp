#include "actionbar.h"

#include "guard.h"
#include "page_actions.h"
#include "page_ids.h"

#include "page_compare.h"
#include "page_loadsave.h"
#include "project_session.h"
#include "sharedimages.h"

#include "datalinks.h"
#include "preview.h"

#include "compare_report.h"
#include "project_files.h"
#include "project_undo.h"
#include "recent_projects.h"
#include "report.h"
#include "report_print.h"
#include "risk_analysis.h"
#include "risk_session.h"
#include "xlsx_export.h"

#include "dmformat.h"
#include "errors.h"
#include "globals.h"
#include "language.h"
#include "messages.h"
#include "translate.h"
#include "uilink.h"
#include "uitext.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace fmx {

namespace {
// A tool button whose menu opens on a click draws its arrow in its lower right corner, over the
// end of its text: it takes room for the arrow beside the centred text.
class TMenuToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override {
        QSize s = QToolButton::sizeHint();
        s.rwidth() += 2 * style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
        return s;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

TfrmOfflineProjectActionBar::TfrmOfflineProjectActionBar() {
    setObjectName(QStringLiteral("frmOfflineProjectActionBar"));
    // One row of buttons where it fits; in a narrow window the last three go to a second row, so
    // the bar never holds the window wider than the screen.
    auto* rows = new QVBoxLayout(fCntPanel);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(4);
    fFirstRow = new QHBoxLayout;
    fFirstRow->setContentsMargins(0, 0, 0, 0);
    fSecondRow = new QHBoxLayout;
    fSecondRow->setContentsMargins(0, 0, 0, 0);
    fSecondRow->addStretch(1);
    rows->addLayout(fFirstRow);
    rows->addLayout(fSecondRow);
    QHBoxLayout* row = fFirstRow;
    auto addImage = [&](const char* name, const QString& extension, const QString& picture, const char* tip) {
        auto* image = new TNavImage(fCntPanel);
        image->setObjectName(QString::fromLatin1(name));
        declareText(image, tip, TTextRole::ToolTip);
        image->setCursor(Qt::PointingHandCursor);
        getImage(picture, 24, image);
        connect(image, &TNavImage::clicked, this,
                guarded(kFailShowHelp, [this, extension] { openHelp(extension); }));
        row->addWidget(image);
    };
    addImage("imgHelpHtml", QStringLiteral(".html"), QStringLiteral("HelpGuide"), tlLater("User guide"));
    addImage("imgHelpPdf", QStringLiteral(".pdf"), QStringLiteral("HelpPdf"), tlLater("User guide (PDF)"));
    row->addStretch(1);
    auto addUndoButton = [&](const char* name, const char* text, bool redo) {
        auto* b = new QToolButton(fCntPanel);
        b->setObjectName(QString::fromLatin1(name));
        declareText(b, text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::TabFocus);
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, guarded(redo ? kFailRedo : kFailUndo, [this, redo] {
                    auto* c = static_cast<TpsProjC*>(setController());
                    if (!c) return;
                    if (redo)
                        c->redoStep();
                    else
                        c->undoStep();
                }));
        row->addWidget(b);
        return b;
    };
    fUndo = addUndoButton("btUndo", tlLater("Undo"), false);
    fRedo = addUndoButton("btRedo", tlLater("Redo"), true);
    // The recent projects, as a menu of the window.
    auto* recent = new TMenuToolButton(fCntPanel);
    recent->setObjectName(QStringLiteral("btRecentProjects"));
    recent->setPopupMode(QToolButton::InstantPopup);
    recent->setFocusPolicy(Qt::TabFocus);
    declareText(recent, "Recent projects");
    auto* menu = new QMenu(recent);
    connect(menu, &QMenu::aboutToShow, this, guarded(kFailOpenProject, [this, menu] {
                menu->clear();
                const QStringList files = recentProjects();
                if (files.isEmpty())
                    menu->addAction(tl(QStringLiteral("No recent projects")))->setEnabled(false);
                for (const QString& file : files) {
                    QString name = QFileInfo(file).fileName();
                    if (name.endsWith(kBaseXmlExt, Qt::CaseInsensitive)) name.chop(kBaseXmlExt.size());
                    QAction* a = menu->addAction(name);
                    a->setToolTip(QDir::toNativeSeparators(file));
                    a->setStatusTip(QDir::toNativeSeparators(file));
                    if (!QFileInfo(file).isFile())
                        a->setText(name + QStringLiteral(" (") + tl(QStringLiteral("not found")) +
                                   QLatin1Char(')'));
                    connect(a, &QAction::triggered, this, guarded(kFailOpenProject, [this, file] {
                                if (auto* c = static_cast<TpsProjC*>(setController()))
                                    c->openRecentProject(file);
                            }));
                }
            }));
    recent->setMenu(menu);
    row->addWidget(recent);
    auto* sheet = new QPushButton(fCntPanel);
    sheet->setObjectName(QStringLiteral("btExportXlsx"));
    sheet->setFocusPolicy(Qt::TabFocus);
    declareText(sheet, "Spreadsheet");
    declareText(sheet, "Export to a spreadsheet", TTextRole::ToolTip);
    connect(sheet, &QPushButton::clicked, this,
            guarded(kFailExportSpreadsheet, [this] { exportSpreadsheet(); }));
    row->addWidget(sheet);
    auto* save = new QPushButton(fCntPanel);
    save->setObjectName(QStringLiteral("btSaveProject"));
    declareText(save, "Save project");
    // A click leaves the focus in the field being typed in: the button writes that text itself,
    // once, and keeps the user there when it is refused.
    save->setFocusPolicy(Qt::TabFocus);
    connect(save, &QPushButton::clicked, this, guarded(kFailSaveProject, [this] { saveProject(); }));
    row->addWidget(save);
    auto* report = new QPushButton(fCntPanel);
    report->setObjectName(QStringLiteral("btGenerateReport"));
    report->setFocusPolicy(Qt::TabFocus);
    declareText(report, "Generate Report");
    connect(report, &QPushButton::clicked, this, guarded(kFailMakeReport, [this] { generateReport(); }));
    row->addWidget(report);
    fWrapping = {sheet, save, report};
    fCntPanel->installEventFilter(this);
    updateUndoButtons();
}

bool TfrmOfflineProjectActionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fCntPanel && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        guardEvent(kFailShowPage, [this] { arrangeRows(); });
    return TNActionBarPage::eventFilter(watched, event);
}

void TfrmOfflineProjectActionBar::arrangeRows() {
    // The width a row of widgets asks for, with the row's spacing between them.
    auto rowNeed = [](const QHBoxLayout* row, const QList<QWidget*>& widgets) {
        int need = 0;
        for (const QWidget* w : widgets)
            need += w->sizeHint().width();
        const int spacing = std::max(0, row->spacing());
        return need + spacing * std::max(0, static_cast<int>(widgets.size()) - 1);
    };
    QList<QWidget*> firstOnly;
    for (QWidget* w : fCntPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !fWrapping.contains(w)) firstOnly.append(w);
    const int margins =
        fCntPanel->layout()->contentsMargins().left() + fCntPanel->layout()->contentsMargins().right();
    // The stretch between the help images and the buttons counts as one more gap.
    const int gap = std::max(0, fFirstRow->spacing());
    const int oneRow = margins + rowNeed(fFirstRow, firstOnly + fWrapping) + gap;
    const int twoRows =
        margins + std::max(rowNeed(fFirstRow, firstOnly) + gap, rowNeed(fSecondRow, fWrapping));
    if (fCntPanel->minimumWidth() != twoRows) fCntPanel->setMinimumWidth(twoRows);
    const bool wrap = fCntPanel->width() < oneRow;
    if (wrap == (fSecondRow->indexOf(fWrapping.first()) >= 0)) return;
    QHBoxLayout* from = wrap ? fFirstRow : fSecondRow;
    QHBoxLayout* to = wrap ? fSecondRow : fFirstRow;
    for (QWidget* w : fWrapping) {
        from->removeWidget(w);
        to->addWidget(w);
    }
}

void TfrmOfflineProjectActionBar::updateUndoButtons() {
    auto* c = static_cast<TpsProjC*>(setController());
    TProjectUndo* steps = c ? c->undoSteps() : nullptr;
    if (steps && !fUndoConnected) {
        fUndoConnected = true;
        connect(steps, &TProjectUndo::stateChanged, this, &TfrmOfflineProjectActionBar::updateUndoButtons);
    }
    const bool canUndo = steps && steps->canUndo();
    const bool canRedo = steps && steps->canRedo();
    fUndo->setEnabled(canUndo);
    fRedo->setEnabled(canRedo);
    fUndo->setToolTip(canUndo ? tl(QStringLiteral("Undo: %1")).arg(steps->undoText()) +
                                    QStringLiteral(" (Ctrl+Z)")
                              : tl(QStringLiteral("Nothing to undo")));
    fRedo->setToolTip(canRedo ? tl(QStringLiteral("Redo: %1")).arg(steps->redoText()) +
                                    QStringLiteral(" (Ctrl+Y)")
                              : tl(QStringLiteral("Nothing to redo")));
}

void TfrmOfflineProjectActionBar::formShow() {
    // "Save project" stays visible: projects are saved to files so that no work is lost.
    updateUndoButtons();
}

void TfrmOfflineProjectActionBar::initAfterLanguageSwitch() {
    // The tooltips of undo and redo name the step in the new language.
    updateUndoButtons();
}

namespace {

// The risk figures of the project as it is now, before a report or workbook takes them: a rerun due
// is run now, figures out of date are computed again (the window waits for it).
void riskFiguresUpToDate(TpsProjC* c) {
    TRiskSession* risk = c ? c->riskSession() : nullptr;
    if (!risk || !c->currProject() || risk->project() != c->currProject()) return;
    const bool waits = risk->updating() || risk->running() || risk->outOfDate();
    if (waits) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    risk->bringUpToDate();
    if (waits) QGuiApplication::restoreOverrideCursor();
}

} // namespace

void TfrmOfflineProjectActionBar::generateReport() {
    if (!commitFocusedEdit(fCntPanel->window())) return;
    auto* c = static_cast<TpsProjC*>(setController());
    if (!c || !c->currProject()) return;
    riskFiguresUpToDate(c);
    showProjectReport(*c->currProject(), c->projectDisplayName());
}

void TfrmOfflineProjectActionBar::saveProject() {
    if (!commitFocusedEdit(fCntPanel->window())) return;
    auto* c = static_cast<TpsProjC*>(setController());
    if (!c || !c->currProject()) return;
    if (!c->currProject()->useFileName().isEmpty()) {
        c->saveProject();
        return;
    }
    // A project without a file: its "Save as" on the page that shows where projects are kept.
    c->navigateTo(pgNewProject);
    auto* page = dynamic_cast<TfrmLoadSave*>(c->getPageWithID(pgNewProject)->page());
    if (page)
        page->saveProjectAs();
    else
        c->saveProjectAs();
}

void TfrmOfflineProjectActionBar::exportSpreadsheet() {
    if (!commitFocusedEdit(fCntPanel->window())) return;
    auto* c = static_cast<TpsProjC*>(setController());
    TProject* project = c ? c->currProject() : nullptr;
    if (!project) return;
    const QString file = project->useFileName();
    const QString start = file.isEmpty() ? QDir::homePath() + QLatin1Char('/') + c->projectDisplayName() +
                                               QStringLiteral(".xlsx")
                                         : file + QStringLiteral(".xlsx");
    QString path = chooseFile(TFileDialogKind::ExportXlsx, start);
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    // Figures of a calculation that failed are not exported.
    if (project->recalcNeeded() && !project->calc(nullptr)) {
        MsgError(tl(QStringLiteral("Unsuccessful calculation! Evaluate input values.")));
        return;
    }
    riskFiguresUpToDate(c);
    const std::shared_ptr<const TRiskResult> risk = storedRiskResult(*project);
    // The comparison of the Compare page (with the files added there), else of the project's variants.
    std::optional<TComparison> comparison;
    TPageDescr* comparePage = c->getPageWithID(pgCompare);
    if (auto* page = comparePage ? dynamic_cast<TfrmCompareOut*>(comparePage->page()) : nullptr)
        comparison = page->currentComparison();
    else if (!project->variants().empty())
        comparison = buildComparison(reportCompareCases(*project, c->projectDisplayName()));
    const QString failure = writeProjectXlsx(*project, risk.get(), path, comparison ? &*comparison : nullptr);
    if (!failure.isEmpty())
        MsgError(failure);
    else
        MsgInfo(dmFormat(tl(QStringLiteral("The spreadsheet was saved as \"%s\".")),
                         {QDir::toNativeSeparators(path)}));
}

void TfrmOfflineProjectActionBar::openHelp(const QString& extension) {
    const TPageSetController* c = setController();
    const TPageDescr* page = c ? c->currPage() : nullptr;
    openGuide(extension, page ? page->pageID() : 0);
}

QUrl guideUrl(const QString& programDir, int languageId, const QString& extension, int pageID) {
    const QString base = programDir + gApplGlobals()->gBaseHelpName;
    QString file;
    const QLocale locale = localeForLanguage(languageId);
    if (locale.language() != QLocale::English) {
        const QString translated =
            base + QLatin1Char('.') + QLocale::languageToCode(locale.language()) + extension;
        if (QFileInfo::exists(translated)) file = translated;
    }
    if (file.isEmpty()) file = base + extension;
    if (!QFileInfo::exists(file)) return {};
    QUrl url = QUrl::fromLocalFile(file);
    // The HTML guide opens at the page's section; the PDF has no named places to jump to.
    if (pageID > 0 && extension == QLatin1String(".html"))
        url.setFragment(QStringLiteral("page-%1").arg(pageID));
    return url;
}

void openGuide(const QString& extension, int pageID) {
    const QUrl url = guideUrl(gDirs().fProgramDir, currentLanguage(), extension, pageID);
    if (url.isEmpty()) {
        const QString file = gDirs().fProgramDir + gApplGlobals()->gBaseHelpName + extension;
        MsgError(
            tl(QStringLiteral("The help file \"%1\" was not found.")).arg(QDir::toNativeSeparators(file)));
        return;
    }
    QDesktopServices::openUrl(url);
}

void showProjectReport(TProject& project, const QString& projectName) {
    QString html;
    try {
        html = createReport(project);
    } catch (const TBaseDataError& e) {
        MsgError(e.text());
        return;
    }
    TProject* p = &project;
    showHTMLReport(html, projectName, QString(), QString(),
                   [p](const QString& fileName) {
                       if (fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                           printReportPdf(*p, htmlTemplateDir(), fileName);
                       else
                           writeReportFolder(*p, htmlTemplateDir(), fileName);
                   },
                   {[](const QString& text) { return reportDocument(text, htmlTemplateDir()); },
                    [p](QTextDocument& document, QPrinter& printer) {
                        if (printReportDocument(document, printer, reportFooter(*p)) < 1)
                            throw std::runtime_error("printing could not start");
                    }});
}

} // namespace fmx
