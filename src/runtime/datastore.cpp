#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include "runtime/codec.h"
#include "runtime/fileops.h"
#include "runtime/pgbulk.h"
#include "runtime/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

namespace rt {

using detail::CellsBuilder;
using detail::CellView;
using detail::StoreRow;

namespace {

const QString &emptyText() {
    static const QString e = QStringLiteral("");
    return e;
}

QString cellText(const CellView &c) {
    if (c.size == 0)
        return emptyText();
    if (c.tag == detail::TagAscii)
        return QString::fromLatin1(c.data, c.size);
    QString s(c.size / 2, Qt::Uninitialized);
    std::memcpy(s.data(), c.data, static_cast<size_t>(c.size));
    return s;
}

QString labelOf(const DwColumn &c) {
    QString l = c.label.trimmed();
    while (l.endsWith(u'：') || l.endsWith(u':'))
        l.chop(1);
    l = l.trimmed();
    return l.isEmpty() ? c.name : l;
}

// Checks a text field of an import against the column and appends its cell.
bool importCell(CellsBuilder &b, QStringView field, const TabColumn &col, QString *reason) {
    switch (col.type) {
    case ColType::Char:
    case ColType::LongVarchar: {
        if (col.width > 0) {
            // The width test alone, without building a value.
            qsizetype ascii = 0;
            qsizetype other = 0;
            for (QChar c : field)
                (c.unicode() < 0x80 ? ascii : other)++;
            if (ascii + 2 * other > col.width ||
                (ascii + 4 * other > col.width && gbkLength(field) > col.width)) {
                *reason = QStringLiteral("长度为%1字节，超过了规定的%2字节").arg(gbkLength(field)).arg(col.width);
                return false;
            }
        }
        b.text(field);
        return true;
    }
    case ColType::Integer:
    case ColType::Numeric: {
        if (field.trimmed().isEmpty()) {
            b.null();
            return true;
        }
        std::optional<double> v = parsePlainDecimal(field);
        if (!v) {
            *reason = QStringLiteral("“%1”不是数字").arg(field);
            return false;
        }
        if (!numberFits(*v, col.type, col.width, col.scale, reason))
            return false;
        if (col.type == ColType::Integer)
            b.integer(std::llround(*v));
        else
            b.number(*v);
        return true;
    }
    case ColType::Date: {
        if (field.trimmed().isEmpty()) {
            b.null();
            return true;
        }
        const QDate d = parseIsoDate(field);
        if (!d.isValid()) {
            *reason = QStringLiteral("“%1”不是有效的日期（应为YYYY-MM-DD）").arg(field);
            return false;
        }
        b.date(d);
        return true;
    }
    }
    return false;
}

} // namespace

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

// A value read from the database, kept in the column's type where it has
// one; anything that does not convert is kept as its text, so nothing read
// is lost.
void dbCell(CellsBuilder &b, const QVariant &v, const DwColumn &col) {
    if (!v.isValid() || v.isNull()) {
        b.null();
        return;
    }
    const int t = v.typeId();
    switch (col.type) {
    case ColType::Char:
    case ColType::LongVarchar:
        if (t == QMetaType::QString) {
            b.text(*static_cast<const QString *>(v.constData()));
        } else if (t == QMetaType::Double) {
            b.text(QString::fromLatin1(formatPlainNumber(v.toDouble(), 15)));
        } else {
            b.text(v.toString());
        }
        return;
    case ColType::Integer:
    case ColType::Numeric: {
        if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::ULongLong ||
            t == QMetaType::Long) {
            if (col.type == ColType::Integer)
                b.integer(v.toLongLong());
            else
                b.number(static_cast<double>(v.toLongLong()));
            return;
        }
        if (t == QMetaType::Double || t == QMetaType::Float)
            numberCell(b, v.toDouble(), col);
        else
            numberCellFromText(b, v.toString(), col);
        return;
    }
    case ColType::Date: {
        if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
            const QDate d = v.toDate();
            if (d.isValid()) {
                b.date(d);
                return;
            }
        }
        const QString s = v.toString();
        const QDate d = parseIsoDate(s);
        if (d.isValid())
            b.date(d);
        else if (s.isEmpty())
            b.null();
        else
            b.text(s);
        return;
    }
    }
    b.text(v.toString());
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

