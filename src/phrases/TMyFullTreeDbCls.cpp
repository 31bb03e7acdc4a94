/*
 * Carries out the edits of the phrase tree on the stored rows and on the tree model. Operations
 * that touch several rows run in a transaction; those that also renumber or re-parent entries note
 * the old places first, because the entries in memory are changed before the store has accepted
 * them. The model's items are moved, added or removed after the commit. Moving an entry and taking
 * over a copy share one routine, place, which works out the new parent and position and pushes
 * later siblings on.
 */
#include "TMyFullTreeDbCls.h"

#include "PhraseTreeModel.h"

#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "store/DbConnection.h"
#include "store/DbError.h"
#include "store/DbTransaction.h"
#include "store/TMyDbCls.h"

#include <tuple>
#include <vector>

namespace {

// The stored place of entries a change may touch, to put back in memory when
// the store refuses the change and the transaction is rolled back.
class PlaceSnapshot
{
public:
    // Has to be called before the entry is changed, as it records the values of that moment. A
    // null entry is skipped.
    void keep(const std::shared_ptr<tNodeData>& node)
    {
        if (node)
            m_kept.emplace_back(node, node->ID, node->PID, node->Sort);
    }
    // Writes back into the same objects the tree items share. It covers ID, PID and Sort only and
    // does not touch the store, whose side is undone by leaving the transaction uncommitted.
    void restore() const
    {
        for (const auto& [node, id, pid, sort] : m_kept) {
            node->ID = id;
            node->PID = pid;
            node->Sort = sort;
        }
    }

private:
    std::vector<std::tuple<std::shared_ptr<tNodeData>, int, int, int>> m_kept;
};

// Clears what ties the entry to its source: the row ID, the tree item and the XML element. PID and
// Sort keep the source's values until the copy is placed.
std::shared_ptr<tNodeData> freshCopy(const tNodeData& source)
{
    auto copy = std::make_shared<tNodeData>(source);
    copy->ID = 0;
    copy->TreeNode = nullptr;
    copy->Node = QDomElement();
    return copy;
}

} // namespace

// Both objects are held by reference and must outlive this one.
TMyFullTreeDbCls::TMyFullTreeDbCls(TMyDbCls& db, PhraseTreeModel& model) : m_db(db), m_model(model) {}

void TMyFullTreeDbCls::beep() const
{
    if (m_beep)
        m_beep();
}

bool TMyFullTreeDbCls::GetRootNodeList(tNodeDataList& list)
{
    tNodeData root;
    root.ID = 0;
    root._Type = 1;
    return m_db.GetNodeDataList(root, list);
}

// Only categories become pages; a phrase stored at the top level is left out.
void TMyFullTreeDbCls::FillTabSheet()
{
    m_model.clear();
    tNodeDataList pages;
    GetRootNodeList(pages);
    for (const auto& page : pages) {
        if (page->_Type != 0)
            AddTabSheet(page, true);
    }
}

PhraseTreeItem* TMyFullTreeDbCls::AddTabSheet(std::shared_ptr<tNodeData> NodeData, bool FillSub)
{
    // Taken before NodeData is moved from, since the pointer is empty afterwards while the filling
    // below still needs the entry.
    tNodeData& data = *NodeData;
    PhraseTreeItem* page = m_model.addItem(nullptr, -1, std::move(NodeData));
    if (FillSub)
        FillNodeWordData(page, data);
    return page;
}

// Forces the entry into a new top-level category: ID 0 makes it a new row, and a phrase type is
// turned into 1. NodeData must not be null.
PhraseTreeItem* TMyFullTreeDbCls::AddTab(std::shared_ptr<tNodeData> NodeData)
{
    NodeData->ID = 0;
    NodeData->PID = 0;
    if (NodeData->_Type == 0)
        NodeData->_Type = 1;
    if (!m_db.SaveNodeDb(*NodeData, 0))
        return nullptr;
    return AddTabSheet(std::move(NodeData), false);
}

