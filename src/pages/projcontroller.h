// The program's pages in the navigation: the main controller with the page sets "Project" (the
// current project, its inputs and results) and "Subsidy" (the subsidy rule files), every group and
// page in navigation order, and the project set's action bar.
//
// The project page set owns the current project and keeps it safe: it tracks whether the project
// has changes that are not saved in a file, and asks before anything would throw them away
// (closing the program, a new project, loading another one). A project is saved whole through the
// object manager; a failed save keeps the old file, the project's file name and its changes, says
// why and offers to save under another name.
//
// One writer per file: the set holds the lock of its project's file (file_lock.h). A file another
// program holds is opened read-only, on request; saving over a file that changed on disk since it was
// loaded or saved asks first. Unsaved changes are kept in a recovery copy (recovery.h).
#pragma once

#include "navcontrol.h"

#include "project.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace fmx {

class TFileLock;
class TProjectUndo;
class TProjectWatch;
class TRecoveryWriter;

// The page sets.
inline constexpr int kProjectSetID = 1;
inline constexpr int kSubsidySetID = 2;

// One page of a set: identifier, class name, label (English), show-on-web flag, closed when left.
struct TPageDecl {
    int fPageID;
    const char* fClassName;
    const char* fLabel;
    TShowOnWeb fShowOnWeb;
    bool fCloseOnDeactivate;
    int fGroupID;
};
struct TGroupDecl {
    int fGroupID;
    int fParentID; // 0: the root
    const char* fLabel;
    TShowOnWeb fShowOnWeb;
};
// The tables of both sets in creation order (groups and pages interleaved as declared).
struct TSetDecl {
    std::vector<TGroupDecl> fGroups;
    std::vector<TPageDecl> fPages;
    std::vector<std::pair<bool, int>> fOrder; // (is group, identifier) in creation order
};
const TSetDecl& projectSetDecl();
const TSetDecl& subsidySetDecl();

// The navigation's labels, for the translators' catalogue (with the texts of the pages and the
// sources, see fmx_texttable).
QStringList desktopTexts();

// The page form of a page identifier (the pages not built yet show their title).
TPageClass pageClassFor(int pageID, const QString& className);

// Chooses a file for a dialog; empty when cancelled. The desktop program uses QFileDialog; tests
// install their own answers.
enum class TFileDialogKind { LoadProject, SaveProject, LoadSubsidy, SaveSubsidy, ExportXlsx };
using TFileChooser = std::function<QString(TFileDialogKind kind, const QString& startDir)>;
void setFileChooser(TFileChooser chooser);
QString chooseFile(TFileDialogKind kind, const QString& startDir);

class TpsProjC : public TPageSetController {
public:
    TpsProjC();
    ~TpsProjC() override;

    void setup() override;
    bool canDeactivate() override { return true; }
    void setPageLabels() override;

    TProject* currProject() const { return fCurrProject.get(); }
    // Makes project current (the old one is destroyed) and its state the saved one.
    void setCurrProject(std::unique_ptr<TProject> project);

    // A new project from a template with subsidy rules; false after the message when refused.
    bool createProject(const QString& dir, const QString& fileName, const QString& subsidyName);
    // A project file (dir/fileName.base.xml); false after the message when refused.
    bool loadProject(const QString& dir, const QString& fileName);

    // True while the current project has changes that no file holds.
    bool hasUnsavedChanges() const;
    // The name shown for the project: its file name, else its template.
    QString projectDisplayName() const;
    // Asks whether to save the unsaved changes (Yes saves, No discards, Cancel). True when the caller
    // may go on: nothing to save, saved, or discarded.
    bool askSaveChanges();
    // Saves to the project's file; without one, asks for a name (save as). True when saved.
    bool saveProject();
    // Asks for a file and saves there. True when saved.
    bool saveProjectAs();
    // Saves under path (".base.xml" added); shows the error and keeps everything on failure.
    bool saveProjectTo(const QString& path);
    // Runs the load dialog, the unsaved-changes question and loadProject.
    bool loadProjectDialog();
    // Opens a project of the recent list (file: NAME.base.xml) after the unsaved-changes question. A
    // file that has gone is said so, and the user may take it off the list. True when loaded.
    bool openRecentProject(const QString& file);
    // The list of recent projects changed: page 11 shows it anew.
    void recentProjectsChanged();

    // The project was opened read-only: another program holds its file for editing. Saving it asks
    // for another name.
    bool isReadOnly() const { return fReadOnly; }
    // Checksum of the project's file as it was loaded or last saved (empty without a file).
    const QByteArray& fileSum() const { return fFileSum; }
    // Makes a restored recovery copy current: unsaved, under its own file (original, without
    // ".base.xml"; empty for none) that held originalSum when it was loaded.
    void adoptRecovered(std::unique_ptr<TProject> project, const QString& original,
                        const QByteArray& originalSum);
    TRecoveryWriter* recovery() const { return fRecovery.get(); }
    // The undo steps of the current project (cleared whenever another project becomes current).
    TProjectUndo* undoSteps() const { return fUndo.get(); }
    // Writes the text being typed (a step of its own), then takes back or does again one step; the
    // pages follow and the project is recalculated. False when there is nothing to take back or
    // the typed text was refused.
    bool undoStep();
    bool redoStep();
    void pageChanged() override;
    void deactivate() override;

