// The sandbox itself: scenarios, scripted buyers, the transcript markup it
// serves and its behaviour under several threads.
#include "SandboxFixture.h"

#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using Sandbox = SandboxTest;

// Each case pairs a broken scenario with a fragment its error must contain, so the wording around
// the fragment may change freely. Seller "a" with sub-account "x" yields the account "a:x", which
// is why listing "a:x" again counts as a duplicate.
TEST_F(Sandbox, ScenarioErrorsAreClear)
{
    struct Case
    {
        const char* json;
        const char* error;
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "must be a JSON object"},
        {R"({"start": "yesterday"})", "\"start\""},
        // a phrase library is JSON too
        {R"({"about": "phrases", "pages": [{"name": "greetings", "phrases": []}]})", "not a scenario"},
        {"{}", "not a scenario"},
        {R"({"sellers": [{"loggedIn": true}]})", "needs an \"account\""},
        {R"({"sellers": [{"account": "a"}, {"account": "a"}]})", "listed twice"},
        {R"({"sellers": [{"account": "a", "subAccounts": ["x"]}, {"account": "a:x"}]})", "listed twice"},
        {R"({"sellers": [{"account": "a"}], "buyers": [{"account": "b", "seller": "z"}]})", "unknown seller"},
        {R"({"sellers": [{"account": "a"}], "buyers": [{"seller": "a"}]})", "needs an \"account\""},
        {R"({"sellers": [{"account": "a"}], "buyers": [{"account": "b", "seller": "a", "messages": [""]}]})",
         "without text"},
        {R"({"sellers": [{"account": "a"}], "buyers": [{"account": "b", "seller": "a",
            "messages": [{"text": "x", "delayMs": -5}]}]})",
         "negative delay"},
        {R"({"sellers": [{"account": "a"}], "buyers": [{"account": "b", "seller": "a",
            "messages": [{"text": "x", "from": "robot"}]}]})",
         "\"from\" is \"buyer\" or \"seller\""},
    };
    // Scenario and error are fresh for each case, so a message left by one case cannot satisfy the
    // check of the next.
    for (const Case& c : cases) {
        SandboxScenario scenario;
        QString error;
        EXPECT_FALSE(SandboxScenario::fromJson(c.json, scenario, error)) << c.json;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
    // Loading from a path has failures of its own, which come before any JSON is parsed.
    SandboxScenario scenario;
    QString error;
    EXPECT_FALSE(SandboxScenario::load(QStringLiteral("/nonexistent/scenario.json"), scenario, error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot read")));
    // A device is refused before it is read: /dev/zero would never end.
    EXPECT_FALSE(SandboxScenario::load(QStringLiteral("/dev/zero"), scenario, error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
}

// The counts are lower bounds so that the sample can grow. The command line test further down is
// stricter: it expects exact questions from this same file.
TEST_F(Sandbox, TheSampleScenarioLoads)
{
    SandboxScenario scenario;
    QString error;
    ASSERT_TRUE(SandboxScenario::load(QStringLiteral(VERBANDO_SOURCE_DIR "/data/sandbox/demo-shop.json"),
                                      scenario, error))
        << error.toStdString();
    EXPECT_GE(scenario.sellers.size(), 2);
    EXPECT_GE(scenario.buyers.size(), 2);
}

// The first message is due at 1000 + 500 = 1500 ms and the second 2000 ms later, at 3500. The
// third has no fixed time: its 300 ms start counting when the seller answers.
TEST_F(Sandbox, ScriptedBuyersKeepTheirTimesAndWaitForAnswers)
{
    SandboxWorkbench& sb = start(R"({"start": "2013-05-12 09:00:00", "sellers": [{"account": "shop"}],
        "buyers": [{"account": "tom", "seller": "shop", "startMs": 1000, "messages": [
            {"text": "在吗", "delayMs": 500},
            {"text": "有货吗", "delayMs": 2000},
            {"text": "好的", "delayMs": 300, "afterAnswer": true}]}]})");
    // The scenario's "start" replaces the fixture's 10:00, and it is the program's clock that
    // shows it, so both really share one clock.
    EXPECT_EQ(clockNow(), QDateTime(QDate(2013, 5, 12), QTime(9, 0)));
    // One millisecond short of the first message at 1500, to pin the boundary exactly.
    sb.advanceBy(1499);
    EXPECT_TRUE(sb.messages().isEmpty());
    EXPECT_EQ(sb.chatWindowOf(QStringLiteral("shop")), 0u) << "no chat before the first message";
    sb.advanceBy(1);
    ASSERT_EQ(sb.messages().size(), 1);
    EXPECT_NE(sb.chatWindowOf(QStringLiteral("shop")), 0u);
    EXPECT_EQ(sb.messages().front().time, QDateTime(QDate(2013, 5, 12), QTime(9, 0, 1, 500)));

    // The third message waits for an answer, however long.
    EXPECT_EQ(sb.runToEnd(), 2000);
    // The run went from 1500 to 3500 and stopped there, because a message waiting for an answer
    // does not count as something left to run.
    EXPECT_EQ(sb.messages().size(), 2);
    sb.advanceBy(60000);
    EXPECT_EQ(sb.messages().size(), 2);

    // The seller answers at the keyboard; what he types shows in the box.
    EXPECT_FALSE(sb.sellerTypes(QStringLiteral("nobody"), QStringLiteral("x")));
    ASSERT_TRUE(sb.sellerTypes(QStringLiteral("shop"), QStringLiteral("有")));
    // The client's own class gets nothing but a window handle, so this read goes through the
    // window system that start() installed and not through the sandbox object.
    TChatWin chat(sb.chatWindowOf(QStringLiteral("shop")), 0);
    chat.WinInit();
    EXPECT_EQ(chat.GetSendEditStr(), QStringLiteral("有"));
    // The text sent is the one given here; the draft typed before is neither sent nor joined to
    // it, and the box ends up empty.
    ASSERT_TRUE(sb.sellerSends(QStringLiteral("shop"), QStringLiteral("有的")));
    EXPECT_EQ(chat.GetSendEditStr(), QString());
    // Exactly the delay of the waiting message, counted from the answer just sent.
    sb.advanceBy(300);
    const auto sent = sb.messagesWith(QStringLiteral("tom"));
    ASSERT_EQ(sent.size(), 4);
    const QStringList texts = {sent[0].text, sent[1].text, sent[2].text, sent[3].text};
    EXPECT_EQ(texts, (QStringList{QStringLiteral("在吗"), QStringLiteral("有货吗"), QStringLiteral("有的"),
                                  QStringLiteral("好的")}));
    // Index 2 is the seller's answer and index 3 the buyer's reply to it, so the difference is the
    // scripted delay and the long wait before the answer plays no part.
    EXPECT_EQ(sent[3].atMs - sent[2].atMs, 300);
    EXPECT_TRUE(sent[2].fromSeller);
    EXPECT_FALSE(sb.hasPendingEvents());
}

// Ann's script runs at 100, 100 + 1000 = 1100 and 1100 + 500 = 1600 ms. The middle message is the
// seller's own, so it also has to switch the window away from tom, whose conversation was opened
// first.
TEST_F(Sandbox, ScriptedSellerMessagesGoIntoTheirConversationBroughtUpFirst)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop"}], "buyers": [
        {"account": "tom", "seller": "shop", "messages": ["在吗"]},
        {"account": "ann", "seller": "shop", "startMs": 100, "messages": [
            "这款是纯棉的吗",
            {"from": "seller", "text": "亲，是纯棉的", "delayMs": 1000},
            {"text": "好的", "delayMs": 500}]}]})");
    // By 200 ms both buyers have written, tom at 0 and ann at 100. A message from a second buyer
    // alone does not change the conversation on screen.
    sb.advanceBy(200);
    EXPECT_EQ(sb.shownBuyer(QStringLiteral("shop")), QStringLiteral("tom"));
    sb.runToEnd();

    // Only the fields this test is about; the defaulted comparison lets the whole sequence be
    // checked at once, order included.
    struct Seen
    {
        bool fromSeller;
        QString text;
        qint64 atMs;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const SandboxMessage& m : sb.messagesWith(QStringLiteral("ann")))
        seen.push_back({m.fromSeller, m.text, m.atMs});
    const std::vector<Seen> expected = {
        {false, QStringLiteral("这款是纯棉的吗"), 100},
        {true, QStringLiteral("亲，是纯棉的"), 1100},
        {false, QStringLiteral("好的"), 1600},
    };
    EXPECT_TRUE(seen == expected);
    EXPECT_EQ(sb.shownBuyer(QStringLiteral("shop")), QStringLiteral("ann"))
        << "the seller switched to ann's conversation to write";
    // The transcript belongs to the conversation now shown, so it must hold the seller's line to
    // ann.
    EXPECT_TRUE(sb.transcriptHtml(QStringLiteral("shop")).contains(QStringLiteral("亲，是纯棉的")));
    EXPECT_TRUE(sb.messagesWith(QStringLiteral("tom")).size() == 1) << "tom's conversation got nothing";
}

