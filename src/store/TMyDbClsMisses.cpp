// The teaching list: questions the robot could not answer, counted under
// their normalised form, most asked first.
#include "TMyDbCls.h"

#include "base/Clock.h"
#include "matching/AnsiLimitedText.h"
#include "matching/TextNormaliser.h"

QString TMyDbCls::missKey(const QString& question)
{
    return AnsiLimitedText::cut(TextNormaliser::normalise(question).trimmed());
}

bool TMyDbCls::RecordMiss(const QString& question, const QString& account, const QString& example)
{
    const QString key = missKey(question);
    if (key.isEmpty())
        return false;
    const QDateTime now = clockNow();
    const DbParams keyParams{{QStringLiteral("q"), key}, {QStringLiteral("acc"), account}};
    const int updated =
        execQuery(qryTempB,
                  QStringLiteral("UPDATE tMissedQuestion SET iCount = iCount + 1, dLast = :now "
                                 "WHERE cNormalised = :q AND cAccount = :acc"),
                  DbParams{{QStringLiteral("now"), dateParam(now)}} + keyParams);
    if (updated == 0) {
        execQuery(qryTempB,
                  QStringLiteral("INSERT INTO tMissedQuestion (cNormalised, cAccount, iCount, dFirst, dLast, "
                                 "cExample) VALUES (:q, :acc, 1, :now, :now2, :example)"),
                  keyParams + DbParams{{QStringLiteral("now"), dateParam(now)},
                                       {QStringLiteral("now2"), dateParam(now)},
                                       {QStringLiteral("example"), example}});
    }
    return true;
}

QList<MissedQuestion> TMyDbCls::MissRanking(int top)
{
    // Accounts joined by line breaks: one read however long the list.
    const QString accounts = dialect().isSqlite() ? QStringLiteral("group_concat(cAccount, char(10))")
                                                  : QStringLiteral("string_agg(cAccount, chr(10))");
    QString sql = QStringLiteral("SELECT cNormalised, SUM(iCount) AS n, MIN(dFirst) AS f, MAX(dLast) AS l, "
                                 "MIN(cExample) AS e, %1 AS a FROM tMissedQuestion GROUP BY cNormalised "
                                 "ORDER BY n DESC, l DESC, cNormalised")
                      .arg(accounts);
    if (top > 0)
        sql += QStringLiteral(" LIMIT %1").arg(top);
    QList<MissedQuestion> ranking;
    QSqlQuery& q = openQuery(qryTempA, sql);
    while (q.next()) {
        MissedQuestion m;
        m.normalised = fieldRawText(q, QStringLiteral("cNormalised"));
        m.count = fieldInt(q, QStringLiteral("n"));
        m.first = fieldDate(q, QStringLiteral("f"));
        m.last = fieldDate(q, QStringLiteral("l"));
        m.example = fieldRawText(q, QStringLiteral("e"));
        m.accounts = fieldRawText(q, QStringLiteral("a")).split(u'\n', Qt::SkipEmptyParts);
        m.accounts.sort();
        ranking << m;
    }
    q.finish();
    return ranking;
}

int TMyDbCls::ForgetMiss(const QString& normalised)
{
    return execQuery(qryTempB, QStringLiteral("DELETE FROM tMissedQuestion WHERE cNormalised = :q"),
                     {{QStringLiteral("q"), normalised}});
}
