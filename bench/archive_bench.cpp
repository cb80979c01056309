// Packing and unpacking a report package of realistic size through the
// archive service, against `zip` and `unzip` doing the same work, and the
// worksheet writer on a large list.  Prints each figure and the ratio of
// ours to the tool's.
//
//   build/bench/vemb_archive_bench [--benchmark_min_time=1]

#include "formats/archive.h"
#include "formats/codec.h"
#include "formats/xlswriter.h"

#include "bench/measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Rows of tab-separated GBK text, the shape of a report package's members:
// a main table of 141 columns and six smaller ones.
QByteArray makeMember(int rows, int columns, quint32 seed) {
    // A fixed seed gives the same cells on each run, so figures from different runs measure the
    // same data.
    QRandomGenerator rng(seed);
    static const QString words[] = {QStringLiteral("北京市"), QStringLiteral("科学技术"), QStringLiteral("研究所"),
                                    QStringLiteral("成果"), QStringLiteral("应用"), QStringLiteral("推广"),
                                    QStringLiteral("2023-06-30"), QStringLiteral("110"), QStringLiteral("0"),
                                    QStringLiteral("有限公司"), QStringLiteral("一种新型材料的制备方法")};
    QString text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The tab goes before each cell but the first, and also before a cell left empty, so a
            // row of 141 columns has 140 tabs whatever the generator picks.
            if (c)
                text += u'\t';
            // The first column is a row key padded to six digits: row 42 gives "2023000042". Of
            // the other cells about one in four stays empty. The bound 11 is the number of entries
            // in words and has to change with that list.
            if (c == 0)
                text += QStringLiteral("2023%1").arg(r, 6, 10, QChar(u'0'));
            else if (rng.bounded(4) != 0)
                text += words[rng.bounded(11)];
        }
        text += QStringLiteral("\r\n");
    }
    return *rt::toGbk(text);
}

// Holds the same members twice: as bytes in memory for packArchive and as files in dir for the zip
// tool. The folder lives as long as the object, so paths made from it stay valid for the
// benchmarks.
struct Package {
    QTemporaryDir dir;
    std::vector<rt::PackMember> members;
    std::vector<rt::ExpectedMember> expected;
    QStringList names;
    QString zip;
    qint64 bytes = 0;

    Package() {
        const struct {
            const char *name;
            int rows, columns;
        } layout[] = {{"cgsbqy.TXT", 3000, 141}, {"cgwcdw.TXT", 6000, 12}, {"cgwcr.TXT", 15000, 14},
                      {"jdwyhmd.TXT", 9000, 8},  {"zlqk.TXT", 1500, 10},   {"unit.TXT", 2000, 20},
                      {"unitexpert.TXT", 3000, 12}};
        quint32 seed = 1;
        for (const auto &l : layout) {
            const QString name = QString::fromLatin1(l.name);
            QByteArray b = makeMember(l.rows, l.columns, seed++);
            // The file object ends with each pass of the loop, which flushes and closes the file
            // before a tool reads it.
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(b);
            // Sums the uncompressed sizes; this total is the base of the throughput figures and of
            // the size that main prints.
            bytes += b.size();
            members.push_back(rt::PackMember::fromBytes(name, b));
            expected.push_back({name});
            names << name;
        }
        // Both unpacking benchmarks read this one archive, so they decompress identical input.
        zip = dir.filePath(QStringLiteral("cgsbqy.zip"));
        rt::packArchive(zip, rt::ArchiveFormat::Zip, members, rt::PackMode::Replace);
    }
};

// Built on the first call and then shared. The benchmarks call it ahead of their timed loops, so
// generating the members is not part of a figure.
Package &package() {
    static Package p;
    return p;
}

// Only the sign of the result matters here: a negative value means failure. The seconds are
// dropped because the benchmark library times the loop itself.
bool runTool(const QString &program, const QStringList &args, const QString &dir) {
    return bench::toolSeconds(program, args, dir, 120000) >= 0;
}