PhraseTreeItem* TMyFullTreeDbCls::AddType(PhraseTreeItem* PTreeNode, std::shared_ptr<tNodeData> NodeData,
                                          AddMethod Method)
{
    if (!PTreeNode || !NodeData)
        return nullptr;
    // For example, AddChild on a page gives the page itself as parent and is allowed. Insert
    // before a page gives the model's root, which has no parent, and is refused.
    PhraseTreeItem* parent = Method == AddMethod::AddChild ? PTreeNode : PTreeNode->parent();
    if (!parent || !parent->parent())
        return nullptr; // a phrase needs a category; pages are made by AddTab
    NodeData->ID = 0;
    NodeData->PID = parent->data().ID;
    if (NodeData->_Type == 0)
        NodeData->iCateType = 1;
    if (!m_db.SaveNodeDb(*NodeData, 0))
        return nullptr;
    // Gets PTreeNode rather than parent, because AddTypeTree works out the parent from Method
    // again. Following siblings are not renumbered here; IncSort does that.
    return AddTypeTree(PTreeNode, std::move(NodeData), Method);
}

PhraseTreeItem* TMyFullTreeDbCls::AddTypeTree(PhraseTreeItem* PTreeNode, std::shared_ptr<tNodeData> NodeData,
                                              AddMethod Method)
{
    if (Method == AddMethod::AddChild)
        return m_model.addItem(PTreeNode, -1, std::move(NodeData));
    // The new item takes the target's row, so the target moves one row down.
    return m_model.addItem(PTreeNode->parent(), PTreeNode->row(), std::move(NodeData));
}

// Reads one level from the store per call and descends into categories only, so each category
// costs one further query.
void TMyFullTreeDbCls::FillNodeWordData(PhraseTreeItem* PTreeNode, tNodeData& PNodeData)
{
    tNodeDataList children;
    m_db.GetNodeDataList(PNodeData, children);
    for (const auto& child : children) {
        tNodeData& data = *child;
        PhraseTreeItem* item = m_model.addItem(PTreeNode, -1, child);
        if (data._Type != 0)
            FillNodeWordData(item, data);
    }
}

int TMyFullTreeDbCls::GetMaxSort(int PID, int _type)
{
    return m_db.GetMaxSort(PID, _type);
}

// Both DoUp and DoDown end here, with the neighbour on that side as other. A missing neighbour is
// refused with a beep.
bool TMyFullTreeDbCls::swapWith(PhraseTreeItem* TreeNode, PhraseTreeItem* other)
{
    if (!TreeNode || !other || other->parent() != TreeNode->parent()) {
        beep();
        return false;
    }
    // Categories and phrases are numbered separately, so there is a stored position to exchange
    // only between entries of the same kind.
    if (TreeNode->isCategory() == other->isCategory()) {
        PlaceSnapshot snapshot;
        snapshot.keep(TreeNode->sharedData());
        snapshot.keep(other->sharedData());
        try {
            DbTransaction transaction(m_db.connection());
            // The exchange works on the entries in memory as well, so a refusal needs them put
            // back; returning before the commit leaves the stored rows as they were.
            if (!m_db.ExchangeNode(TreeNode->data(), other->data())) {
                snapshot.restore();
                return false;
            }
            transaction.commit();
        } catch (...) {
            snapshot.restore();
            throw;
        }
    }
    // Row after the move: going down from row 2 past a sibling in row 3 passes 3, going up from
    // row 3 passes 2.
    const int otherRow = other->row();
    m_model.moveItem(TreeNode, TreeNode->parent(), otherRow);
    return true;
}

bool TMyFullTreeDbCls::DoUp(PhraseTreeItem* TreeNode)
{
    if (!TreeNode)
        return false;
    return swapWith(TreeNode, TreeNode->previousSibling());
}

