#pragma once

#include <QDomDocument>
#include <QString>

#include <memory>

class TUser;
class Terror_response;

// Request and reply of "taobao.user.get" for the user record (and the customer
// record built on it).
class TUserReader
{
public:
    // "method", "nick" and "fields" (only the user id is asked for).
    static void FillParams(TUser& User, const QString& nick);
    // Reads "user_get_response" → "user": the user's own fields, and the credit
    // and location sub-records when the reply has them. False when either
    // element is missing; a top-level "error_response" then goes to `error`.
    static bool FillDataAll(TUser& User, const QDomDocument& doc, std::unique_ptr<Terror_response>& error);
};
