// vemb10-bench query-export [ACHIEVEMENTS]: the query-result exports against
// the standard tools doing the same work in the same run.
//
// A generated installation of ACHIEVEMENTS (12000 by default) achievements
// with 3 completing units, 8 completers, 9 committee members and 1 patent
// each on average and long multi-line texts, 2000 institutions (1200 named
// as a first completing unit) and 10000 experts; the first 10000
// achievements by registration number are the ticked query rows.  Both of
// our exports run in a child process on their own copy of the database:
//
//   dBASE files: the text, the four child tables and the record table with
//   its memo file, against python3-dbf writing the same five tables from the
//   same rows (read with Python's sqlite3 module) in the same run;
//   report package: against the shell baseline of the export run, the
//   sqlite3 shell dumping the seven members, iconv and zip.
//
// The last lines are the ratios:
//
//   dbase_export_ratio R    our time / python3-dbf's (goal: at most 0.2)
//   query_package_ratio Q   our time / the shell's (goal: at most 1.5)

#include "bench/command.h"
#include "bench/generator.h"
#include "bench/measure.h"
#include "bench/packagebench.h"
#include "formats/dbasewriter.h"
#include "queryexport/queryexport.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "shared/reportpackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using bench::kPackageTicked;

// query-export-run DB OUT dbase|package: one export in this process;
// prints its seconds.
int exportRun(const QStringList &args) {
    rt::Transaction tr;
    if (const int rc = bench::connectChild(args, 3, tr))
        return rc;
    std::vector<vemb::ListSelection::Row> rows;
    tr.select(QStringLiteral("SELECT item_4, item_dqdm FROM vemb ORDER BY item_4"), {}, [&](const QSqlRecord &r) {
        rows.push_back({{r.value(0).toString(), r.value(1).toString()}, rows.size() < kPackageTicked, true});
        return true;
    });
    vemb::ListSelection sel(std::move(rows));
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &c) {
        std::fprintf(stderr, "%s\n", qPrintable(c.text));
        return 1;
    });
    QElapsedTimer t;
    t.start();
    const vemb::QueryExportOutcome o = args[2] == u"dbase" ? vemb::writeDbaseFiles(tr, args[1], sel)
                                                           : vemb::writeQueryPackage(tr, args[1], sel);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (o.kind != vemb::QueryExportOutcome::Kind::Done) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(o.message));
        return 1;
    }
    std::printf("files %s\ncuts %lld\nseconds %.3f\n", qPrintable(o.files.join(u' ')),
                static_cast<long long>(o.cuts.size()), seconds);
    return 0;
}

// The report package with the standard tools: the export run's baseline
// without its ledger and flag writes, which the query package does not do.
QString packageScript(const QString &db, const QString &work) {
    return bench::packageBaselineScript(db, work, QStringLiteral("package.sql"),
                                        bench::packageDumpSql(QString()) + QStringLiteral(".output stdout\n"));
}

// The field list of a table for python3-dbf: our fields, as "name C(n); ...".
QString pyFields(const std::vector<rt::DbaseField> &fields) {
    QStringList parts;
    for (const rt::DbaseField &f : fields) {
        switch (f.type) {
        case 'C':
            parts << QStringLiteral("%1 C(%2)").arg(f.name).arg(f.length);
            break;
        case 'N':
            parts << QStringLiteral("%1 N(%2,%3)").arg(f.name).arg(f.length).arg(f.decimals);
            break;
        default:
            parts << QStringLiteral("%1 %2").arg(f.name, QChar::fromLatin1(f.type));
        }
    }
    return parts.join(QStringLiteral("; "));
}

QString pyTypes(const std::vector<rt::DbaseField> &fields) {
    QString s;
    for (const rt::DbaseField &f : fields)
        s += QChar::fromLatin1(f.type);
    return s;
}

