/*
 * Ties child rows to their achievements by the two key columns, with rowKey as the reader of a
 * row's key for deletion, re-keying and orphan counting. A row lacking either part has no key:
 * re-keying passes over it and the orphan count includes it. Rows are numbered from 1.
 */
#include "import/editarea.h"

#include <QSet>

namespace vemb {
namespace {
const QString kItem4 = QStringLiteral("item_4");
const QString kDqdm = QStringLiteral("item_dqdm");
} // namespace

void EditArea::reset() const {
    for (rt::DataStore *s : stores)
        if (s)
            s->Reset();
}

std::optional<EditKey> rowKey(const rt::DataStore &store, long row) {
    const QString item4 = store.GetItemString(row, kItem4);
    const QString dqdm = store.GetItemString(row, kDqdm);
    if (item4.isNull() || dqdm.isNull())
        return std::nullopt;
    return EditKey{item4, dqdm};
}

long deleteChildRows(rt::DataStore &child, const EditKey &key) { return deleteChildRows(child, QSet<EditKey>{key}); }

long deleteChildRows(rt::DataStore &child, const QSet<EditKey> &keys) {
    return deleteRowsWhere(child, [&](const std::optional<EditKey> &k) { return k && keys.contains(*k); });
}

long deleteRowsWhere(rt::DataStore &child, const std::function<bool(const std::optional<EditKey> &)> &test) {
    // The rows are collected first and removed together. Deleting inside the loop would renumber
    // what follows: with row 2 gone, the old row 3 becomes row 2 and is never tested.
    std::vector<long> rows;
    for (long row = 1; row <= child.RowCount(); ++row)
        if (test(rowKey(child, row)))
            rows.push_back(row);
    return rows.empty() ? 0 : child.DeleteRows(std::move(rows));
}

bool ChildRekeyMap::add(const EditKey &oldKey, const EditKey &newKey) {
    if (m_map.contains(oldKey))
        return false;
    m_map.insert(oldKey, newKey);
    return true;
}

long ChildRekeyMap::apply(rt::DataStore &child) const {
    const int c4 = child.ColumnNumber(kItem4);
    const int cd = child.ColumnNumber(kDqdm);
    long changed = 0;
    const long n = child.RowCount();
    for (long row = 1; row <= n; ++row) {
        // The key is read before either column is written, and each row is visited once. With A to
        // B and B to A recorded, a row loaded under A ends as B and is not turned back; a second
        // apply on the same store would undo that.
        const std::optional<EditKey> k = rowKey(child, row);
        if (!k)
            continue;
        const auto it = m_map.constFind(*k);
        if (it == m_map.constEnd())
            continue;
        if (child.SetItem(row, c4, it->item4) != 1 || child.SetItem(row, cd, it->dqdm) != 1)
            return -1;
        ++changed;
    }
    return changed;
}

long countOrphans(const rt::DataStore &main, const rt::DataStore &child) {
    QSet<EditKey> keys;
    keys.reserve(main.RowCount());
    for (long row = 1; row <= main.RowCount(); ++row)
        if (std::optional<EditKey> k = rowKey(main, row))
            keys.insert(*k);
    long orphans = 0;
    for (long row = 1; row <= child.RowCount(); ++row) {
        const std::optional<EditKey> k = rowKey(child, row);
        if (!k || !keys.contains(*k))
            ++orphans;
    }
    return orphans;
}

} // namespace vemb
