// The DataStore's indexes: the key indexes behind FindByKey and CountByKey,
// kept current as rows change, and the positions of the row ids.

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace rt {

using detail::CellView;
using detail::CellsBuilder;
using detail::StoreRow;

// ---- key indexes -----------------------------------------------------------------------

namespace {

// Appends one cell as tag, four-byte length and bytes. The length keeps neighbouring columns
// apart: without it the texts "ab", "c" and "a", "bc" would give the same key. The tag is part of
// the key, so an integer 5 and a double 5 differ, while two nulls are equal.
void appendKeyCell(std::string &k, const CellView &v) {
    k += static_cast<char>(v.tag);
    if (v.tag == detail::TagDouble && v.number() == 0) {
        k.append(8, '\0');   // 0 and -0 are one key
        return;
    }
    const quint32 len = static_cast<quint32>(v.size);
    k.append(reinterpret_cast<const char *>(&len), sizeof len);
    k.append(v.data, static_cast<size_t>(v.size));
}

// Column numbers count from 1 and cellAt counts from 0. The order of cols shapes the key, so it
// must be the same for rows and probes.
std::string keyOf(const detail::Block &block, qsizetype n, const std::vector<int> &cols) {
    std::string k;
    for (int c : cols)
        appendKeyCell(k, detail::cellAt(block, n, c - 1));
    return k;
}

// The key of the values over the columns, each converted as SetItem stores
// it; nullopt when a value does not fit its column.
std::optional<std::string> probeKey(const DataStore &store, const std::vector<int> &cols, const QVariantList &values) {
    CellsBuilder b;
    b.start(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        std::optional<QVariant> typed = store.convertValue(cols[i], values[static_cast<qsizetype>(i)], nullptr);
        if (!typed)
            return std::nullopt;
        detail::typedCell(b, *typed);
    }
    // The probe block holds the key columns alone, so it is read with cols.size() cells and index
    // i, not with the store's column numbers.
    const detail::Block probe = b.finish();
    std::string key;
    for (size_t i = 0; i < cols.size(); ++i)
        appendKeyCell(key, detail::cellAt(probe, static_cast<qsizetype>(cols.size()), static_cast<qsizetype>(i)));
    return key;
}

} // namespace

// Positions from the 0-based index `from` on are no longer trusted: with 10 valid and from = 4,
// the first 4 stay and GetRowFromRowId records the rest again. Pass members = false only when the
// same rows were reordered; the key indexes hold ids, not positions, and survive that.
void DataStore::rowsMoved(Buffer b, size_t from, bool members) {
    IdIndex &ix = m_ids[static_cast<int>(b)];
    if (from == 0) {
        ix.pos.clear();
        ix.valid = 0;
    } else {
        ix.valid = std::min(ix.valid, from);
    }
    if (b == Buffer::Primary && members)
        for (auto &k : m_keys)
            k->dirty = true;
}

// Moves one row's entry in each key index. Without `before` the row is entering, without `after`
// it is leaving, with both its values change.
void DataStore::keysChanging(const StoreRow &r, const detail::Block *before, const detail::Block *after) {
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    for (auto &k : m_keys) {
        // A dirty index is rebuilt from the rows at its next use, so updating it here would be
        // wasted.
        if (k->dirty)
            continue;
        const std::string was = before ? keyOf(*before, n, k->cols) : std::string();
        const std::string now = after ? keyOf(*after, n, k->cols) : std::string();
        if (before && after && was == now)
            continue;
        if (before) {
            // Several rows may share a key, so only the entry with this row's id goes. The loop
            // must stop there, as erase invalidates the iterator.
            auto range = k->ids.equal_range(was);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second == r.id) {
                    k->ids.erase(it);
                    break;
                }
            }
        }
        if (after)
            k->ids.emplace(now, r.id);
    }
}

