#include "page_subsidyloadsave.h"

#include "guard.h"
#include "page_actions.h"
#include "uitext.h"

#include "project_session.h"

#include "project_files.h"
#include "project_warnings.h"

#include "translate.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fmx {

TfrmSubsidyLoadSave::TfrmSubsidyLoadSave() {
    setObjectName(QStringLiteral("frmSubsidyLoadSave"));
    auto* column = new QVBoxLayout(fCntPanel);
    column->setContentsMargins(16, 12, 16, 12);
    auto* group = new QGroupBox(fCntPanel);
    group->setObjectName(QStringLiteral("gbSubsidyFile"));
    group->setMaximumWidth(720);
    declareText(group, "Subsidy rules file");
    auto* groupColumn = new QVBoxLayout(group);
    auto* form = new QFormLayout;
    const auto field = [&](const char* name) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QStringLiteral("ed") + QString::fromLatin1(name));
        edit->setReadOnly(true);
        auto* label = new QLabel(group);
        label->setObjectName(QStringLiteral("lb") + QString::fromLatin1(name));
        label->setBuddy(edit);
        form->addRow(label, edit);
        return label;
    };
    declareText(field("Directory"), "Directory:");
    declareText(field("Filename"), "Filename:");
    groupColumn->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* name, void (TfrmSubsidyLoadSave::*handler)(), const char* failure) {
        auto* b = new QPushButton(group);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, guarded(failure, [this, handler] { (this->*handler)(); }));
        buttons->addWidget(b);
        return b;
    };
    declareText(add("btLoad", &TfrmSubsidyLoadSave::load, kFailLoadSubsidy), "Load");
    declareText(add("btSave", &TfrmSubsidyLoadSave::save, kFailSaveSubsidy), "Save");
    declareText(add("btSaveAs", &TfrmSubsidyLoadSave::saveAs, kFailSaveSubsidy), "Save as");
    buttons->addStretch(1);
    groupColumn->addLayout(buttons);
    // The rules' version and dates, and where the user's own rule files go.
    for (const char* name : {"lbRulesDates", "lbUserFolder"}) {
        auto* label = new QLabel(group);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        groupColumn->addWidget(label);
    }
    column->addWidget(group);
    column->addStretch(1);
}

TpsProjSubC* TfrmSubsidyLoadSave::controller() const {
    return static_cast<TpsProjSubC*>(setController());
}

void TfrmSubsidyLoadSave::formShow(TPageDescr*) {
    refresh();
}

// The declared texts follow the switch by themselves; the rules' dates and the user's folder are
// written again in the new language.
void TfrmSubsidyLoadSave::initAfterLanguageSwitch() {
    refresh();
}

void TfrmSubsidyLoadSave::refresh() {
    TProjectSubsidy* rules = controller() ? controller()->currProjectSub() : nullptr;
    const QString file = rules ? rules->useFileName() : QString();
    fCntPanel->findChild<QPushButton*>(QStringLiteral("btSave"))->setEnabled(!file.isEmpty());
    fCntPanel->findChild<QLineEdit*>(QStringLiteral("edDirectory"))
        ->setText(file.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    fCntPanel->findChild<QLineEdit*>(QStringLiteral("edFilename"))
        ->setText(file.isEmpty() ? QString() : QFileInfo(file).fileName());
    fCntPanel->findChild<QLabel*>(QStringLiteral("lbRulesDates"))
        ->setText(rules ? tl(QStringLiteral("These rules: %1")).arg(rulesSummaryText(rulesSummary(*rules)))
                        : QString());
    fCntPanel->findChild<QLabel*>(QStringLiteral("lbUserFolder"))
        ->setText(tl(QStringLiteral(
                         "Your own rule files: %1. A file there wins over the installation's file of the "
                         "same name; rules of the installation are saved there as your copy."))
                      .arg(QDir::toNativeSeparators(userSubsidyDir())));
}

void TfrmSubsidyLoadSave::load() {
    const QString path = chooseFile(TFileDialogKind::LoadSubsidy, subsidyDir());
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    QString name = info.fileName();
    if (name.endsWith(kBaseXmlExt, Qt::CaseInsensitive)) name.chop(kBaseXmlExt.size());
    controller()->loadProjectSub(info.absolutePath(), name);
    refresh();
}

void TfrmSubsidyLoadSave::save() {
    controller()->saveRules();
    refresh();
}

void TfrmSubsidyLoadSave::saveAs() {
    controller()->saveRulesAs();
    refresh();
}

} // namespace fmx
