#pragma once

#include "records/StoredAccount.h"
#include "records/tAppKeyInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TMyDbCls;
class tAccProfileList;

// What the account window does to the account table and the served-account
// profiles, without any window: every change is written to the store first and
// applied to the profile in memory only after the write went through.
// Main thread (it uses the store).
class AccountAdmin
{
public:
    enum class Result {
        Done,
        Unchanged,     // nothing to do (same run mode, empty name)
        Exists,        // the account is stored already
        NoProfile,     // the row has no profile (the table was changed outside the program)
        MenuNotLoaded, // the chosen menu file does not load; nothing was bound
        NotFound,      // no such row
    };

    AccountAdmin(TMyDbCls& store, tAccProfileList& profiles);

    // The account rows of this program, in the store's order.
    QList<StoredAccount> accounts() const;
    // Every shop's keys, for the shop-name look-up and the binding dialog.
    QList<tAppKeyInfo> shops() const;
    // The trimmed shop name of a binding; empty for 0 or a deleted row.
    QString shopNick(int apiId) const;

    // The logged-in accounts that are not stored yet, in the order given,
    // without repeats.
    QStringList candidates(const QStringList& loggedIn) const;

    // Stores the account in assist mode and appends its profile (reusing one
    // the list still has under that name).
    Result addAccount(const QString& account);
    // Takes the profile out of the list and deletes the row. Chat windows that
    // use the profile keep it until they close.
    Result deleteAccount(const QString& account);
    Result changeRunType(const QString& account, int runType);
    // "-" or empty unbinds; any other name must load from the menu folder.
    Result bindMenu(const QString& account, const QString& menuName);
    // 0 unbinds.
    Result bindShop(const QString& account, int apiId);

    // The message the account window shows for a result; empty for Done and Unchanged.
    static QString message(Result result);

private:
    TMyDbCls& m_store;
    tAccProfileList& m_profiles;
};
