/*
 * Parses markup into a gumbo tree and answers, for single elements, their tag name, attributes,
 * serialised markup and visible text. HtmlDocument::parse first estimates the nesting on the raw
 * bytes and marks the document refused, without building a tree, when the estimate exceeds the
 * limit; otherwise it builds the tree in an arena and lists the elements in document order. The
 * tree, its arena and the source bytes it points into belong to the shared document, which each
 * HtmlElement holds on to. Walks over the tree use explicit stacks instead of recursion, so depth
 * costs heap memory and not call stack.
 */
#include "HtmlDocument.h"

#include <gumbo.h>

#include <cstring>
#include <memory_resource>
#include <string_view>

// gumbo frees its tree recursively, which a deeply nested (hostile) document
// turns into a stack overflow. Every node therefore lives in an arena that is
// dropped as a whole; gumbo's own frees become no-ops. The arena is also a lot
// faster than one malloc per node.
struct HtmlDocument::Arena
{
    // The initial size is that of the first block; when it is used up, the resource fetches
    // further blocks by itself.
    explicit Arena(size_t initial) : resource(initial) {}
    std::pmr::monotonic_buffer_resource resource;

    static void* allocate(void* userdata, size_t size)
    {
        auto* arena = static_cast<Arena*>(userdata);
        // A zero-byte request is raised to one byte, and the alignment suits any ordinary type, as
        // that of malloc does.
        return arena->resource.allocate(size ? size : 1, alignof(std::max_align_t));
    }
    static void deallocate(void*, void*) {}
};

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Goes by the tag number alone, which says nothing of the namespace; hasEndTag checks that as
// well.
bool isVoidTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// Templates have a node type of their own but share the v.element part of the union. Code must
// pass this test, or know the node's type, before it reads v.element.
bool isElementNode(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isHtmlTag(const GumboNode* node, GumboTag tag)
{
    return isElementNode(node) && node->v.element.tag == tag &&
           node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// Null for text, comments and other leaves; the tree walks treat that like an empty child list.
const GumboVector* childrenOf(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    if (isElementNode(node))
        return &node->v.element.children;
    return nullptr;
}

const GumboNode* childAt(const GumboVector* children, unsigned i)
{
    return static_cast<const GumboNode*>(children->data[i]);
}

// Lower-case tag name as it is serialised.
QByteArray tagNameOf(const GumboNode* node)
{
    // The node must be an element or template, since v.element is read without a check.
    const GumboElement& element = node->v.element;
    GumboStringPiece piece = element.original_tag;
    // The original text is "<name ...>"; pull the name out of it.
    if (piece.data && piece.length >= 2 && piece.data[0] == '<') {
        const char* p = piece.data + 1;
        const char* end = piece.data + piece.length;
        // Skips the slash, so that source text starting like an end tag yields a name too.
        if (p < end && *p == '/')
            ++p;
        const char* start = p;
        while (p < end && !isAsciiSpace(*p) && *p != '/' && *p != '>')
            ++p;
        piece.data = start;
        piece.length = size_t(p - start);
    } else {
        piece.data = nullptr;
        piece.length = 0;
    }
    // SVG names can be mixed case, such as foreignObject, so this lookup must come before the
    // general one, which would give the lower-case form.
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG && piece.data) {
        if (const char* fixed = gumbo_normalize_svg_tagname(&piece))
            return QByteArray(fixed);
    }
    // Known tags do not depend on the source text, so elements the parser inserted itself, such as
    // an implied tbody, still get their name.
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QByteArray(gumbo_normalized_tagname(element.tag));
    QByteArray name(piece.data ? piece.data : "", qsizetype(piece.length));
    for (char& c : name)
        c = asciiLower(c);
    return name;
}

// Expects text that ends in NUL. Ampersands and no-break spaces are escaped everywhere, double
// quotes only in attribute values, angle brackets only in text.
void appendEscaped(QByteArray& out, const char* text, bool inAttribute)
{
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '&') {
            out += "&amp;";
        } else if (c == '\xC2' && p[1] == '\xA0') {
            out += "&nbsp;";
            // The no-break space is two bytes in UTF-8 (C2 A0); this skips the second. Looking at
            // p[1] stays inside the string, as it is at worst the final NUL.
            ++p;
        } else if (inAttribute && c == '"') {
            out += "&quot;";
        } else if (!inAttribute && c == '<') {
            out += "&lt;";
        } else if (!inAttribute && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

// The parser does not decode character references inside these elements, so their text must be
// written back unescaped: an ampersand in a script would otherwise come back as five characters.
bool isRawTextParent(const GumboNode* node)
{
    if (!node || !isElementNode(node) || node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    switch (node->v.element.tag) {
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PLAINTEXT:
        return true;
    default:
        return false;
    }
}

// Values go out in double quotes with inner double quotes escaped, so a value cannot end its
// attribute early.
void appendStartTag(QByteArray& out, const GumboNode* node)
{
    out += '<';
    out += tagNameOf(node);
    const GumboVector& attributes = node->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        out += ' ';
        out += attribute->name;
        out += "=\"";
        appendEscaped(out, attribute->value, true);
        out += '"';
    }
    out += '>';
}

// False only for void elements of the HTML namespace; an SVG or MathML element with the same tag
// number still gets its end tag.
bool hasEndTag(const GumboNode* node)
{
    return !(node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && isVoidTag(node->v.element.tag));
}

// Serialises the children of `parent` (the HTML fragment serialisation).
// Iterative: a hostile document may nest deeper than the stack allows.
void serializeChildren(QByteArray& out, const GumboNode* parent)
{
    struct Frame
    {
        const GumboNode* node;
        unsigned next;
    };
    std::vector<Frame> stack;
    // The bottom frame is the parent itself. When it is popped the stack is empty and no end tag
    // is written, which is what limits the output to the inner markup.
    stack.push_back({parent, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboVector* children = childrenOf(frame.node);
        if (!children || frame.next >= children->length) {
            // Copied before the pop, because frame refers to the entry that pop_back destroys.
            const GumboNode* done = frame.node;
            stack.pop_back();
            if (!stack.empty() && hasEndTag(done)) {
                out += "</";
                out += tagNameOf(done);
                out += '>';
            }
            continue;
        }
        // The position moves on before the child is pushed: push_back may move the stack's
        // storage, after which frame must not be used.
        const GumboNode* child = childAt(children, frame.next++);
        switch (child->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            appendStartTag(out, child);
            if (hasEndTag(child))
                stack.push_back({child, 0});
            break;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            if (isRawTextParent(frame.node))
                out += child->v.text.text;
            else
                appendEscaped(out, child->v.text.text, false);
            break;
        case GUMBO_NODE_COMMENT:
            out += "<!--";
            out += child->v.text.text;
            out += "-->";
            break;
        case GUMBO_NODE_DOCUMENT:
            break;
        }
    }
}

// innerText: the rendered text of a subtree, following the browser's rules
// closely enough for chat messages and simple pages.
class InnerTextBuilder
{
public:
    // Appends one text node. Outside preserved text a blank is only remembered, and is written
    // once a visible character follows: the nodes "  a " and "  b " give "a b". No-break spaces
    // are not in the list of blanks and are kept.
    void text(const char* utf8, bool preserve)
    {
        const QString chunk = QString::fromUtf8(utf8);
        if (preserve) {
            if (chunk.isEmpty())
                return;
            flush();
            m_out += chunk;
            // Lets collapsible blanks vanish after text that ended in a line feed.
            m_atLineStart = chunk.endsWith(u'\n');
            return;
        }
        for (QChar c : chunk) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
                // Blanks collapse to one, and vanish at the start and end of a line.
                if (!m_atLineStart && m_pendingBreaks == 0)
                    m_pendingSpace = true;
                continue;
            }
            flush();
            if (m_pendingSpace)
                m_out += u' ';
            m_pendingSpace = false;
            m_out += c;
            m_atLineStart = false;
        }
    }
    // A forced break. The remembered blank is dropped so that no line ends in one, and breaks owed
    // by blocks go out first: "a", a closed div and a br give two line feeds.
    void lineBreak()
    {
        m_pendingSpace = false;
        flushBreaks();
        m_out += u'\n';
        m_atLineStart = true;
    }
    void tab()
    {
        m_pendingSpace = false;
        flushBreaks();
        m_out += u'\t';
        m_atLineStart = false;
    }
    // Asks for at least this many line feeds before the next output. Neighbouring requests merge
    // to the larger one: the end of a p (2) followed by the start of a div (1) gives two, not
    // three. Nothing is owed while the output is empty, so text does not start with block breaks.
    void requireBreaks(int count)
    {
        m_pendingSpace = false;
        if (!m_out.isEmpty())
            m_pendingBreaks = qMax(m_pendingBreaks, count);
    }
    // Breaks and a blank still pending are left out, so a closing block adds no empty lines at the
    // end.
    QString result() const { return m_out; }

private:
    void flushBreaks()
    {
        if (m_pendingBreaks > 0) {
            m_out += QString(m_pendingBreaks, u'\n');
            m_pendingBreaks = 0;
            m_atLineStart = true;
        }
    }
    void flush()
    {
        if (m_pendingBreaks > 0) {
            m_pendingSpace = false;
            flushBreaks();
        }
    }

    QString m_out;
    // Line feeds owed to block elements, written when more output follows.
    int m_pendingBreaks = 0;
    bool m_pendingSpace = false;
    // Starts true so that leading blanks of the whole text vanish.
    bool m_atLineStart = true;
};

// Elements that render nothing.
bool isHiddenTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
        return true;
    default:
        return false;
    }
}

