#include "ReadSnapshot.h"

#include "DbConnection.h"
#include "DbError.h"

#include "base/Log.h"

ReadSnapshot::ReadSnapshot(DbConnection& connection) : m_connection(connection)
{
    if (m_connection.inTransaction())
        return;
    try {
        m_connection.beginTransaction(DbConnection::TransactionKind::Read);
        m_owned = true;
    } catch (const DbError&) {
        // The snapshot only saves lock round trips: the reads run without it.
        logCaught("beginning a read snapshot");
    }
}

ReadSnapshot::~ReadSnapshot()
{
    if (!m_owned)
        return;
    // COMMIT, not ROLLBACK: a reader still stepping keeps its rows.
    try {
        m_connection.commit();
    } catch (const DbError&) {
        logCaught("ending a read snapshot");
        m_connection.rollback();
    }
}
