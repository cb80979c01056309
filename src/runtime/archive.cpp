/*
 * Packs named members into zip or arj archives and unpacks a caller's expected members from them.
 * Zip goes through libzip; arj headers are parsed here and the external arj program packs and
 * extracts. Reading follows one path: recognise the format, list the entries, match them against
 * the expected names and limits, then read the matched members and check their sizes again.
 * Writing builds the archive in a temporary place and moves it to the target last. Failures are
 * reported through one ArchiveError, which packArchive, unpackArchive and listArchive reset first.
 */
#include "runtime/archive.h"

#include "runtime/codec.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {
namespace {

using Kind = ArchiveError::Kind;

constexpr zip_uint32_t kDeflateLevel = 6;

// How long the arj program may take before it is stopped.
constexpr int kArjTimeoutMs = 10 * 60 * 1000;

// Set by setArjProgram; while it is empty, resolveArj searches the PATH.
QString g_arjProgram;

// Returns false in all cases, so that a check can report and leave in one statement. err may be
// null; the caller then learns only that the call failed. All three fields are replaced, so a
// later call overrides an earlier reason.
bool fail(ArchiveError *err, Kind kind, const QString &message, const QString &member = {}) {
    if (err) {
        err->kind = kind;
        err->member = member;
        err->message = message;
    }
    return false;
}

// fail() for the functions that return an optional or a pointer.
struct Refused {
    // The return type of the calling function picks the conversion: nullopt for an optional, a
    // null pointer for a unique_ptr.
    template <class T> operator std::optional<T>() const { return std::nullopt; }
    template <class T> operator std::unique_ptr<T>() const { return nullptr; }
};
Refused refuse(ArchiveError *err, Kind kind, const QString &message, const QString &member = {}) {
    fail(err, kind, message, member);
    return {};
}

QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }
QString shownName(const QString &path) { return QFileInfo(path).fileName(); }

// strerror gives bytes in the encoding of the locale, hence fromLocal8Bit.
QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// The texts of the libzip errors a user can meet, in the system's words.
QString zipErrorText(int code, const char *fallback) {
    // A code without a text of its own here falls through to libzip's message, which the caller
    // passes as fallback.
    switch (code) {
    case ZIP_ER_CRC: return QStringLiteral("校验和不符");
    case ZIP_ER_NOZIP: return QStringLiteral("找不到压缩文件的目录");
    case ZIP_ER_INCONS: return QStringLiteral("内容前后不一致");
    case ZIP_ER_EOF: return QStringLiteral("文件不完整");
    case ZIP_ER_READ: return QStringLiteral("读取出错");
    case ZIP_ER_WRITE: return QStringLiteral("写入出错");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("压缩方式不受支持");
    case ZIP_ER_ENCRNOTSUPP: return QStringLiteral("加密方式不受支持");
    case ZIP_ER_NOPASSWD: return QStringLiteral("需要密码");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_ZLIB: return QStringLiteral("压缩数据有误");
    default: return QString::fromLocal8Bit(fallback);
    }
}

QString zipErrorText(zip_error_t *e) { return zipErrorText(zip_error_code_zip(e), zip_error_strerror(e)); }

// A stored name as text: UTF-8 when the bytes are UTF-8, otherwise GB18030
// (what Chinese Windows archivers wrote).  Bytes that are neither keep the
// guess of the archive library, if any.
QString decodeStoredName(const QByteArray &raw, const char *guess = nullptr) {
    // The order matters: many UTF-8 sequences are also valid GB18030 and would come out as wrong
    // characters if that were tried first. Plain ASCII reads the same either way.
    if (isValidUtf8(raw))
        return QString::fromUtf8(raw);
    if (auto s = fromGb18030(raw))
        return *s;
    // Latin-1 has a character for each byte value, so this last resort cannot fail and keeps
    // different names different.
    return guess ? QString::fromUtf8(guess) : QString::fromLatin1(raw);
}

// A stored name with "\" read as a folder separator, as Windows archivers
// meant it.
QString normalisedName(const QString &stored) {
    QString n = stored;
    n.replace(u'\\', u'/');
    return n;
}

// "data/ABC.TXT" gives "ABC.TXT". Without a separator lastIndexOf returns -1, so mid(0) gives the
// whole name; a name that ends in a separator gives an empty string.
QString baseName(const QString &stored) {
    const QString n = normalisedName(stored);
    return n.mid(n.lastIndexOf(u'/') + 1);
}

// A name that would climb out of a folder or names an absolute place.
bool isUnsafeStoredName(const QString &stored) {
    const QString n = normalisedName(stored);
    if (n.startsWith(u'/'))
        return true;
    // Catches "C:/x" and also "C:x", which is relative to a drive.
    if (n.size() >= 2 && n[1] == u':' && n[0].isLetter())
        return true;
    // Whole parts are compared, so "a/../b" is refused while "a..b" passes. Backslashes have been
    // turned into slashes by now, so a climb written with them is found as well.
    const auto parts = n.split(u'/');
    for (const QString &p : parts)
        if (p == QLatin1String(".."))
            return true;
    return false;
}

// One entry as the reader needs it, whatever the format.
struct Entry {
    // The decoded name with its separators as stored, because the arj program has to be given the
    // name that the archive holds.
    QString stored;
    // The unpacked size as the header claims it. The limits are judged on this value, and the
    // readers then hold the real data to it.
    qint64 size = 0;
    bool isDirectory = false;
    bool encrypted = false;
    bool isLink = false;
    bool continues = false;   // part of a multi-volume archive
    // Set by zipEntries; libzip opens and deletes entries by this index.
    zip_uint64_t zipIndex = 0;
};

// Rejects the caller's list before the archive is looked at. Matching ignores case, so "A.txt" and
// "a.txt" would both claim the same entry and count as a repeat.
bool checkExpected(const std::vector<ExpectedMember> &expected, ArchiveError *err) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!isPlainMemberName(expected[i].name))
            return fail(err, Kind::BadMemberName,
                        QStringLiteral("“%1”不能作为压缩文件中的文件名").arg(expected[i].name), expected[i].name);
        for (size_t j = 0; j < i; ++j)
            if (expected[j].name.compare(expected[i].name, Qt::CaseInsensitive) == 0)
                return fail(err, Kind::BadMemberName,
                            QStringLiteral("要读取的文件名 %1 重复").arg(expected[i].name), expected[i].name);
    }
    return true;
}

