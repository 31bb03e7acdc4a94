/*
 * Turns one trade element of a reply into a Ttrade. FillData copies the direct children, one read
 * per field, and leaves both lists alone; FillDataAll runs it first and then rebuilds orders and
 * promotion_details from their wrapper elements, handing each item to its own FillData. The field
 * reads do not depend on one another, so their order is free.
 */
#include "platform/Ttrade.h"

#include "platform/ReplyReader.h"

// On a record that is used again, this form keeps the orders and promotions of the earlier trade
// beside the new scalar fields; FillDataAll is the one that replaces everything.
void Ttrade::FillData(const QDomElement& node)
{
    end_time = ReplyReader::dateTime(node, QStringLiteral("end_time"));
    buyer_message = ReplyReader::str(node, QStringLiteral("buyer_message"));
    shipping_type = ReplyReader::str(node, QStringLiteral("shipping_type"));
    // The amounts go through str rather than currency, so they are not turned into numbers here;
    // arithmetic on them needs a conversion by the caller.
    buyer_cod_fee = ReplyReader::str(node, QStringLiteral("buyer_cod_fee"));
    seller_cod_fee = ReplyReader::str(node, QStringLiteral("seller_cod_fee"));
    express_agency_fee = ReplyReader::str(node, QStringLiteral("express_agency_fee"));
    adjust_fee = ReplyReader::str(node, QStringLiteral("adjust_fee"));
    status = ReplyReader::str(node, QStringLiteral("status"));
    buyer_memo = ReplyReader::str(node, QStringLiteral("buyer_memo"));
    seller_memo = ReplyReader::str(node, QStringLiteral("seller_memo"));
    pay_time = ReplyReader::dateTime(node, QStringLiteral("pay_time"));
    modified = ReplyReader::dateTime(node, QStringLiteral("modified"));
    buyer_obtain_point_fee = ReplyReader::cardinal(node, QStringLiteral("buyer_obtain_point_fee"));
    cod_fee = ReplyReader::str(node, QStringLiteral("cod_fee"));
    buyer_flag = ReplyReader::cardinal(node, QStringLiteral("buyer_flag"));
    seller_flag = ReplyReader::cardinal(node, QStringLiteral("seller_flag"));
    trade_from = ReplyReader::str(node, QStringLiteral("trade_from"));
    alipay_warn_msg = ReplyReader::str(node, QStringLiteral("alipay_warn_msg"));
    alipay_id = ReplyReader::cardinal(node, QStringLiteral("alipay_id"));
    cod_status = ReplyReader::str(node, QStringLiteral("cod_status"));
    buyer_area = ReplyReader::str(node, QStringLiteral("buyer_area"));
    can_rate = ReplyReader::boolean(node, QStringLiteral("can_rate"));
    seller_nick = ReplyReader::str(node, QStringLiteral("seller_nick"));
    buyer_nick = ReplyReader::str(node, QStringLiteral("buyer_nick"));
    title = ReplyReader::str(node, QStringLiteral("title"));
    // The element is called "type"; only the member has the underscore.
    _type = ReplyReader::str(node, QStringLiteral("type"));
    created = ReplyReader::dateTime(node, QStringLiteral("created"));
    iid = ReplyReader::str(node, QStringLiteral("iid"));
    price = ReplyReader::str(node, QStringLiteral("price"));
    pic_path = ReplyReader::str(node, QStringLiteral("pic_path"));
    num = ReplyReader::cardinal(node, QStringLiteral("num"));
    has_post_fee = ReplyReader::boolean(node, QStringLiteral("has_post_fee"));
    timeout_action_time = ReplyReader::dateTime(node, QStringLiteral("timeout_action_time"));
    // A plain text child of the trade, separate from the promotion_details list that FillDataAll
    // reads.
    promotion = ReplyReader::str(node, QStringLiteral("promotion"));
    invoice_name = ReplyReader::str(node, QStringLiteral("invoice_name"));
    tid = ReplyReader::str(node, QStringLiteral("tid"));
    alipay_no = ReplyReader::str(node, QStringLiteral("alipay_no"));
    payment = ReplyReader::str(node, QStringLiteral("payment"));
    discount_fee = ReplyReader::str(node, QStringLiteral("discount_fee"));
    snapshot_url = ReplyReader::str(node, QStringLiteral("snapshot_url"));
    snapshot = ReplyReader::str(node, QStringLiteral("snapshot"));
    seller_rate = ReplyReader::boolean(node, QStringLiteral("seller_rate"));
    buyer_rate = ReplyReader::boolean(node, QStringLiteral("buyer_rate"));
    trade_memo = ReplyReader::str(node, QStringLiteral("trade_memo"));
    point_fee = ReplyReader::cardinal(node, QStringLiteral("point_fee"));
    // Read as signed, while point_fee above is read as unsigned; mixing both in one expression
    // would convert a negative value to a large positive one.
    real_point_fee = ReplyReader::integer(node, QStringLiteral("real_point_fee"));
    total_fee = ReplyReader::str(node, QStringLiteral("total_fee"));
    post_fee = ReplyReader::str(node, QStringLiteral("post_fee"));
    buyer_alipay_no = ReplyReader::str(node, QStringLiteral("buyer_alipay_no"));
    receiver_name = ReplyReader::str(node, QStringLiteral("receiver_name"));
    receiver_state = ReplyReader::str(node, QStringLiteral("receiver_state"));
    receiver_city = ReplyReader::str(node, QStringLiteral("receiver_city"));
    receiver_district = ReplyReader::str(node, QStringLiteral("receiver_district"));
    receiver_address = ReplyReader::str(node, QStringLiteral("receiver_address"));
    receiver_zip = ReplyReader::str(node, QStringLiteral("receiver_zip"));
    receiver_mobile = ReplyReader::str(node, QStringLiteral("receiver_mobile"));
    receiver_phone = ReplyReader::str(node, QStringLiteral("receiver_phone"));
    consign_time = ReplyReader::dateTime(node, QStringLiteral("consign_time"));
    buyer_email = ReplyReader::str(node, QStringLiteral("buyer_email"));
    commission_fee = ReplyReader::str(node, QStringLiteral("commission_fee"));
    seller_alipay_no = ReplyReader::str(node, QStringLiteral("seller_alipay_no"));
    seller_mobile = ReplyReader::str(node, QStringLiteral("seller_mobile"));
    seller_phone = ReplyReader::str(node, QStringLiteral("seller_phone"));
    seller_name = ReplyReader::str(node, QStringLiteral("seller_name"));
    seller_email = ReplyReader::str(node, QStringLiteral("seller_email"));
    available_confirm_fee = ReplyReader::str(node, QStringLiteral("available_confirm_fee"));
    received_payment = ReplyReader::str(node, QStringLiteral("received_payment"));
    // XML names are case-sensitive, so the capital D has to stay.
    is_3D = ReplyReader::boolean(node, QStringLiteral("is_3D"));
    num_iid = ReplyReader::str(node, QStringLiteral("num_iid"));
    alipay_url = ReplyReader::str(node, QStringLiteral("alipay_url"));
}

void Ttrade::FillDataAll(const QDomElement& node)
{
    FillData(node);
    // Emptied before the lookup, so a trade without an orders element ends with an empty list and
    // not with an earlier trade's items.
    orders.clear();
    const QDomElement orderNodes = node.firstChildElement(QStringLiteral("orders"));
    // If the wrapper is missing, orderNodes is null; a null element yields null children, so the
    // loop ends before its first pass without a separate check. Siblings with other names are
    // passed over: order, note, order gives two items.
    for (QDomElement item = orderNodes.firstChildElement(QStringLiteral("order")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("order"))) {
        // emplace_back returns a reference to the new item, which is filled in place; it is used
        // at once, because the next emplace_back may move the storage.
        orders.emplace_back().FillData(item);
    }
    promotion_details.clear();
    const QDomElement promotionNodes = node.firstChildElement(QStringLiteral("promotion_details"));
    // The same walk as for orders, so a promotion_details wrapper with no matching child also
    // leaves the list empty.
    for (QDomElement item = promotionNodes.firstChildElement(QStringLiteral("promotion_detail"));
         !item.isNull(); item = item.nextSiblingElement(QStringLiteral("promotion_detail"))) {
        promotion_details.emplace_back().FillData(item);
    }
}
