// The extended grid: fill layouts, the grid link, the editing rules, copy and CSV export.
#include "accessibility.h"
#include "clipboard.h"
#include "gridfuncs.h"
#include "links_grid.h"
#include "scopedhook.h"
#include "ui_fixture.h"

#include "translate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace fmxtest {
namespace {

class GridTest : public UiTest {
protected:
    TExtStringGrid* grid = new TExtStringGrid(window.get());
    // A grid bound through a data link, filled from the items.
    TGridValueLink* linkAndFill() {
        link = dol.linkGrid(grid, QStringLiteral("Items"));
        dol.setDataObj(root.get());
        GridFillWithListAsTable(grid, root->items(), 0);
        return link;
    }
    int colOf(const QString& caption) {
        for (int c = 0; c < grid->colCount(); ++c)
            if (grid->cells(c, 0) == caption) return c;
        return -1;
    }
    TDataObjLink dol;
    TGridValueLink* link = nullptr;
};

TEST_F(GridTest, ListAsTableWithOrWithoutUnitRow) {
    for (const bool hideAmount : {false, true}) {
        SCOPED_TRACE(hideAmount);
        dmData->FindValueDefWithID(U.valAmount)->setHideFromUI(hideAmount);
        makeRoot({QStringLiteral("Cow"), QStringLiteral("Pig")});
        val(item(1), U.valCount)->setAsInteger(4);
        GridFillWithListAsTable(grid, root->items(), 0);
        // Only the amount has a unit: without it there is no unit row.
        const int dataStart = hideAmount ? 1 : 2;
        EXPECT_EQ(grid->fixedRows(), dataStart);
        EXPECT_EQ(grid->fixedCols(), 1);
        EXPECT_EQ(grid->rowCount(), 2 + dataStart);
        EXPECT_EQ(grid->colCount(), hideAmount ? 7 : 8);
        EXPECT_EQ(grid->cells(0, 0), QStringLiteral("Items"));
        EXPECT_EQ(grid->cells(1, 0), QStringLiteral("Name"));
        EXPECT_EQ(grid->cells(0, dataStart + 1), QStringLiteral("Item 2"));
        EXPECT_EQ(grid->GetObjectEx(0, dataStart + 1), item(1));
        EXPECT_EQ(grid->cells(1, dataStart + 1), QStringLiteral("Pig"));
        EXPECT_EQ(grid->cells(colOf(QStringLiteral("Count")), dataStart + 1), QStringLiteral("4"));
        EXPECT_EQ(grid->GetObjectEx(colOf(QStringLiteral("Count")), dataStart + 1), val(item(1), U.valCount));
        if (!hideAmount) {
            EXPECT_EQ(grid->cells(0, 1), gUnitString());
            EXPECT_EQ(grid->cells(colOf(QStringLiteral("Amount")), 1), QStringLiteral("kWe"));
        }
    }
}

TEST_F(GridTest, EmptyListLeavesAClearedTwoByTwoGrid) {
    makeRoot({QStringLiteral("Cow")});
    GridFillWithListAsTable(grid, root->items(), 0);
    root->items()->obj(0)->deleteObj(false);
    GridFillWithListAsTable(grid, root->items(), 0);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->colCount(), 2);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(grid->cells(c, r), QString());
            EXPECT_EQ(grid->GetObjectEx(c, r), nullptr);
        }
}

