#pragma once

#include "base/Currency.h"
#include "records/TUser.h"
#include "records/tAccInfoCls.h"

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

    // The buyer's account name in its forms: full name ("cntaobao" + account,
    // optionally ":" + sub-account), account with sub-account, account, sub-account.
    tAccInfoCls AccInfoCls;
    QString cFullAccName() const { return AccInfoCls.cFullAccName(); }
    void setcFullAccName(const QString& value) { AccInfoCls.setcFullAccName(value); }
    QString cAccNameAndSub() const { return AccInfoCls.cAccNameAndSub(); }
    void setcAccNameAndSub(const QString& value) { AccInfoCls.setcAccNameAndSub(value); }
    QString cAccName() const { return AccInfoCls.cAccName(); }

    void Clear() override;

    // Shortcuts through the global data store; false when there is none.
    bool GetBuyerInfo();
    bool SetBuyerInfo(bool SaveAll);
};
