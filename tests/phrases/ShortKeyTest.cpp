/*
 * Checks how RepShortKey() replaces an ampersand, a key and a blank in typed text by the stored
 * phrase with that key. For a digit the rows of the prompt window come first, supplied by a
 * callback, and the stored phrases are the fallback. What cannot be resolved stays as typed.
 */
#include "PhraseLibrary.h"

#include "phrases/ShortKeyExpander.h"

namespace {
class ShortKeyTest : public PhraseLibraryTest
{
protected:
    void SetUp() override
    {
        PhraseLibraryTest::SetUp();
        if (IsSkipped())
            return;
        buildLibrary();
        PhraseTreeItem* page = m_model->page(0);
        // Competes with row 1 of the prompt window: the row wins when there is one, otherwise this
        // phrase is used.
        addPhrase(page, U("键一的短语"), QStringLiteral("1"));
        // Its text contains a valid key, which shows that inserted text is not expanded again.
        addPhrase(page, U("请看 &nh 这里"), QStringLiteral("see"));
        addPhrase(page, U("六个字母的键"), QStringLiteral("abcdef"));
    }
};
} // namespace

TEST_P(ShortKeyTest, ExpandsWhatTheSellerTyped)
{
    const QStringList twoRows{U("第零行的回答"), U("第一行的回答")};
    struct Case
    {
        const char* name;
        const char* typed;
        QStringList rows; // the prompt window's rows
        const char* expected;
    };
    // The blank ends the key and is used up with it, so "亲，&nh 欢迎" becomes "亲，您好欢迎". Without it,
    // as at the end of the text, nothing is replaced.
    const Case cases[] = {
        {"a key and a blank", "&nh ", {}, "您好"},
        {"inside other text", "亲，&nh 欢迎", {}, "亲，您好欢迎"},
        {"at the very end without blank", "亲 &nh", {}, "亲 &nh"},
        {"unknown key", "&zz 好的", {}, "&zz 好的"},
        {"double ampersand", "&&nh ", {}, "&您好"},
        {"digit with rows shown", "&1 ", twoRows, "第一行的回答"},
        {"digit without rows", "&1 ", {}, "键一的短语"},
        {"digit past the rows shown", "&0 &5 ", twoRows, "第零行的回答&5 "},
        {"several keys", "&nh &fh 好", {}, "您好今天发货好"},
        {"the same key twice", "&sd &sd ", {}, "稍等稍等"},
        {"a phrase holding a key stays as it is", "&see &nh ", {}, "请看 &nh 这里您好"},
        {"six characters", "&abcdef ", {}, "六个字母的键"},
        {"seven characters", "&abcdefg ", {}, "&abcdefg "},
        {"quote in a key", "&'or ", {}, "&'or "},
        {"nothing to expand", "没有快捷键", {}, "没有快捷键"},
        {"empty", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList rows = c.rows;
        // Rows count from 0, and value() gives an empty string past the end. With two rows, &5
        // therefore finds no row and, having no stored phrase either, stays.
        const ShortKeyExpander expander(&store(), [rows](int row) { return rows.value(row); });
        EXPECT_EQ(expander.RepShortKey(U(c.typed)), U(c.expected));
    }
}

TEST_P(ShortKeyTest, WorksWithoutAPromptWindow)
{
    const ShortKeyExpander expander(&store(), {});
    EXPECT_EQ(expander.RepShortKey(QStringLiteral("&1 &nh ")), U("键一的短语您好"));
}

VERBANDO_STORE_BACKENDS(ShortKeyTest);
