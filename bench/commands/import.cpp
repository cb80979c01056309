// vemb10-bench import [ACHIEVEMENTS]: the achievement import's choice and
// load of a report package of ACHIEVEMENTS achievements (5000 by default;
// 3 completing units, 8 completers, 9 committee members and 1 patent each,
// 1500 institutions and 7500 experts), against the standard tools doing the
// same reading: `unzip -p` of every member through `iconv` into the
// `sqlite3` shell's `.import` into empty staging tables, in the same run.
// The peak memory of the load (in a child process) is set against the
// members' total size.  The last lines are the ratios.

#include "app/provision.h"
#include "app/startup.h"
#include "bench/command.h"
#include "bench/generator.h"
#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "import/importengine.h"
#include "runtime/archive.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/tabtext.h"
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

#include <array>
#include <cstdio>
#include <memory>

namespace {

using vemb::MemberRole;

qint64 procStatus(const char *key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

rt::TabLayout layoutOf(MemberRole r) {
    for (const vemb::ImportMemberSpec &m : vemb::reportImportMembers())
        if (m.role == r)
            return rt::tabLayout(dw::definitionRef(QString::fromLatin1(m.definition)), 1, m.columns);
    return {};
}

// A row of a register table: texts of its widths, long texts of a few
// hundred characters, numbers.
QVariantList registerRow(QRandomGenerator &rng, const rt::TabLayout &layout, const std::map<QString, QVariant> &set) {
    QVariantList row;
    for (const rt::TabColumn &c : layout) {
        const auto it = set.find(c.name);
        if (it != set.end()) {
            row << it->second;
            continue;
        }
        switch (c.type) {
        case rt::ColType::LongVarchar:
            row << bench::chineseText(rng, 200 + static_cast<int>(rng.bounded(400u)), true);
            break;
        case rt::ColType::Char:
            row << (c.width >= 8 ? bench::chineseText(rng, std::min(c.width / 2 - 1, 12), false)
                                 : QString::number(rng.bounded(9u) + 1).left(c.width));
            break;
        case rt::ColType::Integer:
        case rt::ColType::Numeric:
            row << static_cast<int>(rng.bounded(2u));
            break;
        case rt::ColType::Date:
            row << QDate(2020, 1, 1).addDays(rng.bounded(1500u));
            break;
        }
    }
    return row;
}

// The seven members of the package.
bool makeMembers(int achievements, const QString &dir, const vemb::ReportPackageNames &names, qint64 *total) {
    QRandomGenerator rng(20241229);
    std::array<std::vector<QVariantList>, vemb::kMemberRoles> rows;
    static const char *tables[] = {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk"};
    const int per[] = {0, 3, 8, 9, 1};
    for (int i = 1; i <= achievements; ++i) {
        QVariantList main = bench::achievementRow(rng, i);
        const QString item4 = main[22].toString();
        const QString dqdm = main[77].toString();
        main[75] = QStringLiteral("0");
        main[76] = QStringLiteral("0");
        rows[0].push_back(std::move(main));
        for (int m = 1; m <= 4; ++m)
            for (int s = 1; s <= per[m]; ++s)
                rows[static_cast<size_t>(m)].push_back(
                    bench::childRow(rng, QString::fromLatin1(tables[m]), item4, dqdm, s));
    }
    const rt::TabLayout units = layoutOf(MemberRole::Institutions);
    const rt::TabLayout experts = layoutOf(MemberRole::Experts);
    for (int u = 1; u <= 1500; ++u) {
        const QString code = QStringLiteral("ABC%1000").arg(u, 4, 10, QLatin1Char('0'));
        rows[5].push_back(registerRow(rng, units,
                                      {{QStringLiteral("unitcode"), code},
                                       {QStringLiteral("unitlevel"), QStringLiteral("1")},
                                       {QStringLiteral("endlevel"), 1},
                                       {QStringLiteral("upunitcode"), QString()}}));
        for (int e = 1; e <= 5; ++e)
            rows[6].push_back(registerRow(rng, experts, {{QStringLiteral("unitcode"), code},
                                                          {QStringLiteral("item_187"), e},
                                                          {QStringLiteral("item_181"), QStringLiteral("1")},
                                                          {QStringLiteral("item_182"), QStringLiteral("1970-01")},
                                                          {QStringLiteral("item_124_1"), QStringLiteral("01")}}));
    }
    // Written by the report package's writer, as the export writes them.
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        const vemb::ReportMember m = vemb::reportMemberOf(static_cast<MemberRole>(r));
        const QString name = names.member(m);
        vemb::ReportMemberWriter w(m, name);
        if (!w.open(QDir(dir).filePath(name))) {
            std::fprintf(stderr, "%s\n", qPrintable(w.error()));
            return false;
        }
        const rt::TabLayout &layout = vemb::reportLayout(m);
        for (const QVariantList &values : rows[static_cast<size_t>(r)]) {
            vemb::ReportRow row;
            row.reserve(layout.size());
            for (size_t c = 0; c < layout.size(); ++c)
                row.push_back(vemb::reportValueText(values.value(static_cast<qsizetype>(c)), layout[c]));
            if (!w.addRow(row)) {
                std::fprintf(stderr, "%s\n", qPrintable(w.error()));
                return false;
            }
        }
        if (!w.finish()) {
            std::fprintf(stderr, "%s\n", qPrintable(w.error()));
            return false;
        }
        *total += w.bytes();
    }
    return true;
}

struct Loaded {
    bool ok = false;
    long mainRows = 0;
    long childRows = 0;
};

// Choice and load of the package into a fresh edit area.
Loaded chooseAndLoad(rt::Transaction &tr, const QString &package) {
    Loaded out;
    std::array<std::unique_ptr<rt::DataStore>, vemb::kMemberRoles> stores;
    vemb::EditArea area;
    for (size_t i = 0; i < stores.size(); ++i) {
        stores[i] = std::make_unique<rt::DataStore>(
            dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
        stores[i]->SetTransObject(tr);
        area.stores[i] = stores[i].get();
    }
    vemb::ImportEngine engine;
    if (engine.choose(package, QFileInfo(package).fileName(), QStringLiteral("2")) !=
        vemb::ImportEngine::Choice::Unpacked) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.reason()));
        return out;
    }
    const auto r = engine.load(area, tr, QStringLiteral("2"), {});
    out.ok = r.result == vemb::ImportEngine::Load::Loaded;
    out.mainRows = area.main().RowCount();
    for (MemberRole c : vemb::kChildRoles)
        out.childRows += area[c].RowCount();
    return out;
}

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

