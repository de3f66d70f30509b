// fmx_guide: builds the user guide FMXC_help_v2.html and FMXC_help_v2.pdf from its HTML source and
// the pictures of a SCREENSHOTS: run. The pictures ("shots/<name>.png" in the source) go into the
// HTML file itself, so that the guide is one file; the PDF is printed with Qt's text engine.
// A guide with a missing picture, a link inside it that leads nowhere or two places with the same
// name is refused.
//
// Usage: fmx_guide SOURCE.html SHOTS_DIR OUT.html OUT.pdf
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextDocument>

#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "fmx_guide: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return fail(QStringLiteral("usage: fmx_guide SOURCE.html SHOTS_DIR OUT.html OUT.pdf"));
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(args[1]));
    const QString html = QString::fromUtf8(source.readAll());
    const QDir shots(args[2]);

    // Every place a link may lead to: id="..." (and the older name="...") once each.
    static const QRegularExpression placeRef(QStringLiteral("\\s(?:id|name)=\"([^\"]+)\""));
    QSet<QString> places;
    for (auto it = placeRef.globalMatch(html); it.hasNext();) {
        const QString place = it.next().captured(1);
        if (places.contains(place))
            return fail(QStringLiteral("%1: the place \"%2\" is named twice").arg(args[1], place));
        places.insert(place);
    }
    static const QRegularExpression linkRef(QStringLiteral("href=\"#([^\"]*)\""));
    for (auto it = linkRef.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (!places.contains(target))
            return fail(QStringLiteral("%1: the link to \"#%2\" leads nowhere").arg(args[1], target));
    }

    static const QRegularExpression imageRef(QStringLiteral("src=\"(shots/([^\"]+))\""));
    QString single = html;
    QTextDocument document;
    for (auto it = imageRef.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        QFile picture(shots.filePath(match.captured(2)));
        if (!picture.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("the picture %1 is missing").arg(picture.fileName()));
        const QByteArray bytes = picture.readAll();
        single.replace(match.captured(1),
                       QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
        document.addResource(QTextDocument::ImageResource, QUrl(match.captured(1)), QImage::fromData(bytes));
    }

    QSaveFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(single.toUtf8()) < 0 || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(args[3]));

    const QString pdfPart = args[4] + QStringLiteral(".part");
    {
        QPdfWriter pdf(pdfPart);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        pdf.setTitle(QStringLiteral("Fermalux user guide"));
        // The printed page is narrower than a screen: pictures at three quarters of their width.
        QString printed = html;
        printed.replace(QStringLiteral("width=\"640\""), QStringLiteral("width=\"480\""));
        // Qt's PDF keeps a link inside the document as an address no reader can follow: on paper
        // such links are plain text.
        static const QRegularExpression innerLink(QStringLiteral("<a href=\"#[^\"]*\">(.*?)</a>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
        printed.replace(innerLink, QStringLiteral("\\1"));
        document.setHtml(printed);
        document.print(&pdf);
    }
    QFile::remove(args[4]);
    if (!QFile::rename(pdfPart, args[4])) return fail(QStringLiteral("cannot write %1").arg(args[4]));
    return 0;
}
