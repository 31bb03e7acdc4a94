// The program menu and the tray: every item in its place, the items whose
// windows come later disabled, the plug-in sub-menu from the loaded modules,
// the exit question, the settings dialog once, and what a tray click shows.
#include "UiTestSupport.h"

#include "app/RunServices.h"
#include "menus/TMyIntfCls.h"
#include "menus/TMyIntfList.h"
#include "records/TMyComm.h"
#include "service/ServiceConfig.h"
#include "store/TMyDbCls.h"
#include "ui/conversation/TfrmShowDList.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/program/DeskSellerAlert.h"
#include "ui/program/MakerPages.h"
#include "ui/program/TfrmDm.h"
#include "ui/settings/TfrmSetup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

class TfrmDmTest : public StoreHomeTest
{
protected:
    TfrmDm m_dm{[this] { ++m_exits; }};
    int m_exits = 0;
};

TEST_F(TfrmDmTest, MenuItemsInOrderWithLaterWindowsDisabled)
{
    struct Item
    {
        const char* caption; // empty: a separator
        bool enabled;        // a hidden item counts as disabled
    };
    const Item expected[] = {
        {"关于我们...", true},   {"使用帮助", true},     {"", true},
        {"客户信息查询", true},  {"客户留言查询", true}, {"智能库管理", true},
        {"待教问题", true},      {"运营统计", true},     {"", true},
        {"回复菜单设置", true},  {"客服帐号设置", true}, {"淘宝接口设置", true},
        {"应用接口设置", false}, {"运行参数设置", true}, {"", true},
        {"退出系统", true},
    };
    m_dm.setStore(&run().comm(), &run().store());
    const QList<QAction*> actions = m_dm.pmMain()->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        if (*expected[i].caption == 0) {
            EXPECT_TRUE(actions[i]->isSeparator());
            continue;
        }
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(actions[i]->isEnabled(), expected[i].enabled);
    }
    // The plug-in entry is there only with modules loaded.
    EXPECT_FALSE(actions[12]->isVisible());
    EXPECT_EQ(m_dm.trycnMain()->contextMenu(), m_dm.pmMain());
    EXPECT_EQ(m_dm.trycnMain()->toolTip(), QStringLiteral("Verbando"));
}

TEST_F(TfrmDmTest, PluginSubMenuListsTheLoadedModules)
{
    const QString folder = home() + QStringLiteral("Menu/");
    const QString module = QStringLiteral(VERBANDO_CARDSTORE_MODULE);
    ASSERT_TRUE(QFile::copy(module, folder + QFileInfo(module).fileName()));
    TMyIntfList plugins;
    ASSERT_EQ(plugins.LoadData(folder), 1);
    m_dm.InitIntfMenu(&plugins);
    const QAction* entry = m_dm.miMIntf()->menuAction();
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(TfrmDm::moduleName(QStringLiteral("cardstore.dll")), QStringLiteral("cardstore"));
    const QList<QAction*> items = m_dm.miMIntf()->actions();
    ASSERT_EQ(items.size(), 1);
    // The seller sees the module's name, not a file name with its library ending.
    EXPECT_EQ(items[0]->text(), QStringLiteral("cardstore"));
    EXPECT_EQ(items[0]->data().toInt(), 0);
    // Choosing it runs the module's setup and says how that went: the sample
    // module has no window, it writes its stock report.
    const_cast<QAction*>(items[0])->trigger();
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("“cardstore”的接口设置已完成。")});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("cardstore.txt")));
    // An index with no module behind it does nothing.
    m_dm.ShowIntfSet(3);
    EXPECT_EQ(messages().texts().size(), 1);

    TMyIntfList none;
    m_dm.InitIntfMenu(&none);
    EXPECT_FALSE(entry->isVisible());
    EXPECT_TRUE(m_dm.miMIntf()->actions().isEmpty());
}

