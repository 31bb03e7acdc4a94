/*
 * Lets the seller decide which chat accounts the program serves, how each one runs, and which menu
 * and shop it uses. TfrmUser passes each change to AccountAdmin and then rebuilds its grid from
 * the store; TfrmAddUser offers the candidates among the logged-in accounts and adds one through
 * the same AccountAdmin. The grid doubles as working state: column 0 holds the account name used
 * as the key, its user data the run mode, and column 2 the bound menu. Changes run inside
 * guarded().
 */
#include "TfrmUser.h"

#include "ShopKeyWindows.h"
#include "ui/common/AdminWidgets.h"
#include "ui/common/StoreCall.h"
#include "ui/menus/TfrmMenu.h"

#include "accounts/AccountAdmin.h"
#include "accounts/tAccProfile.h"
#include "base/MessageBoxes.h"
#include "chatclient/TWangWangList.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Store failures end in a message, never in a half-changed window.
template <class F> bool guarded(F&& work)
{
    return storeCall("changing the served accounts", std::forward<F>(work), "设置失败！");
}

// Message and success are separate: a result with empty text shows nothing, yet only Done returns
// true.
bool report(AccountAdmin::Result result)
{
    const QString text = AccountAdmin::message(result);
    if (!text.isEmpty())
        ShowMeg(kMegWarning, text);
    return result == AccountAdmin::Result::Done;
}

} // namespace

// ---------------------------------------------------------------- add dialog

std::function<QStringList()>& TfrmAddUser::loggedInAccounts()
{
    // Held in a static, so a function assigned through the returned reference serves every later
    // call. The default builds a new TWangWangList each time, so a refresh sees accounts that
    // logged in meanwhile.
    static std::function<QStringList()> accounts = [] {
        QStringList names;
        TWangWangList windows;
        windows.GetWangWangList();
        for (int i = 0; i < windows.Count(); ++i)
            names << windows.Get(i)->SeftAccInfo.cAccNameAndSub();
        return names;
    };
    return accounts;
}

TfrmAddUser::TfrmAddUser(AccountAdmin& admin, QWidget* parent) : QDialog(parent), m_admin(admin)
{
    setObjectName(QStringLiteral("frmAddUser"));
    setWindowTitle(QStringLiteral("增加客服帐号"));
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("cbbUser"));
    auto* note = new QLabel(QStringLiteral("列表中只显示已登录卖家工作台、尚未设置的旺旺帐号。"
                                           "如果没有需要的帐号，请先用该帐号登录，再点“刷新”。"),
                            this);
    note->setWordWrap(true);
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] { FillAccountList(); });
    auto* add = new QPushButton(QStringLiteral("增加(&A)"), this);
    add->setObjectName(QStringLiteral("btnAdd"));
    connect(add, &QPushButton::clicked, this, [this] {
        if (addSelected())
            accept();
    });
    auto* quit = new QPushButton(QStringLiteral("退出(&Q)"), this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("旺旺帐号："), this));
    row->addWidget(m_user, 1);
    row->addWidget(refresh);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(note);
    layout->addLayout(buttons);
    resize(420, 150);
    FillAccountList();
}

// The box is cleared before the store is asked, so a failure does not leave old names on offer. An
// empty source function counts as nobody logged in.
void TfrmAddUser::FillAccountList()
{
    m_user->clear();
    const auto& source = loggedInAccounts();
    guarded([&] {
        m_user->addItems(m_admin.candidates(source ? source() : QStringList()));
        return true;
    });
    if (m_user->count() > 0)
        m_user->setCurrentIndex(0);
}

// On success the name moves from the box to m_added, where TfrmUser::addAccount() picks it up;
// removing it keeps it from being offered again in this dialog. On failure both stay as they were.
bool TfrmAddUser::addSelected()
{
    const QString account = m_user->currentText().trimmed();
    if (m_user->currentIndex() < 0 || account.isEmpty())
        return false;
    const bool added = guarded([&] { return report(m_admin.addAccount(account)); });
    if (added) {
        m_added = account;
        m_user->removeItem(m_user->currentIndex());
    }
    return added;
}

// ---------------------------------------------------------------- account window

