// The reply-menu windows against real menu files: what the editor saves
// reads back as the same tree, a failed save leaves the old file alone, and
// the tester answers exactly as the command line's menu turn does.
#include "UiTestSupport.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/RunServices.h"
#include "base/MessageBoxes.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuNode.h"
#include "records/TMyComm.h"
#include "ui/menus/TfrmAddMenu.h"
#include "ui/menus/TfrmMenu.h"
#include "ui/menus/TfrmMenuTest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A tree as text: one line per entry, indented by depth, with its type,
// title, text and parameters.
QStringList describe(const QTreeWidgetItem* item, int depth = 0)
{
    const TMenuNode* node = TfrmAddMenu::nodeOf(item);
    QStringList lines{QString(depth * 2, u' ') +
                      QStringLiteral("%1|%2|%3|%4|%5|%6")
                          .arg(node->iType)
                          .arg(node->Caption, node->cText.join(u'/'), node->cP1, node->cP2, node->cFunName)};
    for (int i = 0; i < item->childCount(); ++i)
        lines += describe(item->child(i), depth + 1);
    return lines;
}

QStringList describe(const QTreeWidget* tree)
{
    return tree->topLevelItemCount() ? describe(tree->topLevelItem(0)) : QStringList();
}

// Stands in for the entry dialog: sets the title (and text) and presses OK.
auto entry(const QString& title, const QString& text = {})
{
    return [title, text](TfrmAddMenuNode& dialog) {
        dialog.titleEdit()->setText(title);
        if (!text.isEmpty())
            dialog.textEdit()->setPlainText(text);
        return true;
    };
}

class MenuEditorTest : public StoreHomeTest
{
protected:
    QString menuFolder() const { return home() + QStringLiteral("Menu/"); }

    // A new menu "售后" built in the editor: a root, two sub-menus, a
    // guestbook and a logistics entry, the first sub-menu with two leaves.
    TfrmAddMenu& buildMenu(TfrmMenu& list)
    {
        TfrmAddMenu& editor = *list.newMenu();
        editor.nameEdit()->setText(QStringLiteral("售后"));
        editor.remarkEdit()->setText(QStringLiteral(" 夜间使用 "));
        QTreeWidgetItem* root =
            editor.addEntry(TMenuNode::Common, entry(QStringLiteral("欢迎"), "您好\n请选择"));
        QTreeWidgetItem* sizes = editor.addEntry(TMenuNode::Common, entry(QStringLiteral("尺码")));
        editor.addEntry(TMenuNode::Common, entry(QStringLiteral("上衣"), QStringLiteral("S M L")));
        editor.tree()->setCurrentItem(sizes);
        editor.addEntry(TMenuNode::Common, entry(QStringLiteral("裤子"), QStringLiteral("28 30 32")));
        editor.tree()->setCurrentItem(root);
        editor.addEntry(TMenuNode::Guestbook, [](TfrmAddMenuNode&) { return true; }); // the defaults
        editor.tree()->setCurrentItem(root);
        editor.addEntry(TMenuNode::Logistics, [](TfrmAddMenuNode&) { return true; });
        return editor;
    }
};

