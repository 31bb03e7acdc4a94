// The schema upgrade that runs at every start: brings a database of an older
// version up to the current columns and tables.
#include "TMyDbCls.h"

#include "DbError.h"
#include "DbSchema.h"
#include "DbTransaction.h"

#include "base/Clock.h"

#include <vector>

namespace {
struct UpgradeStep
{
    int number;
    const char* table;
    const char* column; // nullptr: the step creates `table` (or `index` on it)
    DbType type;
    // Statements that run after the column was added (or the table created).
    std::vector<const char*> followUps;
    // The step creates the answer-start index of DbSchema, named so.
    const char* index = nullptr;
};

const std::vector<UpgradeStep>& upgradeSteps()
{
    using T = DbType;
    static const std::vector<UpgradeStep> steps = {
        {1, "tSmartDb", "iFrequency", T::Integer, {"UPDATE tSmartDb SET iFrequency = 1"}},
        {2, "tSmartDb", "cAdvisoryMsg", T::Text255, {}},
        // Every entry takes the keyword count of one of its keyword rows; entries
        // without keywords get 0.
        {3,
         "tSmartDb",
         "iKeyCount",
         T::Integer,
         {"UPDATE tSmartDb SET iKeyCount = tWordList.iWordCount FROM tWordList "
          "WHERE tSmartDb.iSmartId = tWordList.iSmartId",
          "UPDATE tSmartDb SET iKeyCount = 0 WHERE iKeyCount IS NULL"}},
        {4, "tBuyerInfo", "dAddTime", T::DateTime, {"UPDATE tBuyerInfo SET dAddTime = :now"}},
        {5, "tBuyerInfo", "iUserId", T::Integer, {}},
        {6, "tBuyerInfo", "fCredit", T::Money, {}},
        {7,
         "tBuyerInfo",
         "cRemarks",
         T::LongText,
         {"UPDATE tBuyerInfo SET cRemarks = cMemo WHERE cMemo IS NOT NULL AND cMemo <> ''"}},
        {8, "tBuyerInfo", "cState", T::Text255, {}},
        {9, "tBuyerInfo", "iLevel", T::Integer, {}},
        {10, "tBuyerInfo", "iScore", T::Integer, {}},
        {11, "tBuyerInfo", "iTotal_num", T::Integer, {}},
        {12, "tBuyerInfo", "iGood_num", T::Integer, {}},
        {13, "tBuyerInfo", "iSeller_Level", T::Integer, {}},
        {14, "tBuyerInfo", "iSeller_Score", T::Integer, {}},
        {15, "tBuyerInfo", "iSeller_Total_num", T::Integer, {}},
        {16, "tBuyerInfo", "iSeller_Good_num", T::Integer, {}},
        {17, "tBuyerInfo", "fSeller_Credit", T::Money, {}},
        {18, "tBuyerInfo", "iGetType", T::Integer, {"UPDATE tBuyerInfo SET iGetType = 0"}},
        {19, "tBuyerInfo", "dCreated", T::DateTime, {}},
        {20, "tBuyerInfo", "dLast_visit", T::DateTime, {}},
        {21, "tAppKeyInfo", nullptr, T::AutoKey, {}},
        {22, "tGuestbook", nullptr, T::AutoKey, {}},
        {23, "tNSave", nullptr, T::AutoKey, {}},
        {24, "tUserInfo", "apiId", T::Integer, {}},
        {25, "tUserInfo", "cMenuName", T::Text255, {}},
        {26, "tSmartQuestion", nullptr, T::AutoKey, {}},
        // 27 and 28 made tables that have since been retired.
        {29, "tMissedQuestion", nullptr, T::AutoKey, {}},
        // Learning looks each answer up: without it, every learned pair read the whole table.
        {30, "tSmartDb", nullptr, T::AutoKey, {}, DbSchema::kAnswerStartIndex},
        // The similar-question index keeps each stored question's terms with
        // it; the index is rebuilt after the steps, which fills them in.
        {31, "tSmartQuestion", "cTerms", T::LongText, {}},
        {32, "tSmartQuestion", "iSeq", T::Integer, {"UPDATE tSmartQuestion SET iSeq = 0"}},
        {33, "tQuestionGone", nullptr, T::AutoKey, {}},
        {34, "tIndexSeq", nullptr, T::AutoKey, {"INSERT INTO tIndexSeq (iSeq) VALUES (0)"}},
        // The daily tally of the statistics window.
        {35, "tDailyTally", nullptr, T::AutoKey, {DbSchema::kDailyTallyKeySql}},
    };
    return steps;
}
} // namespace

int TMyDbCls::runUpgradeStatement(const QString& sql, const DbParams& params)
{
    m_upgradeStatements << sql;
    return MyExecSql(sql, params);
}

bool TMyDbCls::UpDbField()
{
    m_upgradeSteps.clear();
    m_upgradeStatements.clear();
    QSqlDatabase& db = FconData.database();
    try {
        for (const UpgradeStep& step : upgradeSteps()) {
            const QString table = QLatin1String(step.table);
            qryTempA.finish();
            qryTempB.finish();
            bool missing = false;
            if (step.index) {
                missing = !dialect().indexExists(db, QLatin1String(step.index));
            } else if (step.column) {
                missing = !dialect().columnNames(db, table).contains(QLatin1String(step.column),
                                                                     Qt::CaseInsensitive);
            } else {
                missing = !dialect().tableExists(db, table);
            }
            if (!missing)
                continue;

            // One transaction per step: a step that fails half-way leaves no
            // column behind, so the next start runs the whole step again instead
            // of skipping it with its follow-up statements undone.
            DbTransaction transaction(FconData);
            if (step.index) {
                runUpgradeStatement(DbSchema::answerStartIndexSql(dialect()));
            } else if (step.column) {
                runUpgradeStatement(dialect().addColumnSql(table, QLatin1String(step.column), step.type));
            } else {
                runUpgradeStatement(DbSchema::createTableSql(dialect(), *DbSchema::table(table), false));
            }
            for (const char* followUp : step.followUps) {
                const QString sql = QLatin1String(followUp);
                DbParams params;
                if (sql.contains(QLatin1String(":now")))
                    params.append({QStringLiteral("now"), dateParam(clockNow())});
                runUpgradeStatement(sql, params);
            }
            transaction.commit();
            m_upgradeSteps << QStringLiteral("%1 %2%3")
                                  .arg(step.number)
                                  .arg(table)
                                  .arg(step.index    ? u' ' + QLatin1String(step.index)
                                       : step.column ? u'.' + QLatin1String(step.column)
                                                     : QString());
        }
        DbSchema::ensureIndexes(db, dialect());
        refreshQuestionIndex();
    } catch (const DbError&) {
        return false;
    }
    return true;
}
