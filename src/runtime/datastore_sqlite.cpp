// The DataStore's direct path to SQLite: Retrieve and Update of large
// stores go straight to the connection that the Qt driver opened, without a
// QVariant per value.  The statements run on the same connection, so they
// are inside the caller's transaction like every other statement.

#include "runtime/datastore_p.h"

#include "formats/tabtext.h"
#include "runtime/sqlitebulk.h"
#include "runtime/sqlitedirect.h"
#include "runtime/storewriter.h"

#include <sqlite3.h>

namespace rt::detail {
namespace {

// A single byte of 0x80 or above ends the scan: é in UTF-8 is C3 A9 and fails on its first byte.
// Empty text counts as ASCII.
bool isAscii(const unsigned char *p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

// ASCII text goes to the builder as it is, which spares large retrievals the detour through a
// QString; other text is decoded from UTF-8.
void textCell(CellsBuilder &b, const unsigned char *p, int n) {
    if (isAscii(p, n))
        b.ascii(reinterpret_cast<const char *>(p), n);
    else
        b.text(QString::fromUtf8(reinterpret_cast<const char *>(p), n));
}

// A value of the database, kept in the column's type as the Qt driver's
// path keeps it (dbCell).
void sqliteCell(CellsBuilder &b, sqlite3_stmt *st, int i, const DwColumn &col) {
    // The storage class has to be read first, as SQLite leaves it undefined once
    // sqlite3_column_text has converted the value. It belongs to the value and not to the column,
    // so each row is asked again.
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL) {
        b.null();
        return;
    }
    switch (col.type) {
    case ColType::Char:
    case ColType::LongVarchar:
        // Real numbers are formatted here rather than by SQLite, whose own text for the value 3
        // stored as a real is 3.0.
        if (type == SQLITE_FLOAT) {
            b.text(QString::fromLatin1(formatPlainNumber(sqlite3_column_double(st, i), 15)));
        } else {
            // The text call comes before the bytes call, so the length is that of the UTF-8 text
            // just produced. The pointer holds only until the next step or conversion.
            const unsigned char *p = sqlite3_column_text(st, i);
            textCell(b, p, sqlite3_column_bytes(st, i));
        }
        return;
    case ColType::Integer:
    case ColType::Numeric: {
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, i);
            if (col.type == ColType::Integer)
                b.integer(v);
            else
                b.number(static_cast<double>(v));
            return;
        }
        if (type == SQLITE_FLOAT) {
            numberCell(b, sqlite3_column_double(st, i), col);
        } else {
            const unsigned char *p = sqlite3_column_text(st, i);
            const int n = sqlite3_column_bytes(st, i);
            numberCellFromText(b, QString::fromUtf8(reinterpret_cast<const char *>(p), n), col);
        }
        return;
    }
    case ColType::Date: {
        const unsigned char *p = sqlite3_column_text(st, i);
        const int n = sqlite3_column_bytes(st, i);
        dateCellFromText(b, QString::fromUtf8(reinterpret_cast<const char *>(p), n));
        return;
    }
    }
    b.null();
}

} // namespace

// Hands rows to onRow as they are read, so some may already be with the caller when a later step
// fails. Extra columns in the query are ignored, too few are an error, and err must point to a
// string.
bool sqliteRetrieve(sqlite3 *db, const QString &sql, const QVariantList &args, const std::vector<DwColumn> &cols,
                    Arena *arena, const std::function<bool(Block &&block)> &onRow, QString *err) {
    SqliteSelect q(db, sql, args);
    if (!q.ok()) {
        *err = q.error();
        return false;
    }
    const int n = static_cast<int>(cols.size());
    if (q.columnCount() < n) {
        *err = QStringLiteral("查询返回%1列，数据窗口有%2列。").arg(q.columnCount()).arg(n);
        return false;
    }
    CellsBuilder b;
    while (q.next()) {
        b.start(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sqliteCell(b, q.row(), i, cols[static_cast<size_t>(i)]);
        // A false from onRow is the caller's choice to stop and counts as success.
        if (!onRow(b.finish(arena)))
            return true;
    }
    // The loop ends both after the last row and on an error, and failed() tells them apart.
    if (q.failed()) {
        *err = q.error();
        return false;
    }
    return true;
}

// ---- the write path --------------------------------------------------------------

namespace {

// Binds each value to its parameter in place: the row stays where it is
// until the statement has run.
class BindSink final : public ValueSink {
public:
    BindSink(SqliteBulkWriter &w, int i) : m_w(w), m_i(i) {}
    void null() override { m_ok = m_w.bindNull(m_i); }
    void text(QLatin1StringView ascii) override { m_ok = m_w.bindLatin1(m_i, ascii.data(), ascii.size()); }
    void text(QStringView text) override { m_ok = m_w.bindText(m_i, text); }
    void integer(qint64 v) override { m_ok = m_w.bindInteger(m_i, v); }
    void number(double v) override { m_ok = m_w.bindNumber(m_i, v); }
    void date(QDate d) override { m_ok = m_w.bindDate(m_i, d); }
    bool ok() const { return m_ok; }

private:
    SqliteBulkWriter &m_w;
    int m_i;
    // Starts false, so a read that delivers no value at all is taken as a failed bind.
    bool m_ok = false;
};

class DirectSqliteWriter final : public StoreWriter {
public:
    DirectSqliteWriter(sqlite3 *db, const std::vector<Statement> &statements)
        : m_db(db), m_statements(statements), m_prepared(statements.size()) {}

    // Each statement is prepared on its first use and kept for the rows after it. The result is
    // what exec() reports, or -1 with m_error set.
    long run(int statement, const RowValues &row) override {
        const Statement &sh = m_statements[static_cast<size_t>(statement)];
        auto &st = m_prepared[static_cast<size_t>(statement)];
        if (!st) {
            st = std::make_unique<SqliteBulkWriter>(m_db, sh.sql);
            if (!st->ok())
                return fail(*st);
        }
        for (size_t i = 0; i < sh.args.size(); ++i) {
            // SQLite numbers parameters from 1, so args[0] fills parameter 1.
            BindSink sink(*st, static_cast<int>(i) + 1);
            row.read(sh.args[i].col, sh.args[i].original, sink);
            if (!sink.ok())
                return fail(*st);
        }
        const long changed = st->exec();
        return changed < 0 ? fail(*st) : changed;
    }

private:
    long fail(const SqliteBulkWriter &st) {
        m_error = st.error();
        return -1;
    }
    sqlite3 *m_db;
    // A reference, not a copy: the statements must outlive the writer, and m_prepared is matched
    // to them by index, so their number and order must not change.
    const std::vector<Statement> &m_statements;
    std::vector<std::unique_ptr<SqliteBulkWriter>> m_prepared;
};

} // namespace

std::unique_ptr<StoreWriter> directSqliteWriter(sqlite3 *db, const std::vector<Statement> &statements) {
    return std::make_unique<DirectSqliteWriter>(db, statements);
}

} // namespace rt::detail
