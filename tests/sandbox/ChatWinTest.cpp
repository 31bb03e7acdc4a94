// Chat windows, main windows and browser views of the seller's client, run
// against the sandbox.
#include "SandboxFixture.h"

#include <functional>

#include "base/AnsiCodec.h"
#include "chatclient/IProfileLookup.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TChatWinList.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/TWangWangList.h"
#include "records/TMyComm.h"

namespace {

// Profiles are opaque to the chat-window code; the lookup hands out
// addresses of these.
struct FakeProfile
{
    // Compared exactly, case included, and the first entry that matches wins, so a test should
    // give each profile its own account.
    QString account;
    int runType = 0;
};

// Keeps the profiles of a test in memory and counts how often it is asked. The list holds pointers
// to separately allocated profiles, so the addresses handed out stay valid when the list grows;
// removing an entry or clearing the list ends the life of its profile.
class FakeProfiles : public IProfileLookup
{
public:
    std::vector<std::unique_ptr<FakeProfile>> profiles;
    // Goes up on every call of GetProfileOfAcc, also when nothing is found, so a test can tell
    // whether a step asked again.
    int lookups = 0;

    // The cast turns the address into the opaque type that the interface speaks of. An account
    // without an entry gives nullptr, which a chat window must cope with.
    tAccProfile* GetProfileOfAcc(const QString& Account) override
    {
        ++lookups;
        for (const auto& profile : profiles) {
            if (profile->account == Account)
                return reinterpret_cast<tAccProfile*>(profile.get());
        }
        return nullptr;
    }
    // Casts back to the type that GetProfileOfAcc cast from. The pointer must come from this
    // lookup and must not be null, since it is read without a check; the same holds for
    // setRunTypeOf.
    int runTypeOf(const tAccProfile* profile) const override
    {
        return reinterpret_cast<const FakeProfile*>(profile)->runType;
    }
    void setRunTypeOf(tAccProfile* profile, int runType) override
    {
        reinterpret_cast<FakeProfile*>(profile)->runType = runType;
    }
};

const QString kShop = QStringLiteral("shop");

// Builds a client with the one seller "shop". Both arguments are raw JSON without an outer comma
// or bracket: sellerOptions holds further members of the seller object, buyers the elements of the
// array. With "endButton": "关闭" as sellerOptions the seller becomes {"account": "shop",
// "endButton": "关闭"}.
QByteArray shopWithBuyers(const QByteArray& sellerOptions, const QByteArray& buyers)
{
    // The seller object stays open here so that the options can still be added; the last append
    // closes it, then the array, and starts the buyers.
    QByteArray json = R"({"sellers": [{"account": "shop")";
    if (!sellerOptions.isEmpty())
        json += ", " + sellerOptions;
    json += R"(}], "buyers": [)" + buyers + "]}";
    return json;
}

const QByteArray kTomSaysHi = R"({"account": "tom", "seller": "shop", "messages": ["hi"]})";

} // namespace

class ChatWin : public SandboxTest
{
protected:
    // The profile lookup and MyComm live outside the fixture and would carry over into the next
    // test, so they are cleared here, before the base class takes its own part down. Tests that
    // run several clients in a loop also call this themselves, so it has to bear being run more
    // than once.
    void TearDown() override
    {
        setProfileLookup(nullptr);
        MyComm.reset();
        SandboxTest::TearDown();
    }

    // A chat window object for the seller's open chat window, initialised.
    std::unique_ptr<TChatWin> openChat(const QString& seller = kShop)
    {
        // Carries out what is already due, such as a buyer's first message, because chatWindowOf
        // can find a window only after the client has opened it. A test must have called start
        // before.
        sandbox().runPending();
        auto chat = std::make_unique<TChatWin>(sandbox().chatWindowOf(seller), TChatWin::kChatTypeWorkbench);
        chat->WinInit();
        return chat;
    }
};

