// Auto mode beyond the exact and keyword stages: questions in the buyer's own
// words, input that fits nothing, and handing a conversation over to a person.
#include "EngineFixture.h"

#include "chatclient/TChatWin.h"
#include "engine/AssistCandidates.h"
#include "engine/AutoAnswerSelector.h"
#include "engine/TMyAutowwThr.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "store/tGuestbook.h"

#include "base/AnsiCodec.h"
#include "base/Clock.h"
#include "engine/TShowDList.h"

#include <QFile>

namespace {

const QDateTime kLongAgo(QDate(2000, 1, 1), QTime(0, 0));

class AnswerQualityTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The seed's own thresholds, as a new shop has them.
        MyComm->iAutoSendMinWeight = 2;
        MyComm->iAutoSendMinPP = 100;
        MyComm->bSimilarSearch = true;
        MyComm->iSimilarMinScore = 34;
        MyComm->iHandOffFallbacks = 2;
        MyComm->cHandOffWords = QStringLiteral("转人工|人工客服|找客服");
        MyComm->cHandOffSend = QStringLiteral("好的，马上为您转接人工客服，请稍候");
        addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午5点前付款当天发货"));
        addPair(QStringLiteral("发什么快递"), QStringLiteral("亲，默认发中通快递"));
        addPair(QStringLiteral("可以开发票吗"), QStringLiteral("亲，可以开电子发票"));
        addPair(QStringLiteral("手机壳是什么材质的"), QStringLiteral("亲，是液态硅胶的"));
    }

    AutoAnswerSelector::Choice select(const QString& question)
    {
        return AutoAnswerSelector::select(store(), question, AutoAnswerSelector::Options::current());
    }
};

TEST_F(AnswerQualityTest, SimilarQuestionsAreAnsweredOnlyWhereTheSeedStagesWouldFallBack)
{
    using Stage = AutoAnswerSelector::Stage;
    struct Case
    {
        const char16_t* question;
        Stage stage;
        const char16_t* answer; // nullptr: none
    };
    const Case cases[] = {
        // the seed's stages keep what they answered
        {u"什么时候发货", Stage::Exact, u"亲，下午5点前付款当天发货"},
        // in the buyer's words: colloquial, traditional, filler, emoji, full width
        {u"亲，啥时候发貨呀？？", Stage::Similar, u"亲，下午5点前付款当天发货"},
        {u"默认发啥物流😊", Stage::Similar, u"亲，默认发中通快递"},
        {u"能開發票嗎", Stage::Similar, u"亲，可以开电子发票"},
        {u"壳子什么材质", Stage::Similar, u"亲，是液态硅胶的"},
        // what the shop never answered gets the fallback
        {u"你们老板是哪里人", Stage::Fallback, nullptr},
        {u"明天会下雨吗", Stage::Fallback, nullptr},
    };
    for (const Case& c : cases) {
        const QString question = QString::fromUtf16(c.question);
        SCOPED_TRACE(question.toStdString());
        const AutoAnswerSelector::Choice choice = select(question);
        EXPECT_EQ(choice.stage, c.stage) << "similarity " << choice.similarity;
        EXPECT_EQ(choice.answer, c.answer ? QString::fromUtf16(c.answer) : QString());
    }

    // Off, the similar stage leaves the seed's decision alone.
    MyComm->bSimilarSearch = false;
    EXPECT_EQ(select(QStringLiteral("亲，啥时候发貨呀？？")).stage, Stage::Fallback);
}

