/*
 * Ties a connection's transaction to a scope; m_open clears only after commit returns, so a
 * throwing commit still reaches the rollback.
 */
#include "DbTransaction.h"

#include "DbConnection.h"

DbTransaction::DbTransaction(DbConnection& connection) : m_connection(connection)
{
    m_connection.beginTransaction();
}

DbTransaction::~DbTransaction()
{
    if (m_open)
        m_connection.rollback();
}

void DbTransaction::commit()
{
    m_connection.commit();
    m_open = false;
}
