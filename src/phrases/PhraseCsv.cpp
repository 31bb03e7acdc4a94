/*
 * Writes phrases as rows of three quoted fields and reads such files back. parse picks the
 * decoding from the first bytes, requires the header, then walks the text once, with an inner loop
 * for quoted fields. formatRow and parse depend on each other: a break inside a phrase is written
 * as a lone CR, which parse keeps as text and turns back into CR LF. After a failure, rows may
 * still hold what was read before the fault, so callers must look at the return value first.
 */
#include "PhraseCsv.h"

#include "PhraseCodec.h"

#include "matching/tNodeData.h"

#include <QStringDecoder>

const QString PhraseCsv::kHeader = QStringLiteral("快捷短语编码,快捷短语,匹配问题");

namespace {
QByteArray quoted(QString field)
{
    // Works on its own copy of the field: say "hi" is written as "say ""hi""".
    field.replace(u'"', QStringLiteral("\"\""));
    return '"' + PhraseCodec::toFileBytes(field) + '"';
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of input held back for a next
    // call. The conversion runs when the result is assigned to the QString, so hasError is asked
    // after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Every line break of a phrase, however written, as CR LF.
QString normalisedBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            // Takes the LF of a pair together with its CR, so that one CR LF does not become two
            // breaks.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QByteArray PhraseCsv::headerLine()
{
    return PhraseCodec::toFileBytes(kHeader) + "\r\n";
}

QByteArray PhraseCsv::formatRow(const tNodeData& phrase)
{
    QString text = phrase.GetNameText(false);
    // The pair has to be replaced first. Replacing single LFs first would turn CR LF into two CRs,
    // an extra empty line in the phrase.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(u'\n', u'\r');
    return quoted(phrase.ShortKey) + ',' + quoted(text) + ',' + quoted(phrase.cAdvisoryMsg.text()) + "\r\n";
}

bool PhraseCsv::parse(const QByteArray& bytes, QList<PhraseCsvRow>& rows, int& skipped, QString& error)
{
    rows.clear();
    skipped = 0;
    static const QByteArray bom("\xEF\xBB\xBF");
    std::optional<QString> decoded;
    // Neither mark would pass the GB18030 check further down; testing here gives a more exact
    // message.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        error = QStringLiteral("the file is UTF-16 text, not code page 936 (GBK)");
        return false;
    }
    if (bytes.startsWith(bom)) {
        decoded = strictUtf8(bytes.mid(bom.size()));
    } else if (bytes.startsWith(kHeader.toUtf8())) {
        decoded = strictUtf8(bytes);
    } else {
        decoded = PhraseCodec::fromFileBytes(bytes);
    }
    if (!decoded) {
        error = QStringLiteral("the file is not text in code page 936 (GBK)");
        return false;
    }
    const QString& text = *decoded;
    const qsizetype n = text.size();

    // The header line.
    qsizetype pos = 0;
    while (pos < n && text[pos] != u'\n' && text[pos] != u'\r')
        ++pos;
    // Blanks around the header are tolerated, but its text must match exactly, including the
    // commas.
    if (text.left(pos).trimmed() != kHeader) {
        error = QStringLiteral("the first line is not the header \"%1\"").arg(kHeader);
        return false;
    }
    int line = 1;
    if (pos < n && text[pos] == u'\r')
        ++pos;
    if (pos < n && text[pos] == u'\n')
        ++pos;

    while (pos < n) {
        ++line;
        const int rowLine = line;
        const qsizetype rowStart = pos;
        QStringList fields;
        QString field;
        bool quotedField = false; // the field so far came from quotes
        bool atFieldStart = true;
        bool endOfRow = false;
        while (pos < n && !endOfRow) {
            // Counted from the start of the row, quotes included. The same test stands in the
            // quoted loop, so a quote that never closes stops there instead of swallowing a huge
            // file.
            if (pos - rowStart > kMaxRowLength) {
                error =
                    QStringLiteral("line %1 is longer than %2 characters").arg(rowLine).arg(kMaxRowLength);
                return false;
            }
            const QChar c = text[pos];
            // Skipping blanks here lets a quote after a comma and a space still open a quoted
            // field.
            if (atFieldStart && (c == u' ' || c == u'\t')) {
                ++pos;
                continue;
            }
            if (atFieldStart && c == u'"') {
                // A quoted field: up to the quote that is not doubled.
                ++pos;
                const int openedAt = line;
                bool closed = false;
                while (pos < n) {
                    if (pos - rowStart > kMaxRowLength) {
                        error = QStringLiteral("line %1 is longer than %2 characters")
                                    .arg(rowLine)
                                    .arg(kMaxRowLength);
                        return false;
                    }
                    const QChar q = text[pos];
                    if (q == u'"') {
                        if (pos + 1 < n && text[pos + 1] == u'"') {
                            field += u'"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        closed = true;
                        break;
                    }
                    // Only LF raises the line number; a lone CR, the break formatRow writes, stays
                    // within the same line.
                    if (q == u'\n')
                        ++line;
                    field += q;
                    ++pos;
                }
                if (!closed) {
                    error = QStringLiteral("line %1: unbalanced quotes: a quoted field is not closed")
                                .arg(openedAt);
                    return false;
                }
                // Only blanks may stand between the closing quote and the
                // end of the field; anything else means the quotes do not
                // pair up, and guessing would split the phrases wrongly.
                while (pos < n && (text[pos] == u' ' || text[pos] == u'\t'))
                    ++pos;
                if (pos < n && text[pos] != u',' && text[pos] != u'\r' && text[pos] != u'\n') {
                    error = QStringLiteral("line %1: unbalanced quotes: text follows a closing quote")
                                .arg(openedAt);
                    return false;
                }
                quotedField = true;
                atFieldStart = false;
                continue;
            }
            atFieldStart = false;
            if (c == u',') {
                fields.append(quotedField ? field : field.trimmed());
                field.clear();
                quotedField = false;
                atFieldStart = true;
                ++pos;
            } else if (c == u'\n' || (c == u'\r' && pos + 1 < n && text[pos + 1] == u'\n')) {
                pos += c == u'\r' ? 2 : 1;
                endOfRow = true;
            } else {
                field += c;
                ++pos;
            }
        }
        // The last field has no comma after it, so it is added here, also when the file ends
        // without a line break. A row "a," therefore has two fields, the second one empty.
        fields.append(quotedField ? field : field.trimmed());
        if (fields.size() == 1 && fields.front().isEmpty())
            continue; // an empty line
        if (fields.size() < 2) {
            ++skipped;
            continue;
        }
        PhraseCsvRow row;
        row.shortKey = fields[0].trimmed();
        row.text = normalisedBreaks(fields[1]);
        // Normalising first lets the single remove catch lone CRs and LFs as well. Fields after
        // the third are ignored.
        row.question =
            fields.size() > 2 ? normalisedBreaks(fields[2]).remove(QStringLiteral("\r\n")) : QString();
        row.line = rowLine;
        rows.append(row);
    }
    return true;
}
