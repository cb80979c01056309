/*
 * Compresses data into raw deflate streams with zlib and writes them into zip files whose headers
 * may disagree with the data. A caller first makes the streams, keeps them alive, and passes
 * pointers to them in the entries given to writeZip. Both ways of making a stream run through
 * deflateRepeated. Local headers and data go to the file as they come, while the central directory
 * is collected in memory and written last, when all offsets are known.
 */
#include "crafted/craftedzip.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace crafted {

// Deflates `size` bytes: head, then unit repeated (the last copy cut), made
// piece by piece so that nothing of that size is ever held.
Stream deflateRepeated(const QByteArray &head, const QByteArray &unit, quint64 size) {
    Stream s;
    z_stream z{};
    // The negative window size asks for a bare deflate stream without zlib header and trailer,
    // which is what a zip member holds.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray piece;
    piece.reserve(1 << 20);
    QByteArray out(1 << 20, Qt::Uninitialized);
    quint64 made = 0;
    qsizetype unitAt = 0;
    s.crc = static_cast<quint32>(crc32(0, nullptr, 0));
    for (;;) {
        piece.clear();
        if (made < static_cast<quint64>(head.size()))
            piece += head.mid(static_cast<qsizetype>(made));
        while (piece.size() < (1 << 20) && made + static_cast<quint64>(piece.size()) < size) {
            // unitAt carries the place inside unit over to the next piece. With a unit of 3 bytes
            // the first piece of 1048576 bytes ends one byte into a copy, and the next piece goes
            // on at byte 1. A unit must not be empty if this loop runs.
            const qsizetype n = std::min<qsizetype>(unit.size() - unitAt, (1 << 20) - piece.size());
            piece.append(unit.constData() + unitAt, n);
            unitAt = (unitAt + n) % unit.size();
        }
        if (made + static_cast<quint64>(piece.size()) > size)
            piece.truncate(static_cast<qsizetype>(size - made));
        made += static_cast<quint64>(piece.size());
        // A size of 0 makes the very first round the last one, which still yields a valid empty
        // stream.
        const bool last = made >= size;
        s.crc = static_cast<quint32>(crc32(s.crc, reinterpret_cast<const Bytef *>(piece.constData()),
                                           static_cast<uInt>(piece.size())));
        z.next_in = reinterpret_cast<Bytef *>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
        int rc = Z_OK;
        // A full output buffer means that more may be waiting, so the loop goes on. In the last
        // round it runs until zlib reports the end of the stream.
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            s.deflated.append(out.constData(), out.size() - static_cast<qsizetype>(z.avail_out));
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
        if (last)
            break;
    }
    deflateEnd(&z);
    s.size = size;
    return s;
}

Stream deflateBytes(const QByteArray &bytes) {
    if (bytes.isEmpty()) {
        Stream s = deflateRepeated(QByteArray(), QByteArray(" "), 0);
        return s;
    }
    // The head alone covers the whole size, so the repeated unit is never reached.
    return deflateRepeated(bytes, bytes, static_cast<quint64>(bytes.size()));
}

namespace {

// Zip numbers are stored low byte first: 0x0800 becomes 00 08.
void put16(QByteArray &b, quint32 v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(QByteArray &b, quint32 v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

} // namespace

bool writeZip(const QString &path, const std::vector<ZipEntry> &entries) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray central;
    quint32 offset = 0;
    quint32 lastOffset = 0;
    for (const ZipEntry &e : entries) {
        // Only the uncompressed size can be made to differ. Checksum and compressed size come from
        // the stream itself.
        const quint32 declared = static_cast<quint32>(e.declared >= 0 ? static_cast<quint64>(e.declared) : e.data->size);
        auto header = [&](QByteArray &b, bool local) {
            put32(b, local ? 0x04034b50u : 0x02014b50u);
            if (!local)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0x0800);   // UTF-8 names
            put16(b, 8);        // deflate
            put16(b, 0);
            put16(b, 0x21);     // 1980-01-01
            put32(b, e.data->crc);
            put32(b, static_cast<quint32>(e.data->deflated.size()));
            put32(b, declared);
            put16(b, static_cast<quint32>(e.name.size()));
            put16(b, 0);
        };
        quint32 at = offset;
        // Nothing is written to the data area for such an entry. lastOffset moves only when data
        // is written, so several sharing entries in a row point at the same one.
        if (e.sharesPrevious) {
            at = lastOffset;
        } else {
            QByteArray local;
            header(local, true);
            local += e.name;
            if (f.write(local) != local.size() || f.write(e.data->deflated) != e.data->deflated.size())
                return false;
            lastOffset = offset;
            offset += static_cast<quint32>(local.size() + e.data->deflated.size());
        }
        header(central, false);
        put16(central, 0);   // comment
        put16(central, 0);   // disk
        put16(central, 0);   // internal attributes
        put32(central, 0);   // external attributes
        put32(central, at);
        central += e.name;
    }
    QByteArray end;
    put32(end, 0x06054b50u);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<quint32>(entries.size()));
    put16(end, static_cast<quint32>(entries.size()));
    put32(end, static_cast<quint32>(central.size()));
    put32(end, offset);
    put16(end, 0);
    // QFile buffers its writes, so the flush is needed for a late write error to reach the result.
    return f.write(central) == central.size() && f.write(end) == end.size() && f.flush();
}

} // namespace crafted
