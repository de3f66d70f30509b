#include "projcontroller.h"

#include "page_admin.h"
#include "page_biomass.h"
#include "page_checks.h"
#include "page_compare.h"
#include "page_inputs.h"
#include "page_loadsave.h"
#include "page_outputs.h"
#include "page_risk.h"
#include "page_subsidy.h"
#include "page_subsidyloadsave.h"
#include "page_title.h"
#include "sharedimages.h"

#include "datalinks.h"
#include "preview.h"

#include "file_lock.h"
#include "project_files.h"
#include "project_undo.h"
#include "recent_projects.h"
#include "recovery.h"
#include "report.h"
#include "report_print.h"
#include "risk_analysis.h"
#include "xlsx_export.h"

#include "dmdata.h"
#include "errors.h"
#include "globals.h"
#include "language.h"
#include "log.h"
#include "messages.h"
#include "registry.h"
#include "translate.h"
#include "uilink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>

#include <stdexcept>

namespace fmx {

// ---------------------------------------------------------------- declarations

namespace {

TSetDecl makeProjectSet() {
    TSetDecl d;
    d.fGroups = {
        {1, 0, "File", sowShowOnWeb},
        {2, 1, "Parameters", sowHideOnWeb},
        {3, 0, "User Input", sowShowOnWeb},
        {4, 0, "Output", sowShowOnWeb},
        {5, 0, "Financial results", sowShowOnWeb},
        {6, 5, "Quick results", sowShowOnWeb},
        {7, 5, "Exploitation overview", sowShowOnWeb},
    };
    d.fPages = {
        {11, "TfrmLoadSave", "Create new project", sowHideOnWeb, false, 1},
        {121, "TfrmAdmSubstrate", "Substrates database", sowHideOnWeb, true, 2},
        {122, "TfrmAdmVars", "Administration variables", sowHideOnWeb, true, 2},
        {123, "TfrmAdmElecConn", "Electric connection database", sowHideOnWeb, true, 2},
        {124, "TfrmAdmComp", "Components database", sowHideOnWeb, true, 2},
        {31, "TfrmBiomassIn", "Biomass", sowShowOnWeb, true, 3},
        {32, "TfrmEnergyIn", "Energy", sowShowOnWeb, true, 3},
        {33, "TfrmInstallationIn", "Installation", sowShowOnWeb, true, 3},
        {34, "TfrmStorageIn", "Storage", sowShowOnWeb, true, 3},
        {35, "TfrmCostsIn", "Costs", sowShowOnWeb, true, 3},
        {37, "TfrmSubsidyIn", "Subsidy", sowShowOnWeb, true, 3},
        {41, "TfrmBiomassOut", "Biomass", sowShowOnWeb, true, 4},
        {42, "TfrmStorageOut", "Installation", sowShowOnWeb, true, 4},
        {43, "TfrmEnergyOut", "Energy", sowShowOnWeb, true, 4},
        {44, "TfrmInvestmentOut", "Investment overview", sowShowOnWeb, true, 4},
        {511, "TfrmQuick1Out", "Electricity", sowShowOnWeb, true, 6},
        {512, "TfrmQuick2Out", "Electricity with heat del.", sowShowOnWeb, true, 6},
        {513, "TfrmQuick3Out", "Biomethane", sowShowOnWeb, true, 6},
        {514, "TfrmQuick4Out", "Biomethane with heat suppl.", sowShowOnWeb, true, 6},
        {521, "TfrmFinanceIn", "Parameters of escalation", sowShowOnWeb, true, 7},
        {522, "TfrmExploitationOut", "Electricity", sowShowOnWeb, true, 7},
        {523, "TfrmExploitationOut", "Electricity with heat del.", sowShowOnWeb, true, 7},
        {524, "TfrmExploitationOut", "Biomethane", sowShowOnWeb, true, 7},
        {525, "TfrmExploitationOut", "Biomethane with heat suppl.", sowShowOnWeb, true, 7},
        {53, "TfrmRiskOut", "Risk", sowShowOnWeb, false, 5},
        {54, "TfrmChecksOut", "Checks", sowShowOnWeb, true, 5},
        {55, "TfrmCompareOut", "Compare", sowShowOnWeb, false, 5},
    };
    // Group 1, page 11, group 2 and its pages, then each further group followed by its pages.
    d.fOrder = {{true, 1},    {false, 11}, {true, 2},    {false, 121}, {false, 122}, {false, 123},
                {false, 124}, {true, 3},   {false, 31},  {false, 32},  {false, 33},  {false, 34},
                {false, 35},  {false, 37}, {true, 4},    {false, 41},  {false, 42},  {false, 43},
                {false, 44},  {true, 5},   {true, 6},    {false, 511}, {false, 512}, {false, 513},
                {false, 514}, {true, 7},   {false, 521}, {false, 522}, {false, 523}, {false, 524},
                {false, 525}, {false, 53}, {false, 54},  {false, 55}};
    return d;
}

TSetDecl makeSubsidySet() {
    TSetDecl d;
    d.fGroups = {{1, 0, "Subsidy database", sowHideOnWeb}};
    d.fPages = {
        {1001, "TfrmSubsidyLoadSave", "Load and Save", sowHideOnWeb, false, 1},
        {1002, "TfrmSubsidyGermany", "Germany", sowHideOnWeb, false, 1},
        {1003, "TfrmSubsidyNetherlands", "Netherlands", sowHideOnWeb, false, 1},
        {1004, "TfrmSubsidyFlanders", "Flanders", sowHideOnWeb, false, 1},
        {1005, "TfrmSubsidyWallons", "Wallons", sowHideOnWeb, false, 1},
        {1006, "TfrmSubsidyPoland", "Poland", sowHideOnWeb, false, 1},
        {1007, "TfrmSubsidyItaly", "Italy", sowHideOnWeb, false, 1},
        {1008, "TfrmSubsidyEstonia", "Estonia", sowHideOnWeb, false, 1},
    };
    d.fOrder = {{true, 1}};
    for (const TPageDecl& p : d.fPages)
        d.fOrder.emplace_back(false, p.fPageID);
    return d;
}

const TPageDecl* findPage(const TSetDecl& d, int id) {
    for (const TPageDecl& p : d.fPages)
        if (p.fPageID == id) return &p;
    return nullptr;
}
const TGroupDecl* findGroup(const TSetDecl& d, int id) {
    for (const TGroupDecl& g : d.fGroups)
        if (g.fGroupID == id) return &g;
    return nullptr;
}

// Builds a set's groups and pages in their declared order.
void declareSet(TPageSetController& c, const TSetDecl& d) {
    for (const auto& [isGroup, id] : d.fOrder) {
        if (isGroup) {
            const TGroupDecl* g = findGroup(d, id);
            TPageGroupDescr* parent = g->fParentID == 0 ? c.rootGroup() : c.getGroupWithID(g->fParentID);
            parent->addPageGroupDescr(g->fGroupID, g->fShowOnWeb);
        } else {
            const TPageDecl* p = findPage(d, id);
            c.addPageDescr(p->fPageID, pageClassFor(p->fPageID, QString::fromLatin1(p->fClassName)),
                           c.getGroupWithID(p->fGroupID), p->fCloseOnDeactivate, p->fShowOnWeb);
        }
    }
}

void labelSet(TPageSetController& c, const TSetDecl& d) {
    for (const TGroupDecl& g : d.fGroups)
        if (TPageGroupDescr* group = c.getGroupWithID(g.fGroupID))
            group->setNavLabel(tl(QString::fromLatin1(g.fLabel)));
    for (const TPageDecl& p : d.fPages)
        if (TPageDescr* page = c.getPageWithID(p.fPageID))
            page->setNavLabel(tl(QString::fromLatin1(p.fLabel)));
}

const QString kHeldOpen = tlLater(
    "The file \"%1\" is open for editing in another Fermalux (process %2 on the computer %3).\n\nOpen it "
    "read-only? Yes opens it read-only (its changes can be saved under another name), No leaves it closed.");
const QString kHeldSave = tlLater(
    "The file \"%1\" is open for editing in another Fermalux (process %2 on the computer %3). Choose another "
    "name.");
const QString kReadOnlySave = tlLater("The project is open read-only: another Fermalux holds its file "
                                      "\"%1\" for editing. Save it under another "
                                      "name?");
const QString kChangedOnDisk = tlLater(
    "The file \"%1\" was changed on disk since this project was loaded or saved (by another program or "
    "another user).\n\nYes overwrites it with this project, No saves this project under another name, "
    "Cancel goes back to the project.");
const QString kSaveAsAfterFailure = tlLater("The changes are kept. Save the project under another name?");
const QString kReadOnlyMark = tlLater("read-only");

QString native(const QString& file) {
    return QDir::toNativeSeparators(file);
}

TFileChooser& fileChooser() {
    static TFileChooser chooser;
    return chooser;
}

} // namespace

const TSetDecl& projectSetDecl() {
    static const TSetDecl d = makeProjectSet();
    return d;
}

const TSetDecl& subsidySetDecl() {
    static const TSetDecl d = makeSubsidySet();
    return d;
}

QStringList desktopTexts() {
    // The texts of the sources are read from where they are shown (source_texts.h).
    QStringList texts;
    for (const TSetDecl* d : {&projectSetDecl(), &subsidySetDecl()}) {
        for (const TGroupDecl& g : d->fGroups)
            texts << QString::fromLatin1(g.fLabel);
        for (const TPageDecl& p : d->fPages)
            texts << QString::fromLatin1(p.fLabel);
    }
    texts.removeDuplicates();
    return texts;
}

TPageClass pageClassFor(int pageID, const QString& className) {
    switch (pageID) {
    case 11:
        return [] { return new TfrmLoadSave; };
    case 121:
        return [] { return new TfrmAdmSubstrate; };
    case 122:
        return [] { return new TfrmAdmVars; };
    case 123:
        return [] { return new TfrmAdmElecConn; };
    case 124:
        return [] { return new TfrmAdmComp; };
    case 1001:
        return [] { return new TfrmSubsidyLoadSave; };
    case 53:
        return [] { return new TfrmRiskOut; };
    case 54:
        return [] { return new TfrmChecksOut; };
    case 55:
        return [] { return new TfrmCompareOut; };
    case 1002:
        return [] { return new TfrmSubsidyGermany; };
    case 1003:
        return [] { return new TfrmSubsidyNetherlands; };
    case 1004:
        return [] { return new TfrmSubsidyFlanders; };
    case 1005:
        return [] { return new TfrmSubsidyWallons; };
    case 1006:
        return [] { return new TfrmSubsidyPoland; };
    case 1007:
        return [] { return new TfrmSubsidyItaly; };
    case 1008:
        return [] { return new TfrmSubsidyEstonia; };
    case 31:
        return [] { return new TfrmBiomassIn; };
    case 32:
        return [] { return new TfrmEnergyIn; };
    case 33:
        return [] { return new TfrmInstallationIn; };
    case 34:
        return [] { return new TfrmStorageIn; };
    case 35:
        return [] { return new TfrmCostsIn; };
    case 37:
        return [] { return new TfrmSubsidyIn; };
    case 521:
        return [] { return new TfrmFinanceIn; };
    case 41:
        return [] { return new TfrmBiomassOut; };
    case 42:
        return [] { return new TfrmStorageOut; };
    case 43:
        return [] { return new TfrmEnergyOut; };
    case 44:
        return [] { return new TfrmInvestmentOut; };
    case 511:
    case 512:
    case 513:
    case 514:
        return [pageID] { return new TfrmQuickOut(pageID - 511); };
    case 522:
    case 523:
    case 524:
    case 525:
        return [pageID] { return new TfrmExploitationOut(pageID); };
    default:
        return [className] { return new TfrmTitlePage(className); };
    }
}

void setFileChooser(TFileChooser chooser) {
    fileChooser() = std::move(chooser);
}

QString chooseFile(TFileDialogKind kind, const QString& startDir) {
    if (fileChooser()) return fileChooser()(kind, startDir);
    const QString filter = tl(QStringLiteral("Project files")) + QStringLiteral(" (*.base.xml)");
    QWidget* owner = QApplication::activeWindow();
    switch (kind) {
    case TFileDialogKind::LoadProject:
    case TFileDialogKind::LoadSubsidy:
        return QFileDialog::getOpenFileName(owner, tl(QStringLiteral("Load Digester Project File")), startDir,
                                            filter);
    case TFileDialogKind::SaveProject:
    case TFileDialogKind::SaveSubsidy:
        break;
    case TFileDialogKind::ExportXlsx:
        return QFileDialog::getSaveFileName(owner, tl(QStringLiteral("Export to a spreadsheet")), startDir,
                                            tl(QStringLiteral("Spreadsheet")) + QStringLiteral(" (*.xlsx)"));
    }
    return QFileDialog::getSaveFileName(owner, tl(QStringLiteral("Save as Digester Project File")), startDir,
                                        filter);
}

// ---------------------------------------------------------------- the project set

// Watches the current project's tree and reports changes of its saved state.
class TProjectWatch : public TBaseUILink {
public:
    explicit TProjectWatch(TpsProjC* owner) : fOwner(owner) {}
    bool objIsChanged(TAbstractRootObj*, int32_t, TAbstractRootObj*) override {
        fOwner->projectStateChanged();
        return true;
    }
    void afterLinkChange() override { fOwner->projectStateChanged(); }

private:
    TpsProjC* fOwner;
};

TpsProjC::TpsProjC()
    : fWatch(std::make_unique<TProjectWatch>(this)), fRecovery(std::make_unique<TRecoveryWriter>(*this)),
      fUndo(std::make_unique<TProjectUndo>()) {}

TpsProjC::~TpsProjC() {
    fRecovery.reset(); // a clean end: no recovery copy is left
    fWatch.reset();
    fUndo.reset();
    if (fCurrProject) forgetRiskResult(*fCurrProject);
    fCurrProject.reset(); // before the pages that show it
}

void TpsProjC::setup() {
    setCurrProject(loadAndCalcStartProject(currentLanguage()));
    declareSet(*this, projectSetDecl());
    setActionBar([] { return new TfrmOfflineProjectActionBar; }, true);
}

void TpsProjC::setPageLabels() {
    labelSet(*this, projectSetDecl());
}

void TpsProjC::setCurrProject(std::unique_ptr<TProject> project) {
    fWatch->setLinkedObj(nullptr);
    fUndo->setProject(nullptr);
    if (fCurrProject) forgetRiskResult(*fCurrProject);
    fCurrProject = std::move(project);
    if (fCurrProject) {
        // What was loaded (and calculated from it) is what the file holds.
        fCurrProject->clearWrittenMarks();
        fWatch->setLinkedObj(fCurrProject.get());
    }
    // Another project: nothing of the last one can be undone in it.
    fUndo->setProject(fCurrProject.get());
    fLock.reset();
    fReadOnly = false;
    fFileSum.clear();
    fReported = false;
    projectStateChanged();
    // The previous project was given up on purpose (after the question): so is its recovery copy.
    if (fRecovery) fRecovery->update();
}

void TpsProjC::adoptRecovered(std::unique_ptr<TProject> project, const QString& original,
                              const QByteArray& originalSum) {
    // Another program that holds the file now makes the restored project read-only (the caption says
    // so, and saving asks for another name).
    std::unique_ptr<TFileLock> lock;
    TFileLock::THolder holder;
    if (!original.isEmpty() && !(fLock && sameFile(fLock->file(), original + kBaseXmlExt)))
        lock = TFileLock::acquire(original + kBaseXmlExt, &holder);
    else if (!original.isEmpty())
        lock = std::move(fLock);
    const bool readOnly = !original.isEmpty() && !lock && !holder.isThisProgram();
    setCurrProject(std::move(project));
    fCurrProject->setUseFileName(original);
    fLock = std::move(lock);
    fReadOnly = readOnly;
    fFileSum = originalSum;
    // Nothing of it is in its file yet.
    fCurrProject->setChanged(true);
    fReported = false;
    projectStateChanged();
}

bool TpsProjC::lockForOpening(const QString& file, std::unique_ptr<TFileLock>& lock, bool& readOnly) {
    readOnly = false;
    if (fLock && sameFile(fLock->file(), file)) {
        lock = std::move(fLock); // the file of the current project: ours already
        return true;
    }
    TFileLock::THolder holder;
    lock = TFileLock::acquire(file, &holder);
    if (lock || holder.isThisProgram()) return true;
    readOnly = true;
    return ShowYesNoMessageBox(tl(kHeldOpen).arg(native(file), QString::number(holder.fPid), holder.fHost),
                               QString(), MB_ICONWARNING);
}

void TpsProjC::savedTo(std::unique_ptr<TFileLock> lock) {
    if (lock) fLock = std::move(lock);
    fReadOnly = false;
    fFileSum = fileChecksum(fCurrProject->useFileName() + kBaseXmlExt);
    addRecentProject(fCurrProject->useFileName() + kBaseXmlExt);
    recentProjectsChanged();
    projectStateChanged();
    if (fRecovery) fRecovery->update();
}

bool TpsProjC::offerSaveAs(const QString& failure) {
    if (!ShowYesNoMessageBox(failure + QStringLiteral("\n\n") + tl(kSaveAsAfterFailure), QString(),
                             MB_ICONERROR))
        return false;
    return saveProjectAs();
}

void TpsProjC::pageChanged() {
    if (fRecovery) fRecovery->update();
}

void TpsProjC::deactivate() {
    TPageSetController::deactivate();
    if (fRecovery) fRecovery->update();
}

bool TpsProjC::createProject(const QString& dir, const QString& fileName, const QString& subsidyName) {
    std::unique_ptr<TProject> project = fmx::createProject(dir, fileName, subsidyName);
    if (!project) return false;
    setCurrProject(std::move(project));
    return true;
}

bool TpsProjC::loadProject(const QString& dir, const QString& fileName) {
    const QString file = QDir(dir).filePath(fileName + kBaseXmlExt);
    std::unique_ptr<TFileLock> lock;
    bool readOnly = false;
    const bool wasOurs = fLock && sameFile(fLock->file(), file);
    if (!lockForOpening(file, lock, readOnly)) return false;
    const QByteArray sum = fileChecksum(file);
    std::unique_ptr<TProject> project = fmx::loadProject(dir, fileName);
    if (!project) {
        if (wasOurs) fLock = std::move(lock);
        return false;
    }
    setCurrProject(std::move(project));
    fLock = std::move(lock);
    fReadOnly = readOnly;
    fFileSum = sum;
    fReported = false;
    projectStateChanged();
    addRecentProject(file);
    recentProjectsChanged();
    return true;
}

void TpsProjC::recentProjectsChanged() {
    // Page 11 shows the list: a page already built follows at once.
    if (TPageDescr* d = getPageWithID(11))
        if (auto* page = dynamic_cast<TfrmLoadSave*>(d->page())) page->refresh();
}

void runAsUndoStep(const TNPage* page, const QString& text, const std::function<void()>& f) {
    auto* c = page ? dynamic_cast<TpsProjC*>(page->setController()) : nullptr;
    if (c && c->undoSteps())
        c->undoSteps()->recordOperation(text, f);
    else
        f();
}

bool TpsProjC::undoStep() {
    QWidget* active = QApplication::activeWindow();
    if (!commitFocusedEdit(active)) return false;
    return fUndo->undo();
}

bool TpsProjC::redoStep() {
    QWidget* active = QApplication::activeWindow();
    if (!commitFocusedEdit(active)) return false;
    return fUndo->redo();
}

bool TpsProjC::openRecentProject(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile()) {
        if (ShowYesNoMessageBox(tl(QStringLiteral("The project file \"%1\" is not there any more (moved, "
                                                  "renamed or on a disk that is not connected). Remove it "
                                                  "from the list of recent projects?"))
                                    .arg(QDir::toNativeSeparators(file)),
                                QString(), MB_ICONWARNING)) {
            removeRecentProject(file);
            recentProjectsChanged();
        }
        return false;
    }
    QString name = info.fileName();
    if (!name.endsWith(kBaseXmlExt, Qt::CaseInsensitive)) {
        MsgError(tl(QStringLiteral("A project file is named NAME%1, not \"%2\"")).arg(kBaseXmlExt, name));
        return false;
    }
    name.chop(kBaseXmlExt.size());
    if (!askSaveChanges()) return false;
    return loadProject(info.absolutePath(), name);
}

