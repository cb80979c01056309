// The DataStore's rows and cells: the definition, values and statuses,
// inserting, deleting and copying rows, identity and selection, Describe.
// Retrieve and Update are in datastore_update.cpp, find, filter and sort in
// datastore_order.cpp, the tab-separated table file in datastore_text.cpp.

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include "runtime/codec.h"
#include "runtime/tabtext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace rt {

using detail::CellsBuilder;
using detail::CellView;
using detail::StoreRow;
using detail::Bits;
using detail::cellText;
using detail::forEachObserver;

// ---- blocks and the arena ------------------------------------------------------

namespace detail {

Block Block::allocate(qsizetype size, Arena *arena, char **data) {
    const qsizetype total = kHead + size;
    Block b;
    if (arena && total <= (1 << 16)) {
        b.m_p = arena->allocate(total);
        b.head()->ref = -1;
    } else {
        b.m_p = static_cast<char *>(std::malloc(static_cast<size_t>(total)));
        if (!b.m_p)
            throw std::bad_alloc();
        b.head()->ref = 1;
    }
    b.head()->size = static_cast<quint32>(size);
    *data = b.m_p + kHead;
    return b;
}

Block Block::detached() const {
    if (!inArena())
        return *this;
    char *p = nullptr;
    Block b = allocate(size(), nullptr, &p);
    std::memcpy(p, constData(), static_cast<size_t>(size()));
    return b;
}

char *Arena::allocate(qsizetype bytes) {
    const qsizetype need = (bytes + 3) & ~qsizetype(3);
    if (need > m_left) {
        const qsizetype chunk = std::max<qsizetype>(need, 1 << 20);
        char *c = static_cast<char *>(std::malloc(static_cast<size_t>(chunk)));
        if (!c)
            throw std::bad_alloc();
        m_chunks.push_back(c);
        m_at = c;
        m_left = chunk;
    }
    char *p = m_at;
    m_at += need;
    m_left -= need;
    return p;
}

void Arena::rollback(const Mark &m) {
    while (m_chunks.size() > m.chunks) {
        std::free(m_chunks.back());
        m_chunks.pop_back();
    }
    m_at = m.at;
    m_left = m.left;
}

void Arena::clear() {
    for (char *c : m_chunks)
        std::free(c);
    m_chunks.clear();
    m_at = nullptr;
    m_left = 0;
}

} // namespace detail

const QString &detail::emptyText() {
    static const QString e = QStringLiteral("");
    return e;
}

QString detail::cellText(const CellView &c) {
    if (c.size == 0)
        return emptyText();
    if (c.tag == detail::TagAscii)
        return QString::fromLatin1(c.data, c.size);
    QString s(c.size / 2, Qt::Uninitialized);
    std::memcpy(s.data(), c.data, static_cast<size_t>(c.size));
    return s;
}

void detail::numberCell(CellsBuilder &b, double d, const DwColumn &col) {
    if (col.type == ColType::Integer && std::abs(d - std::round(d)) < 1e-9 && std::abs(d) < 9.0e15)
        b.integer(std::llround(d));
    else
        b.number(d);
}

void detail::numberCellFromText(CellsBuilder &b, const QString &s, const DwColumn &col) {
    if (s.trimmed().isEmpty()) {
        b.null();
        return;
    }
    std::optional<double> d = parsePlainDecimal(s);
    if (!d) {
        bool ok = false;
        const double x = s.toDouble(&ok);
        if (ok && std::isfinite(x))
            d = x;
    }
    if (d)
        numberCell(b, *d, col);
    else
        b.text(s);
}

namespace {

QString labelOf(const DwColumn &c) {
    QString l = c.label.trimmed();
    while (l.endsWith(u'：') || l.endsWith(u':'))
        l.chop(1);
    l = l.trimmed();
    return l.isEmpty() ? c.name : l;
}

// A cell from a value already converted by convertValue.
void typedCell(CellsBuilder &b, const QVariant &v) {
    if (!v.isValid() || v.isNull()) {
        b.null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        b.text(*static_cast<const QString *>(v.constData()));
        return;
    case QMetaType::LongLong:
        b.integer(v.toLongLong());
        return;
    case QMetaType::Double:
        b.number(v.toDouble());
        return;
    case QMetaType::QDate:
        b.date(v.toDate());
        return;
    default:
        b.text(v.toString());
        return;
    }
}

} // namespace

