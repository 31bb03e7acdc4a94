#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct GumboInternalNode;
struct GumboInternalOutput;
class HtmlDocument;

// One element of a parsed document. A cheap handle: it shares ownership of
// its document, so it stays valid as long as any handle, collection or parser
// refers to that document. A default-constructed handle is "none".
class HtmlElement
{
public:
    HtmlElement() = default;
    HtmlElement(std::shared_ptr<const HtmlDocument> doc, const GumboInternalNode* node);

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }

    // Tag name in capitals ("DIV", "SPAN"); empty for none.
    QString tagName() const;
    QString className() const { return getAttribute(QStringLiteral("class")); }
    QString id() const { return getAttribute(QStringLiteral("id")); }
    // Attribute value, names compared ignoring case; empty when absent.
    QString getAttribute(const QString& name) const;
    bool hasAttribute(const QString& name) const;
    // The element's children serialised as HTML.
    QString innerHTML() const;
    QByteArray innerHtmlUtf8() const;
    QString outerHTML() const;
    // The rendered text, as a browser's innerText gives it: the text of the
    // descendants with white space collapsed, <br> as a line break, block
    // elements on lines of their own, scripts and styles left out, character
    // references decoded (&nbsp; becomes U+00A0).
    QString innerText() const;

    const GumboInternalNode* node() const { return m_node; }
    const std::shared_ptr<const HtmlDocument>& document() const { return m_doc; }

private:
    std::shared_ptr<const HtmlDocument> m_doc;
    const GumboInternalNode* m_node = nullptr;
};

// A parsed piece of markup: the tree gumbo builds when the markup is set as
// the inner markup of a document body. Immutable once built, so handles can
// be shared freely on one thread.
class HtmlDocument
{
public:
    // Nesting deeper than this is refused: the tree builder's scope checks
    // make such input cost quadratic time, and no real page nests that deep.
    static constexpr int kMaxNestingDepth = 4096;
    // The same holds for the attributes of one tag.
    static constexpr int kMaxAttributes = 256;

    static std::shared_ptr<const HtmlDocument> parse(QByteArray utf8);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Every element in document order.
    const std::vector<const GumboInternalNode*>& elements() const { return m_elements; }
    // True when the markup was refused (see kMaxNestingDepth and kMaxAttributes); the document is then empty.
    bool refused() const { return m_refused; }

private:
    HtmlDocument();
    struct Arena;
    QByteArray m_source; // gumbo's tree points into it
    std::unique_ptr<Arena> m_arena;
    GumboInternalOutput* m_output = nullptr;
    std::vector<const GumboInternalNode*> m_elements;
    bool m_refused = false;
};

// A cheap look at how deep markup nests, from its tags alone (elements whose
// end tag may be left out, void elements and the contents of comments and
// raw-text elements are not counted). An upper bound for well-formed markup.
// A tag with more than HtmlDocument::kMaxAttributes attributes counts as too
// deep as well.
int estimateNestingDepth(const char* data, qsizetype size);
