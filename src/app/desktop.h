// The desktop program from start to end: the shared start-up with message boxes as windows, the
// splash window, the main window with both page sets, the window state of the last run, the
// unattended picture run (SCREENSHOTS:<folder>, optionally PAGES:<id>,<id>) and the single
// instance of APPLTITLE.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace fmx {

class TProjMainController;
class TfrmMain;
class TpsProjC;

// Turns the numeric keypad's decimal key (without Shift, Ctrl or Alt) into the user's decimal
// separator, outside the report preview.
class TKeypadDecimalFilter : public QObject {
    Q_OBJECT
public:
    explicit TKeypadDecimalFilter(QChar decimalSeparator, QObject* parent = nullptr)
        : QObject(parent), fSeparator(decimalSeparator) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QChar fSeparator;
};

// The keys of undo (Ctrl+Z) and redo (Ctrl+Shift+Z, Ctrl+Y).
QList<QKeySequence> undoKeys();
QList<QKeySequence> redoKeys();

// Keeps the text fields of window from taking the undo and redo keys for their own text: the keys
// undo the project's steps wherever the focus is.
class TUndoKeysFilter : public QObject {
    Q_OBJECT
public:
    TUndoKeysFilter(QWidget* window, QObject* parent) : QObject(parent), fWindow(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* fWindow;
};

// The main controller and its window, after start-up.
class TDesktop {
public:
    TDesktop();
    ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    TProjMainController* controller() const { return fController.get(); }
    TfrmMain* window() const;
    TpsProjC* projectSet() const;

    // Size, position and the last page from the settings of the last run.
    void restoreState();
    void saveState();

    // Visits the pages (all in navigation order, or the listed ones) and writes <folder>/<id>.png
    // of the main window at the given size, then the report preview as report.png. Each picture is
    // taken once the layouts are final and the page has done its background work (a risk run), for
    // at most kPictureWait. False after a message on stderr.
    bool writeScreenshots(const QString& folder, const QStringList& pageIDs, const QSize& size = {1280, 800});
    // Called just before a page's picture is taken, with the page's id (to look at what it shows).
    void setBeforePicture(std::function<void(int pageID)> hook) { fBeforePicture = std::move(hook); }
    // Loads a project file (NAME.base.xml) as the current project; false after the message.
    bool openProjectFile(const QString& file);

private:
    void updateCaption();
    std::unique_ptr<TProjMainController> fController;
    std::function<void(int)> fBeforePicture;
};

// How long a picture waits for a page's background work.
inline constexpr int kPictureWait = 180000; // ms

// The window's size on a first start; smaller where the screen's free area is smaller.
inline constexpr QSize kWindowSize{1280, 800};
// The window's place and size on a first start: kWindowSize, within the screen's available area
// (less the window frame), centred in it.
QRect fitToScreen(const QRect& available, const QSize& frameMargins);
// Brings a window of this program to the front (a second start), keeping it maximised when it was.
void bringToFront(QWidget* window);

// The window size of the picture run: SIZE:<width>x<height> (e.g. SIZE:1366x768), else 1280 x 800.
QSize screenshotSize(const QStringList& arguments);

// The named parameter NAME:value of the arguments (case-insensitive name), or empty.
QString namedArgument(const QStringList& arguments, const QString& name);

// The whole program; returns the exit code.
int runDesktop(int argc, char** argv);

} // namespace fmx
