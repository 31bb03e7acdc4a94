/*
 * Drives the reply worker against a sandboxed chat client and checks what is sent to the buyer,
 * what the prompt window shows and what the observer hears. A test stores pairs and a profile
 * whose run mode sets the behaviour (0 pause, 1 assist, 2 auto, 3 menu), starts the sandbox, has a
 * buyer write and then steps a worker cycle by cycle. A few tests let the watcher or a worker run
 * by itself and process events until a result or a time limit. Thresholds and pauses are shared
 * settings, so they are set before the worker that reads them is made.
 */
#include "EngineFixture.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "base/MainThread.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TChatWinList.h"
#include "chatclient/TFunCommCls.h"
#include "engine/EngineGlobals.h"
#include "engine/TMyAutowwThr.h"
#include "engine/tMySearchWinThr.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

// Adds nothing to the engine fixture; it names the suite and is the base of the menu, front window
// and typing suites below.
class WorkerTest : public EngineTest
{
};

// Asks one question per reply stage and compares both the text sent and the kind reported. The
// second question only adds 请问 to a stored one, which is enough to miss the exact stage and be
// answered by keywords.
TEST_F(WorkerTest, AutoModePicksTheAnswerByTheThresholds)
{
    MyComm->bSimilarSearch = false; // the keyword stages' thresholds alone
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addPair(QStringLiteral("能开发票吗"), QStringLiteral("亲，可以开电子发票"));
    addPair(QStringLiteral("有优惠吗"), QStringLiteral("亲，满199减20"));
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();

    struct Case
    {
        const char16_t* question;
        const char16_t* answer; // nullptr: the no-answer text
        ReplyKind kind;
    };
    const Case cases[] = {
        {u"什么时候发货", u"亲，下午4点前付款当天发货", ReplyKind::Exact},
        {u"请问能开发票吗", u"亲，可以开电子发票", ReplyKind::Keyword},
        // one keyword of four: a match degree of 25% is below the 50% threshold
        {u"有没有优惠券", nullptr, ReplyKind::Fallback},
        {u"你们老板是哪里人", nullptr, ReplyKind::Fallback},
        {u"a", nullptr, ReplyKind::Fallback},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new buyer for each case keeps the replies apart, so sellerTexts() must hold exactly
        // one entry.
        const QString buyer = QStringLiteral("buyer%1").arg(++n);
        const QString question = QString::fromUtf16(c.question);
        sandbox().buyerSays(buyer, QStringLiteral("shop:a1"), question);
        // The previous conversation was ended after its answer, so each case needs a worker for
        // the new chat window.
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 3);
        // A fallback still sends something: the configured no-answer text, wrapped in the same
        // prefix and suffix as a real answer.
        const QString body = c.answer ? QString::fromUtf16(c.answer) : MyComm->cNoFindSend.get();
        EXPECT_EQ(sellerTexts(buyer),
                  QStringList{QStringLiteral("[自动回复]") + body + QStringLiteral("(机器人)")})
            << question.toStdString();
        ASSERT_FALSE(recorder->answers.empty());
        EXPECT_EQ(recorder->answers.back().kind, c.kind) << question.toStdString();
        EXPECT_FALSE(worker->ChatWin()->ExistChatWin()) << "the conversation was ended after the answer";
    }
}