// python3-dbf writing the same tables from the same rows.
QString pythonScript(const QString &db, const QString &work) {
    QString py;
    py += QStringLiteral("import dbf, sqlite3, datetime, time\n"
                         "con = sqlite3.connect(%1)\n"
                         "con.execute('CREATE TEMP TABLE sel(pos INTEGER PRIMARY KEY, item_4, item_dqdm)')\n"
                         "con.execute('INSERT INTO sel(item_4, item_dqdm) SELECT item_4, item_dqdm FROM vemb ORDER BY "
                         "item_4 LIMIT %2')\n"
                         "def conv(types, widths, row):\n"
                         "    out = []\n"
                         "    for t, w, v in zip(types, widths, row):\n"
                         "        if t == 'C':\n"
                         "            s = '' if v is None else str(v)\n"
                         "            b = s.encode('gbk')\n"
                         "            if len(b) > w:\n"
                         "                b = b[:w]\n"
                         "                s = b.decode('gbk', 'ignore')\n"
                         "            out.append(s)\n"
                         "        elif t == 'M':\n"
                         "            out.append('' if v is None else str(v).replace('\\r\\n', '\\n').replace('\\n', '\\r\\n'))\n"
                         "        elif t == 'D':\n"
                         "            out.append(None if not v else datetime.date.fromisoformat(str(v)))\n"
                         "        else:\n"
                         "            out.append(None if v is None or v == '' else float(v))\n"
                         "    return out\n"
                         "def write(name, fields, types, widths, sql):\n"
                         "    t = dbf.Table(%3 + '/' + name, fields, codepage='cp936', dbf_type='db3')\n"
                         "    t.open(dbf.READ_WRITE)\n"
                         "    for row in con.execute(sql):\n"
                         "        t.append(tuple(conv(types, widths, row)))\n"
                         "    t.close()\n")
              .arg(QStringLiteral("'%1'").arg(db))
              .arg(kPackageTicked)
              .arg(QStringLiteral("'%1'").arg(work));
    auto widths = [](const std::vector<rt::DbaseField> &f) {
        QStringList w;
        for (const rt::DbaseField &x : f)
            w << QString::number(x.length);
        return QStringLiteral("[%1]").arg(w.join(u','));
    };
    const std::vector<rt::DbaseField> &rec = vemb::dbaseRecordFields();
    py += QStringLiteral("write('vemb.dbf', '%1', '%2', %3, \"SELECT %4 FROM sel s JOIN vemb v ON v.item_4 = s.item_4 "
                         "AND v.item_dqdm = s.item_dqdm ORDER BY s.pos\")\n")
              .arg(pyFields(rec), pyTypes(rec), widths(rec), bench::mainMemberColumns());
    for (const bench::BaselineChild &c : bench::kBaselineChildren) {
        const std::vector<rt::DbaseField> f = vemb::dbaseChildFields(c.m);
        py += QStringLiteral("write('%1.dbf', '%2', '%3', %4, \"SELECT %5 FROM sel s JOIN %6 c ON c.item_4 = s.item_4 "
                             "AND c.item_dqdm = s.item_dqdm ORDER BY s.pos, c.%7\")\n")
                  .arg(QString::fromLatin1(c.file), pyFields(f), pyTypes(f), widths(f), bench::prefixedMemberColumns(c.m, "c"),
                       QString::fromLatin1(c.table), QString::fromLatin1(c.seq));
    }
    return py;
}

double runChild(const QStringList &args) {
    QList<QByteArray> lines;
    if (!bench::runSelf(args, "export", &lines))
        return -1;
    for (const QByteArray &line : lines)
        if (line.startsWith("seconds "))
            return line.mid(8).toDouble();
    return -1;
}

int run(const QStringList &args) {
    bench::PackageBenchWork w;
    if (const int rc = bench::packageBenchInstallation(args, false, &w))
        return rc;
    const QString db = w.path("work.db"), out = w.path("out");

    // Each run works on a fresh copy of the database into an empty folder;
    // -1 when the copy or the run fails.
    auto ours = [&](const char *kind) {
        if (!bench::freshCopy(w.g.dbFile, db, out))
            return -1.0;
        return runChild({QStringLiteral("query-export-run"), db, out, QString::fromLatin1(kind)});
    };
    auto tool = [&](const QString &program, QString (*script)(const QString &, const QString &)) {
        if (!bench::freshCopy(w.g.dbFile, db, out))
            return -1.0;
        return bench::toolSeconds(program, {QStringLiteral("-c"), script(db, out)});
    };
    auto folderBytes = [&] {
        qint64 bytes = 0;
        for (const QFileInfo &fi : QDir(out).entryInfoList(QDir::Files))
            bytes += fi.size();
        return bytes;
    };

    // dBASE files: ours (best of two) against python3-dbf (one run, it is slow).
    double dbase = -1;
    for (int round = 0; round < 2; ++round) {
        const double s = ours("dbase");
        if (s < 0)
            return 1;
        bench::keepBest(dbase, s);
    }
    const qint64 dbfBytes = folderBytes();
    const double python = tool(QStringLiteral("/usr/bin/python3"), pythonScript);
    if (python < 0)
        return 1;
    const qint64 pyBytes = folderBytes();

    // Report package: ours against the shell, best of three each.
    double pkg = -1, shell = -1;
    for (int round = 0; round < 3; ++round) {
        const double s = ours("package");
        if (s < 0)
            return 1;
        bench::keepBest(pkg, s);
        const double b = tool(QStringLiteral("bash"), packageScript);
        if (b < 0)
            return 1;
        bench::keepBest(shell, b);
    }
    std::printf("dBASE files: ours %.1f MB (text, tables and memo), python3-dbf %.1f MB (tables and memo)\n",
                dbfBytes / 1048576.0, pyBytes / 1048576.0);
    std::printf("dbase_export_s %.3f\npython_dbf_s %.3f\nquery_package_s %.3f\npackage_baseline_s %.3f\n", dbase,
                python, pkg, shell);
    std::printf("dbase_export_ratio %.2f\nquery_package_ratio %.2f\n", dbase / python, pkg / shell);
    return 0;
}

} // namespace

VEMB_BENCH_COMMAND("query-export", "[ACHIEVEMENTS]  the query-result exports against python3-dbf and sqlite3, iconv, zip",
                   run);
VEMB_BENCH_COMMAND("query-export-run", "", exportRun);
