/*
 * Holds a shared, read-only list of parsed elements and answers lookups by tag, by position, and
 * by id or name. A tag query filters the current list into a new one that shares the same document
 * and hands it out through a single child object. An element found by position or name carries the
 * document pointer along with its node.
 */
#include "TDxWebElementCollection.h"

#include <gumbo.h>

#include <cstring>

void TDxWebElementCollection::setCollection(std::shared_ptr<const HtmlElementList> collection)
{
    FCollection = std::move(collection);
}

int TDxWebElementCollection::ElementCount() const
{
    return FCollection ? int(FCollection->nodes.size()) : 0;
}

// A list with elements but no match gives a child of count 0, so nullptr means only that there was
// nothing to search.
TDxWebElementCollection* TDxWebElementCollection::GetCollection(const QString& index)
{
    if (ElementCount() == 0)
        return nullptr;
    auto list = std::make_shared<HtmlElementList>();
    list->document = FCollection->document;
    const QByteArray wanted = index.toLower().toUtf8();
    // Gumbo answers GUMBO_TAG_UNKNOWN for a name outside its tag table, and that value selects the
    // comparison by written name below.
    const GumboTag tag = gumbo_tagn_enum(wanted.constData(), unsigned(wanted.size()));
    for (const GumboNode* node : FCollection->nodes) {
        const GumboElement& element = node->v.element;
        bool match = false;
        if (tag != GUMBO_TAG_UNKNOWN) {
            match = element.tag == tag;
        } else if (element.tag == GUMBO_TAG_UNKNOWN) {
            // Unknown tags are compared by their written name.
            match = HtmlElement(nullptr, node).tagName().compare(index, Qt::CaseInsensitive) == 0;
        }
        if (match)
            list->nodes.push_back(node);
    }
    if (!FChildCollection)
        FChildCollection = std::make_unique<TDxWebElementCollection>();
    // Swaps the child's list pointer; whoever still holds the earlier Collection() keeps that list
    // unchanged.
    FChildCollection->setCollection(std::move(list));
    return FChildCollection.get();
}

HtmlElement TDxWebElementCollection::GetElementByIndex(int index) const
{
    if (index < 0 || index >= ElementCount())
        return {};
    return HtmlElement(FCollection->document, FCollection->nodes[size_t(index)]);
}

HtmlElement TDxWebElementCollection::GetElementByName(const QString& itemName) const
{
    if (ElementCount() == 0)
        return {};
    const QByteArray key = itemName.toUtf8();
    for (const GumboNode* node : FCollection->nodes) {
        const GumboVector* attributes = &node->v.element.attributes;
        const GumboAttribute* id = gumbo_get_attribute(attributes, "id");
        const GumboAttribute* name = gumbo_get_attribute(attributes, "name");
        // Both attributes are tested on one node before the next, so document order decides, not
        // id before name. Values must match exactly, including case.
        if ((id && key == id->value) || (name && key == name->value))
            return HtmlElement(FCollection->document, node);
    }
    return {};
}
