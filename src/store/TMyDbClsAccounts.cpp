// Served seller accounts.
#include "TMyDbCls.h"

#include <QDateTime>

QList<StoredAccount> TMyDbCls::ReadAccounts()
{
    QList<StoredAccount> accounts;
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT * FROM tUserInfo WHERE iSysType = :sys"),
                             {{QStringLiteral("sys"), 1}});
    while (q.next()) {
        StoredAccount account;
        account.iRunType = fieldInt(q, QStringLiteral("iRunType"));
        account.cMenuName = fieldText(q, QStringLiteral("cMenuName"));
        account.UserInfo.cAccount = fieldText(q, QStringLiteral("cAccount"));
        account.UserInfo.iSysType = fieldInt(q, QStringLiteral("iSysType"));
        account.UserInfo.iUserType = fieldInt(q, QStringLiteral("iUserType"));
        account.apiId = fieldInt(q, QStringLiteral("apiId"));
        accounts << account;
    }
    q.finish();
    return accounts;
}

bool TMyDbCls::ChgRunType(const QString& Account, int RunType)
{
    execQuery(qryTempA, QStringLiteral("UPDATE tUserInfo SET iRunType = :run WHERE cAccount = :acc"),
              {{QStringLiteral("run"), RunType}, {QStringLiteral("acc"), Account}});
    return true;
}

bool TMyDbCls::ExsUser(const QString& Account)
{
    QSqlQuery& q = openQuery(
        qryTempA, QStringLiteral("SELECT COUNT(*) FROM tUserInfo WHERE cAccount = :acc AND iSysType = :sys"),
        {{QStringLiteral("acc"), textParam(Account)}, {QStringLiteral("sys"), 1}});
    const int count = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return count > 0;
}

bool TMyDbCls::AddAccountDb(const StoredAccount& account)
{
    if (ExsUser(account.UserInfo.cAccount))
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    execQuery(
        qryTempA,
        QStringLiteral("INSERT INTO tUserInfo (cAccount, iSysType, iRunType, iUserType, cMenuName, apiId, "
                       "cRemark, dCreateData, dChgDate, iOptId) "
                       "VALUES (:acc, :sys, :run, :utype, :menu, :api, :remark, :created, :changed, 0)"),
        {{QStringLiteral("acc"), textParam(account.UserInfo.cAccount)},
         {QStringLiteral("sys"), account.UserInfo.iSysType},
         {QStringLiteral("run"), account.iRunType},
         {QStringLiteral("utype"), account.UserInfo.iUserType},
         {QStringLiteral("menu"), textParam(account.cMenuName)},
         {QStringLiteral("api"), account.apiId},
         {QStringLiteral("remark"), textParam(QString())},
         {QStringLiteral("created"), dateParam(now)},
         {QStringLiteral("changed"), dateParam(now)}});
    return true;
}

bool TMyDbCls::DelAccountDb(const QString& Account)
{
    return execQuery(qryTempA,
                     QStringLiteral("DELETE FROM tUserInfo WHERE cAccount = :acc AND iSysType = :sys"),
                     {{QStringLiteral("acc"), textParam(Account)}, {QStringLiteral("sys"), 1}}) > 0;
}

bool TMyDbCls::SetAccountMenu(const QString& Account, const QString& MenuName)
{
    return execQuery(qryTempA,
                     QStringLiteral("UPDATE tUserInfo SET cMenuName = :menu, dChgDate = :changed "
                                    "WHERE cAccount = :acc AND iSysType = :sys"),
                     {{QStringLiteral("menu"), textParam(MenuName)},
                      {QStringLiteral("changed"), dateParam(QDateTime::currentDateTime())},
                      {QStringLiteral("acc"), textParam(Account)},
                      {QStringLiteral("sys"), 1}}) > 0;
}

bool TMyDbCls::SetAccountApiId(const QString& Account, int apiId)
{
    return execQuery(qryTempA,
                     QStringLiteral("UPDATE tUserInfo SET apiId = :api, dChgDate = :changed "
                                    "WHERE cAccount = :acc AND iSysType = :sys"),
                     {{QStringLiteral("api"), apiId},
                      {QStringLiteral("changed"), dateParam(QDateTime::currentDateTime())},
                      {QStringLiteral("acc"), textParam(Account)},
                      {QStringLiteral("sys"), 1}}) > 0;
}
