/*
 * Works on the raw bytes of a transcript page to find its last messages and to judge whether the
 * end of the page can be parsed without the part before it. findMessageStarts searches backwards
 * for message tags; isSelfContained walks forwards from such an offset and refuses whatever could
 * make a separate parse differ. Both read tags through readTag, and no state is kept between
 * calls. A refusal means not proven, not that the markup is broken. The UTF-8 functions at the end
 * judge the encoding of the same kind of bytes.
 */
#include "TranscriptTail.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace TranscriptTail {
namespace {

// Compares fixed ASCII values, so the result depends neither on the locale nor on whether char is
// signed.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

enum class TagKind { NotATag, Start, End, Incomplete };

// end is set only for Start and End tags that reached their '>'. For the other kinds it stays -1,
// so kind must be checked before end is used as a position.
struct Tag
{
    TagKind kind = TagKind::NotATag;
    std::string name; // lower case
    bool selfClosing = false;
    qsizetype end = -1; // just after '>'
    // First "id" and "class" values, when asked for.
    std::string id;
    std::string cls;
    bool hasId = false;
    bool hasClass = false;
    bool referenceInValue = false; // '&' in id or class: only the real parser can tell
};

// Reads the tag at d[pos] == '<' the way an HTML tokenizer does in content.
Tag readTag(const char* d, qsizetype n, qsizetype pos, bool wantAttributes)
{
    Tag tag;
    qsizetype i = pos + 1;
    // A '<' as the very last byte is plain text, whereas input that ends after "</" is reported as
    // Incomplete.
    if (i >= n) {
        tag.kind = TagKind::NotATag;
        return tag;
    }
    if (d[i] == '/') {
        ++i;
        if (i >= n) {
            tag.kind = TagKind::Incomplete;
            return tag;
        }
        if (!isAlpha(d[i])) {
            tag.kind = TagKind::Incomplete; // "</>" or a bogus comment: not ours to judge
            return tag;
        }
        tag.kind = TagKind::End;
    } else if (isAlpha(d[i])) {
        tag.kind = TagKind::Start;
    } else {
        return tag; // '<' as text
    }
    while (i < n && !isSpace(d[i]) && d[i] != '/' && d[i] != '>')
        tag.name += lower(d[i++]);

    enum State {
        BeforeName,
        Name,
        AfterName,
        BeforeValue,
        DoubleQuoted,
        SingleQuoted,
        Unquoted,
        AfterQuoted
    };
    // Quotes have to be tracked to find the real end of the tag: in title="a>b" the first '>'
    // belongs to the value. A plain search for '>' would stop there.
    State state = BeforeName;
    std::string attrName;
    std::string attrValue;
    // Stores a completed attribute. The first id or class wins, and a repeated one is ignored, as
    // in HTML. Without wantAttributes it returns before clearing the buffers, which is harmless
    // because nothing reads them then.
    auto finishAttribute = [&] {
        if (!wantAttributes || attrName.empty())
            return;
        if (attrName == "id" && !tag.hasId) {
            tag.hasId = true;
            tag.id = attrValue;
            tag.referenceInValue |= attrValue.find('&') != std::string::npos;
        } else if (attrName == "class" && !tag.hasClass) {
            tag.hasClass = true;
            tag.cls = attrValue;
            tag.referenceInValue |= attrValue.find('&') != std::string::npos;
        }
        attrName.clear();
        attrValue.clear();
    };
    for (; i < n; ++i) {
        const char c = d[i];
        switch (state) {
        case BeforeName:
        case AfterName:
            if (isSpace(c))
                break;
            if (c == '/') {
                // Only a slash directly before '>' closes the tag itself; any other slash here
                // just separates attributes.
                if (i + 1 < n && d[i + 1] == '>') {
                    finishAttribute();
                    tag.selfClosing = true;
                    tag.end = i + 2;
                    return tag;
                }
                if (state == AfterName)
                    finishAttribute();
                state = BeforeName;
                break;
            }
            if (c == '>') {
                finishAttribute();
                tag.end = i + 1;
                return tag;
            }
            // An equals sign introduces a value only after a name. In BeforeName it falls through
            // and becomes the first character of a new name.
            if (state == AfterName && c == '=') {
                state = BeforeValue;
                break;
            }
            // A new name ends a preceding attribute that had no value: for "id class=Msg", id is
            // stored as present but empty when the 'c' arrives.
            finishAttribute();
            attrName.assign(1, lower(c));
            state = Name;
            break;
        case Name:
            if (isSpace(c)) {
                state = AfterName;
            } else if (c == '/') {
                if (i + 1 < n && d[i + 1] == '>') {
                    finishAttribute();
                    tag.selfClosing = true;
                    tag.end = i + 2;
                    return tag;
                }
                finishAttribute();
                state = BeforeName;
            } else if (c == '=') {
                state = BeforeValue;
            } else if (c == '>') {
                finishAttribute();
                tag.end = i + 1;
                return tag;
            } else {
                attrName += lower(c);
            }
            break;
        case BeforeValue:
            if (isSpace(c))
                break;
            if (c == '"') {
                state = DoubleQuoted;
            } else if (c == '\'') {
                state = SingleQuoted;
            } else if (c == '>') {
                finishAttribute();
                tag.end = i + 1;
                return tag;
            } else {
                // A slash is ordinary here and in Unquoted, so src=a/ followed by '>' has the
                // value "a/" and the tag is not self-closing.
                attrValue += c;
                state = Unquoted;
            }
            break;
        case DoubleQuoted:
        case SingleQuoted:
            if (c == (state == DoubleQuoted ? '"' : '\'')) {
                finishAttribute();
                state = AfterQuoted;
            } else {
                attrValue += c;
            }
            break;
        case Unquoted:
            if (isSpace(c)) {
                finishAttribute();
                state = BeforeName;
            } else if (c == '>') {
                finishAttribute();
                tag.end = i + 1;
                return tag;
            } else {
                attrValue += c;
            }
            break;
        case AfterQuoted:
            if (isSpace(c)) {
                state = BeforeName;
            } else if (c == '/' && i + 1 < n && d[i + 1] == '>') {
                tag.selfClosing = true;
                tag.end = i + 2;
                return tag;
            } else if (c == '>') {
                tag.end = i + 1;
                return tag;
            } else {
                state = BeforeName;
                // A name may follow the closing quote without a blank, as in class="Msg"id=x.
                // Stepping back lets the loop read the same character again in BeforeName.
                --i; // reconsume
            }
            break;
        }
    }
    // The bytes ended inside the tag, perhaps within an unclosed quote, so neither its end nor its
    // attributes can be relied on.
    tag.kind = TagKind::Incomplete;
    return tag;
}

bool oneOf(const std::string& name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// Elements that build the same subtree wherever they stand, as long as they
// are properly closed.
bool isPlainContainer(const std::string& name)
{
    // An element missing here, such as table, li, form or script, makes isSelfContained refuse
    // unless it is void or text-only. Adding a name promises that its subtree does not depend on
    // what surrounds it.
    return oneOf(name, {"div",        "span", "font",    "a",     "b",       "i",          "u",     "s",
                        "strong",     "em",   "small",   "big",   "sub",     "sup",        "p",     "center",
                        "blockquote", "h1",   "h2",      "h3",    "h4",      "h5",         "h6",    "pre",
                        "code",       "tt",   "strike",  "label", "abbr",    "cite",       "q",     "dfn",
                        "kbd",        "samp", "var",     "mark",  "address", "article",    "aside", "header",
                        "footer",     "nav",  "section", "main",  "figure",  "figcaption", "ul",    "ol",
                        "dl",         "bdo",  "bdi",     "ins",   "del",     "time"});
}

bool isPlainVoid(const std::string& name)
{
    // These have no end tag, so they must not go onto the stack of open elements, where nothing
    // would ever remove them.
    return oneOf(name, {"br", "img", "wbr", "hr"});
}

// Elements whose content is text up to their own end tag.
bool isTextOnly(const std::string& name)
{
    // Angle brackets in their content are no markup, so the content has to be skipped as a whole
    // up to the end tag.
    return oneOf(name, {"title", "textarea", "style", "xmp", "iframe", "noembed", "noframes"});
}

// Finds "</name" followed by a blank, '/' or '>' from `from`; -1 when absent.
qsizetype findEndTag(const char* d, qsizetype n, qsizetype from, const std::string& name)
{
    qsizetype i = from;
    while (i < n) {
        const void* lt = std::memchr(d + i, '<', size_t(n - i));
        if (!lt)
            return -1;
        i = static_cast<const char*>(lt) - d;
        // Index of the byte behind the name: i + 7 for "title". It must exist and end the name, so
        // "</titles" does not match, nor does an end tag cut off right after its name.
        const qsizetype after = i + 2 + qsizetype(name.size());
        if (after < n && d[i + 1] == '/') {
            bool same = true;
            for (size_t k = 0; k < name.size(); ++k) {
                if (lower(d[i + 2 + qsizetype(k)]) != name[k]) {
                    same = false;
                    break;
                }
            }
            if (same && (isSpace(d[after]) || d[after] == '/' || d[after] == '>'))
                return i;
        }
        ++i;
    }
    return -1;
}

// Limit on elements open at the same time; isSelfContained refuses deeper nesting.
constexpr size_t kMaxDepth = 512;

} // namespace

// Returns offsets in descending order, the last message first, and fewer than count when the page
// has no more. The match is purely textual: a hit could also lie inside a comment or a quoted
// value, which this search does not rule out.
std::vector<qsizetype> findMessageStarts(const QByteArray& snapshot, int count)
{
    std::vector<qsizetype> starts;
    const char* d = snapshot.constData();
    const qsizetype n = snapshot.size();
    qsizetype limit = n;
    while (limit > 0 && int(starts.size()) < count) {
        const size_t lt = std::string_view(d, size_t(limit)).rfind('<');
        if (lt == std::string_view::npos)
            break;
        const qsizetype pos = qsizetype(lt);
        // The next search covers only bytes before this hit, so every round moves left and the
        // loop ends.
        limit = pos;
        // Cheap test that spares most tags a full read. It demands a blank after "div" because a
        // tag without attributes cannot match, and the bound keeps all four reads inside the data.
        if (pos + 4 >= n || lower(d[pos + 1]) != 'd' || lower(d[pos + 2]) != 'i' ||
            lower(d[pos + 3]) != 'v' || !isSpace(d[pos + 4]))
            continue;
        const Tag tag = readTag(d, n, pos, true);
        if (tag.kind != TagKind::Start || tag.referenceInValue)
            continue;
        // Both values must match completely and in case; a class of "Msg Other" is not accepted.
        // messageElement writes tags of this form.
        if (tag.hasId && tag.id == "MsgElement" && tag.hasClass && tag.cls == "Msg")
            starts.push_back(pos);
    }
    return starts;
}

// Walks from start to the end of the data with a stack of open elements and gives up at the first
// construct whose tree might depend on earlier content. start is where checking begins, parseStart
// the tag at which the shorter parse would begin; the two may be equal.
bool isSelfContained(const QByteArray& snapshot, qsizetype start, qsizetype parseStart)
{
    const char* d = snapshot.constData();
    const qsizetype n = snapshot.size();
    if (start < 0 || start >= n || d[start] != '<')
        return false;
    // A lead byte just before would swallow the '<' when the whole is decoded.
    if (start > 0 && static_cast<unsigned char>(d[start - 1]) >= 0x80)
        return false;

    if (parseStart < start || parseStart >= n)
        return false;
    // Becomes true only when the walk reaches parseStart as a start tag. An offset inside text, a
    // comment or a quoted value is stepped over, and the final result is then false.
    bool metParseStart = false;
    std::vector<std::string> open;
    qsizetype i = start;
    while (i < n) {
        const void* lt = std::memchr(d + i, '<', size_t(n - i));
        const qsizetype textEnd = lt ? static_cast<const char*>(lt) - d : n;
        // A serialiser escapes '>' in text; a raw one means we started inside
        // a comment or an attribute value of the part before.
        if (std::memchr(d + i, '>', size_t(textEnd - i)))
            return false;
        if (!lt)
            break;
        i = textEnd;
        if (i + 1 < n && d[i + 1] == '!') {
            if (i + 3 < n && d[i + 2] == '-' && d[i + 3] == '-') {
                const qsizetype bodyStart = i + 4;
                // HTML ends a comment at once when '>' or "->" follows the opening. The search
                // below would miss that and run on to a later "-->".
                if (bodyStart < n && (d[bodyStart] == '>' ||
                                      (d[bodyStart] == '-' && bodyStart + 1 < n && d[bodyStart + 1] == '>')))
                    return false;
                const std::string_view body(d + bodyStart, size_t(n - bodyStart));
                const size_t close = body.find("-->");
                if (close == std::string_view::npos)
                    return false;
                const qsizetype closeAt = bodyStart + qsizetype(close);
                // HTML also ends a comment at "--!>". Found before the normal end, it would mean
                // that the parser resumes earlier than this walk does.
                if (body.substr(0, close + 3).find("--!>") != std::string_view::npos)
                    return false;
                i = closeAt + 3;
                continue;
            }
            return false; // doctype, CDATA or a bogus comment
        }
        const Tag tag = readTag(d, n, i, false);
        switch (tag.kind) {
        case TagKind::NotATag:
            // HTML reads "<?" as the start of a bogus comment, not as text.
            if (i + 1 < n && d[i + 1] == '?')
                return false;
            // Moves past this byte only, so the text behind it is still searched for a raw '>'.
            ++i; // a literal '<'
            continue;
        case TagKind::Incomplete:
            return false;
        case TagKind::End:
            if (open.empty()) {
                // Closes a container of the older part; harmless while nothing is open.
                if (!oneOf(tag.name, {"div", "body", "html"}))
                    return false;
            } else if (open.back() != tag.name) {
                // End tags must close the innermost element. For overlapping pairs such as b, i,
                // /b, /i, HTML rearranges the tree, so no crossing is accepted.
                return false;
            } else {
                open.pop_back();
            }
            i = tag.end;
            continue;
        case TagKind::Start:
            break;
        }
        // i only grows, so this concerns the first tag alone, which must be a div start tag.
        if (i == start && !(tag.name == "div"))
            return false;
        if (i == parseStart) {
            // The elements open here become ancestors the shorter parse lacks;
            // plain blocks do not change how the rest is built.
            for (const std::string& name : open) {
                if (name != "div" && name != "span")
                    return false;
            }
            metParseStart = true;
        }
        // Must come before the self-closing test, because a slash in a void element such as br
        // changes nothing.
        if (isPlainVoid(tag.name)) {
            i = tag.end;
            continue;
        }
        // HTML ignores the slash on other elements, so the element would stay open although it
        // looks closed.
        if (tag.selfClosing)
            return false;
        if (isTextOnly(tag.name)) {
            const qsizetype endTag = findEndTag(d, n, tag.end, tag.name);
            if (endTag < 0)
                return false;
            // The end tag may hold blanks or attributes before its '>', so its end is read, not
            // computed from the length of the name.
            const Tag closing = readTag(d, n, endTag, false);
            if (closing.kind != TagKind::End)
                return false;
            i = closing.end;
            continue;
        }
        if (!isPlainContainer(tag.name) || open.size() >= kMaxDepth)
            return false;
        open.push_back(tag.name);
        i = tag.end;
    }
    // Elements still open at the end do not matter: the data ends there for the whole page as well
    // as for its tail.
    return metParseStart;
}

namespace {
struct Utf8Count
{
    qsizetype valid = 0;   // multi-byte characters
    qsizetype invalid = 0; // bytes that start no valid character
};

// Walks bytes [from, end); with stopAtFirst it ends at the first invalid byte.
Utf8Count countUtf8(const QByteArray& bytes, qsizetype from, bool stopAtFirst)
{
    Utf8Count count;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // A negative from counts as 0. At most three bytes are skipped, as many as one character has
    // after its lead byte. At offset 0 nothing is skipped, since no character can have been cut
    // there, so stray bytes count as invalid.
    qsizetype i = qMax<qsizetype>(0, from);
    // Skip continuation bytes of a character cut at `from`.
    for (int k = 0; k < 3 && i < n && (p[i] & 0xC0) == 0x80 && i > 0; ++k)
        ++i;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            quint64 word;
            // Copied because p + i need not be aligned for a 64-bit read. The mask tests the top
            // bit of each byte, so byte order plays no part.
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Example: E4 BD A0 sets extra 2, min 0x800 and value 4. The following bytes add 0x3D and
        // 0x20, which gives 0x4F60; that is in range, so valid grows by one and i by three.
        int extra = 0;
        unsigned min = 0;
        unsigned value = 0;
        bool ok = true;
        // C0 and C1 are left out because they could only encode values below 0x80, which take a
        // single byte.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
            value = c & 0x07;
        } else {
            ok = false;
        }
        for (int k = 1; ok && k <= extra; ++k) {
            // A character cut off by the end of the data counts as invalid.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                value = (value << 6) | (p[i + k] & 0x3F);
        }
        // min rejects values written with more bytes than needed: E0 80 80 gives 0, below 0x800.
        // Surrogates and values above 0x10FFFF are no characters either.
        if (ok && (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
            ok = false;
        if (!ok) {
            // One broken character can count several times: a trailing E4 BD gives two invalid
            // bytes, first the lead byte and then the leftover BD.
            ++count.invalid;
            if (stopAtFirst)
                return count;
            // The decoder replaces this one byte and goes on from the next.
            ++i;
            continue;
        }
        ++count.valid;
        i += extra + 1;
    }
    return count;
}
} // namespace

bool isValidUtf8(const QByteArray& bytes, qsizetype from)
{
    // True as well for pure ASCII, for empty input and for a from at or behind the end.
    return countUtf8(bytes, from, true).invalid == 0;
}

bool readsAsUtf8(const QByteArray& bytes, qsizetype from)
{
    const Utf8Count count = countUtf8(bytes, from, false);
    // GBK text forms a valid sequence at roughly one character in ten, UTF-8
    // text with stray bytes has many valid characters to each of them.
    constexpr qsizetype kValidPerStray = 4;
    // With 2 invalid bytes, 8 valid characters are enough and 7 are not. ASCII bytes count on
    // neither side, so long Latin text does not tip the balance.
    return count.invalid == 0 || count.valid >= kValidPerStray * count.invalid;
}

} // namespace TranscriptTail
