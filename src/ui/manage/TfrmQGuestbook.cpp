/*
 * Lists the buyers who left messages since the day in m_start and shows one buyer's messages
 * twice, as coloured dialogue text and as grid rows. query() fills the buyer list and hands the
 * first buyer to showAccount(), which reads the messages and sets m_shown and m_messages together.
 * Deleting and marking take their ids from the selected grid rows, change the store, then call
 * showAccount(m_shown) so that the view repeats what the store now holds. Store access runs
 * through storeCall, and a false result ends the method there.
 */
#include "TfrmQGuestbook.h"

#include "ui/common/StoreCall.h"

#include "base/MessageBoxes.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmQGuestbook::TfrmQGuestbook(TMyDbCls& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("frmQGuestbook"));
    setWindowTitle(QStringLiteral("客服留言查询"));
    // Closing destroys the widget, so it has to live on the heap, and pointers got from its
    // accessors end with it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(860, 540);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("开始时间："), this));
    m_start = new QDateEdit(QDate::currentDate(), this);
    m_start->setCalendarPopup(true);
    m_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    top->addWidget(m_start);
    auto* queryButton = new QPushButton(QStringLiteral("查询(&Q)"), this);
    top->addWidget(queryButton);
    m_read = new QPushButton(QStringLiteral("标为已读(&R)"), this);
    top->addWidget(m_read);
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    top->addWidget(m_delete);
    top->addStretch(1);
    auto* quit = new QPushButton(QStringLiteral("退出(&C)"), this);
    top->addWidget(quit);
    layout->addLayout(top);

    auto* split = new QSplitter(this);
    m_accounts = new QListWidget(split);
    m_accounts->setMinimumWidth(160);
    m_pages = new QTabWidget(split);
    m_dialogue = new QTextEdit(m_pages);
    m_dialogue->setReadOnly(true);
    m_pages->addTab(m_dialogue, QStringLiteral("对话格式"));
    auto* gridPage = new QWidget(m_pages);
    auto* gridLayout = new QVBoxLayout(gridPage);
    m_table = new QTableWidget(0, 6, gridPage);
    m_table->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("客户旺旺"),
                                        QStringLiteral("客服旺旺"), QStringLiteral("时间"),
                                        QStringLiteral("内容"), QStringLiteral("已读")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(0, 50);
    m_table->setColumnWidth(3, 140);
    m_table->setColumnWidth(4, 220);
    gridLayout->addWidget(m_table, 1);
    m_message = new QPlainTextEdit(gridPage);
    m_message->setReadOnly(true);
    m_message->setMaximumHeight(90);
    gridLayout->addWidget(m_message);
    m_pages->addTab(gridPage, QStringLiteral("表格格式"));
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    connect(queryButton, &QPushButton::clicked, this, [this] { query(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(m_read, &QPushButton::clicked, this, [this] { markSelected(true); });
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    // Only a click loads a buyer here. setCurrentRow() does not emit itemClicked, which is why
    // query() calls showAccount() itself.
    connect(m_accounts, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showAccount(item->text()); });
    // Connected after both tabs are in place, because adding the first tab already emits
    // currentChanged.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { updateButtons(); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        m_message->setPlainText(rows.isEmpty() ? QString() : m_table->item(rows.first().row(), 4)->text());
        updateButtons();
    });
    updateButtons();
}

void TfrmQGuestbook::updateButtons()
{
    // Tab 1 is the grid, the only page with rows to select, so both buttons are off on the
    // dialogue page. Marking also needs a selected row; deleting needs only loaded messages, and
    // deleteSelected() returns at once when no row is selected.
    const bool grid = m_pages->currentIndex() == 1;
    const bool any = !m_messages.isEmpty();
    m_delete->setEnabled(grid && any);
    m_read->setEnabled(grid && any && !selectedIds().isEmpty());
}

