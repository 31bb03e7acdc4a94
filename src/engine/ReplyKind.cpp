/*
 * Maps a reply kind to its fixed word and singles out knowledge-base answers.
 */
#include "ReplyKind.h"

QString replyKindName(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::Exact:
        return QStringLiteral("exact");
    case ReplyKind::Keyword:
        return QStringLiteral("keyword");
    case ReplyKind::Similar:
        return QStringLiteral("similar");
    case ReplyKind::Fallback:
        return QStringLiteral("fallback");
    case ReplyKind::HandOff:
        return QStringLiteral("hand-off");
    case ReplyKind::Menu:
        return QStringLiteral("menu");
    }
    // Reached only by a value outside the enumerators; it gives a null string.
    return {};
}

bool isKnowledgeReply(ReplyKind kind)
{
    // A newly added kind yields false until listed here.
    return kind == ReplyKind::Exact || kind == ReplyKind::Keyword || kind == ReplyKind::Similar;
}
