/*
 * Turns a phrase file into entries and tree items that exist only in memory. A load parses the
 * bytes, keeps the document and walks all of it once with check, so the reading methods can later
 * decode fields without reporting errors. Each entry handed out carries its own XML element, and
 * that element is what leads to the level below it. Loading has to come first: until it succeeds
 * there is no root element and the top level cannot be read.
 */
#include "TMyFullTreeCls.h"

#include "PhraseCodec.h"
#include "PhraseTreeModel.h"

#include "base/InputFile.h"
#include "base/XmlNesting.h"
#include "matching/TextLines.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"

namespace {
const QString kField = QStringLiteral("Field");
// The child elements check tests as Base64 text. Each may be missing, but one that is present must
// decode. Sort and _Type are plain attributes and do not belong here.
const char* const kTextFields[] = {"Name", "cAdvisoryMsg", "IssueMsg", "WordList", "ShortKey"};

// A missing element and an undecodable one both give an empty string. For the names in
// kTextFields, check has already ruled out the second case once a load succeeded.
QString decoded(const QDomElement& field, const QString& name)
{
    const QDomElement element = field.firstChildElement(name);
    return element.isNull() ? QString() : PhraseCodec::decodeField(element.text()).value_or(QString());
}
} // namespace

// Returns false so that callers can end with "return fail(...)". It also drops the document, so a
// failed load leaves nothing of a file loaded earlier. Callers build the message before m_entries
// is reset here, so it still holds the entry number.
bool TMyFullTreeCls::fail(const QString& error)
{
    m_error = error;
    m_doc = QDomDocument();
    m_root = QDomElement();
    m_entries = 0;
    return false;
}

bool TMyFullTreeCls::LoadXmlFile(const QString& Xmlfile)
{
    QString error;
    const std::optional<QByteArray> bytes = InputFile::read(Xmlfile, &error, kMaxFileSize);
    if (!bytes)
        return fail(error);
    return LoadXml(*bytes);
}

bool TMyFullTreeCls::LoadXml(const QByteArray& bytes)
{
    // Every byte of a phrase file is ASCII (its texts are Base64); whatever
    // it declares, it is read as such, and a file with other bytes is not
    // one of ours.
    const std::optional<QString> text = PhraseCodec::fromFileBytes(bytes);
    if (!text)
        return fail(QStringLiteral("the file is not text in code page 936"));
    // Entries nest inside entries: the document element, then one level per
    // category, each with its own text elements.
    if (XmlNesting::exceeds(*text, kMaxDepth + 2))
        return fail(QStringLiteral("entries nest deeper than %1 levels").arg(kMaxDepth));
    // The nesting test above runs on the plain text, so text that is too deep never reaches the
    // recursive work on the document.
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(*text, &message, &line, &column))
        return fail(
            QStringLiteral("not an XML file: %1 (line %2, column %3)").arg(message).arg(line).arg(column));
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("Shortword"))
        return fail(QStringLiteral("not a phrase file: the document element is not \"Shortword\""));
    // The members are set before the check because it walks m_root and counts into m_entries. If
    // it finds a damaged entry, fail clears them all again.
    m_doc = doc;
    m_root = root;
    m_entries = 0;
    m_error.clear();
    if (!check(m_root, 1))
        return false;
    return true;
}

