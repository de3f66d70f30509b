#include "page_title.h"

#include <QLabel>
#include <QVBoxLayout>

namespace fmx {

TfrmTitlePage::TfrmTitlePage(const QString& className) {
    setObjectName(className.startsWith(QLatin1Char('T')) ? className.mid(1) : className);
    auto* column = new QVBoxLayout(fCntPanel);
    column->setContentsMargins(24, 20, 24, 20);
    fTitle = new QLabel(fCntPanel);
    fTitle->setObjectName(QStringLiteral("lbPageTitle"));
    QFont f = fTitle->font();
    f.setPixelSize(20);
    f.setBold(true);
    fTitle->setFont(f);
    column->addWidget(fTitle);
    column->addStretch(1);
}

void TfrmTitlePage::formShow(TPageDescr* sender) {
    if (sender) fTitle->setText(sender->navLabel());
}

void TfrmTitlePage::initAfterLanguageSwitch() {
    if (descr()) fTitle->setText(descr()->navLabel());
}

} // namespace fmx