// Asks the same question under different thresholds and checks that the observer is told the best
// entry's figures, the limits in force and the one that was missed.
TEST_F(WorkerTest, FallbackSaysWhichThresholdTheBestEntryMissed)
{
    MyComm->bSimilarSearch = false; // the keyword stages' thresholds alone
    addPair(QStringLiteral("会缩水吗"), QStringLiteral("亲，面料经过预缩处理"));
    addPair(QStringLiteral("衣服有味道吗"), QStringLiteral("亲，通风晾一下就没有了"));
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();

    using Cause = IEngineObserver::FallbackCause;
    // One question with its two limits and the expected report. The score and match degree
    // describe the best entry even when it was rejected, and both are 0 when the question has no
    // stored keyword.
    struct Case
    {
        const char16_t* question;
        int minWeight;
        int minPP;
        Cause cause;
        double score; // of the best entry
        int matchDegree;
    };
    // 衣服 and 缩水 are the question's stored keywords; the best entry holds one.
    const Case cases[] = {
        {u"这件衣服会缩水吗", 1, 50, Cause::ScoreTooLow, 1, 50}, // a score of 1 does not exceed 1
        {u"这件衣服会缩水吗", 0, 60, Cause::MatchDegreeTooLow, 1, 50},
        {u"你们老板是哪里人", 0, 50, Cause::NoKeywords, 0, 0},
        {u"这件衣服会缩水吗", 0, 50, Cause::None, 1, 50}, // answered
    };
    int n = 0;
    // The best entry holds one of two keywords, so its score is 1 and its match degree 50%. The
    // score must exceed its limit, so 1 against 1 fails, while the degree need only reach its
    // limit: 50 against 60 fails, but 50 against 50 passes.
    for (const Case& c : cases) {
        MyComm->iAutoSendMinWeight = c.minWeight;
        MyComm->iAutoSendMinPP = c.minPP;
        const QString buyer = QStringLiteral("buyer%1").arg(++n);
        const QString question = QString::fromUtf16(c.question);
        sandbox().buyerSays(buyer, QStringLiteral("shop:a1"), question);
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 3);
        ASSERT_FALSE(recorder->answers.empty());
        const IEngineObserver::AutoAnswer& a = recorder->answers.back();
        SCOPED_TRACE(question.toStdString());
        EXPECT_EQ(a.question, question);
        EXPECT_EQ(a.cause, c.cause);
        // The two fields must agree: a cause other than None goes with a fallback, and None with a
        // real answer.
        EXPECT_EQ(a.kind == ReplyKind::Fallback, c.cause != Cause::None);
        EXPECT_DOUBLE_EQ(a.score, c.score);
        EXPECT_EQ(a.matchDegree, c.matchDegree);
        EXPECT_DOUBLE_EQ(a.scoreNeeded, c.minWeight);
        EXPECT_EQ(a.matchDegreeNeeded, c.minPP);
    }
}

// Raises the match degree limit to 100 and still expects the stored answer, because the buyer's
// question is identical to the stored one.
TEST_F(WorkerTest, ExactMatchIsSentBelowTheMatchDegree)
{
    MyComm->iAutoSendMinPP = 100;
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    EXPECT_EQ(sellerTexts(QStringLiteral("b")), QStringList{QStringLiteral("[自动回复]今天发(机器人)")});
}

TEST_F(WorkerTest, WindowsWithoutProfileOrInPauseAreNeverAnswered)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    // The value -1 is only a label for the pass without a profile. That pass must come first,
    // because the profile added in the second pass stays for the rest of the test.
    for (int runType : {-1, 0}) {
        if (runType == 0)
            addProfile(QStringLiteral("shop:a1"), 0);
        startSandbox();
        sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 5);
        EXPECT_TRUE(sellerTexts(QStringLiteral("b")).isEmpty()) << "run mode " << runType;
        // The buyer's name is still read from the window, so not answering differs from not
        // following.
        EXPECT_EQ(worker->ChatWin()->ClsAccInfo.cAccNameAndSub(), QStringLiteral("b"))
            << "the window is still followed";
        EXPECT_TRUE(worker->ChatWin()->ExistChatWin());
    }
}

// Hangs the input box so that sending fails, then releases it. The question must stay open through
// the failure and be answered once, although the worker runs more cycles than one reply needs.
TEST_F(WorkerTest, FailedSendIsRetriedAndTheQuestionAnsweredOnce)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    const auto edit = sandbox().chatParts(QStringLiteral("shop:a1")).edit;
    sandbox().setHung(edit, true);
    // Two cycles cover a failed attempt and a chance to try again while the box still hangs.
    cycles(*worker, 2);
    EXPECT_TRUE(sellerTexts(QStringLiteral("b")).isEmpty());
    EXPECT_TRUE(worker->ChatWin()->ExistChatWin()) << "a failed send does not end the conversation";

    sandbox().setHung(edit, false);
    cycles(*worker, 4);
    EXPECT_EQ(sellerTexts(QStringLiteral("b")), QStringList{QStringLiteral("[自动回复]今天发(机器人)")});
}