TEST_F(AnswerQualityTest, TheReplyIsTheAnswerOrTheTextInItsPlaceWithHeadAndTail)
{
    const QString head = QStringLiteral("[自动回复]"), tail = QStringLiteral("(机器人)");
    const QString fallback = MyComm->cNoFindSend.get(), handOff = MyComm->cHandOffSend.get();
    struct Case
    {
        const char16_t* question;
        int fallbacksBefore; // -1: no count kept (a single question)
        int handOffFallbacks;
        ReplyKind kind;
        QString body;
        int fallbacksInRow;
        bool searched; // the stages ran on the store
    };
    const Case cases[] = {
        {u"什么时候发货", 3, 2, ReplyKind::Exact, QStringLiteral("亲，下午5点前付款当天发货"), 0, true},
        {u"亲，啥时候发貨呀？？", 3, 2, ReplyKind::Similar, QStringLiteral("亲，下午5点前付款当天发货"), 0,
         true},
        // the first fallback in a row, the second hands over, unless fallbacks never do
        {u"你们老板是哪里人", 0, 2, ReplyKind::Fallback, fallback, 1, true},
        {u"你们老板是哪里人", 1, 2, ReplyKind::HandOff, handOff, 2, true},
        {u"你们老板是哪里人", 7, 0, ReplyKind::Fallback, fallback, 8, true},
        {u"你们老板是哪里人", -1, 1, ReplyKind::HandOff, handOff, 1, true},
        {u"你们老板是哪里人", -1, 2, ReplyKind::Fallback, fallback, 1, true},
        // asking for a person needs no search and counts no fallback
        {u"帮我转 人工！", 5, 2, ReplyKind::HandOff, handOff, 0, false},
        {u"  ", 0, 2, ReplyKind::Fallback, fallback, 1, false},
    };
    for (const Case& c : cases) {
        const QString question = QString::fromUtf16(c.question);
        SCOPED_TRACE(question.toStdString() + " after " + std::to_string(c.fallbacksBefore));
        MyComm->iHandOffFallbacks = c.handOffFallbacks;
        int searches = 0, counted = 0;
        AutoAnswerSelector::FallbackCount count;
        if (c.fallbacksBefore >= 0)
            count = [&] { return c.fallbacksBefore + ++counted; };
        const AutoAnswerSelector::Reply reply = AutoAnswerSelector::reply(
            [&](const std::function<void(IMyDbClsInt&)>& step) {
                ++searches;
                step(store());
            },
            question, AutoAnswerSelector::Options::current(), AutoAnswerSelector::Wording::current(), count);
        EXPECT_EQ(reply.kind, c.kind) << replyKindName(reply.kind).toStdString();
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.text, head + c.body + tail);
        EXPECT_EQ(reply.fallbacksInRow, c.fallbacksInRow);
        EXPECT_EQ(searches, c.searched ? 1 : 0);
        EXPECT_EQ(counted, c.fallbacksBefore >= 0 && c.fallbacksInRow > 0 ? 1 : 0);
        // a fallback says why; an answer has nothing to explain
        EXPECT_EQ(reply.choice.cause == IEngineObserver::FallbackCause::None, isKnowledgeReply(reply.kind));
    }
}

TEST_F(AnswerQualityTest, InputThatFitsNothingGetsTheFallback)
{
    QString surrogates = QStringLiteral("发货");
    surrogates += QChar(0xD800); // a high surrogate without its pair
    surrogates += QStringLiteral("吗");
    surrogates += QChar(0xDC00); // a low one alone
    const QString cases[] = {
        QStringLiteral("😀😀😀🎉"),
        QStringLiteral("？？？！！！。。。~~~"),
        QStringLiteral("...!!!???"),
        QString(10000, QChar(u'囧')),
        QStringLiteral("a").repeated(10000),
        QString(QChar(0xD800)).repeated(3),
        QStringLiteral("Привет مرحبا こんにちは สวัสดี"),
        QStringLiteral("\t\r\n  "),
        QString(),
    };
    for (const QString& question : cases) {
        SCOPED_TRACE(question.left(20).toStdString());
        const AutoAnswerSelector::Choice choice = select(question);
        EXPECT_EQ(choice.stage, AutoAnswerSelector::Stage::Fallback);
        EXPECT_TRUE(choice.answer.isEmpty());
    }
    // Stray surrogates around real words are dropped, the words still count.
    EXPECT_NE(select(surrogates).stage, AutoAnswerSelector::Stage::Fallback);
}

