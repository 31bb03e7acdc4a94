#pragma once

#include "store/TallyReport.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TMyDbCls;

// "运营统计": what the robot did for the shop, from the daily tally. A date
// range and an account; how the questions were handled day by day (stacked),
// the auto-answer and fallback rates, how long buyers waited (median and
// 90th percentile), how often the seller took a suggested answer, and the
// questions of the range the robot could not answer, each a click away from
// being taught. The table behind the charts exports as CSV.
class TfrmStats : public QWidget
{
public:
    // `servedAccounts`: the accounts the program serves now; accounts of the
    // tally that are not among them are marked deleted.
    TfrmStats(TMyDbCls& store, QStringList servedAccounts, QWidget* parent = nullptr);

    // Reads the tally of the range and account chosen and shows it.
    void reload();
    // Chooses a range (and reloads).
    void setRange(const QDate& from, const QDate& to);
    // Chooses an account ("" for all) and reloads; false when the list has none such.
    bool setAccount(const QString& account);
    // Writes the table behind the charts; false (the seller is told) when the file cannot be written.
    bool exportCsv(const QString& fileName);
    // "导出CSV...": asks where, then exportCsv.
    void askExportCsv();
    // What a click on an unanswered question does: the teaching dialog on it
    // (the program's wiring); gets the question's normalised text.
    void setTeach(std::function<void(const QString&)> teach) { m_teach = std::move(teach); }
    // The unanswered question of `row` to the teaching dialog.
    void teachRow(int row);

    const TallyReport& report() const { return m_report; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QComboBox* accountBox() const { return m_account; }
    QLabel* summary() const { return m_summary; }
    QLabel* notes() const { return m_notes; }
    QTableWidget* table() const { return m_table; }
    QTableWidget* unanswered() const { return m_unanswered; }
    QTabWidget* pages() const { return m_pages; }
    QChart* handledChart() const { return m_handled; }
    QChart* replyChart() const { return m_reply; }
    QChart* assistChart() const { return m_assist; }
    // The periods the charts show: days for a short range, weeks or months for a long one.
    QStringList chartCategories() const { return m_categories; }

    // The summary line of a report's totals.
    static QString summaryText(const DailyTallyRow& total);

private:
    void fillAccounts();
    void showReport();
    void showCharts();
    void showTable();
    void showUnanswered();

    TMyDbCls& m_store;
    QStringList m_served;
    TallyReport m_report;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_account;
    QPushButton* m_export;
    QLabel* m_summary;
    QLabel* m_notes;
    QTabWidget* m_pages;
    QChart* m_handled;
    QChart* m_reply;
    QChart* m_assist;
    QChartView* m_handledView;
    QChartView* m_replyView;
    QChartView* m_assistView;
    QTableWidget* m_table;
    QTableWidget* m_unanswered;
    QStringList m_categories;
    std::function<void(const QString&)> m_teach;
    bool m_loading = false;
};