TEST_F(ChatWin, RecognisesChatAndMainWindowsByStructureAndTitle)
{
    SandboxWorkbench& sb = start(oneSeller());
    // Builds the nesting that a chat window is known by: a StandardFrame with the title, a panel
    // inside it, and in that panel the window whose text marks the chat view.
    auto frame = [&](const QString& title, const QString& containerText) {
        const auto top = sb.addWindow(0, QStringLiteral("StandardFrame"), title);
        const auto inner = sb.addWindow(top, QStringLiteral("StandardWindow"), QStringLiteral("Panel"));
        sb.addWindow(inner, QStringLiteral("StandardWindow"), containerText);
        return top;
    };
    // The title needs " - " with a blank on both sides, so "tom -shop" and "tom-shop" fail, while
    // a bare " - " passes although it names nobody. The text of the container must fit as well:
    // the right title over "ChatView_Container" is no chat window.
    struct Case
    {
        const char16_t* title;
        const char16_t* container;
        bool chat;
    } cases[] = {
        {u"tom - shop", u"ChatView_ExpandContainer", true},
        {u"tom -shop", u"ChatView_ExpandContainer", false},
        {u"tom-shop", u"ChatView_ExpandContainer", false},
        {u"tom - shop", u"ChatView_Container", false},
        {u" - ", u"ChatView_ExpandContainer", true},
    };
    for (const Case& c : cases) {
        const auto window = frame(QString::fromUtf16(c.title), QString::fromUtf16(c.container));
        EXPECT_EQ(TChatWin::ISChatWin(window), c.chat) << QString::fromUtf16(c.title).toStdString() << " / "
                                                       << QString::fromUtf16(c.container).toStdString();
    }

    // Main windows: title before "-卖家工作台", and the tool bar only main windows have.
    const auto real = sb.mainWindowOf(kShop);
    EXPECT_EQ(TWangWang::GetAccount(real), kShop);
    EXPECT_TRUE(TWangWang::FixIsWangWang(real));
    // An empty account is the answer both for a window that is no main window and for one with
    // nothing before the suffix. Blanks around the name are cut off: " shop:a1 " gives "shop:a1",
    // with the sub-account kept.
    struct MainCase
    {
        const char16_t* title;
        bool toolBar;
        const char16_t* account;
    } mainCases[] = {
        {u" shop:a1 -卖家工作台", true, u"shop:a1"},
        {u"-卖家工作台", true, u""},
        {u"x-卖家工作台", false, u""}, // a chat window whose buyer is called so
        {u"shop", true, u""},
    };
    for (const MainCase& c : mainCases) {
        const auto top = sb.addWindow(0, QStringLiteral("StandardFrame"), QString::fromUtf16(c.title));
        // The tool bar is left out for the one case whose title alone would pass, which shows that
        // the title is not enough.
        if (c.toolBar)
            sb.addWindow(top, QStringLiteral("FixedToolBar"), QString());
        EXPECT_EQ(TWangWang::GetAccount(top), QString::fromUtf16(c.account))
            << QString::fromUtf16(c.title).toStdString();
    }
}

TEST_F(ChatWin, InitialisationFindsControlsViewsAccountsAndProfile)
{
    SandboxWorkbench& sb = start(shopWithBuyers({}, kTomSaysHi));
    auto profiles = std::make_shared<FakeProfiles>();
    profiles->profiles.push_back(std::make_unique<FakeProfile>(FakeProfile{kShop, 2}));
    // Has to be in place before openChat, because the window looks for its profile while it is
    // being initialised.
    setProfileLookup(profiles);

    auto chat = openChat();
    const auto parts = sb.chatParts(kShop);
    EXPECT_EQ(chat->MyEditH, parts.edit);
    EXPECT_EQ(chat->MyCloseH, parts.endButton) << "结束对话 is preferred to 关闭";
    ASSERT_TRUE(chat->InitSucc());
    EXPECT_EQ(chat->ChatWebCls->WebH(), parts.transcript);
    // The list of all views holds the transcript and the buyer card; the list of information views
    // holds the card alone.
    EXPECT_EQ(chat->WebClsList.Count(), 2);
    ASSERT_EQ(chat->InfoWebClsList.Count(), 1);
    EXPECT_EQ(chat->InfoWebClsList.Get(0)->WebH(), parts.info);
    // An index past the end gives nullptr instead of failing, so callers may ask without comparing
    // with Count first.
    EXPECT_EQ(chat->WebClsList.Get(5), nullptr);
    // The full name carries the "cntaobao" prefix, cAccNameAndSub on the next line leaves it out.
    // Comparing one form with the other never matches.
    EXPECT_EQ(chat->ClsAccInfo.cFullAccName(), QStringLiteral("cntaobaotom"));
    EXPECT_EQ(chat->SeftAccInfo.cAccNameAndSub(), kShop);
    // The chat window and the seller's main window share this value, which is what lets one be
    // found from the other.
    EXPECT_EQ(chat->iThreadProcessId(), TFunCommCls::GetThreadProcessId(sb.mainWindowOf(kShop)));
    EXPECT_EQ(chat->iRunType(), 2);
    chat->setiRunType(3);
    EXPECT_EQ(profiles->profiles.front()->runType, 3) << "the run mode lives in the profile";

    // A re-initialisation keeps the profile it has.
    const int lookups = profiles->lookups;
    // The counter was read just before, so a single further lookup during the second
    // initialisation would show up as a difference.
    chat->ReWinInit();
    EXPECT_EQ(profiles->lookups, lookups);
    EXPECT_TRUE(chat->InitSucc());

    // Without a profile: run mode -1, writes go nowhere.
    profiles->profiles.clear();
    // A second object on the same frame is needed: initialising the first one again would keep its
    // old profile and never reach the case without one.
    TChatWin other(parts.frame, TChatWin::kChatTypeWorkbench);
    other.WinInit();
    EXPECT_EQ(other.Profile, nullptr);
    EXPECT_EQ(other.iRunType(), -1);
    other.setiRunType(2);
    EXPECT_EQ(other.iRunType(), -1);
}

