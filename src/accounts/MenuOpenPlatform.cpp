/*
 * Answers the reply menus' requests to the open platform on behalf of one seller account. Each
 * call resolves the shop keys through m_keysOf and then builds a short-lived API client or hands
 * the keys to TMyTaobao. The default resolver goes from the seller name to the served profile and
 * on to its bound keys. Missing keys come back as a negative number or false, with the output
 * argument already cleared.
 */
#include "MenuOpenPlatform.h"

#include "ProfileShopKeys.h"
#include "menus/IMenuProfile.h"
#include "platform/TMyTaobao.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/TtradeList.h"
#include "records/TMyComm.h"
#include "tAccProfile.h"
#include "tAccProfileList.h"

namespace {
constexpr int kWaitSellerSendGoods = 2;
} // namespace

// An empty resolver is replaced by KeysOfServedAccount, so m_keysOf can be called without a check.
MenuOpenPlatform::MenuOpenPlatform(KeysOf keysOf)
    : m_keysOf(keysOf ? std::move(keysOf) : KeysOf(&MenuOpenPlatform::KeysOfServedAccount))
{
}

std::optional<tAppKeyInfo> MenuOpenPlatform::KeysOfServedAccount(const IMenuProfile* profile)
{
    if (!profile || !MyComm || !MyComm->ProfileList)
        return std::nullopt;
    const QString seller = profile->sellerAccountName();
    // The full name goes first, so a sub-account with a profile of its own uses that one;
    // otherwise "shop:anna" is looked up as "shop".
    std::shared_ptr<tAccProfile> account = MyComm->ProfileList->GetProfileOfAcc(seller);
    // A sub-account is served under its main account's binding.
    if (!account && seller.contains(u':'))
        account = MyComm->ProfileList->GetProfileOfAcc(seller.section(u':', 0, 0));
    if (!account)
        return std::nullopt;
    return ProfileShopKeys::LoadProfileKeys(account.get());
}

int MenuOpenPlatform::GetTradesList(const IMenuProfile* profile, const QString& buyer, MenuTradeList& trades)
{
    trades.clear();
    const std::optional<tAppKeyInfo> keys = m_keysOf(profile);
    // -1 means the orders could not be asked for; a successful query that finds none gives 0 and
    // an empty list.
    if (!keys || !keys->IsOk() || buyer.isEmpty())
        return -1;
    TTaobaoApiCls api(&*keys);
    TtradeList list;
    if (!api.do_taobao_trades_sold_get(buyer, list, kWaitSellerSendGoods, true))
        return -1;
    for (int i = 0; i < list.Count(); ++i) {
        const Ttrade* trade = list.Items(i);
        MenuTrade item;
        item.tid = trade->tid;
        for (const Torder& order : trade->orders)
            item.orders.push_back({order.outer_iid, order.price, order.num});
        trades.push_back(std::move(item));
    }
    return static_cast<int>(trades.size());
}

int MenuOpenPlatform::DOQWL(const IMenuProfile* profile, const QString& buyer, const QString& WLFormat,
                            QString& SendStr)
{
    SendStr.clear();
    if (!profile)
        return -1;
    const std::optional<tAppKeyInfo> keys = m_keysOf(profile);
    if (!keys)
        return -2; // a served account without a shop binding
    return TMyTaobao::DOQWL(&*keys, buyer, WLFormat, SendStr);
}

bool MenuOpenPlatform::DummySend(const IMenuProfile* profile, const QString& tid)
{
    const std::optional<tAppKeyInfo> keys = m_keysOf(profile);
    if (!keys || !keys->IsOk() || tid.isEmpty())
        return false;
    TTaobaoApiCls api(&*keys);
    return api.do_taobao_logistics_dummy_send(tid, QString());
}
