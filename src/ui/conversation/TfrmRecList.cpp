/*
 * Shows the candidate answers for the current buyer as a paged list and puts the chosen one into
 * the chat window. A search by key or by question words fills FNodeDataList through
 * ReSetNodeDataList(), FillFirstPage() restarts the cursor, and FillAnswersMsg() draws the rows.
 * Each row carries its index into that list, which rowNode() turns back into a candidate for
 * sending, editing or deleting. The window also shows and changes the run mode, keeps notes on the
 * buyer and runs the marketplace lookups. A ChatWindowFollower moves it along with the chat window
 * and tells it when to hide.
 */
#include "TfrmRecList.h"

#include "ui/common/ChatInputWriter.h"
#include "ui/phrases/TfrmShortWord.h"

#include "accounts/ProfileShopKeys.h"
#include "accounts/tAccProfile.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/MessageBoxes.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"
#include "engine/AssistCandidates.h"
#include "engine/EngineGlobals.h"
#include "platform/TMyTaobao.h"
#include "platform/TMyTaobaoComm.h"
#include "records/PlatformSettings.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"
#include "ui/common/ChatWindowFollower.h"
#include "ui/common/DialogsOnTop.h"
#include "ui/common/ScreenLayout.h"
#include "ui/program/TMyShow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRowHeight = 25;
constexpr int kGap = 4;
// Item data: the candidate's index in the window's list.
constexpr int kIndexRole = Qt::UserRole + 1;

const QColor kNavy(0, 0, 128);

// A small disc in the run mode's colour stands in for the mode's picture.
QIcon runTypeIcon(int runType)
{
    static const QColor colours[] = {QColor(150, 150, 150), QColor(40, 160, 60), QColor(30, 90, 200),
                                     QColor(230, 140, 20)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Clamped to the four colours, so an unknown mode still gets a disc instead of reading past
    // the array.
    painter.setBrush(colours[std::clamp(runType, 0, 3)]);
    painter.drawEllipse(1, 1, 12, 12);
    return QIcon(pixmap);
}

QString accountCaption(const QString& seller)
{
    return QStringLiteral("Verbando－当前旺旺号：%1").arg(seller);
}

} // namespace

TfrmRecList::TfrmRecList(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    // The seller answers in it beside the chat window: the quick-phrase
    // window floats over both.
    DialogsOnTop::markChatWindow(*this);
    // The widgets must exist before connectWidgets() hooks up their signals and setCaption()
    // writes to the label.
    createWidgets();
    connectWidgets();
    setCaption(QStringLiteral("Verbando"));
    resize(760, 220);
    // Where the seller left it, else its place along the bottom.
    TMyShow::restore(*this);
}

TfrmRecList::~TfrmRecList() = default;

// ---------------------------------------------------------------- the controls

