// vemb10-bench export [ACHIEVEMENTS]: the achievement export against the
// sqlite3 shell, iconv and zip doing the same work in the same run.
//
// A generated installation of ACHIEVEMENTS (12000 by default) unexported
// achievements with 3 completing units, 8 completers, 9 committee members
// and 1 patent each on average and long multi-line texts, 2000 institutions
// (1200 of them named as a first completing unit) and 10000 experts; the
// first 10000 achievements by registration number are ticked.  The export
// of a management agency runs in a child process (so that its peak memory is
// its own): the package of seven members, the batch in the ledger and the
// exported flags.  The baseline dumps the seven members with the shell's
// -separator output, writes the ledger with INSERT ... SELECT and the flags
// with one UPDATE in one transaction, converts the members with iconv and
// packs them with zip.  After our export a second child re-exports the
// recorded batch from the ledger page's list (the ledger query of the year
// and the batch, every row ticked) into a fresh folder.  The last lines are
// the ratios:
//
//   export_ratio R          our time / the baseline's (goal: at most 1.5)
//   export_memory_ratio M   our peak memory / the members' total size
//                           (goal: at most 0.5)
//   reexport_ratio R        our re-export's time / the same baseline
//                           (goal: at most 1.5)

#include "bench/command.h"
#include "bench/generator.h"
#include "bench/measure.h"
#include "bench/packagebench.h"
#include "datawindows/schema.h"
#include "export/exportrun.h"
#include "export/ledger.h"
#include "export/reexport.h"
#include "formats/archive.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "shared/reportpackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using bench::keepBest, bench::procStatus, bench::resetPeak;

using bench::kPackageTicked;

// export-run DB OUT: one export in this process; prints its seconds, its
// peak memory above what the process held before, and the members' size.
int exportRun(const QStringList &args) {
    rt::Transaction tr;
    if (const int rc = bench::connectChild(args, 2, tr))
        return rc;
    std::vector<vemb::ExportListRow> rows;
    tr.select(QStringLiteral("SELECT item_4, item_dqdm, item_1 FROM vemb WHERE item_sjdc = '0' ORDER BY item_4"), {},
              [&](const QSqlRecord &r) {
                  rows.push_back({{r.value(0).toString(), r.value(1).toString()}, r.value(2).toString(),
                                  rows.size() < kPackageTicked});
                  return true;
              });
    // The classified question is answered with OK.
    vemb::ExportOptions options;
    options.classifiedConfirmed = true;
    const qint64 before = procStatus("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    const vemb::ExportOutcome o = vemb::runExport(tr, args[1], rows, options);
    const double seconds = t.nsecsElapsed() / 1e9;
    const qint64 peak = std::max(procStatus("VmHWM:"), procStatus("VmRSS:"));
    if (o.kind != vemb::ExportOutcome::Kind::Done) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(o.message));
        return 1;
    }
    qint64 members = 0;
    if (auto listed = rt::listArchive(o.packagePath))
        for (const rt::ArchiveEntry &e : *listed)
            members += e.size;
    std::printf("exported %ld\nseconds %.3f\npeak_bytes %lld\nmember_bytes %lld\n", o.exported, seconds,
                static_cast<long long>(peak - before), static_cast<long long>(members));
    return 0;
}

// reexport-run DB OUT: the re-export of the ledger's batch 1 of its year in
// this process, the ledger list retrieved as the ledger page does; prints
// its seconds.
int reexportRun(const QStringList &args) {
    rt::Transaction tr;
    if (const int rc = bench::connectChild(args, 2, tr))
        return rc;
    QElapsedTimer t;
    t.start();
    const QStringList years = vemb::ledgerYears(tr).value_or(QStringList());
    if (years.isEmpty())
        return 1;
    const QStringList batches{vemb::defaultBatch(vemb::ledgerBatchesOfYear(tr, years.last()).value_or(QStringList()))};
    rt::DataStore ledger;
    ledger.SetDataObject(vemb::ledgerLayoutDef());
    ledger.SetSort(vemb::ledgerSort());
    ledger.SetTransObject(tr);
    ledger.SetSQLSelect(vemb::ledgerQuery(static_cast<int>(batches.size())));
    if (ledger.Retrieve(vemb::ledgerQueryArguments(years.last(), batches)) < 0)
        return 1;
    vemb::tickAllLedger(ledger);
    vemb::ReexportOptions confirmed;   // the classified question answered with OK
    confirmed.classifiedConfirmed = true;
    const vemb::ReexportOutcome o = vemb::runReexport(tr, false, args[1], vemb::ledgerRows(ledger), confirmed);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (o.kind != vemb::ReexportOutcome::Kind::Done) {
        std::fprintf(stderr, "re-export failed: %s\n", qPrintable(o.message));
        return 1;
    }
    std::printf("reexported %ld\nseconds %.3f\n", o.exported, seconds);
    return 0;
}

