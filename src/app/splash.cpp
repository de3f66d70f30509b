#include "splash.h"

#include "globals.h"
#include "translate.h"
#include "uitext.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace fmx {

namespace {

// A small drawing of a digester with a gas dome, the program's picture.
QPixmap digesterPicture() {
    QPixmap pixmap(120, 90);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3A, 0x55, 0x24), 2));
    p.setBrush(QColor(0x8F, 0xB8, 0x5A));
    p.drawChord(QRectF(10, 10, 100, 60), 0, 180 * 16);
    p.setBrush(QColor(0x6B, 0x8E, 0x3F));
    p.drawRect(QRectF(10, 40, 100, 40));
    p.setPen(QPen(QColor(0xFC, 0xC8, 0x00), 3));
    p.drawLine(QPointF(60, 12), QPointF(60, 2));
    return pixmap;
}

} // namespace

TfrmStartup::TfrmStartup() {
    setObjectName(QStringLiteral("frmStartup"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(446, 320);
    declareText(this, "Fermalux: does biogas pay on your farm?", TTextRole::WindowTitle);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("lbTitle"));
    declareText(title, "Fermalux: does biogas pay on your farm?");
    QFont big = title->font();
    big.setPixelSize(22);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* picture = new QLabel(this);
    picture->setPixmap(digesterPicture());
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture, 1);
    auto* developer = new QLabel(
        tl(QStringLiteral("This software is developed by:")) + QStringLiteral("\nMorvane Software"), this);
    developer->setAlignment(Qt::AlignCenter);
    column->addWidget(developer);
    const TBGXApplGlobals* g = gApplGlobals();
    auto* version = new QLabel(
        tl(QStringLiteral("Version %s")).replace(QLatin1String("%s"), g ? g->gClientVersionStr : QString()),
        this);
    version->setObjectName(QStringLiteral("lbVersion"));
    version->setAlignment(Qt::AlignCenter);
    column->addWidget(version);
    auto* ok = new QPushButton(this);
    ok->setObjectName(QStringLiteral("btClose"));
    declareText(ok, "OK");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignCenter);

    fTimer = new QTimer(this);
    fTimer->setInterval(50);
    connect(fTimer, &QTimer::timeout, this, [this] {
        if (fShownSince.isValid() && fShownSince.elapsed() > kShowMs) accept();
    });
}

void TfrmStartup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    fShownSince.start();
    fTimer->start();
}

void showStartUpForm() {
    TfrmStartup form;
    form.exec();
}

} // namespace fmx