bool TpsProjC::hasUnsavedChanges() const {
    return fCurrProject && fCurrProject->anyChangesPresent();
}

QString TpsProjC::projectDisplayName() const {
    if (!fCurrProject) return {};
    if (!fCurrProject->useFileName().isEmpty()) {
        const QString name = QFileInfo(fCurrProject->useFileName()).fileName();
        return fReadOnly ? name + QStringLiteral(" (") + tl(kReadOnlyMark) + QLatin1Char(')') : name;
    }
    if (TAbstractDataValue* t = fCurrProject->getValueWithXML(QStringLiteral("Template")))
        return t->getAsString();
    return {};
}

void TpsProjC::projectStateChanged() {
    // Every trigger of the project passes here (a calculation writes hundreds of values): only a
    // change of the name or of the saved state is reported.
    const bool dirty = hasUnsavedChanges();
    const QString name = projectDisplayName();
    if (fReported && dirty == fReportedDirty && name == fReportedName) return;
    fReported = true;
    fReportedDirty = dirty;
    fReportedName = name;
    if (fOnProjectStateChanged) fOnProjectStateChanged();
}

bool TpsProjC::askSaveChanges() {
    if (!hasUnsavedChanges()) return true;
    const int answer = ShowYesNoMessageBoxEx(
        tl(QStringLiteral("The project \"%1\" has changes that are not saved. Save them first?\n\n"
                          "Yes saves them, No discards them, Cancel goes back to the project."))
            .arg(projectDisplayName()),
        QString(), MB_ICONWARNING, true);
    if (answer == idYes) return saveProject();
    return answer == idNo;
}

