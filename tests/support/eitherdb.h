#pragma once
// The base of a test's small installation on either database: the fresh
// database (SQLite or PostgreSQL, see TempDatabase) and the statements a
// seed and its checks run on it.

#include "support/fixtures.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <string>

namespace vtest {

class EitherDb {
public:
    EitherDb(rt::Transaction &tr, const std::string &kind) : m_tr(tr), db(tr, kind) {}

    // Runs a statement and fails the test when it does not succeed.
    void exec(const char *sql, const QVariantList &args = {}) {
        ASSERT_TRUE(m_tr.exec(QString::fromUtf8(sql), args)) << sql << ": " << qPrintable(m_tr.SQLErrText);
    }
    // The first column of a singleton select, as a string ("" for null).
    QString value(const char *sql, const QVariantList &args = {}) {
        auto v = m_tr.selectValue(QString::fromUtf8(sql), args);
        return v && !v->isNull() ? v->toString() : QString();
    }
    long long count(const char *sql, const QVariantList &args = {}) { return value(sql, args).toLongLong(); }

protected:
    rt::Transaction &m_tr;

public:
    TempDatabase db;
};

} // namespace vtest
