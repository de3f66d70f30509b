// Every text the desktop program shows is translated: the base catalogue of fermalux-cli holds every
// text the pages declare, and in the pseudo-language (every catalogue text marked "⟦…⟧") no visible
// text of a page, box or the report preview is left without its marks.
#include "app_env.h"

#include "desktop.h"
#include "mainwindow.h"

#include "actionbar.h"
#include "navigation.h"
#include "project_session.h"

#include "project.h"
#include "project_schema.h"
#include "value_paths.h"

#include "catalogue.h"
#include "langfiles.h"
#include "language.h"
#include "textkeys.h"
#include "translate.h"

#include "datalist.h"
#include "dataobj.h"
#include "datavalue.h"
#include "extgrid.h"
#include "uitext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace fmx;
using fmx::test::gSink;

namespace {

// The catalogue fermalux-cli writes (the translators' base catalogue, or the pseudo-language).
TCatalogue cliCatalogue(bool pseudo) {
    QProcess cli;
    QStringList args{QStringLiteral("catalogue")};
    if (pseudo) args << QStringLiteral("--pseudo");
    cli.start(QStringLiteral(FMX_TEST_PROGRAM_DIR "fermalux-cli"), args);
    EXPECT_TRUE(cli.waitForFinished(120000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return parseCatalogue(cli.readAllStandardOutput(), QStringLiteral("fermalux-cli catalogue"));
}

// Texts that are data, not texts of the program: what a project or rule file holds (names,
// descriptions, cited sources) and the names the language files give their languages. The notes and
// source titles of the shipped rules are not among them: they are shown in the user's language.
QSet<QString> gData;

void addDataTexts(const TDataObj* obj) {
    if (!obj) return;
    for (int i = 0; i < obj->ValueCount(); ++i) {
        const QString xml = obj->value(i)->Definition()->XMLName();
        if (xml == QLatin1String("SubNotes") || xml == QLatin1String("SubSourceTitle")) continue;
        gData.insert(obj->value(i)->getAsString().trimmed());
    }
    for (int i = 0; i < obj->objCount(); ++i)
        addDataTexts(obj->obj(i));
    for (int i = 0; i < obj->ListCount(); ++i) {
        TDataObjList* list = obj->list(i);
        for (int j = 0; j < list->objCount(); ++j)
            addDataTexts(list->obj(j));
    }
}

// A visible text needs no marks when it holds no letter (numbers, signs, units such as "%" or "€"),
// is a single letter (an identifier such as a tariff band), an ISO currency code, a file name or
// path, or data (above; a link's text counts without its tags).
bool needsMarks(const QString& shown) {
    if (shown.contains(QChar(0x27E6))) return false;
    if (std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.isLetter(); })) return false;
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    const QString text = QString(shown).remove(tags).trimmed();
    if (text.size() == 1) return false;
    static const QSet<QString> currencies = [] {
        QSet<QString> codes;
        for (const QLocale& l :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
            codes.insert(l.currencySymbol(QLocale::CurrencyIsoCode));
        return codes;
    }();
    static const QRegularExpression bracketed(QStringLiteral(R"(^\((.*)\)$)"));
    const QRegularExpressionMatch inBrackets = bracketed.match(text);
    if (currencies.contains(inBrackets.hasMatch() ? inBrackets.captured(1) : text)) return false;
    static const QRegularExpression file(QStringLiteral(R"(^\S*\.(xml|lng|pdf|html|csv)$|^/)"));
    if (file.match(text).hasMatch()) return false;
    return !gData.contains(text);
}

// Every unmarked visible text below root: labels, buttons, group boxes, tabs, header cells, the fixed
// cells of grids, tooltips and window titles.
QStringList unmarkedTexts(QWidget* root, const QString& where) {
    QStringList found;
    const auto check = [&](const QWidget* w, const char* kind, const QString& text) {
        if (needsMarks(text))
            found
                << QStringLiteral("%1: %2 %3 \"%4\"").arg(where, QLatin1String(kind), w->objectName(), text);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible()) continue;
        check(w, "tooltip", w->toolTip());
        if (w->isWindow()) check(w, "window title", w->windowTitle());
        if (auto* l = qobject_cast<QLabel*>(w))
            check(w, "label", l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            check(w, "button", b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            check(w, "group", g->title());
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                check(w, "tab", t->tabText(i));
        if (auto* grid = qobject_cast<TExtStringGrid*>(w)) {
            // The fixed rows (column titles, units) and the fixed columns (row titles).
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    if ((r < grid->fixedRows() || c < grid->fixedCols()) && !grid->isColumnHidden(c) &&
                        !grid->isRowHidden(r) && grid->item(r, c))
                        check(w, "grid title", grid->item(r, c)->text());
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            if (table->horizontalHeader()->isVisible())
                for (int c = 0; c < table->columnCount(); ++c)
                    if (table->horizontalHeaderItem(c))
                        check(w, "header", table->horizontalHeaderItem(c)->text());
            if (table->verticalHeader()->isVisible())
                for (int r = 0; r < table->rowCount(); ++r)
                    if (table->verticalHeaderItem(r))
                        check(w, "header", table->verticalHeaderItem(r)->text());
        }
    }
    return found;
}

class LanguagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        switchLanguage(kDefaultLanguage);
        gSink.fShown.clear();
        gSink.fAnswers.clear();
        QSettings(QStringLiteral("Morvane Software"), QStringLiteral("Fermalux")).clear();
        fFiles = languageFiles();
        fDesk = std::make_unique<TDesktop>();
        fDesk->window()->show();
    }
    void TearDown() override {
        fDesk.reset();
        setLanguageFiles(fFiles);
        switchLanguage(kDefaultLanguage);
    }
    TpsProjC* proj() { return fDesk->projectSet(); }

    // Visits every page of both sets in navigation order and runs inspect on each.
    void everyPage(const std::function<void(TPageDescr*)>& inspect) {
        TProjMainController* main = fDesk->controller();
        for (const int setID : {kProjectSetID, kSubsidySetID}) {
            main->navigateTo(setID);
            TPageSetController* c = main->getPageSetDescrID(setID)->controller();
            for (TPageDescr* page : TMainPageController::pagesInNavigationOrder(c)) {
                c->navigateTo(page);
                QCoreApplication::processEvents();
                inspect(page);
            }
        }
        main->navigateTo(kProjectSetID);
    }

    std::unique_ptr<TDesktop> fDesk;
    std::vector<TLanguageFile> fFiles;
};

TEST_F(LanguagesTest, TheCatalogueHoldsEveryTextThePagesDeclare) {
    const TCatalogue base = cliCatalogue(false);
    ASSERT_GT(base.count(), 2000);
    QStringList missing;
    int declared = 0;
    everyPage([&](TPageDescr* page) {
        for (const QString& text : declaredTextsBelow(fDesk->window())) {
            ++declared;
            if (!base.contains(textKey(text)))
                missing << QStringLiteral("%1: \"%2\"").arg(page->pageID()).arg(text);
        }
    });
    missing.removeDuplicates();
    EXPECT_GT(declared, 50);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    // The storage page's tables among them.
    for (const char* text : {"Storage of biomass", "Storage of digestate", "Separation", "Drying",
                             "Further processing of the liquid fraction", "Global exploitation overview"})
        EXPECT_TRUE(base.contains(textKey(QString::fromUtf8(text)))) << text;
}

TEST_F(LanguagesTest, InThePseudoLanguageEveryVisibleTextIsMarked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("pseudo.lng"));
    writeCatalogue(cliCatalogue(true), file);
    std::vector<TLanguageFile> files = fFiles;
    files.push_back({kPseudoLanguage, QStringLiteral("Pseudo"), file});
    setLanguageFiles(files);
    fDesk->controller()->onLangFlagClick(nullptr, kPseudoLanguage);
    ASSERT_EQ(currentLanguage(), kPseudoLanguage);
    QCoreApplication::processEvents();

