/*
 * Builds the texts shown for a node, keeps its ordering attributes in the XML element it stands
 * for, and makes new entries from a question and an answer. The display texts all start from
 * GetNameText, which joins the Name lines; the search-result line adds the score and GetPP. Node
 * may be null, so the methods that use it test that first. A QDomElement is a shared handle, so
 * writing to Node changes the document it belongs to.
 */
#include "tNodeData.h"

#include "TextNormaliser.h"

#include "SynonymTable.h"
#include "TMyDict.h"
#include "WordCommonness.h"

#include "TextLines.h"

QString tNodeData::GetNameText(bool IsNotEnter) const
{
    QString text = joinTextLines(Name);
    if (IsNotEnter) {
        text.remove(QStringLiteral("\r\n"));
        return text;
    }
    // The size test comes first because at() needs a valid index. "a\r\n" has size 3 with the CR
    // at index 1, so two characters go and "a" is left.
    if (text.size() > 2 && text.at(text.size() - 2) == u'\r')
        text.chop(2);
    return text;
}

QString tNodeData::GetShortNameText() const
{
    return GetNameText(false).left(50);
}

QString tNodeData::treeTextWithoutKey() const
{
    QString text = GetNameText(true);
    // The dots come on top of the limit: 101 characters become 100 plus three dots, 103 in all.
    if (text.size() > 100)
        text = text.left(100) + QStringLiteral("...");
    return text;
}

QString tNodeData::GetTreeText() const
{
    const QString text = treeTextWithoutKey();
    if (ShortKey.isEmpty())
        return text;
    return u'[' + ShortKey + u']' + text;
}

QString tNodeData::GetTreeTextAndId(int ID) const
{
    const QString text = treeTextWithoutKey();
    const QString head = u'[' + QString::number(ID) + u']' + text;
    const QString frequency = QString::number(iFrequency);
    // The sign of the score picks the wording. A score of 250 is shown as similarity 2.50.
    if (fScore > Currency()) {
        const QString similarity = QString::number(fScore.toDouble() / 100.0, 'f', 2);
        const int pp = GetPP();
        // Below one percent, which includes a node without AdvisoryKeyCount, the match degree is
        // left blank.
        if (pp < 1)
            return head + QStringLiteral("(相似度:") + similarity + QStringLiteral(" 匹配度: 使用频度:") +
                   frequency + u')';
        return head + QStringLiteral("(相似度:") + similarity + QStringLiteral(" 匹配度:") +
               QString::number(pp) + QStringLiteral("% 使用频度:") + frequency + u')';
    }
    if (fScore == Currency())
        return head + QStringLiteral("(相似度:输入匹配 使用频度:") + frequency + u')';
    return head + QStringLiteral("(相似度:精确匹配 使用频度:") + frequency + u')';
}

// One whole keyword is worth 100 points of score. With raw() in ten-thousandths, a score of 250
// gives 2500000 / 1000000 = 2, and against 3 keywords 200 / 3 = 66.
int tNodeData::GetPP() const
{
    if (AdvisoryKeyCount < 1)
        return 0;
    // Both steps truncate toward zero.
    const qint64 whole = fScore.raw() / (100 * 10000);
    return int(whole * 100 / AdvisoryKeyCount);
}

void tNodeData::SetSort(int Value)
{
    Sort = Value;
    if (!Node.isNull())
        Node.setAttribute(QStringLiteral("Sort"), Value);
}

int tNodeData::SubSort() const
{
    if (Node.isNull())
        return 0;
    bool ok = false;
    // Blanks around the number are tolerated; a missing or non-numeric attribute counts as 0.
    const int value = Node.attribute(QStringLiteral("SubSort")).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The counter lives in the element, so each call uses up a number: without the attribute the first
// call gives 1 and the next 2.
int tNodeData::GetNewSubSort()
{
    if (Node.isNull())
        return 0;
    const int value = SubSort() + 1;
    Node.setAttribute(QStringLiteral("SubSort"), value);
    return value;
}

bool tNodeData::DeleteNode()
{
    if (Node.isNull())
        return false;
    QDomNode parent = Node.parentNode();
    if (parent.isNull())
        return false;
    // removeChild answers with a null node on failure. Node still holds the detached element
    // afterwards, but that has no parent, so a second call returns false.
    return !parent.removeChild(Node).isNull();
}

void tNodeData::SetNameText(const QString& text)
{
    Name = splitTextLines(text);
}

tNodeData tNodeData::LearnedPair(const QString& question, const QString& answer, const TMyDict* dict,
                                 const WordCommonness* commonness, const SynonymTable* synonyms)
{
    tNodeData node;
    node.SetNameText(answer);
    node.iCateType = 0;
    node._Type = 0;
    node.ID = 0;
    // Together with iCateType 0 this keeps IsShort false; the class default for iCateType is 1.
    node.PID = -1;
    node.fScore = Currency();
    node.iFrequency = 1;
    node.cAdvisoryMsg = question;
    if (dict) {
        QStringList words;
        dict->GetMaxWordList(TextNormaliser::normalise(question), words);
        // Either table alone is enough to drop a word, and a null table skips its test. The words
        // come from the whole question, not from the length-limited cAdvisoryMsg.
        words.removeIf([&](const QString& w) {
            return (commonness && !commonness->carriesMeaning(w)) || (synonyms && synonyms->isFiller(w));
        });
        node.WordList = KeywordList(words);
    }
    return node;
}
