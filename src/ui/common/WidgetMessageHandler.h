#pragma once

#include "base/MessageBoxes.h"

class QMessageBox;

// ShowMeg and AskMeg as the seller sees them: modal boxes that stay on top of
// every window (the chat client's included), with the program's captions.
// Whichever thread asks, the box is built and run on the main thread, which
// owns every window; the asking thread waits for the answer.
class WidgetMessageHandler : public IMessageHandler
{
public:
    void showMessage(int icon, const QString& title, const QString& text) override;
    int askQuestion(const QString& title, const QString& text) override;

    // The box as it is shown, not yet run (tests look at it without a click).
    static QMessageBox* makeBox(bool question, int icon, const QString& title, const QString& text);
};
