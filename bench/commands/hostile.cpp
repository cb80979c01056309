// vemb10-bench hostile [ACHIEVEMENTS]: crafted packages a hostile sender
// could send, read through the three readers (the achievement import, the
// registration import and the code-table update), each read in a child
// process that measures its peak resident memory and checks that the
// package was refused and nothing stored changed.  The yardstick is the
// same measurement of the load of a legitimate report package of
// ACHIEVEMENTS achievements (5000 by default).
//
// The kinds of package: every member hundreds of megabytes of repeated
// rows (honest headers, and headers that understate the size), seven
// central entries over one compressed stream, a member of megabytes of
// TABs, of line ends, of one single line, a member in a subfolder, and an
// arj package with a member of TABs beside an unexpected large member.
// The zips are written here byte by byte, as a crafted package would be.
//
// The last lines: `hostile_peak_memory_ratio` (the largest peak over all
// cases divided by the legitimate load's peak) and `hostile_refused` (the
// cases refused with nothing stored changed), beside `hostile_cases`.

#include "app/startup.h"
#include "bench/command.h"
#include "bench/measure.h"
#include "bench/packagegen.h"
#include "crafted/craftedzip.h"
#include "codetables/systemimport.h"
#include "datawindows/definitions.h"
#include "formats/archive.h"
#include "formats/codec.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "shared/archiver.h"
#include "shared/reportpackage.h"
#include "units/registrationpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::procStatus, bench::resetPeak;
using crafted::Stream, crafted::ZipEntry, crafted::deflateRepeated, crafted::deflateBytes, crafted::writeZip;

// ---- the readers, in the child ----------------------------------------------

// What a reader's stored tables hold, to see that a refusal changed nothing.
QString storedPrint(rt::Transaction &tr) {
    QString out;
    for (const char *sql : {"select count(*) from unit_ready", "select count(*) from userid",
                            "select count(*) from userlist", "select count(*) from ztflh",
                            "select count(*) from vemb", "select count(*) from unit"}) {
        const auto v = tr.selectValue(QString::fromLatin1(sql));
        out += (v ? v->toString() : QStringLiteral("?")) + u' ';
    }
    return out;
}

QString g_lastNotice;

// hostile-read READER INSTALLATION PACKAGE: one read through a reader
// (import, registration, codetable); prints whether it was refused, the
// peak memory of the read and whether the stored tables kept their rows.
int readOne(const QStringList &args) {
    if (args.size() != 3)
        return 2;
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &c) {
        g_lastNotice = c.text;
        return 1;
    });
    rt::Transaction tr;
    if (!vemb::connectFromIni(tr, args[1])) {
        std::fprintf(stderr, "%s\n", qPrintable(tr.SQLErrText));
        return 1;
    }
    const QString reader = args[0];
    const QString package = args[2];
    const QString before = storedPrint(tr);
    const qint64 rss = procStatus("VmRSS:");
    resetPeak();
    bool accepted = false;
    QString message;
    if (reader == u"import") {
        const bench::Loaded l = bench::chooseAndLoad(tr, package);
        accepted = l.ok;
        message = l.chosen ? g_lastNotice : l.reason;
    } else if (reader == u"registration") {
        rt::DataStore own(dw::definitionRef(u"d_userid"));
        rt::DataStore list(dw::definitionRef(u"d_userlist"));
        own.SetTransObject(tr);
        list.SetTransObject(tr);
        vemb::UnpackedPackage p = vemb::unpackRegistration(package);
        if (!p)
            message = p.result.message;
        else if (!vemb::readRegistration(p.members, own, list, &message))
            ;
        else
            accepted = vemb::installRegistration(own, list, tr, &message);
    } else if (reader == u"codetable") {
        vemb::SystemTableUpdate update;
        update.chooseTable(1);
        const auto o = update.choosePackage(package, QFileInfo(package).fileName());
        if (o == vemb::PackageChoice::Outcome::Unpacked)
            accepted = update.runImport(tr) == vemb::SystemTableUpdate::ImportOutcome::Replaced;
        message = g_lastNotice;
    } else {
        return 2;
    }
    const qint64 peak = std::max(procStatus("VmHWM:"), procStatus("VmRSS:")) - rss;
    const QString after = storedPrint(tr);
    std::printf("accepted %d\nunchanged %d\npeak_bytes %lld\n", accepted ? 1 : 0, before == after ? 1 : 0,
                static_cast<long long>(peak));
    std::printf("message %s\n", qPrintable(message.left(200).replace(u'\n', u' ')));
    return 0;
}