TEST_F(ChatWin, CloseButtonIsTheFallbackForEndingConversations)
{
    // This option gives the window no 结束对话 button, so the search for it comes up empty and 关闭 has
    // to serve.
    SandboxWorkbench& sb = start(shopWithBuyers(R"("endButton": "关闭")", kTomSaysHi));
    auto chat = openChat();
    const auto parts = sb.chatParts(kShop);
    // Stops the test if the sandbox made the preferred button after all, as the checks below would
    // then say nothing about the fallback.
    ASSERT_EQ(parts.endButton, 0u);
    EXPECT_EQ(chat->MyCloseH, parts.closeButton);
    // Nobody waits behind tom, so ending his conversation closes the whole frame instead of
    // showing the next buyer.
    EXPECT_TRUE(chat->DoWinClose());
    EXPECT_TRUE(TFunCommCls::WinIsClose(parts.frame));
    EXPECT_FALSE(chat->ExistChatWin()) << "the worker sees that its window is gone";
}

TEST_F(ChatWin, PageKindsFromTrimmedAddresses)
{
    SandboxWorkbench& sb = start(shopWithBuyers({}, kTomSaysHi));
    sb.runPending();
    const auto parts = sb.chatParts(kShop);
    // The type is 0 for the message history page, 1 for a page on one of the information domains
    // and 255 for anything else. Blanks around the address and a query after it do not matter, but
    // the page name does: Other.htm in the same folder gives 255.
    struct Case
    {
        const char* url;
        int type;
    } cases[] = {
        {"  alires:///MsgHistory/MsgHistory.htm  ", 0}, {"alires:///MsgHistory/MsgHistory.htm?uid=x", 0},
        {"alires:///MsgHistory/Other.htm", 255},        {"http://buyer.taobao.com/card.htm?uid=x", 1},
        {"https://tools.alisoft.com/shop", 1},          {"about:blank", 255},
    };
    for (const Case& c : cases) {
        sb.setBrowserUrl(parts.transcript, QString::fromUtf8(c.url));
        // A new view is made after the address has been set, so each case is judged by its own
        // address and not by an earlier one.
        TWebCls view(parts.transcript, nullptr);
        EXPECT_EQ(view.WebType(), c.type) << c.url;
    }
    // The new list replaces the old one and does not add to it, which is why the taobao.com
    // address checked next falls from 1 to 255.
    TWebCls::setInfoPageDomains({QStringLiteral("example.org")});
    sb.setBrowserUrl(parts.transcript, QStringLiteral("http://buyer.taobao.com/card.htm"));
    EXPECT_EQ(TWebCls(parts.transcript, nullptr).WebType(), 255) << "the domains are a setting";
    // The domains are static and TearDown of this fixture does not restore them, so they are put
    // back by hand for the tests that follow. The check above is an EXPECT, which lets the test
    // run on to this line even when it fails.
    TWebCls::setInfoPageDomains({QStringLiteral("taobao.com"), QStringLiteral("alisoft.com")});
}

TEST_F(ChatWin, LaterBrowserWithoutDocumentBecomesTheTranscriptView)
{
    SandboxWorkbench& sb = start(shopWithBuyers({}, kTomSaysHi));
    sb.runPending();
    const auto parts = sb.chatParts(kShop);
    // Both documents are cut off before the window is initialised, because that is when the views
    // are sorted. With no address to go by, each view is taken for the transcript and the later
    // one, here the card, stays.
    sb.setDocumentReachable(parts.transcript, false);
    sb.setDocumentReachable(parts.info, false);
    auto chat = openChat();
    ASSERT_TRUE(chat->ChatWebCls);
    EXPECT_EQ(chat->ChatWebCls->WebH(), parts.info);
    EXPECT_FALSE(chat->ChatWebCls->HasDocument());
    EXPECT_EQ(chat->InfoWebClsList.Count(), 0);

    // The snapshot tries to reach the document again.
    QByteArray snapshot;
    EXPECT_FALSE(chat->ChatWebCls->GetChatListData(snapshot));
    // A failed read leaves the buffer as it was, so nothing half read can pass for a transcript.
    EXPECT_TRUE(snapshot.isEmpty());
    sb.setDocumentReachable(parts.transcript, true);
    sb.setDocumentReachable(parts.info, true);
    // The views have to be sorted again now that they have addresses; until then ChatWebCls still
    // points at the card.
    chat->ReWinInit();
    ASSERT_EQ(chat->ChatWebCls->WebH(), parts.transcript);
    EXPECT_TRUE(chat->ChatWebCls->GetChatListData(snapshot));
    EXPECT_TRUE(snapshot.contains("SendID=cntaobaotom"));
}