    // Runs whenever the current project or its saved state changes (window title).
    std::function<void()> fOnProjectStateChanged;
    void projectStateChanged();

private:
    // Takes the lock of file (a project file) for the current project; when another program holds it,
    // asks whether to open the file read-only. False when the user declines.
    bool lockForOpening(const QString& file, std::unique_ptr<TFileLock>& lock, bool& readOnly);
    // The project's file after it was written (a save): its lock and checksum.
    void savedTo(std::unique_ptr<TFileLock> lock);
    // Asks whether a failed save is to be tried under another name; true when that save succeeded.
    bool offerSaveAs(const QString& failure);

    std::unique_ptr<TProject> fCurrProject;
    std::unique_ptr<TProjectWatch> fWatch;
    std::unique_ptr<TFileLock> fLock;
    bool fReadOnly = false;
    QByteArray fFileSum;
    std::unique_ptr<TRecoveryWriter> fRecovery;
    std::unique_ptr<TProjectUndo> fUndo;
    // The state last reported to fOnProjectStateChanged.
    bool fReported = false;
    bool fReportedDirty = false;
    QString fReportedName;
};

class TpsProjSubC : public TPageSetController {
public:
    TpsProjSubC();
    ~TpsProjSubC() override;
    void setup() override;
    bool canDeactivate() override { return true; }
    void setPageLabels() override;

    TProjectSubsidy* currProjectSub() const { return fCurrProjectSub.get(); }
    // Rules from dir/name.base.xml replace the set's rules; false after the message when refused.
    // A file another program holds for editing is opened read-only on request.
    bool loadProjectSub(const QString& dir, const QString& name);

    // The rules' file is held by another program: they are saved under another name only.
    bool isReadOnly() const { return fReadOnly; }
    // Whether the rules may be written to file (a path with ".base.xml"): false after the message when
    // another program holds it. lock receives a new lock (none for the rules' own file).
    bool lockForWriting(const QString& file, std::unique_ptr<TFileLock>& lock);
    // The rules were written to their file (under the lock lockForWriting gave, nullptr for their own).
    void savedTo(std::unique_ptr<TFileLock> lock);

private:
    std::unique_ptr<TProjectSubsidy> fCurrProjectSub;
    std::unique_ptr<TFileLock> fLock;
    bool fReadOnly = false;
};

class TProjMainController : public TNP_MainPageController {
public:
    TProjMainController(TMainPageClass mainPageClass, TNavStyler styler);
    void setPageLabels() override;
    // Re-translates the definitions, stores the language for the next start and runs
    // fOnLanguageChanged (the window's own texts).
    void onLanguageChange(int newLangID) override;
    std::function<void()> fOnLanguageChanged;

    TpsProjC* projectSet() const;
    TpsProjSubC* subsidySet() const;
    // The page shown in the active page set (0 when none): the guide opens at its section.
    int currentPageID() const;
};

// The user guide beside the program: "FMXC_help_v2.<language>.html" (or ".pdf") in the language of
// the program where that file exists, else the English "FMXC_help_v2.html". With a page, the HTML
// guide's address points at the page's section (the anchor "page-<id>"); the PDF opens at its start.
// Empty when not even the English file exists.
QUrl guideUrl(const QString& programDir, int languageId, const QString& extension, int pageID = 0);

// Opens the guide (extension ".html" or ".pdf") at a page's section with the system's opener; a
// missing file gets a message.
void openGuide(const QString& extension, int pageID);

// The project set's action bar: the two help images, undo and redo, the recent projects, the export to a
// spreadsheet, "Save project" and "Generate Report".
class TfrmOfflineProjectActionBar : public TNActionBarPage {
    Q_OBJECT
public:
    TfrmOfflineProjectActionBar();
    void formShow() override;
    void initAfterLanguageSwitch() override;
    void generateReport();
    void saveProject();
    // Asks for a file and writes the project's figures (with the risk figures of the analysis run on
    // the project as it is) to it as a spreadsheet workbook.
    void exportSpreadsheet();
    // Opens the guide (".html" or ".pdf") at the section of the page shown; a missing file gets a
    // message.
    void openHelp(const QString& extension);
    // Enables the undo and redo buttons and names the step in their tooltips.
    void updateUndoButtons();

private:
    void setTexts();
    bool fUndoConnected = false;
};

// Runs f, an edit a page makes that raises no change of its own (a sort of rows), as one undo step named
// text of the project set the page belongs to; without one, just runs f.
void runAsUndoStep(const TNPage* page, const QString& text, const std::function<void()>& f);

// The report of the current project in the preview; its "Save as" writes a report folder or a PDF.
void showProjectReport(TProject& project);

} // namespace fmx
