#pragma once

#include "DailyTallyRow.h"
#include "DbConnection.h"
#include "IMyDbClsInt.h"
#include "MissedQuestion.h"
#include "StoreRows.h"
#include "StoredQuestion.h"
#include "tGuestbook.h"

#include "matching/QuestionTerms.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Named statement parameters: {{"key", value}, ...}; the statement text names
// them with a leading colon (":key"). Values that come from people are always
// passed this way, never spliced into the statement text. A QString value is
// never bound as NULL (an empty text stays empty, so it can be looked up); pass
// QVariant(QMetaType(QMetaType::QString)) for a deliberate NULL.
using DbParams = QList<std::pair<QString, QVariant>>;

// The data store. Operations are grouped by domain into TMyDbCls*.cpp files;
// they share the three statement objects and the helpers below.
//
// Statement objects: qryTempA runs reads and single-record edits, qryTempB
// statements without a result, keyword rows and exclusion-list rows,
// qryTempThr the short-key lookup. An operation reuses its statement object.
//
// The object works on the connection it was made with and must not outlive it.
class LearnedRows;
class QuestionIndex;

class TMyDbCls : public IMyDbClsInt
{
public:
    explicit TMyDbCls(DbConnection& conData);
    ~TMyDbCls() override;
    TMyDbCls(const TMyDbCls&) = delete;
    TMyDbCls& operator=(const TMyDbCls&) = delete;

    // Runs one statement without result on qryTempB and returns the number of
    // affected rows. Throws DbError.
    int MyExecSql(const QString& SqlStr, const DbParams& params = {});

    DbConnection& connection() { return FconData; }
    const DbDialect& dialect() const { return FconData.dialect(); }