TEST_F(MenuEditorTest, EditSaveAndReloadGiveTheSameTree)
{
    TfrmMenu list;
    EXPECT_EQ(list.list()->topLevelItemCount(), 0);
    TfrmAddMenu& editor = buildMenu(list);
    EXPECT_FALSE(editor.bSaveOver());
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    // "上移": the logistics entry goes before the guestbook entry; the first entry cannot move up.
    editor.moveSelected(-1);
    QTreeWidgetItem* root = editor.tree()->topLevelItem(0);
    editor.tree()->setCurrentItem(root->child(0));
    editor.moveSelected(-1); // a beep, nothing else
    editor.refreshMenus();   // the root's and the sub-menu's texts become their lists

    const QStringList built = describe(editor.tree());
    ASSERT_EQ(built.size(), 6);
    EXPECT_TRUE(built[4].startsWith(QStringLiteral("  3|物流查询|"))) << built[4].toStdString();
    EXPECT_TRUE(built[5].startsWith(
        QStringLiteral("  2|客户留言|请输入您的留言，谢谢！|留言已接收，您可以继续输入留言或按0退出留言")));
    ASSERT_TRUE(editor.save());
    EXPECT_TRUE(editor.bSaveOver());
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_TRUE(editor.nameEdit()->isReadOnly());
    EXPECT_EQ(messages().texts(), (QStringList{"刷新所有菜单完成！", "保存成功！"}));

    // The list window got the new row with the trimmed note.
    ASSERT_EQ(list.list()->topLevelItemCount(), 1);
    EXPECT_EQ(list.list()->topLevelItem(0)->text(0), QStringLiteral("售后"));
    EXPECT_EQ(list.list()->topLevelItem(0)->text(1), QStringLiteral("夜间使用"));

    // A fresh editor on the file shows the same tree and note, and starts saved.
    TfrmAddMenu reopened(QStringLiteral("售后"));
    EXPECT_FALSE(reopened.loadFailed());
    EXPECT_EQ(describe(reopened.tree()), built);
    EXPECT_EQ(reopened.remarkEdit()->text(), QStringLiteral("夜间使用"));
    EXPECT_TRUE(reopened.bSaveOver());
    EXPECT_TRUE(reopened.nameEdit()->isReadOnly());
    // The file's tags follow the structure.
    TMenuInfo menu;
    ASSERT_TRUE(menu.InitMenu(QStringLiteral("售后")) >= 0);
    QStringList tags;
    for (int i = 0; i < menu.MenuNodeList().Count(); ++i)
        tags << menu.MenuNodeList().Item(i)->cTag;
    EXPECT_EQ(tags, (QStringList{"1", "1-1", "1-1-1", "1-1-2", "1-2", "1-3"}));

    // A list window opened now reads the folder.
    TfrmMenu again;
    ASSERT_EQ(again.list()->topLevelItemCount(), 1);
    EXPECT_EQ(again.list()->topLevelItem(0)->text(1), QStringLiteral("夜间使用"));
}

TEST_F(MenuEditorTest, EntriesGoOnlyUnderCommonEntriesAndDropsFollowTheSameRule)
{
    TfrmMenu list;
    TfrmAddMenu& editor = buildMenu(list);
    QTreeWidgetItem* root = editor.tree()->topLevelItem(0);
    QTreeWidgetItem* sizes = root->child(0);
    QTreeWidgetItem* guestbook = root->child(1);
    QTreeWidgetItem* logistics = root->child(2);

    editor.tree()->setCurrentItem(guestbook);
    EXPECT_FALSE(editor.addButton()->isEnabled());
    EXPECT_EQ(editor.addEntry(TMenuNode::Common, entry("x")), nullptr);
    editor.tree()->setCurrentItem(sizes);
    EXPECT_TRUE(editor.addButton()->isEnabled());

    // Without a loaded module there is no plug-in entry.
    EXPECT_EQ(editor.addEntry(TMenuNode::Plugin, entry("充值")), nullptr);
    EXPECT_EQ(messages().texts().last(), QStringLiteral("不存在可用的接口模块，无法添加应用节点！"));
    // An entry needs a title: the dialog stays open with its message.
    EXPECT_EQ(editor.addEntry(TMenuNode::Common, entry("   ")), nullptr);
    EXPECT_EQ(messages().texts().last(), QStringLiteral("请输入发送标题！"));

    QTreeWidgetItem* leaf = sizes->child(1);
    // Onto a guestbook entry of another branch: nothing.
    EXPECT_FALSE(editor.dropOn(leaf, guestbook));
    EXPECT_EQ(leaf->parent(), sizes);
    // Onto a sibling: before it.
    EXPECT_TRUE(editor.dropOn(leaf, sizes->child(0)));
    EXPECT_EQ(sizes->child(0), leaf);
    // Never into its own subtree; onto a sibling of another kind: before it.
    EXPECT_FALSE(editor.dropOn(sizes, leaf));
    EXPECT_TRUE(editor.dropOn(logistics, sizes));
    EXPECT_EQ(root->child(0), logistics);
    // Onto a common entry of another parent: its last child.
    QTreeWidgetItem* shirts = sizes->child(1);
    EXPECT_TRUE(editor.dropOn(guestbook, shirts));
    EXPECT_EQ(guestbook->parent(), shirts);
    EXPECT_EQ(root->childCount(), 2);

    // "自动填充菜单" is offered only for more than one child.
    TMenuNode scratch;
    scratch.iType = TMenuNode::Common;
    TfrmAddMenuNode one(scratch, false, {QStringLiteral("a")}, false, nullptr);
    EXPECT_TRUE(one.autoFillButton()->isHidden());
    TfrmAddMenuNode two(scratch, false, {QStringLiteral("a"), QStringLiteral("b")}, false, nullptr);
    EXPECT_FALSE(two.autoFillButton()->isHidden());

    // Delete asks first; No keeps the item.
    editor.tree()->setCurrentItem(guestbook);
    editor.deleteSelected();
    EXPECT_EQ(shirts->childCount(), 1);
    messages().queueAnswer(mrYes);
    editor.deleteSelected();
    EXPECT_EQ(shirts->childCount(), 0);
    // What was dragged is what gets saved.
    editor.nameEdit()->setText(QStringLiteral("拖放"));
    ASSERT_TRUE(editor.save());
    TfrmAddMenu reopened(QStringLiteral("拖放"));
    EXPECT_EQ(describe(reopened.tree()), describe(editor.tree()));
}