bool TMyFullTreeDbCls::DoDown(PhraseTreeItem* TreeNode)
{
    if (!TreeNode)
        return false;
    return swapWith(TreeNode, TreeNode->nextSibling());
}

// Pushes a run of adjoining positions on by one and stops at the first gap. With positions 3, 4,
// 5, 9 the result is 4, 5, 6, 9: the 9 is already beyond 6, so it and everything after it stay
// unwritten.
void TMyFullTreeDbCls::IncSort(PhraseTreeItem* TreeNode)
{
    if (!TreeNode)
        return;
    tNodeData& first = TreeNode->data();
    first.Sort += 1;
    m_db.SaveNodeSort(first);
    int previous = first.Sort;
    for (PhraseTreeItem* next = TreeNode->nextSibling(); next; next = next->nextSibling()) {
        tNodeData& data = next->data();
        if (data.Sort > previous)
            break;
        data.Sort += 1;
        m_db.SaveNodeSort(data);
        previous = data.Sort;
    }
}

// The whole subtree is duplicated before anything is stored, so storing and showing it no longer
// need the source tree.
struct TMyFullTreeDbCls::Copy
{
    std::shared_ptr<tNodeData> data;
    std::vector<Copy> children;

    explicit Copy(const PhraseTreeItem& source) : data(freshCopy(source.data()))
    {
        children.reserve(std::size_t(source.childCount()));
        for (int i = 0; i < source.childCount(); ++i)
            children.emplace_back(*source.child(i));
    }
};

// Stores the parent before its children, because they need the ID its new row received as their
// PID. A refusal throws instead of returning false, so that it leaves the recursion from any depth
// and the caller's transaction is not committed.
void TMyFullTreeDbCls::storeCopy(Copy& copy, int PID)
{
    // A new row takes the next free position below its parent, so the
    // children of a copy keep their order.
    copy.data->ID = 0;
    copy.data->PID = PID;
    if (!m_db.SaveNodeDb(*copy.data, 0))
        throw DbError(QStringLiteral("the store refused a copied entry"));
    for (Copy& child : copy.children)
        storeCopy(child, copy.data->ID);
}

// Only the top of the copy goes to a chosen row; its descendants are appended in order. It runs
// after the commit, when the entries already have their IDs.
PhraseTreeItem* TMyFullTreeDbCls::showCopy(PhraseTreeItem* parent, int row, const Copy& copy)
{
    PhraseTreeItem* item = m_model.addItem(parent, row, copy.data);
    for (const Copy& child : copy.children)
        showCopy(item, -1, child);
    return item;
}