// A grid filled while it is narrow fits its columns at once; given the room it returns to the widths
// its texts need (the narrowed width never becomes a column's own, which left the property grids of the
// administration pages a narrow strip of wrapped captions).
TEST_F(GridTest, ColumnsFilledWhileNarrowTakeTheirWidthWhenThereIsRoom) {
    const QString caption = QStringLiteral("Share of organic nitrogen that mineralises");
    grid->setColCount(2);
    grid->setRowCount(2);
    grid->setFixedCols(1);
    grid->setFitColumnsToWidth(true);
    window->resize(1000, 400);
    grid->setGeometry(0, 0, 120, 300);
    window->show();
    grid->setCells(0, 1, caption);
    grid->setCells(1, 1, QStringLiteral("30"));
    grid->autoSizeColumns();
    EXPECT_LT(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(caption)) << "fitted while narrow";
    grid->setGeometry(0, 0, 900, 300);
    EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(caption));

    // Whatever the width, a wrapped caption's row is as high as the lines the cell draws (its text
    // room is the cell less the grid line and 3 pixels each side): no line is cut off.
    const QString rowCaption = QStringLiteral("Manure substrate 1");
    grid->setCells(0, 1, rowCaption);
    for (int w = 40; w <= 140; ++w) {
        grid->setColumnWidth(0, w);
        const QRect cell = grid->visualRect(grid->model()->index(1, 0));
        const QRect text = cell.adjusted(3, 0, -3, 0);
        const int need = grid->fontMetrics()
                             .boundingRect(QRect(0, 0, text.width(), 10000), Qt::TextWordWrap, rowCaption)
                             .height();
        EXPECT_GE(cell.height(), need) << "column width " << w;
    }
}

// Where a fitted grid is narrow, a caption breaks between its words and after a hyphen joining two,
// a text of words (a substrate's name) wraps as a caption does and its row grows to show every line,
// and a figure keeps its one line.
TEST_F(GridTest, FittedColumnsWrapWordsAndHyphensButKeepFigures) {
    grid->setColCount(3);
    grid->setRowCount(2);
    grid->setFixedCols(1);
    grid->setFitColumnsToWidth(true);
    window->resize(1000, 400);
    grid->setGeometry(0, 0, 900, 300);
    window->show();
    const QString caption = QStringLiteral("Wirtschaftsdünger-Substrat");
    const QString name = QStringLiteral("Cattle slurry (dairy cows) (Slurry)");
    const QString figure = QStringLiteral("1 234 567");
    grid->setCells(0, 1, caption);
    grid->setCells(1, 1, name);
    grid->setCells(2, 1, figure);
    grid->autoSizeColumns();
    const QFontMetrics fm = grid->fontMetrics();
    EXPECT_LT(grid->leastColumnWidth(0), fm.horizontalAdvance(caption));
    EXPECT_LT(grid->leastColumnWidth(1), fm.horizontalAdvance(name));
    EXPECT_GT(grid->leastColumnWidth(2), fm.horizontalAdvance(figure));

    grid->setGeometry(
        0, 0, grid->leastColumnWidth(0) + grid->leastColumnWidth(1) + grid->leastColumnWidth(2) + 40, 300);
    EXPECT_LE(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2), grid->viewport()->width());
    const QRect cell = grid->visualRect(grid->model()->index(1, 1)).adjusted(3, 0, -3, 0);
    EXPECT_LT(cell.width(), fm.horizontalAdvance(name));
    EXPECT_GE(cell.height(),
              fm.boundingRect(QRect(0, 0, cell.width(), 10000), Qt::TextWordWrap, name).height());
    EXPECT_GE(grid->columnWidth(2) - 6, fm.horizontalAdvance(figure));
}

TEST_F(GridTest, HorizontalLayoutAndObjectProperties) {
    makeRoot({QStringLiteral("Cow"), QStringLiteral("Pig")});
    GridFillWithListAsTableHorizontal(grid, root->items(), 0);
    EXPECT_EQ(grid->fixedCols(), 2);
    EXPECT_EQ(grid->cells(1, 0), gUnitString());
    EXPECT_EQ(grid->cells(3, 0), QStringLiteral("Item 2"));
    EXPECT_EQ(grid->cells(0, 1), QStringLiteral("Name"));
    EXPECT_EQ(grid->cells(3, 1), QStringLiteral("Pig"));
    EXPECT_EQ(grid->colCount(), 4);

    GridFillWithObjPropsEx(grid, item(0), true, true, {}, {U.valName});
    EXPECT_EQ(grid->colCount(), 3);
    EXPECT_EQ(grid->fixedCols(), 2);
    EXPECT_EQ(grid->cells(2, 0), gValString());
    EXPECT_EQ(grid->cells(0, 1), QStringLiteral("Amount"));
    EXPECT_EQ(grid->cells(1, 1), QStringLiteral("kWe"));
    EXPECT_EQ(grid->GetObjectEx(2, 1), val(item(0), U.valAmount));
    GridFillWithObjPropsEx(grid, item(0), false, true, {U.valCount}, {});
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->colCount(), 2);
    EXPECT_EQ(grid->cells(0, 1), QStringLiteral("Count"));
}

