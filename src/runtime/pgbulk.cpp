// COPY of a store's new rows through libpq on the Qt driver's connection:
// the write path of an Update on PostgreSQL.

#include "runtime/pgbulk.h"

#include "runtime/dwdef.h"
#include "runtime/storewriter.h"
#include "runtime/transaction.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include <libpq-fe.h>

namespace rt {
namespace {

std::atomic<bool> g_enabled{true};
std::atomic<quint64> g_written{0};

constexpr size_t kChunk = 1 << 20;   // bytes handed to libpq at a time

// COPY's text form of a value: backslash, TAB, CR and LF escaped.
void appendEscaped(std::string &out, const char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// Most text needs no escape: it is appended in runs.
void appendAscii(std::string &out, QLatin1StringView text) {
    const char *p = text.data();
    size_t run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char ch = p[i];
        if (ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r') {
            out.append(p + run, static_cast<size_t>(i) - run);
            appendEscaped(out, p + i, 1);
            run = static_cast<size_t>(i) + 1;
        }
    }
    out.append(p + run, static_cast<size_t>(text.size()) - run);
}

void appendDigits(std::string &out, int v, int width) {
    char buf[16];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 || n < width);
    while (n > 0)
        out += buf[--n];
}

// A value as the row path binds it: numbers in their shortest exact decimal
// form (a fraction bound to an integer column is rounded half away from
// zero, as the server rounds it there), dates as ISO dates, text as it is.
class CopySink final : public detail::ValueSink {
public:
    explicit CopySink(std::string &out) : m_out(out) {}
    void setColumnType(ColType type) { m_type = type; }

    void null() override { m_out += "\\N"; }
    void text(QLatin1StringView ascii) override { appendAscii(m_out, ascii); }
    void text(QStringView text) override {
        const QByteArray utf8 = text.toUtf8();
        appendEscaped(m_out, utf8.constData(), static_cast<size_t>(utf8.size()));
    }
    void integer(qint64 v) override { m_out += std::to_string(v); }
    void number(double d) override {
        if (m_type == ColType::Integer && std::isfinite(d) && std::abs(d) < 9.0e15) {
            m_out += std::to_string(std::llround(d));
            return;
        }
        const QByteArray s = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        m_out.append(s.constData(), static_cast<size_t>(s.size()));
    }
    void date(QDate date) override {
        int y, m, d;
        date.getDate(&y, &m, &d);
        if (y < 0) {
            const QByteArray s = date.toString(Qt::ISODate).toLatin1();
            m_out.append(s.constData(), static_cast<size_t>(s.size()));
            return;
        }
        appendDigits(m_out, y, 4);
        m_out += '-';
        appendDigits(m_out, m, 2);
        m_out += '-';
        appendDigits(m_out, d, 2);
    }

private:
    std::string &m_out;
    ColType m_type = ColType::Char;
};

// The driver's text of a failed statement, in the language of the Qt
// translations installed, as the driver gives it.
QString driverText() {
    return QStringLiteral("QPSQL: ") + QCoreApplication::translate("QPSQLResult", "Unable to create query");
}

// The error of a failed command as the Qt driver gives it for a failed
// statement, so that both paths say the same.
QSqlError errorOf(PGconn *conn, const PGresult *res) {
    QString text;
    QString state;
    if (res) {
        // The position inside the COPY data means nothing to the user.
        char *m = PQresultVerboseErrorMessage(res, PQERRORS_DEFAULT, PQSHOW_CONTEXT_NEVER);
        text = QString::fromUtf8(m ? m : PQresultErrorMessage(res));
        if (m)
            PQfreemem(m);
        if (const char *s = PQresultErrorField(res, PG_DIAG_SQLSTATE))
            state = QString::fromLatin1(s);
    }
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn));
    if (!state.isEmpty())
        text += QStringLiteral("(%1)").arg(state);
    return QSqlError(driverText(), text, QSqlError::StatementError, state);
}

// Reads every result the command left, so that the Qt driver finds the
// connection idle; the first failure is kept.
bool drain(PGconn *conn, QSqlError *error) {
    bool ok = true;
    while (PGresult *res = PQgetResult(conn)) {
        const ExecStatusType st = PQresultStatus(res);
        if (ok && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
            *error = errorOf(conn, res);
            ok = false;
        }
        PQclear(res);
    }
    return ok;
}

} // namespace

void setPgBulkEnabled(bool enabled) { g_enabled = enabled; }
quint64 pgBulkRowsWritten() { return g_written.load(); }

