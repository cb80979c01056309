#pragma once
// Write locks of the actions that several desks may run on one database at
// the same moment.
//
// An action that writes several statements as one unit names the kinds of
// data it writes (the registry's table names) and takes their locks at the
// start of its transaction, all at once and in one fixed order, so that two
// actions never wait for each other in a circle:
//   PostgreSQL   a transaction-level advisory lock per kind; the server
//                frees them at commit or rollback
//   SQLite       the transaction has taken the database's write lock when
//                it began (BEGIN IMMEDIATE), so every such action waits for
//                the one that is running
//   ODBC         the database behind the driver is asked once, before the
//                first locked transaction: PostgreSQL takes advisory locks,
//                SQLite its write lock by a statement that writes nothing
//                (the driver begins deferred); another server only its
//                own transaction
// A whole-table replacement therefore never interleaves with another desk's
// writes to that table: every multi-statement writer of the table holds the
// table's lock while it works.

#include "runtime/transaction.h"

#include <QStringList>

#include <initializer_list>

namespace rt {

class DataStore;

// Takes the locks of the kinds for the open transaction; true without a
// transaction when there is nothing to take.  False with SQLErrText when
// the server refused.  Use LockedScope: on ODBC only it finds out, before
// the transaction, what the database is.
bool lockKinds(Transaction &tr, const QStringList &kinds);

// The advisory lock number of a kind (the second key; the first one is the
// same for every kind of this system).
int lockKey(const QString &kind);

// A TransactionScope that holds the locks of its kinds from its start.
// ok() is false when the transaction could not begin or a lock was refused.
class LockedScope {
public:
    LockedScope(Transaction &t, const QStringList &kinds);
    LockedScope(const LockedScope &) = delete;
    LockedScope &operator=(const LockedScope &) = delete;

    bool ok() const { return m_ok; }
    bool commit() { return m_ok ? m_scope.commit() : (m_scope.rollback(), false); }
    void rollback() { m_scope.rollback(); }

private:
    TransactionScope m_scope;
    bool m_ok;
};

// Updates the stores in one transaction that holds the locks of the kinds,
// and resets their statuses once it has committed.  The stores share one
// transaction object, which must not be in a transaction already.
bool UpdateStoresLocked(const QStringList &kinds, std::initializer_list<DataStore *> stores);

} // namespace rt
