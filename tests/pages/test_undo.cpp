#include "pages_fixture.h"

#include "page_biomass.h"
#include "page_inputs.h"
#include "project_undo.h"

#include "datalist.h"

#include <QRegularExpression>
#include <QUndoStack>

#include <functional>

namespace fmxtest {
namespace {

class UndoTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // Two co-substrate rows out of their sorted order, so that sorting moves them.
        withRecalcSuspended(project.get(), [&] {
            addRow(*project, "Maize silage", 1200, 35);
            addRow(*project, "Grass silage", 800, 30);
        });
        project->deepSetUnchanged();
        undo.setProject(project.get());
    }
    void TearDown() override {
        undo.setProject(nullptr);
        PagesTest::TearDown();
    }
    // Everything the project holds below it as its file would: the inputs and the outputs calculated
    // from them.
    QByteArray state() const {
        QByteArray all;
        for (int i = 0; i < project->objCount(); ++i)
            all += project->obj(i)->getSavedXML();
        // The count of calculations run is no figure.
        static const QRegularExpression counter(QStringLiteral("<DummyCalc>[^<]*</DummyCalc>"));
        return QString::fromUtf8(all).remove(counter).toUtf8();
    }
    // The first line where two states differ, for the failure message.
    static std::string firstDifference(const QByteArray& a, const QByteArray& b) {
        const QList<QByteArray> la = a.split('\n');
        const QList<QByteArray> lb = b.split('\n');
        for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i)
            if (la[i] != lb[i]) return (la[i].trimmed() + " <> " + lb[i].trimmed()).toStdString();
        return la.size() == lb.size() ? std::string() : "one state is longer";
    }
    TDataObjList* cosubRows() const { return sub(defBiomassIn)->getListWithID(ldefSubstrateCosubList); }
    double output(const char* xml) const { return val(defInstallationOut, xml)->getAsFloat(); }

    TProjectUndo undo;
};

TEST_F(UndoTest, EachKindOfEditIsUndoneAndRedoneExactly) {
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"value", [this] { val(defEnergyIn, "CFchp_extra")->setAsString(QStringLiteral("35")); }},
        {"value in a row (grid cell)",
         [this] { cosubRows()->obj(0)->getValueWithID(valMsub_i)->setAsFloat(4000); }},
        {"add a row",
         [this] {
             TDataObj* row = cosubRows()->cAddObj(-1);
             row->getValueWithID(valSubstrateCosubAdmRef)
                 ->setAsReference(databaseRecord(*project, "Grass silage"));
             row->getValueWithID(valMsub_i)->setAsFloat(500);
         }},
        {"delete a row", [this] { cosubRows()->obj(0)->deleteObj(false); }},
        // A sort raises no change of its own: the page records it as an operation. It calculates nothing
        // either, while an undo or redo does (and sums in the new order differ in the last digit).
        {"sort rows",
         [this] {
             undo.recordOperation(QStringLiteral("Sort rows"),
                                  [this] { sortSubstrateRows(cosubRows(), false); });
             project->calc(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        undo.setProject(project.get());
        const QByteArray before = state();
        const int rowsBefore = cosubRows()->objCount();
        c.edit();
        undo.flushPending();
        const QByteArray after = state();
        ASSERT_NE(before, after);
        ASSERT_EQ(undo.stack()->count(), 1);
        EXPECT_FALSE(undo.undoText().isEmpty());

        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(state(), before) << firstDifference(state(), before);
        EXPECT_EQ(cosubRows()->objCount(), rowsBefore);
        EXPECT_FALSE(project->recalcNeeded());
        EXPECT_TRUE(undo.canRedo());
        ASSERT_TRUE(undo.redo());
        EXPECT_EQ(state(), after) << firstDifference(state(), after);
        // Back again, for the next case to start from the same project.
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(state(), before) << firstDifference(state(), before);
    }
}

TEST_F(UndoTest, StepsAreNamedByTheirKindAndUndoneInTurn) {
    const double total0 = output("Total_CHP");
    val(defEnergyIn, "CFchp_extra")->setAsString(QStringLiteral("40"));
    undo.flushPending();
    const double total1 = output("Total_CHP");
    cosubRows()->obj(1)->deleteObj(false);
    undo.flushPending();
    ASSERT_EQ(undo.stack()->count(), 2);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Delete a row"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(undo.undoText(), QStringLiteral("Change \"Overcapacity of the CHP\""));
    EXPECT_EQ(undo.redoText(), QStringLiteral("Delete a row"));
    EXPECT_EQ(output("Total_CHP"), total1);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(output("Total_CHP"), total0);
    EXPECT_FALSE(undo.undo()); // nothing left

    // A new edit after an undo drops what could have been redone.
    val(defEnergyIn, "n_engine")->setAsString(QStringLiteral("2"));
    undo.flushPending();
    EXPECT_EQ(undo.stack()->count(), 1);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoTest, ChangesThatChangeNothingAndOutputsAloneAreNoSteps) {
    TAbstractDataValue* v = val(defEnergyIn, "CFchp_extra");
    v->setAsString(v->getAsString());
    project->calc(nullptr); // writes the outputs again
    undo.flushPending();
    EXPECT_EQ(undo.stack()->count(), 0);
    // An edit written back to its old value within one turn is no step either.
    const QString old = v->getAsString();
    v->setAsString(QStringLiteral("45"));
    v->setAsString(old);
    undo.flushPending();
    EXPECT_EQ(undo.stack()->count(), 0);
}

