// vemb10-bench engine
//
// How the DataWindow engine's costs grow with the rows.  A store of n rows
// of vemb (all 141 columns, values as the generator makes them) goes
// through a mixed workload, for n = 20,000 and n = 80,000:
//   - every other row deleted (DeleteRows),
//   - every row that is left set whole (SetRow),
//   - every row found by its key (FindByKey on item_4, item_dqdm),
//   - every row looked up by its row id (GetRowFromRowId),
//   - one key column of every row changed (SetItem), then every row found
//     by its new key.
// engine_scaling is the 80,000 time over the 20,000 time: 4.0 when every
// step is linear, 16 when quadratic.
//
// Then the peak memory of ImportFile of a one-million-row code-table member
// (four short fields a row, as zdxx holds them), measured in a child process
// from its resident size before the import to its peak, against the size of
// the member: small_rows_memory_ratio.
//
// The last two lines are the figures.

#include "bench/command.h"
#include "bench/generator.h"
#include "bench/measure.h"
#include "datawindows/definitions.h"
#include "formats/codec.h"
#include "runtime/datastore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using bench::procStatus;

const rt::DataWindowDef &vembDef() {
    static const rt::DataWindowDef def = dw::wholeTable(u"vemb");
    return def;
}

QString keyOf(long serial) { return QStringLiteral("K%1").arg(serial, 9, 10, QLatin1Char('0')); }

struct Timings {
    double build = 0, del = 0, set = 0, find = 0, ids = 0, rekey = 0;
    double total() const { return del + set + find + ids + rekey; }
};

// The workload over n rows; false when a step does not give what it must.
bool workload(long n, const std::vector<QVariantList> &pool, Timings *t) {
    const rt::DataWindowDef &def = vembDef();
    const int item4 = def.columnNumber(u"item_4");
    const int dqdm = def.columnNumber(u"item_dqdm");
    rt::DataStore ds(def);
    QElapsedTimer clock;

    std::vector<QVariantList> rows;
    rows.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        QVariantList r = pool[static_cast<size_t>(i) % pool.size()];
        r[item4 - 1] = keyOf(i);
        rows.push_back(std::move(r));
    }
    clock.start();
    if (ds.AppendRows(rows) != n)
        return false;
    ds.ResetUpdate();
    t->build = clock.nsecsElapsed() / 1e9;
    rows.clear();

    clock.restart();
    std::vector<long> every;
    for (long r = 2; r <= n; r += 2)
        every.push_back(r);
    if (ds.DeleteRows(every) != static_cast<long>(every.size()))
        return false;
    t->del = clock.nsecsElapsed() / 1e9;
    const long left = ds.RowCount();

    clock.restart();
    for (long r = 1; r <= left; ++r) {
        QVariantList v = pool[static_cast<size_t>(r + 7) % pool.size()];
        v[item4 - 1] = ds.GetItemString(r, item4);
        if (ds.SetRow(r, v) != 1)
            return false;
    }
    t->set = clock.nsecsElapsed() / 1e9;

    clock.restart();
    const std::vector<rt::Col> key = {item4, dqdm};
    for (long r = 1; r <= left; ++r)
        if (ds.FindByKey(key, {ds.GetItemString(r, item4), ds.GetItemString(r, dqdm)}) != r)
            return false;
    t->find = clock.nsecsElapsed() / 1e9;

    clock.restart();
    for (long r = 1; r <= left; ++r)
        if (ds.GetRowFromRowId(ds.GetRowIdFromRow(r)) != r)
            return false;
    t->ids = clock.nsecsElapsed() / 1e9;

    clock.restart();
    for (long r = 1; r <= left; ++r)
        if (ds.SetItem(r, item4, QStringLiteral("R%1").arg(r, 9, 10, QLatin1Char('0'))) != 1)
            return false;
    for (long r = 1; r <= left; ++r)
        if (ds.FindByKey(key, {QStringLiteral("R%1").arg(r, 9, 10, QLatin1Char('0')), ds.GetItemString(r, dqdm)}) != r)
            return false;
    t->rekey = clock.nsecsElapsed() / 1e9;
    return true;
}

