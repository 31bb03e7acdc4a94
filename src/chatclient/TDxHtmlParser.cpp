#include "TDxHtmlParser.h"

TDxHtmlParser::TDxHtmlParser() : FWebElements(std::make_unique<TDxWebElementCollection>()) {}

TDxHtmlParser::~TDxHtmlParser() = default;

QString TDxHtmlParser::HTML() const
{
    return QString::fromUtf8(FHTML);
}

void TDxHtmlParser::setHTML(const QString& html)
{
    setHtmlUtf8(html.toUtf8());
}

void TDxHtmlParser::setHtmlUtf8(const QByteArray& html)
{
    // Callers hand the same snapshot again and again; only a change costs a parse.
    if (html == FHTML)
        return;
    FHTML = html;
    FHtmlDoc = HtmlDocument::parse(html);
    auto all = std::make_shared<HtmlElementList>();
    all->document = FHtmlDoc;
    all->nodes = FHtmlDoc->elements();
    FWebElements->setCollection(std::move(all));
}
