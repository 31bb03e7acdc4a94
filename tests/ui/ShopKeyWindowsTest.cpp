// The shop-key windows against the local open platform: the browser's
// redirect brings a code (or a session key, or an error) to the loopback
// listener, the code is exchanged, and what is stored and shown never holds
// a secret in the clear.
#include "UiTestSupport.h"

#include "LocalOpenPlatform.h"
#include "app/RunServices.h"
#include "base/MessageBoxes.h"
#include "platform/AuthRedirectListener.h"
#include "records/PlatformSettings.h"
#include "records/TMyComm.h"
#include "service/ServiceConfig.h"
#include "store/StoreAdmin.h"
#include "store/TMyDbCls.h"
#include "ui/accounts/ShopKeyWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>

namespace {

// The local platform exchanges this code for the session key below. Both have to agree with the
// fixture that SetUp() loads.
const QString kShopCode = QStringLiteral("DEMO-AUTH-YUNSHANG");
const QString kShopSession = QStringLiteral("6100e1d8demo2b1f7a9c4e0session");

// Runs the key windows with a platform and a browser that are both local. TfrmAddApiKeyInfo opens
// pages through a replaceable function, and the tests put their own in its place: browserAnswers()
// sends a redirect back to the listener, while pasteWhenAsked() plays the seller who types the
// code. PlatformSettings and the opener are shared by the whole process, so TearDown() has to put
// both back.
class ShopKeyWindowsTest : public StoreHomeTest
{
protected:
    void SetUp() override
    {
        StoreHomeTest::SetUp();
        ASSERT_TRUE(m_platform.loadFixture(QStringLiteral(VERBANDO_PLATFORM_FIXTURE)));
        ASSERT_TRUE(m_platform.start());
        // Only possible after start(), so that the settings handed out belong to the running
        // platform.
        PlatformSettings::install(m_platform.settings());
        // openUrl() returns a reference to the shared function, so a copy is kept. The
        // replacements capture this, and one left in place after the test would call into a
        // destroyed fixture.
        m_savedOpener = TfrmAddApiKeyInfo::openUrl();
    }
    void TearDown() override
    {
        TfrmAddApiKeyInfo::openUrl() = m_savedOpener;
        m_platform.stop();
        PlatformSettings::install(std::nullopt);
        StoreHomeTest::TearDown();
    }

    // The browser: remembers the page it was asked to open and, like the
    // platform's page after the seller agreed, sends it back to the redirect
    // address with `reply` (and the page's state) as query.
    void browserAnswers(const QString& reply, bool keepState = true)
    {
        // reply and keepState are captured by value because the opener runs long after this
        // function has returned.
        TfrmAddApiKeyInfo::openUrl() = [this, reply, keepState](const QUrl& page) {
            opened = page;
            const QUrlQuery query(page);
            // The way back is itself an address, percent-encoded inside the query, so it must be
            // fully decoded before it can be used as a URL.
            QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            QString q = reply;
            if (keepState)
                q += QStringLiteral("&state=") + query.queryItemValue(QStringLiteral("state"));
            back.setQuery(q);
            // The request waits for the next turn of the event loop, so the opener first returns
            // to the dialog, as a real browser would let it. With m_network as the context, the
            // call is dropped if that object is gone.
            QTimer::singleShot(0, &m_network, [this, back] {
                QNetworkReply* r = m_network.get(QNetworkRequest(back));
                QObject::connect(r, &QNetworkReply::finished, r, [this, r] {
                    browserStatus = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    r->deleteLater();
                });
            });
            // Tells the dialog that the page could be opened.
            return true;
        };
    }

    // The dialog filled in for the demo shop.
    void fill(TfrmAddApiKeyInfo& dialog)
    {
        // The spaces around the name are deliberate: the first test looks the shop up without
        // them.
        dialog.nickEdit()->setText(QStringLiteral(" yunshang "));
        dialog.appKeyEdit()->setText(QStringLiteral("12450001"));
        dialog.secretEdit()->setText(QStringLiteral("demo-shop-secret-yunshang"));
    }