void TfrmRecList::createWidgets()
{
    setObjectName(QStringLiteral("frmRecList"));
    m_caption = new QLabel(this);
    QPalette blue = m_caption->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    m_caption->setPalette(blue);
    m_caption->setContentsMargins(4, 2, 4, 2);
    // A label has no dragging of its own; eventFilter() moves the window when the mouse is dragged
    // on it.
    m_caption->installEventFilter(this);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbMain"));
    toolbar->setIconSize(QSize(14, 14));
    toolbar->installEventFilter(this);

    m_doMenu = new QMenu(this);
    m_doMenu->setObjectName(QStringLiteral("pmDo"));
    m_edit = m_doMenu->addAction(QStringLiteral("修改快捷语设置"));
    m_delete = m_doMenu->addAction(QStringLiteral("删除快捷语设置"));
    m_addToPhrases = m_doMenu->addAction(QStringLiteral("添加到快捷语设置"));
    m_locate = m_doMenu->addAction(QStringLiteral("定位快捷语位置"));
    // Editing, adding and locating work on the quick-phrase window: off
    // until there is one (setPhraseWindow).
    for (QAction* a : {m_edit, m_addToPhrases, m_locate}) {
        a->setEnabled(false);
        a->setToolTip(QStringLiteral("需要快捷语窗口"));
    }
    m_do = new QToolButton(toolbar);
    m_do->setObjectName(QStringLiteral("btnDo"));
    m_do->setText(QStringLiteral("修改"));
    m_do->setMenu(m_doMenu);
    m_do->setPopupMode(QToolButton::InstantPopup);
    // Off until FillFirstPage() or FillAnswersMsg() has run, as there is no candidate to work on
    // before.
    m_do->setEnabled(false);
    toolbar->addWidget(m_do);

    m_clear = new QToolButton(toolbar);
    m_clear->setObjectName(QStringLiteral("BtnClear"));
    m_clear->setText(QStringLiteral("清空输入"));
    m_clear->setToolTip(QStringLiteral("清除旺旺输入框内容"));
    toolbar->addWidget(m_clear);

    toolbar->addWidget(new QLabel(QStringLiteral("查询："), toolbar));
    m_key = new QLineEdit(toolbar);
    m_key->setObjectName(QStringLiteral("edtkey"));
    m_key->setMaximumWidth(140);
    toolbar->addWidget(m_key);

    m_runTypeMenu = new QMenu(this);
    m_runTypeMenu->setObjectName(QStringLiteral("pmRunType"));
    // The order is the run mode's number: entry 0 is mode 0. The same number is the index into
    // m_modes and the item's data, which ChgRun() gets back when the item is chosen.
    const char* names[] = {"miStop", "miRun", "miAuto", "miMenu"};
    auto* group = new QActionGroup(this);
    for (int mode = 0; mode < 4; ++mode) {
        QAction* item = m_runTypeMenu->addAction(runTypeIcon(mode), runTypeText(mode));
        item->setObjectName(QString::fromLatin1(names[mode]));
        item->setData(mode);
        item->setCheckable(true);
        group->addAction(item);
        m_modes[mode] = item;
    }
    // Hidden until SetInfBntSt() runs with an active chat window.
    m_modes[kRunTypeMenu]->setVisible(false);
    m_runType = new QToolButton(toolbar);
    m_runType->setObjectName(QStringLiteral("btnRunType"));
    m_runType->setText(QStringLiteral("运行模式"));
    m_runType->setMenu(m_runTypeMenu);
    m_runType->setPopupMode(QToolButton::InstantPopup);
    m_runType->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(m_runType);

    m_rating = toolbar->addAction(QStringLiteral("评价查询"));
    m_logistics = toolbar->addAction(QStringLiteral("物流查询"));
    m_address = toolbar->addAction(QStringLiteral("地址核对"));
    // SetInfBntSt() turns these on once the shop's keys allow the lookups.
    for (QAction* a : {m_rating, m_logistics, m_address})
        a->setEnabled(false);

    m_page = new QLabel(toolbar);
    m_page->setContentsMargins(8, 0, 4, 0);
    toolbar->addWidget(m_page);

    // Paging and hiding have no buttons; the keys reach them.
    m_first = new QAction(QStringLiteral("最前页"), this);
    m_first->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    m_prior = new QAction(QStringLiteral("上一页"), this);
    m_prior->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageUp));
    m_next = new QAction(QStringLiteral("下一页"), this);
    m_next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageDown));
    m_hide = new QAction(QStringLiteral("隐藏窗体"), this);
    m_hide->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction* a : {m_first, m_prior, m_next, m_hide}) {
        // An action belonging to no button must be added to the window itself, or its shortcut
        // would never fire. The window context keeps the keys working whichever child has the
        // focus.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // updatePageActions() takes over from here with the first search.
    m_first->setEnabled(false);
    m_prior->setEnabled(false);
    m_next->setEnabled(false);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("tvMsgList"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setUniformRowHeights(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps right clicks as plain mouse presses, which eventFilter() needs because in send mode 0
    // a right click sends the row.
    m_list->setContextMenuPolicy(Qt::PreventContextMenu);
    m_list->installEventFilter(this);
    // Both filters are needed: key presses arrive at the list itself, mouse presses at its
    // viewport.
    m_list->viewport()->installEventFilter(this);

    m_notesPanel = new QWidget(this);
    m_notesPanel->setObjectName(QStringLiteral("pnlNotes"));
    m_notesPanel->installEventFilter(this);
    m_notes = new QPlainTextEdit(m_notesPanel);
    m_notes->setObjectName(QStringLiteral("mmoLog"));
    auto* clear = new QPushButton(QStringLiteral("清空"), m_notesPanel);
    clear->setObjectName(QStringLiteral("btnNotesClear"));
    auto* save = new QPushButton(QStringLiteral("保存"), m_notesPanel);
    save->setObjectName(QStringLiteral("btnNotesSave"));
    connect(clear, &QPushButton::clicked, this, &TfrmRecList::clearNotes);
    connect(save, &QPushButton::clicked, this, &TfrmRecList::saveNotes);
    auto* notesButtons = new QHBoxLayout;
    notesButtons->addWidget(clear);
    notesButtons->addWidget(save);
    auto* notesLayout = new QVBoxLayout(m_notesPanel);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(m_notes);
    notesLayout->addLayout(notesButtons);
    m_notesPanel->setFixedWidth(180);

    m_notesToggle = new QToolButton(this);
    m_notesToggle->setText(QStringLiteral("备注"));
    m_notesToggle->setCheckable(true);
    m_notesToggle->setChecked(true);
    m_notesToggle->setArrowType(Qt::LeftArrow);
    m_notesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_notesToggle);
    side->addWidget(m_notesPanel, 1);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addLayout(side);
    body->addWidget(m_list, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_caption);
    layout->addWidget(toolbar);
    layout->addLayout(body, 1);

    // The setting goes in as a member pointer, so the follower reads its current value each time
    // the window is shown.
    m_follower = new ChatWindowFollower(this, &TfrmRecList::placeBeside, &TMyComm::bAutoRecListHide);
}

void TfrmRecList::connectWidgets()
{
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (TChatWin* chat = ChatWindowFollower::liveChatWindow())
            chat->ClearInput();
    });
    // textEdited reports only what the seller types, so setting the field from code would start no
    // search.
    connect(m_key, &QLineEdit::textEdited, this, &TfrmRecList::keyFieldEdited);
    connect(m_runTypeMenu, &QMenu::triggered, this, [this](QAction* item) { ChgRun(item->data().toInt()); });
    connect(m_rating, &QAction::triggered, this, &TfrmRecList::openRatingPage);
    connect(m_logistics, &QAction::triggered, this, &TfrmRecList::lookUpLogistics);
    connect(m_address, &QAction::triggered, this, &TfrmRecList::checkAddress);
    connect(m_first, &QAction::triggered, this, &TfrmRecList::FillFirstPage);
    connect(m_prior, &QAction::triggered, this, &TfrmRecList::priorPage);
    connect(m_next, &QAction::triggered, this, &TfrmRecList::nextPage);
    connect(m_hide, &QAction::triggered, this, &TfrmRecList::DoMyHide);
    connect(m_delete, &QAction::triggered, this, &TfrmRecList::deleteSelected);
    connect(m_doMenu, &QMenu::aboutToShow, this, &TfrmRecList::updateDoMenu);
    connect(m_notesToggle, &QToolButton::toggled, this, [this](bool open) {
        m_notesPanel->setVisible(open);
        m_notesToggle->setArrowType(open ? Qt::LeftArrow : Qt::RightArrow);
    });
    // A click only fills the input box. Sending takes a double click in send mode 1, or a right
    // click in mode 0, which eventFilter() handles.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { useRow(item, false); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (MyComm->iSendType == 1)
            useRow(item, true);
    });
    connect(m_follower, &ChatWindowFollower::idle, this, &TfrmRecList::DoMyHide);
}

