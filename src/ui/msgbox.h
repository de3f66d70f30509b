// The message boxes of the desktop program: the shell's message sink shown as QMessageBox windows.
// The caption, text, icon and buttons come from the request; the first button is the default one
// (OK, Yes), as on the platform the texts were written for, and closing the box without a choice
// answers as the shell's closedAnswer says.
#pragma once

#include "messages.h"

class QMessageBox;

namespace fmx {

class TQtMessageSink : public TMessageSink {
public:
    int show(const TMessageRequest& request) override;
};

// The box a request would show, not yet executed (for the sink and its tests).
QMessageBox* createMessageBox(const TMessageRequest& request);
// The button number of a standard button of such a box.
int messageBoxAnswer(int standardButton, unsigned flags);

} // namespace fmx