// Follows assist mode from the buyer's question through the candidates to the seller's own answer,
// which is learned as a pair with that question.
TEST_F(WorkerTest, AssistModeShowsCandidatesAndLearnsTheSellersAnswerOnce)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("今天什么时候发货呢"));
    // The chat window must be in front: this prompt window does not follow a window in the
    // background.
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    ASSERT_FALSE(prompt().rows().isEmpty()) << "candidates for the new question";
    EXPECT_TRUE(prompt().rows().first().contains(QStringLiteral("亲，下午4点前付款当天发货")));
    EXPECT_TRUE(sellerTexts(QStringLiteral("b")).isEmpty()) << "nothing is sent without the seller";

    // The answer differs from the suggested one, so the learned text can only have come from what
    // the seller sent.
    ASSERT_TRUE(sandbox().sellerSends(QStringLiteral("shop:a1"), QStringLiteral("亲，今天就能发出")));
    cycles(*worker, 3);
    ASSERT_EQ(recorder->learned.size(), 1u);
    EXPECT_EQ(recorder->learned[0].first, QStringLiteral("今天什么时候发货呢"));
    EXPECT_EQ(recorder->learned[0].second, QStringLiteral("亲，今天就能发出"));

    // The same transcript seen again (the seller switched away and back) learns nothing new.
    sandbox().setForeground(0);
    // This cycle lets the worker notice that its window left the front, so that the next ones
    // treat it as newly switched to.
    cycles(*worker, 1);
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    cycles(*worker, 3);
    EXPECT_EQ(recorder->learned.size(), 1u);
}

// A short key in the input box starts with "&" and is replaced once a space follows it. It names
// either a stored phrase by its ShortKey or a prompt window row by its number, counted from 0.
TEST_F(WorkerTest, AssistModeExpandsShortKeysInTheInputBox)
{
    tNodeData phrase;
    phrase.PID = 1;
    phrase.SetNameText(QStringLiteral("亲，下午4点前付款当天发货"));
    phrase.ShortKey = QStringLiteral("fh");
    ASSERT_TRUE(store().SaveNodeDb(phrase, 0));
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，今天就发"));
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    const auto chat = sandbox().chatWindowOf(QStringLiteral("shop:a1"));
    sandbox().setForeground(chat);
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    // The row number typed below needs a first candidate to refer to.
    ASSERT_FALSE(prompt().rows().isEmpty());
    const auto input = sandbox().chatParts(QStringLiteral("shop:a1")).edit;

    // A phrase by its short key, and the first candidate by its row number.
    ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), QStringLiteral("&fh &0 ")));
    cycles(*worker, 1);
    // "&fh " becomes the phrase and "&0 " the first candidate; the space that ends each key
    // disappears with it, so the two texts join directly.
    EXPECT_EQ(sandbox().windowText(input), QStringLiteral("亲，下午4点前付款当天发货亲，今天就发"));
    // A key still being typed stays as it is.
    ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), QStringLiteral("好的 &f")));
    cycles(*worker, 1);
    EXPECT_EQ(sandbox().windowText(input), QStringLiteral("好的 &f"));
    // The window closes while a key waits in it: the worker ends, nothing breaks.
    ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), QStringLiteral("&fh ")));
    sandbox().destroyWindow(chat);
    // The worker has cycles left after its window is gone and must get through them with a
    // complete key still unexpanded.
    cycles(*worker, 2);
    EXPECT_FALSE(worker->ChatWin()->ExistChatWin());
}

// Runs the same background conversation twice, first with the silent prompt window and then with
// one that prints its lines. Only the second leads to a candidate search and a learned answer.
TEST_F(WorkerTest, AssistModeInABackgroundWindowIsFollowedOnlyByAPromptWindowThatFollowsEveryWindow)
{
    addPair(QStringLiteral("是纯棉的吗"), QStringLiteral("亲，这款是精梳纯棉的"));
    addProfile(QStringLiteral("shop:a1"), 1);
    // The silent pass comes first and must leave the recorder empty, so the single search and the
    // single learned answer counted in the second pass belong to that pass.
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printing prompt window" : "silent prompt window");
        QStringList printed;
        if (printing)
            usePrintingPrompt([&printed](const QString& line) { printed << line; });
        startSandbox();
        const auto chat = sandbox().chatWindowOf(QStringLiteral("shop:a1"));
        const auto front = sandbox().foregroundWindow();
        ASSERT_NE(front, chat) << "another window stays in front of the chat window";
        sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"),
                            QStringLiteral("这款衣服是纯棉的吗？"));
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 2);
        ASSERT_TRUE(sandbox().sellerSends(QStringLiteral("shop:a1"), QStringLiteral("亲，是100%棉的")));
        cycles(*worker, 3);

        if (!printing) {
            EXPECT_TRUE(recorder->candidateSearches.empty())
                << "a seller at the desktop sees only the front window";
            EXPECT_TRUE(recorder->learned.empty());
            // The remaining checks are for the printing prompt window.
            continue;
        }
        ASSERT_EQ(recorder->candidateSearches.size(), 1u);
        EXPECT_EQ(recorder->candidateSearches[0], QStringLiteral("这款衣服是纯棉的吗？"));
        ASSERT_FALSE(printed.isEmpty());
        EXPECT_TRUE(printed.first().contains(QStringLiteral("亲，这款是精梳纯棉的")));
        ASSERT_EQ(recorder->learned.size(), 1u);
        EXPECT_EQ(recorder->learned[0].second, QStringLiteral("亲，是100%棉的"));
        EXPECT_EQ(sandbox().foregroundWindow(), front)
            << "following the window does not bring it to the front";
        // The one text on the seller's side is the one the test sent as the seller.
        EXPECT_TRUE(sellerTexts(QStringLiteral("b")) == QStringList{QStringLiteral("亲，是100%棉的")})
            << "nothing is sent without the seller";
    }
}

