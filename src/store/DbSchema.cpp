#include "DbSchema.h"

#include "DbError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
void execDdl(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DbError(query.lastError().text());
}

void createTables(QSqlDatabase& db, const DbDialect& dialect, bool baseOnly)
{
    if (!db.transaction())
        throw DbError(db.lastError().text());
    try {
        for (const DbSchema::Table& table : DbSchema::tables()) {
            if (baseOnly && !table.base)
                continue;
            execDdl(db, DbSchema::createTableSql(dialect, table, baseOnly));
        }
        // Older versions had no such index: the upgrade creates it on their databases.
        if (!baseOnly) {
            execDdl(db, DbSchema::answerStartIndexSql(dialect));
            // The similar-question index's change counter has its one row from the start.
            execDdl(db, QStringLiteral("INSERT INTO tIndexSeq (iSeq) VALUES (0)"));
            execDdl(db, QLatin1String(DbSchema::kDailyTallyKeySql));
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DbError(db.lastError().text());
}
} // namespace

const std::vector<DbSchema::Table>& DbSchema::tables()
{
    using T = DbType;
    static const std::vector<Table> all = {
        {"tSmartDb",
         true,
         {{"iSmartId", T::AutoKey, true, nullptr},
          {"iClassID", T::Integer, true, nullptr},
          {"iCateType", T::Integer, true, nullptr},
          {"cShortKey", T::Text255, true, nullptr},
          {"cAnswersMsg", T::LongText, true, nullptr},
          {"cAdvisoryMsg", T::Text255, false, nullptr},
          {"iFrequency", T::Integer, false, nullptr},
          {"iKeyCount", T::Integer, false, nullptr},
          {"iSort", T::Integer, true, nullptr},
          {"bIsOver", T::Boolean, true, nullptr},
          {"iOptId", T::Integer, true, nullptr},
          {"dAddTime", T::DateTime, true, nullptr}}},
        {"tWordList",
         true,
         {{"iSmartId", T::Integer, true, nullptr},
          {"cWord", T::Text255, true, nullptr},
          {"fWeights", T::Money, true, nullptr},
          {"iWordCount", T::Integer, true, nullptr},
          {"fScore", T::Money, true, nullptr},
          {"iFrequency", T::Integer, true, "0"}}},
        {"tNodeData",
         true,
         {{"ID", T::AutoKey, true, nullptr},
          {"PID", T::Integer, true, nullptr},
          {"iType", T::Integer, true, nullptr},
          {"cName", T::LongText, true, nullptr},
          {"iSort", T::Integer, true, nullptr}}},
        {"tSetSys",
         true,
         {{"cKey", T::Text255, true, nullptr},
          {"cValue", T::LongText, true, nullptr},
          {"dChgDate", T::DateTime, true, nullptr}}},
        {"tNSave",
         false,
         {{"iId", T::AutoKey, false, nullptr},
          {"cNMsg", T::Text255, false, nullptr},
          {"iMsgType", T::Integer, false, nullptr}}},
        {"tUserInfo",
         true,
         {{"iUserId", T::AutoKey, true, nullptr},
          {"iUserType", T::Integer, true, nullptr},
          {"iRunType", T::Integer, true, nullptr},
          {"cAccount", T::Text255, true, nullptr},
          {"iSysType", T::Integer, true, nullptr},
          {"cRemark", T::Text255, true, nullptr},
          {"dChgDate", T::DateTime, true, nullptr},
          {"dCreateData", T::DateTime, true, nullptr},
          {"iOptId", T::Integer, true, nullptr},
          {"apiId", T::Integer, false, nullptr},
          {"cMenuName", T::Text255, false, nullptr}}},
        {"tAppKeyInfo",
         false,
         {{"apiId", T::AutoKey, false, nullptr},
          {"nick", T::Text255, false, nullptr},
          {"appkey", T::Text255, false, nullptr},
          {"appsecret", T::Text255, false, nullptr},
          {"sessionkey", T::Text255, false, nullptr}}},
        {"tGuestbook",
         false,
         {{"ID", T::AutoKey, false, nullptr},
          {"cSeftAccName", T::Text255, false, nullptr},
          {"cClassAccName", T::Text255, false, nullptr},
          {"cMessage", T::LongText, false, nullptr},
          {"dData", T::DateTime, false, nullptr},
          {"bCheck", T::Boolean, false, nullptr},
          {"dCheckData", T::DateTime, false, nullptr}}},
        // Every question an entry was stored for (as typed, at most a few per
        // entry) with the terms the similar-question search compares
        // (QuestionIndex::encode) and the change that wrote it. The search
        // holds the index in memory and brings it up to date by change number:
        // tIndexSeq holds the last one, tQuestionGone the entries whose
        // questions a change removed (0: all of them).
        {"tSmartQuestion",
         false,
         {{"iSmartId", T::Integer, false, nullptr},
          {"iPhrase", T::Integer, false, nullptr},
          {"cQuestion", T::Text255, false, nullptr},
          {"iLength", T::Integer, false, nullptr},
          {"cTerms", T::LongText, false, nullptr},
          {"iSeq", T::Integer, false, nullptr}}},
        {"tQuestionGone",
         false,
         {{"iSeq", T::Integer, false, nullptr}, {"iSmartId", T::Integer, false, nullptr}}},
        {"tIndexSeq", false, {{"iSeq", T::Integer, false, nullptr}}},
        // Questions the robot could not answer, one row per normalised
        // question: how often and when, the seller accounts that met it (one
        // per line) and the line that first asked it.
        {"tMissedQuestion",
         false,
         {{"ID", T::AutoKey, false, nullptr},
          {"cNormalised", T::Text255, false, nullptr},
          {"cAccount", T::LongText, false, nullptr},
          {"iCount", T::Integer, false, nullptr},
          {"dFirst", T::DateTime, false, nullptr},
          {"dLast", T::DateTime, false, nullptr},
          {"cExample", T::LongText, false, nullptr}}},
        // What the robot did, per day, seller account and run mode: rows
        // are only ever added to (AddTally), so desktops sharing a server
        // each add their counts. One row per key (ixDailyTallyKey).
        {"tDailyTally",
         false,
         {{"iDay", T::Integer, false, nullptr}, // yyyymmdd
          {"cAccount", T::Text255, false, nullptr}, {"iRunType", T::Integer, false, nullptr},
          {"iQuestions", T::Integer, false, "0"},   {"iExact", T::Integer, false, "0"},
          {"iKeyword", T::Integer, false, "0"},     {"iSimilar", T::Integer, false, "0"},
          {"iMenu", T::Integer, false, "0"},        {"iFallback", T::Integer, false, "0"},
          {"iHandOff", T::Integer, false, "0"},     {"iAssistShown", T::Integer, false, "0"},
          {"iAssistTaken", T::Integer, false, "0"}, {"iLearned", T::Integer, false, "0"},
          {"iReply0", T::Integer, false, "0"},      {"iReply1", T::Integer, false, "0"},
          {"iReply2", T::Integer, false, "0"},      {"iReply3", T::Integer, false, "0"},
          {"iReply4", T::Integer, false, "0"},      {"iReply5", T::Integer, false, "0"},
          {"iReply6", T::Integer, false, "0"},      {"iReply7", T::Integer, false, "0"},
          {"iReply8", T::Integer, false, "0"},      {"iReply9", T::Integer, false, "0"},
          {"iReply10", T::Integer, false, "0"},     {"iReply11", T::Integer, false, "0"}}},
        {"tBuyerInfo",
         true,
         {{"iBuyerid", T::AutoKey, true, nullptr},
          {"cClassAccName", T::Text255, true, nullptr},
          {"cName", T::Text255, true, nullptr},
          {"cCity", T::Text255, true, nullptr},
          {"cTel", T::Text255, true, nullptr},
          {"cMail", T::Text255, true, nullptr},
          {"cAlipay", T::Text255, true, nullptr},
          {"cMemo", T::Text255, true, nullptr},
          {"cUserId", T::Text255, true, nullptr},
          {"dAddTime", T::DateTime, false, nullptr},
          {"iUserId", T::Integer, false, nullptr},
          {"fCredit", T::Money, false, nullptr},
          {"cRemarks", T::LongText, false, nullptr},
          {"cState", T::Text255, false, nullptr},
          {"iLevel", T::Integer, false, nullptr},
          {"iScore", T::Integer, false, nullptr},
          {"iTotal_num", T::Integer, false, nullptr},
          {"iGood_num", T::Integer, false, nullptr},
          {"iSeller_Level", T::Integer, false, nullptr},
          {"iSeller_Score", T::Integer, false, nullptr},
          {"iSeller_Total_num", T::Integer, false, nullptr},
          {"iSeller_Good_num", T::Integer, false, nullptr},
          {"fSeller_Credit", T::Money, false, nullptr},
          {"iGetType", T::Integer, false, nullptr},
          {"dCreated", T::DateTime, false, nullptr},
          {"dLast_visit", T::DateTime, false, nullptr}}},
    };
    return all;
}

const std::vector<DbSchema::Index>& DbSchema::indexes()
{
    static const std::vector<Index> all = {
        // Keyword look-ups and the grouped score of the answer search read only
        // these columns: the index alone answers them, without a row fetch per
        // keyword row (common keywords have thousands).
        {"ixWordListWordScore", "tWordList", "cWord, iSmartId, fScore, iFrequency"},
        {"ixWordListSmartId", "tWordList", "iSmartId"},
        {"ixSmartDbAdvisoryMsg", "tSmartDb", "cAdvisoryMsg"},
        // A category's phrases are read in order, and a new one takes the
        // largest position of its category plus one: both from the index
        // alone, however many phrases the category holds.
        {"ixSmartDbClassSort", "tSmartDb", "iClassID, iSort"},
        // Short keys are looked up each time the seller's typing changes;
        // phrase categories are read by parent when the phrase tree loads.
        {"ixSmartDbShortKey", "tSmartDb", "cShortKey"},
        {"ixNodeDataPidSort", "tNodeData", "PID, iSort"},
        {"ixSetSysKey", "tSetSys", "cKey"},
        {"ixUserInfoAccount", "tUserInfo", "cAccount"},
        {"ixBuyerInfoAccName", "tBuyerInfo", "cClassAccName"},
        {"ixNSaveMsgType", "tNSave", "iMsgType"},
        {"ixGuestbookAccName", "tGuestbook", "cClassAccName"},
        {"ixSmartQuestionSmartId", "tSmartQuestion", "iSmartId"},
        {"ixSmartQuestionSeq", "tSmartQuestion", "iSeq"},
        {"ixQuestionGoneSeq", "tQuestionGone", "iSeq"},
        // A question is counted up by its text; the list reads the most
        // asked from the index alone, however long the table.
        {"ixMissedQuestion", "tMissedQuestion", "cNormalised"},
        {"ixMissedQuestionRank", "tMissedQuestion", "iCount, dLast"},
    };
    return all;
}

const char* const DbSchema::kAnswerStartIndex = "ixSmartDbAnswerStart";
const char* const DbSchema::kDailyTallyKeySql =
    "CREATE UNIQUE INDEX ixDailyTallyKey ON tDailyTally (iDay, cAccount, iRunType)";

QString DbSchema::answerStart(const DbDialect& dialect)
{
    return dialect.isPostgres()
               ? QStringLiteral("substr(lower(CAST(cAnswersMsg AS TEXT)), 1, %1)").arg(kAnswerStartLength)
               : QStringLiteral("substr(cAnswersMsg, 1, %1) COLLATE NOCASE").arg(kAnswerStartLength);
}

QString DbSchema::answerStartOf(const DbDialect& dialect, const QString& parameter)
{
    return dialect.isPostgres() ? QStringLiteral("substr(lower(CAST(%1 AS TEXT)), 1, %2)")
                                      .arg(parameter)
                                      .arg(kAnswerStartLength)
                                : QStringLiteral("substr(%1, 1, %2)").arg(parameter).arg(kAnswerStartLength);
}

QString DbSchema::answerStartIndexSql(const DbDialect& dialect)
{
    // PostgreSQL wants an expression in its own parentheses.
    return QStringLiteral("CREATE INDEX %1 ON tSmartDb (%2)")
        .arg(QLatin1String(kAnswerStartIndex),
             dialect.isPostgres() ? u'(' + answerStart(dialect) + u')' : answerStart(dialect));
}

const DbSchema::Table* DbSchema::table(const QString& name)
{
    for (const Table& t : tables()) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString DbSchema::createTableSql(const DbDialect& dialect, const Table& table, bool baseOnly)
{
    QStringList columns;
    for (const Column& column : table.columns) {
        if (baseOnly && !column.base)
            continue;
        QString text = QLatin1String(column.name) + u' ' + dialect.typeName(column.type);
        if (column.defaultValue)
            text += QStringLiteral(" DEFAULT ") + QLatin1String(column.defaultValue);
        columns << text;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(QLatin1String(table.name), columns.join(QStringLiteral(", ")));
}

void DbSchema::createIfEmpty(QSqlDatabase& db, const DbDialect& dialect)
{
    if (dialect.tableExists(db, QStringLiteral("tSmartDb")))
        return;
    createTables(db, dialect, false);
}

void DbSchema::createBaseSchema(QSqlDatabase& db, const DbDialect& dialect)
{
    createTables(db, dialect, true);
}

const std::vector<const char*>& DbSchema::retiredTables()
{
    // The similar-question index's term rows and counts, from before the
    // terms were kept with each stored question: nothing reads them.
    static const std::vector<const char*> all = {"tQuestionTerm", "tTermStat"};
    return all;
}

const std::vector<const char*>& DbSchema::retiredIndexes()
{
    // Single-column forms of ixSmartDbClassSort and ixNodeDataPidSort, which
    // serve every look-up these did.
    static const std::vector<const char*> all = {"ixSmartDbClassId", "ixNodeDataPid"};
    return all;
}

void DbSchema::ensureIndexes(QSqlDatabase& db, const DbDialect& dialect)
{
    for (const char* table : retiredTables()) {
        if (dialect.tableExists(db, QLatin1String(table)))
            execDdl(db, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    }
    for (const char* index : retiredIndexes()) {
        if (dialect.indexExists(db, QLatin1String(index)))
            execDdl(db, QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
    }
    for (const Index& index : indexes()) {
        const QString table = QLatin1String(index.table);
        if (dialect.indexExists(db, QLatin1String(index.name)) || !dialect.tableExists(db, table))
            continue;
        const QStringList columns = dialect.columnNames(db, table);
        bool present = true;
        for (const QString& column : QString::fromLatin1(index.column).split(u','))
            present = present && columns.contains(column.trimmed(), Qt::CaseInsensitive);
        if (!present)
            continue;
        execDdl(db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(QLatin1String(index.name), table, QLatin1String(index.column)));
    }
}
