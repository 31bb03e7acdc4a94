/*
 * The quick-phrase window: one tab per top-level page of the phrase tree, and a search over all of
 * it. Clicks, Alt+digit and right clicks put a phrase into the live chat window, some of them
 * sending it too. Edits go through m_tree, which works on the database and on m_model; the model's
 * signals then rebuild or rename the tabs. The lock flag governs the edit commands, dragging and
 * drops, and is applied afresh to newly built tabs. A follower object places the window beside the
 * chat window and asks for it to be hidden when idle.
 */
#include "TfrmShortWord.h"

#include "PhraseDialogs.h"
#include "PhraseTransferWindows.h"
#include "PhraseTreeView.h"
#include "ui/common/ChatInputWriter.h"
#include "ui/common/ChatWindowFollower.h"
#include "ui/common/DialogsOnTop.h"
#include "ui/common/StoreCall.h"
#include "ui/program/TMyShow.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "base/MessageBoxes.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"
#include "engine/EngineGlobals.h"
#include "engine/IPromptWindow.h"
#include "matching/tNodeData.h"
#include "phrases/ShortKeyExpander.h"
#include "records/TMyComm.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kGap = 4;
constexpr int kMaxFound = 200;
// Each key is one digit, Alt+1 to Alt+9, so this can't grow beyond 9.
constexpr int kShownKeys = 9;

// Text dropped from another program: Unicode as it is; plain text as UTF-8
// when it is valid UTF-8, else as code page 936.
QString droppedText(const QMimeData* data)
{
    // Text with a declared UTF-8 form, or without a plain form, is left to Qt. Bare text/plain
    // doesn't say how it is encoded, so its bytes are examined below.
    if (data->hasFormat(QStringLiteral("text/plain;charset=utf-8")) ||
        !data->hasFormat(QStringLiteral("text/plain")))
        return data->text();
    const QByteArray raw = data->data(QStringLiteral("text/plain"));
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding takes place on conversion to QString, so hasError() has a meaning after this
    // line and not before.
    QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    // The bytes D6 D0 are not valid UTF-8 and become 中 here. If Qt has no such decoder, its own
    // reading of the text is used.
    return gbk.isValid() ? QString(gbk.decode(raw)) : data->text();
}
} // namespace

TfrmShortWord::TfrmShortWord(TMyDbCls& db, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_db(db)
{
    setObjectName(QStringLiteral("frmShortWord"));
    setWindowTitle(QStringLiteral("快捷语设置"));
    // Over the chat windows, not over a management window the seller works in.
    DialogsOnTop::floatOverChatWindows(*this);
    m_tree = std::make_unique<TMyFullTreeDbCls>(db, m_model);
    m_tree->setBeep([this] {
        ++m_beeps;
        QApplication::beep();
    });
    // The widgets must exist before the model is connected and filled, because rebuildTabs() works
    // on the tab widget.
    createWidgets();
    // An invalid parent means a top-level row, that is a page. Changes further down are shown by
    // the trees themselves and need no new tabs.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            rebuildTabs();
    });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            rebuildTabs();
    });
    connect(&m_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex& from, int, int, const QModelIndex& to) {
                // A move concerns the tabs when an entry leaves or enters the top level, or
                // changes places within it.
                if (!from.isValid() || !to.isValid())
                    rebuildTabs();
            });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TfrmShortWord::rebuildTabs);
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &TfrmShortWord::updateTabTexts);
    FillTabSheet();
    // The stored lock is taken over at the start. Both branches end in applyLock(), so the buttons
    // match the flag from the beginning.
    if (MyComm && MyComm->bLock)
        DoLock();
    else
        applyLock();
    resize(300, 520);
    // Comes after the default size, so that the default can't overwrite what is restored.
    TMyShow::restore(*this);
}

TfrmShortWord::~TfrmShortWord()
{
    // The preview window has no parent to delete it, and its callbacks hold this object, so it
    // must not outlive it.
    if (m_xml)
        delete m_xml.data();
}