    // Knowledge base (matching).
    bool SaveNodeDb(tNodeData& NodeData, int SaveType) override;
    // Stores learned question-and-answer pairs (a chat-log import) with the
    // result SaveNodeDb(node, 1) gives for each in turn, a later pair finding
    // the entry an earlier one of the batch made; each node gets its ID,
    // frequency and keywords as there. The batch is one change of the
    // similar-question index. In the caller's transaction when one is open
    // (else one of its own). Returns the number of pairs stored.
    int SaveLearnedBatch(std::vector<tNodeData>& nodes);
    // The same with each pair's row of the similar-question index made
    // beforehand (learnedQuestionOf), one for each node.
    int SaveLearnedBatch(std::vector<tNodeData>& nodes, std::vector<StoredQuestion>& questions);
    // A learned pair's question as SaveLearnedBatch stores it, and its row
    // of the similar-question index with the terms cut. Reads no row: any
    // thread may call it.
    static QString learnedQuestionText(const tNodeData& node);
    static StoredQuestion learnedQuestionOf(const tNodeData& node);
    bool GetNodeDataList(tNodeData& PNodeData, tNodeDataList& NodeDataList) override;
    bool DelNodeDataDb(tNodeData& NodeData) override;
    bool DelWordList(int iSmartId) override;
    bool ExchangeNode(tNodeData& NodeDataA, tNodeData& NodeDataB) override;
    bool SaveWordList(int iSmartId, QStringList& WordList, bool DelNotEx) override;
    int GetMaxSort(int PID, int _type) override;
    QString ShortKeyToStr(const QString& ShortKey) override;
    bool ExShortKey(int iSmartId, const QString& ShortKey) override;
    // Writes the entry's position alone (tNodeData.iSort of a category,
    // tSmartDb.iSort of an entry): saving an entry by SaveNodeDb keeps its
    // stored position, so a move that changes it writes it here. True when a
    // row changed.
    bool SaveNodeSort(const tNodeData& NodeData);
    // Stores new quick phrases as the last children of category PID, in list
    // order, in one transaction (the caller's, when one is open): what a
    // phrase import writes. Each phrase gets its ID and position. `progress`
    // is told how many are stored after each; when it returns false nothing
    // is kept and the result is -1. Otherwise the number stored.
    int AppendPhrases(int PID, std::vector<tNodeData>& phrases,
                      const std::function<bool(int)>& progress = {});
    // Stores entries that have no row yet (an import of a phrase file), in
    // list order, each as a new row under its PID at the position its Sort
    // gives: the caller has worked the positions out, so no category's last
    // position is read. Each gets its ID; a phrase its keyword rows, and its
    // question joins the similar-question index as with SaveNodeDb. In the
    // caller's transaction when one is open.
    void StoreNewEntries(std::vector<tNodeData>& nodes);
    bool AddExKey(const QString& Str, QStringList& KeyList) override;
    bool QAnswersMsgListOfKey(const QString& key, tNodeDataList& NodeDataList, int Max) override;
    bool QAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList,
                               tNodeDataList& NodeDataList, int Max, int MinScore) override;
    bool GetNodeDataListOfcAdvisoryMsg(const QString& cAdvisoryMsg, tNodeDataList& NodeDataList) override;
    // All look-ups on one snapshot of the database (one read transaction).
    QStringList questionKeywords(const QString& question) override;
    std::vector<SimilarAnswer> SimilarAnswers(const QString& question, int Max) override;
    QHash<int, double> SimilarityOf(const QString& question, const std::vector<int>& entries) override;
    // Indexes every entry's stored questions afresh for the similar-question
    // search (one transaction). The upgrade does it when the way questions are
    // cut has changed; a bulk import that writes rows itself calls it after.
    // Returns the number of stored questions indexed.
    int rebuildQuestionIndex();
    // Reads the similar-question index into memory now instead of at the
    // first search (a second or two for 100,000 entries): the start does it,
    // so that the first buyer's question does not wait for it.
    void prepareSimilarSearch() override;

    // Settings.
    void GetSysSet(TMyComm& MyCommTemp, bool GetDef) override;
    QString GetValue(const QString& key) override;
    bool SetValue(const QString& key, const QString& Value) override;
    bool SaveSysSet(const TMyComm& MyCommTemp) override;
    void GetNSaveList(SortedStringList& NMsgAnswersSaveList, SortedStringList& NMsgAdvisorySaveList) override;
    bool SetNSaveList(const QStringList& NSaveList, int MegType) override;

    // Shop keys.
    bool GetAppKeyInfo(tAppKeyInfo& AppKeyInfo) override;
    bool SaveAppKeyInfo(tAppKeyInfo& AppKeyInfo) override;

    // Served accounts.
    bool ChgRunType(const QString& Account, int RunType) override;
    QList<StoredAccount> ReadAccounts() override;

    // Customers and guestbook.
    bool GetBuyerInfo(tBuyerInfo& BuyerInfo) override;
    bool SetBuyerInfo(tBuyerInfo& BuyerInfo, bool SaveAll, const QString& AddRemark) override;
    bool SaveGuestbook(const tGuestbook& Guestbook) override;

    // Browsing windows (TMyDbClsBrowse.cpp). Deletes knowledge-base entries
    // with their keyword rows and stored questions in one transaction;
    // `progress` hears the number done after each. Returns the number deleted.
    int DeleteKbEntries(const QList<int>& ids, const std::function<void(int)>& progress = {});
    // Writes an entry the seller typed (iSmartId 0: a new one, which gets its
    // id), its question trimmed, short key empty, with `keywords` as its
    // keyword rows. The frequency of an existing entry stays. False when the
    // keyword rows could not be stored (the entry itself is kept).
    bool SaveKbEntry(int& iSmartId, const QString& question, const QString& answer, QStringList keywords);
    // An entry's stored keywords, trimmed.
    QStringList KbKeywords(int iSmartId) { return readKeywords(iSmartId); }
    // The fields the customer edit dialog changes, by record key.
    struct BuyerEdit
    {
        QString cAlipay, cName, cState, cCity, cTel, cMail, cRemarks;
    };
    bool SaveBuyerEdit(int iBuyerid, const BuyerEdit& edit);
    int DeleteBuyers(const QList<int>& ids);
    // Buyer accounts with guestbook messages at or after `since`, and one
    // buyer's messages (oldest first).
    QStringList GuestbookAccounts(const QDateTime& since);
    QList<tGuestbook> GuestbookMessages(const QString& buyer, const QDateTime& since);
    int DeleteGuestbook(const QList<int>& ids);
    // Marks messages read (bCheck, dCheckData now) or unread.
    int SetGuestbookRead(const QList<int>& ids, bool read);

    // The teaching list (TMyDbClsMisses.cpp).
    bool RecordMiss(const QString& question, const QString& account, const QString& example) override;
    // In one transaction: one wait for the disk for the lot. When that fails
    // they are written one by one, so one bad row costs only itself.
    int RecordMisses(const QList<MissToRecord>& misses) override;
    // Questions grouped by normalised form, most asked first (ties: last asked
    // first); top <= 0: all.
    QList<MissedQuestion> MissRanking(int top);
    // The question leaves the list (answered or dismissed); rows removed.
    int ForgetMiss(const QString& normalised);
    // The form a question is counted under.
    static QString missKey(const QString& question);

    // The daily tally (TMyDbClsTally.cpp). Adds the rows' counts to the
    // stored rows of their day, account and run mode, made when missing, in
    // one transaction; the additions happen in the database, so writers on
    // other connections lose none of theirs.
    bool AddTally(const std::vector<DailyTallyRow>& rows) override;
    // The tally of the days from `from` to `to` (both included), summed over
    // the accounts (or of `account` alone), one row per day and run mode.
    std::vector<DailyTallyRow> ReadTally(const QDate& from, const QDate& to, const QString& account);
    // The first and last day with a row (of `account`); invalid dates when none.
    std::pair<QDate, QDate> TallySpan(const QString& account);
    // Every account with a tally row.
    QStringList TallyAccounts();
    // How a day is kept (yyyymmdd).
    static int tallyDay(const QDate& day);
    // The teaching list's questions asked between the two days (both
    // included), of `account` when given, most asked first, at most `top`.
    QList<MissedQuestion> MissRankingBetween(const QDate& from, const QDate& to, const QString& account,
                                             int top);

    // Schema upgrade.
    bool UpDbField() override;
    // The steps the last UpDbField ran ("3 tSmartDb.iKeyCount"), and the
    // statements it executed, in order.
    QStringList lastUpgradeSteps() const { return m_upgradeSteps; }
    QStringList lastUpgradeStatements() const { return m_upgradeStatements; }

