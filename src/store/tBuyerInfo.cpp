/*
 * Keeps the forms of a buyer's account name in step and passes loading and saving to the global
 * data store. Both name setters end in the same split, so the parts always come from the full
 * name.
 */
#include "tBuyerInfo.h"

#include "IMyDbClsInt.h"
#include "MyDbCls.h"

namespace {
constexpr qsizetype kSitePrefixLength = 8;
const QString& defaultSitePrefix()
{
    static const QString prefix = QStringLiteral("cntaobao");
    return prefix;
}
} // namespace

void tBuyerInfo::setFullAccName(const QString& fullName)
{
    m_fullAccName = fullName;
    // "cntaobaoshop:kf1" gives "shop:kf1", then "shop" and "kf1". The prefix is cut by length, not
    // compared, so a name of eight characters or fewer leaves every part empty.
    m_accNameAndSub = fullName.mid(kSitePrefixLength);
    const qsizetype colon = m_accNameAndSub.indexOf(u':');
    m_accName = colon < 0 ? m_accNameAndSub : m_accNameAndSub.left(colon);
    m_subAcc = colon < 0 ? QString() : m_accNameAndSub.mid(colon + 1);
}

void tBuyerInfo::setAccNameAndSub(const QString& accNameAndSub)
{
    // Keep the site of a full name already known; a buyer record defaults to the marketplace's.
    const QString prefix = m_fullAccName.size() >= kSitePrefixLength ? m_fullAccName.left(kSitePrefixLength)
                                                                     : defaultSitePrefix();
    // An empty account gets no prefix, otherwise a bare prefix would pass for a full name.
    setFullAccName(accNameAndSub.isEmpty() ? QString() : prefix + accNameAndSub);
    if (accNameAndSub.isEmpty())
        m_fullAccName.clear();
}

void tBuyerInfo::Clear()
{
    setFullAccName(QString());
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