TEST_F(ChatWin, TranscriptThatStopsAnsweringIsLoggedOnceUntilItAnswersAgain)
{
    SandboxWorkbench& sb = start(shopWithBuyers({}, kTomSaysHi));
    auto chat = openChat();
    ASSERT_TRUE(chat->ChatWebCls);
    const auto transcript = sb.chatParts(kShop).transcript;
    // Reads once and reports whether it worked, checking on the way that success and a filled
    // snapshot go together.
    const auto reads = [&] {
        QByteArray snapshot;
        const bool read = chat->ChatWebCls->GetChatListData(snapshot);
        EXPECT_EQ(read, !snapshot.isEmpty());
        return read;
    };
    // Runs the cycles with stderr captured and returns what they logged. Captures of this kind
    // cannot be nested, so the cycles must not call logged themselves.
    const auto logged = [&](const std::function<void()>& cycles) {
        ::testing::internal::CaptureStderr();
        cycles();
        return QString::fromStdString(::testing::internal::GetCapturedStderr());
    };

    // A transcript that has answered from the start logs nothing, so the message about reading
    // again needs a failure before it.
    EXPECT_TRUE(logged([&] { EXPECT_TRUE(reads()); }).isEmpty());
    sb.setDocumentReachable(transcript, false);
    // Five failed reads in a row make one line, as the log is written when the state changes and
    // not on each cycle.
    QString log = logged([&] {
        for (int cycle = 0; cycle < 5; ++cycle)
            EXPECT_FALSE(reads());
    });
    EXPECT_EQ(log.count(QStringLiteral("cannot be read")), 1) << log.toStdString();
    sb.setDocumentReachable(transcript, true);
    // The first read ends the failure and logs it, the second finds nothing changed and stays
    // silent. Neither of the two phrases contains the other, so they can be counted apart.
    log = logged([&] {
        EXPECT_TRUE(reads());
        EXPECT_TRUE(reads());
    });
    EXPECT_EQ(log.count(QStringLiteral("can be read again")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("cannot be read")), 0);
}

TEST_F(ChatWin, SnapshotNeedsMoreThanAHundredBytes)
{
    SandboxWorkbench& sb = start(shopWithBuyers({}, kTomSaysHi));
    auto chat = openChat();
    QByteArray snapshot;
    EXPECT_TRUE(chat->ChatWebCls->GetChatListData(snapshot));
    // The snapshot is the page as it stands, in UTF-8, with nothing added or cut.
    EXPECT_EQ(snapshot, sb.transcriptHtml(kShop).toUtf8());

    // The stream is appended to.
    QByteArray prefilled(10, 'x');
    EXPECT_TRUE(chat->ChatWebCls->GetChatListData(prefilled));
    EXPECT_TRUE(prefilled.startsWith("xxxxxxxxxx<BODY"));

    // A page of 100 bytes or less holds no transcript (the buyer card's body
    // is empty).
    TChatWebCls card(sb.chatParts(kShop).info, chat.get());
    QByteArray shortPage;
    EXPECT_FALSE(card.GetChatListData(shortPage));
    // The bytes are appended even when the answer is false, so a caller that uses its buffer again
    // has to clear it first.
    EXPECT_EQ(shortPage, QByteArray("<BODY></BODY>"));
    // The limit applies to the whole buffer, including what was in it before: 87 + 13 = 100 is
    // still too little, while 88 + 13 = 101 below is enough.
    QByteArray hundred(87, ' ');
    EXPECT_FALSE(card.GetChatListData(hundred));
    EXPECT_EQ(hundred.size(), 100);
    QByteArray hundredAndOne(88, ' ');
    EXPECT_TRUE(card.GetChatListData(hundredAndOne));
}

TEST_F(ChatWin, AccountsFromDoublyEncodedAddresses)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "Shop", "subAccounts": ["客服1"]}],
        "buyers": [{"account": "Tom买家", "seller": "Shop:客服1", "messages": ["在吗"]}]})");
    auto chat = openChat(QStringLiteral("Shop:客服1"));
    EXPECT_EQ(chat->ClsAccInfo.cFullAccName(), QStringLiteral("cntaobaotom买家")) << "decoded, in lower case";
    EXPECT_EQ(chat->SeftAccInfo.cFullAccName(), QStringLiteral("cntaobaoshop:客服1"));
    EXPECT_EQ(chat->SeftAccInfo.cSubAcc(), QStringLiteral("客服1"));
    // An escaped percent sign in the address shows that the account in it was encoded twice, so
    // decoding once would leave escapes in the name.
    const QString url = TWebCls(sb.chatParts(QStringLiteral("Shop:客服1")).info, nullptr).DocumentUrl();
    EXPECT_TRUE(url.contains(QStringLiteral("%25"))) << url.toStdString();

    // Broken escapes are kept as they are; nothing throws.
    const QString mai = fromAnsi(toAnsi(QStringLiteral("买")));
    // Up to two rounds of decoding: "%25C2%25F2" becomes "%C2%F2" and then the bytes C2 F2, which
    // are 买 in the ANSI code page; "%c2%f2", encoded once, ends at the same character. "%252"
    // becomes "%2", which is no complete escape and stays. A plus sign turns into a blank.
    struct Case
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("cntaobaoabc"), QStringLiteral("cntaobaoabc")},
        {QStringLiteral("a+b"), QStringLiteral("a b")},
        {QStringLiteral("%zz%"), QStringLiteral("%zz%")},
        {QStringLiteral("ab%2"), QStringLiteral("ab%2")},
        {QStringLiteral("%252"), QStringLiteral("%2")},
        {QStringLiteral("%25C2%25F2"), mai},
        {QStringLiteral("%c2%f2"), mai},
        {QStringLiteral("%FF"), fromAnsi(QByteArray("\xFF"))},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWebCls::DecodeAddressAccount(c.in), c.out) << c.in.toStdString();
}

