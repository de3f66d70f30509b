// The splash window shown while the program starts: borderless, on top, 446 x 320 pixels, centred;
// it closes by itself once more than a second has passed, or at once on its button.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QTimer;

namespace fmx {

class TfrmStartup : public QDialog {
    Q_OBJECT
public:
    TfrmStartup();
    static constexpr int kShowMs = 1000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QElapsedTimer fShownSince;
    QTimer* fTimer;
};

// Shows the splash window modally until it closes.
void showStartUpForm();

} // namespace fmx
