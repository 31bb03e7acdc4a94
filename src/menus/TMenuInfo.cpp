/*
 * Loads a menu file into a DOM and a list of nodes, turns it into a display tree, and writes an
 * edited tree back. InitMenu loads by name and fills the node list; FillAllTreeNodes rebuilds that
 * list from the loaded document along with a tree. For saving, ReWriteXml builds a new document
 * body from a tree and SaveXmlFile writes the document out. FRootNode, FFirstNode and
 * FFirstMenuNode must follow each change of document or list, and tree items point into
 * FMenuNodeList, so freeing the list makes older trees unusable.
 */
#include "TMenuInfo.h"

#include "MenuCodec.h"
#include "MenuNames.h"
#include "TMenuNode.h"
#include "base/AnsiCodec.h"
#include "base/XmlNesting.h"
#include "records/TMyComm.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {
const QString kNodeList = QStringLiteral("NodeList");
const QString kNode = QStringLiteral("Node");
const QString kRemark = QStringLiteral("Remark");

// Menus written by the editor declare GB2312. Their body is ASCII, but a
// hand-edited file may hold GBK text, so such files are decoded here rather
// than trusting the XML reader to know the code page.
bool declaresChineseEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return false;
    // Only the declaration is searched, so an "encoding=" in the body has no effect.
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return false;
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9_\\-]+)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(bytes.left(end)));
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1).toLower();
    return name == QLatin1String("gb2312") || name == QLatin1String("gbk") ||
           name == QLatin1String("gb18030");
}

// Tells SaveXmlFile whether the document can be written as pure ASCII: text and attribute values
// can use character references, names cannot. The walk uses no recursion: down to the first child,
// else on to the next sibling, else up.
bool hasOnlyAsciiNames(const QDomNode& root)
{
    QDomNode node = root.firstChild();
    while (!node.isNull()) {
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            for (QChar c : element.tagName()) {
                if (c.unicode() > 0x7f)
                    return false;
            }
            const QDomNamedNodeMap attributes = element.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                for (QChar c : attributes.item(i).nodeName()) {
                    if (c.unicode() > 0x7f)
                        return false;
                }
            }
        }
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climbs until an ancestor has a next sibling. Reaching root again means that the whole
        // tree has been seen.
        while (!node.isNull() && node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node == root || node.isNull())
                return true;
        }
        if (!node.isNull())
            node = node.nextSibling();
    }
    return true;
}

// Non-ASCII characters as character references, so the bytes are the same in
// every ASCII-based code page the declaration may name.
QByteArray asciiXml(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out.append(static_cast<char>(c.unicode()));
            continue;
        }
        char32_t code = c.unicode();
        // A surrogate pair must become one reference: D83D DE00 is combined to 1F600 and written
        // as "&#x1f600;", and the second half is skipped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        }
        out.append("&#x" + QByteArray::number(static_cast<uint>(code), 16) + ';');
    }
    return out;
}
} // namespace

TMenuInfo::TMenuInfo(const QString& cMenuName) : MenuName(cMenuName)
{
    // Starts with an empty NodeList, so a menu can be built without loading a file.
    newDocument();
}

TMenuInfo::~TMenuInfo() = default;

void TMenuInfo::newDocument()
{
    FXMLDocument = QDomDocument();
    FXMLDocument.appendChild(FXMLDocument.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"GB2312\"")));
    FRootNode = FXMLDocument.createElement(kNodeList);
    FXMLDocument.appendChild(FRootNode);
    FFirstNode = QDomElement();
}

QString TMenuInfo::menuPath(const QString& cMenuName)
{
    // The path is empty when menuFilePath refuses the name; LoadMenu takes that as failure.
    return menuFilePath(MyComm ? MyComm->MyMenuPath.get() : QString(), cMenuName);
}

