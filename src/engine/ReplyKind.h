#pragma once

#include <QString>

// What a reply to a buyer was, named after what chose it. Auto mode's
// selection, the observers of the workers and `verbando-cli kb answer` all
// speak of a reply in these words.
enum class ReplyKind {
    Exact,    // the stored question equals the buyer's
    Keyword,  // enough shared keywords and match degree
    Similar,  // a stored question close enough in its terms
    Fallback, // nothing qualified: the no-answer text
    HandOff,  // handed over to a person: the hand-off text
    Menu,     // the reply menu's answer
};

// "exact", "keyword", "similar", "fallback", "hand-off", "menu".
QString replyKindName(ReplyKind kind);

// An answer from the knowledge base (exact, keyword or similar).
bool isKnowledgeReply(ReplyKind kind);
