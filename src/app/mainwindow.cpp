#include "mainwindow.h"

#include "accessibility.h"
#include "globals.h"
#include "language.h"
#include "navsplitter.h"
#include "navstyle.h"
#include "translate.h"
#include "uitext.h"

#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace fmx {

namespace {

QString formatPercentS(QString text, const QStringList& args) {
    for (const QString& a : args) {
        const int at = text.indexOf(QLatin1String("%s"));
        if (at < 0) break;
        text.replace(at, 2, a);
    }
    return text;
}

} // namespace

TfrmMain::TfrmMain() {
    setObjectName(QStringLiteral("frmMain"));
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: slogan, version, flags.
    auto* header = new QWidget(central);
    header->setObjectName(QStringLiteral("pnHeader"));
    header->setFixedHeight(48);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, QColor(0x4A, 0x6B, 0x2F));
    pal.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(pal);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 12, 0);
    // Slogan and version are cut at their end (whole in their tooltip) in a narrow window, so the
    // header never holds the window wider than the screen.
    auto* slogan = new TElidedLabel(header);
    slogan->setObjectName(QStringLiteral("lbSlogan"));
    QFont big = slogan->font();
    big.setPixelSize(20);
    big.setBold(true);
    slogan->setFont(big);
    declareText(slogan, "Fermalux: does biogas pay on your farm?");
    headerRow->addWidget(slogan, 1);
    fVersion = new TElidedLabel(header);
    fVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fVersion->setObjectName(QStringLiteral("lbVersion"));
    headerRow->addWidget(fVersion);
    headerRow->addSpacing(16);
    auto* flags = new QWidget(header);
    flags->setObjectName(QStringLiteral("pnFlags"));
    flags->setFixedSize(8 * 32 + 4, 36);
    headerRow->addWidget(flags);
    column->addWidget(header);

    // The navigation keeps its light surface and dark text on any colour scheme (its colours are
    // the styles'); its scroll bar and focus frames are drawn on it alike.
    auto* mainNav = new QWidget(central);
    mainNav->setObjectName(QStringLiteral("pnMainNavigation"));
    mainNav->setPalette(lightSurfacePalette());
    column->addWidget(mainNav);

    auto* secBox = new QScrollArea;
    secBox->setObjectName(QStringLiteral("sbSecondaryNavigation"));
    secBox->setFrameShape(QFrame::NoFrame);
    secBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    secBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    secBox->setAutoFillBackground(true);
    QPalette secPal = lightSurfacePalette();
    secPal.setColor(QPalette::Window, QColor(0xE9, 0xE9, 0xE9));
    secBox->setPalette(secPal);
    auto* sec = new QWidget;
    sec->setObjectName(QStringLiteral("pnSecondaryNavigation"));
    secBox->setWidgetResizable(true); // the column's width follows the box; its height is the tree's
    secBox->setWidget(sec);
    secBox->setFocusPolicy(Qt::NoFocus); // its rows take the focus

    auto* pages = new QWidget;
    auto* right = new QVBoxLayout(pages);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    auto* bar = new QWidget(pages);
    bar->setObjectName(QStringLiteral("pnActionBar"));
    right->addWidget(bar);
    auto* content = new QScrollArea(pages);
    content->setObjectName(QStringLiteral("sbContent"));
    content->setFrameShape(QFrame::NoFrame);
    content->setFocusPolicy(Qt::NoFocus); // the page's controls take the focus
    right->addWidget(content, 1);
    // The user may drag the navigation column wider or narrower.
    column->addWidget(new TNavSplitter(secBox, pages, central), 1);
    setTexts();
}

void TfrmMain::setTexts() {
    // The version and its release date hold data: shown anew in each language, not declared.
    const TBGXApplGlobals* g = gApplGlobals();
    // The release date is kept as English text; shown in the words of the chosen language.
    QString released = g ? g->gReleaseDate : QString();
    const QDate date = QLocale::c().toDate(released, QStringLiteral("d MMMM yyyy"));
    if (date.isValid()) released = languageDateText(date, currentLanguage());
    fVersion->setText(formatPercentS(tl(QStringLiteral("Version %s (%s)")),
                                     {g ? g->gClientVersionStr : QString(), released}));
}

void TfrmMain::setProjectCaption(const QString& projectName, bool modified) {
    // The product's own name, as the header and the report write it (a language may transliterate it).
    QString caption = tl(QStringLiteral("Fermalux"));
    if (!projectName.isEmpty()) caption += QStringLiteral(" - ") + projectName;
    setWindowTitle(caption + QStringLiteral("[*]"));
    setWindowModified(modified);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (fCanClose && !fCanClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (fOnClosed) fOnClosed();
}

} // namespace fmx
