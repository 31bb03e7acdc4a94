// The dialogue history window: what it lists, in which colour, and its search.
#include "UiTestSupport.h"

#include "base/AnsiCodec.h"
#include "chatclient/TMsgCls.h"
#include "ui/conversation/TfrmShowDList.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

TMsgCls message(const QString& id, const QString& sender, const QString& text, bool self)
{
    TMsgCls msg;
    msg.cMsgId = id;
    msg.SendIdInfo.setcFullAccName(sender);
    msg.cSendMsg = text;
    msg.bIsSelfSendMsg = self;
    // The fixed time is what the tests expect as 10:01:02 in the header line of each listed
    // message.
    msg.dSendMsgTime = QDateTime(QDate(2013, 5, 12), QTime(10, 1, 2));
    return msg;
}

class TfrmShowDListTest : public HomeFolderTest
{
protected:
    void pair(const QString& id, const QString& question, const QString& answer)
    {
        // The buyer's question and the seller's answer differ in the self flag, which decides the
        // colour. The answer's id is the question's plus "a", so the two never share one. The
        // account prefix in both sender names does not appear in the list.
        const TMsgCls q = message(id, QStringLiteral("cntaobao小美"), question, false);
        const TMsgCls a =
            message(id + QStringLiteral("a"), QStringLiteral("cntaobao云裳:小雨"), answer, true);
        // Both messages are locals, so the window must take what it needs during the call and not
        // keep the pointers.
        m_window.ShowData(&q, &a);
    }
    QColor colourOfLine(int line)
    {
        // A line here is a text block, counted from 0, not a line as wrapped on screen. The colour
        // is that of the block's first fragment, so the block must not be empty.
        const QTextBlock block = m_window.textView()->document()->findBlockByNumber(line);
        return block.begin().fragment().charFormat().foreground().color();
    }
    QString selected() { return m_window.textView()->textCursor().selectedText(); }

    TfrmShowDList m_window;
};

TEST_F(TfrmShowDListTest, ListsEachPairOnceBuyerBlueSellerGreen)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("对话历史"));
    pair(QStringLiteral("m1"), QStringLiteral("什么时候发货"), QStringLiteral("今天下午\r\n就发"));
    // The id differs from the first only in case and the answer is another text, yet nothing is
    // added: the pair listed first stays as it was.
    pair(QStringLiteral("M1"), QStringLiteral("什么时候发货"), QStringLiteral("今天下午")); // same question
    EXPECT_EQ(m_window.textView()->toPlainText(),
              QStringLiteral("小美(10:01:02):\n什么时候发货\n云裳:小雨(10:01:02):\n今天下午\n就发"));
    EXPECT_EQ(colourOfLine(0), QColor(Qt::blue));
    EXPECT_EQ(colourOfLine(1), QColor(Qt::blue));
    EXPECT_EQ(colourOfLine(2), QColor(Qt::darkGreen));
    EXPECT_EQ(colourOfLine(3), QColor(Qt::darkGreen));
    // The daily dialogue log has the pair too.
    EXPECT_TRUE(fromAnsi(readFileBytes(TShowDList::logFileName(QDateTime::currentDateTime())))
                    .contains(QStringLiteral("什么时候发货")));

    // Clearing also forgets which questions were listed, so m1, refused as a repeat above, is
    // accepted again below.
    m_window.clearList();
    EXPECT_TRUE(m_window.textView()->toPlainText().isEmpty());
    pair(QStringLiteral("m1"), QStringLiteral("什么时候发货"), QStringLiteral("今天"));
    EXPECT_TRUE(m_window.textView()->toPlainText().contains(QStringLiteral("今天")));
}

TEST_F(TfrmShowDListTest, TheThousandAndFirstQuestionEmptiesTheText)
{
    // Fills the list exactly to its limit; the last question, number 999 counting from 0, must
    // still be there.
    for (int i = 0; i < TShowDList::kMaxListed; ++i)
        pair(QStringLiteral("q%1").arg(i), QStringLiteral("问题%1").arg(i), QStringLiteral("答"));
    EXPECT_TRUE(m_window.textView()->toPlainText().contains(QStringLiteral("问题999")));
    // The question beyond the limit empties the text and is not shown itself. Only the one after
    // it starts the new text, with its sender's header at the very top.
    pair(QStringLiteral("last"), QStringLiteral("最后一个"), QStringLiteral("答"));
    EXPECT_TRUE(m_window.textView()->toPlainText().isEmpty());
    pair(QStringLiteral("next"), QStringLiteral("又一个"), QStringLiteral("答"));
    EXPECT_TRUE(m_window.textView()->toPlainText().startsWith(QStringLiteral("小美")));
}

TEST_F(TfrmShowDListTest, SearchWalksTheMatchesThenReturnsToTheStart)
{
    // The word searched for occurs twice, once in this question and once in its answer. The second
    // pair has no match, so the third search runs out of text.
    pair(QStringLiteral("1"), QStringLiteral("包邮吗"), QStringLiteral("满99包邮"));
    pair(QStringLiteral("2"), QStringLiteral("发货快吗"), QStringLiteral("很快"));
    m_window.show();
    m_window.searchBox()->setEditText(QStringLiteral("包邮"));

    ASSERT_TRUE(m_window.find());
    EXPECT_EQ(selected(), QStringLiteral("包邮"));
    // Both matches select the same word, so only the position can show that the next search moved
    // on.
    const int first = m_window.textView()->textCursor().selectionStart();
    // Clicking the button finds the next one.
    QPushButton* findButton = nullptr;
    // The button is picked by its caption among all the window's push buttons; the check after the
    // loop catches a changed caption before a null pointer is clicked.
    for (QPushButton* button : m_window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("查找"))
            findButton = button;
    }
    ASSERT_NE(findButton, nullptr);
    QTest::mouseClick(findButton, Qt::LeftButton);
    EXPECT_EQ(selected(), QStringLiteral("包邮"));
    EXPECT_GT(m_window.textView()->textCursor().selectionStart(), first);
    EXPECT_FALSE(m_window.find());
    // A search that finds nothing more drops the selection and puts the cursor at the start, so
    // the next one begins from the top again.
    EXPECT_EQ(m_window.textView()->textCursor().position(), 0);
    EXPECT_TRUE(selected().isEmpty());
    // The text searched for is kept once in the box's list.
    EXPECT_EQ(m_window.searchBox()->count(), 1);
    EXPECT_EQ(m_window.searchBox()->itemText(0), QStringLiteral("包邮"));

    // Case-sensitive: "ABC" does not find "abc".
    pair(QStringLiteral("3"), QStringLiteral("abc"), QStringLiteral("ok"));
    m_window.searchBox()->setEditText(QStringLiteral("ABC"));
    EXPECT_FALSE(m_window.find());
    // An empty box searches nothing.
    m_window.searchBox()->setEditText(QString());
    EXPECT_FALSE(m_window.find());
}

} // namespace