// Once a chat window is the active one, a new question in it is searched even after another window
// has come to the front.
TEST_F(WorkerTest, ThePromptWindowFollowsANewQuestionInItsChatWindowWhileTheSellerWorksElsewhere)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addPair(QStringLiteral("发什么快递"), QStringLiteral("亲，默认发圆通快递"));
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    const auto chat = sandbox().chatWindowOf(QStringLiteral("shop:a1"));
    sandbox().setForeground(chat);
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    // This binding is what the second half depends on: the window was in front once and became the
    // one the prompt window serves.
    ASSERT_EQ(ActiveChatWin.load(), worker->ChatWin());
    ASSERT_FALSE(prompt().rows().isEmpty());

    // The seller clicks into the prompt window (not a window of the chat
    // client): the prompt window still serves this chat window.
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("发什么快递"));
    // The account's main window takes the front here; what counts is that the chat window is no
    // longer there.
    sandbox().setForeground(sandbox().mainWindowOf(QStringLiteral("shop:a1")));
    ASSERT_NE(sandbox().foregroundWindow(), chat);
    cycles(*worker, 2);
    // The whole list is compared, so a second search for the first question would also fail the
    // test.
    EXPECT_EQ(recorder->candidateSearches,
              (std::vector<QString>{QStringLiteral("什么时候发货"), QStringLiteral("发什么快递")}));
    ASSERT_FALSE(prompt().rows().isEmpty());
    EXPECT_TRUE(prompt().rows().first().contains(QStringLiteral("亲，默认发圆通快递")));
    EXPECT_NE(sandbox().foregroundWindow(), chat) << "following it does not bring it to the front";
}

// Here the watcher finds the chat windows and starts the workers by itself, so the test does not
// step cycles but processes events until the reply appears.
TEST_F(WorkerTest, WatcherGivesEveryChatWindowOneWorkerAndExitEndsAllThreads)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    // Short pauses let the freely running threads repeat their passes quickly without spinning.
    TMyAutowwThr::setCyclePauseMs(5);
    tMySearchWinThr::setPassPauseMs(5);
    {
        auto watcher = std::make_unique<tMySearchWinThr>();
        sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
        // One timer serves both waits, so the two replies together have 20 seconds; running out of
        // time shows up in the checks after each wait.
        QElapsedTimer timer;
        timer.start();
        processEventsUntil(
            [&] { return !sellerTexts(QStringLiteral("b")).isEmpty() || timer.elapsed() > 20000; });
        EXPECT_EQ(sellerTexts(QStringLiteral("b")), QStringList{QStringLiteral("[自动回复]今天发(机器人)")});

        // The buyer writes again: a new conversation window, a new worker.
        sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
        processEventsUntil(
            [&] { return sellerTexts(QStringLiteral("b")).size() >= 2 || timer.elapsed() > 20000; });
        EXPECT_EQ(sellerTexts(QStringLiteral("b")).size(), 2);

        // The flag has to be set before the watcher is destroyed, because its threads end on it.
        MyComm->bIsExit = true;
        watcher.reset(); // must return: every worker and the watcher end on the flag
    }
    // The pauses are static and would otherwise carry over into later tests.
    TMyAutowwThr::setCyclePauseMs(0);
    tMySearchWinThr::setPassPauseMs(0);
    // Checked again after the threads have ended, when no late reply can arrive.
    EXPECT_EQ(sellerTexts(QStringLiteral("b")).size(), 2) << "no question answered twice";
}

} // namespace

