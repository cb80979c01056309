// vemb10-bench import [ACHIEVEMENTS]: the achievement import's choice and
// load of a report package of ACHIEVEMENTS achievements (5000 by default;
// 3 completing units, 8 completers, 9 committee members and 1 patent each,
// 1500 institutions and 7500 experts), against the standard tools doing the
// same reading: `unzip -p` of every member through `iconv` into the
// `sqlite3` shell's `.import` into empty staging tables, in the same run.
// The peak memory of the load (in a child process) is set against the
// members' total size.
//
// The save of that package, by an agency for one of its units, into an
// installation holding 100,000 achievements with their child rows and 2,000
// institutions (5 % of the package's achievements and institutions sharing
// name and first unit with stored ones), against the sqlite3 shell's
// `.import` of the seven members into staging tables and INSERT ... SELECT
// into the stored tables in one transaction; the save of a package twice as
// large against the first; and the same save on PostgreSQL (a throwaway
// server of its own, as the tests start theirs) against psql's \copy of
// the members into staging tables and INSERT ... SELECT.  Each save goes
// into a fresh copy of the stored installation.  The duplicate check of the
// package against the stored achievements, against the shell's join of a
// staging table of the loaded pairs with them.  同名覆盖 of the package's
// achievements, each with a stored namesake, through the plan and the
// save, against the shell deleting the namesakes with their child and
// ledger rows by one join and inserting the package; the removal of as many
// stored duplicates with 6 child rows each from the edit area, against the
// shell removing the same rows from tables of the package by the same join.
// The saves overwrite the stored namesakes, as the save requires.  The last
// lines are the ratios.

#include "app/provision.h"
#include "app/startup.h"
#include "bench/command.h"
#include "bench/generator.h"
#include "bench/packagegen.h"
#include "bench/measure.h"
#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "formats/archive.h"
#include "formats/tabtext.h"
#include "import/importengine.h"
#include "import/duplicates.h"
#include "import/importsave.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "shared/archiver.h"
#include "shared/reportpackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

using bench::procStatus, bench::resetPeak, bench::seconds, bench::PgServer;

using vemb::MemberRole;
using bench::layoutOf, bench::makeMembers, bench::PackageNames, bench::Loaded, bench::EditStores, bench::chooseAndLoad;

bool connectTo(rt::Transaction &tr, const QString &dir) {
    if (!vemb::connectFromIni(tr, dir)) {
        std::fprintf(stderr, "%s\n", qPrintable(tr.SQLErrText));
        return false;
    }
    return true;
}

// import-memory DIR PACKAGE: the peak memory of one choice and load.
int memory(const QStringList &args) {
    if (args.size() != 2)
        return 2;
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &) { return 1; });
    rt::Transaction tr;
    if (!connectTo(tr, args[0]))
        return 1;
    const qint64 before = procStatus("VmRSS:");
    resetPeak();
    const Loaded l = chooseAndLoad(tr, args[1]);
    const qint64 peak = std::max(procStatus("VmHWM:"), procStatus("VmRSS:"));
    std::printf("rows %ld\npeak_bytes %lld\n", l.mainRows, static_cast<long long>(peak - before));
    return l.ok ? 0 : 1;
}

constexpr int kRuns = 3;

// ---- the save ---------------------------------------------------------------

const char *const kMemberTables[] = {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "unit", "unitexpert"};