// Finds the entry of each expected member: index into entries, or -1 for an
// absent optional one.  Refuses the whole archive for an unsafe name, and a
// member that is missing, ambiguous, a link, encrypted or too large.
bool matchExpected(const std::vector<Entry> &entries, const std::vector<ExpectedMember> &expected,
                   const UnpackOptions &options, std::vector<int> &found, ArchiveError *err) {
    for (const Entry &e : entries)
        if (isUnsafeStoredName(e.stored))
            return fail(err, Kind::UnsafeName, QStringLiteral("压缩文件中的文件名“%1”不安全，不能解包").arg(messageHead(e.stored)),
                        e.stored);
    // Runs parallel to expected. Only an optional member can still have -1 when the loop has
    // finished.
    found.assign(expected.size(), -1);
    for (size_t i = 0; i < expected.size(); ++i) {
        const QString &want = expected[i].name;
        QStringList matches;
        // Folders and case are ignored: "data/ABC.TXT" answers to "abc.txt". The scan does not
        // stop at the first hit, because a second one makes the choice ambiguous and refuses the
        // archive.
        for (size_t k = 0; k < entries.size(); ++k) {
            const Entry &e = entries[k];
            if (e.isDirectory || baseName(e.stored).compare(want, Qt::CaseInsensitive) != 0)
                continue;
            matches << e.stored;
            found[i] = static_cast<int>(k);
        }
        if (matches.isEmpty()) {
            if (expected[i].optional)
                continue;
            return fail(err, Kind::MemberMissing, QStringLiteral("压缩文件中缺少 %1").arg(want), want);
        }
        if (matches.size() > 1)
            return fail(err, Kind::Ambiguous,
                        QStringLiteral("压缩文件中有多个 %1（%2），无法确定读取哪一个")
                            .arg(want, matches.join(QStringLiteral("、"))),
                        want);
        // Exactly one entry has matched here, so found[i] is a valid index.
        const Entry &e = entries[static_cast<size_t>(found[i])];
        if (e.isLink)
            return fail(err, Kind::UnsafeName,
                        QStringLiteral("压缩文件中的 %1 是一个链接，不能解包").arg(e.stored), want);
        if (e.encrypted)
            return fail(err, Kind::Encrypted, QStringLiteral("压缩文件中的 %1 已加密，不能解包").arg(e.stored), want);
        if (e.continues)
            return fail(err, Kind::Unsupported,
                        QStringLiteral("压缩文件中的 %1 分卷存放，不能解包").arg(e.stored), want);
        // Tested after the match by base name, so that a file in a folder gets this message and
        // not the one for a missing member.
        if (options.topLevelOnly && normalisedName(e.stored).contains(u'/'))
            return fail(err, Kind::InFolder,
                        QStringLiteral("压缩文件中的 %1 在子目录中，不是本系统生成的文件，不能读取").arg(e.stored), want);
        // A size equal to the limit still passes.
        if (e.size > options.maxMemberSize || e.size < 0)
            return fail(err, Kind::Oversized,
                        QStringLiteral("压缩文件中的 %1 过大（%2 字节，最多允许 %3 字节）")
                            .arg(e.stored)
                            .arg(e.size)
                            .arg(options.maxMemberSize),
                        want);
    }
    // The members together, as their headers give them; what comes out is
    // held to these sizes as it is read.
    qint64 total = 0;
    // Members that are each within their own limit can still be too much together: with a member
    // limit of 80 and a total of 100, sizes of 60 and 50 give 110 and are refused. Absent members
    // add nothing.
    for (int k : found)
        if (k >= 0)
            total += entries[static_cast<size_t>(k)].size;
    if (total > options.maxTotalSize)
        return fail(err, Kind::Oversized,
                    QStringLiteral("压缩文件中要读取的文件共 %1 字节，超过了允许的 %2 字节")
                        .arg(total)
                        .arg(options.maxTotalSize));
    return true;
}

// The screen of an expected member, or none.
std::unique_ptr<MemberScreen> screenFor(const UnpackOptions &options, const QString &expected) {
    // Asked for once for each member that is read, so a screen may keep state from one piece of
    // data to the next.
    return options.screen ? options.screen(expected) : nullptr;
}

// Shows one piece of a member to its screen. Without a screen the bytes pass; a refusal becomes
// Kind::Refused with the screen's own reason.
bool screened(MemberScreen *screen, QByteArrayView bytes, const QString &member, ArchiveError *err) {
    QString why;
    if (!screen || screen->feed(bytes, &why))
        return true;
    return fail(err, Kind::Refused, why, member);
}

// Runs after the last piece and after the length check, for rules that can only be judged on a
// complete member. An empty member yields no pieces, so this is the only call its screen gets.
bool screenDone(MemberScreen *screen, const QString &member, ArchiveError *err) {
    QString why;
    if (!screen || screen->finish(&why))
        return true;
    return fail(err, Kind::Refused, why, member);
}

// ---- zip --------------------------------------------------------------

struct ZipCloser {
    // zip_discard closes without writing, so leaving a function early never stores half-made
    // changes.
    void operator()(zip_t *za) const {
        if (za)
            zip_discard(za);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr openZipForReading(const QString &path, ArchiveError *err) {
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        // Taken before zip_error_fini, which releases the text that zip_error_strerror hands out.
        const QString why = zipErrorText(&e);
        const int sys = zip_error_code_system(&e);
        zip_error_fini(&e);
        // Separates a file that is not there and one that cannot be read from one whose content is
        // at fault. The remaining codes count as damage, since the callers have already recognised
        // the zip marker in the first bytes.
        if (code == ZIP_ER_NOENT)
            fail(err, Kind::FileMissing, QStringLiteral("找不到文件 %1").arg(shownPath(path)));
        else if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_SEEK)
            fail(err, Kind::Unreadable,
                 QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), sys ? errnoText(sys) : why));
        else if (code == ZIP_ER_MEMORY)
            fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), why));
        else
            fail(err, Kind::Damaged, QStringLiteral("压缩文件 %1 不完整或已损坏（%2）").arg(shownName(path), why));
    }
    // A failed open gives an empty pointer, with err already filled.
    return ZipPtr(za);
}

// Turns libzip's directory into Entry records in archive order, folders included, without reading
// any member data. One entry that cannot be described fails the whole listing.
bool zipEntries(zip_t *za, const QString &path, std::vector<Entry> &out, ArchiveError *err) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    out.clear();
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto idx = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // The raw bytes are asked for because libzip's own guess knows UTF-8 and CP437, which
        // would garble Chinese names; decodeStoredName decides instead.
        if (zip_stat_index(za, idx, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail(err, Kind::Damaged,
                        QStringLiteral("压缩文件 %1 已损坏（%2）").arg(shownName(path), zipErrorText(zip_get_error(za))));
        Entry e;
        e.zipIndex = idx;
        e.stored = decodeStoredName(QByteArray(st.name), zip_get_name(za, idx, ZIP_FL_ENC_GUESS));
        // Both separators are tested, because the stored name has not been normalised yet.
        e.isDirectory = e.stored.endsWith(u'/') || e.stored.endsWith(u'\\');
        // The clamp keeps a claimed size above INT64_MAX positive, so that it fails the limit
        // instead of wrapping to a negative number. An entry without a stated size counts as 0,
        // and data that comes out of it is then a mismatch.
        e.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(std::min<zip_uint64_t>(st.size, INT64_MAX)) : 0;
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        // For an entry made on Unix the upper 16 bits of the attributes are the file mode:
        // 0xA1FF0000 gives 0xA1FF, octal 120777, a symbolic link. For other systems these bits are
        // not interpreted.
        if (zip_file_get_external_attributes(za, idx, 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attr >> 16);
            e.isLink = S_ISLNK(mode);
            e.isDirectory = e.isDirectory || S_ISDIR(mode);
        }
        out.push_back(e);
    }
    return true;
}