    // Closes the code dialog once it is up, with `code` pasted (empty: "退出(&Q)").
    void pasteWhenAsked(const QString& code)
    {
        // Must be armed before fetchSessionKey(), which blocks while the code dialog is open. The
        // timer then fires inside that dialog's own event loop.
        QTimer::singleShot(0, [this, code] { pasteNow(code); });
    }
    void pasteNow(const QString& code)
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("frmGetSSK")) {
            // The dialog may not be up yet, or another modal one may be in front, so it looks
            // again every 10 ms.
            QTimer::singleShot(10, [this, code] { pasteNow(code); });
            return;
        }
        if (code.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("edtCode"))->setText(code);
        dialog->accept();
    }

    QUrl opened;
    int browserStatus = 0;
    LocalOpenPlatform m_platform;

private:
    QNetworkAccessManager m_network;
    std::function<bool(const QUrl&)> m_savedOpener;
};

TEST_F(ShopKeyWindowsTest, TheRedirectedCodeIsExchangedAndTheSessionStored)
{
    TfrmMAppInfo window(run().store());
    EXPECT_EQ(window.grid()->topLevelItemCount(), 0);
    browserAnswers(QStringLiteral("code=") + kShopCode);
    // The callback plays the seller at the open dialog, and its true stands for pressing OK. The
    // session key is fetched inside it, so it is already in the form when the row is saved.
    ASSERT_TRUE(window.addRow([&](TfrmAddApiKeyInfo& dialog) {
        fill(dialog);
        EXPECT_EQ(dialog.secretEdit()->echoMode(), QLineEdit::PasswordEchoOnEdit);
        EXPECT_TRUE(dialog.fetchSessionKey());
        EXPECT_EQ(dialog.sessionEdit()->text(), kShopSession);
        return true;
    }));
    // The browser was sent to the platform's page for the key, with our way back.
    EXPECT_EQ(opened.path(), QStringLiteral("/auth/authorize.htm"));
    const QUrlQuery query(opened);
    EXPECT_EQ(query.queryItemValue("appkey"), QStringLiteral("12450001"));
    EXPECT_TRUE(query.queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://127.0.0.1:"));
    EXPECT_EQ(query.queryItemValue("state").size(), 32);
    // The code reaches the dialog before the browser has read the listener's answer, so the status
    // may arrive only after fetchSessionKey() has returned.
    EXPECT_TRUE(waitFor([&] { return browserStatus != 0; }));
    EXPECT_EQ(browserStatus, 200);
    // The code went to the container, once.
    int exchanges = 0;
    for (const auto& request : m_platform.requests())
        if (request.path == "/container") {
            ++exchanges;
            EXPECT_EQ(request.params.at("authcode"), kShopCode.toStdString());
        }
    EXPECT_EQ(exchanges, 1);

    // Stored trimmed, with the session key: the shop's keys are complete.
    tAppKeyInfo stored;
    // The record is looked up by the shop's name, and the call fills in the other fields.
    stored.nick = QStringLiteral("yunshang");
    ASSERT_TRUE(run().store().GetAppKeyInfo(stored));
    EXPECT_GT(stored.apiId, 0);
    EXPECT_EQ(stored.sessionkey, kShopSession);
    EXPECT_TRUE(stored.IsOk());
    // The grid shows the secret and the session key masked.
    ASSERT_EQ(window.grid()->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = window.grid()->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("yunshang"));
    EXPECT_EQ(row->text(1), QStringLiteral("12450001"));
    // The mask has one asterisk for each character, 25 for this secret, so its length can be seen
    // but not its text.
    EXPECT_EQ(row->text(2), QString(QStringLiteral("demo-shop-secret-yunshang").size(), u'*'));
    EXPECT_EQ(row->text(3), QString(kShopSession.size(), u'*'));
    // No message ever shows a secret.
    for (const QString& text : messages().texts()) {
        EXPECT_FALSE(text.contains(QStringLiteral("demo-shop-secret")));
        EXPECT_FALSE(text.contains(kShopSession));
    }
}

TEST_F(ShopKeyWindowsTest, ErrorsAndRepliesWithoutACodeLeaveTheSessionEmpty)
{
    struct Case
    {
        const char* name;
        QString reply;      // what the browser brings back; empty: the seller pastes
        QString pasted;     // the code pasted (empty with no reply: cancelled)
        QString session;    // the session key expected
        QString reasonPart; // part of the failure message
    };
    // The cases cover both ways to a session key: by the browser's redirect and, when no redirect
    // comes, by pasting. In the last one reply and code are both empty, so the code dialog is
    // cancelled.
    const Case cases[] = {
        {"a session key given directly", "top_session=" + kShopSession, {}, kShopSession, {}},
        {"the platform's error",
         "error=access_denied&error_description=用户拒绝授权",
         {},
         {},
         "用户拒绝授权"},
        {"a reply without a code", "foo=bar", {}, {}, "授权返回中没有授权码"},
        {"a pasted code", {}, kShopCode, kShopSession, {}},
        {"a pasted code the platform refuses", {}, "WRONG-CODE", {}, "获取淘宝接口Session Key失败！"},
        {"cancelled", {}, {}, {}, "获取淘宝接口Session Key失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        if (!c.reply.isEmpty())
            browserAnswers(c.reply);
        else {
            // This browser opens the page but sends nothing back, so the listener gets no request
            // and the code has to be pasted.
            TfrmAddApiKeyInfo::openUrl() = [this](const QUrl& page) {
                opened = page;
                return true;
            };
            pasteWhenAsked(c.pasted);
        }
        // An empty record makes this the dialog for a new shop.
        TfrmAddApiKeyInfo dialog(run().store(), tAppKeyInfo());
        fill(dialog);
        dialog.sessionEdit()->clear();
        // The result must be true exactly when a session key is expected, whichever way it came.
        EXPECT_EQ(dialog.fetchSessionKey(), !c.session.isEmpty());
        EXPECT_EQ(dialog.sessionEdit()->text(), c.session);
        if (c.session.isEmpty()) {
            // An assertion and not an expectation, because the next lines index the first text.
            ASSERT_EQ(messages().texts().size(), 1);
            EXPECT_TRUE(messages().texts()[0].startsWith(QStringLiteral("获取淘宝接口Session Key失败！")));
            EXPECT_TRUE(messages().texts()[0].contains(c.reasonPart)) << messages().texts()[0].toStdString();
        } else {
            EXPECT_TRUE(messages().texts().isEmpty());
        }
    }
    // A failed authorisation still lets the keys be saved, without a session.
    TfrmAddApiKeyInfo dialog(run().store(), tAppKeyInfo());
    fill(dialog);
    dialog.sessionEdit()->clear();
    ASSERT_TRUE(dialog.saveRow());
    tAppKeyInfo stored;
    stored.nick = QStringLiteral("yunshang");
    ASSERT_TRUE(run().store().GetAppKeyInfo(stored));
    // IsOk() wants the session key as well, while IsOk2() is content without it.
    EXPECT_FALSE(stored.IsOk());
    EXPECT_TRUE(stored.IsOk2());
}

TEST_F(ShopKeyWindowsTest, RequiredFieldsDuplicateShopsAndDeleting)
{
    TfrmMAppInfo window(run().store());
    // Each row leaves out one field. The key made of a single space shows that blank text counts
    // as missing.
    const struct
    {
        const char* nick;
        const char* key;
        const char* secret;
        const char* message;
    } missing[] = {{"", "k", "s", "请输入店铺帐号！"},
                   {"shop", " ", "s", "请输入淘宝接口App Key！"},
                   {"shop", "k", "", "请输入淘宝接口App Secret！"}};
    for (const auto& m : missing) {
        messages().clear();
        // The callback confirms with true, so it is the dialog's own check that refuses the row
        // and shows the message.
        EXPECT_FALSE(window.addRow([&](TfrmAddApiKeyInfo& dialog) {
            dialog.nickEdit()->setText(QString::fromUtf8(m.nick));
            dialog.appKeyEdit()->setText(QString::fromUtf8(m.key));
            dialog.secretEdit()->setText(QString::fromUtf8(m.secret));
            return true;
        }));
        EXPECT_EQ(messages().texts(), QStringList{QString::fromUtf8(m.message)});
    }
    // Authorising asks for the same fields, with its own wording for the shop.
    TfrmAddApiKeyInfo empty(run().store(), tAppKeyInfo());
    messages().clear();
    EXPECT_FALSE(empty.fetchSessionKey());
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("请输入淘宝帐号！")});

    // Adds a shop whose key is derived from its name, so that two shops differ in both and only
    // the name can clash.
    auto add = [&](const QString& nick) {
        return window.addRow([&](TfrmAddApiKeyInfo& dialog) {
            dialog.nickEdit()->setText(nick);
            dialog.appKeyEdit()->setText(QStringLiteral("key-") + nick);
            dialog.secretEdit()->setText(QStringLiteral("secret"));
            return true;
        });
    };
    ASSERT_TRUE(add(QStringLiteral("甲店")));
    ASSERT_TRUE(add(QStringLiteral("乙店")));
    messages().clear();
    EXPECT_FALSE(add(QStringLiteral("甲店")));
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("淘宝店铺帐号不能重复！")});
    ASSERT_EQ(window.grid()->topLevelItemCount(), 2);

    // Editing keeps the row's key; renaming onto the other shop is refused.
    window.grid()->setCurrentItem(window.grid()->topLevelItem(1));
    // Row 1 is 乙店. Taking the name of the other shop is refused, and the next edit to a free name
    // succeeds on the same row.
    EXPECT_FALSE(window.editRow([](TfrmAddApiKeyInfo& dialog) {
        dialog.nickEdit()->setText(QStringLiteral("甲店"));
        return true;
    }));
    EXPECT_TRUE(window.editRow([](TfrmAddApiKeyInfo& dialog) {
        dialog.nickEdit()->setText(QStringLiteral("丙店"));
        return true;
    }));
    // Still two: the edit changed the stored row and did not add a third. The row also stays
    // current in the grid, which the lines below rely on.
    EXPECT_EQ(StoreAdmin::ListAppKeys(run().store()).size(), 2);
    EXPECT_EQ(window.grid()->currentItem()->text(0), QStringLiteral("丙店"));

    // The binding dialog lists the shops; "清除" unbinds.
    const int id = window.grid()->currentItem()->data(0, Qt::UserRole).toInt();
    // The row's id is kept in the user data of the first column, and the dialog starts with the
    // shop it belongs to.
    TfrmSelectAppKey select(run().store(), id);
    EXPECT_EQ(select.shopChoice()->count(), 2);
    EXPECT_EQ(select.apiId(), id);
    EXPECT_EQ(select.shopChoice()->currentText(), QStringLiteral("丙店"));
    select.setApiId(0);
    // An id of 0 means that no shop is bound.
    EXPECT_EQ(select.apiId(), 0);

    EXPECT_FALSE(window.deleteRow()); // No
    // Without a queued answer the question above counted as No and nothing was deleted; this Yes
    // lets the same call go through.
    messages().queueAnswer(mrYes);
    EXPECT_TRUE(window.deleteRow());
    EXPECT_EQ(window.grid()->topLevelItemCount(), 1);
    EXPECT_EQ(StoreAdmin::ListAppKeys(run().store()).size(), 1);
}