TEST_F(Sandbox, TranscriptMarkupLooksLikeTheBrowsersSerialisation)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop", "subAccounts": ["客服1"]}],
        "buyers": [{"account": "tom", "seller": "shop:客服1", "messages": ["a<b & c\u00a0d"],
                    "history": [{"from": "seller", "text": "上次的", "time": "2013-05-01 08:30:00"}]}]})");
    // The message has no delay and is due at once, so it is stamped with the fixture's starting
    // time, 10:00:00.
    sb.runPending();
    const QString html = sb.transcriptHtml(QStringLiteral("shop:客服1"));
    // The history entry comes first in the body. It was written by the seller, so its SendID is
    // "cntaobao" followed by the seller's full account, sub-account included.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<BODY id=MsgBody><DIV class=Msg id=MsgElement "
                                               "SendID=cntaobaoshop:客服1><DIV id=MsgHead>")))
        << html.toStdString();
    // This entry is from another day than the clock's 12 May, so its time is written with the
    // date.
    EXPECT_TRUE(
        html.contains(QStringLiteral("<SPAN class=SenderNameSelf id=SenderName>shop:客服1</SPAN>&nbsp;"
                                     "<SPAN id=MsgTime>(2013-05-01 08:30:00):</SPAN>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<DIV class=MsgHistory msgId=")));
    EXPECT_TRUE(html.contains(QStringLiteral("<DIV class=Msg id=MsgElement SendID=cntaobaotom>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<SPAN class=SenderNameOther id=SenderName>tom</SPAN>")));
    EXPECT_TRUE(html.contains(QStringLiteral("(10:00:00):"))) << "today's messages carry the time alone";
    EXPECT_TRUE(html.contains(QStringLiteral(">a&lt;b &amp; c&nbsp;d</FONT>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</BODY>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<div"))) << "tag names in capitals";

    // After the conversation ends, its messages come back as history.
    TChatWin chat(sb.chatWindowOf(QStringLiteral("shop:客服1")), 0);
    chat.WinInit();
    // Closing ends the conversation: the seller has no chat window afterwards and the lookup gives
    // 0. The next message from the buyer opens one again.
    chat.DoWinClose();
    EXPECT_EQ(sb.chatWindowOf(QStringLiteral("shop:客服1")), 0u);
    sb.buyerSays(QStringLiteral("tom"), QStringLiteral("shop:客服1"), QStringLiteral("again"));
    const QString reopened = sb.transcriptHtml(QStringLiteral("shop:客服1"));
    // Two history entries now: the scripted one from 1 May and the message from before the window
    // was closed. Only "again" counts as current.
    EXPECT_EQ(reopened.count(QStringLiteral("class=MsgHistory")), 2);
    EXPECT_EQ(reopened.count(QStringLiteral("class=MsgContent ")), 1);
}