// Reads one member into bytes and holds it, piece by piece, to the member limit, the header's size
// and the screen. After a failure bytes may contain part of the member, so the caller must drop
// it; unpackZip does so by returning nothing.
bool readZipMember(zip_t *za, const Entry &e, const QString &path, const UnpackOptions &options, QByteArray &bytes,
                   MemberScreen *screen, ArchiveError *err) {
    const QString damaged = QStringLiteral("压缩文件 %1 已损坏，不能读取其中的 %2（%3）");
    zip_file_t *f = zip_fopen_index(za, e.zipIndex, 0);
    if (!f)
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, zipErrorText(zip_get_error(za))),
                    e.stored);
    bytes.clear();
    // The room is reserved once; the minimum keeps a large claimed size from asking for more
    // memory than the limit allows.
    bytes.reserve(static_cast<qsizetype>(std::min(e.size, options.maxMemberSize)));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        // libzip checks the CRC when the data reaches its end, so a wrong checksum also arrives
        // here as a negative count.
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, zipErrorText(zip_file_get_error(f))),
                 e.stored);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // The header's size is not trusted: count what really comes out.
        if (bytes.size() + n > options.maxMemberSize) {
            fail(err, Kind::Oversized,
                 QStringLiteral("压缩文件中的 %1 过大（超过允许的 %2 字节）").arg(e.stored).arg(options.maxMemberSize),
                 e.stored);
            ok = false;
            break;
        }
        // Nor does a member yield more than its header said: the limits
        // were judged on that size.
        if (bytes.size() + n > e.size) {
            fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, QStringLiteral("长度不符")), e.stored);
            ok = false;
            break;
        }
        // The screen sees a piece before it is kept, so a refusal ends the reading without
        // unpacking the rest.
        if (!screened(screen, QByteArrayView(buf, static_cast<qsizetype>(n)), e.stored, err)) {
            ok = false;
            break;
        }
        bytes.append(buf, static_cast<qsizetype>(n));
    }
    // Closed on each path out of the loop. Its own error counts only when nothing failed before,
    // so that the first reason stands.
    const int rc = zip_fclose(f);
    if (ok && rc != 0) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, rc);
        fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, zipErrorText(&ze)), e.stored);
        zip_error_fini(&ze);
        return false;
    }
    // The loop stops data that runs too long; this finds data that ends early, such as 80 bytes
    // where the header said 100.
    if (ok && bytes.size() != e.size)
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, QStringLiteral("长度不符")), e.stored);
    // When ok is false, err is already set and the screen is not asked for its final word.
    return ok && screenDone(screen, e.stored, err);
}

// ---- the zip directory ----------------------------------------------------

// Where each entry's data lies, read from the archive's central directory
// (the library does not tell): no two entries may share or overlap their
// data, as no archiver writes them so and a crafted archive does so to
// multiply one compressed stream.
quint16 le16(const uchar *p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned before the shift, because a top byte of 0x80 or more would not
// fit a signed int. The bytes 50 4B 05 06 give 0x06054b50.
quint32 le32(const uchar *p) {
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16) |
           (static_cast<quint32>(p[3]) << 24);
}
// The low half comes first, as in the shorter fields.
quint64 le64(const uchar *p) { return static_cast<quint64>(le32(p)) | (static_cast<quint64>(le32(p + 4)) << 32); }

// Reads the file through a handle of its own, beside libzip. It finds the end record, follows it
// to the central directory, turns each entry into the byte range of its local header and data,
// sorts the ranges and refuses the archive when two overlap.
bool zipDataApart(const QString &path, ArchiveError *err) {
    const QString damaged = QStringLiteral("压缩文件 %1 不完整或已损坏（%2）");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    const qint64 size = f.size();
    // The end record takes 22 bytes, a comment of up to 65535 may follow it and a zip64 locator of
    // 20 may precede it, so this tail can hold all three. A shorter file is read whole.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (!f.seek(size - tailSize))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    const QByteArray tail = f.read(tailSize);
    const auto *t = reinterpret_cast<const uchar *>(tail.constData());
    qsizetype eocd = -1;
    // Searched from the back, so that the same four bytes inside earlier member data are not taken
    // for the end record. The start leaves room for the 22 fixed bytes read below; a tail shorter
    // than that never enters the loop.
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
    // A field filled with ones says that the real value is in the zip64 end record. The locator
    // directly before the end record tells where that is; when there is no locator, the values are
    // used as they stand.
    if ((count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) && eocd >= 20 &&
        le32(t + eocd - 20) == 0x07064b50u) {
        const quint64 at = le64(t + eocd - 20 + 8);
        if (at > static_cast<quint64>(size) || !f.seek(static_cast<qint64>(at)))
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        const QByteArray z = f.read(56);
        const auto *zp = reinterpret_cast<const uchar *>(z.constData());
        // The length is tested first, so that the signature and the fields below are not read
        // beyond a short buffer.
        if (z.size() != 56 || le32(zp) != 0x06064b50u)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        count = le64(zp + 32);
        cdSize = le64(zp + 40);
        cdOffset = le64(zp + 48);
    }
    // The second test subtracts instead of adding, so it cannot wrap, and the first test ensures
    // that the difference is not negative. An entry takes at least 46 bytes, which bounds the
    // count before the loop: a directory of 460 bytes lets 11 through, not 12, and the loop's own
    // check then finds that the eleventh does not fit.
    if (cdOffset > static_cast<quint64>(size) || cdSize > static_cast<quint64>(size) - cdOffset ||
        count > cdSize / 46 + 1 || !f.seek(static_cast<qint64>(cdOffset)))
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
    const QByteArray cd = f.read(static_cast<qint64>(cdSize));
    if (cd.size() != static_cast<qsizetype>(cdSize))
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件不完整")));
    const auto *c = reinterpret_cast<const uchar *>(cd.constData());
    // end is the first byte after the data, so ranges that merely touch do not overlap.
    struct Range {
        quint64 start, end;
        QString name;
    };
    std::vector<Range> ranges;
    qsizetype at = 0;
    for (quint64 i = 0; i < count; ++i) {
        // The 46 fixed bytes have to lie inside the directory before the lengths in them are read;
        // the test further down does the same for the name, extra field and comment.
        if (at + 46 > cd.size() || le32(c + at) != 0x02014b50u)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        quint64 packed = le32(c + at + 20);
        quint64 original = le32(c + at + 24);
        const int nameLen = le16(c + at + 28);
        const int extraLen = le16(c + at + 30);
        const int commentLen = le16(c + at + 32);
        quint64 offset = le32(c + at + 42);
        if (at + 46 + nameLen + extraLen + commentLen > cd.size())
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("目录有误")));
        // Sizes and offset too large for their fields are in the zip64 field.
        for (qsizetype x = at + 46 + nameLen; x + 4 <= at + 46 + nameLen + extraLen;) {
            const int id = le16(c + x);
            const int len = le16(c + x + 2);
            if (id == 0x0001) {
                qsizetype v = x + 4;
                const qsizetype end = v + len;
                // The zip64 field holds only those values whose ordinary field is full, one after
                // the other. The calls below must therefore keep the order original, packed,
                // offset: when the offset alone is full, the first 8 bytes belong to it.
                auto take = [&](quint64 &field, quint64 wide) {
                    if (field == wide && v + 8 <= end) {
                        field = le64(c + v);
                        v += 8;
                    }
                };
                take(original, 0xFFFFFFFFu);
                take(packed, 0xFFFFFFFFu);
                take(offset, 0xFFFFFFFFu);
            }
            x += 4 + len;
        }
        // The range built below leaves out the local header's extra field, so it is never longer
        // than what the entry really takes. Offset 0, a name of 5 bytes and 100 packed bytes give
        // 0 to 135, and the next entry may start at 135.
        const QString name = decodeStoredName(QByteArray(reinterpret_cast<const char *>(c + at + 46), nameLen));
        // The local header is at least 30 bytes and the name.
        ranges.push_back({offset, offset + 30 + static_cast<quint64>(nameLen) + packed, name});
        at += 46 + nameLen + extraLen + commentLen;
    }
    // Once sorted by start, comparing neighbours is enough: a range that reaches into any later
    // one also reaches into the next, whose start is no greater. Two entries at the same offset
    // are found too, because each range is at least 30 bytes long.
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].start < ranges[i - 1].end)
            return fail(err, Kind::Overlapping,
                        QStringLiteral("压缩文件 %1 中的 %2 与 %3 共用同一段数据，不是正常的压缩文件，不能解包")
                            .arg(shownName(path), messageHead(ranges[i - 1].name), messageHead(ranges[i].name)));
    return true;
}

