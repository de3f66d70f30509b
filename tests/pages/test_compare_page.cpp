// The page "Compare": keeping, renaming and deleting variants from its buttons, and the table that
// follows each calculation.
#include "pages_fixture.h"

#include "page_compare.h"

#include "accessibility.h"
#include "variants.h"

#include "catalogue.h"
#include "textkeys.h"
#include "translate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace fmxtest {
namespace {

class ComparePageTest : public PagesTest {
protected:
    TfrmCompareOut* open() {
        auto* page = new TfrmCompareOut;
        page->setParent(window.get());
        page->setProject(project.get());
        page->resize(1000, 700);
        page->show();
        page->formShow(nullptr);
        return page;
    }
    static void click(TfrmCompareOut* page, const char* button) {
        auto* b = page->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }
    static void name(TfrmCompareOut* page, const QString& text) {
        page->findChild<QLineEdit*>(QStringLiteral("edVariantName"))->setText(text);
    }
    QStringList shown() {
        QStringList texts;
        for (const auto& m : sink.fShown)
            texts << m.fText;
        sink.fShown.clear();
        return texts;
    }
};

TEST_F(ComparePageTest, ButtonsKeepRenameAndDeleteVariantsAndTheTableFollows) {
    TfrmCompareOut* page = open();
    EXPECT_EQ(page->comparison().columns.size(), 1u) << "the project alone";
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("btVariantRestore"))->isEnabled());

    name(page, QStringLiteral("Cheap power"));
    click(page, "btVariantKeep");
    ASSERT_EQ(project->variants().size(), 1u);
    EXPECT_EQ(project->variants()[0].fName, QStringLiteral("Cheap power"));
    EXPECT_TRUE(project->anyChangesPresent());
    EXPECT_EQ(page->table()->columnCount(), 4);
    EXPECT_EQ(page->comparison().count(TCompareRowKind::Input), 0);

    // An edit recalculates; the page shows the input that now differs, with its page.
    val(defExploitationIn, "energy_use_relcost_elec")->setAsFloat(0.4);
    ASSERT_EQ(page->comparison().count(TCompareRowKind::Input), 1);
    bool found = false;
    for (int r = 0; r < page->table()->rowCount(); ++r)
        if (page->table()->item(r, 1) && page->table()->item(r, 1)->text() == QStringLiteral("Costs")) {
            found = true;
            EXPECT_EQ(page->table()->item(r, 3)->text(), QStringLiteral("0.4"));
        }
    EXPECT_TRUE(found);

    // A name that is taken is refused with its message and changes nothing.
    page->chooseColumn(0);
    name(page, QStringLiteral("cheap POWER "));
    click(page, "btVariantKeep");
    EXPECT_EQ(shown(), QStringList{QStringLiteral("There is a variant named \"Cheap power\" already.")});
    EXPECT_EQ(project->variants().size(), 1u);

    page->chooseColumn(0);
    name(page, QStringLiteral("Low price"));
    click(page, "btVariantRename");
    EXPECT_EQ(project->variants()[0].fName, QStringLiteral("Low price"));
    EXPECT_EQ(page->comparison().columns[0].name, QStringLiteral("Low price"));

    // Deleting asks first: No keeps the variant, Yes deletes it.
    page->chooseColumn(0);
    sink.queueAnswer(idNo);
    click(page, "btVariantDelete");
    EXPECT_EQ(project->variants().size(), 1u);
    page->chooseColumn(0);
    sink.queueAnswer(idYes);
    click(page, "btVariantDelete");
    EXPECT_TRUE(project->variants().empty());
    EXPECT_EQ(page->comparison().columns.size(), 1u);
}