// A pair learned in assist mode answers its own kind of question, and nothing
// that only shares its small words: after the seller answered "这件洗了会不会
// 掉色" with the colour-fastness answer, "这件会不会太短" once got that answer.
TEST_F(AnswerQualityTest, ALearnedPairAnswersItsOwnKindOfQuestionAndNothingThatOnlySharesItsSmallWords)
{
    const QString fastness = QStringLiteral("亲，深色衣服第一次洗会有轻微浮色，属于正常现象，建议冷水手洗。");
    const QString sizes = QStringLiteral("亲，尺码是标准码，按平时穿的选就可以。");
    addPair(QStringLiteral("会掉色吗"), fastness);
    addPair(QStringLiteral("尺码标准吗"), sizes);
    // What the seller answered in assist mode, learned as the worker learns it.
    const QString learned[] = {QStringLiteral("这件洗了会不会掉色"),
                               QStringLiteral("这个可以机洗吗会不会缩水"),
                               QStringLiteral("请问一下我应该选什么尺码")};
    addPair(learned[0], fastness);
    addPair(learned[1], fastness);
    addPair(learned[2], sizes);

    // The learned entries keep only the words that tell what was asked.
    tNodeDataList entry;
    ASSERT_TRUE(store().QAnswersMsgListOfKey(fastness, entry, 1));
    const QStringList keywords = store().KbKeywords(entry[0].ID);
    for (const char16_t* filler : {u"这件", u"不会", u"这个", u"可以", u"一下", u"应该", u"什么"})
        EXPECT_FALSE(keywords.contains(QString::fromUtf16(filler)))
            << QString::fromUtf16(filler).toStdString();
    EXPECT_TRUE(keywords.contains(QStringLiteral("掉色")));

    struct Case
    {
        const char16_t* question;
        const QString* answer; // nullptr: the fallback
    };
    const Case cases[] = {
        // the learned questions and their kind
        {u"这件洗了会不会掉色", &fastness},
        {u"这件会不会掉色", &fastness},
        {u"洗了掉不掉色", &fastness},
        {u"我应该选什么尺码", &sizes},
        // sharing only 这件, 会不会, 这个, 可以, 请问一下, 我应该, 能不能, 是不是
        {u"这件会不会太短", nullptr},
        {u"这件会不会起球", nullptr},
        {u"这个可以送人吗", nullptr},
        {u"这个会不会太厚", nullptr},
        {u"请问一下你们周末上班吗", nullptr},
        {u"我应该找谁投诉", nullptr},
        {u"能不能便宜一点", nullptr},
        {u"这件是不是纯棉的", nullptr},
        // filler words alone, one character, traditional characters
        {u"这件可以吗", nullptr},
        {u"会不会", nullptr},
        {u"这", nullptr},
        {u"這件會不會太短", nullptr},
    };
    for (const Case& c : cases) {
        const QString question = QString::fromUtf16(c.question);
        SCOPED_TRACE(question.toStdString());
        const AutoAnswerSelector::Choice choice = select(question);
        EXPECT_EQ(choice.answer, c.answer ? *c.answer : QString());
    }
}