bool TpsProjC::saveProject() {
    if (!fCurrProject) return false;
    if (fCurrProject->useFileName().isEmpty()) return saveProjectAs();
    if (fReadOnly) {
        if (!ShowYesNoMessageBox(tl(kReadOnlySave).arg(native(fCurrProject->useFileName() + kBaseXmlExt)),
                                 QString(), MB_ICONWARNING))
            return false;
        return saveProjectAs();
    }
    if (!hasUnsavedChanges()) return true;
    return saveProjectTo(fCurrProject->useFileName());
}

bool TpsProjC::saveProjectAs() {
    if (!fCurrProject) return false;
    QString start = gDirs().fPersonalDir;
    if (!fCurrProject->useFileName().isEmpty()) start = QFileInfo(fCurrProject->useFileName()).absolutePath();
    const QString path = chooseFile(TFileDialogKind::SaveProject, start);
    if (path.isEmpty()) return false;
    return saveProjectTo(path);
}

bool TpsProjC::saveProjectTo(const QString& path) {
    if (!fCurrProject) return false;
    QString name = QFileInfo(path).absoluteFilePath();
    if (name.endsWith(kBaseXmlExt, Qt::CaseInsensitive)) name.chop(kBaseXmlExt.size());
    const QString file = name + kBaseXmlExt;
    const QString oldName = fCurrProject->useFileName();
    const bool ownFile = !oldName.isEmpty() && sameFile(oldName + kBaseXmlExt, file);

    // One writer per file: a file another program holds is not written.
    std::unique_ptr<TFileLock> lock;
    if (!fLock || !sameFile(fLock->file(), file)) {
        TFileLock::THolder holder;
        lock = TFileLock::acquire(file, &holder);
        if (!lock && !holder.isThisProgram()) {
            MsgError(tl(kHeldSave).arg(native(file), QString::number(holder.fPid), holder.fHost));
            return false;
        }
    }
    // The project's own file changed on disk since it was loaded or saved: ask before overwriting.
    if (ownFile && QFileInfo::exists(file) && fileChecksum(file) != fFileSum) {
        const int answer =
            ShowYesNoMessageBoxEx(tl(kChangedOnDisk).arg(native(file)), QString(), MB_ICONWARNING, true);
        if (answer == idNo) return saveProjectAs();
        if (answer != idYes) return false;
    }
    try {
        fCurrProject->saveObjAs(name, tsceo_Unhandled, false);
    } catch (const std::exception& e) {
        // The file on disk is untouched (written whole); the project keeps its name and its changes.
        fCurrProject->setUseFileName(oldName);
        const auto* data = dynamic_cast<const TBaseDataError*>(&e);
        projectStateChanged();
        return offerSaveAs(tl(QStringLiteral("The project could not be saved as \"%1\": %2"))
                               .arg(native(file), data ? data->text() : QString::fromUtf8(e.what())));
    }
    savedTo(std::move(lock));
    return true;
}

