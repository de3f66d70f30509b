// The splitter between the navigation column and the page area. The column's width follows its
// longest label (the automatic width the navigation hands over) until the user drags the handle;
// from then on the user's width holds, within bounds, until a double click on the handle gives the
// automatic width back. The window keeps the user's width in its settings. In a narrow window the
// automatic width yields to the pages.
#pragma once

#include <QSplitter>

namespace fmx {

class TNavSplitter : public QSplitter {
    Q_OBJECT
public:
    // The bounds of a width the user drags the column to.
    static constexpr int kMinUserWidth = 160;
    static constexpr int kMaxUserWidth = 480;

    // navigation and pages become the splitter's two children; the pages take any extra width.
    TNavSplitter(QWidget* navigation, QWidget* pages, QWidget* parent = nullptr);

    // The width that follows the labels; shown while the user has chosen none.
    void setAutomaticWidth(int width);
    int automaticWidth() const { return fAutomaticWidth; }
    // The user's width (clamped to the bounds), or 0 for the automatic width.
    void setUserWidth(int width);
    int userWidth() const { return fUserWidth; }
    // The width the column has (or gets once the splitter is laid out).
    int navigationWidth() const;

signals:
    // The user dragged the handle (width) or gave the automatic width back (0).
    void userWidthChanged(int width);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth();
    // The user's width, else the automatic one; in a narrow window (a 1366 x 768 screen at 150 %) the
    // automatic width gives room to the pages, down to kNarrowWidth, its long labels then cut at
    // their end.
    int shownWidth() const;
    static constexpr int kNarrowWidth = 180;
    static constexpr int kPagesRoom = 740;

    int fAutomaticWidth = 270;
    int fUserWidth = 0;
    bool fApplying = false;
};

} // namespace fmx
