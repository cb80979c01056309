#pragma once
// The bulk path to PostgreSQL: new rows of a store go to the server in one
// COPY through libpq, on the very connection the Qt driver opened and so
// inside the caller's transaction, in place of one INSERT round trip each
// (the write path rt::detail::pgCopyWriter of runtime/storewriter.h).
//
// The values reach the server as the row path sends them (the same text for
// numbers and dates, null as null, "" as ""), so the server applies the same
// checks and a failing row fails with the same database text.  Only the
// store's write paths and the transaction object use this.

#include <QtGlobal>

typedef struct pg_conn PGconn;

namespace rt {

class Transaction;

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

} // namespace rt
