/*
 * Shows the daily counts of a date range and an account as a summary, three charts, a table by day
 * and a list of unanswered questions, and exports them as CSV. reload() is the centre: it reads a
 * TallyReport into m_report, refills the account list and redraws the window. What is drawn,
 * taught or exported comes from m_report, so it fits the last successful reading even if a later
 * one fails. m_loading is set while the code itself changes the date or account fields, so that
 * their signals do not start another reload. The constructor reads nothing.
 */
#include "TfrmStats.h"

#include "ui/common/StoreCall.h"

#include "base/Clock.h"
#include "base/MessageBoxes.h"
#include "engine/DailyTally.h"
#include "engine/EngineGlobals.h"
#include "store/TMyDbCls.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
// Longer ranges are drawn by week, then by month: a bar a day of a year
// would be too thin to see and too many to draw quickly.
constexpr int kDailyDays = 62;
// A range of 62 days is drawn by day, 63 to 400 days by week, which is at most 58 bars, and
// anything longer by month.
constexpr int kWeeklyDays = 400;

// One position on the horizontal axes: a day, week or month. The label is also the key by which
// periods() groups days.
struct Period
{
    QString label;
    DailyTallyRow counts;
};

// Adds up neighbouring days that share a label. Only the last period is compared, so the days must
// come in date order, and a week with the same "MM-dd" a year later still gets a period of its
// own.
std::vector<Period> periods(const TallyReport& report)
{
    std::vector<Period> out;
    // Both ends count: from the 1st to the 7th is 6 days apart but a span of 7.
    const qint64 span = report.from().daysTo(report.to()) + 1;
    for (const TallyReport::Day& d : report.days()) {
        QString label;
        // By week the label is the Monday: a Thursday the 16th has dayOfWeek 4 and moves 1 - 4 =
        // -3 days to the 13th. The first label can therefore lie before the start of the range.
        if (span <= kDailyDays)
            label = d.day.toString(QStringLiteral("MM-dd"));
        else if (span <= kWeeklyDays)
            label = d.day.addDays(1 - d.day.dayOfWeek()).toString(QStringLiteral("MM-dd"));
        else
            label = d.day.toString(QStringLiteral("yyyy-MM"));
        if (out.empty() || out.back().label != label)
            out.push_back(Period{label, {}});
        out.back().counts.add(d.counts);
    }
    return out;
}

// Has to use the same limits as periods(), or the titles would name a different grouping from the
// one drawn.
QString periodName(const TallyReport& report)
{
    const qint64 span = report.from().daysTo(report.to()) + 1;
    return span <= kDailyDays    ? QStringLiteral("按日")
           : span <= kWeeklyDays ? QStringLiteral("按周")
                                 : QStringLiteral("按月");
}

QChart* newChart(const QString& title)
{
    // Made without a parent; the chart view it is given to takes ownership.
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// The periods along the bottom. A few: a label under each. Many: a label
// under every few, on a value axis whose unit is one period (bars and points
// stand at 0, 1, 2, ...), since labels as wide as one bar of a year would be
// cut to nothing.
constexpr int kLabelledPeriods = 8;
constexpr int kMostLabels = 6;

QAbstractAxis* periodAxis(QChart* chart, const QStringList& categories)
{
    if (categories.size() <= kLabelledPeriods) {
        auto* axis = new QBarCategoryAxis;
        axis->append(categories);
        chart->addAxis(axis, Qt::AlignBottom);
        return axis;
    }
    const int n = int(categories.size());
    // Rounded up so that no more than kMostLabels labels result: 30 periods give (30 + 5) / 6 = 5
    // and labels at 0, 5, ... 25; 9 periods give a step of 2 and five labels.
    const int step = (n + kMostLabels - 1) / kMostLabels;
    auto* axis = new QCategoryAxis;
    // Half a unit of room on either side keeps the first and last bars whole, since bar i is
    // centred on i.
    axis->setRange(-0.5, n - 0.5);
    axis->setStartValue(-0.5);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    for (int i = 0; i < n; i += step) {
        // A repeated label gets zero-width spaces added until it is unique; they do not show on
        // the axis.
        QString label = categories[i];
        // Labels must differ (a long range meets a week of the same date twice).
        while (axis->categoriesLabels().contains(label))
            label += QChar(0x200B);
        // Each category ends half a unit after its last period, and its label is centred over the
        // group. With 9 periods and a step of 2 the ends are 1.5, 3.5, 5.5, 7.5 and, cut by the
        // minimum, 8.5, which is the end of the axis.
        axis->append(label, std::min(n, i + step) - 0.5);
    }
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
}

QValueAxis* valueAxis(QChart* chart, const QString& title, double max, Qt::Alignment side)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(0, max);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    // Rounds the range just set to even steps, so the top may end up above max. It has to follow
    // setRange(), and max must be above 0 to give the axis a height.
    axis->applyNiceNumbers();
    chart->addAxis(axis, side);
    return axis;
}

