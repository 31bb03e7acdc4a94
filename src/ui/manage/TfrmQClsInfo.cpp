/*
 * Shows customer records in the paging grid and lets the user search, edit and delete them. One
 * column table drives the SQL column list, the headers and the way each cell is rendered, so its
 * order is the grid's order. Editing copies cells of the loaded page into a dialog whose fields
 * are found by caption, then saves the trimmed texts under the record's key. The page is read
 * again only after a successful write.
 */
#include "TfrmQClsInfo.h"

#include "FilterDialog.h"
#include "ui/common/StoreCall.h"

#include "base/MessageBoxes.h"
#include "store/DbDialect.h"
#include "store/TMyDbCls.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Titles are UTF-8 literals and are decoded with fromUtf8() when the headers are built; column
// names are plain Latin-1.
struct Column
{
    const char* title;
    const char* column;
    const char* group; // the title above, or nullptr
};

// Positions matter: column 0 must stay the key, column 1 is hidden by number, and kEditColumns
// points into this list. The first letter of a column name also decides how rowItems shows it.
// Titles such as "信用等级" occur twice and differ only by their group.
const std::vector<Column>& columns()
{
    static const std::vector<Column> all = {
        {"编号", "iBuyerid", nullptr},
        {"淘宝ID", "iUserId", nullptr},
        {"旺旺帐号", "cClassAccName", nullptr},
        {"信用等级", "iLevel", "买家信用"},
        {"信用总分", "iScore", "买家信用"},
        {"评价总数", "iTotal_num", "买家信用"},
        {"好评总数", "iGood_num", "买家信用"},
        {"好评率", "fCredit", "买家信用"},
        {"信用等级", "iSeller_Level", "卖家信用"},
        {"信用总分", "iSeller_Score", "卖家信用"},
        {"评价总数", "iSeller_Total_num", "卖家信用"},
        {"好评总数", "iSeller_Good_num", "卖家信用"},
        {"好评率", "fSeller_Credit", "卖家信用"},
        {"注册时间", "dCreated", nullptr},
        {"上次登录时间", "dLast_visit", nullptr},
        {"修改时间", "dAddTime", nullptr},
        {"买家姓名", "cName", nullptr},
        {"支付宝帐号", "cAlipay", nullptr},
        {"省份", "cState", nullptr},
        {"城市", "cCity", nullptr},
        {"联系电话", "cTel", nullptr},
        {"电子邮箱", "cMail", nullptr},
        {"客户备注", "cRemarks", nullptr},
    };
    return all;
}

// Gives the paged table the same columns in the same order as the grid, so a new entry in
// columns() is both read and shown.
QStringList columnNames()
{
    QStringList names;
    for (const Column& c : columns())
        names << QLatin1String(c.column);
    return names;
}

// Runs parallel to kEditColumns, index by index: caption 1, "支付宝帐号：", belongs to grid column 17,
// cAlipay. A column inserted earlier in columns() shifts those numbers.
const QStringList kEditCaptions{QStringLiteral("旺旺帐号："), QStringLiteral("支付宝帐号："),
                                QStringLiteral("客户姓名："), QStringLiteral("所属省份："),
                                QStringLiteral("所属城市："), QStringLiteral("联系电话："),
                                QStringLiteral("电子邮箱："), QStringLiteral("客户备注：")};
// The grid column each edit field shows.
const QList<int> kEditColumns{2, 17, 16, 18, 19, 20, 21, 22};
} // namespace

