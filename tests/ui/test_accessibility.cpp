// Keyboard order, accessible names, mnemonics, cut texts and the contrast of the program's colours.
#include "accessibility.h"
#include "navstyle.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace fmx;

namespace {

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QString names(const std::vector<QWidget*>& widgets) {
    QStringList n;
    for (QWidget* w : widgets)
        n << w->objectName();
    return n.join(QLatin1Char(' '));
}

// The names Tab reaches from the first of them until it comes back to it.
QString tabWalk(QWidget* first) {
    QStringList n;
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 50; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (!f || (i > 0 && f == first)) break;
        n << f->objectName();
        QTest::keyClick(f, Qt::Key_Tab);
    }
    return n.join(QLatin1Char(' '));
}

// A page of two columns whose controls are made in an order that is not the reading order: the
// second column first, the form's fields from the bottom up, the grid's cells column by column.
struct ScrambledPage {
    QWidget page;
    ScrambledPage() {
        page.resize(600, 400);
        auto* row = new QHBoxLayout(&page);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        row->addLayout(left);
        row->addLayout(right);

        auto* boxRight = new QGroupBox(QStringLiteral("Right"), &page);
        auto* rightCol = new QVBoxLayout(boxRight);
        rightCol->addWidget(edit(boxRight, "r1"));
        auto* button = new QPushButton(QStringLiteral("Go"), boxRight);
        button->setObjectName(QStringLiteral("btGo"));
        rightCol->addWidget(button);
        right->addWidget(boxRight);

        auto* form = new QGroupBox(QStringLiteral("Form"), &page);
        auto* formLayout = new QFormLayout(form);
        QLineEdit* f3 = edit(form, "f3");
        QLineEdit* f2 = edit(form, "f2");
        auto* combo = new QComboBox(form);
        combo->setObjectName(QStringLiteral("f1"));
        combo->setEditable(true); // its line edit is no stop of its own
        formLayout->addRow(QStringLiteral("One"), combo);
        formLayout->addRow(QStringLiteral("Two"), f2);
        formLayout->addRow(QStringLiteral("Three"), f3);
        left->addWidget(form);

        auto* table = new QGroupBox(QStringLiteral("Table"), &page);
        auto* grid = new QGridLayout(table);
        grid->addWidget(edit(table, "a1"), 0, 0);
        grid->addWidget(edit(table, "b1"), 1, 0);
        grid->addWidget(edit(table, "a2"), 0, 1);
        grid->addWidget(edit(table, "b2"), 1, 1);
        left->addWidget(table);
        hidden = edit(&page, "hidden"); // outside the layouts, hidden
        hidden->hide();
    }
    QLineEdit* hidden;
};

} // namespace

TEST(KeyboardOrder, TabFollowsTheReadingOrderOfLayoutsNotTheOrderOfCreation) {
    ScrambledPage p;
    EXPECT_EQ(names(readingOrder(&p.page)), QStringLiteral("f1 f2 f3 a1 a2 b1 b2 r1 btGo hidden"));
    orderTabsByReading(&p.page);
    p.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
    QApplication::setActiveWindow(&p.page);
    auto* first = p.page.findChild<QComboBox*>(QStringLiteral("f1"));
    EXPECT_EQ(tabWalk(first), QStringLiteral("f1 f2 f3 a1 a2 b1 b2 r1 btGo"));
    // A control shown later takes its place in the order; a disabled one is passed.
    p.hidden->show();
    p.page.findChild<QLineEdit*>(QStringLiteral("a2"))->setEnabled(false);
    EXPECT_EQ(tabWalk(first), QStringLiteral("f1 f2 f3 a1 b1 b2 r1 btGo hidden"));
}