TEST_F(GridTest, LinkedCellsFollowTheirValues) {
    makeRoot({QStringLiteral("Cow"), QStringLiteral("Pig")});
    linkAndFill();
    std::vector<std::pair<bool, TAbstractDataValue*>> changes;
    QObject::connect(link, &TGridValueLink::dataValueChanged,
                     [&](bool removed, TAbstractDataValue* v) { changes.emplace_back(removed, v); });
    const int count = colOf(QStringLiteral("Count"));
    val(item(1), U.valCount)->setAsInteger(9);
    EXPECT_EQ(grid->cells(count, 3), QStringLiteral("9"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(false, val(item(1), U.valCount)));

    link->setShowZeroValues(false);
    link->updateCells();
    EXPECT_EQ(grid->cells(count, 2), QString()); // the cow's 0
    val(item(1), U.valCount)->setAsInteger(0);
    EXPECT_EQ(grid->cells(count, 3), QString());

    // Sorting moves the cell links with their rows.
    grid->sortByColumn(1, false); // Pig before Cow
    EXPECT_EQ(grid->cells(1, 2), QStringLiteral("Pig"));
    val(item(1), U.valCount)->setAsInteger(5);
    EXPECT_EQ(grid->cells(count, 2), QStringLiteral("5"));
    EXPECT_EQ(grid->cells(count, 3), QString()); // the cow still shows nothing for 0

    // A value that goes empties its cell.
    TAbstractDataValue* pigCount = val(item(1), U.valCount);
    changes.clear();
    item(1)->deleteObj(false);
    EXPECT_EQ(grid->cells(count, 2), QString());
    EXPECT_EQ(grid->GetObjectEx(count, 2), nullptr);
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(true, pigCount)), changes.end());
}