// The description is a JSON object with the windows, the open chats with their transcripts, and
// the messages written so far.
TEST_F(Sandbox, ShowDescribesWindowsTranscriptsAndMessages)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop"}], "qq": ["friend"],
        "buyers": [{"account": "tom", "seller": "shop", "messages": ["hi"]}]})");
    sb.runToEnd();
    const QJsonObject shown = sb.describe();
    const QJsonArray windows = shown.value(QStringLiteral("windows")).toArray();
    QStringList classes;
    for (const auto& window : windows)
        classes.append(window.toObject().value(QStringLiteral("class")).toString());
    // Windows are counted by class and not by position, so the test does not depend on the order
    // in which they are listed.
    EXPECT_EQ(classes.count(QStringLiteral("StandardFrame")), 2);
    EXPECT_EQ(classes.count(QStringLiteral("TXGuiFoundation")), 2);
    const QJsonArray chats = shown.value(QStringLiteral("chats")).toArray();
    // Has to stop the test on failure, since the checks below read the first entry.
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(chats.at(0).toObject().value(QStringLiteral("buyer")).toString(), QStringLiteral("tom"));
    EXPECT_TRUE(
        chats.at(0).toObject().value(QStringLiteral("transcript")).toString().contains(QStringLiteral("hi")));
    EXPECT_EQ(shown.value(QStringLiteral("messages")).toArray().size(), 1);
}

