/*
 * Runs the knowledge-base window on top of the paging grid, with a second tab for questions still
 * to be taught. The constructor ties each toolbar caption to a method. Most of these methods take
 * a key from the grid, find its row in the model, ask through a modal dialog, and write inside
 * storeCall before the page is read again. Cells are found by fixed column numbers, so the header
 * labels, rowItems and the methods reading the model must agree on the order. Both tabs share the
 * two status panes, and whichever tab is shown fills them. The import reads on a worker thread
 * while a nested event loop keeps the main thread running.
 */
#include "TfrmQAutoDb.h"

#include "FilterDialog.h"
#include "KbEntryDialog.h"
#include "ui/common/StoreCall.h"
#include "ui/common/TfrmPgShow.h"
#include "ui/conversation/TfrmTeachNext.h"

#include "app/ChatLogImport.h"
#include "base/JoiningThread.h"
#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "matching/tNodeData.h"
#include "phrases/PhraseTreeItem.h"
#include "phrases/PhraseTreeModel.h"
#include "phrases/TMyFullTreeDbCls.h"
#include "store/TMyDbCls.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The columns read for each row. rowItems looks them up by name, so this order need not match the
// grid's, but a name missing here would show as 0 or as empty text.
const QStringList kColumns{QStringLiteral("iSmartId"),    QStringLiteral("dAddTime"),
                           QStringLiteral("iFrequency"),  QStringLiteral("cAnswersMsg"),
                           QStringLiteral("iKeyCount"),   QStringLiteral("cShortKey"),
                           QStringLiteral("cAdvisoryMsg")};

// Cells are read-only so that a double click opens the edit dialog instead of Qt's in-place
// editor.
QStandardItem* cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// Holds the value as an int in the display role, not as text. The key column is made this way, and
// the row searches below compare it through toInt().
QStandardItem* numberCell(int value)
{
    auto* item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setEditable(false);
    return item;
}
} // namespace

TfrmQAutoDb::TfrmQAutoDb(TMyDbCls& store, int pageSize, const TMyDict* dict, QWidget* parent)
    : PagedGridWindow(store,
                      PagedTable(store.connection(), QStringLiteral("tSmartDb"), QStringLiteral("iSmartId"),
                                 kColumns, QStringLiteral("iCateType = 0")),
                      pageSize, QStringLiteral("记录数:%1/%2条 [第%3页/共%4页]"), parent),
      m_dict(dict)
{
    setObjectName(QStringLiteral("frmQAutoDb"));
    setWindowTitle(QStringLiteral("智能库管理"));
    resize(900, 560);
    // The labels follow the order of the items in rowItems. Columns 0, 2, 4 and 5 (key, frequency,
    // question, answer) are also read by number in editEntry and addToPhrases, so moving a column
    // means changing those too.
    model()->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("修改时间"),
                                        QStringLiteral("使用频度"), QStringLiteral("关键词数量"),
                                        QStringLiteral("匹配问题"), QStringLiteral("快捷语内容")});
    // Buttons added with true work without any row. The others start disabled; the captions listed
    // in recordButtons() are the ones that need rows.
    addButton(
        QStringLiteral("查询"), [this] { query(); }, true);
    addButton(
        QStringLiteral("新建"), [this] { newEntry(); }, true);
    addButton(
        QStringLiteral("最前页"), [this] { firstPage(); }, false);
    addButton(
        QStringLiteral("上一页"), [this] { priorPage(); }, false);
    addButton(
        QStringLiteral("下一页"), [this] { nextPage(); }, false);
    addButton(
        QStringLiteral("修改"), [this] { editEntry(); }, false);
    addButton(
        QStringLiteral("全选"), [this] { selectAll(); }, false);
    addButton(
        QStringLiteral("加入"), [this] { addToPhrases(); }, false, QStringLiteral("加入到快捷语"));
    addButton(
        QStringLiteral("删除"), [this] { deleteEntries(); }, false);
    addButton(
        QStringLiteral("导入"), [this] { LoadWWDb(); }, true, QStringLiteral("从旺旺聊天记录导入"));
    addButton(
        QStringLiteral("退出"), [this] { close(); }, true);
    grid()->setColumnWidth(0, 60);
    grid()->setColumnWidth(1, 140);
    grid()->setColumnWidth(2, 64);
    grid()->setColumnWidth(3, 76);
    grid()->setColumnWidth(4, 240);
    connect(grid(), &QTableView::doubleClicked, this, [this] { editEntry(); });

    // The grid and the teaching list share the window as two tabs.
    m_tabs = new QTabWidget(this);
    // The cast relies on the base class having installed a vertical box layout. The tabs must take
    // the grid's place before addTab() below, because addTab() gives the grid a new parent, which
    // removes it from this layout and leaves nothing to replace.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->replaceWidget(grid(), m_tabs);
    m_tabs->addTab(grid(), QStringLiteral("智能库"));
    m_teachNext = new TfrmTeachNext(store, dict, m_tabs);
    m_tabs->addTab(m_teachNext, QStringLiteral("待教问题"));
    // Connected only after both tabs are in, since adding the first tab already emits
    // currentChanged and the handler reads m_teachNext.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_teachNext)
            m_teachNext->refresh();
        else
            updatePanes();
    });
    // An answered question is a new entry of the grid; the status bar counts
    // what the tab shown lists.
    m_teachNext->setChanged([this](bool answered) {
        // With no rows counted there is no page to read again, so the view starts over with
        // showAll(). When answered is false the grid is left alone and only the count below may
        // change.
        if (answered) {
            if (cursor().RecCount() == 0)
                showAll();
            else
                reloadPage();
        }
        // Done after the grid is refreshed, so that the teaching count is the last text written to
        // the panes while that tab is shown.
        if (m_tabs->currentWidget() == m_teachNext)
            showTeachCount();
    });
}