bool TpsProjC::loadProjectDialog() {
    QString start = gDirs().fPersonalDir;
    if (fCurrProject && !fCurrProject->useFileName().isEmpty())
        start = QFileInfo(fCurrProject->useFileName()).absolutePath();
    const QString path = chooseFile(TFileDialogKind::LoadProject, start);
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (!info.fileName().endsWith(kBaseXmlExt, Qt::CaseInsensitive)) {
        MsgError(tl(QStringLiteral("A project file is named NAME%1, not \"%2\""))
                     .arg(kBaseXmlExt, info.fileName()));
        return false;
    }
    if (!askSaveChanges()) return false;
    return loadProject(info.absolutePath(), info.fileName().chopped(kBaseXmlExt.size()));
}

// ---------------------------------------------------------------- the subsidy set

TpsProjSubC::TpsProjSubC() = default;
TpsProjSubC::~TpsProjSubC() = default;

void TpsProjSubC::setup() {
    try {
        fCurrProjectSub = TProjectSubsidy::loadDefaultRules();
        // Every program opens the default rules: held by another one, they are read-only without a
        // question (saving asks for another name).
        TFileLock::THolder holder;
        fLock = TFileLock::acquire(fCurrProjectSub->useFileName() + kBaseXmlExt, &holder);
        fReadOnly = !fLock && !holder.isThisProgram();
    } catch (const std::exception& e) {
        MsgException(tl(QStringLiteral("Failed to load file")), &e, false);
    }
    declareSet(*this, subsidySetDecl());
}

