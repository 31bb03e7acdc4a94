/*
 * Walks a document's tokens once, counting open elements, and sorts it into within the limit, too
 * deep or malformed.
 */
#include "base/XmlNesting.h"

#include <QXmlStreamReader>

namespace {
enum class Reading { Within, TooDeep, Malformed };

Reading read(QXmlStreamReader& reader, int limit)
{
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root counts as 1, so root, child and grandchild pass limit 3 and fail limit 2.
            // Reading stops here, so an error further on goes unseen and the answer stays TooDeep.
            if (++depth > limit)
                return Reading::TooDeep;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return reader.hasError() ? Reading::Malformed : Reading::Within;
}
} // namespace

bool XmlNesting::within(const QString& text, int limit)
{
    QXmlStreamReader reader(text);
    return read(reader, limit) == Reading::Within;
}

bool XmlNesting::within(const QByteArray& bytes, int limit)
{
    QXmlStreamReader reader(bytes);
    return read(reader, limit) == Reading::Within;
}

bool XmlNesting::exceeds(const QString& text, int limit)
{
    QXmlStreamReader reader(text);
    return read(reader, limit) == Reading::TooDeep;
}