TEST_F(ChatWin, SellerFromTheMainWindowWhenNoInformationPageIsShown)
{
    // With infoView off there is no visible card whose address could name the two accounts.
    start(R"({"sellers": [{"account": "shop", "subAccounts": ["a1"], "infoView": false}],
        "buyers": [{"account": "tom", "seller": "shop:a1", "messages": ["hi"]}]})");
    auto chat = openChat(QStringLiteral("shop:a1"));
    EXPECT_EQ(chat->WebClsList.GetFocusWeb(), nullptr) << "the card is hidden";
    // The buyer stays unknown, yet initialisation counts as a success below. InitSucc therefore
    // does not promise a buyer's name.
    EXPECT_EQ(chat->ClsAccInfo.cFullAccName(), QString());
    EXPECT_EQ(chat->SeftAccInfo.cAccNameAndSub(), QStringLiteral("shop:a1"));
    EXPECT_TRUE(chat->InitSucc());
}

TEST_F(ChatWin, QQTitlesAndWindows)
{
    // The ending 等N个会话 is cut off when it has a number and a name before it. The last 等 before the
    // number counts: "x等y等2个会话" gives "x等y" and "等等2个会话" gives "等". With nothing before it, as in
    // "等3个会话", the title stays whole.
    struct Case
    {
        const char16_t* title;
        const char16_t* name;
    } cases[] = {
        {u"小明等3个会话", u"小明"}, {u"小明等12个会话", u"小明"}, {u"等3个会话", u"等3个会话"},
        {u"a等3个会话", u"a"},       {u"abc个会话", u"abc个会话"}, {u"小明", u"小明"},
        {u"等等2个会话", u"等"},     {u"x等y等2个会话", u"x等y"},  {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TChatWin::GetQQName(QString::fromUtf16(c.title)), QString::fromUtf16(c.name))
            << QString::fromUtf16(c.title).toStdString();

    start(R"({"sellers": [{"account": "shop"}], "qq": ["小明等2个会话", "", "系统设置"],
        "buyers": [{"account": "tom", "seller": "shop", "messages": ["hi"]}]})");
    sandbox().runPending();
    TChatWinList qq;
    EXPECT_EQ(TChatWinList::GetChatWinListOfqq(qq), 1) << "QQ2012, empty and settings titles are no chats";
    ASSERT_EQ(qq.Count(), 1);
    TChatWin* window = qq.Get(0);
    EXPECT_EQ(window->iChatType(), TChatWin::kChatTypeQQ);
    // This test installs no profile lookup, and a workbench window without a profile would answer
    // -1; a QQ window has the fixed run mode 1.
    EXPECT_EQ(window->iRunType(), 1);
    EXPECT_TRUE(window->GetAccInfo());
    EXPECT_EQ(window->ClsAccInfo.cAccNameAndSub(), QStringLiteral("小明"));
    EXPECT_TRUE(window->CloseBtnEnabled());

    // Typing into QQ goes through the input method messages.
    EXPECT_TRUE(window->SetSendEditStr(QStringLiteral("你好")));
    EXPECT_EQ(sandbox().qqInput(window->MyChatWinH), QStringLiteral("你好"));
    EXPECT_TRUE(window->SetSendEditStr(QStringLiteral("再见")));
    EXPECT_EQ(sandbox().qqInput(window->MyChatWinH), QStringLiteral("再见")) << "replaces, not appends";
    EXPECT_TRUE(window->DoSend());
    EXPECT_EQ(sandbox().qqSent(window->MyChatWinH), QStringList{QStringLiteral("再见")});

    // QQ windows are listed only when QQ is served.
    MyComm = std::make_unique<TMyComm>();
    TChatWinList all;
    EXPECT_EQ(TChatWinList::GetChatWinListAll(all, true), 1);
    EXPECT_EQ(all.Get(0)->MyChatWinType, 1);
    MyComm->bOpenQQInf = true;
    TChatWinList withQq;
    EXPECT_EQ(TChatWinList::GetChatWinListAll(withQq, false), 2);
    // The seller's own window comes first in the list and the QQ window after it. The id of the
    // main window finds the chat window of the same client, and an id that nobody has gives
    // nullptr.
    EXPECT_EQ(withQq.GetChatWinOfThrId(TFunCommCls::GetThreadProcessId(sandbox().mainWindowOf(kShop))),
              withQq.Get(0));
    EXPECT_EQ(withQq.GetChatWinOfThrId(1), nullptr);
}

