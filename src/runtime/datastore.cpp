// The DataStore itself: its definition, connection and buffers, its
// observers, Describe and the selection of rows.  The other jobs have
// units of their own:
//   datastore_storage.cpp  the blocks that hold the cells, the arena
//   datastore_values.cpp   values into cells and back, the checks of values
//   datastore_rows.cpp     setting values, inserting, deleting, copying rows
//   datastore_keys.cpp     the key and row-id indexes
//   datastore_order.cpp    find, filter and sort
//   datastore_update.cpp   Retrieve and Update, over the write paths of
//                          storewriter.h (the Qt driver, SQLite directly in
//                          datastore_sqlite.cpp, PostgreSQL's COPY in
//                          pgbulk.cpp)
//   datastore_text.cpp     the tab-separated table file
//   datastore_display.cpp  what a cell shows

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include <algorithm>

namespace rt {

using detail::StoreRow;
using detail::forEachObserver;

// ---- DataStore: definition ------------------------------------------------------

DataStore::DataStore() = default;

// The virtual call runs DataStore's own SetDataObject here, even when a derived class is being
// built. A refused definition leaves the store without one, with the reason in lastError().
DataStore::DataStore(const DataWindowDef &def) { SetDataObject(def); }

DataStore::~DataStore() = default;

int DataStore::SetDataObject(const DataWindowDef &def) {
    // A faulty definition is turned away before anything changes, so the old rows stay and
    // observers hear nothing.
    if (const QString fault = def.fault(); !fault.isEmpty()) {
        setError(fault);
        return -1;
    }
    notifyReset(true);
    m_childFollowers.clear();
    m_children.clear();
    m_codeNames.clear();
    // Only the address is kept, so def must live as long as the store uses it. The connection,
    // callbacks and observers stay as they were.
    m_def = &def;
    m_select = def.select;
    m_columnCount = def.columns.size();
    // Keys are lower case and numbers start at 1, as resolve() and Describe expect: a first column
    // "Unit_Code" is stored as "unit_code" with 1.
    m_byName.clear();
    for (size_t i = 0; i < def.columns.size(); ++i)
        m_byName.insert(def.columns[i].name.toLower(), static_cast<int>(i) + 1);
    clearRows();
    m_filterPred = nullptr;
    m_sortKeys.clear();
    notifyReset(false);
    return 1;
}

QString DataStore::DataObject() const { return m_def ? m_def->name : QString(); }

int DataStore::SetTransObject(Transaction &tr) {
    m_tr = &tr;
    return 1;
}

// The text lasts until the next successful SetDataObject, which puts the definition's own SELECT
// back.
int DataStore::SetSQLSelect(const QString &sql) {
    if (sql.trimmed().isEmpty())
        return -1;
    m_select = sql;
    return 1;
}

// 0 can mean failure because columns count from 1. Without a definition m_columnCount is 0 and
// m_byName empty, so every column is refused.
int DataStore::resolve(const Col &col) const {
    if (!col.byName()) {
        if (col.number() >= 1 && static_cast<size_t>(col.number()) <= m_columnCount)
            return col.number();
        setError(QStringLiteral("列号%1不存在。").arg(col.number()));
        return 0;
    }
    auto it = m_byName.constFind(col.name().toLower());
    if (it != m_byName.constEnd())
        return it.value();
    setError(QStringLiteral("列%1不存在。").arg(col.name()));
    return 0;
}

int DataStore::ColumnNumber(const Col &col) const { return resolve(col); }

QString DataStore::ColumnName(int col) const {
    if (!m_def || col < 1 || static_cast<size_t>(col) > m_columnCount)
        return QString();
    return m_def->columns[static_cast<size_t>(col) - 1].name;
}

const std::vector<StoreRow> &DataStore::rows(Buffer b) const {
    switch (b) {
    case Buffer::Filter:
        return m_filter;
    case Buffer::Delete:
        return m_delete;
    case Buffer::Primary:
        break;
    }
    return m_primary;
}

std::vector<StoreRow> &DataStore::rowsRef(Buffer b) {
    return const_cast<std::vector<StoreRow> &>(static_cast<const DataStore *>(this)->rows(b));
}

// Row 1 is index 0. The pointer goes into the vector, so inserting or removing rows in that buffer
// may invalidate it.
const StoreRow *DataStore::rowAt(long row, Buffer b) const {
    const auto &v = rows(b);
    if (row < 1 || static_cast<size_t>(row) > v.size()) {
        setError(QStringLiteral("第%1行不存在。").arg(row));
        return nullptr;
    }
    return &v[static_cast<size_t>(row) - 1];
}

StoreRow *DataStore::rowAt(long row, Buffer b) {
    return const_cast<StoreRow *>(static_cast<const DataStore *>(this)->rowAt(row, b));
}

// Ids start at 1, leaving 0 free to mean "none", and clearRows() does not wind the counter back.
// The row is in no buffer until the caller puts it there.
StoreRow DataStore::newRow(RowStatus status) {
    StoreRow r;
    r.id = m_nextId++;
    r.status = status;
    return r;
}

// No callback counts as consent. After false the caller has to abandon its work; the error is
// already set.
bool DataStore::progress(qint64 done, qint64 total) {
    if (!m_progress || m_progress(done, total))
        return true;
    setError(QStringLiteral("操作被取消。"));
    return false;
}

void DataStore::clearRows() {
    m_primary.clear();
    m_filter.clear();
    m_delete.clear();
    m_primary.shrink_to_fit();
    m_filter.shrink_to_fit();
    m_delete.shrink_to_fit();
    // The arena holds the rows' blocks, so it is emptied only after the rows are gone.
    if (m_arena)
        m_arena->clear();
    // Marks the row-id and key indexes as out of date from the first position on, since they would
    // still point at dropped rows.
    for (Buffer b : {Buffer::Primary, Buffer::Filter, Buffer::Delete})
        rowsMoved(b, 0);
}

detail::Arena *DataStore::arena() {
    if (!m_arena)
        m_arena = std::make_unique<detail::Arena>();
    return m_arena.get();
}

// Called in pairs: true while the old rows still stand, false once the new state is complete.
void DataStore::notifyReset(bool about) {
    forEachObserver(m_observers, [&](DataStoreObserver *o) {
        if (about)
            o->storeAboutToReset();
        else
            o->storeReset();
    });
}

// The store does not own its observers: one must be removed before it is destroyed. Adding it
// twice has no effect, so one removal is enough.
void DataStore::addObserver(DataStoreObserver *o) {
    if (o && std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void DataStore::removeObserver(DataStoreObserver *o) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

// ---- describing ------------------------------------------------------------------------

QString DataStore::Describe(const QString &request) const {
    // One answer per request, in the same order, so callers can match them by position. A request
    // that is not understood still takes its place, as "!".
    QStringList answers;
    const QStringList parts = request.split(u' ', Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const QString q = p.toLower();
        if (!m_def) {
            answers << QStringLiteral("!");
            continue;
        }
        if (q == u"datawindow.column.count") {
            answers << QString::number(m_columnCount);
            continue;
        }
        if (q == u"datawindow.table.updatetable") {
            answers << (m_def->updateTable.isEmpty() ? QStringLiteral("?") : m_def->updateTable);
            continue;
        }
        if (q == u"datawindow.table.select") {
            answers << m_select;
            continue;
        }
        // Splits at the last dot, so a dotted column name stays whole: "a.b.width" asks for the
        // width of "a.b". No dot (-1) and a leading dot (0) both give "!".
        const qsizetype dot = q.lastIndexOf(u'.');
        if (dot <= 0) {
            answers << QStringLiteral("!");
            continue;
        }
        const QString colText = q.left(dot);
        const QString prop = q.mid(dot + 1);
        int c = 0;
        if (colText.startsWith(u'#')) {
            bool ok = false;
            const int num = colText.mid(1).toInt(&ok);
            if (ok && num >= 1 && static_cast<size_t>(num) <= m_columnCount)
                c = num;
        } else {
            // Looks the name up directly, not through resolve(), so an unknown column leaves
            // lastError() alone; q is already lower case.
            auto it = m_byName.constFind(colText);
            if (it != m_byName.constEnd())
                c = it.value();
        }
        if (!c) {
            answers << QStringLiteral("!");
            continue;
        }
        const DwColumn &dc = m_def->columns[static_cast<size_t>(c) - 1];
        if (prop == u"name")
            answers << dc.name;
        else if (prop == u"id")
            answers << QString::number(c);
        else if (prop == u"coltype")
            answers << dc.colTypeText();
        else if (prop == u"tag")
            answers << (dc.tag.isEmpty() ? QStringLiteral("?") : dc.tag);
        else if (prop == u"key")
            answers << (m_def->isKey(c) ? QStringLiteral("yes") : QStringLiteral("no"));
        else if (prop == u"update")
            answers << (dc.updatable && !m_def->updateTable.isEmpty() ? QStringLiteral("yes") : QStringLiteral("no"));
        else if (prop == u"width")
            answers << QString::number(dc.width);
        else if (prop == u"label")
            answers << dc.label;
        else
            answers << QStringLiteral("!");
    }
    return answers.join(u'\n');
}

// ---- selection -------------------------------------------------------------------------------

int DataStore::SelectRow(long row, bool select) {
    // Row 0 succeeds even on an empty store. Another row that does not exist gives -1 with
    // lastError() set, and observers are not told.
    if (row == 0) {
        for (StoreRow &r : m_primary)
            r.selected = select;
    } else {
        StoreRow *r = rowAt(row, Buffer::Primary);
        if (!r)
            return -1;
        r->selected = select;
    }
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->selectionChanged(); });
    return 1;
}

bool DataStore::IsSelected(long row) const {
    if (row < 1 || static_cast<size_t>(row) > m_primary.size())
        return false;
    return m_primary[static_cast<size_t>(row) - 1].selected;
}

// The 1-based `after` is also the 0-based index of the row behind it, so the search starts just
// past it. With rows 2 and 5 selected, 0 gives 2, 2 gives 5, and 5 gives 0, which ends a caller's
// loop.
long DataStore::GetSelectedRow(long after) const {
    for (size_t i = static_cast<size_t>(std::max<long>(after, 0)); i < m_primary.size(); ++i)
        if (m_primary[i].selected)
            return static_cast<long>(i) + 1;
    return 0;
}

} // namespace rt
