// Declared pages: a page says which groups it shows and which values each group binds (XML names
// relative to the page's data objects); the builder turns that into widgets. Captions, units,
// limits and hints come from the value definitions, so a page never repeats them.
//
// Widget names, so that page code and tests find them with findChild:
//   group box        the group's name (e.g. "gbApplyHeat")
//   panel            the panel's name (e.g. "pnApplySep"), a frame inside its group
//   edit             "ed" + XML name, check box "cb" + XML name, combo box "cmb" + XML name
//   caption label    "lb" + XML name, unit label "lbUnit" + XML name
// A value table (rows x columns of values) names its edits the same way, its row captions
// "lb" + row part, its unit labels "lbUnit" + row part and its column titles "lbCol" + column part.
#pragma once

#include "project_schema.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

class QBoxLayout;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace fmx {

class TDataObj;
class TDataObjLink;
class TDataValueDef;
class TProject;

// How a value is shown. Auto: a yes/no value as a check box, another enumeration or a reference as
// a combo box, anything else as an edit; every value of an output object as a read-only edit.
enum class TFieldKind { Auto, Edit, Check, Combo, Output, Hidden };

struct TFieldDecl {
    QString xml;
    int obj = 0; // index into TPageSpec::objects
    TFieldKind kind = TFieldKind::Auto;
    QString panel = {};   // the named panel of the group the field belongs to (none: the group itself)
    QString caption = {}; // English, translated; empty: the value's own caption
};

struct TFieldGroupDecl {
    QString name;
    QString title; // English; translated; empty: no title
    std::vector<TFieldDecl> fields;
    int column = 0;      // the page column the group stands in
    QString parent = {}; // a group nested into another group, below that group's fields
};

// A table of values: one row per row part, one column per column part; the value of a cell is
// xmlName(row, column) (row + column when not given). The row caption is the caption of the first
// column's value. The cells are controls as fields are (read-only edits for an output object).
struct TTableDecl {
    QString name;
    QString title;
    int obj = 0;
    std::vector<QString> rows;
    std::vector<std::pair<QString, QString>> columns; // (name part, English title)
    std::function<QString(const QString& row, const QString& col)> xmlName = {};
    bool unitColumn = true;
    int column = 0;
    int captionWidth = 0; // the width the row captions take where the page has it (tables that line up)
};

// A data object of a page: the project's sub-object with this object definition (found when the
// page is bound), and the schema groups in which its values are declared. Output objects show
// read-only edits.
struct TObjDecl {
    int32_t defID;
    std::vector<TSchemaGroup> groups;
    bool output = false;
    int32_t parentDefID = 0; // the object lies below this sub-object of the project (0: none)
};

struct TPageSpec {
    std::vector<TObjDecl> objects;
    std::vector<TFieldGroupDecl> groups;
    std::vector<TTableDecl> tables;
    int columns = 1;
};

// Page declarations are written as tables of ASCII names (widgets, panels, XML names: declName) and
// English titles (tlLater, so that the catalogue finds them; translated when the page shows them).
inline QString declName(const char* text) {
    return QLatin1String(text);
}
// The named fields of object obj (an index into TPageSpec::objects), in the given named panel.
std::vector<TFieldDecl> declFields(std::initializer_list<const char*> names, int obj = 0,
                                   const QString& panel = {});
std::vector<TFieldDecl> operator+(std::vector<TFieldDecl> a, const std::vector<TFieldDecl>& b);

// The widgets of one declared page and the links that bind them. The content goes into a scroll
// area that fills the given panel, so nothing is lost when the window is small.
class TBuiltPage : public QObject {
    Q_OBJECT
public:
    TBuiltPage(QWidget* contentPanel, TPageSpec pageDecl);
    ~TBuiltPage() override;

