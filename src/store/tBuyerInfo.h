#pragma once

#include "app/Currency.h"
#include "platform/TUser.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The stored customer record of one buyer: the open platform's user record plus
// contact data and the seller's remarks. Keyed by the buyer's main account
// (the part of the name before the first ':').
class tBuyerInfo : public TUser
{
public:
    tBuyerInfo() { Clear(); }

    int iBuyerid = -1;
    QString cName;
    QString cTel;
    QString cAdd;
    QStringList cRemarks;
    QDateTime dAddTime;
    Currency fCredit = Currency::fromInt(-1);
    Currency fSeller_Credit = Currency::fromInt(-1);
    int iGetType = 0;
    QString cDId;
    QString clast_school;
    QString cwork;

    // The account name in its forms. Writing the full name ("cntaobao" + account,
    // optionally ":" + sub-account) or the account with sub-account sets the others.
    QString cFullAccName() const { return m_fullAccName; }
    void setFullAccName(const QString& fullName);
    QString cAccNameAndSub() const { return m_accNameAndSub; }
    void setAccNameAndSub(const QString& accNameAndSub);
    QString cAccName() const { return m_accName; }
    QString cSubAcc() const { return m_subAcc; }

    void Clear() override;

    // Shortcuts through the global data store; false when there is none.
    bool GetBuyerInfo();
    bool SetBuyerInfo(bool SaveAll);

private:
    QString m_fullAccName;
    QString m_accNameAndSub;
    QString m_accName;
    QString m_subAcc;
};