// Exactly one source is used: BTreeNode for a move within this tree, copy for an entry taken over.
// The steps are to check the target, note the old places, write the rows, commit, and only then
// change the model.
PhraseTreeItem* TMyFullTreeDbCls::place(PhraseTreeItem* BTreeNode, Copy* copy, PhraseTreeItem* NTreeNode)
{
    if (!NTreeNode || (!BTreeNode && !copy))
        return nullptr;
    // Only ever onto something else: not onto itself, not into its own subtree.
    if (BTreeNode && BTreeNode->contains(NTreeNode))
        return nullptr;
    // A category takes the entry in, while a phrase passes it to its own parent. The test below
    // refuses a parent that is the model's root, since entries placed here must end up inside a
    // page.
    PhraseTreeItem* parent = NTreeNode->isCategory() ? NTreeNode : NTreeNode->parent();
    if (!parent || !parent->parent())
        return nullptr;

    const std::shared_ptr<tNodeData> data = BTreeNode ? BTreeNode->sharedData() : copy->data;
    PlaceSnapshot snapshot;
    snapshot.keep(data);
    std::vector<PhraseTreeItem*> pushed; // the target phrase and the siblings it pushes on
    if (!NTreeNode->isCategory()) {
        for (PhraseTreeItem* next = NTreeNode; next; next = next->nextSibling()) {
            // The moved entry may itself be a later sibling of the target. It gets its own
            // position below and must not be pushed as well.
            if (next != BTreeNode) {
                pushed.push_back(next);
                snapshot.keep(next->sharedData());
            }
        }
    }

    try {
        DbTransaction transaction(m_db.connection());
        data->PID = parent->data().ID;
        // Into a category the entry goes behind the last one of its kind. Before a phrase it takes
        // over that phrase's position, and the phrase is pushed on further down.
        if (NTreeNode->isCategory())
            data->Sort = m_db.GetMaxSort(data->PID, data->_Type) + 1;
        else
            data->Sort = NTreeNode->data().Sort;
        if (copy) {
            // Remembered because storing the copy gives the new row a position at the end.
            const int sort = data->Sort;
            storeCopy(*copy, data->PID);
            // A new row goes last; dropped before a phrase it is shown, and
            // so stored, in that phrase's place.
            if (!NTreeNode->isCategory()) {
                data->Sort = sort;
                m_db.SaveNodeSort(*data);
            }
        } else if (!m_db.SaveNodeDb(*data, 0) || !m_db.SaveNodeSort(*data)) {
            snapshot.restore();
            return nullptr;
        }
        // The entries below a moved entry keep their rows: they still belong
        // to the same category ID.
        if (!pushed.empty()) {
            // With the target at 5 and siblings at 6 and 9, the placed entry has 5, the target
            // becomes 6, the next one 7, and 9 stays because the gap absorbs the push.
            int previous = pushed.front()->data().Sort;
            pushed.front()->data().Sort = ++previous;
            m_db.SaveNodeSort(pushed.front()->data());
            for (std::size_t i = 1; i < pushed.size(); ++i) {
                tNodeData& next = pushed[i]->data();
                if (next.Sort > previous)
                    break;
                next.Sort += 1;
                m_db.SaveNodeSort(next);
                previous = next.Sort;
            }
        }
        transaction.commit();
    } catch (...) {
        snapshot.restore();
        throw;
    }

    if (copy)
        return showCopy(parent, NTreeNode->isCategory() ? -1 : NTreeNode->row(), *copy);
    if (NTreeNode->isCategory()) {
        m_model.moveItem(BTreeNode, parent, -1);
    } else {
        // The target's row among the siblings once the moved entry left them.
        int row = NTreeNode->row();
        // Moving from row 1 to before row 4 of the same parent gives row 3, because the target
        // slides up once the entry has left. Coming from below, or from another parent, the
        // target's row does not change.
        if (BTreeNode->parent() == parent && BTreeNode->row() < row)
            --row;
        m_model.moveItem(BTreeNode, parent, row);
    }
    for (PhraseTreeItem* item : pushed)
        m_model.itemChanged(item);
    return BTreeNode;
}

PhraseTreeItem* TMyFullTreeDbCls::MoveTreeNode(PhraseTreeItem* BTreeNode, PhraseTreeItem* NTreeNode)
{
    if (!BTreeNode || BTreeNode->parent() == nullptr)
        return nullptr;
    return place(BTreeNode, nullptr, NTreeNode);
}

// The copy lives only for this call; the entries in it are shared with the new items and stay
// alive through them.
PhraseTreeItem* TMyFullTreeDbCls::TakeOver(const PhraseTreeItem& Source, PhraseTreeItem* NTreeNode)
{
    Copy copy(Source);
    return place(nullptr, &copy, NTreeNode);
}

PhraseTreeItem* TMyFullTreeDbCls::MakePage(PhraseTreeItem* TreeNode)
{
    // Pages are at level 0, so only a category below a page qualifies.
    if (!TreeNode || !TreeNode->isCategory() || TreeNode->level() < 1)
        return nullptr;
    const std::shared_ptr<tNodeData> data = TreeNode->sharedData();
    PlaceSnapshot snapshot;
    snapshot.keep(data);
    try {
        DbTransaction transaction(m_db.connection());
        // PID 0 is what makes a category a page. The rows below it refer to its ID, which does not
        // change, so they need no update.
        data->PID = 0;
        data->Sort = m_db.GetMaxSort(0, 1) + 1;
        if (!m_db.SaveNodeDb(*data, 0)) {
            snapshot.restore();
            return nullptr;
        }
        transaction.commit();
    } catch (...) {
        snapshot.restore();
        throw;
    }
    m_model.moveItem(TreeNode, nullptr, -1);
    return TreeNode;
}

