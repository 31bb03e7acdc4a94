#pragma once

#include <QString>

// A shop's open-platform credentials (one row of the shop keys table). After
// Clear it holds one of the deployment's default application key pairs, which
// serve only for calls that need no session key.
//
// The secret and the session key are never written to a log or shown in clear.
class tAppKeyInfo
{
public:
    tAppKeyInfo(); // then Clear

    int apiId = 0; // row key (from 1); after Clear the index of the default pair (0 or 1)
    QString nick;  // the shop's seller account
    QString appkey;
    QString appsecret;
    QString sessionkey;

    // Resets to a default pair chosen at random (the other one when the chosen
    // pair is not configured); key and secret stay empty when none is.
    void Clear();
    // The shop's own, authorised credentials: needed for order, logistics and
    // recharge calls.
    bool IsOk() const;
    // A key and a secret: enough for looking up a buyer's profile.
    bool IsOk2() const;
};
