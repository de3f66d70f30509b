// The project set's action bar, and what its buttons open: the user guide at the page shown, the report
// preview of the current project and the export to a spreadsheet. The project itself (saving, undo) is
// the session's (project_session.h).
#pragma once

#include "navcontrol.h"

#include <QList>
#include <QString>
#include <QUrl>

class QHBoxLayout;
class QToolButton;

namespace fmx {

class TProject;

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
    // the project as it is, and the comparison of its variants and the files added on the Compare
    // page) to it as a spreadsheet workbook.
    void exportSpreadsheet();
    // Opens the guide (".html" or ".pdf") at the section of the page shown; a missing file gets a
    // message.
    void openHelp(const QString& extension);
    // Enables the undo and redo buttons and names the step in their tooltips.
    void updateUndoButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts "Spreadsheet", "Save project" and "Generate Report" in a second row when the bar is
    // narrower than one row's need, back in the first when it is wide enough again, and keeps the bar
    // from being made narrower than its two rows.
    void arrangeRows();
    QHBoxLayout* fFirstRow = nullptr;
    QHBoxLayout* fSecondRow = nullptr;
    QList<QWidget*> fWrapping;
    QToolButton* fUndo = nullptr;
    QToolButton* fRedo = nullptr;
    bool fUndoConnected = false;
};

// The report of the current project in the preview, captioned with the project's name; its "Save as"
// writes a report folder or a PDF.
void showProjectReport(TProject& project, const QString& projectName);

} // namespace fmx