void TpsProjSubC::setPageLabels() {
    labelSet(*this, subsidySetDecl());
}

bool TpsProjSubC::loadProjectSub(const QString& dir, const QString& name) {
    const QString file = QDir(dir).filePath(name + kBaseXmlExt);
    std::unique_ptr<TFileLock> lock;
    bool readOnly = false;
    const bool wasOurs = fLock && sameFile(fLock->file(), file);
    if (wasOurs) {
        lock = std::move(fLock);
    } else {
        TFileLock::THolder holder;
        lock = TFileLock::acquire(file, &holder);
        if (!lock && !holder.isThisProgram()) {
            if (!ShowYesNoMessageBox(
                    tl(kHeldOpen).arg(native(file), QString::number(holder.fPid), holder.fHost), QString(),
                    MB_ICONWARNING))
                return false;
            readOnly = true;
        }
    }
    std::unique_ptr<TProjectSubsidy> rules = fmx::loadProjectSub(dir, name);
    if (!rules) {
        if (wasOurs) fLock = std::move(lock);
        return false;
    }
    fCurrProjectSub = std::move(rules);
    fLock = std::move(lock);
    fReadOnly = readOnly;
    return true;
}

bool TpsProjSubC::lockForWriting(const QString& file, std::unique_ptr<TFileLock>& lock) {
    if (fLock && sameFile(fLock->file(), file)) return true;
    TFileLock::THolder holder;
    lock = TFileLock::acquire(file, &holder);
    if (lock || holder.isThisProgram()) return true;
    MsgError(tl(kHeldSave).arg(native(file), QString::number(holder.fPid), holder.fHost));
    return false;
}