// The page's texts are declared once: a language switch shows them in the new language, the delete
// button's too, and back in English they are English again.
TEST_F(ComparePageTest, ALanguageSwitchTranslatesTheTextsOfThePage) {
    TfrmCompareOut* page = open();
    name(page, QStringLiteral("Cheap power"));
    click(page, "btVariantKeep");
    page->chooseColumn(0);
    const auto text = [page](const char* name) {
        return page->findChild<QAbstractButton*>(QLatin1String(name))->text();
    };

    auto dutch = std::make_shared<TCatalogue>();
    dutch->setLanguageID(1043);
    for (const auto& [english, translated] :
         {std::pair{"Keep as variant", "Bewaar als variant"},
          {"Delete", "Verwijderen"},
          {"Show the comparison in the report", "Toon de vergelijking in het rapport"}})
        dutch->set(textKey(QString::fromUtf8(english)), QString::fromUtf8(translated));
    setActiveCatalogue(dutch);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page, &change);
    page->initAfterLanguageSwitch();
    EXPECT_EQ(text("btVariantKeep"), QStringLiteral("Bewaar als variant"));
    EXPECT_EQ(text("cbCompareInReport"), QStringLiteral("Toon de vergelijking in het rapport"));
    EXPECT_EQ(text("btVariantDelete"), QStringLiteral("Verwijderen"));
    EXPECT_EQ(text("btVariantRename"), QStringLiteral("Rename")) << "no translation: English";

    setActiveCatalogue(nullptr);
    QCoreApplication::sendEvent(page, &change);
    page->initAfterLanguageSwitch();
    EXPECT_EQ(text("btVariantKeep"), QStringLiteral("Keep as variant"));
    EXPECT_EQ(text("btVariantDelete"), QStringLiteral("Delete"));
}

TEST_F(ComparePageTest, TheBestFigureIsBoldAndTheCurrentColumnCannotBeRestored) {
    TfrmCompareOut* page = open();
    val(defExploitationIn, "energy_use_relcost_elec")->setAsFloat(0.4);
    name(page, QStringLiteral("Dear power"));
    click(page, "btVariantKeep");
    val(defExploitationIn, "energy_use_relcost_elec")->setAsFloat(0.05);
    int boldInCurrent = 0, boldInVariant = 0;
    for (int r = 0; r < page->table()->rowCount(); ++r) {
        if (page->table()->item(r, 2) && page->table()->item(r, 2)->font().bold()) ++boldInVariant;
        if (page->table()->item(r, 3) && page->table()->item(r, 3)->font().bold()) ++boldInCurrent;
    }
    EXPECT_GT(boldInCurrent, 4) << "cheaper power: lower costs and a higher net present value in each case";
    EXPECT_EQ(boldInVariant, 0);
    page->chooseColumn(1);
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("btVariantRestore"))->isEnabled());
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("btVariantDelete"))->isEnabled());
    page->chooseColumn(0);
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("btVariantRestore"))->isEnabled());
}

// The section rows and the best figures keep their light colours on a dark palette; their text
// turns dark there, so that it stays readable (on a light palette it is the palette's own).
TEST_F(ComparePageTest, MarkedCellsAreReadableOnTheLightAndTheDarkPalette) {
    for (const QPalette& palette : {QApplication::palette(), darkPalette()}) {
        window->setPalette(palette);
        TfrmCompareOut* page = open();
        val(defExploitationIn, "energy_use_relcost_elec")->setAsFloat(0.4);
        name(page, QStringLiteral("Dear power"));
        click(page, "btVariantKeep");
        val(defExploitationIn, "energy_use_relcost_elec")->setAsFloat(0.05);
        int marked = 0;
        for (int r = 0; r < page->table()->rowCount(); ++r)
            for (int c = 0; c < page->table()->columnCount(); ++c) {
                const QTableWidgetItem* it = page->table()->item(r, c);
                if (!it || it->background().style() == Qt::NoBrush) continue;
                ++marked;
                // What the cell draws its text in: its own colour, else the palette's.
                const QColor text = it->foreground().style() != Qt::NoBrush
                                        ? it->foreground().color()
                                        : page->table()->palette().color(QPalette::Text);
                EXPECT_GE(contrastRatio(text, it->background().color()), kMinTextContrast)
                    << r << " " << c << " " << it->text().toStdString();
            }
        EXPECT_GT(marked, 4);
        delete page;
        sink.fShown.clear();
    }
}

} // namespace
} // namespace fmxtest
