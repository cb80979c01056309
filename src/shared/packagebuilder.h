#pragma once
// Building a report package from the database (the members and their rows
// are defined in shared/reportpackage.h).
//
// The package is built beside its target and only replaces the older one
// when the caller says so, after its own database work has committed:
//
//   auto pkg = buildReportPackage(tr, dir, names, keys, progress);
//   if (!pkg->ok()) ...pkg->error()...      // nothing of it is left on disk
//   ... record the batch, commit ...
//   pkg->install(&why);                      // renames it over dir/cgsbqy.zip
//   // a package neither installed nor kept is removed with the object
//
// The records are read by their achievement keys, in the order given; a key
// whose record is not there (deleted meanwhile) is left out and counted.
// The members are written row by row into a private folder of the system's
// temporary folder, packed into a temporary archive beside the target
// (shared/stagedarchive.h), and the archive is reopened and its members'
// names and sizes checked.

#include "formats/archive.h"
#include "shared/reportpackage.h"
#include "shared/stagedarchive.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vemb {

// The keys of the ticked rows of a list in list order, each once; ticked,
// when given, counts the ticked rows, repeats included.  keyOf gives a
// row's key.
template <typename Row, typename KeyOf>
std::vector<AchievementKey> tickedKeysOnce(const std::vector<Row> &rows, KeyOf keyOf, long *ticked = nullptr) {
    std::vector<AchievementKey> keys;
    QSet<QString> seen;
    long n = 0;
    for (const Row &r : rows) {
        if (!r.ticked)
            continue;
        ++n;
        AchievementKey k = keyOf(r);
        const QString text = k.item4 + u'\x1f' + k.dqdm;
        if (seen.contains(text))
            continue;
        seen.insert(text);
        keys.push_back(std::move(k));
    }
    if (ticked)
        *ticked = n;
    return keys;
}

// One record that went into the main member, with what a ledger row needs.
struct PackagedRecord {
    AchievementKey key;
    QString item3;     // achievement name
    QString item120;   // local registration number
    QString item1;     // secrecy level
};

// Progress while the package is built: a status text as the export window
// shows it.  Called every few hundred rows, and at each step.
using PackageProgress = std::function<void(const QString &status)>;

class ReportPackage {
public:
    ~ReportPackage();
    ReportPackage(const ReportPackage &) = delete;
    ReportPackage &operator=(const ReportPackage &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    const ReportPackageNames &names() const { return m_names; }
    // Where the package goes: dir + "/" + archive name.
    const QString &targetPath() const { return m_target; }
    // The built, checked archive under its temporary name (empty when not ok).
    const QString &temporaryPath() const { return m_archive.temporaryPath(); }

    // The records packed, in package order, and the keys whose record was gone.
    const std::vector<PackagedRecord> &records() const { return m_records; }
    const std::vector<AchievementKey> &missing() const { return m_missing; }
    long memberRows(ReportMember m) const { return m_rows[static_cast<size_t>(m)]; }
    qint64 memberBytes(ReportMember m) const { return m_bytes[static_cast<size_t>(m)]; }
    qint64 totalBytes() const;

    // The staged archive, for the steps around the caller's commit
    // (checkInstallable, noteBatch).
    StagedArchive &archive() { return m_archive; }
    // Renames the archive over an older package of the same name (see
    // StagedArchive::install).
    StagedArchive::Placed install(QString *why);
    // Removes the temporary archive now (also done by the destructor).
    void discard();

private:
    friend std::unique_ptr<ReportPackage> buildReportPackage(rt::Transaction &, const QString &,
                                                             const ReportPackageNames &,
                                                             const std::vector<AchievementKey> &,
                                                             const PackageProgress &);
    ReportPackage() = default;

    ReportPackageNames m_names;
    QString m_target;
    StagedArchive m_archive;
    QString m_error;
    std::vector<PackagedRecord> m_records;
    std::vector<AchievementKey> m_missing;
    std::array<long, kReportMemberCount> m_rows{};
    std::array<qint64, kReportMemberCount> m_bytes{};
};

// Builds the package of the records with these keys into dir (an existing,
// writable directory).  Never null; ok() tells whether it was built.
std::unique_ptr<ReportPackage> buildReportPackage(rt::Transaction &tr, const QString &dir,
                                                  const ReportPackageNames &names,
                                                  const std::vector<AchievementKey> &keys,
                                                  const PackageProgress &progress = {});

// The child members in package order: each achievement's completing units,
// completers, committee and patents.
inline constexpr std::array<ReportMember, 4> kChildMembers{ReportMember::CompletingUnits, ReportMember::Completers,
                                                           ReportMember::Committee, ReportMember::Patents};

// The rows of a package read from the database, for every output made of
// them (the report package, the dBASE files, the text): the main member's
// rows joined to a key table in the order of the keys, then each child
// member's rows, achievement by achievement, by sequence number.  The
// walk reads; each output is a sink that takes the rows one by one.
//
//   PackageRowWalk walk(tr, table, keys);
//   walk.loadKeys(&why) && walk.mainRows(mainSink, &why) &&
//       walk.childRows(ReportMember::Completers, childSink, &why) ...
class PackageRowWalk {
public:
    // A main row with its key; false with *why stops the walk.
    using MainSink = std::function<bool(ReportRow &row, const AchievementKey &key, QString *why)>;
    using RowSink = std::function<bool(ReportRow &row, QString *why)>;

    PackageRowWalk(rt::Transaction &tr, const QString &keyTable, const std::vector<AchievementKey> &keys);
    // Empties the key table when it was loaded.
    ~PackageRowWalk();
    PackageRowWalk(const PackageRowWalk &) = delete;
    PackageRowWalk &operator=(const PackageRowWalk &) = delete;

    // Puts the keys into the key table (loadKeyTable).
    bool loadKeys(QString *why);
    // The main member's rows in key order, their import and export flags
    // "0".  The keys whose record is gone are listed in missing() and
    // taken out of the key table, so that they take no child rows either.
    bool mainRows(const MainSink &sink, QString *why);
    // A child member's rows, in key order and by sequence number.
    bool childRows(ReportMember member, const RowSink &sink, QString *why);

    const std::vector<AchievementKey> &missing() const { return m_missing; }

private:
    rt::Transaction &m_tr;
    QString m_table;
    const std::vector<AchievementKey> &m_keys;
    std::vector<AchievementKey> m_missing;
    bool m_loaded = false;
};

// Writes rows into a table in as few statements as the database allows:
// one prepared statement run per row on SQLite, multi-row INSERTs on other
// databases.  Runs inside the caller's transaction when one is open.
bool insertRows(rt::Transaction &tr, const QString &table, const QStringList &columns,
                const std::vector<QVariantList> &rows, QString *why);

// Puts the keys, numbered in their order (pos 1, 2, …), into a temporary
// table of this connection (pos, item_4, item_dqdm), made when missing and
// emptied first, so that each table can be read in one query joined to it
// and ordered by pos.  One transaction; false with why.
bool loadKeyTable(rt::Transaction &tr, const QString &table, const std::vector<AchievementKey> &keys, QString *why);

// Empties such a key table when it goes.
struct KeyTableGuard {
    rt::Transaction &tr;
    QString table;
    ~KeyTableGuard();
};

// The index of a column in a layout, by name in any case; -1 when absent.
int layoutColumn(const rt::TabLayout &layout, const char *name);

// "a.c1, a.c2, …": the columns qualified by the table alias.
QString prefixedColumns(const QStringList &cols, const QString &alias);

} // namespace vemb
