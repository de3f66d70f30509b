// The language flags of the main window: one flag per language the program can show (English and
// one per language file found), placed from the right edge of their panel leftwards. Clicking the
// flag of another language makes it current and reports the new language identifier.
#pragma once

#include "navstyle.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fmx {

// The country of a language identifier ("NL" for 1043, "UK" for 2057). Any identifier outside the
// table is an assertion failure; the result is then empty.
QString convertLangIDToCountryName(int langID);

struct TFlagPanel {
    TNavImage* fImg = nullptr;
    TNavPanel* fPanel = nullptr;
    TNavShape* fShape = nullptr;
    int fLangID = 0;
    QString fLangName;
};

class TLanguageFlag {
public:
    // languages: identifier and name of every language, in the order the flags are placed (the first
    // at the right edge). A language without a country has no flag and is left out.
    TLanguageFlag(QWidget* panel, QWidget* mainPage, const TNavPanelStylingSet& style,
                  const std::vector<std::pair<int, QString>>& languages, int currLangID);
    ~TLanguageFlag();
    TLanguageFlag(const TLanguageFlag&) = delete;
    TLanguageFlag& operator=(const TLanguageFlag&) = delete;

    // Sender (the flag's panel, shape or image) and the new language identifier.
    std::function<void(QObject* sender, int newLangID)> fOnClick;

    int currLangID() const { return fCurrLangID; }
    // Makes a language current and restyles the flags (none in hover state).
    void setActiveLang(int langID);
    // A click on a flag: nothing for the current language; otherwise it becomes current, fOnClick
    // runs and the flags are restyled with the clicked one in hover state.
    void flagClicked(TFlagPanel* flag);
    const std::vector<std::unique_ptr<TFlagPanel>>& flags() const { return fFlags; }
    TFlagPanel* flagOf(int langID) const;
    // The panel holding the flags and the main window they belong to.
    QWidget* panel() const { return fPanel; }
    QWidget* mainPage() const { return fMainPage; }

    static constexpr int kFlagSize = 28;
    static constexpr int kFlagStep = 32;

private:
    void restyle(TFlagPanel* hover);

    QWidget* fPanel;
    QWidget* fMainPage;
    std::vector<std::unique_ptr<TFlagPanel>> fFlags;
    int fCurrLangID;
    TNavPanelStylingSet fStyle;
};

} // namespace fmx