// Looks an action up by its exact visible caption and returns null when none matches. The run mode
// items are not among those searched.
QAction* TfrmRecList::action(const QString& caption) const
{
    for (QAction* a : {m_rating, m_logistics, m_address, m_first, m_prior, m_next, m_hide, m_edit, m_delete,
                       m_addToPhrases, m_locate}) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

QString TfrmRecList::captionText() const
{
    return windowTitle();
}

// Gives the texts of the page on display, not of the whole candidate list.
QStringList TfrmRecList::rowTexts() const
{
    QStringList rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        rows << m_list->topLevelItem(i)->text(0);
    return rows;
}

void TfrmRecList::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    m_caption->setText(caption);
}

// ---------------------------------------------------------------- searching

void TfrmRecList::keyFieldEdited(const QString& text)
{
    // Runs on each edit of the search field. Quote characters are dropped, so "it's" is searched
    // as "its", and a field left with nothing in it keeps the present list.
    QString key = text.trimmed();
    key.remove(u'\'');
    if (key.isEmpty())
        return;
    // A list comes either from a key or from the buyer's words, so setting one source clears the
    // other. FillAnswersMsgListOfWord() does the reverse.
    FAnswersKeyStr = key;
    FAdvisoryStr.clear();
    searchByKey(key);
}

void TfrmRecList::FillAnswersMsgListOfKey(const QString& InKey)
{
    // A short key being typed ("&" and a row number) is no search.
    if (InKey.isEmpty() || InKey.startsWith(u'&'))
        return;
    QString key = InKey;
    key.remove(u'\'');
    if (key.isEmpty())
        return;
    // The key is remembered as it was given, quotes included, while the search uses the stripped
    // copy.
    FAnswersKeyStr = InKey;
    FAdvisoryStr.clear();
    searchByKey(key);
}

void TfrmRecList::searchByKey(const QString& key)
{
    if (!MyDbCls)
        return;
    tNodeDataList found;
    try {
        // A false result keeps the present list and page, just as an exception does. The results
        // go into a local list first, so a failed lookup cannot leave half of them on display.
        if (!MyDbCls->QAnswersMsgListOfKey(key, found, MyComm->QSunCount))
            return;
    } catch (...) {
        // The list stays as it was.
        logCaught("looking up answers by key");
        return;
    }
    // A key search has no question words, hence the count of 0.
    ReSetNodeDataList(found, 0);
    FillFirstPage();
}

// Searches by the buyer's message and the words taken from it. True means a new list is on
// display; false leaves the old rows, although the remembered words have already been replaced.
bool TfrmRecList::FillAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList)
{
    FWordList = WordList;
    if (!MyDbCls)
        return false;
    FAnswersKeyStr.clear();
    FAdvisoryStr = FWordList.join(u'\n');
    tNodeDataList found;
    if (!AssistCandidates::find(*MyDbCls, cAdvisoryMsg, FWordList, found))
        return false;
    // Each candidate is told how many words the question had; three words give it an
    // AdvisoryKeyCount of 3.
    ReSetNodeDataList(found, static_cast<int>(FWordList.size()));
    FillFirstPage();
    return true;
}

