#include "QuestionKeywords.h"

#include "TDictH.h"
#include "base/CommonFunctions.h"

namespace QuestionKeywords {

QStringList candidates(const QString& Str)
{
    const QString s = Str.trimmed();
    if (s.size() < 2)
        return {};
    QStringList result{Str};
    if (IsChineseStr(Str)) {
        for (qsizetype length = 2; length < s.size(); ++length)
            result.append(s.left(length));
    }
    return result;
}

bool appendFound(const QStringList& found, QStringList& KeyList)
{
    for (const QString& word : found) {
        const QString trimmed = word.trimmed();
        if (!KeyList.contains(trimmed, Qt::CaseInsensitive))
            KeyList.append(trimmed);
    }
    return !found.isEmpty();
}

QStringList extract(const QString& question, const Lookup& addExKey, const std::atomic<bool>* exitFlag)
{
    QStringList keys;
    const QString q = question.trimmed();
    if (q.isEmpty())
        return keys;
    QString run;
    // A run of other characters is looked up whole, once a Chinese character
    // or a blank ends it.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const QString piece = run.trimmed();
        if (piece.size() > 1)
            addExKey(piece, keys);
        run.clear();
    };
    const qsizetype n = q.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (exitFlag && exitFlag->load())
            return keys;
        const char16_t c = q.at(i).unicode();
        if (!isCommonIdeograph(c) && c != u' ') {
            run += q.at(i);
            continue;
        }
        flush();
        // The window: up to five Chinese characters from here; every fragment
        // of two or more of them is tried by one lookup of its prefixes.
        qsizetype end = i;
        while (end < n && end - i < 5 && isCommonIdeograph(q.at(end).unicode()))
            ++end;
        if (end - i >= 2)
            addExKey(q.mid(i, end - i), keys);
    }
    flush();
    return keys;
}

} // namespace QuestionKeywords
