#pragma once

#include "chatclient/IWindowSystem.h"

#include <QString>

class QObject;

class TChatWin;

// Puts a text the seller picked (a candidate answer, a quick phrase) into the
// input box of a chat window, as the keys held at the click ask for: plain
// replaces what is there, Ctrl appends, Shift appends on a new line. Main
// thread.
class ChatInputWriter
{
public:
    ChatInputWriter() = delete;

    // Nothing without a chat window. Remembers the text as the last one picked
    // (so the worker does not search for it again) for windows of the seller's
    // client; those need a profile and a text that is not empty.
    static void SendWordString(TChatWin* chat, const QString& SendS, bool ctrl, bool shift);

    // Presses send in `window` 200 ms later (the client takes the text in
    // first), and only when it is still the active chat window and still
    // there. Nothing when `context` is gone by then.
    static void sendLater(QObject* context, winsys::Handle window);
};
