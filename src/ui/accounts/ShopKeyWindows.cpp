/*
 * Lets the seller keep Taobao API keys per shop and choose which shop's keys an account uses.
 * TfrmMAppInfo lists the stored rows and opens TfrmAddApiKeyInfo for one of them; that dialog runs
 * TfrmGetSSK to obtain a session key and writes the row to the store. TfrmSelectAppKey picks a row
 * and can open the list window on the way. The apiId ties them together: it sits in the item data,
 * restores the selection after a reload, and 0 stands for no shop.
 */
#include "ShopKeyWindows.h"

#include "ui/common/AdminWidgets.h"
#include "ui/program/MakerPages.h"

#include "base/MessageBoxes.h"
#include "platform/AuthRedirectListener.h"
#include "platform/TTaobaoApiCls.h"
#include "records/PlatformSettings.h"
#include "store/DbError.h"
#include "store/StoreAdmin.h"
#include "store/TMyDbCls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Trimming first keeps stored padding out of the count: " ab12 " has six characters but gives
// "****". A blank secret gives an empty string.
QString maskedSecret(const QString& secret)
{
    return QString(secret.trimmed().size(), u'*');
}

// ---------------------------------------------------------------- authorisation code

TfrmGetSSK::TfrmGetSSK(AuthRedirectListener* listener, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetSSK"));
    setWindowTitle(QStringLiteral("淘宝接口授权"));
    auto* hint = new QLabel(QStringLiteral("点击网页上的“复制授权码”，再粘贴到本输入框。"), this);
    hint->setWordWrap(true);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtCode"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("淘宝TOP授权码："), m_code);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    QPushButton* quit = buttons->addButton(QStringLiteral("退出(&Q)"), QDialogButtonBox::RejectRole);
    quit->setObjectName(QStringLiteral("btnQuit"));
    // An empty code must not reach accept(), because fetchSessionKey() would hand it to
    // GetSessionKey(). The dialog stays open instead.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (code().isEmpty()) {
            ShowMeg(kMegWarning, QStringLiteral("请输入淘宝TOP授权码！"));
            m_code->setFocus();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, 130);
    // The listener belongs to the caller and can outlive this dialog with the callback still set.
    // The QPointer turns null when the dialog is destroyed, so a late reply is dropped. Without a
    // listener only pasting works.
    if (listener) {
        QPointer<TfrmGetSSK> self(this);
        listener->onReply = [self](const AuthRedirect& reply) {
            if (self)
                self->redirected(reply);
        };
    }
}

QString TfrmGetSSK::code() const
{
    return m_code->text().trimmed();
}

// A session key wins over a code. A code is put into the field, so code() returns it just as if it
// had been pasted; a reply with neither rejects the dialog. The error is stored in each case, but
// fetchSessionKey() reads it only after a rejection.
void TfrmGetSSK::redirected(const AuthRedirect& reply)
{
    m_error = reply.error;
    if (!reply.sessionKey.isEmpty()) {
        m_sessionKey = reply.sessionKey;
        accept();
    } else if (!reply.code.isEmpty()) {
        m_code->setText(reply.code);
        accept();
    } else {
        reject();
    }
}

// ---------------------------------------------------------------- one shop's keys

std::function<bool(const QUrl&)>& TfrmAddApiKeyInfo::openUrl()
{
    return browserOpener();
}