void TfrmQGuestbook::query()
{
    // Everything from the previous query goes before the store is asked, so a failed read leaves
    // empty lists and not messages from another start day.
    m_accounts->clear();
    m_dialogue->clear();
    m_table->setRowCount(0);
    m_messages.clear();
    m_shown.clear();
    QStringList buyers;
    // startOfDay() turns the chosen date into its first moment, so messages from any hour of that
    // day fall after the limit. showAccount() passes the same limit.
    if (!storeCall("reading the guestbook's buyers",
                   [&] { buyers = m_store.GuestbookAccounts(m_start->date().startOfDay()); }))
        return;
    m_accounts->addItems(buyers);
    if (!buyers.isEmpty()) {
        m_accounts->setCurrentRow(0);
        showAccount(buyers.first());
    } else {
        // Nothing to list: say so, and how to look further back.
        m_dialogue->setTextColor(Qt::darkGray);
        m_dialogue->append(QStringLiteral("自%1起没有客户留言。要看更早的留言，把开始时间改早再查询。")
                               .arg(m_start->date().toString(QStringLiteral("yyyy-MM-dd"))));
        m_dialogue->setTextColor(Qt::black);
    }
    updateButtons();
}

void TfrmQGuestbook::showAccount(const QString& buyer)
{
    QList<tGuestbook> messages;
    // The read goes into a local list first. If it fails, m_shown, m_messages and both views keep
    // the buyer shown before and still match each other.
    if (!storeCall("reading a buyer's messages",
                   [&] { messages = m_store.GuestbookMessages(buyer, m_start->date().startOfDay()); }))
        return;
    m_shown = buyer;
    m_messages = messages;
    m_dialogue->clear();
    m_table->setRowCount(int(messages.size()));
    for (int r = 0; r < messages.size(); ++r) {
        const tGuestbook& g = messages[r];
        const QString when = g.dData.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        m_dialogue->setTextColor(Qt::red);
        m_dialogue->append(g.cClassAccName + u'(' + when + QStringLiteral("):"));
        m_dialogue->setTextColor(Qt::black);
        m_dialogue->append(g.cMessage);
        auto* id = new QTableWidgetItem;
        // The id is stored as a number under DisplayRole, which is where selectedIds() reads it
        // back from column 0.
        id->setData(Qt::DisplayRole, g.ID);
        m_table->setItem(r, 0, id);
        m_table->setItem(r, 1, new QTableWidgetItem(g.cClassAccName));
        m_table->setItem(r, 2, new QTableWidgetItem(g.cSeftAccName));
        m_table->setItem(r, 3, new QTableWidgetItem(when));
        m_table->setItem(r, 4, new QTableWidgetItem(g.cMessage));
        m_table->setItem(r, 5, new QTableWidgetItem(g.bCheck ? QStringLiteral("是") : QString()));
        // Unread messages are bold across the row. This must follow the setItem() calls, as
        // item(r, c) is null until a cell is set, and the 6 must equal the table's column count.
        if (!g.bCheck) {
            QFont bold = m_table->font();
            bold.setBold(true);
            for (int c = 0; c < 6; ++c)
                m_table->item(r, c)->setFont(bold);
        }
    }
    updateButtons();
}

QList<int> TfrmQGuestbook::selectedIds() const
{
    QList<int> ids;
    // selectedRows(0) gives one index per selected row, in column 0, so a row's six cells yield a
    // single id.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows(0))
        ids << index.data().toInt();
    return ids;
}

void TfrmQGuestbook::deleteSelected()
{
    const QList<int> ids = selectedIds();
    // The empty check comes first, so the question is not asked when there is nothing to delete.
    if (ids.isEmpty() || AskMeg(QStringLiteral("是否确定删除选定记录？")) != mrYes)
        return;
    if (!storeCall("deleting messages", [&] { m_store.DeleteGuestbook(ids); }))
        return;
    // Only the messages are read again; the buyer list stays as it is until the next query().
    showAccount(m_shown);
}

void TfrmQGuestbook::markSelected(bool read)
{
    const QList<int> ids = selectedIds();
    if (ids.isEmpty() || !storeCall("marking messages read", [&] { m_store.SetGuestbookRead(ids, read); }))
        return;
    // Reading again takes the bold font and the last column from the store's new state, so no cell
    // is changed by hand.
    showAccount(m_shown);
}
