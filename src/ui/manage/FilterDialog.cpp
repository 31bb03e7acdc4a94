/*
 * Builds a query filter from a column of optional conditions. Derived dialogs add their rows in
 * the constructor and then call finishLayout; addRow creates the widgets for a row and records
 * them in m_rows together with the database column. accept walks m_rows in that order, turns the
 * checked rows into conditions and stores the result in m_filter, which callers read after the
 * dialog was accepted. Captions serve as keys for reaching a row's widgets from outside.
 */
#include "FilterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

FilterDialog::FilterDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("请输入查询条件"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);
}

// Creates the check box and the controls the kind needs; pointers to the others stay null. The
// returned reference points into m_rows and is valid only until the next row is added, since the
// vector may move its elements.
FilterDialog::Row& FilterDialog::addRow(Kind kind, const QString& caption, const QString& column)
{
    Row row{kind, caption, column};
    // Taken before anything is added, so all widgets of this condition share one new grid line.
    const int line = m_grid->rowCount();
    row.check = new QCheckBox(caption, this);
    m_grid->addWidget(row.check, line, 0);
    QList<QWidget*> controls;
    if (kind == Kind::Date || kind == Kind::Number) {
        row.compare = new QComboBox(this);
        row.compare->addItems(BrowseFilter::compareTexts());
        row.compare->setCurrentIndex(0);
        m_grid->addWidget(row.compare, line, 1);
        controls << row.compare;
    }
    if (kind == Kind::Date) {
        row.date = new QDateEdit(QDate::currentDate(), this);
        row.date->setCalendarPopup(true);
        row.date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_grid->addWidget(row.date, line, 2);
        controls << row.date;
    } else if (kind == Kind::Number || kind == Kind::Id) {
        row.number = new QSpinBox(this);
        if (kind == Kind::Id)
            row.number->setRange(0, std::numeric_limits<int>::max());
        // An id has no comparison box, so its spin box starts in column 1 and spans two columns; a
        // number sits in column 2 beside its comparison.
        m_grid->addWidget(row.number, line, kind == Kind::Id ? 1 : 2, 1, kind == Kind::Id ? 2 : 1);
        controls << row.number;
    } else if (kind == Kind::Text) {
        row.text = new QLineEdit(this);
        row.text->setMinimumWidth(240);
        m_grid->addWidget(row.text, line, 1, 1, 2);
        controls << row.text;
    }
    for (QWidget* control : controls) {
        control->setEnabled(false);
        // Follows toggled rather than clicked, so checking the box from code enables the controls
        // too.
        connect(row.check, &QCheckBox::toggled, control, &QWidget::setEnabled);
    }
    m_rows.push_back(row);
    return m_rows.back();
}

void FilterDialog::addDateRow(const QString& caption, const QString& column)
{
    addRow(Kind::Date, caption, column);
}

void FilterDialog::addNumberRow(const QString& caption, const QString& column, int min, int max)
{
    // The range is set here because addRow leaves a number row at the spin box's defaults.
    addRow(Kind::Number, caption, column).number->setRange(min, max);
}

void FilterDialog::addTextRow(const QString& caption, const QString& column)
{
    addRow(Kind::Text, caption, column);
}

void FilterDialog::addIdRow(const QString& caption, const QString& column, bool visible)
{
    // A hidden row still takes part: accept looks at the check box state, not at visibility. Code
    // can reach it through check and number by its caption.
    Row& row = addRow(Kind::Id, caption, column);
    row.check->setVisible(visible);
    row.number->setVisible(visible);
}