TfrmAddApiKeyInfo::TfrmAddApiKeyInfo(TMyDbCls& store, const tAppKeyInfo& row, QWidget* parent)
    : QDialog(parent), m_store(store), m_row(row)
{
    setObjectName(QStringLiteral("frmAddApiKeyInfo"));
    setWindowTitle(QStringLiteral("淘宝接口信息"));
    // Values are trimmed here and again in saveRow(), so padding is neither shown nor written
    // back. PasswordEchoOnEdit shows a secret only while it is being edited.
    auto field = [this](const QString& name, const QString& value, bool secret) {
        auto* edit = new QLineEdit(value.trimmed(), this);
        edit->setObjectName(name);
        if (secret)
            edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        return edit;
    };
    m_nick = field(QStringLiteral("edtNick"), row.nick, false);
    m_appKey = field(QStringLiteral("edtAppKey"), row.appkey, false);
    m_secret = field(QStringLiteral("edtAppSecret"), row.appsecret, true);
    m_session = field(QStringLiteral("edtSessionKey"), row.sessionkey, true);
    auto* fetch = new QPushButton(QStringLiteral("获取"), this);
    fetch->setObjectName(QStringLiteral("btnFetch"));
    connect(fetch, &QPushButton::clicked, this, [this] { fetchSessionKey(); });
    auto* sessionRow = new QHBoxLayout;
    sessionRow->addWidget(m_session, 1);
    sessionRow->addWidget(fetch);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("店铺帐号："), m_nick);
    form->addRow(QStringLiteral("App Key："), m_appKey);
    form->addRow(QStringLiteral("App Secret："), m_secret);
    form->addRow(QStringLiteral("Session Key："), sessionRow);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("帮助(&H)"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    connect(help, &QPushButton::clicked, this, [] {
        // The maker's page on getting keys; without one, the platform's
        // authorisation page, where keys are granted.
        const QString makers = MakerPages::shopKeyHelp();
        const QString page = makers.isEmpty() ? PlatformSettings::current().authorizeUrl : makers;
        if (!page.isEmpty())
            openUrl()(QUrl(page));
    });
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    connect(save, &QPushButton::clicked, this, [this] {
        if (saveRow())
            accept();
    });
    auto* quit = new QPushButton(QStringLiteral("退出(&Q)"), this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 200);
}

// Blank counts as missing. Callers chain the checks with ||, which stops at the first failure, so
// one message appears at a time and the focus lands on its field.
bool TfrmAddApiKeyInfo::require(QLineEdit* field, const QString& message)
{
    if (!field->text().trimmed().isEmpty())
        return true;
    ShowMeg(kMegWarning, message);
    field->setFocus();
    return false;
}

// Blocks until the authorisation is over: the browser opens the page, TfrmGetSSK waits, and a code
// is exchanged for a session key. The key only lands in the edit field; saveRow() must follow for
// it to be stored.
bool TfrmAddApiKeyInfo::fetchSessionKey()
{
    if (!require(m_nick, QStringLiteral("请输入淘宝帐号！")) ||
        !require(m_appKey, QStringLiteral("请输入淘宝接口App Key！")) ||
        !require(m_secret, QStringLiteral("请输入淘宝接口App Secret！")))
        return false;
    // Declared before the dialog, so it is destroyed after it and the pointer given to TfrmGetSSK
    // stays valid throughout.
    AuthRedirectListener listener;
    listener.listen(); // without it the code is pasted
    const QString page = PlatformSettings::current().authorizePageUrl(m_appKey->text().trimmed());
    if (!page.isEmpty())
        openUrl()(QUrl(listener.authorizeUrl(page), QUrl::StrictMode));
    TfrmGetSSK dialog(&listener, this);
    QString why;
    if (dialog.exec() == QDialog::Accepted) {
        // A session key from the redirect needs no exchange; a code does, and an empty answer
        // becomes the failure text in why.
        if (!dialog.sessionKey().isEmpty()) {
            m_session->setText(dialog.sessionKey());
        } else {
            TTaobaoApiCls api;
            const QString key = api.GetSessionKey(dialog.code());
            if (!key.isEmpty())
                m_session->setText(key);
            else
                why = api.lastFailure().isEmpty() ? QStringLiteral("授权码无效或已过期") : api.lastFailure();
        }
    } else {
        why = dialog.error();
    }
    listener.close();
    // After a plain cancel why is empty, so a key already in the field stays and the result is
    // true. With a reason present the old key is cleared, so a failed authorisation does not leave
    // it looking current. An empty field fails either way.
    if (m_session->text().trimmed().isEmpty() || !why.isEmpty()) {
        if (!why.isEmpty())
            m_session->clear();
        ShowMeg(kMegWarning, why.isEmpty() ? QStringLiteral("获取淘宝接口Session Key失败！")
                                           : QStringLiteral("获取淘宝接口Session Key失败！\n%1").arg(why));
        return false;
    }
    return true;
}