// Key bytes of a row's key cells, for comparing keys.
QByteArray keyBytes(const QByteArray &block, qsizetype n, const std::vector<int> &keys) {
    QByteArray k;
    for (int c : keys) {
        const CellView v = detail::cellAt(block, n, c - 1);
        k += static_cast<char>(v.tag);
        const quint32 len = static_cast<quint32>(v.size);
        k.append(reinterpret_cast<const char *>(&len), sizeof len);
        k.append(v.data, v.size);
    }
    return k;
}

QString dbErrorText(const QSqlError &e) {
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.driverText();
    else if (!e.driverText().isEmpty() && !text.contains(e.driverText()))
        text = text + u' ' + e.driverText();
    return text.trimmed();
}

template <typename Fn>
void forEachObserver(const std::vector<DataStoreObserver *> &obs, Fn fn) {
    const std::vector<DataStoreObserver *> copy = obs;
    for (DataStoreObserver *o : copy)
        fn(o);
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
    if (def.columns.empty()) {
        setError(QStringLiteral("数据窗口%1没有列。").arg(def.name));
        return -1;
    }
    notifyReset(true);
    m_def = &def;
    m_select = def.select;
    m_columnCount = def.columns.size();
    m_byName.clear();
    for (size_t i = 0; i < def.columns.size(); ++i)
        m_byName.insert(def.columns[i].name.toLower(), static_cast<int>(i) + 1);
    m_primary.clear();
    m_filter.clear();
    m_delete.clear();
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
    const QByteArray &block = original ? r.orig : r.cur;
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
    const QByteArray &block = original ? r.orig : r.cur;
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
    const QByteArray &block = original ? r.orig : r.cur;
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
    const QByteArray &block = original ? r.orig : r.cur;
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
        if (dc.width > 0 && gbkLength(s) > dc.width)
            return refuse(QStringLiteral("的长度不能超过%1个字节（一个汉字占两个字节）").arg(dc.width));
        return s.isNull() ? QVariant(emptyText()) : QVariant(s);
    }
    case ColType::Integer:
    case ColType::Numeric: {
        double d;
        if (t == QMetaType::QString) {
            const QString s = value.toString();
            if (s.trimmed().isEmpty())
                return QVariant();
            std::optional<double> p = parsePlainDecimal(s);
            if (!p)
                return refuse(QStringLiteral("应为数字"));
            d = *p;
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
    r->cur = b.finish();   // the original values keep their own block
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
    m_primary.insert(m_primary.begin() + (at - 1), std::move(r));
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
    m_primary.erase(m_primary.begin() + (row - 1));
    if (r.status != RowStatus::New && r.status != RowStatus::NewModified)
        m_delete.push_back(std::move(r));
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsRemoved(row, 1); });
    return 1;
}

int DataStore::Reset() {
    notifyReset(true);
    m_primary.clear();
    m_filter.clear();
    m_delete.clear();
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
            r.cur = s.cur;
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
        r.modified.assign(static_cast<size_t>(dstN), true);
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
    if (buffer == Buffer::Primary)
        forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsRemoved(start, count); });
    return 1;
}

// ---- retrieval -----------------------------------------------------------------------

