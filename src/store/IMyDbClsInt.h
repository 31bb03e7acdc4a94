#pragma once

#include "DailyTallyRow.h"
#include "matching/SimilarAnswer.h"
#include "records/StoredAccount.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TMyComm;
class SortedStringList;
class tNodeData;
class tNodeDataList;
class tAppKeyInfo;
class tBuyerInfo;
class tGuestbook;

// The data store as the rest of the program sees it. Every SQL statement of the
// program goes through it, on the main thread. Provider errors are raised as
// DbError; a Boolean result means the statements ran (a statement that finds
// no row is no error) unless the operation says otherwise.
class IMyDbClsInt
{
public:
    virtual ~IMyDbClsInt() = default;

    // Knowledge-base entries, quick phrases and their categories.
    virtual bool SaveNodeDb(tNodeData& NodeData, int SaveType) = 0;
    virtual bool GetNodeDataList(tNodeData& PNodeData, tNodeDataList& NodeDataList) = 0;
    virtual bool DelNodeDataDb(tNodeData& NodeData) = 0;
    virtual bool DelWordList(int iSmartId) = 0;
    virtual bool ExchangeNode(tNodeData& NodeDataA, tNodeData& NodeDataB) = 0;
    // WordList may grow (merging keeps stored words while there is room).
    virtual bool SaveWordList(int iSmartId, QStringList& WordList, bool DelNotEx) = 0;

    // The robot met a question it could not answer (the fallback text was
    // sent, or assist mode found no candidate): counted under its normalised
    // form for the seller's teaching list. `example` is the transcript line
    // that asked it. Returns whether a row was written.
    virtual bool RecordMiss(const QString& /*question*/, const QString& /*account*/,
                            const QString& /*example*/)
    {
        return false;
    }

    // A question to count on the teaching list, as RecordMiss takes it.
    struct MissToRecord
    {
        QString question;
        QString account;
        QString example;
    };
    // Several misses at once, as RecordMiss one after the other would count
    // them. Returns how many rows were written.
    virtual int RecordMisses(const QList<MissToRecord>& misses)
    {
        int written = 0;
        for (const MissToRecord& miss : misses)
            written += RecordMiss(miss.question, miss.account, miss.example) ? 1 : 0;
        return written;
    }

    // Adds counts to the daily tally of the statistics window (one batch of
    // the workers' counts). Returns whether they were written.
    virtual bool AddTally(const std::vector<DailyTallyRow>& /*rows*/) { return false; }

    // Every account row of this program, in the store's order (the account
    // code makes the served-account profiles of them).
    virtual QList<StoredAccount> ReadAccounts() = 0;
    // Reads the exclusion lists and every setting into the fields; with GetDef
    // first deletes every stored setting, so the fields get their defaults.
    virtual void GetSysSet(TMyComm& MyCommTemp, bool GetDef) = 0;

    // Shop API keys by the record's apiId (or nick).
    virtual bool GetAppKeyInfo(tAppKeyInfo& AppKeyInfo) = 0;
    // Inserts (apiId < 1) or updates the shop's row, trimmed; false when
    // another row already uses the shop name. A new row's key goes into apiId.
    virtual bool SaveAppKeyInfo(tAppKeyInfo& AppKeyInfo) = 0;

    // One stored setting, trimmed; empty when there is none.
    virtual QString GetValue(const QString& key) = 0;
    virtual bool SetValue(const QString& key, const QString& Value) = 0;

    virtual int GetMaxSort(int PID, int _type) = 0;
    virtual QString ShortKeyToStr(const QString& ShortKey) = 0;
    virtual bool ExShortKey(int iSmartId, const QString& ShortKey) = 0;

    // Sets the run mode of every account row whose name equals Account as the
    // database compares text (ignoring case); true when the statement ran.
    virtual bool ChgRunType(const QString& Account, int RunType) = 0;

    // Answer search.
    virtual bool AddExKey(const QString& Str, QStringList& KeyList) = 0;
    virtual bool QAnswersMsgListOfKey(const QString& key, tNodeDataList& NodeDataList, int Max) = 0;
    virtual bool QAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList,
                                       tNodeDataList& NodeDataList, int Max, int MinScore) = 0;

    // Customer records: false when the buyer has no row.
    virtual bool GetBuyerInfo(tBuyerInfo& BuyerInfo) = 0;
    virtual bool SetBuyerInfo(tBuyerInfo& BuyerInfo, bool SaveAll, const QString& AddRemark) = 0;

    // The schema upgrade run at every start; false when a step failed.
    virtual bool UpDbField() = 0;

    // Writes the settings the settings dialog edits; false at the first failed write.
    virtual bool SaveSysSet(const TMyComm& MyCommTemp) = 0;

    virtual bool SaveGuestbook(const tGuestbook& Guestbook) = 0;

    // The exclusion lists of self-learning (MegType 0 answers, 1 questions).
    virtual void GetNSaveList(SortedStringList& NMsgAnswersSaveList,
                              SortedStringList& NMsgAdvisorySaveList) = 0;
    virtual bool SetNSaveList(const QStringList& NSaveList, int MegType) = 0;

    // The exact-question stage of the answer search alone.
    virtual bool GetNodeDataListOfcAdvisoryMsg(const QString& cAdvisoryMsg, tNodeDataList& NodeDataList) = 0;

    // The stored keywords of a buyer's question: every AddExKey look-up of the
    // question's windows and runs, in one call, so a worker needs one hand-over
    // to the main thread instead of one per character. Stops early when the
    // program is ending.
    virtual QStringList questionKeywords(const QString& question);

    // The similar-question search: at most `Max` entries whose stored
    // questions share the most telling terms with `question` (weighed by how
    // few stored questions hold each term), best first. Runs where the
    // exact and keyword stages found nothing good enough.
    virtual std::vector<SimilarAnswer> SimilarAnswers(const QString& question, int Max);
    // How alike `question` is to each of these entries' stored questions,
    // measured as SimilarAnswers measures (0 for a match that rests on no
    // telling word); an entry without a stored question is left out.
    virtual QHash<int, double> SimilarityOf(const QString& question, const std::vector<int>& entries);
    // Makes the first similar-question search as fast as the next ones.
    virtual void prepareSimilarSearch() {}
};
