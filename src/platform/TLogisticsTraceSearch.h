#pragma once

#include "platform/TTaobaoApiBasCls.h"
#include "platform/tTransitStepInfo.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

// The shipment of one trade ("taobao.logistics.trace.search").
class TLogisticsTraceSearch : public TTaobaoApiBasCls
{
public:
    QString out_sid;      // the carrier's waybill number
    QString company_name; // the carrier
    QString tid;
    QString status; // shipment state text
    TTracelist Tracelist;
    QStringList QParams;

    void FillParams(const QString& tid, const QString& seller_nick);
    bool FillDataAll(const QDomDocument& doc);
};
