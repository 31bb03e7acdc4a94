/*
 * Prepares menu tests: an entry tree becomes menu nodes and is saved as a menu file, built modules
 * are copied into the menu folder, and a scripted platform answers calls from preset values. A
 * test first writes its menu and modules, then loads them through the program's own classes. The
 * platform logs each call before answering, so failed calls show up too.
 */
#include "MenuFixtures.h"

#include "menus/TMenuNode.h"
#include "records/TMyComm.h"

#include <QFile>

namespace {
MenuTreeItem buildItem(TMenuInfo& menu, const EntryDef& def)
{
    MenuTreeItem item;
    TMenuNode* node = menu.AddNode();
    node->Caption = def.caption;
    node->iType = def.type;
    node->cText = def.text;
    node->cP1 = def.p1;
    node->cP2 = def.p2;
    node->cFunName = def.fun;
    item.node = node;
    item.text = def.caption;
    // Depth first: a child's nodes are all added to the same menu before the next sibling's.
    for (const EntryDef& child : def.children)
        item.children.push_back(buildItem(menu, child));
    return item;
}
} // namespace

bool writeMenu(const QString& name, const EntryDef& root, const QString& remark)
{
    TMenuInfo menu(name);
    menu.Remark = remark;
    MenuTree tree;
    tree.push_back(buildItem(menu, root));
    return menu.ReWriteXml(tree) && menu.SaveXmlFile(TMenuInfo::menuPath(name));
}

QString installModule(const QString& builtPath, const QString& fileName)
{
    const QString target = MyComm->MyMenuPath.get() + fileName;
    // QFile::copy refuses to overwrite, so an earlier copy must go first.
    QFile::remove(target);
    if (!QFile::copy(builtPath, target))
        ADD_FAILURE() << "cannot copy " << builtPath.toStdString();
    return target;
}

QString testModulePath(const QString& target)
{
    return QStringLiteral(VERBANDO_TEST_MODULE_DIR) + u'/' + target + QStringLiteral(".so");
}

int ScriptedPlatform::GetTradesList(const IMenuProfile*, const QString& buyer, MenuTradeList& out)
{
    calls.append(QStringLiteral("trades:") + buyer);
    // A negative tradesResult is an error and empties the list; otherwise the count of trades is
    // the answer, so 5 with two trades gives 2.
    out = tradesResult < 0 ? MenuTradeList{} : trades;
    return tradesResult < 0 ? tradesResult : static_cast<int>(out.size());
}

int ScriptedPlatform::DOQWL(const IMenuProfile*, const QString& buyer, const QString& WLFormat,
                            QString& SendStr)
{
    calls.append(QStringLiteral("logistics:") + buyer + u':' + WLFormat);
    SendStr = logisticsResult > 0 ? logisticsText : QString();
    return logisticsResult;
}

bool ScriptedPlatform::DummySend(const IMenuProfile*, const QString& tid)
{
    calls.append(QStringLiteral("ship:") + tid);
    return dummySendResult;
}

QString header(const QString& title, const QString& state, const QString& body)
{
    return QStringLiteral("当前位置：") + title + QStringLiteral("--") + state +
           QStringLiteral("\r\n------------------------\r\n") + body;
}
