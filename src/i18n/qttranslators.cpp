#include "qttranslators.h"

#include "language.h"
#include "log.h"
#include "textkeys.h"
#include "translate.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>

#include <memory>

namespace fmx {
namespace {

struct TInstalled {
    std::unique_ptr<QTranslator> fQt;
    std::unique_ptr<TCatalogueTranslator> fOurs;
};

TInstalled& installed() {
    static TInstalled state;
    return state;
}

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

} // namespace

QString TCatalogueTranslator::translate(const char* /*context*/, const char* sourceText,
                                        const char* /*disambiguation*/, int /*n*/) const {
    if (!sourceText || !*sourceText) return {};
    const std::shared_ptr<const TCatalogue> cat = activeCatalogue();
    if (!cat) return {};
    const QString text = cat->text(textKey(QString::fromUtf8(sourceText)));
    return text.isEmpty() ? QString() : text;
}

QString qtTranslationsDir() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void removeQtTranslations() {
    TInstalled& s = installed();
    if (onApplicationThread()) {
        if (s.fQt) QCoreApplication::removeTranslator(s.fQt.get());
        if (s.fOurs) QCoreApplication::removeTranslator(s.fOurs.get());
    }
    s.fQt.reset();
    s.fOurs.reset();
}

bool installQtTranslations(int languageID) {
    if (!onApplicationThread()) return false;
    removeQtTranslations();
    TInstalled& s = installed();
    // Ours first: Qt asks the translator installed last first, so Qt's own texts come from Qt's
    // files and ours, which Qt's files do not know, fall through to the catalogue.
    s.fOurs = std::make_unique<TCatalogueTranslator>();
    QCoreApplication::installTranslator(s.fOurs.get());
    const QLocale locale = localeForLanguage(languageID);
    if (locale.language() == QLocale::English) return false;
    auto qt = std::make_unique<QTranslator>();
    // "qtbase_nl_NL.qm", then "qtbase_nl.qm".
    if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), qtTranslationsDir())) {
        logInfo(lmk_logWarning, QStringLiteral("Qt has no translations of its own for %1 in %2")
                                    .arg(locale.name(), qtTranslationsDir()));
        return false;
    }
    QCoreApplication::installTranslator(qt.get());
    s.fQt = std::move(qt);
    return true;
}

} // namespace fmx
