// The save of an imported package, by an agency for one of its units, into
// an installation holding 100,000 achievements with their child rows and
// 2,000 institutions (5 % of the package's achievements and institutions
// sharing name and first unit with stored ones): on SQLite against the
// sqlite3 shell's `.import` of the seven members into staging tables and
// INSERT ... SELECT into the stored tables in one transaction, the save of
// a package twice as large against the first, and on PostgreSQL (a
// throwaway server of its own, as the tests start theirs) against psql's
// \copy of the members into staging tables and INSERT ... SELECT.  Each save
// goes into a fresh copy of the stored installation and overwrites the
// stored namesakes, as the save requires.

#include "app/provision.h"
#include "bench/importbench.h"
#include "bench/measure.h"
#include "import/duplicates.h"
#include "runtime/fileops.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace bench::importbench {

namespace {

// One save of the package into a fresh copy of the stored installation.
double ourSave(const QString &storedDb, const QString &runDir, const QString &package, long *saved, bool *ok) {
    const QString db = rt::joinPath(runDir, QStringLiteral("vemb10.db"));
    QFile::remove(db);
    if (!QFile::copy(storedDb, db)) {
        *ok = false;
        return -1;
    }
    rt::Transaction tr;
    if (!connectInstallation(tr, runDir)) {
        *ok = false;
        return -1;
    }
    EditStores e;
    if (!chooseAndLoad(tr, package, &e, kTarget).ok) {
        *ok = false;
        return -1;
    }
    // The 5 % stored namesakes are overwritten: the save refuses to store
    // an achievement beside its stored namesake.
    vemb::SaveInput in = saveInput(e);
    const auto plan = vemb::overwritePlan(e.area.main(), tr);
    if (!plan) {
        *ok = false;
        return -1;
    }
    in.overwrite = *plan;
    vemb::SaveOutcome out;
    const double s = seconds([&] {
        out = vemb::saveImport(e.area, tr, in);
        return out.ok;
    }, ok);
    if (!out.ok)
        std::fprintf(stderr, "save: %s\n", qPrintable(out.message));
    *saved = out.achievements;
    return s;
}

} // namespace

bool sqliteSaveFigures(const QString &workDir, const SaveFixture &fx, int n, const QString &package,
                       const QStringList &utf8Members, SaveFigures *f) {
    bool ok = true;
    long saved = 0;
    // The floor: the shell's .import of the members into staging tables and
    // INSERT ... SELECT into the stored tables, in one transaction.
    const QString sql = QStringLiteral(".mode tabs\nbegin;\n") +
                        stagingTables(utf8Members, "create temp table", kShellImport) +
                        floorInserts(rt::Dbms::SQLite) + QStringLiteral("commit;\n");
    const QString sqlFile = rt::joinPath(workDir, QStringLiteral("save.sql"));
    const QString floorDb = rt::joinPath(workDir, QStringLiteral("floor.db"));
    if (!rt::writeFileAtomically(sqlFile, sql.toUtf8()))
        return false;
    auto floor = [&] {
        QFile::remove(floorDb);
        if (!QFile::copy(fx.storedDb, floorDb))
            return -1.0;
        return shellRun(floorDb, sqlFile);
    };
    for (int i = 0; i < kRuns && ok; ++i) {
        keepBest(f->save5, ourSave(fx.storedDb, fx.runDir, package, &saved, &ok));
        ok = ok && saved == n;
        const double fl = floor();
        ok = ok && fl > 0;
        keepBest(f->floor, fl);
    }
    for (int i = 0; i < kRuns && ok; ++i) {
        keepBest(f->save10, ourSave(fx.storedDb, fx.runDir, fx.bigPackage, &saved, &ok));
        ok = ok && saved == 2 * n;
    }
    return ok;
}

bool pgSaveFigures(const QString &workDir, const QString &storedDb, int n, const QString &package,
                   const QStringList &utf8Members, SaveFigures *f) {
    // The same stored rows in a database of a throwaway server.
    QString err;
    PgServer server;
    if (!server.start(&err)) {
        std::fprintf(stderr, "cannot start a PostgreSQL server: %s\n", qPrintable(err));
        return false;
    }
    {
        if (!server.psql(server.value("PGDATABASE"), QStringLiteral("create database vemb_stored;\n")))
            return false;
        rt::Transaction pg;
        if (!server.connect(pg, QStringLiteral("vemb_stored")) || !vemb::createSchema(pg, &err)) {
            std::fprintf(stderr, "cannot prepare the PostgreSQL database: %s %s\n", qPrintable(pg.SQLErrText),
                         qPrintable(err));
            return false;
        }
        pg.Disconnect();
        QString copy;
        for (const char *t : {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "unit", "unitexpert", "userid"}) {
            const QString csv = rt::joinPath(workDir, QStringLiteral("%1.csv").arg(QString::fromLatin1(t)));
            QProcess dump;
            dump.setStandardOutputFile(csv);
            dump.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"), storedDb,
                                                  QStringLiteral("select * from %1").arg(QString::fromLatin1(t))});
            if (!dump.waitForFinished(-1) || dump.exitCode() != 0)
                return false;
            copy += QStringLiteral("\\copy %1 from '%2' with (format csv, header true)\n").arg(QString::fromLatin1(t), csv);
        }
        if (!server.psql(QStringLiteral("vemb_stored"), copy + QStringLiteral("vacuum analyze;\n")))
            return false;
    }
    const QString pgSql = QStringLiteral("begin;\n") +
                          stagingTables(utf8Members, "create temp table",
                                        "\\copy t%1 from '%2' with (format csv, delimiter E'\\t')") +
                          floorInserts(rt::Dbms::PostgreSQL) + QStringLiteral("commit;\n");
    const QString admin = server.value("PGDATABASE");
    bool ok = true;
    for (int i = 0; i < kRuns && ok; ++i) {
        ok = server.psql(admin, QStringLiteral("drop database if exists vemb_run;\ncreate database vemb_run template vemb_stored;\n"));
        rt::Transaction pg;
        ok = ok && server.connect(pg, QStringLiteral("vemb_run"));
        EditStores e;
        ok = ok && chooseAndLoad(pg, package, &e, kTarget).ok;
        vemb::SaveOutcome out;
        vemb::SaveInput in = saveInput(e);
        if (ok) {
            const auto plan = vemb::overwritePlan(e.area.main(), pg);
            ok = plan.has_value();
            if (ok)
                in.overwrite = *plan;
        }
        if (ok)
            keepBest(f->pgSave, seconds([&] {
                         out = vemb::saveImport(e.area, pg, in);
                         return out.ok;
                     }, &ok));
        if (!out.ok)
            std::fprintf(stderr, "save on PostgreSQL: %s\n", qPrintable(out.message));
        ok = ok && out.achievements == n;
        pg.Disconnect();
        ok = ok && server.psql(admin, QStringLiteral("drop database if exists vemb_floor;\ncreate database vemb_floor template vemb_stored;\n"));
        if (ok) {
            QElapsedTimer t;
            t.start();
            ok = server.psql(QStringLiteral("vemb_floor"), pgSql);
            keepBest(f->pgFloor, t.nsecsElapsed() / 1e9);
        }
    }
    return ok;
}

} // namespace bench::importbench