// A line over the periods; periods without a value leave a gap.
QLineSeries* rateLine(const QString& name, const std::vector<Period>& ps,
                      const std::function<std::optional<double>(const DailyTallyRow&)>& value, double scale)
{
    auto* line = new QLineSeries;
    line->setName(name);
    line->setPointsVisible(true);
    // The index is the horizontal position, so a period without a value shifts nothing: values in
    // periods 0 and 2 stay at 0 and 2. The scale turns a rate of 0.85 into 85 on a percent axis.
    for (size_t i = 0; i < ps.size(); ++i) {
        if (const std::optional<double> v = value(ps[i].counts))
            line->append(static_cast<double>(i), *v * scale);
    }
    return line;
}

QTableWidgetItem* cell(const QString& text, bool number)
{
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}
} // namespace

// Keeps only a reference to the store, which must outlive the window. Signals are connected last,
// so that setting up the fields triggers no reload.
TfrmStats::TfrmStats(TMyDbCls& store, QStringList servedAccounts, QWidget* parent)
    : QWidget(parent), m_store(store), m_served(std::move(servedAccounts))
{
    setObjectName(QStringLiteral("frmStats"));
    setWindowTitle(QStringLiteral("运营统计"));
    resize(1180, 780);

    const QDate today = clockNow().date();
    // 29 days back plus today makes 30 days, the same range the 30-day button sets.
    m_from = new QDateEdit(today.addDays(-29), this);
    m_to = new QDateEdit(today, this);
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_account = new QComboBox(this);
    m_account->setMinimumContentsLength(16);
    // The width follows the 16 characters set above and not the longest account name, so a long
    // name cannot stretch the filter row.
    m_account->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* week = new QPushButton(QStringLiteral("最近7天"), this);
    auto* month = new QPushButton(QStringLiteral("最近30天"), this);
    auto* year = new QPushButton(QStringLiteral("最近一年"), this);
    auto* refresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
    m_export = new QPushButton(QStringLiteral("导出CSV(&E)..."), this);

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("日期"), this));
    filter->addWidget(m_from);
    filter->addWidget(new QLabel(QStringLiteral("至"), this));
    filter->addWidget(m_to);
    filter->addSpacing(12);
    filter->addWidget(new QLabel(QStringLiteral("帐号"), this));
    filter->addWidget(m_account, 1);
    filter->addWidget(week);
    filter->addWidget(month);
    filter->addWidget(year);
    filter->addStretch();
    filter->addWidget(refresh);
    filter->addWidget(m_export);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setWordWrap(true);
    m_notes->setStyleSheet(QStringLiteral("color: #a33;"));
    m_notes->hide();

    // These charts only fill the window until the first report; showCharts() replaces them with
    // new ones.
    m_handled = newChart(QStringLiteral("买家提问的处理"));
    m_reply = newChart(QStringLiteral("回复时间（秒）"));
    m_assist = newChart(QStringLiteral("辅助模式的建议采纳"));
    // The view owns the chart it is given, so the chart members are plain pointers that must
    // follow each exchange.
    auto view = [this](QChart* chart) {
        auto* v = new QChartView(chart, this);
        v->setRenderHint(QPainter::Antialiasing);
        v->setMinimumSize(320, 240);
        return v;
    };
    m_handledView = view(m_handled);
    m_replyView = view(m_reply);
    m_assistView = view(m_assist);

    m_unanswered = new QTableWidget(0, 3, this);
    m_unanswered->setObjectName(QStringLiteral("unanswered"));
    m_unanswered->setHorizontalHeaderLabels(
        {QStringLiteral("答不上的问题"), QStringLiteral("次数"), QStringLiteral("最后一次")});
    m_unanswered->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_unanswered->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_unanswered->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_unanswered->verticalHeader()->hide();
    m_unanswered->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_unanswered->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_unanswered->setSelectionMode(QAbstractItemView::SingleSelection);
    m_unanswered->setToolTip(QStringLiteral("点击问题，教机器人怎么回答"));
    m_unanswered->setMinimumWidth(300);
    auto* unansweredBox = new QWidget(this);
    auto* unansweredLayout = new QVBoxLayout(unansweredBox);
    unansweredLayout->setContentsMargins(0, 0, 0, 0);
    auto* unansweredTitle = new QLabel(QStringLiteral("本期答不上的问题（点击去教）"), unansweredBox);
    unansweredLayout->addWidget(unansweredTitle);
    unansweredLayout->addWidget(m_unanswered);

    auto* charts = new QWidget(this);
    auto* grid = new QGridLayout(charts);
    grid->setContentsMargins(0, 0, 0, 0);
    // The handling chart takes two of three columns beside the question list, and below it the
    // reply chart takes one and the suggestion chart two. With stretches of 3, 2 and 2 the upper
    // chart gets about 5/7 of the width.
    grid->addWidget(m_handledView, 0, 0, 1, 2);
    grid->addWidget(unansweredBox, 0, 2);
    grid->addWidget(m_replyView, 1, 0);
    grid->addWidget(m_assistView, 1, 1, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);

    // The column count and captions come from csvHeader(), so the texts from rowTexts() must
    // follow the same order.
    m_table = new QTableWidget(0, int(TallyReport::csvHeader().size()), this);
    m_table->setObjectName(QStringLiteral("dailyTable"));
    m_table->setHorizontalHeaderLabels(TallyReport::csvHeader());
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_pages = new QTabWidget(this);
    m_pages->addTab(charts, QStringLiteral("图表"));
    m_pages->addTab(m_table, QStringLiteral("明细"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_summary);
    layout->addWidget(m_notes);
    layout->addWidget(m_pages, 1);

    // Reacts to the user's changes only. Without the test, refilling the account list inside
    // reload() would start reload() again.
    auto reloadOnChange = [this] {
        if (!m_loading)
            reload();
    };
    connect(m_from, &QDateEdit::dateChanged, this, reloadOnChange);
    connect(m_to, &QDateEdit::dateChanged, this, reloadOnChange);
    connect(m_account, &QComboBox::currentIndexChanged, this, reloadOnChange);
    connect(refresh, &QPushButton::clicked, this, [this] { reload(); });
    connect(m_export, &QPushButton::clicked, this, [this] { askExportCsv(); });
    // Today counts as one of the days: 7 gives today - 6 to today. The date is taken at the click,
    // so a window left open past midnight uses the new day.
    auto lastDays = [this](int days) {
        const QDate end = clockNow().date();
        setRange(end.addDays(1 - days), end);
    };
    connect(week, &QPushButton::clicked, this, [lastDays] { lastDays(7); });
    connect(month, &QPushButton::clicked, this, [lastDays] { lastDays(30); });
    connect(year, &QPushButton::clicked, this, [lastDays] { lastDays(365); });
    connect(m_unanswered, &QTableWidget::cellClicked, this, [this](int row, int) { teachRow(row); });
}

