#pragma once

#include "records/tAppKeyInfo.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class AuthRedirectListener;
struct AuthRedirect;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class TMyDbCls;

// One "*" per character: how secrets and session keys are shown.
QString maskedSecret(const QString& secret);

// "淘宝接口授权": waits for the authorisation code. The code (or a session
// key) arrives by itself through the loopback redirect, or the seller pastes
// the code the page shows.
class TfrmGetSSK : public QDialog
{
public:
    explicit TfrmGetSSK(AuthRedirectListener* listener, QWidget* parent = nullptr);

    QLineEdit* codeEdit() const { return m_code; }
    QString code() const;
    // Set when the redirect brought a session key directly.
    QString sessionKey() const { return m_sessionKey; }
    // The platform's error, or why the redirect was of no use.
    QString error() const { return m_error; }

    // What the redirect brought; closes the dialog.
    void redirected(const AuthRedirect& reply);

private:
    QLineEdit* m_code = nullptr;
    QString m_sessionKey;
    QString m_error;
};

// "淘宝接口信息": one shop's keys, with the authorisation that fetches the
// session key.
class TfrmAddApiKeyInfo : public QDialog
{
public:
    TfrmAddApiKeyInfo(TMyDbCls& store, const tAppKeyInfo& row, QWidget* parent = nullptr);

    // "获取": opens the authorise page and turns the code into a session key.
    // True when a session key came back.
    bool fetchSessionKey();
    // "保存(&S)": checks and writes the row; true when stored.
    bool saveRow();

    const tAppKeyInfo& row() const { return m_row; }
    QLineEdit* nickEdit() const { return m_nick; }
    QLineEdit* appKeyEdit() const { return m_appKey; }
    QLineEdit* secretEdit() const { return m_secret; }
    QLineEdit* sessionEdit() const { return m_session; }

    // How the system browser is asked to open a page; tests stand in for it.
    static std::function<bool(const QUrl&)>& openUrl();

private:
    bool require(QLineEdit* field, const QString& message);

    TMyDbCls& m_store;
    tAppKeyInfo m_row;
    QLineEdit* m_nick = nullptr;
    QLineEdit* m_appKey = nullptr;
    QLineEdit* m_secret = nullptr;
    QLineEdit* m_session = nullptr;
};

// "淘宝接口设置": every shop's keys, secrets masked.
class TfrmMAppInfo : public QDialog
{
public:
    explicit TfrmMAppInfo(TMyDbCls& store, QWidget* parent = nullptr);

    void reload();
    QTreeWidget* grid() const { return m_grid; }
    // The toolbar's work; `edit` stands in for the modal edit dialog (null: the real one).
    bool addRow(const std::function<bool(TfrmAddApiKeyInfo&)>& edit = {});
    bool editRow(const std::function<bool(TfrmAddApiKeyInfo&)>& edit = {});
    bool deleteRow();

private:
    bool runEditor(const tAppKeyInfo& row, const std::function<bool(TfrmAddApiKeyInfo&)>& edit);

    TMyDbCls& m_store;
    QTreeWidget* m_grid = nullptr;
};

// "请设置淘宝店铺接口": chooses the shop whose keys an account uses.
class TfrmSelectAppKey : public QDialog
{
public:
    TfrmSelectAppKey(TMyDbCls& store, int apiId, QWidget* parent = nullptr);

    void reload();
    // 0 when none is chosen ("清除").
    int apiId() const;
    void setApiId(int apiId);
    QComboBox* shopChoice() const { return m_choice; }

private:
    TMyDbCls& m_store;
    QComboBox* m_choice = nullptr;
};