bool TMenuInfo::LoadXmlFile(const QString& Xmlfile)
{
    // Set first so that each early return below leaves the load marked as failed.
    LoadSucc = false;
    const QFileInfo info(Xmlfile);
    if (Xmlfile.isEmpty() || !info.exists() || !info.isFile() || info.size() > kMaxFileSize)
        return false;
    QFile file(Xmlfile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // read(n) reserves n bytes up front: ask for what the file holds, and one
    // byte past the cap only when it grew since it was looked at.
    QByteArray bytes = file.read(info.size() + 1);
    // For a file seen as 1000 bytes the first read asks for 1001. Getting all of them means it has
    // grown, and the rest is read up to one byte past the cap, so that the next test can tell a
    // file at the cap from one above it.
    if (bytes.size() > info.size())
        bytes += file.read(kMaxFileSize + 1 - bytes.size());
    if (bytes.size() > kMaxFileSize)
        return false;

    // NodeList, then one element per entry level, then the field elements.
    const int elementLimit = kMaxDepth + 2;
    // Parsing goes into a local document; the members are replaced only once all checks have
    // passed.
    QDomDocument doc;
    bool parsed = false;
    if (declaresChineseEncoding(bytes)) {
        const QString text = fromAnsi(bytes);
        // The nesting test must come before setContent, so that a file nested too deeply is
        // refused before a DOM is built from it.
        parsed = XmlNesting::within(text, elementLimit) && static_cast<bool>(doc.setContent(text));
    } else {
        parsed = XmlNesting::within(bytes, elementLimit) && static_cast<bool>(doc.setContent(bytes));
    }
    if (!parsed)
        return false;
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != kNodeList)
        return false;

    FXMLDocument = doc;
    FRootNode = root;
    FFirstNode = QDomElement();
    LoadSucc = GetMenuInfo();
    return LoadSucc;
}

bool TMenuInfo::LoadMenu(const QString& cMenuName)
{
    MenuName = cMenuName;
    // The old nodes hold elements of the earlier document, so they go before a new one is loaded.
    // If the load then fails, there are no entries and no root, but FXMLDocument still holds the
    // earlier document.
    FreeNodeList();
    FRootNode = QDomElement();
    FFirstNode = QDomElement();
    LoadSucc = false;
    const QString path = menuPath(cMenuName);
    if (path.isEmpty())
        return false;
    return LoadXmlFile(path);
}

bool TMenuInfo::GetMenuInfo()
{
    if (FRootNode.isNull())
        return false;
    const QDomElement remark = FRootNode.firstChildElement(kRemark);
    // A menu without a Remark element is valid; its remark is then empty.
    Remark = remark.isNull() ? QString() : decodeMenuText(remark.text());
    return true;
}

// Returns 0 after a fresh load, 1 when the menu is already current, -1 when there is no menu name
// or no first node, and -2 when loading fails.
int TMenuInfo::InitMenu(const QString& cMenuName)
{
    // The current name is not loaded again; only the presence of its first node is tested.
    if (cMenuName == MenuName)
        return FFirstMenuNode && !FFirstMenuNode->Node.isNull() ? 1 : -1;
    if (cMenuName.isEmpty() || cMenuName == QLatin1String("-"))
        return -1;
    if (!LoadMenu(cMenuName))
        return -2;
    MenuName = cMenuName;
    // The first Node element below NodeList is the root entry of the menu; later siblings of it
    // are not looked at here.
    FFirstNode = FRootNode.firstChildElement(kNode);
    if (FFirstNode.isNull())
        return -1;
    auto root = std::make_unique<TMenuNode>();
    root->Node = FFirstNode;
    // GetSubNode takes no argument, so Node has to be set before it is called.
    root->GetSubNode();
    root->cTag = QStringLiteral("1");
    // The list takes ownership; FFirstMenuNode is a plain pointer that stays usable only until
    // FreeNodeList.
    FFirstMenuNode = FMenuNodeList.Add(std::move(root));
    FMenuNodeList.FillNodeList(FFirstNode, FFirstMenuNode->cTag);
    return 0;
}

TMenuNode* TMenuInfo::GetMenuNode(const tMenuDState& MenuDState) const
{
    return FMenuNodeList.GetMenuNode(MenuDState);
}

