#include "platform/TDummySend.h"

#include "platform/ApiParams.h"
#include "platform/ReplyReader.h"

void TDummySend::FillParams(const QString& tid, const QString& feature)
{
    QParams.clear();
    ApiParams::setValue(QParams, QStringLiteral("method"), QStringLiteral("taobao.logistics.dummy.send"));
    ApiParams::setValue(QParams, QStringLiteral("tid"), tid);
    // The feature comes from a recharge module; it may add a parameter but never
    // change which method runs or on which trade.
    const QString featureName = ApiParams::name(feature);
    if (!feature.isEmpty() && !featureName.isEmpty() && featureName != QLatin1String("method") &&
        featureName != QLatin1String("tid"))
        QParams.append(feature);
}

bool TDummySend::FillDataAll(const QDomDocument& doc)
{
    shipping = false;
    const QDomElement response = responseElement(doc, QStringLiteral("delivery_dummy_send_response"));
    if (response.isNull())
        return false;
    const QDomElement result = response.firstChildElement(QStringLiteral("shipping"));
    if (result.isNull())
        return false;
    shipping = ReplyReader::boolean(result, QStringLiteral("is_success"));
    return shipping;
}