    // The page's body (inside the scroll area) and the layout of one of its columns, where a page
    // adds its own widgets (grids, buttons, charts).
    QWidget* body() const { return fBody; }
    QVBoxLayout* columnLayout(int column) const;
    QScrollArea* scrollArea() const { return fScroll; }
    // The unit labels of money values in euro or in zloty ("EUR/ton" -> "€/ton" or "PLN/ton").
    void applyCurrency(bool pln);
    // Lets a column take the page's free width (a wide grid).
    void expandColumn(int column);
    // A place spanning the page above its columns (the page's own grids); the columns below still
    // go one below the other where they do not fit side by side.
    QVBoxLayout* aboveColumns();

    QGroupBox* group(const QString& name) const;
    QWidget* panel(const QString& name) const;
    // Shows or hides a panel together with its row (no gap is left where it was).
    void setPanelVisible(const QString& name, bool visible);
    // Shows or hides a field together with its caption and unit (no gap is left where it was).
    void setFieldVisible(const QString& xml, bool visible);
    // The control showing xml (the first one when several objects have it).
    QWidget* control(const QString& xml) const;
    QLineEdit* edit(const QString& xml) const;
    QLabel* caption(const QString& xml) const;
    QLabel* unit(const QString& xml) const;
    TDataObjLink* link(int obj) const { return fLinks.at(static_cast<size_t>(obj)); }
    const std::vector<TDataObjLink*>& links() const { return fLinks; }
    const TPageSpec& pageDecl() const { return fSpec; }

    // Binds every data object to its sub-object of project (none without a project).
    void bind(TProject* project);
    // Captions, units, group and column titles again in the current language.
    void retranslate();
    // Gives the captions of each page column one width again (after a page changed a caption).
    void alignCaptions();

    // The definition a field of object obj shows; nullptr when the object's groups lack it.
    TDataValueDef* findDef(int obj, const QString& xml) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Columns side by side where they fit the page's width, else one below the other, so that a
    // narrow window or a larger font never scrolls the page sideways.
    void arrangeColumns();
    QWidget* makeControl(const TFieldDecl& f, TDataValueDef* def, QWidget* parent);
    void addField(const TFieldDecl& f, QGroupBox* box, QFormLayout* form);
    void buildTable(const TTableDecl& t);

    TPageSpec fSpec;
    QScrollArea* fScroll = nullptr;
    QWidget* fBody = nullptr;
    std::vector<QVBoxLayout*> fColumns;
    QBoxLayout* fRow = nullptr;    // holds the columns side by side (or one below the other)
    QVBoxLayout* fAbove = nullptr; // above the row, when a page asked for it
    std::vector<TDataObjLink*> fLinks;
    std::map<QString, QGroupBox*> fGroups;
    std::map<QString, QWidget*> fPanels;
    // Caption labels with the definition they show, and unit labels.
    struct TCaption {
        QLabel* label;
        TDataValueDef* def;
        QString text; // the declaration's own caption (English), else the value's
    };
    std::vector<TCaption> fCaptions;
    std::vector<std::pair<QLabel*, TDataValueDef*>> fUnits;
    std::map<QLabel*, int> fCaptionColumn; // field captions (and unit labels) by page column
    // The controls of a table's cells with the row caption and the column title that name them.
    struct TCellName {
        QWidget* control;
        QLabel* row;
        QLabel* column;
        QLabel* unit;
        TDataValueDef* def;
    };
    std::vector<TCellName> fCellNames;
    // The accessible name and description of every control, from its caption, unit and note.
    void describeControls();
    void fitUnits();
};

// True when the project's country is Poland (money in zloty).
bool projectUsesPLN(TProject* project);
// "€" or "PLN" put into a unit text that names EUR or €: "EUR/ton" -> "PLN/ton", "(€)" -> "(PLN)".
QString currencyUnit(const QString& unit, bool pln);
// The same for every cell of a grid's row, or column, of units.
void applyCurrencyToGridRow(class TExtStringGrid* grid, int row, bool pln);
void applyCurrencyToGridColumn(class TExtStringGrid* grid, int col, bool pln);

} // namespace fmx
