/*
 * Holds one trade: scalar fields that FillData sets, plus two lists of sub-records that
 * FillDataAll fills. The lists own their items by value, so copying a trade copies them too, and
 * references into a list are lost when FillDataAll runs again.
 */
#pragma once

#include "platform/Torder.h"
#include "platform/Tpromotion_detail.h"

#include <QDateTime>
#include <QDomElement>
#include <QString>

#include <cstdint>

// One trade of "taobao.trades.sold.get". Money amounts stay the reply's text.
class Ttrade
{
public:
    QDateTime end_time;
    QString buyer_message;
    QString shipping_type;
    QString buyer_cod_fee;
    QString seller_cod_fee;
    QString express_agency_fee;
    QString adjust_fee;
    QString status;
    QString buyer_memo;
    QString seller_memo;
    QDateTime pay_time;
    QDateTime modified;
    // Built-in numbers and flags are given a start value, as they would be indeterminate in a new
    // Ttrade otherwise.
    std::uint32_t buyer_obtain_point_fee = 0;
    QString cod_fee;
    std::uint32_t buyer_flag = 0;
    std::uint32_t seller_flag = 0;
    QString trade_from;
    QString alipay_warn_msg;
    std::uint32_t alipay_id = 0;
    QString cod_status;
    QString buyer_area;
    bool can_rate = false;
    QString seller_nick;
    QString buyer_nick;
    QString title;
    QString _type;
    QDateTime created;
    QString iid;
    QString price;
    QString pic_path;
    std::uint32_t num = 0;
    bool has_post_fee = false;
    QDateTime timeout_action_time;
    // Keeps the sequence of the reply's order elements, duplicates included.
    TorderList orders;
    QString promotion;
    QString invoice_name;
    // Text, which is also the form in which the client's logistics calls take a tid.
    QString tid;
    QString alipay_no;
    QString payment;
    QString discount_fee;
    QString snapshot_url;
    QString snapshot;
    // Each line item has a seller_rate and buyer_rate of its own; these two are read from the
    // trade element itself.
    bool seller_rate = false;
    bool buyer_rate = false;
    QString trade_memo;
    std::uint32_t point_fee = 0;
    int real_point_fee = 0;
    QString total_fee;
    QString post_fee;
    QString buyer_alipay_no;
    QString receiver_name;
    QString receiver_state;
    QString receiver_city;
    QString receiver_district;
    QString receiver_address;
    QString receiver_zip;
    QString receiver_mobile;
    QString receiver_phone;
    QDateTime consign_time;
    QString buyer_email;
    QString commission_fee;
    QString seller_alipay_no;
    QString seller_mobile;
    QString seller_phone;
    QString seller_name;
    QString seller_email;
    QString available_confirm_fee;
    QString received_payment;
    bool is_3D = false;
    QString num_iid;
    // The amounts in these items are Currency, unlike the text discount_fee above.
    Tpromotion_detailList promotion_details;
    QString alipay_url;

    // The trade's own fields.
    void FillData(const QDomElement& node);
    // Also the line items and promotions, replacing what the lists held.
    void FillDataAll(const QDomElement& node);
};
