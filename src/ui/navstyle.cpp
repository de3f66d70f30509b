#include "navstyle.h"

#include "fmx_assert.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace fmx {

TNavPanel::TNavPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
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
}

void TNavShape::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(this);
}

TNavLabel::TNavLabel(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void TNavLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(this);
}

QString TNavLabel::shownText() const {
    const int room = contentsRect().width() - std::max(0, indent());
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
}

QSize TNavLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void TNavLabel::paintEvent(QPaintEvent*) {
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
    s.fFontColor_Hover = Qt::black;
    s.fFontColor_Active = Qt::white;
    s.fFontColor_Disabled = QColor(Qt::gray);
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
    if (label) {
        label->setFont(style.font(state));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, style.fontColor(state));
        label->setPalette(pal);
    }
}

} // namespace fmx