// Two threads each send through a chat window of their own while a third describes the sandbox and
// adds buyer messages to s1's conversation, so reading, writing and sending meet in the same data.
TEST_F(Sandbox, SeveralThreadsDriveTheClientSafely)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "s1"}, {"account": "s2"}],
        "buyers": [{"account": "b1", "seller": "s1", "messages": ["q"]},
                   {"account": "b2", "seller": "s2", "messages": ["q"]}]})");
    // Opens both chat windows before the threads start; without a first message chatWindowOf would
    // give them 0.
    sb.runPending();
    std::atomic<bool> stop{false};
    // Each thread builds its own TChatWin, so what the threads share is the sandbox and not the
    // client object. The transcript is fetched after each send only to read while others write;
    // its content is not checked.
    auto sender = [&](const QString& seller, int count) {
        TChatWin chat(sb.chatWindowOf(seller), 0);
        chat.WinInit();
        for (int i = 0; i < count; ++i) {
            chat.SetSendEditStr(seller + QString::number(i));
            chat.DoSend();
            QByteArray snapshot;
            chat.ChatWebCls->GetChatListData(snapshot);
        }
    };
    // Loops until told to stop, so it overlaps the senders for as long as they run.
    std::thread reader([&] {
        while (!stop) {
            sb.describe();
            sb.buyerSays(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("more"));
        }
    });
    std::thread first(sender, QStringLiteral("s1"), 200);
    std::thread second(sender, QStringLiteral("s2"), 200);
    // The order matters: the senders finish first, then the flag is set, and only then is the
    // reader joined. Joining it before setting the flag would wait forever.
    first.join();
    second.join();
    stop = true;
    reader.join();
    // An Enter posted by the last sends may still be queued, so it is handled before the messages
    // are counted.
    sb.runPending();
    int fromS1 = 0;
    int fromS2 = 0;
    for (const SandboxMessage& m : sb.messages()) {
        if (m.fromSeller)
            (m.seller == QLatin1String("s1") ? fromS1 : fromS2)++;
    }
    // Each send replaced the box before the posted Enter was handled, so a
    // message may carry a later text; none is lost or torn.
    EXPECT_GT(fromS1, 0);
    EXPECT_GT(fromS2, 0);
    // Texts are the seller's name plus a counter, such as "s17" or "s2199". The anchors reject an
    // empty text or two texts run together, such as "s1s17".
    const QRegularExpression whole(QStringLiteral("^s[12]\\d+$"));
    for (const SandboxMessage& m : sb.messages()) {
        if (m.fromSeller) {
            EXPECT_TRUE(whole.match(m.text).hasMatch()) << m.text.toStdString();
        }
    }
}

