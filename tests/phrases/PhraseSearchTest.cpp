/*
 * Tests the phrase search without a store: first whether a single text matches a typed key, then
 * how a search moves through a tree. The tree test builds its own PhraseTreeModel in memory and
 * compares item pointers, so two entries with similar text cannot be confused.
 */
#include "PhraseLibrary.h"

#include "phrases/PhraseSearch.h"
#include "phrases/PinyinTable.h"

TEST(PhraseSearchTest, FindsByTextAndByPinyin)
{
    // Without readings the pinyin cases below would all fail for the same reason, so the test
    // stops here with one clear message.
    ASSERT_TRUE(PinyinTable::available()) << "the build had no Unihan readings";
    struct Case
    {
        const char* text;
        const char* key;
        bool found;
    };
    // A key matches a run of neighbouring characters that may start anywhere; each character takes
    // its full pinyin, its initial or itself. "fahuosj" splits into fa, huo, s, j for 发货时间. With
    // several readings any one will do: "zf" finds 重复 through zhong, although the word is read
    // chongfu. "lvse" shows that ü is typed as v.
    const Case cases[] = {
        {"发货时间是下午四点", "fh", true},
        {"发货时间是下午四点", "fahuo", true},
        {"发货时间是下午四点", "FaHuo", true},
        {"发货时间是下午四点", "fahuosj", true},
        {"发货时间是下午四点", "fhshijian", true},
        {"发货时间是下午四点", "fah", true}, // still typing the second syllable
        {"发货时间是下午四点", "shijian", true},
        {"发货时间是下午四点", "xws", true},
        {"发货时间是下午四点", "fs", false}, // not neighbours
        {"发货时间是下午四点", "fa huo", false},
        {"发货时间是下午四点", "发货", true},
        {"发货时间是下午四点", "货时", true},
        // Polyphonic characters: every reading counts.
        {"银行卡号请核对", "yhk", true},
        {"银行卡号请核对", "yinhang", true},
        {"行李超重请补运费", "xl", true},
        {"行李超重请补运费", "xingli", true},
        {"行李超重请补运费", "chaozhong", true},
        {"重复下单可以合并", "chongfu", true},
        {"重复下单可以合并", "zf", true},
        {"尺码偏长一码", "pianchang", true},
        {"店长推荐", "dianzhang", true},
        {"店长推荐", "dzh", true}, // "zh" typed whole
        {"绿色款有货", "lvse", true},
        // Letters in the phrase match as they are, ASCII without regard to case.
        {"ABC优惠券", "abc", true},
        {"ABC优惠券", "abcyh", true},
        {"S码适合90斤", "s码", true},
        {"S码适合90斤", "90", true},
        {"全角ＡＢＣ", "abc", false},
        {"没有这个", "xyz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.key);
        EXPECT_EQ(PhraseSearch::matches(U(c.text), U(c.key)), c.found);
    }
}

TEST(PhraseSearchTest, WalksPagesInDisplayOrderWithoutWrapping)
{
    PhraseTreeModel model;
    // A null parent makes a page, and -1 adds the item after those already there.
    const auto add = [&](PhraseTreeItem* parent, const char* text, int type) {
        auto node = std::make_shared<tNodeData>();
        node->_Type = type;
        node->SetNameText(U(text));
        return model.addItem(parent, -1, node);
    };
    // Display order is 发货, 发货说明, 今天发货 (a), 您好 (b), 售后, 退货后重新发货 (c). Only a and c are phrases that
    // match "fh"; the two categories with 发货 in their names are there to be passed over.
    PhraseTreeItem* first = add(nullptr, "发货", 1);
    PhraseTreeItem* sub = add(first, "发货说明", 1);
    PhraseTreeItem* a = add(sub, "今天发货", 0);
    PhraseTreeItem* b = add(first, "您好", 0);
    PhraseTreeItem* second = add(nullptr, "售后", 1);
    PhraseTreeItem* c = add(second, "退货后重新发货", 0);
    using D = PhraseSearch::Direction;
    struct Case
    {
        const char* name;
        D direction;
        const char* key;
        PhraseTreeItem* page;
        PhraseTreeItem* selected;
        PhraseTreeItem* expected;
    };
    // Restart ignores both page and selection: it starts from c on the second page and still
    // returns a. Down and Up leave the selected item out and cross page borders, but stop at the
    // ends of the tree. With nothing selected, the given page decides where the search begins.
    const Case cases[] = {
        {"restart skips categories", D::Restart, "发货", second, c, a},
        {"down from a match finds the next page", D::Down, "fh", first, a, c},
        {"down from the last finds nothing", D::Down, "fh", second, c, nullptr},
        {"up from the first finds nothing", D::Up, "fh", first, a, nullptr},
        {"up from the next page", D::Up, "fh", second, c, a},
        {"up without selection starts at the page's end", D::Up, "nh", first, nullptr, b},
        {"down without selection starts at the page", D::Down, "fh", second, nullptr, c},
        {"blank key", D::Restart, "  ", first, nullptr, nullptr},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(PhraseSearch::DoFPage(model, t.direction, U(t.key), t.page, t.selected), t.expected);
    }
    // Returns the matching phrases of all pages in display order, again without categories.
    EXPECT_EQ(PhraseSearch::findAll(model, QStringLiteral("fh"), 9), (std::vector<PhraseTreeItem*>{a, c}));
}