// Builds one line edit per caption. The edits are children of the dialog, which deletes them;
// m_fields only points to them.
TfrmQClsInfoChg::TfrmQClsInfoChg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQClsInfoChg"));
    setWindowTitle(QStringLiteral("客户信息修改"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const QString& caption : kEditCaptions) {
        auto* edit = new QLineEdit(this);
        edit->setMinimumWidth(260);
        form->addRow(caption, edit);
        m_fields.append({caption, edit});
    }
    // The account name is shown to tell whose record this is. It cannot be changed here, and
    // editRecord does not save it.
    field(QStringLiteral("旺旺帐号："))->setReadOnly(true);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("退出(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Compares the whole caption, including the full-width colon, and gives nullptr when none matches.
// The callers here use the result unchecked, so their captions must be spelled exactly as in
// kEditCaptions.
QLineEdit* TfrmQClsInfoChg::field(const QString& caption) const
{
    for (const auto& [name, edit] : m_fields)
        if (name == caption)
            return edit;
    return nullptr;
}

TfrmQClsInfo::TfrmQClsInfo(TMyDbCls& store, int pageSize, QWidget* parent)
    : PagedGridWindow(store,
                      PagedTable(store.connection(), QStringLiteral("tBuyerInfo"), QStringLiteral("iBuyerid"),
                                 columnNames()),
                      pageSize, QStringLiteral("记录总数:%1/%2条 [第%3页/共%4页]"), parent)
{
    setObjectName(QStringLiteral("frmQClsInfo"));
    setWindowTitle(QStringLiteral("客户信息查询"));
    resize(980, 560);
    QStringList titles;
    // A grouped column becomes two lines, such as "买家信用" above "信用等级"; one without a group keeps
    // its title alone.
    for (const Column& c : columns()) {
        // Two-level titles: the group above the column's own title.
        titles << (c.group
                       ? QStringLiteral("%1\n%2").arg(QString::fromUtf8(c.group), QString::fromUtf8(c.title))
                       : QString::fromUtf8(c.title));
    }
    model()->setHorizontalHeaderLabels(titles);
    // Hidden, not removed, so the numbers of the columns after it still match columns().
    grid()->setColumnHidden(1, true);
    // As in the list of recordButtons(), the captions are the keys by which the buttons are
    // enabled later. Those passed false wait until there are rows or pages to act on.
    addButton(
        QStringLiteral("查询"), [this] { query(); }, true);
    addButton(
        QStringLiteral("最前页"), [this] { firstPage(); }, false);
    addButton(
        QStringLiteral("上一页"), [this] { priorPage(); }, false);
    addButton(
        QStringLiteral("下一页"), [this] { nextPage(); }, false);
    addButton(
        QStringLiteral("修改"), [this] { editRecord(); }, false);
    addButton(
        QStringLiteral("全选"), [this] { grid()->selectAll(); }, false);
    addButton(
        QStringLiteral("删除"), [this] { deleteRecords(); }, false);
    addButton(
        QStringLiteral("退出"), [this] { close(); }, true);
    connect(grid(), &QTableView::doubleClicked, this, [this] { editRecord(); });
}

// The value is already a percentage and is not multiplied: 98.5 becomes "98.50%". NULL and empty
// text are sorted out before the conversion so that an unknown share does not appear as a number,
// and a negative value becomes "-".
QString TfrmQClsInfo::creditText(const QVariant& value)
{
    if (value.isNull() || value.toString().isEmpty())
        return QString();
    const double percent = DbDialect::moneyFromDb(value).toDouble();
    if (percent < 0)
        return QStringLiteral("-");
    return QString::asprintf("%.02f%%", percent);
}

// Chooses the form of each cell from its column name. The two credit columns are tested first,
// then names starting with "d" are shown as times, those starting with "i" as integers, and the
// rest as trimmed text. A NULL integer falls through to the text branch, so a missing iScore is
// blank and not 0.
QList<QStandardItem*> TfrmQClsInfo::rowItems(const QSqlRecord& record) const
{
    QList<QStandardItem*> items;
    for (const Column& c : columns()) {
        const QString name = QLatin1String(c.column);
        auto* item = new QStandardItem;
        if (name == QLatin1String("fCredit") || name == QLatin1String("fSeller_Credit"))
            item->setText(creditText(record.value(name)));
        else if (name.startsWith(u'd'))
            item->setText(recordTime(record, name));
        else if (name.startsWith(u'i') && !record.value(name).isNull())
            item->setData(record.value(name).toInt(), Qt::DisplayRole);
        else
            item->setText(recordText(record, name));
        items << item;
    }
    return items;
}

// Must match the addButton() captions, which are the keys for finding the actions.
QStringList TfrmQClsInfo::recordButtons() const
{
    return {QStringLiteral("修改"), QStringLiteral("全选"), QStringLiteral("删除")};
}

QString TfrmQClsInfo::noRowsText() const
{
    return QStringLiteral("还没有客户信息：买家的资料在提示窗口查到或保存备注时记下。");
}

// Cancelling the dialog keeps the present filter and page.
void TfrmQClsInfo::query()
{
    TfrmQClsInfoSub dialog(this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    applyFilter(dialog.filter());
}

// Works on a single record: more than one selected row is refused, and without a selection the
// current row is taken.
void TfrmQClsInfo::editRecord()
{
    const QList<int> keys = selectedKeys();
    if (keys.size() > 1) {
        ShowMeg(kMegError, QStringLiteral("请选择一条需要修改的记录！"));
        return;
    }
    const int id = keys.isEmpty() ? currentKey() : keys.first();
    // Finds the row that holds the key in column 0. With no match or no valid key the method ends
    // without opening the dialog.
    int row = -1;
    for (int r = 0; r < model()->rowCount(); ++r)
        if (model()->index(r, 0).data().toInt() == id)
            row = r;
    if (row < 0 || id <= 0)
        return;
    TfrmQClsInfoChg dialog(this);
    // Fills each field from the grid cell paired with it, so the dialog shows the values as of the
    // last page load.
    for (int i = 0; i < kEditCaptions.size(); ++i)
        dialog.field(kEditCaptions[i])->setText(model()->index(row, kEditColumns[i]).data().toString());
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // All seven editable fields are sent, changed or not, so a field the user clears is passed on
    // as empty text.
    TMyDbCls::BuyerEdit edit;
    edit.cAlipay = dialog.field(QStringLiteral("支付宝帐号："))->text().trimmed();
    edit.cName = dialog.field(QStringLiteral("客户姓名："))->text().trimmed();
    edit.cState = dialog.field(QStringLiteral("所属省份："))->text().trimmed();
    edit.cCity = dialog.field(QStringLiteral("所属城市："))->text().trimmed();
    edit.cTel = dialog.field(QStringLiteral("联系电话："))->text().trimmed();
    edit.cMail = dialog.field(QStringLiteral("电子邮箱："))->text().trimmed();
    edit.cRemarks = dialog.field(QStringLiteral("客户备注："))->text().trimmed();
    // After a failed save the page is not reloaded and keeps showing the old values.
    if (storeCall("saving a customer record", [&] { store().SaveBuyerEdit(id, edit); }))
        reloadPage();
}

// Deletes selected rows only. There is no fallback to the current row, so an empty selection ends
// the method even after the user has confirmed.
void TfrmQClsInfo::deleteRecords()
{
    if (AskMeg(QStringLiteral("是否确定删除选定记录？")) != mrYes)
        return;
    QList<int> keys = selectedKeys();
    if (keys.isEmpty())
        return;
    if (storeCall("deleting customer records", [&] { store().DeleteBuyers(keys); }))
        reloadPage();
}