TEST_F(MenuEditorTest, NamesAreCheckedBeforeAnythingIsWritten)
{
    TfrmMenu list;
    TfrmAddMenu& editor = *list.newMenu();
    editor.nameEdit()->setText(QStringLiteral("  "));
    EXPECT_FALSE(editor.save());
    editor.nameEdit()->setText(QStringLiteral("空菜单"));
    EXPECT_FALSE(editor.save());
    editor.addEntry(TMenuNode::Common, entry(QStringLiteral("欢迎")));
    editor.nameEdit()->setText(QStringLiteral("../outside"));
    EXPECT_FALSE(editor.save());
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("outside.xml")));
    editor.nameEdit()->setText(QStringLiteral("空菜单"));
    ASSERT_TRUE(editor.save());
    editor.remarkEdit()->setText(QStringLiteral("改过"));
    EXPECT_TRUE(editor.save()); // the same menu again: allowed

    // A second new menu under the same name is refused; the file keeps its note.
    TfrmAddMenu second{QString()};
    second.nameEdit()->setText(QStringLiteral("空菜单"));
    second.addEntry(TMenuNode::Common, entry(QStringLiteral("别的")));
    EXPECT_FALSE(second.save());
    const QStringList texts = messages().texts();
    EXPECT_EQ(texts, (QStringList{"请输入菜单名称！", "请添加菜单项设置！",
                                  "菜单名称不能包含路径或特殊字符，请重新输入！", "保存成功！", "保存成功！",
                                  "菜单名称不能重复请重新输入！"}));
    TMenuInfo stored;
    ASSERT_TRUE(stored.LoadMenu(QStringLiteral("空菜单")));
    stored.GetMenuInfo();
    EXPECT_EQ(stored.Remark, QStringLiteral("改过"));

    // Export names: ".xml" kept, another extension replaced, none appended.
    const std::pair<QString, QString> names[] = {{"/x/a.xml", "/x/a.xml"}, {"/x/a.XML", "/x/a.XML"},
                                                 {"/x/a.txt", "/x/a.xml"}, {"/x/a", "/x/a.xml"},
                                                 {"/x/a.", "/x/a.xml"},    {"/x/a.b.c", "/x/a.b.xml"}};
    for (const auto& [given, expected] : names)
        EXPECT_EQ(TfrmAddMenu::exportName(given), expected) << given.toStdString();
    const QString exported = home() + QStringLiteral("export/copy");
    QDir().mkpath(home() + QStringLiteral("export"));
    EXPECT_TRUE(editor.exportFile(exported));
    EXPECT_TRUE(QFile::exists(exported + QStringLiteral(".xml")));
    EXPECT_EQ(messages().texts().last(), QStringLiteral("导出菜单设置成功！"));
    EXPECT_FALSE(editor.exportFile(exported)); // exists: No to overwriting
    EXPECT_EQ(messages().texts().last(), QStringLiteral("文件已存在是否确定覆盖？"));

    // Closing with unsaved changes asks; No keeps the editor open.
    editor.remarkEdit()->setText(QStringLiteral("未保存"));
    Q_EMIT editor.remarkEdit()->textEdited(QStringLiteral("未保存"));
    editor.show();
    EXPECT_FALSE(editor.close());
    EXPECT_EQ(messages().texts().last(), QStringLiteral("更新设置未保存是否确定退出？"));
}

