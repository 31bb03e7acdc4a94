#pragma once

#include "StoreTestSupport.h"

#include "phrases/PhraseTreeModel.h"
#include "phrases/TMyFullTreeDbCls.h"

#include <memory>

// A small phrase library in the test's store, shown in a tree:
//   常用: [发货: 今天发货 (fh)], 您好 (nh), 稍等 (sd)
//   售后: 七天无理由退换 (th), 尺码不合适可以换 (hm)
class PhraseLibraryTest : public StoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a new page / category / phrase through the tree.
    PhraseTreeItem* addPage(const QString& name);
    PhraseTreeItem* addCategory(PhraseTreeItem* parent, const QString& name);
    PhraseTreeItem* addPhrase(PhraseTreeItem* parent, const QString& text, const QString& key = {},
                              const QString& question = {});
    void buildLibrary();
    // Shows the store afresh, as the window does when it is made.
    void reload();
    // The texts of an item's children, as the tree shows them.
    QStringList childTexts(const PhraseTreeItem* item) const;
    // The same, read from the store.
    QStringList storedChildren(int id);
    // The item showing that text (GetTreeText), anywhere.
    PhraseTreeItem* find(const QString& treeText) const;
    int phraseRows();

    std::unique_ptr<PhraseTreeModel> m_model;
    std::unique_ptr<TMyFullTreeDbCls> m_tree;
    int m_beeps = 0;
};

inline QString U(const char* text)
{
    return QString::fromUtf8(text);
}
