#pragma once

#include "platform/TTaobaoApiBasCls.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

// Marks a trade as shipped without a carrier ("taobao.logistics.dummy.send"),
// the way goods that need no parcel (top-ups) are delivered.
class TDummySend : public TTaobaoApiBasCls
{
public:
    QStringList QParams;
    bool shipping = false; // whether the platform accepted the shipment

    // feature, when not empty, is one more raw "name=value" line.
    void FillParams(const QString& tid, const QString& feature);
    bool FillDataAll(const QDomDocument& doc);
};