namespace {

class MenuWorkerTest : public WorkerTest
{
};

// Each message picks an entry relative to the place the previous one led to, so the replies show
// whether the position in the menu is kept.
TEST_F(MenuWorkerTest, MenuModeWalksTheMenuAcrossConversations)
{
    QFile::copy(QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/Menu/demo.xml"),
                home() + QStringLiteral("Menu/demo.xml"));
    addProfile(QStringLiteral("shop:a1"), 3);
    // The profile names the menu without the folder or the .xml ending; demo.xml was copied into
    // the Menu folder above.
    MyComm->ProfileList->GetProfileOfAcc(QStringLiteral("shop:a1"))->cMenuName = QStringLiteral("demo");
    startSandbox();

    struct Step
    {
        const char16_t* says;
        const char16_t* headerStart;
    };
    // From the main menu at 1, "2" leads to 1-2, "1" shows an entry whose position stays 1-2, and
    // "0" returns to 1.
    const Step steps[] = {
        {u"你好", u"当前位置：主菜单--1"},
        {u"2", u"当前位置：尺码指南--1-2"},
        {u"1", u"当前位置：尺码指南[上衣]--1-2"},
        {u"0", u"当前位置：主菜单--1"},
    };
    int answers = 0;
    for (const Step& step : steps) {
        sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QString::fromUtf16(step.says));
        // Every step gets a worker of its own, so the menu position must be kept somewhere that
        // outlives a worker.
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 2);
        const QStringList texts = sellerTexts(QStringLiteral("b"));
        // The counter goes up by one for each step, so a missing reply and a doubled one both fail
        // here.
        ASSERT_EQ(texts.size(), ++answers) << QString::fromUtf16(step.says).toStdString();
        EXPECT_TRUE(texts.last().startsWith(QString::fromUtf16(step.headerStart)))
            << texts.last().toStdString();
    }
}

// No menu file named "missing" is put in place. The worker moves the account from run mode 3 to 1
// and leaves the question to the seller instead of sending something.
TEST_F(MenuWorkerTest, UnloadableMenuTurnsTheAccountToAssistMode)
{
    addProfile(QStringLiteral("shop:a1"), 3);
    MyComm->ProfileList->GetProfileOfAcc(QStringLiteral("shop:a1"))->cMenuName = QStringLiteral("missing");
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("你好"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    EXPECT_EQ(MyComm->ProfileList->GetProfileOfAcc(QStringLiteral("shop:a1"))->iRunType.load(), 1);
    EXPECT_TRUE(sellerTexts(QStringLiteral("b")).isEmpty());
}

} // namespace

