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
        profile->iRunType = integer(q, QStringLiteral("iRunType"));
        profile->cMenuName = text(q, QStringLiteral("cMenuName"));
        tUserInfo info;
        info.cAccount = text(q, QStringLiteral("cAccount"));
        info.iSysType = integer(q, QStringLiteral("iSysType"));
        info.iUserType = integer(q, QStringLiteral("iUserType"));
        profile->UserInfo = info;
        profile->apiId = integer(q, QStringLiteral("apiId"));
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
