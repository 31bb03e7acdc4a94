/*
 * Runs the tray icon and the program menu, and opens the windows behind the menu items. The
 * constructor builds the menu before the tray icon that shows it; items that need the global state
 * or the store stay disabled until setStore() hands these in. Windows are made on first use and
 * held in guarded pointers that turn null when a window is destroyed, so a later call makes a new
 * one. The statistics window leads back into this class: its callback goes through teachQuestion()
 * and openTeachNext() to the answer dialog. The phrase and prompt windows come from outside and
 * are not deleted here.
 */
#include "TfrmDm.h"

#include "MakerPages.h"
#include "TfrmAbart.h"
#include "ui/accounts/ShopKeyWindows.h"
#include "ui/accounts/TfrmUser.h"
#include "ui/common/DialogsOnTop.h"
#include "ui/common/ProgramIcon.h"
#include "ui/common/ScreenLayout.h"
#include "ui/conversation/TfrmTeachNext.h"
#include "ui/manage/TfrmQAutoDb.h"
#include "ui/manage/TfrmQClsInfo.h"
#include "ui/manage/TfrmQGuestbook.h"
#include "ui/menus/TfrmMenu.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/settings/TfrmSetup.h"
#include "ui/stats/TfrmStats.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "base/IniFile.h"
#include "base/MessageBoxes.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"
#include "engine/EngineGlobals.h"
#include "menus/TMyIntfCls.h"
#include "menus/TMyIntfList.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QUrl>

TfrmDm::TfrmDm(std::function<void()> exitProgram, QObject* parent)
    : QObject(parent), m_exitProgram(std::move(exitProgram))
{
    setObjectName(QStringLiteral("frmDm"));
    createMenu();
    m_trycnMain = new QSystemTrayIcon(ProgramIcon::icon(), this);
    m_trycnMain->setToolTip(QStringLiteral("Verbando"));
    m_trycnMain->setContextMenu(m_pmMain);
    // Only a plain click is handled here; Qt itself brings up the menu given to setContextMenu().
    connect(m_trycnMain, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            trayClicked();
    });
}

// The windows and the menu are made without a parent, so nobody else deletes them. A window that
// has already deleted itself on closing has left its pointer null, and deleting null does nothing.
TfrmDm::~TfrmDm()
{
    delete m_menuList;
    delete m_accounts;
    delete m_shopKeys;
    delete m_setup;
    delete m_clsInfo;
    delete m_guestbook;
    delete m_autoDb;
    delete m_stats;
    delete m_pmMain;
}

void TfrmDm::createMenu()
{
    m_pmMain = new QMenu;
    m_pmMain->setObjectName(QStringLiteral("pmMain"));
    auto add = [this](const QString& objectName, const QString& caption, auto slot) {
        QAction* action = m_pmMain->addAction(caption);
        action->setObjectName(objectName);
        if constexpr (!std::is_same_v<decltype(slot), std::nullptr_t>)
            connect(action, &QAction::triggered, this, slot);
        else
            action->setEnabled(false); // its window comes with later work
        return action;
    };
    add(QStringLiteral("actAbaot"), QStringLiteral("关于我们..."), [this] { about(); });
    add(QStringLiteral("actHelp"), QStringLiteral("使用帮助"), [this] { help(); });
    m_pmMain->addSeparator();
    m_storeActions << add(QStringLiteral("actQClsInfo"), QStringLiteral("客户信息查询"),
                          [this] { openClsInfo(); });
    m_storeActions << add(QStringLiteral("actQGuestbook"), QStringLiteral("客户留言查询"),
                          [this] { openGuestbook(); });
    m_storeActions << add(QStringLiteral("actQAutoDb"), QStringLiteral("智能库管理"),
                          [this] { openAutoDb(); });
    m_storeActions << add(QStringLiteral("actTeachNext"), QStringLiteral("待教问题"),
                          [this] { openTeachNext(); });
    m_storeActions << add(QStringLiteral("actStats"), QStringLiteral("运营统计"), [this] { openStats(); });
    m_pmMain->addSeparator();
    m_actSetMenu =
        add(QStringLiteral("actSetMenu"), QStringLiteral("回复菜单设置"), [this] { openMenuList(); });
    m_actUser = add(QStringLiteral("actUser"), QStringLiteral("客服帐号设置"), [this] { openAccounts(); });
    m_actMAppInfo =
        add(QStringLiteral("actMAppInfo"), QStringLiteral("淘宝接口设置"), [this] { openShopKeys(); });
    m_miMIntf = new QMenu(QStringLiteral("应用接口设置"), m_pmMain);
    m_miMIntf->setObjectName(QStringLiteral("miMIntf"));
    // The sub-menu is shown and hidden through the action that stands for it in pmMain, so that
    // action is kept as well; InitIntfMenu() makes it visible once there is a module to list.
    m_miMIntfAction = m_pmMain->addMenu(m_miMIntf);
    m_miMIntfAction->setObjectName(QStringLiteral("miMIntf"));
    m_miMIntfAction->setVisible(false);
    m_actSetup = add(QStringLiteral("actSetup"), QStringLiteral("运行参数设置"), [this] { openSetup(); });
    m_pmMain->addSeparator();
    m_actExit = add(QStringLiteral("actExit"), QStringLiteral("退出系统"), [this] { askExit(); });
    m_actSetup->setEnabled(false); // until the store is there
    for (QAction* action : m_storeActions)
        action->setEnabled(false);
    for (QAction* action : {m_actSetMenu, m_actUser, m_actMAppInfo})
        action->setEnabled(false);
}

