#include "TMyDict.h"

#include "base/InputFile.h"
#include "base/Log.h"

#include "DictPrefixIndex.h"
#include "KeywordList.h"
#include "TextLines.h"
#include "base/AnsiCodec.h"
#include "base/AppPaths.h"
#include "base/CommonFunctions.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

struct TMyDict::Content
{
    QStringList FDictList;
    std::vector<qint32> FDictIndex;
    TDictH FDictH;
    int FDictLen = 0;
    DictPrefixIndex Index;
};

namespace {
// The word list is decoded by its byte-order mark; without one it is in the
// program's ANSI code page.
QString decodeWordList(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return QString::fromUtf8(data + 3, size - 3);
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        const bool little = bytes[0] == 0xFF;
        const qsizetype units = (size - 2) / 2; // an odd last byte is no character
        QString text(units, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < units; ++i) {
            const unsigned char a = bytes[2 + 2 * i];
            const unsigned char b = bytes[3 + 2 * i];
            out[i] = little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
        }
        return text;
    }
    return fromAnsi(QByteArray::fromRawData(data, size));
}

} // namespace

TMyDict::TMyDict() : m_content(std::make_shared<const Content>()) {}

TMyDict::~TMyDict() = default;

std::shared_ptr<const TMyDict::Content> TMyDict::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_content;
}

void TMyDict::install(std::shared_ptr<const Content> content)
{
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_content, content);
    }
    // the old content dies here, outside the lock
}

bool TMyDict::LoadDictFromDat(const QString& FileName)
{
    return LoadDictFromFile(GetSoftPath() + FileName);
}

bool TMyDict::LoadDictFromFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    // The file is inflated as a stream, but a pipe would block the load and a
    // device would feed it without end: only a regular file is read.
    if (QString why; !InputFile::check(path, &why, kMaxInflatedBytes)) {
        logProblem("dictionary", why);
        install(std::make_shared<const Content>());
        return false;
    }

    QByteArray raw;
    bool inflated = false;
    if (file.open(QIODevice::ReadOnly)) {
        QBuffer target(&raw);
        target.open(QIODevice::WriteOnly);
        try {
            UnZipStream(file, target, kMaxInflatedBytes);
            inflated = true;
        } catch (const UnZipError&) {
            inflated = false;
        }
    }
    if (!inflated || raw.size() < kDictHeaderBytes + kDictIndexBytes) {
        install(std::make_shared<const Content>());
        return false;
    }

    auto content = std::make_shared<Content>();
    const char* data = raw.constData();
    content->FDictH.DictLength = qFromLittleEndian<qint32>(data);
    content->FDictH.DictCount = qFromLittleEndian<qint32>(data + 4);
    const quint32 versionBits = qFromLittleEndian<quint32>(data + 8);
    std::memcpy(&content->FDictH.Version, &versionBits, sizeof(float));
    content->FDictIndex.resize(kDictIndexSlots);
    for (int k = 0; k < kDictIndexSlots; ++k)
        content->FDictIndex[k] = qFromLittleEndian<qint32>(data + kDictHeaderBytes + 4 * k);

    const qsizetype textStart = kDictHeaderBytes + kDictIndexBytes;
    {
        const QString text = decodeWordList(data + textStart, raw.size() - textStart);
        raw.clear();
        content->FDictList = splitTextLines(text);
    }
    content->FDictLen = int(content->FDictList.size());
    content->Index.build(content->FDictList, content->FDictIndex);
    const bool complete = content->FDictLen == content->FDictH.DictCount;
    install(std::move(content));
    return complete;
}

int TMyDict::GetStrOrd(QStringView str)
{
    if (str.isEmpty())
        return -1;
    return dictCharOrdinal(str.at(0).unicode());
}

template <class Sink> void TMyDict::segment(QStringView instr, Sink&& sink) const
{
    const std::shared_ptr<const Content> content = snapshot();
    const qsizetype n = instr.size();
    const char16_t* text = reinterpret_cast<const char16_t*>(instr.utf16());
    qsizetype p = 0;
    while (p < n) {
        if (isCommonIdeograph(text[p])) {
            // Most words are two to four characters long: start fetching where
            // the next one may begin while this one is looked up.
            for (qsizetype ahead = p + 2; ahead <= p + 4 && ahead + 1 < n; ++ahead)
                content->Index.prefetch(text[ahead], text[ahead + 1]);
            const DictPrefixIndex::Match match = content->Index.find(instr.sliced(p));
            if (match.line >= 0) {
                // The word is a copy of the text, not of the stored line: sharing the
                // stored line would make every worker touch one reference count.
                sink(instr.sliced(p, match.length));
                p += match.length;
                continue;
            }
        }
        ++p;
    }
}

void TMyDict::GetMaxWordList(QStringView instr, QStringList& WordList) const
{
    // Words are mostly two characters or more: room for them up front spares
    // a question the list's several regrowths (a third of its cost).
    WordList.reserve(WordList.size() + std::min<qsizetype>(instr.size() / 2 + 1, 1024));
    segment(instr, [&WordList](QStringView word) { WordList.append(word.toString()); });
}

void TMyDict::GetMaxWordList(QStringView instr, KeywordList& WordList) const
{
    segment(instr, [&WordList](QStringView word) { WordList.add(word.toString()); });
}

QString TMyDict::FindWord(QStringView rest) const
{
    const std::shared_ptr<const Content> content = snapshot();
    const DictPrefixIndex::Match match = content->Index.find(rest);
    return match.line >= 0 ? content->FDictList.at(match.line) : QString();
}

QString TMyDict::FindWordByScan(QStringView rest) const
{
    const std::shared_ptr<const Content> content = snapshot();
    const int k = GetStrOrd(rest);
    if (k < 0 || content->FDictIndex.size() < std::size_t(kDictIndexSlots))
        return {};
    const qint32 s = content->FDictIndex[k];
    const qint32 e = content->FDictIndex[k + 1];
    const int len = content->FDictLen;
    if (s < 0 || e < 0 || s >= len || e >= len || e < s)
        return {};
    for (qint32 line = s; line <= e; ++line) {
        const QString& word = content->FDictList.at(line);
        if (!word.isEmpty() && rest.startsWith(word, Qt::CaseSensitive))
            return word;
    }
    return {};
}

QStringList TMyDict::DictList() const
{
    return snapshot()->FDictList;
}

std::vector<qint32> TMyDict::DictIndex() const
{
    return snapshot()->FDictIndex;
}

TDictH TMyDict::DictH() const
{
    return snapshot()->FDictH;
}

int TMyDict::DictLen() const
{
    return snapshot()->FDictLen;
}