void TpsProjSubC::savedTo(std::unique_ptr<TFileLock> lock) {
    if (lock) fLock = std::move(lock);
    fReadOnly = false;
}

// ---------------------------------------------------------------- the main controller

TProjMainController::TProjMainController(TMainPageClass mainPageClass, TNavStyler styler)
    : TNP_MainPageController(std::move(mainPageClass), true, std::move(styler)) {
    addPageSetDescr(
        kProjectSetID, [] { return std::make_unique<TpsProjC>(); }, false, sowShowOnWeb);
    addPageSetDescr(
        kSubsidySetID, [] { return std::make_unique<TpsProjSubC>(); }, false, sowHideOnWeb);
}

void TProjMainController::setPageLabels() {
    if (TPageSetDescr* d = getPageSetDescrID(kProjectSetID)) d->setNavLabel(tl(QStringLiteral("Project")));
    if (TPageSetDescr* d = getPageSetDescrID(kSubsidySetID)) d->setNavLabel(tl(QStringLiteral("Subsidy")));
}

void TProjMainController::onLanguageChange(int newLangID) {
    if (dmData) updateDefsLanguage();
    RegSetInteger(true, QStringLiteral("LANG"), newLangID);
    if (fOnLanguageChanged) fOnLanguageChanged();
}

