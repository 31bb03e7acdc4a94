#pragma once

#include <QString>

// An account name as the chat client writes it: an 8-character site prefix,
// the main account, optionally ":" and a sub-account.
class tAccInfoCls
{
public:
    QString cFullAccName() const { return FFullAccName; }
    void setcFullAccName(const QString& value);
    QString cAccName() const { return FAccName; }
    QString cAccNameAndSub() const { return FAccNameAndSub; }
    void setcAccNameAndSub(const QString& value);
    QString cSubAcc() const { return FSubAcc; }

private:
    void split();
    QString FFullAccName;
    QString FAccName;
    QString FAccNameAndSub;
    QString FSubAcc;
};
