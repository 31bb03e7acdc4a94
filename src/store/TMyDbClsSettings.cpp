// The settings store: key/value rows of tSetSys read into the typed fields of
// the global state, and the exclusion lists of self-learning in tNSave.
#include "TMyDbCls.h"

#include "DbError.h"
#include "DbTransaction.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "records/SystemSettings.h"
#include "records/TMyComm.h"

// Reads and writes settings as text by key in tSetSys, and keeps two lists of excluded texts in
// tNSave, told apart by iMsgType. GetSysSet fills the global state by walking
// SystemSettings::table() and fetching each key with GetValue; SaveSysSet walks the same table the
// other way through SetValue and then replaces both lists. SetValue and replaceNSaveList open no
// transaction themselves, so a caller that needs several writes to hold together must open one.
QString TMyDbCls::GetValue(const QString& key)
{
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT cValue FROM tSetSys WHERE cKey = :key"),
                             {{QStringLiteral("key"), key}});
    // A key without a row gives a null string.
    const QString value = q.next() ? fieldText(q, QStringLiteral("cValue")) : QString();
    q.finish();
    return value;
}

bool TMyDbCls::SetValue(const QString& key, const QString& Value)
{
    const DbParams params = {{QStringLiteral("key"), key},
                             {QStringLiteral("value"), Value},
                             {QStringLiteral("changed"), dateParam(clockNow())}};
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT cKey FROM tSetSys WHERE cKey = :key"),
                             {{QStringLiteral("key"), key}});
    const bool exists = q.next();
    // The same query object runs the write next, so the look-up has to be finished first.
    q.finish();
    if (exists) {
        execQuery(qryTempA,
                  QStringLiteral("UPDATE tSetSys SET cValue = :value, dChgDate = :changed WHERE cKey = :key"),
                  params);
    } else {
        execQuery(
            qryTempA,
            QStringLiteral("INSERT INTO tSetSys (cKey, cValue, dChgDate) VALUES (:key, :value, :changed)"),
            params);
    }
    return true;
}

// Adds the stored texts to what the lists already hold instead of replacing it. Type 0 goes to the
// answers, every other type to the questions.
void TMyDbCls::GetNSaveList(SortedStringList& NMsgAnswersSaveList, SortedStringList& NMsgAdvisorySaveList)
{
    QStringList answers = NMsgAnswersSaveList.items();
    QStringList questions = NMsgAdvisorySaveList.items();
    QSqlQuery& q = openQuery(qryTempB, QStringLiteral("SELECT cNMsg, iMsgType FROM tNSave"));
    while (q.next()) {
        const QString entry = fieldText(q, QStringLiteral("cNMsg"));
        (fieldInt(q, QStringLiteral("iMsgType")) == 0 ? answers : questions) << entry;
    }
    q.finish();
    NMsgAnswersSaveList.set(answers);
    NMsgAdvisorySaveList.set(questions);
}

bool TMyDbCls::SetNSaveList(const QStringList& NSaveList, int MegType)
{
    // All or nothing: a list half replaced would keep texts the seller removed.
    DbTransaction transaction(FconData);
    replaceNSaveList(NSaveList, MegType);
    transaction.commit();
    return true;
}

// Writes only the differences, comparing without regard to case. With "Hello" and "Bye" stored and
// "hello" and "Thanks" wanted, "Hello" stays as spelled, "Bye" is deleted and "Thanks" is
// inserted.
void TMyDbCls::replaceNSaveList(const QStringList& NSaveList, int MegType)
{
    struct Row
    {
        int id;
        QString text;
    };
    // All rows are collected before any is deleted, because the deletes run on the query that
    // reads them.
    std::vector<Row> rows;
    QSqlQuery& q = openQuery(qryTempB, QStringLiteral("SELECT iId, cNMsg FROM tNSave WHERE iMsgType = :type"),
                             {{QStringLiteral("type"), MegType}});
    while (q.next())
        rows.push_back({fieldInt(q, QStringLiteral("iId")), fieldText(q, QStringLiteral("cNMsg"))});
    q.finish();

    QStringList stored;
    for (const Row& row : rows) {
        if (NSaveList.contains(row.text, Qt::CaseInsensitive)) {
            stored << row.text;
        } else {
            execQuery(qryTempB, QStringLiteral("DELETE FROM tNSave WHERE iId = :id"),
                      {{QStringLiteral("id"), row.id}});
        }
    }
    for (const QString& item : NSaveList) {
        if (stored.contains(item, Qt::CaseInsensitive))
            continue;
        execQuery(qryTempB, QStringLiteral("INSERT INTO tNSave (cNMsg, iMsgType) VALUES (:text, :type)"),
                  {{QStringLiteral("text"), item}, {QStringLiteral("type"), MegType}});
        // Remembering the new text keeps a repeat later in the list, even in other case, from
        // being inserted twice.
        stored << item;
    }
}

void TMyDbCls::GetSysSet(TMyComm& MyCommTemp, bool GetDef)
{
    // With the rows gone, every GetValue below returns a null string for load to deal with. The
    // question index's version key lives in this table too, so the next refreshQuestionIndex
    // rebuilds the index. The lists in tNSave are not reset.
    if (GetDef)
        MyExecSql(QStringLiteral("DELETE FROM tSetSys"));
    GetNSaveList(MyCommTemp.NMsgAnswersSaveList, MyCommTemp.NMsgAdvisorySaveList);
    for (const SystemSetting& setting : SystemSettings::table())
        SystemSettings::load(setting, MyCommTemp, GetValue(QLatin1String(setting.key)));
}

bool TMyDbCls::SaveSysSet(const TMyComm& c)
{
    // All or nothing: a save that fails half-way would leave the dialog's
    // settings partly old, partly new.
    try {
        DbTransaction transaction(FconData);
        for (const SystemSetting& setting : SystemSettings::table()) {
            // Settings not marked as saved are still loaded by GetSysSet, but their rows are left
            // alone here.
            if (setting.saved)
                SetValue(QLatin1String(setting.key), SystemSettings::text(setting, c));
        }
        // Called directly, not through SetNSaveList, since the transaction is already open. The
        // types 0 and 1 must match how GetNSaveList sorts the rows.
        replaceNSaveList(c.NMsgAnswersSaveList.items(), 0);
        replaceNSaveList(c.NMsgAdvisorySaveList.items(), 1);
        transaction.commit();
    } catch (const DbError& error) {
        // Only a DbError becomes a false result; any other exception passes on to the caller.
        logCaught("saving the settings", error);
        return false;
    }
    return true;
}