// Uses no fixture, so there is no manual clock here and the sandbox is not installed as the window
// system.
TEST(SandboxRealTime, FollowsTheProgramsClockWithoutBeingDriven)
{
    SandboxScenario scenario;
    QString error;
    ASSERT_TRUE(SandboxScenario::fromJson(R"({"sellers": [{"account": "shop"}],
        "buyers": [{"account": "tom", "seller": "shop", "startMs": 30, "messages": ["hi"]}]})",
                                          scenario, error));
    // Created without a clock, unlike in the fixture's start(), which is what makes it follow real
    // time.
    auto sandbox = SandboxWorkbench::create(scenario);
    EXPECT_FALSE(sandbox->deterministic());
    sandbox->advanceBy(80); // really sleeps
    const auto sent = sandbox->messages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_GE(sent.front().atMs, 30) << "stamped with the time it was due, not when it was looked at";
    // The sleep lasts 80 ms, so a stamp taken when the messages are fetched would be 80 or more.
    // The message is due at 30, which leaves 50 ms of slack for a slow machine.
    EXPECT_LT(sent.front().atMs, 80);
}

// Runs the built command line program as a separate process, so its output format and exit codes
// are checked as a user or script would see them.
TEST(SandboxCli, ShowPrintsWindowsTranscriptsAndWhatTheRobotReads)
{
    QProcess cli;
    // A temporary home keeps the run apart from the user's own data, and it is removed with the
    // object.
    QTemporaryDir homeDir;
    ASSERT_TRUE(homeDir.isValid());
    const QString home = homeDir.path();
    cli.start(QStringLiteral(VERBANDO_BINARY_DIR "/apps/cli/verbando-cli"),
              {QStringLiteral("--home"), home, QStringLiteral("sandbox"), QStringLiteral("show"),
               QStringLiteral(VERBANDO_SOURCE_DIR "/data/sandbox/demo-shop.json")});
    // The exit code and the complete output are available only once the process has ended.
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    const QJsonArray robot = shown.value(QStringLiteral("robotView")).toArray();
    // Tied to the content of demo-shop.json: changing the sample's conversations means changing
    // the expected questions too.
    ASSERT_EQ(robot.size(), 2);
    QStringList questions;
    for (const auto& view : robot)
        questions.append(view.toObject()
                             .value(QStringLiteral("question"))
                             .toObject()
                             .value(QStringLiteral("cSendMsg"))
                             .toString());
    // Sorted so that the order of the views does not matter. Strings compare by character code,
    // which puts 多 (U+591A) before 这 (U+8FD9).
    questions.sort();
    EXPECT_EQ(questions, (QStringList{QStringLiteral("多少钱一斤"), QStringLiteral("这款奶粉有货吗？")}));
    EXPECT_FALSE(shown.value(QStringLiteral("windows")).toArray().isEmpty());

    // Bad input gives a clear message and a failure code.
    cli.start(QStringLiteral(VERBANDO_BINARY_DIR "/apps/cli/verbando-cli"),
              {QStringLiteral("--home"), home, QStringLiteral("sandbox"), QStringLiteral("show"),
               QStringLiteral("/nonexistent.json")});
    // The same QProcess can be started again because its first run has finished.
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_NE(cli.exitCode(), 0);
    EXPECT_TRUE(cli.readAllStandardError().contains("cannot read"));
}

