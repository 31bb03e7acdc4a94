#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

class QAction;
class QMenu;
class TMyComm;
class TMyDbCls;
class TMyIntfList;
class TfrmQAutoDb;
class TfrmQClsInfo;
class TfrmQGuestbook;
class TfrmMAppInfo;
class TfrmMenu;
class TfrmSetup;
class TfrmShortWord;
class TfrmStats;
class TfrmUser;

// The main module: the tray icon, the program menu pmMain and the actions
// behind it. The windows it opens are made on demand; those that later work
// brings (quick phrases, the management windows) have their items in place
// and disabled until then.
class TfrmDm : public QObject
{
public:
    // `exitProgram` runs the shutdown once the seller has confirmed.
    explicit TfrmDm(std::function<void()> exitProgram, QObject* parent = nullptr);
    ~TfrmDm() override;

    QMenu* pmMain() const { return m_pmMain; }
    QSystemTrayIcon* trycnMain() const { return m_trycnMain; }
    QMenu* miMIntf() const { return m_miMIntf; }
    QAction* actSetup() const { return m_actSetup; }
    QAction* actExit() const { return m_actExit; }

    // The settings dialog and the management windows need the global state
    // and the store; their items are enabled once both are there.
    void setStore(TMyComm* comm, TMyDbCls* store);

    // One sub-item per loaded plug-in module, captioned with its name (the
    // file name as a tip); the sub-menu is hidden when there is none.
    void InitIntfMenu(TMyIntfList* plugins);
    // The module at `index` shows its own settings window; the seller is
    // told whether that worked.
    void ShowIntfSet(int index);
    // How a module is named in the menu: its file name without the library
    // ending ("cardstore.so" is "cardstore").
    static QString moduleName(const QString& fileName);

    // The windows a tray click shows and hides; null while they do not exist.
    void setPhraseWindow(QWidget* window);
    void setPromptWindow(QWidget* window) { m_prompt = window; }

    void setHint(const QString& hint);
    // Shows the tray icon where the desktop has a tray; false where it has none.
    bool showTray();
    // What a click on the tray icon does.
    void trayClicked();

    // "退出系统": the question, then the shutdown.
    void askExit();
    // "运行参数设置": the one settings dialog, in front.
    TfrmSetup* openSetup();
    TfrmSetup* setupDialog() const;
    // "回复菜单设置", "客服帐号设置", "淘宝接口设置": each one window, in front.
    TfrmMenu* openMenuList();
    TfrmUser* openAccounts();
    TfrmMAppInfo* openShopKeys();

    // The management windows, one of each, in front.
    TfrmQClsInfo* openClsInfo();
    TfrmQGuestbook* openGuestbook();
    TfrmQAutoDb* openAutoDb();
    // The knowledge-base manager at its teaching list.
    TfrmQAutoDb* openTeachNext();
    // "运营统计": the statistics window, in front.
    TfrmStats* openStats();
    // The teaching list's answer dialog on one question (normalised text);
    // false when the list no longer holds it.
    bool teachQuestion(const QString& normalised);

    // Whether the conversation's chat window is still on screen.
    static bool activeChatWinVisible();

private:
    void createMenu();
    void about();
    void help();

    std::function<void()> m_exitProgram;
    QMenu* m_pmMain = nullptr;
    QMenu* m_miMIntf = nullptr;
    QAction* m_miMIntfAction = nullptr;
    QSystemTrayIcon* m_trycnMain = nullptr;
    QAction* m_actSetup = nullptr;
    QAction* m_actExit = nullptr;
    TMyComm* m_comm = nullptr;
    TMyDbCls* m_store = nullptr;
    TMyIntfList* m_plugins = nullptr;
    QPointer<QWidget> m_phrase;
    QPointer<QWidget> m_prompt;
    QPointer<TfrmSetup> m_setup;
    QAction* m_actSetMenu = nullptr;
    QAction* m_actUser = nullptr;
    QAction* m_actMAppInfo = nullptr;
    QPointer<TfrmMenu> m_menuList;
    QPointer<TfrmUser> m_accounts;
    QPointer<TfrmMAppInfo> m_shopKeys;
    bool m_inAbout = false;
    QList<QAction*> m_storeActions;
    QPointer<TfrmQClsInfo> m_clsInfo;
    QPointer<TfrmQGuestbook> m_guestbook;
    QPointer<TfrmQAutoDb> m_autoDb;
    QPointer<TfrmStats> m_stats;
};
