#pragma once
// The parts of `vemb10-bench import` after the load (commands/import.cpp
// runs them in turn and prints their figures), each against the standard
// tools doing the same work: the save of a package into a large stored
// installation on SQLite and on PostgreSQL (importsave.cpp), the duplicate
// check (importduplicates.cpp), 同名覆盖 and the removal of stored
// duplicates (importnamesakes.cpp); and the fixtures and baseline pieces
// they share (importbench.cpp).

#include "bench/packagegen.h"
#include "import/importsave.h"
#include "runtime/transaction.h"
#include "shared/reportpackage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bench::importbench {

// Every figure is the best of this many runs.
inline constexpr int kRuns = 3;

// The receiving unit of the saves: one whose achievements are stored.
inline const QString kTarget = QStringLiteral("105");

// Connects to the installation in dir; false with the reason on stderr.
bool connectInstallation(rt::Transaction &tr, const QString &dir);

// Packs the members of `names` written in dir into the package (removing
// them); its path, empty with the reason on stderr when it cannot.
QString packMembers(const QString &dir, const vemb::ReportPackageNames &names);

// The save's input for the loaded edit area, by an agency for kTarget.
vemb::SaveInput saveInput(const EditStores &e);

// The installation the saves go into: 100,000 achievements with their
// child rows, an agency ZZZ with 2,000 institutions; 5 % of the package's
// achievements and institutions share name and first unit with a stored one.
bool makeStored(const QString &dir, const PackageNames &names, QString *err);

// A copy of the stored installation in which the achievements from the
// 1001st on (in number order) take the names of the package's, one stored
// namesake for each loaded achievement.
bool makeNamesakes(const QString &storedDb, const QString &dir, const PackageNames &names);

// The shell's staging tables t0, t1, … of text columns, one for each UTF-8
// member file in the layout of its role: `create` starts the statement
// ("create table", "create temp table"), `load` is the line that fills it
// (%1 the table's number, %2 the file).
QString stagingTables(const QStringList &utf8Members, const char *create, const char *load);
// The sqlite3 shell's load of staging tables: ".import '%2' t%1".
inline constexpr const char *kShellImport = ".import '%2' t%1";

// The floor's statements: the staging tables into the stored tables by
// INSERT ... SELECT under a unit that holds nothing.
QString floorInserts(rt::Dbms dbms);

// The statements of the shell that find the stored namesakes of the
// loaded achievements in staging table t0 by one join and keep their keys
// in temporary table k.
QString shellNamesakes(const QString &stored, const QString &loaded);

// Seconds the sqlite3 shell took to run the script on db (its output into
// out when given); -1 when it failed, its error output then on stderr.
double shellRun(const QString &db, const QString &sqlFile, QByteArray *out = nullptr);

// The number the sqlite3 shell prints for sql on db; -1 when it failed.
long shellCount(const QString &db, const QString &sql);

// The figures of the parts, in seconds but for the counts (matches,
// overwritten, removed); -1 where a part did not measure.
struct SaveFigures {
    double save5 = -1, save10 = -1, floor = -1, pgSave = -1, pgFloor = -1;
    double check = -1, checkFloor = -1;
    long matches = 0;
    double overwrite = -1, overwriteFloor = -1, removal = -1, removalFloor = -1;
    long overwritten = 0, removed = 0;
};

// What the saves go into, made in the work folder: the stored installation,
// the folder the saves run in, the package of twice the achievements and
// the names of its first ones.
struct SaveFixture {
    QString storedDb;
    QString runDir;
    QString bigPackage;
    PackageNames names;
};
bool makeSaveFixture(const QString &workDir, int n, SaveFixture *fx);

// The save of the package of n achievements and of the one twice as large,
// each into a fresh copy of the stored installation, against the sqlite3
// shell's .import of the members (utf8Members) into staging tables and
// INSERT ... SELECT into the stored tables in one transaction.
bool sqliteSaveFigures(const QString &workDir, const SaveFixture &fx, int n, const QString &package,
                       const QStringList &utf8Members, SaveFigures *f);

// The same save on PostgreSQL (a throwaway server of its own) against
// psql's \copy of the members into staging tables and INSERT ... SELECT.
bool pgSaveFigures(const QString &workDir, const QString &storedDb, int n, const QString &package,
                   const QStringList &utf8Members, SaveFigures *f);

// The duplicate check of the loaded package against the stored
// achievements, against the sqlite3 shell running the same match as one
// join over a staging table of the loaded pairs.
bool duplicateFigures(const QString &workDir, const QString &storedDb, const QString &runDir, const QString &package,
                      SaveFigures *f);

// 同名覆盖 of the package's achievements, each with a stored namesake among
// the 100,000, against the shell deleting the namesakes and inserting the
// package.
bool overwriteFigures(const QString &workDir, const QString &storedDb, int n, const QString &package,
                      const PackageNames &names, const QStringList &utf8Members, SaveFigures *f);

// The removal of n loaded achievements that are stored already from the
// edit area, against the shell removing the same rows from staging tables.
bool removalFigures(const QString &workDir, const QString &storedDb, int n, SaveFigures *f);

} // namespace bench::importbench