// The installation the save goes into: 100,000 achievements with their
// child rows, an agency ZZZ with 2,000 institutions; 5 % of the package's
// achievements and institutions share name and first unit with a stored one.
bool makeStored(const QString &dir, const PackageNames &names, QString *err) {
    bench::Generated g;
    if (!bench::generateInstallation(dir, {.achievements = 100000}, &g, err))
        return false;
    rt::Transaction tr;
    if (!connectTo(tr, dir))
        return false;
    rt::TransactionScope scope(tr);
    bool ok = tr.exec(QStringLiteral("delete from userid")) &&
              tr.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '某省科学技术厅', '1')"));
    const int shared = static_cast<int>(names.achievements.size()) / 20;
    for (int i = 0; ok && i < shared; ++i)
        ok = tr.exec(QStringLiteral("update vemb set item_3 = ?, item_9 = ? where item_4 = (select item_4 from vemb "
                                    "order by item_4 limit 1 offset ?) "),
                     {names.achievements[static_cast<size_t>(i) * 20].first,
                      names.achievements[static_cast<size_t>(i) * 20].second, 1000 + i});
    for (int u = 1; ok && u <= 2000; ++u) {
        const QString name = u % 20 == 0 && u / 20 - 1 < names.institutions.size()
                                 ? names.institutions[u / 20 - 1]
                                 : QStringLiteral("已登记机构%1").arg(u);
        ok = tr.exec(QStringLiteral("insert into unit (unitcode, item_9, unitlevel, endlevel) values (?, ?, '1', 1)"),
                     {QStringLiteral("ZZZ%1000").arg(u, 4, 10, QLatin1Char('0')), name});
        ok = ok && tr.exec(QStringLiteral("insert into unitexpert (unitcode, item_187, item_180) values (?, 1, '专家')"),
                           {QStringLiteral("ZZZ%1000").arg(u, 4, 10, QLatin1Char('0'))});
    }
    if (!ok || !scope.commit()) {
        *err = tr.SQLErrText;
        return false;
    }
    tr.Disconnect();
    return true;
}

// The receiving unit of the save: one whose achievements are stored.
const QString kTarget = QStringLiteral("105");

vemb::SaveInput saveInput(const EditStores &e) {
    return vemb::SaveInput{e.engine.source(), vemb::UnitLevel::ManagementAgency, e.engine.st_wcdw(), e.engine.st_jgdm(),
                           e.engine.zlqk_exist};
}

// One save of the package into a fresh copy of the stored installation.
double ourSave(const QString &storedDb, const QString &runDir, const QString &package, long *saved, bool *ok) {
    const QString db = rt::joinPath(runDir, QStringLiteral("vemb10.db"));
    QFile::remove(db);
    if (!QFile::copy(storedDb, db)) {
        *ok = false;
        return -1;
    }
    rt::Transaction tr;
    if (!connectTo(tr, runDir)) {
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

// The floor's statements: the members into staging tables of text, then
// INSERT ... SELECT into the stored tables under a unit that holds nothing.
QString floorInserts(rt::Dbms dbms) {
    QString sql;
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        const dw::TableDef &t = dw::tableRef(QString::fromLatin1(kMemberTables[r]));
        const rt::TabLayout layout = layoutOf(static_cast<MemberRole>(r));
        QStringList cols, values;
        for (const rt::TabColumn &c : layout) {
            cols << c.name;
            QString v = c.name;
            if (c.name == u"item_dqdm")
                v = QStringLiteral("'ZZ9'");
            else if (dbms == rt::Dbms::PostgreSQL && t.column(c.name)) {
                const dw::ColumnDef *cd = t.column(c.name);
                if (cd->type == rt::ColType::Integer || cd->type == rt::ColType::Numeric ||
                    cd->type == rt::ColType::Date)
                    v = QStringLiteral("cast(%1 as %2)").arg(c.name, cd->sqlType(rt::Dbms::PostgreSQL));
            }
            values << v;
        }
        sql += QStringLiteral("insert into %1 (%2) select %3 from t%4;\n")
                   .arg(t.qname(), cols.join(u','), values.join(u','))
                   .arg(r);
    }
    return sql;
}

struct SaveFigures {
    double save5 = -1, save10 = -1, floor = -1, pgSave = -1, pgFloor = -1;
    double check = -1, checkFloor = -1;
    long matches = 0;
    double overwrite = -1, overwriteFloor = -1, removal = -1, removalFloor = -1;
    long overwritten = 0, removed = 0;
};

// The duplicate check of the loaded package against the stored
// achievements, against the sqlite3 shell running the same match as one
// join over a staging table of the loaded pairs.
bool duplicateFigures(const QString &workDir, const QString &storedDb, const QString &runDir, const QString &package,
                      SaveFigures *f) {
    const QString db = rt::joinPath(runDir, QStringLiteral("vemb10.db"));
    QFile::remove(db);
    if (!QFile::copy(storedDb, db))
        return false;
    rt::Transaction tr;
    if (!connectTo(tr, runDir))
        return false;
    EditStores e;
    if (!chooseAndLoad(tr, package, &e, kTarget).ok)
        return false;
    rt::DataStore &main = e.area.main();
    // The loaded pairs, trimmed, for the shell.
    QByteArray pairs;
    QSet<vemb::MatchKey> loaded;
    for (long r = 1; r <= main.RowCount(); ++r)
        if (const auto k = vemb::matchKey(main.GetItemString(r, QStringLiteral("item_3")),
                                          main.GetItemString(r, QStringLiteral("item_9")))) {
            loaded.insert(*k);
            pairs += k->name.toUtf8() + '\t' + k->unit.toUtf8() + '\n';
        }
    const QString pairFile = rt::joinPath(workDir, QStringLiteral("pairs.txt"));
    const QString sqlFile = rt::joinPath(workDir, QStringLiteral("check.sql"));
    const QString sql = QStringLiteral(".mode tabs\ncreate temp table p (name text, unit text);\n.import '%1' p\n"
                                       "create index temp.p_key on p (name, unit);\n"
                                       "select count(*) from (select distinct p.name, p.unit from vemb v join p on "
                                       "p.name = trim(v.item_3) and p.unit = trim(v.item_9));\n")
                            .arg(pairFile);
    if (!rt::writeFileAtomically(pairFile, pairs) || !rt::writeFileAtomically(sqlFile, sql.toUtf8()))
        return false;
    bool ok = true;
    long shellMatches = -1;
    for (int i = 0; i < kRuns && ok; ++i) {
        // The check as cb_pc runs it: the sort by name and the first stored one.
        const double ours = seconds([&] {
            main.SetSort({{QStringLiteral("item_3"), true}});
            main.Sort();
            return vemb::firstStoredDuplicate(main, tr) > 0;
        }, &ok);
        if (f->check < 0 || ours < f->check)
            f->check = ours;
        const auto m = vemb::storedMatches(tr, loaded);
        f->matches = m ? m->size() : -1;
        QProcess sh;
        QElapsedTimer t;
        t.start();
        sh.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("sqlite3 -batch '%1' < '%2'").arg(db, sqlFile)});
        ok = ok && sh.waitForFinished(-1) && sh.exitCode() == 0;
        const double shell = t.nsecsElapsed() / 1e9;
        shellMatches = sh.readAllStandardOutput().trimmed().toLong();
        if (f->checkFloor < 0 || shell < f->checkFloor)
            f->checkFloor = shell;
    }
    if (ok && shellMatches != f->matches) {
        std::fprintf(stderr, "the checks differ: ours %ld, shell %ld\n", f->matches, shellMatches);
        return false;
    }
    return ok;
}

