#pragma once

#include "platform/TTaobaoApiBasCls.h"

#include <QDomElement>
#include <QString>

// The platform's answer to a call it refused: the texts of the child elements
// of the reply's "error_response" element.
class Terror_response : public TTaobaoApiBasCls
{
public:
    QString code;
    QString msg;
    QString sub_code;
    QString sub_msg;

    void FillData(const QDomElement& element);
};