void TfrmShortWord::createWidgets()
{
    // The tool buttons in two rows, so that the narrow window shows them all.
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("tbMain"));
    // Makes an action owned by this window and tied to a member function. The caption is also what
    // action() searches by.
    auto add = [this](const QString& name, const QString& caption, void (TfrmShortWord::*slot)()) {
        QAction* action = new QAction(caption, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_actLock = new QAction(QStringLiteral("锁定修改"), this);
    m_actLock->setObjectName(QStringLiteral("actLock"));
    connect(m_actLock, &QAction::triggered, this, [this] { m_locked ? DoUnLock() : DoLock(); });
    m_actLoad = add(QStringLiteral("actLoad"), QStringLiteral("导入数据"), &TfrmShortWord::openImport);
    m_actExport = add(QStringLiteral("actExport"), QStringLiteral("导出数据"), &TfrmShortWord::openExport);
    QAction* addPageAction =
        add(QStringLiteral("actAddGType"), QStringLiteral("增加类组"), &TfrmShortWord::addPage);
    QAction* addCategoryAction =
        add(QStringLiteral("actTypeSub"), QStringLiteral("增加类别"), &TfrmShortWord::addCategory);
    auto* addPhraseAction = new QAction(QStringLiteral("增加短语"), this);
    addPhraseAction->setObjectName(QStringLiteral("actAddShortWord"));
    connect(addPhraseAction, &QAction::triggered, this, [this] { AddShortWord(QString()); });
    QAction* editAction =
        add(QStringLiteral("actEdit"), QStringLiteral("编辑项目"), &TfrmShortWord::editEntry);
    QAction* deleteAction =
        add(QStringLiteral("actDelete"), QStringLiteral("删除项目"), &TfrmShortWord::deleteSelected);
    QAction* upAction = add(QStringLiteral("actUp"), QStringLiteral("向上移动"), &TfrmShortWord::moveUp);
    QAction* downAction =
        add(QStringLiteral("actDown"), QStringLiteral("向下移动"), &TfrmShortWord::moveDown);
    // The commands greyed out while locked. Lock, import and export are not among them; the lock
    // button in particular must stay usable to undo the lock.
    m_editActions = {addPageAction, addCategoryAction, addPhraseAction, editAction,
                     deleteAction,  upAction,          downAction};
    const QList<QAction*> order = {m_actLock,         m_actLoad,       m_actExport, addPageAction,
                                   addCategoryAction, addPhraseAction, editAction,  deleteAction,
                                   upAction,          downAction};
    auto* grid = new QGridLayout(m_toolbar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int i = 0; i < order.size(); ++i) {
        // Adding the action to the widget is what lets action() find it; the button made below is
        // just its appearance.
        m_toolbar->addAction(order[i]);
        auto* button = new QToolButton(m_toolbar);
        button->setDefaultAction(order[i]);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Five buttons to a row: index 7 goes to row 1, column 2.
        grid->addWidget(button, i / 5, i % 5);
    }

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pageShortWord"));
    m_pages->setTabsClosable(true);
    m_pages->tabBar()->setExpanding(false);
    m_pages->setUsesScrollButtons(true);
    connect(m_pages, &QTabWidget::tabCloseRequested, this, &TfrmShortWord::closePage);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtFKey"));
    m_search->setPlaceholderText(QStringLiteral("文字、拼音或首字母"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &TfrmShortWord::searchEdited);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { DoFPage(PhraseSearch::Direction::Down); });
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(2);
    searchRow->addWidget(new QLabel(QStringLiteral("搜索关键词："), this));
    searchRow->addWidget(m_search, 1);
    const std::pair<const char*, PhraseSearch::Direction> buttons[] = {
        {"重新搜索", PhraseSearch::Direction::Restart},
        {"向下搜索", PhraseSearch::Direction::Down},
        {"向上搜索", PhraseSearch::Direction::Up},
    };
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(2);
    for (const auto& [caption, direction] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, direction] { DoFPage(direction); });
        buttonRow->addWidget(button);
    }

    // What the search finds, as a list to click (and to take with Alt+n).
    m_found = new QListWidget(this);
    m_found->setObjectName(QStringLiteral("lstFound"));
    m_found->setMaximumHeight(170);
    m_found->hide();
    // Mouse events go to the viewport and not to the list itself, so the filter has to sit there
    // to see right clicks.
    m_found->viewport()->installEventFilter(this);
    connect(m_found, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* row) { usePhrase(foundEntry(row), false); });
    // Sends on a double click when iSendType is 1. With other values it is the right click that
    // sends, as eventFilter() decides.
    connect(m_found, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* row) {
        if (MyComm && MyComm->iSendType == 1)
            usePhrase(foundEntry(row), true);
    });

    // Uses the same action objects as the buttons, so locking greys out the menu entries as well.
    m_pmSub = new QMenu(this);
    m_pmSub->setObjectName(QStringLiteral("pmSub"));
    m_pmSub->addAction(addPhraseAction);
    m_pmSub->addAction(addPageAction);
    m_pmSub->addAction(addCategoryAction);
    m_pmSub->addSeparator();
    m_pmSub->addAction(editAction);
    m_pmSub->addAction(deleteAction);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_pages, 1);
    layout->addLayout(searchRow);
    layout->addLayout(buttonRow);
    layout->addWidget(m_found);

    for (int n = 1; n <= kShownKeys; ++n) {
        auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + n)), this);
        key->setContext(Qt::WindowShortcut);
        // The keys count from 1 and the list from 0: Alt+3 takes index 2.
        connect(key, &QShortcut::activated, this, [this, n] { useShownPhrase(n - 1); });
    }

    // The follower works out the position with placeBeside and is handed the member of TMyComm for
    // automatic hiding; its idle signal then hides the window here.
    m_follower = new ChatWindowFollower(this, &TfrmShortWord::placeBeside, &TMyComm::bAutoShortWordHide);
    connect(m_follower, &ChatWindowFollower::idle, this, &TfrmShortWord::DoMyHide);
}