// Finds or makes the index for exactly this column list; {1, 2} and {2, 1} get separate ones.
// Returns nullptr for an unknown column or an empty list.
DataStore::KeyIndex *DataStore::keyIndex(const std::vector<Col> &cols) const {
    std::vector<int> numbers;
    for (const Col &c : cols) {
        const int k = resolve(c);
        if (!k)
            return nullptr;
        numbers.push_back(k);
    }
    if (numbers.empty()) {
        setError(QStringLiteral("没有给出关键字列。"));
        return nullptr;
    }
    KeyIndex *ix = nullptr;
    for (auto &k : m_keys)
        if (k->cols == numbers)
            ix = k.get();
    if (!ix) {
        // A new index starts dirty, so the block below fills it.
        m_keys.push_back(std::make_unique<KeyIndex>());
        ix = m_keys.back().get();
        ix->cols = numbers;
    }
    if (ix->dirty) {
        const qsizetype n = static_cast<qsizetype>(m_columnCount);
        ix->ids.clear();
        ix->ids.reserve(m_primary.size());
        for (const StoreRow &r : m_primary)
            ix->ids.emplace(keyOf(r.cur, n, ix->cols), r.id);
        ix->dirty = false;
    }
    return ix;
}

// Returns the lowest matching row number, 0 when no row matches, and -1 when the columns or the
// number of values are unusable.
long DataStore::FindByKey(const std::vector<Col> &cols, const QVariantList &values) const {
    KeyIndex *ix = keyIndex(cols);
    if (!ix || values.size() != static_cast<qsizetype>(ix->cols.size())) {
        if (ix)
            setError(QStringLiteral("关键字有%1列，给出了%2个值。").arg(ix->cols.size()).arg(values.size()));
        return -1;
    }
    const std::optional<std::string> key = probeKey(*this, ix->cols, values);
    if (!key)
        return 0;   // no row can hold what the column cannot
    auto range = ix->ids.equal_range(*key);
    long best = 0;
    // Equal keys come in no useful order, so all are visited: ids at rows 7 and 3 take best from 0
    // to 7 to 3.
    for (auto it = range.first; it != range.second; ++it) {
        const long row = GetRowFromRowId(it->second);
        if (row > 0 && (best == 0 || row < best))
            best = row;
    }
    return best;
}

// Counts index entries without looking up their rows. A value its column cannot hold counts 0.
long DataStore::CountByKey(const std::vector<Col> &cols, const QVariantList &values) const {
    KeyIndex *ix = keyIndex(cols);
    if (!ix || values.size() != static_cast<qsizetype>(ix->cols.size()))
        return -1;
    const std::optional<std::string> key = probeKey(*this, ix->cols, values);
    return key ? static_cast<long>(ix->ids.count(*key)) : 0;
}

// ---- row ids ------------------------------------------------------------------------------

quint64 DataStore::GetRowIdFromRow(long row, Buffer buffer) const {
    const auto &v = rows(buffer);
    // 0 can stand for "no such row" because row ids start at 1.
    if (row < 1 || static_cast<size_t>(row) > v.size())
        return 0;
    return v[static_cast<size_t>(row) - 1].id;
}

long DataStore::GetRowFromRowId(quint64 id, Buffer buffer) const {
    const auto &v = rows(buffer);
    IdIndex &ix = m_ids[static_cast<int>(buffer)];
    // Entries of departed rows linger in the map; with 100 rows it is rebuilt once it exceeds 1224
    // entries.
    if (ix.pos.size() > 2 * v.size() + 1024) {
        ix.pos.clear();   // rows that left long ago
        ix.valid = 0;
    }
    if (ix.valid > v.size())
        ix.valid = v.size();
    // Only the positions past the valid prefix are recorded, overwriting older entries for the
    // same ids.
    for (; ix.valid < v.size(); ++ix.valid)
        ix.pos[v[ix.valid].id] = ix.valid;
    auto it = ix.pos.find(id);
    // A leftover entry may point past the end or at another row, so it counts only if the row
    // there still has this id.
    if (it == ix.pos.end() || it->second >= v.size() || v[it->second].id != id)
        return 0;
    return static_cast<long>(it->second) + 1;
}

} // namespace rt