long DataStore::Retrieve(const QVariantList &args) {
    auto finish = [&](long n) {
        if (m_retrieveEnd)
            m_retrieveEnd(n);
        return n;
    };
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return finish(-1);
    }
    if (!m_tr || !m_tr->isConnected()) {
        setError(QStringLiteral("没有连接数据库。"));
        if (m_tr)
            m_tr->setError(m_error);
        return finish(-1);
    }
    const int start = m_retrieveStart ? m_retrieveStart() : 0;
    if (start == 1)
        return RowCount();

    notifyReset(true);
    if (start != 2) {
        m_primary.clear();
        m_filter.clear();
        m_delete.clear();
    }
    auto failText = [&](const QString &text, long code) {
        m_tr->setError(text, code);
        setError(text);
        m_primary.clear();
        m_filter.clear();
        m_delete.clear();
        notifyReset(false);
        return finish(-1);
    };
    auto fail = [&](const QSqlError &e) { return failText(dbErrorText(e), e.nativeErrorCode().toLong()); };
    long fetched = 0;
    if (sqlite3 *fast = directSqlite(*m_tr)) {
        QString err;
        const bool ok = detail::sqliteRetrieve(fast, m_select, args, m_def->columns, [&](QByteArray &&block) {
            StoreRow r = newRow(RowStatus::NotModified);
            r.cur = std::move(block);
            r.orig = r.cur;
            m_primary.push_back(std::move(r));
            ++fetched;
            return !(m_retrieveRow && m_retrieveRow(RowCount()) == 1);
        }, &err);
        if (!ok)
            return failText(err, 0);
    } else {
        QSqlQuery q(m_tr->database());
        q.setForwardOnly(true);
        if (!q.prepare(m_select))
            return fail(q.lastError());
        for (const QVariant &a : args)
            q.addBindValue(a);
        if (!q.exec())
            return fail(q.lastError());
        const qsizetype n = static_cast<qsizetype>(m_columnCount);
        if (q.record().count() < n) {
            QSqlError e(QStringLiteral("查询返回%1列，数据窗口%2有%3列。")
                            .arg(q.record().count())
                            .arg(m_def->name)
                            .arg(n));
            return fail(e);
        }
        CellsBuilder b;
        const auto &cols = m_def->columns;
        while (q.next()) {
            b.start(m_columnCount);
            for (qsizetype i = 0; i < n; ++i)
                dbCell(b, q.value(static_cast<int>(i)), cols[static_cast<size_t>(i)]);
            StoreRow r = newRow(RowStatus::NotModified);
            r.cur = b.finish();
            r.orig = r.cur;
            m_primary.push_back(std::move(r));
            ++fetched;
            if (m_retrieveRow && m_retrieveRow(RowCount()) == 1)
                break;
        }
        if (q.lastError().isValid())
            return fail(q.lastError());
    }
    applyFilterAndSortQuietly();
    m_tr->setOk(fetched);
    if (fetched == 0)
        m_tr->SQLCode = 100;
    notifyReset(false);
    return finish(RowCount());
}

// ---- update ----------------------------------------------------------------------------

namespace {

// One statement of an Update: its shape (the SQL and which cells it binds)
// and the row it writes.
enum class OpKind { Delete, Update, Insert };

struct Arg {
    int col;
    bool original;
};

struct Shape {
    QString sql;
    std::vector<Arg> args;
    bool mustHitRow;
};

struct Op {
    int shape;
    const StoreRow *row;
};

} // namespace

