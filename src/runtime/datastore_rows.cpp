// The DataStore's rows: setting values and statuses, inserting, deleting,
// copying and moving rows, appending many at once.

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include <algorithm>

namespace rt {

using detail::Bits;
using detail::CellsBuilder;
using detail::StoreRow;
using detail::forEachObserver;
using detail::typedCell;

// ---- values and statuses ------------------------------------------------------------

int DataStore::SetItem(long row, const Col &col, const QVariant &value) {
    StoreRow *r = rowAt(row, Buffer::Primary);
    if (!r)
        return -1;
    const int c = resolve(col);
    if (!c)
        return -1;
    QString reason;
    // Conversion comes before the first change, so a value the column rejects leaves the row, its
    // flags and its status as they were.
    std::optional<QVariant> typed = convertValue(c, value, &reason);
    if (!typed) {
        setError(reason);
        return -1;
    }
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    CellsBuilder b;
    b.start(m_columnCount);
    for (qsizetype i = 0; i < n; ++i) {
        // Columns count from 1 and cells from 0: for column 3 the new value goes into cell 2, and
        // the other cells are copied from the current block.
        if (i == c - 1)
            typedCell(b, *typed);
        else
            b.copy(detail::cellAt(r->cur, n, i));
    }
    detail::Block next = b.finish();   // the original values keep their own block
    // keysChanging gets the old and the new block side by side, so it has to run before the move
    // below empties next.
    keysChanging(*r, &r->cur, &next);
    r->cur = std::move(next);
    r->setItemModified(c, true, m_columnCount);
    if (r->status == RowStatus::New)
        r->status = RowStatus::NewModified;
    else if (r->status == RowStatus::NotModified)
        r->status = RowStatus::DataModified;
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->itemChanged(row, c); });
    return 1;
}

// Column number 0 asks for the status of the row itself. For another column the modified flag
// alone decides, so the answer is DataModified or NotModified even in a New row. A row or column
// that can't be found also gives NotModified.
RowStatus DataStore::GetItemStatus(long row, const Col &col, Buffer buffer) const {
    const StoreRow *r = rowAt(row, buffer);
    if (!r)
        return RowStatus::NotModified;
    if (!col.byName() && col.number() == 0)
        return r->status;
    const int c = resolve(col);
    if (!c)
        return RowStatus::NotModified;
    return r->itemModified(c) ? RowStatus::DataModified : RowStatus::NotModified;
}

// Column number 0 sets the row's status, another column its modified flag, which can change the
// row's status in turn. A refused request returns -1 before anything has changed.
int DataStore::SetItemStatus(long row, const Col &col, Buffer buffer, RowStatus status) {
    StoreRow *r = rowAt(row, buffer);
    if (!r)
        return -1;
    if (!col.byName() && col.number() == 0) {
        switch (status) {
        case RowStatus::NotModified:
            // Clearing the modification keeps the row's origin: NewModified falls back to New, not
            // to NotModified, so an inserted row still counts as inserted. The column flags go
            // too.
            if (r->status == RowStatus::NewModified)
                r->status = RowStatus::New;
            else if (r->status == RowStatus::DataModified)
                r->status = RowStatus::NotModified;
            r->modified.clear();
            break;
        case RowStatus::DataModified:
            if (r->status == RowStatus::New)
                r->status = RowStatus::NewModified;
            else if (r->status == RowStatus::NotModified)
                r->status = RowStatus::DataModified;
            break;
        case RowStatus::New:
            // New is refused here because it would hide the edits; setting NotModified is the way
            // that takes a NewModified row back to New.
            if (r->status == RowStatus::NewModified) {
                setError(QStringLiteral("新增并修改过的行不能改为新增状态。"));
                return -1;
            }
            r->status = RowStatus::New;
            r->modified.clear();
            break;
        case RowStatus::NewModified:
            r->status = RowStatus::NewModified;
            break;
        }
    } else {
        const int c = resolve(col);
        if (!c)
            return -1;
        if (status == RowStatus::DataModified) {
            r->setItemModified(c, true, m_columnCount);
            if (r->status == RowStatus::New)
                r->status = RowStatus::NewModified;
            else if (r->status == RowStatus::NotModified)
                r->status = RowStatus::DataModified;
        } else if (status == RowStatus::NotModified) {
            r->setItemModified(c, false, m_columnCount);
            // When the last flag goes, a DataModified row returns to NotModified. With columns 2
            // and 5 flagged, clearing 2 changes only the flag, and clearing 5 then resets the row.
            // A NewModified row keeps its status.
            if (r->status == RowStatus::DataModified && r->modified.empty())
                r->status = RowStatus::NotModified;
        } else {
            setError(QStringLiteral("列的状态只能是未修改或已修改。"));
            return -1;
        }
    }
    if (buffer == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->itemChanged(row, 0); });
    return 1;
}