void TfrmRecList::setClsFullAccName(const QString& fullName)
{
    // Naming the same buyer again must not wipe the answers on display.
    if (fullName == ClsAccInfo.cFullAccName())
        return;
    ClsAccInfo.setcFullAccName(fullName);
    // Another buyer starts with an empty window: both search sources, the words and the candidates
    // go, so answers meant for the previous buyer cannot be sent to this one.
    FAdvisoryStr.clear();
    FAnswersKeyStr.clear();
    FWordList.clear();
    ReSetNodeDataList(tNodeDataList(), 0);
    FillFirstPage();
}

// Replaces the candidates but draws nothing. The list is blank and the cursor still counts the old
// candidates afterwards, so FillFirstPage() has to follow, as it does in the callers here.
void TfrmRecList::ReSetNodeDataList(const tNodeDataList& NodeDataList, int AdvisoryKeyCount)
{
    // The rows go first, because each holds an index into the data that is cleared next.
    m_list->clear();
    FNodeDataList.ClearData();
    for (const tNodeDataList::Item& item : NodeDataList) {
        // A copy: the window's candidates are its own, whatever the caller
        // does with its list afterwards.
        tNodeData& node = FNodeDataList.Add(*item);
        node.AdvisoryKeyCount = AdvisoryKeyCount;
        node.TreeNode = nullptr;
    }
}

// ---------------------------------------------------------------- paging

void TfrmRecList::FillFirstPage()
{
    // The page size is read again for each new list, so a changed setting takes effect with the
    // next search. At least 1 keeps the cursor from getting a page of no rows.
    m_cursor = PageCursor(std::max(1, MyComm->QCount.load()));
    m_cursor.reset(FNodeDataList.Count());
    m_do->setEnabled(true);
    if (m_cursor.RecCount() == 0) {
        // Nothing to page through; an old page must not linger.
        m_list->clear();
        m_page->clear();
        updatePageActions();
        return;
    }
    showStep(true);
}

void TfrmRecList::nextPage()
{
    // Asked here as well as through the action's enabled state, so a direct call on the last page
    // changes nothing.
    if (m_cursor.canNext())
        showStep(true);
}

void TfrmRecList::priorPage()
{
    if (m_cursor.canPrior())
        showStep(false);
}

void TfrmRecList::showStep(bool forward)
{
    // The cursor has to move first: the paging actions and the drawn rows both take their state
    // from it.
    m_cursor.loaded(m_cursor.stepIndexes(forward), forward);
    updatePageActions();
    FillAnswersMsg();
}

void TfrmRecList::updatePageActions()
{
    m_next->setEnabled(m_cursor.canNext());
    m_prior->setEnabled(m_cursor.canPrior());
    m_first->setEnabled(m_cursor.canFirst());
}

void TfrmRecList::FillAnswersMsg()
{
    // One repaint for the whole page, not one per row.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    // MaxId is inclusive, and the count ends the loop as well. With MinId 10, MaxId 19 and 13
    // candidates, the rows drawn are 10, 11 and 12.
    for (int i = m_cursor.MinId(); i <= m_cursor.MaxId() && i < FNodeDataList.Count(); ++i) {
        tNodeData& node = FNodeDataList[i];
        // Deleted candidates stay in the data with bShow off, so a page can have fewer rows than
        // its size.
        if (!node.bShow)
            continue;
        // The number passed on is the row's position on the page, which differs from the index
        // stored below once a candidate is skipped. With 4 hidden on a page from 0, candidate 5
        // gets position 4 and keeps index 5.
        auto* item = new QTreeWidgetItem(QStringList{node.GetTreeTextAndId(static_cast<int>(rows.size()))});
        item->setData(0, kIndexRole, i);
        // Quick phrases in the window's text colour, stored answers in navy,
        // the buyer's very question in bold.
        if (!node.IsShort())
            item->setForeground(0, kNavy);
        if (node.fScore < Currency()) {
            QFont bold = m_list->font();
            bold.setBold(true);
            item->setFont(0, bold);
        }
        item->setToolTip(0, node.GetNameText(false));
        item->setSizeHint(0, QSize(0, kRowHeight));
        rows.append(item);
    }
    // The rows are collected first and added in one go, which also provides the position for each
    // text.
    m_list->addTopLevelItems(rows);
    m_list->setUpdatesEnabled(true);
    m_page->setText(QStringLiteral("%1/%2").arg(m_cursor.PageNo()).arg(m_cursor.SumPage()));
    // Fresh answers count as use, so the window does not hide for idleness just as they arrive.
    m_follower->used();
    m_do->setEnabled(!rows.isEmpty());
}

// Turns a row back into its candidate, or null without a row or with an index out of range. The
// pointer leads into FNodeDataList and must not be kept past the next ReSetNodeDataList(), which
// clears it.
tNodeData* TfrmRecList::rowNode(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    const int index = item->data(0, kIndexRole).toInt();
    return index >= 0 && index < FNodeDataList.Count() ? &FNodeDataList[index] : nullptr;
}

// ID is the row's position on the page now shown, counted from 0, not a candidate's index or its
// stored ID. A position beyond the page gives an empty text.
QString TfrmRecList::GetNodeDataOfID(int ID) const
{
    if (ID < 0 || ID >= m_list->topLevelItemCount())
        return {};
    const tNodeData* node = rowNode(m_list->topLevelItem(ID));
    return node ? node->GetNameText(false) : QString();
}

