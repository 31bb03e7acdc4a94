/*
 * Exercises moving, dropping, deleting, copying and editing entries of the phrase tree, and checks
 * the outcome both in the model on screen and as the store gives it back. SetUp() builds the same
 * small library for each test: page 常用 with category 发货 and two phrases, and page 售后 with two
 * phrases. Changes go through m_tree, which updates m_model and the store; reload() then reads the
 * store again, so a difference between the two shows up. Items are looked up afresh after each
 * reload() instead of being kept across it.
 */
#include "PhraseLibrary.h"

#include "phrases/TMyFullTreeCls.h"

namespace {
class PhraseTreeTest : public PhraseLibraryTest
{
protected:
    void SetUp() override
    {
        PhraseLibraryTest::SetUp();
        // A skip raised in the base SetUp() only leaves that function and control comes back here,
        // so the library must not be built for a skipped test.
        if (!IsSkipped())
            buildLibrary();
    }
    // Pages are fetched by position at each call, not remembered. After ExchangePages() or after a
    // page has been moved away, the same call can give a different page.
    PhraseTreeItem* common() const { return m_model->page(0); }
    PhraseTreeItem* service() const { return m_model->page(1); }
};
} // namespace

TEST_P(PhraseTreeTest, PagesShowCategoriesFirstThenPhrasesByPosition)
{
    ASSERT_EQ(m_model->pageCount(), 2);
    EXPECT_EQ(common()->data().GetTreeText(), U("常用"));
    // An entry's text is its short key in brackets followed by its name; the category 发货 shows no
    // key. Categories come before phrases.
    EXPECT_EQ(childTexts(common()), (QStringList{U("发货"), U("[nh]您好"), U("[sd]稍等")}));
    EXPECT_EQ(childTexts(common()->child(0)), QStringList{U("[fh]今天发货")});
    EXPECT_EQ(childTexts(service()), (QStringList{U("[th]七天无理由退换"), U("[hm]尺码不合适可以换")}));
    // The model shows the same tree to a view.
    const QModelIndex page = m_model->index(0, 0);
    EXPECT_EQ(m_model->rowCount(page), 3);
    EXPECT_EQ(m_model->data(m_model->index(1, 0, page)).toString(), U("[nh]您好"));
    // Row 0 of the page is the category 发货; 1 is the same type value that the preview test below
    // gives its category.
    EXPECT_EQ(m_model->data(m_model->index(0, 0, page), PhraseTreeModel::TypeRole).toInt(), 1);
    // A view walks the tree by this rule: the parent of an index must equal the index it was made
    // under.
    EXPECT_EQ(m_model->parent(m_model->index(1, 0, page)), page);
}

