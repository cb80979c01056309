#pragma once
// The bulk path to PostgreSQL: new rows of a store go to the server in one
// COPY through libpq, on the very connection the Qt driver opened and so
// inside the caller's transaction, in place of one INSERT round trip each.
//
// The values reach the server as the row path sends them (the same text for
// numbers and dates, null as null, "" as ""), so the server applies the same
// checks and a failing row fails with the same database text.  Only the
// store's own sources and the transaction object use this.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QSqlError;
typedef struct pg_conn PGconn;

namespace rt {

class Transaction;
struct DataWindowDef;

// The libpq connection under the transaction object; nullptr unless it is
// connected to PostgreSQL through the Qt driver.
PGconn *directPg(Transaction &tr);
// True when the server's transaction on that connection has seen a failed
// statement and refuses every further one until it ends.
bool pgTransactionFailed(Transaction &tr);
// Tests switch the bulk path off to hold it and the row path to the same
// results.
void setPgBulkEnabled(bool enabled);
// How many rows the bulk path has written in this process, so that tests
// and the benchmark can tell which path ran.
quint64 pgBulkRowsWritten();

namespace detail {

enum class CopyResult {
    Written,       // every row is in the table
    Failed,        // nothing is; error holds the database's error
    Stopped,       // nothing is: the progress callback said stop
    Unavailable,   // not this connection or not now: write the rows one by one
};

// Writes rows (the cell blocks of the store, cellCount cells each; nullptr
// for a row of nulls) into the definition's update table, filling the
// columns numbered in `columns` (from 1) in that order.  Runs inside the
// transaction that is open on tr; on failure error holds the database's
// error as the Qt driver gives it for a failed INSERT.  sent, when given,
// hears every 4096 rows how many have gone (false stops; it must not use
// the connection, which is busy with the COPY).  The transaction
// object's status is left to the caller, which must set it once this has
// returned (the connection is busy until then).
CopyResult pgCopyRows(Transaction &tr, const DataWindowDef &def, const std::vector<int> &columns,
                      qsizetype cellCount, const std::vector<const char *> &rows, QSqlError *error,
                      const std::function<bool(qint64 sent)> &sent = {});

} // namespace detail
} // namespace rt
