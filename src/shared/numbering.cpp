#include "shared/numbering.h"

namespace vemb {
namespace {
// The advisory lock keys: "vemb" in the upper half, the kind below.
qlonglong lockKey(NumberKind kind) { return (qlonglong(0x76656d62) << 16) | static_cast<int>(kind); }
} // namespace

NumberingTransaction::NumberingTransaction(rt::Transaction &tr, NumberKind kind) : m_tr(tr) {
    if (!tr.isConnected()) {
        m_error = QStringLiteral("没有连接数据库。");
        return;
    }
    if (tr.dbms() == rt::Dbms::SQLite && !tr.inTransaction()) {
        // The Qt driver begins deferred transactions; this one must hold the
        // write lock from its start.
        m_sqlite = true;
        if (!tr.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_error = tr.SQLErrText;
            return;
        }
        m_open = true;
        return;
    }
    if (!tr.begin()) {
        m_error = tr.SQLErrText;
        return;
    }
    m_open = true;
    if (tr.dbms() == rt::Dbms::PostgreSQL &&
        !tr.exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {lockKey(kind)})) {
        m_error = tr.SQLErrText;
        rollback();
    }
}

NumberingTransaction::~NumberingTransaction() {
    if (m_open)
        rollback();
}

bool NumberingTransaction::commit() {
    if (!m_open)
        return false;
    m_open = false;
    const bool ok = m_sqlite ? m_tr.exec(QStringLiteral("COMMIT")) : m_tr.commit();
    if (!ok) {
        m_error = m_tr.SQLErrText.isEmpty() ? QStringLiteral("事务提交失败。") : m_tr.SQLErrText;
        if (m_sqlite)
            m_tr.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

void NumberingTransaction::rollback() {
    if (!m_open)
        return;
    m_open = false;
    const QString text = m_tr.SQLErrText;
    const long code = m_tr.SQLCode;
    if (m_sqlite)
        m_tr.exec(QStringLiteral("ROLLBACK"));
    else
        m_tr.rollback();
    // Keep the failure that led here for the caller's message.
    if (code != 0)
        m_tr.setError(text, m_tr.SQLDBCode);
}

} // namespace vemb
