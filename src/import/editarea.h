#pragma once
// The edit area of the achievement import: the seven stores that hold one
// loaded report package until it is saved, and the operations on its child
// rows.
//
// The child stores (completing units, completers, committee members,
// patents) tie each row to its achievement only through the achievement
// key item_4 + item_dqdm.  Nothing links rows across stores, so whatever
// removes an achievement or changes its key does the same to its child
// rows, through the functions below.

#include "runtime/datastore.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace vemb {

// The members of a report package, in the order the package lists them.
enum class MemberRole { Main, Units, Completers, Committee, Patents, Institutions, Experts };
inline constexpr int kMemberRoles = 7;   // the report package's members, in its order
inline constexpr std::array<MemberRole, 4> kChildRoles = {MemberRole::Units, MemberRole::Completers,
                                                          MemberRole::Committee, MemberRole::Patents};

// The store of each member (dw_1, dw_2, dw_3, dw_4, dw_5, dw_unit,
// dw_unitexpert in the window).
struct EditArea {
    std::array<rt::DataStore *, kMemberRoles> stores{};
    rt::DataStore &operator[](MemberRole r) const { return *stores[static_cast<size_t>(r)]; }
    rt::DataStore &main() const { return (*this)[MemberRole::Main]; }
    void reset() const;
};

// An achievement key as the edit area holds it.
struct EditKey {
    QString item4;
    QString dqdm;
    friend bool operator==(const EditKey &, const EditKey &) = default;
};
inline size_t qHash(const EditKey &k, size_t seed = 0) { return qHashMulti(seed, k.item4, k.dqdm); }

// The key of a row; nullopt when item_4 or item_dqdm has no value (such a
// row belongs to no achievement).
std::optional<EditKey> rowKey(const rt::DataStore &store, long row);

// Removes every row of the achievement from a child store, wherever it
// stands.  Returns the number of rows removed.
long deleteChildRows(rt::DataStore &child, const EditKey &key);
// The same for the rows of all these achievements, in one pass.
long deleteChildRows(rt::DataStore &child, const QSet<EditKey> &keys);
// Removes, in one pass, the rows whose achievement key (nullopt: the row
// has none) passes the test; the number removed, or -1.
long deleteRowsWhere(rt::DataStore &child, const std::function<bool(const std::optional<EditKey> &)> &test);

// New keys for the child rows of the loaded achievements, built once from
// each main row's loaded key and applied to every child row by the key it
// was loaded with.  Since every child row is looked up once by its own
// loaded key, an achievement whose new key equals another's loaded key
// never takes that one's rows.
class ChildRekeyMap {
public:
    // Records old -> new; false when old already has a new key (two main
    // rows with one key, which the load refuses).
    bool add(const EditKey &oldKey, const EditKey &newKey);
    bool contains(const EditKey &oldKey) const { return m_map.contains(oldKey); }
    qsizetype size() const { return m_map.size(); }
    // Re-keys the rows of a child store; returns the number of rows given a
    // new key, or -1 when a value cannot be set (lastError of the store).
    long apply(rt::DataStore &child) const;

private:
    QHash<EditKey, EditKey> m_map;
};

// Child rows whose achievement key is in no main row.
long countOrphans(const rt::DataStore &main, const rt::DataStore &child);

} // namespace vemb