// A move between two phrases changes the stored order. A move across the border between categories
// and phrases holds only until the next reload, because reading the store lists categories first
// again.
TEST_P(PhraseTreeTest, MovingUpAndDown)
{
    struct Case
    {
        const char* name;
        const char* entry;
        bool up;
        // Also decides the beeps: a refused move must return false and beep exactly once, a
        // successful one must stay silent.
        bool result;
        QStringList shown;    // 常用's children after the move
        QStringList reloaded; // after reading the store again
    };
    const QStringList start{U("发货"), U("[nh]您好"), U("[sd]稍等")};
    const Case cases[] = {
        {"first up beeps", "发货", true, false, start, start},
        {"last down beeps", "[sd]稍等", false, false, start, start},
        {"phrase over phrase is stored",
         "[sd]稍等",
         true,
         true,
         {U("发货"), U("[sd]稍等"), U("[nh]您好")},
         {U("发货"), U("[sd]稍等"), U("[nh]您好")}},
        {"phrase over category only on screen",
         "[nh]您好",
         true,
         true,
         {U("[nh]您好"), U("发货"), U("[sd]稍等")},
         start},
        {"category under phrase only on screen",
         "发货",
         false,
         true,
         {U("[nh]您好"), U("发货"), U("[sd]稍等")},
         start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from what the store holds, so the undo at the end of the case before must have
        // been stored as well.
        reload();
        m_beeps = 0;
        PhraseTreeItem* item = find(U(c.entry));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(c.up ? m_tree->DoUp(item) : m_tree->DoDown(item), c.result);
        EXPECT_EQ(m_beeps, c.result ? 0 : 1);
        EXPECT_EQ(childTexts(common()), c.shown);
        reload();
        EXPECT_EQ(childTexts(common()), c.reloaded);
        // Put the store back for the next case.
        if (c.reloaded != start) {
            // Only the phrase-over-phrase case gets here. The opposite move takes [sd]稍等 below
            // [nh]您好 again; the item is looked up anew because the tree was reloaded.
            PhraseTreeItem* moved = find(U(c.entry));
            c.up ? m_tree->DoDown(moved) : m_tree->DoUp(moved);
        }
    }
}

TEST_P(PhraseTreeTest, DroppingOntoACategoryAppendsWithTheNextPosition)
{
    PhraseTreeItem* phrase = find(U("[nh]您好"));
    // Read before the drop, since afterwards the moved phrase itself holds the highest position.
    const int before = store().GetMaxSort(service()->data().ID, 0);
    // The move hands back the same item, so the pointer stays usable for the checks that follow.
    ASSERT_EQ(m_tree->MoveTreeNode(phrase, service()), phrase);
    EXPECT_EQ(phrase->data().PID, service()->data().ID);
    EXPECT_EQ(phrase->data().Sort, before + 1);
    const QStringList expected{U("[th]七天无理由退换"), U("[hm]尺码不合适可以换"), U("[nh]您好")};
    EXPECT_EQ(childTexts(service()), expected);
    // Asked by parent ID, for the new and the old parent: the phrase must appear under one and be
    // gone from the other.
    EXPECT_EQ(storedChildren(service()->data().ID), expected);
    EXPECT_EQ(storedChildren(common()->data().ID), (QStringList{U("发货"), U("[sd]稍等")}));
}

// The dropped phrase takes over the target's position and the target and its followers move up.
// With a target at 1, the phrase gets 1, the target 2 and the next phrase something above 2.
TEST_P(PhraseTreeTest, DroppingOntoAPhrasePlacesItBeforeAndPushesTheRestOn)
{
    PhraseTreeItem* phrase = find(U("[sd]稍等"));
    PhraseTreeItem* target = find(U("[th]七天无理由退换"));
    const int targetSort = target->data().Sort;
    ASSERT_NE(m_tree->MoveTreeNode(phrase, target), nullptr);
    const QStringList expected{U("[sd]稍等"), U("[th]七天无理由退换"), U("[hm]尺码不合适可以换")};
    EXPECT_EQ(childTexts(service()), expected);
    EXPECT_EQ(phrase->data().Sort, targetSort);
    EXPECT_EQ(target->data().Sort, targetSort + 1);
    // Only the order matters here, so a gap between positions is accepted.
    EXPECT_GT(find(U("[hm]尺码不合适可以换"))->data().Sort, targetSort + 1);
    reload();
    EXPECT_EQ(childTexts(service()), expected);
}

TEST_P(PhraseTreeTest, APageDroppedIntoAnotherBecomesACategoryWithItsPhrases)
{
    // Kept as a number because once the page has become a category, service() no longer finds it
    // at position 1.
    const int serviceId = service()->data().ID;
    ASSERT_NE(m_tree->MoveTreeNode(service(), common()), nullptr);
    EXPECT_EQ(m_model->pageCount(), 1);
    reload();
    ASSERT_EQ(m_model->pageCount(), 1);
    // 售后 lands behind the category already there but ahead of the phrases.
    EXPECT_EQ(childTexts(common()), (QStringList{U("发货"), U("售后"), U("[nh]您好"), U("[sd]稍等")}));
    // The phrases refer to their parent by ID, and the ID survives the change from page to
    // category.
    EXPECT_EQ(storedChildren(serviceId), (QStringList{U("[th]七天无理由退换"), U("[hm]尺码不合适可以换")}));
    // And back out onto the tab strip as a page of its own.
    ASSERT_NE(m_tree->MakePage(find(U("售后"))), nullptr);
    reload();
    EXPECT_EQ(m_model->pageCount(), 2);
    EXPECT_EQ(childTexts(service()), (QStringList{U("[th]七天无理由退换"), U("[hm]尺码不合适可以换")}));
}

// Refused are a drop onto itself, a drop into the entry's own subtree, and a move of nothing. The
// reload shows that the store was left alone too.
TEST_P(PhraseTreeTest, MovesThatAreNotAllowedChangeNothing)
{
    PhraseTreeItem* shipping = find(U("发货"));
    EXPECT_EQ(m_tree->MoveTreeNode(shipping, shipping), nullptr);
    // 今天发货 sits in 发货, which sits in 常用, so this would hang the page below itself and cut the
    // branch off from the tree.
    EXPECT_EQ(m_tree->MoveTreeNode(common(), find(U("[fh]今天发货"))), nullptr);
    EXPECT_EQ(m_tree->MoveTreeNode(nullptr, common()), nullptr);
    reload();
    EXPECT_EQ(childTexts(common()), (QStringList{U("发货"), U("[nh]您好"), U("[sd]稍等")}));
}

TEST_P(PhraseTreeTest, AnEntryMovesOntoTheSameRowOfAnotherCategory)
{
    // The first phrase of one page onto the first phrase of the other: a
    // real move, though both sit at the same row of their parents.
    PhraseTreeItem* phrase = find(U("[fh]今天发货"));
    PhraseTreeItem* target = find(U("[th]七天无理由退换"));
    ASSERT_EQ(phrase->row(), target->row());
    ASSERT_NE(m_tree->MoveTreeNode(phrase, target), nullptr);
    reload();
    // The target was at row 0 and a phrase dropped on a phrase goes before it, so the moved one
    // must now be first.
    EXPECT_EQ(childTexts(service()).front(), U("[fh]今天发货"));
    EXPECT_TRUE(childTexts(find(U("发货"))).isEmpty());
}

TEST_P(PhraseTreeTest, DeletingACategoryTakesItsSubtreeWithIt)
{
    EXPECT_FALSE(m_tree->DeleteNode(find(U("发货")))); // it still has a phrase
    const int before = phraseRows();
    ASSERT_TRUE(m_tree->DeleteNodeAndSub(find(U("发货"))));
    // 发货 held one phrase.
    EXPECT_EQ(phraseRows(), before - 1);
    EXPECT_EQ(childTexts(common()), (QStringList{U("[nh]您好"), U("[sd]稍等")}));
    ASSERT_TRUE(m_tree->DeleteNodeAndSub(service()));
    reload();
    EXPECT_EQ(m_model->pageCount(), 1);
    // One phrase went with 发货 and two with 售后, three in total.
    EXPECT_EQ(phraseRows(), before - 3);
    // Of 常用, 售后 and 发货 only the row of 常用 is left, so the deleted categories leave no rows behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tNodeData")).toInt(), 1);
}

TEST_P(PhraseTreeTest, TakingOverFromAPreviewMakesNewRowsEachTime)
{
    // A preview tree that is not stored: the XML window's.
    PhraseTreeModel preview;
    // Held by shared pointer, so the test can still look at the entry's ID after the tree has
    // taken it over.
    auto category = std::make_shared<tNodeData>();
    category->_Type = 1;
    category->SetNameText(U("尺码"));
    PhraseTreeItem* source = preview.addItem(nullptr, -1, category);
    auto phrase = std::make_shared<tNodeData>();
    phrase->SetNameText(U("S码适合90斤"));
    phrase->ShortKey = QStringLiteral("s");
    preview.addItem(source, -1, phrase);

    ASSERT_NE(m_tree->TakeOver(*source, service()), nullptr);
    // Dropped onto a phrase this time, yet after the reload the category stands with the other one
    // ahead of the phrases.
    ASSERT_NE(m_tree->TakeOver(*source, find(U("[th]七天无理由退换"))), nullptr);
    EXPECT_EQ(category->ID, 0); // the preview's entries stay as they were
    reload();
    EXPECT_EQ(childTexts(service()),
              (QStringList{U("尺码"), U("尺码"), U("[th]七天无理由退换"), U("[hm]尺码不合适可以换")}));
    // Taking over the same source twice must give two separate categories, each with a row of its
    // own.
    EXPECT_NE(service()->child(0)->data().ID, service()->child(1)->data().ID);
    EXPECT_EQ(childTexts(service()->child(1)), QStringList{U("[s]S码适合90斤")});
}

TEST_P(PhraseTreeTest, EditingAndExchangingPages)
{
    PhraseTreeItem* phrase = find(U("[nh]您好"));
    // The entry is changed in place; nothing is stored until SaveNodeEdit() writes it.
    phrase->data().ShortKey = QStringLiteral("hi");
    phrase->data().SetNameText(U("您好\r\n欢迎光临"));
    ASSERT_TRUE(m_tree->SaveNodeEdit(phrase));
    ASSERT_TRUE(m_tree->ExchangePages(service(), common()));
    EXPECT_EQ(m_model->page(0)->data().GetTreeText(), U("售后"));
    reload();
    EXPECT_EQ(m_model->page(0)->data().GetTreeText(), U("售后"));
    // The line break in the name is left out of the tree text, and the new key replaces nh in the
    // brackets.
    EXPECT_NE(find(U("[hi]您好欢迎光临")), nullptr);
}

VERBANDO_STORE_BACKENDS(PhraseTreeTest);
