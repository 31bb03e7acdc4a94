#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;

// The card store behind the module's entry points: card types (item codes with
// prices), cards with number, password and state, the orders and trial
// accounts already served, and a log of recharges and reported results.
// Calls may come from several threads at once; one lock serialises them.
class CardStore
{
public:
    // Card states.
    enum State { Free = 0, Assigned = 1, Recharged = 2, Failed = 3 };

    // Results besides 1 (assigned) and -16 (served before).
    static constexpr int kUnknownType = -3;
    static constexpr int kOutOfStock = -2;
    static constexpr int kBadCard = -1;
    static constexpr int kWrongState = -4;
    static constexpr int kRejected = -5;

    CardStore() = default;
    ~CardStore();
    CardStore(const CardStore&) = delete;
    CardStore& operator=(const CardStore&) = delete;

    // Opens (creating when new) the database file; a new, empty store is
    // filled from seedFile when that file exists.
    bool open(const std::string& dbFile, const std::string& seedFile);
    void close();

    // Type id (> 0) when typeNo is a card type sold at this price (a stored
    // price of 0 accepts any); 0 otherwise.
    int fixCardType(const std::u16string& typeNo, std::int64_t price);
    // Assigns a free card of the type to the order (openType != 0) or to the
    // trial account (openType 0, tid is the account).
    int assignCard(const std::u16string& tid, const std::u16string& typeNo, const std::u16string& optName,
                   const std::u16string& clsAcc, const std::u16string& rechAcc, int openType, int& cardId,
                   std::u16string& cardNo, std::u16string& pwd);
    // Recharges the account with an assigned card. A card number starting
    // with "FAIL" is refused by the recharge service (result kRejected).
    int recharge(const std::u16string& cardNo, const std::u16string& pwd, const std::u16string& rechAcc,
                 std::u16string& intfId, std::u16string& meg);
    // Records the outcome; a failed recharge retires the card and frees the
    // order or account for another try.
    bool saveResult(int rechRes, bool dummySendRes, int cardId, const std::u16string& intfId,
                    const std::u16string& remark);
    // Writes a stock summary (per type: free, assigned, recharged, failed) to `file`.
    bool writeReport(const std::string& file);

private:
    bool exec(const char* sql);
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};
