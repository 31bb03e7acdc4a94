#pragma once

class DbConnection;

// Reads of several statements run in one read transaction when the caller has
// none open: one consistent view of the keywords, and the database's locks are
// taken once instead of once per statement (the bulk of a short look-up's cost).
class ReadSnapshot
{
public:
    explicit ReadSnapshot(DbConnection& connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    DbConnection& m_connection;
    bool m_owned = false;
};
