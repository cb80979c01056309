/*
 * Packs files or in-memory members into one archive, unpacks an archive, and turns each outcome
 * into an ArchiverResult with a message for the user. Both ways of packing end in pack(), which
 * checks the directory, then the name, and only then calls the archive service. The two ways of
 * unpacking differ in where the members land and share the step that builds the result. Nothing is
 * kept between calls.
 */
#include "shared/archiver.h"

#include "runtime/fileops.h"

#include <QDir>
#include <QFileInfo>

namespace vemb {
namespace {

// ok keeps its default of false, so a result built here counts as a failure even when the error
// carries no text.
ArchiverResult failed(const QString &package, const rt::ArchiveError &error) {
    ArchiverResult r;
    r.packagePath = package;
    r.error = error;
    r.message = error.message;
    return r;
}

// For refusals decided here, before the archive service is called. They take the same shape as the
// service's own errors, so a caller can branch on the kind either way.
ArchiverResult refused(const QString &package, rt::ArchiveError::Kind kind, const QString &message) {
    rt::ArchiveError e;
    e.kind = kind;
    e.message = message;
    return failed(package, e);
}

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

QString memberList(const std::vector<rt::PackMember> &members) {
    QStringList names;
    for (const rt::PackMember &m : members)
        names << m.name;
    return names.join(QStringLiteral("、"));
}

ArchiverResult pack(const QString &dir, const QString &stem, const std::vector<rt::PackMember> &members,
                    const PackOptions &options) {
    // Worked out before the checks so that a refusal, too, can name the package it concerns.
    const QString package = packagePath(dir, stem, options.format);
    const QString trimmed = dir.trimmed();
    if (trimmed.isEmpty() || !rt::isUsableDirectory(trimmed))
        return refused(package, rt::ArchiveError::Kind::WriteFailed,
                       QStringLiteral("目录 %1 不存在或不能写入，未能生成压缩文件").arg(shown(trimmed)));
    if (!rt::isPlainMemberName(stem))
        return refused(package, rt::ArchiveError::Kind::BadMemberName,
                       QStringLiteral("“%1”不能作为压缩文件名").arg(stem));
    rt::ArchiveError err;
    if (!rt::packArchive(package, options.format, members,
                         options.replaceExisting ? rt::PackMode::Replace : rt::PackMode::Update, &err))
        return failed(package, err);
    ArchiverResult r;
    r.ok = true;
    r.packagePath = package;
    r.message = QStringLiteral("已生成压缩文件 %1（%2）").arg(shown(package), memberList(members));
    // Reached only once packArchive has succeeded, so a failed pack leaves the source files alone.
    // A file that cannot be deleted does not undo the pack: ok stays true and the message lists
    // the file.
    if (options.removeMemberFiles) {
        QStringList kept;
        for (const rt::PackMember &m : members) {
            QString why;
            // A member without a source file has nothing on disk to delete.
            if (!m.sourceFile.isEmpty() && !rt::fileDelete(m.sourceFile, &why))
                kept << shown(m.sourceFile);
        }
        if (!kept.isEmpty())
            r.message += QStringLiteral("；以下文件未能删除：%1").arg(kept.join(QStringLiteral("、")));
    }
    return r;
}

} // namespace

// Every format other than Zip gets ".arj". dir is trimmed and stem is not: " /data " with stem "a"
// gives /data/a.zip.
QString packagePath(const QString &dir, const QString &stem, rt::ArchiveFormat format) {
    return rt::joinPath(dir.trimmed(), stem + (format == rt::ArchiveFormat::Zip ? QStringLiteral(".zip")
                                                                                : QStringLiteral(".arj")));
}

ArchiverResult packFiles(const QString &dir, const QString &stem, const QStringList &memberFiles,
                         const PackOptions &options) {
    // A name with a folder must not reach outside dir through the join.
    std::vector<rt::PackMember> members;
    // The first bad name refuses the whole call, before anything is packed or deleted.
    for (const QString &name : memberFiles) {
        if (!rt::isPlainMemberName(name))
            return refused(packagePath(dir, stem, options.format), rt::ArchiveError::Kind::BadMemberName,
                           QStringLiteral("“%1”不能作为压缩文件中的文件名").arg(name));
        members.push_back(rt::PackMember::fromFile(name, rt::joinPath(dir.trimmed(), name)));
    }
    return pack(dir, stem, members, options);
}

ArchiverResult packMembers(const QString &dir, const QString &stem, const std::vector<rt::PackMember> &members,
                           const PackOptions &options) {
    return pack(dir, stem, members, options);
}

namespace {

// The result of an unpack: its failure, or that the package is unpacked.
ArchiverResult unpacked(const QString &package, bool ok, const rt::ArchiveError &err) {
    if (!ok)
        return failed(package, err);
    ArchiverResult r;
    r.ok = true;
    r.packagePath = package;
    r.message = QStringLiteral("已解包 %1").arg(shown(package));
    return r;
}

} // namespace

UnpackedPackage unpackPackage(const QString &package, const std::vector<rt::ExpectedMember> &expected,
                              const rt::UnpackOptions &options) {
    UnpackedPackage out;
    rt::ArchiveError err;
    auto members = rt::unpackArchive(package, expected, &err, options);
    out.result = unpacked(package, members.has_value(), err);
    // Moved out only after has_value() was read for the result; on failure out.members stays as
    // constructed.
    if (members)
        out.members = std::move(*members);
    return out;
}

UnpackedPackageFiles unpackPackageToFolder(const QString &package, const std::vector<rt::ExpectedMember> &expected,
                                           const rt::UnpackOptions &options) {
    UnpackedPackageFiles out;
    rt::ArchiveError err;
    out.folder = rt::unpackArchiveToFolder(package, expected, &err, options);
    // A null folder is the sign of failure. Otherwise the caller owns the folder through out.
    out.result = unpacked(package, out.folder != nullptr, err);
    return out;
}

} // namespace vemb
