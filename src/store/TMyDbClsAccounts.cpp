// Served seller accounts (profiles).
#include "TMyDbCls.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"

void TMyDbCls::LoadProfiles(tAccProfileList& ProfileList)
{
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT * FROM tUserInfo WHERE iSysType = :sys"),
                             {{QStringLiteral("sys"), 1}});
    while (q.next()) {
        auto profile = std::make_shared<tAccProfile>();
        profile->iRunType = fieldInt(q, QStringLiteral("iRunType"));
        profile->cMenuName = fieldText(q, QStringLiteral("cMenuName"));
        tUserInfo info;
        info.cAccount = fieldText(q, QStringLiteral("cAccount"));
        info.iSysType = fieldInt(q, QStringLiteral("iSysType"));
        info.iUserType = fieldInt(q, QStringLiteral("iUserType"));
        profile->UserInfo = info;
        profile->apiId = fieldInt(q, QStringLiteral("apiId"));
        ProfileList.Add(std::move(profile));
    }
    q.finish();
}

bool TMyDbCls::ChgRunType(const QString& Account, int RunType)
{
    execQuery(qryTempA, QStringLiteral("UPDATE tUserInfo SET iRunType = :run WHERE cAccount = :acc"),
              {{QStringLiteral("run"), RunType}, {QStringLiteral("acc"), Account}});
    return true;
}