TEST_F(GridTest, InvalidEntryShowsTheStoredValueAgain) {
    makeRoot({QStringLiteral("Cow"), QStringLiteral("Pig")});
    showWindow();
    grid->show();
    linkAndFill();
    const int count = colOf(QStringLiteral("Count"));
    ASSERT_TRUE(grid->showInplaceEdit(count, 2));
    auto* editor = qobject_cast<QLineEdit*>(grid->inplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("12a"));
    // Refused with its message; the cell shows the value the calculation goes on using, never the
    // refused text.
    EXPECT_TRUE(grid->moveTo(count, 3));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], QStringLiteral("\"12a\" is not a valid number"));
    EXPECT_EQ(grid->cells(count, 2), QStringLiteral("0"));
    EXPECT_EQ(val(item(0), U.valCount)->getAsInteger(), 0);

    // A valid entry is written and shown in the value's format.
    ASSERT_TRUE(grid->showInplaceEdit(colOf(QStringLiteral("Amount")), 3));
    editor = qobject_cast<QLineEdit*>(grid->inplaceEditor());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1500"));
    EXPECT_TRUE(grid->moveTo(count, 3));
    EXPECT_DOUBLE_EQ(val(item(1), U.valAmount)->getAsFloat(), 1500.0);
    EXPECT_EQ(grid->cells(colOf(QStringLiteral("Amount")), 3), QStringLiteral("1,500.00"));
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(GridTest, KeyboardEditsWithEnterOrF2CancelsWithEscapeAndTabLeavesTheGrid) {
    makeRoot({QStringLiteral("Cow"), QStringLiteral("Pig")});
    showWindow();
    auto* after = new QLineEdit(window.get());
    after->setObjectName(QStringLiteral("edAfter"));
    after->show();
    grid->show();
    linkAndFill();
    const int count = colOf(QStringLiteral("Count"));
    ASSERT_TRUE(grid->moveTo(count, 2));
    grid->setFocus(Qt::TabFocusReason);
    const auto typeIntoEditor = [this](Qt::Key opener, const QString& text) {
        QTest::keyClick(grid, opener);
        auto* editor = qobject_cast<QLineEdit*>(grid->inplaceEditor());
        if (!editor) return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return true;
    };
    // Enter opens the editor; Escape leaves the value as it was.
    ASSERT_TRUE(typeIntoEditor(Qt::Key_Return, QStringLiteral("7")));
    QTest::keyClick(grid->inplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid->inplaceEditor(), nullptr);
    EXPECT_EQ(val(item(0), U.valCount)->getAsInteger(), 0);
    EXPECT_EQ(grid->cells(count, 2), QStringLiteral("0"));
    // F2 opens it too; Enter writes the value.
    ASSERT_TRUE(typeIntoEditor(Qt::Key_F2, QStringLiteral("8")));
    QTest::keyClick(grid->inplaceEditor(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over once the key is done
    EXPECT_EQ(grid->inplaceEditor(), nullptr);
    EXPECT_EQ(grid->cells(count, 2), QStringLiteral("8"));
    // The arrows move from cell to cell (leaving the cell writes its value); Tab goes on to the
    // next control of the window.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(val(item(0), U.valCount)->getAsInteger(), 8);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST_F(GridTest, EditRulesForCellsAndDropDowns) {
    makeRoot({QStringLiteral("Cow"), QStringLiteral("Pig"), QStringLiteral("Hen")});
    item(2)->archived = true;
    linkAndFill();
    const int kind = colOf(QStringLiteral("Kind"));
    const int partner = colOf(QStringLiteral("Partner"));
    EXPECT_FALSE(gridCanEditCell(grid, 0, 2)); // an object, not a value
    EXPECT_FALSE(grid->canEditCell(1, 0));     // a header
    EXPECT_TRUE(grid->canEditCell(kind, 2));
    val(item(0), U.valKind)->setReadOnlyUI(true);
    EXPECT_FALSE(grid->canEditCell(kind, 2));
    link->setGridReadOnly(true);
    EXPECT_FALSE(grid->canEditCell(1, 3));
    link->setGridReadOnly(false);

    // Enumeration: its texts; choosing one writes it.
    ASSERT_EQ(grid->editorTypeFor(kind, 3), edComboList);
    ASSERT_EQ(grid->comboItems().size(), 2u);
    grid->comboChanged(kind, 3, 1, QStringLiteral("Maize"));
    EXPECT_EQ(val(item(1), U.valKind)->getAsInteger(), 2);
    EXPECT_EQ(grid->cells(kind, 3), QStringLiteral("Maize"));

    // Reference: "[none]", the candidates without the archived hen.
    ASSERT_EQ(grid->editorTypeFor(partner, 2), edComboList);
    std::vector<QString> texts;
    for (const TGridComboItem& ci : grid->comboItems())
        texts.push_back(ci.fText);
    EXPECT_EQ(texts, (std::vector<QString>{gStrGeen(), QStringLiteral("Cow"), QStringLiteral("Pig")}));
    grid->comboChanged(partner, 2, 2, QStringLiteral("Pig"));
    EXPECT_EQ(val(item(0), U.valRef)->getAsReference(), item(1));
    grid->comboChanged(partner, 2, 0, gStrGeen());
    EXPECT_EQ(val(item(0), U.valRef)->getAsReference(), nullptr);
}

// A page's rules and the link's combine whether the page sets its rules before or after linking,
// and the link takes only its own rules when it goes.
TEST_F(GridTest, PageRulesAndLinkRulesCombineInEitherOrder) {
    for (const bool pageFirst : {true, false}) {
        SCOPED_TRACE(pageFirst);
        makeRoot({QStringLiteral("Cow"), QStringLiteral("Pig")});
        delete grid;
        grid = new TExtStringGrid(window.get());
        const int name = 1;
        int count = -1;
        int active = -1;
        const auto addPageRules = [&] {
            // The page locks the count, opens a header-free column the link refuses when read-only,
            // tints every cell and keeps the cursor out of the yes/no column.
            grid->onCanEditCell.add([&](int col, int, bool& can) {
                if (col == count) can = false;
                if (col == name) can = true;
            });
            grid->onGetCellColor.add([](int, int, bool, QBrush& background, QFont&, QColor&) {
                background = QBrush(QColor(Qt::yellow));
            });
            grid->onCellChanging.add([&](int, int, int newCol, int, bool& allow) {
                if (newCol == active) allow = false;
            });
        };
        if (pageFirst) addPageRules();
        linkAndFill();
        count = colOf(QStringLiteral("Count"));
        active = colOf(QStringLiteral("Active"));
        if (!pageFirst) addPageRules();
        link->setUseColorsForChanges(true);

        EXPECT_FALSE(grid->canEditCell(count, 2)); // the page's rule
        EXPECT_TRUE(grid->canEditCell(name, 2));
        val(item(0), U.valAmount)->setReadOnlyUI(true);
        EXPECT_FALSE(grid->canEditCell(colOf(QStringLiteral("Amount")), 2)); // the link's rule
        link->setGridReadOnly(true);
        EXPECT_FALSE(grid->canEditCell(name, 2)); // a read-only grid stays so whatever the page says
        link->setGridReadOnly(false);

        val(item(0), U.valName)->setAsString(QStringLiteral("Calf"));
        QBrush background(Qt::white);
        QFont font;
        QColor text(Qt::black);
        grid->onGetCellColor(name, 2, false, background, font, text);
        EXPECT_EQ(background.color(), QColor(Qt::yellow));  // the page's tint
        EXPECT_EQ(text.hslHue(), QColor(Qt::red).hslHue()); // the link's mark of a change
        EXPECT_FALSE(grid->moveTo(active, 3));              // the page refuses
        EXPECT_TRUE(grid->moveTo(count, 3));                // the link allows
        EXPECT_EQ(grid->currentRow(), 3);

        // Without the link the page's rules stay and the link's are gone.
        delete link;
        link = nullptr;
        EXPECT_EQ(grid->onCanEditCell.count(), 1);
        EXPECT_EQ(grid->onGetCellColor.count(), 1);
        EXPECT_EQ(grid->onCellChanging.count(), 1);
        EXPECT_TRUE(grid->onCellValidate.isEmpty());
        EXPECT_TRUE(grid->onExit.isEmpty());
        EXPECT_FALSE(grid->canEditCell(count, 2));
    }
}

// Rules are asked by their order, then as added; a refusal ends the asking; a removed rule is not
// asked again, even by an asking under way.
TEST(GridEventTest, RulesAreAskedInTheirOrder) {
    TGridEvent<std::vector<int>&, bool&> event;
    std::vector<int> asked;
    bool allow = true;
    event.add([](std::vector<int>& a, bool&) { a.push_back(2); });
    event.add([](std::vector<int>& a, bool&) { a.push_back(3); }, rtLast);
    event.add([](std::vector<int>& a, bool&) { a.push_back(1); }, rtFirst);
    const TGridRuleId refuser = event.add([](std::vector<int>& a, bool& ok) {
        a.push_back(22);
        ok = false;
    });
    event(asked, allow);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 22, 3}));
    asked.clear();
    allow = true;
    event.callWhile([&allow] { return allow; }, asked, allow);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 22}));

    event.remove(refuser);
    event.remove(refuser); // twice: nothing more
    event.remove(0);
    TGridRuleId second = 0;
    second = event.add([&](std::vector<int>& a, bool&) {
        a.push_back(4);
        event.remove(second + 1); // the rule added next, removed while the asking is under way
    });
    event.add([](std::vector<int>& a, bool&) { a.push_back(5); });
    asked.clear();
    event(asked, allow);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(event.count(), 4);
    EXPECT_EQ(event.add(nullptr), 0); // an empty rule is no rule
}

