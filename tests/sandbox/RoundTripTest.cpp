// What the sandbox shows must read back, through the transcript parser, as
// exactly what was sent: otherwise every test and benchmark on the sandbox
// would be testing a different client.
#include "SandboxFixture.h"

#include "chatclient/TChatWebCls.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/TWangWangList.h"

namespace {

// One message of a conversation. A step whose text is null ends the conversation: the rows below
// are longer than their contents, and the steps left over are filled with zeros.
struct Step
{
    bool fromSeller;
    const char16_t* text;
};

// The question and answer the parser must find in the messages of the
// current conversation: the newest buyer message among the last MaxQ + 1, the
// seller's messages after it run together, or else the newest seller message
// before it; without a buyer message, all of them run together.
struct Expected
{
    // Index into the list of messages, -1 when the part looked at has no buyer message.
    int question = -1;
    QString answer;
    QString answerId; // id of the record that heads the answer
    // Set as soon as any seller text is found, even one older than the question; answered is set
    // only when it came after the question.
    bool hasAnswer = false;
    bool answered = false;
};

// With maxQ 5 the last six messages count. For q1 and a1 to a6 that is 7 - 6 = 1 as the first
// index: q1 falls out, there is no question, and the answer is a1 to a6 run together. A further
// buyer message becomes the question, and a6 before it the answer, with answered left false.
Expected expectedFor(const QList<SandboxMessage>& messages, int maxQ)
{
    Expected e;
    // Fewer messages than the limit would give a negative start, hence the 0. The cast makes both
    // arguments of std::max the same type.
    const int first = std::max(0, static_cast<int>(messages.size()) - (maxQ + 1));
    for (int i = static_cast<int>(messages.size()) - 1; i >= first; --i) {
        if (!messages[i].fromSeller) {
            e.question = i;
            break;
        }
    }
    if (e.question >= 0) {
        // No test for the sender is needed: the question is the newest buyer message, so whatever
        // follows it is the seller's.
        for (int i = e.question + 1; i < messages.size(); ++i) {
            if (e.answerId.isEmpty())
                e.answerId = messages[i].msgId;
            e.answer += messages[i].text;
            e.hasAnswer = e.answered = true;
        }
        if (!e.answered) {
            // Takes a single message, unlike the loop above, and does not look back past the first
            // index.
            for (int i = e.question - 1; i >= first; --i) {
                if (messages[i].fromSeller) {
                    e.answer = messages[i].text;
                    e.answerId = messages[i].msgId;
                    e.hasAnswer = true;
                    break;
                }
            }
        }
    } else {
        for (int i = first; i < messages.size(); ++i) {
            e.answer += messages[i].text;
            e.hasAnswer = true;
        }
        // The newest element is read first and becomes the record.
        if (e.hasAnswer)
            e.answerId = messages.last().msgId;
    }
    return e;
}

} // namespace

using RoundTrip = SandboxTest;

