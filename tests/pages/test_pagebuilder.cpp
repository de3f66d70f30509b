#include "pages_fixture.h"

#include "pagebuilder.h"

#include "datalinks.h"
#include "definitions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>

namespace fmxtest {
namespace {

class PageBuilderTest : public PagesTest {
protected:
    // Energy inputs in two groups (one nested, one with a panel) and investment totals.
    TPageSpec energySpec() const {
        TPageSpec s;
        s.objects = {{defEnergyIn, {grpEnergyIn}}, {defInstallationOut, {grpInstallationOut}, true}};
        s.groups = {
            {QStringLiteral("gbHeat"), QStringLiteral("Heat"), {{QStringLiteral("Apply_heat")}}},
            {QStringLiteral("gbApplyHeat"),
             {},
             {{QStringLiteral("Lheatdeliv")},
              {QStringLiteral("Heatnetwork_dT"), 0, TFieldKind::Auto, QStringLiteral("pnTemp")}},
             0,
             QStringLiteral("gbHeat")},
            {QStringLiteral("gbOverview"),
             QStringLiteral("Global exploitation overview"),
             {{QStringLiteral("CFchp_extra")}, {QStringLiteral("Total_CHP"), 1}},
             1},
        };
        s.columns = 2;
        return s;
    }
};

TEST_F(PageBuilderTest, BuildsNamedGroupsPanelsAndControlsWithTheSchemaTexts) {
    TBuiltPage page(window.get(), energySpec());
    ASSERT_NE(page.group(QStringLiteral("gbApplyHeat")), nullptr);
    EXPECT_EQ(page.group(QStringLiteral("gbApplyHeat"))->parentWidget(),
              page.group(QStringLiteral("gbHeat")));
    ASSERT_NE(page.panel(QStringLiteral("pnTemp")), nullptr);
    EXPECT_TRUE(
        page.group(QStringLiteral("gbApplyHeat"))->isAncestorOf(page.panel(QStringLiteral("pnTemp"))));
    EXPECT_TRUE(
        page.panel(QStringLiteral("pnTemp"))->isAncestorOf(page.edit(QStringLiteral("Heatnetwork_dT"))));
    EXPECT_EQ(page.group(QStringLiteral("gbOverview"))->title(),
              QStringLiteral("Global exploitation overview"));

    // Yes/no values are check boxes, other values edits; output values are read-only, numbers right.
    EXPECT_NE(window->findChild<QCheckBox*>(QStringLiteral("cbApply_heat")), nullptr);
    QLineEdit* length = page.edit(QStringLiteral("Lheatdeliv"));
    QLineEdit* total = page.edit(QStringLiteral("Total_CHP"));
    ASSERT_TRUE(length && total);
    EXPECT_FALSE(length->isReadOnly());
    EXPECT_TRUE(total->isReadOnly());
    EXPECT_TRUE(length->alignment() & Qt::AlignRight);

    const TDataValueDef* def = val(defEnergyIn, "Lheatdeliv")->Definition();
    EXPECT_EQ(page.caption(QStringLiteral("Lheatdeliv"))->text(), def->DisplayName());
    EXPECT_EQ(page.unit(QStringLiteral("Lheatdeliv"))->text(), QStringLiteral("m"));
    EXPECT_EQ(page.caption(QStringLiteral("Lheatdeliv"))->buddy(), length);
    // The captions of a page column share one width, so the fields of its groups and panels line up.
    EXPECT_EQ(page.caption(QStringLiteral("Lheatdeliv"))->minimumWidth(),
              page.caption(QStringLiteral("Heatnetwork_dT"))->minimumWidth());
    EXPECT_NE(window->findChild<QScrollArea*>(), nullptr);
}

TEST_F(PageBuilderTest, BoundControlsShowWriteAndFollowTheRecalculation) {
    TBuiltPage page(window.get(), energySpec());
    show();
    page.bind(project.get());
    QLineEdit* length = page.edit(QStringLiteral("Lheatdeliv"));
    QLineEdit* total = page.edit(QStringLiteral("Total_CHP"));
    TAbstractDataValue* totalValue = val(defInstallationOut, "Total_CHP");
    EXPECT_EQ(length->text(), val(defEnergyIn, "Lheatdeliv")->getAsString());
    EXPECT_EQ(total->text(), totalValue->getAsString());
    EXPECT_EQ(window->findChild<QCheckBox*>(QStringLiteral("cbApply_heat"))->isChecked(),
              val(defEnergyIn, "Apply_heat")->getAsInteger() == 1);

    // A larger CHP costs more: the typed overcapacity is written, recalculated and shown.
    const double before = totalValue->getAsFloat();
    typeAndLeave(page.edit(QStringLiteral("CFchp_extra")), length, QStringLiteral("80"));
    EXPECT_DOUBLE_EQ(val(defEnergyIn, "CFchp_extra")->getAsFloat(), 80.0);
    EXPECT_GT(totalValue->getAsFloat(), before);
    EXPECT_EQ(total->text(), totalValue->getAsString());

    // A refused text keeps the focus and the text and changes nothing.
    QLineEdit* extra = page.edit(QStringLiteral("CFchp_extra"));
    const size_t boxes = sink.fShown.size();
    typeAndLeave(extra, length, QStringLiteral("abc"));
    EXPECT_EQ(sink.fShown.size(), boxes + 1);
    EXPECT_DOUBLE_EQ(val(defEnergyIn, "CFchp_extra")->getAsFloat(), 80.0);
    EXPECT_EQ(extra->text(), QStringLiteral("abc"));
    EXPECT_TRUE(extra->hasFocus());

    // Unbinding empties the controls.
    page.bind(nullptr);
    EXPECT_TRUE(length->text().isEmpty());
}

TEST_F(PageBuilderTest, TableOfValuesFromRowAndColumnParts) {
    TPageSpec s;
    s.objects = {{defInstallationOut, {grpInstallationOut}, true}};
    s.tables = {{QStringLiteral("gbInvest"),
                 QStringLiteral("Investment"),
                 0,
                 {QStringLiteral("Digester"), QStringLiteral("Total")},
                 {{QStringLiteral("_CHP"), QStringLiteral("Electricity")},
                  {QStringLiteral("_Biomethane"), QStringLiteral("Biomethane")}}}};
    TBuiltPage page(window.get(), s);
    page.bind(project.get());
    for (const char* xml : {"Digester_CHP", "Digester_Biomethane", "Total_CHP", "Total_Biomethane"}) {
        QLineEdit* e = page.edit(QLatin1String(xml));
        ASSERT_NE(e, nullptr) << xml;
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_EQ(e->text(), val(defInstallationOut, xml)->getAsString()) << xml;
    }
    // Row captions and units are those of the first column's values.
    EXPECT_EQ(page.caption(QStringLiteral("Total"))->text(), QStringLiteral("Total"));
    EXPECT_EQ(page.unit(QStringLiteral("Total"))->text(), QStringLiteral("EUR"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lbCol_Biomethane"))->text(),
              QStringLiteral("Biomethane"));
}

TEST(CurrencyUnit, EuroOrZlotyInUnitTexts) {
    struct Case {
        const char* unit;
        bool pln;
        const char* expected;
    } cases[] = {{"EUR/ton", false, "€/ton"},
                 {"EUR/ton", true, "PLN/ton"},
                 {"(€)", true, "(PLN)"},
                 {"€/ha", false, "€/ha"},
                 {"kW", true, "kW"}};
    for (const Case& c : cases)
        EXPECT_EQ(currencyUnit(QString::fromUtf8(c.unit), c.pln), QString::fromUtf8(c.expected)) << c.unit;
}

} // namespace
} // namespace fmxtest