// ---------------------------------------------------------------- using a row

void TfrmRecList::useRow(QTreeWidgetItem* item, bool send)
{
    // Puts the row's text into the chat window and, with send, presses send shortly after. Nothing
    // happens without a candidate, without a live chat window with its conversation open, or in
    // run mode 0.
    const tNodeData* node = rowNode(item);
    TChatWin* chat = ChatWindowFollower::liveChatWindow();
    if (!node || !chat || !chat->CloseBtnEnabled() || chat->iRunType() <= 0)
        return;
    // Asks for the keys as they are at this moment instead of those of the last event Qt received.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    ChatInputWriter::SendWordString(chat, node->GetNameText(false), keys.testFlag(Qt::ControlModifier),
                                    keys.testFlag(Qt::ShiftModifier));
    if (!send)
        return;
    // The handle is passed on instead of the pointer, so sendLater() can check that the same chat
    // window is still the active one.
    ChatInputWriter::sendLater(this, chat->MyChatWinH);
}

void TfrmRecList::updateDoMenu()
{
    // Runs just before the menu opens, so the delete entry matches the row that is current at that
    // time.
    const tNodeData* node = rowNode(m_list->currentItem());
    m_delete->setEnabled(node != nullptr);
}

// Turns on the three actions that need the quick-phrase window and connects them. Pass a window
// only once: each such call connects the actions again, and after a second one every choice would
// run its handler twice.
void TfrmRecList::setPhraseWindow(TfrmShortWord* window)
{
    m_phraseWindow = window;
    // With a window the hint that one is needed goes away.
    for (QAction* a : {m_edit, m_addToPhrases, m_locate}) {
        a->setEnabled(window != nullptr);
        a->setToolTip(QString());
    }
    if (!window)
        return;
    connect(m_edit, &QAction::triggered, this, [this] {
        // The row is looked up when the action is chosen, not when it is connected, as the list
        // changes with each search.
        tNodeData* node = rowNode(m_list->currentItem());
        if (!node) {
            ShowMeg(2, QStringLiteral("请先在智能回复列表中选定一条快捷语！"));
            return;
        }
        // The phrase window gets the candidate held in this list, so after a successful edit
        // redrawing the page is enough and no new search is needed.
        if (m_phraseWindow && m_phraseWindow->editCandidate(*node))
            FillAnswersMsg();
    });
    connect(m_addToPhrases, &QAction::triggered, this, [this] {
        const tNodeData* node = rowNode(m_list->currentItem());
        if (!node) {
            ShowMeg(2, QStringLiteral("请先在智能回复列表中选定一条快捷语！"));
            return;
        }
        // The full text is handed over, so this works for stored answers as well as for quick
        // phrases.
        if (m_phraseWindow)
            m_phraseWindow->SaveAddToShort(node->GetNameText(false));
    });
    connect(m_locate, &QAction::triggered, this, [this] {
        const tNodeData* node = rowNode(m_list->currentItem());
        // Only a quick phrase has a place in the phrase window, so a stored answer gets the same
        // message as no selection.
        if (!node || !node->IsShort()) {
            ShowMeg(2, QStringLiteral("请先在智能回复列表中选定一条快捷语！"));
            return;
        }
        if (m_phraseWindow) {
            m_phraseWindow->showWindow();
            m_phraseWindow->DoFPageOfID(node->ID, 0);
        }
    });
}

void TfrmRecList::deleteSelected()
{
    tNodeData* node = rowNode(m_list->currentItem());
    if (!node) {
        ShowMeg(2, QStringLiteral("请先在智能回复列表中选定一条快捷语！"));
        return;
    }
    // The question comes last among the checks on the selection, so the seller is not asked about
    // a row that does not exist.
    if (AskMeg(QStringLiteral("是否确定删除选定数据?")) != mrYes || !MyDbCls)
        return;
    try {
        // A refusal or an exception leaves the row where it is; it disappears only after the store
        // has deleted it.
        if (!MyDbCls->DelNodeDataDb(*node))
            return;
    } catch (...) {
        logCaught("deleting a candidate answer");
        return;
    }
    // Hidden instead of removed, because removing it would shift the indexes held by the rows and
    // counted by the cursor.
    node->bShow = false;
    FillAnswersMsg();
}

// ---------------------------------------------------------------- run mode

void TfrmRecList::ShowRunType(int RunType)
{
    // Only displays a mode and stores nothing. A number outside 0 to 3 enables the button but
    // keeps the mode shown before.
    m_runType->setEnabled(true);
    if (RunType < 0 || RunType > 3)
        return;
    // setChecked() does not emit triggered, so showing a mode never calls ChgRun(). The group
    // unchecks the previous item.
    m_modes[RunType]->setChecked(true);
    m_runType->setIcon(runTypeIcon(RunType));
    m_runType->setToolTip(QStringLiteral("当前运行模式:") + m_modes[RunType]->text());
}