// Held in a QPointer: when the window is destroyed elsewhere, trayClicked() sees null instead of a
// dangling pointer.
void TfrmDm::setPhraseWindow(QWidget* window)
{
    m_phrase = window;
}

// Both are plain pointers, neither owned nor watched, so null must be passed before the objects go
// away; that disables the items again. Each item follows its own needs: with a comm but no store
// only actSetMenu is enabled, with a store but no comm only actMAppInfo.
void TfrmDm::setStore(TMyComm* comm, TMyDbCls* store)
{
    m_comm = comm;
    m_store = store;
    m_actSetup->setEnabled(comm && store);
    for (QAction* action : m_storeActions)
        action->setEnabled(comm && store);
    m_actSetMenu->setEnabled(comm != nullptr);
    m_actUser->setEnabled(comm && comm->ProfileList && store);
    m_actMAppInfo->setEnabled(store != nullptr);
}

namespace {
// Shows the one window of its kind in front, making it first when needed.
template <typename W, typename Make> W* showSingle(QPointer<W>& window, Make&& make)
{
    // The pointer is passed by reference, so the new window lands in the caller's member. make()
    // runs only when there is no window: whatever it loads is not loaded again when an existing
    // window is merely brought to the front.
    if (!window) {
        window = make();
        // Wholly on the screen, beside the windows that float on top.
        if (window)
            ScreenLayout::placeInFreeArea(*window);
    }
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    return window;
}
} // namespace

TfrmQClsInfo* TfrmDm::openClsInfo()
{
    TMyDbCls* store = m_store;
    if (!store || !m_comm)
        return nullptr;
    return showSingle(m_clsInfo, [&] {
        auto* window = new TfrmQClsInfo(*store, m_comm->iPageMaxCount);
        window->showAll();
        return window;
    });
}

// Needs the store alone, although its menu item waits for the global state too.
TfrmQGuestbook* TfrmDm::openGuestbook()
{
    TMyDbCls* store = m_store;
    if (!store)
        return nullptr;
    return showSingle(m_guestbook, [&] {
        auto* window = new TfrmQGuestbook(*store);
        window->query();
        return window;
    });
}

TfrmQAutoDb* TfrmDm::openAutoDb()
{
    TMyDbCls* store = m_store;
    if (!store || !m_comm)
        return nullptr;
    return showSingle(m_autoDb, [&] {
        auto* window = new TfrmQAutoDb(*store, m_comm->iPageMaxCount, m_comm->MyDict);
        window->showAll();
        // An answer copied to the quick phrases is shown there, selected on its page.
        window->setPhraseAdded([this](int id) {
            // The phrase window is looked up when the answer is copied, not when this callback is
            // set, so one that was set or destroyed in the meantime is handled correctly. Without
            // a phrase window of this type, a message confirms the copy instead.
            auto* phrases = qobject_cast<TfrmShortWord*>(m_phrase.data());
            if (!phrases) {
                ShowMeg(kMegInfo, QStringLiteral("已加入到快捷语。"));
                return;
            }
            phrases->FillTabSheet();
            phrases->showWindow();
            phrases->DoFPageOfID(id, 0);
        });
        return window;
    });
}

