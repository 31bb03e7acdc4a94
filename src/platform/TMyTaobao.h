#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class IMyDbClsInt;
class tAppKeyInfo;
class tBuyerInfo;
class TLogisticsTraceSearch;
class Ttrade;

// Replies built from the shop's order data: where the buyer's parcels are,
// and which delivery address his unshipped orders carry. Stateless; every
// operation makes its own API client on the calling thread, so conversation
// workers and the main thread may use it at the same time.
class TMyTaobao
{
public:
    // Logistics reply of a menu entry. AppKeyInfo is the served account's
    // shop binding (null: no profile). Results: -1 no buyer name or no profile,
    // -2 incomplete binding, -3 the order query failed, else the number of
    // shipped orders (SendStr is empty unless that number is positive).
    static int DOQWL(const tAppKeyInfo* AppKeyInfo, const QString& cBuyAccName, const QString& WLFormat,
                     QString& SendStr);
    // The shop keys of a binding (the tAppKeyInfo row `apiId`), read from the
    // data store on the main thread (any thread may call this). A record that
    // fails IsOk when there is no binding (apiId < 1), the row is missing, the
    // store is unavailable or raised an error.
    static tAppKeyInfo LoadBoundKeys(int apiId);

    // The prompt window's logistics lines: for each shipped order whose
    // shipment answers, the filled template and then its tracking steps.
    // nullopt when nothing is to happen (no buyer, incomplete binding); an
    // empty list when the window should say NoShippedOrderText().
    static std::optional<QStringList> LogisticsLines(const tAppKeyInfo* AppKeyInfo,
                                                     const QString& cBuyAccName, const QString& WLFormat);
    // The prompt window's address check: one filled template per unshipped
    // order with an id and an address (unpaid orders first when asked).
    static std::optional<QStringList> AddressCheckLines(const tAppKeyInfo* AppKeyInfo,
                                                        const QString& cBuyAccName,
                                                        const QString& CheckAddFormat,
                                                        bool bShowWAITBUYERPAY);

    static QString NoShippedOrderText();   // "该买家不存已发货物订单或查询接口错误！"
    static QString NoUnshippedOrderText(); // "该买家不存未发货物订单或查询接口错误！"
    // Templates used when the stored ones are empty.
    static QString DefaultWLFormat();
    static QString DefaultCheckAddFormat();

    // The logistics template with "[运单号]", "[交易号]", "[物流名称]" and
    // "[物流状态]" filled in, followed by nothing else.
    static QString FillWLFormat(const QString& format, const TLogisticsTraceSearch& trace);
    // The address template with "[交易号]", "[姓名]", "[邮编]", "[电话]",
    // "[手机]" and "[地址]" filled in.
    static QString FillCheckAddFormat(const QString& format, const Ttrade& trade);
    // Province, city, district and street, joined with nothing between them.
    static QString JoinedAddress(const Ttrade& trade);

    // The prompt window's refresh rule for stored buyer details: true when the
    // buyer should be fetched again from the platform.
    static bool BuyerNeedsRefresh(bool stored, int creditLevel, int iReGetClsInfoDay,
                                  const QDateTime& dAddTime, const QDateTime& now);
    // The prompt window's buyer refresh: reads the stored buyer (named by
    // BuyerInfo's account) and, when the rule asks for it and the keys allow
    // user look-ups, fetches the buyer from the platform and stores the whole
    // record. True when fresh data was stored. Main thread (it uses the store);
    // store errors reach the caller.
    static bool RefreshBuyerInfo(IMyDbClsInt& store, const tAppKeyInfo* AppKeyInfo, tBuyerInfo& BuyerInfo,
                                 int iReGetClsInfoDay);
};
