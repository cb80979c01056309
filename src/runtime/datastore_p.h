#pragma once
// Inside the DataStore: how a row keeps its values.  Only the store's own
// sources include this.

#include "runtime/datastore.h"

#include <QByteArray>
#include <QDate>
#include <QStringView>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rt {
class Transaction;
class SqliteBulkWriter;

namespace detail {

// A row's values in one block, so that a store of a hundred thousand wide
// rows costs little more than its text:
//
//   [w][tag x n][pad][end x n, w bytes each][payload]
//
// w is 1, 2 or 4 (the width of the end offsets), the header is padded to an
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

class Arena;

// A row's cells: one pointer to [ref][size][block].  A block from the
// heap is shared by reference count (a row's original values share its
// current block until the row changes); a block from a store's arena (the
// bulk paths: Retrieve, ImportString, AppendRows) lives as long as the
// arena and is shared freely within that store.
class Block {
public:
    Block() = default;
    Block(const Block &o) : m_p(o.m_p) { ref(); }
    Block(Block &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Block &operator=(const Block &o) {
        if (m_p != o.m_p) {
            Block tmp(o);
            std::swap(m_p, tmp.m_p);
        }
        return *this;
    }
    Block &operator=(Block &&o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~Block() { unref(); }

    bool isEmpty() const { return m_p == nullptr; }
    const char *constData() const { return m_p + kHead; }
    qsizetype size() const { return m_p ? static_cast<qsizetype>(head()->size) : 0; }
    bool inArena() const { return m_p && head()->ref < 0; }
    // A copy that does not depend on this store's arena (for another store).
    Block detached() const;

    // A block of `size` bytes to fill: from the arena when given.
    static Block allocate(qsizetype size, Arena *arena, char **data);

private:
    friend class Arena;
    struct Head {
        qint32 ref;   // < 0: in an arena
        quint32 size;
    };
    static constexpr qsizetype kHead = sizeof(Head);
    Head *head() const { return reinterpret_cast<Head *>(m_p); }
    void ref() {
        if (m_p && head()->ref >= 0)
            ++head()->ref;
    }
    void unref() {
        if (m_p && head()->ref >= 0 && --head()->ref == 0)
            std::free(m_p);
        m_p = nullptr;
    }
    char *m_p = nullptr;
};

// Blocks of a bulk load side by side in large chunks, without a heap
// allocation per row.  Freed with the store's rows (Reset, Retrieve,
// SetDataObject, the store's end); what rows changed or dropped meanwhile
// stays in it until then.
class Arena {
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena() { clear(); }
    char *allocate(qsizetype bytes);
    void clear();
    // Where the arena stands, and the return to it: what a refused bulk
    // load allocated is given back.
    struct Mark {
        size_t chunks = 0;
        char *at = nullptr;
        qsizetype left = 0;
    };
    Mark mark() const { return Mark{m_chunks.size(), m_at, m_left}; }
    void rollback(const Mark &m);

    // Gives back what was allocated since it was made unless kept; must
    // outlive every block allocated meanwhile that is dropped.
    class Scope {
    public:
        explicit Scope(Arena *a) : m_arena(a), m_mark(a->mark()) {}
        ~Scope() {
            if (!m_keep)
                m_arena->rollback(m_mark);
        }
        void keep() { m_keep = true; }

    private:
        Arena *m_arena;
        Mark m_mark;
        bool m_keep = false;
    };

private:
    std::vector<char *> m_chunks;
    char *m_at = nullptr;
    qsizetype m_left = 0;
};

// Item flags of a row: one bit a column, shared by reference count (the
// rows of one import share one set), copied when one of them changes.
class Bits {
public:
    Bits() = default;
    Bits(const Bits &o) : m_p(o.m_p) {
        if (m_p)
            ++m_p[0];
    }
    Bits(Bits &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Bits &operator=(Bits o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~Bits() { release(); }
    // n set bits from `first` (0-based) on, of `size` columns.
    static Bits range(size_t size, size_t first, size_t n) {
        Bits b;
        b.make(size);
        for (size_t i = first; i < first + n && i < size; ++i)
            b.m_p[2 + i / 64] |= quint64(1) << (i % 64);
        return b;
    }
    bool empty() const { return m_p == nullptr; }
    bool test(size_t i) const { return m_p && i < m_p[1] && (m_p[2 + i / 64] >> (i % 64) & 1); }
    // Sets or clears bit i (of `size`); clearing the last set bit empties it.
    void set(size_t i, bool on, size_t size) {
        if (!m_p) {
            if (!on)
                return;
            make(size);
        } else if (m_p[0] > 1) {
            quint64 *old = m_p;
            const size_t words = 2 + (old[1] + 63) / 64;
            --old[0];
            m_p = static_cast<quint64 *>(std::malloc(words * sizeof(quint64)));
            std::memcpy(m_p, old, words * sizeof(quint64));
            m_p[0] = 1;
        }
        if (i >= m_p[1])
            return;
        if (on)
            m_p[2 + i / 64] |= quint64(1) << (i % 64);
        else
            m_p[2 + i / 64] &= ~(quint64(1) << (i % 64));
        if (!on) {
            const size_t words = (m_p[1] + 63) / 64;
            for (size_t w = 0; w < words; ++w)
                if (m_p[2 + w])
                    return;
            release();
        }
    }
    void clear() { release(); }

private:
    void make(size_t size) {
        const size_t words = 2 + (size + 63) / 64;
        m_p = static_cast<quint64 *>(std::calloc(words, sizeof(quint64)));
        m_p[0] = 1;
        m_p[1] = size;
    }
    void release() {
        if (m_p && --m_p[0] == 0)
            std::free(m_p);
        m_p = nullptr;
    }
    quint64 *m_p = nullptr;   // [refs][size][words...]
};

inline qsizetype headerSize(qsizetype n, int w) {
    const qsizetype h = 1 + n + n * w;
    return h + (h & 1);
}

inline CellView cellAt(const char *p, qsizetype n, qsizetype i) {
    const int w = static_cast<quint8>(p[0]);
    const quint8 tag = static_cast<quint8>(p[1 + i]);
    const char *ends = p + 1 + n + ((1 + n + n * w) & 1);
    auto endOf = [&](qsizetype k) -> qsizetype {
        if (w == 1)
            return static_cast<quint8>(ends[k]);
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
inline CellView cellAt(const Block &block, qsizetype n, qsizetype i) { return cellAt(block.constData(), n, i); }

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
    // The row's block, from the arena when one is given.
    Block finish(Arena *arena = nullptr) const {
        const qsizetype n = static_cast<qsizetype>(m_tags.size());
        const int w = m_payload.size() <= 0xFF ? 1 : m_payload.size() <= 0xFFFF ? 2 : 4;
        const qsizetype head = headerSize(n, w);
        char *p = nullptr;
        Block out = Block::allocate(head + static_cast<qsizetype>(m_payload.size()), arena, &p);
        p[0] = static_cast<char>(w);
        std::memcpy(p + 1, m_tags.data(), static_cast<size_t>(n));
        char *ends = p + 1 + n;
        if ((1 + n + n * w) & 1)
            *ends++ = '\0';
        for (qsizetype i = 0; i < n; ++i) {
            if (w == 1) {
                ends[i] = static_cast<char>(m_ends[static_cast<size_t>(i)]);
            } else if (w == 2) {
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

// One row: 32 bytes beside its block.
struct StoreRow {
    Block cur;
    Block orig;                     // shares cur's block until the row changes
    Bits modified;                  // item flags; empty when none is set
    quint32 id = 0;                 // a store hands out ids from 1 on
    RowStatus status = RowStatus::New;
    bool selected = false;

    bool itemModified(int col) const { return modified.test(static_cast<size_t>(col - 1)); }
    void setItemModified(int col, bool on, size_t n) { modified.set(static_cast<size_t>(col - 1), on, n); }
};
static_assert(sizeof(StoreRow) == 32, "a row costs 32 bytes beside its cells");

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

// Cell col (from 1) of a row's current or original values; a row without
// cells holds nulls.
inline CellView cellOf(const StoreRow &r, qsizetype n, int col, bool original) {
    const Block &block = original ? r.orig : r.cur;
    return block.isEmpty() ? CellView{} : cellAt(block, n, col - 1);
}

// ---- value conversion (datastore_values.cpp) --------------------------------

// A number column's value: an integer column keeps whole numbers as
// integers.  From text: blank is null, a number is the number, anything
// else is kept as its text so that nothing read is lost.
void numberCell(CellsBuilder &b, double d, const DwColumn &col);
void numberCellFromText(CellsBuilder &b, const QString &s, const DwColumn &col);
// A date column's value from text: an ISO date, null for "", anything else
// kept as its text.
void dateCellFromText(CellsBuilder &b, const QString &s);
// A cell from a value already converted by convertValue.
void typedCell(CellsBuilder &b, const QVariant &v);
// A value the Qt driver read, kept in the column's type where it has one.
void dbCell(CellsBuilder &b, const QVariant &v, const DwColumn &col);
// A cell as GetItem gives it.
QVariant variantOf(const CellView &c);

// ---- the key indexes (datastore_keys.cpp) ------------------------------------

} // namespace detail

// The rows of the primary buffer by the cells of some columns.
struct DataStore::KeyIndex {
    std::vector<int> cols;
    std::unordered_multimap<std::string, quint64> ids;
    bool dirty = true;   // made again at its next use
};

namespace detail {

// ---- the direct path to SQLite (datastore_sqlite.cpp) -----------------------

// Runs a SELECT and hands each row's block to onRow until it returns false.
bool sqliteRetrieve(sqlite3 *db, const QString &sql, const QVariantList &args, const std::vector<DwColumn> &cols,
                    Arena *arena, const std::function<bool(Block &&block)> &onRow, QString *err);

} // namespace detail

} // namespace rt
