#pragma once

#include <QString>

// The position in a menu as read back from the robot's last message: the text
// between the first "--" of the header and the first CR, split into the entry
// tag and the extra state in brackets ("1-2[0]" is tag "1-2", extra "0").
class tMenuDState
{
public:
    const QString& MStateStr() const { return FMStateStr; }
    const QString& AddStateStr() const { return FAddStateStr; }
    const QString& StateStr() const { return FStateStr; }

    void Clare();
    // Reads the position from a message; false (and everything empty) when the
    // message carries none.
    bool FillState(const QString& AnswersMsgStr);

private:
    QString FMStateStr;
    QString FAddStateStr;
    QString FStateStr;
};