// A copy of the stored installation in which the achievements from the
// 1001st on (in number order) take the names of the package's, one stored
// namesake for each loaded achievement.
bool makeNamesakes(const QString &storedDb, const QString &dir, const PackageNames &names) {
    QDir().mkpath(dir);
    const QString db = rt::joinPath(dir, QStringLiteral("vemb10.db"));
    QFile::remove(db);
    QFile::remove(rt::joinPath(dir, QStringLiteral("vemb10.ini")));
    if (!QFile::copy(storedDb, db) ||
        !QFile::copy(rt::joinPath(QFileInfo(storedDb).path(), QStringLiteral("vemb10.ini")),
                     rt::joinPath(dir, QStringLiteral("vemb10.ini"))))
        return false;
    rt::Transaction tr;
    if (!connectTo(tr, dir))
        return false;
    std::vector<std::pair<QString, QString>> keys;
    tr.select(QStringLiteral("select item_4, item_dqdm from vemb order by item_4, item_dqdm limit ? offset 1000"),
              {static_cast<qlonglong>(names.achievements.size())}, [&](const QSqlRecord &r) {
                  keys.emplace_back(r.value(0).toString(), r.value(1).toString());
                  return true;
              });
    if (keys.size() != names.achievements.size())
        return false;
    rt::TransactionScope scope(tr);
    bool ok = scope.ok();
    for (size_t i = 0; ok && i < keys.size(); ++i)
        ok = tr.exec(QStringLiteral("update vemb set item_3 = ?, item_9 = ? where item_4 = ? and item_dqdm = ?"),
                     {names.achievements[i].first, names.achievements[i].second, keys[i].first, keys[i].second});
    ok = ok && scope.commit();
    if (!ok)
        std::fprintf(stderr, "namesakes: %s\n", qPrintable(tr.SQLErrText));
    tr.Disconnect();
    return ok;
}

