#pragma once
// The write paths of a DataStore's Update: the statements it runs and the
// rows it writes reach the database through one of three strategies behind
// one interface,
//   - the Qt driver (every database),
//   - the direct path to SQLite (runtime/sqlitebulk.h) when the driver runs
//     on the program's own SQLite library,
//   - COPY through libpq for the new rows on PostgreSQL (runtime/pgbulk.h),
//     the Qt driver for the other statements.
// A write path sees a row only through RowValues: typed values by column,
// never how the store keeps them.  Only the store's own sources and the
// write paths use this.

#include <QDate>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace rt {

class Transaction;
struct DataWindowDef;

namespace detail {

struct StoreRow;

// Takes one value by its type.  Text comes as Latin-1 bytes when every
// character is ASCII, otherwise as UTF-16; either views the row's own
// memory and stays valid as long as the row does.
class ValueSink {
public:
    virtual void null() = 0;
    virtual void text(QLatin1StringView ascii) = 0;
    virtual void text(QStringView text) = 0;
    virtual void integer(qint64 v) = 0;
    virtual void number(double v) = 0;
    virtual void date(QDate d) = 0;

protected:
    ~ValueSink() = default;
};

// One row of a store as a write path reads it: the current or the original
// value of a column (from 1).  Valid while the store's rows stay as they are.
class RowValues {
public:
    RowValues(const StoreRow &row, qsizetype columns) : m_row(&row), m_columns(columns) {}
    // Hands the value to the sink; a row without cells gives nulls.
    void read(int col, bool original, ValueSink &sink) const;
    // The value as GetItem gives it: invalid for null, a QString, a
    // qlonglong, a double or a QDate.
    QVariant value(int col, bool original) const;

private:
    const StoreRow *m_row;
    qsizetype m_columns;
};

// A value a statement binds: a column's current or original value.
struct BoundColumn {
    int col;
    bool original;
};

// One statement of an Update: its SQL with "?" markers and what it binds,
// in order.  mustHitRow: the statement has to change exactly one row.
struct Statement {
    QString sql;
    std::vector<BoundColumn> args;
    bool mustHitRow;
};

// What a bulk insert of new rows came to.
enum class BulkResult {
    Written,       // every row is in the table
    Failed,        // nothing is; error() holds the database's text
    Stopped,       // nothing is: the progress callback said stop
    Unavailable,   // not this connection or not now: run the INSERTs one by one
};

// A write path for the statements of one Update, inside the transaction
// that is open on the transaction object.  A statement is prepared when it
// first runs and stays prepared while the writer lives; the caller rolls a
// failed transaction back before the writer goes, since a server frees its
// statements only outside the failed transaction.
class StoreWriter {
public:
    virtual ~StoreWriter() = default;
    // Runs statement `statement` (an index into the list the writer was
    // made with) once with the row's values: the number of rows it changed,
    // or -1 with the text in error().
    virtual long run(int statement, const RowValues &row) = 0;
    // Writes the new rows as INSERTs of `columns` (from 1) into the
    // definition's update table in one go.  sent, when given, hears every
    // 4096 rows how many have gone (false stops).  After Failed and Stopped
    // the caller must tell the transaction object about the failure.
    virtual BulkResult insertAll(const std::vector<int> &columns, const std::vector<RowValues> &rows,
                                 const std::function<bool(qint64 sent)> &sent) {
        return BulkResult::Unavailable;
    }
    const QString &error() const { return m_error; }

protected:
    QString m_error;
};

// The write path for the transaction object's connection.
std::unique_ptr<StoreWriter> storeWriter(Transaction &tr, const DataWindowDef &def,
                                         const std::vector<Statement> &statements);

// The three strategies, for storeWriter.
std::unique_ptr<StoreWriter> qtDriverWriter(Transaction &tr, const std::vector<Statement> &statements);
std::unique_ptr<StoreWriter> directSqliteWriter(sqlite3 *db, const std::vector<Statement> &statements);
// COPY of new rows; the other statements through `rest`.
std::unique_ptr<StoreWriter> pgCopyWriter(Transaction &tr, const DataWindowDef &def,
                                          std::unique_ptr<StoreWriter> rest);

} // namespace detail
} // namespace rt