// Line breaks a block element asks for around itself; 0 for inline elements.
int blockBreaks(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
        return 2;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
        return 1;
    default:
        return 0;
    }
}

bool preservesWhiteSpace(GumboTag tag)
{
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_PLAINTEXT ||
           tag == GUMBO_TAG_XMP;
}

bool isCell(const GumboNode* node)
{
    return isHtmlTag(node, GUMBO_TAG_TD) || isHtmlTag(node, GUMBO_TAG_TH);
}

// Cells of a row are separated by a tab; the last one gets none.
bool hasLaterCell(const GumboNode* cell)
{
    // Looks only at siblings after this one, so cost grows with the rest of the row; white space
    // and comments between cells do not count.
    const GumboNode* parent = cell->parent;
    if (!parent)
        return false;
    const GumboVector* siblings = childrenOf(parent);
    for (unsigned i = unsigned(cell->index_within_parent) + 1; siblings && i < siblings->length; ++i) {
        if (isCell(childAt(siblings, i)))
            return true;
    }
    return false;
}

// Walks the subtree in document order and feeds the builder. Each frame carries the breaks its
// element must ask for again on closing and whether white space is preserved below it.
QString innerTextOf(const GumboNode* root)
{
    InnerTextBuilder builder;
    struct Frame
    {
        const GumboNode* node;
        unsigned next;
        int breaks;
        bool preserve;
    };
    std::vector<Frame> stack;
    stack.push_back({root, 0, 0, false});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboVector* children = childrenOf(frame.node);
        if (!children || frame.next >= children->length) {
            // The root's frame is left out here and for the tab: an element's own text does not
            // include the spacing around it.
            if (stack.size() > 1 && frame.breaks > 0)
                builder.requireBreaks(frame.breaks);
            if (stack.size() > 1 && isCell(frame.node) && hasLaterCell(frame.node))
                builder.tab();
            stack.pop_back();
            continue;
        }
        // Read before the push below, which may move the frames and leave the frame reference
        // dangling.
        const bool preserve = frame.preserve;
        const GumboNode* child = childAt(children, frame.next++);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            builder.text(child->v.text.text, preserve);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = child->v.element;
            const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
            // Not pushing the element skips its whole subtree. The root is not tested, so asking a
            // script element for its own text does return the script.
            if (html && isHiddenTag(element.tag))
                break;
            if (html && element.tag == GUMBO_TAG_BR) {
                builder.lineBreak();
                break;
            }
            // Elements of other namespaces count as inline, whatever their tag number.
            const int breaks = html ? blockBreaks(element.tag) : 0;
            if (breaks > 0)
                builder.requireBreaks(breaks);
            // Preserving is inherited: a span inside a pre keeps its blanks too.
            stack.push_back({child, 0, breaks, preserve || (html && preservesWhiteSpace(element.tag))});
            break;
        }
        default:
            break;
        }
    }
    return builder.result();
}