TEST_F(UndoTest, AnOperationIsOneStepWithItsOwnText) {
    const QByteArray before = state();
    undo.recordOperation(QStringLiteral("Restore variant"), [&] {
        val(defEnergyIn, "CFchp_extra")->setAsString(QStringLiteral("30"));
        cosubRows()->obj(0)->deleteObj(false);
        undo.flushPending(); // inside an operation nothing is recorded on its own
    });
    ASSERT_EQ(undo.stack()->count(), 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Restore variant"));
    undo.undo();
    EXPECT_EQ(state(), before) << firstDifference(state(), before);
    undo.recordOperation(QStringLiteral("Nothing"), [] {});
    EXPECT_EQ(undo.stack()->count(), 1);
}

TEST_F(UndoTest, TypingInOneFieldIsOneStepUntilTheFocusMoves) {
    auto* page = new TfrmEnergyIn;
    page->setParent(window.get());
    page->setProject(project.get());
    page->resize(1000, 700);
    page->show();
    page->formShow(nullptr);
    show();
    QLineEdit* extra = page->built()->edit(QStringLiteral("CFchp_extra"));
    QLineEdit* engines = page->built()->edit(QStringLiteral("n_engine"));
    const QString extra0 = val(defEnergyIn, "CFchp_extra")->getAsString();
    const QString engines0 = val(defEnergyIn, "n_engine")->getAsString();
    const double total0 = output("Total_CHP");
    // Each key is written (and recorded) on its own turn of the event loop.
    auto typeSlowly = [](QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        for (QChar ch : text) {
            QTest::keyClick(e, ch.toLatin1());
            QCoreApplication::processEvents();
        }
    };
    typeSlowly(extra, QStringLiteral("35"));
    typeSlowly(engines, QStringLiteral("2"));
    typeSlowly(extra, QStringLiteral("25"));
    engines->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(val(defEnergyIn, "CFchp_extra")->getAsFloat(), 25);
    EXPECT_EQ(undo.stack()->count(), 3);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(val(defEnergyIn, "CFchp_extra")->getAsFloat(), 35);
    EXPECT_EQ(extra->text(), val(defEnergyIn, "CFchp_extra")->getAsString()); // the page follows
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(val(defEnergyIn, "n_engine")->getAsString(), engines0);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(val(defEnergyIn, "CFchp_extra")->getAsString(), extra0);
    EXPECT_EQ(extra->text(), extra0);
    EXPECT_EQ(output("Total_CHP"), total0);
}

} // namespace
} // namespace fmxtest
