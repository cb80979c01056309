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
// LockedScope is the only way to take them (UpdateStoresLocked opens one).
// DataStore::Update and UpdateStores take none of their own: the actions
// that store into the shared tables run them inside a LockedScope or
// through UpdateStoresLocked.  A whole-table replacement therefore never
// interleaves with another desk's multi-statement writes to that table.
// What takes no lock: a single auto-committed statement (on SQLite it
// still waits for the running transaction's write lock, on PostgreSQL it
// does not), and the making of a fresh installation's database, which no
// other desk sees before it is complete.
// The working tables a desk fills for itself alone (the search's vemb_pc,
// the dBASE export's vembdbf, the exports' key tables) are temporary tables
// of its connection (dw::useConnectionTable): no other desk reads or writes
// them, so they need no lock.
//
// A locked action is one unit of its own: a LockedScope refuses to open
// inside a transaction that is already open (the locks would come after
// statements that needed them, and the outer unit is failed so that it
// cannot commit what it did without them).  The one exception is a part of
// a locked action whose kinds the action's own scope took at its start
// (a table replacement inside a package import): it joins that unit.  Work that only reads the
// database, and writes at most this connection's temporary tables, takes
// no lock (TransactionScope with Transaction::Intent::Read).
//
// Waiting is bounded: a desk that holds a lock longer than rt::lockWait()
// makes the other desk's action fail with rt::busyText() ("数据库正由其他
// 工作站使用，请稍后再试。"), nothing of it written: SQLite's busy timeout,
// PostgreSQL's lock_timeout (advisory locks included).
//
// Re-checks.  A rule that depends on what another desk may have done since
// the action looked (the ticked records are still unexported, no namesake
// has been stored meanwhile) is checked again once the locks are held, as
// the scope's re-check: a function run inside the locked transaction before
// the action writes anything.  It returns "" to let the action go on, or
// the refusal in the system's words; then the transaction is rolled back,
// ok() is false, refused() is true, refusal() and SQLErrText hold the text.
//
//     rt::LockedScope scope(tr, {"vemb", "cgsb_lsb"}, [&](rt::Transaction &t) {
//         return stillUnexported(t, keys) ? QString()
//                                         : QStringLiteral("……已由其他工作站导出……");
//     });
//     if (!scope.ok())
//         return scope.refused() ? refuse(scope.refusal()) : fail(tr.SQLErrText);
//     ... write ...
//     if (!scope.commit()) ...

#include "runtime/transaction.h"

#include <QStringList>

#include <functional>
#include <initializer_list>

namespace rt {

class DataStore;

// The advisory lock number of a kind (the second key; the first one is the
// same for every kind of this system).
int lockKey(const QString &kind);

// A re-check of a locked action (see above): "" or the refusal.
using Recheck = std::function<QString(Transaction &)>;

// A transaction that holds the locks of its kinds from its start and has
// passed its re-check.  ok() is false when a transaction was already open,
// the transaction could not begin, a lock was refused or not had within
// the bounded wait, or the re-check refused; SQLErrText says why.  Rolls
// back when it goes out of scope without commit().
class LockedScope {
public:
    LockedScope(Transaction &t, const QStringList &kinds, const Recheck &recheck = {});
    ~LockedScope();
    LockedScope(const LockedScope &) = delete;
    LockedScope &operator=(const LockedScope &) = delete;

    bool ok() const { return m_ok; }
    // The re-check refused (ok() is false then).
    bool refused() const { return !m_refusal.isEmpty(); }
    QString refusal() const { return m_refusal; }
    bool commit();
    void rollback();

private:
    Transaction &m_t;
    bool m_begun = false;
    bool m_done = false;
    bool m_ok = false;
    QString m_refusal;
};

// Updates the stores in one transaction that holds the locks of the kinds,
// and resets their statuses once it has committed.  The stores share one
// transaction object, which must not be in a transaction already.
bool UpdateStoresLocked(const QStringList &kinds, std::initializer_list<DataStore *> stores);

} // namespace rt
