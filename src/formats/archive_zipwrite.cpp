// Writing zip archives through libzip: a new archive beside the old one,
// renamed into place when it is complete.

#include "formats/archive_p.h"

#include "runtime/fileops.h"

#include <QFile>

#include <unistd.h>

namespace rt::archive_detail {
namespace {

constexpr zip_uint32_t kDeflateLevel = 6;

// A fresh, empty file beside target for the new archive.
QString makeTempBeside(const QString &target, ArchiveError *err) {
    QString why;
    // The temporary name comes from the target's own directory, so putting it in place later need
    // not move data across file systems.
    const QString tmp = makeTempFileBeside(target, &why);
    // An empty name is the sign of failure; packZip tests for it, and err has already been filled
    // here.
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
    // Empty means there is nothing to remove. packZip clears it after the commit, so every earlier
    // return deletes the unfinished file.
    QString path;
    ~TempGuard() {
        if (!path.isEmpty())
            ::unlink(QFile::encodeName(path).constData());
    }
};

} // namespace

bool packZip(const QString &target, const std::vector<PackMember> &members, PackMode mode, ArchiveError *err) {
    bool existing = false;
    // Checked before the temporary file exists, so a refusal leaves nothing to remove.
    if (!existingMatches(target, ArchiveFormat::Zip, mode, existing, err))
        return false;
    // Declared before the ZipPtr below and so destroyed after it: on an early return the zip
    // handle goes first, then its file.
    TempGuard tmp{makeTempBeside(target, err)};
    if (tmp.path.isEmpty())
        return false;
    // An existing archive in any other mode is not read; the new one starts empty and replaces it
    // at the commit.
    const bool update = existing && mode == PackMode::Update;
    QString why;
    // The update works on a copy, so target keeps its old content until commitArchive.
    if (update && !copyFileReplace(target, tmp.path, &why))
        return fail(err, Kind::Unreadable, QStringLiteral("不能读取压缩文件 %1：%2").arg(shownPath(target), why));

    int code = 0;
    // With flags 0 the copy must already be a readable archive, which is why a failure counts as
    // damage in update mode.
    zip_t *za = zip_open(QFile::encodeName(tmp.path).constData(), update ? 0 : (ZIP_CREATE | ZIP_TRUNCATE), &code);
    // There is no handle to ask for the error, so its text is built from the returned code.
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString text = zipErrorText(&e);
        zip_error_fini(&e);
        return fail(err, update ? Kind::Damaged : Kind::WriteFailed,
                    update ? QStringLiteral("已有的压缩文件 %1 已损坏（%2），未作改动").arg(shownPath(target), text)
                           : QStringLiteral("不能写入压缩文件 %1：%2").arg(shownPath(target), text));
    }
    ZipPtr guard(za);
    const QString writeFailed = QStringLiteral("不能写入压缩文件 %1：%2");
    if (update) {
        std::vector<Entry> entries;
        if (!zipEntries(za, target, entries, err))
            return false;
        // Deletion only marks the entry until zip_close, so the indexes collected above stay valid
        // throughout the loop. Directory entries are kept.
        for (const Entry &e : entries)
            if (!e.isDirectory && isListedName(e.stored, members) && zip_delete(za, e.zipIndex) != 0)
                return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))));
    }
    for (const PackMember &m : members) {
        // libzip neither copies nor frees the buffer (last argument 0) and reads sources only in
        // zip_close. The members' bytes and source files must therefore stay unchanged until then.
        zip_source_t *src = m.sourceFile.isEmpty()
                                ? zip_source_buffer(za, m.bytes.constData(), static_cast<zip_uint64_t>(m.bytes.size()), 0)
                                : zip_source_file(za, QFile::encodeName(m.sourceFile).constData(), 0, -1);
        if (!src)
            return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))),
                        m.name);
        const QByteArray name = m.name.toUtf8();
        // A name that occurs twice in members ends as one entry holding the later data.
        const zip_int64_t idx = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free.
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
    // The entries are compressed and written here, so a missing source file or a full disk may
    // show up only now. After a failure the handle is still open, and guard still owns it.
    if (zip_close(za) != 0)
        return fail(err, Kind::WriteFailed, writeFailed.arg(shownPath(target), zipErrorText(zip_get_error(za))));
    (void)guard.release();   // closed
    if (!commitArchive(tmp.path, target, err))
        return false;
    // Disarms TempGuard, since the file now belongs to target.
    tmp.path.clear();
    return true;
}

} // namespace rt::archive_detail
