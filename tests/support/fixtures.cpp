/*
 * Builds throwaway databases for tests and removes them through destructors. TempDatabase picks
 * one of two backends: a SQLite installation in a temporary directory, or a PostgreSQL database
 * that it then fills with the schema and seed rows. Both connect the caller's transaction, which
 * must outlive the fixture because the destructor disconnects it. Constructors record failure in
 * state, so a test has to check that before running statements. The installation also replaces the
 * global application path and user type until it is destroyed.
 */
#include "support/fixtures.h"

#include "app/provision.h"
#include "app/startup.h"
#include "app/appcontext.h"
#include "certificates/installationfiles.h"
#include "runtime/fileops.h"
#include "runtime/ui/picture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace vtest {

TempInstallation::TempInstallation(rt::Transaction &tr) : m_tr(tr) {
    // Saved before the first early return, because the destructor restores both globals even after
    // a failed setup.
    m_savedAppPath = gs_apppath;
    m_savedUserType = gs_usertype;
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "cannot make a temporary directory";
        return;
    }
    QString msg;
    // Also for the programs that have a main of their own.
    vemb::registerCertificateInstallationFiles();
    if (vemb::newInstallation(m_dir.path(), &msg) != vemb::ProvisionResult::Created) {
        ADD_FAILURE() << qPrintable(msg);
        return;
    }
    if (!vemb::connectFromIni(m_tr, m_dir.path())) {
        ADD_FAILURE() << qPrintable(m_tr.SQLErrText);
        return;
    }
    gs_apppath = vemb::captureAppPath(m_dir.path());
    rt::setPictureFolder(gs_apppath);
    // No user type is set at the start, so a choice left by an earlier test cannot leak in.
    gs_usertype.reset();
    m_ok = true;
}

TempInstallation::~TempInstallation() {
    // Disconnects before the member m_dir is destroyed, which deletes the directory holding the
    // database file.
    m_tr.Disconnect();
    gs_apppath = m_savedAppPath;
    rt::setPictureFolder(gs_apppath);
    gs_usertype = m_savedUserType;
}

QString TempInstallation::dir() const { return m_dir.path(); }
QString TempInstallation::path(const QString &name) const { return rt::joinPath(m_dir.path(), name); }

void TempInstallation::exec(const QString &sql, const QVariantList &args) {
    EXPECT_TRUE(m_tr.exec(sql, args)) << qPrintable(sql) << ": " << qPrintable(m_tr.SQLErrText);
}

QString TempInstallation::value(const QString &sql, const QVariantList &args) {
    auto v = m_tr.selectValue(sql, args);
    // A null column still counts as a value and gives an empty string; only a select without a
    // result fails the test.
    EXPECT_TRUE(v.has_value()) << qPrintable(sql) << ": " << qPrintable(m_tr.SQLErrText);
    return v ? v->toString() : QString();
}

long long TempInstallation::count(const QString &table) {
    // The table name is pasted into the text because SQL cannot bind an identifier as a parameter.
    return value(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

namespace {
QAtomicInt g_pgCounter;

void configurePg(rt::Transaction &tr, const QString &database) {
    tr.DBMS = QStringLiteral("PostgreSQL");
    QString host = qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1"));
    tr.ServerName = host + u':' + qEnvironmentVariable("PGPORT");
    tr.Database = database;
    tr.UserID = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    tr.DBPass = qEnvironmentVariable("PGPASSWORD");
    tr.LogID.clear();
    tr.LogPass.clear();
}
} // namespace

bool TempPgDatabase::required() const { return !qEnvironmentVariableIsEmpty("VEMB10_REQUIRE_PG"); }

TempPgDatabase::TempPgDatabase(rt::Transaction &tr) : m_tr(tr) {
    if (qEnvironmentVariableIsEmpty("PGPORT")) {
        m_unavailable = QStringLiteral("no PostgreSQL test server (PGPORT is not set)");
        return;
    }
    // Process id plus counter keeps parallel test processes and successive fixtures apart: process
    // 4242 gets vemb_test_4242_0, then vemb_test_4242_1.
    m_name = QStringLiteral("vemb_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_pgCounter.fetchAndAddRelaxed(1));
    rt::Transaction admin;
    configurePg(admin, qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
    if (admin.Connect() != 0) {
        m_unavailable = QStringLiteral("cannot reach the PostgreSQL test server: %1").arg(admin.SQLErrText);
        return;
    }
    admin.exec(QStringLiteral("drop database if exists %1").arg(m_name));
    // PostgreSQL accepts an encoding that differs from the template's only when copying template0.
    if (!admin.exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(m_name))) {
        m_unavailable = QStringLiteral("cannot create a test database: %1").arg(admin.SQLErrText);
        return;
    }
    admin.Disconnect();
    configurePg(m_tr, m_name);
    if (m_tr.Connect() != 0)
        m_unavailable = QStringLiteral("cannot connect to the test database: %1").arg(m_tr.SQLErrText);
}

TempPgDatabase::~TempPgDatabase() {
    // PostgreSQL refuses to drop a database with open sessions, so the test's own connection
    // closes first.
    m_tr.Disconnect();
    if (m_name.isEmpty() || qEnvironmentVariableIsEmpty("PGPORT"))
        return;
    rt::Transaction admin;
    configurePg(admin, qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
    if (admin.Connect() == 0)
        admin.exec(QStringLiteral("drop database if exists %1").arg(m_name));
}

TempDatabase::TempDatabase(rt::Transaction &tr, const std::string &kind) {
    if (kind != "pg") {
        m_inst = std::make_unique<TempInstallation>(tr);
        if (!m_inst->ok())
            m_error = QStringLiteral("cannot make a fresh installation");
        return;
    }
    m_pg = std::make_unique<TempPgDatabase>(tr);
    // m_error stays empty here, so ok() would still return true; callers must check unavailable()
    // first.
    if (m_pg->unavailable())
        return;
    QString err;
    if (!vemb::createSchema(tr, &err) || !vemb::loadSeedRows(tr, &err))
        m_error = err;
}

} // namespace vtest