// A question that names a product the shop was asked about, but asks what no
// stored question or answer says, is not answered by the product's entry:
// 充电宝能充几次手机 shares 充电宝能 with 充电宝能带上飞机吗, not 充几次.
TEST_F(AnswerQualityTest, AQuestionIsNotAnsweredByAnEntryThatSharesOnlyItsProduct)
{
    const QString yellow = QStringLiteral("亲，透明壳用的是抗黄变材料，正常使用一年左右才会轻微发黄。");
    const QString magnet = QStringLiteral("亲，这款内置磁圈，支持磁吸充电和磁吸支架。");
    const QString plane = QStringLiteral("亲，10000毫安的充电宝可以随身带上飞机，不能托运。");
    addPair(QStringLiteral("透明壳会发黄吗"), yellow);
    addPair(QStringLiteral("支持磁吸充电吗"), magnet);
    addPair(QStringLiteral("充电宝能带上飞机吗"), plane);
    struct Case
    {
        const char16_t* question;
        const QString* answer; // nullptr: the fallback
    };
    const Case cases[] = {
        // the product and what the stored question asks
        {u"透明壳用久了发黄吗", &yellow},
        {u"能磁吸充电不", &magnet},
        {u"充电宝可以带上飞机不", &plane},
        // the product, and what the shop never answered
        {u"透明壳能印照片吗", nullptr},
        {u"磁吸支架单独卖吗", nullptr},
        {u"充电宝能充几次手机", nullptr},
    };
    for (const Case& c : cases) {
        const QString question = QString::fromUtf16(c.question);
        SCOPED_TRACE(question.toStdString());
        const AutoAnswerSelector::Choice choice = select(question);
        EXPECT_EQ(choice.answer, c.answer ? *c.answer : QString()) << "similarity " << choice.similarity;
    }
}

TEST_F(AnswerQualityTest, AssistModeOffersSimilarQuestionsOnlyWhereTheKeywordSearchFindsNothing)
{
    struct Case
    {
        const char16_t* question;
        bool withKeywords;   // the keyword search is given the question's keywords
        const char16_t* top; // the first candidate's answer; nullptr: no candidate
    };
    const Case cases[] = {
        // no keywords at all, but alike a stored question
        {u"能開發票嗎", false, u"亲，可以开电子发票"},
        {u"亲，啥时候发貨呀？？", false, u"亲，下午5点前付款当天发货"},
        // the keyword search's candidates stand as they are
        {u"什么时候发货", true, u"亲，下午5点前付款当天发货"},
        // nothing alike enough: no candidate rather than a wrong one
        {u"你们老板是哪里人", false, nullptr},
        {u"😀😀", false, nullptr},
    };
    for (const Case& c : cases) {
        const QString question = QString::fromUtf16(c.question);
        SCOPED_TRACE(question.toStdString());
        const QStringList words = c.withKeywords ? store().questionKeywords(question) : QStringList();
        tNodeDataList found;
        EXPECT_EQ(AssistCandidates::find(store(), question, words, found), c.top != nullptr);
        ASSERT_EQ(found.isEmpty(), c.top == nullptr);
        if (c.top) {
            EXPECT_EQ(found[0].GetNameText(false), QString::fromUtf16(c.top));
        }
    }
    MyComm->bSimilarSearch = false;
    tNodeDataList found;
    EXPECT_FALSE(AssistCandidates::find(store(), QStringLiteral("能開發票嗎"), {}, found));
}

TEST_F(AnswerQualityTest, AssistModeShowsSimilarCandidatesForAQuestionWithoutKeywords)
{
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("啥時候發貨呀"));
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    ASSERT_FALSE(prompt().rows().isEmpty());
    EXPECT_TRUE(prompt().rows().first().contains(QStringLiteral("亲，下午5点前付款当天发货")));
    EXPECT_TRUE(sellerTexts(QStringLiteral("b")).isEmpty()) << "assist mode sends nothing by itself";
}

TEST_F(AnswerQualityTest, ABuyerWhoAsksForAPersonIsHandedOverAndTheConversationFollowsAssistMode)
{
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("转人工！"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 3);
    EXPECT_EQ(sellerTexts(QStringLiteral("b")),
              QStringList{QStringLiteral("[自动回复]好的，马上为您转接人工客服，请稍候(机器人)")});
    ASSERT_EQ(recorder->handOffs.size(), 1u);
    EXPECT_TRUE(recorder->handOffs.front().askedForPerson);
    EXPECT_EQ(recorder->handOffs.front().question, QStringLiteral("转人工！"));
    ASSERT_FALSE(recorder->answers.empty());
    EXPECT_EQ(recorder->answers.back().kind, ReplyKind::HandOff);
    EXPECT_TRUE(worker->ChatWin()->ExistChatWin()) << "the conversation stays open for the seller";

    // The robot answers no more: the seller gets candidates instead, and the
    // hand-off text is never learned as the seller's answer.
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    cycles(*worker, 3);
    EXPECT_EQ(sellerTexts(QStringLiteral("b")).size(), 1);
    EXPECT_EQ(recorder->candidateSearches, std::vector<QString>{QStringLiteral("什么时候发货")});
    EXPECT_TRUE(recorder->learned.empty());
}

