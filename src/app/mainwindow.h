// The main window ("Fermalux"): a header with the program's slogan, its version and the
// language flags, the row of page-set buttons, the secondary navigation at the left, the action bar
// and the page area. The named panels are the ones the navigation looks for.
#pragma once

#include <QMainWindow>

#include <functional>

namespace fmx {

class TElidedLabel;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    TfrmMain();
    // Asked before the window closes; false keeps it open.
    std::function<bool()> fCanClose;
    // Runs when the window closes for good (after fCanClose agreed).
    std::function<void()> fOnClosed;
    // The caption with the project's name; modified adds the unsaved-changes mark.
    void setProjectCaption(const QString& projectName, bool modified);
    // Shows the version and its release date in the current language (the other texts are declared).
    void setTexts();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TElidedLabel* fVersion = nullptr;
};

} // namespace fmx
