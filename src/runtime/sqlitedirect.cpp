// The direct path to the SQLite connection that the Qt driver opened: the
// connection, the binder, the reader and the bulk writer.

#include "runtime/sqlitedirect.h"

#include "runtime/sqlitebulk.h"
#include "runtime/transaction.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <atomic>
#include <sqlite3.h>

namespace rt {
namespace {

// Every directSqlite call reads this. Clearing it sends later callers to the Qt driver, while a
// connection pointer already handed out goes on working.
std::atomic<bool> g_enabled{true};

// The driver must use this very library: compare its version with ours.
bool sameLibrary(Transaction &tr) {
    // -1 means not asked yet, 0 no and 1 yes. A query that fails is stored as 0, so the direct
    // path then stays closed for the rest of the process.
    static std::atomic<int> answer{-1};   // the process has one SQLite library
    if (answer.load() < 0) {
        QSqlQuery q(tr.database());
        answer = q.exec(QStringLiteral("select sqlite_version()")) && q.next() &&
                 q.value(0).toString() == QString::fromLatin1(sqlite3_libversion());
    }
    return answer.load() == 1;
}

} // namespace

void setDirectSqliteEnabled(bool enabled) { g_enabled = enabled; }

// Gives the driver's own connection, or nullptr when the caller has to go through Qt. The tests
// run from cheap to dear: the switch, the database kind, the handle's type, and last the version
// query.
sqlite3 *directSqlite(Transaction &tr) {
    if (!g_enabled || tr.dbms() != Dbms::SQLite || !tr.isConnected())
        return nullptr;
    const QVariant h = tr.database().driver()->handle();
    // The type name has to match before the cast below, which reads the variant's storage as a
    // sqlite3 pointer.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData());
    return db && sameLibrary(tr) ? db : nullptr;
}

// ---- the binder and the reader ------------------------------------------------

int sqliteBind(sqlite3_stmt *st, int i, const QVariant &v) {
    // A typed null, such as a QVariant made from the int type without a value, stops here; the
    // switch below would bind it as 0.
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Bool:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QDate: {
        const QByteArray iso = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        // iso dies at the end of this block, so SQLITE_TRANSIENT has SQLite take its own copy
        // before the call returns.
        return sqlite3_bind_text(st, i, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    }
    default: {
        // An empty text has no data to point at; it is bound as "", not NULL.
        const QString s = v.toString();
        const void *p = s.isEmpty() ? static_cast<const void *>(u"") : static_cast<const void *>(s.utf16());
        // The length counts bytes, not characters: "abc" is 3 UTF-16 units and is passed as 6.
        return sqlite3_bind_text16(st, i, p, static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

// Prepares the statement and binds the arguments. A failure in either leaves m_st null, which is
// what ok() tests, and the message is read from the connection before the statement is finalized.
SqliteSelect::SqliteSelect(sqlite3 *db, const QString &sql, const QVariantList &args) : m_db(db) {
    if (sqlite3_prepare16_v2(db, sql.utf16(), static_cast<int>(sql.size() * 2), &m_st, nullptr) != SQLITE_OK) {
        m_error = systemErrorText(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(m_st);
        m_st = nullptr;
        return;
    }
    // Arguments count from 0 and parameters from 1, so args[0] goes to parameter 1. One argument
    // too many fails with a range error; parameters without an argument stay NULL.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (sqliteBind(m_st, static_cast<int>(i) + 1, args[i]) != SQLITE_OK) {
            m_error = systemErrorText(QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_finalize(m_st);
            m_st = nullptr;
            return;
        }
    }
}

// Finalizing a null statement does nothing, so a failed constructor needs no test here.
SqliteSelect::~SqliteSelect() { sqlite3_finalize(m_st); }

int SqliteSelect::columnCount() const { return m_st ? sqlite3_column_count(m_st) : 0; }

bool SqliteSelect::next() {
    if (!m_st || m_ended)
        return false;
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    m_ended = true;   // a further step would run the statement again
    // The end of the rows and a failure both set m_ended; only m_failed tells them apart, so a
    // reader has to ask failed() after its loop.
    if (rc != SQLITE_DONE) {
        m_error = systemErrorText(QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_failed = true;
    }
    return false;
}

// ---- the bulk writer ----------------------------------------------------------

SqliteBulkWriter::SqliteBulkWriter(sqlite3 *db, const QString &sql) : m_db(db) {
    if (sqlite3_prepare16_v2(db, sql.utf16(), static_cast<int>(sql.size() * 2), &m_st, nullptr) != SQLITE_OK) {
        m_error = systemErrorText(QString::fromUtf8(sqlite3_errmsg(db)));
        m_code = sqlite3_extended_errcode(db);
        m_st = nullptr;
    }
}

SqliteBulkWriter::~SqliteBulkWriter() {
    if (m_st)
        sqlite3_finalize(m_st);
}

// Turns a SQLite result code into true or false. A success leaves m_error and m_code alone, so
// they may still hold an earlier failure; the returned value decides.
bool SqliteBulkWriter::check(int rc) {
    if (rc == SQLITE_OK)
        return true;
    m_error = systemErrorText(QString::fromUtf8(sqlite3_errmsg(m_db)));
    m_code = sqlite3_extended_errcode(m_db);
    return false;
}

bool SqliteBulkWriter::bindNull(int i) { return check(sqlite3_bind_null(m_st, i)); }

bool SqliteBulkWriter::bindText(int i, QStringView text) {
    // An empty view may have no data; the empty text is bound, not null.
    static const char16_t empty[1] = {0};
    const void *p = text.isEmpty() ? static_cast<const void *>(empty) : static_cast<const void *>(text.utf16());
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text. That spares a copy
    // for each value, and it is why the caller's text must outlive exec(); the static empty array
    // does so by itself.
    return check(sqlite3_bind_text16(m_st, i, p, static_cast<int>(text.size() * 2), SQLITE_STATIC));
}

bool SqliteBulkWriter::bindLatin1(int i, const char *data, qsizetype size) {
    // A null pointer would bind NULL, so size 0 binds the literal "". SQLite takes these bytes as
    // UTF-8, which agrees with Latin-1 for ASCII characters only.
    return check(sqlite3_bind_text(m_st, i, size ? data : "", static_cast<int>(size), SQLITE_STATIC));
}

bool SqliteBulkWriter::bindInteger(int i, qint64 v) { return check(sqlite3_bind_int64(m_st, i, v)); }

bool SqliteBulkWriter::bindNumber(int i, double v) { return check(sqlite3_bind_double(m_st, i, v)); }

bool SqliteBulkWriter::bindDate(int i, QDate d) {
    const QByteArray iso = d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    // Copied, unlike the two text binders above, because iso is gone when this function returns.
    return check(sqlite3_bind_text(m_st, i, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT));
}

bool SqliteBulkWriter::bindValue(int i, const QVariant &v) { return check(sqliteBind(m_st, i, v)); }

// One run of the statement: step, note the row count or the error, then make the statement ready
// for the next row. The error is read before the reset, while it is still the connection's latest.
long SqliteBulkWriter::exec() {
    const int rc = sqlite3_step(m_st);
    long changed = -1;
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        changed = sqlite3_changes(m_db);
    } else {
        m_error = systemErrorText(QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_code = sqlite3_extended_errcode(m_db);
    }
    sqlite3_reset(m_st);
    // A reset keeps the bindings. Without this call, a parameter not bound for the next row would
    // repeat this row's value, or point at text that no longer exists.
    sqlite3_clear_bindings(m_st);
    return changed;
}

} // namespace rt
