// vemb10-bench import [ACHIEVEMENTS]: the achievement import's choice and
// load of a report package of ACHIEVEMENTS achievements (5000 by default;
// 3 completing units, 8 completers, 9 committee members and 1 patent each,
// 1500 institutions and 7500 experts), against the standard tools doing the
// same reading: `unzip -p` of every member through `iconv` into the
// `sqlite3` shell's `.import` into empty staging tables, in the same run.
// The peak memory of the load (in a child process) is set against the
// members' total size.
//
// Then, each against the standard tools doing the same work (see
// bench/importbench.h): the save of that package into an installation
// holding 100,000 achievements, the save of a package twice as large, the
// duplicate check, 同名覆盖, the removal of stored duplicates, and the save
// on PostgreSQL.  The last lines are the ratios.

#include "bench/command.h"
#include "bench/importbench.h"
#include "bench/measure.h"
#include "bench/packagegen.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "shared/reportpackage.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using bench::procStatus, bench::resetPeak, bench::seconds;
using bench::makeMembers, bench::Loaded, bench::chooseAndLoad;
using namespace bench::importbench;

// import-memory DIR PACKAGE: the peak memory of one choice and load.
int memory(const QStringList &args) {
    if (args.size() != 2)
        return 2;
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &) { return 1; });
    rt::Transaction tr;
    if (!connectInstallation(tr, args[0]))
        return 1;
    const qint64 before = procStatus("VmRSS:");
    resetPeak();
    const Loaded l = chooseAndLoad(tr, args[1]);
    const qint64 peak = std::max(procStatus("VmHWM:"), procStatus("VmRSS:"));
    std::printf("rows %ld\npeak_bytes %lld\n", l.mainRows, static_cast<long long>(peak - before));
    return l.ok ? 0 : 1;
}

// The saves, the duplicate check, the overwrite and the removal, in this
// order, into the work folder.
bool saveFigures(const QString &workDir, int n, const QString &package, const QStringList &utf8Members,
                 SaveFigures *f) {
    SaveFixture fx;
    return makeSaveFixture(workDir, n, &fx) && sqliteSaveFigures(workDir, fx, n, package, utf8Members, f) &&
           duplicateFigures(workDir, fx.storedDb, fx.runDir, package, f) &&
           overwriteFigures(workDir, fx.storedDb, n, package, fx.names, utf8Members, f) &&
           removalFigures(workDir, fx.storedDb, n, f) && pgSaveFigures(workDir, fx.storedDb, n, package, utf8Members, f);
}

