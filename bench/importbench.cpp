/*
 * Builds the stored installations and the package that the import benchmarks work on, and writes
 * and runs the SQL scripts of the sqlite3 baseline. In makeSaveFixture the package members come
 * first, because makeStored needs their names to plant matching achievements and institutions;
 * makeNamesakes later turns a copy of that database into one with a match for each name. On the
 * baseline side stagingTables loads member r into table t<r>, and floorInserts copies t<r> into
 * the stored table of the same role. Failures are mostly reported on stderr.
 */
#include "bench/importbench.h"

#include "app/startup.h"
#include "bench/generator.h"
#include "datawindows/schema.h"
#include "runtime/fileops.h"
#include "shared/archiver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlRecord>

#include <cstdio>

namespace bench::importbench {

using vemb::MemberRole;

namespace {
// Indexed by the value of MemberRole, so the order must follow that enumeration and there must be
// an entry for each of the kMemberRoles roles.
const char *const kMemberTables[] = {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "unit", "unitexpert"};
} // namespace

bool connectInstallation(rt::Transaction &tr, const QString &dir) {
    if (!vemb::connectFromIni(tr, dir)) {
        std::fprintf(stderr, "%s\n", qPrintable(tr.SQLErrText));
        return false;
    }
    return true;
}

// The member files must already be written in dir. They are removed by the packing, so a second
// call needs them written again.
QString packMembers(const QString &dir, const vemb::ReportPackageNames &names) {
    vemb::PackOptions packing;
    packing.replaceExisting = true;
    packing.removeMemberFiles = true;
    const vemb::ArchiverResult packed = vemb::packFiles(dir, names.archiveStem, names.members, packing);
    if (!packed) {
        std::fprintf(stderr, "%s\n", qPrintable(packed.message));
        return QString();
    }
    return packed.packagePath;
}

vemb::SaveInput saveInput(const EditStores &e) {
    // The values are matched to the members of SaveInput by position, so a change in their order
    // has to be followed here.
    return vemb::SaveInput{e.engine.source(), vemb::UnitLevel::ManagementAgency, e.engine.st_wcdw(), e.engine.st_jgdm(),
                           e.engine.zlqk_exist, {}};
}

bool makeStored(const QString &dir, const PackageNames &names, QString *err) {
    Generated g;
    if (!generateInstallation(dir, {.achievements = 100000}, &g, err))
        return false;
    rt::Transaction tr;
    if (!connectInstallation(tr, dir))
        return false;
    rt::TransactionScope scope(tr);
    bool ok = tr.exec(QStringLiteral("delete from userid")) &&
              tr.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '某省科学技术厅', '1')"));
    // Every twentieth name is used: 10,000 names give shared = 500 and the indexes 0, 20 up to
    // 9980. Fewer than 20 names give none. The updates leave item_4 alone, so the order behind the
    // offset stays fixed and each one meets a different row, from the 1001st on.
    const int shared = static_cast<int>(names.achievements.size()) / 20;
    for (int i = 0; ok && i < shared; ++i)
        ok = tr.exec(QStringLiteral("update vemb set item_3 = ?, item_9 = ? where item_4 = (select item_4 from vemb "
                                    "order by item_4 limit 1 offset ?) "),
                     {names.achievements[static_cast<size_t>(i) * 20].first,
                      names.achievements[static_cast<size_t>(i) * 20].second, 1000 + i});
    for (int u = 1; ok && u <= 2000; ++u) {
        // Institution 20 takes the package's first name, 40 the second, and 2000 the hundredth;
        // when the package has fewer, the made-up name is used.
        const QString name = u % 20 == 0 && u / 20 - 1 < names.institutions.size()
                                 ? names.institutions[u / 20 - 1]
                                 : QStringLiteral("已登记机构%1").arg(u);
        // QString::arg reads up to two digits of a marker, so the marker here is %10 and the last
        // two zeros stay as text: u = 20 gives ZZZ002000. The expert below must build the same
        // code to belong to the institution.
        ok = tr.exec(QStringLiteral("insert into unit (unitcode, item_9, unitlevel, endlevel) values (?, ?, '1', 1)"),
                     {QStringLiteral("ZZZ%1000").arg(u, 4, 10, QLatin1Char('0')), name});
        ok = ok && tr.exec(QStringLiteral("insert into unitexpert (unitcode, item_187, item_180) values (?, 1, '专家')"),
                           {QStringLiteral("ZZZ%1000").arg(u, 4, 10, QLatin1Char('0'))});
    }
    if (!ok || !scope.commit()) {
        *err = tr.SQLErrText;
        return false;
    }
    // Closed before returning, because the database file is copied from disk afterwards.
    tr.Disconnect();
    return true;
}

