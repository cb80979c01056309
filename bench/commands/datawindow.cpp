// vemb10-bench datawindow [ROWS]
//
// The DataWindow engine on a realistic installation of ROWS achievements
// (100000 by default), each figure against the sqlite3 shell in the same run:
//   1. Retrieve every vemb row into a store and SaveAs the tab-separated
//      file (GBK), against `sqlite3 -separator` of the same SELECT piped
//      through iconv;
//   2. ImportFile of that file and Update (the inserts in one transaction)
//      into an empty table, against the shell's `.import` of the same file
//      converted to UTF-8;
//   3. the peak memory of the store of all rows (measured in a child
//      process), against the size of the file;
//   4. Update of the first 20000 of those rows (read from their own file)
//      into an empty vemb table on PostgreSQL, against psql's \copy of the
//      same file converted to UTF-8; the benchmark starts its own throwaway server as the
//      tests do (tools/pg-test-server, on a free port, or on
//      VEMB10_BENCH_PGPORT).
// Each timing is the best of three runs.  The last four lines are the
// ratios.

#include "app/provision.h"
#include "app/startup.h"
#include "bench/command.h"
#include "bench/generator.h"
#include "bench/measure.h"
#include "datawindows/definitions.h"
#include "runtime/datastore.h"
#include "runtime/fileops.h"
#include "runtime/pgbulk.h"
#include "runtime/transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

using bench::bestOf, bench::connectTo, bench::runPipe, bench::procStatus, bench::resetPeak, bench::PgServer;

// Opens a connection of its own, so it sees what was really committed to the file. It gives -1
// when connecting or selecting fails, which can't equal a wanted row count, so callers need only
// one comparison.
long long countRows(const QString &db) {
    rt::Transaction tr;
    if (!connectTo(tr, db))
        return -1;
    auto v = tr.selectValue(QStringLiteral("select count(*) from vemb"));
    return v ? v->toLongLong() : -1;
}

