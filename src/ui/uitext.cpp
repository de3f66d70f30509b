#include "uitext.h"

#include "translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

namespace fmx {
namespace {

// One declared text: a child of the object that shows it, so it lives as long as that object and
// receives the LanguageChange event a widget passes on to its children.
class TTextBinding : public QObject {
public:
    TTextBinding(QObject* target, int slot, QString english, std::function<void(const QString&)> apply);
    ~TTextBinding() override;

    int slot() const { return fSlot; }
    const QString& english() const { return fEnglish; }
    void setEnglish(QString english, std::function<void(const QString&)> apply) {
        fEnglish = std::move(english);
        fApply = std::move(apply);
        show();
    }
    void show() const { fApply(tl(fEnglish)); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LanguageChange) show();
        return QObject::event(e);
    }

private:
    int fSlot; // the role, or a tab or header section (see slotOf...)
    QString fEnglish;
    std::function<void(const QString&)> fApply;
};

QSet<TTextBinding*>& bindings() {
    static QSet<TTextBinding*> set;
    return set;
}

TTextBinding::TTextBinding(QObject* target, int slot, QString english,
                           std::function<void(const QString&)> apply)
    : QObject(target), fSlot(slot), fEnglish(std::move(english)), fApply(std::move(apply)) {
    bindings().insert(this);
}

TTextBinding::~TTextBinding() {
    bindings().remove(this);
}

// Slots: the four roles, then tabs, then horizontal and vertical header sections.
constexpr int kTabSlot = 100;
constexpr int kHorizontalHeaderSlot = 100000;
constexpr int kVerticalHeaderSlot = 200000;

TTextBinding* findBinding(const QObject* target, int slot) {
    for (QObject* c : target->children())
        if (auto* b = dynamic_cast<TTextBinding*>(c); b && b->slot() == slot) return b;
    return nullptr;
}

void bind(QObject* target, int slot, const QString& english, std::function<void(const QString&)> apply) {
    if (!target) return;
    registerFreeTexts({english});
    if (TTextBinding* b = findBinding(target, slot)) {
        b->setEnglish(english, std::move(apply));
        return;
    }
    (new TTextBinding(target, slot, english, std::move(apply)))->show();
}

std::function<void(const QString&)> applierFor(QObject* target, TTextRole role) {
    QPointer<QObject> t(target);
    switch (role) {
    case TTextRole::ToolTip:
        if (auto* a = qobject_cast<QAction*>(target)) return [a](const QString& s) { a->setToolTip(s); };
        return [t](const QString& s) {
            if (auto* w = qobject_cast<QWidget*>(t)) w->setToolTip(s);
        };
    case TTextRole::WindowTitle:
        return [t](const QString& s) {
            if (auto* w = qobject_cast<QWidget*>(t)) w->setWindowTitle(s);
        };
    case TTextRole::Placeholder:
        return [t](const QString& s) {
            if (auto* e = qobject_cast<QLineEdit*>(t)) e->setPlaceholderText(s);
        };
    case TTextRole::Text:
        break;
    }
    return [t](const QString& s) {
        if (auto* l = qobject_cast<QLabel*>(t))
            l->setText(s);
        else if (auto* b = qobject_cast<QAbstractButton*>(t))
            b->setText(s);
        else if (auto* g = qobject_cast<QGroupBox*>(t))
            g->setTitle(s);
        else if (auto* a = qobject_cast<QAction*>(t))
            a->setText(s);
        else if (auto* e = qobject_cast<QLineEdit*>(t))
            e->setText(s);
    };
}

} // namespace

void declareText(QObject* target, const QString& english, TTextRole role) {
    bind(target, static_cast<int>(role), english, applierFor(target, role));
}

void declareTabText(QTabWidget* tabs, int index, const QString& english) {
    QPointer<QTabWidget> t(tabs);
    bind(tabs, kTabSlot + index, english, [t, index](const QString& s) {
        if (t) t->setTabText(index, s);
    });
}

void declareHeaderText(QTableWidget* table, Qt::Orientation orientation, int section,
                       const QString& english) {
    QPointer<QTableWidget> t(table);
    const bool horizontal = orientation == Qt::Horizontal;
    bind(table, (horizontal ? kHorizontalHeaderSlot : kVerticalHeaderSlot) + section, english,
         [t, horizontal, section](const QString& s) {
             if (!t) return;
             QTableWidgetItem* item =
                 horizontal ? t->horizontalHeaderItem(section) : t->verticalHeaderItem(section);
             if (!item) {
                 item = new QTableWidgetItem;
                 if (horizontal)
                     t->setHorizontalHeaderItem(section, item);
                 else
                     t->setVerticalHeaderItem(section, item);
             }
             item->setText(s);
         });
}

QString declaredText(const QObject* target, TTextRole role) {
    const TTextBinding* b = target ? findBinding(target, static_cast<int>(role)) : nullptr;
    return b ? b->english() : QString();
}

QStringList declaredTextsBelow(const QObject* root) {
    QStringList texts;
    if (!root) return texts;
    for (const QObject* o : root->findChildren<QObject*>())
        if (const auto* b = dynamic_cast<const TTextBinding*>(o)) texts << b->english();
    return texts;
}

void retranslateTexts(const QObject* root) {
    // A copy: showing a text may not declare another, but it costs nothing to be safe.
    const QList<TTextBinding*> all = bindings().values();
    for (TTextBinding* b : all) {
        if (!bindings().contains(b)) continue;
        bool below = !root;
        for (const QObject* o = b->parent(); o && !below; o = o->parent())
            below = o == root;
        if (below) b->show();
    }
}

} // namespace fmx
