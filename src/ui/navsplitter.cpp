#include "navsplitter.h"

#include "guard.h"

#include <QMouseEvent>
#include <QSplitterHandle>

#include <algorithm>

namespace fmx {

namespace {

// A double click on the handle gives the column its automatic width back.
class TNavSplitterHandle : public QSplitterHandle {
public:
    TNavSplitterHandle(TNavSplitter* splitter)
        : QSplitterHandle(Qt::Horizontal, splitter), fSplitter(splitter) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            fSplitter->setUserWidth(0);
            event->accept();
            return;
        }
        QSplitterHandle::mouseDoubleClickEvent(event);
    }

private:
    TNavSplitter* fSplitter;
};

} // namespace

TNavSplitter::TNavSplitter(QWidget* navigation, QWidget* pages, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("spNavigation"));
    setChildrenCollapsible(false);
    setHandleWidth(5);
    addWidget(navigation);
    addWidget(pages);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    navigation->setMinimumWidth(kMinUserWidth);
    navigation->setMaximumWidth(kMaxUserWidth);
    connect(this, &QSplitter::splitterMoved, this, guarded(kFailShowPage, [this] {
                if (fApplying) return;
                const int width = std::clamp(sizes().value(0), kMinUserWidth, kMaxUserWidth);
                if (width == fUserWidth) return;
                fUserWidth = width;
                emit userWidthChanged(fUserWidth);
            }));
    applyWidth();
}

void TNavSplitter::setAutomaticWidth(int width) {
    fAutomaticWidth = std::clamp(width, kMinUserWidth, kMaxUserWidth);
    if (fUserWidth == 0) applyWidth();
}

void TNavSplitter::setUserWidth(int width) {
    const int user = width > 0 ? std::clamp(width, kMinUserWidth, kMaxUserWidth) : 0;
    const bool changed = user != fUserWidth;
    fUserWidth = user;
    applyWidth();
    if (changed) emit userWidthChanged(fUserWidth);
}

int TNavSplitter::shownWidth() const {
    if (fUserWidth > 0) return fUserWidth;
    if (width() <= 0) return fAutomaticWidth;
    return std::min(fAutomaticWidth, std::max(kNarrowWidth, width() - kPagesRoom));
}

int TNavSplitter::navigationWidth() const {
    return width() > 0 && isVisible() ? sizes().value(0) : shownWidth();
}

QSplitterHandle* TNavSplitter::createHandle() {
    return new TNavSplitterHandle(this);
}

void TNavSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    // A window too narrow for the column's width squeezed it; a wider one gives it back.
    if (sizes().value(0) != shownWidth()) applyWidth();
}

void TNavSplitter::applyWidth() {
    if (count() < 2) return;
    const int nav = shownWidth();
    // Before the first layout the splitter has no width: the pages' share is only a placeholder.
    const int rest = std::max(1, width() - nav - handleWidth());
    fApplying = true;
    setSizes({nav, rest});
    fApplying = false;
}

} // namespace fmx
