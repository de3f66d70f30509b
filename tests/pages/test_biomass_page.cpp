#include "pages_fixture.h"

#include "page_biomass.h"

#include "bgx_records.h"
#include "extgrid.h"

#include <QLabel>
#include <QPushButton>

namespace fmxtest {
namespace {

class BiomassPageTest : public PagesTest {
protected:
    TfrmBiomassIn* open() {
        page = new TfrmBiomassIn;
        page->setParent(window.get());
        page->setProject(project.get());
        page->show();
        page->formShow(nullptr);
        return page;
    }
    TDataObjList* rows(int l) const {
        return sub(defBiomassIn)->getListWithID(l == 0 ? ldefSubstrateManureList : ldefSubstrateCosubList);
    }
    QString substrate(int l, int i) const {
        TDataObj* s = rows(l)
                          ->obj(i)
                          ->getValueWithID(l == 0 ? valSubstrateManureAdmRef : valSubstrateCosubAdmRef)
                          ->getAsReference();
        return s ? s->getValueWithID(valAdmName)->getAsString() : QString();
    }
    TfrmBiomassIn* page = nullptr;
};

TEST_F(BiomassPageTest, AddWaitsForTheSubstrateOfTheLastRow) {
    open();
    ASSERT_EQ(rows(0)->objCount(), 1);
    EXPECT_FALSE(page->deleteButton(0)->isEnabled()); // a list keeps one substrate
    page->add(0);
    ASSERT_EQ(rows(0)->objCount(), 2);
    EXPECT_EQ(page->grid(0)->rowCount(), 4);
    EXPECT_EQ(page->grid(0)->currentRow(), 3);
    EXPECT_EQ(page->grid(0)->currentColumn(), 1);
    EXPECT_TRUE(page->deleteButton(0)->isEnabled());
    // The new row has no substrate yet: a second one is not added.
    page->add(0);
    EXPECT_EQ(rows(0)->objCount(), 2);

    // Until its substrate is chosen only the choice can be edited, and the other cells are locked.
    EXPECT_TRUE(page->cellEditable(0, 1, 3));
    EXPECT_FALSE(page->cellEditable(0, 2, 3));
    EXPECT_TRUE(page->cellEditable(0, 2, 2));
    EXPECT_FALSE(page->cellEditable(0, 1, 1)); // the unit row
    bool can = true;
    page->grid(0)->onCanEditCell(4, 3, can);
    EXPECT_FALSE(can);
}

// A list without rows (a project saved without co-substrates) shows the same column captions and
// units as with rows, not a blank stub: no empty row below them, and a line in words that names the
// button that adds one; a row can be added, and the line goes.
TEST_F(BiomassPageTest, AnEmptyListShowsItsColumns) {
    open();
    ASSERT_GE(rows(1)->objCount(), 1);
    auto* line = page->findChild<QLabel*>(QStringLiteral("lbCosubEmpty"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisibleTo(page));
    const auto columns = [this] {
        QStringList c;
        for (int col = 0; col < page->grid(1)->colCount(); ++col)
            c << page->grid(1)->cells(col, 0) + QLatin1Char('|') + page->grid(1)->cells(col, 1);
        return c;
    };
    const QStringList withRows = columns();
    withRecalcSuspended(project.get(), [&] {
        while (rows(1)->objCount() > 0)
            rows(1)->deleteFromList(rows(1)->obj(0));
    });
    page->updateDisplay();
    EXPECT_EQ(page->grid(1)->rowCount(), 2);
    EXPECT_EQ(columns(), withRows);
    EXPECT_TRUE(page->addButton(1)->isEnabled());
    EXPECT_FALSE(page->deleteButton(1)->isEnabled());
    TExtStringGrid* g = page->grid(1);
    const int emptyHeight = g->height();
    EXPECT_TRUE(line->isVisibleTo(page));
    EXPECT_TRUE(line->text().contains(page->addButton(1)->text())) << line->text().toStdString();
    page->add(1);
    EXPECT_FALSE(line->isVisibleTo(page));
    EXPECT_EQ(g->height(), emptyHeight + g->rowHeight(2)); // the row added is the first one shown
}

// Months indoors at their usual 12 show as 12 (not as an empty cell, as a value at its default used
// to); no months show nothing.
TEST_F(BiomassPageTest, TwelveMonthsIndoorsShowAndNoMonthsStayEmpty) {
    open();
    TExtStringGrid* g = page->grid(0);
    int col = -1;
    for (int c = 1; c < g->colCount(); ++c)
        if (g->GetObjectEx(c, 2) == rows(0)->obj(0)->getValueWithID(valTbarn)) col = c;
    ASSERT_GE(col, 1);
    for (const auto& [months, shown] : {std::pair{12.0, "12"}, std::pair{6.0, "6"}, std::pair{0.0, ""}}) {
        rows(0)->obj(0)->getValueWithID(valTbarn)->setAsFloat(months);
        EXPECT_EQ(g->cells(col, 2), QLatin1String(shown)) << months;
    }
}

TEST_F(BiomassPageTest, AddStopsAtTheLimitOfRows) {
    withRecalcSuspended(project.get(), [&] {
        while (rows(0)->objCount() < 101)
            rows(0)
                ->cAddObj(-1)
                ->getValueWithID(valSubstrateManureAdmRef)
                ->setAsReference(databaseRecord(*project, "Cattle slurry (dairy)"));
    });
    open();
    EXPECT_FALSE(page->addButton(0)->isEnabled());
    page->add(0);
    EXPECT_EQ(rows(0)->objCount(), 101);
    page->grid(0)->moveTo(1, 102);
    page->deleteCurrent(0);
    EXPECT_EQ(rows(0)->objCount(), 100);
    EXPECT_TRUE(page->addButton(0)->isEnabled());
}

TEST_F(BiomassPageTest, DeleteRemovesTheCurrentRowAndKeepsThePlace) {
    TDataObjList* list = rows(1);
    withRecalcSuspended(project.get(), [&] {
        while (list->objCount() < 3)
            list->cAddObj(-1)
                ->getValueWithID(valSubstrateCosubAdmRef)
                ->setAsReference(databaseRecord(*project, "Grass silage"));
    });
    open();
    TDataObj* first = list->obj(0);
    TDataObj* third = list->obj(2);
    page->grid(1)->moveTo(2, 3); // the second row, supply
    page->deleteCurrent(1);
    ASSERT_EQ(list->objCount(), 2);
    EXPECT_EQ(list->obj(0), first);
    EXPECT_EQ(list->obj(1), third);
    EXPECT_EQ(page->grid(1)->currentRow(), 3);
    EXPECT_EQ(page->grid(1)->currentColumn(), 2);
    // Deleting the last row selects the one before it.
    page->deleteCurrent(1);
    EXPECT_EQ(list->objCount(), 1);
    EXPECT_EQ(page->grid(1)->currentRow(), 2);
    EXPECT_FALSE(page->deleteButton(1)->isEnabled());
}

TEST_F(BiomassPageTest, SortByTypeThenNameWithEmptyRowsLast) {
    TDataObjList* list = rows(1);
    withRecalcSuspended(project.get(), [&] {
        list->cAddObj(-1); // no substrate
        list->cAddObj(-1)
            ->getValueWithID(valSubstrateCosubAdmRef)
            ->setAsReference(databaseRecord(*project, "Grass silage"));
    });
    open(); // showing sorts
    std::vector<QString> names;
    for (int i = 0; i < list->objCount(); ++i)
        names.push_back(substrate(1, i));
    EXPECT_EQ(names.back(), QString());
    for (size_t i = 1; i + 1 < names.size(); ++i) {
        TDataObj* a = databaseRecord(*project, names[i - 1].toLatin1().constData());
        TDataObj* b = databaseRecord(*project, names[i].toLatin1().constData());
        const QString ta = QString::number(a->getValueWithID(valAdmSubCosubType_i)->getAsInteger());
        const QString tb = QString::number(b->getValueWithID(valAdmSubCosubType_i)->getAsInteger());
        EXPECT_LE(ta.compare(tb, Qt::CaseInsensitive), 0) << names[i].toStdString();
        if (ta == tb) {
            EXPECT_LE(names[i - 1].compare(names[i], Qt::CaseInsensitive), 0);
        }
    }
    // The grid shows the sorted order.
    EXPECT_EQ(page->grid(1)->GetObjectEx(0, 2), list->obj(0));
    EXPECT_EQ(page->grid(1)->GetObjectEx(0, 2 + list->objCount() - 1), list->obj(list->objCount() - 1));
}

TEST_F(BiomassPageTest, CostUnitFollowsTheCountry) {
    open();
    EXPECT_EQ(page->grid(0)->cells(6, 1), QStringLiteral("€/ton"));
    sub(defExploitationIn)->getValueWithID(valfinancial_aspects_country)->setAsInteger(kCountryPoland);
    page->formShow(nullptr);
    EXPECT_EQ(page->grid(0)->cells(6, 1), QStringLiteral("PLN/ton"));
}

} // namespace
} // namespace fmxtest
