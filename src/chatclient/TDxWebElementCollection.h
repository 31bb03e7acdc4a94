#pragma once

#include "HtmlDocument.h"

#include <QString>

#include <memory>
#include <vector>

// An element list of a parsed document, in document order.
struct HtmlElementList
{
    std::shared_ptr<const HtmlDocument> document;
    std::vector<const GumboInternalNode*> nodes;
};

// A list of elements with lookup by tag, position and name. A tag query fills
// one child list owned by this object and reused by every later query, so a
// caller works with one tag list at a time per parent.
class TDxWebElementCollection
{
public:
    TDxWebElementCollection() = default;
    TDxWebElementCollection(const TDxWebElementCollection&) = delete;
    TDxWebElementCollection& operator=(const TDxWebElementCollection&) = delete;

    // None (nullptr) until assigned.
    const std::shared_ptr<const HtmlElementList>& Collection() const { return FCollection; }
    void setCollection(std::shared_ptr<const HtmlElementList> collection);

    // The elements of this list whose tag name is `index` (ignoring case), in
    // document order, in the reused child list; nullptr when this list is empty.
    TDxWebElementCollection* GetCollection(const QString& index);
    // The element at `index` (from 0); none when out of range.
    HtmlElement GetElementByIndex(int index) const;
    // The first element whose id or name attribute equals `itemName`; none when there is none.
    HtmlElement GetElementByName(const QString& itemName) const;
    int ElementCount() const;

private:
    std::shared_ptr<const HtmlElementList> FCollection;
    std::unique_ptr<TDxWebElementCollection> FChildCollection;
};