// ---------------------------------------------------------------- pages

void TfrmShortWord::FillTabSheet()
{
    storeCall("showing the phrase library", [this] {
        m_tree->FillTabSheet();
        return true;
    });
    // Run even if loading failed, so the tabs match whatever the model now holds. Afterwards the
    // first page is in front.
    rebuildTabs();
    if (m_pages->count() > 0)
        m_pages->setCurrentIndex(0);
}

// Makes a tree for one page. The trees of all tabs share m_model and differ just in the page they
// show; addTab() takes over ownership.
PhraseTreeView* TfrmShortWord::makeTree(PhraseTreeItem* page)
{
    auto* view = new PhraseTreeView(m_model);
    view->setObjectName(QStringLiteral("tvShortWord"));
    view->showPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // Two filters are needed: mouse presses reach the viewport, key presses reach the tree.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    // Asked anew during a drag, so locking takes effect without rebuilding the tree.
    view->acceptsDrop = [this](PhraseTreeView*) { return !m_locked; };
    view->dropped = [this](PhraseTreeView* source, PhraseTreeItem* target, const QMimeData* data) {
        dropOn(source, target, data);
    };
    connect(view, &QTreeView::clicked, this, [this, view](const QModelIndex& at) {
        usePhrase(m_model.itemAt(at), false);
        Q_UNUSED(view);
    });
    connect(view, &QTreeView::doubleClicked, this, [this](const QModelIndex& at) {
        if (MyComm && MyComm->iSendType == 1)
            usePhrase(m_model.itemAt(at), true);
    });
    return view;
}

// Replaces all the tabs with new trees and returns to the page that was active, if it still
// exists. The flag keeps a call arriving in the middle from starting over.
void TfrmShortWord::rebuildTabs()
{
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    // Read before the tabs are cleared. The page may just have been removed from the model, so
    // this pointer is compared below and not followed.
    PhraseTreeItem* wasActive = activePage();
    int activeIndex = -1;
    std::vector<QWidget*> old;
    for (int i = 0; i < m_pages->count(); ++i)
        old.push_back(m_pages->widget(i));
    // clear() takes the widgets out without deleting them, which is why they were collected first.
    m_pages->clear();
    for (QWidget* w : old) {
        w->hide();
        w->deleteLater(); // a drop may still be running in it
    }
    for (int i = 0; i < m_model.pageCount(); ++i) {
        PhraseTreeItem* page = m_model.page(i);
        m_pages->addTab(makeTree(page), page->data().GetNameText(true));
        if (page == wasActive)
            activeIndex = i;
    }
    if (activeIndex >= 0)
        m_pages->setCurrentIndex(activeIndex);
    m_rebuilding = false;
    // The new trees know nothing of the lock yet; this gives them their selection mode and drag
    // setting.
    applyLock();
}

void TfrmShortWord::updateTabTexts()
{
    // Tab i stands for page i. Both counts limit the loop, so a change reported while they differ
    // stays within range.
    for (int i = 0; i < m_pages->count() && i < m_model.pageCount(); ++i)
        m_pages->setTabText(i, m_model.page(i)->data().GetNameText(true));
}

PhraseTreeView* TfrmShortWord::pageTree(int index) const
{
    // For an index without a tab, such as -1 when there are none, widget() gives null and so does
    // the cast. Callers of activeTree() rely on that.
    return qobject_cast<PhraseTreeView*>(m_pages->widget(index));
}

PhraseTreeView* TfrmShortWord::activeTree() const
{
    return pageTree(m_pages->currentIndex());
}

PhraseTreeItem* TfrmShortWord::activePage() const
{
    const PhraseTreeView* view = activeTree();
    return view ? view->page() : nullptr;
}

PhraseTreeItem* TfrmShortWord::selectedEntry() const
{
    const PhraseTreeView* view = activeTree();
    // A tree can have a current row without a selection, and such a row must not count as chosen.
    if (!view || !view->selectionModel() || !view->selectionModel()->hasSelection())
        return nullptr;
    return view->currentEntry();
}

void TfrmShortWord::select(PhraseTreeItem* item)
{
    if (!item)
        return;
    PhraseTreeItem* page = item;
    // Climbs to the entry directly below the root. For a phrase in a category of a page this goes
    // from phrase to category to page, and the tab showing that page is brought forward.
    while (page->parent() && page->parent() != m_model.rootItem())
        page = page->parent();
    for (int i = 0; i < m_pages->count(); ++i) {
        if (pageTree(i)->page() == page) {
            m_pages->setCurrentIndex(i);
            pageTree(i)->selectEntry(item);
            pageTree(i)->setFocus();
            return;
        }
    }
}