void TfrmStats::setRange(const QDate& from, const QDate& to)
{
    // Two date changes would otherwise cause two readings, the first with the new start and the
    // old end. The one reload afterwards runs even if the dates stay the same.
    m_loading = true;
    m_from->setDate(from);
    m_to->setDate(to);
    m_loading = false;
    reload();
}

bool TfrmStats::setAccount(const QString& account)
{
    // Searches the item data, which is the bare account, so notes such as "（已删除）" in the shown
    // text do not matter. The list is filled by reload(), so before the first one no account is
    // found and the result is false.
    const int index = m_account->findData(account.trimmed());
    if (index < 0)
        return false;
    m_loading = true;
    m_account->setCurrentIndex(index);
    m_loading = false;
    reload();
    return true;
}

void TfrmStats::reload()
{
    // What the workers counted since the last write counts too.
    if (dailyTally)
        dailyTally->flush();
    // Item 0 stands for all accounts and -1 for a list not yet filled; both ask for the report
    // with an empty account.
    const QString account = m_account->currentIndex() > 0 ? m_account->currentData().toString() : QString();
    // Read into a local first, so that a failed reading leaves m_report and the window as they
    // were.
    TallyReport report;
    if (!storeCall("reading the daily tally",
                   [&] { report = TallyReport::read(m_store, m_from->date(), m_to->date(), account); }))
        return;
    m_report = report;
    // A range given the wrong way round is shown as it was read.
    if (m_from->date() != m_report.from() || m_to->date() != m_report.to()) {
        m_loading = true;
        m_from->setDate(m_report.from());
        m_to->setDate(m_report.to());
        m_loading = false;
    }
    // Both calls work from m_report and therefore come after it has been replaced.
    fillAccounts();
    showReport();
}

