#include "UiFixture.h"

#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "ui/phrases/PhraseDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class PhraseDialogsTest : public UiTest
{
protected:
    // A stored quick phrase with that short key; its ID.
    int storePhrase(const QString& text, const QString& key)
    {
        tNodeData node;
        node._Type = 0;
        node.iCateType = 1;
        node.PID = 1;
        node.SetNameText(text);
        node.ShortKey = key;
        EXPECT_TRUE(store().SaveNodeDb(node, 0));
        return node.ID;
    }

    struct Typed
    {
        QString text;
        QString key;
        QString question;
        QString keywords;
    };

    // Types into a fresh dialog and presses OK: whether it closed, and the
    // warnings shown.
    bool pressOk(TfrmAddWordStr& dialog, const Typed& typed, int answer = mrNo)
    {
        dialog.show();
        dialog.mmoWord()->setPlainText(typed.text);
        dialog.edtShort()->setText(typed.key);
        dialog.edtAdvisoryMsg()->setText(typed.question);
        dialog.mmoWordList()->setPlainText(typed.keywords);
        messages().clear();
        messages().queueAnswer(answer);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }
};

TEST_F(PhraseDialogsTest, PhraseDialogRefusesBadInputAndKeepsWhatWasTyped)
{
    const struct
    {
        Typed typed;
        const char* warning; // null: accepted
        const char* focus;   // the field that gets the focus
    } cases[] = {
        {{"  ", "", "", ""}, "请输入项目内容！", "mmoWord"},
        {{"亲", "a&b", "", ""}, "快捷语不能包含‘&’字符！", "edtShort"},
        {{"亲", "abcdef", "", ""}, "快捷语长度不能超过5个字符！", "edtShort"},
        {{"亲", "abcde", "", ""}, nullptr, nullptr},
        {{"亲", " ab ", "", "发货时间快点\n"}, "查询关键词不能超过5个字！", "mmoWordList"},
        {{"亲", "", "", "发货abc"}, "查询关键词只能是不超过5个长度的汉字或字符与数字的组合！", "mmoWordList"},
        {{"亲", "", "", "a b"}, "查询关键词只能是不超过5个长度的汉字或字符与数字的组合！", "mmoWordList"},
        {{"亲", "", "", "VeryLongAsciiKeyword123\n\n发货时间"}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        TfrmAddWordStr dialog(&store(), MyComm->MyDict);
        const bool closed = pressOk(dialog, c.typed);
        SCOPED_TRACE(c.typed.text.toStdString() + "|" + c.typed.key.toStdString() + "|" +
                     c.typed.keywords.toStdString());
        if (!c.warning) {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(messages().texts().isEmpty());
            continue;
        }
        EXPECT_FALSE(closed);
        EXPECT_EQ(messages().texts(), QStringList{QString::fromUtf8(c.warning)});
        EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(),
                  QString::fromUtf8(c.focus));
        EXPECT_EQ(dialog.mmoWord()->toPlainText(), c.typed.text);
        EXPECT_EQ(dialog.edtShort()->text(), c.typed.key);
    }
    // The question box takes no more than 100 characters.
    TfrmAddWordStr dialog(&store(), MyComm->MyDict);
    dialog.edtAdvisoryMsg()->setText(QString(150, u'问'));
    EXPECT_EQ(dialog.edtAdvisoryMsg()->text().size(), 100);
}

TEST_F(PhraseDialogsTest, DuplicateShortKeyIsAskedAboutAndYesStoresIt)
{
    const int mine = storePhrase(QStringLiteral("您好"), QStringLiteral("nh"));
    storePhrase(QStringLiteral("你好呀"), QStringLiteral("hi"));

    TfrmAddWordStr dialog(&store(), MyComm->MyDict);
    EXPECT_FALSE(pressOk(dialog, {QStringLiteral("新的"), QStringLiteral("hi"), {}, {}}));
    ASSERT_EQ(messages().entries().size(), 1u);
    EXPECT_TRUE(messages().entries().front().question);
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("快捷语重复,是否确认保存！")});

    EXPECT_TRUE(pressOk(dialog, {QStringLiteral("新的"), QStringLiteral("hi"), {}, {}}, mrYes));
    tNodeData entry;
    dialog.copyTo(entry);
    EXPECT_EQ(entry.ShortKey, QStringLiteral("hi"));
    EXPECT_EQ(entry.GetNameText(false), QStringLiteral("新的"));

    // A phrase keeping its own key is no duplicate.
    tNodeData own;
    own.ID = mine;
    own.ShortKey = QStringLiteral("nh");
    own.SetNameText(QStringLiteral("您好"));
    TfrmAddWordStr edit(&store(), MyComm->MyDict);
    edit.setEntry(own);
    edit.show();
    messages().clear();
    edit.accept();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_TRUE(messages().texts().isEmpty());
}

