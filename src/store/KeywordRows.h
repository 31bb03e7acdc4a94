#pragma once

#include "matching/KeywordRow.h"

#include <QHash>
#include <QStringList>

#include <vector>

class DbConnection;

// On an SQLite connection: reads every tWordList row whose cWord equals one
// of `words` (compared as the database compares them), appends it to `rows`
// and returns true. Rows without an entry id are left out, as no entry can
// join them. Returns false, reading nothing, on any other database.
//
// A common keyword has thousands of rows. They are read through the engine's
// own statement interface on the connection's handle, with the statement kept
// prepared while the connection is open: the general query class builds a
// variant per column and row, which costs several times what reading the row
// does.
bool readKeywordRowsDirect(DbConnection& connection, const QStringList& words, std::vector<KeywordRow>& rows);

// On an SQLite connection: looks each of `candidates` up among the stored
// keywords, records the stored form (trimmed) of those found in `found` and
// returns true. Returns false, looking nothing up, on any other database.
// One prepared statement stepped per candidate: a question asks about a
// hundred, and the round trip of a statement per look-up would cost more
// than the index reads.
bool findStoredKeywordsDirect(DbConnection& connection, const QStringList& candidates,
                              QHash<QString, QString>& found);
