#include "msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace fmx {

QMessageBox* createMessageBox(const TMessageRequest& request) {
    QWidget* owner = request.fOwnerless ? nullptr : QApplication::activeWindow();
    auto* box = new QMessageBox(owner);
    box->setWindowTitle(request.fCaption);
    box->setText(request.fText);
    box->setTextFormat(Qt::PlainText);
    switch (request.fFlags & MB_ICONMASK) {
    case MB_ICONERROR:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    switch (request.fFlags & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        first = QMessageBox::Yes;
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        first = QMessageBox::Yes;
        box->setEscapeButton(QMessageBox::No);
        break;
    default:
        buttons = QMessageBox::Ok;
        box->setEscapeButton(QMessageBox::Ok);
        break;
    }
    box->setStandardButtons(buttons);
    box->setDefaultButton(first);
    Qt::WindowFlags flags = box->windowFlags();
    if (request.fFlags & (MB_TOPMOST | MB_SETFOREGROUND)) flags |= Qt::WindowStaysOnTopHint;
    box->setWindowFlags(flags);
    box->setWindowModality(request.fOwnerless || (request.fFlags & MB_TASKMODAL) ? Qt::ApplicationModal
                                                                                 : Qt::WindowModal);
    return box;
}

int messageBoxAnswer(int standardButton, unsigned flags) {
    switch (standardButton) {
    case QMessageBox::Ok:
        return idOK;
    case QMessageBox::Cancel:
        return idCancel;
    case QMessageBox::Yes:
        return idYes;
    case QMessageBox::No:
        return idNo;
    default:
        return closedAnswer(flags);
    }
}

int TQtMessageSink::show(const TMessageRequest& request) {
    // Without an application (a start-up failure before it exists) the box goes to standard error.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return TStderrMessageSink().show(request);
    QPointer<QMessageBox> box = createMessageBox(request);
    const int result = box->exec();
    const int answer = messageBoxAnswer(result, request.fFlags);
    delete box.data();
    return answer;
}

} // namespace fmx