// A zdxx member: field name, two-character code, a Chinese name, an order.
QByteArray codeTableMember(long rows) {
    QRandomGenerator rng(20240715);
    static const char *fields[] = {"cglb", "cgsp", "xkfl", "cgxs", "jdxs", "zsdw", "cglx", "yyhy"};
    QByteArray out;
    out.reserve(rows * 36);
    for (long i = 0; i < rows; ++i) {
        const QString name = bench::chineseText(rng, 4 + static_cast<int>(rng.bounded(13u)), false);
        out += fields[i % 8];
        out += '\t';
        out += QByteArray::number(10 + i % 90);
        out += '\t';
        out += rt::toGbk(name).value_or(QByteArray("?"));
        out += '\t';
        out += QByteArray::number(i % 99 + 1);
        out += "\r\n";
    }
    return out;
}

// engine-memory FILE: the peak memory of ImportFile of a zdxx member.
int memory(const QStringList &args) {
    if (args.size() != 1)
        return 2;
    const rt::DataWindowDef &def = dw::definitionRef(u"d_import_zdxx");
    rt::DataStore ds(def);
    const qint64 before = procStatus("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const long rows = ds.ImportFile(args[0]);
    const qint64 peak = std::max(procStatus("VmHWM:"), procStatus("VmRSS:"));
    std::printf("rows %ld\npeak_bytes %lld\n", rows, static_cast<long long>(peak - before));
    if (qEnvironmentVariableIsSet("VEMB10_BENCH_DETAIL"))
        std::printf("before %lld anon %lld file %lld\n", static_cast<long long>(before),
                    static_cast<long long>(procStatus("RssAnon:")), static_cast<long long>(procStatus("RssFile:")));
    if (rows <= 0)
        std::fprintf(stderr, "%s\n", qPrintable(ds.lastError()));
    return rows > 0 ? 0 : 1;
}

int run(const QStringList &args) {
    const std::vector<long> sizes = {20000, 80000};
    QRandomGenerator rng(20240601);
    std::vector<QVariantList> pool;
    for (int i = 0; i < 500; ++i)
        pool.push_back(bench::achievementRow(rng, i));

    double totals[2] = {0, 0};
    for (size_t s = 0; s < sizes.size(); ++s) {
        // The better of two runs, against noise from other work on the machine.
        Timings best;
        for (int run = 0; run < 2; ++run) {
            Timings t;
            if (!workload(sizes[s], pool, &t)) {
                std::fprintf(stderr, "the workload over %ld rows went wrong\n", sizes[s]);
                return 1;
            }
            if (run == 0 || t.total() < best.total())
                best = t;
        }
        totals[s] = best.total();
        std::printf("%ld rows: build %.3f s; delete every other %.3f s, set whole %.3f s, find by key %.3f s, "
                    "row ids %.3f s, re-key %.3f s; workload %.3f s\n",
                    sizes[s], best.build, best.del, best.set, best.find, best.ids, best.rekey, best.total());
    }

    QTemporaryDir tmp;
    const QString member = tmp.filePath(QStringLiteral("zdxx.txt"));
    {
        QFile f(member);
        if (!f.open(QIODevice::WriteOnly) || f.write(codeTableMember(1000000)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(member));
            return 1;
        }
    }
    const qint64 size = QFileInfo(member).size();
    QList<QByteArray> lines;
    qint64 peak = -1;
    if (bench::runSelf({QStringLiteral("engine-memory"), member}, "import of the member", &lines))
        peak = static_cast<qint64>(bench::figure(lines, "peak_bytes"));
    if (peak <= 0) {
        std::fprintf(stderr, "the import of the member gave no peak\n");
        return 1;
    }
    std::printf("code-table member of 1000000 rows: %.1f MB, import peak %.1f MB\n", size / 1048576.0,
                peak / 1048576.0);
    std::printf("engine_scaling %.2f\n", totals[1] / totals[0]);
    std::printf("small_rows_memory_ratio %.2f\n", static_cast<double>(peak) / static_cast<double>(size));
    return 0;
}

} // namespace

VEMB_BENCH_COMMAND("engine", " the DataWindow engine's growth with the rows and the memory of small rows", run);
VEMB_BENCH_COMMAND("engine-memory", "", memory);