// ---- arj --------------------------------------------------------------

// The arj headers are read here only to list the archive: names for the
// matching, sizes and flags for the refusals.  The program does the rest.
constexpr quint8 kArjGarbled = 0x01;
constexpr quint8 kArjVolume = 0x04;
constexpr quint8 kArjExtFile = 0x08;
constexpr quint8 kArjHostUnix = 2;
constexpr quint8 kArjTypeMain = 2;
constexpr quint8 kArjTypeDirectory = 3;
constexpr quint8 kArjTypeLabel = 4;
constexpr quint8 kArjTypeChapter = 5;
// Largest basic header accepted. A larger claim is refused before the header is read, so one read
// asks for at most 2604 bytes, checksum included.
constexpr int kArjMaxHeader = 2600;


// Walks the file from the front: the main header, then one header for each entry, followed by its
// extended headers and packed data, which are skipped by seeking. A header size of zero ends the
// archive properly; a file that stops without it is reported as damaged.
bool arjEntries(const QString &path, std::vector<Entry> &out, bool &volumeArchive, ArchiveError *err) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    const qint64 total = f.size();
    const QString damaged = QStringLiteral("压缩文件 %1 不完整或已损坏（%2）");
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
            // The position is compared with the file's size because QFile can seek beyond the end
            // without an error.
            if (f.pos() + extSize + 4 > total || !f.seek(f.pos() + extSize + 4))
                return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件不完整")));
        }
        const auto *b = reinterpret_cast<const uchar *>(basic.constData());
        const int firstSize = b[0];
        // firstSize is the offset of the name. At least 30 keeps the fixed fields read below, the
        // last of them at 26 and 27, in front of it, and the upper bound keeps the name's start
        // within the header.
        if (firstSize < 30 || firstSize > basicSize)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件头有误")));
        const quint8 flags = b[4];
        const quint8 type = b[6];
        const quint32 packed = le32(b + 12);
        const quint32 original = le32(b + 16);
        const quint16 mode = le16(b + 26);
        const char *nameStart = basic.constData() + firstSize;
        // The name has to end with a zero byte inside the header. With firstSize 34 and basicSize
        // 50 there are 16 bytes left: a length of 16 means that no zero was found, so 15 is the
        // longest name that passes.
        const auto nameLen = static_cast<qsizetype>(qstrnlen(nameStart, static_cast<uint>(basicSize - firstSize)));
        if (nameLen == basicSize - firstSize)
            return fail(err, Kind::Damaged, damaged.arg(shownName(path), QStringLiteral("文件名有误")));
        // The first header describes the archive itself, so it must be of the main type and yields
        // no entry.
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
        // Labels and chapter marks are not files. They are left out only after the seek, so that
        // the next header is read from the right place.
        if (type == kArjTypeLabel || type == kArjTypeChapter)
            continue;
        Entry e;
        e.stored = decodeStoredName(QByteArray(nameStart, nameLen));
        e.size = original;
        e.isDirectory = type == kArjTypeDirectory;
        e.encrypted = flags & kArjGarbled;
        // One flag marks a file that goes on in the next volume, the other one that began in an
        // earlier volume. Either way this archive does not hold all of it, and matchExpected
        // refuses it when it is asked for.
        e.continues = (flags & (kArjVolume | kArjExtFile)) != 0;
        // The mode field is read as a Unix mode only when the header names Unix as its host.
        e.isLink = b[3] == kArjHostUnix && S_ISLNK(static_cast<mode_t>(mode));
        out.push_back(e);
    }
    return true;
}

// The arj program to run, or "" with err set.
QString resolveArj(ArchiveError *err) {
    // A program that has been set is the only candidate: when it is missing or not executable, the
    // PATH is not searched instead, and the message names the configured path.
    const QString set = g_arjProgram;
    QString program = set.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("arj")) : set;
    if (!program.isEmpty()) {
        QFileInfo fi(program);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    fail(err, Kind::ArjMissing,
         set.isEmpty() ? QStringLiteral("找不到 arj 程序，不能处理 arj 格式的压缩文件（请安装 arj）")
                       : QStringLiteral("找不到 arj 程序 %1，不能处理 arj 格式的压缩文件").arg(shownPath(set)));
    return {};
}

// The last lines the program printed, for a failure message.
QString outputTail(const QByteArray &output) {
    QStringList lines;
    for (const QByteArray &l : output.split('\n')) {
        const QString t = QString::fromLocal8Bit(l).trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    while (lines.size() > 3)
        lines.removeFirst();
    return lines.join(QStringLiteral("；"));
}

// Runs arj with args in workDir, stdin closed, waited for.  fileLimit caps
// every file the program writes (0: no cap).
bool runArj(const QStringList &args, const QString &workDir, qint64 fileLimit, QByteArray &output, bool &tooLarge,
            ArchiveError *err) {
    tooLarge = false;
    const QString program = resolveArj(err);
    if (program.isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(workDir);
    // Error output is merged in so that outputTail and the search for "encrypted" in unpackArj see
    // it. With the null device as input, a question from the program meets the end of file and
    // cannot wait for an answer.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    if (fileLimit > 0) {
        // Runs in the child before the program is started there, so the cap binds arj and not this
        // process. Writing beyond it raises SIGXFSZ, whose default action ends the program
        // abnormally, which exitStatus shows below.
        p.setChildProcessModifier([fileLimit] {
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(fileLimit);
            ::setrlimit(RLIMIT_FSIZE, &rl);
        });
    }
    p.start();
    if (!p.waitForStarted())
        return fail(err, Kind::ArjMissing,
                    QStringLiteral("不能启动 arj 程序 %1：%2").arg(shownPath(program), p.errorString()));
    if (!p.waitForFinished(kArjTimeoutMs)) {
        p.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        return fail(err, Kind::ArjFailed, QStringLiteral("arj 程序在规定时间内未能完成，已停止"));
    }
    // Read before the exit status is judged, because unpackArj looks into the output of a failed
    // run.
    output = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit) {
        // With a cap in force, an abnormal end is taken to mean that the cap was reached;
        // unpackArj then reports the member as oversized.
        tooLarge = fileLimit > 0;
        return fail(err, Kind::ArjFailed, QStringLiteral("arj 程序异常终止"));
    }
    if (p.exitCode() != 0)
        return fail(err, Kind::ArjFailed,
                    QStringLiteral("arj 程序执行出错（返回码 %1）：%2").arg(p.exitCode()).arg(outputTail(output)));
    return true;
}

