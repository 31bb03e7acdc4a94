#pragma once

#include "TMsgCls.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Reading a chat transcript snapshot: the newest buyer question and the
// seller's answer that belongs to it.
//
// The snapshot is the transcript page's body markup in the bytes it was stored
// in. The chat client hands it over in code page 936 (GBK); files written by
// people and tools are usually UTF-8. The encoding is judged on the newest
// part of the snapshot, the part a parse looks at (from the oldest message
// element it checks to the end, see GetLastMegCls; the whole snapshot when it
// holds fewer message elements): a UTF-8 byte-order mark at the start, or that
// part being valid UTF-8, means UTF-8; anything else is GBK. Judging the whole
// snapshot would cost as much as parsing it.
// Real GBK text with Chinese characters is practically never valid UTF-8.
class TChatTranscript
{
public:
    enum class Encoding { Utf8, Gbk };

    // How a parse went, for tests and benchmarks.
    struct ParseInfo
    {
        bool tailOnly = false;    // only the newest part was parsed
        qsizetype parsedFrom = 0; // byte offset where the parsed markup began
        Encoding encoding = Encoding::Utf8;
    };

    // Parses a snapshot. Both out-parameters are reset first; on return each
    // holds a new record or nothing. True when at least one was found. Never
    // throws: markup it cannot make sense of simply yields nothing.
    //
    // The message elements are read newest first and at most MaxQ + 1 of them,
    // so only the end of a long transcript matters. The parse therefore starts
    // at the oldest message element it may need, found by a backward byte scan,
    // when the markup from four message elements further back to the end stands
    // on its own (TranscriptTail::isSelfContained); otherwise, and whenever the
    // parsed part turns out to hold too few message elements, the whole snapshot
    // is parsed. The answer is the same either way as long as the older markup
    // is closed properly, as it always is when a browser serialises a document;
    // damage (a cut, an unclosed comment or element) within the checked part is
    // noticed and sends the parse to the whole snapshot.
    static bool GetLastMegCls(const QByteArray& snapshot, std::unique_ptr<TMsgCls>& AdvisoryMsgCls,
                              std::unique_ptr<TMsgCls>& AnswersMsgCls, int MaxQ, ParseInfo* info = nullptr);

    // The same answer from one parse of the whole snapshot: what the shortcut
    // above is checked against, and what it falls back to.
    static bool GetLastMegClsWhole(const QByteArray& snapshot, std::unique_ptr<TMsgCls>& AdvisoryMsgCls,
                                   std::unique_ptr<TMsgCls>& AnswersMsgCls, int MaxQ);

    // The encoding the parse assumes for a snapshot (see above).
    static Encoding detectEncoding(const QByteArray& snapshot, int MaxQ);
    // The snapshot's text (byte-order mark dropped).
    static QString decode(const QByteArray& snapshot, int MaxQ);

    // Time stamp of a header's time text: the part between the first "(" and
    // the first "):", either "hh:nn:ss" (today) or "yyyy-mm-dd hh:nn:ss". A text
    // that does not convert, or a stamp more than 72 minutes ahead of the clock,
    // gives the current time.
    static QDateTime readTimeText(const QString& text);
};
