#include "accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <set>

namespace fmx {

namespace {

constexpr const char* kDerivedName = "fmxDerivedAccessibleName";

bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !w->isWindow();
}

// Widgets whose children belong to them (an editor's line edit, a view's viewport): the walk does
// not enter them.
bool isCompound(const QWidget* w) {
    if (qobject_cast<const QScrollArea*>(w)) return false;
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w);
}

class TReadingWalk {
public:
    std::vector<QWidget*> fOrder;

    void widget(QWidget* w) {
        if (!w || w->isWindow() || fSeen.contains(w)) return;
        fSeen.insert(w);
        if (takesTab(w)) fOrder.push_back(w);
        if (!isCompound(w)) contents(w);
    }

    void contents(QWidget* w) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            widget(area->widget());
            return;
        }
        if (w->layout()) layout(w->layout());
        // Children placed by hand, or outside the layout: after the laid-out ones, by creation.
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o)) widget(c);
    }

    void item(QLayoutItem* it) {
        if (!it) return;
        if (QWidget* w = it->widget())
            widget(w);
        else if (QLayout* l = it->layout())
            layout(l);
    }

    void layout(QLayout* l) {
        if (auto* form = qobject_cast<QFormLayout*>(l)) {
            for (int r = 0; r < form->rowCount(); ++r)
                for (auto role : {QFormLayout::SpanningRole, QFormLayout::LabelRole, QFormLayout::FieldRole})
                    item(form->itemAt(r, role));
        } else if (auto* grid = qobject_cast<QGridLayout*>(l)) {
            struct Cell {
                int row, col;
                QLayoutItem* it;
            };
            std::vector<Cell> cells;
            for (int i = 0; i < grid->count(); ++i) {
                int row = 0, col = 0, rs = 0, cs = 0;
                grid->getItemPosition(i, &row, &col, &rs, &cs);
                cells.push_back({row, col, grid->itemAt(i)});
            }
            std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
                return a.row != b.row ? a.row < b.row : a.col < b.col;
            });
            for (const Cell& c : cells)
                item(c.it);
        } else if (auto* box = qobject_cast<QBoxLayout*>(l)) {
            const bool reversed =
                box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop;
            for (int i = 0; i < box->count(); ++i)
                item(box->itemAt(reversed ? box->count() - 1 - i : i));
        } else {
            for (int i = 0; i < l->count(); ++i)
                item(l->itemAt(i));
        }
    }

private:
    QSet<QWidget*> fSeen;
};

QString withoutMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The label whose buddy is w, among the labels of w's window part (the page).
QLabel* captionOf(QWidget* w, const QList<QLabel*>& labels) {
    for (QLabel* l : labels)
        if (l->buddy() == w && !l->text().isEmpty()) return l;
    return nullptr;
}

QString groupTitleOf(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* box = qobject_cast<const QGroupBox*>(p))
            if (!box->title().isEmpty()) return withoutMnemonic(box->title());
    return {};
}

// The mnemonic letter of a text ("&Save" -> 'S'), or a null character.
QChar mnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// A letter a user can type with Alt on any keyboard of the program's languages.
bool isMnemonicLetter(QChar c) {
    const QChar u = c.toUpper();
    return u >= QLatin1Char('A') && u <= QLatin1Char('Z');
}

double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

void setAccessibleTexts(QWidget* control, const QString& name, const QString& description) {
    if (!control) return;
    const QString n = withoutMnemonic(name).simplified();
    if (control->accessibleName() != n) control->setAccessibleName(n);
    const QString d = description.simplified() == n ? QString() : description.simplified();
    if (control->accessibleDescription() != d) control->setAccessibleDescription(d);
}

QString valueDescription(const QString& unit, const QString& note, const QString& caption) {
    QStringList parts;
    const QString u = unit.trimmed();
    if (!u.isEmpty() && u != QLatin1String("-")) parts << u;
    const QString n = note.simplified();
    if (!n.isEmpty() && n != caption.simplified()) parts << n;
    return parts.join(QStringLiteral("; "));
}

