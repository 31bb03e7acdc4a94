#pragma once

#include <QString>

// The identity of a served seller account, as stored in the account table and
// sent to the maker's web service with a remote-settings request.
class tUserInfo
{
public:
    QString cAccount;  // account with sub-account, blanks removed
    int iSysType = 1;  // product type; 1 for this program
    int iUserType = 0; // 0 for accounts this program adds
};