// 4. The Update of `rows` new rows of `file` into an empty vemb table on
// PostgreSQL, against psql's \copy of the same file.
bool pgUpdate(const QString &file, long rows, double *ours, double *tool) {
    static const rt::DataWindowDef def = dw::wholeTable(u"vemb");
    // Declared before the transaction and the store, so it is destroyed after them and the server
    // outlives its connection.
    PgServer server;
    QString err;
    if (!server.start(&err)) {
        std::fprintf(stderr, "cannot start a PostgreSQL server: %s\n", qPrintable(err));
        return false;
    }
    rt::Transaction tr;
    tr.DBMS = QStringLiteral("PostgreSQL");
    tr.ServerName = server.value("PGHOST") + u':' + server.value("PGPORT");
    tr.Database = server.value("PGDATABASE");
    tr.UserID = server.value("PGUSER");
    // The two steps report in different places, the connection in SQLErrText and the schema in
    // err, which is why the message prints both.
    if (tr.Connect() != 0 || !vemb::createSchema(tr, &err)) {
        std::fprintf(stderr, "cannot prepare the PostgreSQL database: %s %s\n", qPrintable(tr.SQLErrText),
                     qPrintable(err));
        return false;
    }
    // A failed query counts as -1 and so fails the comparison with rows in both measurements
    // below.
    auto count = [&] { return tr.selectValue(QStringLiteral("select count(*) from vemb")).value_or(-1).toLongLong(); };
    // The file is read once, ahead of the timing: this part measures Update alone, unlike the
    // SQLite part, where ImportFile is timed too.
    rt::DataStore ds(def);
    ds.SetTransObject(tr);
    if (ds.ImportFile(file) != rows) {
        std::fprintf(stderr, "import for PostgreSQL: %s\n", qPrintable(ds.lastError()));
        return false;
    }
    // The statuses stay new (no ResetUpdate), so every run writes them all.
    auto update = [&] {
        // Each run starts from an empty table; otherwise the rows of the run before would still be
        // there and the count below would not match. The psql measurement truncates and counts in
        // the same way, so both sides carry that cost.
        if (!tr.exec(QStringLiteral("truncate vemb")))
            return false;
        rt::TransactionScope scope(tr);
        // Success needs both the Update and the commit; the count that follows then confirms that
        // the rows arrived.
        if (ds.Update() != 1 || !scope.commit()) {
            std::fprintf(stderr, "update on PostgreSQL: %s\n", qPrintable(tr.SQLErrText));
            return false;
        }
        if (count() != rows) {
            std::fprintf(stderr, "update on PostgreSQL wrote %lld rows\n", count());
            return false;
        }
        return true;
    };
    bool ok = true;
    // The counter is compared before and after the three runs. For 20000 rows it has to grow by
    // exactly 60000 to be reported as COPY; any other growth prints "not through COPY" but does
    // not fail the benchmark.
    const quint64 before = rt::pgBulkRowsWritten();
    *ours = bestOf(3, update, &ok);
    const bool copied = rt::pgBulkRowsWritten() - before == static_cast<quint64>(3 * rows);
    double rowByRow = -1;
    if (ok) {
        // One more run with the bulk path switched off, for information only: it is printed but
        // does not enter the ratio. The switch is global, so it is turned on again whether or not
        // the run succeeded.
        rt::setPgBulkEnabled(false);
        rowByRow = bestOf(1, update, &ok);
        rt::setPgBulkEnabled(true);
    }
    // psql reads the same rows converted to UTF-8 beforehand (its CSV form
    // reads the quoted values as the file has them).
    const QString utf8 = file + QStringLiteral(".utf8");
    // The conversion is done once and outside the timing, so psql is charged only for loading.
    if (!runPipe(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"),
                                           QStringLiteral("UTF-8"), file},
                 QString(), {}, utf8))
        return false;
    // The columns are named in the definition's order, because the file has its fields in that
    // order and the table's own order need not be relied on. A quote in the path is doubled, as an
    // SQL literal wants: a'b becomes a''b.
    const QString copy = QStringLiteral("\\copy vemb (%1) from '%2' with (format csv, delimiter E'\\t')")
                             .arg(def.columnNames().join(QStringLiteral(", ")), QString(utf8).replace(u'\'', QStringLiteral("''")));
    *tool = bestOf(3, [&] {
        if (!tr.exec(QStringLiteral("truncate vemb")))
            return false;
        QProcess p;
        // -X keeps a user's psqlrc from changing the session. The time includes starting psql and
        // connecting, while ours uses a connection already open.
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), server.value("PGHOST"),
                                         QStringLiteral("-p"), server.value("PGPORT"), QStringLiteral("-U"),
                                         server.value("PGUSER"), QStringLiteral("-d"), server.value("PGDATABASE"),
                                         QStringLiteral("-c"), copy});
        // Waits without a time limit, so a slow load is measured rather than cut off.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "psql failed: %s\n", p.readAllStandardError().constData());
            return false;
        }
        if (count() != rows) {
            std::fprintf(stderr, "psql \\copy wrote %lld rows\n", count());
            return false;
        }
        return true;
    }, &ok);
    if (!ok)
        return false;
    std::printf("update on PostgreSQL of %ld rows: ours %.3f s (%s), row by row %.3f s, psql \\copy %.3f s\n", rows,
                *ours, copied ? "COPY" : "not through COPY", rowByRow, *tool);
    return true;
}

// datawindow-memory retrieve DB | import FILE: the peak memory of one store.
int memory(const QStringList &args) {
    if (args.size() != 2)
        return 2;
    static const rt::DataWindowDef def = dw::wholeTable(u"vemb");
    rt::Transaction tr;
    // Any other first word is taken as import, which needs no database connection.
    const bool retrieve = args[0] == u"retrieve";
    if (retrieve && !connectTo(tr, args[1]))
        return 1;
    rt::DataStore ds(def);
    ds.SetTransObject(tr);
    // The baseline is taken after the definition, the connection and the empty store exist, so the
    // difference is what the rows add.
    const qint64 before = procStatus("VmRSS:");
    // Without the reset, a higher peak from the program's start could hide that of the store.
    resetPeak();
    const long rows = retrieve ? ds.Retrieve() : ds.ImportFile(args[1]);
    // The larger of the two, so the result can't fall below what is resident at this moment.
    const qint64 peak = std::max(procStatus("VmHWM:"), procStatus("VmRSS:"));
    // childPeak reads the second line by its exact prefix; the two must change together.
    std::printf("rows %ld\npeak_bytes %lld\n", rows, static_cast<long long>(peak - before));
    // No rows or an error ends with 1, which the parent takes as a failed measurement.
    return rows > 0 ? 0 : 1;
}