TpsProjC* TProjMainController::projectSet() const {
    TPageSetDescr* d = getPageSetDescrID(kProjectSetID);
    return d ? static_cast<TpsProjC*>(d->controller()) : nullptr;
}

TpsProjSubC* TProjMainController::subsidySet() const {
    TPageSetDescr* d = getPageSetDescrID(kSubsidySetID);
    return d ? static_cast<TpsProjSubC*>(d->controller()) : nullptr;
}

int TProjMainController::currentPageID() const {
    const TPageSetDescr* d = activePageSet();
    const TPageSetController* c = d ? d->controller() : nullptr;
    const TPageDescr* page = c ? c->currPage() : nullptr;
    return page ? page->pageID() : 0;
}

// ---------------------------------------------------------------- the action bar

TfrmOfflineProjectActionBar::TfrmOfflineProjectActionBar() {
    setObjectName(QStringLiteral("frmOfflineProjectActionBar"));
    auto* row = new QHBoxLayout(fCntPanel);
    row->setContentsMargins(4, 4, 4, 4);
    auto addImage = [&](const char* name, const QString& extension, const QString& picture) {
        auto* image = new TNavImage(fCntPanel);
        image->setObjectName(QString::fromLatin1(name));
        image->setCursor(Qt::PointingHandCursor);
        getImage(picture, 24, image);
        connect(image, &TNavImage::clicked, this, [this, extension] { openHelp(extension); });
        row->addWidget(image);
    };
    addImage("imgHelpHtml", QStringLiteral(".html"), QStringLiteral("HelpGuide"));
    addImage("imgHelpPdf", QStringLiteral(".pdf"), QStringLiteral("HelpPdf"));
    row->addStretch(1);
    auto addUndoButton = [&](const char* name, bool redo) {
        auto* b = new QToolButton(fCntPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::TabFocus);
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, redo] {
            auto* c = static_cast<TpsProjC*>(setController());
            if (!c) return;
            if (redo)
                c->redoStep();
            else
                c->undoStep();
        });
        row->addWidget(b);
    };
    addUndoButton("btUndo", false);
    addUndoButton("btRedo", true);
    // The recent projects, as a menu of the window.
    auto* recent = new QToolButton(fCntPanel);
    recent->setObjectName(QStringLiteral("btRecentProjects"));
    recent->setPopupMode(QToolButton::InstantPopup);
    recent->setFocusPolicy(Qt::TabFocus);
    auto* menu = new QMenu(recent);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const QStringList files = recentProjects();
        if (files.isEmpty()) menu->addAction(tl(QStringLiteral("No recent projects")))->setEnabled(false);
        for (const QString& file : files) {
            QString name = QFileInfo(file).fileName();
            if (name.endsWith(kBaseXmlExt, Qt::CaseInsensitive)) name.chop(kBaseXmlExt.size());
            QAction* a = menu->addAction(name);
            a->setToolTip(QDir::toNativeSeparators(file));
            a->setStatusTip(QDir::toNativeSeparators(file));
            if (!QFileInfo(file).isFile())
                a->setText(name + QStringLiteral(" (") + tl(QStringLiteral("not found")) + QLatin1Char(')'));
            connect(a, &QAction::triggered, this, [this, file] {
                if (auto* c = static_cast<TpsProjC*>(setController())) c->openRecentProject(file);
            });
        }
    });
    recent->setMenu(menu);
    row->addWidget(recent);
    auto* sheet = new QPushButton(fCntPanel);
    sheet->setObjectName(QStringLiteral("btExportXlsx"));
    sheet->setFocusPolicy(Qt::TabFocus);
    connect(sheet, &QPushButton::clicked, this, &TfrmOfflineProjectActionBar::exportSpreadsheet);
    row->addWidget(sheet);
    auto* save = new QPushButton(fCntPanel);
    save->setObjectName(QStringLiteral("btSaveProject"));
    // A click leaves the focus in the field being typed in: the button writes that text itself,
    // once, and keeps the user there when it is refused.
    save->setFocusPolicy(Qt::TabFocus);
    connect(save, &QPushButton::clicked, this, &TfrmOfflineProjectActionBar::saveProject);
    row->addWidget(save);
    auto* report = new QPushButton(fCntPanel);
    report->setObjectName(QStringLiteral("btGenerateReport"));
    report->setFocusPolicy(Qt::TabFocus);
    connect(report, &QPushButton::clicked, this, &TfrmOfflineProjectActionBar::generateReport);
    row->addWidget(report);
    setTexts();
}

