/*
 * Turns word lists into a compressed dictionary file. readWordListFile() decodes a file into text,
 * addWordListText() splits it, and addWord() decides which words are kept. writeFile() calls
 * build(), which calls content(); these leave the collected words unchanged, so more can be added
 * and the file built again. Limits apply as a word is added, so they must be set before the words.
 */
#include "DictBuilder.h"

#include "TDictH.h"
#include "base/AnsiCodec.h"
#include "base/InputFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

void DictBuilder::setLengthLimits(int minLength, int maxLength)
{
    // A minimum below 1 becomes 1, and a negative maximum becomes 0, which means no upper limit.
    m_minLength = std::max(1, minLength);
    m_maxLength = std::max(0, maxLength);
}

int DictBuilder::addWordListText(const QString& text)
{
    int taken = 0;
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed();
        // The first blank-separated field is the word ("word freq tag").
        qsizetype end = 0;
        while (end < line.size() && !line.at(end).isSpace())
            ++end;
        if (end > 0 && addWord(line.left(end).toString()))
            ++taken;
    }
    return taken;
}

bool DictBuilder::addWord(const QString& word)
{
    // Emptiness is tested first because at(0) needs a character; content() relies on this for
    // every stored word.
    if (word.isEmpty() || dictCharOrdinal(word.at(0).unicode()) < 0)
        return false;
    if (word.size() < m_minLength || (m_maxLength > 0 && word.size() > m_maxLength))
        return false;
    if (m_seen.contains(word))
        return false;
    m_seen.insert(word);
    m_words.append(word);
    return true;
}

QByteArray DictBuilder::content() const
{
    QStringList words = m_words;
    // Words are distinct, so the last comparison settles every tie and the same set gives the same
    // order however it was added.
    std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) {
        if (a.at(0) != b.at(0))
            return a.at(0).unicode() < b.at(0).unicode();
        if (a.size() != b.size())
            return a.size() > b.size();
        return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    });

    // Slot k holds the first line of group k. A character without a group
    // holds the last line of the group before it (or -1), because the group
    // before it is searched up to that slot.
    std::vector<qint32> index(kDictIndexSlots, -1);
    std::vector<qint32> lastLine(kDictOrdinals, -1);
    qint32 longest = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const int k = dictCharOrdinal(words.at(i).at(0).unicode());
        // Sorting put each group's words on neighbouring lines, so the first one met fixes the
        // start and later ones only move lastLine.
        if (index[k] < 0)
            index[k] = qint32(i);
        lastLine[k] = qint32(i);
        longest = std::max(longest, qint32(words.at(i).size()));
    }
    for (int k = 0; k < kDictOrdinals; ++k) {
        if (lastLine[k] >= 0 && index[k + 1] < 0)
            index[k + 1] = lastLine[k];
    }

    QByteArray out;
    out.reserve(kDictHeaderBytes + kDictIndexBytes + words.size() * 12);
    char buffer[4];
    auto put32 = [&out, &buffer](quint32 value) {
        // Fixes the byte order whatever machine builds the file.
        qToLittleEndian(value, buffer);
        out.append(buffer, 4);
    };
    put32(quint32(longest));
    put32(quint32(words.size()));
    const float version = 1.0f;
    quint32 versionBits = 0;
    std::memcpy(&versionBits, &version, sizeof versionBits);
    put32(versionBits);
    for (qint32 slot : index)
        put32(quint32(slot));
    // The mark stands directly before the first word, after the binary header and index.
    out.append("\xEF\xBB\xBF");
    for (const QString& word : words) {
        out.append(word.toUtf8());
        out.append("\r\n");
    }
    return out;
}

QByteArray DictBuilder::build() const
{
    const QByteArray plain = content();
    // compressBound gives the worst case, so one call is enough; compress2 then stores the real
    // length in size, to which the buffer is cut.
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.truncate(qsizetype(size));
    return packed;
}

bool DictBuilder::writeFile(const QString& path, QString* error) const
{
    const QByteArray bytes = build();
    QSaveFile file(path);
    // The tests run in order and stop at the first failure; without a commit, an existing file at
    // the path stays as it was.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool DictBuilder::readWordListFile(const QString& path, QString& text, QString* error)
{
    const std::optional<QByteArray> read = InputFile::read(path, error);
    if (!read)
        return false;
    const QByteArray& bytes = *read;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Tested first because these marks are not valid UTF-8, and such a file would otherwise be
    // decoded as ANSI.
    if (bytes.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        QStringDecoder decoder(b[0] == 0xFF ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder(bytes.mid(2));
        return true;
    }
    // Stateless makes a sequence cut off at the end of the data count as an error too, instead of
    // being held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8(bytes);
    if (utf8.hasError())
        text = fromAnsi(bytes);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}