// Makes a folder that refuses new files: a read-only mode for an ordinary
// user; for root, whom modes do not stop, a tiny file system mounted read-only.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString& path) : m_path(path)
    {
#ifdef Q_OS_WIN
        // A read-only attribute does not stop new files in a Windows folder,
        // and there is nothing to mount: such a folder cannot be made here.
        return;
#else
        if (::geteuid() != 0) {
            m_ok = ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
            m_chmod = m_ok;
            return;
        }
        // Root: keep what the folder holds, mount a small file system over it
        // holding the same files, and make that read-only.
        m_stash = path + QStringLiteral(".stash/");
        QDir().mkpath(m_stash);
        for (const QString& file : QDir(path).entryList(QDir::Files))
            QFile::copy(path + file, m_stash + file);
        m_ok =
            QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=1m", "tmpfs", path}) == 0;
        if (!m_ok)
            return;
        m_mounted = true;
        for (const QString& file : QDir(m_stash).entryList(QDir::Files))
            QFile::copy(m_stash + file, path + file);
        m_ok = QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", path}) == 0;
#endif
    }
    ~UnwritableFolder()
    {
#ifndef Q_OS_WIN
        if (m_chmod)
            ::chmod(QFile::encodeName(m_path).constData(), 0755);
#endif
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    bool ok() const
    {
        return m_ok;
    }

private:
    QString m_path;
    QString m_stash;
    bool m_ok = false;
    bool m_chmod = false;
    bool m_mounted = false;
};

TEST_F(MenuEditorTest, AFailedSaveLeavesTheOldFileIntactAndSaysSo)
{
    {
        TfrmMenu list;
        buildMenu(list).save();
    }
    const QString path = menuFolder() + QStringLiteral("售后.xml");
    const QByteArray before = readFileBytes(path);
    ASSERT_FALSE(before.isEmpty());

    TfrmAddMenu editor(QStringLiteral("售后"));
    editor.tree()->setCurrentItem(editor.tree()->topLevelItem(0));
    editor.addEntry(TMenuNode::Common, entry(QStringLiteral("新增"), QStringLiteral("新的内容")));
    messages().clear();
    {
        UnwritableFolder readOnly(menuFolder());
        if (!readOnly.ok())
            GTEST_SKIP() << "no way to make a read-only folder here";
        EXPECT_FALSE(editor.save());
    }
    EXPECT_EQ(readFileBytes(path), before);
    ASSERT_EQ(messages().texts().size(), 1);
    EXPECT_TRUE(messages().texts()[0].startsWith(QStringLiteral("保存失败！\n菜单文件没有改动：")));
    EXPECT_FALSE(editor.bSaveOver()); // the change is still there to save
    EXPECT_TRUE(QDir(menuFolder()).entryList(QDir::Files | QDir::Hidden).filter(".xml.").isEmpty());
    // Writable again: the same editor saves.
    EXPECT_TRUE(editor.save());
    EXPECT_NE(readFileBytes(path), before);
}

TEST_F(MenuEditorTest, DeletingAndTestingFromTheList)
{
    {
        TfrmMenu list;
        buildMenu(list).save();
    }
    TfrmMenu list;
    ASSERT_EQ(list.list()->topLevelItemCount(), 1);
    list.list()->setCurrentItem(list.list()->topLevelItem(0));
    // A file that no longer loads cannot be tested.
    const QString path = menuFolder() + QStringLiteral("售后.xml");
    const QByteArray good = readFileBytes(path);
    writeFile(QStringLiteral("Menu/售后.xml"), "<not xml");
    EXPECT_EQ(list.testMenu(), nullptr);
    EXPECT_EQ(messages().texts().last(), QStringLiteral("加载菜单文件失败！"));
    writeFile(QStringLiteral("Menu/售后.xml"), good);

    EXPECT_FALSE(list.deleteMenu()); // No
    EXPECT_TRUE(QFile::exists(path));
    messages().queueAnswer(mrYes);
    EXPECT_TRUE(list.deleteMenu());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(list.list()->topLevelItemCount(), 0);
}

