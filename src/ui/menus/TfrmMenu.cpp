/*
 * Lists the reply menus found in a folder and starts work on the selected one, and offers a second
 * small dialog for picking one menu by name. The list dialog hides itself while an editor is open
 * and comes back on the editor's closed signal; a save arrives as a separate signal that updates
 * the matching row without rereading the folder. Editor and tester are held in QPointers and
 * delete themselves on close, so a null pointer means none is open.
 */
#include "TfrmMenu.h"

#include "TfrmAddMenu.h"
#include "TfrmMenuTest.h"
#include "ui/common/AdminWidgets.h"

#include "base/MessageBoxes.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuList.h"
#include "records/TMyComm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Empty when MyComm is not set up; reload() then leaves the list blank instead of creating a
// folder.
QString menuFolder()
{
    return MyComm ? MyComm->MyMenuPath.get() : QString();
}

} // namespace

TfrmMenu::TfrmMenu(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("回复菜单设置"));
    resize(560, 400);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolAction(bar, QStringLiteral("btnNew"), QStringLiteral("新建"), [this] { newMenu(); });
    addToolAction(bar, QStringLiteral("btnDel"), QStringLiteral("删除"), [this] { deleteMenu(); });
    addToolAction(bar, QStringLiteral("btnEdit"), QStringLiteral("修改"), [this] { editMenu(); });
    addToolAction(bar, QStringLiteral("btnTest"), QStringLiteral("测试"), [this] { testMenu(); });
    addToolAction(bar, QStringLiteral("btnClose"), QStringLiteral("退出"), [this] { close(); });
    m_list =
        makeRowList(this, QStringLiteral("lvMenu"), {QStringLiteral("菜单名称"), QStringLiteral("使用备注")});
    m_list->setColumnWidth(0, 180);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { editMenu(); });
    auto* status = new QLabel(QStringLiteral("提示：修改菜单设置后需要重新打开旺旺对话框才会生效！"), this);
    status->setObjectName(QStringLiteral("lblStatus"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_list, 1);
    layout->addWidget(status);
    reload();
}

// The editor is created without a parent, so nothing else would free it if it is still open here.
// Windows already closed have reset their QPointer, and deleting null does nothing.
TfrmMenu::~TfrmMenu()
{
    delete m_editor;
    delete m_tester;
}

TfrmAddMenu* TfrmMenu::editor() const
{
    return m_editor;
}

TfrmMenuTest* TfrmMenu::tester() const
{
    return m_tester;
}