TEST(KeyboardOrder, ButtonsGetAFreeLatinLetterAsMnemonicAndKeepTheirSpokenName) {
    QWidget w;
    auto* row = new QHBoxLayout(&w);
    const QStringList texts = {QStringLiteral("&Open"),     QStringLiteral("Save"),
                               QStringLiteral("Send"),      QStringLiteral("Ściągnij"),
                               QStringLiteral("Сохранить"), QStringLiteral("So")};
    std::vector<QPushButton*> buttons;
    for (const QString& t : texts) {
        buttons.push_back(new QPushButton(t, &w));
        row->addWidget(buttons.back());
    }
    addButtonMnemonics(&w);
    QStringList shown;
    for (QPushButton* b : buttons)
        shown << b->text();
    // O is taken by "&Open"; S by "Save"; "Ś" is no letter every keyboard has; "So": S and O taken.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("&Open"), QStringLiteral("&Save"), QStringLiteral("S&end"),
                           QStringLiteral("Ś&ciągnij"), QStringLiteral("Сохранить"), QStringLiteral("So")}));
    addButtonMnemonics(&w); // again (a page shown twice): nothing changes
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("S&end"));
    // A screen reader reads the text without the marker.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(buttons[2]);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Send"));
}

TEST(ScreenReaders, UnnamedControlsTakeTheirCaptionGroupTitleOrTooltipAndFollowALanguageSwitch) {
    QWidget w;
    auto* column = new QVBoxLayout(&w);
    auto* box = new QGroupBox(QStringLiteral("Substrates"), &w);
    auto* inBox = new QVBoxLayout(box);
    auto* grid = new QTableWidget(2, 2, box);
    inBox->addWidget(grid);
    column->addWidget(box);
    auto* caption = new QLabel(QStringLiteral("Amount"), &w);
    QLineEdit* amount = edit(&w, "edAmount");
    caption->setBuddy(amount);
    auto* tipped = new QPushButton(&w); // an icon button
    tipped->setToolTip(QStringLiteral("User guide"));
    QLineEdit* own = edit(&w, "edOwn");
    own->setAccessibleName(QStringLiteral("Own name"));
    for (QWidget* c : {static_cast<QWidget*>(caption), static_cast<QWidget*>(amount),
                       static_cast<QWidget*>(tipped), static_cast<QWidget*>(own)})
        column->addWidget(c);

    nameUnnamedControls(&w);
    EXPECT_EQ(grid->accessibleName(), QStringLiteral("Substrates"));
    EXPECT_EQ(amount->accessibleName(), QStringLiteral("Amount"));
    EXPECT_EQ(tipped->accessibleName(), QStringLiteral("User guide"));
    EXPECT_EQ(own->accessibleName(), QStringLiteral("Own name"));

    // Another language: the derived names follow, the page's own name stays.
    box->setTitle(QStringLiteral("Substrate"));
    caption->setText(QStringLiteral("Menge"));
    nameUnnamedControls(&w);
    EXPECT_EQ(grid->accessibleName(), QStringLiteral("Substrate"));
    EXPECT_EQ(amount->accessibleName(), QStringLiteral("Menge"));
    EXPECT_EQ(own->accessibleName(), QStringLiteral("Own name"));
}

TEST(ScreenReaders, DescriptionOfAValueIsItsUnitAndItsNote) {
    EXPECT_EQ(valueDescription(QStringLiteral("m3/ton"), QStringLiteral("Gas per ton of fresh matter"),
                               QStringLiteral("Gas yield")),
              QStringLiteral("m3/ton; Gas per ton of fresh matter"));
    // No unit "-", and no note that only repeats the caption.
    EXPECT_EQ(valueDescription(QStringLiteral("-"), QStringLiteral("Gas yield"), QStringLiteral("Gas yield")),
              QString());
    QLineEdit e;
    setAccessibleTexts(&e, QStringLiteral("&Gas yield"), QStringLiteral("Gas yield"));
    EXPECT_EQ(e.accessibleName(), QStringLiteral("Gas yield"));
    EXPECT_EQ(e.accessibleDescription(), QString());
}

