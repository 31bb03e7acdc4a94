/*
 * Parses a phrase file with one streaming routine that serves two passes. check runs it without a
 * visitor, validating the file and recording in m_places where each entry belongs; read runs it
 * again with a visitor and looks the places up by the entry's number in file order, so both passes
 * must count entries alike. A stack of frames holds the open entries, and text fields are decoded
 * as their elements close. An entry is handed over at its first sub-entry or at its own end,
 * whichever comes first.
 */
#include "PhraseXmlReader.h"

#include "PhraseCodec.h"

#include "base/InputFile.h"
#include "matching/TextLines.h"
#include "matching/tNodeData.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <optional>

namespace {
constexpr qint64 kBlock = 1 << 20;
const QString kField = QStringLiteral("Field");
const QString kRoot = QStringLiteral("Shortword");
// The values index both kTextFields and Frame::texts, so the order here and in the name array must
// agree.
enum TextField { Name, AdvisoryMsg, IssueMsg, WordList, ShortKey, TextFieldCount };
const std::array<QString, TextFieldCount> kTextFields = {
    QStringLiteral("Name"), QStringLiteral("cAdvisoryMsg"), QStringLiteral("IssueMsg"),
    QStringLiteral("WordList"), QStringLiteral("ShortKey")};

// An entry being read, or the document element (index -1).
struct Frame
{
    // Number of the entry in file order, which is also its position in m_places.
    int index = -1;
    // 0 for the document element, 1 for top-level entries.
    int depth = 0;
    int sort = 0;
    int type = 0;
    // A slot without a value means that the element has not been read yet; the first element of
    // each name fills it.
    std::array<std::optional<QString>, TextFieldCount> texts;
    bool handedOver = false;
    // The entries of the level below: kind and Sort, and their numbers.
    std::vector<std::pair<int, int>> children;
    // Runs parallel to children.
    std::vector<int> childIndex;
};

tNodeData entryOf(const Frame& frame)
{
    tNodeData node;
    node.Sort = frame.sort;
    node._Type = frame.type;
    node.ID = 0;
    node.PID = 0;
    node.iCateType = 1;
    const auto text = [&](TextField field) { return frame.texts[field].value_or(QString()); };
    node.SetNameText(text(Name));
    // IssueMsg stands in only where cAdvisoryMsg is absent; a cAdvisoryMsg that is present wins
    // even if its text is empty.
    node.cAdvisoryMsg = frame.texts[AdvisoryMsg] ? text(AdvisoryMsg) : text(IssueMsg);
    QStringList words;
    // One keyword per line, trimmed; blank lines add none.
    for (const QString& word : splitTextLines(text(WordList))) {
        if (!word.trimmed().isEmpty())
            words.append(word.trimmed());
    }
    node.WordList = KeywordList(words);
    node.ShortKey = text(ShortKey);
    return node;
}

// The places of a level's entries, as tNodeDataList::MySort orders them: an
// entry never passes one of the other kind, and each run of one kind is
// ordered stably by Sort. Then each is numbered among those of its kind.
void placeLevel(const Frame& level, std::vector<int>& places)
{
    const auto& children = level.children;
    std::vector<std::size_t> order(children.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only order is rearranged. children stays in file order, so the end of a run can be found by
    // position while earlier runs are already sorted.
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start;
        while (end < order.size() && children[end].first == children[start].first)
            ++end;
        std::stable_sort(
            order.begin() + std::ptrdiff_t(start), order.begin() + std::ptrdiff_t(end),
            [&](std::size_t a, std::size_t b) { return children[a].second < children[b].second; });
        start = end;
    }
    // Example: kind and Sort (1,5), (1,2), (0,9), (1,1) form three runs, and only the first
    // changes order. The places become 1, 0, 0, 2: the last category stays behind the others
    // despite its low Sort, because the phrase separates them.
    int counts[2] = {0, 0};
    for (const std::size_t i : order)
        places[std::size_t(level.childIndex[i])] = counts[children[i].first]++;
}
} // namespace

// Returns false so that a caller can store the message and leave in one statement.
bool PhraseXmlReader::fail(const QString& error)
{
    m_error = error;
    return false;
}

bool PhraseXmlReader::check(const QString& path)
{
    // parse appends one place per entry, so those of an earlier file have to go first.
    m_places.clear();
    m_entries = 0;
    m_topLevelPhrases = false;
    m_error.clear();
    return parse(path, nullptr);
}