void nameUnnamedControls(QWidget* root) {
    if (!root) return;
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        // A name given here before is found again (the page may show another language now); a name
        // the page gave stays.
        const QString derived = w->property(kDerivedName).toString();
        if (!w->accessibleName().isEmpty() && w->accessibleName() != derived) continue;
        const bool named =
            takesTab(w) || qobject_cast<QGraphicsView*>(w) || qobject_cast<QAbstractItemView*>(w);
        if (!named || qobject_cast<QLabel*>(w)) continue;
        QString name;
        if (QLabel* caption = captionOf(w, labels)) name = caption->text();
        if (name.isEmpty())
            if (auto* b = qobject_cast<QAbstractButton*>(w)) name = b->text();
        if (name.isEmpty()) name = groupTitleOf(w);
        if (name.isEmpty())
            if (auto* t = qobject_cast<QTableWidget*>(w); t && t->item(0, 0)) name = t->item(0, 0)->text();
        if (name.isEmpty()) name = w->toolTip();
        if (name.isEmpty())
            if (auto* e = qobject_cast<QLineEdit*>(w)) name = e->placeholderText();
        // Last, the name of the page (or part) it stands in.
        for (QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p == root ? nullptr : p->parentWidget())
            name = p->accessibleName();
        if (name.isEmpty()) continue;
        setAccessibleTexts(w, name, w->accessibleDescription());
        w->setProperty(kDerivedName, w->accessibleName());
    }
}

std::vector<QWidget*> readingOrder(QWidget* root) {
    TReadingWalk walk;
    if (root) walk.contents(root);
    return std::move(walk.fOrder);
}

void orderTabsByReading(QWidget* root) {
    const std::vector<QWidget*> order = readingOrder(root);
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void addButtonMnemonics(QWidget* root) {
    if (!root) return;
    // Letters already taken anywhere in the window (the navigation, the action bar, other buttons).
    std::set<QChar> used;
    QWidget* window = root->window();
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        const QChar m = mnemonicOf(b->text());
        if (!m.isNull()) used.insert(m);
    }
    for (QWidget* w : readingOrder(root)) {
        auto* b = qobject_cast<QPushButton*>(w);
        if (!b || b->text().isEmpty() || !mnemonicOf(b->text()).isNull()) continue;
        const QString text = b->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!isMnemonicLetter(c) || used.count(c.toUpper())) continue;
            b->setText(text.left(i) + QLatin1Char('&') + text.mid(i));
            used.insert(c.toUpper());
            break;
        }
    }
}

void prepareForKeyboardAndReaders(QWidget* root) {
    if (!root) return;
    // Tab moves on from a text box and from a table (the arrows move inside), so that no control
    // holds the keyboard user.
    for (auto* t : root->findChildren<QPlainTextEdit*>())
        t->setTabChangesFocus(true);
    for (auto* t : root->findChildren<QTextEdit*>())
        t->setTabChangesFocus(true);
    for (auto* v : root->findChildren<QAbstractItemView*>())
        v->setTabKeyNavigation(false);
    // A scroll area around a page is no stop of its own: it scrolls to the control Tab reaches.
    QList<QScrollArea*> areas = root->findChildren<QScrollArea*>();
    if (auto* self = qobject_cast<QScrollArea*>(root)) areas << self;
    for (QScrollArea* a : areas)
        if (a->widget()) a->setFocusPolicy(Qt::NoFocus);
    orderTabsByReading(root);
    addButtonMnemonics(root);
    nameUnnamedControls(root);
    useReadableSelection(root);
}

namespace {

QString describe(const QWidget* w, const QString& text) {
    return QStringLiteral("%1 \"%2\"")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             text.simplified());
}

void laidOutWidgets(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* it = layout->itemAt(i);
        if (QWidget* c = it->widget())
            out.push_back(c);
        else if (QLayout* sub = it->layout())
            laidOutWidgets(sub, out);
    }
}

