// Shop API keys.
#include "TMyDbCls.h"

#include "records/tAppKeyInfo.h"

// Looks up and stores the API keys of shops in tAppKeyInfo. A look-up goes by apiId when that is
// at least 1 and by nick otherwise. A save first makes sure that no other row uses the nick, then
// updates the row by apiId, and inserts a new one when no row was updated. Every step reuses
// qryTempA, so each result is read out before the next statement starts.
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
    // The look-up key comes from the record itself, so the statement must have run before the
    // record is cleared below.
    QSqlQuery& q = openQuery(qryTempA, sql, params);
    // Without a row (a deleted shop) the record keeps a default pair, which is
    // enough for buyer look-ups but never for a shop's orders.
    AppKeyInfo.Clear();
    if (q.next()) {
        AppKeyInfo.apiId = fieldInt(q, QStringLiteral("apiId"));
        AppKeyInfo.nick = fieldText(q, QStringLiteral("nick"));
        AppKeyInfo.appkey = fieldText(q, QStringLiteral("appkey"));
        AppKeyInfo.appsecret = fieldText(q, QStringLiteral("appsecret"));
        AppKeyInfo.sessionkey = fieldText(q, QStringLiteral("sessionkey"));
    }
    q.finish();
    // True says that a look-up was made, not that a row was found.
    return true;
}

bool TMyDbCls::SaveAppKeyInfo(tAppKeyInfo& AppKeyInfo)
{
    const QString nick = AppKeyInfo.nick.trimmed();
    QSqlQuery& q = openQuery(
        qryTempA, QStringLiteral("SELECT COUNT(*) FROM tAppKeyInfo WHERE nick = :nick AND apiId <> :id"),
        {{QStringLiteral("nick"), textParam(nick)}, {QStringLiteral("id"), AppKeyInfo.apiId}});
    // The record's own row is left out of the count: shop 7 can be saved again under its present
    // nick, but not under one that shop 8 holds.
    const int others = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    if (others > 0)
        return false;
    const DbParams values{{QStringLiteral("nick"), textParam(nick)},
                          {QStringLiteral("appkey"), textParam(AppKeyInfo.appkey.trimmed())},
                          {QStringLiteral("appsecret"), textParam(AppKeyInfo.appsecret.trimmed())},
                          {QStringLiteral("sessionkey"), textParam(AppKeyInfo.sessionkey.trimmed())}};
    if (AppKeyInfo.apiId >= 1) {
        DbParams params = values;
        params.append({QStringLiteral("id"), AppKeyInfo.apiId});
        const int changed =
            execQuery(qryTempA,
                      QStringLiteral("UPDATE tAppKeyInfo SET nick = :nick, appkey = :appkey, "
                                     "appsecret = :appsecret, sessionkey = :sessionkey WHERE apiId = :id"),
                      params);
        // When no row was updated, control falls through to the insert, and the record's apiId is
        // replaced by the new row's key.
        if (changed > 0)
            return true;
    }
    QSqlQuery& insert =
        openQuery(qryTempA,
                  QStringLiteral("INSERT INTO tAppKeyInfo (nick, appkey, appsecret, sessionkey) "
                                 "VALUES (:nick, :appkey, :appsecret, :sessionkey)"),
                  values);
    // The key must be read before finish(), which makes the query inactive.
    AppKeyInfo.apiId = insert.lastInsertId().toInt();
    insert.finish();
    return true;
}
