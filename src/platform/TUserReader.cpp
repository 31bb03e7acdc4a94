/*
 * Builds the user query and copies its reply into a TUser. FillParams leaves the request in
 * User.QParams, which the client signs and posts; FillDataAll then reads the parsed reply. The
 * user element must exist, while the credit and location parts are optional. FillDataAll touches
 * nothing in User until both required elements have been found.
 */
#include "platform/TUserReader.h"

#include "platform/ApiParams.h"
#include "platform/ReplyReader.h"
#include "platform/TTaobaoApiBasCls.h"
#include "platform/Terror_response.h"
#include "records/TUser.h"

namespace {
void readCredit(TUserCredit& credit, const QDomElement& node)
{
    // The -1 passed to these reads can be told apart from a genuine count of 0.
    credit.level = ReplyReader::integer(node, QStringLiteral("level"), -1);
    credit.score = ReplyReader::integer(node, QStringLiteral("score"), -1);
    credit.total_num = ReplyReader::integer(node, QStringLiteral("total_num"), -1);
    credit.good_num = ReplyReader::integer(node, QStringLiteral("good_num"), -1);
}
} // namespace

void TUserReader::FillParams(TUser& User, const QString& nick)
{
    // A reused record would otherwise carry parameters of an earlier request into this one.
    User.QParams.clear();
    ApiParams::setValue(User.QParams, QStringLiteral("method"), QStringLiteral("taobao.user.get"));
    ApiParams::setValue(User.QParams, QStringLiteral("nick"), nick);
    ApiParams::setValue(User.QParams, QStringLiteral("fields"), QStringLiteral("user_id"));
}

bool TUserReader::FillDataAll(TUser& User, const QDomDocument& doc, std::unique_ptr<Terror_response>& error)
{
    const QDomElement response =
        TTaobaoApiBasCls::responseElement(doc, QStringLiteral("user_get_response"), error);
    // The platform's refusal, if the reply was one, is already in error here; a reply of some
    // other shape leaves error unchanged.
    if (response.isNull())
        return false;
    const QDomElement user = response.firstChildElement(QStringLiteral("user"));
    if (user.isNull())
        return false;
    // FillParams requests only user_id; the other reads serve replies that carry more.
    User.user_id = ReplyReader::integer(user, QStringLiteral("user_id"));
    User.uid = ReplyReader::str(user, QStringLiteral("uid"));
    User.nick = ReplyReader::str(user, QStringLiteral("nick"));
    User.sex = ReplyReader::str(user, QStringLiteral("sex"));
    User.created = ReplyReader::dateTime(user, QStringLiteral("created"));
    User.last_visit = ReplyReader::dateTime(user, QStringLiteral("last_visit"));
    User.birthday = ReplyReader::date(user, QStringLiteral("birthday"));
    User._type = ReplyReader::str(user, QStringLiteral("type"));
    User.status = ReplyReader::str(user, QStringLiteral("status"));
    User.alipay_bind = ReplyReader::str(user, QStringLiteral("alipay_bind"));
    User.alipay_account = ReplyReader::str(user, QStringLiteral("alipay_account"));
    User.alipay_no = ReplyReader::str(user, QStringLiteral("alipay_no"));
    User.avatar = ReplyReader::str(user, QStringLiteral("avatar"));
    User.has_shop = ReplyReader::boolean(user, QStringLiteral("has_shop"));
    User.online_gaming = ReplyReader::boolean(user, QStringLiteral("online_gaming"));
    const QDomElement seller = user.firstChildElement(QStringLiteral("seller_credit"));
    // A missing part is skipped rather than reset, so a reused User keeps its earlier credit or
    // location.
    if (!seller.isNull())
        readCredit(User.seller_credit, seller);
    const QDomElement buyer = user.firstChildElement(QStringLiteral("buyer_credit"));
    if (!buyer.isNull())
        readCredit(User.buyer_credit, buyer);
    const QDomElement location = user.firstChildElement(QStringLiteral("location"));
    if (!location.isNull()) {
        User.location.zip = ReplyReader::str(location, QStringLiteral("zip"));
        User.location.city = ReplyReader::str(location, QStringLiteral("city"));
        User.location.state = ReplyReader::str(location, QStringLiteral("state"));
        User.location.country = ReplyReader::str(location, QStringLiteral("country"));
        User.location.district = ReplyReader::str(location, QStringLiteral("district"));
    }
    // True says that the user element was there, not that each field in it was.
    return true;
}
