// Find, Filter and Sort of the DataStore's primary buffer.

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include "formats/codec.h"
#include "formats/tabtext.h"

#include <algorithm>
#include <numeric>

namespace rt {

using detail::CellView;
using detail::StoreRow;
using detail::cellText;

// ---- find, filter, sort -------------------------------------------------------------------

long DataStore::Find(const RowPredicate &pred, long start, long end) const {
    // Returns -1 without a predicate and 0 when nothing matches.
    if (!pred)
        return -1;
    const long count = RowCount();
    if (count == 0)
        return 0;
    // Clamping needs at least one row, hence the earlier return. With 10 rows, start 12 and end 0
    // become 10 and 1, and the search runs backwards.
    start = std::clamp<long>(start, 1, count);
    end = std::clamp<long>(end, 1, count);
    const long step = start <= end ? 1 : -1;
    for (long i = start;; i += step) {
        if (pred(RowRef(*this, m_primary[static_cast<size_t>(i) - 1])))
            return i;
        // Testing for the end after the predicate includes the end row and handles start == end.
        if (i == end)
            break;
    }
    return 0;
}

// Only stores the predicate; rows move when Filter or Sort runs. An empty one lets every row pass.
int DataStore::SetFilter(RowPredicate pred) {
    m_filterPred = std::move(pred);
    return 1;
}

// Judges the rows of both buffers again, so rows filtered out earlier can return. They land behind
// the rows kept from the primary buffer, since no sort follows.
int DataStore::Filter() {
    notifyReset(true);
    std::vector<StoreRow> keep, out;
    keep.reserve(m_primary.size() + m_filter.size());
    for (auto *buf : {&m_primary, &m_filter}) {
        for (StoreRow &r : *buf) {
            if (!m_filterPred || m_filterPred(RowRef(*this, r)))
                keep.push_back(std::move(r));
            else
                out.push_back(std::move(r));
        }
    }
    // The buffers are replaced only after the loop, which still walks both of them.
    m_primary = std::move(keep);
    m_filter = std::move(out);
    rowsMoved(Buffer::Primary, 0);
    rowsMoved(Buffer::Filter, 0);
    notifyReset(false);
    return 1;
}

// All or nothing: one unknown column leaves the previous sort keys in place.
int DataStore::SetSort(std::vector<SortKey> keys) {
    for (const SortKey &k : keys)
        if (!resolve(k.column))
            return -1;
    m_sortKeys = std::move(keys);
    return 1;
}

int DataStore::Sort() {
    notifyReset(true);
    applyFilterAndSortQuietly();
    notifyReset(false);
    return 1;
}

// Sends no notifications, so the caller must bracket it as Sort does. Unlike Filter, it only moves
// failing rows out and does not bring any back.
void DataStore::applyFilterAndSortQuietly() {
    if (m_filterPred) {
        std::vector<StoreRow> keep, out;
        for (StoreRow &r : m_primary) {
            if (m_filterPred(RowRef(*this, r)))
                keep.push_back(std::move(r));
            else
                out.push_back(std::move(r));
        }
        m_primary = std::move(keep);
        for (StoreRow &r : out)
            m_filter.push_back(std::move(r));
        // The filter buffer needs no such call: rows were only appended, so its recorded positions
        // still hold and GetRowFromRowId picks up the new ones.
        rowsMoved(Buffer::Primary, 0);
    }
    if (m_sortKeys.empty() || m_primary.size() < 2)
        return;

    // Decorate: one typed key per row and sort column.
    struct Key {
        int kind = 0;   // 0 null, 1 number or date, 2 text
        double number = 0;
        QByteArray text;
    };
    const size_t rowsN = m_primary.size();
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    // Indexed by sort column, then row. Each cell is converted once here instead of at every
    // comparison.
    std::vector<std::vector<Key>> keys(m_sortKeys.size(), std::vector<Key>(rowsN));
    std::vector<bool> ascending;
    for (size_t k = 0; k < m_sortKeys.size(); ++k) {
        const int c = resolve(m_sortKeys[k].column);
        ascending.push_back(m_sortKeys[k].ascending);
        const DwColumn &dc = m_def->columns[static_cast<size_t>(c) - 1];
        for (size_t i = 0; i < rowsN; ++i) {
            const CellView v = detail::cellAt(m_primary[i].cur, n, c - 1);
            Key &key = keys[k][i];
            switch (v.tag) {
            case detail::TagNull:
                break;
            case detail::TagDouble:
                key.kind = 1;
                key.number = v.number();
                break;
            case detail::TagInt:
                key.kind = 1;
                key.number = static_cast<double>(v.integer());
                break;
            case detail::TagDate:
                key.kind = 1;
                key.number = static_cast<double>(v.date().toJulianDay());
                break;
            case detail::TagAscii:
            case detail::TagUtf16:
                // Text compares by its GBK bytes, which puts the common Chinese characters in
                // pinyin order; ASCII bytes are the same in GBK. In a number column, text that
                // reads as a plain decimal sorts as that number. Other text in a column that is
                // not text keeps kind 0 and ties with nulls.
                if (dc.isText()) {
                    key.kind = 2;
                    if (v.tag == detail::TagAscii)
                        key.text = QByteArray(v.data, v.size);
                    else
                        if (!appendGbk(key.text, v.utf16()))   // GB18030 only where GBK has no code
                            key.text = toGb18030(v.utf16()).value_or(QByteArray());
                } else if (std::optional<double> d = parsePlainDecimal(cellText(v)); d && dc.isNumber()) {
                    key.kind = 1;
                    key.number = *d;
                }
                break;
            }
        }
    }
    std::vector<size_t> order(rowsN);
    std::iota(order.begin(), order.end(), 0);
    // Sorts row indexes, not rows, and stably, so ties keep their present order. Values 2, null, 2
    // give the order 1, 0, 2 ascending and 0, 2, 1 descending.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const Key &x = keys[k][a];
            const Key &y = keys[k][b];
            int cmp = 0;
            // Different kinds are ranked by kind alone: nulls, then numbers and dates, then text,
            // reversed when descending.
            if (x.kind != y.kind)
                cmp = x.kind < y.kind ? -1 : 1;
            else if (x.kind == 2)
                cmp = x.text < y.text ? -1 : (y.text < x.text ? 1 : 0);
            else if (x.kind == 1)
                cmp = x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
            if (cmp != 0)
                return ascending[k] ? cmp < 0 : cmp > 0;
        }
        // Fully equal rows must compare false both ways, as std::stable_sort requires a strict
        // ordering.
        return false;
    });
    std::vector<StoreRow> sorted;
    sorted.reserve(rowsN);
    // order is a permutation, so each row is moved from exactly once.
    for (size_t i : order)
        sorted.push_back(std::move(m_primary[i]));
    m_primary = std::move(sorted);
    // The same rows in a new order: positions are dropped but the key indexes stay. Rows the
    // filter took out were already reported above.
    rowsMoved(Buffer::Primary, 0, false);
}

} // namespace rt
