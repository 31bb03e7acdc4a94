/*
 * Edits a reply menu as a tree of entries and keeps it in an XML file, with a second dialog for
 * the fields of a single entry. Loading or importing fills m_menu from a file, and fillTree()
 * turns it into tree items that each carry a raw pointer to their node in m_menu. Adding, moving,
 * dropping and deleting work on the tree items, while entry texts are written straight into the
 * nodes. Saving and exporting go through rebuild(), which copies the tree's present shape back
 * into m_menu before the file is written. Changes to the menu call setSaveOver(false), which
 * enables the save button and makes closeEvent() ask before leaving.
 */
#include "TfrmAddMenu.h"

#include "ui/common/AdminWidgets.h"

#include "base/MessageBoxes.h"
#include "menus/MenuListText.h"
#include "menus/MenuTreeItem.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuNode.h"
#include "menus/TMyIntfCls.h"
#include "menus/TMyIntfList.h"
#include "records/TMyComm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role that holds the entry's TMenuNode pointer as a quintptr. The item does not own the
// node, so it must not outlive the menu the node belongs to.
constexpr int kNodeRole = Qt::UserRole + 1;

// The editor's tree: a drag inside it is handed to the editor, which decides
// where (and whether) the item goes; the view itself moves nothing.
class MenuTreeView : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)> onDrop;

protected:
    void dropEvent(QDropEvent* event) override
    {
        QTreeWidgetItem* moved = currentItem();
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        // Only drags that began in this tree count. The current item is taken as the dragged one.
        if (event->source() == this && onDrop && moved && target)
            onDrop(moved, target);
        // A drag that ends as a move makes the item view remove the dragged rows itself. Reporting
        // IgnoreAction prevents that, so the item onDrop has just placed is not deleted
        // afterwards.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
};

// The top item gets the home icon whatever its type is; plug-in entries and unknown types share
// the default icon.
QIcon typeIcon(int type, bool top)
{
    QStyle* style = QApplication::style();
    if (top)
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    switch (type) {
    case TMenuNode::Common:
        return style->standardIcon(QStyle::SP_DirIcon);
    case TMenuNode::Guestbook:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case TMenuNode::Logistics:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    default:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    }
}

QString linesText(const QStringList& lines)
{
    return lines.join(u'\n');
}

QStringList textLines(const QString& text)
{
    // Brings all line ends to a single form: "a\r\nb\rc" becomes "a\nb\nc" and gives three lines.
    // The pair has to be replaced first, otherwise "\r\n" would turn into two breaks and add an
    // empty line.
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    // split() on an empty string returns one empty line, so empty text is answered with an empty
    // list here.
    if (normal.isEmpty())
        return {};
    return normal.split(u'\n');
}

} // namespace

// ---------------------------------------------------------------- entry dialog

void TfrmAddMenuNode::fillDefaults(TMenuNode& node, int type)
{
    // Text, parameters and module name are cleared for each type, so nothing from an earlier use
    // of the node is left. Caption is set only for guestbook and logistics entries; for the others
    // it stays as it was.
    node.iType = type;
    node.cText.clear();
    node.cP1.clear();
    node.cP2.clear();
    node.cFunName.clear();
    switch (type) {
    case TMenuNode::Guestbook:
        node.Caption = QStringLiteral("客户留言");
        node.cText = {QStringLiteral("请输入您的留言，谢谢！")};
        node.cP1 = QStringLiteral("留言已接收，您可以继续输入留言或按0退出留言，我们将尽快与您联系！");
        break;
    case TMenuNode::Logistics:
        node.Caption = QStringLiteral("物流查询");
        // Without MyComm the text simply stays empty.
        if (MyComm)
            node.cText = textLines(MyComm->cAutoWLFormat.get());
        node.cP1 = QStringLiteral("客户订单不存在或未发货，请与人工客户联系！");
        node.cP2 = QStringLiteral("查询失败，请与人工客户联系！");
        break;
    case TMenuNode::Plugin:
        node.cP1 = QStringLiteral("1");
        break;
    default:
        break;
    }
}

