// Served seller accounts.
#include "TMyDbCls.h"

// Reads the seller accounts out of tUserInfo and writes a changed run mode back by account name,
// both on the shared statement qryTempA; the read takes only rows with iSysType 1, while the
// update matches on cAccount alone.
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
    // True means only that the statement ran: an account name without a row changes nothing and
    // still gives true.
    return true;
}