// A file name in a folder, read back as raw bytes (the arj program writes
// the stored bytes as they are).
struct DiskFile {
    // The bytes as the file system has them. The decoded name is for comparison only, since
    // encoding it again need not give the same bytes.
    QByteArray rawPath;
    QString name;
    qint64 size = 0;
    bool regular = false;
};

// A folder that cannot be opened gives an empty list, which unpackArj reports as a member that was
// not extracted.
std::vector<DiskFile> listFolder(const QString &dir) {
    std::vector<DiskFile> out;
    const QByteArray d = QFile::encodeName(dir);
    DIR *h = ::opendir(d.constData());
    if (!h)
        return out;
    while (dirent *de = ::readdir(h)) {
        const QByteArray raw(de->d_name);
        if (raw == "." || raw == "..")
            continue;
        DiskFile f;
        f.rawPath = d + '/' + raw;
        f.name = decodeStoredName(raw);
        struct stat st {};
        // lstat describes a link itself and not its destination, so a link does not count as
        // regular. When the call fails, regular stays false and the file is not accepted.
        if (::lstat(f.rawPath.constData(), &st) == 0) {
            f.regular = S_ISREG(st.st_mode);
            f.size = st.st_size;
        }
        out.push_back(f);
    }
    ::closedir(h);
    return out;
}

// Reads a file the program wrote, at most limit bytes (more is a damaged
// member), through the member's screen.  False with err set by the screen,
// or with err untouched for a file that cannot be read or is too long.
bool readRawFile(const QByteArray &rawPath, qint64 limit, QByteArray &bytes, MemberScreen *screen,
                 const QString &member, ArchiveError *err) {
    // O_NOFOLLOW makes the open fail on a symbolic link, in line with the regular-file test in
    // unpackArj.
    const int fd = ::open(rawPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bytes.clear();
    bytes.reserve(static_cast<qsizetype>(limit));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read broken off by a signal is repeated; this has to stand before the general error
        // test, which would give up.
        if (n < 0 && errno == EINTR)
            continue;
        // Exactly limit bytes pass, and the first byte beyond them ends the reading.
        if (n < 0 || bytes.size() + n > limit) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!screened(screen, QByteArrayView(buf, n), member, err)) {
            ok = false;
            break;
        }
        bytes.append(buf, n);
    }
    ::close(fd);
    return ok;
}

// Matches the entries from the headers parsed here, then has the arj program extract each matched
// member into a temporary folder and reads it back from there. One member that fails drops the
// whole result, including those already read.
std::optional<UnpackedArchive> unpackArj(const QString &path, const std::vector<ExpectedMember> &expected,
                                         ArchiveError *err, const UnpackOptions &options) {
    std::vector<Entry> entries;
    bool volumeArchive = false;
    if (!arjEntries(path, entries, volumeArchive, err))
        return std::nullopt;
    std::vector<int> found;
    if (!matchExpected(entries, expected, options, found, err))
        return std::nullopt;
    UnpackedArchive result;
    result.format = ArchiveFormat::Arj;
    // All expected members are entered as absent first, so that result.members[i] belongs to
    // expected[i] and an optional member that was not found needs no further step.
    for (const ExpectedMember &m : expected)
        result.members.push_back({m.name, {}, {}, false});
    // With nothing to extract the program is not needed, so an archive that lacks just optional
    // members can be read on a machine without arj.
    bool any = false;
    for (int i : found)
        any = any || i >= 0;
    if (!any)
        return result;

    // The program works on a copy in a folder of its own, so neither the
    // package's folder nor odd characters in its path play any part.
    QTemporaryDir work;
    if (!work.isValid())
        return refuse(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录：%1").arg(work.errorString()));
    const QString copy = work.filePath(QStringLiteral("package.arj"));
    const QString outDir = work.filePath(QStringLiteral("out"));
    QString why;
    if (!copyFileReplace(path, copy, &why))
        return refuse(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), why));
    if (!QDir().mkdir(outDir))
        return refuse(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录 %1").arg(shownPath(outDir)));
    // Only the expected members are extracted, one at a time, each into
    // a folder of its own and held to the size its header gave (a file
    // the program writes beyond it stops the program), so that nothing
    // else of the archive reaches the disk and the limits judged on the
    // headers hold for what comes out.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (found[i] < 0)
            continue;
        const Entry &e = entries[static_cast<size_t>(found[i])];
        // The name is given to the program as it is stored: one that it
        // would take as a switch, a list file or a pattern is not asked for.
        if (e.stored.startsWith(u'-') || e.stored.startsWith(u'!') || e.stored.contains(u'*') || e.stored.contains(u'?'))
            return refuse(err, Kind::UnsafeName,
                          QStringLiteral("压缩文件中的文件名“%1”不安全，不能解包").arg(messageHead(e.stored)),
                          expected[i].name);
        // Relative, because the program runs in the work folder; the ending slash marks the
        // argument as the target folder. The folder is named by the index, so no member name plays
        // a part in it.
        const QString memberDir = QStringLiteral("out/%1/").arg(i);
        if (!QDir().mkpath(work.filePath(memberDir)))
            return refuse(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录 %1").arg(shownPath(work.filePath(memberDir))));
        QByteArray output;
        bool tooLarge = false;
        // The cap is one byte above the header's size: a file that is one byte too long is still
        // written and then refused by readRawFile, while a longer one stops the program. The extra
        // byte also matters for an empty member, since a cap of 0 would mean none at all.
        if (!runArj({QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("package.arj"), memberDir, e.stored},
                    work.path(), e.size + 1, output, tooLarge, err)) {
            // runArj has already filled err, and these branches replace its text with a more exact
            // one. A program that is missing matches none of them and keeps its own message.
            if (tooLarge)
                fail(err, Kind::Oversized,
                     QStringLiteral("压缩文件中的 %1 解出的内容超过了其文件头所记的 %2 字节").arg(e.stored).arg(e.size),
                     expected[i].name);
            else if (err && err->kind == Kind::ArjFailed && output.contains("encrypted"))
                fail(err, Kind::Encrypted, QStringLiteral("压缩文件 %1 已加密，不能解包").arg(shownName(path)));
            else if (err && err->kind == Kind::ArjFailed)
                err->message = QStringLiteral("压缩文件 %1 未能解包：%2").arg(shownName(path), err->message);
            return std::nullopt;
        }
        const std::vector<DiskFile> files = listFolder(work.filePath(memberDir));
        const QString want = baseName(e.stored);
        const DiskFile *hit = nullptr;
        // The program drops folders; a name whose "\\" it kept stays whole.
        for (const DiskFile &f : files)
            if (f.name == want || f.name == e.stored.mid(e.stored.lastIndexOf(u'/') + 1))
                hit = &f;
        // The folder was made for this member alone, so it must contain exactly one file, with the
        // expected name and of the regular kind. Anything else means that the extraction did not
        // do what was asked.
        if (files.size() != 1 || !hit || !hit->regular)
            return refuse(err, Kind::Damaged,
                          QStringLiteral("压缩文件 %1 未能解出 %2").arg(shownName(path), e.stored), expected[i].name);
        UnpackedMember &m = result.members[i];
        const std::unique_ptr<MemberScreen> screen = screenFor(options, expected[i].name);
        if (!readRawFile(hit->rawPath, e.size, m.bytes, screen.get(), e.stored, err)) {
            // Kind::None here means that the screen refused nothing and the file could not be read
            // or was too long. This relies on unpackArchive having reset err at the start.
            if (err && err->kind == Kind::None)
                fail(err, Kind::Damaged, QStringLiteral("压缩文件 %1 已损坏，%2 长度不符").arg(shownName(path), e.stored));
            if (err)
                err->member = expected[i].name;
            return std::nullopt;
        }
        // readRawFile stops a file that is too long; one that is too short is found here.
        if (m.bytes.size() != e.size)
            return refuse(err, Kind::Damaged,
                        QStringLiteral("压缩文件 %1 已损坏，%2 长度不符").arg(shownName(path), e.stored),
                        expected[i].name);
        if (!screenDone(screen.get(), e.stored, err)) {
            if (err)
                err->member = expected[i].name;
            return std::nullopt;
        }
        ::unlink(hit->rawPath.constData());
        // Set at the very end, so present is true only for a member whose length and screen have
        // both passed.
        m.storedName = e.stored;
        m.present = true;
    }
    return result;
}