// Writes the teaching list's size over the grid's page text and clears the selection pane. Three
// open questions give "待教问题共3条". Going back to the grid tab calls updatePanes(), which restores
// the grid's own figures.
void TfrmQAutoDb::showTeachCount()
{
    const int left = int(m_teachNext->misses().size());
    pagePane()->setText(left > 0 ? QStringLiteral("待教问题共%1条").arg(left)
                                 : QStringLiteral("没有待教问题"));
    selectionPane()->clear();
}

// Quotes the captions of two toolbar buttons, so it has to change along with them.
QString TfrmQAutoDb::noRowsText() const
{
    return QStringLiteral("智能库里还没有问答：用“新建”添加，或用“导入”从旺旺聊天记录导入。");
}

// Builds the cells in the order of the header labels. The answer is taken as stored, without the
// trimming recordText does, because the edit dialog and the phrase copy read it back from this
// cell.
QList<QStandardItem*> TfrmQAutoDb::rowItems(const QSqlRecord& record) const
{
    QList<QStandardItem*> items{numberCell(record.value(QStringLiteral("iSmartId")).toInt()),
                                cell(recordTime(record, QStringLiteral("dAddTime"))),
                                numberCell(record.value(QStringLiteral("iFrequency")).toInt()),
                                numberCell(record.value(QStringLiteral("iKeyCount")).toInt()),
                                cell(recordText(record, QStringLiteral("cAdvisoryMsg"))),
                                cell(record.value(QStringLiteral("cAnswersMsg")).toString())};
    // Entries never used stand out.
    if (record.value(QStringLiteral("iFrequency")).toInt() <= 0)
        items[2]->setForeground(QColor(0xb0, 0x30, 0x30));
    // An entry without keywords gets the same colour. NULL converts to 0, so it is marked as well.
    if (record.value(QStringLiteral("iKeyCount")).toInt() <= 0)
        items[3]->setForeground(QColor(0xb0, 0x30, 0x30));
    return items;
}

// These must equal the addButton() captions exactly, since actions are looked up by caption.
QStringList TfrmQAutoDb::recordButtons() const
{
    return {QStringLiteral("删除"), QStringLiteral("修改"), QStringLiteral("全选"), QStringLiteral("加入")};
}