VEMB_BENCH_COMMAND("hostile-read", "", readOne);

// hostile-yardstick ACHIEVEMENTS: the members' sizes of a generated report
// package, the yardstick of the report package's limits.
int yardstick(const QStringList &args) {
    const int n = args.isEmpty() ? 50000 : args.front().toInt();
    QTemporaryDir work;
    const vemb::ReportPackageNames pnames = vemb::reportPackageNames(QStringLiteral("2"), QString());
    qint64 total = 0;
    if (!work.isValid() || !bench::makeMembers(n, work.path(), pnames, &total))
        return 1;
    for (const QString &m : pnames.members)
        std::printf("%s %lld\n", qPrintable(m), static_cast<long long>(QFileInfo(rt::joinPath(work.path(), m)).size()));
    std::printf("achievements %d\nmember_bytes %lld\n", n, static_cast<long long>(total));
    return 0;
}

VEMB_BENCH_COMMAND("hostile-yardstick", "", yardstick);

struct Figures {
    bool ran = false;
    bool accepted = false;
    bool unchanged = false;
    qint64 peak = -1;
    QString message;
};

Figures measure(const QString &reader, const QString &inst, const QString &package) {
    Figures f;
    QProcess child;
    child.start(bench::selfPath(), {QStringLiteral("hostile-read"), reader, inst, package});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", child.readAllStandardError().constData());
        return f;
    }
    f.ran = true;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("accepted "))
            f.accepted = line.mid(9).toInt() != 0;
        else if (line.startsWith("unchanged "))
            f.unchanged = line.mid(10).toInt() != 0;
        else if (line.startsWith("peak_bytes "))
            f.peak = line.mid(11).toLongLong();
        else if (line.startsWith("message "))
            f.message = QString::fromUtf8(line.mid(8));
    }
    return f;
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Case {
    QString what;
    QString reader;
    QString package;
};

QByteArray gbk(const QString &text) { return rt::toGbk(text).value_or(QByteArray()); }

// The first line of a member, for repeated rows of its own layout.
QByteArray firstLine(const QByteArray &member) {
    const qsizetype end = member.indexOf('\n');
    return end < 0 ? member + "\r\n" : member.left(end + 1);
}