int DataStore::Update() {
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    if (!m_tr || !m_tr->isConnected()) {
        setError(QStringLiteral("没有连接数据库。"));
        if (m_tr)
            m_tr->setError(m_error);
        return -1;
    }
    const DataWindowDef &def = *m_def;
    const qsizetype n = static_cast<qsizetype>(m_columnCount);

    std::vector<int> keys;
    for (const QString &k : def.keyColumns) {
        const int c = resolve(k);
        if (!c)
            return -1;
        keys.push_back(c);
    }
    std::vector<int> updatable;
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].updatable)
            updatable.push_back(static_cast<int>(i) + 1);
    auto colName = [&](int c) { return def.columns[static_cast<size_t>(c) - 1].name; };

    std::vector<Shape> shapes;
    std::unordered_map<std::string, int> shapeOf;
    auto keyNulls = [&](const StoreRow &r) {
        std::string mask;
        for (int k : keys)
            mask += detail::cellAt(r.orig, n, k - 1).tag == detail::TagNull ? '1' : '0';
        return mask;
    };
    auto addWhere = [&](Shape &sh, const std::string &mask) {
        QStringList parts;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (mask[i] == '1') {
                parts << colName(keys[i]) + QStringLiteral(" is null");
            } else {
                parts << colName(keys[i]) + QStringLiteral(" = ?");
                sh.args.push_back({keys[i], true});
            }
        }
        sh.sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    };
    auto deleteShape = [&](const StoreRow &r) {
        const std::string mask = keyNulls(r);
        const std::string id = "D" + mask;
        auto it = shapeOf.find(id);
        if (it != shapeOf.end())
            return it->second;
        Shape sh{QStringLiteral("delete from ") + def.updateTable, {}, true};
        addWhere(sh, mask);
        shapes.push_back(std::move(sh));
        return shapeOf[id] = static_cast<int>(shapes.size()) - 1;
    };
    auto insertShape = [&]() {
        auto it = shapeOf.find("I");
        if (it != shapeOf.end())
            return it->second;
        QStringList names, marks;
        Shape sh{QString(), {}, false};
        for (int c : updatable) {
            names << colName(c);
            marks << QStringLiteral("?");
            sh.args.push_back({c, false});
        }
        sh.sql = QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(def.updateTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        shapes.push_back(std::move(sh));
        return shapeOf["I"] = static_cast<int>(shapes.size()) - 1;
    };
    // An UPDATE of the changed columns (all updatable ones when no item is
    // marked); -1 when nothing written changed.
    auto updateShape = [&](const StoreRow &r) {
        std::vector<int> cols;
        for (int c : updatable)
            if (r.modified.empty() || r.itemModified(c))
                cols.push_back(c);
        if (cols.empty())
            return -1;
        const std::string mask = keyNulls(r);
        std::string id = "U" + mask + ":";
        for (int c : cols)
            id += std::to_string(c) + ",";
        auto it = shapeOf.find(id);
        if (it != shapeOf.end())
            return it->second;
        Shape sh{QString(), {}, true};
        QStringList sets;
        for (int c : cols) {
            sets << colName(c) + QStringLiteral(" = ?");
            sh.args.push_back({c, false});
        }
        sh.sql = QStringLiteral("update %1 set %2").arg(def.updateTable, sets.join(QStringLiteral(", ")));
        addWhere(sh, mask);
        shapes.push_back(std::move(sh));
        return shapeOf[id] = static_cast<int>(shapes.size()) - 1;
    };

    auto needTable = [&]() {
        if (def.updateTable.isEmpty() || updatable.empty()) {
            setError(QStringLiteral("数据窗口%1不能更新数据库。").arg(def.name));
            return false;
        }
        return true;
    };
    auto needKeys = [&]() {
        if (keys.empty()) {
            setError(QStringLiteral("数据窗口%1没有关键字列，不能更新或删除。").arg(def.name));
            return false;
        }
        return true;
    };

    // Stored rows whose key changed to the original key of another stored
    // row (a swap or a chain) cannot be updated in place one by one: each
    // UPDATE would also hit the other row.  They are deleted first and
    // inserted again after the other updates.
    std::unordered_map<std::string, int> origKeys;
    auto keyOf = [&](const QByteArray &block) {
        const QByteArray k = keyBytes(block, n, keys);
        return std::string(k.constData(), static_cast<size_t>(k.size()));
    };
    auto keyChanged = [&](const StoreRow &r) {
        for (int k : keys)
            if (r.itemModified(k) && keyBytes(r.cur, n, {k}) != keyBytes(r.orig, n, {k}))
                return true;
        return false;
    };
    const std::vector<const std::vector<StoreRow> *> live = {&m_primary, &m_filter};
    bool anyKeyChange = false;
    for (const auto *buf : live)
        for (const StoreRow &r : *buf)
            if (r.status == RowStatus::DataModified && !keys.empty() && keyChanged(r))
                anyKeyChange = true;
    if (anyKeyChange) {
        for (const auto *buf : live)
            for (const StoreRow &r : *buf)
                if (r.status == RowStatus::NotModified || r.status == RowStatus::DataModified)
                    ++origKeys[keyOf(r.orig)];
    }

    std::vector<Op> deletes, updates, reinserts, inserts;
    for (const StoreRow &r : m_delete) {
        if (r.status == RowStatus::New || r.status == RowStatus::NewModified)
            continue;
        if (!needTable() || !needKeys())
            return -1;
        deletes.push_back({deleteShape(r), &r});
    }
    for (const auto *buf : live) {
        for (const StoreRow &r : *buf) {
            if (r.status == RowStatus::NewModified) {
                if (!needTable())
                    return -1;
                inserts.push_back({insertShape(), &r});
            } else if (r.status == RowStatus::DataModified) {
                if (!needTable() || !needKeys())
                    return -1;
                if (anyKeyChange && keyChanged(r)) {
                    auto it = origKeys.find(keyOf(r.cur));
                    if (it != origKeys.end() && it->second > 0) {
                        if (!def.wholeRow) {
                            setError(QStringLiteral("关键字的修改互相冲突（%1），不能存储。").arg(def.name));
                            return -1;
                        }
                        deletes.push_back({deleteShape(r), &r});
                        reinserts.push_back({insertShape(), &r});
                        continue;
                    }
                }
                const int sh = updateShape(r);
                if (sh >= 0)
                    updates.push_back({sh, &r});
            }
        }
    }
    if (deletes.empty() && updates.empty() && inserts.empty() && reinserts.empty())
        return 1;

    TransactionScope scope(*m_tr);
    if (!scope.ok()) {
        setError(m_tr->SQLErrText);
        return -1;
    }
    auto failWith = [&](const QString &text) {
        m_tr->setError(text);
        setError(text);
        return false;
    };
    {
        sqlite3 *fast = directSqlite(*m_tr);
        std::vector<std::unique_ptr<detail::SqliteStatement>> direct(shapes.size());
        std::vector<std::unique_ptr<QSqlQuery>> queries(shapes.size());
        auto run = [&](const Op &op) {
            const Shape &sh = shapes[static_cast<size_t>(op.shape)];
            if (m_sqlPreview) {
                QVariantList values;
                for (const Arg &a : sh.args)
                    values << cellValue(*op.row, a.col, a.original);
                const int rc = m_sqlPreview(sh.sql, values);
                if (rc == 1)
                    return failWith(QStringLiteral("存储被取消。"));
                if (rc == 2)
                    return true;
            }
            long changed;
            if (fast) {
                auto &st = direct[static_cast<size_t>(op.shape)];
                if (!st) {
                    st = std::make_unique<detail::SqliteStatement>(fast, sh.sql);
                    if (!st->ok())
                        return failWith(st->error());
                }
                for (size_t i = 0; i < sh.args.size(); ++i) {
                    const Arg &a = sh.args[i];
                    if (!st->bindCell(static_cast<int>(i) + 1,
                                      detail::cellAt(a.original ? op.row->orig : op.row->cur, n, a.col - 1)))
                        return failWith(st->error());
                }
                changed = st->exec();
                if (changed < 0)
                    return failWith(st->error());
            } else {
                auto &q = queries[static_cast<size_t>(op.shape)];
                if (!q) {
                    q = std::make_unique<QSqlQuery>(m_tr->database());
                    if (!q->prepare(sh.sql))
                        return failWith(dbErrorText(q->lastError()));
                }
                for (size_t i = 0; i < sh.args.size(); ++i)
                    q->bindValue(static_cast<int>(i), cellValue(*op.row, sh.args[i].col, sh.args[i].original));
                if (!q->exec())
                    return failWith(dbErrorText(q->lastError()));
                changed = q->numRowsAffected();
            }
            if (sh.mustHitRow && changed == 0)
                return failWith(QStringLiteral("要存储的行在数据库中已不存在（可能已被修改或删除）。"));
            return true;
        };
        for (const auto *list : {&deletes, &updates, &reinserts, &inserts}) {
            // New rows go to PostgreSQL in one COPY where it can take them.
            int copied = 0;   // 1 written, -1 failed, 0 row by row
            if (list == &inserts && !inserts.empty() && !m_sqlPreview) {
                std::vector<const QByteArray *> blocks;
                blocks.reserve(inserts.size());
                for (const Op &op : inserts)
                    blocks.push_back(&op.row->cur);
                QSqlError e;
                const detail::CopyResult r = detail::pgCopyRows(*m_tr, def, updatable, n, blocks, &e);
                copied = r == detail::CopyResult::Written ? 1 : r == detail::CopyResult::Failed ? -1 : 0;
                if (copied < 0)
                    failWith(dbErrorText(e));
            }
            for (size_t i = 0; copied == 0 && i < list->size(); ++i)
                if (!run((*list)[i]))
                    copied = -1;
            if (copied < 0) {
                // Roll back before the statements go: a server frees them
                // only outside the failed transaction.
                const QString text = m_tr->SQLErrText;
                scope.rollback();
                m_tr->setError(text);
                return -1;
            }
        }
    }
    if (!scope.commit()) {
        setError(m_tr->SQLErrText);
        return -1;
    }
    m_tr->setOk();
    return 1;
}