TEST_F(ChatWin, InputBoxWritesNeedAnEnabledEndButton)
{
    SandboxWorkbench& sb = start(shopWithBuyers(R"("endButtonEnabled": false)", kTomSaysHi));
    auto chat = openChat();
    const auto edit = sb.chatParts(kShop).edit;
    EXPECT_FALSE(chat->CloseBtnEnabled());
    EXPECT_FALSE(chat->SetSendEditStr(QStringLiteral("hello")));
    EXPECT_EQ(sb.windowText(edit), QString()) << "nothing written";
    EXPECT_FALSE(chat->AutoSendEditStr(QStringLiteral("hello")));
    // Lets anything that was sent after all reach the buyer, so that the count of one, tom's own
    // "hi", really shows that nothing went out.
    sb.runPending();
    EXPECT_EQ(sb.messagesWith(QStringLiteral("tom")).size(), 1);

    // The button is the sole thing changed here, so the writes that now succeed show that it was
    // what held them back.
    sb.setEnabled(chat->MyCloseH, true);
    EXPECT_TRUE(chat->SetSendEditStr(QStringLiteral("hello")));
    EXPECT_EQ(chat->GetSendEditStr(), QStringLiteral("hello"));
    EXPECT_TRUE(chat->ClearInput());
    EXPECT_EQ(chat->GetSendEditStr(), QString());

    // Long texts are read up to 1023 units.
    EXPECT_TRUE(chat->SetSendEditStr(QString(1500, u'x')));
    // What is read back is cut without any sign of it, so it cannot be compared with a longer text
    // to see whether that text was placed.
    EXPECT_EQ(chat->GetSendEditStr().size(), 1023);

    // A hung input box: nothing read, nothing placed.
    sb.setHung(edit, true);
    // A hung box reads as empty, just like one that is empty. The empty text alone does not tell
    // the two apart.
    EXPECT_EQ(chat->GetSendEditStr(), QString());
    EXPECT_FALSE(chat->SetSendEditStr(QStringLiteral("hello")));
    EXPECT_FALSE(chat->ClearInput());
}