// ---- RowRef ------------------------------------------------------------------

QVariant RowRef::GetItem(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellValue(m_row, c, false) : QVariant();
}
QString RowRef::GetItemString(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellString(m_row, c, false) : QString();
}
std::optional<double> RowRef::GetItemNumber(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellNumber(m_row, c, false) : std::nullopt;
}
QDate RowRef::GetItemDate(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellDate(m_row, c, false) : QDate();
}
bool RowRef::IsNull(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellNull(m_row, c) : true;
}
RowStatus RowRef::GetItemStatus() const { return m_row.status; }
quint64 RowRef::RowId() const { return m_row.id; }

// ---- DataStore: definition ------------------------------------------------------

DataStore::DataStore() = default;

DataStore::DataStore(const DataWindowDef &def) { SetDataObject(def); }

DataStore::~DataStore() = default;

int DataStore::SetDataObject(const DataWindowDef &def) {
    if (const QString fault = def.fault(); !fault.isEmpty()) {
        setError(fault);
        return -1;
    }
    notifyReset(true);
    m_childFollowers.clear();
    m_children.clear();
    m_codeNames.clear();
    m_def = &def;
    m_select = def.select;
    m_columnCount = def.columns.size();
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

int DataStore::SetSQLSelect(const QString &sql) {
    if (sql.trimmed().isEmpty())
        return -1;
    m_select = sql;
    return 1;
}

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

StoreRow DataStore::newRow(RowStatus status) {
    StoreRow r;
    r.id = m_nextId++;
    r.status = status;
    return r;
}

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
    if (m_arena)
        m_arena->clear();
    for (Buffer b : {Buffer::Primary, Buffer::Filter, Buffer::Delete})
        rowsMoved(b, 0);
}

detail::Arena *DataStore::arena() {
    if (!m_arena)
        m_arena = std::make_unique<detail::Arena>();
    return m_arena.get();
}

void DataStore::notifyReset(bool about) {
    forEachObserver(m_observers, [&](DataStoreObserver *o) {
        if (about)
            o->storeAboutToReset();
        else
            o->storeReset();
    });
}