int run(const QStringList &args) {
    QTemporaryDir work;
    int n = 0;
    QString inst;
    if (const int rc = bench::startLoadBench(args, "hostile", work, &n, &inst))
        return rc;
    {
        // A staging row and an institution, which a refused load must leave.
        rt::Transaction tr;
        if (!vemb::connectFromIni(tr, inst) ||
            !tr.exec(QStringLiteral("insert into unit_ready (unitcode, item_9) values ('ZZZ0001000', '暂存的机构')")) ||
            !tr.exec(QStringLiteral("insert into unit (unitcode, item_9) values ('ZZZ0002000', '登记的机构')"))) {
            std::fprintf(stderr, "%s\n", qPrintable(tr.SQLErrText));
            return 1;
        }
    }
    auto dirOf = [&](const QString &name) {
        const QString d = rt::joinPath(work.path(), name);
        QDir().mkpath(d);
        return d;
    };

    // The legitimate package, and a small one whose members the crafted
    // packages take where they leave a member as it is.
    const vemb::ReportPackageNames pnames = vemb::reportPackageNames(QStringLiteral("2"), QString());
    vemb::PackOptions packing;
    packing.replaceExisting = true;
    auto pack = [&](const QString &dir) {
        const vemb::ArchiverResult r = vemb::packFiles(dir, pnames.archiveStem, pnames.members, packing);
        if (!r)
            std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return r.ok;
    };
    qint64 legitBytes = 0, smallBytes = 0;
    const QString legitDir = dirOf(QStringLiteral("legit"));
    const QString smallDir = dirOf(QStringLiteral("small"));
    if (!bench::makeMembers(n, legitDir, pnames, &legitBytes) || !pack(legitDir) ||
        !bench::makeMembers(3, smallDir, pnames, &smallBytes) || !pack(smallDir))
        return 1;
    const QString legit = vemb::packagePath(legitDir, pnames.archiveStem);
    std::vector<QByteArray> small;
    for (const QString &m : pnames.members)
        small.push_back(readAll(rt::joinPath(smallDir, m)));

    // The streams the crafted members are made of.
    constexpr quint64 kMB = 1000 * 1000;
    const QByteArray mainRow = firstLine(small[0]);
    const Stream repeated = deflateRepeated(QByteArray(), mainRow, 500 * kMB);
    const Stream tabs = deflateRepeated(QByteArray(), QByteArray("\t"), 64 * kMB);
    const Stream newlines = deflateRepeated(QByteArray(), QByteArray("\n"), 256 * kMB);
    const Stream oneLine = deflateRepeated(QByteArray("2025000001\t"), QByteArray("x"), 200 * kMB);
    const Stream tabsSmall = deflateRepeated(QByteArray(), QByteArray("\t"), 24 * kMB);
    const Stream newlinesSmall = deflateRepeated(QByteArray(), QByteArray("\r\n"), 24 * kMB);
    const Stream lineSmall = deflateRepeated(QByteArray("A\t"), QByteArray("x"), 24 * kMB);
    std::vector<Stream> smallStreams;
    for (const QByteArray &b : small)
        smallStreams.push_back(deflateBytes(b));
    const QByteArray ownRow = gbk(QStringLiteral(".\t某研究所\t\t\t\t\t2\t\t\t\r\n"));
    const QByteArray classRow = gbk(QStringLiteral("1\tA\t马克思主义、列宁主义\t\t\t\t\r\n"));
    const Stream gljg = deflateBytes(ownRow);
    const Stream ztflSmall = deflateBytes(classRow);
    const Stream xsjg = deflateBytes(QByteArray());
    const Stream gljgRows = deflateRepeated(QByteArray(), ownRow, 500 * kMB);

    std::vector<Case> cases;
    const QString craftDir = dirOf(QStringLiteral("crafted"));
    int serial = 0;
    auto add = [&](const QString &what, const QString &reader, const QString &fileName,
                   const std::vector<ZipEntry> &entries) {
        const QString dir = dirOf(QStringLiteral("crafted/%1").arg(++serial));
        const QString path = rt::joinPath(dir, fileName);
        if (!writeZip(path, entries)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        cases.push_back({what, reader, path});
        return true;
    };
    // A report package with the members of the small one, some replaced.
    auto report = [&](const std::function<void(std::vector<ZipEntry> &)> &change) {
        std::vector<ZipEntry> e;
        for (qsizetype i = 0; i < pnames.members.size(); ++i)
            e.push_back({pnames.members[i].toUtf8(), &smallStreams[static_cast<size_t>(i)]});
        change(e);
        return e;
    };
    const QString reportName = pnames.archiveStem + QStringLiteral(".zip");
    bool ok = true;
    ok = ok && add(QStringLiteral("import: every member 500 MB of repeated rows"), QStringLiteral("import"), reportName,
                   report([&](std::vector<ZipEntry> &e) {
                       for (ZipEntry &z : e)
                           z.data = &repeated;
                   }));
    ok = ok && add(QStringLiteral("import: every member 500 MB of rows, headers saying 100 KB"), QStringLiteral("import"),
                   reportName, report([&](std::vector<ZipEntry> &e) {
                       for (ZipEntry &z : e) {
                           z.data = &repeated;
                           z.declared = 100 * 1000;
                       }
                   }));
    ok = ok && add(QStringLiteral("import: seven central entries over one 500 MB stream"), QStringLiteral("import"),
                   reportName, report([&](std::vector<ZipEntry> &e) {
                       for (size_t i = 0; i < e.size(); ++i) {
                           e[i].data = &repeated;
                           e[i].sharesPrevious = i > 0;
                       }
                   }));
    ok = ok && add(QStringLiteral("import: vemb.TXT 64 MB of TABs"), QStringLiteral("import"), reportName,
                   report([&](std::vector<ZipEntry> &e) { e[0].data = &tabs; }));
    ok = ok && add(QStringLiteral("import: vemb.TXT 256 MB of line ends"), QStringLiteral("import"), reportName,
                   report([&](std::vector<ZipEntry> &e) { e[0].data = &newlines; }));
    ok = ok && add(QStringLiteral("import: vemb.TXT one 200 MB line"), QStringLiteral("import"), reportName,
                   report([&](std::vector<ZipEntry> &e) { e[0].data = &oneLine; }));
    ok = ok && add(QStringLiteral("import: vemb.TXT in a subfolder"), QStringLiteral("import"), reportName,
                   report([&](std::vector<ZipEntry> &e) { e[0].name = "sub/" + e[0].name; }));

    const QString jgb = QStringLiteral("jgb.zip");
    ok = ok && add(QStringLiteral("registration: both members 500 MB of repeated rows"), QStringLiteral("registration"),
                   jgb, {{"gljg.TXT", &gljgRows}, {"xsjg.TXT", &gljgRows}});
    ok = ok && add(QStringLiteral("registration: 500 MB of rows, headers saying 1 MB"), QStringLiteral("registration"), jgb,
                   {{"gljg.TXT", &gljgRows, 1000 * 1000}, {"xsjg.TXT", &gljgRows, 1000 * 1000}});
    ok = ok && add(QStringLiteral("registration: two central entries over one 500 MB stream"),
                   QStringLiteral("registration"), jgb, {{"gljg.TXT", &gljgRows}, {"xsjg.TXT", &gljgRows, -1, true}});
    ok = ok && add(QStringLiteral("registration: gljg.TXT 64 MB of TABs"), QStringLiteral("registration"), jgb,
                   {{"gljg.TXT", &tabs}, {"xsjg.TXT", &xsjg}});
    ok = ok && add(QStringLiteral("registration: gljg.TXT 256 MB of line ends"), QStringLiteral("registration"), jgb,
                   {{"gljg.TXT", &newlines}, {"xsjg.TXT", &xsjg}});
    ok = ok && add(QStringLiteral("registration: gljg.TXT 2 MB of TABs (within the limit)"),
                   QStringLiteral("registration"), jgb,
                   {{"gljg.TXT", &tabs, 2 * 1000 * 1000}, {"xsjg.TXT", &xsjg}});
    ok = ok && add(QStringLiteral("registration: gljg.TXT one 200 MB line"), QStringLiteral("registration"), jgb,
                   {{"gljg.TXT", &oneLine}, {"xsjg.TXT", &xsjg}});
    ok = ok && add(QStringLiteral("registration: gljg.TXT in a subfolder"), QStringLiteral("registration"), jgb,
                   {{"jgb/gljg.TXT", &gljg}, {"xsjg.TXT", &xsjg}});

    const QString ztfl = QStringLiteral("ztflb.zip");
    const Stream ztflRows = deflateRepeated(QByteArray(), classRow, 500 * kMB);
    ok = ok && add(QStringLiteral("code table: 500 MB of repeated rows"), QStringLiteral("codetable"), ztfl,
                   {{"ztflb.txt", &ztflRows}});
    ok = ok && add(QStringLiteral("code table: 500 MB of rows, header saying 1 MB"), QStringLiteral("codetable"), ztfl,
                   {{"ztflb.txt", &ztflRows, 1000 * 1000}});
    ok = ok && add(QStringLiteral("code table: two central entries over one 500 MB stream"), QStringLiteral("codetable"),
                   ztfl, {{"other.txt", &ztflRows}, {"ztflb.txt", &ztflRows, -1, true}});
    ok = ok && add(QStringLiteral("code table: 24 MB of TABs"), QStringLiteral("codetable"), ztfl,
                   {{"ztflb.txt", &tabsSmall}});
    ok = ok && add(QStringLiteral("code table: 24 MB of line ends"), QStringLiteral("codetable"), ztfl,
                   {{"ztflb.txt", &newlinesSmall}});
    ok = ok && add(QStringLiteral("code table: one 24 MB line"), QStringLiteral("codetable"), ztfl,
                   {{"ztflb.txt", &lineSmall}});
    ok = ok && add(QStringLiteral("code table: 64 MB of TABs"), QStringLiteral("codetable"), ztfl,
                   {{"ztflb.txt", &tabs}});
    ok = ok && add(QStringLiteral("code table: ztflb.txt in a subfolder"), QStringLiteral("codetable"), ztfl,
                   {{"ztflb/ztflb.txt", &ztflSmall}});
    if (!ok)
        return 1;

    // arj: the members written as files and packed by the arj program; the
    // reader must extract only the expected members.
    auto arjCase = [&](const QString &what, const QString &reader, const QString &stem,
                       const std::vector<std::pair<QString, std::function<bool(QFile &)>>> &files) {
        const QString dir = dirOf(QStringLiteral("crafted/%1").arg(++serial));
        QStringList names;
        for (const auto &[name, write] : files) {
            QFile f(rt::joinPath(dir, name));
            if (!f.open(QIODevice::WriteOnly) || !write(f))
                return false;
            names << name;
        }
        vemb::PackOptions arj;
        arj.format = rt::ArchiveFormat::Arj;
        arj.replaceExisting = true;
        arj.removeMemberFiles = true;
        const vemb::ArchiverResult r = vemb::packFiles(dir, stem, names, arj);
        if (!r) {
            std::fprintf(stderr, "%s\n", qPrintable(r.message));
            return false;
        }
        // The code-table update takes only its zip name: an arj package
        // under that name is recognised by its contents.
        QString package = r.packagePath;
        if (reader == u"codetable") {
            package = rt::joinPath(dir, stem + QStringLiteral(".zip"));
            if (!QFile::rename(r.packagePath, package))
                return false;
        }
        cases.push_back({what, reader, package});
        return true;
    };
    auto repeatedFile = [](const QByteArray &unit, qint64 size) {
        return [unit, size](QFile &f) {
            QByteArray piece;
            while (piece.size() < (1 << 20))
                piece += unit;
            for (qint64 left = size; left > 0; left -= piece.size())
                if (f.write(piece.constData(), std::min<qint64>(left, piece.size())) < 0)
                    return false;
            return true;
        };
    };
    auto bytesFile = [](const QByteArray &b) { return [b](QFile &f) { return f.write(b) == b.size(); }; };
    {
        std::vector<std::pair<QString, std::function<bool(QFile &)>>> files;
        files.emplace_back(pnames.members[0], repeatedFile("\t", 64 * kMB));
        for (qsizetype i = 1; i < pnames.members.size(); ++i)
            files.emplace_back(pnames.members[i], bytesFile(small[static_cast<size_t>(i)]));
        files.emplace_back(QStringLiteral("unexpected.bin"), repeatedFile("\n", 64 * kMB));
        ok = arjCase(QStringLiteral("import (arj): vemb.TXT 64 MB of TABs beside an unexpected 64 MB member"),
                     QStringLiteral("import"), pnames.archiveStem, files);
    }
    ok = ok && arjCase(QStringLiteral("registration (arj): gljg.TXT 64 MB of line ends"), QStringLiteral("registration"),
                       QStringLiteral("jgb"),
                       {{QStringLiteral("gljg.TXT"), repeatedFile("\n", 64 * kMB)},
                        {QStringLiteral("xsjg.TXT"), bytesFile(QByteArray())}});
    ok = ok && arjCase(QStringLiteral("code table (arj under its zip name): one 24 MB line"), QStringLiteral("codetable"),
                       QStringLiteral("ztflb"), {{QStringLiteral("ztflb.txt"), repeatedFile("x", 24 * kMB)}});
    if (!ok)
        return 1;

    qint64 largest = 0;
    int refused = 0;
    for (const Case &c : cases) {
        const Figures f = measure(c.reader, inst, c.package);
        const bool good = f.ran && !f.accepted && f.unchanged;
        refused += good ? 1 : 0;
        largest = std::max(largest, f.peak);
        std::printf("case %-78s %s peak %7.1f MB  package %8.1f KB  %s\n", qPrintable(c.what),
                    good ? "refused" : "NOT REFUSED", static_cast<double>(f.peak) / 1e6,
                    static_cast<double>(QFileInfo(c.package).size()) / 1e3, qPrintable(f.message.left(90)));
    }
    // The yardstick: the load of the legitimate package (last, as a good
    // load empties the staging table the refusals must leave).
    const Figures base = measure(QStringLiteral("import"), inst, legit);
    if (!base.ran || !base.accepted || base.peak <= 0) {
        std::fprintf(stderr, "the legitimate package did not load: %s\n", qPrintable(base.message));
        return 1;
    }
    std::printf("achievements %d\n", n);
    std::printf("legitimate_member_bytes %lld\n", static_cast<long long>(legitBytes));
    std::printf("legitimate_load_peak_bytes %lld\n", static_cast<long long>(base.peak));
    std::printf("hostile_largest_peak_bytes %lld\n", static_cast<long long>(largest));
    std::printf("hostile_cases %zu\n", cases.size());
    std::printf("hostile_peak_memory_ratio %.3f\n", static_cast<double>(largest) / static_cast<double>(base.peak));
    std::printf("hostile_refused %d\n", refused);
    return refused == static_cast<int>(cases.size()) ? 0 : 1;
}

VEMB_BENCH_COMMAND("hostile", "[ACHIEVEMENTS]  crafted packages through the three readers: peak memory and refusals",
                   run);

} // namespace
