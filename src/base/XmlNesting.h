#pragma once

#include <QByteArray>
#include <QString>

// A check run on the stream reader, which keeps no tree, before a DOM is built
// from outside input: the DOM's building and walking are recursive and grow
// worse than linearly with depth, so a hostile document must never reach them.
class XmlNesting
{
public:
    // True when the document is well-formed and no element nests deeper than `limit`.
    static bool within(const QString& text, int limit);
    static bool within(const QByteArray& bytes, int limit);
    // True only when some element nests deeper than `limit`; a document that is
    // merely malformed is left to the DOM, which says where.
    static bool exceeds(const QString& text, int limit);
};