// Goes through openAutoDb(), so the teaching list shares the one manager window and its null
// result when store or state is absent.
TfrmQAutoDb* TfrmDm::openTeachNext()
{
    TfrmQAutoDb* window = openAutoDb();
    if (window)
        window->tabs()->setCurrentWidget(window->teachNext());
    return window;
}

TfrmStats* TfrmDm::openStats()
{
    TMyDbCls* store = m_store;
    if (!store || !m_comm)
        return nullptr;
    return showSingle(m_stats, [&] {
        QStringList served;
        // The account names are gathered only when the window is made; a window that is still
        // there keeps the list it was given. Without a profile list the window gets an empty one.
        if (m_comm->ProfileList) {
            for (const auto& profile : m_comm->ProfileList->Items())
                served << profile->cAccount();
        }
        auto* window = new TfrmStats(*store, served);
        window->setTeach([this](const QString& normalised) { teachQuestion(normalised); });
        window->reload();
        return window;
    });
}

// Reached from the statistics window's callback. True means that the question was found and passed
// to answerSelected(), not that it was answered.
bool TfrmDm::teachQuestion(const QString& normalised)
{
    TfrmQAutoDb* window = openTeachNext();
    if (!window)
        return false;
    TfrmTeachNext* list = window->teachNext();
    // openTeachNext() may have brought an older window to the front without reloading it, so the
    // list is refreshed before the question is looked for.
    list->refresh();
    if (!list->selectQuestion(normalised)) {
        ShowMeg(kMegInfo, QStringLiteral("这个问题已经教过或移出了待教问题。"));
        return false;
    }
    list->answerSelected();
    return true;
}

TfrmMenu* TfrmDm::openMenuList()
{
    // Closing this window destroys it, which empties m_menuList and makes the next call build a
    // new one. A window still open is reloaded instead, so either way the call ends with current
    // data. openAccounts() and openShopKeys() work the same way.
    if (!m_menuList) {
        m_menuList = new TfrmMenu;
        m_menuList->setAttribute(Qt::WA_DeleteOnClose);
        ScreenLayout::placeInFreeArea(*m_menuList);
    } else {
        m_menuList->reload();
    }
    m_menuList->show();
    m_menuList->raise();
    return m_menuList;
}

TfrmUser* TfrmDm::openAccounts()
{
    TMyDbCls* store = m_store;
    // The window takes the profile list by reference, so a null list has to be turned away here.
    if (!store || !m_comm || !m_comm->ProfileList)
        return nullptr;
    if (!m_accounts) {
        m_accounts = new TfrmUser(*store, *m_comm->ProfileList);
        m_accounts->setAttribute(Qt::WA_DeleteOnClose);
        ScreenLayout::placeInFreeArea(*m_accounts);
    } else {
        m_accounts->reload();
    }
    m_accounts->show();
    m_accounts->raise();
    return m_accounts;
}

TfrmMAppInfo* TfrmDm::openShopKeys()
{
    TMyDbCls* store = m_store;
    if (!store)
        return nullptr;
    if (!m_shopKeys) {
        m_shopKeys = new TfrmMAppInfo(*store);
        m_shopKeys->setAttribute(Qt::WA_DeleteOnClose);
        ScreenLayout::placeInFreeArea(*m_shopKeys);
    } else {
        m_shopKeys->reload();
    }
    m_shopKeys->show();
    m_shopKeys->raise();
    return m_shopKeys;
}

// May be called again: the old items are cleared first, and a null list leaves the sub-menu empty
// and hidden. Each item carries its position in the list, so the menu has to be rebuilt whenever
// the list changes.
void TfrmDm::InitIntfMenu(TMyIntfList* plugins)
{
    m_plugins = plugins;
    m_miMIntf->clear();
    const int count = plugins ? plugins->Count() : 0;
    for (int i = 0; i < count; ++i) {
        QAction* item = m_miMIntf->addAction(moduleName(plugins->Item(i)->DllFileName()));
        item->setToolTip(plugins->Item(i)->DllFileName());
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, i] { ShowIntfSet(i); });
    }
    m_miMIntfAction->setVisible(count > 0);
}

