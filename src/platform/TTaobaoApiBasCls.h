#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

class Terror_response;

// Base of every open-platform record: keeps the platform's error reply of the
// last call that failed.
class TTaobaoApiBasCls
{
public:
    TTaobaoApiBasCls();
    virtual ~TTaobaoApiBasCls();
    TTaobaoApiBasCls(const TTaobaoApiBasCls&) = delete;
    TTaobaoApiBasCls& operator=(const TTaobaoApiBasCls&) = delete;

    std::unique_ptr<Terror_response> error_response; // absent when none

    // The reply's top-level element of that name. When the reply has another
    // one, an "error_response" there replaces error_response, and the result is null.
    QDomElement responseElement(const QDomDocument& doc, const QString& responseName);
    // Same for records that do not derive from this class (the user record).
    static QDomElement responseElement(const QDomDocument& doc, const QString& responseName,
                                       std::unique_ptr<Terror_response>& error);
};