TEST_F(TfrmDmTest, ExitOnlyAfterYes)
{
    messages().queueAnswer(mrNo);
    m_dm.actExit()->trigger();
    EXPECT_EQ(m_exits, 0);
    messages().queueAnswer(mrYes);
    m_dm.actExit()->trigger();
    EXPECT_EQ(m_exits, 1);
    EXPECT_EQ(messages().texts(), (QStringList{"是否确定退出系统？", "是否确定退出系统？"}));
}

TEST_F(TfrmDmTest, AboutBoxShowsTheFileVersionAndOnlyWebLinks)
{
    m_dm.setStore(&run().comm(), &run().store());
    run().comm().cHelpUrl = QStringLiteral("https://help.example.cn/使用说明");
    run().comm().cNewUrl = QStringLiteral("javascript:alert(1)");
    QString title, version, links;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        version = box->findChild<QLabel*>(QStringLiteral("lblVer"))->text();
        links = box->findChild<QLabel*>(QStringLiteral("lblLinks"))->text();
        auto* close = box->findChild<QPushButton*>(QStringLiteral("btnClose"));
        EXPECT_EQ(close->text(), QStringLiteral("关闭(&C)"));
        close->click();
        closed = true;
    });
    m_dm.pmMain()->actions().at(0)->trigger(); // returns once the box is closed
    EXPECT_TRUE(closed);
    EXPECT_EQ(title, QStringLiteral("关于我们..."));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^版本：\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << qPrintable(version);
    EXPECT_TRUE(links.contains(QStringLiteral("使用帮助")));
    EXPECT_TRUE(links.contains(QStringLiteral("https://help.example.cn/")));
    EXPECT_FALSE(links.contains(QStringLiteral("javascript")));
    EXPECT_FALSE(links.contains(QStringLiteral("最新动态")));
}

TEST_F(TfrmDmTest, HelpOpensTheRemoteSettingsPageElseTheMakersOwn)
{
    struct Case
    {
        const char* name;
        const char* remote; // cHelpUrl
        const char* makers; // HelpPage of the INI file
        const char* opened; // empty: none, and a warning instead
    };
    const Case cases[] = {
        {"the remote settings' page", "https://help.example.cn/a", "https://maker.example.cn/help",
         "https://help.example.cn/a"},
        {"no remote page: the maker's", "", "https://maker.example.cn/help", "https://maker.example.cn/help"},
        {"neither", "", "", ""},
        {"a remote address that is no web page", "file:///etc/passwd", "https://maker.example.cn/help", ""},
    };
    const auto savedOpener = browserOpener();
    QUrl opened;
    browserOpener() = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    for (const Case& c : cases) {
        opened.clear();
        messages().clear();
        run().comm().cHelpUrl = QString::fromUtf8(c.remote);
        ServiceConfig config = ServiceConfig::fromIni(run().comm().IniFileName.get());
        config.helpPage = QString::fromUtf8(c.makers);
        ASSERT_TRUE(config.saveToIni(run().comm().IniFileName.get()));
        m_dm.pmMain()->actions().at(1)->trigger(); // "使用帮助"
        EXPECT_EQ(opened.toString(), QString::fromUtf8(c.opened)) << c.name;
        EXPECT_EQ(messages().texts(),
                  *c.opened ? QStringList() : QStringList{QStringLiteral("没有设置帮助页面的地址。")})
            << c.name;
    }
    browserOpener() = savedOpener;
}

TEST_F(TfrmDmTest, SettingsDialogOpensOnceAndOnlyWithAStore)
{
    EXPECT_FALSE(m_dm.actSetup()->isEnabled());
    m_dm.setStore(&run().comm(), &run().store());
    m_dm.actSetup()->trigger();
    TfrmSetup* first = m_dm.setupDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    m_dm.actSetup()->trigger();
    EXPECT_EQ(m_dm.setupDialog(), first);
    // Closed, it is freed, and the next request makes a new one.
    first->close();
    EXPECT_TRUE(waitFor([&] { return m_dm.setupDialog() == nullptr; }));
    m_dm.actSetup()->trigger();
    EXPECT_NE(m_dm.setupDialog(), nullptr);
}

