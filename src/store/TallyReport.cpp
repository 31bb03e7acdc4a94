/*
 * Turns daily tally rows into one report and writes it out as JSON or CSV. Reading settles the
 * date range and fetches the rows, then building the report normalises the range, lays out one
 * slot per day and adds each row in range to its day, its run mode and the total, so the three
 * sums agree. Rates and reply-time percentiles are not stored: both outputs derive them from the
 * counts through the same static functions. A figure without a base stays an empty optional until
 * it is written, as null in JSON and as an empty cell in CSV.
 */
#include "TallyReport.h"

#include "TMyDbCls.h"

#include "base/Clock.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {
// Four decimals of a fraction are the two decimals percentText() prints: 5 of 6 becomes 0.8333 and
// then "83.33%".
double rounded(double rate)
{
    return std::round(rate * 10000.0) / 10000.0;
}

std::optional<double> rate(int part, int whole)
{
    if (whole <= 0)
        return std::nullopt;
    // Clamping keeps the result within 0 to 1 even when the counts disagree, for example 7 taken
    // of 5 shown gives 1.
    return rounded(static_cast<double>(std::clamp(part, 0, whole)) / whole);
}

QJsonValue json(std::optional<double> value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue json(std::optional<qint64> value)
{
    // JSON numbers are doubles here, which hold whole milliseconds exactly up to 2^53.
    return value ? QJsonValue(static_cast<double>(*value)) : QJsonValue(QJsonValue::Null);
}

// Quotes a cell only when it holds a comma, a quote or a line break; inner quotes are doubled, so
// a"b becomes "a""b".
QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

// The cells stand in the order of csvHeader(), 18 in both; a column added or moved here has to
// change there too.
QStringList TallyReport::rowTexts(const QString& first, const DailyTallyRow& c)
{
    return {first,
            QString::number(c.questions),
            QString::number(c.exact),
            QString::number(c.keyword),
            QString::number(c.similar),
            QString::number(c.menu),
            QString::number(c.fallback),
            QString::number(c.handOff),
            QString::number(c.assistShown),
            QString::number(c.assistTaken),
            QString::number(TallyReport::other(c)),
            QString::number(c.learned),
            TallyReport::percentText(TallyReport::autoAnswerRate(c)),
            TallyReport::percentText(TallyReport::fallbackRate(c)),
            TallyReport::percentText(TallyReport::assistAdoption(c)),
            QString::number(TallyReport::replies(c)),
            TallyReport::secondsText(TallyReport::replyPercentileMs(c, 0.5)),
            TallyReport::secondsText(TallyReport::replyPercentileMs(c, 0.9))};
}

TallyReport TallyReport::read(TMyDbCls& store, QDate from, QDate to, const QString& account)
{
    const QString who = account.trimmed();
    // This check comes before any query on the tally, as the queries below need the table.
    if (!store.dialect().tableExists(store.connection().database(), QStringLiteral("tDailyTally"))) {
        // A database of an older version, not upgraded yet: nothing counted.
        TallyReport report = make({}, from, to, who);
        report.m_notes << QStringLiteral("数据库还没有统计表，程序下次启动时升级数据库后开始统计。");
        return report;
    }
    // An open end is filled from the days this account has in the tally. The start is settled
    // first because the end is then held at or after it: with a start of today and a last row from
    // yesterday, the end becomes today.
    if (!from.isValid() || !to.isValid()) {
        const auto [first, last] = store.TallySpan(who);
        const QDate today = clockNow().date();
        if (!from.isValid())
            from = first.isValid() ? first : (to.isValid() ? std::min(to, today) : today);
        if (!to.isValid())
            to = last.isValid() ? std::max(last, from) : std::max(today, from);
    }
    // The query gets the days in ascending order, while make() gets them as given, since it can
    // only note a reversed range if it sees one.
    const QDate low = std::min(from, to);
    const QDate high = std::max(from, to);
    TallyReport report = make(store.ReadTally(low, high, who), from, to, who);
    report.m_accounts = store.TallyAccounts();
    if (!who.isEmpty() && !report.m_accounts.contains(who, Qt::CaseInsensitive))
        report.m_notes
            << QStringLiteral("帐号 %1 没有统计记录（帐号不存在、已删除或还没有服务过买家）。").arg(who);
    // Uses the report's own range, which make() may have swapped or shortened, so that the ranking
    // covers the same days as the figures.
    report.m_unanswered = store.MissRankingBetween(report.m_from, report.m_to, who, kUnansweredShown);
    return report;
}

TallyReport TallyReport::make(const std::vector<DailyTallyRow>& rows, QDate from, QDate to,
                              const QString& account)
{
    TallyReport report;
    report.m_account = account.trimmed();
    // Without the store there is no span to look up, so a missing end takes the other one's day,
    // and two missing ends give today alone.
    if (!from.isValid() || !to.isValid()) {
        const QDate today = clockNow().date();
        from = from.isValid() ? from : (to.isValid() ? to : today);
        to = to.isValid() ? to : from;
    }
    if (to < from) {
        std::swap(from, to);
        report.m_notes << QStringLiteral("结束日期早于开始日期，已按 %1 至 %2 统计。")
                              .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    }
    // Both ends count, so a difference of kMaxDays is already one day too many. The end is kept
    // and the start moves to kMaxDays - 1 days before it.
    if (from.daysTo(to) >= kMaxDays) {
        from = to.addDays(-(kMaxDays - 1));
        report.m_notes << QStringLiteral("日期范围太长，只统计最近 %1 天（自 %2 起）。")
                              .arg(kMaxDays)
                              .arg(from.toString(Qt::ISODate));
    }
    report.m_from = from;
    report.m_to = to;
    report.m_days.reserve(static_cast<size_t>(from.daysTo(to) + 1));
    // Every day gets a slot, in order and without gaps; this lets the loop below use the distance
    // from the start as the index.
    for (QDate d = from; d <= to; d = d.addDays(1))
        report.m_days.push_back(Day{d, DailyTallyRow{}});
    for (const DailyTallyRow& row : rows) {
        // Rows outside the range would index past the slots. They do occur: after a shortened
        // range, read() still passes the rows of the full one.
        if (!row.day.isValid() || row.day < from || row.day > to)
            continue;
        Day& day = report.m_days[static_cast<size_t>(from.daysTo(row.day))];
        day.counts.add(row);
        report.m_total.add(row);
        // The map gains an entry only for run modes that have a row in the range, so modes without
        // one are absent rather than zero.
        report.m_modes[row.runMode].add(row);
    }
    return report;
}

// The base of both autoAnswerRate() and fallbackRate(). With 6 answered, 3 fallbacks and 1
// hand-off it is 10, giving 0.6 and 0.3.
int TallyReport::robotReplies(const DailyTallyRow& c)
{
    return answered(c) + c.fallback + c.handOff;
}

int TallyReport::answered(const DailyTallyRow& c)
{
    return c.exact + c.keyword + c.similar + c.menu;
}

// What is left of the questions: 12 asked, 10 replied to by the robot and 1 shown as a suggestion
// leave 1.
int TallyReport::other(const DailyTallyRow& c)
{
    return std::max(0, c.questions - robotReplies(c) - c.assistShown);
}

std::optional<double> TallyReport::autoAnswerRate(const DailyTallyRow& c)
{
    return rate(answered(c), robotReplies(c));
}

std::optional<double> TallyReport::fallbackRate(const DailyTallyRow& c)
{
    return rate(c.fallback, robotReplies(c));
}

std::optional<double> TallyReport::assistAdoption(const DailyTallyRow& c)
{
    return rate(c.assistTaken, c.assistShown);
}

int TallyReport::replies(const DailyTallyRow& c)
{
    int n = 0;
    // Negative buckets count as zero, just as in replyPercentileMs(), whose rank relies on this
    // sum matching its own walk over the buckets.
    for (int bucket : c.replies)
        n += std::max(0, bucket);
    return n;
}

// Walks the buckets until the running count reaches the rank, then assumes the replies are spread
// evenly inside that bucket. With 10 replies, p 0.5 gives rank 5; if 4 lie before a bucket holding
// 2, the result is halfway between its bounds.
std::optional<qint64> TallyReport::replyPercentileMs(const DailyTallyRow& c, double p)
{
    const int n = replies(c);
    if (n <= 0)
        return std::nullopt;
    const double rank = std::clamp(p, 0.0, 1.0) * n;
    double before = 0;
    for (int i = 0; i < DailyTallyRow::kReplyBuckets; ++i) {
        const int inBucket = std::max(0, c.replies[i]);
        // Skipping empty buckets avoids a division by zero below and makes a rank of 0 land at the
        // lower end of the first bucket in use.
        if (inBucket == 0)
            continue;
        const double lower = i == 0 ? 0.0 : DailyTallyRow::kReplyBucketUpperMs[i - 1];
        // The last bucket has no upper bound to interpolate towards, so this test must come before
        // that bound is read.
        if (i == DailyTallyRow::kReplyBuckets - 1)
            return static_cast<qint64>(lower);
        if (before + inBucket >= rank) {
            const double upper = DailyTallyRow::kReplyBucketUpperMs[i];
            const double share = std::clamp((rank - before) / inBucket, 0.0, 1.0);
            return static_cast<qint64>(std::llround(lower + (upper - lower) * share));
        }
        before += inBucket;
    }
    return static_cast<qint64>(DailyTallyRow::kReplyBucketUpperMs.back());
}

// Any number other than 1, 2 or 3 reads as pause; modeCaption() maps the same numbers and has to
// stay in step.
QString TallyReport::modeName(int runMode)
{
    switch (runMode) {
    case 1:
        return QStringLiteral("assist");
    case 2:
        return QStringLiteral("auto");
    case 3:
        return QStringLiteral("menu");
    default:
        return QStringLiteral("pause");
    }
}

QString TallyReport::modeCaption(int runMode)
{
    switch (runMode) {
    case 1:
        return QStringLiteral("辅助模式");
    case 2:
        return QStringLiteral("自动模式");
    case 3:
        return QStringLiteral("菜单模式");
    default:
        return QStringLiteral("暂停模式");
    }
}

// Shared by the total, the modes and the days, so each carries the same keys. Rates stay fractions
// here, and the raw buckets go along with the percentiles drawn from them.
QJsonObject TallyReport::figuresJson(const DailyTallyRow& c)
{
    QJsonArray buckets;
    for (int n : c.replies)
        buckets.append(n);
    return QJsonObject{{QStringLiteral("questions"), c.questions},
                       {QStringLiteral("exact"), c.exact},
                       {QStringLiteral("keyword"), c.keyword},
                       {QStringLiteral("similar"), c.similar},
                       {QStringLiteral("menu"), c.menu},
                       {QStringLiteral("fallback"), c.fallback},
                       {QStringLiteral("handOff"), c.handOff},
                       {QStringLiteral("assistShown"), c.assistShown},
                       {QStringLiteral("assistTaken"), c.assistTaken},
                       {QStringLiteral("other"), other(c)},
                       {QStringLiteral("learned"), c.learned},
                       {QStringLiteral("autoAnswerRate"), json(autoAnswerRate(c))},
                       {QStringLiteral("fallbackRate"), json(fallbackRate(c))},
                       {QStringLiteral("assistAdoption"), json(assistAdoption(c))},
                       {QStringLiteral("replies"), replies(c)},
                       {QStringLiteral("replyMedianMs"), json(replyPercentileMs(c, 0.5))},
                       {QStringLiteral("replyP90Ms"), json(replyPercentileMs(c, 0.9))},
                       {QStringLiteral("replyBuckets"), buckets}};
}

QJsonObject TallyReport::toJson() const
{
    // The bounds are written once for the whole report, as every replyBuckets array in it is
    // divided the same way.
    QJsonArray bounds;
    for (int ms : DailyTallyRow::kReplyBucketUpperMs)
        bounds.append(ms);
    QJsonArray days;
    for (const Day& d : m_days) {
        QJsonObject day = figuresJson(d.counts);
        day.insert(QStringLiteral("day"), d.day.toString(Qt::ISODate));
        days.append(day);
    }
    QJsonArray modes;
    // The map is ordered by run mode number, which fixes the order of this array.
    for (const auto& [mode, counts] : m_modes) {
        QJsonObject entry = figuresJson(counts);
        entry.insert(QStringLiteral("runMode"), mode);
        entry.insert(QStringLiteral("mode"), modeName(mode));
        modes.append(entry);
    }
    QJsonArray unanswered;
    for (const MissedQuestion& m : m_unanswered) {
        unanswered.append(QJsonObject{{QStringLiteral("question"), m.normalised},
                                      {QStringLiteral("count"), m.count},
                                      {QStringLiteral("last"), m.last.toString(Qt::ISODate)},
                                      {QStringLiteral("example"), m.example}});
    }
    return QJsonObject{{QStringLiteral("from"), m_from.toString(Qt::ISODate)},
                       {QStringLiteral("to"), m_to.toString(Qt::ISODate)},
                       {QStringLiteral("account"),
                        m_account.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_account)},
                       {QStringLiteral("accounts"), QJsonArray::fromStringList(m_accounts)},
                       {QStringLiteral("notes"), QJsonArray::fromStringList(m_notes)},
                       {QStringLiteral("replyBucketUpperMs"), bounds},
                       {QStringLiteral("total"), figuresJson(m_total)},
                       {QStringLiteral("modes"), modes},
                       {QStringLiteral("days"), days},
                       {QStringLiteral("unanswered"), unanswered}};
}