// Cancelling leaves the current filter and page as they are. The result of applyFilter() can be
// ignored because it shows its own message when nothing is found.
void TfrmQAutoDb::query()
{
    TfrmQAutoDbSub dialog(this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    applyFilter(dialog.filter());
}

void TfrmQAutoDb::newEntry()
{
    KbEntryDialog dialog(QStringLiteral("增加快捷短语"), true, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // Starts at 0 because there is no key yet; editEntry passes the existing key in the same
    // place.
    int id = 0;
    // Two failures are told apart: when storeCall() fails the method ends, but a false
    // keywordsSaved only brings a message and the grid is still refreshed.
    bool keywordsSaved = true;
    if (!storeCall("adding a knowledge-base entry", [&] {
            keywordsSaved = store().SaveKbEntry(id, dialog.question(), dialog.answer(), dialog.keywords());
        }))
        return;
    if (!keywordsSaved)
        ShowMeg(kMegError, QStringLiteral("保存关键词失败！"));
    // The new entry is shown on the first page of an unfiltered view when
    // nothing was shown, else the page is read again.
    if (cursor().RecCount() == 0)
        showAll();
    else
        reloadPage();
}

// Edits exactly one entry. Several selected rows are refused, and with none selected the current
// row is used, which is also how a double click gets here.
void TfrmQAutoDb::editEntry()
{
    const QList<int> keys = selectedKeys();
    if (keys.size() > 1) {
        ShowMeg(kMegError, QStringLiteral("请选择一条需要修改的记录！"));
        return;
    }
    const int id = keys.isEmpty() ? currentKey() : keys.first();
    if (id <= 0)
        return;
    // Turns the key into a row of the loaded page. It stays -1 when the key is not on the page,
    // and then nothing opens.
    int row = -1;
    for (int r = 0; r < model()->rowCount(); ++r)
        if (model()->index(r, 0).data().toInt() == id)
            row = r;
    if (row < 0)
        return;
    KbEntryDialog dialog(QStringLiteral("修改快捷短语"), true, this);
    // Question and answer come from the loaded page, not from a new read of the store.
    dialog.questionEdit()->setText(model()->index(row, 4).data().toString().trimmed());
    dialog.answerEdit()->setPlainText(model()->index(row, 5).data().toString());
    QStringList words;
    // The grid holds only the number of keywords, so the words are read here. If that fails the
    // dialog does not open, as it would show the entry without its keywords.
    if (!storeCall("reading an entry's keywords", [&] { words = store().KbKeywords(id); }))
        return;
    dialog.keywordsEdit()->setPlainText(words.join(u'\n'));
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    int savedId = id;
    bool keywordsSaved = true;
    if (!storeCall("saving a knowledge-base entry", [&] {
            keywordsSaved =
                store().SaveKbEntry(savedId, dialog.question(), dialog.answer(), dialog.keywords());
        }))
        return;
    if (!keywordsSaved)
        ShowMeg(kMegError, QStringLiteral("保存关键词失败！"));
    reloadPage();
}

// Deletes the selected rows or, with none selected, the current one. The question comes first,
// before it is known whether there is anything to delete.
void TfrmQAutoDb::deleteEntries()
{
    if (AskMeg(QStringLiteral("是否确定删除选定记录？")) != mrYes)
        return;
    QList<int> keys = selectedKeys();
    if (keys.isEmpty() && currentKey() > 0)
        keys << currentKey();
    if (keys.isEmpty())
        return;
    // The callback below runs the event loop in the middle of the deletion, so the window is
    // disabled to keep its buttons from starting another action.
    setEnabled(false);
    TfrmPgShow progress(QStringLiteral("正在删除，请稍候..."), int(keys.size()), this);
    // The deletion callback returns nothing and so has no way to stop the work; a cancel button
    // would have no effect.
    progress.setCancelVisible(false);
    progress.show();
    // The result is not checked: success or failure, the window must be enabled again and the page
    // reloaded to show which entries remain.
    storeCall("deleting knowledge-base entries", [&] {
        store().DeleteKbEntries(keys, [&](int done) {
            progress.SetPartsComplete(done);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    progress.finish();
    setEnabled(true);
    reloadPage();
}

// Reaches only the rows loaded in the grid, which is one page, not everything the filter found.
void TfrmQAutoDb::selectAll()
{
    grid()->selectAll();
}

void TfrmQAutoDb::addToPhrases()
{
    // The current row comes before the selection here, the reverse of editEntry. With neither, the
    // id is 0 and the search below decides.
    const int id = currentKey() > 0 ? currentKey() : (selectedKeys().isEmpty() ? 0 : selectedKeys().first());
    int row = -1;
    for (int r = 0; r < model()->rowCount(); ++r)
        if (model()->index(r, 0).data().toInt() == id)
            row = r;
    if (row < 0)
        return;
    const QString answer = model()->index(row, 5).data().toString();
    // The phrase tree is loaded into a model that lives only for this call. An open phrase window
    // learns of the addition through m_phraseAdded.
    PhraseTreeModel phrases;
    TMyFullTreeDbCls tree(store(), phrases);
    int phraseId = 0;
    const bool ok = storeCall("copying an entry into the quick phrases", [&] {
        // Has to run before pageCount() is asked, since the local model starts out empty.
        tree.FillTabSheet();
        PhraseTreeItem* page = phrases.pageCount() > 0 ? phrases.page(0) : nullptr;
        if (!page) {
            // With no phrase page at all, a top-level category is made first to hold the phrase.
            auto category = std::make_shared<tNodeData>();
            category->_Type = 1;
            category->PID = 0;
            category->SetNameText(QStringLiteral("常用语"));
            page = tree.AddTab(category);
        }
        // The full answer becomes the phrase's text and the frequency is carried over; the
        // question and keywords are not copied.
        auto phrase = std::make_shared<tNodeData>();
        phrase->_Type = 0;
        phrase->iCateType = 1;
        phrase->SetNameText(answer);
        phrase->iFrequency = model()->index(row, 2).data().toInt();
        if (page && tree.AddType(page, phrase, TMyFullTreeDbCls::AddMethod::AddChild))
            phraseId = phrase->ID;
    });
    if (!ok)
        return;
    // Reached when the store call itself went through but there was no page or AddType() refused
    // the phrase, which leaves phraseId at 0.
    if (phraseId <= 0) {
        ShowMeg(kMegError, QStringLiteral("加入快捷语失败！"));
        return;
    }
    if (m_phraseAdded)
        m_phraseAdded(phraseId);
    else
        ShowMeg(kMegInfo, QStringLiteral("已加入到快捷语。"));
    reloadPage();
}

void TfrmQAutoDb::LoadWWDb()
{
    const QString path = m_chooseFile ? m_chooseFile()
                                      : QFileDialog::getOpenFileName(this, QStringLiteral("导入"), QString(),
                                                                     QStringLiteral("*.txt (*.txt)"));
    if (path.isEmpty())
        return;
    if (!QFile::exists(path)) {
        ShowMeg(kMegError, QStringLiteral("文件不存在！"));
        return;
    }
    // Stays disabled until the nested event loop below ends, so no other action of this window can
    // start during the import.
    setEnabled(false);
    TfrmPgShow progress(QStringLiteral("正在导入中，请稍候..."), 1000, this);
    progress.show();
    // Written by the worker and read by the timer on this thread, hence atomic. The total starts
    // at 1 so that a tick before the first report does not divide by zero.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{1};
    // Not atomic: the worker fills it, and it is read only after the block below has ended and the
    // worker object is gone. It is declared outside the block because the worker holds a reference
    // to it.
    ChatLogImport::Result result;
    ChatLogImport import(store(), m_dict, [](const std::function<void()>& step) { runOnMainThread(step); });
    {
        JoiningThread::UniquePtr worker = JoiningThread::start("chat-log import", [&] {
            result = import.run(path, [&](qint64 d, qint64 t) {
                // The total is kept at 1 or more for the division in the timer. Returning false
                // once bStop is set tells the import to stop.
                done = d;
                total = std::max<qint64>(t, 1);
                return !progress.bStop.load();
            });
        });
        if (m_importWatcher)
            m_importWatcher(progress);
        // The window stays responsive while the lines are read: the worker
        // hands each batch over to be written here.
        QEventLoop wait;
        QTimer tick;
        // Progress is scaled to the dialog's 1000 parts: 300 of 1200 gives 250. Polling finished()
        // also covers a worker that ends before exec() starts, as the next tick still sees it.
        connect(&tick, &QTimer::timeout, &wait, [&] {
            progress.SetPartsComplete(int(done * 1000 / total));
            if (worker->finished())
                wait.quit();
        });
        tick.start(30);
        wait.exec();
    }
    progress.finish();
    setEnabled(true);
    if (!result.opened) {
        m_lastImportMessage = result.error;
        ShowMeg(kMegError, result.error);
        return;
    }
    m_lastImportMessage = ChatLogImport::summary(result);
    // The error icon is used if anything failed, even when other pairs were imported; the summary
    // text is the same either way.
    ShowMeg(result.failed() || !result.error.isEmpty() ? kMegError : kMegInfo, m_lastImportMessage);
    if (cursor().PageNo() > 0)
        reloadPage();
}