TfrmAddMenuNode::TfrmAddMenuNode(TMenuNode& node, bool isNew, const QStringList& childTitles, bool isRoot,
                                 const TMyIntfList* modules, QWidget* parent)
    : QDialog(parent), m_node(node), m_moduleList(modules), m_childTitles(childTitles), m_isRoot(isRoot)
{
    setObjectName(QStringLiteral("frmAddMenuNode"));
    setWindowTitle(QStringLiteral("节点设置"));
    // The tag only records new or existing. The fields below are read from the node as it is, so
    // the caller of a new entry has to run fillDefaults() first, as addEntry() does.
    setProperty("tag", isNew ? 0 : 1);
    const int type = node.iType;
    m_title = new QLineEdit(node.Caption, this);
    m_title->setObjectName(QStringLiteral("edtTitle"));
    m_text = new QPlainTextEdit(linesText(node.cText), this);
    m_text->setObjectName(QStringLiteral("mmoText"));
    m_p1 = new QPlainTextEdit(node.cP1, this);
    m_p1->setObjectName(QStringLiteral("mmoP1"));
    m_p2 = new QPlainTextEdit(node.cP2, this);
    m_p2->setObjectName(QStringLiteral("mmoP2"));
    m_modules = new QListWidget(this);
    m_modules->setObjectName(QStringLiteral("lbModules"));

    // Labels for the entry type; unused groups stay hidden.
    QString textCaption = QStringLiteral("发送内容：");
    QString p1Caption = QStringLiteral("P1：");
    QString p2Caption = QStringLiteral("P2：");
    if (type == TMenuNode::Guestbook) {
        p1Caption = QStringLiteral("保存客户留言成功后发送：");
    } else if (type == TMenuNode::Logistics) {
        textCaption = QStringLiteral("发送格式：");
        p1Caption = QStringLiteral("客户订单不存在时发送内容：");
        p2Caption = QStringLiteral("查询失败时发送内容：");
    } else if (type == TMenuNode::Plugin) {
        textCaption = QStringLiteral("调用说明：");
        p1Caption = QStringLiteral("调用参数1：");
        p2Caption = QStringLiteral("调用参数2：");
    }
    // Adding the field to the box's layout makes the box its parent, so hiding the box later hides
    // the field too.
    auto group = [this](const QString& caption, QWidget* field, const QString& name) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(name);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(4, 4, 4, 4);
        inner->addWidget(field);
        return box;
    };
    auto* title = new QFormLayout;
    title->addRow(QStringLiteral("节点标题："), m_title);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(group(textCaption, m_text, QStringLiteral("gbText")), 2);
    QGroupBox* p1 = group(p1Caption, m_p1, QStringLiteral("gbP1"));
    QGroupBox* p2 = group(p2Caption, m_p2, QStringLiteral("gbP2"));
    // The types are ordered by how many parameters they use: a common entry shows neither box, a
    // guestbook entry only P1, logistics and plug-in entries both. apply() keeps the same split
    // when it stores the texts.
    p1->setVisible(type >= TMenuNode::Guestbook);
    p2->setVisible(type >= TMenuNode::Logistics);
    layout->addWidget(p1, 1);
    layout->addWidget(p2, 1);
    auto* moduleBox = new QGroupBox(QStringLiteral("调用模块："), this);
    moduleBox->setObjectName(QStringLiteral("gbModule"));
    auto* moduleLayout = new QHBoxLayout(moduleBox);
    moduleLayout->addWidget(m_modules, 1);
    auto* setup = new QPushButton(QStringLiteral("接口设置"), moduleBox);
    setup->setObjectName(QStringLiteral("btnSetup"));
    moduleLayout->addWidget(setup, 0, Qt::AlignTop);
    moduleBox->setVisible(type == TMenuNode::Plugin);
    layout->addWidget(moduleBox, 1);
    const int count = modules ? modules->Count() : 0;
    // List rows follow the order of the module list, and the setup button relies on this by using
    // the row as its index. Keep the list unsorted and unfiltered.
    for (int i = 0; i < count; ++i) {
        m_modules->addItem(modules->Item(i)->DllFileName());
        if (modules->Item(i)->DllFileName() == node.cFunName)
            m_modules->setCurrentRow(i);
    }
    // A name that matches no module, such as the empty one fillDefaults() leaves, starts on the
    // first module.
    if (m_modules->currentRow() < 0 && count > 0)
        m_modules->setCurrentRow(0);
    connect(setup, &QPushButton::clicked, this, [this] {
        const int row = m_modules->currentRow();
        if (m_moduleList && row >= 0 && row < m_moduleList->Count())
            m_moduleList->Item(row)->ShowSetup();
    });

    auto* buttons = new QHBoxLayout;
    m_autoFill = new QPushButton(QStringLiteral("自动填充菜单"), this);
    m_autoFill->setObjectName(QStringLiteral("btnAutoFill"));
    // Offered from two children on. A new entry is given an empty title list, so it never sees the
    // button.
    m_autoFill->setVisible(m_childTitles.size() > 1);
    // This replaces the text in the box only; the entry itself changes when apply() runs.
    connect(m_autoFill, &QPushButton::clicked, this,
            [this] { m_text->setPlainText(linesText(makeMenuListText(m_childTitles, m_isRoot))); });
    buttons->addWidget(m_autoFill);
    buttons->addStretch();
    buttons->addWidget(makeOkCancel(this, [this] { return apply(); }));
    layout->addLayout(buttons);
    resize(460, type == TMenuNode::Common ? 320 : 480);
}

