#pragma once

#include "platform/BlockingHttpClient.h"
#include "records/tAppKeyInfo.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TDummySend;
class TLogisticsTraceSearch;
class TUser;
class Terror_response;
class TtradeList;
class TtradesFactor;

// The open-platform client: signs one API call, posts it to the REST gateway,
// undoes gzip, parses the XML reply and hands it to the record, which fills
// itself or keeps the platform's error. Made for one call or a short run of
// calls on the calling thread and dropped right after; never shared between
// threads. Failures come back as false (or an empty session key), never as
// exceptions, and nothing is logged: the request carries the shop's secret
// signature and session key.
class TTaobaoApiCls : public BlockingHttpClient
{
public:
    // The credentials are copied: the caller's record may be reloaded by the
    // main thread while a worker's call runs. Null for the session-key exchange.
    explicit TTaobaoApiCls(const tAppKeyInfo* AppKeyInfo = nullptr);
    ~TTaobaoApiCls() override;

    // The trade states of the second form of do_taobao_trades_sold_get, by index.
    static const QStringList& TradeStatuses();

    // Fills the user record (the customer record too, which extends it). The
    // platform's refusal, if any, is kept in userError().
    bool do_taobao_user_get(const QString& nick, TUser& User);
    bool do_taobao_trades_sold_get(const TtradesFactor& tradesFactor, TtradeList& tradesList,
                                   bool bFillDataAll);
    // status: index 0..8 into TradeStatuses(); any other index fails.
    bool do_taobao_trades_sold_get(const QString& buyer_nick, TtradeList& tradesList, int status,
                                   bool bFillDataAll);
    bool do_taobao_logistics_trace_search(const QString& tid, const QString& seller_nick,
                                          TLogisticsTraceSearch& LogisticsTraceSearch);
    // The reply's success flag.
    bool do_taobao_logistics_dummy_send(const QString& tid, const QString& feature);
    bool do_taobao_logistics_dummy_send(const QString& tid, const QString& feature, TDummySend& DummySend);
    // Exchanges an authorisation code for a shop's session key; empty on failure.
    QString GetSessionKey(const QString& authcode);

    // One signed call with the record's parameters; the parsed reply on success.
    // False on a transport, decoding or XML failure.
    bool Execute(const QStringList& QParams, QDomDocument& reply);
    // The reply body as Execute reads it: UTF-8 XML of a sane depth. False with
    // the reason in `failure` otherwise.
    static bool readReply(const QByteArray& body, QDomDocument& reply, QString& failure);
    // The full parameter list Execute would send (system parameters and
    // signature included), in sending order.
    QList<QPair<QString, QString>> SignedParams(const QStringList& QParams) const;

    // Why the last call failed before a reply could be read (for diagnostics;
    // never contains credentials). Empty after a call that got a reply.
    QString lastFailure() const { return m_lastFailure; }
    // The error reply of the last do_taobao_user_get, or null.
    const Terror_response* userError() const { return m_userError.get(); }

private:
    std::optional<tAppKeyInfo> FAppKeyInfo;
    QString m_lastFailure;
    std::unique_ptr<Terror_response> m_userError;
};