TEST(Readability, CutLabelsButtonsAndOverlapsAreFoundAndWholeTextsAreNot) {
    QWidget w;
    w.resize(400, 300);
    auto* column = new QVBoxLayout(&w);
    const QString longText = QStringLiteral("Electricity sold to the grid per year, after own use");
    auto* cut = new QLabel(longText, &w);
    cut->setObjectName(QStringLiteral("lbCut"));
    cut->setFixedWidth(60);
    auto* whole = new QLabel(QStringLiteral("Short"), &w);
    whole->setObjectName(QStringLiteral("lbWhole"));
    auto* wrapped = new QLabel(longText, &w);
    wrapped->setObjectName(QStringLiteral("lbWrapped"));
    wrapped->setWordWrap(true);
    auto* squeezed = new QLabel(longText, &w);
    squeezed->setObjectName(QStringLiteral("lbSqueezed"));
    squeezed->setWordWrap(true);
    squeezed->setFixedSize(80, squeezed->fontMetrics().height()); // one line for several
    auto* button = new QPushButton(longText, &w);
    button->setObjectName(QStringLiteral("btCut"));
    button->setFixedWidth(70);
    for (QWidget* c :
         {static_cast<QWidget*>(cut), static_cast<QWidget*>(whole), static_cast<QWidget*>(wrapped),
          static_cast<QWidget*>(squeezed), static_cast<QWidget*>(button)})
        column->addWidget(c);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString found = cutTexts(&w).join(QLatin1Char('\n'));
    EXPECT_TRUE(found.contains(QStringLiteral("lbCut"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("lbSqueezed"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("btCut"))) << found.toStdString();
    EXPECT_FALSE(found.contains(QStringLiteral("lbWhole"))) << found.toStdString();
    EXPECT_FALSE(found.contains(QStringLiteral("lbWrapped"))) << found.toStdString();

    // Two laid-out controls on one place.
    QWidget o;
    auto* grid = new QGridLayout(&o);
    QLineEdit* a = edit(&o, "edA");
    QLineEdit* b = edit(&o, "edB");
    grid->addWidget(a, 0, 0);
    grid->addWidget(b, 0, 0);
    o.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o));
    EXPECT_EQ(cutTexts(&o).size(), 1);
}

// ---------------------------------------------------------------- contrast

TEST(Contrast, RatiosOfKnownColourPairs) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0xFC, 0xC8, 0x00), QColor(0xFC, 0xC8, 0x00)), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, QColor(0xFC, 0xC8, 0x00)), 1.6, 0.05); // the old active text
}

TEST(Contrast, EveryTextOfTheNavigationStylesIsReadableInEveryState) {
    const TNavStyler styler = TNavStyler::sampleStyles(40);
    const std::vector<std::pair<const char*, const TNavPanelStylingSet*>> sets = {
        {"main buttons", &styler.fMainStyle},       {"level 1 titles", &styler.getTitleStyle(1)},
        {"level 1 pages", &styler.getPageStyle(1)}, {"level 2 titles", &styler.getTitleStyle(2)},
        {"level 2 pages", &styler.getPageStyle(2)},
    };
    for (const auto& [name, set] : sets)
        for (TNavState state : {TNavState::Normal, TNavState::Hover, TNavState::Active, TNavState::Disabled})
            EXPECT_GE(contrastRatio(set->fontColor(state), set->brush(state)), kMinTextContrast)
                << name << " state " << static_cast<int>(state) << ": "
                << set->fontColor(state).name().toStdString() << " on "
                << set->brush(state).name().toStdString();
}