// Keeps the archive open from the listing to the last member, because the indexes stored in
// entries belong to this handle. ZipPtr closes it on each return.
std::optional<UnpackedArchive> unpackZip(const QString &path, const std::vector<ExpectedMember> &expected,
                                         ArchiveError *err, const UnpackOptions &options) {
    ZipPtr za = openZipForReading(path, err);
    if (!za)
        return std::nullopt;
    std::vector<Entry> entries;
    if (!zipEntries(za.get(), path, entries, err))
        return std::nullopt;
    std::vector<int> found;
    // The overlap test comes before matching, so an archive whose entries share data is refused
    // whichever members are asked for.
    if (!zipDataApart(path, err) || !matchExpected(entries, expected, options, found, err))
        return std::nullopt;
    UnpackedArchive result;
    result.format = ArchiveFormat::Zip;
    for (size_t i = 0; i < expected.size(); ++i) {
        UnpackedMember m{expected[i].name, {}, {}, false};
        if (found[i] >= 0) {
            const Entry &e = entries[static_cast<size_t>(found[i])];
            const std::unique_ptr<MemberScreen> screen = screenFor(options, expected[i].name);
            // readZipMember reports the stored name; callers know the member by the name they
            // expected, so that one replaces it.
            if (!readZipMember(za.get(), e, path, options, m.bytes, screen.get(), err)) {
                if (err)
                    err->member = expected[i].name;
                return std::nullopt;
            }
            m.storedName = e.stored;
            m.present = true;
        }
        // Absent members are added too, so that the result follows expected in number and order.
        result.members.push_back(std::move(m));
    }
    return result;
}

// ---- packing ----------------------------------------------------------

bool checkPackMembers(const std::vector<PackMember> &members, ArchiveError *err) {
    if (members.empty())
        return fail(err, Kind::BadMemberName, QStringLiteral("没有要压缩的文件"));
    for (size_t i = 0; i < members.size(); ++i) {
        const PackMember &m = members[i];
        if (!isPlainMemberName(m.name))
            return fail(err, Kind::BadMemberName, QStringLiteral("“%1”不能作为压缩文件中的文件名").arg(m.name), m.name);
        // Names that differ only in case would give an archive that matchExpected later refuses as
        // ambiguous.
        for (size_t j = 0; j < i; ++j)
            if (members[j].name.compare(m.name, Qt::CaseInsensitive) == 0)
                return fail(err, Kind::BadMemberName,
                            QStringLiteral("压缩文件中的文件名 %1 重复").arg(m.name), m.name);
        // An empty sourceFile means that the content is in bytes, which may itself be empty.
        // Source files are tested here, before a temporary file exists or the target is touched.
        if (!m.sourceFile.isEmpty()) {
            QFileInfo fi(m.sourceFile);
            if (!fi.exists())
                return fail(err, Kind::FileMissing, QStringLiteral("找不到文件 %1").arg(shownPath(m.sourceFile)), m.name);
            if (!fi.isFile() || !fi.isReadable())
                return fail(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1").arg(shownPath(m.sourceFile)),
                            m.name);
        }
    }
    return true;
}

// Ignores folder and case just as matchExpected does, so an update finds each old entry that would
// compete with a new one: "old/A.TXT" counts as listed when "a.txt" is packed.
bool isListedName(const QString &stored, const std::vector<PackMember> &members) {
    const QString base = baseName(stored);
    for (const PackMember &m : members)
        if (base.compare(m.name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A fresh, empty file beside target for the new archive.
QString makeTempBeside(const QString &target, ArchiveError *err) {
    QString why;
    const QString tmp = makeTempFileBeside(target, &why);
    if (tmp.isEmpty())
        fail(err, Kind::WriteFailed, QStringLiteral("不能写入压缩文件 %1：%2").arg(shownPath(target), why));
    return tmp;
}

// Puts the finished temporary archive in the place of target.
bool commitArchive(const QString &tmp, const QString &target, ArchiveError *err) {
    QString why;
    if (!replaceWithFinishedFile(tmp, target, &why))
        return fail(err, Kind::WriteFailed, QStringLiteral("不能写入压缩文件 %1：%2").arg(shownPath(target), why));
    return true;
}

// Removes a temporary file unless it has been committed.
struct TempGuard {
    // Emptied by packZip once the archive is in place; until then each return removes the file.
    QString path;
    ~TempGuard() {
        if (!path.isEmpty())
            ::unlink(QFile::encodeName(path).constData());
    }
};

// Reports in existing whether the target is there and decides whether it may be written. Replace
// does not look at its content, but an update demands the same format, so an arj archive under a
// zip name is refused rather than added to.
bool existingMatches(const QString &target, ArchiveFormat format, PackMode mode, bool &existing, ArchiveError *err) {
    QFileInfo fi(target);
    existing = fi.exists();
    if (existing && !fi.isFile())
        return fail(err, Kind::WriteFailed, QStringLiteral("不能写入压缩文件 %1：同名的目录已存在").arg(shownPath(target)));
    if (!existing || mode == PackMode::Replace)
        return true;
    // The probe has an error of its own that is not passed on, since the message below covers an
    // unreadable file, an unknown format and the other format alike.
    ArchiveError probe;
    auto f = archiveFormat(target, &probe);
    if (!f || *f != format)
        return fail(err, Kind::NotArchive,
                    QStringLiteral("已有的文件 %1 不是有效的%2压缩文件，未作改动")
                        .arg(shownPath(target), format == ArchiveFormat::Zip ? QStringLiteral(" zip ")
                                                                             : QStringLiteral(" arj ")));
    return true;
}

// Builds the archive in a temporary file and puts it in place last, so a failure before that
// leaves the target as it was. An update starts from a copy of the target; an update without a
// target simply makes a new archive.
bool packZip(const QString &target, const std::vector<PackMember> &members, PackMode mode, ArchiveError *err) {
    bool existing = false;
    if (!existingMatches(target, ArchiveFormat::Zip, mode, existing, err))
        return false;
    TempGuard tmp{makeTempBeside(target, err)};
    if (tmp.path.isEmpty())
        return false;
    const bool update = existing && mode == PackMode::Update;
    QString why;
    if (update && !copyFileReplace(target, tmp.path, &why))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取压缩文件 %1：%2").arg(shownPath(target), why));

    int code = 0;
    // For a new archive the temporary file exists but is empty, so libzip is told to start over;
    // for an update it is a copy of the target and is opened with its content.
    zip_t *za = zip_open(QFile::encodeName(tmp.path).constData(), update ? 0 : (ZIP_CREATE | ZIP_TRUNCATE), &code);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString text = zipErrorText(&e);
        zip_error_fini(&e);
        return fail(err, update ? Kind::Damaged : Kind::WriteFailed,
                    update ? QStringLiteral("已有的压缩文件 %1 已损坏（%2），未作改动").arg(shownPath(target), text)
                           : QStringLiteral("不能写入压缩文件 %1：%2").arg(shownPath(target), text));
    }
    // From here on an early return discards the pending changes.
    ZipPtr guard(za);
    const QString writeFailed = QStringLiteral("不能写入压缩文件 %1：%2");
    if (update) {
        std::vector<Entry> entries;
        if (!zipEntries(za, target, entries, err))
            return false;
        // Entries that a new member replaces go first, in whatever folder or case they stand, or
        // the archive would hold two candidates for one name. zip_delete marks an entry without
        // renumbering the others, so the indexes collected before stay usable.
        for (const Entry &e : entries)
            if (!e.isDirectory && isListedName(e.stored, members) && zip_delete(za, e.zipIndex) != 0)
                return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))));
    }
    for (const PackMember &m : members) {
        // libzip reads its sources when the archive is closed, not here, so the members and their
        // files must stay in place until zip_close. The final 0 of the buffer call leaves the
        // bytes in the ownership of the PackMember.
        zip_source_t *src = m.sourceFile.isEmpty()
                                ? zip_source_buffer(za, m.bytes.constData(), static_cast<zip_uint64_t>(m.bytes.size()), 0)
                                : zip_source_file(za, QFile::encodeName(m.sourceFile).constData(), 0, -1);
        if (!src)
            return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))),
                        m.name);
        const QByteArray name = m.name.toUtf8();
        const zip_int64_t idx = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // libzip takes over the source only when the entry is added, so after a failure it has to
        // be released here.
        if (idx < 0) {
            zip_source_free(src);
            return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))),
                        m.name);
        }
        // The usual deflate level of zip tools; the library's own default is
        // the slowest one, for little gain on text.
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, kDeflateLevel) != 0)
            return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))),
                        m.name);
    }
    // The members are read, compressed and written at this point, so a source that has become
    // unreadable shows up only now. When closing fails the handle stays open: its error can still
    // be read, and guard then discards it.
    if (zip_close(za) != 0)
        return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))));
    (void)guard.release();   // closed
    if (!commitArchive(tmp.path, target, err))
        return false;
    // The file is now the target, so TempGuard must not remove it.
    tmp.path.clear();
    return true;
}