double shellRun(const QString &db, const QString &sqlFile) {
    QProcess sh;
    QElapsedTimer t;
    t.start();
    sh.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("sqlite3 -batch '%1' < '%2'").arg(db, sqlFile)});
    if (!sh.waitForFinished(-1) || sh.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", sh.readAllStandardError().constData());
        return -1.0;
    }
    return t.nsecsElapsed() / 1e9;
}

long shellCount(const QString &db, const QString &sql) {
    QProcess sh;
    sh.start(QStringLiteral("sqlite3"), {db, sql});
    if (!sh.waitForFinished(-1) || sh.exitCode() != 0)
        return -1;
    return sh.readAllStandardOutput().trimmed().toLong();
}

// The statements of the shell that find the stored namesakes of the
// loaded achievements in staging table t0 by one join and keep their keys
// in temporary table k.
QString shellNamesakes(const QString &stored, const QString &loaded) {
    return QStringLiteral("create temp table p as select distinct trim(item_3) as name, trim(item_9) as unit from %2 "
                          "where item_3 is not null and item_9 is not null;\n"
                          "create index temp.p_key on p (name, unit);\n"
                          "create temp table k as select distinct v.item_4, v.item_dqdm from %1 v join p on "
                          "p.name = trim(v.item_3) and p.unit = trim(v.item_9);\n"
                          "create index temp.k_key on k (item_4, item_dqdm);\n")
        .arg(stored, loaded);
}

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
    QString sql = QStringLiteral(".mode tabs\nbegin;\n");
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        QStringList cols;
        for (const rt::TabColumn &c : layoutOf(static_cast<MemberRole>(r)))
            cols << c.name + QStringLiteral(" text");
        sql += QStringLiteral("create temp table t%1 (%2);\n.import '%3' t%1\n").arg(r).arg(cols.join(u','), utf8Members[r]);
    }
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
        ok = ok && connectTo(tr, runDir);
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
            if (f->overwrite < 0 || s < f->overwrite)
                f->overwrite = s;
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
        if (f->overwriteFloor < 0 || (fl > 0 && fl < f->overwriteFloor))
            f->overwriteFloor = fl;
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
    QString tables = QStringLiteral(".mode tabs\n");
    for (int r = 0; r < 5; ++r) {
        const QString utf8 = rt::joinPath(dir, QStringLiteral("m%1.txt").arg(r));
        QProcess conv;
        conv.setStandardInputFile(rt::joinPath(dir, pnames.members[r]));
        conv.setStandardOutputFile(utf8);
        conv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("GB18030"), QStringLiteral("-t"),
                                              QStringLiteral("UTF-8")});
        if (!conv.waitForFinished(-1) || conv.exitCode() != 0)
            return false;
        QStringList cols;
        for (const rt::TabColumn &c : layoutOf(static_cast<MemberRole>(r)))
            cols << c.name + QStringLiteral(" text");
        tables += QStringLiteral("create table t%1 (%2);\n.import '%3' t%1\n").arg(r).arg(cols.join(u','), utf8);
    }
    vemb::PackOptions packing;
    packing.replaceExisting = true;
    packing.removeMemberFiles = true;
    const vemb::ArchiverResult packed = vemb::packFiles(dir, pnames.archiveStem, pnames.members, packing);
    if (!packed) {
        std::fprintf(stderr, "%s\n", qPrintable(packed.message));
        return false;
    }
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
        ok = connectTo(tr, nameDir);
        EditStores e;
        ok = ok && chooseAndLoad(tr, packed.packagePath, &e).ok;
        long removed = -1;
        if (ok) {
            const double s = seconds([&] {
                removed = vemb::removeStoredDuplicates(e.area, tr);
                return removed >= 0;
            }, &ok);
            if (f->removal < 0 || s < f->removal)
                f->removal = s;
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
        if (f->removalFloor < 0 || (fl > 0 && fl < f->removalFloor))
            f->removalFloor = fl;
        ok = ok && shellCount(shellDb, QStringLiteral("select (select count(*) from t0) + (select count(*) from t1) + "
                                                      "(select count(*) from t2) + (select count(*) from t3) + "
                                                      "(select count(*) from t4)")) == 0;
    }
    if (!ok)
        std::fprintf(stderr, "the removal could not be measured\n");
    return ok;
}

