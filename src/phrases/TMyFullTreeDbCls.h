#pragma once

#include <functional>
#include <memory>

class PhraseTreeItem;
class PhraseTreeModel;
class TMyDbCls;
class tNodeData;
class tNodeDataList;

// Keeps the phrase library of the store and the tree the quick-phrase window
// shows in step: pages are the top-level categories (tNodeData rows with PID
// 0), categories below them tNodeData rows, phrases tSmartDb rows with
// iCateType 1. Every change is written to the store first and shown only
// once the store took it, so the tree never shows what is not stored.
//
// Main thread only, like every store call. Provider errors (DbError) reach
// the caller; an operation that fails leaves both the store and the tree as
// they were.
class TMyFullTreeDbCls
{
public:
    // Where AddType puts the new item: as the last child of the given item,
    // or before it.
    enum class AddMethod {
        AddChild,
        Insert,
    };

    TMyFullTreeDbCls(TMyDbCls& db, PhraseTreeModel& model);

    // What a refused move up or down does (the window beeps).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    PhraseTreeModel& model() const { return m_model; }
    TMyDbCls& store() const { return m_db; }

    // The pages: the children of a virtual category with ID 0.
    bool GetRootNodeList(tNodeDataList& list);
    // Empties the tree and shows every page with its whole subtree.
    void FillTabSheet();
    // Shows the stored category as a page (the last one), filled when FillSub.
    PhraseTreeItem* AddTabSheet(std::shared_ptr<tNodeData> NodeData, bool FillSub);
    // Stores a new top-level category and shows it as an empty page.
    PhraseTreeItem* AddTab(std::shared_ptr<tNodeData> NodeData);
    // Stores a new category or phrase under PTreeNode (AddChild, as its last
    // child) or beside it, before it (Insert), and shows it. The entry's PID
    // follows from where it goes. Null when the store refused it.
    PhraseTreeItem* AddType(PhraseTreeItem* PTreeNode, std::shared_ptr<tNodeData> NodeData, AddMethod Method);
    // Shows an entry without storing it.
    PhraseTreeItem* AddTypeTree(PhraseTreeItem* PTreeNode, std::shared_ptr<tNodeData> NodeData,
                                AddMethod Method);
    // Shows every stored child of the entry under PTreeNode, each category
    // with its subtree, depth first.
    void FillNodeWordData(PhraseTreeItem* PTreeNode, tNodeData& PNodeData);
    int GetMaxSort(int PID, int _type);

    // One place up or down among the siblings. Two entries of the same kind
    // exchange their stored positions; a category and a phrase only change
    // places on screen (a reload shows categories first again). False (and a
    // beep) when there is no sibling that way.
    bool DoUp(PhraseTreeItem* TreeNode);
    bool DoDown(PhraseTreeItem* TreeNode);
    // After an entry was put before TreeNode: TreeNode moves one position on,
    // and so does every following sibling that would collide with the one
    // before it.
    void IncSort(PhraseTreeItem* TreeNode);

    // Moves the entry BTreeNode with its subtree onto NTreeNode: into it when
    // it is a category (as the last child), before it when it is a phrase.
    // Returns the moved item, or null when the move is not allowed (onto
    // itself or its own subtree) or the store refused it. A page's root moved
    // into another page stops being a page.
    PhraseTreeItem* MoveTreeNode(PhraseTreeItem* BTreeNode, PhraseTreeItem* NTreeNode);
    // Takes a copy of an entry of another tree (a phrase file's preview) with
    // its subtree onto NTreeNode as MoveTreeNode places it; the copies are
    // new rows. The source stays as it is, so it can be taken again.
    PhraseTreeItem* TakeOver(const PhraseTreeItem& Source, PhraseTreeItem* NTreeNode);
    // A category (not a page root) dropped on the tab strip becomes a page of
    // its own, placed after the others, its subtree with it.
    PhraseTreeItem* MakePage(PhraseTreeItem* TreeNode);
    // A page's tab dropped on another's: the two exchange positions.
    bool ExchangePages(PhraseTreeItem* A, PhraseTreeItem* B);

    // Stores the edited entry and refreshes its text.
    bool SaveNodeEdit(PhraseTreeItem* TreeNode);
    // Deletes the entry's row and item; false (nothing deleted) when it still
    // has children.
    bool DeleteNode(PhraseTreeItem* TreeNode);
    // Deletes everything below the entry, bottom-up.
    bool DeleteNodeSub(PhraseTreeItem* TreeNode);
    // The entry with its subtree. All or nothing: one transaction.
    bool DeleteNodeAndSub(PhraseTreeItem* TreeNode);

private:
    struct Copy; // an entry of another tree with its subtree, not stored yet

    void deleteRows(PhraseTreeItem* TreeNode, bool withSelf);
    void storeCopy(Copy& copy, int PID);
    PhraseTreeItem* showCopy(PhraseTreeItem* parent, int row, const Copy& copy);
    PhraseTreeItem* place(PhraseTreeItem* BTreeNode, Copy* copy, PhraseTreeItem* NTreeNode);
    bool swapWith(PhraseTreeItem* TreeNode, PhraseTreeItem* other);
    void beep() const;

    TMyDbCls& m_db;
    PhraseTreeModel& m_model;
    std::function<void()> m_beep;
};