bool TMyFullTreeDbCls::ExchangePages(PhraseTreeItem* A, PhraseTreeItem* B)
{
    if (!A || !B || A == B || A->level() != 0 || B->level() != 0)
        return false;
    PlaceSnapshot snapshot;
    snapshot.keep(A->sharedData());
    snapshot.keep(B->sharedData());
    try {
        DbTransaction transaction(m_db.connection());
        // SaveNodeSort is given the entry itself, so the positions are swapped in memory first and
        // must be restored if either write fails.
        std::swap(A->data().Sort, B->data().Sort);
        if (!m_db.SaveNodeSort(A->data()) || !m_db.SaveNodeSort(B->data())) {
            snapshot.restore();
            return false;
        }
        transaction.commit();
    } catch (...) {
        snapshot.restore();
        throw;
    }
    const int target = B->row();
    m_model.moveItem(A, nullptr, target);
    return true;
}

// Writes the entry as it stands in memory, so the edits have to be in the item's data before the
// call.
bool TMyFullTreeDbCls::SaveNodeEdit(PhraseTreeItem* TreeNode)
{
    if (!TreeNode)
        return false;
    if (!m_db.SaveNodeDb(TreeNode->data(), 0))
        return false;
    m_model.itemChanged(TreeNode);
    return true;
}

// Works on rows only and leaves the items alone, so the tree is still complete if a refusal throws
// halfway. Callers must hold a transaction for the rows already deleted to come back.
void TMyFullTreeDbCls::deleteRows(PhraseTreeItem* TreeNode, bool withSelf)
{
    // Bottom-up: the store does not cascade, and a category row deleted
    // before its children would leave them stored but out of reach.
    for (int i = 0; i < TreeNode->childCount(); ++i)
        deleteRows(TreeNode->child(i), true);
    if (withSelf && !m_db.DelNodeDataDb(TreeNode->data()))
        throw DbError(QStringLiteral("the store refused to delete an entry"));
}

// The model's root is refused, and so is an entry with children, whose rows would otherwise lose
// their parent.
bool TMyFullTreeDbCls::DeleteNode(PhraseTreeItem* TreeNode)
{
    if (!TreeNode || !TreeNode->parent() || TreeNode->childCount() > 0)
        return false;
    if (!m_db.DelNodeDataDb(TreeNode->data()))
        return false;
    m_model.removeItem(TreeNode);
    return true;
}

bool TMyFullTreeDbCls::DeleteNodeSub(PhraseTreeItem* TreeNode)
{
    if (!TreeNode)
        return false;
    {
        // The inner block ends the transaction before any item is removed, so an exception from
        // the store leaves the tree untouched.
        DbTransaction transaction(m_db.connection());
        deleteRows(TreeNode, false);
        transaction.commit();
    }
    // Removes from the end, so the rows of the remaining children do not shift.
    while (TreeNode->childCount() > 0)
        m_model.removeItem(TreeNode->child(TreeNode->childCount() - 1));
    return true;
}

// All rows of the subtree go in one transaction, the entry's own last; on screen, removing the top
// item is enough.
bool TMyFullTreeDbCls::DeleteNodeAndSub(PhraseTreeItem* TreeNode)
{
    if (!TreeNode || !TreeNode->parent())
        return false;
    {
        DbTransaction transaction(m_db.connection());
        deleteRows(TreeNode, true);
        transaction.commit();
    }
    m_model.removeItem(TreeNode);
    return true;
}
