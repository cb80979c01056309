#pragma once
// The system's archiver call, as the package windows use it: pack members
// into a named package in a directory, or unpack the members a window
// expects from the package the user chose.
//
// Both run in process and return when the work is done; neither changes the
// current directory, and every step is checked.  The result says what
// happened in the system's own words, so a window shows its confirmation
// only when the package is really there, and its failure notice (with the
// reason) otherwise.  Unpacking never writes beside the package: the
// members come back in memory, or in a private temporary folder for callers
// that read files.
//
// These are the one way the subsystems unpack a package: the archive
// service underneath (rt::unpackArchive, formats/archive.h) is the format's
// and is called by nothing else of the system.

#include "formats/archive.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vemb {

struct PackOptions {
    rt::ArchiveFormat format = rt::ArchiveFormat::Zip;
    // false: an existing package keeps its other members and the listed
    // ones are replaced; true: the package holds exactly the listed ones.
    bool replaceExisting = false;
    // Delete the member files from the directory once the package is in
    // place (what the older arj "move" command did).
    bool removeMemberFiles = false;
};

struct ArchiverResult {
    bool ok = false;
    QString packagePath;     // the package made or read
    QString message;         // what happened
    rt::ArchiveError error;  // why it failed, for callers that branch
    explicit operator bool() const { return ok; }
};

// The package file a pack makes: dir + stem + ".zip" (or ".arj").
QString packagePath(const QString &dir, const QString &stem, rt::ArchiveFormat format = rt::ArchiveFormat::Zip);

// Packs files that a window has written into dir, named there by
// memberFiles, into dir/stem.zip.  The directory must exist and be
// writable.
ArchiverResult packFiles(const QString &dir, const QString &stem, const QStringList &memberFiles,
                         const PackOptions &options = {});

// Packs members held in memory into dir/stem.zip.
ArchiverResult packMembers(const QString &dir, const QString &stem, const std::vector<rt::PackMember> &members,
                           const PackOptions &options = {});

// The expected members of a package, in memory.
struct UnpackedPackage {
    ArchiverResult result;
    rt::UnpackedArchive members;   // valid when result.ok
    explicit operator bool() const { return result.ok; }
};

UnpackedPackage unpackPackage(const QString &package, const std::vector<rt::ExpectedMember> &expected,
                              const rt::UnpackOptions &options = {});

// The expected members of a package as files in a private temporary folder
// (folder is null when result is not ok).
struct UnpackedPackageFiles {
    ArchiverResult result;
    std::unique_ptr<rt::UnpackedFolder> folder;
    explicit operator bool() const { return result.ok; }
};

UnpackedPackageFiles unpackPackageToFolder(const QString &package, const std::vector<rt::ExpectedMember> &expected,
                                           const rt::UnpackOptions &options = {});

} // namespace vemb