TEST_F(GridTest, ReferenceOutsideTheListIsAnExtraEntryThatKeepsIt) {
    makeRoot({QStringLiteral("Cow")});
    std::unique_ptr<TDataObj> other(
        dmData->FindDataObjDefWithID(U.defRoot)->CreateRootDataObj(false, true).release());
    TDataObj* goat = static_cast<TUiRoot*>(other.get())->items()->cAddObj(-1);
    goat->setName(QStringLiteral("Goat"));
    TAbstractDataValue* partner = val(item(0), U.valRef);
    partner->setAsReference(goat);
    linkAndFill();
    const int col = colOf(QStringLiteral("Partner"));
    ASSERT_EQ(grid->editorTypeFor(col, 2), edComboList);
    const auto& items = grid->comboItems();
    ASSERT_EQ(items.size(), 3u); // [none], Cow, Goat
    EXPECT_EQ(items.back().fText, QStringLiteral("Goat"));
    grid->comboChanged(col, 2, 2, QStringLiteral("Goat"));
    EXPECT_EQ(partner->getAsReference(), goat);
    partner->setAsReference(nullptr); // before the other root goes
}

TEST_F(GridTest, BooleansAsCheckBoxesAndChangeColours) {
    makeRoot({QStringLiteral("Cow")});
    grid->setUseCheckboxForBoolVals(true);
    linkAndFill();
    link->setUseColorsForChanges(true);
    const int active = colOf(QStringLiteral("Active"));
    EXPECT_TRUE(grid->hasCheckBox(active, 2));
    EXPECT_FALSE(grid->checkBoxState(active, 2));
    EXPECT_EQ(grid->cells(active, 2), QString());
    grid->item(2, active)->setCheckState(Qt::Checked); // what a click does
    EXPECT_EQ(val(item(0), U.valActive)->getAsInteger(), 1);
    val(item(0), U.valActive)->setAsBoolean(false);
    EXPECT_FALSE(grid->checkBoxState(active, 2));

    const auto colourOf = [&](int col) {
        QBrush background(Qt::white);
        QFont font;
        QColor text(Qt::black);
        grid->onGetCellColor(col, 2, false, background, font, text);
        return text;
    };
    const int count = colOf(QStringLiteral("Count"));
    EXPECT_EQ(colourOf(count), QColor(Qt::black));
    val(item(0), U.valCount)->setAsInteger(3);
    // Changed: red, dark enough to be read on white (pure red is 4.0 to 1).
    const QColor changed = colourOf(count);
    EXPECT_EQ(changed.hslHue(), QColor(Qt::red).hslHue());
    EXPECT_GE(contrastRatio(changed, Qt::white), kMinTextContrast);
}