bool TfrmAddMenuNode::apply()
{
    const QString title = m_title->text().trimmed();
    // Checked before the first write to m_node, so a refused dialog leaves the entry exactly as it
    // was.
    if (title.isEmpty()) {
        ShowMeg(kMegWarning, QStringLiteral("请输入发送标题！"));
        m_title->setFocus();
        return false;
    }
    m_node.Caption = title;
    m_node.cText = textLines(m_text->toPlainText());
    const int type = m_node.iType;
    // Parameters the type does not use are stored empty. For a guestbook entry cP1 is taken from
    // its box and cP2 becomes empty, whatever the hidden box holds.
    m_node.cP1 = type >= TMenuNode::Guestbook && type <= TMenuNode::Plugin ? m_p1->toPlainText() : QString();
    m_node.cP2 = type >= TMenuNode::Logistics && type <= TMenuNode::Plugin ? m_p2->toPlainText() : QString();
    if (type == TMenuNode::Plugin) {
        const QListWidgetItem* module = m_modules->currentItem();
        m_node.cFunName = module ? module->text() : QString();
    }
    return true;
}

// ---------------------------------------------------------------- editor

TfrmAddMenu::TfrmAddMenu(const QString& menuName, QWidget* parent)
    : QDialog(parent ? parent : static_cast<QWidget*>(nullptr)), m_menu(std::make_unique<TMenuInfo>()),
      m_new(menuName.isEmpty())
{
    setObjectName(QStringLiteral("frmAddMenu"));
    setWindowTitle(QStringLiteral("菜单设置"));
    setProperty("tag", m_new ? 0 : 1);
    resize(560, 520);

    m_name = new QLineEdit(m_new ? QStringLiteral("新建菜单") : menuName, this);
    m_name->setObjectName(QStringLiteral("edtMenuName"));
    m_name->setReadOnly(!m_new);
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("edtRemark"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("菜单名称："), m_name);
    form->addRow(QStringLiteral("使用备注："), m_remark);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_add = new QToolButton(bar);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_add->setText(QStringLiteral("增加"));
    m_add->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(m_add);
    const QStringList captions{QStringLiteral("增加普通节点"), QStringLiteral("增加客户留言节点"),
                               QStringLiteral("增加物流查询节点"), QStringLiteral("增加接口应用节点")};
    // The loop number is both the entry type and, less one, the caption's index, so captions must
    // stay in type order. It is captured by value because each action outlives the loop.
    for (int type = 1; type <= 4; ++type) {
        QAction* action = addMenu->addAction(captions[type - 1]);
        action->setObjectName(QStringLiteral("miAdd%1").arg(type));
        connect(action, &QAction::triggered, this, [this, type] { addEntry(type); });
    }
    m_add->setMenu(addMenu);
    bar->addWidget(m_add);
    addToolAction(bar, QStringLiteral("btnDel"), QStringLiteral("删除"), [this] { deleteSelected(); });
    addToolAction(bar, QStringLiteral("btnEdit"), QStringLiteral("修改"),
                  [this] { editEntry(m_tree->currentItem()); });
    addToolAction(bar, QStringLiteral("btnDown"), QStringLiteral("下移"), [this] { moveSelected(1); });
    addToolAction(bar, QStringLiteral("btnUp"), QStringLiteral("上移"), [this] { moveSelected(-1); });
    addToolAction(
        bar, QStringLiteral("btnRefresh"), QStringLiteral("刷新"), [this] { refreshMenus(); },
        QStringLiteral("刷新所有菜单"));
    addToolAction(bar, QStringLiteral("btnImport"), QStringLiteral("导入"), [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("导入"),
                                                          MyComm ? MyComm->MyMenuPath.get() : QString(),
                                                          QStringLiteral("*.xml"));
        if (!file.isEmpty())
            importFile(file);
    });
    addToolAction(bar, QStringLiteral("btnExport"), QStringLiteral("导出"), [this] {
        // The file dialog's own overwrite question is turned off because exportName() may still
        // change the name. exportFile() asks about the file that will really be written.
        const QString file =
            QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QString(), QStringLiteral("*.xml"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            exportFile(file);
    });

    auto* view = new MenuTreeView(this);
    view->onDrop = [this](QTreeWidgetItem* moved, QTreeWidgetItem* target) { return dropOn(moved, target); };
    m_tree = view;
    m_tree->setObjectName(QStringLiteral("tvMenu"));
    m_tree->setHeaderHidden(true);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { editEntry(item); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    // load() needs the tree and the add button to exist, since selecting the first item runs
    // updateButtons(). The closing setSaveOver(true) makes a freshly opened editor count as saved,
    // with the save button off until the first change.
    if (!m_new)
        load();
    m_menu->MenuName = m_name->text();
    connect(m_name, &QLineEdit::textEdited, this, [this] { setSaveOver(false); });
    connect(m_remark, &QLineEdit::textEdited, this, [this] { setSaveOver(false); });
    setSaveOver(true);
    updateButtons();
}

// Defined here, where TMenuInfo is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
TfrmAddMenu::~TfrmAddMenu() = default;

const TMyIntfList* TfrmAddMenu::modules() const
{
    return MyComm ? MyComm->MyIntfList : nullptr;
}

void TfrmAddMenu::load()
{
    const QString path = TMenuInfo::menuPath(m_name->text());
    // On failure the editor still opens, with an empty tree; loadFailed() lets the caller find
    // out.
    if (path.isEmpty() || !m_menu->LoadXmlFile(path)) {
        m_loadFailed = true;
        ShowMeg(kMegError, QStringLiteral("打开菜单文件错误！"));
        return;
    }
    m_menu->GetMenuInfo();
    m_remark->setText(m_menu->Remark);
    fillTree();
}

void TfrmAddMenu::fillTree()
{
    m_tree->clear();
    MenuTree tree;
    m_menu->FillAllTreeNodes(tree, false);
    // A std::function because the lambda calls itself for the children. Only the outermost calls
    // pass a null parent and top = true; a source without a node falls back to its own text and
    // the common icon.
    std::function<void(QTreeWidgetItem*, const MenuTreeItem&, bool)> add =
        [&](QTreeWidgetItem* parent, const MenuTreeItem& source, bool top) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(source.node)));
            item->setText(0, source.node ? source.node->Caption : source.text);
            item->setIcon(0, typeIcon(source.node ? source.node->iType : 1, top));
            for (const MenuTreeItem& child : source.children)
                add(item, child, false);
        };
    for (const MenuTreeItem& top : tree)
        add(nullptr, top, true);
    m_tree->expandAll();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