// ---- rows ---------------------------------------------------------------------------

long DataStore::RowCount() const { return static_cast<long>(m_primary.size()); }
long DataStore::FilteredCount() const { return static_cast<long>(m_filter.size()); }
long DataStore::DeletedCount() const { return static_cast<long>(m_delete.size()); }

// Rows in the filter buffer count like primary ones, so filtering a changed row doesn't lower the
// total. Rows still New and those in m_delete are left out.
long DataStore::ModifiedCount() const {
    long n = 0;
    for (const auto *buf : {&m_primary, &m_filter})
        for (const StoreRow &r : *buf)
            if (r.status == RowStatus::DataModified || r.status == RowStatus::NewModified)
                ++n;
    return n;
}

long DataStore::InsertRow(long before) {
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    if (before < 0) {
        setError(QStringLiteral("第%1行不存在。").arg(before));
        return -1;
    }
    // With five rows, before = 0 or 9 gives at = 6, the place after the last row, and before = 3
    // gives at = 3, which is index 2 in the vector.
    const long at = (before == 0 || before > RowCount()) ? RowCount() + 1 : before;
    StoreRow r = newRow(RowStatus::New);
    CellsBuilder b;
    b.start(m_columnCount);
    for (size_t i = 0; i < m_columnCount; ++i)
        b.null();
    r.cur = b.finish();
    r.orig = r.cur;
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeInserted(at, 1); });
    // A null old block marks a row that had no values before. Keys are handled here for this one
    // row, and rowsMoved gets false as its last argument; the bulk methods skip keysChanging and
    // leave that argument at its default.
    keysChanging(r, nullptr, &r.cur);
    m_primary.insert(m_primary.begin() + (at - 1), std::move(r));
    rowsMoved(Buffer::Primary, static_cast<size_t>(at - 1), false);
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsInserted(at, 1); });
    return at;
}

int DataStore::DeleteRow(long row) {
    if (row == 0)
        row = GetRow();
    if (!rowAt(row, Buffer::Primary))
        return -1;
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeRemoved(row, 1); });
    // The row is moved out first, since the erase destroys its slot. keysChanging then reads the
    // values from r, with null as the new block because none follow.
    StoreRow r = std::move(m_primary[static_cast<size_t>(row) - 1]);
    keysChanging(r, &r.cur, nullptr);
    m_primary.erase(m_primary.begin() + (row - 1));
    rowsMoved(Buffer::Primary, static_cast<size_t>(row - 1), false);
    // Rows with status New or NewModified vanish with r; the others move to m_delete with their
    // values and status.
    if (r.status != RowStatus::New && r.status != RowStatus::NewModified)
        m_delete.push_back(std::move(r));
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsRemoved(row, 1); });
    return 1;
}

int DataStore::Reset() {
    notifyReset(true);
    clearRows();
    notifyReset(false);
    return 1;
}

