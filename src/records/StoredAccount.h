#pragma once

#include "tUserInfo.h"

#include <QString>

// One served-account row of the account table as the store reads it; the
// account code makes a profile of it.
struct StoredAccount
{
    tUserInfo UserInfo;
    int iRunType = 0;
    QString cMenuName; // reply menu file name; empty or "-" means none
    int apiId = 0;     // the bound shop keys' row; 0 means none
};
