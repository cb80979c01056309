#pragma once
// Throwaway installations for tests.

#include "app/appcontext.h"
#include "runtime/transaction.h"
#include "support/printers.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace vtest {

// A fresh installation in a temporary directory (the ini, the database
// with every table and the seed rows), connected through `tr` (sqlca by
// default) and made the application directory (gs_apppath).  Everything is
// removed when the object goes away.
class TempInstallation {
public:
    explicit TempInstallation(rt::Transaction &tr = sqlca);
    ~TempInstallation();

    bool ok() const { return m_ok; }
    QString dir() const;          // without trailing "/"
    QString path(const QString &name) const;
    QString dbFile() const { return path(QStringLiteral("vemb10.db")); }
    rt::Transaction &tr() { return m_tr; }

    // Runs a statement and fails the test when it does not succeed.
    void exec(const QString &sql, const QVariantList &args = {});
    // The first column of a singleton select, as a string ("" for null).
    QString value(const QString &sql, const QVariantList &args = {});
    long long count(const QString &table);

private:
    rt::Transaction &m_tr;
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_savedAppPath;
    std::optional<vemb::UnitLevel> m_savedUserType;
};

// A database on the PostgreSQL test server, created for one test and
// dropped after it.  The server comes from PGHOST/PGPORT/PGUSER; when
// PGPORT is unset the test is skipped, unless VEMB10_REQUIRE_PG is set, in
// which case it fails (CI sets it).
class TempPgDatabase {
public:
    explicit TempPgDatabase(rt::Transaction &tr);
    ~TempPgDatabase();
    // nullopt: usable; otherwise the reason the test cannot run.
    const std::optional<QString> &unavailable() const { return m_unavailable; }
    bool required() const;
    QString name() const { return m_name; }

private:
    rt::Transaction &m_tr;
    QString m_name;
    std::optional<QString> m_unavailable;
};

// A fresh database for a test that runs on both databases: kind "sqlite"
// gives a TempInstallation, "pg" a TempPgDatabase holding every table and
// the seed rows.  Check it with VEMB_REQUIRE_PG, then ok().
class TempDatabase {
public:
    TempDatabase(rt::Transaction &tr, const std::string &kind);
    bool isPg() const { return m_pg != nullptr; }
    std::optional<QString> unavailable() const { return m_pg ? m_pg->unavailable() : std::nullopt; }
    bool required() const { return m_pg && m_pg->required(); }
    // The database is made; otherwise error() says why.
    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

private:
    std::unique_ptr<TempInstallation> m_inst;
    std::unique_ptr<TempPgDatabase> m_pg;
    QString m_error;
};

// Skips (or, when the server is required, fails) a test without a server.
#define VEMB_REQUIRE_PG(pg)                                                            \
    do {                                                                               \
        if ((pg).unavailable()) {                                                      \
            if ((pg).required())                                                       \
                FAIL() << "PostgreSQL test server required: " << qPrintable(*(pg).unavailable()); \
            GTEST_SKIP() << qPrintable(*(pg).unavailable());                           \
        }                                                                              \
    } while (0)

} // namespace vtest