// Copies rows start to end, counted from 1, as fresh NewModified rows of the target. They are
// built in full before the target changes, so a failed conversion inserts nothing, and a copy
// within one buffer isn't disturbed when the insertion shifts its source rows.
int DataStore::RowsCopy(long start, long end, Buffer from, DataStore &target, long before, Buffer to) {
    const auto &src = rows(from);
    if (!target.m_def || start < 1 || end < start || static_cast<size_t>(start) > src.size()) {
        setError(QStringLiteral("要复制的行不存在。"));
        return -1;
    }
    // Only end is cut to the buffer: asking for rows 3 to 100 of ten copies 3 to 10, while a start
    // past the last row is an error.
    end = std::min<long>(end, static_cast<long>(src.size()));
    const qsizetype srcN = static_cast<qsizetype>(m_columnCount);
    const qsizetype dstN = static_cast<qsizetype>(target.m_columnCount);
    std::vector<StoreRow> copies;
    copies.reserve(static_cast<size_t>(end - start + 1));
    CellsBuilder b;
    for (long i = start; i <= end; ++i) {
        const StoreRow &s = src[static_cast<size_t>(i) - 1];
        StoreRow r = target.newRow(RowStatus::NewModified);
        // With a shared definition the cells need no conversion and the block is taken whole.
        // Blocks can lie in this store's arena, as those of AppendRows do, so a different store
        // gets a detached one.
        if (srcN == dstN && m_def && target.m_def && m_def == target.m_def) {
            r.cur = &target == this ? s.cur : s.cur.detached();
        } else {
            b.start(static_cast<size_t>(dstN));
            for (qsizetype c = 0; c < dstN; ++c) {
                // Columns match by position, not by name. From three columns into five, 1 to 3 are
                // converted to the target's types and 4 and 5 become null; from five into three,
                // the last two are dropped.
                if (c < srcN) {
                    const QVariant v = cellValue(s, static_cast<int>(c) + 1, false);
                    QString why;
                    std::optional<QVariant> t = target.convertValue(static_cast<int>(c) + 1, v, &why);
                    if (!t) {
                        target.setError(why);
                        setError(why);
                        return -1;
                    }
                    typedCell(b, *t);
                } else {
                    b.null();
                }
            }
            r.cur = b.finish();
        }
        // The copy has no earlier values in the target: orig is all null and each column is
        // flagged as modified, whatever the source row's flags were.
        b.start(static_cast<size_t>(dstN));
        for (qsizetype c = 0; c < dstN; ++c)
            b.null();
        r.orig = b.finish();
        r.modified = Bits::range(static_cast<size_t>(dstN), 0, static_cast<size_t>(dstN));
        copies.push_back(std::move(r));
    }
    auto &dst = target.rowsRef(to);
    const long at = (before <= 0 || static_cast<size_t>(before) > dst.size()) ? static_cast<long>(dst.size()) + 1
                                                                               : before;
    const long count = static_cast<long>(copies.size());
    if (to == Buffer::Primary)
        forEachObserver(target.m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeInserted(at, count); });
    dst.insert(dst.begin() + (at - 1), std::make_move_iterator(copies.begin()),
               std::make_move_iterator(copies.end()));
    target.rowsMoved(to, static_cast<size_t>(at - 1));
    if (to == Buffer::Primary)
        forEachObserver(target.m_observers, [&](DataStoreObserver *o) { o->rowsInserted(at, count); });
    return 1;
}

// Removes rows start to end for RowsDiscard and RowsMove; missing is the error text for a bad
// range. Without keep the result holds an empty vector, which still means success, so test the
// optional and not the vector's size.
std::optional<std::vector<StoreRow>> DataStore::takeRows(long start, long end, Buffer buffer, bool keep,
                                                      const QString &missing) {
    auto &v = rowsRef(buffer);
    if (start < 1 || end < start || static_cast<size_t>(start) > v.size()) {
        setError(missing);
        return std::nullopt;
    }
    end = std::min<long>(end, static_cast<long>(v.size()));
    const long count = end - start + 1;
    if (buffer == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeRemoved(start, count); });
    std::vector<StoreRow> taken;
    if (keep)
        taken.assign(std::make_move_iterator(v.begin() + (start - 1)), std::make_move_iterator(v.begin() + end));
    v.erase(v.begin() + (start - 1), v.begin() + end);
    rowsMoved(buffer, static_cast<size_t>(start - 1));
    if (buffer == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsRemoved(start, count); });
    return taken;
}

// Discarded rows don't reach m_delete, whatever their status; that is the difference from
// DeleteRows.
int DataStore::RowsDiscard(long start, long end, Buffer buffer) {
    return takeRows(start, end, buffer, false, QStringLiteral("要丢弃的行不存在。")) ? 1 : -1;
}