void FilterDialog::finishLayout()
{
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("退出(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FilterDialog::reject);
    // The cast relies on the constructor having installed a QVBoxLayout. Buttons go under the
    // grid.
    static_cast<QVBoxLayout*>(layout())->addWidget(buttons);
}

const FilterDialog::Row* FilterDialog::row(const QString& caption) const
{
    // The caption must match exactly, including its full-width colon; if two rows share one, the
    // first wins.
    for (const Row& r : m_rows)
        if (r.caption == caption)
            return &r;
    return nullptr;
}

// This and the four lookups below return null for an unknown caption and also for a control the
// row's kind lacks: compare on a text row gives null, for instance.
QCheckBox* FilterDialog::check(const QString& caption) const
{
    const Row* r = row(caption);
    return r ? r->check : nullptr;
}
QComboBox* FilterDialog::compare(const QString& caption) const
{
    const Row* r = row(caption);
    return r ? r->compare : nullptr;
}
QDateEdit* FilterDialog::date(const QString& caption) const
{
    const Row* r = row(caption);
    return r ? r->date : nullptr;
}
QSpinBox* FilterDialog::number(const QString& caption) const
{
    const Row* r = row(caption);
    return r ? r->number : nullptr;
}
QLineEdit* FilterDialog::text(const QString& caption) const
{
    const Row* r = row(caption);
    return r ? r->text : nullptr;
}

void FilterDialog::accept()
{
    // Conditions are collected in a local filter, so a refused row leaves m_filter as it was, even
    // when earlier rows were already added. With no row checked the dialog is accepted with an
    // empty filter.
    BrowseFilter filter;
    for (const Row& r : m_rows) {
        if (!r.check->isChecked())
            continue;
        switch (r.kind) {
        case Kind::Date:
            // The comparison travels as its display text, which has to be one of
            // BrowseFilter::compareTexts for the conversion back.
            filter.addDate(r.column, BrowseFilter::compareFromText(r.compare->currentText()), r.date->date());
            break;
        case Kind::Number:
            filter.addNumber(r.column, BrowseFilter::compareFromText(r.compare->currentText()),
                             r.number->value());
            break;
        case Kind::Id:
            if (r.number->value() <= 0) {
                r.number->setFocus();
                // Returning without QDialog::accept is what keeps the dialog open. Rows after this
                // one are not looked at until the next try.
                return;
            }
            filter.addEquals(r.column, r.number->value());
            break;
        case Kind::Text:
            if (BrowseFilter::textRefused(r.text->text())) {
                r.text->setFocus();
                return;
            }
            filter.addContains(r.column, r.text->text());
            break;
        }
    }
    m_filter = filter;
    QDialog::accept();
}

TfrmQAutoDbSub::TfrmQAutoDbSub(QWidget* parent) : FilterDialog(parent)
{
    setObjectName(QStringLiteral("frmQAutoDbSub"));
    addDateRow(QStringLiteral("修改时间："), QStringLiteral("dAddTime"));
    addNumberRow(QStringLiteral("使用频度："), QStringLiteral("iFrequency"), 0, 100);
    addTextRow(QStringLiteral("快捷语内容："), QStringLiteral("cAnswersMsg"));
    addTextRow(QStringLiteral("匹配问题："), QStringLiteral("cAdvisoryMsg"));
    addNumberRow(QStringLiteral("关键词数量："), QStringLiteral("iKeyCount"), 0, 100);
    finishLayout();
}

// Ends with an id row that is never shown, so a condition on iUserId can only be switched on from
// code.
TfrmQClsInfoSub::TfrmQClsInfoSub(QWidget* parent) : FilterDialog(parent)
{
    setObjectName(QStringLiteral("frmQClsInfoSub"));
    addDateRow(QStringLiteral("注册时间："), QStringLiteral("dCreated"));
    addTextRow(QStringLiteral("旺旺帐号："), QStringLiteral("cClassAccName"));
    addTextRow(QStringLiteral("支付宝帐号："), QStringLiteral("cAlipay"));
    addTextRow(QStringLiteral("买家姓名："), QStringLiteral("cName"));
    addTextRow(QStringLiteral("所属地区："), QStringLiteral("cCity"));
    addTextRow(QStringLiteral("联系电话："), QStringLiteral("cTel"));
    addTextRow(QStringLiteral("电子邮箱："), QStringLiteral("cMail"));
    addTextRow(QStringLiteral("备注内容："), QStringLiteral("cRemarks"));
    addIdRow(QStringLiteral("淘宝ID："), QStringLiteral("iUserId"), false);
    finishLayout();
}
