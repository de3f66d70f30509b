// Base of the declared project pages: the page's widgets come from its declaration (pagebuilder.h);
// showing the page binds its data objects to the current project and runs the page's display rules.
#pragma once

#include "navcontrol.h"
#include "page_checks.h"
#include "pagebuilder.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;

namespace fmx {

class TProject;

class TDeclaredPage : public TNPage {
    Q_OBJECT
public:
    TDeclaredPage(const QString& className, TPageSpec pageDecl);
    ~TDeclaredPage() override;

    // Binds the data objects and runs the display rules.
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

    TBuiltPage* built() const { return fBuilt; }
    // The marks of the plausibility findings on the page's edits (they follow every calculation).
    const TFindingMarkers& markers() const { return fMarkers; }
    // The current project: the project set's, or the one given (pages shown outside the navigation).
    TProject* project() const;
    void setProject(TProject* project) { fProject = project; }

    // Runs the page's display rules (shown groups, currency labels).
    virtual void updateDisplay() {}

    // Shows the warnings on the data the project's calculation used (undated or stale rules, rules
    // not valid for the commissioning year) in a box at the top of the page, refreshed on every show
    // and by refreshDataWarnings. Without notesInFull (the results pages) the notes (the rules' own
    // notes, figures a price file keeps from an earlier year) are one line with a button to the page
    // "Checks", where they are listed, so that they do not push the results out of view.
    void showDataWarnings(bool notesInFull = true);
    void refreshDataWarnings();

protected:
    // The page's own fixed texts, again after a language switch.
    virtual void setTexts() {}
    // Goes to another page of the set once the current event is over (this page is destroyed).
    void navigateLater(int pageID);
    // Sets the unit labels of the fields to the project's currency.
    void setCurrencyUnits(const std::vector<QString>& xmlNames, const QString& euroUnit);

    TBuiltPage* fBuilt;

private:
    TProject* fProject = nullptr;
    QLabel* fDataWarnings = nullptr;
    // The notes' line without notesInFull: its sentence and the button to the page "Checks".
    QWidget* fDataNotes = nullptr;
    QLabel* fDataNotesText = nullptr;
    QPushButton* fDataNotesButton = nullptr;
    TFindingMarkers fMarkers;
    TCalcWatcher fWatcher;
};

// The shared "Global exploitation overview": the four investment totals of InstallationOut (object
// obj of the page) as a table with its currency label.
TTableDecl exploitationOverviewTable(int obj, int column = 0);
// The currency label of that table ("(€)" or "(PLN)").
void updateExploitationOverview(TBuiltPage* page, TProject* project);

// The four energy cases as table columns: (the case's name part in the table's object, English title).
std::vector<std::pair<QString, QString>> energyCaseColumns(const char* TCaseNames::*namePart);

} // namespace fmx