TEST_F(TfrmDmTest, TrayClickTogglesThePhraseAndPromptWindows)
{
    TfrmShortWord phrase(run().store());
    QWidget prompt;
    m_dm.setPhraseWindow(&phrase);
    m_dm.setPromptWindow(&prompt);

    // During start-up nothing happens.
    run().comm().bIsLoadOver = false;
    m_dm.trayClicked();
    EXPECT_FALSE(phrase.isVisible());

    run().comm().bIsLoadOver = true;
    // No chat window in front: the phrase window alone.
    m_dm.trayClicked();
    EXPECT_TRUE(phrase.isVisible());
    EXPECT_FALSE(prompt.isVisible());
    prompt.show();
    m_dm.trayClicked();
    EXPECT_FALSE(phrase.isVisible());
    EXPECT_FALSE(prompt.isVisible());

    // Without a phrase window the click serves the prompt window, which is
    // shown only beside a chat window and hidden when it is open.
    m_dm.setPhraseWindow(nullptr);
    m_dm.trayClicked();
    EXPECT_FALSE(prompt.isVisible());
    prompt.show();
    m_dm.trayClicked();
    EXPECT_FALSE(prompt.isVisible());
}

} // namespace

namespace {

// A hand-off tells the seller: the sound as set, the chat window brought to
// the seller's attention, and, where the desktop has no tray for a balloon
// (as here, offscreen), the dialogue history with its marked line in front.
TEST_F(TfrmDmTest, AHandOffAlertSoundsAsSetAndBringsUpTheChatWindowAndTheHistory)
{
    TfrmShowDList history;
    std::vector<std::pair<winsys::Handle, QString>> attention;
    DeskSellerAlert alert(m_dm.trycnMain(), &history, [&](winsys::Handle chat, const QString& seller) {
        attention.emplace_back(chat, seller);
    });
    int sounds = 0;
    alert.setSound([&] { ++sounds; });
    ISellerAlert::HandOff handOff;
    handOff.buyer = QStringLiteral("tb_lily88");
    handOff.seller = QStringLiteral("云裳小铺:小雨");
    handOff.question = QStringLiteral("转人工");
    handOff.askedForPerson = true;
    handOff.chatWindow = 42;
    handOff.holdSeconds = 90;

    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        MyComm->bSound = sound;
        sounds = 0;
        attention.clear();
        history.hide();
        alert.handOff(handOff);
        EXPECT_EQ(sounds, sound ? 1 : 0);
        ASSERT_EQ(attention.size(), 1u);
        EXPECT_EQ(attention[0].first, winsys::Handle(42));
        EXPECT_EQ(attention[0].second, QStringLiteral("云裳小铺:小雨"));
        EXPECT_EQ(alert.lastTitle(), QStringLiteral("转人工：tb_lily88"));
        EXPECT_TRUE(alert.lastText().contains(QStringLiteral("买家 tb_lily88 要求人工客服：转人工")));
        EXPECT_TRUE(alert.lastText().contains(QStringLiteral("90 秒内无人接手")));
        EXPECT_EQ(history.isVisible(), !m_dm.trycnMain()->isVisible());
    }

    // Let go after the wait: told, without a sound.
    MyComm->bSound = true;
    sounds = 0;
    alert.handOffReleased(handOff);
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(alert.lastTitle(), QStringLiteral("无人接手：tb_lily88"));
}

// The history marks a hand-off apart from the pairs.
TEST_F(TfrmDmTest, TheHistoryMarksANoteApartFromThePairs)
{
    TfrmShowDList history;
    history.ShowNote(QStringLiteral("b 已转人工（买家要求人工客服），请 shop:a1 接手"));
    ASSERT_EQ(history.list().lines().size(), 1u);
    EXPECT_TRUE(history.list().lines()[0].note);
    EXPECT_TRUE(history.textView()->toPlainText().contains(QStringLiteral("b 已转人工")));
    QTextCursor cursor(history.textView()->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::Right);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

} // namespace