// The same work with the standard tools: the package's members, then the
// ledger rows and the flags in one transaction.
QString baselineScript(const QString &db, const QString &work) {
    QString sql = bench::packageDumpSql(QStringLiteral("item_sjdc = '0'"));
    sql += QStringLiteral(".output stdout\nBEGIN;\n"
                          "INSERT INTO dcqkk (dcpc, nf, sj, item_4, item_3, item_dqdm, item_120) SELECT '1', "
                          "strftime('%Y', 'now'), date('now'), v.item_4, v.item_3, v.item_dqdm, substr(v.item_120, 1, 20) "
                          "FROM sel s JOIN vemb v ON v.item_4 = s.item_4 AND v.item_dqdm = s.item_dqdm ORDER BY s.pos;\n"
                          "UPDATE vemb SET item_sjdc = '1' WHERE EXISTS (SELECT 1 FROM sel s WHERE s.item_4 = "
                          "vemb.item_4 AND s.item_dqdm = vemb.item_dqdm);\nCOMMIT;\n");
    return bench::packageBaselineScript(db, work, QStringLiteral("export.sql"), sql);
}

int run(const QStringList &args) {
    bench::PackageBenchWork w;
    if (const int rc = bench::packageBenchInstallation(args, true, &w))
        return rc;

    // Each side works on its own copy of the database.
    const QString oursDb = w.path("ours.db"), shellDb = w.path("shell.db");
    const QString oursOut = w.path("ours"), shellOut = w.path("shell");

    double ours = -1, shell = -1, again = -1;
    long reexported = 0;
    qint64 peak = -1, members = -1;
    for (int round = 0; round < 3; ++round) {
        if (!bench::freshCopy(w.g.dbFile, oursDb, oursOut) || !bench::freshCopy(w.g.dbFile, shellDb, shellOut)) {
            std::fprintf(stderr, "cannot copy the database\n");
            return 1;
        }

        QList<QByteArray> lines;
        if (!bench::runSelf({QStringLiteral("export-run"), oursDb, oursOut}, "export", &lines))
            return 1;
        keepBest(ours, bench::figure(lines, "seconds"));
        peak = std::max(peak, static_cast<qint64>(bench::figure(lines, "peak_bytes")));
        if (const double m = bench::figure(lines, "member_bytes"); m >= 0)
            members = static_cast<qint64>(m);

        // The recorded batch once more, into a folder of its own.
        const QString againOut = w.path("again");
        QDir(againOut).removeRecursively();
        QDir().mkpath(againOut);
        if (!bench::runSelf({QStringLiteral("reexport-run"), oursDb, againOut}, "re-export", &lines))
            return 1;
        keepBest(again, bench::figure(lines, "seconds"));
        if (const double r = bench::figure(lines, "reexported"); r >= 0)
            reexported = static_cast<long>(r);

        const double b = bench::toolSeconds(QStringLiteral("bash"), {QStringLiteral("-c"), baselineScript(shellDb, shellOut)});
        if (b < 0)
            return 1;
        keepBest(shell, b);
    }
    const qint64 shellZip = QFileInfo(rt::joinPath(shellOut, QStringLiteral("cgsbqy.zip"))).size();
    const qint64 oursZip = QFileInfo(rt::joinPath(oursOut, QStringLiteral("cgsb101.zip"))).size();
    std::printf("members %.1f MB; archive %.1f MB (zip %.1f MB)\n", members / 1048576.0, oursZip / 1048576.0,
                shellZip / 1048576.0);
    std::printf("re-exported %ld achievements of the recorded batch\n", reexported);
    std::printf("export_s %.3f\nreexport_s %.3f\nbaseline_s %.3f\nexport_peak_mb %.1f\n", ours, again, shell,
                peak / 1048576.0);
    std::printf("export_ratio %.2f\nexport_memory_ratio %.2f\nreexport_ratio %.2f\n", ours / shell,
                members > 0 ? static_cast<double>(peak) / static_cast<double>(members) : -1.0, again / shell);
    return 0;
}

} // namespace

VEMB_BENCH_COMMAND("export", "[ACHIEVEMENTS]  the achievement export against sqlite3, iconv and zip", run);
VEMB_BENCH_COMMAND("export-run", "", exportRun);
VEMB_BENCH_COMMAND("reexport-run", "", reexportRun);
