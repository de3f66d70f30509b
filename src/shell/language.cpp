#include "language.h"

#include "log.h"
#include "messages.h"
#include "params.h"
#include "settings.h"
#include "textmark.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>

namespace fmx {
namespace {

std::atomic<int> gLanguage{kDefaultLanguage};

} // namespace

int chooseLanguage() {
    int language = 0;
    if (!checkIntParam(QStringLiteral("LANG"), 0, language, false, true)) {
        bool ok = false;
        const int fromEnvironment = qEnvironmentVariable("LANG").trimmed().toInt(&ok);
        language = ok ? fromEnvironment : savedLanguage();
    }
    return language == 0 ? kDefaultLanguage : language;
}

int currentLanguage() {
    return gLanguage.load();
}
void setCurrentLanguage(int languageId) {
    gLanguage.store(languageId);
}

QString countryCodeForLanguage(int languageId) {
    switch (languageId) {
    case 1031:
    case 2055:
    case 3079:
    case 4103:
    case 5127:
        return QStringLiteral("DE");
    case 1033:
        return QStringLiteral("US");
    case 1036:
    case 2060:
    case 3084:
    case 4108:
    case 5132:
    case 6156:
        return QStringLiteral("FR");
    case 1040:
    case 2064:
        return QStringLiteral("IT");
    case 1043:
    case 2067:
        return QStringLiteral("NL");
    case 1045:
        return QStringLiteral("PL");
    case 1061:
        return QStringLiteral("ET");
    case 2057:
    case 3081:
    case 4105:
    case 5129:
        return QStringLiteral("UK");
    default:
        return QString();
    }
}

QLocale localeForLanguage(int languageId) {
    switch (languageId & 0x3FF) { // the primary language of a Windows language identifier
    case 0x07:
        return QLocale(QLocale::German);
    case 0x0C:
        return QLocale(QLocale::French);
    case 0x10:
        return QLocale(QLocale::Italian);
    case 0x13:
        return QLocale(QLocale::Dutch);
    case 0x15:
        return QLocale(QLocale::Polish);
    case 0x25:
        return QLocale(QLocale::Estonian);
    default:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    }
}

QString languageDateText(const QDate& date, int languageId) {
    const QLocale locale = localeForLanguage(languageId);
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The weekday ("dddd") and the separator that follows or precedes it.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|[,\\s]*d{4}"));
    format.remove(weekday);
    // French writes the first of a month as an ordinal: "1er janvier 2026".
    if (locale.language() == QLocale::French && date.day() == 1) {
        static const QRegularExpression day(QStringLiteral("(?<![d'])d(?!d)"));
        format.replace(day, QStringLiteral("d'er'"));
    }
    // Day, month and year stay on one line in running text.
    return locale.toString(date, format.trimmed()).replace(QLatin1Char(' '), QChar(0x00A0));
}

TStartTemplate chooseStartTemplate(const QString& projectTemplateDir, int languageId) {
    const QDir dir(projectTemplateDir);
    const QString defaultPrefix = QStringLiteral("Default");
    const QString country = countryCodeForLanguage(languageId);
    // The newest current template of a prefix ("DE 2025 project template") comes before the
    // historic one ("DE project template"); the name of the historic one when there is none.
    const QStringList files = dir.entryList(QDir::Files);
    auto newest = [&files](const QString& prefix) {
        QString name = prefix + QStringLiteral(" project template");
        int year = 0;
        const QRegularExpression dated(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(prefix) + QStringLiteral(" (\\d{4}) project template\\.base\\.xml")));
        for (const QString& file : files) {
            const QRegularExpressionMatch m = dated.match(file);
            if (m.hasMatch() && m.captured(1).toInt() > year) {
                year = m.captured(1).toInt();
                name = file.chopped(int(QStringLiteral(".base.xml").size()));
            }
        }
        return name;
    };
    const QString defaultName = newest(defaultPrefix);
    TStartTemplate start;
    if (country.isEmpty()) {
        logInfo(lmk_logWarning, QStringLiteral("No project template for language %1; using \"%2\"")
                                    .arg(languageId)
                                    .arg(defaultName));
        start.fName = defaultName;
    } else {
        start.fName = newest(country);
    }
    start.fFile = dir.filePath(start.fName + QStringLiteral(".base.xml"));
    if (!QFile::exists(start.fFile)) {
        start.fName = defaultName;
        start.fFile = dir.filePath(defaultName + QStringLiteral(".base.xml"));
    }
    if (!QFile::exists(start.fFile)) {
        MsgError(translateShellText(tlLater("No project template could be found for the selected language or "
                                            "the default. The application can not continue and will shut "
                                            "down now.")));
        saveHalt(1, true, true, false);
    }
    return start;
}

} // namespace fmx
