#pragma once

#include "PagedGridWindow.h"

#include <QDialog>

class QLineEdit;

// "客户信息修改": the fields of one customer record the seller may change.
class TfrmQClsInfoChg : public QDialog
{
public:
    explicit TfrmQClsInfoChg(QWidget* parent);
    // The field after its caption ("旺旺帐号：", "支付宝帐号：", ...).
    QLineEdit* field(const QString& caption) const;

private:
    QList<std::pair<QString, QLineEdit*>> m_fields;
};

// "客户信息查询": searches and pages through the customer records, edits and
// deletes them.
class TfrmQClsInfo : public PagedGridWindow
{
public:
    TfrmQClsInfo(TMyDbCls& store, int pageSize, QWidget* parent = nullptr);

    void query();
    void editRecord();
    void deleteRecords();

    // The good-rating share as the grid shows it: empty, "-" without ratings,
    // else "95.00%".
    static QString creditText(const QVariant& value);

protected:
    QList<QStandardItem*> rowItems(const QSqlRecord& record) const override;
    QStringList recordButtons() const override;
    QString noRowsText() const override;
};