// The sub-account a2 is listed second but gets its message first, so the test tells the order of
// opening from the order in the scenario.
TEST_F(SandboxTest, ChatWindowsOpenSideBySideAndKeepWhereTheyAreMoved)
{
    start(R"({"sellers": [{"account": "shop", "subAccounts": ["a1", "a2"]}]})");
    sandbox().buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a2"), QStringLiteral("在吗"));
    sandbox().buyerSays(QStringLiteral("b2"), QStringLiteral("shop:a1"), QStringLiteral("在吗"));
    winsys::Rect first;
    winsys::Rect second;
    ASSERT_TRUE(sandbox().windowRect(sandbox().chatWindowOf(QStringLiteral("shop:a2")), first));
    ASSERT_TRUE(sandbox().windowRect(sandbox().chatWindowOf(QStringLiteral("shop:a1")), second));
    EXPECT_EQ(first.left, 20) << "the first chat window opened goes first";
    EXPECT_GE(second.left, first.right) << "side by side, not on top of each other";

    const winsys::Handle frame = sandbox().chatWindowOf(QStringLiteral("shop:a1"));
    // The values are left, top, right and bottom, so this is a window of 400 by 300. Checking left
    // and bottom afterwards covers both ends of the structure.
    sandbox().setWindowRect(frame, winsys::Rect{5, 6, 405, 306});
    winsys::Rect moved;
    ASSERT_TRUE(sandbox().windowRect(frame, moved));
    EXPECT_EQ(moved.left, 5);
    EXPECT_EQ(moved.bottom, 306);
    // A handle that belongs to no window is reported by the return value.
    EXPECT_FALSE(sandbox().windowRect(0x7777, moved));
}

// A caller hands back the revisions it has already seen and gets transcripts only for windows that
// moved on since. Caption and input box come regardless.
TEST_F(SandboxTest, ChatWindowViewsBringTranscriptsOnlyWhenChangedAndWithinTheBudget)
{
    start(R"({"sellers": [{"account": "shop", "subAccounts": ["a1", "a2", "a3"]}]})");
    for (const char* seller : {"shop:a1", "shop:a2", "shop:a3"})
        sandbox().buyerSays(QStringLiteral("b"), QString::fromLatin1(seller), QStringLiteral("在吗"));
    auto views = sandbox().chatWindows();
    ASSERT_EQ(views.size(), 3u);
    // Maps each seller to the revision last received; this is the form in which chatWindows takes
    // it back.
    QHash<QString, quint64> known;
    for (const auto& view : views) {
        EXPECT_TRUE(view.hasTranscript);
        EXPECT_TRUE(view.transcript.contains(QStringLiteral("在吗")));
        EXPECT_EQ(view.caption, QStringLiteral("b - ") + view.seller);
        known.insert(view.seller, view.revision);
    }
    for (const auto& view : sandbox().chatWindows(known))
        EXPECT_FALSE(view.hasTranscript) << "nothing changed";

    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a2"), QStringLiteral("有货吗"));
    sandbox().sellerTypes(QStringLiteral("shop:a3"),
                          QStringLiteral("稍等")); // typing is no transcript change
    // The revisions are still those of the first call, so a2's new message is the only difference
    // that counts. The views are in the order the chats were opened: a1, a2, a3.
    views = sandbox().chatWindows(known);
    EXPECT_FALSE(views[0].hasTranscript);
    EXPECT_TRUE(views[1].hasTranscript);
    EXPECT_TRUE(views[1].transcript.contains(QStringLiteral("有货吗")));
    EXPECT_FALSE(views[2].hasTranscript);
    EXPECT_EQ(views[2].input, QStringLiteral("稍等"));

    // Two windows from the third on, round to the first: only those two bring transcripts.
    views = sandbox().chatWindows({}, 2, 2);
    // With three windows, starting at index 2 with a budget of 2 gives index 2 and then 3 mod 3 =
    // 0. No revisions were passed, so it is the budget alone that leaves out index 1.
    EXPECT_TRUE(views[2].hasTranscript);
    EXPECT_TRUE(views[0].hasTranscript);
    EXPECT_FALSE(views[1].hasTranscript);
    EXPECT_EQ(views[1].input, QString()) << "every window still comes with what it shows besides";
    EXPECT_EQ(views[2].input, QStringLiteral("稍等"));
}