TMenuNode* TMenuInfo::GetFirstMenuNode() const
{
    return FMenuNodeList.First();
}

QString TMenuInfo::GetDefAnswers() const
{
    const TMenuNode* first = GetFirstMenuNode();
    return first ? first->GetNodeAnswersStr() : QString();
}

void TMenuInfo::FreeNodeList()
{
    // Cleared together with the list, so that it does not point at a freed node.
    FFirstMenuNode = nullptr;
    FMenuNodeList.FreeNodeList();
}

// Node pointers kept from an earlier tree are invalid after this call. Without a root or a first
// Node the tree comes back empty.
void TMenuInfo::FillAllTreeNodes(MenuTree& TreeNodes, bool ShowTag)
{
    TreeNodes.clear();
    FreeNodeList();
    FillRootTree(TreeNodes, ShowTag);
}

void TMenuInfo::FillRootTree(MenuTree& TreeNodes, bool ShowTag)
{
    if (FRootNode.isNull())
        return;
    FFirstNode = FRootNode.firstChildElement(kNode);
    if (FFirstNode.isNull())
        return;
    auto root = std::make_unique<TMenuNode>();
    root->Node = FFirstNode;
    root->GetSubNode();
    root->cTag = QStringLiteral("1");
    FFirstMenuNode = FMenuNodeList.Add(std::move(root));
    MenuTreeItem top = AddTreeNode(FFirstMenuNode, ShowTag);
    top.selected = true;
    // The children are filled in while top is still a local item; it then moves into TreeNodes
    // with its whole subtree.
    FillTreeNodes(top, FFirstNode, FFirstMenuNode->cTag, ShowTag);
    TreeNodes.push_back(std::move(top));
}

void TMenuInfo::FillTreeNodes(MenuTreeItem& parentItem, const QDomElement& PNode, const QString& tag,
                              bool ShowTag)
{
    // Nesting is bounded by the load check, so plain recursion is safe here.
    const std::vector<TMenuNode*> level = FMenuNodeList.GetNodeList(PNode, tag);
    // The loop runs over this call's own list of pointers, so the deeper GetNodeList calls do not
    // disturb it.
    for (TMenuNode* node : level) {
        MenuTreeItem item = AddTreeNode(node, ShowTag);
        FillTreeNodes(item, node->Node, node->cTag, ShowTag);
        parentItem.children.push_back(std::move(item));
        // Set only when a child was added, so entries without children stay collapsed.
        parentItem.expanded = true;
    }
}

MenuTreeItem TMenuInfo::AddTreeNode(TMenuNode* node, bool ShowTag)
{
    MenuTreeItem item;
    item.node = node;
    // With ShowTag an entry tagged 1-2 reads "[1-2]" followed by its caption.
    item.text = ShowTag ? u'[' + node->cTag + u']' + node->Caption : node->Caption;
    return item;
}

// Despite its name this writes: it stores Remark in the Remark element below the root, creating
// the element if needed. False only when there is no root.
bool TMenuInfo::GetRootNode()
{
    if (FRootNode.isNull())
        return false;
    QDomElement remark = FRootNode.firstChildElement(kRemark);
    const QString encoded = encodeMenuText(Remark);
    if (remark.isNull()) {
        remark = FXMLDocument.createElement(kRemark);
        // A new Remark goes in front of whatever the root already holds.
        const QDomNode first = FRootNode.firstChild();
        if (first.isNull())
            FRootNode.appendChild(remark);
        else
            FRootNode.insertBefore(remark, first);
    }
    // The old content is removed first, else the new text would be added to it. An empty remark
    // leaves an empty element.
    while (remark.hasChildNodes())
        remark.removeChild(remark.firstChild());
    if (!encoded.isEmpty())
        remark.appendChild(FXMLDocument.createTextNode(encoded));
    return true;
}

void TMenuInfo::AddXmlNode(TMenuNode* node, QDomElement& parent)
{
    QDomElement element = FXMLDocument.createElement(kNode);
    parent.appendChild(element);
    // SetSubNode is given only the document, so the new element must already be in Node for the
    // fields to reach it.
    node->Node = element;
    node->SetSubNode(FXMLDocument);
}

