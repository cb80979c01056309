// The unit registry on a large subordinate-unit list: the store of the list
// page and the import of a registration package, each against the same work
// done by the standard tools (the sqlite3 shell, with unzip for the
// package).
//
//   build/bench/vemb_units_bench [--benchmark_filter=...]
//
// Each run prints our time, the tools' and their ratio.

#include "app/provision.h"
#include "app/startup.h"
#include "datawindows/definitions.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "units/registration.h"
#include "units/registrationpackage.h"

#include "bench/measure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Three-character codes 000, 001, ... in base 36.
QString code(int i) {
    // The digits count 1296, 36 and 1: 35 gives 00Z, 36 gives 010 and 9999 gives 7PR. From 46656
    // on the codes repeat.
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const char c[] = {digits[(i / 1296) % 36], digits[(i / 36) % 36], digits[i % 36], 0};
    return QString::fromLatin1(c);
}

// A new installation in a temporary folder, with the global sqlca connected to it and gs_apppath
// pointing at it. As both are shared by the whole process, only one such object may live at a
// time.
struct Installation {
    QTemporaryDir dir;
    bool ok = false;
    Installation() {
        QString msg;
        // The connection is tried only when the installation was created; ok needs both.
        ok = vemb::newInstallation(dir.path(), &msg) == vemb::ProvisionResult::Created &&
             vemb::connectFromIni(sqlca, dir.path());
        gs_apppath = vemb::captureAppPath(dir.path());
        // The own unit gets the code ZZZ, which code() gives only for 46655, so the generated
        // lists of up to 10000 units do not contain it.
        sqlca.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '某省科技厅', '1')"));
    }
    // The body runs before the members are destroyed, so the database is disconnected before dir
    // removes its folder.
    ~Installation() { sqlca.Disconnect(); }
};

// The rows depend on i alone, so equal sizes give equal lists. For i = 41 the telephone is
// 010-60000041 and unit_no is 42, as that counts from 1.
void fill(rt::DataStore &list, int units) {
    for (int i = 0; i < units; ++i) {
        const long r = list.InsertRow(0);
        list.SetItem(r, QStringLiteral("unit_code"), code(i));
        list.SetItem(r, QStringLiteral("unit_name"), QStringLiteral("中国某某科学研究院第%1研究所").arg(i));
        list.SetItem(r, QStringLiteral("unit_addr"), QStringLiteral("北京市海淀区中关村南大街%1号").arg(i));
        list.SetItem(r, QStringLiteral("unit_zip"), QStringLiteral("100081"));
        list.SetItem(r, QStringLiteral("unit_checker"), QStringLiteral("张审核"));
        list.SetItem(r, QStringLiteral("unit_email"), QStringLiteral("office%1@example.org").arg(i));
        list.SetItem(r, QStringLiteral("unit_tel"), QStringLiteral("010-6%1").arg(i, 7, 10, QLatin1Char('0')));
        list.SetItem(r, QStringLiteral("unit_lrbz"), QStringLiteral("0"));
        list.SetItem(r, QStringLiteral("unit_no"), i + 1);
    }
}

// Milliseconds the tool took, -1 when it failed.
double runShell(const QString &program, const QStringList &args, const QString &dir = {}) {
    // The limit of 600000 ms is ten minutes. A failure stays exactly -1 and is not scaled to
    // milliseconds.
    const double s = bench::toolSeconds(program, args, dir, 600000);
    return s < 0 ? -1 : s * 1e3;
}

// ours and tools are sums over the iterations, in milliseconds. After 3 iterations with sums of 60
// and 120 it reports 20 ms, 40 ms and a ratio of 0.50; the ratio is 0 when the tools have no time.
void report(benchmark::State &state, const char *what, double ours, double tools) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["tools_ms"] = tools / n;
    state.counters["ratio"] = tools > 0 ? ours / tools : 0;
    std::printf("%s of %lld subordinate units: ours %.1f ms, standard tools %.1f ms, ratio %.2f\n", what,
                static_cast<long long>(state.range(0)), ours / n, tools / n, tools > 0 ? ours / tools : 0.0);
}

