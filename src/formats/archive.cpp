/*
 * Callers enter through packArchive, unpackArchive, unpackArchiveToFolder and listArchive; those
 * that read an archive first have archiveFormat judge its leading bytes, while packArchive is told
 * the format. Each then hands over to the zip or arj functions, which call back into
 * archive_detail here: unpackArj passes its entries to matchExpected and its bytes to screened and
 * screenDone, and packArj uses existingMatches and isListedName. Names are compared by base name
 * without regard to case throughout, so the duplicate checks ignore case too. The public calls
 * clear err, directly or through unpackArchive, before any work, and a failure then fills it with
 * a kind, a message and often the member.
 */
#include "formats/archive.h"

#include "formats/archive_p.h"
#include "formats/codec.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

// The service's front: what every format shares (stored names, the
// matching of expected members, their screens, the checks before a pack)
// and the calls that pick the format's reader or writer.

namespace rt {
namespace archive_detail {

// Tries the strictest reading first: UTF-8 has rules that text in another encoding rarely meets by
// chance, whereas UTF-8 bytes can often pass as GB18030. When both fail, the caller's guess,
// itself UTF-8 text, replaces the bytes. Without a guess Latin-1 is the last resort, as it gives
// every byte a character and cannot fail.
QString decodeStoredName(const QByteArray &raw, const char *guess) {
    if (isValidUtf8(raw))
        return QString::fromUtf8(raw);
    if (auto s = fromGb18030(raw))
        return *s;
    return guess ? QString::fromUtf8(guess) : QString::fromLatin1(raw);
}

// A stored name with "\" read as a folder separator, as Windows archivers
// meant it.
QString normalisedName(const QString &stored) {
    QString n = stored;
    n.replace(u'\\', u'/');
    return n;
}

// The part after the last separator of either kind: "a\b/c.txt" gives "c.txt". With no separator
// lastIndexOf returns -1, so mid(0) gives the whole name; a name ending in a separator gives an
// empty string.
QString baseName(const QString &stored) {
    const QString n = normalisedName(stored);
    return n.mid(n.lastIndexOf(u'/') + 1);
}

namespace {

// A name that would climb out of a folder or names an absolute place.
bool isUnsafeStoredName(const QString &stored) {
    // The tests run on the normalised name, so "\x" counts as absolute just as "/x" does, and
    // "a\..\b" is split into its parts.
    const QString n = normalisedName(stored);
    if (n.startsWith(u'/'))
        return true;
    // A letter and a colon are a Windows drive, with or without a separator after it: "C:x" is
    // refused as well as "C:\x".
    if (n.size() >= 2 && n[1] == u':' && n[0].isLetter())
        return true;
    const auto parts = n.split(u'/');
    // Only a whole part equal to ".." climbs, so "a/../b" is refused while "a..b" passes.
    for (const QString &p : parts)
        if (p == QLatin1String(".."))
            return true;
    return false;
}

// Keeps two rules matchExpected relies on. A name must be plain, since one with a separator could
// never equal a base name, and no two may differ only in case, since both would claim the same
// entry and its size would count twice. An empty list passes.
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

} // namespace

// Finds the entry of each expected member: index into entries, or -1 for an
// absent optional one.  Refuses the whole archive for an unsafe name, and a
// member that is missing, ambiguous, a link, encrypted or too large.
bool matchExpected(const std::vector<Entry> &entries, const std::vector<ExpectedMember> &expected,
                   const UnpackOptions &options, std::vector<int> &found, ArchiveError *err) {
    for (const Entry &e : entries)
        if (isUnsafeStoredName(e.stored))
            return fail(err, Kind::UnsafeName, QStringLiteral("压缩文件中的文件名“%1”不安全，不能解包").arg(messageHead(e.stored)),
                        e.stored);
    found.assign(expected.size(), -1);
    for (size_t i = 0; i < expected.size(); ++i) {
        const QString &want = expected[i].name;
        QStringList matches;
        for (size_t k = 0; k < entries.size(); ++k) {
            const Entry &e = entries[k];
            // Folders never count as a match, so a folder named like a wanted file neither
            // satisfies it nor makes it ambiguous.
            if (e.isDirectory || baseName(e.stored).compare(want, Qt::CaseInsensitive) != 0)
                continue;
            matches << e.stored;
            // A later match overwrites an earlier one. That does no harm, because found[i] is used
            // only once the count below has shown there is a single match.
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
        // The checks from here on look at the matched entry alone: a link, an encrypted or an
        // oversized entry that nobody asked for does not stop the unpack.
        const Entry &e = entries[static_cast<size_t>(found[i])];
        if (e.isLink)
            return fail(err, Kind::UnsafeName,
                        QStringLiteral("压缩文件中的 %1 是一个链接，不能解包").arg(e.stored), want);
        if (e.encrypted)
            return fail(err, Kind::Encrypted, QStringLiteral("压缩文件中的 %1 已加密，不能解包").arg(e.stored), want);
        if (e.continues)
            return fail(err, Kind::Unsupported,
                        QStringLiteral("压缩文件中的 %1 分卷存放，不能解包").arg(e.stored), want);
        // The normalised name is tested, so "data\a.txt" counts as lying in a folder too.
        if (options.topLevelOnly && normalisedName(e.stored).contains(u'/'))
            return fail(err, Kind::InFolder,
                        QStringLiteral("压缩文件中的 %1 在子目录中，不是本系统生成的文件，不能读取").arg(e.stored), want);
        // A negative size must be refused here: it would pass the upper limit and also lower the
        // total summed below.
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
    // Absent optional members hold -1 and must be skipped before the cast to an index. With the
    // default limits, three members of 400 MiB each pass the 512 MiB check one by one, but their
    // 1200 MiB together exceed 1024 MiB and are refused.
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
    // The factory is tested first because calling an empty std::function throws.
    return options.screen ? options.screen(expected) : nullptr;
}

// Passes one piece to the screen; without a screen every piece is accepted. The reason the screen
// gives becomes the user's message as it stands. readRawFile calls this before it appends the
// piece, so refused bytes are not kept.
bool screened(MemberScreen *screen, QByteArrayView bytes, const QString &member, ArchiveError *err) {
    QString why;
    if (!screen || screen->feed(bytes, &why))
        return true;
    return fail(err, Kind::Refused, why, member);
}

// The closing verdict, for faults that show only once all bytes have been fed. unpackArj asks for
// it after the length has proved equal to the header's.
bool screenDone(MemberScreen *screen, const QString &member, ArchiveError *err) {
    QString why;
    if (!screen || screen->finish(&why))
        return true;
    return fail(err, Kind::Refused, why, member);
}

// Compares the base name, so a stored "sub\A.TXT" counts as listed when "a.txt" is being packed.
// packArj uses this to find the older entries that it must delete before adding.
bool isListedName(const QString &stored, const std::vector<PackMember> &members) {
    const QString base = baseName(stored);
    for (const PackMember &m : members)
        if (base.compare(m.name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Tells a writer whether target exists and may be written. Something there that is not a regular
// file always fails. In Replace mode the old contents are not examined, since they will not be
// kept; in Update mode they must already be of the asked format.
bool existingMatches(const QString &target, ArchiveFormat format, PackMode mode, bool &existing, ArchiveError *err) {
    QFileInfo fi(target);
    existing = fi.exists();
    if (existing && !fi.isFile())
        return fail(err, Kind::WriteFailed, QStringLiteral("不能写入压缩文件 %1：同名的目录已存在").arg(shownPath(target)));
    if (!existing || mode == PackMode::Replace)
        return true;
    // The probe takes archiveFormat's own error, so that the caller gets the message below, which
    // says that the existing file was not changed.
    ArchiveError probe;
    auto f = archiveFormat(target, &probe);
    if (!f || *f != format)
        return fail(err, Kind::NotArchive,
                    QStringLiteral("已有的文件 %1 不是有效的%2压缩文件，未作改动")
                        .arg(shownPath(target), format == ArchiveFormat::Zip ? QStringLiteral(" zip ")
                                                                             : QStringLiteral(" arj ")));
    return true;
}

namespace {

// Runs before a writer is chosen, so a bad list is refused before any temporary folder is made or
// archive touched. Duplicates are judged without regard to case, as the unpacking side could not
// tell such members apart.
bool checkPackMembers(const std::vector<PackMember> &members, ArchiveError *err) {
    if (members.empty())
        return fail(err, Kind::BadMemberName, QStringLiteral("没有要压缩的文件"));
    for (size_t i = 0; i < members.size(); ++i) {
        const PackMember &m = members[i];
        if (!isPlainMemberName(m.name))
            return fail(err, Kind::BadMemberName, QStringLiteral("“%1”不能作为压缩文件中的文件名").arg(m.name), m.name);
        for (size_t j = 0; j < i; ++j)
            if (members[j].name.compare(m.name, Qt::CaseInsensitive) == 0)
                return fail(err, Kind::BadMemberName,
                            QStringLiteral("压缩文件中的文件名 %1 重复").arg(m.name), m.name);
        // An empty sourceFile means the contents are in bytes and there is nothing to look up. The
        // file may still vanish after this check; packArj reports that when its copy fails.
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

} // namespace
} // namespace archive_detail

using namespace archive_detail;

PackMember PackMember::fromBytes(const QString &name, const QByteArray &bytes) { return {name, bytes, {}}; }
// Stores the path only; the file is read when the pack runs, so it must still be there then. An
// empty path would make this an in-memory member with no bytes.
PackMember PackMember::fromFile(const QString &name, const QString &path) { return {name, {}, path}; }

// Names that pass are joined to a temporary folder's path by unpackArchiveToFolder and packArj, so
// the ban on separators, "." and ".." is what keeps those files inside it.
bool isPlainMemberName(const QString &name) {
    // The limit is in UTF-8 bytes, not characters: 85 Chinese characters of three bytes make 255
    // and pass, 86 make 258 and fail. The empty test must come first, as front() and back() below
    // need at least one character.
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

// A stale error is cleared first, so after a call err speaks of this pack alone.
bool packArchive(const QString &archivePath, ArchiveFormat format, const std::vector<PackMember> &members,
                 PackMode mode, ArchiveError *err) {
    if (err)
        *err = {};
    if (!checkPackMembers(members, err))
        return false;
    return format == ArchiveFormat::Zip ? packZip(archivePath, members, mode, err)
                                        : packArj(archivePath, members, mode, err);
}

// The pointer leads into members and holds only as long as that vector is neither changed nor
// destroyed. It may be an entry with present false, so a result that is not null does not mean the
// archive had the member.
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

// Empty for an unknown name, for an absent optional member and for a member of zero length alike;
// has() tells the last from the others.
QByteArray UnpackedArchive::bytes(const QString &name) const {
    const UnpackedMember *m = member(name);
    return m ? m->bytes : QByteArray();
}

std::optional<ArchiveFormat> archiveFormat(const QString &path, ArchiveError *err) {
    QFileInfo fi(path);
    if (!fi.exists())
        return refuse(err, Kind::FileMissing, QStringLiteral("找不到文件 %1").arg(shownPath(path)));
    if (fi.isDir())
        return refuse(err, Kind::NotArchive, QStringLiteral("%1 是一个目录，不是压缩文件").arg(shownPath(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), f.errorString()));
    // A file shorter than four bytes just gives a shorter head, so each test below checks the size
    // before it looks at the bytes.
    const QByteArray head = f.read(4);
    // The three endings are the zip format's local file header, the end record that an archive
    // without entries starts with, and the marker that can open a split or spanned archive.
    if (head.size() >= 4 && head.startsWith("PK") &&
        (head.endsWith("\x03\x04") || head.endsWith("\x05\x06") || head.endsWith("\x07\x08")))
        return ArchiveFormat::Zip;
    // The casts matter where char is signed: 0xEA would then be -22 and never equal 234.
    if (head.size() >= 2 && static_cast<uchar>(head[0]) == 0x60 && static_cast<uchar>(head[1]) == 0xEA)
        return ArchiveFormat::Arj;
    return refuse(err, Kind::NotArchive, QStringLiteral("文件 %1 不是有效的压缩文件").arg(shownName(path)));
}

std::optional<UnpackedArchive> unpackArchive(const QString &archivePath, const std::vector<ExpectedMember> &expected,
                                             ArchiveError *err, const UnpackOptions &options) {
    // The clearing is needed further down too: unpackArj reports a damaged member only if kind is
    // still None after a failed read, so a leftover error would hide the real one.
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

// m_files lists only the members that were written, so an absent optional member and a name never
// asked for both give an empty path, which has() reads as not there.
QString UnpackedFolder::path(const QString &name) const {
    for (const auto &[n, p] : m_files)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return {};
}

// All members are first unpacked into memory, so a refusal of any of them leaves no folder behind.
// The folder object owns the temporary directory from the start, and a failed write on the way
// therefore removes the files already written when it returns.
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

// Reads the entries without matchExpected, so names come back as stored, even absolute ones or
// ones with "..", and must not be used as paths. Sizes are those the headers claim; no member is
// unpacked to confirm them.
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

} // namespace rt
