/*
 * Plays a parsed script against a chat client and writes down what was read, written and answered
 * as a trace. Parsing yields the seller, the buyers and a list of actions; run carries them out in
 * order through the drive functions, while the ClientSide object plays the buyers, causes trouble
 * on request and reports what the client did. Which buyer is shown, the last questions and the
 * opened documents live in run for the length of one script. The trace can be turned into escaped
 * text and back, with the UTF-8 and UTF-16 conversions at the end of the file underneath.
 */
#include "Conversation.h"

#include "ClientDriver.h"

#include <map>

namespace conversation {

namespace {

using winsys::Handle;

// Digits and the minus sign are ASCII, so widening each char to one UTF-16 unit is enough.
std::u16string number(long long value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::vector<std::u16string> split(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string> parts;
    // The loop runs while at is no larger than the size, so a separator at the end still yields an
    // empty last part: "a,b," gives "a", "b" and "". Empty text gives one empty part. Without a
    // further separator, end is clamped to the size and at moves one past it, which stops the
    // loop.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(separator, at), text.size());
        parts.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The chat window showing the buyer: the title starts "BUYER - ".
Handle chatOf(winsys::IWindowSystem& ws, const std::u16string& buyer)
{
    for (const Handle window : drive::chatWindows(ws)) {
        // The separator is part of the prefix, so buyer "tom" does not match the title "tommy -
        // ...".
        if (drive::text(ws, window).rfind(buyer + u" - ", 0) == 0)
            return window;
    }
    return 0;
}

// The transcript view: the first browser control in the chat container.
Handle transcriptView(winsys::IWindowSystem& ws, Handle chat)
{
    // Searching below the container rather than the whole chat window leaves out browser controls
    // elsewhere in it.
    const Handle container =
        drive::findByClassAndName(ws, chat, u"StandardWindow", u"ChatView_ExpandContainer");
    return container ? drive::findByClass(ws, container, u"Internet Explorer_Server") : 0;
}

// Stamps each entry with the current step. It keeps references, so the trace and the client must
// outlive it. Entries added before the first call to step carry 0, the same number as the first
// action.
class Recorder
{
public:
    Recorder(Trace& trace, ClientSide& client) : m_trace(trace), m_client(client) {}
    void step(int n) { m_step = n; }
    void add(std::u16string_view kind, std::u16string_view detail)
    {
        m_trace.push_back({m_step, std::u16string(kind), std::u16string(detail)});
    }
    void add(std::u16string_view kind, long long value) { add(kind, number(value)); }
    // What the client did; returns it as well.
    std::vector<std::u16string> settle()
    {
        std::vector<std::u16string> events = m_client.settle();
        for (const std::u16string& event : events)
            add(u"client", event);
        return events;
    }

private:
    Trace& m_trace;
    ClientSide& m_client;
    int m_step = 0;
};

} // namespace

// Takes the script line by line and stops at the first line that does not fit; script then holds
// what was read up to there. The seller and buyers lines may stand anywhere, and a repeated one
// replaces the earlier.
bool Script::parse(std::string_view utf8, Script& script, std::string& error)
{
    script = {};
    int lineNumber = 0;
    for (const std::u16string& raw : split(fromUtf8(utf8), u'\n')) {
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // the line in the file, starting at 1.
        ++lineNumber;
        std::u16string line = raw;
        // Removes the carriage return of CRLF files along with trailing spaces, so a text in a
        // script cannot end in a space. Leading spaces stay, and an indented line is therefore
        // rejected, even a comment.
        while (!line.empty() && (line.back() == u'\r' || line.back() == u' '))
            line.pop_back();
        if (line.empty() || line.front() == u'#')
            continue;
        const size_t space = line.find(u' ');
        const std::u16string word = line.substr(0, space);
        const std::u16string rest = space == std::u16string::npos ? u"" : line.substr(space + 1);
        // A second split that only "ask" uses: "ask tom Is it new?" gives the word "ask" and the
        // rest "tom Is it new?", where the space at 3 parts the buyer "tom" from the text.
        const size_t space2 = rest.find(u' ');
        const auto fail = [&](const char* what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (word == u"seller" && !rest.empty()) {
            script.seller = rest;
        } else if (word == u"buyers" && !rest.empty()) {
            script.buyers = split(rest, u',');
        } else if (word == u"ask" && space2 != std::u16string::npos && space2 > 0) {
            script.actions.push_back({Action::kAsk, rest.substr(0, space2), rest.substr(space2 + 1)});
        } else if (word == u"answer" && !rest.empty()) {
            script.actions.push_back({Action::kAnswer, {}, rest});
        } else if (word == u"end" && rest.empty()) {
            script.actions.push_back({Action::kEnd, {}, {}});
        } else if (word == u"open" && !rest.empty()) {
            script.actions.push_back({Action::kOpen, rest, {}});
        } else if (word == u"hang" && rest.empty()) {
            script.actions.push_back({Action::kHang, {}, {}});
        } else if (word == u"elsewhere" && rest.empty()) {
            script.actions.push_back({Action::kElsewhere, {}, {}});
        } else {
            return fail("not an action");
        }
    }
    // run takes the first buyer without checking, so a script without buyers must not get past
    // here.
    if (script.seller.empty() || script.buyers.empty()) {
        error = "a script names the seller and the buyers";
        return false;
    }
    return true;
}

// Needs at least one buyer in the script. A step that cannot go on ends early with its trace lines
// written, and the script continues with the next action.
void run(winsys::IWindowSystem& ws, ClientSide& client, const Script& script, Trace& trace)
{
    Recorder record(trace, client);
    std::map<std::u16string, std::u16string> lastQuestion;
    // The first buyer counts as shown at the start; later only an "end" the client answers with
    // "shows" or a successful "open" changes it.
    std::u16string shown = script.buyers.front();
    int reads = 0;
    std::map<Handle, std::shared_ptr<winsys::IBrowserDocument>> documents;

    // The window stays 0 when no client is logged in as the script's seller, and "open" then
    // records -100 instead of driving anything.
    drive::ClientWindow seller;
    for (const drive::ClientWindow& found : drive::clients(ws)) {
        record.add(u"client-window", found.account);
        if (found.account == script.seller)
            seller = found;
    }

    for (size_t i = 0; i < script.actions.size(); ++i) {
        const Action& action = script.actions[i];
        record.step(static_cast<int>(i));
        switch (action.kind) {
        case Action::kAsk:
            client.buyerAsks(action.buyer, action.text);
            lastQuestion[action.buyer] = action.text;
            break;
        case Action::kAnswer: {
            const Handle chat = chatOf(ws, shown);
            record.add(u"chat", chat ? drive::text(ws, chat) : u"(none)");
            // One document is kept per chat window handle and reused by later answers. A failed
            // attempt leaves the entry null, so the next answer tries again and records the
            // browser and document lines anew.
            auto& document = documents[chat];
            if (!document) {
                const Handle view = chat ? transcriptView(ws, chat) : 0;
                std::shared_ptr<winsys::IBrowser> browser;
                // Here -100 means there was no view to ask; other values come from
                // browserFromWindow.
                record.add(u"browser", view ? ws.browserFromWindow(view, browser) : -100);
                document = browser ? browser->document() : nullptr;
                record.add(u"document", document ? u"yes" : u"no");
            }
            if (!document)
                break; // nothing read, nothing answered
            // Told before the address is read, so trouble set for this read can affect both the
            // address and the body. The count goes up only when a document is at hand.
            client.beforeRead(reads++);
            std::u16string url;
            record.add(u"address", document->location(url) ? url : u"(failed)");
            // A prefix test, so an address that continues after the page name still passes.
            if (url.rfind(kTranscriptPage, 0) != 0)
                break; // not the transcript: nothing answered
            std::u16string body;
            const bool read = document->bodyOuterHtml(body);
            record.add(u"body", read ? body : u"(failed)");
            if (!read)
                break;
            // Empty when the buyer shown has not asked anything yet.
            record.add(u"expect", lastQuestion[shown]);

            const drive::ChatControls controls = drive::bind(ws, chat);
            record.add(u"input-placed", drive::setInput(ws, controls, action.text) ? 1 : 0);
            // Read back before Return is posted, to record what the input box holds. The limit is
            // above the default 255 so that longer answers are not cut in the trace.
            record.add(u"input", drive::text(ws, controls.input, 1023));
            record.add(u"send", drive::send(ws, controls) ? 1 : 0);
            record.settle();
            break;
        }
        case Action::kEnd: {
            const Handle chat = chatOf(ws, shown);
            record.add(u"chat", chat ? drive::text(ws, chat) : u"(none)");
            if (!chat)
                break;
            record.add(u"end", drive::endConversation(ws, drive::bind(ws, chat)) ? 1 : 0);
            // "shows " is six units long, so "shows anna" makes anna the buyer shown. Other
            // events, such as "closed", leave the name as it was.
            for (const std::u16string& event : record.settle()) {
                if (event.rfind(u"shows ", 0) == 0)
                    shown = event.substr(6);
            }
            break;
        }
        case Action::kHang:
        case Action::kElsewhere:
            // Writes no trace line itself; the effect appears in the lines of the next answer that
            // reads a transcript.
            client.troubleNextRead(action.kind);
            break;
        case Action::kOpen: {
            record.add(u"open", seller.window ? drive::openChatWith(ws, seller, action.buyer) : -100);
            record.settle();
            // Looked up after settle, so the client has had the chance to open the window. Without
            // one, the buyer shown stays the same.
            const Handle chat = chatOf(ws, action.buyer);
            record.add(u"chat", chat ? drive::text(ws, chat) : u"(none)");
            if (chat)
                shown = action.buyer;
            break;
        }
        }
    }
}

// Escaping leaves real tabs and line feeds with a structural meaning only, which fromText relies
// on to split the text. It works on UTF-8 bytes, where the four escaped characters can never be
// part of a multi-byte sequence. The kind is written unescaped, so it must not contain a tab or a
// line feed.
std::string toText(const Trace& trace)
{
    std::string text;
    for (const TraceLine& line : trace) {
        text += std::to_string(line.step) + '\t' + toUtf8(line.kind) + '\t';
        for (const char c : toUtf8(line.detail)) {
            switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            default:
                text += c;
                break;
            }
        }
        text += '\n';
    }
    return text;
}

// Reverses toText and is strict about it: a line without its line feed, a missing tab, a bad step
// number or an unknown escape gives false. The trace then holds the entries read before the bad
// line. Empty text is a valid, empty trace.
bool fromText(std::string_view text, Trace& trace)
{
    trace.clear();
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            return false; // cut off
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const size_t tab1 = line.find('\t');
        // A missing first tab is passed on as npos, so the one test below covers both tabs.
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos)
            return false;
        TraceLine entry;
        // stoi throws when there is no number or it is out of range.
        try {
            entry.step = std::stoi(std::string(line.substr(0, tab1)));
        } catch (...) {
            return false;
        }
        entry.kind = fromUtf8(line.substr(tab1 + 1, tab2 - tab1 - 1));
        std::string detail;
        for (size_t i = tab2 + 1; i < line.size(); ++i) {
            if (line[i] != '\\') {
                detail += line[i];
                continue;
            }
            // Steps onto the character after the backslash; a backslash that ends the line has
            // none and is rejected.
            if (++i == line.size())
                return false;
            switch (line[i]) {
            case '\\':
                detail += '\\';
                break;
            case 't':
                detail += '\t';
                break;
            case 'n':
                detail += '\n';
                break;
            case 'r':
                detail += '\r';
                break;
            default:
                return false;
            }
        }
        // Decoded only after unescaping, so the whole detail is converted as one UTF-8 string.
        entry.detail = fromUtf8(detail);
        trace.push_back(std::move(entry));
    }
    return true;
}

// Unpaired surrogates come out as U+FFFD, so text containing them does not survive a round trip.
std::string toUtf8(std::u16string_view text)
{
    std::string out;
    // Three bytes a unit is the upper limit, since a surrogate pair takes four bytes for two
    // units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a pair and consumes its low half through ++i: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. A high half at the very end of the text falls through to the
        // replacement below.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Splits 16 bits into 4, 6 and 6: U+5356 becomes E5 8D 96.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        // The leading bits tell how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence, such as a stray continuation byte.
        int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
        char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            // The bounds test comes first, so a sequence cut off by the end of the text is never
            // read past it.
            if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (byte(i + k) & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is dropped, so the bytes after it are looked at afresh: E5 41
            // gives U+FFFD followed by "A".
            out += u'\xFFFD';
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        // Above the 16-bit range the value is split into a pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace conversation