// Within one store the rows themselves travel, with their status, flags and original values.
// Between stores the move is a RowsCopy and then a discard, so they arrive as NewModified, and a
// failed copy leaves the source rows in place.
int DataStore::RowsMove(long start, long end, Buffer from, DataStore &target, long before, Buffer to) {
    if (&target != this) {
        if (RowsCopy(start, end, from, target, before, to) != 1)
            return -1;
        return RowsDiscard(start, std::min<long>(end, static_cast<long>(rows(from).size())), from);
    }
    std::optional<std::vector<StoreRow>> taken = takeRows(start, end, from, true, QStringLiteral("要移动的行不存在。"));
    if (!taken)
        return -1;
    std::vector<StoreRow> moving = std::move(*taken);
    const long count = static_cast<long>(moving.size());
    auto &dst = rowsRef(to);
    // The rows are already out, so within one buffer before counts the remaining ones. Moving rows
    // 1 and 2 of five with before = 2 leaves three, and the pair goes in after the first of those.
    const long at = (before <= 0 || static_cast<size_t>(before) > dst.size()) ? static_cast<long>(dst.size()) + 1
                                                                               : before;
    if (to == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeInserted(at, count); });
    dst.insert(dst.begin() + (at - 1), std::make_move_iterator(moving.begin()), std::make_move_iterator(moving.end()));
    rowsMoved(to, static_cast<size_t>(at - 1));
    if (to == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsInserted(at, count); });
    return 1;
}

long DataStore::DeleteRows(long start, long end) {
    if (start < 1 || end < start || static_cast<size_t>(end) > m_primary.size()) {
        setError(QStringLiteral("要删除的行不存在。"));
        return -1;
    }
    const long count = end - start + 1;
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeRemoved(start, count); });
    for (long i = start; i <= end; ++i) {
        StoreRow &r = m_primary[static_cast<size_t>(i) - 1];
        if (r.status != RowStatus::New && r.status != RowStatus::NewModified)
            m_delete.push_back(std::move(r));
    }
    m_primary.erase(m_primary.begin() + (start - 1), m_primary.begin() + end);
    rowsMoved(Buffer::Primary, static_cast<size_t>(start - 1));
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsRemoved(start, count); });
    return count;
}

// Takes row numbers in any order and with repeats, and returns how many distinct rows went. The
// sort puts the extremes at front and back, which the bounds check relies on.
long DataStore::DeleteRows(std::vector<long> list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.empty())
        return 0;
    if (list.front() < 1 || static_cast<size_t>(list.back()) > m_primary.size()) {
        setError(QStringLiteral("要删除的行不存在。"));
        return -1;
    }
    // Without repeats, a list has no gaps exactly when its span equals its length: 3, 4, 5 spans 3
    // and goes to the range version, while 2, 5 spans 4 with two entries and is handled below.
    if (static_cast<size_t>(list.back() - list.front() + 1) == list.size())
        return DeleteRows(list.front(), list.back());
    notifyReset(true);
    size_t out = static_cast<size_t>(list.front()) - 1;
    size_t next = 0;
    // One pass closes the gaps. Deleting 2 and 5 of six rows starts with out = 1: row 3 moves to
    // index 1, row 4 to 2, row 6 to 3, and out ends at 4, the new size.
    for (size_t i = out; i < m_primary.size(); ++i) {
        if (next < list.size() && static_cast<size_t>(list[next]) == i + 1) {
            ++next;
            StoreRow &r = m_primary[i];
            if (r.status != RowStatus::New && r.status != RowStatus::NewModified)
                m_delete.push_back(std::move(r));
            continue;
        }
        if (out != i)
            m_primary[out] = std::move(m_primary[i]);
        ++out;
    }
    m_primary.resize(out);
    rowsMoved(Buffer::Primary, static_cast<size_t>(list.front()) - 1);
    notifyReset(false);
    return static_cast<long>(list.size());
}

