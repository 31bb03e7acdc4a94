#pragma once

#include "TDxWebElementCollection.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A detached HTML document: markup is parsed as the inner markup of a body
// element and its elements are listed in document order. Nothing in the
// markup ever runs: the parser builds a tree and nothing else.
//
// Elements and collections taken from it share ownership of the parsed tree,
// so they stay valid while the parser lives (and after it, as long as they are
// held). One parser belongs to one thread at a time.
class TDxHtmlParser
{
public:
    TDxHtmlParser();
    ~TDxHtmlParser();
    TDxHtmlParser(const TDxHtmlParser&) = delete;
    TDxHtmlParser& operator=(const TDxHtmlParser&) = delete;

    QString HTML() const;
    // Loads markup; the same markup as already loaded does nothing.
    void setHTML(const QString& html);
    // The same, for callers that already hold UTF-8 bytes.
    void setHtmlUtf8(const QByteArray& html);

    // All elements of the document; without a collection until markup was loaded.
    TDxWebElementCollection* WebElements() const { return FWebElements.get(); }
    // True when the last markup was refused as too deeply nested; the document is then empty.
    bool refused() const { return FHtmlDoc && FHtmlDoc->refused(); }

private:
    std::shared_ptr<const HtmlDocument> FHtmlDoc;
    QByteArray FHTML; // UTF-8
    std::unique_ptr<TDxWebElementCollection> FWebElements;
};
