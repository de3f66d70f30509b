// Texts declared once on their widgets, and Qt's own texts in the user's language.
#include "msgbox.h"
#include "uitext.h"

#include "qttranslators.h"
#include "textkeys.h"
#include "translate.h"

#include "language.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace fmx;

namespace {

class DeclaredTextTest : public ::testing::Test {
protected:
    void SetUp() override { resetTranslation(); }
    void TearDown() override { resetTranslation(); }

    // A Dutch catalogue of the given English texts.
    static void activateDutch(const std::vector<std::pair<const char*, const char*>>& texts) {
        auto cat = std::make_shared<TCatalogue>();
        cat->setLanguageID(1043);
        for (const auto& [english, dutch] : texts)
            cat->set(textKey(QString::fromUtf8(english)), QString::fromUtf8(dutch));
        setActiveCatalogue(cat);
    }
};

TEST_F(DeclaredTextTest, EveryKindOfTextFollowsTheLanguageOnceDeclared) {
    QWidget root;
    auto* label = new QLabel(&root);
    auto* button = new QPushButton(&root);
    auto* check = new QCheckBox(&root);
    auto* box = new QGroupBox(&root);
    auto* edit = new QLineEdit(&root);
    auto* tabs = new QTabWidget(&root);
    tabs->addTab(new QWidget, QString());
    tabs->addTab(new QWidget, QString());
    auto* table = new QTableWidget(2, 3, &root);
    auto* action = new QAction(&root);

    declareText(label, "Storage of biomass");
    declareText(button, "Add");
    declareText(check, "Drying");
    declareText(box, "Separation");
    declareText(edit, "Search", TTextRole::Placeholder);
    declareText(button, "Adds a row", TTextRole::ToolTip);
    declareText(&root, "Report preview", TTextRole::WindowTitle);
    declareTabText(tabs, 1, "Costs");
    declareHeaderText(table, Qt::Horizontal, 2, "Value");
    declareHeaderText(table, Qt::Vertical, 1, "Total");
    declareText(action, "Print...");

    // English at once, before any switch.
    EXPECT_EQ(label->text(), QStringLiteral("Storage of biomass"));
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Value"));

    activateDutch({{"Storage of biomass", "Opslag van biomassa"},
                   {"Add", "Toevoegen"},
                   {"Drying", "Drogen"},
                   {"Separation", "Scheiding"},
                   {"Search", "Zoeken"},
                   {"Adds a row", "Voegt een rij toe"},
                   {"Report preview", "Rapportvoorbeeld"},
                   {"Costs", "Kosten"},
                   {"Value", "Waarde"},
                   {"Total", "Totaal"},
                   {"Print...", "Afdrukken..."}});
    retranslateTexts(&root);
    EXPECT_EQ(label->text(), QStringLiteral("Opslag van biomassa"));
    EXPECT_EQ(button->text(), QStringLiteral("Toevoegen"));
    EXPECT_EQ(check->text(), QStringLiteral("Drogen"));
    EXPECT_EQ(box->title(), QStringLiteral("Scheiding"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Zoeken"));
    EXPECT_EQ(edit->text(), QString()); // the placeholder is not the edit's text
    EXPECT_EQ(button->toolTip(), QStringLiteral("Voegt een rij toe"));
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Rapportvoorbeeld"));
    EXPECT_EQ(tabs->tabText(0), QString());
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Kosten"));
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Waarde"));
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), QStringLiteral("Totaal"));
    EXPECT_EQ(action->text(), QStringLiteral("Afdrukken..."));

    // And back, from the English the declaration keeps.
    setActiveCatalogue(nullptr);
    retranslateTexts();
    EXPECT_EQ(label->text(), QStringLiteral("Storage of biomass"));
    EXPECT_EQ(declaredText(button, TTextRole::ToolTip), QStringLiteral("Adds a row"));
}

TEST_F(DeclaredTextTest, ALanguageChangeEventRetranslatesWithoutBeingAsked) {
    QWidget root;
    auto* box = new QGroupBox(&root);
    auto* label = new QLabel(box);
    declareText(label, "Drying");
    activateDutch({{"Drying", "Drogen"}});
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&root, &change); // a widget passes it on to its children
    EXPECT_EQ(label->text(), QStringLiteral("Drogen"));
}

TEST_F(DeclaredTextTest, DeclaringAgainReplacesAndOnlyTheRootsTextsAreRetranslated) {
    QWidget a;
    QWidget b;
    auto* la = new QLabel(&a);
    auto* lb = new QLabel(&b);
    declareText(la, "Add");
    declareText(la, "Drying"); // replaces "Add"
    declareText(lb, "Drying");
    EXPECT_EQ(declaredTextsBelow(&a), QStringList{QStringLiteral("Drying")});
    activateDutch({{"Drying", "Drogen"}});
    retranslateTexts(&a);
    EXPECT_EQ(la->text(), QStringLiteral("Drogen"));
    EXPECT_EQ(lb->text(), QStringLiteral("Drying"));
    // A destroyed widget's declaration goes with it.
    delete la;
    retranslateTexts();
    EXPECT_EQ(lb->text(), QStringLiteral("Drogen"));
}

TEST_F(DeclaredTextTest, ADeclaredTextIsInTheBaseCatalogue) {
    QLabel label;
    declareText(&label, "Further processing of the liquid fraction");
    const TCatalogue base = buildBaseCatalogue();
    const QString key = textKey(QStringLiteral("Further processing of the liquid fraction"));
    EXPECT_EQ(base.text(key), QStringLiteral("Further processing of the liquid fraction"));
}

TEST_F(DeclaredTextTest, QtsOwnButtonsAndOurTrTextsInDutch) {
    ASSERT_TRUE(QDir(qtTranslationsDir()).exists(QStringLiteral("qtbase_nl.qm")))
        << "Qt's translations (qt6-translations-l10n) are not installed in "
        << qtTranslationsDir().toStdString();
    activateDutch({{"Storage of biomass", "Opslag van biomassa"}});
    EXPECT_TRUE(installQtTranslations(1043));
    const auto buttonTexts = [] {
        TMessageRequest r;
        r.fCaption = QStringLiteral("Fermalux");
        r.fText = QStringLiteral("Save?");
        r.fFlags = MB_YESNOCANCEL | MB_ICONQUESTION;
        std::unique_ptr<QMessageBox> box(createMessageBox(r));
        QStringList texts;
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << box->button(b)->text().remove(QLatin1Char('&'));
        return texts;
    };
    EXPECT_EQ(buttonTexts(),
              (QStringList{QStringLiteral("Ja"), QStringLiteral("Nee"), QStringLiteral("Annuleren")}));
    // A tr() text of our own code answers from the catalogue; one it lacks stays English.
    EXPECT_EQ(QCoreApplication::translate("fmx::TfrmStorageIn", "Storage of biomass"),
              QStringLiteral("Opslag van biomassa"));
    EXPECT_EQ(QCoreApplication::translate("fmx::TfrmStorageIn", "Drying"), QStringLiteral("Drying"));

    // English again: Qt's buttons follow.
    setActiveCatalogue(nullptr);
    EXPECT_FALSE(installQtTranslations(kDefaultLanguage));
    EXPECT_EQ(buttonTexts(),
              (QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}));
    EXPECT_EQ(QCoreApplication::translate("fmx::TfrmStorageIn", "Storage of biomass"),
              QStringLiteral("Storage of biomass"));
}

} // namespace
