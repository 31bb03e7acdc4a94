/*
 * Tests the checks run on a phrase before it is saved, and the reading of the client's emoticon
 * set. The phrase checks stop at the first failure and report a message and the field to focus; a
 * duplicate short key is put to the user through a callback instead. They run against a filled
 * phrase library, while the emoticon test reads folders of test data and needs no store.
 */
#include "PhraseLibrary.h"

#include "phrases/EmotionConfig.h"
#include "phrases/PhraseChecks.h"

#include <QDir>

namespace {
class PhraseChecksTest : public PhraseLibraryTest
{
protected:
    void SetUp() override
    {
        PhraseLibraryTest::SetUp();
        // The base set-up may skip the test, but a skip only leaves that function, so without this
        // check the library would be built all the same.
        if (!IsSkipped())
            buildLibrary();
    }
};
} // namespace

TEST_P(PhraseChecksTest, ThePhraseDialogChecksInOrder)
{
    using F = PhraseChecks::Field;
    struct Case
    {
        const char* name;
        PhraseInput input;
        bool answerYes; // to the duplicate question
        bool ok;
        const char* message;
        F focus;
        int asked;
    };
    const auto input = [](const char* text, const char* key, QStringList keywords = {}) {
        PhraseInput in;
        in.text = U(text);
        in.shortKey = U(key);
        in.keywords = std::move(keywords);
        return in;
    };
    PhraseInput noPage = input("好", "");
    noPage.pageSelectorShown = true;
    // Each row breaks one rule or sits on its edge. " nh " matches the library's key nh once
    // trimmed, and a No there gives no message but moves the focus to the key. The limit of five
    // counts ideographs: 发货时间很快 has six and fails, while the 21 characters of
    // express-delivery-2013 pass. A mix of ideographs and letters, or a blank inside, is refused.
    const Case cases[] = {
        {"no page chosen", noPage, false, false, "请选定需要保存的页！", F::Page, 0},
        {"blank text", input("   ", "k"), false, false, "请输入项目内容！", F::Text, 0},
        {"five characters", input("好", "abcde"), false, true, "", F::None, 0},
        {"six characters", input("好", "abcdef"), false, false, "快捷语长度不能超过5个字符！", F::ShortKey,
         0},
        {"ampersand", input("好", "a&b"), false, false, "快捷语不能包含‘&’字符！", F::ShortKey, 0},
        {"duplicate, No", input("好", " nh "), false, false, "", F::ShortKey, 1},
        {"duplicate, Yes", input("好", "nh"), true, true, "", F::None, 1},
        {"five ideographs", input("好", "", {U("发货时间快")}), false, true, "", F::None, 0},
        {"six ideographs", input("好", "", {U("发货时间很快")}), false, false, "查询关键词不能超过5个字！",
         F::Keywords, 0},
        {"long ASCII", input("好", "", {U("express-delivery-2013")}), false, true, "", F::None, 0},
        {"mixed", input("好", "", {U("S码")}), false, false,
         "查询关键词只能是不超过5个长度的汉字或字符与数字的组合！", F::Keywords, 0},
        {"blank inside", input("好", "", {U("a b")}), false, false,
         "查询关键词只能是不超过5个长度的汉字或字符与数字的组合！", F::Keywords, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const PhraseChecks::Result result =
            PhraseChecks::checkPhrase(c.input, &store(), nullptr, [&](const QString& question) {
                ++asked;
                EXPECT_EQ(question, U("快捷语重复,是否确认保存！"));
                return c.answerYes;
            });
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.message, U(c.message));
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_EQ(asked, c.asked);
    }
    // Editing the phrase that has the key is no duplicate.
    PhraseInput own = input("您好", "nh");
    // With its own ID set the phrase is not compared with itself, so no question comes and the
    // callback can stay empty.
    own.iSmartId = find(U("[nh]您好"))->data().ID;
    EXPECT_TRUE(PhraseChecks::checkPhrase(own, &store(), nullptr, {}).ok);
    // Empty keyword lines go; the rest is kept trimmed.
    const auto kept =
        PhraseChecks::checkPhrase(input("好", "", {U(" 发货 "), U(""), U("ok")}), &store(), nullptr, {});
    EXPECT_EQ(kept.keywords, (QStringList{U("发货"), U("ok")}));
    EXPECT_EQ(PhraseChecks::checkName(U("  新类别 ")).name, U("新类别"));
    EXPECT_EQ(PhraseChecks::checkName(U("   ")).message, U("请输入项目内容！"));
    EXPECT_EQ(PhraseChecks::extractKeywords(U("  "), {}, nullptr).message, U("请先输入匹配问题！"));
    // Repeated keywords are merged and come out sorted: b, a, b gives a, b.
    EXPECT_EQ(PhraseChecks::extractKeywords(U("问题"), {U("b"), U("a"), U("b")}, nullptr).keywords,
              (QStringList{U("a"), U("b")}));
}

// TEST_P cases do not run until their suite is instantiated, which is left to this macro.
VERBANDO_STORE_BACKENDS(PhraseChecksTest);

TEST(EmotionConfigTest, FindsTheClientsSetAndReadsCompleteItems)
{
    const QString client = QStringLiteral(VERBANDO_TEST_DATA "/client");
    const QString folder = QDir(client).filePath(QStringLiteral("skin/emotion"));
    EXPECT_EQ(EmotionConfig::findFolder({}, client), QDir(folder).absolutePath());
    EXPECT_EQ(EmotionConfig::findFolder(folder, {}), QDir(folder).absolutePath());
    // A configured folder without the file falls back to the client's.
    EXPECT_EQ(EmotionConfig::findFolder(client + QStringLiteral("/plugins"), client),
              QDir(folder).absolutePath());
    EXPECT_TRUE(EmotionConfig::findFolder({}, {}).isEmpty());
    EXPECT_TRUE(EmotionConfig::findFolder({}, client + QStringLiteral("/plugins")).isEmpty());

    const QList<Emoticon> set = EmotionConfig::read(folder);
    ASSERT_EQ(set.size(), 2); // no meaning, no image, an image outside the folder: left out
    EXPECT_EQ(set[0].shortCut, QStringLiteral("/:^_^"));
    EXPECT_EQ(set[0].meaning, U("微笑"));
    EXPECT_TRUE(set[0].imageFile.endsWith(QStringLiteral("skin/emotion/smile.gif")));
    EXPECT_EQ(set[1].shortCut, QStringLiteral("/:~"));
    QString error;
    // The client folder itself holds no emoticon file, so the list is empty and the reason goes
    // into error.
    EXPECT_TRUE(EmotionConfig::read(client, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