TMenuNode* TMenuInfo::AddNode()
{
    return FMenuNodeList.Add(std::make_unique<TMenuNode>());
}

// Writes the items below PTreeNode under PNode, the element already made for PTreeNode itself. An
// item without a node stops the work with false, and what was written up to then stays in the
// document.
bool TMenuInfo::GetTreeNode(const MenuTreeItem& PTreeNode, QDomElement& PNode, const QString& tag)
{
    int k = 0;
    for (const MenuTreeItem& child : PTreeNode.children) {
        if (!child.node)
            return false;
        // Tags are numbered afresh from the position in the tree: the third child of 1-2 becomes
        // 1-2-3 whatever tag it had before.
        child.node->cTag = tag + u'-' + QString::number(++k);
        AddXmlNode(child.node, PNode);
        if (!child.children.empty() && !GetTreeNode(child, child.node->Node, child.node->cTag))
            return false;
    }
    return true;
}

bool TMenuInfo::ReWriteXml(const MenuTree& TreeNodes)
{
    // Tested before anything is removed, so a tree without a usable top item leaves the document
    // as it was.
    if (TreeNodes.empty() || !TreeNodes.front().node)
        return false;
    // Remove every top-level node but the declaration, then start again.
    for (QDomNode child = FXMLDocument.firstChild(); !child.isNull();) {
        // Taken before the removal, because a removed node no longer leads to its sibling.
        const QDomNode next = child.nextSibling();
        if (!child.isProcessingInstruction())
            FXMLDocument.removeChild(child);
        child = next;
    }
    if (FXMLDocument.firstChild().isNull())
        FXMLDocument.appendChild(FXMLDocument.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"GB2312\"")));
    FRootNode = FXMLDocument.createElement(kNodeList);
    FXMLDocument.appendChild(FRootNode);
    if (!GetRootNode())
        return false;
    // Only the first top-level item is written; it becomes the root entry with tag 1.
    const MenuTreeItem& top = TreeNodes.front();
    top.node->cTag = QStringLiteral("1");
    AddXmlNode(top.node, FRootNode);
    // The elements of the earlier body are detached by now, so both first-node members move to the
    // new ones.
    FFirstNode = top.node->Node;
    FFirstMenuNode = top.node;
    return GetTreeNode(top, top.node->Node, top.node->cTag);
}

bool TMenuInfo::SaveXmlFile(const QString& Xmlfile) const
{
    if (Xmlfile.isEmpty())
        return false;
    QByteArray bytes;
    if (hasOnlyAsciiNames(FXMLDocument)) {
        bytes = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";
        for (QDomNode child = FXMLDocument.firstChild(); !child.isNull(); child = child.nextSibling()) {
            // The declaration was already written by hand above; writing the document's own as
            // well would give the file two.
            if (child.isProcessingInstruction() && child.nodeName() == QLatin1String("xml"))
                continue;
            QString text;
            QTextStream stream(&text);
            child.save(stream, 1);
            // What remains after escaping is ASCII, which is valid under the GB2312 declaration
            // and is read back through the code page branch of LoadXmlFile.
            bytes += asciiXml(text);
        }
    } else {
        // Element names outside ASCII cannot be escaped; keep them readable as UTF-8.
        bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
        for (QDomNode child = FXMLDocument.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.isProcessingInstruction() && child.nodeName() == QLatin1String("xml"))
                continue;
            QString text;
            QTextStream stream(&text);
            child.save(stream, 1);
            // The UTF-8 declaration makes LoadXmlFile leave the decoding to the XML reader.
            bytes += text.toUtf8();
        }
    }
    // The DOM writes a CR in text as a character reference; the MIME breaks of
    // the Base64 fields are stored as plain CR LF like every other menu writer does.
    bytes.replace("&#xd;", "\r");
    // Written next to the target and renamed over it, so a failed save never
    // leaves half a menu behind.
    QSaveFile file(Xmlfile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Returning without commit discards the temporary file, so the existing menu stays untouched.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
