#pragma once

#include <QString>

class TMsgCls;

// The dialogue history window as the workers see it. Main thread only.
class IDialogueHistory
{
public:
    virtual ~IDialogueHistory() = default;
    virtual void ShowData(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls) = 0;
    // A line of the program's own between the pairs, marked so the seller's
    // eye finds it (a conversation handed over, or let go unanswered).
    virtual void ShowNote(const QString& text) = 0;
};
