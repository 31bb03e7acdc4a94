/*
 * Builds the parameters of a shipment query and reads the parsed reply into the object's fields.
 * The tid given to FillParams goes into QParams only; the field of that name is set from the
 * reply.
 */
#include "platform/TLogisticsTraceSearch.h"

#include "platform/ApiParams.h"
#include "platform/ReplyReader.h"

void TLogisticsTraceSearch::FillParams(const QString& tid, const QString& seller_nick)
{
    QParams.clear();
    ApiParams::setValue(QParams, QStringLiteral("method"), QStringLiteral("taobao.logistics.trace.search"));
    ApiParams::setValue(QParams, QStringLiteral("tid"), tid);
    ApiParams::setValue(QParams, QStringLiteral("seller_nick"), seller_nick);
}

bool TLogisticsTraceSearch::FillDataAll(const QDomDocument& doc)
{
    const QDomElement response = responseElement(doc, QStringLiteral("logistics_trace_search_response"));
    // Returns before any field is touched, so earlier values stay.
    if (response.isNull())
        return false;
    out_sid = ReplyReader::str(response, QStringLiteral("out_sid"));
    company_name = ReplyReader::str(response, QStringLiteral("company_name"));
    tid = ReplyReader::str(response, QStringLiteral("tid"));
    status = ReplyReader::str(response, QStringLiteral("status"));
    Tracelist.clear();
    // Without a trace_list this element is null and has no children: the loop is skipped, and the
    // result is still true.
    const QDomElement steps = response.firstChildElement(QStringLiteral("trace_list"));
    for (QDomElement node = steps.firstChildElement(QStringLiteral("transit_step_info")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("transit_step_info"))) {
        Tracelist.emplace_back().FillData(node);
    }
    return true;
}