namespace {

class FrontWindowTest : public WorkerTest
{
};

// Checks that bringing a chat window to the front makes it the active one and puts its account and
// buyer into the captions of both helper windows.
TEST_F(FrontWindowTest, SwitchingToAWindowPointsThePhraseWindowsAtIt)
{
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("你好"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    // The cast is unchecked and relies on the fixture having put its headless window into
    // frmShortWord.
    auto* shortWord = static_cast<HeadlessShortWordWindow*>(frmShortWord.get());

    // Handle 0 means that no window is in front.
    sandbox().setForeground(0);
    cycles(*worker, 1);
    EXPECT_EQ(ActiveChatWin.load(), nullptr) << "a window in the background is not served";

    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    cycles(*worker, 1);
    EXPECT_EQ(ActiveChatWin.load(), worker->ChatWin());
    EXPECT_EQ(shortWord->caption(), QStringLiteral("快捷语设置[当前旺旺号：shop:a1 客户旺旺号：b]"));
    EXPECT_EQ(prompt().caption(), QStringLiteral("Verbando－当前旺旺号：shop:a1  买家旺旺号：b"));
    EXPECT_TRUE(shortWord->isVisible()) << "shown for a served window when the setting says so";
}

// A QQ window in front becomes the active chat window and names the contact in the phrase window's
// caption, while nothing is sent to it.
TEST_F(FrontWindowTest, QqWindowsAreFollowedButNeverAnswered)
{
    MyComm->bOpenQQInf = true;
    startSandbox({}, R"("qq": ["阿强"])");
    TChatWinList chats;
    // Must find exactly one window, since the next line takes the first entry of the list.
    ASSERT_EQ(TChatWinList::GetChatWinListOfqq(chats), 1);
    const auto qqWindow = chats.Get(0)->MyChatWinH;
    sandbox().setForeground(qqWindow);
    // This worker is built directly, with the QQ chat type, so the test itself calls runInit()
    // before the first runCycle().
    TMyAutowwThr worker(qqWindow, TChatWin::kChatTypeQQ, false);
    ASSERT_TRUE(worker.runInit());
    for (int i = 0; i < 3; ++i)
        worker.runCycle();
    EXPECT_EQ(ActiveChatWin.load(), worker.ChatWin());
    EXPECT_EQ(static_cast<HeadlessShortWordWindow*>(frmShortWord.get())->caption(),
              QStringLiteral("快捷语设置[QQ客户昵称：阿强]"));
    EXPECT_TRUE(sandbox().qqSent(qqWindow).isEmpty());
}

// The worker runs by itself here: no cycle is stepped, and the test waits for the window to become
// active and then for the worker to report that it is over.
TEST_F(FrontWindowTest, ClosedChatWindowEndsItsWorker)
{
    addProfile(QStringLiteral("shop:a1"), 0);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("你好"));
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    TMyAutowwThr::setCyclePauseMs(5);
    TMyAutowwThr worker(sandbox().chatWindowOf(QStringLiteral("shop:a1")), 0);
    QElapsedTimer timer;
    timer.start();
    processEventsUntil([&] { return ActiveChatWin.load() != nullptr || timer.elapsed() > 5000; });
    EXPECT_EQ(ActiveChatWin.load(), worker.ChatWin()) << "the window in front is the one served";
    sandbox().destroyWindow(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    // The timer is not restarted, so the 10 seconds include the time already spent on the first
    // wait.
    processEventsUntil([&] { return worker.bOver() || timer.elapsed() > 10000; });
    TMyAutowwThr::setCyclePauseMs(0);
    EXPECT_TRUE(worker.bOver());
    // ActiveChatWin points at the worker's own chat window object, so it must be cleared before
    // the worker is destroyed.
    EXPECT_EQ(ActiveChatWin.load(), nullptr) << "the worker leaves no dangling active window behind";
}

} // namespace

namespace {

class TypingTest : public WorkerTest
{
};

// Text in the input box takes over the prompt window: its rows follow the typed key, and a
// question that arrives meanwhile waits until the box is empty.
TEST_F(TypingTest, WhileTheSellerTypesCandidatesFollowTheTypedKeyNotTheNewQuestion)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addPair(QStringLiteral("可以开发票吗"), QStringLiteral("亲，可以开电子发票"));
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("你好"));
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);

    // The seller starts typing a short key: the prompt window searches by it.
    ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), QStringLiteral("发票")));
    cycles(*worker, 1);
    ASSERT_FALSE(prompt().rows().isEmpty());
    EXPECT_TRUE(prompt().rows().first().contains(QStringLiteral("亲，可以开电子发票")));

    // A new question meanwhile is not searched: the typed key keeps the window.
    recorder->candidateSearches.clear();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    cycles(*worker, 2);
    // The list was cleared just before the question arrived, so an entry here could only come from
    // that question.
    EXPECT_TRUE(recorder->candidateSearches.empty());
    EXPECT_TRUE(prompt().rows().first().contains(QStringLiteral("亲，可以开电子发票")));

    // Once the input box is empty again the open question gets its candidates.
    ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), QString()));
    // Nothing new was written by the buyer; emptying the box is enough to have the waiting
    // question searched.
    cycles(*worker, 2);
    ASSERT_EQ(recorder->candidateSearches.size(), 1u);
    EXPECT_EQ(recorder->candidateSearches[0], QStringLiteral("什么时候发货"));
    EXPECT_TRUE(prompt().rows().first().contains(QStringLiteral("亲，下午4点前付款当天发货")));
}

