#pragma once

#include "platform/TDoWebBas.h"

#include <QByteArray>
#include <QString>

// Looks up a buyer's numeric user id on the marketplace's public user page.
class TMyTaobaoComm : public TDoWebBas
{
public:
    // The id as text, or empty (no nick, no page, no marker on it).
    QString GetUserIdOfNick(const QString& nick);
    // The text between the first StrBegin and the next StrEnd after it; a
    // missing StrBegin starts at the beginning, a missing StrEnd gives "".
    static QString GetBetweenStr(const QString& Str, const QString& StrBegin, const QString& StrEnd);
    // The nick as GBK bytes, form-encoded: letters, digits and * @ . _ - $ ! ' ( )
    // stay, a space becomes "+", every other byte "%" and two lower-case hex digits.
    static QByteArray EncodeNick(const QString& nick);
};
