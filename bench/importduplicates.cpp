// The duplicate check of an imported package against the 100,000 stored
// achievements, as cb_pc runs it, against the sqlite3 shell's join of a
// staging table of the loaded pairs with them.

#include "bench/importbench.h"
#include "bench/measure.h"
#include "import/duplicates.h"
#include "runtime/fileops.h"

#include <QFile>
#include <QSet>

#include <cstdio>

namespace bench::importbench {

bool duplicateFigures(const QString &workDir, const QString &storedDb, const QString &runDir, const QString &package,
                      SaveFigures *f) {
    const QString db = rt::joinPath(runDir, QStringLiteral("vemb10.db"));
    QFile::remove(db);
    if (!QFile::copy(storedDb, db))
        return false;
    rt::Transaction tr;
    if (!connectInstallation(tr, runDir))
        return false;
    EditStores e;
    if (!chooseAndLoad(tr, package, &e, kTarget).ok)
        return false;
    rt::DataStore &main = e.area.main();
    // The loaded pairs, trimmed, for the shell.
    QByteArray pairs;
    QSet<vemb::MatchKey> loaded;
    for (long r = 1; r <= main.RowCount(); ++r)
        if (const auto k = vemb::matchKey(main.GetItemString(r, QStringLiteral("item_3")),
                                          main.GetItemString(r, QStringLiteral("item_9")))) {
            loaded.insert(*k);
            pairs += k->name.toUtf8() + '\t' + k->unit.toUtf8() + '\n';
        }
    const QString pairFile = rt::joinPath(workDir, QStringLiteral("pairs.txt"));
    const QString sqlFile = rt::joinPath(workDir, QStringLiteral("check.sql"));
    const QString sql = QStringLiteral(".mode tabs\ncreate temp table p (name text, unit text);\n.import '%1' p\n"
                                       "create index temp.p_key on p (name, unit);\n"
                                       "select count(*) from (select distinct p.name, p.unit from vemb v join p on "
                                       "p.name = trim(v.item_3) and p.unit = trim(v.item_9));\n")
                            .arg(pairFile);
    if (!rt::writeFileAtomically(pairFile, pairs) || !rt::writeFileAtomically(sqlFile, sql.toUtf8()))
        return false;
    bool ok = true;
    long shellMatches = -1;
    for (int i = 0; i < kRuns && ok; ++i) {
        // The check as cb_pc runs it: the sort by name and the first stored one.
        keepBest(f->check, seconds([&] {
                     main.SetSort({{QStringLiteral("item_3"), true}});
                     main.Sort();
                     return vemb::firstStoredDuplicate(main, tr) > 0;
                 }, &ok));
        const auto m = vemb::storedMatches(tr, loaded);
        f->matches = m ? m->size() : -1;
        QByteArray out;
        const double shell = shellRun(db, sqlFile, &out);
        ok = ok && shell >= 0;
        shellMatches = out.trimmed().toLong();
        keepBest(f->checkFloor, shell);
    }
    if (ok && shellMatches != f->matches) {
        std::fprintf(stderr, "the checks differ: ours %ld, shell %ld\n", f->matches, shellMatches);
        return false;
    }
    return ok;
}

} // namespace bench::importbench
