// The small controls of the navigation (panels, shapes, labels and images that report hover and
// clicks) and the styler that colours them.
//
// A navigation button is a TNavPanel holding a TNavShape that fills it (a rounded rectangle painted
// in the state's colours) and a TNavLabel on top. Shape and label carry the identifier of their
// page, group or page set as "tag" and the description they belong to as fLinkedObj.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>

#include <array>
#include <functional>

namespace fmx {

// A button of the navigation. Made operable by keyboard (operableByKeys), it takes the focus,
// shows a focus frame and answers Enter and Space (activate), the arrows across its row of
// buttons (up and down in the navigation tree, left and right along the page-set buttons and the
// flags) and, on a group title, Right to open and Left to close the group.
class TNavPanel : public QFrame {
    Q_OBJECT
public:
    explicit TNavPanel(QWidget* parent = nullptr);
    std::function<void(TNavPanel*)> fOnMouseEnter;
    std::function<void(TNavPanel*)> fOnMouseLeave;
    void* fLinkedObj = nullptr;

    // The buttons of one row share the row's name ("main", "tree", "flags"); arrows move among them.
    void operableByKeys(const QString& row, Qt::Orientation arrows, std::function<void()> activate);
    // A group title: Right opens (true) and Left closes (false) the group.
    std::function<void(bool)> fOnExpand;
    // The current page, page set or language: the one button of its row that Tab stops at (the
    // others are reached with the arrows) and, for a screen reader, the selected one (a flag: the
    // checked one); a change is announced to screen readers.
    void setCurrent(bool on);
    bool isCurrent() const { return fCurrent; }
    // A group title: whether its group is open, for screen readers; expansionChanged announces a
    // change.
    std::function<bool()> fIsExpanded;
    void expansionChanged();
    // The row's name ("main", "tree", "flags"); empty for a panel that is no button.
    const QString& row() const { return fRow; }
    // What Enter or a click does (nothing for a panel that is no button).
    void activate();
    // The frame drawn around a focused button (the colour of its text).
    QColor focusColor() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The next (step 1) or previous (-1) button of the row, as the user sees the row.
    TNavPanel* neighbour(int step) const;
    QString fRow;
    Qt::Orientation fArrows = Qt::Vertical;
    std::function<void()> fOnActivate;
    bool fCurrent = false;
};

// A rounded rectangle: brush, pen (none when the pen style is Qt::NoPen) and corner radius.
// The pen is drawn inside the frame.
class TNavShape : public QWidget {
    Q_OBJECT
public:
    explicit TNavShape(QWidget* parent = nullptr);
    void setColors(const QColor& brush, const QColor& pen, Qt::PenStyle penStyle);
    QColor brushColor() const { return fBrush; }
    int tag() const { return fTag; }
    void setTag(int tag) { fTag = tag; }
    void* fLinkedObj = nullptr;

signals:
    void clicked(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor fBrush = Qt::white;
    QColor fPen = Qt::black;
    Qt::PenStyle fPenStyle = Qt::NoPen;
    int fTag = 0;
};

// A one-line label whose text, when longer than the label, is cut at its end ("Electricity with
// heat…") and shown whole as the tooltip; the label never asks for the width of its whole text, so a
// long text cannot widen its column or the window.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    // The text as drawn in the label's current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A transparent label of the navigation, cut at its end as TElidedLabel, that reports a left click.
class TNavLabel : public TElidedLabel {
    Q_OBJECT
public:
    explicit TNavLabel(QWidget* parent = nullptr);
    int tag() const { return fTag; }
    void setTag(int tag) { fTag = tag; }

signals:
    void clicked(QObject* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int fTag = 0;
};

// An image (a label showing a pixmap) with hover notifications and a click.
class TNavImage : public QLabel {
    Q_OBJECT
public:
    explicit TNavImage(QWidget* parent = nullptr);
    std::function<void(TNavImage*)> fOnMouseEnter;
    std::function<void(TNavImage*)> fOnMouseLeave;
    void* fLinkedObj = nullptr;

signals:
    void clicked(QObject* sender);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

enum class TNavState { Normal, Hover, Active, Disabled };

struct TNavPanelStylingSet {
    QColor fColorBk;
    QColor fColorShapeBrush;
    QColor fColorShapeBrush_Active;
    QColor fColorShapeBrush_Hover;
    QColor fColorShapeBrush_Disabled;
    QColor fColorShapePen;
    QColor fColorShapePen_Active;
    QColor fColorShapePen_Disabled;
    QColor fColorShapePen_Hover;
    QString fFontName;
    QColor fFontColor;
    QColor fFontColor_Active;
    QColor fFontColor_Disabled;
    QColor fFontColor_Hover;
    bool fFontBold = false;
    bool fFontBold_Active = false;
    bool fFontBold_Disabled = false;
    bool fFontBold_Hover = false;
    int fFontSize = 0; // pixels
    int fHeight = 0;
    int fCornerRadius = 0; // the shape kind: 0 a plain rectangle
    Qt::PenStyle fShapePenStyle = Qt::NoPen;

    QColor brush(TNavState state) const;
    QColor pen(TNavState state) const;
    QColor fontColor(TNavState state) const;
    QFont font(TNavState state) const;
};

// The styles of the navigation: titles and pages per level (index 1 for levels 0 and 1, index 2
// for deeper ones) and the main buttons. Empty until the main window supplies its sample styles.
class TNavStyler {
public:
    // The level index of a navigation level.
    static int levelIndex(int level) { return level <= 1 ? 1 : 2; }
    const TNavPanelStylingSet& getPageStyle(int index) const;
    const TNavPanelStylingSet& getTitleStyle(int index) const;
    TNavPanelStylingSet& pageStyle(int index);
    TNavPanelStylingSet& titleStyle(int index);
    TNavPanelStylingSet fMainStyle;

    // The program's sample styles: grey rows, a yellow active and hover state, silver disabled.
    static TNavStyler sampleStyles(int mainBarHeight);

    // Colours a button in a state; hidden items hide their panel.
    static void styleButton(QWidget* panel, TNavShape* shape, QLabel* label, const TNavPanelStylingSet& style,
                            TNavState state);

private:
    std::array<TNavPanelStylingSet, 2> fTitleStyles;
    std::array<TNavPanelStylingSet, 2> fPageStyles;
};

// The state a button shows: hover (enabled only), else active, normal or disabled.
TNavState navState(bool hover, bool active, bool enabled);

} // namespace fmx