// The room a button or check box leaves for its text: its width less what the style draws around
// (a push button's size hint has a least width, so its frame is measured around a wide text).
int textRoom(const QAbstractButton* b) {
    if (auto* push = qobject_cast<const QPushButton*>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        opt.text = push->text();
        opt.icon = push->icon();
        opt.iconSize = push->iconSize();
        constexpr int kWide = 1000;
        int frame =
            push->style()->sizeFromContents(QStyle::CT_PushButton, &opt, QSize(kWide, 20), push).width() -
            kWide;
        if (!push->icon().isNull()) frame += push->iconSize().width() + 4;
        return push->width() - frame;
    }
    const int textWidth = b->fontMetrics().horizontalAdvance(withoutMnemonic(b->text()));
    return b->width() - (b->sizeHint().width() - textWidth);
}

} // namespace

QStringList cutTexts(QWidget* root) {
    QStringList cut;
    if (!root) return cut;
    constexpr int kSlack = 1; // rounding of fractional font widths
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w != root && (!w->isVisibleTo(root) || w->isWindow() || w->width() <= 0)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || !l->toolTip().isEmpty() || l->inherits("fmx::TNavLabel")) continue;
            if (l->textFormat() == Qt::RichText ||
                (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
                continue;
            const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            const int indent = std::max(0, l->indent());
            if (l->wordWrap()) {
                const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, r.width() - indent, 100000),
                                                                 Qt::TextWordWrap, l->text());
                if (need.height() > r.height() + kSlack || need.width() > r.width() - indent + kSlack)
                    cut << describe(l, l->text());
            } else {
                int widest = 0;
                for (const QString& line : l->text().split(QLatin1Char('\n')))
                    widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
                if (widest > r.width() - indent + kSlack) cut << describe(l, l->text());
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty() || qobject_cast<QAbstractButton*>(b)->inherits("QToolButton")) continue;
            if (textRoom(b) < b->fontMetrics().horizontalAdvance(withoutMnemonic(b->text())) - kSlack)
                cut << describe(b, b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!g->title().isEmpty() &&
                g->fontMetrics().horizontalAdvance(withoutMnemonic(g->title())) + 16 > g->width() + kSlack)
                cut << describe(g, g->title());
        }
        // Laid-out controls side by side must not overlap.
        // (A navigation button lays its label over its shape on purpose.)
        if (QLayout* layout = w->layout(); layout && !w->inherits("fmx::TNavPanel")) {
            std::vector<QWidget*> items;
            laidOutWidgets(layout, items);
            std::erase_if(items, [root](QWidget* c) { return !c->isVisibleTo(root); });
            for (size_t i = 0; i < items.size(); ++i)
                for (size_t j = i + 1; j < items.size(); ++j)
                    if (items[i]->geometry().intersects(items[j]->geometry()))
                        cut << describe(items[i], QStringLiteral("overlaps ") + items[j]->objectName());
        }
    }
    return cut;
}

double relativeLuminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// preferred, made darker (on a light background) or lighter (on a dark one) in steps until it
// reaches minRatio against the background; its hue stays.
QColor withContrast(const QColor& preferred, const QColor& background, double minRatio) {
    QColor c = preferred.toRgb();
    const bool darken = relativeLuminance(background) > 0.18;
    for (int step = 0; step < 40 && contrastRatio(c, background) < minRatio; ++step) {
        QColor hsl = c.toHsl();
        const int l = hsl.lightness();
        hsl.setHsl(hsl.hslHue(), hsl.hslSaturation(), darken ? std::max(0, l - 8) : std::min(255, l + 8));
        c = hsl.toRgb();
    }
    if (contrastRatio(c, background) < minRatio) c = darken ? QColor(Qt::black) : QColor(Qt::white);
    return c;
}