void TfrmDm::ShowIntfSet(int index)
{
    // The index was fixed when the menu was built, so it is checked against the list as it is now.
    if (!m_plugins || index < 0 || index >= m_plugins->Count())
        return;
    TMyIntfCls* module = m_plugins->Item(index);
    if (!module)
        return;
    // A module with a settings window has shown it by now; one without says
    // through its result whether its setup did its work. Either way the
    // seller hears the outcome instead of nothing.
    const QString name = moduleName(module->DllFileName());
    if (module->ShowSetup())
        ShowMeg(kMegInfo, QStringLiteral("“%1”的接口设置已完成。").arg(name));
    else
        ShowMeg(kMegWarning, QStringLiteral("“%1”的接口设置未能打开。").arg(name));
}

QString TfrmDm::moduleName(const QString& fileName)
{
    // The module's own name: its file name without the library ending.
    const QFileInfo file(fileName);
    // Drops the folder and only the last ending: "plugins/shop.v2.dll" gives "shop.v2". A name
    // that is nothing but an ending, such as ".dll", would leave an empty caption, so it is used
    // whole.
    const QString base = file.completeBaseName();
    return base.isEmpty() ? fileName : base;
}

void TfrmDm::setHint(const QString& hint)
{
    m_trycnMain->setToolTip(hint);
}

// The icon is created in the constructor but stays hidden until this call.
bool TfrmDm::showTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_trycnMain->show();
    return true;
}

bool TfrmDm::activeChatWinVisible()
{
    // Loaded once into a local, so the null check and the uses below see the same pointer even if
    // the active conversation changes in between.
    const TChatWin* chat = ActiveChatWin.load();
    return chat && chat->MyChatWinH != 0 && TFunCommCls::IsWindowVisible(chat->MyChatWinH);
}

// The phrase window decides the direction: when it is visible, both windows close; when it is
// hidden, it is shown, and the prompt window joins it only while the chat window is on screen. If
// the chat is gone, a prompt window that is already open is left as it is. Clicks before loading
// is over do nothing.
void TfrmDm::trayClicked()
{
    if (!MyComm || !MyComm->bIsLoadOver)
        return;
    if (m_phrase) {
        if (m_phrase->isVisible()) {
            m_phrase->close();
            if (m_prompt)
                m_prompt->close();
            return;
        }
        m_phrase->show();
        DialogsOnTop::raiseFloating(*m_phrase);
        if (m_prompt && activeChatWinVisible()) {
            m_prompt->show();
            DialogsOnTop::raiseFloating(*m_prompt);
        }
        return;
    }
    // No quick-phrase window in this build: the click serves the prompt window alone.
    if (!m_prompt)
        return;
    if (m_prompt->isVisible()) {
        m_prompt->close();
    } else if (activeChatWinVisible()) {
        m_prompt->show();
        DialogsOnTop::raiseFloating(*m_prompt);
    }
}

void TfrmDm::askExit()
{
    if (AskMeg(QStringLiteral("是否确定退出系统？")) != mrYes)
        return;
    if (m_exitProgram)
        m_exitProgram();
}

// Unlike the menu and account windows, the dialog is not set here to be deleted on closing and is
// not reloaded when it is shown again. Both pointers are dereferenced to make it, hence the check.
TfrmSetup* TfrmDm::openSetup()
{
    if (!m_comm || !m_store)
        return nullptr;
    if (!m_setup) {
        m_setup = new TfrmSetup(*m_comm, *m_store);
        m_setup->setWindowIcon(ProgramIcon::icon());
        ScreenLayout::placeInFreeArea(*m_setup);
    }
    m_setup->show();
    m_setup->raise();
    m_setup->activateWindow();
    return m_setup;
}

void TfrmDm::about()
{
    if (m_inAbout)
        return; // the open box is in front already: it is modal
    // exec() runs its own event loop, in which the tray menu can still trigger this action; the
    // flag keeps a second box from opening inside the first.
    m_inAbout = true;
    TfrmAbart box(
        {{QStringLiteral("使用帮助"), MakerPages::help()}, {QStringLiteral("最新动态"), MakerPages::news()}});
    // Set before exec(), because changing the window flags of a visible window hides it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    m_inAbout = false;
}

// An empty address is not a valid QUrl, so it ends in the warning as well.
void TfrmDm::help()
{
    // The address the remote settings gave, else the maker's help page.
    const QUrl url(MakerPages::help());
    // Only a web page goes to the browser: the address comes from outside.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        ShowMeg(kMegWarning, QStringLiteral("没有设置帮助页面的地址。"));
        return;
    }
    browserOpener()(url);
}

// Does not make the dialog: null until openSetup() has done so, and it may return a hidden one.
TfrmSetup* TfrmDm::setupDialog() const
{
    return m_setup;
}
