#pragma once

class TMsgCls;

// The dialogue history window as the workers see it. Main thread only.
class IDialogueHistory
{
public:
    virtual ~IDialogueHistory() = default;
    virtual void ShowData(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls) = 0;
};