// Offers the accounts of the report together with those served now, so a served account without
// counts can be chosen too. Names are compared without regard to case, which keeps "Shop" and
// "shop" from appearing twice when one comes from each side.
void TfrmStats::fillAccounts()
{
    QStringList all = m_report.accounts();
    for (const QString& served : m_served) {
        if (!served.trimmed().isEmpty() && !all.contains(served.trimmed(), Qt::CaseInsensitive))
            all << served.trimmed();
    }
    all.sort(Qt::CaseInsensitive);
    // Has to be taken before clear(), which drops the selection.
    const QString chosen = m_account->currentIndex() > 0 ? m_account->currentData().toString() : QString();
    m_loading = true;
    m_account->clear();
    m_account->addItem(QStringLiteral("全部帐号"), QString());
    for (const QString& account : all) {
        const bool served = m_served.contains(account, Qt::CaseInsensitive);
        // The note goes into the shown text only; the item data stays the bare account, which
        // reload() and setAccount() depend on.
        m_account->addItem(account.isEmpty() ? QStringLiteral("（未知帐号）")
                           : served          ? account
                                             : account + QStringLiteral("（已删除）"),
                           account);
    }
    const int index = chosen.isEmpty() ? 0 : m_account->findData(chosen);
    if (index < 0 && !chosen.isEmpty()) {
        // An account given that the tally does not know: kept, so the figures say so.
        m_account->addItem(chosen + QStringLiteral("（无记录）"), chosen);
        m_account->setCurrentIndex(m_account->count() - 1);
    } else {
        m_account->setCurrentIndex(std::max(0, index));
    }
    m_loading = false;
}

QString TfrmStats::summaryText(const DailyTallyRow& t)
{
    // Built piece by piece: the rates carry their own "%".
    const auto rate = [](std::optional<double> r) {
        // A rate that cannot be given comes back as an empty text and is shown as a dash, not as
        // 0%.
        const QString text = TallyReport::percentText(r);
        return text.isEmpty() ? QStringLiteral("—") : text;
    };
    const auto seconds = [](std::optional<qint64> ms) {
        return ms ? TallyReport::secondsText(ms) + QStringLiteral(" 秒") : QStringLiteral("—");
    };
    return QStringLiteral("买家提问 ") + QString::number(t.questions) + QStringLiteral("　自动回答 ") +
           QString::number(TallyReport::answered(t)) + QStringLiteral("（自动回答率 ") +
           rate(TallyReport::autoAnswerRate(t)) + QStringLiteral("，兜底率 ") +
           rate(TallyReport::fallbackRate(t)) + QStringLiteral("）　转人工 ") + QString::number(t.handOff) +
           QStringLiteral("　辅助建议 ") + QString::number(t.assistShown) + QStringLiteral("，采纳 ") +
           QString::number(t.assistTaken) + QStringLiteral("（采纳率 ") +
           rate(TallyReport::assistAdoption(t)) + QStringLiteral("）　学习问答 ") +
           QString::number(t.learned) + QStringLiteral("　回复时间 中位数 ") +
           seconds(TallyReport::replyPercentileMs(t, 0.5)) + QStringLiteral("，90% 在 ") +
           seconds(TallyReport::replyPercentileMs(t, 0.9)) + QStringLiteral(" 以内");
}

