// What the knowledge-base, customer and guestbook windows write besides their
// paged reads.
#include "TMyDbCls.h"

#include "DbTransaction.h"

#include "base/Clock.h"
#include "matching/AnsiLimitedText.h"
#include "matching/tNodeData.h"

namespace {
// "(:i0, :i1, ...)" and the ids as its parameters.
QString idList(const QList<int>& ids, DbParams& params)
{
    // The ids 7 and 9 give "(:i0, :i1)" with i0 = 7 and i1 = 9. The parameters are appended, so
    // those the caller has already put in stay.
    QStringList names;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral("i%1").arg(i);
        names << u':' + name;
        params.append({name, ids[i]});
    }
    return u'(' + names.join(QStringLiteral(", ")) + u')';
}

// Deletes by key in chunks, so that a long selection stays within the
// parameter limits of both databases.
template <typename Fn> int inChunks(const QList<int>& ids, Fn&& fn)
{
    // A list of 1200 ids makes three calls, with 500, 500 and 200 ids, and the sum of their
    // results is returned. For an empty list fn is never called, so no statement with an empty "IN
    // ()" is built.
    int done = 0;
    for (qsizetype at = 0; at < ids.size(); at += 500)
        done += fn(ids.mid(at, 500));
    return done;
}
} // namespace

int TMyDbCls::DeleteKbEntries(const QList<int>& ids, const std::function<void(int)>& progress)
{
    DbTransaction transaction(FconData);
    int done = 0;
    for (int id : ids) {
        tNodeData node;
        node._Type = 0;
        node.ID = id;
        DelNodeDataDb(node);
        ++done;
        // This runs inside the open transaction: the deletions reported here are committed only
        // after the last id, so a slow callback keeps the transaction open longer.
        if (progress)
            progress(done);
    }
    transaction.commit();
    return done;
}

bool TMyDbCls::SaveKbEntry(int& iSmartId, const QString& question, const QString& answer,
                           QStringList keywords)
{
    DbTransaction transaction(FconData);
    // Comes ahead of the entry and its keyword rows to keep the locking order that
    // beginIndexChange asks for; the number is used at the end, by indexQuestion.
    const qint64 seq = beginIndexChange();
    bool exists = false;
    // An id whose row has gone meanwhile counts as new: the entry is inserted again and iSmartId
    // changes to the new key.
    if (iSmartId > 0) {
        QSqlQuery& q =
            openQuery(qryTempA, QStringLiteral("SELECT iSmartId FROM tSmartDb WHERE iSmartId = :id"),
                      {{QStringLiteral("id"), iSmartId}});
        exists = q.next();
        q.finish();
    }
    // Trimming comes first so that blank words become empty and equal words become identical
    // before the two removals. From " refund", "refund" and " " one keyword is left, and iKeyCount
    // below is taken from this final list.
    for (QString& word : keywords)
        word = word.trimmed();
    keywords.removeAll(QString());
    keywords.removeDuplicates();
    // These columns are written for new and existing entries alike. The question is stored as
    // cut() returns it, while the index further down gets the whole trimmed text.
    DbParams values{{QStringLiteral("cAnswersMsg"), answer},
                    {QStringLiteral("cAdvisoryMsg"), AnsiLimitedText::cut(question.trimmed())},
                    {QStringLiteral("cShortKey"), QString()},
                    {QStringLiteral("iKeyCount"), int(keywords.size())},
                    {QStringLiteral("dAddTime"), dateParam(clockNow())}};
    // Only a new entry gets these starting values; an existing one keeps its frequency, class and
    // position.
    if (!exists) {
        values.append({QStringLiteral("iFrequency"), 0});
        values.append({QStringLiteral("iCateType"), 0});
        values.append({QStringLiteral("bIsOver"), true});
        values.append({QStringLiteral("iClassID"), -1});
        values.append({QStringLiteral("iOptId"), 0});
        // The parent -1 and type 0 match iClassID and iCateType above, so the entry goes behind
        // the last of its group: after position 12 it gets 13.
        values.append({QStringLiteral("iSort"), GetMaxSort(-1, 0) + 1});
    }
    // The keyword rows and the index refer to the entry by its key, which a new entry has only
    // after this call.
    iSmartId = saveRow(QStringLiteral("tSmartDb"), QStringLiteral("iSmartId"), exists, iSmartId, values);
    // The result is kept for the return value instead of ending the save here, so the question is
    // still indexed and the entry committed when the keywords fail.
    const bool saved = SaveWordList(iSmartId, keywords, true);
    // With replace set, the typed question takes the place of the phrasings stored for this entry.
    indexQuestion(iSmartId, question.trimmed(), true, seq);
    transaction.commit();
    return saved;
}

