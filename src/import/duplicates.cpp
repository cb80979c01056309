/*
 * Matches loaded achievements against the stored ones by trimmed name and unit, deletes stored or
 * loaded ones with everything that hangs on them, renumbers a loaded one into another year and
 * fills the search staging table. Lookups collect the loaded keys in a hash set first, then read
 * the database in one pass. For an overwrite, overwritePlan turns loaded rows into a list of
 * stored achievements, which the list form of deleteStored takes out before stepping the counters
 * back. The deleteStored forms and stepBackCounter leave commit and rollback to the caller, while
 * deleteStoredAchievement and searchStored open their own scope.
 */
#include "import/duplicates.h"

#include "app/codelookup.h"
#include "datawindows/schema.h"
#include "runtime/datastore.h"
#include "runtime/writelock.h"
#include "shared/packagebuilder.h"

namespace vemb {
namespace {

// A null input comes out as a non-null string, so null has to be tested before trimming, as
// matchKey and noteNamesake do.
QString trimmedValue(const QString &s) {
    QString t = trimBlanks(s);
    if (t.isNull())
        t = QStringLiteral("");
    return t;
}

// Accepts ASCII 0 to 9 only and refuses an empty string, so a later toLong never meets a sign, a
// blank or a full-width digit.
bool isDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Nulls are refused before the trim would hide them. A name made only of blanks is not null: it
// gives a key with an empty name, which matches another blank name of the same unit.
std::optional<MatchKey> matchKey(const QString &name, const QString &unit) {
    if (name.isNull() || unit.isNull())
        return std::nullopt;
    return MatchKey{trimmedValue(name), trimmedValue(unit)};
}

std::optional<QSet<MatchKey>> storedMatches(rt::Transaction &tr, const QSet<MatchKey> &loaded) {
    QSet<MatchKey> found;
    if (loaded.isEmpty())
        return found;
    // One pass over the stored names; the loaded ones are looked up by hash.
    const bool ok = tr.select(QStringLiteral("select item_3, item_9 from vemb where item_3 is not null and item_9 is not null"),
                              {}, [&](const QSqlRecord &r) {
                                  const MatchKey k{trimmedValue(r.value(0).toString()),
                                                   trimmedValue(r.value(1).toString())};
                                  // The set holds a key once however many stored rows share it;
                                  // callers here need only whether a match exists.
                                  if (loaded.contains(k))
                                      found.insert(k);
                                  return true;
                              });
    if (!ok)
        return std::nullopt;
    return found;
}

namespace {
// A stored row (item_3, item_9, item_4, item_dqdm, item_cglb) noted under
// its match key when that is a loaded one.
void noteNamesake(QHash<MatchKey, std::vector<StoredAchievement>> &found, const QSet<MatchKey> &loaded,
                  const QSqlRecord &r) {
    // Tested here as well as in the query, because toString() would turn a null into text that
    // could match a blank name or unit.
    if (r.isNull(0) || r.isNull(1))
        return;
    MatchKey k{trimmedValue(r.value(0).toString()), trimmedValue(r.value(1).toString())};
    if (!loaded.contains(k))
        return;
    // Several stored rows can share one key, so each is appended in the order the query returns
    // them. A null category stays a null QString, which the counter step later reads as having no
    // counter.
    found[std::move(k)].push_back(
        {r.value(2).toString(), r.value(3).toString(), r.isNull(4) ? QString() : r.value(4).toString()});
}

// The stored achievements the condition picks whose trimmed name and unit
// are loaded ones.
bool selectNamesakes(rt::Transaction &tr, const QString &where, const QSet<MatchKey> &loaded,
                     QHash<MatchKey, std::vector<StoredAchievement>> &found) {
    // The condition is joined into the statement as text, so callers pass only fixed SQL and table
    // names, never loaded values.
    return tr.select(QStringLiteral("select item_3, item_9, item_4, item_dqdm, item_cglb from vemb where ") + where, {},
                     [&](const QSqlRecord &r) {
                         noteNamesake(found, loaded, r);
                         return true;
                     });
}
} // namespace

std::optional<QHash<MatchKey, std::vector<StoredAchievement>>> storedNamesakes(rt::Transaction &tr,
                                                                              const QSet<MatchKey> &loaded) {
    QHash<MatchKey, std::vector<StoredAchievement>> found;
    if (loaded.isEmpty())
        return found;
    // One pass over the stored names, each trimmed once here; the loaded
    // ones are looked up by hash.  (A trim inside the query would keep the
    // name's index from serving a lookup, one full scan per name.)
    if (!selectNamesakes(tr, QStringLiteral("item_3 is not null and item_9 is not null"), loaded, found))
        return std::nullopt;
    return found;
}

namespace {
const QString kNamesakeKeys = QStringLiteral("vemb10_namesake_keys");
} // namespace

std::optional<QHash<MatchKey, std::vector<StoredAchievement>>> lockedNamesakes(rt::Transaction &tr,
                                                                              const QSet<MatchKey> &loaded) {
    // Without an open transaction the key table is not used at all and the plain scan answers
    // instead, with the same result.
    if (!tr.inTransaction())
        return storedNamesakes(tr, loaded);
    QHash<MatchKey, std::vector<StoredAchievement>> found;
    if (loaded.isEmpty())
        return found;
    // The loaded keys in a table of this connection, and only the namesakes
    // brought back instead of every stored row.  SQLite finds the stored
    // names that are loaded ones once trimmed on the name's index alone (no
    // row of vemb read), then their rows by that index; PostgreSQL reads
    // vemb once and hashes the keys.  The database's trim() takes off
    // blanks only, as trimmedValue does; every row is matched again here
    // all the same.
    if (!tr.exec(QStringLiteral("create temp table if not exists %1 (name text not null, unit text not null, "
                                "primary key (name, unit))")
                     .arg(kNamesakeKeys)) ||
        !tr.exec(QStringLiteral("delete from %1").arg(kNamesakeKeys)))
        return std::nullopt;
    // A named object, so it lives until the function returns, past the select that reads the key
    // table.
    KeyTableGuard guard{tr, kNamesakeKeys};
    std::vector<QVariantList> rows;
    rows.reserve(static_cast<size_t>(loaded.size()));
    // The keys come from a set and are already trimmed, so no pair repeats and the table's primary
    // key holds.
    for (const MatchKey &k : loaded)
        rows.push_back({k.name, k.unit});
    QString why;
    if (!insertRows(tr, kNamesakeKeys, {QStringLiteral("name"), QStringLiteral("unit")}, rows, &why))
        return std::nullopt;
    const QString byName = tr.dbms() == rt::Dbms::SQLite
                               ? QStringLiteral("item_3 in (select item_3 from vemb where trim(item_3) in "
                                                "(select name from %1)) and ")
                                     .arg(kNamesakeKeys)
                               : QString();
    // Name and unit are compared as a pair. With loaded keys (A, X) and (B, Y), a stored (A, Y)
    // passes the name filter above but fails here.
    if (!selectNamesakes(tr, byName + QStringLiteral("(trim(item_3), trim(item_9)) in (select name, unit from %1)")
                                          .arg(kNamesakeKeys),
                         loaded, found))
        return std::nullopt;
    return found;
}

std::optional<std::vector<StoredAchievement>> storedNamesakes(rt::Transaction &tr, const MatchKey &key) {
    const auto all = storedNamesakes(tr, QSet<MatchKey>{key});
    if (!all)
        return std::nullopt;
    // A key without namesakes gives an empty vector, so nullopt means only that the query failed.
    return all->value(key);
}

// Covers the tables both deleteStored forms delete from, plus the counter table vemb_dmtj. A table
// added to those deletions has to be added here too, or it would be written without its lock.
QStringList deletionLockKinds() {
    return {QStringLiteral("vemb"), QStringLiteral("cgwcdw"), QStringLiteral("cgwcr"), QStringLiteral("jdwyhmd"),
            QStringLiteral("zlqk"), QStringLiteral("dcqkk"), QStringLiteral("vemb_dmtj")};
}

// With a counter at xh 3 and last number 2023000007, deleting 2023000007 leaves xh 2 and
// 2023000006. Deleting 2023000005 instead leaves xh 2 and the last number as it was.
bool stepBackCounter(rt::Transaction &tr, const QString &year, const QString &cglb, const QString &dqdm,
                     const QString &deleted) {
    // A null category is bound as SQL null, and "cglb = null" is true for no row, so such an
    // achievement changes no counter.
    const QVariantList key{year, cglb.isNull() ? QVariant() : QVariant(cglb), dqdm};
    // Two separate facts: found says the row exists, last stays unset when its item_4 is null. A
    // row with a null item_4 skips the update but still reaches the check for 0 below.
    std::optional<QString> last;
    bool found = false;
    if (!tr.select(QStringLiteral("select item_4 from vemb_dmtj where year = ? and cglb = ? and dqdm = ?"), key,
                   [&](const QSqlRecord &r) {
                       found = true;
                       if (!r.isNull(0))
                           last = r.value(0).toString();
                       return false;
                   }))
        return false;
    if (!found)
        return true;   // no counter for that year, category and unit: nothing changes
    if (last) {
        QString m = *last;
        // The number moves only when the deleted one is the last issued and has the form of four
        // characters plus six digits. Other numbers are written back unchanged.
        if (m == deleted && m.size() == 10 && isDigits(m.mid(4))) {
            const long prev = m.mid(4).toLong() - 1;
            // 2023000001 steps back to 2023000000; a sequence of 000000 would go negative and is
            // left alone. The padding keeps the number at ten characters.
            if (prev >= 0)
                m = m.left(4) + QStringLiteral("%1").arg(prev, 6, 10, QLatin1Char('0'));
        }
        if (!tr.exec(QStringLiteral("update vemb_dmtj set xh = xh - 1, item_4 = ? where year = ? and cglb = ? and dqdm = ?"),
                     {m, year, key[1], dqdm}))
            return false;
    }
    std::optional<double> xh;
    // Read again because the database did the subtraction. Only an xh of exactly 0 removes the
    // row; a null or negative one stays.
    if (!tr.select(QStringLiteral("select xh from vemb_dmtj where year = ? and cglb = ? and dqdm = ?"), key,
                   [&](const QSqlRecord &r) {
                       if (!r.isNull(0))
                           xh = r.value(0).toDouble();
                       return false;
                   }))
        return false;
    if (xh && *xh == 0)
        return tr.exec(QStringLiteral("delete from vemb_dmtj where year = ? and cglb = ? and dqdm = ?"), key);
    return true;
}

// A false return can come after some rows are already deleted, so the caller must roll back, as
// deleteStoredAchievement does.
bool deleteStored(rt::Transaction &tr, const StoredAchievement &a, QString *why) {
    const QVariantList key{a.item4, a.dqdm};
    if (!tr.exec(QStringLiteral("delete from vemb where item_4 = ? and item_dqdm = ?"), key)) {
        *why = tr.SQLErrText;
        return false;
    }
    // Checked straight after the delete from vemb, since the next statement replaces the row
    // count. Any count but one stops the work before child rows and the counter are touched.
    if (tr.SQLNRows != 1) {
        *why = QStringLiteral("库中已没有登记号为%1（单位代码%2）的成果").arg(a.item4, a.dqdm);
        return false;
    }
    // Table names cannot be bound, so they come from this fixed list while the values are bound.
    // The row count is not checked here: an achievement may have no rows in a child table.
    for (const char *t : {"cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "dcqkk"}) {
        if (!tr.exec(QStringLiteral("delete from %1 where item_4 = ? and item_dqdm = ?").arg(QString::fromLatin1(t)), key)) {
            *why = tr.SQLErrText;
            return false;
        }
    }
    if (!stepBackCounter(tr, a.item4.left(4), a.cglb, a.dqdm, a.item4)) {
        *why = tr.SQLErrText;
        return false;
    }
    return true;
}

namespace {

// The counter rows the deletions step back, worked out in memory in the
// order of the deletions, as stepBackCounter would leave them one by one.
struct CounterKey {
    QString year, cglb, dqdm;
    friend bool operator==(const CounterKey &, const CounterKey &) = default;
};
// Hashes the same three fields that equality compares; a field added to one must be added to the
// other.
size_t qHash(const CounterKey &k, size_t seed = 0) { return qHashMulti(seed, k.year, k.cglb, k.dqdm); }
// The optionals keep SQL null apart from 0 and from empty text. changed marks a row to write back,
// gone one that reached 0 and is to be deleted.
struct CounterRow {
    std::optional<double> xh;
    std::optional<QString> item4;
    bool changed = false;
    bool gone = false;
};

// Reads the counters once, applies the deletions in memory and then sends one statement per
// changed counter, however many deletions fell on it. The rules must stay in step with
// stepBackCounter.
bool stepBackCounters(rt::Transaction &tr, const std::vector<StoredAchievement> &deleted) {
    QHash<CounterKey, CounterRow> counters;
    if (!tr.select(QStringLiteral("select year, cglb, dqdm, xh, item_4 from vemb_dmtj"), {}, [&](const QSqlRecord &r) {
            if (r.isNull(0) || r.isNull(1) || r.isNull(2))
                return true;   // a null key part never matches
            CounterRow c;
            if (!r.isNull(3))
                c.xh = r.value(3).toDouble();
            if (!r.isNull(4))
                c.item4 = r.value(4).toString();
            counters.insert({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()}, c);
            return true;
        }))
        return false;
    std::vector<CounterKey> order;
    // The order matters. With last number 2023000005, deleting 5 and then 4 ends at 2023000003,
    // while deleting 4 and then 5 ends at 2023000004, because only a match with the current last
    // number steps it back.
    for (const StoredAchievement &a : deleted) {
        if (a.cglb.isNull())
            continue;
        const CounterKey key{a.item4.left(4), a.cglb, a.dqdm};
        auto it = counters.find(key);
        // Once a counter is gone, later deletions find no row, just as they would after the real
        // delete statement.
        if (it == counters.end() || it->gone)
            continue;
        CounterRow &c = *it;
        if (c.item4) {
            QString m = *c.item4;
            if (m == a.item4 && m.size() == 10 && isDigits(m.mid(4))) {
                const long prev = m.mid(4).toLong() - 1;
                if (prev >= 0)
                    m = m.left(4) + QStringLiteral("%1").arg(prev, 6, 10, QLatin1Char('0'));
            }
            if (c.xh)
                *c.xh -= 1;
            c.item4 = m;
            // Pushed before changed is set, so each counter enters the write list once.
            if (!c.changed)
                order.push_back(key);
            c.changed = true;
        }
        // Stands outside the item4 branch, as in stepBackCounter: a counter with a null last
        // number is not reduced, yet is still removed when its xh is already 0.
        if (c.xh && *c.xh == 0) {
            if (!c.changed)
                order.push_back(key);
            c.changed = true;
            c.gone = true;
        }
    }
    // Writes absolute values, not "xh - 1", because xh already holds the sum of the steps. Unset
    // optionals go back as SQL null.
    for (const CounterKey &key : order) {
        const CounterRow &c = counters[key];
        const QVariantList where{key.year, key.cglb, key.dqdm};
        const bool ok = c.gone ? tr.exec(QStringLiteral("delete from vemb_dmtj where year = ? and cglb = ? and dqdm = ?"),
                                         where)
                               : tr.exec(QStringLiteral("update vemb_dmtj set xh = ?, item_4 = ? where year = ? and "
                                                        "cglb = ? and dqdm = ?"),
                                         {c.xh ? QVariant(*c.xh) : QVariant(), c.item4 ? QVariant(*c.item4) : QVariant(),
                                          key.year, key.cglb, key.dqdm});
        if (!ok)
            return false;
    }
    return true;
}

const QString kDeletionKeys = QStringLiteral("vemb10_deletion_keys");

} // namespace

bool deleteStored(rt::Transaction &tr, const std::vector<StoredAchievement> &all, QString *why) {
    if (all.empty())
        return true;
    std::vector<AchievementKey> keys;
    keys.reserve(all.size());
    // Keeps one key per number and unit pair, in the order of first appearance.
    QSet<EditKey> seen;
    for (const StoredAchievement &a : all)
        if (!seen.contains(EditKey{a.item4, a.dqdm})) {
            seen.insert(EditKey{a.item4, a.dqdm});
            keys.push_back({a.item4, a.dqdm});
        }
    if (!loadKeyTable(tr, kDeletionKeys, keys, why))
        return false;
    KeyTableGuard guard{tr, kDeletionKeys};
    // The same condition serves the check and each delete. It reads the key table and not vemb, so
    // the child rows can still be found after the vemb rows have gone.
    const QString inKeys = QStringLiteral("(item_4, item_dqdm) in (select item_4, item_dqdm from %1)").arg(kDeletionKeys);
    // Every one must still be there.
    QSet<EditKey> present;
    // Runs before the first delete, so a missing achievement is reported while the stored rows are
    // still whole.
    if (!tr.select(QStringLiteral("select item_4, item_dqdm from vemb where ") + inKeys, {}, [&](const QSqlRecord &r) {
            present.insert(EditKey{r.value(0).toString(), r.value(1).toString()});
            return true;
        })) {
        *why = tr.SQLErrText;
        return false;
    }
    // Walks the list and not the set, so the one reported is the first missing in the caller's
    // order.
    for (const AchievementKey &k : keys)
        if (!present.contains(EditKey{k.item4, k.dqdm})) {
            *why = QStringLiteral("库中已没有登记号为%1（单位代码%2）的成果").arg(k.item4, k.dqdm);
            return false;
        }
    for (const char *t : {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "dcqkk"})
        if (!tr.exec(QStringLiteral("delete from %1 where ").arg(QString::fromLatin1(t)) + inKeys)) {
            *why = tr.SQLErrText;
            return false;
        }
    if (!stepBackCounters(tr, all)) {
        *why = tr.SQLErrText;
        return false;
    }
    return true;
}

bool deleteStoredAchievement(rt::Transaction &tr, const StoredAchievement &a, QString *why) {
    // The locks are taken before anything is read or deleted, so the presence check, the deletes
    // and the counter step run under the same locks.
    rt::LockedScope scope(tr, deletionLockKinds());
    if (!scope.ok()) {
        *why = tr.SQLErrText;
        return false;
    }
    if (!deleteStored(tr, a, why)) {
        // Undoes deletes that succeeded before the failing statement.
        scope.rollback();
        return false;
    }
    if (!scope.commit()) {
        *why = tr.SQLErrText;
        return false;
    }
    return true;
}

long firstStoredDuplicate(rt::DataStore &main, rt::Transaction &tr) {
    const int c3 = main.ColumnNumber(QStringLiteral("item_3"));
    const int c9 = main.ColumnNumber(QStringLiteral("item_9"));
    const long n = main.RowCount();
    std::vector<std::optional<MatchKey>> keys(static_cast<size_t>(n));
    QSet<MatchKey> loaded;
    // Store rows count from 1 and the vector from 0, hence the "row - 1" throughout. The names are
    // written back before the query, so they are trimmed even when the result is -1.
    for (long row = 1; row <= n; ++row) {
        const QString name = main.GetItemString(row, c3);
        if (!name.isNull()) {
            const QString t = trimmedValue(name);
            if (t != name)
                main.SetItem(row, c3, t);
        }
        // Takes the name as read before the write-back; matchKey trims it itself. The unit is
        // trimmed only in the key and stays as it is in the store.
        keys[static_cast<size_t>(row - 1)] = matchKey(name, main.GetItemString(row, c9));
        if (keys[static_cast<size_t>(row - 1)])
            loaded.insert(*keys[static_cast<size_t>(row - 1)]);
    }
    const std::optional<QSet<MatchKey>> stored = storedMatches(tr, loaded);
    if (!stored)
        return -1;
    for (long row = 1; row <= n; ++row) {
        const std::optional<MatchKey> &k = keys[static_cast<size_t>(row - 1)];
        if (k && stored->contains(*k))
            return row;
    }
    return 0;
}

// The main rows are left sorted by name, whatever the outcome. The row numbers collected below
// hold only for that order, so nothing may sort or delete between the loop and DeleteRows.
long removeStoredDuplicates(const EditArea &area, rt::Transaction &tr) {
    rt::DataStore &main = area.main();
    main.SetSort({{QStringLiteral("item_3"), true}});
    main.Sort();
    const int c3 = main.ColumnNumber(QStringLiteral("item_3"));
    const int c9 = main.ColumnNumber(QStringLiteral("item_9"));
    const long n = main.RowCount();
    std::vector<std::optional<MatchKey>> keys(static_cast<size_t>(n));
    QSet<MatchKey> loaded;
    for (long row = 1; row <= n; ++row) {
        auto &k = keys[static_cast<size_t>(row - 1)];
        k = matchKey(main.GetItemString(row, c3), main.GetItemString(row, c9));
        if (k)
            loaded.insert(*k);
    }
    const std::optional<QSet<MatchKey>> stored = storedMatches(tr, loaded);
    if (!stored)
        return -1;
    // The rows and their achievement keys collected first, then taken out
    // of every store in one pass each.
    std::vector<long> rows;
    QSet<EditKey> gone;
    for (long row = 1; row <= n; ++row) {
        const auto &k = keys[static_cast<size_t>(row - 1)];
        if (!k || !stored->contains(*k))
            continue;
        rows.push_back(row);
        // The key must be read while the row still exists. A row without one is removed all the
        // same, but there is no key to find child rows by.
        if (const std::optional<EditKey> key = rowKey(main, row))
            gone.insert(*key);
    }
    if (rows.empty())
        return 0;
    if (main.DeleteRows(rows) < 0)
        return -1;
    for (MemberRole r : kChildRoles)
        deleteChildRows(area[r], gone);
    return static_cast<long>(rows.size());
}

// If the unit's numbers in 2024 are 2024000003 and 2024000010, the row becomes 2024000011; if it
// has none there, 2024000001. Only the edit area is consulted, not the stored numbers.
std::optional<QString> changeYear(const EditArea &area, long row, const QString &year, QString *why) {
    rt::DataStore &main = area.main();
    if (year.size() != 4 || !isDigits(year)) {
        *why = QStringLiteral("年份“%1”不是四位数字").arg(year);
        return std::nullopt;
    }
    // Taken before the number is overwritten, because the child rows are found by the old key.
    const std::optional<EditKey> old = rowKey(main, row);
    if (!old) {
        *why = QStringLiteral("该成果没有成果登记号或单位代码");
        return std::nullopt;
    }
    const int c4 = main.ColumnNumber(QStringLiteral("item_4"));
    const int cd = main.ColumnNumber(QStringLiteral("item_dqdm"));
    // The highest sequence of the unit in that year within the edit area.
    long last = 0;
    // The chosen row is counted too, so one that already holds the highest number of that year
    // moves one further.
    for (long r = 1; r <= main.RowCount(); ++r) {
        const QString item4 = main.GetItemString(r, c4);
        if (main.GetItemString(r, cd) != old->dqdm || item4.left(4) != year)
            continue;
        const QString seq = item4.right(6);
        // The length test comes with the digit test because right(6) of a shorter number would
        // reach into its year part.
        if (item4.size() == 10 && isDigits(seq))
            last = std::max(last, seq.toLong());
    }
    // One more would need seven digits and break the ten-character form.
    if (last >= 999999) {
        *why = QStringLiteral("单位代码%1在%2年的成果登记号序号已用到999999").arg(old->dqdm, year);
        return std::nullopt;
    }
    const QString item4 = year + QStringLiteral("%1").arg(last + 1, 6, 10, QLatin1Char('0'));
    if (main.SetItem(row, c4, item4) != 1) {
        *why = main.lastError();
        return std::nullopt;
    }
    // Every child row of the achievement, wherever it stands.
    ChildRekeyMap rekey;
    rekey.add(*old, EditKey{item4, old->dqdm});
    for (MemberRole r : kChildRoles)
        if (rekey.apply(area[r]) < 0) {
            *why = area[r].lastError();
            return std::nullopt;
        }
    return item4;
}

QStringList searchColumns() {
    return {QStringLiteral("item_120"), QStringLiteral("item_3"),   QStringLiteral("item_8"),
            QStringLiteral("item_38"),  QStringLiteral("item_9"),   QStringLiteral("item_420"),
            QStringLiteral("item_37"),  QStringLiteral("item_128")};
}

long searchStored(rt::Transaction &tr, const QString &column, const QString &text, QString *why) {
    // The column only ever comes from the fixed list; the text only as a
    // bound value.
    QString col;
    // Keeps the spelling of the list and not the caller's, so " ITEM_3 " puts item_3 into the
    // statement.
    for (const QString &c : searchColumns())
        if (c.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            col = c;
    if (col.isEmpty()) {
        *why = QStringLiteral("不能按“%1”搜索，只能按成果名称、第一完成单位等所列的项目搜索").arg(column);
        return -1;
    }
    // One column list serves as both insert target and select list, so vemb must have every column
    // that the staging table defines.
    const dw::TableDef &staging = dw::tableRef(u"vemb_pc");
    const QString cols = staging.columnNames().join(QStringLiteral(", "));
    // Typed " a%b " becomes the pattern %a\%b%, which relies on the escape clause of the statement
    // below. Blanks alone leave %%, which matches every row whose column is not null.
    const QString pattern = u'%' + rt::escapeLike(trimBlanks(text)) + u'%';
    // The results are this desk's own (a temporary table); filling them
    // only reads the database.
    if (!dw::useConnectionTable(tr, u"vemb_pc")) {
        *why = tr.SQLErrText;
        return -1;
    }
    rt::TransactionScope scope(tr, rt::Transaction::Intent::Read);
    long rows = -1;
    // Earlier results are cleared in the same scope as the fill, so a failed insert does not leave
    // the table emptied.
    if (scope.ok() && tr.exec(QStringLiteral("delete from vemb_pc")) &&
        tr.exec(QStringLiteral("insert into vemb_pc (%1) select %1 from vemb where %2 like ? escape '\\'").arg(cols, col),
                {pattern})) {
        // Read before the commit, which may replace the row count.
        rows = tr.SQLNRows;
        if (scope.commit())
            return rows;
    }
    *why = tr.SQLErrText;
    scope.rollback();
    return -1;
}

std::optional<MatchKey> rowMatchKey(const rt::DataStore &main, long row) {
    return matchKey(main.GetItemString(row, QStringLiteral("item_3")), main.GetItemString(row, QStringLiteral("item_9")));
}

namespace {
void sortByName(rt::DataStore &main) {
    main.SetSort({{QStringLiteral("item_3"), true}});
    main.Sort();
}
} // namespace

// The row returned is a position after the sort, not the one the row had before the call.
long firstLoadedDuplicate(rt::DataStore &main, rt::Transaction &tr) {
    sortByName(main);
    return firstStoredDuplicate(main, tr);
}

std::optional<std::vector<StoredAchievement>> overwritePlan(rt::DataStore &main, rt::Transaction &tr) {
    sortByName(main);
    QSet<MatchKey> loaded;
    // Hash containers have no dependable order, so the name order is kept apart. It matters
    // because the last number of a counter depends on the order of deletions.
    std::vector<MatchKey> order;
    for (long row = 1; row <= main.RowCount(); ++row)
        if (const auto k = rowMatchKey(main, row); k && !loaded.contains(*k)) {
            loaded.insert(*k);
            order.push_back(*k);
        }
    const auto namesakes = storedNamesakes(tr, loaded);
    if (!namesakes)
        return std::nullopt;
    std::vector<StoredAchievement> stored;
    for (const MatchKey &k : order) {
        const auto it = namesakes->constFind(k);
        // Most keys may have no stored namesake; these simply add nothing to the plan.
        if (it != namesakes->constEnd())
            stored.insert(stored.end(), it->begin(), it->end());
    }
    return stored;
}

bool deleteLoadedAchievement(const EditArea &area, long row) {
    rt::DataStore &main = area.main();
    if (main.GetItemString(row, QStringLiteral("item_sjdc")) == u"1")
        return false;   // reported already
    // Read before the delete, after which the same row number would name the following row.
    const std::optional<EditKey> key = rowKey(main, row);
    main.DeleteRow(row);
    if (key)
        for (MemberRole r : kChildRoles)
            deleteChildRows(area[r], *key);
    return true;
}

std::optional<QString> changeLoadedYear(const EditArea &area, long row, const QString &year, QString *why) {
    rt::DataStore &main = area.main();
    // The row chosen, wherever the sort moves it.
    const quint64 id = main.GetRowIdFromRow(row);
    main.SetSort({{QStringLiteral("item_dqdm"), true}, {QStringLiteral("item_4"), false}});
    main.Sort();
    // changeYear looks at every row, so the sort does not affect the number it gives, only the
    // order the rows are left in.
    return changeYear(area, main.GetRowFromRowId(id), year, why);
}

// Columns count from 1. The tag is what the user reads, and the name after the slash is what
// searchColumnOf takes back out.
QStringList searchColumnEntries(const rt::DataStore &sort) {
    QStringList entries;
    for (int c = 1; c <= sort.ColumnCount(); ++c)
        entries << sort.Describe(QStringLiteral("#%1.tag").arg(c)) + QString(56, u' ') + u'/' + sort.ColumnName(c);
    return entries;
}

// Has 40 blanks where the generated entries have 56, so it differs from the list's own item_3
// entry as a string, though searchColumnOf gives item_3 for it.
QString defaultSearchEntry() { return QStringLiteral("成果名称") + QString(40, u' ') + QStringLiteral("/item_3"); }

// Cuts at the first slash, so a tag must not contain one. Text without a slash is returned
// unchanged, and searchStored then decides whether it names a column.
QString searchColumnOf(const QString &entry) {
    const qsizetype slash = entry.indexOf(u'/');
    return slash < 0 ? entry : entry.mid(slash + 1);
}

} // namespace vemb
