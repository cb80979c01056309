// 同名覆盖 and the removal of stored duplicates: the import's two ways with
// the loaded achievements that have a stored namesake, each against the
// sqlite3 shell doing the same work by one join.

#include "bench/importbench.h"
#include "bench/measure.h"
#include "import/duplicates.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace bench::importbench {

using vemb::MemberRole;

// 同名覆盖 of the package's achievements, each with a stored namesake among
// the 100,000: the plan and the save, against the shell deleting the same
// namesakes with their child and ledger rows by a join and inserting the
// package as the save floor does.
bool overwriteFigures(const QString &workDir, const QString &storedDb, int n, const QString &package,
                      const PackageNames &names, const QStringList &utf8Members, SaveFigures *f) {
    const QString nameDir = rt::joinPath(workDir, QStringLiteral("namesakes"));
    PackageNames first;
    first.achievements.assign(names.achievements.begin(), names.achievements.begin() + n);
    if (!makeNamesakes(storedDb, nameDir, first))
        return false;
    const QString namesakeDb = rt::joinPath(nameDir, QStringLiteral("vemb10.db"));
    const QString runDir = rt::joinPath(workDir, QStringLiteral("overwrite"));
    QDir().mkpath(runDir);
    QString sql = QStringLiteral(".mode tabs\nbegin;\n") + stagingTables(utf8Members, "create temp table", kShellImport);
    sql += shellNamesakes(QStringLiteral("vemb"), QStringLiteral("t0"));
    for (const char *t : {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "dcqkk"})
        sql += QStringLiteral("delete from %1 where (item_4, item_dqdm) in (select item_4, item_dqdm from k);\n")
                   .arg(QString::fromLatin1(t));
    sql += floorInserts(rt::Dbms::SQLite) + QStringLiteral("commit;\n");
    const QString sqlFile = rt::joinPath(workDir, QStringLiteral("overwrite.sql"));
    const QString floorDb = rt::joinPath(workDir, QStringLiteral("overwrite-floor.db"));
    if (!rt::writeFileAtomically(sqlFile, sql.toUtf8()))
        return false;
    bool ok = true;
    const QString db = rt::joinPath(runDir, QStringLiteral("vemb10.db"));
    for (int i = 0; i < kRuns && ok; ++i) {
        QFile::remove(db);
        QFile::remove(rt::joinPath(runDir, QStringLiteral("vemb10.ini")));
        ok = QFile::copy(namesakeDb, db) && QFile::copy(rt::joinPath(nameDir, QStringLiteral("vemb10.ini")),
                                                         rt::joinPath(runDir, QStringLiteral("vemb10.ini")));
        rt::Transaction tr;
        ok = ok && connectInstallation(tr, runDir);
        EditStores e;
        ok = ok && chooseAndLoad(tr, package, &e, kTarget).ok;
        vemb::SaveOutcome out;
        if (ok) {
            // The button's work: the plan of the stored namesakes, then the
            // save that deletes them and stores the package.
            const double s = seconds([&] {
                const auto plan = vemb::overwritePlan(e.area.main(), tr);
                if (!plan)
                    return false;
                vemb::SaveInput in = saveInput(e);
                in.overwrite = *plan;
                out = vemb::saveImport(e.area, tr, in);
                return out.ok;
            }, &ok);
            keepBest(f->overwrite, s);
        }
        if (!out.ok)
            std::fprintf(stderr, "overwrite: %s\n", qPrintable(out.message));
        ok = ok && out.achievements == n && out.overwritten == n;
        f->overwritten = out.overwritten;
        tr.Disconnect();
        QFile::remove(floorDb);
        ok = ok && QFile::copy(namesakeDb, floorDb);
        const double fl = ok ? shellRun(floorDb, sqlFile) : -1;
        ok = ok && fl > 0;
        keepBest(f->overwriteFloor, fl);
    }
    if (ok) {
        const long left = shellCount(floorDb, QStringLiteral("select count(*) from vemb"));
        const long ours = shellCount(db, QStringLiteral("select count(*) from vemb"));
        if (left != ours) {
            std::fprintf(stderr, "the overwrites differ: ours %ld achievements left, shell %ld\n", ours, left);
            return false;
        }
    }
    return ok;
}