QStringList TallyReport::csvHeader()
{
    return {QStringLiteral("日期"),       QStringLiteral("买家提问"),       QStringLiteral("完全匹配"),
            QStringLiteral("关键词匹配"), QStringLiteral("相似问题"),       QStringLiteral("菜单回复"),
            QStringLiteral("兜底回复"),   QStringLiteral("转人工"),         QStringLiteral("辅助建议"),
            QStringLiteral("辅助采纳"),   QStringLiteral("其他"),           QStringLiteral("学习问答"),
            QStringLiteral("自动回答率"), QStringLiteral("兜底率"),         QStringLiteral("辅助采纳率"),
            QStringLiteral("回复次数"),   QStringLiteral("回复中位数(秒)"), QStringLiteral("回复90%(秒)")};
}

QString TallyReport::percentText(std::optional<double> rate)
{
    return rate ? QString::number(*rate * 100.0, 'f', 2) + u'%' : QString();
}

QString TallyReport::secondsText(std::optional<qint64> ms)
{
    return ms ? QString::number(static_cast<double>(*ms) / 1000.0, 'f', 3) : QString();
}

QByteArray TallyReport::toCsv() const
{
    QStringList lines;
    QStringList header;
    for (const QString& title : csvHeader())
        header << csvField(title);
    lines << header.join(u',');
    // Rows need no csvField(): their cells are ISO dates, the fixed total label, plain numbers and
    // percentages, none of which holds a comma or quote.
    for (const Day& d : m_days)
        lines << rowTexts(d.day.toString(Qt::ISODate), d.counts).join(u',');
    lines << rowTexts(QStringLiteral("合计"), m_total).join(u',');
    // Spreadsheets take a file without a byte-order mark for the local code page.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}
