// Reading zip archives through libzip: opening, the listing, and each
// expected member read within its limits through its screen.

#include "formats/archive_p.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

namespace rt::archive_detail {
namespace {

// Lists a zip through libzip, checks the listing, and only then reads member data into memory.
// unpackZip drives it: it opens the archive, builds the entries, has zipDataApart and
// matchExpected accept them, and reads the matched members one by one. The zip_t handle is owned
// by a ZipPtr in unpackZip and shared by the listing and the reads, so an entry's zipIndex has
// meaning only with that handle. Failures are reported through err, and the first one ends the
// whole unpacking.
QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// The fallback, libzip's own text, is used only for codes not listed here.
QString zipCodeText(int code, const char *fallback) {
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

} // namespace

QString zipErrorText(zip_error_t *e) { return zipCodeText(zip_error_code_zip(e), zip_error_strerror(e)); }

// Returns an empty ZipPtr on failure, with err already filled in. A missing file, an unreadable
// one and a damaged one get different kinds, so that a disk or memory problem is not reported as a
// broken archive.
ZipPtr openZipForReading(const QString &path, ArchiveError *err) {
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t e;
        // zip_open hands back only a code. This call also picks up errno for system errors, so
        // nothing that could change errno may come between the two.
        zip_error_init_with_code(&e, code);
        // The text and the system code are copied out before zip_error_fini releases the error.
        const QString why = zipErrorText(&e);
        const int sys = zip_error_code_system(&e);
        zip_error_fini(&e);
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
    return ZipPtr(za);
}

bool zipEntries(zip_t *za, const QString &path, std::vector<Entry> &out, ArchiveError *err) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    out.clear();
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto idx = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // The raw flag gives the name's bytes as stored, so that decodeStoredName can choose the
        // encoding itself; the library's guess is passed along separately.
        if (zip_stat_index(za, idx, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail(err, Kind::Damaged,
                        QStringLiteral("压缩文件 %1 已损坏（%2）").arg(shownName(path), zipErrorText(zip_get_error(za))));
        Entry e;
        e.zipIndex = idx;
        e.stored = decodeStoredName(QByteArray(st.name), zip_get_name(za, idx, ZIP_FL_ENC_GUESS));
        e.isDirectory = e.stored.endsWith(u'/') || e.stored.endsWith(u'\\');
        // The unsigned 64-bit size is capped to fit qint64. An entry without a known size counts
        // as 0, and readZipMember then refuses it as soon as it yields a byte.
        e.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(std::min<zip_uint64_t>(st.size, INT64_MAX)) : 0;
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 shifted by 16 is
        // 0xA1FF, octal 120777, a symbolic link. For other systems those bits are not read as a
        // mode.
        if (zip_file_get_external_attributes(za, idx, 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attr >> 16);
            e.isLink = S_ISLNK(mode);
            e.isDirectory = e.isDirectory || S_ISDIR(mode);
        }
        out.push_back(e);
    }
    return true;
}

namespace {

// Reads one member in pieces of up to 64 KiB, and each piece passes the size limits and the screen
// before it is appended. After a false return, bytes may hold part of the member and must not be
// used.
bool readZipMember(zip_t *za, const Entry &e, const QString &path, const UnpackOptions &options, QByteArray &bytes,
                   MemberScreen *screen, ArchiveError *err) {
    const QString damaged = QStringLiteral("压缩文件 %1 已损坏，不能读取其中的 %2（%3）");
    zip_file_t *f = zip_fopen_index(za, e.zipIndex, 0);
    if (!f)
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, zipErrorText(zip_get_error(za))),
                    e.stored);
    bytes.clear();
    // Reserves no more than the permitted size, whatever size the header claims.
    bytes.reserve(static_cast<qsizetype>(std::min(e.size, options.maxMemberSize)));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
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
        // On refusal the loop is left with break, not return, so that the zip_fclose below still
        // runs.
        if (!screened(screen, QByteArrayView(buf, static_cast<qsizetype>(n)), e.stored, err)) {
            ok = false;
            break;
        }
        bytes.append(buf, static_cast<qsizetype>(n));
    }
    const int rc = zip_fclose(f);
    // An error on closing is reported only if the loop went well; otherwise it would overwrite the
    // first cause in err.
    if (ok && rc != 0) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, rc);
        fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, zipErrorText(&ze)), e.stored);
        zip_error_fini(&ze);
        return false;
    }
    // The loop stops a member that is too long; this catches one that is too short, such as 90
    // bytes where the header said 100.
    if (ok && bytes.size() != e.size)
        return fail(err, Kind::Damaged, damaged.arg(shownName(path), e.stored, QStringLiteral("长度不符")), e.stored);
    return ok && screenDone(screen, e.stored, err);
}

} // namespace

std::optional<UnpackedArchive> unpackZip(const QString &path, const std::vector<ExpectedMember> &expected,
                                         ArchiveError *err, const UnpackOptions &options) {
    ZipPtr za = openZipForReading(path, err);
    if (!za)
        return std::nullopt;
    std::vector<Entry> entries;
    if (!zipEntries(za.get(), path, entries, err))
        return std::nullopt;
    std::vector<int> found;
    // Both checks work on the listing alone and come before any member is unpacked. zipDataApart
    // opens the file by path for itself and does not use za.
    if (!zipDataApart(path, err) || !matchExpected(entries, expected, options, found, err))
        return std::nullopt;
    UnpackedArchive result;
    result.format = ArchiveFormat::Zip;
    // found runs parallel to expected, and result.members keeps the same order. An absent optional
    // member has -1 and is still added, with present false and no bytes.
    for (size_t i = 0; i < expected.size(); ++i) {
        UnpackedMember m{expected[i].name, {}, {}, false};
        if (found[i] >= 0) {
            const Entry &e = entries[static_cast<size_t>(found[i])];
            // A new screen for each member, so nothing it gathers carries over to the next.
            const std::unique_ptr<MemberScreen> screen = screenFor(options, expected[i].name);
            if (!readZipMember(za.get(), e, path, options, m.bytes, screen.get(), err)) {
                // readZipMember reports the stored name; it is replaced by the name the caller
                // asked for, which can differ.
                if (err)
                    err->member = expected[i].name;
                return std::nullopt;
            }
            m.storedName = e.stored;
            m.present = true;
        }
        result.members.push_back(std::move(m));
    }
    return result;
}

} // namespace rt::archive_detail