TEST_F(AnswerQualityTest, TheSecondFallbackInARowHandsOver)
{
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    const QString fallback =
        QStringLiteral("[自动回复]") + MyComm->cNoFindSend.get() + QStringLiteral("(机器人)");
    // The first fallback ends the conversation as always; the buyer's next
    // question comes to a new window and worker, and is still the second.
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("你们老板是哪里人"));
    {
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 3);
        EXPECT_FALSE(worker->ChatWin()->ExistChatWin());
    }
    EXPECT_EQ(sellerTexts(QStringLiteral("b")), QStringList{fallback});
    EXPECT_TRUE(recorder->handOffs.empty());

    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("明天会下雨吗"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 3);
    EXPECT_EQ(
        sellerTexts(QStringLiteral("b")),
        (QStringList{fallback, QStringLiteral("[自动回复]好的，马上为您转接人工客服，请稍候(机器人)")}));
    ASSERT_EQ(recorder->handOffs.size(), 1u);
    EXPECT_FALSE(recorder->handOffs.front().askedForPerson);
    EXPECT_EQ(recorder->handOffs.front().fallbacksInRow, 2);
    EXPECT_TRUE(worker->ChatWin()->ExistChatWin());
}

TEST_F(AnswerQualityTest, AHandOffTellsTheSellerAndMarksTheHistory)
{
    MyComm->iHandOffHoldTime = 90000;
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("我要找客服"));
    const auto chat = sandbox().chatWindowOf(QStringLiteral("shop:a1"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 3);

    const auto told = alert->handOffs();
    ASSERT_EQ(told.size(), 1u) << "the seller is told once";
    EXPECT_EQ(told[0].buyer, QStringLiteral("b"));
    EXPECT_EQ(told[0].seller, QStringLiteral("shop:a1"));
    EXPECT_EQ(told[0].question, QStringLiteral("我要找客服"));
    EXPECT_TRUE(told[0].askedForPerson);
    EXPECT_EQ(told[0].chatWindow, chat);
    EXPECT_EQ(told[0].holdSeconds, 90);

    // The pair, then the mark, in the history and its log.
    const auto& lines = history->list().lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, QStringLiteral("我要找客服"));
    EXPECT_FALSE(lines[1].note);
    EXPECT_TRUE(lines[2].note);
    EXPECT_TRUE(lines[2].text.contains(QStringLiteral("b 已转人工"))) << lines[2].text.toStdString();
    QFile log(TShowDList::logFileName(clockNow()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fromAnsi(log.readAll()).contains(QStringLiteral("b 已转人工")));
}