TMenuNode* TfrmAddMenu::nodeOf(const QTreeWidgetItem* item)
{
    // A null item gives a null node, so callers can pass currentItem() without checking it first.
    return item ? reinterpret_cast<TMenuNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

void TfrmAddMenu::setSaveOver(bool over)
{
    m_saveOver = over;
    m_save->setEnabled(!over);
}

void TfrmAddMenu::updateButtons()
{
    const TMenuNode* node = nodeOf(m_tree->currentItem());
    // The same condition as in addEntry(): an empty tree takes a top item, otherwise the selected
    // entry must be of a type below 2, as types 2 to 4 take no children.
    m_add->setEnabled(m_tree->topLevelItemCount() == 0 || (node && node->iType < 2));
}

QStringList TfrmAddMenu::childTitles(const QTreeWidgetItem* item) const
{
    QStringList titles;
    for (int i = 0; item && i < item->childCount(); ++i)
        titles << item->child(i)->text(0);
    return titles;
}

QTreeWidgetItem* TfrmAddMenu::addEntry(int type, const std::function<bool(TfrmAddMenuNode&)>& accept)
{
    if (type < 1 || type > 4)
        return nullptr;
    QTreeWidgetItem* parent = m_tree->currentItem();
    const bool empty = m_tree->topLevelItemCount() == 0;
    // Repeats the check behind the add button, because this method can also be called directly.
    if (!empty && (!parent || !nodeOf(parent) || nodeOf(parent)->iType >= 2))
        return nullptr;
    if (type == TMenuNode::Plugin && (!modules() || modules()->Count() == 0)) {
        ShowMeg(kMegWarning, QStringLiteral("不存在可用的接口模块，无法添加应用节点！"));
        return nullptr;
    }
    // The dialog works on a local node, and AddNode() is called only after it is accepted.
    // Cancelling therefore leaves no stray entry in m_menu.
    TMenuNode probe;
    TfrmAddMenuNode::fillDefaults(probe, type);
    TfrmAddMenuNode dialog(probe, true, {}, empty, modules(), this);
    // With `accept` given, no window opens, but apply() still runs, so the title check and the
    // copying are the same as in the real dialog.
    const bool ok = accept ? (accept(dialog) && dialog.apply()) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return nullptr;
    TMenuNode* node = m_menu->AddNode();
    node->Caption = probe.Caption;
    node->iType = probe.iType;
    node->cText = probe.cText;
    node->cP1 = probe.cP1;
    node->cP2 = probe.cP2;
    node->cFunName = probe.cFunName;
    auto* item = empty ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parent);
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    item->setText(0, node->Caption);
    item->setIcon(0, typeIcon(type, empty));
    if (parent)
        parent->setExpanded(true);
    m_tree->setCurrentItem(item);
    setSaveOver(false);
    updateButtons();
    return item;
}

