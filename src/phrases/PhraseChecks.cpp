/*
 * Checks what the user typed for a phrase and hands back either cleaned values or a refusal with
 * the field to focus. checkPhrase stops at the first failed test, so the order of the tests
 * decides which message appears. On success it returns the trimmed shortcut and the keywords,
 * taken from the question through the dictionary if none were typed. The store is asked only
 * whether a shortcut already exists.
 */
#include "PhraseChecks.h"

#include "matching/TMyDict.h"
#include "store/IMyDbClsInt.h"

#include <algorithm>

namespace {
PhraseChecks::Result refuse(const QString& message, PhraseChecks::Field focus)
{
    PhraseChecks::Result result;
    result.message = message;
    result.focus = focus;
    return result;
}

bool isIdeograph(QChar c)
{
    // Characters beyond this range, such as full-width digits or those stored as surrogate pairs,
    // do not count as ideographs.
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

bool isPrintableAscii(QChar c)
{
    // Starts at 33 to leave out the space, so "ab cd" is refused as a keyword.
    return c.unicode() >= 33 && c.unicode() <= 126;
}

QStringList words(const QString& text, const TMyDict* dict)
{
    QStringList found;
    if (dict)
        dict->GetMaxWordList(text, found);
    return found;
}
} // namespace

QString PhraseChecks::checkKeyword(const QString& keyword)
{
    const QString word = keyword.trimmed();
    // An empty return means no objection, so a blank line passes here; checkPhrase then leaves it
    // out of the list.
    if (word.isEmpty())
        return {};
    if (std::all_of(word.begin(), word.end(), isPrintableAscii))
        return {};
    // The length limit applies to ideographs only; plain ASCII of any length has already passed. A
    // mixture such as "手机a" fails both tests and gets the last message.
    if (std::all_of(word.begin(), word.end(), isIdeograph))
        return word.size() <= kMaxKeywordIdeographs ? QString() : QStringLiteral("查询关键词不能超过5个字！");
    return QStringLiteral("查询关键词只能是不超过5个长度的汉字或字符与数字的组合！");
}

PhraseChecks::Result PhraseChecks::checkPhrase(const PhraseInput& input, IMyDbClsInt* db, const TMyDict* dict,
                                               const AskDuplicate& askDuplicate)
{
    if (input.pageSelectorShown && input.page < 0)
        return refuse(QStringLiteral("请选定需要保存的页！"), Field::Page);
    if (input.text.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入项目内容！"), Field::Text);
    const QString key = input.shortKey.trimmed();
    if (!key.isEmpty()) {
        if (key.contains(u'&'))
            return refuse(QStringLiteral("快捷语不能包含‘&’字符！"), Field::ShortKey);
        if (key.size() > kMaxShortKey)
            return refuse(QStringLiteral("快捷语长度不能超过5个字符！"), Field::ShortKey);
        if (input.checkDuplicateKey && db && db->ExShortKey(input.iSmartId, key)) {
            // With no callback to ask, a duplicate is refused. The message stays empty because the
            // user has already answered the question.
            if (!askDuplicate || !askDuplicate(QStringLiteral("快捷语重复,是否确认保存！")))
                return refuse(QString(), Field::ShortKey);
        }
    }
    if (input.question.size() > kMaxQuestion)
        return refuse(QStringLiteral("匹配问题不能超过100个字符！"), Field::Question);
    QStringList keywords;
    for (const QString& line : input.keywords) {
        const QString message = checkKeyword(line);
        if (!message.isEmpty())
            return refuse(message, Field::Keywords);
        if (!line.trimmed().isEmpty())
            keywords << line.trimmed();
    }
    // Typed keywords take precedence. Without a dictionary the list stays empty and the phrase
    // still passes.
    if (keywords.isEmpty() && !input.question.trimmed().isEmpty())
        keywords = words(input.question.trimmed(), dict);
    Result result;
    result.ok = true;
    result.shortKey = key;
    result.keywords = keywords;
    return result;
}

PhraseChecks::Result PhraseChecks::checkName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return refuse(QStringLiteral("请输入项目内容！"), Field::Text);
    Result result;
    result.ok = true;
    result.name = trimmed;
    return result;
}

PhraseChecks::Result PhraseChecks::extractKeywords(const QString& question, const QStringList& keywords,
                                                   const TMyDict* dict)
{
    QString trimmed = question;
    // Removes inner spaces as well, so "手 机" is looked up as "手机"; checkPhrase trims only the
    // ends.
    trimmed.remove(u' ');
    if (trimmed.trimmed().isEmpty())
        return refuse(QStringLiteral("请先输入匹配问题！"), Field::Question);
    QStringList all = words(trimmed, dict);
    for (const QString& word : keywords) {
        if (!word.trimmed().isEmpty())
            all << word.trimmed();
    }
    // Merges dictionary words and typed ones, so the typed order is lost. Typed words are not run
    // through checkKeyword here.
    all.sort();
    all.removeDuplicates();
    Result result;
    result.ok = true;
    result.keywords = all;
    return result;
}