int DataStore::ResetUpdate() {
    for (auto *buf : {&m_primary, &m_filter}) {
        for (StoreRow &r : *buf) {
            if (r.status == RowStatus::New)
                continue;
            r.status = RowStatus::NotModified;
            r.orig = r.cur;
            r.modified.clear();
        }
    }
    m_delete.clear();
    return 1;
}

bool UpdateStores(std::initializer_list<DataStore *> stores) {
    Transaction *tr = nullptr;
    for (DataStore *s : stores) {
        if (!s->transObject())
            return false;
        if (tr && s->transObject() != tr)
            return false;
        tr = s->transObject();
    }
    if (!tr)
        return true;
    if (tr->inTransaction()) {
        // Inside a caller's transaction the caller commits and resets.
        tr->setError(QStringLiteral("UpdateStores 不能在已打开的事务中调用。"));
        return false;
    }
    {
        TransactionScope scope(*tr);
        if (!scope.ok())
            return false;
        for (DataStore *s : stores)
            if (s->Update() != 1)
                return false;
        if (!scope.commit())
            return false;
    }
    for (DataStore *s : stores)
        s->ResetUpdate();
    return true;
}

// ---- find, filter, sort -------------------------------------------------------------------

long DataStore::Find(const RowPredicate &pred, long start, long end) const {
    if (!pred)
        return -1;
    const long count = RowCount();
    if (count == 0)
        return 0;
    start = std::clamp<long>(start, 1, count);
    end = std::clamp<long>(end, 1, count);
    const long step = start <= end ? 1 : -1;
    for (long i = start;; i += step) {
        if (pred(RowRef(*this, m_primary[static_cast<size_t>(i) - 1])))
            return i;
        if (i == end)
            break;
    }
    return 0;
}

