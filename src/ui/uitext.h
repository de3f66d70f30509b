// Fixed texts of widgets, declared once. declareText(widget, English text) shows the text in the
// current language at once, remembers it for the translators' base catalogue and shows it again in
// the new language after every language switch (QEvent::LanguageChange, and retranslateTexts for
// switches that need it at once). A page needs no objectName, no findChild and no list of its texts
// for that: the declaration is the one place of the text.
//
//     declareText(button, "Add");                               // button, label, group box, check box
//     declareText(edit, "Search", TTextRole::ToolTip);
//     declareTabText(tabs, 0, "Costs");
//     declareHeaderText(table, Qt::Horizontal, 2, "Value");
//
// The English text is also the key (its "U_" hash, see data/Translate/README.md). Declaring again
// for the same widget and role replaces the text. A text the user typed or data shown (names,
// numbers) is set directly, never declared. Application thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QObject;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace fmx {

enum class TTextRole {
    Text,        // a label's, button's or action's text, a group box's title
    ToolTip,     // the tooltip
    WindowTitle, // a window's or dialog's title
    Placeholder, // the grey hint of an empty line edit
};

void declareText(QObject* target, const QString& english, TTextRole role = TTextRole::Text);
inline void declareText(QObject* target, const char* english, TTextRole role = TTextRole::Text) {
    declareText(target, QString::fromUtf8(english), role);
}
// The text of tab index of tabs.
void declareTabText(QTabWidget* tabs, int index, const QString& english);
inline void declareTabText(QTabWidget* tabs, int index, const char* english) {
    declareTabText(tabs, index, QString::fromUtf8(english));
}
// The header text of a table's column (Qt::Horizontal) or row (Qt::Vertical) section.
void declareHeaderText(QTableWidget* table, Qt::Orientation orientation, int section, const QString& english);
inline void declareHeaderText(QTableWidget* table, Qt::Orientation orientation, int section,
                              const char* english) {
    declareHeaderText(table, orientation, section, QString::fromUtf8(english));
}

// The English text declared for target's role; empty when none is.
QString declaredText(const QObject* target, TTextRole role = TTextRole::Text);
// Every English text declared on target and the objects below it.
QStringList declaredTextsBelow(const QObject* root);
// Shows every declared text below root (every one when root is nullptr) in the current language now.
void retranslateTexts(const QObject* root = nullptr);

} // namespace fmx
