/*
 * Builds dictionary files in memory for the tests, both well-formed ones and ones whose header or
 * index disagrees with their lines. makeDat takes a DatLayout through datContent, which lays out
 * header, index and text, and then compresses the result as a plain zlib stream. groupIndex
 * supplies the index when the layout gives none. zlibBomb makes a small stream that unpacks to a
 * chosen number of zero bytes.
 */
#include "DictFiles.h"

#include "base/AnsiCodec.h"
#include "matching/TDictH.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

// Gives each first character the number of its group's first line, and -1 where there is none.
// Empty lines and characters without an ordinal are passed over but still count as lines.
std::vector<qint32> groupIndex(const QStringList& lines)
{
    std::vector<qint32> index(kDictIndexSlots, -1);
    std::vector<qint32> last(kDictOrdinals, -1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int k = lines.at(i).isEmpty() ? -1 : dictCharOrdinal(lines.at(i).at(0).unicode());
        if (k < 0)
            continue;
        if (index[k] < 0)
            index[k] = qint32(i);
        last[k] = qint32(i);
    }
    // Marks where a group ends by putting its last line into the next slot, if that one is free.
    // Since this writes index[k + 1], kDictIndexSlots must be greater than kDictOrdinals.
    for (int k = 0; k < kDictOrdinals; ++k) {
        if (last[k] >= 0 && index[k + 1] < 0)
            index[k + 1] = last[k];
    }
    return index;
}

// The order is fixed: longest line, line count, version, index, then the text, with all numbers
// 32-bit little-endian. A count or index set in the layout is written as given, even if it does
// not fit the lines.
QByteArray datContent(const DatLayout& layout)
{
    QByteArray out;
    char b[4];
    auto put32 = [&](quint32 v) {
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    qint32 longest = 0;
    for (const QString& line : layout.lines)
        longest = std::max(longest, qint32(line.size()));
    put32(quint32(longest));
    put32(quint32(layout.count.value_or(qint32(layout.lines.size()))));
    const float version = 1.0f;
    quint32 bits;
    // Copies the bits of the float, because a cast would store the integer 1 instead.
    std::memcpy(&bits, &version, 4);
    put32(bits);
    const std::vector<qint32> index = layout.index.value_or(groupIndex(layout.lines));
    // Writes exactly kDictIndexSlots entries: a shorter index is filled up with -1 and a longer
    // one is cut.
    for (int k = 0; k < kDictIndexSlots; ++k)
        put32(quint32(k < int(index.size()) ? index[k] : -1));

    QString text;
    for (const QString& line : layout.lines)
        text += line + layout.lineEnd;
    switch (layout.encoding) {
    case WordListEncoding::Utf8Bom:
        out.append("\xEF\xBB\xBF");
        out.append(text.toUtf8());
        break;
    case WordListEncoding::Utf16LeBom:
    case WordListEncoding::Utf16BeBom: {
        const bool le = layout.encoding == WordListEncoding::Utf16LeBom;
        // The length is passed so that exactly the two mark bytes are appended.
        out.append(le ? "\xFF\xFE" : "\xFE\xFF", 2);
        for (QChar c : text) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            out.append(le ? lo : hi);
            out.append(le ? hi : lo);
        }
        break;
    }
    case WordListEncoding::Ansi:
        out.append(toAnsi(text));
        break;
    }
    return out;
}

QByteArray zlibCompress(const QByteArray& plain)
{
    // qCompress puts a 4-byte length in front of a plain zlib stream.
    return qCompress(plain, 9).mid(4);
}

QByteArray makeDat(const DatLayout& layout)
{
    return zlibCompress(datContent(layout));
}

QByteArray zlibBomb(qint64 size)
{
    z_stream zs{};
    deflateInit(&zs, 9);
    QByteArray out;
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> buffer(1 << 16);
    qint64 left = size;
    int flush = Z_NO_FLUSH;
    do {
        const uInt chunk = uInt(std::min<qint64>(left, qint64(zeros.size())));
        left -= chunk;
        // The last chunk has to carry Z_FINISH, or the stream would lack its end. For 3 MiB there
        // are two rounds with Z_NO_FLUSH and a third with Z_FINISH; a size of 0 finishes in the
        // first round.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = zeros.data();
        zs.avail_in = chunk;
        // A full output buffer may mean that deflate has more to give, so it is called again until
        // some room is left over. By then the chunk has been consumed.
        do {
            zs.next_out = buffer.data();
            zs.avail_out = uInt(buffer.size());
            deflate(&zs, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}