int DataStore::SetFilter(RowPredicate pred) {
    m_filterPred = std::move(pred);
    return 1;
}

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
    m_primary = std::move(keep);
    m_filter = std::move(out);
    notifyReset(false);
    return 1;
}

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
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const Key &x = keys[k][a];
            const Key &y = keys[k][b];
            int cmp = 0;
            if (x.kind != y.kind)
                cmp = x.kind < y.kind ? -1 : 1;
            else if (x.kind == 2)
                cmp = x.text < y.text ? -1 : (y.text < x.text ? 1 : 0);
            else if (x.kind == 1)
                cmp = x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
            if (cmp != 0)
                return ascending[k] ? cmp < 0 : cmp > 0;
        }
        return false;
    });
    std::vector<StoreRow> sorted;
    sorted.reserve(rowsN);
    for (size_t i : order)
        sorted.push_back(std::move(m_primary[i]));
    m_primary = std::move(sorted);
}

// ---- the tab-separated table file --------------------------------------------------------

long DataStore::ImportString(QByteArrayView bytes, const QString &member, int first, int count) {
    m_importError = TabTextError{member, 0, 0, QString(), QString()};
    if (!m_def || first < 1 || static_cast<size_t>(first) > m_columnCount || count < 0 ||
        static_cast<size_t>(first - 1 + count) > m_columnCount) {
        m_importError.reason = QStringLiteral("导入的列超出了数据窗口的列。");
        setError(m_importError.message());
        return ImportInvalidArgument;
    }
    const TabLayout layout = tabLayout(*m_def, first, count);
    TabTextParser parser;
    if (!parser.open(bytes, member, &m_importError)) {
        setError(m_importError.message());
        return ImportInvalidInput;
    }
    if (parser.isEmptyFile()) {
        m_importError.reason = QStringLiteral("文件是空的。");
        setError(m_importError.message());
        return ImportEmptyFile;
    }
    std::vector<StoreRow> added;
    CellsBuilder b;
    std::vector<QStringView> fields;
    const size_t lead = static_cast<size_t>(first - 1);
    while (parser.next(fields, &m_importError)) {
        if (fields.size() != layout.size()) {
            m_importError = TabTextError{member, parser.lineNumber(), 0, QString(),
                                         QStringLiteral("应有%1个字段，实有%2个").arg(layout.size()).arg(fields.size())};
            setError(m_importError.message());
            return ImportInvalidInput;
        }
        b.start(m_columnCount);
        for (size_t i = 0; i < lead; ++i)
            b.null();
        for (size_t i = 0; i < fields.size(); ++i) {
            QString reason;
            if (!importCell(b, fields[i], layout[i], &reason)) {
                m_importError = TabTextError{member, parser.lineNumber(), static_cast<int>(i) + 1, layout[i].name,
                                             reason};
                setError(m_importError.message());
                return ImportInvalidInput;
            }
        }
        for (size_t i = lead + fields.size(); i < m_columnCount; ++i)
            b.null();
        StoreRow r;
        r.status = RowStatus::NewModified;
        r.cur = b.finish();
        added.push_back(std::move(r));
    }
    if (parser.failed()) {
        setError(m_importError.message());
        return ImportInvalidInput;
    }
    if (added.empty()) {
        m_importError.reason = QStringLiteral("文件中没有数据行。");
        setError(m_importError.message());
        return ImportNoRows;
    }
    b.start(m_columnCount);
    for (size_t i = 0; i < m_columnCount; ++i)
        b.null();
    const QByteArray nulls = b.finish();
    for (StoreRow &r : added) {
        r.id = m_nextId++;
        r.orig = nulls;
        r.modified.assign(m_columnCount, false);
        for (size_t i = lead; i < lead + layout.size(); ++i)
            r.modified[i] = true;
    }
    const long at = RowCount() + 1;
    const long k = static_cast<long>(added.size());
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeInserted(at, k); });
    m_primary.insert(m_primary.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsInserted(at, k); });
    return k;
}

