#pragma once
// Loaded achievements that the database already holds, and the removal of
// stored ones.
//
// One rule matches a loaded achievement with a stored one, for every
// caller: the name item_3 and the first completing unit item_9, each with
// its leading and trailing blanks removed (blanks only, as the database's
// trim), equal on both sides, compared exactly as the database compares
// text (letter case counts; a full-width blank is a character like any
// other).  A null name or unit never matches.
//
// A stored achievement is deleted with its completing units, completers,
// committee members, patents and export-ledger rows, and the registration
// counter of its year, category and unit steps back, all in one
// transaction.

#include "import/editarea.h"
#include "runtime/transaction.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vemb {

// What the match compares: the trimmed name and first completing unit.
struct MatchKey {
    QString name;
    QString unit;
    friend bool operator==(const MatchKey &, const MatchKey &) = default;
};
inline size_t qHash(const MatchKey &k, size_t seed = 0) { return qHashMulti(seed, k.name, k.unit); }

// nullopt when the name or the unit is null.
std::optional<MatchKey> matchKey(const QString &name, const QString &unit);

// The keys among `loaded` that stored achievements match, found with one
// query over the stored names.  nullopt with SQLErrText on failure.
std::optional<QSet<MatchKey>> storedMatches(rt::Transaction &tr, const QSet<MatchKey> &loaded);

// A stored achievement as the deletion needs it.
struct StoredAchievement {
    QString item4;
    QString dqdm;
    QString cglb;
};

// The stored achievements of each of the keys that any matches, found with
// one query over the stored names.  nullopt with SQLErrText on failure.
std::optional<QHash<MatchKey, std::vector<StoredAchievement>>> storedNamesakes(rt::Transaction &tr,
                                                                              const QSet<MatchKey> &keys);
// The same inside the caller's transaction (the save's, under its locks):
// the keys go into a temporary table and one statement brings back only
// the namesakes.  Outside a transaction it is storedNamesakes.
std::optional<QHash<MatchKey, std::vector<StoredAchievement>>> lockedNamesakes(rt::Transaction &tr,
                                                                              const QSet<MatchKey> &keys);
// The stored achievements of one match key.
std::optional<std::vector<StoredAchievement>> storedNamesakes(rt::Transaction &tr, const MatchKey &key);

// The kinds of data a deletion writes (its write locks).
QStringList deletionLockKinds();

// Deletes one stored achievement with its child and ledger rows and steps
// its counter back, inside the caller's transaction; the counter's year is
// the stored number's.  False with the reason when the record is not there
// or a statement fails.
bool deleteStored(rt::Transaction &tr, const StoredAchievement &a, QString *why);

// Deletes the stored achievements all together: the rows of every table
// taken out in one statement each, the counters stepped back as one by one
// deletions in the list's order would leave them.  Inside the caller's
// transaction; false with the reason, when one of them is not there or a
// statement fails.
bool deleteStored(rt::Transaction &tr, const std::vector<StoredAchievement> &all, QString *why);

// The same in a transaction of its own that holds the write locks.
bool deleteStoredAchievement(rt::Transaction &tr, const StoredAchievement &a, QString *why);

// The registration counter of (year, category, unit) after the number
// `deleted` has gone: one fewer, its last number stepped back when it was
// the one deleted, and the row gone when it reaches 0.
bool stepBackCounter(rt::Transaction &tr, const QString &year, const QString &cglb, const QString &dqdm,
                     const QString &deleted);

// The first main row, in the store's order, whose achievement is stored
// (0 when none); every row's name is written back trimmed on the way, as
// the check does.  -1 with SQLErrText when the database cannot be read.
long firstStoredDuplicate(rt::DataStore &main, rt::Transaction &tr);

// The match key of a main row (nullopt when its name or unit is null).
std::optional<MatchKey> rowMatchKey(const rt::DataStore &main, long row);

// The duplicate check's walk: the main rows sorted by name, then the first
// of them that is stored (0 when none), as firstStoredDuplicate finds it.
long firstLoadedDuplicate(rt::DataStore &main, rt::Transaction &tr);

// The overwrite's plan: the main rows sorted by name, then the stored
// namesakes of the loaded achievements, in name order (each match key
// once).  nullopt with SQLErrText when the database cannot be read.
std::optional<std::vector<StoredAchievement>> overwritePlan(rt::DataStore &main, rt::Transaction &tr);

// Deletes loaded main row `row` from the edit area with its child rows.
// False, deleting nothing, when the row is marked reported (item_sjdc "1").
bool deleteLoadedAchievement(const EditArea &area, long row);

// Takes out of the edit area every loaded achievement that is stored
// already, with its child rows; the number taken out, or -1 with SQLErrText.
long removeStoredDuplicates(const EditArea &area, rt::Transaction &tr);

// Moves the loaded achievement of main row `row` to `year`: its number
// becomes the year and the next sequence its unit has in that year among
// the edit area's achievements, and every child row with its old key takes
// the new one.  The new number, or nullopt with why (a year that is not
// four digits, a sequence past 999999).
std::optional<QString> changeYear(const EditArea &area, long row, const QString &year, QString *why);

// The year change as the window runs it: the main rows sorted by unit and
// newest number first, then changeYear on the row that was `row` before
// the sort.  The outcome is changeYear's.
std::optional<QString> changeLoadedYear(const EditArea &area, long row, const QString &year, QString *why);

// The stored achievements whose chosen column (one of the eight search
// columns of d_vemb_sort1) contains the text, trimmed, as typed ("%" and
// "_" match themselves), copied into the staging table vemb_pc in one
// statement in one transaction.  The number of rows copied, or -1 with why.
long searchStored(rt::Transaction &tr, const QString &column, const QString &text, QString *why);
// The columns the search offers.
QStringList searchColumns();
// The entries of the search's column list, one a column of `sort` in
// column order: its tag, 56 blanks, "/" and its name; and the entry shown
// before one is picked.
QStringList searchColumnEntries(const rt::DataStore &sort);
QString defaultSearchEntry();
// The column an entry (or a typed text) names: what follows its "/".
QString searchColumnOf(const QString &entry);

} // namespace vemb
