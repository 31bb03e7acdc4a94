/*
 * Builds and inspects the small phrase library that the phrase tests share. Entries are added
 * through m_tree, which stores them and shows them in m_model; reload then fills the model from
 * the store again. Some helpers read the model (childTexts, find) and others the store
 * (storedChildren, phraseRows), so a test can compare the two. SetUp has to finish without a skip
 * before any of them is used.
 */
#include "PhraseLibrary.h"

#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"

void PhraseLibraryTest::SetUp()
{
    StoreTest::SetUp();
    if (IsSkipped())
        return;
    open();
    // The tree is built on the store and the model, so both have to exist first.
    m_model = std::make_unique<PhraseTreeModel>();
    m_tree = std::make_unique<TMyFullTreeDbCls>(store(), *m_model);
    m_tree->setBeep([this] { ++m_beeps; });
}

void PhraseLibraryTest::TearDown()
{
    // Reverse order of SetUp: the tree refers to the model and the store, so it goes first and the
    // store is closed last.
    m_tree.reset();
    m_model.reset();
    StoreTest::TearDown();
}

PhraseTreeItem* PhraseLibraryTest::addPage(const QString& name)
{
    auto node = std::make_shared<tNodeData>();
    node->_Type = 1;
    node->SetNameText(name);
    return m_tree->AddTab(node);
}

PhraseTreeItem* PhraseLibraryTest::addCategory(PhraseTreeItem* parent, const QString& name)
{
    auto node = std::make_shared<tNodeData>();
    node->_Type = 1;
    node->SetNameText(name);
    return m_tree->AddType(parent, node, TMyFullTreeDbCls::AddMethod::AddChild);
}

PhraseTreeItem* PhraseLibraryTest::addPhrase(PhraseTreeItem* parent, const QString& text, const QString& key,
                                             const QString& question)
{
    auto node = std::make_shared<tNodeData>();
    node->_Type = 0;
    node->SetNameText(text);
    node->ShortKey = key;
    node->cAdvisoryMsg = question;
    return m_tree->AddType(parent, node, TMyFullTreeDbCls::AddMethod::AddChild);
}

void PhraseLibraryTest::buildLibrary()
{
    PhraseTreeItem* common = addPage(U("常用"));
    // ASSERT returns from buildLibrary only, which keeps a null page from being used as a parent
    // below.
    ASSERT_NE(common, nullptr);
    addPhrase(common, U("您好"), QStringLiteral("nh"), U("在吗"));
    addPhrase(common, U("稍等"), QStringLiteral("sd"));
    // Added after the phrases, shown before them once reloaded.
    PhraseTreeItem* shipping = addCategory(common, U("发货"));
    ASSERT_NE(shipping, nullptr);
    addPhrase(shipping, U("今天发货"), QStringLiteral("fh"), U("什么时候发货"));
    PhraseTreeItem* service = addPage(U("售后"));
    addPhrase(service, U("七天无理由退换"), QStringLiteral("th"));
    addPhrase(service, U("尺码不合适可以换"), QStringLiteral("hm"));
    // Filling the model again puts 发货 ahead of 您好 and 稍等, so tests see the stored order, not the
    // order of adding.
    reload();
}

void PhraseLibraryTest::reload()
{
    m_tree->FillTabSheet();
}

QStringList PhraseLibraryTest::childTexts(const PhraseTreeItem* item) const
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->data().GetTreeText();
    return texts;
}

QStringList PhraseLibraryTest::storedChildren(int id)
{
    tNodeData parent;
    parent.ID = id;
    parent._Type = 1;
    tNodeDataList list;
    store().GetNodeDataList(parent, list);
    QStringList texts;
    for (const auto& node : list)
        texts << node->GetTreeText();
    return texts;
}

PhraseTreeItem* PhraseLibraryTest::find(const QString& treeText) const
{
    // Compares the whole tree text, short key included, as in "[fh]今天发货". If several items show
    // the same text, the first in display order is returned; if none does, null.
    for (PhraseTreeItem* item : m_model->displayOrder()) {
        if (item->data().GetTreeText() == treeText)
            return item;
    }
    return nullptr;
}

int PhraseLibraryTest::phraseRows()
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM tSmartDb WHERE iCateType = 1")).toInt();
}
