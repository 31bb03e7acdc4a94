#include "tBuyerInfo.h"

#include "IMyDbClsInt.h"
#include "MyDbCls.h"

void tBuyerInfo::Clear()
{
    AccInfoCls = tAccInfoCls();
    iBuyerid = -1;
    cName.clear();
    cTel.clear();
    cRemarks.clear();
    dAddTime = QDateTime();
    fCredit = Currency::fromInt(-1);
    fSeller_Credit = Currency::fromInt(-1);
    iGetType = 0;
    TUser::Clear();
}

bool tBuyerInfo::GetBuyerInfo()
{
    const auto store = MyDbCls;
    return store ? store->GetBuyerInfo(*this) : false;
}

bool tBuyerInfo::SetBuyerInfo(bool SaveAll)
{
    const auto store = MyDbCls;
    return store ? store->SetBuyerInfo(*this, SaveAll, QString()) : false;
}