bool makeNamesakes(const QString &storedDb, const QString &dir, const PackageNames &names) {
    QDir().mkpath(dir);
    const QString db = rt::joinPath(dir, QStringLiteral("vemb10.db"));
    // QFile::copy does not overwrite, so files of an earlier run have to go first. The ini file is
    // copied too, since the connection is made from it.
    QFile::remove(db);
    QFile::remove(rt::joinPath(dir, QStringLiteral("vemb10.ini")));
    if (!QFile::copy(storedDb, db) ||
        !QFile::copy(rt::joinPath(QFileInfo(storedDb).path(), QStringLiteral("vemb10.ini")),
                     rt::joinPath(dir, QStringLiteral("vemb10.ini"))))
        return false;
    rt::Transaction tr;
    if (!connectInstallation(tr, dir))
        return false;
    std::vector<std::pair<QString, QString>> keys;
    // The keys are collected before any update. The range starts at the same offset as in
    // makeStored, so with the same names the matches planted there are overwritten and no name is
    // left with a second namesake.
    tr.select(QStringLiteral("select item_4, item_dqdm from vemb order by item_4, item_dqdm limit ? offset 1000"),
              {static_cast<qlonglong>(names.achievements.size())}, [&](const QSqlRecord &r) {
                  keys.emplace_back(r.value(0).toString(), r.value(1).toString());
                  return true;
              });
    // Name i goes to key i, so the counts must agree. With 100,000 stored achievements, 99,000
    // remain behind the offset, and a longer list of names fails here.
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

bool makeSaveFixture(const QString &workDir, int n, SaveFixture *fx) {
    const QString storedDir = rt::joinPath(workDir, QStringLiteral("stored"));
    fx->runDir = rt::joinPath(workDir, QStringLiteral("run"));
    const QString bigDir = rt::joinPath(workDir, QStringLiteral("big"));
    QDir().mkpath(bigDir);
    QString err;
    // The package of twice as many achievements, and the names of the first.
    const vemb::ReportPackageNames pnames = vemb::reportPackageNames(QStringLiteral("2"), QString());
    qint64 total = 0;
    if (!makeMembers(2 * n, bigDir, pnames, &total, &fx->names))
        return false;
    fx->bigPackage = packMembers(bigDir, pnames);
    if (fx->bigPackage.isEmpty())
        return false;
    // Has to come after makeMembers, which fills the names used here.
    if (!makeStored(storedDir, fx->names, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return false;
    }
    if (!newInstallationIn(fx->runDir))
        return false;
    fx->storedDb = rt::joinPath(storedDir, QStringLiteral("vemb10.db"));
    return true;
}

QString stagingTables(const QStringList &utf8Members, const char *create, const char *load) {
    QString sql;
    // The position in the list is the role, so the files must be given in role order. All columns
    // are text, and the load line ends with a line break and no semicolon, as the shell's dot
    // commands need.
    for (int r = 0; r < utf8Members.size(); ++r) {
        QStringList cols;
        for (const rt::TabColumn &c : layoutOf(static_cast<MemberRole>(r)))
            cols << c.name + QStringLiteral(" text");
        sql += QStringLiteral("%1 t%2 (%3);\n").arg(QString::fromLatin1(create)).arg(r).arg(cols.join(u','));
        sql += QString::fromLatin1(load).arg(r).arg(utf8Members[r]) + u'\n';
    }
    return sql;
}

QString floorInserts(rt::Dbms dbms) {
    QString sql;
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        const dw::TableDef &t = dw::tableRef(QString::fromLatin1(kMemberTables[r]));
        const rt::TabLayout layout = layoutOf(static_cast<MemberRole>(r));
        QStringList cols, values;
        for (const rt::TabColumn &c : layout) {
            cols << c.name;
            QString v = c.name;
            // The constant replaces the loaded code, so the rows cannot collide with the stored
            // ones, whose codes are three digits.
            if (c.name == u"item_dqdm")
                v = QStringLiteral("'ZZ9'");
            else if (dbms == rt::Dbms::PostgreSQL && t.column(c.name)) {
                // PostgreSQL does not turn a text column into a number or a date on insert without
                // a cast. SQLite converts by the affinity of the target column, so there the bare
                // name is enough.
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

QString shellNamesakes(const QString &stored, const QString &loaded) {
    // Both sides are trimmed, so names differing only in outer spaces match. Rows without a name
    // or unit are left out. The index on p lets each stored row be looked up in it instead of
    // comparing all pairs.
    return QStringLiteral("create temp table p as select distinct trim(item_3) as name, trim(item_9) as unit from %2 "
                          "where item_3 is not null and item_9 is not null;\n"
                          "create index temp.p_key on p (name, unit);\n"
                          "create temp table k as select distinct v.item_4, v.item_dqdm from %1 v join p on "
                          "p.name = trim(v.item_3) and p.unit = trim(v.item_9);\n"
                          "create index temp.k_key on k (item_4, item_dqdm);\n")
        .arg(stored, loaded);
}

double shellRun(const QString &db, const QString &sqlFile, QByteArray *out) {
    QProcess sh;
    QElapsedTimer t;
    t.start();
    // bash is needed for the input redirection. The time therefore includes starting both
    // programs.
    sh.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("sqlite3 -batch '%1' < '%2'").arg(db, sqlFile)});
    // -1 waits without a time limit. bash passes on the exit code of sqlite3, its last command.
    if (!sh.waitForFinished(-1) || sh.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", sh.readAllStandardError().constData());
        return -1.0;
    }
    const double s = t.nsecsElapsed() / 1e9;
    if (out)
        *out = sh.readAllStandardOutput();
    return s;
}

// Started without a shell, so sql needs no quoting. Output that is empty or not a number counts as
// 0; -1 means only that the process failed.
long shellCount(const QString &db, const QString &sql) {
    QProcess sh;
    sh.start(QStringLiteral("sqlite3"), {db, sql});
    if (!sh.waitForFinished(-1) || sh.exitCode() != 0)
        return -1;
    return sh.readAllStandardOutput().trimmed().toLong();
}

} // namespace bench::importbench
