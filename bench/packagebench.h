#pragma once
// What the package benchmarks (export, query-export) share: the generated
// installation they export from and the standard tools' baseline that
// dumps the seven members of a report package with the sqlite3 shell,
// converts them with iconv and packs them with zip.

#include "bench/generator.h"
#include "shared/reportpackage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

// The rows each benchmark ticks: the first achievements by registration
// number.
inline constexpr int kPackageTicked = 10000;

// An installation of achievements with 3 completing units, 8 completers,
// 9 committee members and 1 patent each on average and long multi-line
// texts, 2000 institutions (1200 named as a first completing unit) and
// 10000 experts; allUnexported as addInstitutions takes it.  Prints what it
// made; false (with the reason on stderr) when it cannot.
bool generatePackageInstallation(const QString &dir, int achievements, bool allUnexported, Generated *g);

// A package benchmark's work folder and the installation generated in it.
struct PackageBenchWork {
    QTemporaryDir tmp;
    Generated g;
    // A file or folder in the work folder.
    QString path(const char *name) const { return tmp.filePath(QString::fromLatin1(name)); }
};

// The installation for the command's arguments [ACHIEVEMENTS] (12000 by
// default, at least kPackageTicked) in the work folder: 0 when made, else
// the command's exit code.
int packageBenchInstallation(const QStringList &args, bool allUnexported, PackageBenchWork *w);

// The child members as the baseline dumps them: member, file stem, table
// and sequence column.
struct BaselineChild {
    vemb::ReportMember m;
    const char *file;
    const char *table;
    const char *seq;
};
extern const BaselineChild kBaselineChildren[4];

// "a.c1, a.c2, …": a member's columns qualified by the alias.
QString prefixedMemberColumns(vemb::ReportMember m, const char *alias);

// The main member's columns from the alias v, the import and export flags '0'.
QString mainMemberColumns();

// The shell's part of the package baseline: the ticked keys into a table
// sel (those of vemb matching where, when given, the first kPackageTicked
// by item_4) and the seven members dumped as tab text into NAME.TXT.  The
// shell's output is the last member's file at the end.
QString packageDumpSql(const QString &where);

// The script that runs sql (written as work/sqlFile) on db in work, converts
// the members to GBK and packs them into work/cgsbqy.zip.  Empty when the
// SQL file cannot be written.
QString packageBaselineScript(const QString &db, const QString &work, const QString &sqlFile, const QString &sql);

// Copies the database from over to and makes outDir anew and empty.
bool freshCopy(const QString &from, const QString &to, const QString &outDir);

} // namespace bench
