/*
 * Lists and deletes shop key rows in tAppKeyInfo, and checks, adds, deletes and updates account
 * rows in tUserInfo. The functions keep no state: writes go through the store's MyExecSql with
 * named parameters, and its affected-row count becomes the result of the deletes and updates.
 * Those on accounts pick the row by name together with iSysType 1, while adding first asks
 * ExsUser.
 */
#include "StoreAdmin.h"

#include "DbDialect.h"
#include "DbError.h"
#include "TMyDbCls.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace StoreAdmin {

QList<tAppKeyInfo> ListAppKeys(TMyDbCls& store)
{
    // The keys alone here; each row is then read the way the program reads
    // shop keys everywhere (trimmed, through the dialect).
    QList<int> ids;
    {
        // The block ends this query before the per-row reads below start on the same connection.
        QSqlQuery query(store.connection().database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT apiId FROM tAppKeyInfo ORDER BY apiId")))
            throw DbError(query.lastError().text());
        while (query.next())
            ids << query.value(0).toInt();
    }
    QList<tAppKeyInfo> rows;
    for (int id : ids) {
        tAppKeyInfo row;
        row.apiId = id;
        // The lookup gets the row by reference, so the id is compared again afterwards; a key
        // whose lookup fails or comes back with another id is left out of the list.
        if (store.GetAppKeyInfo(row) && row.apiId == id)
            rows << row;
    }
    return rows;
}

bool DeleteAppKey(TMyDbCls& store, int apiId)
{
    return store.MyExecSql(QStringLiteral("DELETE FROM tAppKeyInfo WHERE apiId = :id"),
                           {{QStringLiteral("id"), apiId}}) > 0;
}

bool ExsUser(TMyDbCls& store, const QString& Account)
{
    // Only the name asked for is trimmed, and case counts: " Anna " finds a row read as "Anna" but
    // not one read as "anna".
    for (const StoredAccount& row : store.ReadAccounts())
        if (row.UserInfo.cAccount == Account.trimmed())
            return true;
    return false;
}

bool AddAccountDb(TMyDbCls& store, const StoredAccount& account)
{
    if (ExsUser(store, account.UserInfo.cAccount))
        return false;
    // One value serves both date columns, so a new row starts with equal creation and change
    // dates.
    const QVariant now = DbDialect::dateParam(QDateTime::currentDateTime());
    store.MyExecSql(
        QStringLiteral("INSERT INTO tUserInfo (cAccount, iSysType, iRunType, iUserType, cMenuName, apiId, "
                       "cRemark, dCreateData, dChgDate, iOptId) "
                       "VALUES (:acc, :sys, :run, :utype, :menu, :api, :remark, :created, :changed, 0)"),
        {{QStringLiteral("acc"), account.UserInfo.cAccount},
         {QStringLiteral("sys"), account.UserInfo.iSysType},
         {QStringLiteral("run"), account.iRunType},
         {QStringLiteral("utype"), account.UserInfo.iUserType},
         {QStringLiteral("menu"), account.cMenuName},
         {QStringLiteral("api"), account.apiId},
         {QStringLiteral("remark"), QString()},
         {QStringLiteral("created"), now},
         {QStringLiteral("changed"), now}});
    return true;
}

bool DelAccountDb(TMyDbCls& store, const QString& Account)
{
    // The name is matched as passed, without the trimming ExsUser does. A row of the same name
    // with another iSysType stays, and if it is the only one the result is false.
    return store.MyExecSql(QStringLiteral("DELETE FROM tUserInfo WHERE cAccount = :acc AND iSysType = :sys"),
                           {{QStringLiteral("acc"), Account}, {QStringLiteral("sys"), 1}}) > 0;
}

namespace {

// `assignment` becomes part of the SQL text, so it must be a fixed fragment that uses :value,
// never input; the value itself travels as a parameter. With "apiId = :value" the statement reads
// UPDATE tUserInfo SET apiId = :value, dChgDate = :changed, and so the change date moves with the
// binding.
bool setColumn(TMyDbCls& store, const QString& assignment, const QString& Account, const QVariant& value)
{
    return store.MyExecSql(QStringLiteral("UPDATE tUserInfo SET %1, dChgDate = :changed "
                                          "WHERE cAccount = :acc AND iSysType = :sys")
                               .arg(assignment),
                           {{QStringLiteral("value"), value},
                            {QStringLiteral("changed"), DbDialect::dateParam(QDateTime::currentDateTime())},
                            {QStringLiteral("acc"), Account},
                            {QStringLiteral("sys"), 1}}) > 0;
}

} // namespace

bool SetAccountMenu(TMyDbCls& store, const QString& Account, const QString& MenuName)
{
    return setColumn(store, QStringLiteral("cMenuName = :value"), Account, MenuName);
}

bool SetAccountApiId(TMyDbCls& store, const QString& Account, int apiId)
{
    return setColumn(store, QStringLiteral("apiId = :value"), Account, apiId);
}

} // namespace StoreAdmin
