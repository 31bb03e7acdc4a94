/*
 * Keeps prepaid cards in an SQLite database and moves each through its states: assignCard takes a
 * free card and returns its id, number and password, recharge spends it by number and password,
 * and saveResult logs the outcome by id and can retire it. The public methods hold one mutex for
 * their whole run and share the single connection m_db, so open must succeed first; without it
 * they return their failure values. Each change of state runs in a transaction together with its
 * log or served row, so both are kept or neither is.
 */
#include "CardStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {
// Runs on every open, so each statement must tolerate tables that already exist. The state column
// holds the State values, and the primary key of served lets each kind and key pair hold only one
// card at a time.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS card_types(
    type_no TEXT PRIMARY KEY,
    title TEXT NOT NULL DEFAULT '',
    price INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS cards(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type_no TEXT NOT NULL,
    card_no TEXT NOT NULL UNIQUE,
    pwd TEXT NOT NULL,
    state INTEGER NOT NULL DEFAULT 0,
    tid TEXT, opt_name TEXT, cls_acc TEXT, rech_acc TEXT,
    assigned_at TEXT, recharged_at TEXT);
CREATE TABLE IF NOT EXISTS served(
    kind INTEGER NOT NULL,
    key TEXT NOT NULL,
    card_id INTEGER NOT NULL,
    PRIMARY KEY(kind, key));
CREATE TABLE IF NOT EXISTS recharges(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    card_id INTEGER, rech_acc TEXT, result INTEGER, message TEXT, at TEXT);
CREATE TABLE IF NOT EXISTS results(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    card_id INTEGER, rech_res INTEGER, dummy_send INTEGER, intf_id TEXT, remark TEXT, at TEXT);
)sql";

// Prepared statement that finalises itself.
struct Statement
{
    // On a failed prepare stmt stays null, so callers check ok() before they bind or step.
    // Instances must be declared after the lock_guard: they are then finalised before the mutex is
    // released, and close() finds no open statement on the connection.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so temporaries such as the
    // result of nowText() may be passed. The length is given in bytes, not in code units.
    void bind(int i, const std::u16string& text)
    {
        sqlite3_bind_text16(stmt, i, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                            SQLITE_TRANSIENT);
    }
    void bind(int i, std::int64_t value) { sqlite3_bind_int64(stmt, i, value); }
    void bind(int i, const std::string& text)
    {
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(stmt); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt, col); }
    // The UTF-16 conversion has to come before the byte count, which then refers to the converted
    // text. SQL NULL gives an empty string. The result is a copy, so it outlives the next step and
    // the statement.
    std::u16string text16(int col) const
    {
        const void* data = sqlite3_column_text16(stmt, col);
        const int bytes = sqlite3_column_bytes16(stmt, col);
        if (!data)
            return {};
        return std::u16string(static_cast<const char16_t*>(data),
                              static_cast<size_t>(bytes) / sizeof(char16_t));
    }
    std::string text(int col) const
    {
        const unsigned char* data = sqlite3_column_text(stmt, col);
        return data ? std::string(reinterpret_cast<const char*>(data)) : std::string();
    }

    sqlite3_stmt* stmt = nullptr;
};