bool TfrmAddMenu::editEntry(QTreeWidgetItem* item, const std::function<bool(TfrmAddMenuNode&)>& accept)
{
    TMenuNode* node = nodeOf(item);
    if (!node)
        return false;
    // Unlike addEntry(), this hands over the live node. That works because only a successful
    // apply() writes to it, so cancelling changes nothing.
    TfrmAddMenuNode dialog(*node, false, childTitles(item), item->parent() == nullptr, modules(), this);
    const bool ok = accept ? (accept(dialog) && dialog.apply()) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    item->setText(0, node->Caption);
    setSaveOver(false);
    return true;
}

// Deleting an item deletes its children with it. rebuild() copies only what is in the tree, so the
// whole branch is absent from the next file written.
void TfrmAddMenu::deleteSelected()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || AskMeg(QStringLiteral("是否确定删除？")) != mrYes)
        return;
    delete item; // the entries stay with the menu's list until it is rebuilt
    setSaveOver(false);
    updateButtons();
}

void TfrmAddMenu::moveSelected(int delta)
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    QTreeWidgetItem* parent = item->parent();
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    const int index = parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
    // Moves stay among siblings: with three of them, index 2 moved by +1 gives 3, which is out of
    // range and only beeps.
    const int target = index + delta;
    if (target < 0 || target >= count) {
        QApplication::beep();
        return;
    }
    // Taking an item out of the tree loses its expanded state, so it is remembered and set again
    // after the insert.
    const bool expanded = item->isExpanded();
    if (parent) {
        parent->takeChild(index);
        parent->insertChild(target, item);
    } else {
        m_tree->takeTopLevelItem(index);
        m_tree->insertTopLevelItem(target, item);
    }
    item->setExpanded(expanded);
    m_tree->setCurrentItem(item);
    setSaveOver(false);
}