TEST(Contrast, MarksAndWarningsStayReadableOnTheLightAndTheDarkPalette) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    const std::vector<std::pair<const char*, QPalette>> palettes = {{"light", fusion->standardPalette()},
                                                                    {"dark", darkPalette()}};
    // The colours the grids mark values with: notes and changes red, new values blue, archived
    // objects fuchsia, out-of-date figures grey; on a reddish cell white and yellow.
    const std::vector<QColor> marks = {Qt::red, Qt::blue, QColor(0xFF, 0x00, 0xFF), QColor(0x80, 0x80, 0x80)};
    for (const auto& [name, pal] : palettes) {
        for (const QColor& mark : marks) {
            const QColor shown = readableTextColor(mark, pal.color(QPalette::Base));
            EXPECT_GE(contrastRatio(shown, pal.color(QPalette::Base)), kMinTextContrast)
                << name << " " << mark.name().toStdString() << " -> " << shown.name().toStdString();
            // Still the mark's colour, only lighter or darker.
            if (mark.hsvSaturation() > 0) {
                EXPECT_NEAR(shown.hslHue(), mark.hslHue(), 3) << name;
            }
        }
        EXPECT_GE(contrastRatio(warningTextColor(pal), pal.color(QPalette::Window)), kMinTextContrast)
            << name;
        // The grid's fixed rows and the cells follow the palette.
        EXPECT_GE(contrastRatio(pal.color(QPalette::ButtonText), pal.color(QPalette::Button)),
                  kMinTextContrast)
            << name;
        EXPECT_GE(contrastRatio(pal.color(QPalette::Text), pal.color(QPalette::Base)), kMinTextContrast)
            << name;
        EXPECT_GE(contrastRatio(pal.color(QPalette::WindowText), pal.color(QPalette::Window)),
                  kMinTextContrast)
            << name;
        EXPECT_GE(contrastRatio(pal.color(QPalette::ToolTipText), pal.color(QPalette::ToolTipBase)),
                  kMinTextContrast)
            << name;
    }
    for (const QColor& onRed : {QColor(Qt::white), QColor(Qt::yellow)})
        EXPECT_GE(contrastRatio(readableTextColor(onRed, Qt::red), Qt::red), kMinTextContrast)
            << onRed.name().toStdString();
    // A colour that is already readable stays as it is.
    EXPECT_EQ(readableTextColor(QColor(0xB0, 0x00, 0x00), Qt::white), QColor(0xB0, 0x00, 0x00));
}

TEST(Contrast, SelectionOfGridsAndListsIsReadableOnTheLightAndTheDarkPalette) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    QPalette darkText = darkPalette(); // a scheme that writes selected text dark on a light blue
    darkText.setColor(QPalette::Highlight, QColor(0x30, 0x70, 0xB0));
    darkText.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    const std::vector<std::pair<const char*, QPalette>> palettes = {
        {"light", fusion->standardPalette()}, {"dark", darkPalette()}, {"dark text", darkText}};
    for (const auto& [name, pal] : palettes) {
        const QColor selected = pal.color(QPalette::HighlightedText);
        const QColor highlight = readableHighlight(pal);
        EXPECT_GE(contrastRatio(selected, highlight), kMinTextContrast) << name;
        EXPECT_NEAR(highlight.hslHue(), pal.color(QPalette::Highlight).hslHue(), 3) << name; // still blue
        // The selection still stands out from the unselected cells.
        EXPECT_GE(contrastRatio(highlight, pal.color(QPalette::Base)), 1.5) << name;
    }
    EXPECT_LT(contrastRatio(Qt::white, fusion->standardPalette().color(QPalette::Highlight)),
              kMinTextContrast)
        << "Qt's own highlight, mended above";
}

// The strongest contrast of any point of a check box's or radio button's indicator with the window
// around it, as drawn.
double indicatorContrast(QAbstractButton* button, QStyle::SubElement indicator) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    const QRect r = button->style()->subElementRect(indicator, &opt, button);
    const QImage shown = button->grab().toImage();
    const QColor window = button->palette().color(QPalette::Window);
    double best = 1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrastRatio(shown.pixelColor(x, y), window));
    return best;
}

TEST(Contrast, CheckBoxesAndRadioButtonsStandOutFromTheWindowOnTheLightAndTheDarkPalette) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> readable(newReadableStyle());
    ASSERT_NE(fusion, nullptr);
    const std::vector<std::pair<const char*, QPalette>> palettes = {{"light", fusion->standardPalette()},
                                                                    {"dark", darkPalette()}};
    for (const auto& [name, pal] : palettes) {
        EXPECT_GE(contrastRatio(controlEdgeColor(pal), pal.color(QPalette::Window)), kMinControlContrast)
            << name;
        QWidget window;
        window.setPalette(pal);
        auto* column = new QVBoxLayout(&window);
        auto* check = new QCheckBox(QStringLiteral("Apply a fixed flare?"));
        auto* radio = new QRadioButton(QStringLiteral("Electricity"));
        column->addWidget(check);
        column->addWidget(radio);
        // Unchecked: nothing but the frame tells the box from the window.
        for (auto [button, indicator] :
             {std::pair<QAbstractButton*, QStyle::SubElement>{check, QStyle::SE_CheckBoxIndicator},
              std::pair<QAbstractButton*, QStyle::SubElement>{radio, QStyle::SE_RadioButtonIndicator}}) {
            button->setStyle(readable.get());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            EXPECT_GE(indicatorContrast(button, indicator), kMinControlContrast) << name << " " << indicator;
            if (std::string(name) == "dark") {
                button->setStyle(fusion.get());
                EXPECT_LT(indicatorContrast(button, indicator), kMinControlContrast)
                    << "Fusion's own, mended above";
                button->setStyle(readable.get());
            }
        }
    }
}

