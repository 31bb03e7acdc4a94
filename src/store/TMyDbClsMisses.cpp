// The teaching list: questions the robot could not answer, counted under
// their normalised form, most asked first.
#include "TMyDbCls.h"

#include "SaveTransaction.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "matching/AnsiLimitedText.h"
#include "matching/TextNormaliser.h"

// Keeps one row of tMissedQuestion per normalised question, raises its count when the question
// comes up again, and reads the rows back ranked. RecordMiss turns the question into its key with
// missKey and then updates or inserts the row; RecordMisses runs it over a batch. MissRanking and
// MissRankingBetween both build their results through missedQuestionOf, and the normalised text
// they return is what ForgetMiss deletes by. The accounts that asked share one column, separated
// by line breaks, so the code that writes it and the code that reads it must split it alike.
QString TMyDbCls::missKey(const QString& question)
{
    return AnsiLimitedText::cut(TextNormaliser::normalise(question).trimmed());
}

// Returns false and writes nothing when normalising leaves no text. For a key already stored, only
// the count, dLast and the accounts change; dFirst and the example stay those of the first time.
bool TMyDbCls::RecordMiss(const QString& question, const QString& account, const QString& example)
{
    const QString key = missKey(question);
    if (key.isEmpty())
        return false;
    const QDateTime now = clockNow();
    SaveTransaction transaction(FconData);
    QSqlQuery& q =
        openQuery(qryTempA, QStringLiteral("SELECT ID, cAccount FROM tMissedQuestion WHERE cNormalised = :q"),
                  {{QStringLiteral("q"), key}});
    const bool exists = q.next();
    const int id = exists ? fieldInt(q, QStringLiteral("ID")) : 0;
    QStringList accounts =
        exists ? fieldRawText(q, QStringLiteral("cAccount")).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    q.finish();
    // An account is listed once however often it asks. An empty one still counts the question but
    // adds nothing to the list.
    if (!account.isEmpty() && !accounts.contains(account))
        accounts << account;
    const QString accountText = accounts.join(u'\n');
    if (exists) {
        execQuery(
            qryTempB,
            QStringLiteral("UPDATE tMissedQuestion SET iCount = iCount + 1, dLast = :now, cAccount = :acc "
                           "WHERE ID = :id"),
            {{QStringLiteral("now"), dateParam(now)},
             {QStringLiteral("acc"), accountText},
             {QStringLiteral("id"), id}});
    } else {
        // The same moment is bound under two names, so a new question starts with dFirst equal to
        // dLast.
        execQuery(qryTempB,
                  QStringLiteral("INSERT INTO tMissedQuestion (cNormalised, cAccount, iCount, dFirst, dLast, "
                                 "cExample) VALUES (:q, :acc, 1, :now, :now2, :example)"),
                  {{QStringLiteral("q"), key},
                   {QStringLiteral("acc"), accountText},
                   {QStringLiteral("now"), dateParam(now)},
                   {QStringLiteral("now2"), dateParam(now)},
                   {QStringLiteral("example"), example}});
    }
    transaction.commit();
    return true;
}

int TMyDbCls::RecordMisses(const QList<MissToRecord>& misses)
{
    if (misses.isEmpty())
        return 0;
    // The shared transaction is tried only when none is open. If a miss throws, that attempt's
    // count is dropped and the loop below starts again from the first miss, catching errors one by
    // one so that a failing question does not cost the others. This relies on SaveTransaction
    // undoing its work when left without a commit; otherwise questions would count twice.
    if (!FconData.inTransaction()) {
        try {
            SaveTransaction transaction(FconData);
            int written = 0;
            for (const MissToRecord& miss : misses)
                written += RecordMiss(miss.question, miss.account, miss.example) ? 1 : 0;
            transaction.commit();
            return written;
        } catch (...) {
            logCaught("recording unanswered questions together");
        }
    }
    int written = 0;
    for (const MissToRecord& miss : misses) {
        try {
            written += RecordMiss(miss.question, miss.account, miss.example) ? 1 : 0;
        } catch (...) {
            logCaught("recording an unanswered question");
        }
    }
    return written;
}

QList<MissedQuestion> TMyDbCls::MissRanking(int top)
{
    QString sql =
        QStringLiteral("SELECT cNormalised, iCount, dFirst, dLast, cExample, cAccount FROM tMissedQuestion "
                       "ORDER BY iCount DESC, dLast DESC");
    // Zero or less means the whole list.
    if (top > 0)
        sql += QStringLiteral(" LIMIT %1").arg(top);
    QList<MissedQuestion> ranking;
    QSqlQuery& q = openQuery(qryTempA, sql);
    while (q.next())
        ranking << missedQuestionOf(q);
    q.finish();
    return ranking;
}

MissedQuestion TMyDbCls::missedQuestionOf(const QSqlQuery& q) const
{
    MissedQuestion m;
    m.normalised = fieldRawText(q, QStringLiteral("cNormalised"));
    m.count = fieldInt(q, QStringLiteral("iCount"));
    m.first = fieldDate(q, QStringLiteral("dFirst"));
    m.last = fieldDate(q, QStringLiteral("dLast"));
    m.example = fieldRawText(q, QStringLiteral("cExample"));
    m.accounts = fieldRawText(q, QStringLiteral("cAccount")).split(u'\n', Qt::SkipEmptyParts);
    m.accounts.sort();
    return m;
}

// Expects the stored key itself, as the rankings return it; the text is not normalised again here.
int TMyDbCls::ForgetMiss(const QString& normalised)
{
    return execQuery(qryTempB, QStringLiteral("DELETE FROM tMissedQuestion WHERE cNormalised = :q"),
                     {{QStringLiteral("q"), normalised}});
}

QList<MissedQuestion> TMyDbCls::MissRankingBetween(const QDate& from, const QDate& to, const QString& account,
                                                   int top)
{
    // The most asked of the range first; the account is looked for in the
    // list of accounts each question keeps, here rather than in SQL.
    const QString who = account.trimmed();
    QList<MissedQuestion> ranking;
    // Takes questions whose span from first to last asking touches the range. For 3 to 5 March,
    // one first asked on the 1st and last on the 4th is included, with its whole count and not
    // just the range's share. The end is midnight after the last day, so that day counts in full.
    QSqlQuery& q = openQuery(
        qryTempA,
        QStringLiteral("SELECT cNormalised, iCount, dFirst, dLast, cExample, cAccount FROM tMissedQuestion "
                       "WHERE dLast >= :from AND dFirst < :to ORDER BY iCount DESC, dLast DESC"),
        {{QStringLiteral("from"), dateParam(QDateTime(from, QTime(0, 0)))},
         {QStringLiteral("to"), dateParam(QDateTime(to.addDays(1), QTime(0, 0)))}});
    // The limit counts only questions that passed the account filter, which is why it is not a
    // LIMIT in the SQL.
    while (q.next() && (top <= 0 || ranking.size() < top)) {
        MissedQuestion m = missedQuestionOf(q);
        if (who.isEmpty() || m.accounts.contains(who, Qt::CaseInsensitive))
            ranking << std::move(m);
    }
    q.finish();
    return ranking;
}