protected:
    // Prepares `sql` on `query`, binds the parameters and runs it; throws DbError.
    // Text values are bound through the dialect (never null, NUL-safe).
    QSqlQuery& openQuery(QSqlQuery& query, const QString& sql, const DbParams& params = {});
    // As openQuery for a statement without result; returns the affected rows.
    int execQuery(QSqlQuery& query, const QString& sql, const DbParams& params = {});
    // Writes one record on qryTempA: updates row `id` (key column `keyColumn`)
    // when `exists`, else inserts it. The column names are the caller's own
    // constants, every value a parameter. Returns the row's key.
    int saveRow(const QString& table, const QString& keyColumn, bool exists, int id, DbParams values);

    // Column values of the current row. Texts are trimmed (fieldRawText keeps the blanks).
    QString fieldText(const QSqlQuery& query, const QString& column) const;
    // A row of tMissedQuestion as selected by the rankings (accounts sorted).
    MissedQuestion missedQuestionOf(const QSqlQuery& query) const;
    QString fieldRawText(const QSqlQuery& query, const QString& column) const;
    static int fieldInt(const QSqlQuery& query, const QString& column, int nullValue = 0);
    static bool fieldIsNull(const QSqlQuery& query, const QString& column);
    static Currency fieldMoney(const QSqlQuery& query, const QString& column);
    static QDateTime fieldDate(const QSqlQuery& query, const QString& column);
    static bool fieldBool(const QSqlQuery& query, const QString& column);

    QVariant textParam(const QString& value) const { return dialect().textParam(value); }
    QVariant moneyParam(Currency value) const { return dialect().moneyParam(value); }
    static QVariant dateParam(const QDateTime& value) { return DbDialect::dateParam(value); }

    DbConnection& FconData;
    QSqlQuery qryTempA;
    QSqlQuery qryTempB;
    QSqlQuery qryTempThr;

