/*
 * Lists missed questions from the store and lets the seller answer or dismiss the selected one.
 * refresh reads the ranking into m_misses and fills the table from it in the same order, so a
 * table row number is also an index into m_misses; the other methods depend on that. Answering and
 * dismissing change the store first and then call refresh, which makes the handled question drop
 * out. The m_changed callback, if set, hears about each completed refresh and, separately, about a
 * stored answer.
 */
#include "TfrmTeachNext.h"

#include "ui/common/StoreCall.h"
#include "ui/manage/KbEntryDialog.h"

#include "base/MessageBoxes.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmTeachNext::TfrmTeachNext(TMyDbCls& store, const TMyDict* dict, QWidget* parent)
    : QWidget(parent), m_store(store), m_dict(dict)
{
    setObjectName(QStringLiteral("frmTeachNext"));
    setWindowTitle(QStringLiteral("待教问题"));
    auto* layout = new QVBoxLayout(this);
    // Sorting is left off: a table sorted by its header would no longer match m_misses row for
    // row.
    m_table = new QTableWidget(0, 5, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("问题"), QStringLiteral("次数"),
                                        QStringLiteral("客服帐号"), QStringLiteral("最近时间"),
                                        QStringLiteral("示例")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 220);
    m_table->setColumnWidth(1, 50);
    m_table->setColumnWidth(2, 120);
    m_table->setColumnWidth(3, 140);
    layout->addWidget(m_table, 1);
    auto* row = new QHBoxLayout;
    m_answer = new QPushButton(QStringLiteral("回答(&A)"), this);
    m_dismiss = new QPushButton(QStringLiteral("忽略(&D)"), this);
    auto* reload = new QPushButton(QStringLiteral("刷新(&R)"), this);
    row->addWidget(m_answer);
    row->addWidget(m_dismiss);
    row->addStretch(1);
    row->addWidget(reload);
    layout->addLayout(row);
    connect(m_answer, &QPushButton::clicked, this, [this] { answerSelected(); });
    connect(m_dismiss, &QPushButton::clicked, this, [this] { dismissSelected(); });
    connect(reload, &QPushButton::clicked, this, [this] { refresh(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { answerSelected(); });
}

void TfrmTeachNext::refresh()
{
    // When storeCall returns false, the table and buttons stay as they are and m_changed is not
    // called.
    if (!storeCall("reading the questions to teach", [&] { m_misses = m_store.MissRanking(kShown); }))
        return;
    // Shrinking the row count deletes the surplus items; setItem below replaces and deletes the
    // earlier item of a cell that remains.
    m_table->setRowCount(int(m_misses.size()));
    for (int r = 0; r < m_misses.size(); ++r) {
        const MissedQuestion& m = m_misses[r];
        auto set = [&](int column, const QString& text) {
            m_table->setItem(r, column, new QTableWidgetItem(text));
        };
        set(0, m.normalised);
        auto* count = new QTableWidgetItem;
        // Stored as a number, not as text, so the cell's data keeps its numeric type.
        count->setData(Qt::DisplayRole, m.count);
        m_table->setItem(r, 1, count);
        set(2, m.accounts.join(QStringLiteral(", ")));
        set(3, m.last.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        set(4, m.example);
    }
    // The top row is selected after every successful refresh, so the seller can go on to the next
    // question without clicking.
    if (!m_misses.isEmpty())
        m_table->selectRow(0);
    m_answer->setEnabled(!m_misses.isEmpty());
    m_dismiss->setEnabled(!m_misses.isEmpty());
    if (m_changed)
        m_changed(false);
}

bool TfrmTeachNext::selectQuestion(const QString& normalised)
{
    // Compares the normalised form exactly; the wording the buyer typed is not looked at.
    for (int r = 0; r < m_misses.size(); ++r) {
        if (m_misses[r].normalised == normalised) {
            m_table->selectRow(r);
            m_table->scrollToItem(m_table->item(r, 0));
            return true;
        }
    }
    return false;
}

int TfrmTeachNext::selectedRow() const
{
    // Gives -1 when nothing is selected, which the callers check together with the upper bound
    // before indexing m_misses.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString TfrmTeachNext::typedQuestion(const MissedQuestion& miss)
{
    // "buyer(yyyy-MM-dd hh:mm:ss): question"
    const qsizetype mark = miss.example.indexOf(QStringLiteral("): "));
    // The marker is three characters long, hence the + 3: in "x(t): big?" it is found at 3 and
    // mid(6) gives "big?". The first marker counts, so a later "): " stays part of the question.
    // Without a marker the normalised form is used.
    return mark >= 0 ? miss.example.mid(mark + 3).trimmed() : miss.normalised;
}

void TfrmTeachNext::answerSelected()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_misses.size())
        return;
    // A copy, because the dialog runs an event loop and a refresh during it would replace
    // m_misses.
    const MissedQuestion miss = m_misses[row];
    KbEntryDialog dialog(QStringLiteral("回答问题"), false, this);
    dialog.questionEdit()->setText(typedQuestion(miss));
    // A runner that was set takes the place of exec and has to return a QDialog result code.
    if ((m_dialogRunner ? m_dialogRunner(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    // Stored as self-learning stores a pair the seller answered.
    tNodeData node = tNodeData::LearnedPair(dialog.question(), dialog.answer(), m_dict,
                                            MyComm ? MyComm->MyCommonWords : nullptr,
                                            MyComm ? MyComm->MySynonyms : nullptr);
    if (!storeCall("saving a taught answer", [&] {
            // Saved before the miss is forgotten: an exception from SaveNodeDb skips ForgetMiss,
            // so the question stays on the list.
            m_store.SaveNodeDb(node, 1);
            m_store.ForgetMiss(miss.normalised);
        }))
        return;
    refresh();
    // Comes after refresh has already reported false, so one stored answer produces two calls:
    // false, then true.
    if (m_changed)
        m_changed(true);
}

void TfrmTeachNext::dismissSelected()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_misses.size())
        return;
    if (!storeCall("dismissing a question", [&] { m_store.ForgetMiss(m_misses[row].normalised); }))
        return;
    refresh();
}