// The worker decides by size whether a transcript changed. The test builds two transcripts of
// equal size and different content, and counts parses to show that the second one is skipped.
TEST_F(TypingTest, AnEqualSizeSnapshotIsNotParsedAgain)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addPair(QStringLiteral("可以开发票吗"), QStringLiteral("亲，可以开电子发票"));
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    // Two buyers of names, questions and message ids of the same lengths: b2
    // waits behind b1.
    sandbox().buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    sandbox().buyerSays(QStringLiteral("b2"), QStringLiteral("shop:a1"), QStringLiteral("可以开发票吗"));
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    ASSERT_EQ(recorder->candidateSearches, std::vector<QString>{QStringLiteral("什么时候发货")});

    // The seller ends b1's conversation and b2's comes up: a transcript of
    // the same size with other content.
    const QByteArray before = sandbox().transcriptHtml(QStringLiteral("shop:a1")).toUtf8();
    ASSERT_TRUE(TFunCommCls::DoChack(sandbox().chatParts(QStringLiteral("shop:a1")).endButton));
    // Ending the conversation takes effect through the sandbox's pending events, which bring b2's
    // conversation into the window.
    sandbox().runPending();
    ASSERT_EQ(sandbox().shownBuyer(QStringLiteral("shop:a1")), QStringLiteral("b2"));
    const QByteArray after = sandbox().transcriptHtml(QStringLiteral("shop:a1")).toUtf8();
    // The test depends on this: both names have two characters and both questions six, so the
    // sizes in bytes come out equal while the content differs.
    ASSERT_EQ(before.size(), after.size());
    ASSERT_NE(before, after);

    // Only parses after the switch matter, so the count so far is the baseline.
    const int parsed = recorder->parses;
    cycles(*worker, 3);
    EXPECT_EQ(recorder->parses, parsed) << "a snapshot of the stored size counts as unchanged";
    EXPECT_EQ(recorder->candidateSearches, std::vector<QString>{QStringLiteral("什么时候发货")})
        << "b2's question is not looked at";

    // b2 writes again: a snapshot of another size is parsed and its question searched.
    sandbox().buyerSays(QStringLiteral("b2"), QStringLiteral("shop:a1"), QStringLiteral("可以开发票吗"));
    cycles(*worker, 1);
    EXPECT_EQ(recorder->parses, parsed + 1);
    EXPECT_EQ(recorder->candidateSearches,
              (std::vector<QString>{QStringLiteral("什么时候发货"), QStringLiteral("可以开发票吗")}));
}

// A typed text of up to five characters is used as a search key; from six on the key search stops,
// while a change in the box still makes the worker parse the transcript again.
TEST_F(TypingTest, SixTypedCharactersLookAtTheQuestionAfreshInsteadOfSearchingByKey)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addPair(QStringLiteral("可以开发票吗"), QStringLiteral("亲，可以开电子发票"));
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    ASSERT_EQ(recorder->candidateSearches.size(), 1u);

    // The transcript stays as it is; only the input box changes.
    struct Case
    {
        const char16_t* typed;
        const char16_t* searchedKey; // what the prompt window searched by last
        bool parsedAgain;
    };
    // The cases build on each other, because the prompt window keeps its last key: after the five
    // characters 发票发票发 the texts of six and seven characters leave that key in place. The last
    // case repeats the text before it, so no parse is due.
    const Case cases[] = {
        {u"发票", u"发票", true}, // a short key: the prompt searches by it
        {u"发票发票发", u"发票发票发", true},
        {u"发票发票发票", u"发票发票发", true}, // six: no key search, the question afresh
        {u"发票发票发票呢", u"发票发票发", true},
        {u"发票发票发票呢", u"发票发票发", false}, // nothing new typed: nothing done
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        // Taken anew for each case, so that one cycle is measured by itself: one parse when the
        // text changed, none when it did not.
        const int parsed = recorder->parses;
        ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), typed));
        cycles(*worker, 1);
        EXPECT_EQ(prompt().searchedKey(), QString::fromUtf16(c.searchedKey)) << typed.toStdString();
        EXPECT_EQ(recorder->parses, parsed + (c.parsedAgain ? 1 : 0)) << typed.toStdString();
        EXPECT_EQ(recorder->candidateSearches.size(), 1u)
            << "no candidates for the question while the seller types: " << typed.toStdString();
    }

    // The seller deletes the text: the same question gets its candidates again.
    ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), QString()));
    cycles(*worker, 1);
    // The second entry is the same question again: emptying the box brings its candidates back
    // although the transcript did not change.
    EXPECT_EQ(recorder->candidateSearches,
              (std::vector<QString>{QStringLiteral("什么时候发货"), QStringLiteral("什么时候发货")}));
}

} // namespace
