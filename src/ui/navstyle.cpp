#include "navstyle.h"

#include "fmx_assert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace fmx {

namespace {

// What a screen reader learns of a navigation button: a page-set button is a tab, a row of the
// navigation tree a tree item (a group title one that opens and closes), a flag a radio button;
// the current one is selected (checked); Enter's action is its press action.
class TNavPanelAccessible : public QAccessibleWidget {
public:
    explicit TNavPanelAccessible(TNavPanel* panel) : QAccessibleWidget(panel) {}

    TNavPanel* panel() const { return static_cast<TNavPanel*>(widget()); }

    QAccessible::Role role() const override {
        const QString& row = panel()->row();
        if (row == QLatin1String("main")) return QAccessible::PageTab;
        if (row == QLatin1String("tree")) return QAccessible::TreeItem;
        if (row == QLatin1String("flags")) return QAccessible::RadioButton;
        return QAccessibleWidget::role();
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const TNavPanel* p = panel();
        if (p->row().isEmpty()) return s;
        s.focusable = true; // the buttons of a row that are no Tab stop are reached with the arrows
        if (p->fIsExpanded) {
            const bool open = p->fIsExpanded();
            s.expandable = true;
            s.expanded = open;
            s.collapsed = !open;
        } else if (p->row() == QLatin1String("flags")) {
            s.checkable = true;
            s.checked = p->isCurrent();
        } else {
            s.selectable = true;
            s.selected = p->isCurrent();
        }
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (!panel()->row().isEmpty() && panel()->isEnabled()) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && panel()->isEnabled())
            panel()->activate();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* navPanelAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("fmx::TNavPanel")) return nullptr;
    auto* panel = qobject_cast<TNavPanel*>(object);
    return panel ? new TNavPanelAccessible(panel) : nullptr;
}

} // namespace

TNavPanel::TNavPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(navPanelAccessible);
        return true;
    }();
    (void)factoryInstalled;
}

void TNavPanel::activate() {
    if (fOnActivate) fOnActivate();
}

void TNavPanel::expansionChanged() {
    if (!fIsExpanded) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TNavPanel::operableByKeys(const QString& row, Qt::Orientation arrows, std::function<void()> activate) {
    fRow = row;
    fArrows = arrows;
    fOnActivate = std::move(activate);
    setFocusPolicy(Qt::NoFocus); // a click never takes the focus from a field being typed in
}

void TNavPanel::setCurrent(bool on) {
    if (fRow.isEmpty()) return;
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
    if (on == fCurrent) return;
    fCurrent = on;
    QAccessible::State changed;
    if (fRow == QLatin1String("flags"))
        changed.checked = true;
    else
        changed.selected = true;
    QAccessibleStateChangeEvent stateEvent(this, changed);
    QAccessible::updateAccessibility(&stateEvent);
    // The new current button is announced (a click on a page moves no focus into the navigation).
    if (on) {
        QAccessibleEvent selection(this, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    }
}

QColor TNavPanel::focusColor() const {
    if (auto* label = findChild<TNavLabel*>()) return label->palette().color(QPalette::WindowText);
    return QColor(Qt::black); // a flag: its shape has the light colours of the navigation
}

TNavPanel* TNavPanel::neighbour(int step) const {
    QWidget* top = window();
    std::vector<TNavPanel*> row;
    for (TNavPanel* p : top->findChildren<TNavPanel*>())
        if (p->fRow == fRow && p->fOnActivate && p->isVisible() && p->isEnabled()) row.push_back(p);
    const auto at = [top](const TNavPanel* p) { return p->mapTo(top, QPoint(0, 0)); };
    std::stable_sort(row.begin(), row.end(), [&](const TNavPanel* a, const TNavPanel* b) {
        const QPoint pa = at(a), pb = at(b);
        return fArrows == Qt::Vertical ? (pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x())
                                       : (pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y());
    });
    const auto it = std::find(row.begin(), row.end(), this);
    if (it == row.end()) return nullptr;
    const auto i = (it - row.begin()) + step;
    return i >= 0 && i < static_cast<std::ptrdiff_t>(row.size()) ? row[static_cast<size_t>(i)] : nullptr;
}

void TNavPanel::keyPressEvent(QKeyEvent* event) {
    if (!fOnActivate || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QFrame::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const bool back = fArrows == Qt::Vertical ? key == Qt::Key_Up : key == Qt::Key_Left;
    const bool forth = fArrows == Qt::Vertical ? key == Qt::Key_Down : key == Qt::Key_Right;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        fOnActivate();
    } else if (back || forth) {
        if (TNavPanel* next = neighbour(back ? -1 : 1)) next->setFocus(Qt::TabFocusReason);
    } else if (fOnExpand && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        fOnExpand(key == Qt::Key_Right);
    } else if (key == Qt::Key_Home || key == Qt::Key_End) {
        TNavPanel* p = this;
        for (TNavPanel* n = p->neighbour(key == Qt::Key_Home ? -1 : 1); n;
             n = n->neighbour(key == Qt::Key_Home ? -1 : 1))
            p = n;
        p->setFocus(Qt::TabFocusReason);
    } else {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TNavPanel::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // A row reached with the arrows is scrolled into the column's view (up or down only).
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            if (!area->widget() || !area->widget()->isAncestorOf(this)) break;
            const int top = mapTo(area->widget(), QPoint(0, 0)).y();
            QScrollBar* bar = area->verticalScrollBar();
            const int view = area->viewport()->height();
            if (top < bar->value())
                bar->setValue(top);
            else if (top + height() > bar->value() + view)
                bar->setValue(top + height() - view);
            break;
        }
    update();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->update();
}

void TNavPanel::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->update();
}

void TNavPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hasFocus() || findChild<TNavShape*>()) return; // a shape draws the frame over itself
    QPainter p(this);
    p.setPen(QPen(focusColor(), 2, Qt::DotLine));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void TNavPanel::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    if (fOnMouseEnter) fOnMouseEnter(this);
}