// Null for a missing node, a non-element or an absent attribute; callers need no check of their
// own. gumbo compares the name without regard to case.
const GumboAttribute* findAttribute(const GumboNode* node, const QString& name)
{
    if (!node || !isElementNode(node))
        return nullptr;
    const QByteArray key = name.toUtf8();
    return gumbo_get_attribute(&node->v.element.attributes, key.constData());
}

// The name must already be lower case and need not end in NUL, hence the length is compared before
// the bytes. Length 0 matches nothing.
bool isRawTextTagName(const char* name, qsizetype length)
{
    static const char* const names[] = {"script", "style",   "textarea", "title",    "xmp",
                                        "iframe", "noembed", "noframes", "plaintext"};
    for (const char* candidate : names) {
        if (qsizetype(std::strlen(candidate)) == length && std::memcmp(candidate, name, size_t(length)) == 0)
            return true;
    }
    return false;
}

// Counting these would let the depth drift upwards: a flat list of 300 li items without end tags
// would look 300 levels deep. The name must be lower case, as for isRawTextTagName.
bool isUncountedTagName(const char* name, qsizetype length)
{
    // Void elements, and elements whose end tag markup often leaves out.
    static const char* const names[] = {"area",  "base",   "basefont", "bgsound", "br",     "col",    "embed",
                                        "frame", "hr",     "img",      "input",   "keygen", "link",   "meta",
                                        "param", "source", "track",    "wbr",     "p",      "li",     "dt",
                                        "dd",    "option", "optgroup", "tr",      "td",     "th",     "tbody",
                                        "thead", "tfoot",  "colgroup", "caption", "rb",     "rt",     "rp",
                                        "rtc",   "html",   "head",     "body",    "image",  "isindex"};
    for (const char* candidate : names) {
        if (qsizetype(std::strlen(candidate)) == length && std::memcmp(candidate, name, size_t(length)) == 0)
            return true;
    }
    return false;
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Estimates the deepest nesting in one forward pass over the bytes, building no tree. A counted
// start tag adds one, a counted end tag takes one away, and the peak is returned: div, div, p,
// then their end tags give 2, since p is not counted.
int estimateNestingDepth(const char* data, qsizetype size)
{
    int depth = 0;
    int maxDepth = 0;
    qsizetype i = 0;
    char name[16];
    while (i < size) {
        const void* lt = std::memchr(data + i, '<', size_t(size - i));
        if (!lt)
            break;
        // From here on the index stands just behind the opening bracket.
        i = static_cast<const char*>(lt) - data + 1;
        if (i >= size)
            break;
        if (data[i] == '!') {
            if (i + 2 < size && data[i + 1] == '-' && data[i + 2] == '-') {
                // Brackets inside a comment must not count. If the comment has no end, the scan
                // stops with the peak reached so far.
                const size_t end = std::string_view(data + i + 3, size_t(size - i - 3)).find("-->");
                if (end == std::string_view::npos)
                    break;
                // First 3 for the exclamation mark and two hyphens, last 3 for the end marker.
                // With a one-letter comment at the start of the data, 1 + 3 + 1 + 3 = 8, just past
                // it.
                i = i + 3 + decltype(i)(end) + 3;
            }
            continue;
        }
        const bool closing = data[i] == '/';
        if (closing)
            ++i;
        // A bracket without a letter after it, as in "a < b", opens no tag, so the search goes on
        // from here.
        if (i >= size || !isAsciiAlpha(data[i]))
            continue;
        qsizetype length = 0;
        bool truncatedName = false;
        while (i < size && !isAsciiSpace(data[i]) && data[i] != '/' && data[i] != '>') {
            // Names longer than the 16-byte buffer are read to their end but not stored beyond it;
            // the flag keeps the stored part from being taken for a whole name.
            if (length < qsizetype(sizeof name))
                name[length++] = asciiLower(data[i]);
            else
                truncatedName = true;
            ++i;
        }
        if (truncatedName)
            length = 0; // a name this long is no known element: count it
        if (closing) {
            // A stray end tag at depth 0 changes nothing, so the depth cannot become negative and
            // hide later nesting.
            if (!isUncountedTagName(name, length) && depth > 0)
                --depth;
            continue;
        }
        // Find the end of the tag the way the tokenizer does (a quote opens a
        // value only right after '='), and count the attributes.
        enum { InName, BeforeValue, Quoted, Unquoted } state = InName;
        char quote = 0;
        bool selfClosing = false;
        bool nameStarted = false;
        int attributes = 0;
        while (i < size) {
            const char c = data[i];
            // Inside quotes everything up to the same quote mark belongs to the value, so a
            // closing bracket there does not end the tag.
            if (state == Quoted) {
                if (c == quote) {
                    state = InName;
                    // After the closing quote the next character starts a new attribute even
                    // without a blank between them.
                    nameStarted = false;
                }
                ++i;
                continue;
            }
            if (c == '>') {
                selfClosing = state == InName && data[i - 1] == '/';
                break;
            }
            switch (state) {
            case InName:
                if (isAsciiSpace(c) || c == '/') {
                    // Ends the current name; the next character that is neither a blank nor a
                    // slash begins another attribute.
                    nameStarted = false;
                } else if (c == '=' && nameStarted) {
                    // Only an equals sign after a begun name leads to a value; one standing first
                    // falls through to the next branch and begins a name.
                    state = BeforeValue;
                } else if (!nameStarted) {
                    nameStarted = true;
                    // The limit is per tag. Going over it is reported as a depth just above the
                    // maximum, so parse refuses the document through the same comparison.
                    if (++attributes > HtmlDocument::kMaxAttributes)
                        return HtmlDocument::kMaxNestingDepth + 1;
                }
                break;
            case BeforeValue:
                if (c == '"' || c == '\'') {
                    quote = c;
                    state = Quoted;
                } else if (!isAsciiSpace(c)) {
                    state = Unquoted;
                }
                break;
            case Unquoted:
                if (isAsciiSpace(c)) {
                    state = InName;
                    nameStarted = false;
                }
                break;
            case Quoted:
                break;
            }
            ++i;
        }
        // Such elements add nothing to the depth themselves, and the scan resumes at their end
        // tag.
        if (isRawTextTagName(name, length)) {
            // Skip to the matching end tag; no markup inside counts.
            bool found = false;
            while (!found && i < size) {
                const void* next = std::memchr(data + i, '<', size_t(size - i));
                if (!next)
                    break;
                i = static_cast<const char*>(next) - data + 1;
                // The length check keeps the comparison below within the data: the last byte it
                // reads is at i + length.
                if (i + length < size && data[i] == '/') {
                    found = true;
                    for (qsizetype k = 0; k < length; ++k) {
                        if (asciiLower(data[i + 1 + k]) != name[k]) {
                            found = false;
                            break;
                        }
                    }
                }
            }
            continue;
        }
        if (selfClosing || isUncountedTagName(name, length))
            continue;
        // A tag cut off by the end of the data reaches this point too and is counted.
        if (++depth > maxDepth)
            maxDepth = depth;
    }
    return maxDepth;
}

HtmlDocument::HtmlDocument() = default;

// Defined here because dropping the arena needs the full type of Arena, which is declared in the
// header by name at most.
HtmlDocument::~HtmlDocument() = default;

// Does not return null: a refused document comes back with m_refused set, its source kept, and
// neither tree nor elements.
std::shared_ptr<const HtmlDocument> HtmlDocument::parse(QByteArray utf8)
{
    std::shared_ptr<HtmlDocument> doc(new HtmlDocument());
    // The source must be in its final place before parsing, since tree nodes point into these
    // bytes and tagNameOf reads them later.
    doc->m_source = std::move(utf8);
    if (estimateNestingDepth(doc->m_source.constData(), doc->m_source.size()) > kMaxNestingDepth) {
        doc->m_refused = true;
        return doc;
    }
    // Starts with four times the source size, so 10,000 bytes reserve 40,000; the floor of 4096
    // also covers empty input, as the size must not be zero.
    doc->m_arena = std::make_unique<Arena>(size_t(qMax<qsizetype>(4096, doc->m_source.size() * 4)));
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::deallocate;
    // gumbo keeps this raw pointer and passes it to each allocation, so the arena must exist
    // before the parse and outlive the tree.
    options.userdata = doc->m_arena.get();
    // Parse errors are not recorded; markup with mistakes still gives a tree.
    options.max_errors = 0;
    // The markup becomes the inner markup of a body element.
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    doc->m_output =
        gumbo_parse_with_options(&options, doc->m_source.constData(), size_t(doc->m_source.size()));

    // Document order is the pre-order of the tree.
    std::vector<std::pair<const GumboNode*, unsigned>> stack;
    stack.emplace_back(doc->m_output->document, 0);
    while (!stack.empty()) {
        // Both names refer into the top stack entry. They must not be used after emplace_back
        // below, which may move the entries; next is therefore advanced first.
        auto& [node, next] = stack.back();
        const GumboVector* children = childrenOf(node);
        if (!children || next >= children->length) {
            stack.pop_back();
            continue;
        }
        const GumboNode* child = childAt(children, next++);
        if (isElementNode(child)) {
            // Listed on first sight and descended into at once, which gives pre-order: a div
            // holding b (with an i inside) and then p yields div, b, i, p.
            doc->m_elements.push_back(child);
            stack.emplace_back(child, 0);
        }
    }
    return doc;
}

// The node must belong to the given document. Sharing ownership keeps the arena, and with it the
// node, alive while the handle exists.
HtmlElement::HtmlElement(std::shared_ptr<const HtmlDocument> doc, const GumboInternalNode* node)
    : m_doc(std::move(doc)), m_node(node)
{
}

QString HtmlElement::tagName() const
{
    if (!m_node)
        return {};
    // Upper case as in the browser's DOM for HTML; mixed-case SVG names are raised as well, so
    // foreignObject becomes FOREIGNOBJECT.
    return QString::fromUtf8(tagNameOf(m_node)).toUpper();
}

QString HtmlElement::getAttribute(const QString& name) const
{
    const GumboAttribute* attribute = findAttribute(m_node, name);
    // An absent attribute and one with an empty value both come out empty; hasAttribute tells them
    // apart.
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

bool HtmlElement::hasAttribute(const QString& name) const
{
    return findAttribute(m_node, name) != nullptr;
}

QByteArray HtmlElement::innerHtmlUtf8() const
{
    // Stays empty for a handle without a node, so innerHTML is empty then too.
    QByteArray out;
    if (m_node)
        serializeChildren(out, m_node);
    return out;
}

QString HtmlElement::innerHTML() const
{
    return QString::fromUtf8(innerHtmlUtf8());
}

QString HtmlElement::outerHTML() const
{
    if (!m_node)
        return {};
    QByteArray out;
    appendStartTag(out, m_node);
    // Void elements consist of their start tag alone; for the others serializeChildren leaves out
    // the element's own end tag, so it is added here.
    if (hasEndTag(m_node)) {
        serializeChildren(out, m_node);
        out += "</";
        out += tagNameOf(m_node);
        out += '>';
    }
    return QString::fromUtf8(out);
}

QString HtmlElement::innerText() const
{
    if (!m_node)
        return {};
    return innerTextOf(m_node);
}
