// The arj headers, read to list an archive: names for the matching, sizes
// and flags for the refusals.  The arj program does the rest
// (archive_arj.cpp).

#include "formats/archive_p.h"

#include <QFile>

#include <sys/stat.h>

namespace rt::archive_detail {
namespace {

// Walks an arj file from front to back, one header at a time, and turns file and folder headers
// into Entry records without unpacking anything. A round reads the basic header, steps over the
// extended ones and seeks past the packed data, so the position must land exactly on the next
// header's two marker bytes. The first header must be the main one: it sets volumeArchive and
// gives no entry. The walk succeeds only at a header of size zero; running out of bytes before
// that counts as damage.
constexpr quint8 kArjGarbled = 0x01;
constexpr quint8 kArjVolume = 0x04;
constexpr quint8 kArjExtFile = 0x08;
// The host and type constants are whole byte values compared with ==, unlike the three flag bits
// above, which are masked.
constexpr quint8 kArjHostUnix = 2;
constexpr quint8 kArjTypeMain = 2;
constexpr quint8 kArjTypeDirectory = 3;
constexpr quint8 kArjTypeLabel = 4;
constexpr quint8 kArjTypeChapter = 5;
constexpr int kArjMaxHeader = 2600;

} // namespace

bool arjEntries(const QString &path, std::vector<Entry> &out, bool &volumeArchive, ArchiveError *err) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    const qint64 total = f.size();
    const QString damaged = QStringLiteral("压缩文件 %1 不完整或已损坏（%2）");
    // Both outputs are reset only once the file is open. A later failure can leave entries in out,
    // so use them only when true is returned.
    out.clear();
    volumeArchive = false;
    bool first = true;
    for (;;) {
        QByteArray head = f.read(4);
        if (head.size() < 4 || static_cast<uchar>(head[0]) != 0x60 || static_cast<uchar>(head[1]) != 0xEA)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件头有误")));
        const int basicSize = le16(reinterpret_cast<const uchar *>(head.constData()) + 2);
        if (basicSize == 0)
            break;   // end of archive
        // The lower bound of 30 keeps the fixed offsets read below, up to b + 27, inside the
        // buffer.
        if (basicSize > kArjMaxHeader || basicSize < 30)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件头有误")));
        const QByteArray basic = f.read(basicSize + 4);   // header and its checksum
        if (basic.size() != basicSize + 4)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件不完整")));
        // Extended headers: a size, that many bytes and a checksum, until a zero size.
        for (;;) {
            QByteArray ext = f.read(2);
            if (ext.size() != 2)
                return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件不完整")));
            const int extSize = le16(reinterpret_cast<const uchar *>(ext.constData()));
            if (extSize == 0)
                break;
            // The end is checked before seeking because QFile can seek past the end of a file
            // without an error.
            if (f.pos() + extSize + 4 > total || !f.seek(f.pos() + extSize + 4))
                return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件不完整")));
        }
        const auto *b = reinterpret_cast<const uchar *>(basic.constData());
        const int firstSize = b[0];
        // The name begins at firstSize, so this value must not point beyond the basic header.
        if (firstSize < 30 || firstSize > basicSize)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件头有误")));
        const quint8 flags = b[4];
        const quint8 type = b[6];
        const quint32 packed = le32(b + 12);
        const quint32 original = le32(b + 16);
        const quint16 mode = le16(b + 26);
        const char *nameStart = basic.constData() + firstSize;
        const auto nameLen = static_cast<qsizetype>(qstrnlen(nameStart, static_cast<uint>(basicSize - firstSize)));
        // No null byte was found within the header. With basicSize 40 and firstSize 34, six bytes
        // remain: "A.TXT" and its null give 5 and pass, six bytes without a null give 6 and are
        // refused.
        if (nameLen == basicSize - firstSize)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件名有误")));
        if (first) {
            if (type != kArjTypeMain)
                return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件头有误")));
            volumeArchive = flags & kArjVolume;
            first = false;
            continue;   // the main header has no data
        }
        if (f.pos() + packed > total)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件不完整")));
        if (!f.seek(f.pos() + packed))
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), f.errorString()));
        // Labels and chapters are dropped only after the seek, since their data must be stepped
        // over too.
        if (type == kArjTypeLabel || type == kArjTypeChapter)
            continue;
        Entry e;
        e.stored = decodeStoredName(QByteArray(nameStart, nameLen));
        e.size = original;
        e.isDirectory = type == kArjTypeDirectory;
        e.encrypted = flags & kArjGarbled;
        e.continues = (flags & (kArjVolume | kArjExtFile)) != 0;
        // The mode is read as Unix file type bits only when the header names a Unix host.
        e.isLink = b[3] == kArjHostUnix && S_ISLNK(static_cast<mode_t>(mode));
        out.push_back(e);
    }
    return true;
}

} // namespace rt::archive_detail