// The tester runs the same turns as `verbando-cli menu turn` on the demo menu.
class MenuTesterTest : public StoreHomeTest
{
protected:
    void SetUp() override
    {
        StoreHomeTest::SetUp();
        const QString demo = QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/Menu/");
        for (const QString& file : QDir(demo).entryList({"*.xml"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(demo + file, home() + "Menu/" + file));
        for (const QString& account : {QStringLiteral("shop:a1"), QStringLiteral("shop:b2")}) {
            auto profile = std::make_shared<tAccProfile>();
            tUserInfo info;
            info.cAccount = account;
            profile->UserInfo = info;
            run().profiles().Add(profile);
        }
    }

    QString cliTurn(const QString& buyerText, const QString& last)
    {
        QStringList args{"--home",  home(),      "menu",       "turn",     "demo",   "--buyer",
                         buyerText, "--account", "tb_buyer01", "--seller", "shop:a1"};
        if (!last.isEmpty())
            args << "--last" << last;
        QProcess process;
        process.start(QStringLiteral(VERBANDO_CLI), args);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object().value("answer").toString();
    }
};

TEST_F(MenuTesterTest, TurnsEqualTheCommandLine)
{
    TfrmMenuTest tester(QStringLiteral("demo"));
    tester.timer()->stop(); // the test drives the ticks
    ASSERT_TRUE(tester.loaded());
    EXPECT_EQ(tester.windowTitle(), QStringLiteral("菜单测试－demo"));
    EXPECT_EQ(tester.buyerEdit()->text(), QStringLiteral("Corvane软件"));
    ASSERT_NE(tester.Profile(), nullptr);
    EXPECT_EQ(tester.Profile()->cAccount(), QStringLiteral("shop:a1"));
    tester.buyerEdit()->setText(QStringLiteral("tb_buyer01"));

    QString last;
    const QStringList walk{"在吗", "2", "1", "0", "9", "3", "我要换货，尺码太小了", "0", "1"};
    for (const QString& said : walk) {
        tester.inputEdit()->setPlainText(said);
        ASSERT_TRUE(tester.send());
        EXPECT_TRUE(tester.inputEdit()->toPlainText().isEmpty());
        EXPECT_FALSE(tester.bAnswersOver());
        const QString shown = tester.answerWaiting();
        EXPECT_TRUE(tester.bAnswersOver());
        const QString expected = cliTurn(said, last);
        EXPECT_EQ(shown, expected) << "after the buyer said " << said.toStdString();
        if (!shown.isEmpty())
            last = shown;
        EXPECT_EQ(tester.LastAnswersMsgStr(), last);
    }
    EXPECT_TRUE(tester.transcript()->toPlainText().contains(QStringLiteral("tb_buyer01：(")));
    EXPECT_TRUE(tester.transcript()->toPlainText().contains(QStringLiteral("shop:a1：(")));

    // Switching the seller and back makes the first profile current again.
    tester.sellerChoice()->setCurrentIndex(1);
    EXPECT_EQ(tester.Profile()->cAccount(), QStringLiteral("shop:b2"));
    tester.sellerChoice()->setCurrentIndex(0);
    EXPECT_EQ(tester.Profile()->cAccount(), QStringLiteral("shop:a1"));

    // Without a buyer account nothing is sent.
    tester.buyerEdit()->clear();
    tester.inputEdit()->setPlainText(QStringLiteral("1"));
    EXPECT_FALSE(tester.send());
    EXPECT_EQ(messages().texts().last(), QStringLiteral("请输入客服旺旺号！"));
    tester.clearTranscript();
    EXPECT_TRUE(tester.transcript()->toPlainText().isEmpty());
}

} // namespace