bool PhraseXmlReader::read(const QString& path, const Visit& visit)
{
    return parse(path, &visit);
}

bool PhraseXmlReader::parse(const QString& path, const Visit* visit)
{
    QString error;
    if (!InputFile::check(path, &error, kMaxFileSize))
        return fail(error);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));

    // Every byte of a phrase file is ASCII (its texts are Base64); whatever
    // it declares, it is read as such (code page 936 at most), and a file
    // with other bytes is not one of ours. Blocks are cut after a '>' or a
    // line break, which never occur inside a multi-byte character.
    QXmlStreamReader xml;
    // Bytes read but not yet given to the parser, that is, the tail after the last cut.
    QByteArray pending;
    bool atEnd = false;
    // Reads one block and passes on what can be decoded whole: of "<a>QUJ" the first three bytes
    // go out and "QUJ" waits. An empty read marks the end of the file and releases the remaining
    // tail. False means that the bytes could not be decoded.
    const auto feed = [&]() -> bool {
        const QByteArray block = file.read(kBlock);
        atEnd = block.isEmpty();
        pending += block;
        qsizetype cut = pending.size();
        if (!atEnd)
            cut = std::max(pending.lastIndexOf('>'), pending.lastIndexOf('\n')) + 1;
        // Without a place to cut, the bytes stay in pending for the next call; at the end of the
        // file this means that nothing is left.
        if (cut <= 0)
            return true;
        const std::optional<QString> text = PhraseCodec::fromFileBytes(pending.left(cut));
        if (!text)
            return false;
        pending.remove(0, cut);
        xml.addData(*text);
        return true;
    };

    std::vector<Frame> frames; // the document element, then the open entries
    // Counts every open element, skipped ones included. The document element opens at 1, so an
    // entry of depth d opens at d + 1 and its direct children at d + 2.
    int elementDepth = 0;
    int entries = 0;
    bool rootSeen = false;
    // A text field being read (its element's depth, its slot, where it began)
    // or an element being skipped: both end with the element at that depth.
    int captureDepth = 0;
    // Set while a text field is being read. It points into the top frame, which stays in place
    // because no frame is pushed or popped until the field closes.
    std::optional<QString>* captureSlot = nullptr;
    QString captureText;
    qint64 captureLine = 0;
    int captureField = 0;
    int skipDepth = 0;
    const auto handOver = [&](Frame& frame) {
        // The document element is no entry, and an entry already passed on at its first sub-entry
        // must not go out again when it closes.
        if (frame.index < 0 || frame.handedOver)
            return;
        // Set in the checking pass too, because the refusal of texts after sub-entries depends on
        // it.
        frame.handedOver = true;
        if (!visit)
            return;
        tNodeData entry = entryOf(frame);
        (*visit)(entry, frame.depth, m_places[std::size_t(frame.index)]);
    };

    if (!feed())
        return fail(QStringLiteral("the file is not text in code page 936"));
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Running out of data is normal between blocks; it is an error only once the file has
            // been read to its end.
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !atEnd) {
                if (!feed())
                    return fail(QStringLiteral("the file is not text in code page 936"));
                continue;
            }
            return fail(QStringLiteral("not an XML file: %1 (line %2, column %3)")
                            .arg(xml.errorString())
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber()));
        }
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::Characters) {
            // A field's text can arrive in several tokens, for instance when a block ends inside
            // it, so it is gathered until the element closes.
            if (captureSlot)
                captureText += xml.text();
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            ++elementDepth;
            // The document element, then one level per category, each with
            // its own text elements.
            if (elementDepth > kMaxDepth + 2)
                return fail(QStringLiteral("entries nest deeper than %1 levels").arg(kMaxDepth));
            // Inside a captured or skipped element only the depth matters, so that its own end can
            // be recognised.
            if (captureSlot || skipDepth > 0)
                continue;
            const QStringView name = xml.name();
            if (!rootSeen) {
                if (name != kRoot)
                    return fail(
                        QStringLiteral("not a phrase file: the document element is not \"Shortword\""));
                rootSeen = true;
                frames.emplace_back();
                continue;
            }
            // Only the direct children of the document element and of an
            // entry mean anything; whatever else is skipped whole.
            const bool inEntryOrRoot = !frames.empty() && elementDepth == frames.back().depth + 2;
            if (inEntryOrRoot && name == kField) {
                Frame& parent = frames.back();
                handOver(parent); // its texts come before its sub-entries
                Frame frame;
                frame.index = entries++;
                frame.depth = parent.depth + 1;
                // The general limit above leaves room for the text elements of the deepest entry,
                // so an entry at depth 65, opening at element depth 66, would pass it and needs
                // this check.
                if (frame.depth > kMaxDepth)
                    return fail(QStringLiteral("entries nest deeper than %1 levels").arg(kMaxDepth));
                // A missing Sort counts as 0, but one that is present must be a whole number; even
                // an empty value is refused.
                const QString sort = xml.attributes().hasAttribute(QStringLiteral("Sort"))
                                         ? xml.attributes().value(QStringLiteral("Sort")).toString()
                                         : QStringLiteral("0");
                bool ok = true;
                frame.sort = sort.toInt(&ok);
                if (!ok)
                    return fail(QStringLiteral("entry %1 (line %2): \"Sort\" is not a number: %3")
                                    .arg(entries)
                                    .arg(xml.lineNumber())
                                    .arg(sort.left(40)));
                // Reduced to 0 or 1 because placeLevel indexes its two counters with it. A missing
                // or non-numeric value gives 0, a phrase.
                frame.type = xml.attributes().value(QStringLiteral("_Type")).toInt() >= 1 ? 1 : 0;
                if (!visit) {
                    parent.children.emplace_back(frame.type, frame.sort);
                    parent.childIndex.push_back(frame.index);
                    // Reserves the entry's slot; placeLevel fills it in when the parent closes and
                    // all siblings are known.
                    m_places.push_back(0);
                    if (parent.index < 0 && frame.type == 0)
                        m_topLevelPhrases = true;
                }
                // The push may move the frames in memory, so parent must not be used after it.
                frames.push_back(std::move(frame));
                continue;
            }
            const auto field = std::find(kTextFields.begin(), kTextFields.end(), name);
            // The index test keeps out text elements directly below the document element, which
            // belong to no entry.
            if (inEntryOrRoot && frames.back().index >= 0 && field != kTextFields.end()) {
                Frame& entry = frames.back();
                auto& slot = entry.texts[std::size_t(field - kTextFields.begin())];
                // The first of each name counts, as it always has.
                if (!slot) {
                    // The entry has already gone out without this text, so accepting it now would
                    // lose it silently.
                    if (entry.handedOver)
                        return fail(QStringLiteral("entry %1 (line %2): \"%3\" comes after its sub-entries")
                                        .arg(entry.index + 1)
                                        .arg(xml.lineNumber())
                                        .arg(*field));
                    captureSlot = &slot;
                    captureDepth = elementDepth;
                    captureText.clear();
                    captureLine = xml.lineNumber();
                    captureField = int(field - kTextFields.begin());
                    continue;
                }
            }
            // Remembering the depth rather than the name keeps a nested element of the same name
            // from ending the skip early.
            skipDepth = elementDepth;
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            const int closed = elementDepth--;
            if (captureSlot) {
                // An element nested in the field has closed, not the field itself.
                if (closed != captureDepth)
                    continue;
                *captureSlot = PhraseCodec::decodeField(captureText);
                const bool valid = captureSlot->has_value();
                captureSlot = nullptr;
                captureText.clear();
                if (!valid)
                    return fail(QStringLiteral("entry %1 (line %2): \"%3\" is not valid Base64 text")
                                    .arg(frames.back().index + 1)
                                    .arg(captureLine)
                                    .arg(kTextFields[std::size_t(captureField)]));
                continue;
            }
            if (skipDepth > 0) {
                if (closed == skipDepth)
                    skipDepth = 0;
                continue;
            }
            // An entry of depth d opened at d + 1, so its closing brings the count back to d.
            if (frames.empty() || elementDepth != frames.back().depth)
                continue;
            Frame& frame = frames.back();
            // Reaches the visitor only for entries without sub-entries; the others went out
            // earlier.
            handOver(frame);
            if (!visit)
                placeLevel(frame, m_places);
            frames.pop_back();
        }
    }
    if (!rootSeen)
        return fail(QStringLiteral("not a phrase file: the document element is not \"Shortword\""));
    // Set only when the whole check succeeds, so after a refusal the count stays 0.
    if (!visit)
        m_entries = entries;
    return true;
}