PGconn *directPg(Transaction &tr) {
    if (tr.dbms() != Dbms::PostgreSQL || !tr.isConnected())
        return nullptr;
    const QVariant h = tr.database().driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

bool pgTransactionFailed(Transaction &tr) {
    PGconn *conn = directPg(tr);
    if (!conn)
        return false;
    // The driver reads a failed statement's last result only when the next
    // one runs: busy means a failure is still pending.
    const PGTransactionStatusType st = PQtransactionStatus(conn);
    return st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

namespace {

using detail::BulkResult;

// Writes the rows into the definition's update table, filling the columns
// numbered in `columns` (from 1) in that order, inside the transaction that
// is open on tr; on failure error holds the database's error as the Qt
// driver gives it for a failed INSERT.  sent must not use the connection,
// which is busy with the COPY.  The transaction object's status is left to
// the caller, which must set it once this has returned (the connection is
// busy until then).
BulkResult copyRows(Transaction &tr, const DataWindowDef &def, const std::vector<int> &columns,
                    const std::vector<detail::RowValues> &rows, QSqlError *error,
                    const std::function<bool(qint64 sent)> &sent) {
    if (!g_enabled || rows.empty() || columns.empty() || def.updateTable.isEmpty())
        return BulkResult::Unavailable;
    PGconn *conn = directPg(tr);
    // Only an idle connection inside the open transaction, speaking UTF-8
    // as the driver set it up; anything else is left to the driver.
    if (!conn || PQtransactionStatus(conn) != PQTRANS_INTRANS)
        return BulkResult::Unavailable;
    const char *encoding = PQparameterStatus(conn, "client_encoding");
    if (!encoding || (qstricmp(encoding, "UTF8") != 0 && qstricmp(encoding, "UNICODE") != 0))
        return BulkResult::Unavailable;

    // The table and column names come from the definition.
    QStringList names;
    std::vector<ColType> types;
    for (int c : columns) {
        names << def.columns[static_cast<size_t>(c) - 1].name;
        types.push_back(def.columns[static_cast<size_t>(c) - 1].type);
    }
    const QByteArray sql =
        QStringLiteral("copy %1 (%2) from stdin").arg(def.updateTable, names.join(QStringLiteral(", "))).toUtf8();
    PGresult *start = PQexec(conn, sql.constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        *error = errorOf(conn, start);
        PQclear(start);
        drain(conn, error);
        return BulkResult::Failed;
    }
    PQclear(start);

    std::string buf;
    buf.reserve(kChunk + 64 * 1024);
    CopySink sink(buf);
    bool delivered = true;   // libpq took every chunk
    bool stopped = false;    // the caller said stop
    auto flush = [&] {
        if (delivered && !buf.empty() && PQputCopyData(conn, buf.data(), static_cast<int>(buf.size())) != 1)
            delivered = false;
        buf.clear();
    };
    qint64 count = 0;
    for (const detail::RowValues &row : rows) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                buf += '\t';
            sink.setColumnType(types[i]);
            row.read(columns[i], false, sink);
        }
        buf += '\n';
        if (buf.size() >= kChunk)
            flush();
        if ((++count & 4095) == 0 && sent && !sent(count))
            stopped = true;
        if (!delivered || stopped)
            break;
    }
    if (!stopped)
        flush();
    // A stop ends the COPY with a failure, so that the server keeps nothing.
    if (PQputCopyEnd(conn, stopped ? "stopped by the program" : nullptr) != 1)
        delivered = false;
    QSqlError failure;
    const bool ok = drain(conn, &failure);
    if (stopped)
        return BulkResult::Stopped;
    if (ok && delivered) {
        g_written += rows.size();
        return BulkResult::Written;
    }
    *error = ok ? QSqlError(driverText(), QString::fromUtf8(PQerrorMessage(conn)), QSqlError::ConnectionError)
                : failure;
    return BulkResult::Failed;
}

// The new rows in one COPY; every other statement, and the new rows when
// COPY cannot take them, through the Qt driver.
class PgCopyWriter final : public detail::StoreWriter {
public:
    PgCopyWriter(Transaction &tr, const DataWindowDef &def, std::unique_ptr<detail::StoreWriter> rest)
        : m_tr(tr), m_def(def), m_rest(std::move(rest)) {}

    long run(int statement, const detail::RowValues &row) override {
        const long changed = m_rest->run(statement, row);
        if (changed < 0)
            m_error = m_rest->error();
        return changed;
    }
    BulkResult insertAll(const std::vector<int> &columns, const std::vector<detail::RowValues> &rows,
                         const std::function<bool(qint64 sent)> &sent) override {
        QSqlError e;
        const BulkResult r = copyRows(m_tr, m_def, columns, rows, &e, sent);
        if (r == BulkResult::Failed)
            m_error = databaseErrorText(e);
        return r;
    }

private:
    Transaction &m_tr;
    const DataWindowDef &m_def;
    std::unique_ptr<detail::StoreWriter> m_rest;
};

} // namespace

std::unique_ptr<detail::StoreWriter> detail::pgCopyWriter(Transaction &tr, const DataWindowDef &def,
                                                          std::unique_ptr<StoreWriter> rest) {
    return std::make_unique<PgCopyWriter>(tr, def, std::move(rest));
}

} // namespace rt