bool saveFigures(const QString &workDir, int n, const QString &package5, const QStringList &utf8Members,
                 SaveFigures *f) {
    const QString storedDir = rt::joinPath(workDir, QStringLiteral("stored"));
    const QString runDir = rt::joinPath(workDir, QStringLiteral("run"));
    const QString bigDir = rt::joinPath(workDir, QStringLiteral("big"));
    QDir().mkpath(bigDir);
    QString err;
    // The package of twice as many achievements, and the names of the first.
    PackageNames names;
    const vemb::ReportPackageNames pnames = vemb::reportPackageNames(QStringLiteral("2"), QString());
    qint64 total = 0;
    if (!makeMembers(2 * n, bigDir, pnames, &total, &names))
        return false;
    vemb::PackOptions packing;
    packing.replaceExisting = true;
    packing.removeMemberFiles = true;
    const vemb::ArchiverResult big = vemb::packFiles(bigDir, pnames.archiveStem, pnames.members, packing);
    if (!big) {
        std::fprintf(stderr, "%s\n", qPrintable(big.message));
        return false;
    }
    if (!makeStored(storedDir, names, &err) ||
        vemb::newInstallation(runDir, &err) != vemb::ProvisionResult::Created) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return false;
    }
    const QString storedDb = rt::joinPath(storedDir, QStringLiteral("vemb10.db"));

    bool ok = true;
    long saved = 0;
    auto best = [](double &b, double x) {
        if (x >= 0 && (b < 0 || x < b))
            b = x;
    };
    // The floor: the shell's .import of the members into staging tables and
    // INSERT ... SELECT into the stored tables, in one transaction.
    QString sql = QStringLiteral(".mode tabs\nbegin;\n");
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        QStringList cols;
        for (const rt::TabColumn &c : layoutOf(static_cast<MemberRole>(r)))
            cols << c.name + QStringLiteral(" text");
        sql += QStringLiteral("create temp table t%1 (%2);\n.import '%3' t%1\n").arg(r).arg(cols.join(u','), utf8Members[r]);
    }
    sql += floorInserts(rt::Dbms::SQLite) + QStringLiteral("commit;\n");
    const QString sqlFile = rt::joinPath(workDir, QStringLiteral("save.sql"));
    const QString floorDb = rt::joinPath(workDir, QStringLiteral("floor.db"));
    if (!rt::writeFileAtomically(sqlFile, sql.toUtf8()))
        return false;
    auto floor = [&] {
        QFile::remove(floorDb);
        if (!QFile::copy(storedDb, floorDb))
            return -1.0;
        QProcess sh;
        QElapsedTimer t;
        t.start();
        sh.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("sqlite3 -batch '%1' < '%2'").arg(floorDb, sqlFile)});
        if (!sh.waitForFinished(-1) || sh.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3: %s\n", sh.readAllStandardError().constData());
            return -1.0;
        }
        return t.nsecsElapsed() / 1e9;
    };
    for (int i = 0; i < kRuns && ok; ++i) {
        best(f->save5, ourSave(storedDb, runDir, package5, &saved, &ok));
        ok = ok && saved == n;
        const double fl = floor();
        ok = ok && fl > 0;
        best(f->floor, fl);
    }
    for (int i = 0; i < kRuns && ok; ++i) {
        best(f->save10, ourSave(storedDb, runDir, big.packagePath, &saved, &ok));
        ok = ok && saved == 2 * n;
    }
    if (!ok || !duplicateFigures(workDir, storedDb, runDir, package5, f) ||
        !overwriteFigures(workDir, storedDb, n, package5, names, utf8Members, f) || !removalFigures(workDir, storedDb, n, f))
        return false;

    // PostgreSQL: the same stored rows in a database of a throwaway server.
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
    QString pgSql = QStringLiteral("begin;\n");
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        QStringList cols;
        for (const rt::TabColumn &c : layoutOf(static_cast<MemberRole>(r)))
            cols << c.name + QStringLiteral(" text");
        pgSql += QStringLiteral("create temp table t%1 (%2);\n\\copy t%1 from '%3' with (format csv, delimiter E'\\t')\n")
                     .arg(r)
                     .arg(cols.join(u','), utf8Members[r]);
    }
    pgSql += floorInserts(rt::Dbms::PostgreSQL) + QStringLiteral("commit;\n");
    const QString admin = server.value("PGDATABASE");
    for (int i = 0; i < kRuns && ok; ++i) {
        ok = server.psql(admin, QStringLiteral("drop database if exists vemb_run;\ncreate database vemb_run template vemb_stored;\n"));
        rt::Transaction pg;
        ok = ok && server.connect(pg, QStringLiteral("vemb_run"));
        EditStores e;
        ok = ok && chooseAndLoad(pg, package5, &e, kTarget).ok;
        vemb::SaveOutcome out;
        vemb::SaveInput in = saveInput(e);
        if (ok) {
            const auto plan = vemb::overwritePlan(e.area.main(), pg);
            ok = plan.has_value();
            if (ok)
                in.overwrite = *plan;
        }
        if (ok)
            best(f->pgSave, seconds([&] {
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
            best(f->pgFloor, t.nsecsElapsed() / 1e9);
        }
    }
    return ok;
}

int run(const QStringList &args) {
    const int n = args.isEmpty() ? 5000 : args.front().toInt();
    if (n <= 0 || n > 999999) {
        std::fprintf(stderr, "usage: vemb10-bench import [ACHIEVEMENTS]\n");
        return 2;
    }
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &) { return 1; });
    QTemporaryDir work;
    const QString inst = rt::joinPath(work.path(), QStringLiteral("inst"));
    const QString staging = rt::joinPath(work.path(), QStringLiteral("staging.db"));
    QString msg;
    if (!work.isValid() || vemb::newInstallation(inst, &msg) != vemb::ProvisionResult::Created) {
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        return 1;
    }

    const vemb::ReportPackageNames pnames = vemb::reportPackageNames(QStringLiteral("2"), QString());
    qint64 total = 0;
    if (!makeMembers(n, work.path(), pnames, &total))
        return 1;
    const QStringList names = pnames.members;
    vemb::PackOptions packing;
    packing.replaceExisting = true;
    packing.removeMemberFiles = true;
    const vemb::ArchiverResult packed = vemb::packFiles(work.path(), pnames.archiveStem, names, packing);
    if (!packed) {
        std::fprintf(stderr, "%s\n", qPrintable(packed.message));
        return 1;
    }
    const QString package = packed.packagePath;

    // The standard tools: every member through unzip -p and iconv into a
    // file, then the sqlite3 shell's .import into empty staging tables.
    QString script = QStringLiteral("set -e\nrm -f '%1'\n").arg(staging);
    QString sql = QStringLiteral(".mode tabs\n");
    QStringList utf8Members;
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        const QString utf8 = rt::joinPath(work.path(), QStringLiteral("m%1.txt").arg(r));
        utf8Members << utf8;
        script += QStringLiteral("unzip -p '%1' '%2' | iconv -f GB18030 -t UTF-8 > '%3'\n")
                      .arg(package, names[r], utf8);
        QStringList cols;
        for (const rt::TabColumn &c : layoutOf(static_cast<MemberRole>(r)))
            cols << c.name + QStringLiteral(" text");
        sql += QStringLiteral("create table t%1 (%2);\n.import '%3' t%1\n").arg(r).arg(cols.join(u','), utf8);
    }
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
    if (!connectTo(tr, inst))
        return 1;
    Loaded loaded;
    auto ours = [&] {
        loaded = chooseAndLoad(tr, package);
        return loaded.ok;
    };
    bool ok = true;
    double oursS = -1, toolsS = -1;
    for (int i = 0; i < kRuns && ok; ++i) {
        const double a = seconds(ours, &ok);
        const double b = seconds(tools, &ok);
        if (oursS < 0 || a < oursS)
            oursS = a;
        if (toolsS < 0 || b < toolsS)
            toolsS = b;
    }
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

    QProcess child;
    child.start(bench::selfPath(), {QStringLiteral("import-memory"), inst, package});
    qint64 peak = -1;
    if (child.waitForFinished(-1) && child.exitCode() == 0)
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("peak_bytes "))
                peak = line.mid(11).toLongLong();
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
