#pragma once

#include <QString>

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
};