long DataStore::ImportFile(const QString &path, int first, int count) {
    const QString member = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_importError = TabTextError{member, 0, 0, QString(), QStringLiteral("文件不存在或不能读取。")};
        setError(m_importError.message());
        return ImportCannotOpen;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_importError = TabTextError{member, 0, 0, QString(), QStringLiteral("读文件出错：%1").arg(f.errorString())};
        setError(m_importError.message());
        return ImportCannotOpen;
    }
    return ImportString(bytes, member, first, count);
}

int DataStore::SaveAsText(QByteArray *out, bool heading) const {
    out->clear();
    return writeText(*out, nullptr, heading);
}

int DataStore::writeText(QByteArray &buf, const std::function<bool(QByteArray &)> &drain, bool heading) const {
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    QByteArray *out = &buf;
    if (heading) {
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                *out += '\t';
            appendTabField(*out, m_def->columns[static_cast<size_t>(i)].name);
        }
        *out += "\r\n";
    }
    long rowNo = 0;
    for (const StoreRow &r : m_primary) {
        ++rowNo;
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                *out += '\t';
            const CellView c = detail::cellAt(r.cur, n, i);
            switch (c.tag) {
            case detail::TagNull:
                break;
            case detail::TagAscii: {
                bool plain = c.size == 0 || c.data[0] != '"';
                for (qsizetype k = 0; plain && k < c.size; ++k)
                    plain = c.data[k] != '\t' && c.data[k] != '\n' && c.data[k] != '\r';
                if (plain)
                    out->append(c.data, c.size);
                else
                    appendTabField(*out, QString::fromLatin1(c.data, c.size));
                break;
            }
            case detail::TagUtf16: {
                qsizetype bad = -1;
                if (!appendTabField(*out, c.utf16(), &bad)) {
                    const QStringView text = c.utf16();
                    const qsizetype len = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
                    const TabTextError e{QString(), rowNo, static_cast<int>(i) + 1,
                                         m_def->columns[static_cast<size_t>(i)].name,
                                         QStringLiteral("字符“%1”不能用GBK编码").arg(text.mid(bad, len))};
                    setError(e.message());
                    out->clear();
                    return -1;
                }
                break;
            }
            case detail::TagDouble: {
                const DwColumn &dc = m_def->columns[static_cast<size_t>(i)];
                *out += formatPlainNumber(c.number(), dc.type == ColType::Numeric ? dc.scale : 15);
                break;
            }
            case detail::TagInt:
                *out += QByteArray::number(c.integer());
                break;
            case detail::TagDate:
                *out += c.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
                break;
            }
        }
        *out += "\r\n";
        if (drain && out->size() >= (1 << 20) && !drain(*out))
            return -1;
    }
    return 1;
}

int DataStore::SaveAs(const QString &path, SaveAsType type, bool heading) const {
    if (type != SaveAsType::Text) {
        setError(QStringLiteral("不支持的文件类型。"));
        return -1;
    }
    // Written piece by piece into a temporary file beside the target, which
    // replaces the older file only once it is complete.
    AtomicFileWriter file(path, false);
    if (!file.ok()) {
        setError(QStringLiteral("不能写文件%1：%2").arg(path, file.error()));
        return -1;
    }
    QByteArray buf;
    buf.reserve((1 << 20) + (1 << 16));
    bool writeFailed = false;
    auto drain = [&](QByteArray &b) {
        if (!file.write(b)) {
            writeFailed = true;
            return false;
        }
        b.resize(0);
        return true;
    };
    if (writeText(buf, drain, heading) != 1 || !drain(buf) || !file.commit()) {
        if (writeFailed || file.error().size())
            setError(QStringLiteral("不能写文件%1：%2").arg(path, file.error()));
        else
            setError(QFileInfo(path).fileName() + u' ' + m_error);
        return -1;
    }
    return 1;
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
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].id == id)
            return static_cast<long>(i) + 1;
    return 0;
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

} // namespace rt