void TNavPanel::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    if (fOnMouseLeave) fOnMouseLeave(this);
}

TNavShape::TNavShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TNavShape::setColors(const QColor& brush, const QColor& pen, Qt::PenStyle penStyle) {
    if (brush == fBrush && pen == fPen && penStyle == fPenStyle) return;
    fBrush = brush;
    fPen = pen;
    fPenStyle = penStyle;
    update();
}

void TNavShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int radius = property("cornerRadius").toInt();
    QRectF r = QRectF(rect());
    if (fPenStyle != Qt::NoPen) {
        p.setPen(QPen(fPen, 1.0, fPenStyle));
        r.adjust(0.5, 0.5, -0.5, -0.5); // the outline inside the frame
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(fBrush);
    if (radius > 0)
        p.drawRoundedRect(r, radius, radius);
    else
        p.drawRect(r);
    // The focus frame of the button the shape belongs to, inside the visible part of the shape.
    auto* panel = qobject_cast<TNavPanel*>(parentWidget());
    if (panel && panel->hasFocus()) {
        QRectF visible = QRectF(rect()).intersected(QRectF(mapFromParent(QPoint(0, 0)), panel->size()));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(panel->focusColor(), 2, Qt::DotLine));
        p.drawRoundedRect(visible.adjusted(3, 3, -3, -3), radius, radius);
    }
}

void TNavShape::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(this);
}

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {}

TNavLabel::TNavLabel(QWidget* parent) : TElidedLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void TNavLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(this);
}

QString TElidedLabel::shownText() const {
    const int room = contentsRect().width() - std::max(0, indent());
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
}

QSize TElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    const QString shown = shownText();
    // The whole text as tooltip only where it is cut.
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip) setToolTip(tip);
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect().adjusted(std::max(0, indent()), 0, 0, 0), static_cast<int>(alignment()), shown);
}

TNavImage::TNavImage(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAlignment(Qt::AlignCenter);
}

void TNavImage::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    if (fOnMouseEnter) fOnMouseEnter(this);
}

void TNavImage::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (fOnMouseLeave) fOnMouseLeave(this);
}

void TNavImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(this);
}

QColor TNavPanelStylingSet::brush(TNavState state) const {
    switch (state) {
    case TNavState::Hover:
        return fColorShapeBrush_Hover;
    case TNavState::Active:
        return fColorShapeBrush_Active;
    case TNavState::Disabled:
        return fColorShapeBrush_Disabled;
    case TNavState::Normal:
        break;
    }
    return fColorShapeBrush;
}

QColor TNavPanelStylingSet::pen(TNavState state) const {
    switch (state) {
    case TNavState::Hover:
        return fColorShapePen_Hover;
    case TNavState::Active:
        return fColorShapePen_Active;
    case TNavState::Disabled:
        return fColorShapePen_Disabled;
    case TNavState::Normal:
        break;
    }
    return fColorShapePen;
}

QColor TNavPanelStylingSet::fontColor(TNavState state) const {
    switch (state) {
    case TNavState::Hover:
        return fFontColor_Hover;
    case TNavState::Active:
        return fFontColor_Active;
    case TNavState::Disabled:
        return fFontColor_Disabled;
    case TNavState::Normal:
        break;
    }
    return fFontColor;
}

