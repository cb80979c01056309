/*
 * Prepares the installation a package benchmark exports from and builds the script it is compared
 * with. packageDumpSql makes the text for the sqlite3 shell, and packageBaselineScript saves that
 * text and returns the commands that dump, convert and pack. The two halves meet only through file
 * names: the .output names in the SQL must be those the script converts and zips. freshCopy gives
 * a run its own database and an empty output folder.
 */
#include "bench/packagebench.h"

#include "runtime/fileops.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace bench {

// The file stems recur in the loop and the zip line of packageBaselineScript, so a change here has
// to be made there too. The last column orders an achievement's child rows in the dump.
const BaselineChild kBaselineChildren[4] = {
    {vemb::ReportMember::CompletingUnits, "cgwcdw", "cgwcdw", "item_176"},
    {vemb::ReportMember::Completers, "cgwcr", "cgwcr", "item_187"},
    {vemb::ReportMember::Committee, "jdwyhmd", "jdwyhmd", "item_190"},
    {vemb::ReportMember::Patents, "zlqk", "zlqk", "item_no"},
};

bool generatePackageInstallation(const QString &dir, int achievements, bool allUnexported, Generated *g) {
    QString err;
    QElapsedTimer gen;
    gen.start();
    GeneratorOptions opt;
    opt.achievements = achievements;
    opt.units = 3;
    opt.completers = 8;
    opt.committee = 9;
    opt.patents = 1;
    if (!generateInstallation(dir, opt, g, &err) || !addInstitutions(g->dbFile, allUnexported, &err)) {
        std::fprintf(stderr, "cannot generate the installation: %s\n", qPrintable(err));
        return false;
    }
    std::printf("installation of %lld achievements, %lld child rows, 2000 institutions, 10000 experts (%.1f s)\n",
                static_cast<long long>(g->achievements), static_cast<long long>(g->childRows),
                gen.elapsed() / 1000.0);
    return true;
}

int packageBenchInstallation(const QStringList &args, bool allUnexported, PackageBenchWork *w) {
    const int achievements = args.isEmpty() ? 12000 : args[0].toInt();
    // Text that is no number becomes 0 in toInt and so ends here as well: abc and 9999 give 2,
    // 10000 goes on.
    if (achievements < kPackageTicked)
        return 2;
    return generatePackageInstallation(w->path("installation"), achievements, allUnexported, &w->g) ? 0 : 1;
}

QString prefixedMemberColumns(vemb::ReportMember m, const char *alias) {
    QStringList cols;
    for (const QString &c : vemb::reportColumns(m))
        cols << QString::fromLatin1(alias) + u'.' + c;
    return cols.join(u", ");
}

QString mainMemberColumns() {
    QStringList cols;
    for (const QString &c : vemb::reportColumns(vemb::ReportMember::Main))
        cols << ((c == u"item_sjdr" || c == u"item_sjdc") ? QStringLiteral("'0'") : QStringLiteral("v.") + c);
    return cols.join(u", ");
}

QString packageDumpSql(const QString &where) {
    const QString units = QStringLiteral(
        "(SELECT v.item_9 FROM sel s JOIN vemb v ON v.item_4 = s.item_4 AND v.item_dqdm = s.item_dqdm)");
    QString sql;
    sql += QStringLiteral(".separator \"\\t\" \"\\r\\n\"\n.nullvalue ''\n");
    // pos numbers the keys in the order they are inserted, which the later ORDER BY s.pos relies
    // on. A TEMP table lasts only as long as its connection, so the whole text has to run in one
    // shell session.
    sql += QStringLiteral("CREATE TEMP TABLE sel(pos INTEGER PRIMARY KEY, item_4, item_dqdm);\n");
    // The space after the condition comes with it: item_4 > '5' gives FROM vemb WHERE item_4 > '5'
    // ORDER BY, and an empty where gives FROM vemb ORDER BY.
    sql += QStringLiteral("INSERT INTO sel(item_4, item_dqdm) SELECT item_4, item_dqdm FROM vemb %1ORDER BY item_4 "
                          "LIMIT %2;\n")
               .arg(where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where + u' ')
               .arg(kPackageTicked);
    sql += QStringLiteral(".output vemb.TXT\nSELECT %1 FROM sel s JOIN vemb v ON v.item_4 = s.item_4 AND v.item_dqdm "
                          "= s.item_dqdm ORDER BY s.pos;\n")
               .arg(mainMemberColumns());
    for (const BaselineChild &c : kBaselineChildren)
        sql += QStringLiteral(".output %1.TXT\nSELECT %2 FROM sel s JOIN %3 c ON c.item_4 = s.item_4 AND c.item_dqdm = "
                              "s.item_dqdm ORDER BY s.pos, c.%4;\n")
                   .arg(QString::fromLatin1(c.file), prefixedMemberColumns(c.m, "c"), QString::fromLatin1(c.table),
                        QString::fromLatin1(c.seq));
    sql += QStringLiteral(".output unit.TXT\nSELECT %1 FROM unit u WHERE u.item_9 IN %2;\n")
               .arg(prefixedMemberColumns(vemb::ReportMember::Institutions, "u"), units);
    sql += QStringLiteral(".output expert.TXT\nSELECT %1 FROM unitexpert e WHERE e.unitcode IN (SELECT unitcode FROM "
                          "unit WHERE item_9 IN %2);\n")
               .arg(prefixedMemberColumns(vemb::ReportMember::Experts, "e"), units);
    return sql;
}

QString packageBaselineScript(const QString &db, const QString &work, const QString &sqlFile, const QString &sql) {
    QFile f(rt::joinPath(work, sqlFile));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(sql.toUtf8());
    f.close();
    // iconv writes to a side file that then replaces the dump; redirected onto its own input it
    // would empty the file before reading it.
    return QStringLiteral("set -e\ncd '%1'\nsqlite3 -batch -noheader '%2' < %3\n"
                          "for f in vemb cgwcdw cgwcr jdwyhmd zlqk unit expert; do iconv -f UTF-8 -t GBK \"$f.TXT\" > "
                          "\"$f.g\" && mv \"$f.g\" \"$f.TXT\"; done\n"
                          "zip -q -X cgsbqy.zip vemb.TXT cgwcdw.TXT cgwcr.TXT jdwyhmd.TXT zlqk.TXT unit.TXT expert.TXT\n"
                          "rm -f *.TXT\n")
        .arg(work, db, sqlFile);
}

bool freshCopy(const QString &from, const QString &to, const QString &outDir) {
    // QFile::copy refuses to overwrite, so the old database has to go first. Only the copy decides
    // the result.
    QFile::remove(to);
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    return QFile::copy(from, to);
}

} // namespace bench