// Searches by the text shown. The lock button's text changes with its state, so it is found under
// its present caption.
QAction* TfrmShortWord::action(const QString& caption) const
{
    for (QAction* a : m_toolbar->actions()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

// ---------------------------------------------------------------- lock

void TfrmShortWord::DoLock()
{
    // The lock holds in this window and in MyComm even if saving it fails; the result of storeCall
    // isn't used.
    m_locked = true;
    if (MyComm)
        MyComm->bLock = true;
    storeCall("saving the lock",
              [this] { return m_db.SetValue(QStringLiteral("bLock"), QStringLiteral("True")); });
    applyLock();
}

void TfrmShortWord::DoUnLock()
{
    m_locked = false;
    if (MyComm)
        MyComm->bLock = false;
    storeCall("saving the lock",
              [this] { return m_db.SetValue(QStringLiteral("bLock"), QStringLiteral("False")); });
    applyLock();
}

// The one place that carries m_locked over to the controls. It has to run after each change of the
// flag and after new trees are made.
void TfrmShortWord::applyLock()
{
    m_actLock->setText(m_locked ? QStringLiteral("允许修改") : QStringLiteral("锁定修改"));
    for (QAction* a : m_editActions)
        a->setEnabled(!m_locked);
    m_pages->setTabsClosable(!m_locked);
    for (int i = 0; i < m_pages->count(); ++i) {
        PhraseTreeView* view = pageTree(i);
        // A locked page is for picking phrases one at a time; selecting several serves deleting
        // and dragging.
        view->setSelectionMode(m_locked ? QAbstractItemView::SingleSelection
                                        : QAbstractItemView::ExtendedSelection);
        view->setEntriesDraggable(!m_locked);
    }
}

// ---------------------------------------------------------------- putting phrases into the chat window

void TfrmShortWord::SendWordString(const QString& SendS)
{
    // Asks the system for the keys held right now. The state Qt keeps from events may be out of
    // date while another program has the keyboard.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    ChatInputWriter::SendWordString(ActiveChatWin.load(), SendS, keys.testFlag(Qt::ControlModifier),
                                    keys.testFlag(Qt::ShiftModifier));
}

// Writes the phrase as stored, then has it sent if asked. It does nothing for a null item, a
// category, no live chat window or a run type of 0 or less.
void TfrmShortWord::usePhrase(PhraseTreeItem* item, bool send)
{
    TChatWin* chat = ChatWindowFollower::liveChatWindow(true);
    if (!item || item->isCategory() || !chat || chat->iRunType() <= 0)
        return;
    SendWordString(item->data().GetNameText(false));
    if (send)
        ChatInputWriter::sendLater(this, chat->MyChatWinH);
}

// Used by the right click: the short keys in the phrase are expanded first, and sending always
// follows.
void TfrmShortWord::DoSendTreeStr(PhraseTreeItem* item)
{
    TChatWin* chat = ChatWindowFollower::liveChatWindow(true);
    if (!item || item->isCategory() || !chat)
        return;
    SendWordString(RepShortKey(item->data().GetNameText(false)));
    ChatInputWriter::sendLater(this, chat->MyChatWinH);
}

// The phrases Alt+digit refers to. With a search text they are the rows of the result list,
// otherwise the phrases of the active page in collect() order without the categories.
std::vector<PhraseTreeItem*> TfrmShortWord::shownPhrases() const
{
    std::vector<PhraseTreeItem*> shown;
    if (!m_search->text().trimmed().isEmpty()) {
        for (int i = 0; i < m_found->count(); ++i) {
            if (PhraseTreeItem* item = foundEntry(m_found->item(i)))
                shown.push_back(item);
        }
        return shown;
    }
    if (PhraseTreeItem* page = activePage()) {
        std::vector<PhraseTreeItem*> all;
        PhraseTreeModel::collect(page, all);
        for (PhraseTreeItem* item : all) {
            if (!item->isCategory())
                shown.push_back(item);
        }
    }
    return shown;
}

void TfrmShortWord::useShownPhrase(int index)
{
    const std::vector<PhraseTreeItem*> shown = shownPhrases();
    // A key beyond the end is ignored: Alt+5 does nothing when three phrases are shown.
    if (index >= 0 && index < int(shown.size()))
        usePhrase(shown[std::size_t(index)], false);
}

QString TfrmShortWord::RepShortKey(const QString& text)
{
    try {
        // The callback supplies the text for a row of the record list, or an empty one when that
        // list doesn't exist.
        const ShortKeyExpander expander(
            &m_db, [](int row) { return frmRecList ? frmRecList->GetNodeDataOfID(row) : QString(); });
        return expander.RepShortKey(text);
    } catch (...) {
        // Any failure is logged and the text goes out unexpanded, so a broken short key doesn't
        // stop a phrase from being sent.
        logCaught("expanding short keys");
    }
    return text;
}

// ---------------------------------------------------------------- search

void TfrmShortWord::searchEdited(const QString& text)
{
    // Emptied on each change of the text, so a blank search leaves an empty, hidden list and
    // shownPhrases() turns to the active page.
    m_found->clear();
    const QString key = text.trimmed();
    m_found->setVisible(!key.isEmpty());
    if (key.isEmpty())
        return;
    int n = 0;
    for (PhraseTreeItem* item : PhraseSearch::findAll(m_model, key, kMaxFound)) {
        const tNodeData& entry = item->data();
        ++n;
        // The ninth row is marked Alt+9; from the tenth on the text stands alone, as there is no
        // key for it.
        const QString label =
            n <= kShownKeys ? QStringLiteral("Alt+%1  ").arg(n) + entry.GetTreeText() : entry.GetTreeText();
        auto* row = new QListWidgetItem(label, m_found);
        // The row keeps the ID and not the item, because the item may be deleted while the list is
        // still showing. foundEntry() looks it up when needed.
        row->setData(Qt::UserRole, entry.ID);
        row->setToolTip(entry.GetNameText(false));
    }
}

// Null for a missing row and when no phrase has that ID any more; usePhrase() and the right click
// accept that.
PhraseTreeItem* TfrmShortWord::foundEntry(QListWidgetItem* row) const
{
    return row ? m_model.findItem(row->data(Qt::UserRole).toInt(), false) : nullptr;
}

// Searches from the selected entry of the active page and brings the hit forward, changing tabs if
// needed. A blank key returns null silently; a search without a hit shows a message.
PhraseTreeItem* TfrmShortWord::DoFPage(PhraseSearch::Direction direction)
{
    const QString key = m_search->text().trimmed();
    if (key.isEmpty())
        return nullptr;
    PhraseTreeItem* found = PhraseSearch::DoFPage(m_model, direction, key, activePage(), selectedEntry());
    if (!found) {
        ShowMeg(kMegWarning, QStringLiteral("未找到符合条件的条目！"));
        return nullptr;
    }
    select(found);
    return found;
}

// An ID is looked up among phrases when dType is 0 and among categories otherwise. If nothing is
// found, the selection stays as it was.
PhraseTreeItem* TfrmShortWord::DoFPageOfID(int FID, int dType)
{
    PhraseTreeItem* found = m_model.findItem(FID, dType != 0);
    select(found);
    return found;
}

// ---------------------------------------------------------------- editing

bool TfrmShortWord::askName(QString& name)
{
    TfrmAddWordDir dialog(this);
    dialog.setName(name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.name();
    // An empty name counts as a refusal, so callers get true just with a name they can store.
    return !name.isEmpty();
}

// The entry is changed after OK and not before; on cancel the caller still has what it passed in.
bool TfrmShortWord::askPhrase(tNodeData& entry)
{
    TfrmAddWordStr dialog(&m_db, MyComm ? MyComm->MyDict : nullptr, this);
    dialog.setEntry(entry);
    dialog.FillImgList(TfrmAddWordStr::emoticonFolder());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.copyTo(entry);
    return true;
}

void TfrmShortWord::addPage()
{
    if (m_locked)
        return;
    QString name;
    if (!askName(name))
        return;
    auto page = std::make_shared<tNodeData>();
    // _Type is 1 for pages and categories and 0 for phrases throughout this window.
    page->_Type = 1;
    page->SetNameText(name);
    PhraseTreeItem* added = nullptr;
    // The new item is carried out through added, which stays null if nothing was created; that is
    // what the message below depends on.
    storeCall("adding a page", [&] { return (added = m_tree->AddTab(page)) != nullptr; });
    if (!added) {
        ShowMeg(kMegInfo, QStringLiteral("操作失败！"));
        return;
    }
    select(added);
}

void TfrmShortWord::addCategory()
{
    if (m_locked)
        return;
    PhraseTreeItem* parent = selectedEntry();
    // A new category needs a category as its parent. A selected phrase is refused here, whereas
    // AddShortWord() moves up to the phrase's parent.
    if (!parent || !parent->isCategory()) {
        ShowMeg(kMegWarning, QStringLiteral("请先选择一个类别！"));
        return;
    }
    QString name;
    if (!askName(name))
        return;
    auto category = std::make_shared<tNodeData>();
    category->_Type = 1;
    category->SetNameText(name);
    PhraseTreeItem* added = nullptr;
    storeCall("adding a category", [&] {
        return (added = m_tree->AddType(parent, category, TMyFullTreeDbCls::AddMethod::AddChild)) != nullptr;
    });
    if (!added) {
        ShowMeg(kMegInfo, QStringLiteral("增加类型失败！"));
        return;
    }
    select(added);
}

// Finds the place for a new phrase: the selected category, else the category around the selected
// phrase, else the active page. DefStr fills the dialog beforehand, as with text dropped from
// another program.
PhraseTreeItem* TfrmShortWord::AddShortWord(const QString& DefStr)
{
    if (m_locked)
        return nullptr;
    PhraseTreeItem* parent = selectedEntry();
    if (parent && !parent->isCategory())
        parent = parent->parent();
    if (!parent)
        parent = activePage();
    // A phrase has to lie inside a page, so the root itself is no valid place.
    if (!parent || parent == m_model.rootItem())
        return nullptr;
    auto phrase = std::make_shared<tNodeData>();
    phrase->_Type = 0;
    phrase->iCateType = 1;
    phrase->SetNameText(DefStr);
    if (!askPhrase(*phrase))
        return nullptr;
    PhraseTreeItem* added = nullptr;
    storeCall("adding a phrase", [&] {
        return (added = m_tree->AddType(parent, phrase, TMyFullTreeDbCls::AddMethod::AddChild)) != nullptr;
    });
    if (!added) {
        ShowMeg(kMegInfo, QStringLiteral("操作失败！"));
        return nullptr;
    }
    select(added);
    return added;
}

// Lets the user edit a copy, puts it into the item and saves. Returns true when the store took the
// change, which editCandidate() relies on to refresh its own node.
bool TfrmShortWord::editEntryOf(PhraseTreeItem* item)
{
    if (!item)
        return false;
    tNodeData edited = item->data();
    if (item->isCategory()) {
        QString name = edited.GetNameText(true);
        if (!askName(name))
            return false;
        edited.SetNameText(name);
    } else if (!askPhrase(edited)) {
        return false;
    }
    // The item keeps its entry until the store took the change.
    tNodeData before = item->data();
    // SaveNodeEdit() is given the item, so the new values must be in it beforehand. Just the four
    // fields the dialogs can change are replaced, and before is kept to undo them.
    tNodeData& entry = item->data();
    entry.Name = edited.Name;
    entry.ShortKey = edited.ShortKey;
    entry.cAdvisoryMsg = edited.cAdvisoryMsg;
    entry.WordList = edited.WordList;
    if (!storeCall("saving a phrase", [&] { return m_tree->SaveNodeEdit(item); })) {
        entry.Name = before.Name;
        entry.ShortKey = before.ShortKey;
        entry.cAdvisoryMsg = before.cAdvisoryMsg;
        entry.WordList = before.WordList;
        // Announces the restored values, so that trees and tab captions don't keep showing the
        // refused ones.
        m_model.itemChanged(item);
        ShowMeg(kMegInfo, QStringLiteral("操作失败！"));
        return false;
    }
    return true;
}

void TfrmShortWord::editEntry()
{
    if (!m_locked)
        editEntryOf(selectedEntry());
}

void TfrmShortWord::deleteSelected()
{
    if (m_locked || !activeTree())
        return;
    std::vector<PhraseTreeItem*> selected = activeTree()->selectedEntries();
    if (selected.empty() || AskMeg(QStringLiteral("是否确定删除选定数据?")) != mrYes)
        return;
    // Entries may lie inside one another: found afresh before each delete.
    std::vector<std::pair<int, bool>> keys;
    // ID and kind together identify an entry. With a category and a phrase inside it both
    // selected, deleting the category takes the phrase along; the lookup then finds nothing and
    // skips it.
    for (PhraseTreeItem* item : selected)
        keys.emplace_back(item->data().ID, item->isCategory());
    bool failed = false;
    for (const auto& [id, category] : keys) {
        // A failed delete doesn't stop the others, and a single message follows at the end.
        if (PhraseTreeItem* item = m_model.findItem(id, category))
            failed |= !storeCall("deleting phrases", [&] { return m_tree->DeleteNodeAndSub(item); });
    }
    if (failed)
        ShowMeg(kMegInfo, QStringLiteral("操作失败！"));
}

void TfrmShortWord::moveUp()
{
    if (m_locked)
        return;
    PhraseTreeItem* item = selectedEntry();
    storeCall("moving a phrase", [&] { return m_tree->DoUp(item); });
    // The active tree is asked for after the move, because moving a top-level entry replaces the
    // trees.
    if (item && activeTree())
        activeTree()->selectEntry(item); // the moved entry stays selected
}

void TfrmShortWord::moveDown()
{
    if (m_locked)
        return;
    PhraseTreeItem* item = selectedEntry();
    storeCall("moving a phrase", [&] { return m_tree->DoDown(item); });
    if (item && activeTree())
        activeTree()->selectEntry(item);
}

// Deletes the page with everything in it. The tab isn't removed here: it goes when the model
// reports the row as gone, and so stays if the delete fails.
void TfrmShortWord::closePage(int index)
{
    PhraseTreeView* view = pageTree(index);
    if (m_locked || !view || !view->page())
        return;
    if (AskMeg(QStringLiteral("是否确定删除当前页所有数据?")) != mrYes)
        return;
    PhraseTreeItem* page = view->page();
    if (!storeCall("deleting a page", [&] { return m_tree->DeleteNodeAndSub(page); }))
        ShowMeg(kMegInfo, QStringLiteral("操作失败！"));
}

void TfrmShortWord::dropOn(PhraseTreeView* source, PhraseTreeItem* target, const QMimeData* data)
{
    if (m_locked)
        return;
    // Without a source tree it is text from outside. It opens the dialog for a new phrase, placed
    // by the selection and not by the entry it was dropped on.
    if (!source) {
        const QString text = droppedText(data).trimmed();
        if (!text.isEmpty())
            AddShortWord(text);
        return;
    }
    if (!target)
        return;
    const std::vector<PhraseTreeItem*> entries = source->selectedEntries();
    // Same model means moving within the library; another model is a file preview, whose entries
    // are handed to TakeOver().
    const bool fromPage = &source->phraseModel() == &m_model;
    // Noted before the loop, as the target item may not survive the first move.
    const int targetId = target->data().ID;
    const bool targetCategory = target->isCategory();
    for (PhraseTreeItem* entry : entries) {
        // The target may have moved (or gone) with an earlier entry.
        PhraseTreeItem* onto = m_model.findItem(targetId, targetCategory);
        if (!onto)
            break;
        storeCall("moving phrases", [&] {
            return (fromPage ? m_tree->MoveTreeNode(entry, onto) : m_tree->TakeOver(*entry, onto)) != nullptr;
        });
    }
}

// A phrase from the library is edited in the tree itself, so window and store stay in step. Any
// other answer is edited in a dialog and saved straight to the database. The node changes after
// success alone.
bool TfrmShortWord::editCandidate(tNodeData& node)
{
    if (node.IsShort()) {
        showWindow();
        PhraseTreeItem* item = DoFPageOfID(node.ID, 0);
        if (!item || m_locked || !editEntryOf(item))
            return false;
        // The candidate takes over the text and the short key; its other fields keep their values.
        node.Name = item->data().Name;
        node.ShortKey = item->data().ShortKey;
        return true;
    }
    TfrmAddWordStr dialog(&m_db, MyComm ? MyComm->MyDict : nullptr, this);
    dialog.hideShortKey();
    dialog.setEntry(node);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    tNodeData edited = node;
    dialog.copyTo(edited);
    // The short key was hidden from the user, so the old one is put back over whatever copyTo()
    // wrote.
    edited.ShortKey = node.ShortKey;
    if (!storeCall("saving an answer", [&] { return m_db.SaveNodeDb(edited, 0); })) {
        ShowMeg(kMegError, QStringLiteral("保存数据失败！"));
        return false;
    }
    node = edited;
    return true;
}

PhraseTreeItem* TfrmShortWord::SaveAddToShort(const QString& text)
{
    QStringList names;
    // Listed in model order, so the index chosen in the dialog is also the index of the page.
    for (int i = 0; i < m_model.pageCount(); ++i)
        names << m_model.page(i)->data().GetNameText(true);
    TfrmAddWordStr dialog(&m_db, MyComm ? MyComm->MyDict : nullptr, this);
    auto phrase = std::make_shared<tNodeData>();
    phrase->_Type = 0;
    phrase->iCateType = 1;
    phrase->SetNameText(text);
    dialog.setEntry(*phrase);
    dialog.showPageList(names);
    dialog.FillImgList(TfrmAddWordStr::emoticonFolder());
    // The index is -1 when no page is chosen. It is also checked against the present page count,
    // since it indexes the model next.
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPage() < 0 ||
        dialog.chosenPage() >= m_model.pageCount())
        return nullptr;
    dialog.copyTo(*phrase);
    PhraseTreeItem* page = m_model.page(dialog.chosenPage());
    PhraseTreeItem* added = nullptr;
    storeCall("adding a phrase", [&] {
        return (added = m_tree->AddType(page, phrase, TMyFullTreeDbCls::AddMethod::AddChild)) != nullptr;
    });
    if (!added)
        ShowMeg(kMegError, QStringLiteral("保存数据失败！"));
    return added;
}

// An import writes to the store and not to this model, so the whole library is read again and the
// first page comes to the front.
void TfrmShortWord::libraryChanged()
{
    FillTabSheet();
}

void TfrmShortWord::openImport()
{
    // One preview at a time: while it is open, the command brings it forward instead of asking for
    // another file.
    if (m_xml) {
        m_xml->raise();
        m_xml->activateWindow();
        return;
    }
    QList<TfrmInput::Page> pages;
    for (int i = 0; i < m_model.pageCount(); ++i)
        pages.append({m_model.page(i)->data().ID, m_model.page(i)->data().GetNameText(true)});
    TfrmInput dialog(m_db, pages, this);
    dialog.imported = [this] { libraryChanged(); };
    dialog.makeXmlWindow = [this] {
        // Made without a parent, so it stands as a window of its own and outlives the import
        // dialog.
        m_xml = new TfrmInputForXlm(m_db);
        // Evaluated when the import is started in the preview, so it names the page active then. 0
        // stands for no page, which importAll() refuses.
        m_xml->targetCategory = [this] {
            const PhraseTreeItem* page = activePage();
            return page ? page->data().ID : 0;
        };
        m_xml->imported = [this] { libraryChanged(); };
        return m_xml.data();
    };
    dialog.exec();
}

void TfrmShortWord::openExport()
{
    TfrmsExport dialog(m_db, this);
    dialog.exec();
}

// ---------------------------------------------------------------- showing, following, hiding

void TfrmShortWord::showWindow()
{
    // Placed before it is shown, so it doesn't first appear at its old position.
    followChatWindow();
    show();
    DialogsOnTop::raiseFloating(*this);
}

void TfrmShortWord::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done in the event, so the follower learns of the window however it came to be shown.
    m_follower->shown();
}