void TfrmRecList::ChgRun(int iRunType)
{
    // Changes the mode on the seller's request. A QQ window holds its own mode and takes it at
    // once; for other windows the store must accept it before the profile and the display follow.
    TChatWin* chat = ActiveChatWin.load();
    if (!chat || iRunType < 0 || iRunType > 3)
        return;
    if (chat->iChatType() == TChatWin::kChatTypeQQ) {
        chat->setiRunType(iRunType);
        m_runType->setIcon(runTypeIcon(iRunType));
    } else {
        if (!Profile)
            return;
        const int current = Profile->iRunType.load();
        // The click has already checked the chosen item, so returning early must put the mark back
        // on the mode in force.
        if (current == iRunType || !MyDbCls) {
            ShowRunType(current);
            return;
        }
        bool changed = false;
        try {
            // An exception leaves changed false and so ends in the same way as a refusal.
            changed = MyDbCls->ChgRunType(Profile->cAccount(), iRunType);
        } catch (...) {
            logCaught("changing the run mode");
        }
        if (!changed) {
            // Refused by the store: the display stays on the old mode.
            ShowRunType(current);
            return;
        }
        // Set only after the store has agreed, so the profile does not run in a mode that was
        // refused.
        Profile->setRunType(iRunType);
        m_runType->setIcon(runTypeIcon(iRunType));
    }
    m_modes[iRunType]->setChecked(true);
    m_runType->setToolTip(QStringLiteral("当前运行模式:") + runTypeText(iRunType));
}

void TfrmRecList::SetInfBntSt(int EnabledSt)
{
    // 0 turns all three lookups off, 1 leaves only the rating page, and 2 allows logistics and
    // address as well.
    m_logistics->setEnabled(EnabledSt == 2);
    m_address->setEnabled(EnabledSt == 2);
    m_rating->setEnabled(EnabledSt >= 1);
    if (ActiveChatWin.load()) {
        // Once made visible, these two modes stay in the menu.
        m_modes[kRunTypeAuto]->setVisible(true);
        m_modes[kRunTypeMenu]->setVisible(true);
    }
}

// ---------------------------------------------------------------- accounts

void TfrmRecList::ShowAccInfoQQ()
{
    // A QQ window has no marketplace lookups, so state 0 turns them off, and the run mode comes
    // from the chat window instead of the profile.
    if (!ActiveChatWin.load())
        return;
    setCaption(QStringLiteral("Verbando－QQ客户昵称：%1").arg(ClsAccInfo.cAccNameAndSub()));
    SetInfBntSt(0);
    ShowRunType(ActiveChatWin.load()->iRunType());
}

void TfrmRecList::ShowAccInfoWW()
{
    // Emptied first, so that without a buyer, or after a failed refresh, nothing of the previous
    // buyer stays in the details and notes.
    BuyerInfo.Clear();
    if (Profile) {
        ShowRunType(Profile->iRunType);
        if (!ClsAccInfo.cAccNameAndSub().isEmpty()) {
            // The name has to be in place before the refresh, which receives the buyer only
            // through BuyerInfo.
            BuyerInfo.setcFullAccName(ClsAccInfo.cFullAccName());
            refreshBuyerDetails();
            showCaptionWithCredit();
        } else {
            // Without a buyer the caption names just the seller's account, and there is nobody to
            // look up.
            setCaption(accountCaption(SeftAccInfo.cAccNameAndSub()));
            SetInfBntSt(0);
        }
    } else {
        setCaption(QStringLiteral("Verbando"));
        m_runType->setEnabled(false);
    }
    // Done in every case, so the notes field is emptied when there is no buyer. Each remark
    // becomes one line, and saving splits the lines again.
    m_notes->setPlainText(BuyerInfo.cRemarks.join(u'\n'));
    m_follower->used();
}

void TfrmRecList::refreshBuyerDetails()
{
    if (!MyDbCls)
        return;
    try {
        const std::optional<tAppKeyInfo> keys = ProfileShopKeys::LoadProfileKeys(Profile);
        // Missing shop keys are passed as null instead of ending the refresh, which still has the
        // store to work with.
        TMyTaobao::RefreshBuyerInfo(*MyDbCls, keys ? &*keys : nullptr, BuyerInfo, MyComm->iReGetClsInfoDay);
    } catch (...) {
        // The failure is only logged; the caption is then built from what BuyerInfo holds.
        logCaught("refreshing the buyer's details");
    }
}

