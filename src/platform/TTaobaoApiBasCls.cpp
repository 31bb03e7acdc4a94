/*
 * Picks the expected element out of a reply and otherwise captures the platform's error element;
 * the member form passes its own error_response to the static form.
 */
#include "platform/TTaobaoApiBasCls.h"

#include "platform/Terror_response.h"

TTaobaoApiBasCls::TTaobaoApiBasCls() = default;
// Defined here because unique_ptr needs the complete Terror_response to delete it, which the
// header only forward-declares.
TTaobaoApiBasCls::~TTaobaoApiBasCls() = default;

QDomElement TTaobaoApiBasCls::responseElement(const QDomDocument& doc, const QString& responseName)
{
    return responseElement(doc, responseName, error_response);
}

QDomElement TTaobaoApiBasCls::responseElement(const QDomDocument& doc, const QString& responseName,
                                              std::unique_ptr<Terror_response>& error)
{
    for (QDomElement top = doc.firstChildElement(); !top.isNull(); top = top.nextSiblingElement()) {
        if (top.tagName() == responseName)
            return top;
    }
    const QDomElement failure = doc.firstChildElement(QStringLiteral("error_response"));
    if (!failure.isNull()) {
        auto captured = std::make_unique<Terror_response>();
        captured->FillData(failure);
        error = std::move(captured);
    }
    return {};
}
