#pragma once

#include "records/StoredAccount.h"
#include "records/tAppKeyInfo.h"

#include <QList>
#include <QString>

class TMyDbCls;

// The rows the management windows edit: the shops' keys and the served
// accounts. Every value from people is a statement parameter. Provider
// errors are raised as DbError.
namespace StoreAdmin {

// Every shop's keys, by row key, trimmed.
QList<tAppKeyInfo> ListAppKeys(TMyDbCls& store);
// Deletes the shop's row; true when there was one. Accounts bound to it keep
// their apiId and get a default pair when their keys are loaded.
bool DeleteAppKey(TMyDbCls& store, int apiId);

// Whether an account row of this program has exactly that name.
bool ExsUser(TMyDbCls& store, const QString& Account);
// Appends the account's row (name, product type, run mode, user type, menu
// and shop binding); false when the name is stored already.
bool AddAccountDb(TMyDbCls& store, const StoredAccount& account);
// Deletes the account's row of this program; true when there was one.
bool DelAccountDb(TMyDbCls& store, const QString& Account);
// Write one binding of the account's row; true when a row changed.
bool SetAccountMenu(TMyDbCls& store, const QString& Account, const QString& MenuName);
bool SetAccountApiId(TMyDbCls& store, const QString& Account, int apiId);

} // namespace StoreAdmin