    gData.clear();
    // The languages' names as they name themselves: the files' and the base catalogue's (English).
    for (const TLanguageFile& f : languageFiles())
        gData.insert(f.fName);
    gData.insert(buildBaseCatalogue().languageName());
    // A project under a scheme, so that the results show the notes of its rules.
    TDataObj* exploitation = proj()->currProject()->getSubObjWithDefID(defExploitationIn);
    exploitation->getValueWithID(valfinancial_aspects_apply_subsidy)->setAsBoolean(true);
    exploitation->getValueWithID(valfinancial_aspects_country)->setAsInteger(2);
    QCoreApplication::processEvents();
    TProjectSubsidy* rules = proj()->currProject()->projectSub();
    ASSERT_NE(rules, nullptr);
    const auto shownRuleText = [rules](const char* xml) {
        return shownName(rules->getSubObjWithDefID(defSubsidyGermany)
                             ->getValueWithXML(QLatin1String(xml))
                             ->getAsString()
                             .trimmed());
    };
    // The German rules' note and source title in the pseudo-language, as the pages show them.
    for (const char* xml : {"SubNotes", "SubSourceTitle"})
        EXPECT_TRUE(shownRuleText(xml).startsWith(QChar(0x27E6))) << xml;
    bool noteShown = false;
    QStringList unmarked;
    everyPage([&](TPageDescr* page) {
        addDataTexts(proj()->currProject());
        if (TpsProjSubC* sub = fDesk->controller()->subsidySet()) addDataTexts(sub->currProjectSub());
        unmarked += unmarkedTexts(fDesk->window(), QString::number(page->pageID()));
        for (const QLabel* l : fDesk->window()->findChildren<QLabel*>(QStringLiteral("lbDataWarnings")))
            if (l->isVisible() && l->text().contains(shownRuleText("SubNotes"))) noteShown = true;
    });
    EXPECT_TRUE(noteShown) << "the pages show the notes of the rules in the user's language";

    // The boxes the pages show: a refused number, the question on unsaved changes.
    proj()->navigateTo(31);
    QCoreApplication::processEvents();
    auto* edit = fDesk->window()->findChild<QLineEdit*>(QStringLiteral("edtrt_user"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    proj()->navigateTo(32);
    edit->setText(QString());
    gSink.fAnswers.push_back(idCancel);
    setValueText(
        findValueByPath(proj()->currProject(), QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i")),
        QStringLiteral("1234"), QString());
    fDesk->window()->close();
    ASSERT_GE(gSink.fShown.size(), 2u);
    for (const TMessageRequest& r : gSink.fShown) {
        if (needsMarks(r.fText)) unmarked << QStringLiteral("box text \"%1\"").arg(r.fText);
        if (needsMarks(r.fCaption.section(QStringLiteral(" -- "), 1)))
            unmarked << QStringLiteral("box caption \"%1\"").arg(r.fCaption);
    }

    // The report preview, inspected while it is open.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!preview) return;
        seen = true;
        unmarked += unmarkedTexts(preview, QStringLiteral("report preview"));
        preview->reject();
    });
    static_cast<TfrmOfflineProjectActionBar*>(proj()->actionBar()->page())->generateReport();
    EXPECT_TRUE(seen);

    unmarked.removeDuplicates();
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.size() << " unmarked:\n"
                                    << unmarked.join(QLatin1Char('\n')).toStdString();
}

} // namespace