// The list page's store of a list of new units: every row checked, sorted,
// duplicates and the own code looked for, one transaction.  The shell
// inserts the same rows from their tab-separated file in one transaction.
void BM_StoreSubordinateUnits(benchmark::State &state) {
    Installation inst;
    if (!inst.ok) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    // Message boxes are answered with 1 so that the store cannot stop to wait for a user; the
    // previous handler is put back at the end.
    auto previous = rt::setMessageBoxHandler([](const rt::MessageBoxCall &) { return 1; });
    const int units = static_cast<int>(state.range(0));
    const QString tsv = QDir(inst.dir.path()).filePath(QStringLiteral("units.txt"));
    double ours = 0, tools = 0;
    for (auto _ : state) {
        // Each iteration starts from an empty table, so the store inserts new rows and does not
        // meet those the shell left in the round before. Emptying and filling stay outside the
        // timed part.
        sqlca.exec(QStringLiteral("delete from userlist"));
        rt::DataStore list(dw::definitionRef(u"d_userlist"));
        list.SetTransObject(sqlca);
        fill(list, units);
        QElapsedTimer t;
        t.start();
        if (!vemb::storeSubordinateUnits(list, 1).ok)
            state.SkipWithError("store failed");
        // Nanoseconds to milliseconds for the sums; SetIterationTime wants seconds.
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        state.SetIterationTime(ms / 1e3);

        // The shell's input is saved from the same list after our time is taken, so writing the
        // file counts for neither side. The file is closed before the shell reads it.
        QByteArray bytes;
        list.SaveAsText(&bytes);
        QFile f(tsv);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        // Our rows are removed so that the shell too inserts into an empty table.
        sqlca.exec(QStringLiteral("delete from userlist"));
        // The shell runs the arguments after the database one by one in a single session, so begin
        // and commit enclose the import. Its time includes starting the process.
        const double sh = runShell(QStringLiteral("sqlite3"),
                                   {sqlca.databaseFile(), QStringLiteral(".mode tabs"), QStringLiteral("begin"),
                                    QStringLiteral(".import ") + tsv + QStringLiteral(" userlist"),
                                    QStringLiteral("commit")});
        if (sh < 0)
            state.SkipWithError("sqlite3 failed");
        tools += sh;
    }
    report(state, "store", ours, tools);
    rt::setMessageBoxHandler(previous);
}
// With manual time the benchmark counts only what SetIterationTime gets, leaving out the
// preparation and the shell. The Arg values arrive as state.range(0).
BENCHMARK(BM_StoreSubordinateUnits)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The import of a registration package: unpack, read and check both
// members, replace both tables in one transaction.  The tools unzip the
// package and let the shell replace the tables from the two files.
void BM_ImportRegistrationPackage(benchmark::State &state) {
    Installation inst;
    if (!inst.ok) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    const int units = static_cast<int>(state.range(0));
    QTemporaryDir out;
    {
        // The package is made once, before the timed loop. own is retrieved and holds the
        // registered unit, while list is filled in memory only and never stored in userlist. The
        // block lets both stores go before the timing starts.
        rt::DataStore own(dw::definitionRef(u"d_userid"));
        own.SetTransObject(sqlca);
        own.Retrieve();
        rt::DataStore list(dw::definitionRef(u"d_userlist"));
        fill(list, units);
        if (!vemb::exportRegistration(out.path(), own, list).ok) {
            state.SkipWithError("export failed");
            return;
        }
    }
    const QString package = QDir(out.path()).filePath(QStringLiteral("jgb.zip"));
    const QString unpacked = QDir(out.path()).filePath(QStringLiteral("unzipped"));
    QDir().mkpath(unpacked);
    double ours = 0, tools = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The time covers unpacking, reading and installing, with new stores in each iteration.
        // The conditions below stop at the first failure, so nothing is installed from a package
        // that could not be read.
        vemb::UnpackedPackage p = vemb::unpackPackage(package, vemb::registrationMembers());
        rt::DataStore own(dw::definitionRef(u"d_userid"));
        rt::DataStore list(dw::definitionRef(u"d_userlist"));
        QString why;
        if (!p || !vemb::readRegistration(p.members, own, list, &why) ||
            !vemb::installRegistration(own, list, sqlca, &why))
            state.SkipWithError("import failed");
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        state.SetIterationTime(ms / 1e3);

        // From the second iteration on the files are already there; -o overwrites them without a
        // question, which would otherwise hold up the run.
        const double unzip = runShell(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), package,
                                                               QStringLiteral("-d"), unpacked});
        // .import adds to a table, so both are emptied first, in the same transaction as the
        // imports. The rows replaced are those our import has just installed.
        const double sh = runShell(
            QStringLiteral("sqlite3"),
            {sqlca.databaseFile(), QStringLiteral(".mode tabs"), QStringLiteral("begin"),
             QStringLiteral("delete from userid"), QStringLiteral("delete from userlist"),
             QStringLiteral(".import ") + QDir(unpacked).filePath(QStringLiteral("gljg.TXT")) + QStringLiteral(" userid"),
             QStringLiteral(".import ") + QDir(unpacked).filePath(QStringLiteral("xsjg.TXT")) +
                 QStringLiteral(" userlist"),
             QStringLiteral("commit")});
        if (unzip < 0 || sh < 0)
            state.SkipWithError("unzip or sqlite3 failed");
        tools += unzip + sh;
    }
    report(state, "package import", ours, tools);
}
BENCHMARK(BM_ImportRegistrationPackage)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
