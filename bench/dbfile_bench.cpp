// Backup, restore and initialisation on a database of realistic size,
// against the standard tools doing the same work: the backup against `cp`
// and the sqlite3 shell's ".backup", the restore (with its check of the
// candidate) against `cp` plus the shell's integrity check, the
// initialisation against the shell running the same statements.
//
//   build/bench/vemb_dbfile_bench [--benchmark_filter=...]
//
// Each run prints our time, the tools' and the ratio.

#include "app/provision.h"
#include "app/startup.h"
#include "datawindows/schema.h"
#include "dbadmin/dbfile.h"
#include "dbadmin/initialise.h"
#include "app/appcontext.h"
#include "runtime/fileops.h"
#include "runtime/transaction.h"

#include "bench/measure.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// A fresh installation with `achievements` records, each with three
// completers, two completing units and a patent.
struct Installation {
    // Holds the installation itself. This folder and the drive folder are deleted with the object,
    // so the benchmarks disconnect before it goes out of scope.
    QTemporaryDir dir;
    // Stands in for the drive a backup goes to; the tools' copies of the backup and initialisation
    // runs land here too.
    QTemporaryDir drive;
    // The constructor can't return a result, so this stays false on every early exit and callers
    // test it before using the installation.
    bool ok = false;

    // Works through the global sqlca and gs_apppath, so only one installation can be current at a
    // time, and a new one takes over the connection.
    explicit Installation(int achievements) {
        QString msg;
        if (vemb::newInstallation(dir.path(), &msg) != vemb::ProvisionResult::Created ||
            !vemb::connectFromIni(sqlca, dir.path()))
            return;
        gs_apppath = vemb::captureAppPath(dir.path());
        // The fixed seed gives the same rows on every run, which keeps timings comparable between
        // runs.
        QRandomGenerator rng(7);
        // One transaction spans all the inserts; committing each row separately would make the
        // set-up far slower.
        rt::TransactionScope scope(sqlca);
        for (int i = 0; i < achievements; ++i) {
            // The counter is zero-padded to six digits, so i = 42 gives 2020000042. The child rows
            // below repeat this key together with '110' to belong to the record.
            const QString key = QStringLiteral("2020%1").arg(i, 6, 10, QLatin1Char('0'));
            sqlca.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_13, item_37, item_64) "
                                      "values (?, '110', ?, ?, ?, ?, '11')"),
                       {key, QStringLiteral("一种新型复合材料的制备方法研究第%1项").arg(i),
                        QStringLiteral("中国某某科学研究院第%1研究所").arg(rng.bounded(500)),
                        QStringLiteral("本成果研究了复合材料的制备工艺与性能，").repeated(8),
                        QStringLiteral("北京市海淀区中关村南大街%1号").arg(rng.bounded(200))});
            for (int c = 1; c <= 3; ++c)
                sqlca.exec(QStringLiteral("insert into cgwcr (item_4, item_dqdm, item_187, item_180) values (?, '110', ?, ?)"),
                           {key, c, QStringLiteral("完成人%1").arg(c)});
            for (int u = 1; u <= 2; ++u)
                sqlca.exec(QStringLiteral("insert into cgwcdw (item_4, item_dqdm, item_176, item_170) values (?, '110', ?, ?)"),
                           {key, u, QStringLiteral("完成单位%1").arg(u)});
            sqlca.exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no, patent_name) values (?, '110', 1, ?)"),
                       {key, QStringLiteral("一种复合材料")});
        }
        ok = scope.commit();
    }
};

// Milliseconds the tool took, -1 when it failed.
double runTool(const QString &program, const QStringList &args) {
    const double s = bench::toolSeconds(program, args, {}, 600000);
    // Keeps -1 as the failure mark instead of scaling it to -1000; a success of 0.25 s becomes 250
    // ms.
    return s < 0 ? -1 : s * 1e3;
}

// Takes times summed over all iterations and prints averages: sums of 300 and 150 ms over 3
// iterations give 100 ms, 50 ms and ratio 2.00. The database size is read from sqlca here, so the
// callers report before they disconnect.
void report(benchmark::State &state, const char *what, double ours, double tool, const char *toolName) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["tool_ms"] = tool / n;
    state.counters["ratio"] = tool > 0 ? ours / tool : 0;
    std::printf("%s, %lld achievements (%.1f MB): ours %.1f ms, %s %.1f ms, ratio %.2f\n", what,
                static_cast<long long>(state.range(0)),
                QFileInfo(sqlca.databaseFile()).size() / 1048576.0, ours / n, toolName, tool / n,
                tool > 0 ? ours / tool : 0.0);
}