bool TfrmAddApiKeyInfo::saveRow()
{
    if (!require(m_nick, QStringLiteral("请输入店铺帐号！")) ||
        !require(m_appKey, QStringLiteral("请输入淘宝接口App Key！")) ||
        !require(m_secret, QStringLiteral("请输入淘宝接口App Secret！")))
        return false;
    // Starting from m_row carries over apiId, which has no edit field. Working on a copy leaves
    // m_row unchanged when the write fails.
    tAppKeyInfo row = m_row;
    row.nick = m_nick->text().trimmed();
    row.appkey = m_appKey->text().trimmed();
    row.appsecret = m_secret->text().trimmed();
    row.sessionkey = m_session->text().trimmed();
    try {
        if (!m_store.SaveAppKeyInfo(row)) {
            ShowMeg(kMegWarning, QStringLiteral("淘宝店铺帐号不能重复！"));
            m_nick->setFocus();
            return false;
        }
    } catch (const DbError& error) {
        ShowMeg(kMegError, QStringLiteral("保存失败！\n%1").arg(error.message()));
        return false;
    }
    m_row = row;
    return true;
}

// ---------------------------------------------------------------- management window

TfrmMAppInfo::TfrmMAppInfo(TMyDbCls& store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("frmMAppInfo"));
    setWindowTitle(QStringLiteral("淘宝接口设置"));
    resize(640, 360);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolAction(bar, QStringLiteral("btnAdd"), QStringLiteral("增加"), [this] { addRow(); });
    addToolAction(bar, QStringLiteral("btnEdit"), QStringLiteral("修改"), [this] { editRow(); });
    addToolAction(bar, QStringLiteral("btnDel"), QStringLiteral("删除"), [this] { deleteRow(); });
    addToolAction(bar, QStringLiteral("btnClose"), QStringLiteral("退出"), [this] { close(); });
    m_grid = makeRowList(this, QStringLiteral("grdAppKey"),
                         {QStringLiteral("店铺帐号"), QStringLiteral("App Key"), QStringLiteral("App Secret"),
                          QStringLiteral("Session Key")});
    m_grid->setColumnWidth(0, 140);
    m_grid->setColumnWidth(1, 120);
    m_grid->setColumnWidth(2, 160);
    connect(m_grid, &QTreeWidget::itemDoubleClicked, this, [this] { editRow(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    reload();
}

// Rebuilds the list and restores the selection by apiId, since clear() deletes the items and
// positions can shift. If that row is gone, the first one becomes current, so edit and delete
// still have a target.
void TfrmMAppInfo::reload()
{
    const int keep = m_grid->currentItem() ? m_grid->currentItem()->data(0, Qt::UserRole).toInt() : 0;
    m_grid->clear();
    for (const tAppKeyInfo& row : StoreAdmin::ListAppKeys(m_store)) {
        auto* item = new QTreeWidgetItem(m_grid, {row.nick.trimmed(), row.appkey.trimmed(),
                                                  maskedSecret(row.appsecret), maskedSecret(row.sessionkey)});
        item->setData(0, Qt::UserRole, row.apiId);
        if (row.apiId == keep)
            m_grid->setCurrentItem(item);
    }
    if (!m_grid->currentItem() && m_grid->topLevelItemCount() > 0)
        m_grid->setCurrentItem(m_grid->topLevelItem(0));
}

bool TfrmMAppInfo::runEditor(const tAppKeyInfo& row, const std::function<bool(TfrmAddApiKeyInfo&)>& edit)
{
    TfrmAddApiKeyInfo dialog(m_store, row, this);
    const bool saved = edit ? (edit(dialog) && dialog.saveRow()) : dialog.exec() == QDialog::Accepted;
    if (saved) {
        reload();
        for (int i = 0; i < m_grid->topLevelItemCount(); ++i)
            if (m_grid->topLevelItem(i)->data(0, Qt::UserRole).toInt() == dialog.row().apiId)
                m_grid->setCurrentItem(m_grid->topLevelItem(i));
    }
    return saved;
}

bool TfrmMAppInfo::addRow(const std::function<bool(TfrmAddApiKeyInfo&)>& edit)
{
    tAppKeyInfo row;
    row.apiId = 0;
    row.nick.clear();
    row.appkey.clear();
    row.appsecret.clear();
    row.sessionkey.clear();
    return runEditor(row, edit);
}

bool TfrmMAppInfo::editRow(const std::function<bool(TfrmAddApiKeyInfo&)>& edit)
{
    const QTreeWidgetItem* item = m_grid->currentItem();
    if (!item)
        return false;
    tAppKeyInfo row;
    row.apiId = item->data(0, Qt::UserRole).toInt();
    // The row is read from the store because the grid holds only masked secrets. If it is gone or
    // another id comes back, the list is refreshed instead. Both reload() and runEditor() can
    // delete item, so do not use it afterwards.
    if (!m_store.GetAppKeyInfo(row) || row.apiId != item->data(0, Qt::UserRole).toInt()) {
        reload();
        return false;
    }
    return runEditor(row, edit);
}

bool TfrmMAppInfo::deleteRow()
{
    const QTreeWidgetItem* item = m_grid->currentItem();
    if (!item || AskMeg(QStringLiteral("是否确定删除？")) != mrYes)
        return false;
    // Read the id before reload(), which deletes the item it comes from.
    const bool deleted = StoreAdmin::DeleteAppKey(m_store, item->data(0, Qt::UserRole).toInt());
    reload();
    return deleted;
}

// ---------------------------------------------------------------- account binding

TfrmSelectAppKey::TfrmSelectAppKey(TMyDbCls& store, int apiId, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("frmSelectAppKey"));
    setWindowTitle(QStringLiteral("请设置淘宝店铺接口"));
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("cbbAppKey"));
    auto* clear = new QPushButton(QStringLiteral("清除"), this);
    clear->setObjectName(QStringLiteral("btnClear"));
    connect(clear, &QPushButton::clicked, this, [this] { setApiId(0); });
    auto* manage = new QPushButton(QStringLiteral("添加接口"), this);
    manage->setObjectName(QStringLiteral("btnManage"));
    connect(manage, &QPushButton::clicked, this, [this] {
        // The management window can add, rename or remove shops, so the list is rebuilt and the
        // choice restored by id. If that shop was deleted, nothing is selected.
        const int keep = this->apiId();
        TfrmMAppInfo window(m_store, this);
        window.exec();
        reload();
        setApiId(keep);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(m_choice, 1);
    row->addWidget(clear);
    row->addWidget(manage);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("淘宝接口："), row);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // No accept check is passed: OK with nothing chosen is valid and means apiId 0.
    layout->addWidget(makeOkCancel(this, {}));
    resize(420, 110);
    reload();
    setApiId(apiId);
}

// QComboBox makes the first item added to an empty box current by itself, so reload() alone would
// seem to choose the first shop. Call setApiId() after it, as the constructor does.
void TfrmSelectAppKey::reload()
{
    m_choice->clear();
    for (const tAppKeyInfo& shop : StoreAdmin::ListAppKeys(m_store))
        m_choice->addItem(shop.nick.trimmed(), shop.apiId);
}

int TfrmSelectAppKey::apiId() const
{
    return m_choice->currentIndex() >= 0 ? m_choice->currentData().toInt() : 0;
}

// An unknown id selects nothing, because findData() returns -1. With shops 3 and 7 listed in that
// order, setApiId(7) picks index 1, while setApiId(9) gives index -1 and apiId() then returns 0.
void TfrmSelectAppKey::setApiId(int apiId)
{
    m_choice->setCurrentIndex(apiId > 0 ? m_choice->findData(apiId) : -1);
}