TEST_F(ShopKeyWindowsTest, HelpOpensTheMakersPageOnKeysElseTheAuthorisationPage)
{
    TfrmAddApiKeyInfo::openUrl() = [this](const QUrl& page) {
        opened = page;
        return true;
    };
    const QString ini = run().comm().IniFileName.get();
    for (const QString& makers : {QStringLiteral("https://maker.example.cn/keys"), QString()}) {
        // The file is read, changed and written back in each pass, so the other service settings
        // stay as they were.
        ServiceConfig config = ServiceConfig::fromIni(ini);
        config.keyHelpPage = makers;
        ASSERT_TRUE(config.saveToIni(ini));
        // Cleared so that the page from the first pass can't satisfy the check in the second.
        opened.clear();
        TfrmAddApiKeyInfo dialog(run().store(), tAppKeyInfo());
        dialog.findChild<QPushButton*>(QStringLiteral("btnHelp"))->click();
        // The first pass expects the page from the file. The second has stored an empty one, so
        // the button falls back to the platform's authorisation page.
        EXPECT_EQ(opened.toString(), makers.isEmpty() ? PlatformSettings::current().authorizeUrl : makers);
    }
}

// No fixture is needed: the parser works on the head of a request, the expected path and the state
// alone. It has to tell the awaited redirect from any other request that reaches the port.
TEST(AuthRedirectRequestTest, OnlyOurAddressWithOurStateIsAccepted)
{
    const QString path = QLatin1String(AuthRedirectListener::kPath);
    const QString state = QStringLiteral("abc123");
    // Accepted means "this is our redirect", not "it worked": a refusal by the platform or a reply
    // without a code is accepted and carries an error. An error wins over a code sent with it. In
    // the second case %20 is a space followed by the digit 2, which gives "C 2". The full address
    // in the request line is refused even though its path matches.
    const struct
    {
        QByteArray head;
        bool accepted;
        QString code;
        QString session;
        QString error;
    } cases[] = {
        {"GET /verbando/authorized?code=C1&state=abc123 HTTP/1.1\r\n\r\n", true, "C1", {}, {}},
        {"GET /verbando/authorized?authcode=C%202&state=abc123 HTTP/1.1\r\n", true, "C 2", {}, {}},
        {"GET /verbando/authorized?top_session=S1&state=abc123 HTTP/1.1\r\n", true, {}, "S1", {}},
        {"GET /verbando/authorized?error=denied&code=C1&state=abc123 HTTP/1.1\r\n", true, {}, {}, "denied"},
        {"GET /verbando/authorized?state=abc123 HTTP/1.1\r\n", true, {}, {}, "授权返回中没有授权码"},
        {"GET /verbando/authorized?code=C1&state=other HTTP/1.1\r\n", false, {}, {}, {}},
        {"GET /verbando/authorized?code=C1 HTTP/1.1\r\n", false, {}, {}, {}},
        {"GET /elsewhere?code=C1&state=abc123 HTTP/1.1\r\n", false, {}, {}, {}},
        {"POST /verbando/authorized?code=C1&state=abc123 HTTP/1.1\r\n", false, {}, {}, {}},
        {"GET http://evil.example/verbando/authorized?code=C1&state=abc123 HTTP/1.1\r\n", false, {}, {}, {}},
        {"\x01\x02 garbage", false, {}, {}, {}},
        {"", false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        const AuthRedirectRequest request = parseAuthRedirectRequest(c.head, path, state);
        EXPECT_EQ(request.accepted, c.accepted);
        // A request that is not ours must carry no code, session key or error at all, so that it
        // can't end the wait with a result.
        if (!c.accepted) {
            EXPECT_FALSE(request.reply.hasResult());
            continue;
        }
        EXPECT_EQ(request.reply.code, c.code);
        EXPECT_EQ(request.reply.sessionKey, c.session);
        EXPECT_EQ(request.reply.error, c.error);
    }
    // Without a state of our own nothing is accepted.
    EXPECT_FALSE(
        parseAuthRedirectRequest("GET /verbando/authorized?code=C1&state= HTTP/1.1\r\n", path, {}).accepted);
}

} // namespace
