#pragma once

#include "base/Currency.h"

#include <QString>

#include <vector>

// The parts of a paid order the recharge exchange looks at: the order number
// and its line items with outer item code, unit price and quantity.
struct MenuTradeItem
{
    QString outer_iid;
    Currency price;
    int num = 0;
};

struct MenuTrade
{
    QString tid;
    std::vector<MenuTradeItem> orders;
};

using MenuTradeList = std::vector<MenuTrade>;