TEST_F(ChatWin, SendingReachesTheBuyerAndEndingShowsTheNextConversation)
{
    SandboxWorkbench& sb = start(shopWithBuyers({}, R"(
        {"account": "tom", "seller": "shop", "messages": ["有货吗"]},
        {"account": "ann", "seller": "shop", "startMs": 100, "messages": ["在吗"]})"));
    // Moves to the moment ann writes, so that she already waits behind tom when the window is
    // opened.
    sb.advanceBy(100);
    auto chat = openChat();
    EXPECT_EQ(sb.waitingBuyers(kShop), QStringList{QStringLiteral("ann")});

    const qint64 before = sb.elapsedMs();
    EXPECT_TRUE(chat->AutoSendEditStr(QStringLiteral("[自动回复]有")));
    // The call itself lets 500 ms of sandbox time pass. Starting from 100, the message therefore
    // goes out at 600, the time checked below.
    EXPECT_EQ(sb.elapsedMs() - before, 500);
    sb.runPending();
    const auto tom = sb.messagesWith(QStringLiteral("tom"));
    ASSERT_EQ(tom.size(), 2);
    EXPECT_TRUE(tom.last().fromSeller);
    EXPECT_EQ(tom.last().text, QStringLiteral("[自动回复]有"));
    EXPECT_EQ(tom.last().atMs, 600);
    EXPECT_EQ(chat->GetSendEditStr(), QString()) << "sending empties the box";
    EXPECT_FALSE(TChatWin(0, 0).DoSend()) << "no input box";

    // Ending the conversation brings up the waiting one in the same window;
    // only then can the seller see ann's message.
    const auto annWaiting = sb.messagesWith(QStringLiteral("ann"));
    ASSERT_EQ(annWaiting.size(), 1);
    EXPECT_EQ(annWaiting[0].shownAtMs, -1) << "waiting behind tom";
    EXPECT_EQ(tom.first().shownAtMs, 0);
    EXPECT_TRUE(tom.first().shownInNewWindow);
    // Worked out beforehand, because the call moves the clock on and may go on after the press.
    const qint64 pressAt = sb.elapsedMs() + 500; // DoWinClose waits before pressing
    EXPECT_TRUE(chat->DoWinClose());
    EXPECT_EQ(sb.shownBuyer(kShop), QStringLiteral("ann"));
    const auto annShown = sb.messagesWith(QStringLiteral("ann"));
    EXPECT_EQ(annShown[0].atMs, 100);
    // Written at 100 but seen when the button is pressed: the time of arrival and the time of
    // showing are kept apart, and a delay in answering can be measured from either.
    EXPECT_EQ(annShown[0].shownAtMs, pressAt);
    EXPECT_FALSE(annShown[0].shownInNewWindow);
    sb.buyerSays(QStringLiteral("ann"), kShop, QStringLiteral("还在吗"));
    EXPECT_EQ(sb.messagesWith(QStringLiteral("ann")).last().shownAtMs, sb.elapsedMs())
        << "a message to the conversation on screen is seen as it comes";
    EXPECT_EQ(TFunCommCls::GetTextStr(chat->MyChatWinH), QStringLiteral("ann - shop"));
    // The window handle is the same but the buyer is another one, so the accounts have to be read
    // afresh before they are used.
    chat->ReWinInit();
    EXPECT_EQ(chat->ClsAccInfo.cAccNameAndSub(), QStringLiteral("ann"));

    // A minimised window is restored for the press and minimised again; with
    // nobody waiting, the window closes.
    TFunCommCls::WinMiniMize(chat->MyChatWinH);
    // Ann is still on screen, so bob has to wait; the first press below brings him up and the
    // second finds nobody left.
    sb.buyerSays(QStringLiteral("bob"), kShop, QStringLiteral("hello"));
    EXPECT_TRUE(chat->DoWinClose());
    EXPECT_EQ(sb.shownBuyer(kShop), QStringLiteral("bob"));
    EXPECT_TRUE(TFunCommCls::WinIsMin(chat->MyChatWinH));
    EXPECT_TRUE(chat->DoWinClose());
    EXPECT_TRUE(TFunCommCls::WinIsClose(chat->MyChatWinH));
    EXPECT_FALSE(chat->ExistChatWin());
}

TEST_F(ChatWin, ChatWindowListsDropWindowsThatCannotBeServed)
{
    SandboxWorkbench& sb = start(shopWithBuyers({}, kTomSaysHi));
    sb.runPending();
    // A chat window that has no input box yet.
    const auto bare = sb.addWindow(0, QStringLiteral("StandardFrame"), QStringLiteral("eve - shop"));
    // The container sits directly in the frame here, one level higher than in the windows built
    // for the recognition test, and the window still counts as a chat window.
    sb.addWindow(bare, QStringLiteral("StandardWindow"), QStringLiteral("ChatView_ExpandContainer"));

    TChatWinList found;
    // The number passed in is stored as the type of every window found. With false as the last
    // argument the window without an input box is kept, with true below it is dropped.
    EXPECT_EQ(TChatWinList::GetChatWinList(found, 7, false), 2);
    EXPECT_EQ(found.Get(0)->MyChatWinType, 7);
    TChatWinList usable;
    EXPECT_EQ(TChatWinList::GetChatWinList(usable, 1, true), 1);
    EXPECT_EQ(usable.Get(0)->MyChatWinH, sb.chatWindowOf(kShop));
    usable.Put(3, nullptr); // outside: ignored
    EXPECT_EQ(usable.Count(), 1);
    EXPECT_EQ(usable.Get(-1), nullptr);
}

// Opening a chat through the client's own dialogs, one case per answer the
// client can give.
TEST_F(ChatWin, OpenTempChatWinFollowsTheClientsDialogs)
{
    // The column result is what OpenTempChatWin returns and tempResult what GetTempChatWin makes
    // of the same answer: 0 stays 0, and each other result in the table becomes -2, so the reason
    // is lost to callers of the second. The two rows for the security check differ in whether that
    // dialog is closed.
    struct Case
    {
        const char* openChat;
        bool autoCloseCheck;
        int result;
        int tempResult;
        const char16_t* leftOpen; // dialog still open afterwards, or nullptr
    } cases[] = {
        {"chat", false, 0, 0, nullptr},
        {"addFriend", false, 1, -2, nullptr},
        {"securityCheck", false, 2, -2, u"阿里旺旺 - 安全验证"},
        {"securityCheck", true, 2, -2, nullptr},
        {"message2012", false, -2, -2, nullptr},
        {"message", false, -3, -2, nullptr},
        {"stuck", false, -4, -2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openChat);
        // The sub-account gives the client a second login, so the test also shows that the right
        // main window is used.
        const QByteArray json =
            oneSeller(QByteArray(R"("openChat": ")") + c.openChat + R"(", "subAccounts": ["a1"])");
        SandboxWorkbench& sb = start(json);
        TWangWangList mains;
        ASSERT_EQ(mains.GetWangWangList(), 2);
        // The order of the main windows is not relied on; the one wanted is picked by its account.
        TWangWang* shop = mains.Get(0)->SeftAccInfo.cAccNameAndSub() == kShop ? mains.Get(0) : mains.Get(1);
        EXPECT_EQ(
            shop->OpenTempChatWin(QStringLiteral("buyer9"), c.autoCloseCheck, QStringLiteral("我是店主")),
            c.result);
        const QStringList titles = {QStringLiteral("指定用户发送"), QStringLiteral("添加好友"),
                                    QStringLiteral("阿里旺旺 - 安全验证"), QStringLiteral("阿里旺旺2012"),
                                    QStringLiteral("阿里旺旺")};
        for (const QString& title : titles) {
            // Looks at each dialog the client may have shown, so one that was forgotten fails the
            // test even if the result is right.
            const bool expectOpen = c.leftOpen && title == QString::fromUtf16(c.leftOpen);
            EXPECT_EQ(sb.dialogOf(kShop, title) != 0, expectOpen) << title.toStdString();
        }
        // Adding a friend has to pass on both the text for the buyer and the buyer's name, and to
        // do so once.
        if (QByteArray(c.openChat) == "addFriend") {
            ASSERT_EQ(sb.contactRequests().size(), 1) << sb.dialogLog().join(u'\n').toStdString();
            EXPECT_EQ(sb.contactRequests().front().verification, QStringLiteral("我是店主"));
            EXPECT_EQ(sb.contactRequests().front().buyer, QStringLiteral("buyer9"));
            EXPECT_EQ(sb.mouseClicks(), 1);
        }
        // The chat window may come up after the call has returned, so the rest of the schedule is
        // run before asking who is shown.
        sb.runToEnd();
        if (QByteArray(c.openChat) == "chat") {
            EXPECT_EQ(sb.shownBuyer(kShop), QStringLiteral("buyer9"));
        }

        // The same through GetTempChatWin, on a fresh client.
        SandboxWorkbench& again = start(json);
        std::unique_ptr<TChatWin> opened;
        EXPECT_EQ(TWangWangList::GetTempChatWin(opened, kShop, QStringLiteral("buyer9"), true), c.tempResult);
        EXPECT_EQ(opened != nullptr, c.tempResult == 0);
        if (opened) {
            EXPECT_EQ(opened->MyChatWinH, again.chatWindowOf(kShop));
            // GetTempChatWin hands over a window that has not been initialised; the buyer's name
            // is there only after this call.
            opened->WinInit();
            EXPECT_EQ(opened->ClsAccInfo.cAccNameAndSub(), QStringLiteral("buyer9"));
            EXPECT_TRUE(again.chatWindowOf(QStringLiteral("shop:a1")) == 0)
                << "the other login is left alone";
        }
        // Ends this client before the next case starts its own. The test framework calls TearDown
        // once more after the last case.
        TearDown();
    }
}

TEST_F(ChatWin, GetTempChatWinWithoutALoginOrAChatWindow)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop", "openDelayMs": 60000},
        {"account": "away", "loggedIn": false}]})");
    std::unique_ptr<TChatWin> opened;
    EXPECT_EQ(TWangWangList::GetTempChatWin(opened, QStringLiteral("away"), QStringLiteral("tom"), true), -1);
    EXPECT_EQ(TWangWangList::GetTempChatWin(opened, QStringLiteral("nobody"), QStringLiteral("tom"), true),
              -1);
    // The login is checked before anything else, so a seller who is not there costs neither a
    // dialog nor any waiting.
    EXPECT_TRUE(sb.dialogLog().isEmpty()) << "no dialogs touched";
    EXPECT_EQ(sb.elapsedMs(), 0);

    // A seller who logs out takes his chat window along; his buyers wait.
    sb.buyerSays(QStringLiteral("tom"), kShop, QStringLiteral("hi"));
    // Taken before the logout, since afterwards the client has no window to return and the closing
    // could not be checked.
    const auto chatWindow = sb.chatWindowOf(kShop);
    ASSERT_NE(chatWindow, 0u);
    sb.destroyWindow(sb.mainWindowOf(kShop));
    EXPECT_TRUE(TFunCommCls::WinIsClose(chatWindow));
    // The message is accepted but opens no window while the seller is logged out.
    sb.buyerSays(QStringLiteral("tom"), kShop, QStringLiteral("still there?"));
    EXPECT_EQ(sb.chatWindowOf(kShop), 0u);
    EXPECT_EQ(TWangWangList::GetTempChatWin(opened, kShop, QStringLiteral("tom"), true), -1);
}

TEST_F(ChatWin, GetTempChatWinGivesUpWhenNoChatWindowAppears)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop", "openDelayMs": 60000}]})");
    std::unique_ptr<TChatWin> opened;
    // The client is slow to open the chat: given up after 1 + 5 seconds.
    EXPECT_EQ(TWangWangList::GetTempChatWin(opened, kShop, QStringLiteral("tom"), true), -3);
    EXPECT_EQ(opened, nullptr);
    // 6900 ms in all, far less than the 60000 ms the client takes, so the window cannot turn up
    // within the wait. The last two figures are the 1 + 5 seconds, the first two pass before them.
    EXPECT_EQ(sb.elapsedMs(), 400 + 500 + 1000 + 5000);
}