void DataStore::addObserver(DataStoreObserver *o) {
    if (o && std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void DataStore::removeObserver(DataStoreObserver *o) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

// ---- values -----------------------------------------------------------------------

QVariant DataStore::cellValue(const StoreRow &r, int col, bool original) const {
    const detail::Block &block = original ? r.orig : r.cur;
    if (block.isEmpty())
        return QVariant();
    const CellView c = detail::cellAt(block, static_cast<qsizetype>(m_columnCount), col - 1);
    switch (c.tag) {
    case detail::TagNull:
        return QVariant();
    case detail::TagAscii:
    case detail::TagUtf16:
        return QVariant(cellText(c));
    case detail::TagDouble:
        return QVariant(c.number());
    case detail::TagInt:
        return QVariant(static_cast<qlonglong>(c.integer()));
    case detail::TagDate:
        return QVariant(c.date());
    }
    return QVariant();
}

QString DataStore::cellString(const StoreRow &r, int col, bool original) const {
    const detail::Block &block = original ? r.orig : r.cur;
    if (block.isEmpty())
        return QString();
    const CellView c = detail::cellAt(block, static_cast<qsizetype>(m_columnCount), col - 1);
    switch (c.tag) {
    case detail::TagNull:
        return QString();
    case detail::TagAscii:
    case detail::TagUtf16:
        return cellText(c);
    case detail::TagDouble: {
        const DwColumn &dc = m_def->columns[static_cast<size_t>(col) - 1];
        return QString::fromLatin1(formatPlainNumber(c.number(), dc.type == ColType::Numeric ? dc.scale : 15));
    }
    case detail::TagInt:
        return QString::number(c.integer());
    case detail::TagDate:
        return c.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return QString();
}

std::optional<double> DataStore::cellNumber(const StoreRow &r, int col, bool original) const {
    const detail::Block &block = original ? r.orig : r.cur;
    if (block.isEmpty())
        return std::nullopt;
    const CellView c = detail::cellAt(block, static_cast<qsizetype>(m_columnCount), col - 1);
    switch (c.tag) {
    case detail::TagDouble:
        return c.number();
    case detail::TagInt:
        return static_cast<double>(c.integer());
    case detail::TagAscii:
    case detail::TagUtf16:
        return parsePlainDecimal(cellText(c));
    default:
        return std::nullopt;
    }
}

QDate DataStore::cellDate(const StoreRow &r, int col, bool original) const {
    const detail::Block &block = original ? r.orig : r.cur;
    if (block.isEmpty())
        return QDate();
    const CellView c = detail::cellAt(block, static_cast<qsizetype>(m_columnCount), col - 1);
    if (c.tag == detail::TagDate)
        return c.date();
    if (c.tag == detail::TagAscii || c.tag == detail::TagUtf16)
        return parseIsoDate(cellText(c));
    return QDate();
}

bool DataStore::cellNull(const StoreRow &r, int col) const {
    if (r.cur.isEmpty())
        return true;
    return detail::cellAt(r.cur, static_cast<qsizetype>(m_columnCount), col - 1).tag == detail::TagNull;
}

QVariant DataStore::GetItem(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellValue(*r, c, original) : QVariant();
}

QString DataStore::GetItemString(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellString(*r, c, original) : QString();
}

std::optional<double> DataStore::GetItemNumber(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellNumber(*r, c, original) : std::nullopt;
}

QDate DataStore::GetItemDate(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellDate(*r, c, original) : QDate();
}

bool DataStore::IsNull(long row, const Col &col, Buffer buffer) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellNull(*r, c) : true;
}

std::optional<QVariant> DataStore::convertValue(int col, const QVariant &value, QString *reason) const {
    if (!m_def || col < 1 || static_cast<size_t>(col) > m_columnCount) {
        if (reason)
            *reason = QStringLiteral("列号%1不存在。").arg(col);
        return std::nullopt;
    }
    const DwColumn &dc = m_def->columns[static_cast<size_t>(col) - 1];
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int t = value.typeId();
    auto refuse = [&](const QString &why) -> std::optional<QVariant> {
        if (reason)
            *reason = QStringLiteral("“%1”%2。").arg(labelOf(dc), why);
        return std::nullopt;
    };
    switch (dc.type) {
    case ColType::Char:
    case ColType::LongVarchar: {
        QString s;
        if (t == QMetaType::QString)
            s = value.toString();
        else if (t == QMetaType::QDate)
            s = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (t == QMetaType::Double)
            s = QString::fromLatin1(formatPlainNumber(value.toDouble(), 15));
        else
            s = value.toString();
        if (s.isNull())
            return QVariant();   // a null text (GetItemString of a null) stays null
        if (!gbkFits(s, dc.width))
            return refuse(QStringLiteral("的长度不能超过%1个字节（一个汉字占两个字节）").arg(dc.width));
        return QVariant(s);
    }
    case ColType::Integer:
    case ColType::Numeric: {
        double d;
        if (t == QMetaType::QString) {
            QString why;
            switch (parseNumberText(value.toString(), dc.type, dc.width, dc.scale, &d, &why)) {
            case NumberText::Blank:
                return QVariant();
            case NumberText::NotANumber:
                return refuse(QStringLiteral("应为数字"));
            case NumberText::DoesNotFit:
                return refuse(why);
            case NumberText::Number:
                break;
            }
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                return refuse(QStringLiteral("应为数字"));
        }
        QString why;
        if (!numberFits(d, dc.type, dc.width, dc.scale, &why))
            return refuse(why);
        if (dc.type == ColType::Integer)
            return QVariant(static_cast<qlonglong>(std::llround(d)));
        return QVariant(d);
    }
    case ColType::Date: {
        QDate d;
        if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
            d = value.toDate();
        } else {
            const QString s = value.toString();
            if (s.trimmed().isEmpty())
                return QVariant();
            d = parseIsoDate(s);
        }
        if (!d.isValid())
            return refuse(QStringLiteral("应为日期（YYYY-MM-DD）"));
        return QVariant(d);
    }
    }
    return std::nullopt;
}

int DataStore::SetItem(long row, const Col &col, const QVariant &value) {
    StoreRow *r = rowAt(row, Buffer::Primary);
    if (!r)
        return -1;
    const int c = resolve(col);
    if (!c)
        return -1;
    QString reason;
    std::optional<QVariant> typed = convertValue(c, value, &reason);
    if (!typed) {
        setError(reason);
        return -1;
    }
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    CellsBuilder b;
    b.start(m_columnCount);
    for (qsizetype i = 0; i < n; ++i) {
        if (i == c - 1)
            typedCell(b, *typed);
        else
            b.copy(detail::cellAt(r->cur, n, i));
    }
    detail::Block next = b.finish();   // the original values keep their own block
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

int DataStore::SetItemStatus(long row, const Col &col, Buffer buffer, RowStatus status) {
    StoreRow *r = rowAt(row, buffer);
    if (!r)
        return -1;
    if (!col.byName() && col.number() == 0) {
        switch (status) {
        case RowStatus::NotModified:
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
    const long at = (before == 0 || before > RowCount()) ? RowCount() + 1 : before;
    StoreRow r = newRow(RowStatus::New);
    CellsBuilder b;
    b.start(m_columnCount);
    for (size_t i = 0; i < m_columnCount; ++i)
        b.null();
    r.cur = b.finish();
    r.orig = r.cur;
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeInserted(at, 1); });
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
    StoreRow r = std::move(m_primary[static_cast<size_t>(row) - 1]);
    keysChanging(r, &r.cur, nullptr);
    m_primary.erase(m_primary.begin() + (row - 1));
    rowsMoved(Buffer::Primary, static_cast<size_t>(row - 1), false);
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

int DataStore::RowsCopy(long start, long end, Buffer from, DataStore &target, long before, Buffer to) {
    const auto &src = rows(from);
    if (!target.m_def || start < 1 || end < start || static_cast<size_t>(start) > src.size()) {
        setError(QStringLiteral("要复制的行不存在。"));
        return -1;
    }
    end = std::min<long>(end, static_cast<long>(src.size()));
    const qsizetype srcN = static_cast<qsizetype>(m_columnCount);
    const qsizetype dstN = static_cast<qsizetype>(target.m_columnCount);
    std::vector<StoreRow> copies;
    copies.reserve(static_cast<size_t>(end - start + 1));
    CellsBuilder b;
    for (long i = start; i <= end; ++i) {
        const StoreRow &s = src[static_cast<size_t>(i) - 1];
        StoreRow r = target.newRow(RowStatus::NewModified);
        if (srcN == dstN && m_def && target.m_def && m_def == target.m_def) {
            r.cur = &target == this ? s.cur : s.cur.detached();
        } else {
            b.start(static_cast<size_t>(dstN));
            for (qsizetype c = 0; c < dstN; ++c) {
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

int DataStore::RowsDiscard(long start, long end, Buffer buffer) {
    auto &v = rowsRef(buffer);
    if (start < 1 || end < start || static_cast<size_t>(start) > v.size()) {
        setError(QStringLiteral("要丢弃的行不存在。"));
        return -1;
    }
    end = std::min<long>(end, static_cast<long>(v.size()));
    const long count = end - start + 1;
    if (buffer == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeRemoved(start, count); });
    v.erase(v.begin() + (start - 1), v.begin() + end);
    rowsMoved(buffer, static_cast<size_t>(start - 1));
    if (buffer == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsRemoved(start, count); });
    return 1;
}

int DataStore::RowsMove(long start, long end, Buffer from, DataStore &target, long before, Buffer to) {
    if (&target != this) {
        if (RowsCopy(start, end, from, target, before, to) != 1)
            return -1;
        return RowsDiscard(start, std::min<long>(end, static_cast<long>(rows(from).size())), from);
    }
    auto &src = rowsRef(from);
    if (start < 1 || end < start || static_cast<size_t>(start) > src.size()) {
        setError(QStringLiteral("要移动的行不存在。"));
        return -1;
    }
    end = std::min<long>(end, static_cast<long>(src.size()));
    const long count = end - start + 1;
    if (from == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeRemoved(start, count); });
    std::vector<StoreRow> moving(std::make_move_iterator(src.begin() + (start - 1)),
                                 std::make_move_iterator(src.begin() + end));
    src.erase(src.begin() + (start - 1), src.begin() + end);
    rowsMoved(from, static_cast<size_t>(start - 1));
    if (from == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsRemoved(start, count); });
    auto &dst = rowsRef(to);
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

long DataStore::DeleteRows(std::vector<long> list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.empty())
        return 0;
    if (list.front() < 1 || static_cast<size_t>(list.back()) > m_primary.size()) {
        setError(QStringLiteral("要删除的行不存在。"));
        return -1;
    }
    if (static_cast<size_t>(list.back() - list.front() + 1) == list.size())
        return DeleteRows(list.front(), list.back());
    notifyReset(true);
    size_t out = static_cast<size_t>(list.front()) - 1;
    size_t next = 0;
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
    if (!m_observers.empty())
        for (qsizetype i = 0; i < values.size(); ++i)
            forEachObserver(m_observers, [&](DataStoreObserver *o) { o->itemChanged(row, static_cast<int>(i) + 1); });
    return 1;
}

long DataStore::AppendRows(const std::vector<QVariantList> &list) {
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    detail::Arena::Scope scope(arena());   // before the rows made in it
    std::vector<StoreRow> added;
    added.reserve(list.size());
    CellsBuilder b;
    b.start(m_columnCount);
    for (qsizetype i = 0; i < n; ++i)
        b.null();
    const detail::Block nulls = b.finish();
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

// ---- indexes ---------------------------------------------------------------------------

struct DataStore::KeyIndex {
    std::vector<int> cols;
    std::unordered_multimap<std::string, quint64> ids;
    bool dirty = true;
};

namespace {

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

std::string keyOf(const detail::Block &block, qsizetype n, const std::vector<int> &cols) {
    std::string k;
    for (int c : cols)
        appendKeyCell(k, detail::cellAt(block, n, c - 1));
    return k;
}

} // namespace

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

void DataStore::keysChanging(const StoreRow &r, const detail::Block *before, const detail::Block *after) {
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    for (auto &k : m_keys) {
        if (k->dirty)
            continue;
        const std::string was = before ? keyOf(*before, n, k->cols) : std::string();
        const std::string now = after ? keyOf(*after, n, k->cols) : std::string();
        if (before && after && was == now)
            continue;
        if (before) {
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

long DataStore::FindByKey(const std::vector<Col> &cols, const QVariantList &values) const {
    KeyIndex *ix = keyIndex(cols);
    if (!ix || values.size() != static_cast<qsizetype>(ix->cols.size())) {
        if (ix)
            setError(QStringLiteral("关键字有%1列，给出了%2个值。").arg(ix->cols.size()).arg(values.size()));
        return -1;
    }
    CellsBuilder b;
    b.start(ix->cols.size());
    for (size_t i = 0; i < ix->cols.size(); ++i) {
        std::optional<QVariant> typed = convertValue(ix->cols[i], values[static_cast<qsizetype>(i)], nullptr);
        if (!typed)
            return 0;   // no row can hold what the column cannot
        typedCell(b, *typed);
    }
    const detail::Block probe = b.finish();
    std::string key;
    for (size_t i = 0; i < ix->cols.size(); ++i)
        appendKeyCell(key, detail::cellAt(probe, static_cast<qsizetype>(ix->cols.size()), static_cast<qsizetype>(i)));
    auto range = ix->ids.equal_range(key);
    long best = 0;
    for (auto it = range.first; it != range.second; ++it) {
        const long row = GetRowFromRowId(it->second);
        if (row > 0 && (best == 0 || row < best))
            best = row;
    }
    return best;
}

long DataStore::CountByKey(const std::vector<Col> &cols, const QVariantList &values) const {
    KeyIndex *ix = keyIndex(cols);
    if (!ix || values.size() != static_cast<qsizetype>(ix->cols.size()))
        return -1;
    CellsBuilder b;
    b.start(ix->cols.size());
    for (size_t i = 0; i < ix->cols.size(); ++i) {
        std::optional<QVariant> typed = convertValue(ix->cols[i], values[static_cast<qsizetype>(i)], nullptr);
        if (!typed)
            return 0;
        typedCell(b, *typed);
    }
    const detail::Block probe = b.finish();
    std::string key;
    for (size_t i = 0; i < ix->cols.size(); ++i)
        appendKeyCell(key, detail::cellAt(probe, static_cast<qsizetype>(ix->cols.size()), static_cast<qsizetype>(i)));
    return static_cast<long>(ix->ids.count(key));
}

// ---- describing ------------------------------------------------------------------------

QString DataStore::Describe(const QString &request) const {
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

// ---- identity and selection ----------------------------------------------------------------

quint64 DataStore::GetRowIdFromRow(long row, Buffer buffer) const {
    const auto &v = rows(buffer);
    if (row < 1 || static_cast<size_t>(row) > v.size())
        return 0;
    return v[static_cast<size_t>(row) - 1].id;
}

long DataStore::GetRowFromRowId(quint64 id, Buffer buffer) const {
    const auto &v = rows(buffer);
    IdIndex &ix = m_ids[static_cast<int>(buffer)];
    if (ix.pos.size() > 2 * v.size() + 1024) {
        ix.pos.clear();   // rows that left long ago
        ix.valid = 0;
    }
    if (ix.valid > v.size())
        ix.valid = v.size();
    for (; ix.valid < v.size(); ++ix.valid)
        ix.pos[v[ix.valid].id] = ix.valid;
    auto it = ix.pos.find(id);
    if (it == ix.pos.end() || it->second >= v.size() || v[it->second].id != id)
        return 0;
    return static_cast<long>(it->second) + 1;
}

int DataStore::SelectRow(long row, bool select) {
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

long DataStore::GetSelectedRow(long after) const {
    for (size_t i = static_cast<size_t>(std::max<long>(after, 0)); i < m_primary.size(); ++i)
        if (m_primary[i].selected)
            return static_cast<long>(i) + 1;
    return 0;
}

// ---- the definition's helpers ----------------------------------------------------------------

QString DwColumn::colTypeText() const {
    switch (type) {
    case ColType::Char:
        return QStringLiteral("char(%1)").arg(width);
    case ColType::LongVarchar:
        return QStringLiteral("long varchar");
    case ColType::Integer:
        return QStringLiteral("long");
    case ColType::Numeric:
        return QStringLiteral("decimal(%1)").arg(scale);
    case ColType::Date:
        return QStringLiteral("date");
    }
    return QString();
}

int DataWindowDef::columnNumber(QStringView col) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (col.compare(columns[i].name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

const DwColumn *DataWindowDef::column(QStringView col) const {
    const int c = columnNumber(col);
    return c ? &columns[static_cast<size_t>(c) - 1] : nullptr;
}

QStringList DataWindowDef::columnNames() const {
    QStringList out;
    for (const DwColumn &c : columns)
        out << c.name;
    return out;
}

bool DataWindowDef::isKey(int col) const {
    if (col < 1 || static_cast<size_t>(col) > columns.size())
        return false;
    for (const QString &k : keyColumns)
        if (k.compare(columns[static_cast<size_t>(col) - 1].name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString DataWindowDef::fault() const {
    if (columns.empty())
        return QStringLiteral("数据窗口%1没有列。").arg(name);
    for (const QString &k : keyColumns)
        if (!columnNumber(k))
            return QStringLiteral("数据窗口%1的关键字列%2不存在。").arg(name, k);
    if (wholeRow && !updateTable.isEmpty()) {
        for (const DwColumn &c : columns)
            if (!c.updatable)
                return QStringLiteral("数据窗口%1按整行存储，列%2却不能更新：关键字互换时这一列会丢失。")
                    .arg(name, c.name);
    }
    return QString();
}

} // namespace rt
