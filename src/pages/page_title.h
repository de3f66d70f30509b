// A page whose own content is not built yet: it shows its title.
#pragma once

#include "navcontrol.h"

class QLabel;

namespace fmx {

class TfrmTitlePage : public TNPage {
    Q_OBJECT
public:
    explicit TfrmTitlePage(const QString& className);
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

private:
    QLabel* fTitle;
};

} // namespace fmx
