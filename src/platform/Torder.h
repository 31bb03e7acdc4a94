/*
 * Holds one order element of a trade as typed values, filled by FillData and kept by value in the
 * trade's TorderList.
 */
#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QDomElement>
#include <QString>

#include <cstdint>
#include <vector>

// One line item of a trade.
class Torder
{
public:
    Currency total_fee;
    Currency discount_fee;
    Currency adjust_fee;
    Currency payment;
    QDateTime modified;
    // The numbers and flags carry initialisers because built-in types would otherwise start
    // indeterminate; strings and dates set themselves up.
    std::uint32_t item_meal_id = 0;
    QString status;
    std::uint32_t refund_id = 0;
    QString sku_id;
    QString sku_properties_name;
    QString item_meal_name;
    int num = 0;
    QString title;
    Currency price;
    QString pic_path;
    QString seller_nick;
    QString buyer_nick;
    QString refund_status;
    std::uint32_t oid = 0;
    QString outer_iid;
    QString outer_sku_id;
    bool buyer_rate = false;
    bool seller_rate = false;
    QString seller_type;
    int num_iid = 0;
    std::uint32_t cid = 0;

    void FillData(const QDomElement& node);
};

using TorderList = std::vector<Torder>;
