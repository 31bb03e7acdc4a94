/*
 * Finds a user's id by fetching a page rather than calling the signed API: the nick is encoded
 * into bytes, a configured address is built from them, and the id is cut out of the page between
 * two text markers.
 */
#include "platform/TMyTaobaoComm.h"

#include "base/AnsiCodec.h"
#include "records/PlatformSettings.h"

QByteArray TMyTaobaoComm::EncodeNick(const QString& nick)
{
    static const char kHex[] = "0123456789abcdef";
    const QByteArray bytes = toAnsi(nick);
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Plain char may be signed, so a byte such as 0xC4 has to become 196 before the shifts; it
        // then comes out as "%c4".
        const auto b = static_cast<unsigned char>(c);
        const bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                          QByteArrayView("*@._-$!'()").contains(c);
        if (keep) {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0f];
        }
    }
    return out;
}

QString TMyTaobaoComm::GetBetweenStr(const QString& Str, const QString& StrBegin, const QString& StrEnd)
{
    // With "a[b]c", "[" and "]", begin is 1, rest is "b]c" and the result is "b".
    const qsizetype begin = StrBegin.isEmpty() ? -1 : Str.indexOf(StrBegin);
    const QString rest = begin < 0 ? Str : Str.mid(begin + StrBegin.size());
    const qsizetype end = StrEnd.isEmpty() ? -1 : rest.indexOf(StrEnd);
    if (end < 0)
        return {};
    return rest.left(end);
}

QString TMyTaobaoComm::GetUserIdOfNick(const QString& nick)
{
    if (nick.isEmpty())
        return {};
    const QString url = PlatformSettings::current().userIndexUrl(EncodeNick(nick));
    if (url.isEmpty())
        return {};
    QByteArray page;
    if (MyGet(url, page) <= 0)
        return {};
    // The markers are ASCII, and no GBK byte pair contains a double quote.
    return GetBetweenStr(QString::fromLatin1(page), QStringLiteral("user_id="), QStringLiteral("\""));
}