// A handed-over conversation holds the chat window, and with it every buyer
// waiting behind it, only so long with nobody answering.
TEST_F(AnswerQualityTest, AHandedOverBuyerNobodyAnswersIsToldAPersonWillReplyAndTheNextBuyerIsServed)
{
    MyComm->iHandOffHoldTime = 60000;
    MyComm->cHandOffLeaveSend = QStringLiteral("人工客服稍后回复您");
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("转人工"));
    sandbox().buyerSays(QStringLiteral("c"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 3);
    ASSERT_EQ(alert->handOffs().size(), 1u);
    EXPECT_EQ(sandbox().waitingBuyers(QStringLiteral("shop:a1")), QStringList{QStringLiteral("c")});

    sandbox().advanceBy(59000);
    cycles(*worker, 2);
    EXPECT_EQ(sellerTexts(QStringLiteral("b")).size(), 1) << "still within the time the seller has";
    EXPECT_TRUE(sellerTexts(QStringLiteral("c")).isEmpty());

    sandbox().advanceBy(2000);
    cycles(*worker, 4);
    EXPECT_EQ(sellerTexts(QStringLiteral("b")),
              (QStringList{QStringLiteral("[自动回复]好的，马上为您转接人工客服，请稍候(机器人)"),
                           QStringLiteral("[自动回复]人工客服稍后回复您(机器人)")}));
    EXPECT_EQ(sellerTexts(QStringLiteral("c")),
              QStringList{QStringLiteral("[自动回复]亲，下午5点前付款当天发货(机器人)")})
        << "the next waiting buyer is served";
    ASSERT_EQ(alert->released().size(), 1u);
    EXPECT_EQ(alert->released()[0].buyer, QStringLiteral("b"));
    const QList<tGuestbook> kept = store().GuestbookMessages(QStringLiteral("b"), kLongAgo);
    ASSERT_EQ(kept.size(), 1) << "the promise to reply is kept in the guestbook";
    EXPECT_EQ(kept[0].cMessage, QStringLiteral("转人工"));
    EXPECT_EQ(kept[0].cSeftAccName, QStringLiteral("shop:a1"));
}

TEST_F(AnswerQualityTest, ASellerWhoTakesOverKeepsTheHandedOverConversation)
{
    MyComm->iHandOffHoldTime = 60000;
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("转人工"));
    sandbox().buyerSays(QStringLiteral("c"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 3);
    ASSERT_EQ(alert->handOffs().size(), 1u);

    // Typing in the input box counts as being there, even when it takes long.
    ASSERT_TRUE(sandbox().sellerTypes(QStringLiteral("shop:a1"), QStringLiteral("亲，我来帮您看")));
    sandbox().advanceBy(90000);
    cycles(*worker, 2);
    EXPECT_EQ(sandbox().windowText(sandbox().chatParts(QStringLiteral("shop:a1")).edit),
              QStringLiteral("亲，我来帮您看"))
        << "the seller's typing is never replaced";
    EXPECT_EQ(sandbox().shownBuyer(QStringLiteral("shop:a1")), QStringLiteral("b"));

    // The seller's answer last: the conversation is the seller's however long the buyer is quiet.
    ASSERT_TRUE(sandbox().sellerSends(QStringLiteral("shop:a1"), QStringLiteral("亲，我来帮您看")));
    cycles(*worker, 2);
    sandbox().advanceBy(600000);
    cycles(*worker, 2);
    EXPECT_EQ(sandbox().shownBuyer(QStringLiteral("shop:a1")), QStringLiteral("b"));
    EXPECT_TRUE(alert->released().empty());

    // The buyer asks again and nobody answers: the wait counts from the question.
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("还在吗"));
    cycles(*worker, 2);
    sandbox().advanceBy(30000);
    cycles(*worker, 2);
    EXPECT_TRUE(alert->released().empty());
    sandbox().advanceBy(31000);
    cycles(*worker, 4);
    ASSERT_EQ(alert->released().size(), 1u);
    EXPECT_EQ(store().GuestbookMessages(QStringLiteral("b"), kLongAgo).value(0).cMessage,
              QStringLiteral("还在吗"));
    EXPECT_EQ(sellerTexts(QStringLiteral("c")).size(), 1) << "the next waiting buyer is served";

    // No limit set: a handed-over buyer holds the window until the seller ends it.
    MyComm->iHandOffHoldTime = 0;
    sandbox().buyerSays(QStringLiteral("d"), QStringLiteral("shop:a1"), QStringLiteral("转人工"));
    sandbox().buyerSays(QStringLiteral("e"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    auto next = workerFor(QStringLiteral("shop:a1"));
    cycles(*next, 3);
    ASSERT_EQ(alert->handOffs().size(), 2u);
    sandbox().advanceBy(3600000);
    cycles(*next, 3);
    EXPECT_TRUE(sellerTexts(QStringLiteral("e")).isEmpty());
    EXPECT_EQ(alert->released().size(), 1u);
}

} // namespace
