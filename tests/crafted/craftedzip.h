#pragma once
// Zip archives written byte by byte, as a hostile sender would craft them,
// for the tests and the hostile benchmark: members whose headers state
// another size than their data holds, central entries that share one
// compressed stream, streams of hundreds of megabytes made piece by piece
// (so nothing of that size is ever held here).

#include <QByteArray>
#include <QString>

#include <vector>

namespace crafted {

// A raw deflate stream and what it inflates to.
struct Stream {
    QByteArray deflated;
    quint32 crc = 0;
    quint64 size = 0;
};

// Deflates `size` bytes: head, then unit repeated (the last copy cut).
Stream deflateRepeated(const QByteArray &head, const QByteArray &unit, quint64 size);
// Deflates the bytes.
Stream deflateBytes(const QByteArray &bytes);

struct ZipEntry {
    QByteArray name;
    const Stream *data = nullptr;
    qint64 declared = -1;          // the size the headers give (-1: the true one)
    bool sharesPrevious = false;   // the central entry points at the previous entry's data
};

// Writes the entries in order with their local headers and a central
// directory; false when the file cannot be written.
bool writeZip(const QString &path, const std::vector<ZipEntry> &entries);

} // namespace crafted
