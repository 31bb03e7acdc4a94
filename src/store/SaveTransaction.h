#pragma once

#include "DbConnection.h"

// Saves of several statements run in one transaction when the caller has none
// open, so that an entry is never left without its keywords and a save costs
// one write to the disk instead of one per keyword. It begins as a writer: the
// save reads before it writes, and a reader that later wants the write lock
// cannot wait for it.
class SaveTransaction
{
public:
    explicit SaveTransaction(DbConnection& connection) : m_connection(connection)
    {
        if (!m_connection.inTransaction()) {
            m_connection.beginTransaction(DbConnection::TransactionKind::Write);
            m_owned = true;
        }
    }
    ~SaveTransaction()
    {
        if (m_owned)
            m_connection.rollback();
    }
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;
    void commit()
    {
        if (m_owned) {
            m_connection.commit();
            m_owned = false;
        }
    }

private:
    DbConnection& m_connection;
    bool m_owned = false;
};
