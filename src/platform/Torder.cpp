/*
 * Copies the child elements of one order node into the fields of a Torder, one read per field and
 * each through the ReplyReader function that matches the field's type. Ttrade::FillDataAll calls
 * it for each order element it finds. Every field is assigned on every call, so the order of the
 * reads carries no meaning.
 */
#include "platform/Torder.h"

#include "platform/ReplyReader.h"

void Torder::FillData(const QDomElement& node)
{
    // Amounts are converted to Currency here, whereas Ttrade keeps its total_fee, payment and
    // price as text; comparing the two needs a conversion first.
    total_fee = ReplyReader::currency(node, QStringLiteral("total_fee"));
    discount_fee = ReplyReader::currency(node, QStringLiteral("discount_fee"));
    adjust_fee = ReplyReader::currency(node, QStringLiteral("adjust_fee"));
    payment = ReplyReader::currency(node, QStringLiteral("payment"));
    modified = ReplyReader::dateTime(node, QStringLiteral("modified"));
    item_meal_id = ReplyReader::cardinal(node, QStringLiteral("item_meal_id"));
    status = ReplyReader::str(node, QStringLiteral("status"));
    refund_id = ReplyReader::cardinal(node, QStringLiteral("refund_id"));
    sku_id = ReplyReader::str(node, QStringLiteral("sku_id"));
    sku_properties_name = ReplyReader::str(node, QStringLiteral("sku_properties_name"));
    item_meal_name = ReplyReader::str(node, QStringLiteral("item_meal_name"));
    // Signed here, although the trade's own num is read as a cardinal.
    num = ReplyReader::integer(node, QStringLiteral("num"));
    title = ReplyReader::str(node, QStringLiteral("title"));
    price = ReplyReader::currency(node, QStringLiteral("price"));
    pic_path = ReplyReader::str(node, QStringLiteral("pic_path"));
    seller_nick = ReplyReader::str(node, QStringLiteral("seller_nick"));
    buyer_nick = ReplyReader::str(node, QStringLiteral("buyer_nick"));
    refund_status = ReplyReader::str(node, QStringLiteral("refund_status"));
    oid = ReplyReader::cardinal(node, QStringLiteral("oid"));
    outer_iid = ReplyReader::str(node, QStringLiteral("outer_iid"));
    outer_sku_id = ReplyReader::str(node, QStringLiteral("outer_sku_id"));
    buyer_rate = ReplyReader::boolean(node, QStringLiteral("buyer_rate"));
    seller_rate = ReplyReader::boolean(node, QStringLiteral("seller_rate"));
    seller_type = ReplyReader::str(node, QStringLiteral("seller_type"));
    num_iid = ReplyReader::integer(node, QStringLiteral("num_iid"));
    cid = ReplyReader::cardinal(node, QStringLiteral("cid"));
}
