#pragma once

#include "IEngineObserver.h"

#include "store/DailyTallyRow.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

class QTimer;

// Counts what the workers report for the statistics window's daily tally
// (per day, seller account and run mode) and writes the counts to the store
// in batches from the main thread, every few seconds and at the end of the
// run. A worker only adds to a count in memory: no buyer waits for the
// database on its account.
class DailyTally : public IEngineObserver
{
public:
    static constexpr int kFlushIntervalMs = 5000;

    // Writes every `flushIntervalMs` (0: only when asked) once made on the
    // main thread.
    explicit DailyTally(int flushIntervalMs = kFlushIntervalMs);
    ~DailyTally() override;
    DailyTally(const DailyTally&) = delete;
    DailyTally& operator=(const DailyTally&) = delete;

    void onAutoAnswer(const AutoAnswer& answer) override;
    void onSuggestions(const Suggestions& suggestions) override;
    void onSellerAnswer(const SellerAnswer& answer) override;

    // Main thread: adds what was counted since the last write to the store's
    // tally. Counts a failed write could not take stay for the next one.
    // Returns the number of rows written.
    int flush();
    // Counted and not written yet.
    std::vector<DailyTallyRow> pending() const;

    // Whether the seller took one of the candidates offered: sent it as it
    // was, or edited (the answer holds a candidate, or is most of one), or
    // picked one in the prompt window (`picked` differs from what was picked
    // before the candidates were shown) and then sent something of their own.
    static bool taken(const QString& answer, const QStringList& candidates, const QString& pickedBefore,
                      const QString& pickedNow);

private:
    // Today's row of the account and run mode; under the lock.
    DailyTallyRow& row(const QString& seller, int runMode);
    static QString pickedText();

    struct Offer
    {
        QString question;
        QStringList candidates;
        QString pickedBefore; // the prompt window's last pick when they were shown
    };

    mutable std::mutex m_mutex;
    std::map<std::tuple<QDate, QString, int>, DailyTallyRow> m_pending;
    QHash<QString, Offer> m_offers; // seller + '\n' + buyer
    std::unique_ptr<QTimer> m_timer;
};