TEST_F(PhraseDialogsTest, KeywordsComeFromTheQuestionWhenNoneAreGiven)
{
    TfrmAddWordStr dialog(&store(), MyComm->MyDict);
    dialog.show();
    messages().clear();
    dialog.extractKeywords();
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("请先输入匹配问题！")});

    dialog.edtAdvisoryMsg()->setText(QStringLiteral("什么时候发货"));
    dialog.mmoWordList()->setPlainText(QStringLiteral("zz\n发货"));
    dialog.extractKeywords();
    const QStringList extracted = dialog.mmoWordList()->toPlainText().split(u'\n');
    EXPECT_TRUE(extracted.contains(QStringLiteral("zz")));
    EXPECT_EQ(extracted.count(QStringLiteral("发货")), 1);
    EXPECT_TRUE(std::is_sorted(extracted.begin(), extracted.end()));

    ASSERT_TRUE(pressOk(dialog, {QStringLiteral("下午四点前发货"), {}, QStringLiteral("什么时候发货"), {}}));
    tNodeData entry;
    dialog.copyTo(entry);
    EXPECT_FALSE(entry.WordList.isEmpty());
    EXPECT_TRUE(entry.WordList.contains(QStringLiteral("发货")));
}

TEST_F(PhraseDialogsTest, NameDialogRefusesAnEmptyName)
{
    TfrmAddWordDir dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请输入项目内容"));
    dialog.show();
    dialog.edtWord()->setText(QStringLiteral("   "));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("请输入项目内容！")});
    dialog.edtWord()->setText(QStringLiteral("  售后 "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name(), QStringLiteral("售后"));
}

TEST_F(PhraseDialogsTest, PageSelectorMustBeChosenWhenShown)
{
    TfrmAddWordStr dialog(&store(), MyComm->MyDict);
    dialog.showPageList({QStringLiteral("常用"), QStringLiteral("售后")});
    EXPECT_FALSE(pressOk(dialog, {QStringLiteral("亲"), {}, {}, {}}));
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("请选定需要保存的页！")});
    dialog.cbbPageList()->setCurrentIndex(1);
    EXPECT_TRUE(pressOk(dialog, {QStringLiteral("亲"), {}, {}, {}}));
    EXPECT_EQ(dialog.chosenPage(), 1);
}

TEST_F(PhraseDialogsTest, EmoticonButtonsComeFromTheConfigurationAndInsertTheirCode)
{
    const QString folder = home() + QStringLiteral("emotions/");
    QDir().mkpath(folder);
    QImage smile(24, 24, QImage::Format_ARGB32);
    smile.fill(Qt::yellow);
    ASSERT_TRUE(smile.save(folder + QStringLiteral("smile.png")));
    writeFile(QStringLiteral("emotions/broken.png"), "not an image");
    writeFile(QStringLiteral("emotions/EmotionConfig.Xml"), R"(<?xml version="1.0" encoding="utf-8"?>
<xparam>
  <Item><FixedFile>smile.png</FixedFile><ShortCut>/:^_^</ShortCut><Meaning>微笑</Meaning></Item>
  <Item><FixedFile>smile.png</FixedFile><ShortCut>/:no-meaning</ShortCut></Item>
  <Item><FixedFile>broken.png</FixedFile><ShortCut>/:bad</ShortCut><Meaning>坏图</Meaning></Item>
  <Item><FixedFile>missing.png</FixedFile><ShortCut>/:gone</ShortCut><Meaning>没有</Meaning></Item>
</xparam>)");

    // Without a configured folder and without the chat client: no buttons.
    MyComm->cEmotionsPath = QString();
    TfrmAddWordStr none(&store(), MyComm->MyDict);
    none.FillImgList(TfrmAddWordStr::emoticonFolder());
    EXPECT_TRUE(none.emoticonButtons().isEmpty());

    MyComm->cEmotionsPath = folder;
    TfrmAddWordStr dialog(&store(), MyComm->MyDict);
    dialog.FillImgList(TfrmAddWordStr::emoticonFolder());
    ASSERT_EQ(dialog.emoticonButtons().size(), 1);
    EXPECT_EQ(dialog.emoticonButtons().front()->toolTip(), QStringLiteral("微笑"));

    dialog.show();
    dialog.mmoWord()->setPlainText(QStringLiteral("亲好"));
    QTextCursor cursor = dialog.mmoWord()->textCursor();
    cursor.setPosition(1);
    dialog.mmoWord()->setTextCursor(cursor);
    QTest::mouseClick(dialog.emoticonButtons().front(), Qt::LeftButton);
    EXPECT_EQ(dialog.mmoWord()->toPlainText(), QStringLiteral("亲/:^_^好"));
}

} // namespace