// Local time as fixed-width text, 19 characters long, so stored values compare in time order as
// plain strings.
std::string nowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// Widens char by char, which is right for ASCII only; recharge uses it for the "CS" number.
std::u16string ascii16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Ignores the case of ASCII letters: "fail01" and "FAIL01" both match, while "FAI" is too short.
bool startsWithFail(const std::u16string& cardNo)
{
    static const char16_t prefix[] = u"FAIL";
    if (cardNo.size() < 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        char16_t c = cardNo[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}
} // namespace

CardStore::~CardStore()
{
    close();
}

// Runs one or more statements separated by semicolons and stops at the first error. The caller
// must hold m_mutex and have m_db open.
bool CardStore::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A second call while open returns true and ignores its arguments. Failing to open the file or
// create the tables leaves m_db null, so open can be tried again.
bool CardStore::open(const std::string& dbFile, const std::string& seedFile)
{
    std::lock_guard lock(m_mutex);
    if (m_db)
        return true;
    if (sqlite3_open_v2(dbFile.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Waits up to five seconds when another connection holds the database lock, instead of failing
    // at once.
    sqlite3_busy_timeout(m_db, 5000);
    if (!exec(kSchema)) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Emptiness is judged by card_types alone: once it has a row, the seed is not read again.
    Statement count(m_db, "SELECT COUNT(*) FROM card_types");
    if (count.ok() && count.step() == SQLITE_ROW && count.integer(0) == 0 && !seedFile.empty()) {
        std::ifstream seed(seedFile, std::ios::binary);
        if (seed) {
            std::stringstream content;
            content << seed.rdbuf();
            // One transaction around the whole seed means an error halfway leaves no partial
            // stock. The store still opens then, just empty, and the next open tries the seed
            // again. The seed must not contain its own BEGIN or COMMIT.
            const std::string sql = "BEGIN;" + content.str() + ";COMMIT;";
            if (!exec(sql.c_str()))
                exec("ROLLBACK");
        }
    }
    return true;
}

void CardStore::close()
{
    std::lock_guard lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

int CardStore::fixCardType(const std::u16string& typeNo, std::int64_t price)
{
    std::lock_guard lock(m_mutex);
    if (!m_db || typeNo.empty())
        return 0;
    // The type id is the implicit rowid of the table, since type_no is a text key.
    Statement query(m_db, "SELECT rowid, price FROM card_types WHERE type_no = ?");
    if (!query.ok())
        return 0;
    query.bind(1, typeNo);
    if (query.step() != SQLITE_ROW)
        return 0;
    const std::int64_t stored = query.integer(1);
    // Prices must match exactly: a stored 125000 accepts only 125000, a stored 0 accepts any
    // price.
    if (stored != 0 && stored != price)
        return 0;
    return static_cast<int>(query.integer(0));
}

int CardStore::assignCard(const std::u16string& tid, const std::u16string& typeNo,
                          const std::u16string& optName, const std::u16string& clsAcc,
                          const std::u16string& rechAcc, int openType, int& cardId, std::u16string& cardNo,
                          std::u16string& pwd)
{
    std::lock_guard lock(m_mutex);
    if (!m_db || tid.empty() || typeNo.empty())
        return kUnknownType;
    // Orders and trial accounts get separate key spaces, so an order number that equals an account
    // name does not block it. Any open type other than 0 counts as an order.
    const std::int64_t kind = openType == 0 ? 0 : 1;
    // IMMEDIATE takes the write lock before the first read, so no other connection can serve the
    // same key or take the chosen card between the checks and the update.
    if (!exec("BEGIN IMMEDIATE"))
        return kBadCard;
    // Every exit after BEGIN and before COMMIT must go through this, or the transaction would stay
    // open and the next BEGIN on the connection would fail.
    const auto fail = [this](int code) {
        exec("ROLLBACK");
        return code;
    };

    // Checked before type and stock, so a repeated order gets -16 even when its type is sold out.
    Statement served(m_db, "SELECT card_id FROM served WHERE kind = ? AND key = ?");
    if (!served.ok())
        return fail(kBadCard);
    served.bind(1, kind);
    served.bind(2, tid);
    if (served.step() == SQLITE_ROW)
        return fail(-16);

    Statement type(m_db, "SELECT 1 FROM card_types WHERE type_no = ?");
    if (!type.ok())
        return fail(kBadCard);
    type.bind(1, typeNo);
    if (type.step() != SQLITE_ROW)
        return fail(kUnknownType);

    // The lowest id goes first, so cards are handed out in the order they were added.
    Statement card(m_db,
                   "SELECT id, card_no, pwd FROM cards WHERE type_no = ? AND state = 0 ORDER BY id LIMIT 1");
    if (!card.ok())
        return fail(kBadCard);
    card.bind(1, typeNo);
    if (card.step() != SQLITE_ROW)
        return fail(kOutOfStock);
    const std::int64_t id = card.integer(0);
    std::u16string number = card.text16(1);
    std::u16string password = card.text16(2);

    Statement take(m_db, "UPDATE cards SET state = 1, tid = ?, opt_name = ?, cls_acc = ?, rech_acc = ?, "
                         "assigned_at = ? WHERE id = ? AND state = 0");
    Statement mark(m_db, "INSERT INTO served(kind, key, card_id) VALUES(?, ?, ?)");
    if (!take.ok() || !mark.ok())
        return fail(kBadCard);
    take.bind(1, tid);
    take.bind(2, optName);
    take.bind(3, clsAcc);
    take.bind(4, rechAcc);
    take.bind(5, nowText());
    take.bind(6, id);
    mark.bind(1, kind);
    mark.bind(2, tid);
    mark.bind(3, id);
    // The order of these tests matters: sqlite3_changes reports the latest change, so it must be
    // read before the insert into served runs. A count other than 1 means the card was not free
    // any more.
    if (take.step() != SQLITE_DONE || sqlite3_changes(m_db) != 1 || mark.step() != SQLITE_DONE)
        return fail(kBadCard);
    if (!exec("COMMIT"))
        return fail(kBadCard);

    // The outputs are written only after the commit, so on any other result the caller's variables
    // are unchanged.
    cardId = static_cast<int>(id);
    cardNo = std::move(number);
    pwd = std::move(password);
    return 1;
}

int CardStore::recharge(const std::u16string& cardNo, const std::u16string& pwd,
                        const std::u16string& rechAcc, std::u16string& intfId, std::u16string& meg)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return kBadCard;
    Statement card(m_db, "SELECT id, pwd, state FROM cards WHERE card_no = ?");
    if (!card.ok())
        return kBadCard;
    card.bind(1, cardNo);
    // An unknown number and a wrong password give the same message and code, so the reply does not
    // tell which was wrong.
    if (card.step() != SQLITE_ROW || card.text16(1) != pwd) {
        meg = u"卡号或密码错误";
        return kBadCard;
    }
    const std::int64_t id = card.integer(0);
    // Only Assigned passes: a free card was never handed out, and a recharged or failed one is
    // finished.
    if (card.integer(2) != Assigned) {
        meg = u"卡状态不正确，不能充值";
        return kWrongState;
    }
    if (rechAcc.empty()) {
        meg = u"充值帐号为空";
        return kBadCard;
    }
    // A refusal is still logged and committed but leaves the card Assigned; saveResult with a
    // negative result is what moves it to Failed.
    const bool rejected = startsWithFail(cardNo);
    const int result = rejected ? kRejected : 0;

    if (!exec("BEGIN IMMEDIATE"))
        return kBadCard;
    Statement log(m_db,
                  "INSERT INTO recharges(card_id, rech_acc, result, message, at) VALUES(?, ?, ?, ?, ?)");
    if (!log.ok()) {
        exec("ROLLBACK");
        return kBadCard;
    }
    const std::u16string message =
        rejected ? std::u16string(u"充值服务拒绝了此卡") : u"已为帐号" + rechAcc + u"充值";
    log.bind(1, id);
    log.bind(2, rechAcc);
    log.bind(3, static_cast<std::int64_t>(result));
    log.bind(4, message);
    log.bind(5, nowText());
    if (log.step() != SQLITE_DONE) {
        exec("ROLLBACK");
        return kBadCard;
    }
    // Read while the mutex is held, so no other insert on this connection can replace the id.
    const std::int64_t logId = sqlite3_last_insert_rowid(m_db);
    if (!rejected) {
        Statement done(m_db, "UPDATE cards SET state = 2, recharged_at = ? WHERE id = ?");
        if (!done.ok()) {
            exec("ROLLBACK");
            return kBadCard;
        }
        done.bind(1, nowText());
        done.bind(2, id);
        if (done.step() != SQLITE_DONE) {
            exec("ROLLBACK");
            return kBadCard;
        }
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return kBadCard;
    }
    char buffer[32];
    // The log row id becomes the reference: row 42 gives "CS00000042". Eight digits is a minimum
    // width, so larger ids just grow longer.
    std::snprintf(buffer, sizeof buffer, "CS%08lld", static_cast<long long>(logId));
    intfId = ascii16(buffer);
    meg = message;
    return result;
}

bool CardStore::saveResult(int rechRes, bool dummySendRes, int cardId, const std::u16string& intfId,
                           const std::u16string& remark)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return false;
    Statement card(m_db, "SELECT 1 FROM cards WHERE id = ?");
    if (!card.ok())
        return false;
    card.bind(1, static_cast<std::int64_t>(cardId));
    if (card.step() != SQLITE_ROW)
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    Statement log(m_db, "INSERT INTO results(card_id, rech_res, dummy_send, intf_id, remark, at) "
                        "VALUES(?, ?, ?, ?, ?, ?)");
    bool ok = log.ok();
    if (ok) {
        log.bind(1, static_cast<std::int64_t>(cardId));
        log.bind(2, static_cast<std::int64_t>(rechRes));
        log.bind(3, static_cast<std::int64_t>(dummySendRes ? 1 : 0));
        log.bind(4, intfId);
        log.bind(5, remark);
        log.bind(6, nowText());
        ok = log.step() == SQLITE_DONE;
    }
    // With -5, an Assigned card becomes Failed and its served row goes, so assignCard accepts the
    // same tid again. A card already Recharged matches no row in the first update and keeps its
    // state, which is not an error.
    if (ok && rechRes < 0) {
        // The card is not handed out again, and the order or account may try anew.
        Statement retire(m_db, "UPDATE cards SET state = 3 WHERE id = ? AND state = 1");
        Statement release(m_db, "DELETE FROM served WHERE card_id = ?");
        ok = retire.ok() && release.ok();
        if (ok) {
            retire.bind(1, static_cast<std::int64_t>(cardId));
            release.bind(1, static_cast<std::int64_t>(cardId));
            ok = retire.step() == SQLITE_DONE && release.step() == SQLITE_DONE;
        }
    }
    // COMMIT is tried only when every step worked; otherwise the log row is undone along with the
    // rest.
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return true;
}

bool CardStore::writeReport(const std::string& file)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return false;
    // The left join keeps types without cards. Their sums are NULL, which integer() reads as 0.
    Statement query(m_db, "SELECT t.type_no, t.title, t.price, "
                          "SUM(c.state = 0), SUM(c.state = 1), SUM(c.state = 2), SUM(c.state = 3) "
                          "FROM card_types t LEFT JOIN cards c ON c.type_no = t.type_no "
                          "GROUP BY t.type_no ORDER BY t.type_no");
    if (!query.ok())
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "type_no\ttitle\tprice\tfree\tassigned\trecharged\tfailed\n";
    while (query.step() == SQLITE_ROW) {
        const std::int64_t price = query.integer(2);
        char priceText[48];
        // Prices count ten-thousandths: 125000 prints as 12.5000, and %04lld keeps leading zeros,
        // so 10050 prints as 1.0050.
        std::snprintf(priceText, sizeof priceText, "%lld.%04lld", static_cast<long long>(price / 10000),
                      static_cast<long long>(price % 10000));
        out << query.text(0) << '\t' << query.text(1) << '\t' << priceText << '\t' << query.integer(3) << '\t'
            << query.integer(4) << '\t' << query.integer(5) << '\t' << query.integer(6) << '\n';
    }
    // The flush brings out late write errors such as a full disk, so they turn into false.
    return static_cast<bool>(out.flush());
}