// Builds the caption from the credit details, beeps for a buyer below the set minimum, and turns
// the lookups on as far as the keys allow.
void TfrmRecList::showCaptionWithCredit()
{
    const QString seller = SeftAccInfo.cAccNameAndSub();
    const QString buyer = ClsAccInfo.cAccNameAndSub();
    const int level = BuyerInfo.buyer_credit.level;
    const double rate = BuyerInfo.fCredit.toDouble();
    // A negative level means there is no credit to show, so only the two names appear.
    if (level < 0) {
        setCaption(QStringLiteral("Verbando－当前旺旺号：%1  买家旺旺号：%2").arg(seller, buyer));
    } else {
        QString caption = QStringLiteral("Verbando－当前旺旺号：%1  买家旺旺号：%2  信用等级：%3")
                              .arg(seller, buyer)
                              .arg(level);
        // A rate of 98.5 is added as "98.50%" after the score; a rate of 0 leaves the score alone.
        if (rate > 0)
            caption += QStringLiteral(" 信用总分：%1  好评率：%2%")
                           .arg(BuyerInfo.buyer_credit.score)
                           .arg(rate, 0, 'f', 2);
        else
            caption += QStringLiteral("  信用总分：%1").arg(BuyerInfo.buyer_credit.score);
        setCaption(caption);
    }
    // Sounds only for a window the seller can see. A rate of 0 also counts as below a minimum
    // greater than 0.
    if (rate < MyComm->fMinCredit.load().toDouble() && MyComm->bSound && QWidget::isVisible()) {
        ++m_beeps;
        QApplication::beep();
    }
    const std::optional<tAppKeyInfo> keys = ProfileShopKeys::LoadProfileKeys(Profile);
    // Complete keys give state 2, those that pass only IsOk2() give 1, and others 0.
    if (keys)
        SetInfBntSt(keys->IsOk() ? 2 : keys->IsOk2() ? 1 : 0);
}

// ---------------------------------------------------------------- notes

void TfrmRecList::saveNotes()
{
    // Notes belong to a buyer, so without one there is nothing to save and no message appears.
    if (BuyerInfo.cAccNameAndSub().isEmpty())
        return;
    BuyerInfo.cRemarks = m_notes->toPlainText().split(u'\n');
    bool saved = false;
    try {
        // A false result and an exception both end in the failure message below, so the seller
        // always learns how the save went.
        saved = BuyerInfo.SetBuyerInfo(false);
    } catch (...) {
        logCaught("saving the buyer's notes");
    }
    if (saved)
        ShowMeg(0, QStringLiteral("保存成功！"));
    else
        ShowMeg(2, QStringLiteral("保存失败！"));
}

void TfrmRecList::clearNotes()
{
    if (BuyerInfo.cAccNameAndSub().isEmpty())
        return;
    BuyerInfo.cRemarks.clear();
    try {
        // The field is emptied only after the store has accepted. If it fails the text stays
        // visible, and a later save takes it from the field again.
        if (BuyerInfo.SetBuyerInfo(false))
            m_notes->clear();
    } catch (...) {
        logCaught("clearing the buyer's notes");
    }
}

// Takes the notes from the field as saveNotes() does, but shows no message: a failure that throws
// only reaches the log.
void TfrmRecList::SaveBuyerInfo()
{
    if (BuyerInfo.cAccNameAndSub().isEmpty())
        return;
    BuyerInfo.cRemarks = m_notes->toPlainText().split(u'\n');
    try {
        BuyerInfo.SetBuyerInfo(true);
    } catch (...) {
        logCaught("saving the buyer's details");
    }
}

// ---------------------------------------------------------------- the marketplace

void TfrmRecList::handLines(const QStringList& lines, bool sendAtOnce)
{
    // Last step of both lookups: the lines replace what is in the input box, joined by line
    // breaks, and are sent after the short delay only when the setting asks for it.
    TChatWin* chat = ChatWindowFollower::liveChatWindow();
    if (!chat)
        return;
    chat->SetSendEditStr(lines.join(QStringLiteral("\r\n")));
    if (!sendAtOnce)
        return;
    ChatInputWriter::sendLater(this, chat->MyChatWinH);
}

// Writes the buyer's shipping details into the chat window. It needs a buyer and keys that pass
// IsOk(), the same test that enables its button, and reads the keys anew for each lookup.
void TfrmRecList::lookUpLogistics()
{
    const QString buyer = ClsAccInfo.cAccName();
    const std::optional<tAppKeyInfo> keys = ProfileShopKeys::LoadProfileKeys(Profile);
    if (buyer.isEmpty() || !keys || !keys->IsOk())
        return;
    const std::optional<QStringList> lines = TMyTaobao::LogisticsLines(&*keys, buyer, MyComm->cAutoWLFormat);
    // No value and an empty list differ: without a value it ends quietly, while an empty list
    // means there is no shipped order, which the seller is told.
    if (!lines)
        return;
    if (lines->isEmpty()) {
        ShowMeg(2, TMyTaobao::NoShippedOrderText());
        return;
    }
    handLines(*lines, MyComm->bAutoWL);
}

// Follows the same path as lookUpLogistics(), with the address format and its own setting for
// sending at once.
void TfrmRecList::checkAddress()
{
    const QString buyer = ClsAccInfo.cAccName();
    const std::optional<tAppKeyInfo> keys = ProfileShopKeys::LoadProfileKeys(Profile);
    if (buyer.isEmpty() || !keys || !keys->IsOk())
        return;
    const std::optional<QStringList> lines =
        TMyTaobao::AddressCheckLines(&*keys, buyer, MyComm->cAutoCheckAddFormat, MyComm->bShowWAITBUYERPAY);
    // As above, a missing result ends quietly and only an empty one brings up a message.
    if (!lines)
        return;
    if (lines->isEmpty()) {
        ShowMeg(2, TMyTaobao::NoUnshippedOrderText());
        return;
    }
    handLines(*lines, MyComm->bAutoCheckAdd);
}

