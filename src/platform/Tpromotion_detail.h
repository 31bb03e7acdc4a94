/*
 * Holds one promotion_detail element with its discount as Currency, whereas the trade's own
 * discount_fee stays text.
 */
#pragma once

#include "base/Currency.h"

#include <QDomElement>
#include <QString>

#include <cstdint>
#include <vector>

// One discount applied to a trade.
class Tpromotion_detail
{
public:
    std::uint32_t id = 0;
    QString promotion_name;
    Currency discount_fee;
    QString gift_item_name;

    void FillData(const QDomElement& node);
};

using Tpromotion_detailList = std::vector<Tpromotion_detail>;