void TfrmShortWord::closeEvent(QCloseEvent* event)
{
    // The window lives as long as the program: closing only hides it.
    event->ignore();
    DoMyHide();
}

// The common way out for closing the window and for the follower's idle signal; the follower is
// told before the window goes.
void TfrmShortWord::DoMyHide()
{
    m_follower->hidden();
    hide();
}

void TfrmShortWord::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Just size changes while the window is shown are stored, not those made while it is being set
    // up.
    if (QWidget::isVisible())
        TMyShow::save(*this);
}

// Puts the window to the right of the chat window with a gap of 4. With a screen 1920 wide, a chat
// from 1000 to 1699 and a width of 300, that is 1704 to 2003, which is too far. It moves to the
// left side, from 696 to 995.
QRect TfrmShortWord::placeBeside(const QRect& chat, const QSize& size, const QRect& screen)
{
    QRect place(QPoint(chat.right() + 1 + kGap, chat.top()), size);
    if (place.right() > screen.right())
        place.moveRight(chat.left() - 1 - kGap);
    // Keeps it on the screen; in that example the left edge may lie between 0 and 1620. The inner
    // max keeps the upper limit from falling below the lower one when the window is wider than the
    // screen, and the left edge then wins.
    place.moveLeft(
        std::clamp(place.left(), screen.left(), std::max(screen.left(), screen.right() - size.width() + 1)));
    // The same for the height: on a screen 1080 high, a window of 520 beside a chat at 800 is
    // moved up to 560.
    place.moveTop(
        std::clamp(place.top(), screen.top(), std::max(screen.top(), screen.bottom() - size.height() + 1)));
    return place;
}

