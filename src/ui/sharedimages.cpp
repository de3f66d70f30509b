#include "sharedimages.h"

#include "fmx_assert.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

// Resources of a static library are registered by hand (outside any namespace).
static void initSharedImageResources() {
    Q_INIT_RESOURCE(sharedimages);
}

namespace fmx {

namespace {

QHash<QString, QPixmap>& cache() {
    static QHash<QString, QPixmap> pictures;
    return pictures;
}

QPixmap renderSvg(const QString& resource, QSize size) {
    QSvgRenderer renderer(resource);
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    return pixmap;
}

QPixmap standardIcon(const QString& type, int size, bool grey) {
    static const QHash<QString, QStyle::StandardPixmap> icons{
        {QStringLiteral("Critical"), QStyle::SP_MessageBoxCritical},
        {QStringLiteral("Warning"), QStyle::SP_MessageBoxWarning},
        {QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton},
        {QStringLiteral("OK"), QStyle::SP_DialogOkButton},
        {QStringLiteral("Info"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("Question"), QStyle::SP_MessageBoxQuestion},
    };
    const auto it = icons.constFind(type);
    if (it == icons.constEnd() || !qApp) return {};
    const QIcon icon = QApplication::style()->standardIcon(*it);
    return icon.pixmap(QSize(size, size), grey ? QIcon::Disabled : QIcon::Normal);
}

QPixmap makeImage(const QString& type, int size) {
    static const QStringList messageSizes{QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32"),
                                          QStringLiteral("48"), QStringLiteral("64")};
    // The two user guides: the HTML guide's question mark, the PDF guide's document.
    if (size > 0 && (type == QLatin1String("HelpGuide") || type == QLatin1String("HelpPdf")))
        return renderSvg(type == QLatin1String("HelpGuide") ? QStringLiteral(":/fmx/images/help_guide.svg")
                                                            : QStringLiteral(":/fmx/images/help_pdf.svg"),
                         QSize(size, size));
    if (size > 0 && messageSizes.contains(QString::number(size))) return standardIcon(type, size, false);
    if (size == -32 && type == QLatin1String("Question")) return standardIcon(type, 32, true);
    // The two user guides: the HTML guide's question mark, the PDF guide's document.
    if (size > 0 && (type == QLatin1String("HelpGuide") || type == QLatin1String("HelpPdf")))
        return renderSvg(type == QLatin1String("HelpGuide") ? QStringLiteral(":/fmx/images/help_guide.svg")
                                                            : QStringLiteral(":/fmx/images/help_pdf.svg"),
                         QSize(size, size));
    if (size == 11) {
        static const QHash<QString, QString> expansion{
            {QStringLiteral("Expanded"), QStringLiteral("expanded")},
            {QStringLiteral("ExpandedHover"), QStringLiteral("expanded_hover")},
            {QStringLiteral("NotExpanded"), QStringLiteral("notexpanded")},
            {QStringLiteral("NotExpandedHover"), QStringLiteral("notexpanded_hover")},
        };
        const auto it = expansion.constFind(type);
        if (it == expansion.constEnd()) return {};
        return renderSvg(QStringLiteral(":/fmx/images/") + *it + QStringLiteral(".svg"), QSize(11, 11));
    }
    if (size == 0 && type.startsWith(QLatin1String("Flag_"))) {
        static const QStringList countries{QStringLiteral("UK"), QStringLiteral("NL"), QStringLiteral("FR"),
                                           QStringLiteral("DE"), QStringLiteral("US"), QStringLiteral("PL"),
                                           QStringLiteral("IT"), QStringLiteral("ET")};
        const QString country = type.mid(5);
        if (!countries.contains(country)) return {};
        return renderSvg(QStringLiteral(":/fmx/images/flag_") + country + QStringLiteral(".svg"),
                         QSize(22, 15));
    }
    return {};
}

} // namespace

QPixmap sharedImage(const QString& imgType, int size) {
    static const bool registered = [] {
        initSharedImageResources();
        return true;
    }();
    (void)registered;
    const QString key = imgType + QLatin1Char('#') + QString::number(size);
    auto it = cache().find(key);
    if (it == cache().end()) it = cache().insert(key, makeImage(imgType, size));
    return *it;
}

void getImage(const QString& imgType, int size, QLabel* target) {
    const QPixmap picture = sharedImage(imgType, size);
    FMX_ASSERT(!picture.isNull(), QStringLiteral("getImage failes for imgType ") + imgType +
                                      QStringLiteral(" size ") + QString::number(size));
    if (target && !picture.isNull()) target->setPixmap(picture);
}

void getFlagImage(const QString& countryName, QLabel* target) {
    getImage(QStringLiteral("Flag_") + countryName, 0, target);
}

void releaseSharedImages() {
    cache().clear();
}

} // namespace fmx
