#pragma once

#include "platform/TTaobaoApiBasCls.h"
#include "platform/Ttrade.h"
#include "platform/TtradesFactor.h"

#include <QDomDocument>
#include <QStringList>

#include <memory>
#include <vector>

// The trades of "taobao.trades.sold.get", in reply order. Reading a reply
// appends to the list; Clear empties it.
class TtradeList : public TTaobaoApiBasCls
{
public:
    TtradeList();
    ~TtradeList() override;

    QStringList QParams;
    int total_results = -1; // -1 before any reply
    bool has_next = false;

    void FillParams(const TtradesFactor& factor);
    // With the trades' line items and promotions.
    bool FillDataAll(const QDomDocument& doc);
    // The trades' own fields only.
    bool FillData(const QDomDocument& doc);

    int Count() const { return static_cast<int>(FList.size()); }
    // Null when out of range.
    Ttrade* Items(int index) const;
    void Add(std::unique_ptr<Ttrade> trade);
    void Clear();

private:
    bool read(const QDomDocument& doc, bool all);

    std::vector<std::unique_ptr<Ttrade>> FList;
};