TEST_F(RoundTrip, EveryMessageSentReadsBackExactly)
{
    // The rows cover a question with two answers, characters that HTML has to escape, a seller who
    // writes seven times without a reply, and a question pushed out of the range by six answers.
    // In the third the oldest message drops out at the end, leaving "234567".
    const Step conversations[][9] = {
        {{false, u"在吗"},
         {true, u"在的，亲"},
         {false, u"这款有货吗？"},
         {true, u"有"},
         {true, u"今天下单今天发"}},
        {{true, u"欢迎光临"},
         {false, u"a<b & c\u00a0d \"quoted\""},
         {false, u"second"},
         {true, u"[自动回复]稍等"}},
        {{true, u"1"}, {true, u"2"}, {true, u"3"}, {true, u"4"}, {true, u"5"}, {true, u"6"}, {true, u"7"}},
        {{false, u"q1"},
         {true, u"a1"},
         {true, u"a2"},
         {true, u"a3"},
         {true, u"a4"},
         {true, u"a5"},
         {true, u"a6"},
         {false, u"表情😀和繁體[自動回復]"}},
    };
    for (const auto& steps : conversations) {
        SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop", "subAccounts": ["客服1"]}]})");
        const QString seller = QStringLiteral("shop:客服1");
        std::unique_ptr<TChatWin> chat;
        for (const Step& step : steps) {
            // Reached at the first step that was filled with zeros.
            if (!step.text)
                break;
            const QString text = QString::fromUtf16(step.text);
            SCOPED_TRACE(text.toStdString());
            // Gives the messages different times although the transcript shows whole seconds.
            clock().advanceMs(1000);
            if (step.fromSeller && !chat) {
                // The seller opens the chat before the buyer has written.
                ASSERT_EQ(TWangWangList::GetTempChatWin(chat, seller, QStringLiteral("买家"), true), 0);
                chat->WinInit();
            }
            if (step.fromSeller) {
                ASSERT_TRUE(chat->SetSendEditStr(text));
                ASSERT_TRUE(chat->DoSend());
                // The sent text has to pass through the client before the transcript and the list
                // of messages can show it.
                sb.runPending();
            } else {
                sb.buyerSays(QStringLiteral("买家"), seller, text);
            }
            // When the buyer writes first, his message opens the window. The object is made once
            // and then kept, so later steps also test reading again through the same view.
            if (!chat) {
                chat = std::make_unique<TChatWin>(sb.chatWindowOf(seller), TChatWin::kChatTypeWorkbench);
                chat->WinInit();
            }
            ASSERT_TRUE(chat->InitSucc());

            // Read after every step and not just at the end, so each beginning of a conversation
            // is checked as a conversation of its own.
            QByteArray snapshot;
            ASSERT_TRUE(chat->ChatWebCls->GetChatListData(snapshot));
            std::unique_ptr<TMsgCls> question;
            std::unique_ptr<TMsgCls> answer;
            // The limit of 5 has to be the same as in the call of expectedFor below, or the two
            // would look at different messages.
            ASSERT_TRUE(TChatWebCls::GetLastMegCls(snapshot, question, answer, 5));

            const QList<SandboxMessage> sent = sb.messagesWith(QStringLiteral("买家"));
            const Expected e = expectedFor(sent, 5);
            if (e.question >= 0) {
                const SandboxMessage& q = sent[e.question];
                ASSERT_TRUE(question);
                EXPECT_EQ(question->cSendMsg, q.text);
                EXPECT_EQ(question->cMsgId, q.msgId);
                EXPECT_EQ(question->SendIdInfo.cFullAccName(), QStringLiteral("cntaobao买家"));
                EXPECT_EQ(question->iSendAccType, 0);
                EXPECT_FALSE(question->bIsSelfSendMsg);
                EXPECT_FALSE(question->bIsHistory);
                EXPECT_EQ(question->bAnswersOver, e.answered);
                // The milliseconds are taken off because the time read back has none: a message
                // sent at 250 ms past a second reads as sent on that second.
                EXPECT_EQ(question->dSendMsgTime, q.time.addMSecs(-q.time.time().msec()));
                // The mark counts at the start of the text, in simplified or traditional
                // characters. The message that ends in [自動回復] is therefore an ordinary question.
                EXPECT_EQ(question->bIsOverDo, q.text.startsWith(QStringLiteral("[自动回复]")) ||
                                                   q.text.startsWith(QStringLiteral("[自動回復]")));
            } else {
                EXPECT_FALSE(question);
            }
            ASSERT_EQ(answer != nullptr, e.hasAnswer);
            if (answer) {
                EXPECT_EQ(answer->cSendMsg, e.answer);
                EXPECT_TRUE(answer->bIsSelfSendMsg);
                EXPECT_EQ(answer->SendIdInfo.cAccNameAndSub(), seller);
                EXPECT_EQ(answer->SendIdInfo.cSubAcc(), QStringLiteral("客服1"));
            }
        }
        // Each conversation gets a client of its own, so no earlier message can turn up in the
        // next one as history.
        TearDown();
    }
}

TEST_F(RoundTrip, EarlierConversationsReadBackAsHistory)
{
    SandboxWorkbench& sb = start(R"({"sellers": [{"account": "shop"}],
        "buyers": [{"account": "tom", "seller": "shop", "messages": ["old question"]}]})");
    sb.runPending();
    TChatWin chat(sb.chatWindowOf(QStringLiteral("shop")), 0);
    chat.WinInit();
    // Nobody else is waiting, so this closes the window. The next message opens another one, which
    // needs an object of its own.
    ASSERT_TRUE(chat.DoWinClose());
    sb.buyerSays(QStringLiteral("tom"), QStringLiteral("shop"), QStringLiteral("new question"));
    TChatWin reopened(sb.chatWindowOf(QStringLiteral("shop")), 0);
    reopened.WinInit();

    QByteArray snapshot;
    ASSERT_TRUE(reopened.ChatWebCls->GetChatListData(snapshot));
    std::unique_ptr<TMsgCls> question;
    std::unique_ptr<TMsgCls> answer;
    ASSERT_TRUE(TChatWebCls::GetLastMegCls(snapshot, question, answer, 5));
    EXPECT_EQ(question->cSendMsg, QStringLiteral("new question"));
    // The current conversation holds just this message; the one before belongs to the conversation
    // that was ended.
    EXPECT_FALSE(question->bIsHistory);

    // Opening the chat again with nothing new: the old questions come back
    // as history, the newest of them is the question.
    ASSERT_TRUE(reopened.DoWinClose());
    std::unique_ptr<TChatWin> again;
    // Opened from the seller's side, so no new message comes with it and the transcript has
    // nothing but history to offer.
    ASSERT_EQ(TWangWangList::GetTempChatWin(again, QStringLiteral("shop"), QStringLiteral("tom"), true), 0);
    again->WinInit();
    QByteArray history;
    ASSERT_TRUE(again->ChatWebCls->GetChatListData(history));
    ASSERT_TRUE(TChatWebCls::GetLastMegCls(history, question, answer, 5));
    EXPECT_EQ(question->cSendMsg, QStringLiteral("new question"));
    EXPECT_TRUE(question->bIsHistory);
    // The seller has written nothing in any of these conversations, so there is no answer to find,
    // and the pointer used before must come back empty.
    EXPECT_FALSE(question->bAnswersOver);
    EXPECT_FALSE(answer);
}