TEST_F(GridTest, ClipboardValuesGetMovingDottedBorders) {
    makeRoot({QStringLiteral("Cow")});
    TDataClipBoard clipboard;
    const TScopedHook useClipboard(setUiDataClipBoard, &clipboard);
    linkAndFill();
    const int count = colOf(QStringLiteral("Count"));
    QPen pen;
    int borders = -1;
    grid->onGetCellBorder(count, 2, pen, borders);
    EXPECT_EQ(borders, 0);
    EXPECT_FALSE(link->clipboardTimerActive());
    clipboard.addItemToCopy(val(item(0), U.valCount), count, 2);
    EXPECT_TRUE(link->clipboardTimerActive());
    grid->onGetCellBorder(count, 2, pen, borders);
    EXPECT_EQ(borders, gbAll);
    EXPECT_EQ(pen.style(), link->currPenStyle());
    grid->onGetCellBorder(1, 2, pen, borders);
    EXPECT_EQ(borders, 0);
    clipboard.clear();
    grid->onGetCellBorder(count, 2, pen, borders);
    EXPECT_EQ(borders, 0);
    // The link leaves the clipboard before it goes.
    delete link;
    EXPECT_EQ(clipboard.gridLinkCount(), 0);
}

TEST_F(GridTest, CopyAndCSVExportWriteTheCellTexts) {
    makeRoot({QStringLiteral("Cow, the first"), QStringLiteral("Pig")});
    val(item(0), U.valAmount)->setAsFloat(1.5);
    GridFillWithObjPropsEx(grid, item(0), false, true, {U.valName, U.valAmount});
    grid->copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Property\tValue\nName\tCow, the first\nAmount\t1.50\n"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.csv"));
    struct Case {
        QLocale locale;
        QString expected;
    } cases[] = {
        {QLocale::c(), QStringLiteral("Property,Value\nName,\"Cow, the first\"\nAmount,1.50\n")},
        {QLocale(QLocale::Dutch, QLocale::Netherlands),
         QStringLiteral("Property;Value\nName;Cow, the first\nAmount;1,50\n")},
    };
    for (const Case& c : cases) {
        initFormatSettings(c.locale);
        GridFillWithObjPropsEx(grid, item(0), false, true, {U.valName, U.valAmount});
        ASSERT_TRUE(exportGridToCSV(grid, file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), c.expected);
    }
    EXPECT_TRUE(messages().empty());
    // A folder that does not exist: a message, no file.
    const QString bad = dir.filePath(QStringLiteral("missing/grid.csv"));
    EXPECT_FALSE(exportGridToCSV(grid, bad));
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_FALSE(QFile::exists(bad));
}

