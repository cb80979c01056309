#pragma once
// Inside the DataStore: how a row keeps its values.  Only the store's own
// sources include this.

#include "runtime/datastore.h"

#include <QByteArray>
#include <QDate>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rt {
class Transaction;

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
    void ascii(const char *p, qsizetype n) {
        m_payload.append(p, static_cast<size_t>(n));
        push(TagAscii);
    }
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

// The text of a text cell ("" for an empty one, never a null QString).
const QString &emptyText();
QString cellText(const CellView &c);

// Tells every observer; an observer may remove itself meanwhile.
template <typename Fn>
void forEachObserver(const std::vector<DataStoreObserver *> &obs, Fn fn) {
    const std::vector<DataStoreObserver *> copy = obs;
    for (DataStoreObserver *o : copy)
        fn(o);
}

// ---- the direct path to SQLite (datastore_sqlite.cpp) -----------------------


// A number column's value: an integer column keeps whole numbers as
// integers.  From text: blank is null, a number is the number, anything
// else is kept as its text so that nothing read is lost.
void numberCell(CellsBuilder &b, double d, const DwColumn &col);
void numberCellFromText(CellsBuilder &b, const QString &s, const DwColumn &col);

// Runs a SELECT and hands each row's block to onRow until it returns false.
bool sqliteRetrieve(sqlite3 *db, const QString &sql, const QVariantList &args, const std::vector<DwColumn> &cols,
                    const std::function<bool(QByteArray &&block)> &onRow, QString *err);

// A prepared statement whose values are bound straight from cells.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    bool ok() const { return m_st != nullptr; }
    // The cell must stay where it is until exec() has run.
    bool bindCell(int i, const CellView &c);
    // Runs the statement; the number of rows it changed, or -1.
    long exec();
    const QString &error() const { return m_error; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    QString m_error;
};

} // namespace detail

} // namespace rt
