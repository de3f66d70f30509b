// Qt's own texts (message box buttons, file and print dialogs, context menus) and tr() texts of our
// own code in the current language. Two translators are installed on the application: Qt's
// translations of the language (qtbase_<language>.qm from Qt's translations folder, Debian package
// qt6-translations-l10n) and one that answers from our active catalogue by the text's "U_" key.
// Installing them makes Qt send QEvent::LanguageChange to every window.
#pragma once

#include <QString>
#include <QTranslator>

namespace fmx {

// Answers a translation request from the active catalogue (see translate.h): the catalogue's text
// for textKey(sourceText), or a null string (Qt then asks the next translator or keeps the source).
class TCatalogueTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Puts both translators for languageID in place of the previous ones (application thread, once a
// QCoreApplication exists; otherwise nothing happens). Returns whether Qt has translations of its
// own for the language (English needs none and gives false too).
bool installQtTranslations(int languageID);
// Takes both translators off the application.
void removeQtTranslations();
// The folder of Qt's own translations.
QString qtTranslationsDir();

} // namespace fmx
