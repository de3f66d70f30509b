#include "page_declared.h"

#include "project_session.h"

#include "project.h"
#include "project_warnings.h"

#include "datalinks.h"
#include "guard.h"
#include "page_ids.h"
#include "translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fmx {

namespace {
const char* const kNotesOnChecks =
    tlLater("Notes on the rules and prices this calculation used: see the page %1.");
} // namespace

TDeclaredPage::TDeclaredPage(const QString& className, TPageSpec pageDecl)
    : fBuilt(new TBuiltPage(fCntPanel, std::move(pageDecl))),
      fWatcher([this] { fMarkers.update(fBuilt, project()); }) {
    // A form is named after its class without the type prefix, as every page of the program is.
    setObjectName(className.startsWith(QLatin1Char('T')) ? className.mid(1) : className);
}

TDeclaredPage::~TDeclaredPage() = default;

TProject* TDeclaredPage::project() const {
    if (fProject) return fProject;
    auto* c = dynamic_cast<TpsProjC*>(setController());
    return c ? c->currProject() : nullptr;
}

void TDeclaredPage::formShow(TPageDescr*) {
    setTexts();
    fBuilt->bind(project());
    // Every money unit in the project's currency, one notation ("€/ton", "PLN/ton"); a page's own
    // rules may then set its particular labels.
    fBuilt->applyCurrency(projectUsesPLN(project()));
    updateDisplay();
    refreshDataWarnings();
    fBuilt->alignCaptions();
    fWatcher.watch(project());
    fMarkers.update(fBuilt, project());
}

void TDeclaredPage::showDataWarnings(bool notesInFull) {
    if (fDataWarnings) return;
    fDataWarnings = new QLabel(fBuilt->body());
    fDataWarnings->setObjectName(QStringLiteral("lbDataWarnings"));
    fDataWarnings->setWordWrap(true);
    fDataWarnings->setTextFormat(Qt::PlainText);
    fDataWarnings->setMaximumWidth(900);
    fDataWarnings->setStyleSheet(QStringLiteral("QLabel { background: #fff4ce; border: 1px solid #e0b400; "
                                                "border-radius: 3px; padding: 6px; color: #3b2f00; }"));
    fDataWarnings->hide();
    fBuilt->columnLayout(0)->insertWidget(0, fDataWarnings);
    if (notesInFull) return;
    // The notes' line: a sentence and a button named after the page it opens.
    fDataNotes = new QWidget(fBuilt->body());
    fDataNotes->setObjectName(QStringLiteral("pnDataNotes"));
    fDataNotes->setMaximumWidth(900);
    auto* row = new QHBoxLayout(fDataNotes);
    row->setContentsMargins(0, 0, 0, 0);
    fDataNotesText = new QLabel(fDataNotes);
    fDataNotesText->setObjectName(QStringLiteral("lbDataNotes"));
    fDataNotesText->setWordWrap(true);
    fDataNotesText->setTextFormat(Qt::PlainText);
    row->addWidget(fDataNotesText, 1);
    fDataNotesButton = new QPushButton(fDataNotes);
    fDataNotesButton->setObjectName(QStringLiteral("btDataNotesChecks"));
    connect(fDataNotesButton, &QPushButton::clicked, this,
            guarded(kFailShowPage, [this] { navigateLater(pgChecks); }));
    row->addWidget(fDataNotesButton, 0, Qt::AlignTop);
    fDataNotes->hide();
    fBuilt->columnLayout(0)->insertWidget(1, fDataNotes);
}

void TDeclaredPage::refreshDataWarnings() {
    if (!fDataWarnings) return;
    TProject* p = project();
    QStringList lines;
    bool notes = false;
    if (p)
        for (const TProjectWarning& w : dataWarnings(*p)) {
            if (fDataNotes && w.severity == QLatin1String("note"))
                notes = true;
            else
                lines << w.text;
        }
    fDataWarnings->setText(lines.join(QLatin1Char('\n')));
    fDataWarnings->setVisible(!lines.isEmpty());
    if (!fDataNotes) return;
    if (notes) {
        TPageDescr* checks = setController() ? setController()->getPageWithID(pgChecks) : nullptr;
        const QString name = checks ? checks->navLabel() : tl(QStringLiteral("Checks"));
        fDataNotesText->setText(tl(QString::fromUtf8(kNotesOnChecks)).arg(name));
        fDataNotesButton->setText(name);
    }
    fDataNotes->setVisible(notes);
}

void TDeclaredPage::initAfterLanguageSwitch() {
    fBuilt->retranslate();
    // The links show enumeration texts and numbers in the new language once rebound.
    fBuilt->bind(nullptr);
    formShow(descr());
}

void TDeclaredPage::navigateLater(int pageID) {
    TPageSetController* c = setController();
    if (c) c->navigateLater(pageID);
}

void TDeclaredPage::setCurrencyUnits(const std::vector<QString>& xmlNames, const QString& euroUnit) {
    const bool pln = projectUsesPLN(project());
    for (const QString& xml : xmlNames)
        if (QLabel* u = fBuilt->unit(xml)) u->setText(currencyUnit(euroUnit, pln));
}

std::vector<std::pair<QString, QString>> energyCaseColumns(const char* TCaseNames::*namePart) {
    static const char* const titles[] = {tlLater("Electricity"), tlLater("Electricity with heat delivery"),
                                         tlLater("Biomethane"), tlLater("Biomethane with heat supplier")};
    std::vector<std::pair<QString, QString>> cols;
    for (int c = 0; c < 4; ++c)
        cols.emplace_back(QLatin1String(kCaseNames[static_cast<size_t>(c)].*namePart),
                          QLatin1String(titles[c]));
    return cols;
}

TTableDecl exploitationOverviewTable(int obj, int column) {
    TTableDecl t{QStringLiteral("gbGlobalExploitation"),
                 tlLater("Global exploitation overview"),
                 obj,
                 {QStringLiteral("Total")},
                 energyCaseColumns(&TCaseNames::investment)};
    t.column = column;
    return t;
}

void updateExploitationOverview(TBuiltPage* page, TProject* project) {
    if (QLabel* u = page->unit(QStringLiteral("Total")))
        u->setText(projectUsesPLN(project) ? QStringLiteral("(PLN)") : QStringLiteral("(€)"));
}

} // namespace fmx
