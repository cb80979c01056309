#include "runtime/datastore.h"

#include "runtime/codec.h"
#include "runtime/fileops.h"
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
namespace detail {

// A row's values in one block, so that a store of a hundred thousand wide
// rows costs little more than its text:
//
//   [w][tag x n][pad][end x n, w bytes each][payload]
//
// w is 2 or 4 (the width of the end offsets), the header is padded to an
// even length, and UTF-16 payloads start at even offsets, so a QStringView
// can look at them in place.
enum CellTag : quint8 { TagNull = 0, TagAscii = 1, TagUtf16 = 2, TagDouble = 3, TagInt = 4, TagDate = 5 };

struct CellView {
    quint8 tag = TagNull;
    const char *data = nullptr;
    qsizetype size = 0;

    QStringView utf16() const {
        return QStringView(reinterpret_cast<const char16_t *>(data), size / 2);
    }
    double number() const {
        double d;
        std::memcpy(&d, data, sizeof d);
        return d;
    }
    qint64 integer() const {
        qint64 v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    QDate date() const {
        qint32 jd;
        std::memcpy(&jd, data, sizeof jd);
        return QDate::fromJulianDay(jd);
    }
};

inline qsizetype headerSize(qsizetype n, int w) {
    const qsizetype h = 1 + n + n * w;
    return h + (h & 1);
}

inline CellView cellAt(const QByteArray &block, qsizetype n, qsizetype i) {
    const char *p = block.constData();
    const int w = static_cast<quint8>(p[0]);
    const quint8 tag = static_cast<quint8>(p[1 + i]);
    const char *ends = p + 1 + n + ((1 + n + n * w) & 1);
    auto endOf = [&](qsizetype k) -> qsizetype {
        if (w == 2) {
            quint16 v;
            std::memcpy(&v, ends + k * 2, 2);
            return v;
        }
        quint32 v;
        std::memcpy(&v, ends + k * 4, 4);
        return v;
    };
    const qsizetype end = endOf(i);
    qsizetype start = i == 0 ? 0 : endOf(i - 1);
    if (tag == TagUtf16)
        start += start & 1;
    const char *payload = p + headerSize(n, w);
    return CellView{tag, payload + start, end - start};
}

class CellsBuilder {
public:
    void start(size_t n) {
        m_tags.clear();
        m_ends.clear();
        m_payload.clear();
        m_tags.reserve(n);
        m_ends.reserve(n);
    }
    void null() { push(TagNull); }
    void text(QStringView s) {
        bool ascii = true;
        for (QChar c : s) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            const size_t at = m_payload.size();
            m_payload.resize(at + static_cast<size_t>(s.size()));
            char *d = m_payload.data() + at;
            for (QChar c : s)
                *d++ = static_cast<char>(c.unicode());
            push(TagAscii);
            return;
        }
        if (m_payload.size() & 1)
            m_payload.push_back('\0');
        const size_t at = m_payload.size();
        m_payload.resize(at + static_cast<size_t>(s.size()) * 2);
        std::memcpy(m_payload.data() + at, s.utf16(), static_cast<size_t>(s.size()) * 2);
        push(TagUtf16);
    }
    void number(double d) { pod(TagDouble, d); }
    void integer(qint64 v) { pod(TagInt, v); }
    void date(QDate d) { pod(TagDate, static_cast<qint32>(d.toJulianDay())); }
    void copy(const CellView &c) {
        if (c.tag == TagUtf16 && (m_payload.size() & 1))
            m_payload.push_back('\0');
        m_payload.append(c.data, static_cast<size_t>(c.size));
        push(c.tag);
    }
    QByteArray finish() const {
        const qsizetype n = static_cast<qsizetype>(m_tags.size());
        const int w = m_payload.size() <= 0xFFFF ? 2 : 4;
        const qsizetype head = headerSize(n, w);
        QByteArray out(head + static_cast<qsizetype>(m_payload.size()), Qt::Uninitialized);
        char *p = out.data();
        p[0] = static_cast<char>(w);
        std::memcpy(p + 1, m_tags.data(), static_cast<size_t>(n));
        char *ends = p + 1 + n;
        if ((1 + n + n * w) & 1)
            *ends++ = '\0';
        for (qsizetype i = 0; i < n; ++i) {
            if (w == 2) {
                const quint16 v = static_cast<quint16>(m_ends[static_cast<size_t>(i)]);
                std::memcpy(ends + i * 2, &v, 2);
            } else {
                const quint32 v = m_ends[static_cast<size_t>(i)];
                std::memcpy(ends + i * 4, &v, 4);
            }
        }
        if (!m_payload.empty())
            std::memcpy(p + head, m_payload.data(), m_payload.size());
        return out;
    }

private:
    void push(quint8 tag) {
        m_tags.push_back(tag);
        m_ends.push_back(static_cast<quint32>(m_payload.size()));
    }
    template <typename T>
    void pod(quint8 tag, T v) {
        const size_t at = m_payload.size();
        m_payload.resize(at + sizeof v);
        std::memcpy(m_payload.data() + at, &v, sizeof v);
        push(tag);
    }