void BM_PackOurs(benchmark::State &state) {
    Package &p = package();
    const QString out = p.dir.filePath(QStringLiteral("ours.zip"));
    for (auto _ : state)
        if (!rt::packArchive(out, rt::ArchiveFormat::Zip, p.members, rt::PackMode::Replace))
            state.SkipWithError("pack failed");
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

void BM_PackZipTool(benchmark::State &state) {
    Package &p = package();
    const QString out = p.dir.filePath(QStringLiteral("tool.zip"));
    for (auto _ : state) {
        // zip updates an archive that already exists, so the previous one has to go for each pass
        // to start from nothing. The removal falls inside the measured time.
        QFile::remove(out);
        // The names are relative and the tool runs in the package's folder, so the members are
        // found there and stored without a path.
        if (!runTool(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), out} + p.names, p.dir.path()))
            state.SkipWithError("zip failed");
    }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

void BM_UnpackOurs(benchmark::State &state) {
    Package &p = package();
    for (auto _ : state) {
        // The result belongs to one pass, so releasing the unpacked members is timed together with
        // unpacking them.
        auto u = rt::unpackArchive(p.zip, p.expected);
        if (!u)
            state.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(u);
    }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

void BM_UnpackUnzipTool(benchmark::State &state) {
    Package &p = package();
    // Made once, outside the timing. Later passes find the files of earlier ones there, and -o
    // makes unzip overwrite them without asking.
    QTemporaryDir out;
    for (auto _ : state)
        if (!runTool(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), p.zip, QStringLiteral("-d"), out.path()},
                     p.dir.path()))
            state.SkipWithError("unzip failed");
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

// A subordinate-unit list far longer than any agency keeps.
void BM_WorksheetOurs(benchmark::State &state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("userlist.xls"));
    for (auto _ : state) {
        // A new writer for each pass, so the time covers filling 100000 cells (20000 rows of five)
        // as well as saving them.
        rt::XlsWriter w(QStringLiteral("userlist"));
        for (int r = 0; r < 20000; ++r) {
            w.setText(r, 0, QString::number(100 + r));
            w.setText(r, 1, QStringLiteral("第%1研究所").arg(r));
            // This column repeats 300 different addresses, while the other text columns differ in
            // each row.
            w.setText(r, 2, QStringLiteral("北京市海淀区中关村南大街%1号").arg(r % 300));
            w.setText(r, 3, QStringLiteral("unit%1@example.cn").arg(r));
            w.setNumber(r, 4, r);
        }
        if (!w.save(file))
            state.SkipWithError("save failed");
    }
    // Items are rows, not cells; the factor has to match the bound of the row loop.
    state.SetItemsProcessed(state.iterations() * 20000);
}

// Wall time is needed for a fair comparison: zip and unzip work in child processes, whose CPU time
// is not counted as this process's own.
BENCHMARK(BM_PackOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackZipTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackUnzipTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorksheetOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override {
        // A run without iterations has no time per iteration and is left out. When a benchmark is
        // reported more than once, the last value stays, since the key is the function's name.
        for (const Run &r : runs)
            if (r.iterations > 0)
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        // The base class still prints the usual table; the override only listens in.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Also builds the package if a filter left out the benchmarks that use it.
    std::printf("\nreport package: %.1f MB of members\n", package().bytes / 1e6);
    const std::pair<const char *, const char *> pairs[] = {{"BM_PackOurs", "BM_PackZipTool"},
                                                           {"BM_UnpackOurs", "BM_UnpackUnzipTool"}};
    // These strings are looked up among the function names given to BENCHMARK, so a renamed
    // function must be renamed here too. If a filter drops one of a pair, its ratio is not
    // printed. Ours at 50 ms against 100 ms for the tool prints 0.50: below 1 means ours is
    // faster.
    for (const auto &[ours, tool] : pairs) {
        auto a = reporter.times.find(ours), b = reporter.times.find(tool);
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("%-16s / %-20s = %.2f\n", ours, tool, a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