void TfrmStats::showReport()
{
    QStringList notes = m_report.notes();
    // The hint needs both counts to be zero; replies without questions in the range are still
    // something to show.
    if (m_report.total().questions == 0 && TallyReport::replies(m_report.total()) == 0)
        notes << QStringLiteral("这段时间还没有统计：机器人服务买家后，这里按天记录它做了什么。");
    m_notes->setText(notes.join(u'\n'));
    m_notes->setVisible(!notes.isEmpty());
    m_summary->setText(summaryText(m_report.total()));
    showCharts();
    showTable();
    showUnanswered();
}

void TfrmStats::showCharts()
{
    // The three charts share this one list, so the same horizontal position means the same period
    // in each of them.
    const std::vector<Period> ps = periods(m_report);
    m_categories.clear();
    for (const Period& p : ps)
        m_categories << p.label;
    const QString by = periodName(m_report);

    // Fresh charts for each reading: axes of the last range would stay
    // drawn beside the new ones.
    auto renew = [](QChartView* view, QChart*& chart) {
        // setChart() gives the old chart back to the caller, so it is deleted here, along with its
        // series and axes, once the new one is in place. The chart member is passed by reference
        // and ends up pointing to the new chart.
        QChart* old = view->chart();
        chart = newChart(QString());
        view->setChart(chart);
        delete old;
    };
    renew(m_handledView, m_handled);
    renew(m_replyView, m_reply);
    renew(m_assistView, m_assist);

    // How the questions were handled, stacked, with the two rates over them.
    m_handled->setTitle(QStringLiteral("买家提问的处理（%1）").arg(by));
    // A member pointer names the count each part shows, so one loop can fill the sets. A new part
    // needs only a line in the table below, and the order there is the order of stacking from the
    // bottom up.
    struct Part
    {
        QString name;
        int DailyTallyRow::*field;
        QColor color;
    };
    const Part parts[] = {{QStringLiteral("完全匹配"), &DailyTallyRow::exact, QColor(0x2e7d32)},
                          {QStringLiteral("关键词"), &DailyTallyRow::keyword, QColor(0x66bb6a)},
                          {QStringLiteral("相似问题"), &DailyTallyRow::similar, QColor(0xaed581)},
                          {QStringLiteral("菜单"), &DailyTallyRow::menu, QColor(0x4fc3f7)},
                          {QStringLiteral("兜底"), &DailyTallyRow::fallback, QColor(0xef9a9a)},
                          {QStringLiteral("转人工"), &DailyTallyRow::handOff, QColor(0xe53935)},
                          {QStringLiteral("辅助建议"), &DailyTallyRow::assistShown, QColor(0xffb74d)}};
    auto* stacked = new QStackedBarSeries;
    int highest = 0;
    for (const Part& part : parts) {
        auto* set = new QBarSet(part.name);
        set->setColor(part.color);
        set->setBorderColor(part.color);
        for (const Period& p : ps)
            *set << p.counts.*part.field;
        stacked->append(set);
    }
    auto* rest = new QBarSet(QStringLiteral("其他"));
    rest->setColor(QColor(0xbdbdbd));
    rest->setBorderColor(QColor(0xbdbdbd));
    for (const Period& p : ps) {
        *rest << TallyReport::other(p.counts);
        highest = std::max(highest, p.counts.questions);
    }
    stacked->append(rest);
    m_handled->addSeries(stacked);
    // attachAxis() works only for a series and an axis that are already in the same chart.
    // addSeries() therefore comes first, and periodAxis() and valueAxis() add their axes
    // themselves.
    QAbstractAxis* x = periodAxis(m_handled, m_categories);
    // At least 5, so that a range without questions still has an axis with a height; with 12
    // questions in the busiest period the axis is asked to reach 12.
    QValueAxis* count = valueAxis(m_handled, QStringLiteral("提问数"), std::max(5, highest), Qt::AlignLeft);
    stacked->attachAxis(x);
    stacked->attachAxis(count);
    QValueAxis* percent = valueAxis(m_handled, QStringLiteral("%"), 100, Qt::AlignRight);
    // Six ticks from 0 to 100 stand at steps of 20.
    percent->setTickCount(6);
    for (QLineSeries* line : {rateLine(QStringLiteral("自动回答率"), ps, &TallyReport::autoAnswerRate, 100.0),
                              rateLine(QStringLiteral("兜底率"), ps, &TallyReport::fallbackRate, 100.0)}) {
        m_handled->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(percent);
    }

    // How long buyers waited.
    m_reply->setTitle(QStringLiteral("回复时间（秒，%1）").arg(by));
    // Makes the value function for one percentile. It yields milliseconds, and the scale of 0.001
    // given to rateLine() turns 2400 into 2.4 seconds.
    auto seconds = [](double p) {
        return [p](const DailyTallyRow& c) -> std::optional<double> {
            const std::optional<qint64> ms = TallyReport::replyPercentileMs(c, p);
            return ms ? std::optional<double>(static_cast<double>(*ms)) : std::nullopt;
        };
    };
    QLineSeries* median = rateLine(QStringLiteral("中位数"), ps, seconds(0.5), 0.001);
    QLineSeries* p90 = rateLine(QStringLiteral("90%"), ps, seconds(0.9), 0.001);
    // Starting at 0.1 gives the axis a height even when no reply was timed. Only the 90% line is
    // searched, because a median does not lie above it.
    double slowest = 0.1;
    for (const QPointF& point : p90->points())
        slowest = std::max(slowest, point.y());
    m_reply->addSeries(median);
    m_reply->addSeries(p90);
    QAbstractAxis* rx = periodAxis(m_reply, m_categories);
    // A fifth more room above the slowest point: 2.4 seconds asks for an axis up to 2.88 before
    // rounding.
    QValueAxis* ry = valueAxis(m_reply, QStringLiteral("秒"), slowest * 1.2, Qt::AlignLeft);
    // The robot answers within a fraction of a second, a person in tens of seconds.
    ry->setLabelFormat(slowest < 1.0 ? QStringLiteral("%.2f") : QStringLiteral("%.1f"));
    for (QLineSeries* line : {median, p90}) {
        line->attachAxis(rx);
        line->attachAxis(ry);
    }

    // What the seller did with the suggestions.
    m_assist->setTitle(QStringLiteral("辅助模式的建议与采纳（%1）").arg(by));
    auto* bars = new QBarSeries;
    auto* shown = new QBarSet(QStringLiteral("给出建议"));
    auto* taken = new QBarSet(QStringLiteral("采纳"));
    shown->setColor(QColor(0xffb74d));
    taken->setColor(QColor(0x43a047));
    int most = 0;
    for (const Period& p : ps) {
        *shown << p.counts.assistShown;
        *taken << p.counts.assistTaken;
        most = std::max(most, p.counts.assistShown);
    }
    bars->append(shown);
    bars->append(taken);
    m_assist->addSeries(bars);
    QAbstractAxis* ax = periodAxis(m_assist, m_categories);
    QValueAxis* ay = valueAxis(m_assist, QString(), std::max(5, most), Qt::AlignLeft);
    bars->attachAxis(ax);
    bars->attachAxis(ay);
    QValueAxis* ap = valueAxis(m_assist, QStringLiteral("采纳率 %"), 100, Qt::AlignRight);
    ap->setTickCount(6);
    // Shares the horizontal axis with the bars but has its own percent scale on the right, so a
    // few suggestions and a high rate can be read together.
    QLineSeries* adoption = rateLine(QStringLiteral("采纳率"), ps, &TallyReport::assistAdoption, 100.0);
    m_assist->addSeries(adoption);
    adoption->attachAxis(ax);
    adoption->attachAxis(ap);
}

