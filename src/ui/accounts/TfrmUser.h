#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class AccountAdmin;
class QComboBox;
class QToolButton;
class QTreeWidget;
class TMyDbCls;
class tAccProfileList;
class TfrmSelectAppKey;
class TfrmSetMenu;

// The add-account dialog: the accounts logged in to the chat client that are
// not served yet.
class TfrmAddUser : public QDialog
{
public:
    TfrmAddUser(AccountAdmin& admin, QWidget* parent = nullptr);

    // Lists the candidates afresh ("刷新").
    void FillAccountList();
    // "增加(&A)": stores the selected account; false when nothing is selected.
    bool addSelected();
    QComboBox* cbbUser() const { return m_user; }
    QString added() const { return m_added; }

    // The accounts logged in to the chat client, in the order its main
    // windows are found; tests and the demo stand in for the desktop.
    static std::function<QStringList()>& loggedInAccounts();

private:
    AccountAdmin& m_admin;
    QComboBox* m_user = nullptr;
    QString m_added;
};

// The account window: the served seller accounts with their run mode, menu
// and shop bindings. Every change goes to the account table first, then to
// the account's profile, so open chat windows follow it at once.
class TfrmUser : public QDialog
{
public:
    TfrmUser(TMyDbCls& store, tAccProfileList& profiles, QWidget* parent = nullptr);
    ~TfrmUser() override;

    void reload();
    QTreeWidget* grid() const { return m_grid; }
    QToolButton* runTypeButton() const { return m_runType; }
    QString currentAccount() const;
    void selectAccount(const QString& account);

    // The toolbar's work. The dialog-taking ones accept a stand-in for the
    // modal dialog (null: the real one); it returns whether the seller pressed OK.
    bool addAccount(const std::function<bool(TfrmAddUser&)>& dialog = {});
    bool deleteAccount();
    bool changeRunType(int runType);
    bool bindMenu(const std::function<bool(TfrmSetMenu&)>& dialog = {});
    bool bindShop(const std::function<bool(TfrmSelectAppKey&)>& dialog = {});

    // How many open chat windows use an account's profile; the program
    // connects it to its watcher.
    static std::function<int(const QString&)>& openChatWindows();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRunType();

    TMyDbCls& m_store;
    std::unique_ptr<AccountAdmin> m_admin;
    QTreeWidget* m_grid = nullptr;
    QToolButton* m_runType = nullptr;
    bool m_askedToAdd = false;
};
