#pragma once

#include "store/BrowseFilter.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QSpinBox;

// "请输入查询条件": optional conditions, each switched on by its check box
// (which enables its controls). "确定(&O)" builds the filter from the checked
// ones; a text that is empty or holds a quotation mark keeps the dialog open
// with the focus on it.
class FilterDialog : public QDialog
{
public:
    explicit FilterDialog(QWidget* parent);

    const BrowseFilter& filter() const { return m_filter; }
    // The condition's check box and controls, by the check box's caption.
    QCheckBox* check(const QString& caption) const;
    QComboBox* compare(const QString& caption) const;
    QDateEdit* date(const QString& caption) const;
    QSpinBox* number(const QString& caption) const;
    QLineEdit* text(const QString& caption) const;

    void accept() override;

protected:
    void addDateRow(const QString& caption, const QString& column);
    void addNumberRow(const QString& caption, const QString& column, int min, int max);
    void addTextRow(const QString& caption, const QString& column);
    // An id that must be above 0.
    void addIdRow(const QString& caption, const QString& column, bool visible);
    // Adds the buttons; called once the rows are in.
    void finishLayout();

private:
    enum class Kind { Date, Number, Text, Id };
    struct Row
    {
        Kind kind;
        QString caption;
        QString column;
        QCheckBox* check = nullptr;
        QComboBox* compare = nullptr;
        QDateEdit* date = nullptr;
        QSpinBox* number = nullptr;
        QLineEdit* text = nullptr;
    };
    Row& addRow(Kind kind, const QString& caption, const QString& column);
    const Row* row(const QString& caption) const;

    QGridLayout* m_grid;
    std::vector<Row> m_rows;
    BrowseFilter m_filter;
};

// The knowledge-base manager's filter dialog.
class TfrmQAutoDbSub : public FilterDialog
{
public:
    explicit TfrmQAutoDbSub(QWidget* parent);
};

// The customer browser's filter dialog.
class TfrmQClsInfoSub : public FilterDialog
{
public:
    explicit TfrmQClsInfoSub(QWidget* parent);
};
