// Page 1001, "Load and Save" of the subsidy page set: the rule file being edited, loaded from and
// saved to "*.base.xml" files.
#pragma once

#include "navcontrol.h"

namespace fmx {

class TpsProjSubC;

class TfrmSubsidyLoadSave : public TNPage {
    Q_OBJECT
public:
    TfrmSubsidyLoadSave();
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

    void load();
    void save();
    void saveAs();
    // "Save" is enabled only when the rules have a file; the fields show its folder and name.
    void refresh();

private:
    TpsProjSubC* controller() const;
};

} // namespace fmx