// A cell that wraps never parts a value from its unit nor a number: the grid shows "0,51 €/kWh" whole
// however narrow its column (the plain text would break after the slash or the decimal comma),
// reading the same; the cell keeps its text for copying. A slash between blanks stays a place to
// break.
TEST_F(GridTest, AWrappedCellKeepsAValueAndItsUnitTogether) {
    grid->setColCount(1);
    grid->setRowCount(1);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QFontMetrics fm(grid->font());
    const struct {
        QString text;
        bool joined; // the slash is within a word
    } cases[] = {
        {QStringLiteral("0,51\u00a0€/kWh"), true},
        {QStringLiteral("négative de 0 à 0,7\u00a0€/kWh"), true},
        {QStringLiteral("1\u00a0500\u00a0€/kW/an"), true},
        {QStringLiteral("stays positive from 0.000001 to 1,250.5\u00a0t/year"), true},
        {QStringLiteral("manure / co-substrate"), false},
    };
    for (const auto& c : cases) {
        grid->setCells(0, 0, c.text);
        const QString shown = delegate->displayText(grid->item(0, 0)->data(Qt::DisplayRole), grid->locale());
        EXPECT_EQ(QString(shown).remove(QChar(0x2060)), c.text);
        EXPECT_EQ(grid->cells(0, 0), c.text);
        EXPECT_EQ(fm.horizontalAdvance(shown), fm.horizontalAdvance(c.text));
        // Room for the last value up to its unit's slash only: the plain text breaks in it, the text
        // shown never does.
        const QString lastWord = c.text.section(QLatin1Char(' '), -1);
        const int room = fm.horizontalAdvance(lastWord.left(lastWord.lastIndexOf(QLatin1Char('/')) + 1)) + 1;
        const QRect plain = fm.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, lastWord);
        const QRect drawn =
            fm.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, shown.section(QLatin1Char(' '), -1));
        if (c.joined) {
            EXPECT_GT(plain.height(), fm.lineSpacing()) << "the plain text breaks after the slash";
            EXPECT_LT(drawn.height(), 2 * fm.lineSpacing()) << c.text.toStdString();
        } else {
            EXPECT_EQ(shown, c.text);
        }
    }
}

TEST_F(GridTest, BasicPopupMenuCopiesAndExports) {
    makeRoot({QStringLiteral("Cow")});
    GridFillWithObjPropsEx(grid, item(0), false, true, {U.valName});
    TGridBasicPopupMenu* menu = addPopupMenuToGrid(grid);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(addPopupMenuToGrid(grid), nullptr); // a grid keeps its menu
    EXPECT_THROW(TGridBasicPopupMenu{grid}, TAssertionFailure);
    auto* copy = menu->menu()->findChild<QAction*>(QStringLiteral("pmiCopyToClipboard"));
    auto* csv = menu->menu()->findChild<QAction*>(QStringLiteral("pmiExportCSV"));
    ASSERT_TRUE(copy && csv);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy to clipboard"));
    EXPECT_EQ(csv->text(), QStringLiteral("Export to CSV file"));
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), grid->asTabText());
    QTemporaryDir dir;
    setCSVFileNameAsker([&](QWidget*) { return dir.filePath(QStringLiteral("export")); });
    csv->trigger();
    setCSVFileNameAsker(nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("export.csv"))));
}

} // namespace
} // namespace fmxtest