bool TfrmAddMenu::dropOn(QTreeWidgetItem* moved, QTreeWidgetItem* target)
{
    // Top items cannot be dragged, so the root keeps its place and `from` below is never null.
    if (!moved || !target || moved == target || !moved->parent())
        return false;
    for (QTreeWidgetItem* up = target; up; up = up->parent())
        if (up == moved)
            return false; // never into its own subtree
    QTreeWidgetItem* from = moved->parent();
    if (target->parent() == from) {
        from->removeChild(moved);
        // The target's index is looked up after the removal, because it may have shifted. With A,
        // B, C and A dropped on C, removal leaves B, C; C is now at 1, giving B, A, C.
        from->insertChild(from->indexOfChild(target), moved);
    } else {
        const TMenuNode* node = nodeOf(target);
        // Checked before anything is removed, so a refused drop leaves the tree untouched.
        // Dropping an entry on its own parent also comes this way and makes it the last child.
        if (!node || node->iType > 1)
            return false;
        from->removeChild(moved);
        target->addChild(moved);
        target->setExpanded(true);
    }
    m_tree->setCurrentItem(moved);
    setSaveOver(false);
    return true;
}

void TfrmAddMenu::refreshMenus()
{
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        TMenuNode* node = nodeOf(item);
        // Regenerates the text of every common entry that has at least one child, replacing what
        // was typed there. Common entries without children keep their text, as do the other types.
        if (node && node->iType == TMenuNode::Common && item->childCount() > 0)
            node->cText = makeMenuListText(childTitles(item), item->parent() == nullptr);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        walk(m_tree->topLevelItem(i));
    setSaveOver(false);
    ShowMeg(kMegInfo, QStringLiteral("刷新所有菜单完成！"));
}

bool TfrmAddMenu::importFile(const QString& fileName)
{
    auto imported = std::make_unique<TMenuInfo>();
    // The file is read into a separate object, so a failed import leaves the current menu and tree
    // as they were.
    if (!imported->LoadXmlFile(fileName)) {
        ShowMeg(kMegWarning, QStringLiteral("导入菜单文件失败！"));
        return false;
    }
    // The tree must be emptied before m_menu is replaced: its items point into the old menu, and
    // clearing can still run updateButtons(), which follows those pointers.
    m_tree->clear();
    m_menu = std::move(imported);
    // The imported entries go under this editor's own name and remark, so a later save still
    // writes to this menu's file.
    m_menu->MenuName = m_name->text().trimmed();
    m_menu->Remark = m_remark->text().trimmed();
    fillTree();
    setSaveOver(false);
    updateButtons();
    return true;
}

QString TfrmAddMenu::exportName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    if (suffix.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return fileName;
    // A trailing dot also counts as no suffix, so "menu." and "menu" both become "menu.xml".
    if (suffix.isEmpty())
        return fileName.endsWith(u'.') ? fileName + QStringLiteral("xml") : fileName + QStringLiteral(".xml");
    // Cuts only the last suffix and keeps its dot: "menu.txt" has 8 characters, less 3 leaves
    // "menu.", and the result is "menu.xml". "a.b.txt" becomes "a.b.xml".
    return fileName.left(fileName.size() - suffix.size()) + QStringLiteral("xml");
}