// Gathers the members in a temporary folder, lets the arj program build or update an archive there
// and copies the result over the target at the end. An update works on a copy, so an error from
// the program leaves the target unchanged.
bool packArj(const QString &target, const std::vector<PackMember> &members, PackMode mode, ArchiveError *err) {
    bool existing = false;
    if (!existingMatches(target, ArchiveFormat::Arj, mode, existing, err))
        return false;
    const bool update = existing && mode == PackMode::Update;
    // Asked before any file is written, so that a missing program is reported at once; runArj
    // looks it up again for itself.
    if (resolveArj(err).isEmpty())
        return false;
    QTemporaryDir work;
    if (!work.isValid())
        return fail(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录：%1").arg(work.errorString()));
    const QString filesDir = work.filePath(QStringLiteral("files"));
    const QString archive = work.filePath(QStringLiteral("package.arj"));
    if (!QDir().mkdir(filesDir))
        return fail(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录 %1").arg(shownPath(filesDir)));
    QString why;
    QStringList names;
    for (const PackMember &m : members) {
        // checkPackMembers has ruled out separators in the name, so the path stays inside
        // filesDir, and the bare name can serve as an argument for the program, which runs in that
        // folder.
        const QString p = joinPath(filesDir, m.name);
        const bool ok = m.sourceFile.isEmpty() ? writeFileAtomically(p, m.bytes, &why)
                                               : copyFileReplace(m.sourceFile, p, &why);
        if (!ok)
            return fail(err, m.sourceFile.isEmpty() ? Kind::WriteFailed : Kind::Unreadable,
                        m.sourceFile.isEmpty() ? QStringLiteral("不能写入临时文件 %1：%2").arg(shownPath(p), why)
                                               : QStringLiteral("不能读取文件 %1：%2").arg(shownPath(m.sourceFile), why),
                        m.name);
        names << m.name;
    }
    QByteArray output;
    bool tooLarge = false;
    if (update) {
        if (!copyFileReplace(target, archive, &why))
            return fail(err, Kind::Unreadable, QStringLiteral("不能读取压缩文件 %1：%2").arg(shownPath(target), why));
        // Members that differ from a listed name only in case (or folder) go
        // first, so the archive never holds two candidates for one name.
        std::vector<Entry> entries;
        bool volumes = false;
        if (!arjEntries(archive, entries, volumes, err))
            return false;
        QStringList stale;
        // An entry whose name equals a listed one exactly is left to the add command. When a.txt
        // is packed, A.TXT and old/a.txt are stale and a.txt is not.
        for (const Entry &e : entries)
            if (!e.isDirectory && isListedName(e.stored, members) && !names.contains(e.stored))
                stale << e.stored;
        // The program would read such a name as a pattern, a switch or a list file, and a pattern
        // could delete members that are meant to stay.
        for (const QString &s : stale)
            if (s.contains(u'*') || s.contains(u'?') || s.startsWith(u'-') || s.startsWith(u'!'))
                return fail(err, Kind::BadMemberName,
                            QStringLiteral("已有的压缩文件 %1 中的文件名“%2”无法替换").arg(shownPath(target), s));
        // The archive is given by its full path because the program runs in filesDir. No size cap
        // is set, as nothing is unpacked.
        if (!stale.isEmpty() &&
            !runArj(QStringList{QStringLiteral("d"), QStringLiteral("-y"), archive} + stale, filesDir, 0, output,
                    tooLarge, err)) {
            if (err)
                err->message = QStringLiteral("不能更新压缩文件 %1：%2").arg(shownPath(target), err->message);
            return false;
        }
    }
    if (!runArj(QStringList{QStringLiteral("a"), QStringLiteral("-y"), archive} + names, filesDir, 0, output, tooLarge,
                err)) {
        // Only a failed run gets the prefix; the message about a missing program stands by itself.
        if (err && err->kind == Kind::ArjFailed)
            err->message = QStringLiteral("不能生成压缩文件 %1：%2").arg(shownPath(target), err->message);
        return false;
    }
    // A return code of 0 is not enough: the file must exist and begin as an arj archive before it
    // may replace the target.
    auto made = archiveFormat(archive);
    if (!made || *made != ArchiveFormat::Arj)
        return fail(err, Kind::ArjFailed, QStringLiteral("arj 程序没有生成压缩文件 %1").arg(shownPath(target)));
    // The first step that touches the target; all the work before it was done on the copy.
    if (!copyFileReplace(archive, target, &why))
        return fail(err, Kind::WriteFailed, QStringLiteral("不能写入压缩文件 %1：%2").arg(shownPath(target), why));
    return true;
}

} // namespace

PackMember PackMember::fromBytes(const QString &name, const QByteArray &bytes) { return {name, bytes, {}}; }
PackMember PackMember::fromFile(const QString &name, const QString &path) { return {name, {}, path}; }

// The name has to work as a file name and as an argument of the arj program, hence no separators
// or patterns and no leading "-" or "!". The length is counted in UTF-8 bytes: 85 Chinese
// characters of three bytes each make 255 and fit, 86 do not. The empty name is refused first, as
// front() and back() need a character.
bool isPlainMemberName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 255)
        return false;
    if (name.startsWith(u'-') || name.startsWith(u'!') || name.front().isSpace() || name.back().isSpace())
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
        if (QStringView(u"/\\*?\"<>|:").contains(c))
            return false;
    }
    return true;
}