private:
    // Knowledge base and answer search (TMyDbClsKb.cpp, TMyDbClsMatch.cpp).
    // A statement prepared once and kept: the answer search runs the same few
    // statements dozens of times per question. Prepared again when the
    // connection was reopened meanwhile.
    QSqlQuery& runCached(const QString& sql, const DbParams& params);
    QSqlQuery& runCached(const QString& sql, const std::function<void(QSqlQuery&)>& bind);
    // Reads of many small rows, on SQLite past the query class.
    StoreRows storeRows();
    // A search result or phrase node from a tSmartDb row.
    void readEntryNode(const QSqlQuery& query, tNodeData& node) const;
    // The stored keywords of an entry, trimmed, in store order.
    QStringList readKeywords(int iSmartId);
    // Inserts a new quick phrase at its PID and Sort, with its keyword rows.
    void insertPhraseRow(tNodeData& phrase, const QDateTime& now);
    // Writes a new iSort (categories: tNodeData, entries: tSmartDb); rows changed.
    int writeSort(bool category, int id, int sort);

    std::map<QString, std::unique_ptr<QSqlQuery>> m_cachedQueries;

    // SetNSaveList inside the caller's transaction.
    void replaceNSaveList(const QStringList& NSaveList, int MegType);

    int runUpgradeStatement(const QString& sql, const DbParams& params = {});

    // The similar-question index (TMyDbClsSimilar.cpp): a saved entry's
    // question joins its stored questions (or replaces them), a deleted
    // entry's leave. Each is written in the caller's transaction as change
    // `seq`, from beginIndexChange.
    void indexQuestion(int iSmartId, const QString& question, bool replace, qint64 seq);
    void unindexEntry(int iSmartId, qint64 seq);
    // The number of a new change to the index. A transaction that will write
    // the index takes it before any other row it writes: the counter's row
    // stays locked until the commit, so two such transactions never each hold
    // a row the other waits for.
    qint64 beginIndexChange();
    // indexQuestion(iSmartId, question, false) for a batch whose change is
    // `seq`, with the question's row made of `question` (its terms may be cut already).
    void indexLearnedQuestion(LearnedRows& rows, int iSmartId, StoredQuestion& stored,
                              const QString& question, qint64 seq);
    // Writes one phrasing's row, cutting its terms unless they are.
    void writeQuestionRow(LearnedRows& rows, int iSmartId, StoredQuestion& stored, const QString& question,
                          qint64 seq);
    // At the upgrade: rebuilds the index when the way questions are cut has
    // changed since it was built, re-keying questions that normalising changes.
    void refreshQuestionIndex();
    // The number of entries re-keyed.
    int rekeyNormalisedQuestions();
    // Brings the index in memory up to the store's last committed change:
    // the changes since the one it holds, or every stored question.
    void syncQuestionIndex();
    // The index brought up to date and weighing terms by the word counts in use.
    const QuestionIndex& currentQuestionIndex();
    void loadQuestionIndex();

    std::unique_ptr<QuestionIndex> m_questionIndex;
    // The change the index in memory holds; -1: none it can be brought up from.
    qint64 m_questionIndexSeq = -1;

    QStringList m_upgradeSteps;
    QStringList m_upgradeStatements;
};
