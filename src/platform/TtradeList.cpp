/*
 * Builds the query for a seller's sold trades and turns the reply into Ttrade objects that the
 * list owns. Both fill methods go through read(), which differs for them only in how much of each
 * trade is taken in. A reply replaces the totals but adds its trades to FList, so several pages
 * can be gathered in one list; call Clear first for a fresh one.
 */
#include "platform/TtradeList.h"

#include "platform/ApiParams.h"
#include "platform/ReplyReader.h"

TtradeList::TtradeList() = default;
TtradeList::~TtradeList() = default;

void TtradeList::FillParams(const TtradesFactor& factor)
{
    QParams.clear();
    ApiParams::setValue(QParams, QStringLiteral("method"), QStringLiteral("taobao.trades.sold.get"));
    ApiParams::setValue(QParams, QStringLiteral("fields"), factor.fields);
    if (!factor.buyer_nick.isEmpty())
        ApiParams::setValue(QParams, QStringLiteral("buyer_nick"), factor.buyer_nick);
    if (!factor.status.isEmpty())
        ApiParams::setValue(QParams, QStringLiteral("status"), factor.status);
}

bool TtradeList::FillDataAll(const QDomDocument& doc)
{
    return read(doc, true);
}

bool TtradeList::FillData(const QDomDocument& doc)
{
    return read(doc, false);
}

bool TtradeList::read(const QDomDocument& doc, bool all)
{
    const QDomElement response = responseElement(doc, QStringLiteral("trades_sold_get_response"));
    // A reply without this element changes neither the totals nor the list.
    if (response.isNull())
        return false;
    total_results = ReplyReader::integer(response, QStringLiteral("total_results"));
    has_next = ReplyReader::boolean(response, QStringLiteral("has_next"));
    const QDomElement trades = response.firstChildElement(QStringLiteral("trades"));
    // With no "trades" element the node is null from the start, so an empty result still counts as
    // read.
    for (QDomElement node = trades.firstChildElement(QStringLiteral("trade")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("trade"))) {
        auto trade = std::make_unique<Ttrade>();
        if (all)
            trade->FillDataAll(node);
        else
            trade->FillData(node);
        FList.push_back(std::move(trade));
    }
    return true;
}

Ttrade* TtradeList::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FList[static_cast<size_t>(index)].get();
}

void TtradeList::Add(std::unique_ptr<Ttrade> trade)
{
    // Null is dropped, so a null from Items can only mean a bad index.
    if (trade)
        FList.push_back(std::move(trade));
}

void TtradeList::Clear()
{
    FList.clear();
}
