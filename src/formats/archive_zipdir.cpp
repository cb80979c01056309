// The zip directory read by hand: where each entry's data lies, which the
// archive library does not tell.

#include "formats/archive_p.h"

#include "formats/codec.h"

#include <QFile>

#include <algorithm>

namespace rt::archive_detail {

// Where each entry's data lies, read from the archive's central directory
// (the library does not tell): no two entries may share or overlap their
// data, as no archiver writes them so and a crafted archive does so to
// multiply one compressed stream.
bool zipDataApart(const QString &path, ArchiveError *err) {
    const QString damaged = QStringLiteral("压缩文件 %1 不完整或已损坏（%2）");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    const qint64 size = f.size();
    // The end record is 22 bytes plus a comment of at most 65535, and the zip64 locator in front
    // of it takes 20 more. A smaller file is read whole.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (!f.seek(size - tailSize))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    const QByteArray tail = f.read(tailSize);
    const auto *t = reinterpret_cast<const uchar *>(tail.constData());
    qsizetype eocd = -1;
    // Searches backwards, so the signature nearest the end of the file wins. Starting 22 bytes
    // before the end keeps the whole record readable at any hit; a file shorter than that skips
    // the loop and is refused below.
    for (qsizetype i = tail.size() - 22; i >= 0; --i)
        if (le32(t + i) == 0x06054b50u) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("找不到压缩文件的目录")));
    quint64 count = le16(t + eocd + 10);
    quint64 cdSize = le32(t + eocd + 12);
    quint64 cdOffset = le32(t + eocd + 16);
    // A field filled with ones means the real value is in the zip64 end record, found through the
    // locator directly before the end record. Without a locator the values stay as read and face
    // the range checks below.
    if ((count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) && eocd >= 20 &&
        le32(t + eocd - 20) == 0x07064b50u) {
        const quint64 at = le64(t + eocd - 20 + 8);
        if (at > static_cast<quint64>(size) || !f.seek(static_cast<qint64>(at)))
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        const QByteArray z = f.read(56);
        const auto *zp = reinterpret_cast<const uchar *>(z.constData());
        if (z.size() != 56 || le32(zp) != 0x06064b50u)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        count = le64(zp + 32);
        cdSize = le64(zp + 40);
        cdOffset = le64(zp + 48);
    }
    // The offset is tested first so that the unsigned subtraction after it cannot wrap. A
    // directory record takes at least 46 bytes, so a cdSize of 460 lets a count of 11 through and
    // refuses 12; the loop below catches a count that is still one too high.
    if (cdOffset > static_cast<quint64>(size) || cdSize > static_cast<quint64>(size) - cdOffset ||
        count > cdSize / 46 + 1 || !f.seek(static_cast<qint64>(cdOffset)))
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
    const QByteArray cd = f.read(static_cast<qint64>(cdSize));
    if (cd.size() != static_cast<qsizetype>(cdSize))
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件不完整")));
    const auto *c = reinterpret_cast<const uchar *>(cd.constData());
    // Half-open: end is the first byte after the entry, so an entry may start exactly where the
    // previous one ends.
    struct Range {
        quint64 start, end;
        QString name;
    };
    std::vector<Range> ranges;
    qsizetype at = 0;
    for (quint64 i = 0; i < count; ++i) {
        if (at + 46 > cd.size() || le32(c + at) != 0x02014b50u)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        quint64 packed = le32(c + at + 20);
        quint64 original = le32(c + at + 24);
        const int nameLen = le16(c + at + 28);
        const int extraLen = le16(c + at + 30);
        const int commentLen = le16(c + at + 32);
        quint64 offset = le32(c + at + 42);
        // Name, extra field and comment must all lie inside the directory before any of them is
        // read.
        if (at + 46 + nameLen + extraLen + commentLen > cd.size())
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        // Sizes and offset too large for their fields are in the zip64 field.
        for (qsizetype x = at + 46 + nameLen; x + 4 <= at + 46 + nameLen + extraLen;) {
            const int id = le16(c + x);
            const int len = le16(c + x + 2);
            if (id == 0x0001) {
                qsizetype v = x + 4;
                const qsizetype end = v + len;
                // The zip64 field holds only the values whose normal field is all ones, in the
                // fixed order original, packed, offset. So v moves on only when a value is taken:
                // if the offset alone is saturated, it sits in the first 8 bytes.
                auto take = [&](quint64 &field, quint64 wide) {
                    if (field == wide && v + 8 <= end) {
                        field = le64(c + v);
                        v += 8;
                    }
                };
                // The original size plays no part in the ranges; it is taken only to move v past
                // it when present.
                take(original, 0xFFFFFFFFu);
                take(packed, 0xFFFFFFFFu);
                take(offset, 0xFFFFFFFFu);
            }
            x += 4 + len;
        }
        const QString name = decodeStoredName(QByteArray(reinterpret_cast<const char *>(c + at + 46), nameLen));
        // The local header is at least 30 bytes and the name.
        ranges.push_back({offset, offset + 30 + static_cast<quint64>(nameLen) + packed, name});
        at += 46 + nameLen + extraLen + commentLen;
    }
    // Once sorted by start, comparing neighbours is enough: if an entry reaches into any later
    // one, it also reaches into the next. With ranges 0 to 130 and 100 to 200, 100 < 130 is
    // refused; a second start of 130 passes.
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].start < ranges[i - 1].end)
            return fail(err, Kind::Overlapping,
                        QStringLiteral("压缩文件 %1 中的 %2 与 %3 共用同一段数据，不是正常的压缩文件，不能解包")
                            .arg(shownName(path), messageHead(ranges[i - 1].name), messageHead(ranges[i].name)));
    return true;
}

} // namespace rt::archive_detail