// The members are checked before either packer runs, so both may count on at least one member and
// on plain names without repeats.
bool packArchive(const QString &archivePath, ArchiveFormat format, const std::vector<PackMember> &members,
                 PackMode mode, ArchiveError *err) {
    if (err)
        *err = {};
    if (!checkPackMembers(members, err))
        return false;
    return format == ArchiveFormat::Zip ? packZip(archivePath, members, mode, err)
                                        : packArj(archivePath, members, mode, err);
}

// Also finds an expected member that the archive lacked, whose present is false. The pointer leads
// into members and is valid only while that list is unchanged.
const UnpackedMember *UnpackedArchive::member(const QString &name) const {
    for (const UnpackedMember &m : members)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

bool UnpackedArchive::has(const QString &name) const {
    const UnpackedMember *m = member(name);
    return m && m->present;
}

// An unknown name, an absent member and an empty member all give an empty array; has() tells the
// last from the other two.
QByteArray UnpackedArchive::bytes(const QString &name) const {
    const UnpackedMember *m = member(name);
    return m ? m->bytes : QByteArray();
}

// Goes by the first bytes of the file and not by its extension. err is written only on failure and
// not reset here, which is left to the caller.
std::optional<ArchiveFormat> archiveFormat(const QString &path, ArchiveError *err) {
    QFileInfo fi(path);
    if (!fi.exists())
        return refuse(err, Kind::FileMissing, QStringLiteral("找不到文件 %1").arg(shownPath(path)));
    if (fi.isDir())
        return refuse(err, Kind::NotArchive, QStringLiteral("%1 是一个目录，不是压缩文件").arg(shownPath(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    const QByteArray head = f.read(4);
    // The three markers belong to a first entry, to the end record of an archive without entries
    // and to a split archive. A file of fewer than four bytes cannot match.
    if (head.size() >= 4 && head.startsWith("PK") &&
        (head.endsWith("\x03\x04") || head.endsWith("\x05\x06") || head.endsWith("\x07\x08")))
        return ArchiveFormat::Zip;
    // Two bytes settle the format; arjEntries examines the rest of the header.
    if (head.size() >= 2 && static_cast<uchar>(head[0]) == 0x60 && static_cast<uchar>(head[1]) == 0xEA)
        return ArchiveFormat::Arj;
    return refuse(err, Kind::NotArchive, QStringLiteral("文件 %1 不是有效的压缩文件").arg(shownName(path)));
}

// Gives all the members that the expected list requires or nothing: a single refusal drops those
// already read. The list is checked first, so a mistake in it is reported even when the file is
// missing.
std::optional<UnpackedArchive> unpackArchive(const QString &archivePath, const std::vector<ExpectedMember> &expected,
                                             ArchiveError *err, const UnpackOptions &options) {
    if (err)
        *err = {};
    if (!checkExpected(expected, err))
        return std::nullopt;
    const auto format = archiveFormat(archivePath, err);
    if (!format)
        return std::nullopt;
    // Within the limits a member may still not fit in this machine's
    // memory: that is a refusal like the others, never the end of the program.
    try {
        return *format == ArchiveFormat::Zip ? unpackZip(archivePath, expected, err, options)
                                             : unpackArj(archivePath, expected, err, options);
    } catch (const std::bad_alloc &) {
        return refuse(err, Kind::Oversized,
                      QStringLiteral("内存不足，不能读取压缩文件 %1 中的文件").arg(shownName(archivePath)));
    }
}

UnpackedFolder::UnpackedFolder() = default;
UnpackedFolder::~UnpackedFolder() = default;

QString UnpackedFolder::dir() const { return m_dir.path() + u'/'; }

// Holds just the files that unpackArchiveToFolder wrote, so an optional member that was absent
// gives an empty path.
QString UnpackedFolder::path(const QString &name) const {
    for (const auto &[n, p] : m_files)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return {};
}

// Unpacks everything into memory first and creates the folder after that, so an archive that is
// refused puts none of its members there. When a file cannot be written the folder object is
// dropped and nothing is returned.
std::unique_ptr<UnpackedFolder> unpackArchiveToFolder(const QString &archivePath,
                                                      const std::vector<ExpectedMember> &expected, ArchiveError *err,
                                                      const UnpackOptions &options) {
    auto unpacked = unpackArchive(archivePath, expected, err, options);
    if (!unpacked)
        return nullptr;
    auto folder = std::make_unique<UnpackedFolder>();
    if (!folder->m_dir.isValid())
        return refuse(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录：%1").arg(folder->m_dir.errorString()));
    folder->format = unpacked->format;
    for (const UnpackedMember &m : unpacked->members) {
        if (!m.present)
            continue;
        // The file takes the name the caller expects, never the stored one.
        const QString p = joinPath(folder->m_dir.path(), m.name);
        QString why;
        if (!writeFileAtomically(p, m.bytes, &why, true))
            return refuse(err, Kind::WriteFailed, QStringLiteral("不能写入临时文件 %1：%2").arg(shownPath(p), why), m.name);
        folder->m_files.emplace_back(m.name, p);
    }
    return folder;
}

// Lists names and claimed sizes without matching, limits or the overlap test, so an archive that
// can be listed may still be refused by unpackArchive.
std::optional<std::vector<ArchiveEntry>> listArchive(const QString &archivePath, ArchiveError *err) {
    if (err)
        *err = {};
    const auto format = archiveFormat(archivePath, err);
    if (!format)
        return std::nullopt;
    std::vector<Entry> entries;
    if (*format == ArchiveFormat::Zip) {
        ZipPtr za = openZipForReading(archivePath, err);
        if (!za || !zipEntries(za.get(), archivePath, entries, err))
            return std::nullopt;
    } else {
        bool volumes = false;
        if (!arjEntries(archivePath, entries, volumes, err))
            return std::nullopt;
    }
    std::vector<ArchiveEntry> out;
    for (const Entry &e : entries)
        out.push_back({e.stored, e.size, e.isDirectory, e.encrypted});
    return out;
}

// Returns the former setting so that the caller can restore it; an empty string goes back to the
// search of the PATH. The program is not tested here but in resolveArj, when it is needed.
QString setArjProgram(const QString &program) {
    QString old = g_arjProgram;
    g_arjProgram = program;
    return old;
}

QString arjProgram() { return g_arjProgram; }

} // namespace rt
