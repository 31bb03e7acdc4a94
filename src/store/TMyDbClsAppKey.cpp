// Shop API keys.
#include "TMyDbCls.h"

#include "platform/tAppKeyInfo.h"

bool TMyDbCls::GetAppKeyInfo(tAppKeyInfo& AppKeyInfo)
{
    QString sql;
    DbParams params;
    if (AppKeyInfo.apiId < 1) {
        if (AppKeyInfo.nick.isEmpty()) {
            AppKeyInfo.Clear();
            return false;
        }
        sql = QStringLiteral(
            "SELECT apiId, nick, appkey, appsecret, sessionkey FROM tAppKeyInfo WHERE nick = :nick");
        params = {{QStringLiteral("nick"), textParam(AppKeyInfo.nick)}};
    } else {
        sql = QStringLiteral(
            "SELECT apiId, nick, appkey, appsecret, sessionkey FROM tAppKeyInfo WHERE apiId = :id");
        params = {{QStringLiteral("id"), AppKeyInfo.apiId}};
    }
    QSqlQuery& q = openQuery(qryTempA, sql, params);
    // Without a row (a deleted shop) the record keeps a default pair, which is
    // enough for buyer look-ups but never for a shop's orders.
    AppKeyInfo.Clear();
    if (q.next()) {
        AppKeyInfo.apiId = integer(q, QStringLiteral("apiId"));
        AppKeyInfo.nick = text(q, QStringLiteral("nick"));
        AppKeyInfo.appkey = text(q, QStringLiteral("appkey"));
        AppKeyInfo.appsecret = text(q, QStringLiteral("appsecret"));
        AppKeyInfo.sessionkey = text(q, QStringLiteral("sessionkey"));
    }
    q.finish();
    return true;
}
