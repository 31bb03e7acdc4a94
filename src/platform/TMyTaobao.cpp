/*
 * Builds reply texts from a buyer's orders and keeps stored buyer details fresh. The order
 * functions check the shop keys, query the orders in a given state, then fill a template for each
 * order; the logistics ones also ask for the shipment and add its tracking steps. DOQWL packs this
 * into one string for a reply, while the window functions return lists of lines. The shop keys are
 * read on the main thread, and no state is kept here between calls.
 */
#include "platform/TMyTaobao.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "base/MainThread.h"
#include "platform/TLogisticsTraceSearch.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/TtradeList.h"
#include "records/tAppKeyInfo.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"
#include "store/tBuyerInfo.h"

#include <QRegularExpression>

namespace {
constexpr int kWaitBuyerPay = 1;
constexpr int kWaitSellerSendGoods = 2;
constexpr int kWaitBuyerConfirmGoods = 3;

const QString kCrLf = QStringLiteral("\r\n");

// One pass over the template: values that themselves look like placeholders
// (a recipient named "[电话]") are not filled a second time.
QString fillPlaceholders(const QString& format, const QList<QPair<QString, QString>>& values)
{
    QString out;
    out.reserve(format.size() + 64);
    qsizetype i = 0;
    while (i < format.size()) {
        bool replaced = false;
        // Placeholders are tried only at a bracket, and the first match in list order wins. An
        // unknown one such as "[abc]" is copied to the output character by character.
        if (format.at(i) == u'[') {
            for (const auto& [placeholder, value] : values) {
                if (QStringView(format).mid(i).startsWith(placeholder)) {
                    out += value;
                    i += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += format.at(i++);
    }
    return out;
}

// A text's lines the way a line list takes them: CR LF, LF or CR end a line,
// and a break at the very end adds no empty line.
QStringList textLines(const QString& text)
{
    // CR LF has to come first in the pattern: with a lone CR tried before it, "a\r\nb" would split
    // into three parts with an empty line in the middle.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(breaks);
    // Only one empty entry is dropped: "a\r\n" gives one line, but "a\r\n\r\n" keeps an empty line
    // after "a".
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList traceLines(const TLogisticsTraceSearch& trace)
{
    QStringList lines;
    for (const tTransitStepInfo& step : trace.Tracelist)
        lines.append(step.status_time + u' ' + step.status_desc);
    return lines;
}

bool bindingUsable(const tAppKeyInfo* keys, const QString& buyer)
{
    // The pointer is tested before IsOk is called on it, so a null binding counts as unusable.
    return keys && !buyer.isEmpty() && keys->IsOk();
}
} // namespace

QString TMyTaobao::NoShippedOrderText()
{
    return QStringLiteral("该买家不存已发货物订单或查询接口错误！");
}

QString TMyTaobao::NoUnshippedOrderText()
{
    return QStringLiteral("该买家不存未发货物订单或查询接口错误！");
}

QString TMyTaobao::DefaultWLFormat()
{
    // The text ends with a lead-in because the callers put the tracking steps right after the
    // filled template.
    return QStringLiteral("您好！交易号：[交易号]的订单，已通过[物流名称]为您配送，运单号：[运单号] \r\n"
                          "物流状态：[物流状态]\r\n"
                          "物流跟踪信息如下：");
}

QString TMyTaobao::DefaultCheckAddFormat()
{
    return QStringLiteral("您好！[交易号]的收货人信息如下：[地址] [邮编] [电话] [手机]请核对是否正确。");
}

QString TMyTaobao::FillWLFormat(const QString& format, const TLogisticsTraceSearch& trace)
{
    return fillPlaceholders(format, {{QStringLiteral("[运单号]"), trace.out_sid},
                                     {QStringLiteral("[交易号]"), trace.tid},
                                     {QStringLiteral("[物流名称]"), trace.company_name},
                                     {QStringLiteral("[物流状态]"), trace.status}});
}

QString TMyTaobao::JoinedAddress(const Ttrade& trade)
{
    // Empty only when all four parts are, which AddressCheckLines uses to leave out orders without
    // an address.
    return trade.receiver_state + trade.receiver_city + trade.receiver_district + trade.receiver_address;
}

QString TMyTaobao::FillCheckAddFormat(const QString& format, const Ttrade& trade)
{
    return fillPlaceholders(format, {{QStringLiteral("[交易号]"), trade.tid},
                                     {QStringLiteral("[姓名]"), trade.receiver_name},
                                     {QStringLiteral("[邮编]"), trade.receiver_zip},
                                     {QStringLiteral("[电话]"), trade.receiver_phone},
                                     {QStringLiteral("[手机]"), trade.receiver_mobile},
                                     {QStringLiteral("[地址]"), JoinedAddress(trade)}});
}

// Works on the template as given: unlike LogisticsLines it puts no default in place of an empty
// one, so such a reply holds just tracking steps and separators.
int TMyTaobao::DOQWL(const tAppKeyInfo* AppKeyInfo, const QString& cBuyAccName, const QString& WLFormat,
                     QString& SendStr)
{
    SendStr.clear();
    if (!AppKeyInfo || cBuyAccName.isEmpty())
        return -1;
    if (!AppKeyInfo->IsOk())
        return -2;
    TTaobaoApiCls api(AppKeyInfo);
    TtradeList trades;
    if (!api.do_taobao_trades_sold_get(cBuyAccName, trades, kWaitBuyerConfirmGoods, false))
        return -3;

    QString reply;
    for (int i = 0; i < trades.Count(); ++i) {
        const Ttrade* trade = trades.Items(i);
        QStringList block;
        TLogisticsTraceSearch trace;
        // One order whose shipment cannot be read still gets its separator, so
        // the buyer sees that an order is there.
        if (api.do_taobao_logistics_trace_search(trade->tid, trade->seller_nick, trace))
            block = textLines(FillWLFormat(WLFormat, trace)) + traceLines(trace);
        for (const QString& line : block)
            reply += line + kCrLf;
        reply += QStringLiteral("------------------------") + kCrLf;
    }
    // The count is returned even when no shipment could be read; the reply then consists of
    // separators alone.
    if (trades.Count() > 0)
        SendStr = reply;
    return trades.Count();
}

std::optional<QStringList> TMyTaobao::LogisticsLines(const tAppKeyInfo* AppKeyInfo,
                                                     const QString& cBuyAccName, const QString& WLFormat)
{
    if (!bindingUsable(AppKeyInfo, cBuyAccName))
        return std::nullopt;
    const QString format = WLFormat.isEmpty() ? DefaultWLFormat() : WLFormat;
    QStringList lines;
    TTaobaoApiCls api(AppKeyInfo);
    TtradeList trades;
    // A failed query returns the empty list, not nullopt, so the window shows the same message as
    // for a buyer without shipped orders.
    if (!api.do_taobao_trades_sold_get(cBuyAccName, trades, kWaitBuyerConfirmGoods, false))
        return lines;
    for (int i = 0; i < trades.Count(); ++i) {
        const Ttrade* trade = trades.Items(i);
        TLogisticsTraceSearch trace;
        // Here an unreadable shipment drops the order altogether, while DOQWL still shows a
        // separator for it.
        if (!api.do_taobao_logistics_trace_search(trade->tid, trade->seller_nick, trace))
            continue;
        // The filled template is added as one entry and may contain line breaks; each tracking
        // step is an entry of its own.
        lines.append(FillWLFormat(format, trace));
        lines += traceLines(trace);
    }
    return lines;
}

std::optional<QStringList> TMyTaobao::AddressCheckLines(const tAppKeyInfo* AppKeyInfo,
                                                        const QString& cBuyAccName,
                                                        const QString& CheckAddFormat, bool bShowWAITBUYERPAY)
{
    if (!bindingUsable(AppKeyInfo, cBuyAccName))
        return std::nullopt;
    const QString format = CheckAddFormat.isEmpty() ? DefaultCheckAddFormat() : CheckAddFormat;
    TTaobaoApiCls api(AppKeyInfo);
    TtradeList trades;
    // A failed query just contributes no orders: the window cannot tell it
    // from a buyer without orders, and says so in one message.
    if (bShowWAITBUYERPAY)
        api.do_taobao_trades_sold_get(cBuyAccName, trades, kWaitBuyerPay, false);
    api.do_taobao_trades_sold_get(cBuyAccName, trades, kWaitSellerSendGoods, false);
    QStringList lines;
    for (int i = 0; i < trades.Count(); ++i) {
        const Ttrade* trade = trades.Items(i);
        if (trade->tid.isEmpty() || JoinedAddress(*trade).isEmpty())
            continue;
        lines.append(FillCheckAddFormat(format, *trade));
    }
    return lines;
}

// A limit of 0 days means fetching every time. Otherwise the age is compared in fractions of a day
// and must exceed the limit: with 3, a record exactly 72 hours old is kept and one of 73 hours
// (about 3.04 days) is fetched again. A stored time later than now gives a negative age, which a
// positive limit treats as fresh.
bool TMyTaobao::BuyerNeedsRefresh(bool stored, int creditLevel, int iReGetClsInfoDay,
                                  const QDateTime& dAddTime, const QDateTime& now)
{
    if (!stored || creditLevel < 0 || iReGetClsInfoDay == 0 || !dAddTime.isValid())
        return true;
    const double ageDays = static_cast<double>(dAddTime.msecsTo(now)) / (24.0 * 3600.0 * 1000.0);
    return ageDays > iReGetClsInfoDay;
}

tAppKeyInfo TMyTaobao::LoadBoundKeys(int apiId)
{
    tAppKeyInfo keys;
    if (apiId < 1)
        return keys;
    // The id is captured by value, so the task does not depend on this function's variables.
    const std::optional<tAppKeyInfo> loaded = runOnMainThreadResult([apiId]() -> tAppKeyInfo {
        tAppKeyInfo result;
        result.apiId = apiId;
        // Holding a copy of the pointer keeps the store alive until the read is over, even if the
        // global one is replaced meanwhile.
        const std::shared_ptr<IMyDbClsInt> store = MyDbCls;
        try {
            if (!store || !store->GetAppKeyInfo(result))
                result.Clear();
        } catch (const std::exception& error) {
            // A worker's reply must not fail on a store error: no binding.
            logCaught("reading shop keys", error);
            result.Clear();
        }
        return result;
    });
    // When the main thread delivers no result, the caller gets a default record, the same as for
    // an id below 1.
    return loaded ? *loaded : tAppKeyInfo();
}

bool TMyTaobao::RefreshBuyerInfo(IMyDbClsInt& store, const tAppKeyInfo* AppKeyInfo, tBuyerInfo& BuyerInfo,
                                 int iReGetClsInfoDay)
{
    // BuyerInfo is both the search key and the output: its account name selects the record, and
    // the level and time tested next come from what was read.
    const bool stored = store.GetBuyerInfo(BuyerInfo);
    if (!BuyerNeedsRefresh(stored, BuyerInfo.buyer_credit.level, iReGetClsInfoDay, BuyerInfo.dAddTime,
                           clockNow()))
        return false;
    // Tested after the age rule, so fresh details need no usable keys. False therefore covers
    // details still fresh, keys that do not allow the look-up and a failed query alike.
    if (!AppKeyInfo || !AppKeyInfo->IsOk2() || BuyerInfo.cAccName().isEmpty())
        return false;
    TTaobaoApiCls api(AppKeyInfo);
    if (!api.do_taobao_user_get(BuyerInfo.cAccName(), BuyerInfo))
        return false;
    // Reached only after a successful fetch, so a failed one leaves the stored record as it was.
    store.SetBuyerInfo(BuyerInfo, true, QString());
    return true;
}
