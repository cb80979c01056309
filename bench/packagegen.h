#pragma once
// Report packages for the benchmarks: the seven members of a package of N
// achievements (3 completing units, 8 completers, 9 committee members and
// 1 patent each, 1500 institutions and 7500 experts), written by the report
// package's writer as the export writes them.

#include "formats/tabtext.h"
#include "import/importengine.h"
#include "shared/reportpackage.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace bench {

// The layout a member of a role is read with.
rt::TabLayout layoutOf(vemb::MemberRole r);

// Names of a package's achievements (name, first completing unit) and of
// its institutions, for stored namesakes.
struct PackageNames {
    std::vector<std::pair<QString, QString>> achievements;
    QStringList institutions;
};

// Child rows of each achievement: completing units, completers, committee
// members, patents.
using ChildCounts = std::array<int, 4>;
constexpr ChildCounts kFullChildren{3, 8, 9, 1};

// Writes the seven members into dir under the names of `names`; total gets
// their size in bytes.
bool makeMembers(int achievements, const QString &dir, const vemb::ReportPackageNames &names, qint64 *total,
                 PackageNames *seen = nullptr, const ChildCounts &children = kFullChildren);

struct Loaded {
    bool ok = false;
    bool chosen = false;   // the package was unpacked
    QString reason;        // why not
    long mainRows = 0;
    long childRows = 0;
};

struct EditStores {
    std::array<std::unique_ptr<rt::DataStore>, vemb::kMemberRoles> stores;
    vemb::EditArea area;
    vemb::ImportEngine engine;
};

// A new installation in dir; false with the reason on stderr.
bool newInstallationIn(const QString &dir);

// The start of a command that loads packages of [ACHIEVEMENTS] (5000 by
// default, at most 999999) into an installation: n gets the count, every
// message box is answered with OK and inst gets a new installation in
// work.  0 when started, else the command's exit code (2, with the usage on
// stderr, when the argument is not a count).
int startLoadBench(const QStringList &args, const char *command, const QTemporaryDir &work, int *n, QString *inst);

// Choice and load of the package into a fresh edit area (by a completing
// unit, or by an agency for the unit `target`).
Loaded chooseAndLoad(rt::Transaction &tr, const QString &package, EditStores *keep = nullptr,
                     const QString &target = QString());

} // namespace bench