bool TMyDbCls::SaveBuyerEdit(int iBuyerid, const BuyerEdit& edit)
{
    const DbParams values{
        {QStringLiteral("cAlipay"), edit.cAlipay},   {QStringLiteral("cName"), edit.cName},
        {QStringLiteral("cState"), edit.cState},     {QStringLiteral("cCity"), edit.cCity},
        {QStringLiteral("cTel"), edit.cTel},         {QStringLiteral("cMail"), edit.cMail},
        {QStringLiteral("cRemarks"), edit.cRemarks}, {QStringLiteral("dAddTime"), dateParam(clockNow())}};
    // The row is taken to exist, so this never inserts a buyer. All the fields are written, and
    // one left empty in the edit clears the stored text.
    saveRow(QStringLiteral("tBuyerInfo"), QStringLiteral("iBuyerid"), true, iBuyerid, values);
    return true;
}

int TMyDbCls::DeleteBuyers(const QList<int>& ids)
{
    DbTransaction transaction(FconData);
    // The chunks share one transaction, so a long selection is committed as a whole. The sum
    // counts the rows removed; an id without a row adds nothing.
    const int done = inChunks(ids, [this](const QList<int>& chunk) {
        DbParams params;
        const QString list = idList(chunk, params);
        return MyExecSql(QStringLiteral("DELETE FROM tBuyerInfo WHERE iBuyerid IN %1").arg(list), params);
    });
    transaction.commit();
    return done;
}

QStringList TMyDbCls::GuestbookAccounts(const QDateTime& since)
{
    QSqlQuery& q =
        openQuery(qryTempA,
                  QStringLiteral("SELECT DISTINCT cClassAccName FROM tGuestbook WHERE dData >= :since "
                                 "ORDER BY cClassAccName"),
                  {{QStringLiteral("since"), dateParam(since)}});
    QStringList accounts;
    // The name keeps its blanks, so it can serve unchanged as the key in GuestbookMessages, which
    // compares the column for equality.
    while (q.next())
        accounts << fieldRawText(q, QStringLiteral("cClassAccName"));
    q.finish();
    return accounts;
}

QList<tGuestbook> TMyDbCls::GuestbookMessages(const QString& buyer, const QDateTime& since)
{
    // Messages with the same time are ordered by ID, which keeps their sequence the same from one
    // read to the next.
    QSqlQuery& q =
        openQuery(qryTempA,
                  QStringLiteral("SELECT * FROM tGuestbook WHERE cClassAccName = :acc AND dData >= :since "
                                 "ORDER BY dData, ID"),
                  {{QStringLiteral("acc"), buyer}, {QStringLiteral("since"), dateParam(since)}});
    QList<tGuestbook> messages;
    while (q.next()) {
        tGuestbook g;
        g.ID = fieldInt(q, QStringLiteral("ID"));
        g.cSeftAccName = fieldRawText(q, QStringLiteral("cSeftAccName"));
        g.cClassAccName = fieldRawText(q, QStringLiteral("cClassAccName"));
        g.cMessage = fieldRawText(q, QStringLiteral("cMessage"));
        g.dData = fieldDate(q, QStringLiteral("dData"));
        g.bCheck = fieldBool(q, QStringLiteral("bCheck"));
        g.dCheckData = fieldDate(q, QStringLiteral("dCheckData"));
        messages << g;
    }
    q.finish();
    return messages;
}

int TMyDbCls::DeleteGuestbook(const QList<int>& ids)
{
    DbTransaction transaction(FconData);
    const int done = inChunks(ids, [this](const QList<int>& chunk) {
        DbParams params;
        const QString list = idList(chunk, params);
        return MyExecSql(QStringLiteral("DELETE FROM tGuestbook WHERE ID IN %1").arg(list), params);
    });
    transaction.commit();
    return done;
}

int TMyDbCls::SetGuestbookRead(const QList<int>& ids, bool read)
{
    DbTransaction transaction(FconData);
    const int done = inChunks(ids, [this, read](const QList<int>& chunk) {
        // Marking as unread passes an invalid date instead of the present time, so the earlier
        // check time does not stay in the row.
        DbParams params{{QStringLiteral("checked"), read},
                        {QStringLiteral("when"), dateParam(read ? clockNow() : QDateTime())}};
        // Adds i0, i1 and so on behind the two parameters above; the names cannot clash with
        // "checked" or "when".
        const QString list = idList(chunk, params);
        return MyExecSql(
            QStringLiteral("UPDATE tGuestbook SET bCheck = :checked, dCheckData = :when WHERE ID IN %1")
                .arg(list),
            params);
    });
    transaction.commit();
    return done;
}