bool TfrmShortWord::followChatWindow()
{
    return m_follower->follow();
}

// ---------------------------------------------------------------- mouse, keys and drops

bool TfrmShortWord::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_pages)
        return QWidget::eventFilter(watched, event);
    auto* view = qobject_cast<PhraseTreeView*>(watched);
    // The filter sits on the tree and on its viewport; for the viewport the parent leads to the
    // tree. The comparisons with watched below tell the two apart.
    if (!view && watched->parent())
        view = qobject_cast<PhraseTreeView*>(watched->parent());
    if (event->type() == QEvent::KeyPress && view == watched) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
        // Enter in the tree goes to the next hit of the search text, and returning true keeps the
        // tree from acting on the key as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DoFPage(PhraseSearch::Direction::Down);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        PhraseTreeItem* item = nullptr;
        if (view && watched == view->viewport()) {
            item = view->entryAt(mouse->position().toPoint());
            if (item)
                view->selectEntry(item);
        } else if (watched == m_found->viewport()) {
            item = foundEntry(m_found->itemAt(mouse->position().toPoint()));
        } else {
            return QWidget::eventFilter(watched, event);
        }
        // With iSendType 1 the right click opens the edit menu, even on empty space. Otherwise it
        // sends the phrase under the mouse.
        if (MyComm && MyComm->iSendType == 1) {
            m_pmSub->popup(mouse->globalPosition().toPoint() + QPoint(5, 10));
        } else if (item) {
            DoSendTreeStr(item);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