// The removal of loaded achievements that are stored already (排重且删除)
// from an edit area of a package whose achievements have 6 child rows
// each, every one with a stored namesake, against the shell removing the
// same rows from staging tables holding the package, by the same join.
bool removalFigures(const QString &workDir, const QString &storedDb, int n, SaveFigures *f) {
    const QString dir = rt::joinPath(workDir, QStringLiteral("removal"));
    QDir().mkpath(dir);
    const vemb::ReportPackageNames pnames = vemb::reportPackageNames(QStringLiteral("2"), QString());
    PackageNames names;
    qint64 total = 0;
    if (!makeMembers(n, dir, pnames, &total, &names, {2, 2, 1, 1}))
        return false;
    // The members as UTF-8 for the shell, before they are packed.
    QStringList utf8Members;
    for (int r = 0; r < 5; ++r) {
        const QString utf8 = rt::joinPath(dir, QStringLiteral("m%1.txt").arg(r));
        utf8Members << utf8;
        QProcess conv;
        conv.setStandardInputFile(rt::joinPath(dir, pnames.members[r]));
        conv.setStandardOutputFile(utf8);
        conv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("GB18030"), QStringLiteral("-t"),
                                              QStringLiteral("UTF-8")});
        if (!conv.waitForFinished(-1) || conv.exitCode() != 0)
            return false;
    }
    const QString tables = QStringLiteral(".mode tabs\n") + stagingTables(utf8Members, "create table", kShellImport);
    const QString package = packMembers(dir, pnames);
    if (package.isEmpty())
        return false;
    const QString nameDir = rt::joinPath(workDir, QStringLiteral("removal-stored"));
    if (!makeNamesakes(storedDb, nameDir, names))
        return false;
    const QString namesakeDb = rt::joinPath(nameDir, QStringLiteral("vemb10.db"));
    // The shell's tables: the stored installation with the package in t0..t4.
    const QString shellDb = rt::joinPath(workDir, QStringLiteral("removal-shell.db"));
    const QString tablesFile = rt::joinPath(workDir, QStringLiteral("removal-tables.sql"));
    const QString sqlFile = rt::joinPath(workDir, QStringLiteral("removal.sql"));
    // The loaded rows with a stored namesake, then their child rows.
    QString sql = QStringLiteral("begin;\n"
                         "create temp table p as select distinct trim(item_3) as name, trim(item_9) as unit from vemb "
                         "where item_3 is not null and item_9 is not null;\n"
                         "create index temp.p_key on p (name, unit);\n"
                         "create temp table k as select distinct t.item_4, t.item_dqdm from t0 t join p on "
                         "p.name = trim(t.item_3) and p.unit = trim(t.item_9);\n"
                         "create index temp.k_key on k (item_4, item_dqdm);\n");
    for (int r = 0; r < 5; ++r)
        sql += QStringLiteral("delete from t%1 where (item_4, item_dqdm) in (select item_4, item_dqdm from k);\n").arg(r);
    sql += QStringLiteral("commit;\n");
    if (!rt::writeFileAtomically(tablesFile, tables.toUtf8()) || !rt::writeFileAtomically(sqlFile, sql.toUtf8()))
        return false;
    bool ok = true;
    for (int i = 0; i < kRuns && ok; ++i) {
        rt::Transaction tr;
        ok = connectInstallation(tr, nameDir);
        EditStores e;
        ok = ok && chooseAndLoad(tr, package, &e).ok;
        long removed = -1;
        if (ok) {
            const double s = seconds([&] {
                removed = vemb::removeStoredDuplicates(e.area, tr);
                return removed >= 0;
            }, &ok);
            keepBest(f->removal, s);
        }
        ok = ok && removed == n && e.area.main().RowCount() == 0;
        for (MemberRole c : vemb::kChildRoles)
            ok = ok && e.area[c].RowCount() == 0;
        f->removed = removed;
        tr.Disconnect();
        QFile::remove(shellDb);
        ok = ok && QFile::copy(namesakeDb, shellDb) && shellRun(shellDb, tablesFile) > 0;
        const double fl = ok ? shellRun(shellDb, sqlFile) : -1;
        ok = ok && fl > 0;
        keepBest(f->removalFloor, fl);
        ok = ok && shellCount(shellDb, QStringLiteral("select (select count(*) from t0) + (select count(*) from t1) + "
                                                      "(select count(*) from t2) + (select count(*) from t3) + "
                                                      "(select count(*) from t4)")) == 0;
    }
    if (!ok)
        std::fprintf(stderr, "the removal could not be measured\n");
    return ok;
}

} // namespace bench::importbench
