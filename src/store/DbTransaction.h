#pragma once

class DbConnection;

// One transaction for a batch of writes: begun on construction, rolled back on
// destruction unless commit() was called. Batches (imports, list replacements,
// upgrade steps) commit once instead of syncing the disk for every row.
class DbTransaction
{
public:
    explicit DbTransaction(DbConnection& connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    // Throws DbError when the commit fails (the transaction is then rolled back).
    void commit();

private:
    DbConnection& m_connection;
    bool m_open = true;
};