// datawindow-once saveas DB OUT | import FILE DB: one run of a measurement,
// for a profiler; prints the seconds of its parts.
int once(const QStringList &args) {
    if (args.size() != 3)
        return 2;
    static const rt::DataWindowDef def = dw::wholeTable(u"vemb");
    rt::Transaction tr;
    QElapsedTimer t;
    // Any other first word runs the import. The database is the second argument for saveas but the
    // third for import.
    if (args[0] == u"saveas") {
        if (!connectTo(tr, args[1]))
            return 1;
        rt::DataStore ds(def);
        ds.SetTransObject(tr);
        // Started after connecting; each restart below separates one part from the next, so the
        // printed seconds don't overlap.
        t.start();
        const long n = ds.Retrieve();
        std::printf("retrieve %ld rows %.3f s\n", n, t.nsecsElapsed() / 1e9);
        t.restart();
        QByteArray bytes;
        ds.SaveAsText(&bytes);
        std::printf("saveastext %.3f s\n", t.nsecsElapsed() / 1e9);
        t.restart();
        rt::writeFileAtomically(args[2], bytes, nullptr, false);
        std::printf("write %.3f s\n", t.nsecsElapsed() / 1e9);
        return 0;
    }
    if (!connectTo(tr, args[2]))
        return 1;
    rt::DataStore ds(def);
    ds.SetTransObject(tr);
    t.start();
    const long n = ds.ImportFile(args[1]);
    std::printf("import %ld rows %.3f s\n", n, t.nsecsElapsed() / 1e9);
    t.restart();
    // Writes into the named database itself, not into a copy, so the imported rows stay there
    // after the run.
    const bool ok = rt::UpdateStores({&ds});
    std::printf("update %s %.3f s\n", ok ? "ok" : "failed", t.nsecsElapsed() / 1e9);
    return ok ? 0 : 1;
}

// Measuring in a fresh process keeps the memory this one has already used for its own stores out
// of the figure. Gives -1 if the child fails or prints no such line.
qint64 childPeak(const QString &mode, const QString &path) {
    QProcess p;
    p.start(bench::selfPath(), {QStringLiteral("datawindow-memory"), mode, path});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    // The prefix with its space is 11 characters long, so "peak_bytes 52428800" yields 52428800.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("peak_bytes "))
            return line.mid(11).toLongLong();
    return -1;
}

