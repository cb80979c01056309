// The DataStore's storage: the blocks that hold a row's cells, the arena of
// a bulk load, and the text of a text cell (datastore_p.h shows the layout).

#include "runtime/datastore_p.h"

#include <new>

namespace rt {

namespace detail {

// Requests over 64 KiB in total go to malloc even when an arena is given. A ref of -1 marks arena
// memory, and a heap block starts with one reference.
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

// Gives a block that can outlive the arena: an arena block is copied to the heap, while a heap
// block is returned as it is.
Block Block::detached() const {
    if (!inArena())
        return *this;
    char *p = nullptr;
    Block b = allocate(size(), nullptr, &p);
    std::memcpy(p, constData(), static_cast<size_t>(size()));
    return b;
}

char *Arena::allocate(qsizetype bytes) {
    // Rounds up to a multiple of 4, so 5 bytes take 8 and the next block stays aligned.
    const qsizetype need = (bytes + 3) & ~qsizetype(3);
    // What is left of the current chunk is abandoned when the request does not fit.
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
    // Frees only chunks begun after the mark. The saved position lies in an older chunk, which
    // therefore survives.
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
    // The size counts bytes, so 6 bytes make 3 UTF-16 units.
    QString s(c.size / 2, Qt::Uninitialized);
    std::memcpy(s.data(), c.data, static_cast<size_t>(c.size));
    return s;
}

} // namespace rt
