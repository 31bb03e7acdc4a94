#pragma once

#include "DailyTallyRow.h"
#include "MissedQuestion.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class TMyDbCls;

// The figures of the statistics window, `verbando-cli stats` and the CSV
// export, made in one place from the daily tally so that the three always
// agree: per day of a date range (days without a row count zero), per run
// mode and in total, for one seller account or all of them, with the
// questions of the teaching list asked in the range.
class TallyReport
{
public:
    // The longest range a report covers; a longer one is cut at its start.
    static constexpr int kMaxDays = 3660;
    // How many unanswered questions the report lists.
    static constexpr int kUnansweredShown = 10;

    struct Day
    {
        QDate day;
        DailyTallyRow counts;
    };

    // Reads the tally of [from, to] (either invalid: the first or the last day
    // of the tally, today when it is empty) for `account` (empty: all).
    // An end before the start is taken the other way round, and said so in
    // notes(). Throws DbError.
    static TallyReport read(TMyDbCls& store, QDate from, QDate to, const QString& account);
    // The same from rows already read (grouped by day and run mode).
    static TallyReport make(const std::vector<DailyTallyRow>& rows, QDate from, QDate to,
                            const QString& account);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    QString account() const { return m_account; }
    const std::vector<Day>& days() const { return m_days; }
    const DailyTallyRow& total() const { return m_total; }
    const std::map<int, DailyTallyRow>& modes() const { return m_modes; }
    // Every account the tally has a row for (at any time), sorted.
    const QStringList& accounts() const { return m_accounts; }
    void setAccounts(const QStringList& accounts) { m_accounts = accounts; }
    const QList<MissedQuestion>& unanswered() const { return m_unanswered; }
    void setUnanswered(const QList<MissedQuestion>& misses) { m_unanswered = misses; }
    // What the reader should know about the figures (in Chinese, for the window and the CLI).
    const QStringList& notes() const { return m_notes; }

    // The questions the robot replied to itself (auto and menu modes).
    static int robotReplies(const DailyTallyRow& c);
    // Answered from the knowledge base or the reply menu.
    static int answered(const DailyTallyRow& c);
    // Questions the tally has no other column for: assist-mode questions
    // without a candidate. Never negative.
    static int other(const DailyTallyRow& c);
    // Rates from 0 to 1, rounded to four decimals; nothing without a base.
    static std::optional<double> autoAnswerRate(const DailyTallyRow& c);
    static std::optional<double> fallbackRate(const DailyTallyRow& c);
    static std::optional<double> assistAdoption(const DailyTallyRow& c);
    static int replies(const DailyTallyRow& c);
    // A reply-time percentile (p from 0 to 1) read from the buckets,
    // interpolated within its bucket; nothing without replies. The open last
    // bucket gives its lower end.
    static std::optional<qint64> replyPercentileMs(const DailyTallyRow& c, double p);

    // "auto", "assist", "menu" (the JSON's words) and "自动模式" … (the window's).
    static QString modeName(int runMode);
    static QString modeCaption(int runMode);

    QJsonObject toJson() const;
    // The table behind the charts, a row per day and a total row, as UTF-8
    // with a byte-order mark so that a spreadsheet opens it in Chinese.
    QByteArray toCsv() const;
    static QStringList csvHeader();
    // One row of that table as its cells read: `first` (the day, or "合计") and the figures.
    static QStringList rowTexts(const QString& first, const DailyTallyRow& c);
    // A rate as the CSV and the window write it ("83.33%"), empty for nothing.
    static QString percentText(std::optional<double> rate);
    // A time in seconds with milliseconds ("1.250"), empty for nothing.
    static QString secondsText(std::optional<qint64> ms);

private:
    static QJsonObject figuresJson(const DailyTallyRow& c);

    QDate m_from;
    QDate m_to;
    QString m_account;
    std::vector<Day> m_days;
    DailyTallyRow m_total;
    std::map<int, DailyTallyRow> m_modes;
    QStringList m_accounts;
    QList<MissedQuestion> m_unanswered;
    QStringList m_notes;
};