QFont TNavPanelStylingSet::font(TNavState state) const {
    QFont f(fFontName);
    f.setStyleHint(QFont::SansSerif);
    if (fFontSize > 0) f.setPixelSize(fFontSize);
    bool bold = fFontBold;
    if (state == TNavState::Hover) bold = fFontBold_Hover;
    if (state == TNavState::Active) bold = fFontBold_Active;
    if (state == TNavState::Disabled) bold = fFontBold_Disabled;
    f.setBold(bold);
    return f;
}

const TNavPanelStylingSet& TNavStyler::getPageStyle(int index) const {
    FMX_ASSERT(index == 1 || index == 2, QStringLiteral("TNavStyler.getPageStyle: invalid index"));
    return fPageStyles[index == 2 ? 1 : 0];
}

const TNavPanelStylingSet& TNavStyler::getTitleStyle(int index) const {
    FMX_ASSERT(index == 1 || index == 2, QStringLiteral("TNavStyler.getTitleStyle: invalid index"));
    return fTitleStyles[index == 2 ? 1 : 0];
}

TNavPanelStylingSet& TNavStyler::pageStyle(int index) {
    return const_cast<TNavPanelStylingSet&>(std::as_const(*this).getPageStyle(index));
}

TNavPanelStylingSet& TNavStyler::titleStyle(int index) {
    return const_cast<TNavPanelStylingSet&>(std::as_const(*this).getTitleStyle(index));
}

namespace {

TNavPanelStylingSet sampleSet(const QString& font, int fontSize, int height, const QColor& background,
                              const QColor& normal, const QColor& normalFont) {
    const QColor yellow(0xFC, 0xC8, 0x00);
    TNavPanelStylingSet s;
    s.fColorBk = background;
    s.fColorShapeBrush = normal;
    s.fColorShapeBrush_Hover = yellow;
    s.fColorShapeBrush_Active = yellow;
    s.fColorShapeBrush_Disabled = QColor(Qt::lightGray); // silver
    s.fColorShapePen = s.fColorShapePen_Hover = s.fColorShapePen_Active = s.fColorShapePen_Disabled = normal;
    s.fFontName = font;
    s.fFontSize = fontSize;
    s.fFontColor = normalFont;
    // Dark text on every state's brush: white on the yellow or grey on silver is unreadable (a
    // contrast of 1.6 and 2.2 to 1); the active state is told apart by its bold text.
    s.fFontColor_Hover = Qt::black;
    s.fFontColor_Active = Qt::black;
    s.fFontColor_Disabled = QColor(0x45, 0x45, 0x45);
    s.fFontBold_Active = true;
    s.fHeight = height;
    s.fCornerRadius = 6;
    s.fShapePenStyle = Qt::NoPen;
    return s;
}

} // namespace

TNavStyler TNavStyler::sampleStyles(int mainBarHeight) {
    const QColor grey(0xD7, 0xD7, 0xD7);
    const QColor light(0xE9, 0xE9, 0xE9);
    TNavStyler s;
    s.fMainStyle = sampleSet(QStringLiteral("Verdana"), 16, mainBarHeight, grey, grey, QColor(Qt::black));
    s.fMainStyle.fShapePenStyle = Qt::SolidLine;
    s.fMainStyle.fColorShapePen = s.fMainStyle.fColorShapePen_Hover = s.fMainStyle.fColorShapePen_Active =
        s.fMainStyle.fColorShapePen_Disabled = QColor(0xFF, 0xFF, 0xC6);
    s.fTitleStyles[0] = sampleSet(QStringLiteral("Arial"), 16, 34, light, grey, Qt::black);
    s.fPageStyles[0] = sampleSet(QStringLiteral("Arial"), 13, 28, light, light, Qt::black);
    s.fTitleStyles[1] = sampleSet(QStringLiteral("Arial"), 13, 28, light, light, Qt::black);
    s.fPageStyles[1] = sampleSet(QStringLiteral("Arial"), 12, 28, light, light, Qt::black);
    return s;
}

TNavState navState(bool hover, bool active, bool enabled) {
    if (!enabled) return TNavState::Disabled;
    if (hover) return TNavState::Hover;
    return active ? TNavState::Active : TNavState::Normal;
}

void TNavStyler::styleButton(QWidget* panel, TNavShape* shape, QLabel* label,
                             const TNavPanelStylingSet& style, TNavState state) {
    if (panel) panel->setCursor(state == TNavState::Hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (shape) {
        shape->setProperty("cornerRadius", style.fCornerRadius);
        shape->setColors(style.brush(state), style.pen(state), style.fShapePenStyle);
    }
    // Screen readers read the whole text of a button, also where the label cuts it.
    if (panel && label && panel->accessibleName() != label->text()) panel->setAccessibleName(label->text());
    if (label) {
        label->setFont(style.font(state));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, style.fontColor(state));
        label->setPalette(pal);
    }
}

} // namespace fmx