bool TfrmAddMenu::rebuild()
{
    MenuTree tree;
    // Copies an item and its subtree in their present order. One item without a node makes the
    // whole copy fail, and since it fills a local tree, m_menu is still unchanged then.
    std::function<bool(const QTreeWidgetItem*, MenuTreeItem&)> copy = [&](const QTreeWidgetItem* from,
                                                                          MenuTreeItem& to) {
        to.node = nodeOf(from);
        to.text = from->text(0);
        if (!to.node)
            return false;
        for (int i = 0; i < from->childCount(); ++i) {
            to.children.emplace_back();
            if (!copy(from->child(i), to.children.back()))
                return false;
        }
        return true;
    };
    if (m_tree->topLevelItemCount() == 0)
        return false;
    tree.emplace_back();
    // The first top-level item is the root that gets written. addEntry() creates a top item only
    // in an empty tree.
    if (!copy(m_tree->topLevelItem(0), tree.back()))
        return false;
    m_menu->Remark = m_remark->text().trimmed();
    return m_menu->ReWriteXml(tree);
}

bool TfrmAddMenu::exportFile(const QString& fileName)
{
    const QString target = exportName(fileName);
    // The question concerns the corrected name: choosing "menu.txt" asks about "menu.xml".
    if (QFileInfo::exists(target) && AskMeg(QStringLiteral("文件已存在是否确定覆盖？")) != mrYes)
        return false;
    // SaveXmlFile() is reached only if the rebuild succeeded. Exporting does not touch the saved
    // state, so unsaved changes still count as unsaved.
    const bool ok = rebuild() && m_menu->SaveXmlFile(target);
    ShowMeg(ok ? kMegInfo : kMegWarning,
            ok ? QStringLiteral("导出菜单设置成功！") : QStringLiteral("导出菜单设置失败！"));
    return ok;
}

bool TfrmAddMenu::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        ShowMeg(kMegWarning, QStringLiteral("请输入菜单名称！"));
        m_name->setFocus();
        return false;
    }
    if (m_tree->topLevelItemCount() == 0) {
        ShowMeg(kMegWarning, QStringLiteral("请添加菜单项设置！"));
        return false;
    }
    const QString path = TMenuInfo::menuPath(name);
    // An empty path means the name cannot be used as a file name in the menu folder.
    if (path.isEmpty()) {
        ShowMeg(kMegWarning, QStringLiteral("菜单名称不能包含路径或特殊字符，请重新输入！"));
        m_name->setFocus();
        return false;
    }
    // Only a menu that was not yet saved may not meet an existing file. After the first save m_new
    // is false, so later saves replace the menu's own file without this refusal.
    if (m_new && QFileInfo::exists(path)) {
        ShowMeg(kMegWarning, QStringLiteral("菜单名称不能重复请重新输入！"));
        m_name->setFocus();
        return false;
    }
    m_menu->MenuName = name;
    if (!rebuild() || !m_menu->SaveXmlFile(path)) {
        // The file is written beside the old one and renamed over it only when
        // complete, so whatever was there is still there.
        ShowMeg(kMegError,
                QStringLiteral("保存失败！\n菜单文件没有改动：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Sent while m_new is still true, so a directly connected slot can use isNew() to tell a first
    // save from a later one.
    Q_EMIT menuSaved(name, m_menu->Remark);
    m_new = false;
    setProperty("tag", 1);
    m_name->setText(name);
    // The name is fixed from now on, so that further saves go to the same file.
    m_name->setReadOnly(true);
    ShowMeg(kMegInfo, QStringLiteral("保存成功！"));
    setSaveOver(true);
    return true;
}

void TfrmAddMenu::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open. closed() is sent only once the close is accepted,
    // with no question when everything is saved.
    if (!m_saveOver && AskMeg(QStringLiteral("更新设置未保存是否确定退出？")) != mrYes) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT closed();
}
