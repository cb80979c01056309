// The write path through the Qt driver, and the choice of a write path for
// a connection.

#include "runtime/storewriter.h"

#include "runtime/sqlitebulk.h"
#include "runtime/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rt::detail {
namespace {

// Keeps one query for each statement, at the same index in m_queries as in m_statements. It leaves
// insertAll to the base class, which answers Unavailable, so new rows go through run() one by one.
class QtDriverWriter final : public StoreWriter {
public:
    QtDriverWriter(Transaction &tr, const std::vector<Statement> &statements)
        : m_tr(tr), m_statements(statements), m_queries(statements.size()) {}

    long run(int statement, const RowValues &row) override {
        const Statement &st = m_statements[static_cast<size_t>(statement)];
        auto &q = m_queries[static_cast<size_t>(statement)];
        if (!q) {
            q = std::make_unique<QSqlQuery>(m_tr.database());
            if (!q->prepare(st.sql)) {
                m_error = databaseErrorText(q->lastError());
                return -1;
            }
        }
        // Query positions count from 0, while the columns named in st.args count from 1.
        for (size_t i = 0; i < st.args.size(); ++i)
            q->bindValue(static_cast<int>(i), row.value(st.args[i].col, st.args[i].original));
        if (!q->exec()) {
            m_error = databaseErrorText(q->lastError());
            return -1;
        }
        return q->numRowsAffected();
    }

private:
    Transaction &m_tr;
    // Held by reference: the caller's list must outlive the writer.
    const std::vector<Statement> &m_statements;
    std::vector<std::unique_ptr<QSqlQuery>> m_queries;
};

} // namespace

std::unique_ptr<StoreWriter> qtDriverWriter(Transaction &tr, const std::vector<Statement> &statements) {
    return std::make_unique<QtDriverWriter>(tr, statements);
}

std::unique_ptr<StoreWriter> storeWriter(Transaction &tr, const DataWindowDef &def,
                                         const std::vector<Statement> &statements) {
    // Asked first, because directSqlite gives a connection only where the direct path can be used;
    // SQLite without it falls through to the Qt driver.
    if (sqlite3 *db = directSqlite(tr))
        return directSqliteWriter(db, statements);
    std::unique_ptr<StoreWriter> rows = qtDriverWriter(tr, statements);
    // The COPY writer takes over the Qt writer and runs the other statements through it.
    if (tr.dbms() == Dbms::PostgreSQL)
        return pgCopyWriter(tr, def, std::move(rows));
    return rows;
}

} // namespace rt::detail