// A field the user types in stands out from the window by its frame (3:1 and more); a calculated
// figure (read-only, on the window's colour, as the pages show results) has none, so the two are
// told apart on the light and the dark palette.
TEST(Contrast, EditableFieldsAreFramedAndCalculatedOnesAreNot) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> readable(newReadableStyle());
    const std::vector<std::pair<const char*, QPalette>> palettes = {{"light", fusion->standardPalette()},
                                                                    {"dark", darkPalette()}};
    const QPalette before = QApplication::palette();
    for (const auto& [name, pal] : palettes) {
        // The scheme is the application's, as the program sets it (a style sheet's palette(window)
        // reads it).
        QApplication::setPalette(pal);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* typed = new QLineEdit(QStringLiteral("400"));
        auto* calculated = new QLineEdit(QStringLiteral("1,250"));
        calculated->setReadOnly(true);
        calculated->setStyleSheet(
            QStringLiteral("QLineEdit { background: palette(window); border: 1px solid transparent; }"));
        for (QLineEdit* e : {typed, calculated}) {
            e->setStyle(readable.get());
            e->setFocusPolicy(Qt::NoFocus); // a focused field shows the focus colour instead
            column->addWidget(e);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QColor background = pal.color(QPalette::Window);
        // The strongest contrast with the window on the field's outermost left pixels, half way down
        // (left of its text).
        const auto edge = [&](QLineEdit* e) {
            const QImage shown = e->grab().toImage();
            double best = 1;
            for (int x = 0; x < 2; ++x)
                best = std::max(best, contrastRatio(shown.pixelColor(x, shown.height() / 2), background));
            return best;
        };
        EXPECT_GE(edge(typed), kMinControlContrast) << name;
        EXPECT_LT(edge(calculated), 1.5) << name;
    }
    QApplication::setPalette(before);
}

TEST(Contrast, SelectedTextInGridsAndFieldsIsReadableOnThePalettePageHas) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    // Every widget of a page that shows a selection: a grid, a field, a spin box's and an editable
    // combo box's own edit, the text boxes; in the active and the inactive window.
    QWidget page;
    auto* table = new QTableWidget(2, 2, &page);
    auto* field = new QLineEdit(QStringLiteral("12.5"), &page);
    auto* spin = new QSpinBox(&page);
    auto* combo = new QComboBox(&page);
    combo->setEditable(true);
    auto* plain = new QPlainTextEdit(QStringLiteral("note"), &page);
    auto* rich = new QTextEdit(&page);
    const std::vector<std::pair<const char*, QWidget*>> shown = {{"grid", table},
                                                                 {"field", field},
                                                                 {"spin box", spin->findChild<QLineEdit*>()},
                                                                 {"combo box", combo->lineEdit()},
                                                                 {"plain text", plain},
                                                                 {"text", rich}};
    const std::vector<std::pair<const char*, QPalette>> palettes = {{"dark", darkPalette()},
                                                                    {"light", fusion->standardPalette()}};
    // The light palette second: a palette changed later is followed the next time the page is
    // prepared.
    for (const auto& [name, pal] : palettes) {
        page.setPalette(pal);
        prepareForKeyboardAndReaders(&page);
        for (const auto& [what, w] : shown) {
            ASSERT_NE(w, nullptr) << what;
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                const QPalette& p = w->palette();
                EXPECT_GE(contrastRatio(p.color(group, QPalette::HighlightedText),
                                        p.color(group, QPalette::Highlight)),
                          kMinTextContrast)
                    << name << " " << what << " group " << group;
                EXPECT_EQ(p.color(group, QPalette::Highlight), readableHighlight(pal)) << name << " " << what;
            }
        }
    }
}