class TReadableStyle : public QProxyStyle {
public:
    TReadableStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    // A field the user types in is framed in controlEdgeColor: told from a calculated figure (a
    // read-only field on the window's colour, without a frame) on every colour scheme.
    static void drawEditableFieldEdge(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
        const auto* edit = qobject_cast<const QLineEdit*>(widget);
        if (!edit || edit->isReadOnly() || !(option->state & State_Enabled)) return;
        if (option->state & State_HasFocus) return; // Fusion's focus colour marks it then
        painter->save();
        painter->setPen(QPen(controlEdgeColor(option->palette), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelLineEdit) {
            drawEditableFieldEdge(option, painter, widget);
            return;
        }
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) return;
        // A disabled control keeps its faint look; a focused one Fusion's focus colour.
        if (!(option->state & State_Enabled)) return;
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(controlEdgeColor(option->palette), 1));
        const QRect r = option->rect;
        if (element == PE_IndicatorCheckBox) {
            painter->translate(0.5, 0.5);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        } else { // Fusion's circle, a little wider: a thin round line is blended into its surround
            painter->setPen(QPen(controlEdgeColor(option->palette), 1.5));
            const qreal radius = (r.width() + (r.width() + 1) % 2) / 2.0 - 1;
            painter->drawEllipse(QPointF(r.center()) + QPointF(1, 1), radius, radius);
        }
        painter->restore();
    }
};

} // namespace

QColor readableTextColor(const QColor& preferred, const QColor& background) {
    return withContrast(preferred, background, kMinTextContrast);
}

QColor controlEdgeColor(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    return withContrast(window.darker(140), window, kMinControlContrast);
}

QStyle* newReadableStyle() {
    return new TReadableStyle;
}

QColor warningTextColor(const QPalette& palette) {
    return readableTextColor(QColor(0xB0, 0x00, 0x00), palette.color(QPalette::Window));
}

QPalette darkPalette() {
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2A, 0x2A, 0x2A);
    const QColor text(0xEE, 0xEE, 0xEE);
    const QColor disabledText(0x9A, 0x9A, 0x9A);
    QPalette p(text, window, QColor(0x55, 0x55, 0x55), QColor(0x20, 0x20, 0x20), QColor(0x40, 0x40, 0x40),
               text, QColor(Qt::white), base, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8A, 0xB8, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xC0, 0x9C, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

QPalette lightSurfacePalette() {
    const QColor window(0xEF, 0xEF, 0xEF);
    const QColor text(0x10, 0x10, 0x10);
    const QColor disabledText(0x6A, 0x6A, 0x6A); // 4.7:1 on the window's grey
    QPalette p(text, window, QColor(Qt::white), QColor(0xA0, 0xA0, 0xA0), QColor(0xC0, 0xC0, 0xC0), text,
               QColor(Qt::white), QColor(Qt::white), window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Link, QColor(0x1A, 0x4F, 0xB0));
    p.setColor(QPalette::LinkVisited, QColor(0x6A, 0x2C, 0x9A));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    const QColor highlight = readableHighlight(p);
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Highlight, highlight);
    return p;
}

QColor readableHighlight(const QPalette& palette) {
    // The selected text stays; the highlight behind it moves away from it in lightness.
    return readableTextColor(palette.color(QPalette::Active, QPalette::Highlight),
                             palette.color(QPalette::Active, QPalette::HighlightedText));
}

namespace {

// Gives one widget the readable selection colour of the palette it inherits, in the active and the
// inactive window. A palette of its own (a note's red text) keeps its other colours.
void giveReadableSelection(QWidget* w) {
    // From the palette the widget would have without its own highlight, so that a new desktop
    // palette is followed the next time the page is shown.
    const QPalette inherited = w->parentWidget() ? w->parentWidget()->palette() : QApplication::palette(w);
    const QColor highlight = readableHighlight(inherited);
    const QColor selected = inherited.color(QPalette::Active, QPalette::HighlightedText);
    QPalette p = w->palette();
    bool same = true;
    for (auto group : {QPalette::Active, QPalette::Inactive})
        same = same && p.color(group, QPalette::Highlight) == highlight &&
               p.color(group, QPalette::HighlightedText) == selected;
    if (same) return;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, selected);
    }
    w->setPalette(p);
}

// Widgets that show a selection: grids, lists, and every text field (a spin box's and an editable
// combo box's own line edit included).
bool showsSelection(const QWidget* w) {
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

} // namespace

void useReadableSelection(QWidget* root) {
    if (!root) return;
    // Parents first (findChildren lists them before their children), so that a field inside another
    // (a spin box's edit) computes from what its parent now has.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets)
        if (showsSelection(w)) giveReadableSelection(w);
}

} // namespace fmx
