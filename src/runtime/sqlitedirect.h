#pragma once
// Reading through the SQLite connection that the Qt driver opened
// (rt::directSqlite in runtime/transaction.h): the one binder of values and
// the one reader of SELECT results that every direct read uses, the
// store's Retrieve and the report package's rows alike.  The bulk writer
// is in runtime/sqlitebulk.h and binds values the same way.

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace rt {

// Binds a value to parameter i (from 1), copied: an invalid or null
// QVariant as NULL; Int, UInt, Long, LongLong and Bool as integers; Double
// and Float as reals; a date as "YYYY-MM-DD"; anything else as its text
// (a null or empty text as "", never as NULL).  SQLite's result code.
int sqliteBind(sqlite3_stmt *st, int i, const QVariant &v);

// A SELECT on a connection, prepared and its arguments bound in order by
// sqliteBind when it is made, then stepped row by row:
//
//   SqliteSelect q(db, sql, args);
//   if (!q.ok()) ... q.error();
//   while (q.next()) ... sqlite3_column_*(q.row(), i);
//   if (q.failed()) ... q.error();
class SqliteSelect {
public:
    SqliteSelect(sqlite3 *db, const QString &sql, const QVariantList &args = {});
    ~SqliteSelect();
    SqliteSelect(const SqliteSelect &) = delete;
    SqliteSelect &operator=(const SqliteSelect &) = delete;

    // Prepared and bound; otherwise error() holds the database's text.
    bool ok() const { return m_st != nullptr; }
    int columnCount() const;
    // Steps to the next row; false at the end and from then on, and after a
    // failure, which failed() and error() then tell.
    bool next();
    bool failed() const { return m_failed; }
    const QString &error() const { return m_error; }
    // The statement on its current row, for sqlite3_column_* calls.
    sqlite3_stmt *row() const { return m_st; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    bool m_ended = false;
    bool m_failed = false;
    QString m_error;
};

} // namespace rt
