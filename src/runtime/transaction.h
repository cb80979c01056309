#pragma once
// The transaction object: one database connection with the eight connection
// properties of the settings file and the status of the last statement.
//
// Every value reaches SQL as a bound parameter; table and column names in
// statements come from the program, never from input.  A single statement
// is committed as it runs (auto-commit); work that must land as one unit
// runs inside a TransactionScope.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace rt {

enum class Dbms { None, SQLite, ODBC, PostgreSQL };

// Maps the "dbms" setting to a driver: "SQLite", "ODBC" (also the runtime's
// "ODB…" prefixes) and "PostgreSQL" ("PGSQL", "PSQL", "Postgres"), any case.
Dbms dbmsFromName(const QString &name);

class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Connection properties, as read from "profile vemb10".
    QString DBMS;
    QString Database;
    QString UserID;
    QString DBPass;
    QString LogID;
    QString LogPass;
    QString ServerName;
    QString DBParm;
    bool AutoCommit = true;

    // Status of the last statement: 0 success, 100 no row, -1 error.
    long SQLCode = 0;
    long SQLNRows = 0;
    long SQLDBCode = 0;
    QString SQLErrText;

    // Folder against which a relative SQLite file name is resolved (the
    // application directory).
    void setBaseDirectory(const QString &dir) { m_baseDir = dir; }
    QString baseDirectory() const { return m_baseDir; }

    // Connect and Disconnect return SQLCode.  A missing SQLite file is a
    // failure: the connection never creates an empty database.
    long Connect();
    long Disconnect();
    bool isConnected() const;

    Dbms dbms() const { return dbmsFromName(DBMS); }
    // Absolute path of the SQLite database file; empty for other drivers.
    QString databaseFile() const;
    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    // Runs one statement with bound values.  Sets SQLCode, SQLNRows and
    // SQLErrText; returns true on success.
    bool exec(const QString &sql, const QVariantList &args = {});

    // Runs a SELECT and hands every row to onRow until it returns false.
    bool select(const QString &sql, const QVariantList &args,
                const std::function<bool(const QSqlRecord &)> &onRow);

    // A singleton SELECT, answered explicitly.
    enum class Found { None, One, Many, Error };
    Found selectRow(const QString &sql, const QVariantList &args, QVariantList *row = nullptr);
    // The first column of a singleton SELECT: nullopt when no row or on
    // error, a null QVariant when the row holds null.
    std::optional<QVariant> selectValue(const QString &sql, const QVariantList &args = {});

    // Transactions.  Nested begins join the outer transaction; a rollback
    // anywhere makes the outermost commit roll back and fail.
    //
    // A statement that fails while a transaction is open (any failure
    // reported through setError) makes the transaction rollback-only: the
    // work goes on, but commit rolls everything back and fails with the
    // failed statement's text, on every database alike.  PostgreSQL itself
    // refuses every further statement of a transaction once one has failed;
    // there the program's transaction restarts at once on the server (its
    // work so far is dropped then, where SQLite drops it at the end, and so
    // are the advisory locks it held), so that later statements run and the
    // statements prepared so far can still be freed.
    //
    // A transaction that writes the database (Intent::Write) holds SQLite's
    // write lock from its start (BEGIN IMMEDIATE), so that desks wait for
    // each other at the start instead of one failing half-way.  Work that
    // only reads the database, writing at most this connection's own
    // temporary tables, begins with Intent::Read and takes no write lock:
    // it goes ahead while another desk writes.  A write begun inside a
    // read transaction is refused (SQLite could not take its lock then
    // without risking a deadlock).
    enum class Intent { Write, Read };
    bool begin(Intent intent = Intent::Write);
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_depth > 0; }
    bool inReadTransaction() const { return m_depth > 0 && m_readOnly; }
    // The kinds whose write locks the open transaction took at its start
    // (rt::LockedScope, writelock.h), lower case; empty outside one.
    const QStringList &heldLocks() const { return m_heldLocks; }
    void setHeldLocks(const QStringList &kinds) { m_heldLocks = kinds; }
    bool isRollbackOnly() const { return m_depth > 0 && m_rollbackOnly; }
    // Runs f once the outermost transaction has committed (at once when
    // none is open); dropped when it rolls back or its commit fails.
    void afterCommit(std::function<void()> f);

    // Names of the tables the connected database holds, lower case.
    QStringList tables() const;
    bool hasTable(const QString &table) const;

    // Sets the status from a failed query or from the connection; inside a
    // transaction this makes it rollback-only (see begin()).
    void setError(const QString &text, long dbCode = 0);
    void setError(const QSqlError &e);
    void setOk(long rows = 0);

private:
    bool run(QSqlQuery &q, const QString &sql, const QVariantList &args);
    void dropConnection();
    void markRollbackOnly(const QString &text, long code, bool restart);
    void clearTransactionState();

    QString m_name;
    QString m_baseDir;
    bool m_registered = false;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    bool m_readOnly = false;  // the outermost transaction began as Intent::Read
    QStringList m_heldLocks;
    QString m_failure;        // why the transaction is rollback-only
    long m_failureCode = 0;
    bool m_restarting = false;
    bool m_serverOutside = false;   // the restart after a failure did not begin
    std::vector<std::function<void()>> m_afterCommit;
    void endTransaction(bool committed);
};

// Commits on commit(); rolls back when it goes out of scope without one.
class TransactionScope {
public:
    explicit TransactionScope(Transaction &t, Transaction::Intent intent = Transaction::Intent::Write)
        : m_t(t), m_ok(t.begin(intent)) {}
    ~TransactionScope() {
        if (m_ok && !m_done)
            m_t.rollback();
    }
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    bool ok() const { return m_ok; }
    bool commit() {
        m_done = true;
        return m_ok && m_t.commit();
    }
    void rollback() {
        if (m_ok && !m_done)
            m_t.rollback();
        m_done = true;
    }

private:
    Transaction &m_t;
    bool m_ok;
    bool m_done = false;
};

// The SQLite connection under the transaction object, for bulk reads and
// writes that bypass the Qt driver's per-value cost; the statements run on
// the same connection, inside the caller's transaction.  nullptr unless the
// object is connected to SQLite and the driver runs on the very SQLite
// library the program links (then it must go through the Qt driver).
sqlite3 *directSqlite(Transaction &tr);
// Tests switch the direct path off to hold both paths to the same results.
void setDirectSqliteEnabled(bool enabled);

// The text of a driver's error as the system shows it: the database's own
// text, with the driver's added where it says more, in the system's words
// where the user can act on it (systemErrorText).  The one wording of a
// database error for the transaction object, the stores and the
// maintenance actions.
QString databaseErrorText(const QSqlError &e);

// The failures a user can do something about, in the system's words: the
// database is busy with another desk (SQLite's "database is locked", a
// PostgreSQL lock timeout), the disk is full, the database may not be
// written (read-only file, folder or server).  Any other text comes back
// unchanged.  The driver's own text goes to standard error for whoever
// looks into the failure.  Every error the transaction object records
// passes through here.
QString systemErrorText(const QString &databaseText);
// The message of a database that another desk holds for longer than the
// bounded wait.
QString busyText();

// How long a statement waits for a lock another desk holds before it fails
// with busyText(): SQLite's busy timeout and PostgreSQL's lock_timeout,
// taken at Connect (5 seconds unless changed).
void setLockWait(int milliseconds);
int lockWait();

// Escapes "%", "_" and the escape character "\" for a LIKE pattern that is
// written with ESCAPE '\'.
QString escapeLike(const QString &text);

} // namespace rt

// The one transaction object of the application.
extern rt::Transaction sqlca;