double seconds(const std::function<bool()> &work, bool *ok) {
    QElapsedTimer t;
    t.start();
    if (!work())
        *ok = false;
    return t.nsecsElapsed() / 1e9;
}

constexpr int kRuns = 3;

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
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        const QString utf8 = rt::joinPath(work.path(), QStringLiteral("m%1.txt").arg(r));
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
    std::printf("achievements %d\n", n);
    std::printf("child_rows %ld\n", loaded.childRows);
    std::printf("member_bytes %lld\n", static_cast<long long>(total));
    std::printf("package_bytes %lld\n", static_cast<long long>(QFileInfo(package).size()));
    std::printf("import_load_s %.3f\n", oursS);
    std::printf("unzip_iconv_sqlite3_s %.3f\n", toolsS);
    std::printf("import_load_peak_bytes %lld\n", static_cast<long long>(peak));
    std::printf("import_load_ratio %.2f\n", oursS / toolsS);
    std::printf("import_load_memory_ratio %.2f\n", static_cast<double>(peak) / static_cast<double>(total));
    return 0;
}

} // namespace

VEMB_BENCH_COMMAND("import", "[ACHIEVEMENTS]  choice and load of a report package against unzip, iconv and sqlite3",
                   run);
VEMB_BENCH_COMMAND("import-memory", "", memory);
