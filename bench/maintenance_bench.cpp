// The unit-table rebuild on a realistic amount of achievements, against the
// same work done by the sqlite3 shell as one set-based script.
//
//   build/bench/vemb_maintenance_bench [--benchmark_filter=...]
//
// Each run prints our time, the shell's and their ratio.

#include "app/maintenance.h"
#include "app/provision.h"
#include "app/startup.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// A fresh installation holding `achievements` records spread over `units`
// first completing units.
struct Installation {
    QTemporaryDir dir;
    // Stays false when the installation cannot be made, connected to or committed, so it has to be
    // tested before the database is used.
    bool ok = false;

    // Works on the global sqlca and gs_apppath, so one installation can be in use at a time; the
    // connection stays open after the constructor and is closed by the benchmark.
    Installation(int achievements, int units) {
        QString msg;
        if (vemb::newInstallation(dir.path(), &msg) != vemb::ProvisionResult::Created ||
            !vemb::connectFromIni(sqlca, dir.path()))
            return;
        gs_apppath = vemb::captureAppPath(dir.path());
        sqlca.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')"));
        // The fixed seed spreads the achievements over the units in the same way in each run,
        // which keeps the figures comparable.
        QRandomGenerator rng(10);
        // The rows of the loop are stored together by the commit at the end; the row of userid
        // above is written before this scope begins.
        rt::TransactionScope scope(sqlca);
        for (int i = 0; i < achievements; ++i) {
            // A number from 0 to units - 1. Several achievements share a unit, and a unit that is
            // never drawn does not occur, so there may be fewer distinct names than units.
            const int u = static_cast<int>(rng.bounded(units));
            // With i = 7 and u = 3 the key is 2020000007 and the number in item_39 is
            // 010-60000003. The zero padding keeps the keys in the order of i when compared as
            // text. The unit's attributes depend on u alone, so it does not matter which
            // achievement of a unit they are taken from.
            sqlca.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_37, item_38, item_39, "
                                      "item_40, item_61, item_64, item_420, item_62, item_60, item_41_3, item_163) "
                                      "values (?, '110', ?, ?, ?, ?, ?, ?, ?, '110', ?, '1', ?, '11', '0')"),
                       {QStringLiteral("2020%1").arg(i, 6, 10, QLatin1Char('0')),
                        QStringLiteral("一种新型复合材料的制备方法研究第%1项").arg(i),
                        QStringLiteral("中国某某科学研究院第%1研究所").arg(u),
                        QStringLiteral("北京市海淀区中关村南大街%1号").arg(u), QStringLiteral("100081"),
                        QStringLiteral("010-6%1").arg(u, 7, 10, QLatin1Char('0')),
                        QStringLiteral("010-6%1").arg(u + 1, 7, 10, QLatin1Char('0')),
                        QStringLiteral("office%1@example.org").arg(u), QStringLiteral("4000%1").arg(u, 6, 10, QLatin1Char('0')),
                        QStringLiteral("http://www.example.org/%1").arg(u)});
        }
        ok = scope.commit();
    }
};

// The rebuild as one script for the shell: the same deletions, the same
// codes and the attributes of the first achievement by key.
const char *kShellScript = R"(
begin;
delete from unit;
delete from unitexpert;
update vemb set outcomebelong = '';
insert into unit (unitcode, item_37, item_38, item_39, item_40, item_61, item_64, item_9, item_420,
                  unitlevel, endlevel, item_62, item_60, item_41_3, item_163)
select '110' || substr('0000' || n.pos, -4) || '000', a.item_37, a.item_38, a.item_39, a.item_40, a.item_61,
       a.item_64, n.item_9, a.item_420, '1', 1, a.item_62, a.item_60, a.item_41_3, a.item_163
from (select item_9, row_number() over (order by item_9) as pos
      from (select distinct item_9 from vemb where item_9 is not null)) n
left join (select *, row_number() over (partition by trim(item_9) order by item_4, item_dqdm) as r from vemb) a
       on trim(a.item_9) = n.item_9 and a.r = 1;
commit;
)";

// Rebuilds the unit table with our code and then with the shell on the same database file, in each
// iteration. Both sides write the table anew, so the shell can start from our result and the next
// iteration from the shell's.
void BM_BuildUnitTable(benchmark::State &state) {
    Installation inst(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!inst.ok) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    // Answers each message box with 1, so that the rebuild does not wait for a user; the former
    // handler is put back at the end.
    auto previous = rt::setMessageBoxHandler([](const rt::MessageBoxCall &) { return 1; });
    const QString db = sqlca.databaseFile();
    double ours = 0, shell = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (vemb::buildUnitTable(sqlca) != vemb::RebuildOutcome::Rebuilt)
            state.SkipWithError("rebuild failed");
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        // The library takes seconds, so 250 ms is passed as 0.25. Only our time counts as the
        // iteration's time; the shell's appears in the counters and the printed line.
        state.SetIterationTime(ms / 1e3);

        QProcess p;
        // Restarted before the process starts, so the shell's figure includes its start and the
        // opening of the database.
        t.restart();
        p.start(QStringLiteral("sqlite3"), {db, QString::fromLatin1(kShellScript)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
        shell += t.nsecsElapsed() / 1e6;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["sqlite3_ms"] = shell / n;
    // Below 1 our rebuild is the faster one: 50 ms against 100 ms gives 0.5.
    state.counters["ratio"] = shell > 0 ? ours / shell : 0;
    std::printf("rebuild of %lld achievements, %lld units: ours %.1f ms, sqlite3 shell %.1f ms, ratio %.2f\n",
                static_cast<long long>(state.range(0)), static_cast<long long>(state.range(1)), ours / n, shell / n,
                shell > 0 ? ours / shell : 0.0);
    rt::setMessageBoxHandler(previous);
    // Closes the global connection before the temporary directory is removed with inst, and leaves
    // sqlca free for the next pair of arguments.
    sqlca.Disconnect();
}
// Both sizes average ten achievements to a unit, so the second shows how the time grows with ten
// times the rows. Manual time makes the library use the value set in the loop.
BENCHMARK(BM_BuildUnitTable)->Args({2000, 200})->Args({20000, 2000})->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