// Sets the leading columns from values; columns beyond the list keep their current values and
// flags. Too many values, or one that can't be converted, leave the whole row unchanged.
int DataStore::SetRow(long row, const QVariantList &values) {
    StoreRow *r = rowAt(row, Buffer::Primary);
    if (!r)
        return -1;
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    if (values.size() > n) {
        setError(QStringLiteral("给出了%1个值，数据窗口%2只有%3列。").arg(values.size()).arg(DataObject()).arg(n));
        return -1;
    }
    CellsBuilder b;
    b.start(m_columnCount);
    for (qsizetype i = 0; i < n; ++i) {
        if (i >= values.size()) {
            b.copy(detail::cellAt(r->cur, n, i));
            continue;
        }
        QString reason;
        std::optional<QVariant> typed = convertValue(static_cast<int>(i) + 1, values[i], &reason);
        if (!typed) {
            setError(reason);
            return -1;
        }
        typedCell(b, *typed);
    }
    detail::Block next = b.finish();
    keysChanging(*r, &r->cur, &next);
    r->cur = std::move(next);
    for (qsizetype i = 0; i < values.size(); ++i)
        r->setItemModified(static_cast<int>(i) + 1, true, m_columnCount);
    if (r->status == RowStatus::New)
        r->status = RowStatus::NewModified;
    else if (r->status == RowStatus::NotModified)
        r->status = RowStatus::DataModified;
    // Reported after the row is complete, so an observer called for column 1 can already read the
    // new value of column 3.
    if (!m_observers.empty())
        for (qsizetype i = 0; i < values.size(); ++i)
            forEachObserver(m_observers, [&](DataStoreObserver *o) { o->itemChanged(row, static_cast<int>(i) + 1); });
    return 1;
}

// All or nothing: the rows are built apart in added, and a single bad value returns -1 with
// m_primary untouched.
long DataStore::AppendRows(const std::vector<QVariantList> &list) {
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    // Locals are destroyed in reverse order, so declaring the scope first makes the rows in added
    // go before it. The returns for a bad row leave without calling keep().
    detail::Arena::Scope scope(arena());   // before the rows made in it
    std::vector<StoreRow> added;
    added.reserve(list.size());
    CellsBuilder b;
    b.start(m_columnCount);
    for (qsizetype i = 0; i < n; ++i)
        b.null();
    const detail::Block nulls = b.finish();
    // One mask for each possible number of values, 0 to n, filled on first use, so equally long
    // rows build it once. With five columns and three values, masks[3] flags columns 1 to 3.
    std::vector<Bits> masks(static_cast<size_t>(n) + 1);
    for (size_t k = 0; k < list.size(); ++k) {
        const QVariantList &values = list[k];
        if (values.size() > n) {
            setError(QStringLiteral("第%1行给出了%2个值，数据窗口%3只有%4列。")
                         .arg(k + 1)
                         .arg(values.size())
                         .arg(DataObject())
                         .arg(n));
            return -1;
        }
        b.start(m_columnCount);
        for (qsizetype i = 0; i < n; ++i) {
            if (i >= values.size()) {
                b.null();
                continue;
            }
            QString reason;
            std::optional<QVariant> typed = convertValue(static_cast<int>(i) + 1, values[i], &reason);
            if (!typed) {
                setError(QStringLiteral("第%1行第%2列（%3）：%4").arg(k + 1).arg(i + 1).arg(ColumnName(static_cast<int>(i) + 1), reason));
                return -1;
            }
            typedCell(b, *typed);
        }
        StoreRow r;
        r.status = RowStatus::NewModified;
        r.cur = b.finish(arena());
        r.orig = nulls;
        Bits &mask = masks[static_cast<size_t>(values.size())];
        if (mask.empty() && !values.isEmpty())
            mask = Bits::range(m_columnCount, 0, static_cast<size_t>(values.size()));
        r.modified = mask;
        added.push_back(std::move(r));
    }
    // Numbered only once each row has converted, so a failed append uses up no ids.
    for (StoreRow &r : added)
        r.id = m_nextId++;
    const long at = RowCount() + 1;
    const long k = static_cast<long>(added.size());
    if (k == 0)
        return 0;
    scope.keep();
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeInserted(at, k); });
    const size_t old = m_primary.size();
    m_primary.insert(m_primary.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    rowsMoved(Buffer::Primary, old);
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsInserted(at, k); });
    return k;
}

} // namespace rt