std::function<int(const QString&)>& TfrmUser::openChatWindows()
{
    // Empty until something is assigned; deleteAccount() then takes the count as 0.
    static std::function<int(const QString&)> count;
    return count;
}

TfrmUser::TfrmUser(TMyDbCls& store, tAccProfileList& profiles, QWidget* parent)
    : QDialog(parent), m_store(store), m_admin(std::make_unique<AccountAdmin>(store, profiles))
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("客服帐号设置"));
    setModal(true);
    resize(620, 360);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolAction(bar, QStringLiteral("btnAdd"), QStringLiteral("增加"), [this] { addAccount(); });
    addToolAction(bar, QStringLiteral("btnDel"), QStringLiteral("删除"), [this] { deleteAccount(); });
    m_runType = new QToolButton(bar);
    m_runType->setObjectName(QStringLiteral("btnRunType"));
    m_runType->setText(QStringLiteral("运行模式"));
    m_runType->setPopupMode(QToolButton::InstantPopup);
    auto* modes = new QMenu(m_runType);
    // Relies on the run type constants being consecutive from kRunTypePause to kRunTypeMenu. mode
    // is captured by value, so each action keeps its own number.
    for (int mode = kRunTypePause; mode <= kRunTypeMenu; ++mode) {
        QAction* action = modes->addAction(runTypeText(mode));
        action->setObjectName(QStringLiteral("miRunType%1").arg(mode));
        connect(action, &QAction::triggered, this, [this, mode] { changeRunType(mode); });
        if (mode == kRunTypePause)
            modes->addSeparator();
    }
    m_runType->setMenu(modes);
    bar->addWidget(m_runType);
    addToolAction(bar, QStringLiteral("btnBindMenu"), QStringLiteral("绑定菜单"), [this] { bindMenu(); });
    addToolAction(
        bar, QStringLiteral("btnBindShop"), QStringLiteral("绑定店铺"), [this] { bindShop(); },
        QStringLiteral("绑定淘宝接口"));
    addToolAction(
        bar, QStringLiteral("btnClose"), QStringLiteral("退出"), [this] { close(); },
        QStringLiteral("退出设置"));
    m_grid = makeRowList(this, QStringLiteral("grdUser"),
                         {QStringLiteral("旺旺帐号"), QStringLiteral("运行模式"), QStringLiteral("绑定菜单"),
                          QStringLiteral("绑定店铺")});
    m_grid->header()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->setColumnWidth(0, 180);
    m_grid->setColumnWidth(1, 100);
    m_grid->setColumnWidth(2, 140);
    connect(m_grid, &QTreeWidget::currentItemChanged, this, [this] { showRunType(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    reload();
}

// Defined here, where AccountAdmin is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
TfrmUser::~TfrmUser() = default;

// Selects the same account again by name, or the first row when it is gone. showRunType() is
// called directly at the end because an empty list gives no new current row to trigger it. The
// constructor calls this last, as it needs both the grid and the mode button.
void TfrmUser::reload()
{
    const QString keep = currentAccount();
    m_grid->clear();
    guarded([&] {
        for (const StoredAccount& row : m_admin->accounts()) {
            auto* item = new QTreeWidgetItem(m_grid, {row.UserInfo.cAccount, runTypeText(row.iRunType),
                                                      row.cMenuName, m_admin->shopNick(row.apiId)});
            item->setData(0, Qt::UserRole, row.iRunType);
            for (int column = 0; column < 4; ++column)
                item->setTextAlignment(column, Qt::AlignCenter);
        }
        return true;
    });
    selectAccount(keep);
    if (!m_grid->currentItem() && m_grid->topLevelItemCount() > 0)
        m_grid->setCurrentItem(m_grid->topLevelItem(0));
    showRunType();
}

QString TfrmUser::currentAccount() const
{
    const QTreeWidgetItem* item = m_grid->currentItem();
    return item ? item->text(0) : QString();
}

void TfrmUser::selectAccount(const QString& account)
{
    for (int i = 0; i < m_grid->topLevelItemCount(); ++i)
        if (m_grid->topLevelItem(i)->text(0) == account)
            m_grid->setCurrentItem(m_grid->topLevelItem(i));
}

// Mirrors the current row's mode on the toolbar button. With no row the mode is -1 and the plain
// caption returns.
void TfrmUser::showRunType()
{
    const QTreeWidgetItem* item = m_grid->currentItem();
    const int mode = item ? item->data(0, Qt::UserRole).toInt() : -1;
    m_runType->setProperty("imageIndex", mode);
    m_runType->setToolTip(item ? runTypeText(mode) : QString());
    m_runType->setText(item ? QStringLiteral("运行模式：%1").arg(runTypeText(mode))
                            : QStringLiteral("运行模式"));
}

void TfrmUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Asks once per window object, so dismissing the add dialog does not bring it back on the next
    // show. The zero timer lets this window finish showing before the modal dialog blocks, and the
    // call is dropped if the window is destroyed first.
    if (!m_askedToAdd && m_grid->topLevelItemCount() == 0) {
        m_askedToAdd = true;
        QTimer::singleShot(0, this, [this] { addAccount(); });
    }
}

bool TfrmUser::addAccount(const std::function<bool(TfrmAddUser&)>& dialog)
{
    TfrmAddUser add(*m_admin, this);
    const bool ok = dialog ? (dialog(add) && add.addSelected()) : add.exec() == QDialog::Accepted;
    if (!ok || add.added().isEmpty())
        return false;
    reload();
    selectAccount(add.added());
    return true;
}

bool TfrmUser::deleteAccount()
{
    const QString account = currentAccount();
    if (account.isEmpty())
        return false;
    // With 2 windows counted, the question names the account and the number, and says those
    // windows keep their old settings until closed; with 0 it only asks for confirmation.
    const int open = openChatWindows() ? openChatWindows()(account) : 0;
    const QString question =
        open > 0 ? QStringLiteral("帐号 %1 还有 %2 个打开的旺旺对话框，删除后这些对话框按原设置继续工作，"
                                  "直到关闭。\n是否确定删除?")
                       .arg(account)
                       .arg(open)
                 : QStringLiteral("是否确定删除?");
    if (AskMeg(question) != mrYes)
        return false;
    const bool deleted = guarded([&] { return report(m_admin->deleteAccount(account)); });
    reload();
    return deleted;
}

// Without report(), a result other than Done gives false and no message from here, and the grid is
// rebuilt only after a real change.
bool TfrmUser::changeRunType(int runType)
{
    const QString account = currentAccount();
    if (account.isEmpty())
        return false;
    const bool changed =
        guarded([&] { return m_admin->changeRunType(account, runType) == AccountAdmin::Result::Done; });
    if (changed)
        reload();
    return changed;
}

bool TfrmUser::bindMenu(const std::function<bool(TfrmSetMenu&)>& dialog)
{
    const QString account = currentAccount();
    if (account.isEmpty())
        return false;
    if (!TfrmSetMenu::anyMenu()) {
        ShowMeg(kMegWarning, QStringLiteral("请先进行回复菜单设置！"));
        return false;
    }
    // currentItem() cannot be null here, because the non-empty account name was read from it.
    TfrmSetMenu choose(m_grid->currentItem()->text(2), this);
    const bool ok = dialog ? dialog(choose) : choose.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    const bool bound = guarded([&] { return report(m_admin->bindMenu(account, choose.chosen())); });
    reload();
    return bound;
}

bool TfrmUser::bindShop(const std::function<bool(TfrmSelectAppKey&)>& dialog)
{
    const QString account = currentAccount();
    if (account.isEmpty())
        return false;
    // The grid shows only the shop's nick, so the bound id is looked up in the stored accounts. If
    // it stays 0, the chooser opens with nothing selected.
    int current = 0;
    for (const StoredAccount& row : m_admin->accounts())
        if (row.UserInfo.cAccount == account)
            current = row.apiId;
    TfrmSelectAppKey choose(m_store, current, this);
    const bool ok = dialog ? dialog(choose) : choose.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    // apiId() is 0 after the clear button, and that 0 is passed on as the new binding.
    const bool bound = guarded([&] { return report(m_admin->bindShop(account, choose.apiId())); });
    reload();
    return bound;
}
