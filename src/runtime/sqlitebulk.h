#pragma once
// The direct SQLite bulk writer: one prepared statement on the connection
// under a transaction object (rt::directSqlite), run once a row with values
// bound without a QVariant each.  The store's Update and the code-table
// update write through it; the statements run inside the caller's
// transaction like every other statement on that connection.

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace rt {

class SqliteBulkWriter {
public:
    SqliteBulkWriter(sqlite3 *db, const QString &sql);
    ~SqliteBulkWriter();
    SqliteBulkWriter(const SqliteBulkWriter &) = delete;
    SqliteBulkWriter &operator=(const SqliteBulkWriter &) = delete;

    bool ok() const { return m_st != nullptr; }
    // The values of parameter i (from 1) for the next run.  Text bound as a
    // view or as bytes must stay where it is until exec() has run.
    bool bindNull(int i);
    bool bindText(int i, QStringView text);
    bool bindLatin1(int i, const char *data, qsizetype size);
    bool bindInteger(int i, qint64 v);
    bool bindNumber(int i, double v);
    bool bindDate(int i, QDate d);   // "YYYY-MM-DD"
    // Any value, copied, as rt::sqliteBind binds it (runtime/sqlitedirect.h).
    bool bindValue(int i, const QVariant &v);
    // Runs the statement once and clears the values; the number of rows it
    // changed, or -1 (error() and errorCode() tell why).
    long exec();
    const QString &error() const { return m_error; }
    int errorCode() const { return m_code; }

private:
    bool check(int rc);
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    QString m_error;
    int m_code = 0;
};

} // namespace rt