void TfrmStats::showTable()
{
    // Lists single days even when the charts are drawn by week or month, followed by one row with
    // the total.
    const std::vector<TallyReport::Day>& days = m_report.days();
    // Holds back repainting while the cells are replaced; it must be switched on again at the end,
    // or the table would stay frozen.
    m_table->setUpdatesEnabled(false);
    m_table->setRowCount(int(days.size()) + 1);
    auto fill = [this](int row, const QStringList& texts) {
        // The first column holds the date or the total's caption and stays left-aligned; the
        // numbers after it are right-aligned. setItem() takes ownership of the new cell and
        // deletes the one it replaces.
        for (int column = 0; column < texts.size(); ++column)
            m_table->setItem(row, column, cell(texts[column], column > 0));
    };
    for (int r = 0; r < int(days.size()); ++r)
        fill(r, TallyReport::rowTexts(days[size_t(r)].day.toString(Qt::ISODate), days[size_t(r)].counts));
    fill(int(days.size()), TallyReport::rowTexts(QStringLiteral("合计"), m_report.total()));
    m_table->setUpdatesEnabled(true);
}

void TfrmStats::showUnanswered()
{
    const QList<MissedQuestion>& misses = m_report.unanswered();
    // Rows keep the order of the report's list, because teachRow() uses the row number as an index
    // into it. Sorting the table on its own would teach the wrong question.
    m_unanswered->setRowCount(int(misses.size()));
    for (int r = 0; r < misses.size(); ++r) {
        const MissedQuestion& m = misses[r];
        auto* question = cell(m.normalised, false);
        // The cell shows the normalised question, and the tooltip the example kept with it.
        question->setToolTip(m.example);
        m_unanswered->setItem(r, 0, question);
        m_unanswered->setItem(r, 1, cell(QString::number(m.count), true));
        m_unanswered->setItem(r, 2, cell(m.last.toString(QStringLiteral("MM-dd hh:mm")), false));
    }
}