// Walks the entries depth first and stops at the first bad one. depth is the level of the entries
// directly below parent, 1 for the top level. m_entries counts in document order, so the number in
// a message is the entry's position in the file.
bool TMyFullTreeCls::check(const QDomElement& parent, int depth)
{
    for (QDomElement field = parent.firstChildElement(kField); !field.isNull();
         field = field.nextSiblingElement(kField)) {
        ++m_entries;
        for (const char* name : kTextFields) {
            const QDomElement element = field.firstChildElement(QLatin1String(name));
            if (!element.isNull() && !PhraseCodec::decodeField(element.text()))
                return fail(QStringLiteral("entry %1 (line %2): \"%3\" is not valid Base64 text")
                                .arg(m_entries)
                                .arg(element.lineNumber())
                                .arg(QLatin1String(name)));
        }
        bool ok = true;
        // A missing Sort counts as 0, but one that is present and empty or not an integer refuses
        // the file.
        const QString sort = field.attribute(QStringLiteral("Sort"), QStringLiteral("0"));
        sort.toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("entry %1 (line %2): \"Sort\" is not a number: %3")
                            .arg(m_entries)
                            .arg(field.lineNumber())
                            .arg(sort.left(40)));
        // Entries at level 64 pass and one at level 65 is refused. An empty entry at level 65 lies
        // 66 elements deep, just like a text element of an entry at level 64, so counting elements
        // alone cannot tell the two apart.
        if (depth > kMaxDepth)
            return fail(QStringLiteral("entries nest deeper than %1 levels").arg(kMaxDepth));
        if (!check(field, depth + 1))
            return false;
    }
    return true;
}

// Sorts the level in a list of its own and then appends it, so whatever the caller's list already
// holds keeps its place.
void TMyFullTreeCls::readLevel(const QDomElement& parent, tNodeDataList& list) const
{
    tNodeDataList level;
    for (QDomElement field = parent.firstChildElement(kField); !field.isNull();
         field = field.nextSiblingElement(kField)) {
        auto node = std::make_shared<tNodeData>();
        node->Sort = field.attribute(QStringLiteral("Sort")).toInt();
        // Folds the file's value to two kinds: 1 or more is a category (5 becomes 1), while 0, a
        // negative number, a missing attribute or a non-number is a phrase.
        const int type = field.attribute(QStringLiteral("_Type")).toInt();
        node->_Type = type >= 1 ? 1 : 0;
        node->ID = 0;
        node->PID = 0;
        node->iCateType = 1;
        node->SetNameText(decoded(field, QStringLiteral("Name")));
        // The choice depends on whether cAdvisoryMsg exists, not on its content: an empty
        // cAdvisoryMsg still wins over a filled IssueMsg.
        const QString question = field.firstChildElement(QStringLiteral("cAdvisoryMsg")).isNull()
                                     ? decoded(field, QStringLiteral("IssueMsg"))
                                     : decoded(field, QStringLiteral("cAdvisoryMsg"));
        node->cAdvisoryMsg = question;
        // One keyword per line, with outer blanks cut and blank lines dropped.
        QStringList words;
        for (const QString& word : splitTextLines(decoded(field, QStringLiteral("WordList")))) {
            if (!word.trimmed().isEmpty())
                words.append(word.trimmed());
        }
        node->WordList = KeywordList(words);
        node->ShortKey = decoded(field, QStringLiteral("ShortKey"));
        // GetSubNodeList finds the children through this element, as all IDs are 0.
        node->Node = field;
        level.Add(std::move(node));
    }
    level.MySort();
    for (const auto& node : level)
        list.Add(node);
}

// False means no file is loaded; a file without entries gives true and adds nothing.
bool TMyFullTreeCls::GetRootNodeList(tNodeDataList& list) const
{
    if (m_root.isNull())
        return false;
    readLevel(m_root, list);
    return true;
}

bool TMyFullTreeCls::GetSubNodeList(const tNodeData& PNode, tNodeDataList& list) const
{
    if (PNode.Node.isNull())
        return false;
    readLevel(PNode.Node, list);
    return true;
}

// When no level can be read the list stays empty and nothing is added. Only categories are
// descended into, so entries nested in a phrase are counted by entryCount but not shown.
void TMyFullTreeCls::FillTreeNodes(PhraseTreeModel& model, PhraseTreeItem* PTreeNode,
                                   const tNodeData* PNodeData) const
{
    tNodeDataList list;
    if (PNodeData)
        GetSubNodeList(*PNodeData, list);
    else
        GetRootNodeList(list);
    for (const auto& node : list) {
        PhraseTreeItem* item = model.addItem(PTreeNode, -1, node);
        if (node->_Type > 0)
            FillTreeNodes(model, item, node.get());
    }
}