    std::vector<quint8> m_tags;
    std::vector<quint32> m_ends;
    std::string m_payload;
};

struct StoreRow {
    QByteArray cur;
    QByteArray orig;                // shares cur's block until the row changes
    std::vector<bool> modified;     // item flags; empty when none is set
    quint64 id = 0;
    RowStatus status = RowStatus::New;
    bool selected = false;

    bool itemModified(int col) const {
        return static_cast<size_t>(col - 1) < modified.size() && modified[static_cast<size_t>(col - 1)];
    }
    void setItemModified(int col, bool on, size_t n) {
        if (on && modified.empty())
            modified.assign(n, false);
        if (static_cast<size_t>(col - 1) < modified.size())
            modified[static_cast<size_t>(col - 1)] = on;
        if (!on && std::none_of(modified.begin(), modified.end(), [](bool b) { return b; }))
            modified.clear();
    }
};

} // namespace detail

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
        std::optional<double> d;
        if (t == QMetaType::Double || t == QMetaType::Float) {
            d = v.toDouble();
        } else {
            const QString s = v.toString();
            if (s.trimmed().isEmpty()) {
                b.null();
                return;
            }
            d = parsePlainDecimal(s);
            if (!d) {
                bool ok = false;
                const double x = s.toDouble(&ok);
                if (ok && std::isfinite(x))
                    d = x;
            }
            if (!d) {
                b.text(s);
                return;
            }
        }
        if (col.type == ColType::Integer && std::abs(*d - std::round(*d)) < 1e-9 && std::abs(*d) < 9.0e15)
            b.integer(std::llround(*d));
        else
            b.number(*d);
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
    auto fail = [&](const QSqlError &e) {
        const QString text = dbErrorText(e);
        m_tr->setError(text, e.nativeErrorCode().toLong());
        setError(text);
        m_primary.clear();
        m_filter.clear();
        m_delete.clear();
        notifyReset(false);
        return finish(-1);
    };
    long fetched = 0;
    {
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

    struct Stmt {
        QString sql;
        QVariantList args;
        bool mustHitRow = false;
    };
    std::vector<Stmt> deletes, updates, inserts;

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
    auto where = [&](const StoreRow &r, Stmt &s) {
        QStringList parts;
        for (int k : keys) {
            const QVariant v = cellValue(r, k, true);
            const QString name = def.columns[static_cast<size_t>(k) - 1].name;
            if (!v.isValid()) {
                parts << name + QStringLiteral(" is null");
            } else {
                parts << name + QStringLiteral(" = ?");
                s.args << v;
            }
        }
        s.sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    };
    auto deleteOf = [&](const StoreRow &r) {
        Stmt s;
        s.sql = QStringLiteral("delete from ") + def.updateTable;
        where(r, s);
        s.mustHitRow = true;
        return s;
    };
    QString insertSql;
    auto insertOf = [&](const StoreRow &r) {
        if (insertSql.isEmpty()) {
            QStringList names, marks;
            for (int c : updatable) {
                names << def.columns[static_cast<size_t>(c) - 1].name;
                marks << QStringLiteral("?");
            }
            insertSql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(def.updateTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        Stmt s;
        s.sql = insertSql;
        s.args.reserve(static_cast<qsizetype>(updatable.size()));
        for (int c : updatable)
            s.args << cellValue(r, c, false);
        return s;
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
    if (!keys.empty()) {
        for (const auto *buf : live)
            for (const StoreRow &r : *buf)
                if (r.status == RowStatus::NotModified || r.status == RowStatus::DataModified)
                    ++origKeys[keyOf(r.orig)];
    }

    for (const StoreRow &r : m_delete) {
        if (r.status == RowStatus::New || r.status == RowStatus::NewModified)
            continue;
        if (!needTable() || !needKeys())
            return -1;
        deletes.push_back(deleteOf(r));
    }
    std::vector<Stmt> reinserts;
    for (const auto *buf : live) {
        for (const StoreRow &r : *buf) {
            if (r.status == RowStatus::NewModified) {
                if (!needTable())
                    return -1;
                inserts.push_back(insertOf(r));
            } else if (r.status == RowStatus::DataModified) {
                if (!needTable() || !needKeys())
                    return -1;
                if (keyChanged(r)) {
                    auto it = origKeys.find(keyOf(r.cur));
                    if (it != origKeys.end() && it->second > 0) {
                        if (!def.wholeRow) {
                            setError(QStringLiteral("关键字的修改互相冲突（%1），不能存储。").arg(def.name));
                            return -1;
                        }
                        deletes.push_back(deleteOf(r));
                        reinserts.push_back(insertOf(r));
                        continue;
                    }
                }
                Stmt s;
                QStringList sets;
                const bool any = !r.modified.empty();
                for (int c : updatable) {
                    if (any && !r.itemModified(c))
                        continue;
                    sets << def.columns[static_cast<size_t>(c) - 1].name + QStringLiteral(" = ?");
                    s.args << cellValue(r, c, false);
                }
                if (sets.isEmpty())
                    continue;   // only columns that are not written changed
                s.sql = QStringLiteral("update %1 set %2").arg(def.updateTable, sets.join(QStringLiteral(", ")));
                where(r, s);
                s.mustHitRow = true;
                updates.push_back(std::move(s));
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
    {
        std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> prepared;
        auto run = [&](const Stmt &s) {
            if (m_sqlPreview) {
                const int rc = m_sqlPreview(s.sql, s.args);
                if (rc == 1) {
                    m_tr->setError(QStringLiteral("存储被取消。"));
                    setError(m_tr->SQLErrText);
                    return false;
                }
                if (rc == 2)
                    return true;
            }
            const QByteArray key = s.sql.toUtf8();
            auto &slot = prepared[std::string(key.constData(), static_cast<size_t>(key.size()))];
            if (!slot) {
                slot = std::make_unique<QSqlQuery>(m_tr->database());
                if (!slot->prepare(s.sql)) {
                    const QSqlError e = slot->lastError();
                    m_tr->setError(dbErrorText(e), e.nativeErrorCode().toLong());
                    setError(m_tr->SQLErrText);
                    return false;
                }
            }
            QSqlQuery &q = *slot;
            for (qsizetype i = 0; i < s.args.size(); ++i)
                q.bindValue(static_cast<int>(i), s.args[i]);
            if (!q.exec()) {
                const QSqlError e = q.lastError();
                m_tr->setError(dbErrorText(e), e.nativeErrorCode().toLong());
                setError(m_tr->SQLErrText);
                return false;
            }
            if (s.mustHitRow && q.numRowsAffected() == 0) {
                m_tr->setError(QStringLiteral("要存储的行在数据库中已不存在（可能已被修改或删除）。"));
                setError(m_tr->SQLErrText);
                return false;
            }
            return true;
        };
        for (const auto *list : {&deletes, &updates, &reinserts, &inserts}) {
            for (const Stmt &s : *list) {
                if (!run(s)) {
                    // Roll back before the statements go: a server frees them
                    // only outside the failed transaction.
                    const QString text = m_tr->SQLErrText;
                    scope.rollback();
                    m_tr->setError(text);
                    return -1;
                }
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
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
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
    }
    return 1;
}

int DataStore::SaveAs(const QString &path, SaveAsType type, bool heading) const {
    if (type != SaveAsType::Text) {
        setError(QStringLiteral("不支持的文件类型。"));
        return -1;
    }
    QByteArray bytes;
    if (SaveAsText(&bytes, heading) != 1) {
        setError(QFileInfo(path).fileName() + u' ' + m_error);
        return -1;
    }
    QString err;
    if (!writeFileAtomically(path, bytes, &err, false)) {
        setError(QStringLiteral("不能写文件%1：%2").arg(path, err));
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