void TfrmStats::teachRow(int row)
{
    const QList<MissedQuestion>& misses = m_report.unanswered();
    // Without a callback a click does nothing. The callback receives the normalised question, not
    // the example from the tooltip.
    if (row < 0 || row >= misses.size() || !m_teach)
        return;
    m_teach(misses[row].normalised);
}

// Writes the report as last read, without asking the store again, so the file matches the window.
// An existing file is overwritten.
bool TfrmStats::exportCsv(const QString& fileName)
{
    QFile file(fileName);
    // The flush belongs to the test: written data may sit in a buffer, and an error such as a full
    // disk could otherwise show up only after success was reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_report.toCsv()) < 0 ||
        !file.flush()) {
        ShowMeg(kMegError, QStringLiteral("无法写入文件 %1：%2").arg(fileName, file.errorString()));
        return false;
    }
    return true;
}

void TfrmStats::askExportCsv()
{
    // Named after the range of the report and not the date fields, which can differ after a failed
    // reading.
    const QString suggested =
        QStringLiteral("运营统计_%1_%2.csv")
            .arg(m_report.from().toString(Qt::ISODate), m_report.to().toString(Qt::ISODate));
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("导出CSV"), suggested,
                                                          QStringLiteral("CSV 文件 (*.csv)"));
    if (fileName.isEmpty())
        return;
    // Only success is announced here, since exportCsv() has already shown its own error message.
    if (exportCsv(fileName))
        ShowMeg(kMegInfo, QStringLiteral("已导出到 %1").arg(fileName));
}