int run(const QStringList &args) {
    // Text that is not a number converts to 0 and is refused together with zero and negative
    // counts.
    const int rows = args.isEmpty() ? 100000 : args[0].toInt();
    if (rows <= 0)
        return 2;
    // Removed with everything in it when run returns, whichever way it returns; a folder named by
    // the environment is outside it and stays.
    QTemporaryDir tmp;
    // VEMB10_BENCH_INSTALLATION names a folder that keeps the generated
    // installation between runs (it is made there when missing).
    const QString keep = qEnvironmentVariable("VEMB10_BENCH_INSTALLATION");
    const QString instDir = keep.isEmpty() ? tmp.filePath(QStringLiteral("installation")) : keep;
    bench::Generated g;
    QString err;
    QElapsedTimer gen;
    gen.start();
    // The database file decides: if the folder is named but the file is missing, the other branch
    // generates the installation there.
    if (!keep.isEmpty() && QFileInfo::exists(rt::joinPath(keep, QStringLiteral("vemb10.db")))) {
        g.dir = keep;
        g.dbFile = rt::joinPath(keep, QStringLiteral("vemb10.db"));
        g.achievements = countRows(g.dbFile);
        // The child rows are counted only for the line printed below; a count that fails adds 0
        // and does not stop the benchmark.
        rt::Transaction c;
        if (connectTo(c, g.dbFile))
            for (const char *t : {"cgwcr", "cgwcdw", "jdwyhmd", "zlqk"})
                g.childRows += c.selectValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(t)))
                                   .value_or(0).toLongLong();
        // Refused rather than adapted to, because the later checks compare their counts with rows.
        // A database that can't be read has -1 here and is refused as well.
        if (g.achievements != rows) {
            std::fprintf(stderr, "%s holds %lld achievements, not %d\n", qPrintable(keep),
                         static_cast<long long>(g.achievements), rows);
            return 1;
        }
    } else {
        bench::GeneratorOptions opt;
        opt.achievements = rows;
        if (!bench::generateInstallation(instDir, opt, &g, &err)) {
            std::fprintf(stderr, "cannot generate the installation: %s\n", qPrintable(err));
            return 1;
        }
    }
    std::printf("installation: %lld achievements, %lld child rows, %lld bytes (ready in %.1f s)\n",
                static_cast<long long>(g.achievements), static_cast<long long>(g.childRows),
                static_cast<long long>(QFileInfo(g.dbFile).size()), gen.nsecsElapsed() / 1e9);

    static const rt::DataWindowDef def = dw::wholeTable(u"vemb");
    const QString oursTxt = tmp.filePath(QStringLiteral("vemb_ours.txt"));
    const QString shellTxt = tmp.filePath(QStringLiteral("vemb_sqlite3.txt"));
    bool ok = true;

    // 1. Retrieve and SaveAs.
    rt::Transaction tr;
    if (!connectTo(tr, g.dbFile)) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(tr.SQLErrText));
        return 1;
    }
    // A new store for each run, so no rows are carried over. The file that the last run leaves is
    // the input of the import measurements and the base of the memory ratio.
    const double ours1 = bestOf(3, [&] {
        rt::DataStore ds(def);
        ds.SetTransObject(tr);
        if (ds.Retrieve() != rows) {
            std::fprintf(stderr, "retrieve: %s\n", qPrintable(ds.lastError()));
            return false;
        }
        if (ds.SaveAs(oursTxt) != 1) {
            std::fprintf(stderr, "saveas: %s\n", qPrintable(ds.lastError()));
            return false;
        }
        return true;
    }, &ok);
    // Our connection is closed before the shell opens the same database.
    tr.Disconnect();
    // The same SELECT, with tabs, CRLF line ends and GBK output, so that the shell's pipeline does
    // work comparable to Retrieve and SaveAs.
    const double shell1 = bestOf(3, [&] {
        return runPipe(QStringLiteral("sqlite3"),
                       {QStringLiteral("-batch"), QStringLiteral("-separator"), QStringLiteral("\t"),
                        QStringLiteral("-newline"), QStringLiteral("\r\n"), g.dbFile, def.select},
                       QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                                 QStringLiteral("GBK")},
                       shellTxt);
    }, &ok);
    if (!ok)
        return 1;
    const qint64 fileSize = QFileInfo(oursTxt).size();
    std::printf("retrieve + saveas: ours %.3f s (%lld bytes), sqlite3 | iconv %.3f s (%lld bytes)\n", ours1,
                static_cast<long long>(fileSize), shell1, static_cast<long long>(QFileInfo(shellTxt).size()));

    // 2. ImportFile and Update into an empty table.
    const QString empty = tmp.filePath(QStringLiteral("empty.db"));
    {
        // An empty file is a valid empty SQLite database, into which createSchema then puts the
        // tables. The block ends the connection before the file is copied.
        QFile(empty).open(QIODevice::WriteOnly);
        rt::Transaction e;
        if (!connectTo(e, empty) || !vemb::createSchema(e, &err)) {
            std::fprintf(stderr, "cannot make an empty database: %s\n", qPrintable(err));
            return 1;
        }
    }
    const QString target = tmp.filePath(QStringLiteral("target.db"));
    // QFile::copy does not overwrite, so the old target has to be removed first. Copying a
    // prepared database is also quicker than creating the schema for each run.
    auto freshTarget = [&] {
        QFile::remove(target);
        return QFile::copy(empty, target);
    };
    double ours2 = -1, shell2 = -1;
    // A loop of its own instead of bestOf, so that copying the database and connecting stay
    // outside the timer.
    for (int i = 0; i < 3 && ok; ++i) {
        ok = freshTarget();
        rt::Transaction t2;
        ok = ok && connectTo(t2, target);
        QElapsedTimer t;
        t.start();
        {
            rt::DataStore ds(def);
            ds.SetTransObject(t2);
            const long n = ds.ImportFile(oursTxt);
            if (n != rows) {
                std::fprintf(stderr, "import: %ld, %s\n", n, qPrintable(ds.lastError()));
                return 1;
            }
            if (!rt::UpdateStores({&ds})) {
                std::fprintf(stderr, "update: %s\n", qPrintable(t2.SQLErrText));
                return 1;
            }
        }
        // Read after the inner block, so the time includes destroying the store.
        const double s = t.nsecsElapsed() / 1e9;
        // Disconnected first; countRows then opens the file anew and finds only what was
        // committed.
        t2.Disconnect();
        if (countRows(target) != rows) {
            std::fprintf(stderr, "import wrote %lld rows\n", countRows(target));
            return 1;
        }
        // -1 stands for no run yet. Runs of 2.4, 2.1 and 2.3 s leave 2.1.
        if (ours2 < 0 || s < ours2)
            ours2 = s;
    }
    // Converted once before the loop, so the shell's time holds only its start and the import.
    const QString utf8 = tmp.filePath(QStringLiteral("vemb_utf8.txt"));
    ok = ok && runPipe(QStringLiteral("iconv"),
                       {QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"), QStringLiteral("UTF-8"),
                        oursTxt},
                       QString(), {}, utf8);
    for (int i = 0; i < 3 && ok; ++i) {
        // The copy is again made before the timer starts, as for our runs.
        ok = freshTarget();
        QElapsedTimer t;
        t.start();
        ok = ok && runPipe(QStringLiteral("sqlite3"),
                           {QStringLiteral("-batch"), target, QStringLiteral(".mode tabs"),
                            QStringLiteral(".import ") + utf8 + QStringLiteral(" vemb")},
                           QString(), {}, tmp.filePath(QStringLiteral("import.log")));
        const double s = t.nsecsElapsed() / 1e9;
        // An exit without error is not enough: the table must hold the full number of rows for the
        // time to count.
        if (ok && countRows(target) != rows) {
            std::fprintf(stderr, "sqlite3 .import wrote %lld rows\n", countRows(target));
            return 1;
        }
        if (shell2 < 0 || s < shell2)
            shell2 = s;
    }
    if (!ok)
        return 1;
    std::printf("importfile + update: ours %.3f s, sqlite3 .import %.3f s\n", ours2, shell2);

    // 3. The store's peak memory.
    const qint64 peak = childPeak(QStringLiteral("retrieve"), g.dbFile);
    const qint64 importPeak = childPeak(QStringLiteral("import"), oursTxt);
    if (peak <= 0) {
        std::fprintf(stderr, "cannot measure the store's memory\n");
        return 1;
    }
    std::printf("store of %d rows: peak %.1f MB after retrieve, %.1f MB after import, file %.1f MB\n", rows,
                peak / 1048576.0, importPeak / 1048576.0, fileSize / 1048576.0);

    // 4. Update on PostgreSQL of the first rows, written to their own file.
    const long pgRows = std::min(rows, 20000);
    const QString pgTxt = tmp.filePath(QStringLiteral("vemb_pg.txt"));
    {
        rt::Transaction t4;
        if (!connectTo(t4, g.dbFile))
            return 1;
        rt::DataStore ds(def);
        ds.SetTransObject(t4);
        // Rows count from 1 and a result of 1 ends the retrieval with that row kept: for 20000,
        // rows 1 to 19999 give 0 and row 20000 gives 1. The check below relies on getting exactly
        // that many.
        ds.setRetrieveRow([&](long row) { return row >= pgRows ? 1 : 0; });
        if (ds.Retrieve() != pgRows || ds.SaveAs(pgTxt) != 1) {
            std::fprintf(stderr, "rows for PostgreSQL: %s\n", qPrintable(ds.lastError()));
            return 1;
        }
    }
    double ours4 = -1, psql4 = -1;
    // A failure here ends the command before the ratios, so those lines appear only when all four
    // parts succeeded.
    if (!pgUpdate(pgTxt, pgRows, &ours4, &psql4))
        return 1;

    // Ours divided by the tool: 1.2 s against 1.5 s prints 0.80, and below 1 means ours is faster.
    // The memory ratio instead is peak bytes for each byte of the file, so 150 MB for a file of
    // 100 MB prints 1.50.
    std::printf("retrieve_saveas_ratio %.2f\n", ours1 / shell1);
    std::printf("import_update_ratio %.2f\n", ours2 / shell2);
    std::printf("store_memory_ratio %.2f\n", static_cast<double>(peak) / static_cast<double>(fileSize));
    std::printf("pg_update_ratio %.2f\n", ours4 / psql4);
    return 0;
}

} // namespace

// The macro builds the variable's name from the line number, so each registration needs a line of
// its own.
VEMB_BENCH_COMMAND("datawindow", "[ROWS]  retrieve, saveas, import and update of vemb against the sqlite3 shell, update on PostgreSQL against psql", run);
// childPeak starts the program with this exact name, so renaming it here alone would break the
// memory measurement.
VEMB_BENCH_COMMAND("datawindow-memory", "", memory);
VEMB_BENCH_COMMAND("datawindow-once", "", once);