void TfrmRecList::openRatingPage()
{
    const QString buyer = ClsAccInfo.cAccName();
    if (buyer.isEmpty())
        return;
    int userId = BuyerInfo.user_id;
    // The id from the buyer's details is used when there is one; otherwise the platform is asked
    // by name.
    if (userId <= 0)
        userId = TMyTaobaoComm().GetUserIdOfNick(buyer).toInt();
    // An id of 0 or less gives an empty address, which leads to the message below instead of
    // opening a page for nobody.
    const QString url = userId > 0 ? PlatformSettings::current().userRateUrl(userId) : QString();
    if (url.isEmpty()) {
        ShowMeg(2, QStringLiteral("读取淘宝接口失败！"));
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

// ---------------------------------------------------------------- showing, following, hiding

void TfrmRecList::showAndFocusKey()
{
    // Moved before it is shown, so the window appears beside the chat window instead of jumping
    // there.
    followChatWindow();
    show();
    DialogsOnTop::raiseFloating(*this);
    m_key->setFocus();
}

void TfrmRecList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Called from the show event, so the idle clock starts whichever way the window was shown.
    m_follower->shown();
}

void TfrmRecList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only sizes given while the window is visible are saved, which leaves out the constructor's
    // first resize.
    if (QWidget::isVisible())
        TMyShow::save(*this);
}

void TfrmRecList::closeEvent(QCloseEvent* event)
{
    // The window lives as long as the program: closing only hides it.
    event->ignore();
    // The window goes in both cases; DoMyHide() also stops the idle clock, which runs only with
    // this setting on.
    if (MyComm && MyComm->bAutoRecListHide)
        DoMyHide();
    else
        hide();
}

void TfrmRecList::DoMyHide()
{
    // The clock is stopped too, or it would go on counting for a window that is no longer shown.
    m_follower->hidden();
    hide();
}

QRect TfrmRecList::placeBeside(const QRect& chat, const QSize& size, const QRect& workArea)
{
    // Clear of the column along the right edge, where the quick-phrase
    // window and the dialogue history stay.
    const QRect screen = ScreenLayout::freeArea(workArea);
    // Below the chat window if there is room, else above. A chat window from y 600 to 999 puts a
    // 250 high window at 1004 to 1253; in an area that ends at 1049 it moves to 346 to 595.
    QRect place(QPoint(chat.left(), chat.bottom() + 1 + kGap), size);
    if (place.bottom() > screen.bottom())
        place.moveBottom(chat.top() - 1 - kGap);
    // Always wholly on the screen, even for a chat window half off it.
    place.moveLeft(
        std::clamp(place.left(), screen.left(), std::max(screen.left(), screen.right() - size.width() + 1)));
    // The inner max keeps the clamp's bounds in order for a window larger than the area. A height
    // of 800 in an area from 0 to 767 gives -32, raised to 0, so the top edge stays visible.
    place.moveTop(
        std::clamp(place.top(), screen.top(), std::max(screen.top(), screen.bottom() - size.height() + 1)));
    return place;
}

bool TfrmRecList::followChatWindow()
{
    return m_follower->follow();
}

// ---------------------------------------------------------------- mouse and keys

void TfrmRecList::mousePressEvent(QMouseEvent* event)
{
    // Remembers where in the frame the mouse took hold. With the frame at (450, 280) and a press
    // at (500, 300), the offset is (50, 20).
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void TfrmRecList::mouseMoveEvent(QMouseEvent* event)
{
    // Subtracting the offset keeps the same spot under the mouse: at (510, 300) the frame from the
    // example goes to (460, 280).
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragFrom);
    QWidget::mouseMoveEvent(event);
}

bool TfrmRecList::eventFilter(QObject* watched, QEvent* event)
{
    // Filters are installed on the caption and toolbar before the list is created, so events can
    // arrive while there is no list to compare with.
    if (!m_list) // still being built
        return QWidget::eventFilter(watched, event);
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The key is used up here, so the list does not handle it as well.
        deleteSelected();
        return true;
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && MyComm->iSendType == 0) {
            // Send mode 0: a right click fills the input box and sends.
            QTreeWidgetItem* item = m_list->itemAt(mouse->position().toPoint());
            if (item) {
                // Made current first, so the highlighted row is the one being sent and the menu's
                // actions refer to it too.
                m_list->setCurrentItem(item);
                useRow(item, true);
            }
            // Used up even beside the rows, so in this mode a right click has no other effect on
            // the list.
            return true;
        }
    }
    // Dragging the toolbar, the caption or the notes frame moves the window.
    if (watched != m_list && watched != m_list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is only noted and passed on to the widget, while a move with the button held
        // is used up once it has moved the window.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_dragFrom = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        } else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPosition().toPoint() - m_dragFrom);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
