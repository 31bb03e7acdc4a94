/*
 * Carries out the account window's edits on two copies of the same data, the stored rows and the
 * live profiles in m_profiles. An edit checks its input, has StoreAdmin or m_store change the row,
 * and then brings the profile into line, so a return before that point leaves the profile
 * untouched. Queries go to the store and nothing is cached here. Each edit reports a Result, which
 * message() turns into the text for the user.
 */
#include "AccountAdmin.h"

#include "tAccProfile.h"
#include "tAccProfileList.h"

#include "menus/TMenuInfo.h"
#include "store/StoreAdmin.h"
#include "store/TMyDbCls.h"

#include <QSet>

AccountAdmin::AccountAdmin(TMyDbCls& store, tAccProfileList& profiles) : m_store(store), m_profiles(profiles)
{
}

QList<StoredAccount> AccountAdmin::accounts() const
{
    return m_store.ReadAccounts();
}

QList<tAppKeyInfo> AccountAdmin::shops() const
{
    return StoreAdmin::ListAppKeys(m_store);
}

QString AccountAdmin::shopNick(int apiId) const
{
    if (apiId <= 0)
        return {};
    for (const tAppKeyInfo& shop : shops())
        if (shop.apiId == apiId)
            return shop.nick.trimmed();
    return {};
}

QStringList AccountAdmin::candidates(const QStringList& loggedIn) const
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& raw : loggedIn) {
        const QString account = raw.trimmed();
        // Names are compared after trimming, so " bob", "bob" and "" yield a single "bob".
        if (account.isEmpty() || seen.contains(account))
            continue;
        seen.insert(account);
        if (!StoreAdmin::ExsUser(m_store, account))
            result << account;
    }
    return result;
}

AccountAdmin::Result AccountAdmin::addAccount(const QString& name)
{
    const QString account = name.trimmed();
    if (account.isEmpty())
        return Result::Unchanged;
    // A profile can be listed without a row; its menu name and shop id are then carried into the
    // new row below.
    std::shared_ptr<tAccProfile> profile = m_profiles.GetProfileOfAcc(account);
    const bool listed = profile != nullptr;
    if (!profile)
        profile = std::make_shared<tAccProfile>();
    // Works on a copy: if the row already exists, a listed profile keeps its old UserInfo.
    tUserInfo info = profile->UserInfo.get();
    info.cAccount = account;
    info.iSysType = 1;
    StoredAccount row;
    row.UserInfo = info;
    row.iRunType = kRunTypeAssist;
    row.cMenuName = profile->cMenuName.get();
    row.apiId = profile->apiId;
    if (!StoreAdmin::AddAccountDb(m_store, row))
        return Result::Exists;
    profile->UserInfo = info;
    profile->iRunType = kRunTypeAssist;
    if (!listed) {
        m_profiles.Add(profile);
        // A new account's recognition settings come from the service, as at
        // start-up (no service configured: the defaults, without a network call).
        profile->LoadValueData();
    }
    return Result::Done;
}

AccountAdmin::Result AccountAdmin::deleteAccount(const QString& account)
{
    if (!StoreAdmin::DelAccountDb(m_store, account))
        return Result::NotFound;
    m_profiles.DelProfile(account);
    return Result::Done;
}

AccountAdmin::Result AccountAdmin::changeRunType(const QString& account, int runType)
{
    // With the limits 0 and 3, both -1 (kRunTypeNone) and 4 are turned away before the store is
    // read.
    if (runType < kRunTypePause || runType > kRunTypeMenu)
        return Result::Unchanged;
    bool found = false;
    for (const StoredAccount& row : accounts()) {
        if (row.UserInfo.cAccount != account)
            continue;
        if (row.iRunType == runType)
            return Result::Unchanged;
        found = true;
        break;
    }
    if (!found)
        return Result::NotFound;
    m_store.ChgRunType(account, runType);
    // The list's return value is ignored: without a profile the stored mode still changes and the
    // result is Done.
    m_profiles.ChgRunType(account, runType);
    return Result::Done;
}

AccountAdmin::Result AccountAdmin::bindMenu(const QString& account, const QString& menuName)
{
    const std::shared_ptr<tAccProfile> profile = m_profiles.GetProfileOfAcc(account);
    if (!profile)
        return Result::NoProfile;
    const QString name = menuName.trimmed();
    if (!name.isEmpty() && name != QLatin1String("-")) {
        // Loaded on the side first, so a file that fails leaves the profile's menu as it was.
        TMenuInfo probe;
        if (!probe.LoadMenu(name))
            return Result::MenuNotLoaded;
    }
    if (!StoreAdmin::SetAccountMenu(m_store, account, name))
        return Result::NotFound;
    // The probe is gone by now, so a named menu is loaded again, this time into the profile's own
    // MenuInfo.
    profile->BindMenu(name);
    return Result::Done;
}

AccountAdmin::Result AccountAdmin::bindShop(const QString& account, int apiId)
{
    const std::shared_ptr<tAccProfile> profile = m_profiles.GetProfileOfAcc(account);
    if (!profile)
        return Result::NoProfile;
    // Zero and negative ids both mean no shop, so -5 is stored as 0, and the profile below gets
    // the same value.
    if (!StoreAdmin::SetAccountApiId(m_store, account, apiId > 0 ? apiId : 0))
        return Result::NotFound;
    profile->apiId = apiId > 0 ? apiId : 0;
    return Result::Done;
}

QString AccountAdmin::message(Result result)
{
    switch (result) {
    case Result::Exists:
        return QStringLiteral("该旺旺帐号已经存在！");
    case Result::NoProfile:
    case Result::NotFound:
        return QStringLiteral("设置失败！");
    case Result::MenuNotLoaded:
        return QStringLiteral("载入菜单文件失败！");
    default:
        return {};
    }
}