void BM_Backup(benchmark::State &state) {
    Installation inst(static_cast<int>(state.range(0)));
    if (!inst.ok) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    const QString db = sqlca.databaseFile();
    double ours = 0, cp = 0, shell = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        vemb::DatabaseBackup b(sqlca);
        // Each step returns something true on failure, and the || chain stops at the first one.
        // The reconnect is inside the timed span, so our figure covers the whole way back to a
        // usable connection.
        if (b.check(inst.drive.path()) || b.copy(inst.drive.path()) || b.reconnect())
            state.SkipWithError("backup failed");
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        // The library wants seconds. Only our own work is handed over, so the tools run below
        // don't count towards the benchmark's time.
        state.SetIterationTime(ms / 1e3);
        cp += runTool(QStringLiteral("cp"), {db, rt::joinPath(inst.drive.path(), QStringLiteral("cp.db"))});
        shell += runTool(QStringLiteral("sqlite3"),
                         {db, QStringLiteral(".backup '%1'").arg(rt::joinPath(inst.drive.path(), QStringLiteral("shell.db")))});
    }
    report(state, "backup", ours, cp, "cp");
    // This second call overwrites the counters set by the first, so the library's table shows the
    // sqlite3 figures and the comparison with cp appears only in the printed line.
    report(state, "backup", ours, shell, "sqlite3 .backup");
    sqlca.Disconnect();
}

void BM_Restore(benchmark::State &state) {
    Installation inst(static_cast<int>(state.range(0)));
    if (!inst.ok) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    vemb::DatabaseBackup b(sqlca);
    // The backup is made once, outside the timed loop, and every iteration restores that same
    // file.
    if (b.copy(inst.drive.path()) || b.reconnect()) {
        state.SkipWithError("no backup");
        return;
    }
    const QString db = sqlca.databaseFile();
    const QString backup = vemb::backupTarget(inst.drive.path());
    double ours = 0, tools = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        vemb::DatabaseRestore r(sqlca);
        if (r.check(backup) || r.restore(backup))
            state.SkipWithError("restore failed");
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        state.SetIterationTime(ms / 1e3);
        const QString copy = rt::joinPath(inst.dir.path(), QStringLiteral("cp.db"));
        // The two tool times are added because our restore does both jobs, checking the candidate
        // and copying it. The -readonly option keeps the shell from changing the backup between
        // iterations.
        tools += runTool(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), backup, QStringLiteral("PRAGMA integrity_check;")}) +
                 runTool(QStringLiteral("cp"), {backup, copy});
    }
    report(state, "restore", ours, tools, "sqlite3 integrity_check + cp");
    sqlca.Disconnect();
}

void BM_Initialise(benchmark::State &state) {
    double ours = 0, shell = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Initialising changes the database, so each iteration needs a newly filled one.
        Installation inst(static_cast<int>(state.range(0)));
        if (!inst.ok) {
            state.SkipWithError("cannot make the installation");
            return;
        }
        const QString db = sqlca.databaseFile();
        const QString copy = rt::joinPath(inst.drive.path(), QStringLiteral("shell.db"));
        // The connection is closed while the file is copied, so the copy is taken from a database
        // at rest. It must be made before our initialisation runs, so that the shell starts from
        // the same rows.
        sqlca.Disconnect();
        rt::copyFileReplace(db, copy);
        sqlca.Connect();
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        if (!vemb::initialiseDatabase(sqlca).ok)
            state.SkipWithError("initialisation failed");
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        state.SetIterationTime(ms / 1e3);

        QStringList existing;
        for (const dw::TableDef &td : dw::tables())
            existing << td.qname();
        // The join puts separators only between statements, hence the extra one before commit: A
        // and B become begin; A; B; commit; on separate lines. The enclosing transaction spares
        // the shell a commit per statement.
        const QString script = QStringLiteral("begin;\n") +
                               vemb::initialisationStatements(rt::Dbms::SQLite, existing).join(QStringLiteral(";\n")) +
                               QStringLiteral(";\ncommit;\n");
        shell += runTool(QStringLiteral("sqlite3"), {copy, script});
        state.PauseTiming();
        sqlca.Disconnect();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["tool_ms"] = shell / n;
    state.counters["ratio"] = shell > 0 ? ours / shell : 0;
    std::printf("initialisation, %lld achievements: ours %.1f ms, sqlite3 shell %.1f ms, ratio %.2f\n",
                static_cast<long long>(state.range(0)), ours / n, shell / n, shell > 0 ? ours / shell : 0.0);
}

// Manual time makes the library use the values from SetIterationTime, and the fixed iteration
// count keeps it from repeating the slow runs to reach a minimum time.
BENCHMARK(BM_Backup)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Restore)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Initialise)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