int run(const QStringList &args) {
    QTemporaryDir work;
    int n = 0;
    QString inst;
    if (const int rc = bench::startLoadBench(args, "import", work, &n, &inst))
        return rc;
    const QString staging = rt::joinPath(work.path(), QStringLiteral("staging.db"));

    const vemb::ReportPackageNames pnames = vemb::reportPackageNames(QStringLiteral("2"), QString());
    qint64 total = 0;
    if (!makeMembers(n, work.path(), pnames, &total))
        return 1;
    const QStringList names = pnames.members;
    const QString package = packMembers(work.path(), pnames);
    if (package.isEmpty())
        return 1;

    // The standard tools: every member through unzip -p and iconv into a
    // file, then the sqlite3 shell's .import into empty staging tables.
    QString script = QStringLiteral("set -e\nrm -f '%1'\n").arg(staging);
    QStringList utf8Members;
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        const QString utf8 = rt::joinPath(work.path(), QStringLiteral("m%1.txt").arg(r));
        utf8Members << utf8;
        script += QStringLiteral("unzip -p '%1' '%2' | iconv -f GB18030 -t UTF-8 > '%3'\n")
                      .arg(package, names[r], utf8);
    }
    const QString sql = QStringLiteral(".mode tabs\n") + stagingTables(utf8Members, "create table", kShellImport);
    const QString sqlFile = rt::joinPath(work.path(), QStringLiteral("import.sql"));
    if (!rt::writeFileAtomically(sqlFile, sql.toUtf8()))
        return 1;
    script += QStringLiteral("sqlite3 -batch '%1' < '%2'\n").arg(staging, sqlFile);
    auto tools = [&] {
        QProcess sh;
        sh.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        if (!sh.waitForFinished(-1) || sh.exitStatus() != QProcess::NormalExit || sh.exitCode() != 0) {
            std::fprintf(stderr, "tools: %s\n", sh.readAllStandardError().constData());
            return false;
        }
        return true;
    };

    rt::Transaction tr;
    if (!connectInstallation(tr, inst))
        return 1;
    Loaded loaded;
    auto ours = [&] {
        loaded = chooseAndLoad(tr, package);
        return loaded.ok;
    };
    bool ok = true;
    double oursS = -1, toolsS = -1;
    bench::bestInTurns(kRuns, ours, tools, &oursS, &toolsS, &ok);
    if (!ok)
        return 1;
    tr.Disconnect();
    rt::Transaction check;
    check.DBMS = QStringLiteral("SQLite");
    check.Database = staging;
    long long shellMain = -1, shellChildren = -1;
    if (check.Connect() == 0) {
        shellMain = check.selectValue(QStringLiteral("select count(*) from t0"))->toLongLong();
        shellChildren = check.selectValue(QStringLiteral("select (select count(*) from t1) + (select count(*) from t2) + "
                                                         "(select count(*) from t3) + (select count(*) from t4)"))
                            ->toLongLong();
    }
    check.Disconnect();
    if (loaded.mainRows != n || shellMain != n || loaded.childRows != shellChildren) {
        std::fprintf(stderr, "the loads differ: ours %ld + %ld, shell %lld + %lld\n", loaded.mainRows,
                     loaded.childRows, shellMain, shellChildren);
        return 1;
    }

    QList<QByteArray> lines;
    qint64 peak = -1;
    if (bench::runSelf({QStringLiteral("import-memory"), inst, package}, "load", &lines))
        peak = static_cast<qint64>(bench::figure(lines, "peak_bytes"));
    if (peak <= 0) {
        std::fprintf(stderr, "cannot measure the load's memory\n");
        return 1;
    }
    SaveFigures sf;
    if (!saveFigures(work.path(), n, package, utf8Members, &sf)) {
        std::fprintf(stderr, "the save could not be measured\n");
        return 1;
    }
    std::printf("achievements %d\n", n);
    std::printf("child_rows %ld\n", loaded.childRows);
    std::printf("member_bytes %lld\n", static_cast<long long>(total));
    std::printf("package_bytes %lld\n", static_cast<long long>(QFileInfo(package).size()));
    std::printf("import_load_s %.3f\n", oursS);
    std::printf("unzip_iconv_sqlite3_s %.3f\n", toolsS);
    std::printf("import_load_peak_bytes %lld\n", static_cast<long long>(peak));
    std::printf("duplicate_matches %ld\n", sf.matches);
    std::printf("import_duplicates_s %.3f\n", sf.check);
    std::printf("sqlite3_join_s %.3f\n", sf.checkFloor);
    std::printf("import_save_s %.3f\n", sf.save5);
    std::printf("import_save_%d_s %.3f\n", 2 * n, sf.save10);
    std::printf("sqlite3_import_insert_select_s %.3f\n", sf.floor);
    std::printf("import_save_pg_s %.3f\n", sf.pgSave);
    std::printf("psql_copy_insert_select_s %.3f\n", sf.pgFloor);
    std::printf("overwritten %ld\n", sf.overwritten);
    std::printf("import_overwrite_s %.3f\n", sf.overwrite);
    std::printf("sqlite3_join_delete_insert_s %.3f\n", sf.overwriteFloor);
    std::printf("removed %ld\n", sf.removed);
    std::printf("import_removal_s %.3f\n", sf.removal);
    std::printf("sqlite3_join_delete_s %.3f\n", sf.removalFloor);
    std::printf("import_load_ratio %.2f\n", oursS / toolsS);
    std::printf("import_load_memory_ratio %.2f\n", static_cast<double>(peak) / static_cast<double>(total));
    std::printf("import_save_ratio %.2f\n", sf.save5 / sf.floor);
    std::printf("import_save_scaling %.2f\n", sf.save10 / sf.save5);
    std::printf("import_save_pg_ratio %.2f\n", sf.pgSave / sf.pgFloor);
    std::printf("import_duplicates_ratio %.2f\n", sf.check / sf.checkFloor);
    std::printf("import_overwrite_ratio %.2f\n", sf.overwrite / sf.overwriteFloor);
    std::printf("import_removal_ratio %.2f\n", sf.removal / sf.removalFloor);
    return 0;
}

} // namespace

VEMB_BENCH_COMMAND("import", "[ACHIEVEMENTS]  choice and load of a report package against unzip, iconv and sqlite3",
                   run);
VEMB_BENCH_COMMAND("import-memory", "", memory);