void TfrmOfflineProjectActionBar::setTexts() {
    fCntPanel->findChild<QPushButton*>(QStringLiteral("btSaveProject"))
        ->setText(tl(QStringLiteral("Save project")));
    fCntPanel->findChild<QPushButton*>(QStringLiteral("btGenerateReport"))
        ->setText(tl(QStringLiteral("Generate Report")));
    fCntPanel->findChild<QWidget*>(QStringLiteral("imgHelpHtml"))
        ->setToolTip(tl(QStringLiteral("User guide")));
    fCntPanel->findChild<QWidget*>(QStringLiteral("imgHelpPdf"))
        ->setToolTip(tl(QStringLiteral("User guide (PDF)")));
    fCntPanel->findChild<QToolButton*>(QStringLiteral("btUndo"))->setText(tl(QStringLiteral("Undo")));
    fCntPanel->findChild<QToolButton*>(QStringLiteral("btRedo"))->setText(tl(QStringLiteral("Redo")));
    fCntPanel->findChild<QToolButton*>(QStringLiteral("btRecentProjects"))
        ->setText(tl(QStringLiteral("Recent projects")));
    fCntPanel->findChild<QPushButton*>(QStringLiteral("btExportXlsx"))
        ->setText(tl(QStringLiteral("Spreadsheet")));
    fCntPanel->findChild<QPushButton*>(QStringLiteral("btExportXlsx"))
        ->setToolTip(tl(QStringLiteral("Export to a spreadsheet")));
    updateUndoButtons();
}

void TfrmOfflineProjectActionBar::updateUndoButtons() {
    auto* c = static_cast<TpsProjC*>(setController());
    TProjectUndo* steps = c ? c->undoSteps() : nullptr;
    if (steps && !fUndoConnected) {
        fUndoConnected = true;
        connect(steps, &TProjectUndo::stateChanged, this, &TfrmOfflineProjectActionBar::updateUndoButtons);
    }
    auto* undo = fCntPanel->findChild<QToolButton*>(QStringLiteral("btUndo"));
    auto* redo = fCntPanel->findChild<QToolButton*>(QStringLiteral("btRedo"));
    const bool canUndo = steps && steps->canUndo();
    const bool canRedo = steps && steps->canRedo();
    undo->setEnabled(canUndo);
    redo->setEnabled(canRedo);
    undo->setToolTip(canUndo
                         ? tl(QStringLiteral("Undo: %1")).arg(steps->undoText()) + QStringLiteral(" (Ctrl+Z)")
                         : tl(QStringLiteral("Nothing to undo")));
    redo->setToolTip(canRedo
                         ? tl(QStringLiteral("Redo: %1")).arg(steps->redoText()) + QStringLiteral(" (Ctrl+Y)")
                         : tl(QStringLiteral("Nothing to redo")));
}

void TfrmOfflineProjectActionBar::formShow() {
    // "Save project" stays visible: projects are saved to files so that no work is lost.
    setTexts();
}

void TfrmOfflineProjectActionBar::initAfterLanguageSwitch() {
    setTexts();
}

void TfrmOfflineProjectActionBar::generateReport() {
    if (!commitFocusedEdit(fCntPanel->window())) return;
    auto* c = static_cast<TpsProjC*>(setController());
    if (c && c->currProject()) showProjectReport(*c->currProject());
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
    c->navigateTo(11);
    auto* page = dynamic_cast<TfrmLoadSave*>(c->getPageWithID(11)->page());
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
    const std::shared_ptr<const TRiskResult> risk = storedRiskResult(*project);
    const QString failure = writeProjectXlsx(*project, risk.get(), path);
    if (!failure.isEmpty()) MsgError(failure);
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

void showProjectReport(TProject& project) {
    QString html;
    try {
        html = createReport(project);
    } catch (const TBaseDataError& e) {
        MsgError(e.text());
        return;
    }
    TProject* p = &project;
    showHTMLReport(html, QString(), QString(), QString(),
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