void TfrmMenu::reload()
{
    m_list->clear();
    const QString folder = menuFolder();
    if (folder.isEmpty())
        return;
    if (!QDir(folder).exists()) {
        // A folder that was just created holds no menus, so there is nothing to list.
        QDir().mkpath(folder);
        return;
    }
    TMenuList menus;
    menus.GetMenuList(folder);
    for (int i = 0; i < menus.Count(); ++i) {
        TMenuInfo* menu = menus.Item(i);
        menu->GetMenuInfo();
        auto* row = new QTreeWidgetItem(m_list, {menu->MenuName, menu->Remark});
        // The name is also kept as item data, and every lookup (selection, delete, update after a
        // save) reads it from there rather than from the displayed text.
        row->setData(0, Qt::UserRole, menu->MenuName);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

QString TfrmMenu::selectedName() const
{
    const QTreeWidgetItem* row = m_list->currentItem();
    return row ? row->data(0, Qt::UserRole).toString() : QString();
}

void TfrmMenu::makeEditor(const QString& name)
{
    // A window of its own, not a child: the list hides while it is open.
    m_editor = new TfrmAddMenu(name);
    // Closing destroys the editor and thereby nulls m_editor, which is how newMenu() and
    // editMenu() know that they must build another.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_editor, &TfrmAddMenu::menuSaved, this, &TfrmMenu::menuSaved);
    connect(m_editor, &TfrmAddMenu::closed, this, &TfrmMenu::editorClosed);
}

TfrmAddMenu* TfrmMenu::newMenu()
{
    // Only one editor exists at a time: if one is still open it is brought forward as it is,
    // whichever menu it holds.
    if (!m_editor)
        makeEditor(QString());
    m_editor->show();
    m_editor->raise();
    hide();
    return m_editor;
}

TfrmAddMenu* TfrmMenu::editMenu()
{
    if (m_editor) {
        m_editor->show();
        m_editor->raise();
        hide();
        return m_editor;
    }
    const QString name = selectedName();
    if (name.isEmpty())
        return nullptr;
    makeEditor(name);
    // The load result is known before the window is shown. Deleting the editor nulls the QPointer,
    // so the next attempt starts fresh, and this list has not been hidden yet.
    if (m_editor->loadFailed()) {
        delete m_editor;
        return nullptr;
    }
    m_editor->show();
    hide();
    return m_editor;
}

bool TfrmMenu::deleteMenu()
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return false;
    if (AskMeg(QStringLiteral("是否确定删除选定菜单？")) != mrYes)
        return false;
    const QString path = TMenuInfo::menuPath(row->data(0, Qt::UserRole).toString());
    // A file that is already gone counts as deleted and its row is still removed. Only an empty
    // path or a failed removal keeps the row.
    if (path.isEmpty() || (QFile::exists(path) && !QFile::remove(path))) {
        ShowMeg(kMegWarning, QStringLiteral("操作失败！"));
        return false;
    }
    // Destroying the item also takes it out of the tree widget.
    delete row;
    return true;
}

TfrmMenuTest* TfrmMenu::testMenu()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return nullptr;
    // Each test starts with a new tester, so an earlier conversation is dropped together with its
    // window.
    delete m_tester;
    m_tester = new TfrmMenuTest(name, this);
    if (!m_tester->loaded()) {
        // Removed before the message appears, because the tester's timer has been running since
        // its constructor.
        delete m_tester;
        ShowMeg(kMegWarning, QStringLiteral("加载菜单文件失败！"));
        return nullptr;
    }
    m_tester->setAttribute(Qt::WA_DeleteOnClose);
    m_tester->show();
    return m_tester;
}

void TfrmMenu::menuSaved(const QString& name, const QString& remark)
{
    // Rows are matched by stored name: a known menu only gets its note replaced, while an unknown
    // name falls through to a new, selected row.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->data(0, Qt::UserRole).toString() == name) {
            row->setText(1, remark);
            return;
        }
    }
    auto* row = new QTreeWidgetItem(m_list, {name, remark});
    row->setData(0, Qt::UserRole, name);
    m_list->setCurrentItem(row);
}

void TfrmMenu::editorClosed()
{
    show();
    raise();
}

TfrmSetMenu::TfrmSetMenu(const QString& current, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetMenu"));
    setWindowTitle(QStringLiteral("设置回复菜单绑定"));
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("cbbMenu"));
    QStringList names{QStringLiteral("-")};
    TMenuList::GetMenuListStr(menuFolder(), names);
    m_choice->addItems(names);
    // A name that is not listed gives -1 and falls back to entry 0, the "-". With "-", "A", "B" in
    // the box, " B " is trimmed and selects index 2.
    const int index = m_choice->findText(current.trimmed());
    m_choice->setCurrentIndex(index >= 0 ? index : 0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("回复菜单："), m_choice);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(makeOkCancel(this, {}));
    resize(320, 110);
}

QString TfrmSetMenu::chosen() const
{
    return m_choice->currentText().trimmed();
}

bool TfrmSetMenu::anyMenu()
{
    // Starts without the "-" entry that the constructor adds, so a non-empty list means that a
    // menu was really found.
    QStringList names;
    TMenuList::GetMenuListStr(menuFolder(), names);
    return !names.isEmpty();
}
