/*
 * Reads the four children of one promotion_detail element into the record; Ttrade::FillDataAll
 * calls it once for each such element.
 */
#include "platform/Tpromotion_detail.h"

#include "platform/ReplyReader.h"

void Tpromotion_detail::FillData(const QDomElement& node)
{
    id = ReplyReader::cardinal(node, QStringLiteral("id"));
    promotion_name = ReplyReader::str(node, QStringLiteral("promotion_name"));
    discount_fee = ReplyReader::currency(node, QStringLiteral("discount_fee"));
    gift_item_name = ReplyReader::str(node, QStringLiteral("gift_item_name"));
}
