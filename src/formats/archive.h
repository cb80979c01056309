#pragma once
// The archive service: packs and unpacks the system's packages in process.
//
// Zip archives go through libzip, synchronously, every step checked.  A pack
// writes the new archive beside the old one and renames it into place, so a
// failed pack leaves the older archive as it was.  The older arj packages go
// through the `arj` program, run with an argument list (never a shell) in a
// private temporary folder and waited for.  Which kind a file is follows from
// its contents, not from its extension.
//
// Unpacking reads only the members a caller expects, found by their base
// name regardless of letter case, into memory (or into a private temporary
// folder under the expected names).  A member name from an archive is never
// used as a path.  Ambiguous, encrypted and oversized members are refused,
// and so is any archive holding a name that climbs out of its folder or is
// absolute, since no package of the system has one, or zip entries that
// share or overlap their data.  The sizes a header gives are checked
// against the limits before anything is read, and what really comes out is
// counted as it comes: a member never yields more than its header said.
// A caller may judge each member's bytes as they come out (MemberScreen),
// so that a member plainly not of its layout is refused before it is held.
//
// All calls run on the calling thread and return when the work is done.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rt {

enum class ArchiveFormat { Zip, Arj };

struct ArchiveError {
    enum class Kind {
        None,
        FileMissing,     // the archive (or a file to pack) is not there
        Unreadable,      // it is there but cannot be read
        NotArchive,      // neither a zip nor an arj archive
        Damaged,         // truncated, failed checksum, inconsistent
        Unsupported,     // multi-volume arj, unknown compression
        MemberMissing,   // an expected member is not in the archive
        Ambiguous,       // two members match one expected name
        UnsafeName,      // a member name climbs out of its folder, is absolute or a link
        Encrypted,       // the member needs a password
        Oversized,       // the member (or the members together) larger than the caller allows
        Overlapping,     // zip entries that share or overlap their data
        InFolder,        // an expected member lies in a folder of the archive
        Refused,         // the caller's screen refused a member's contents
        BadMemberName,   // a name given to pack is not a plain file name
        ArjMissing,      // the arj program cannot be found or started
        ArjFailed,       // the arj program ended with an error
        WriteFailed,     // the archive or a temporary file cannot be written
    };
    Kind kind = Kind::None;
    QString member;    // the member concerned, when there is one
    QString message;   // the whole text for the user, in the system's words
};

// One member to pack: its name inside the archive (a plain file name) and
// its contents, either bytes in memory or the contents of a file.
struct PackMember {
    QString name;
    QByteArray bytes;
    QString sourceFile;   // when not empty, the contents come from this file

    static PackMember fromBytes(const QString &name, const QByteArray &bytes);
    static PackMember fromFile(const QString &name, const QString &path);
};

enum class PackMode {
    Update,    // an existing archive keeps its other members; listed ones are replaced
    Replace,   // the archive holds exactly the listed members
};

// Packs members into archivePath.  In Update mode a member of the existing
// archive whose base name equals a listed name regardless of case is
// replaced, so the result never holds two members that only differ in
// case.  An existing file that is not an archive of the asked format is
// left alone and the pack fails.  Returns false with err set on failure; the
// file at archivePath is then unchanged.
bool packArchive(const QString &archivePath, ArchiveFormat format, const std::vector<PackMember> &members,
                 PackMode mode = PackMode::Update, ArchiveError *err = nullptr);

// A name the system may store in an archive: not empty, no folder, no
// control character, none of * ? " < > | : and not starting with "-" or
// "!" (which the arj program would take as a switch or a list file).
bool isPlainMemberName(const QString &name);

// What a caller expects to find in an archive.  An optional member may be
// absent; a required one that is absent fails the unpack.
struct ExpectedMember {
    QString name;
    bool optional = false;
};

// Judges one member's bytes in order as they come out of the archive.
// feed() gets each piece, finish() is called once after the last; false
// with the reason (in the system's words) refuses the member and stops the
// unpack at once.
class MemberScreen {
public:
    virtual ~MemberScreen() = default;
    virtual bool feed(QByteArrayView bytes, QString *why) = 0;
    virtual bool finish(QString *why) = 0;
};

struct UnpackOptions {
    // Largest member (uncompressed) that is read.
    qint64 maxMemberSize = qint64(512) * 1024 * 1024;
    // Largest size of the expected members together (uncompressed).
    qint64 maxTotalSize = qint64(1024) * 1024 * 1024;
    // An expected member must lie at the top of the archive, not in a folder.
    bool topLevelOnly = false;
    // A screen for the member of an expected name (nullptr or no factory:
    // the member is not judged while it is read).
    std::function<std::unique_ptr<MemberScreen>(const QString &expected)> screen;
};

struct UnpackedMember {
    QString name;         // the expected name
    QString storedName;   // the name as the archive holds it ("" when absent)
    QByteArray bytes;
    bool present = false;
};

// The expected members of one archive, in the order they were asked for.
class UnpackedArchive {
public:
    ArchiveFormat format = ArchiveFormat::Zip;
    std::vector<UnpackedMember> members;

    // Lookups by expected name, regardless of case.
    const UnpackedMember *member(const QString &name) const;
    bool has(const QString &name) const;
    QByteArray bytes(const QString &name) const;
};

// Reads the expected members into memory.  nullopt with err set when the
// archive cannot be read or a member is refused.
std::optional<UnpackedArchive> unpackArchive(const QString &archivePath, const std::vector<ExpectedMember> &expected,
                                             ArchiveError *err = nullptr, const UnpackOptions &options = {});

class UnpackedFolder;

// The expected members written as files into a private temporary folder
// (owner-only), each under its expected name, for callers that read files.
// nullptr with err set on failure.
std::unique_ptr<UnpackedFolder> unpackArchiveToFolder(const QString &archivePath,
                                                      const std::vector<ExpectedMember> &expected,
                                                      ArchiveError *err = nullptr, const UnpackOptions &options = {});

// A private temporary folder holding unpacked members; it and its files go
// away with the object.
class UnpackedFolder {
public:
    UnpackedFolder();
    ~UnpackedFolder();
    UnpackedFolder(const UnpackedFolder &) = delete;
    UnpackedFolder &operator=(const UnpackedFolder &) = delete;

    ArchiveFormat format = ArchiveFormat::Zip;
    QString dir() const;   // ends in "/"
    // Path of an expected member; "" when an optional member was absent.
    QString path(const QString &name) const;
    bool has(const QString &name) const { return !path(name).isEmpty(); }

private:
    friend std::unique_ptr<UnpackedFolder> unpackArchiveToFolder(const QString &, const std::vector<ExpectedMember> &,
                                                                 ArchiveError *, const UnpackOptions &);
    QTemporaryDir m_dir;
    std::vector<std::pair<QString, QString>> m_files;   // expected name, path
};

// One entry of an archive's listing.
struct ArchiveEntry {
    QString name;       // as stored, decoded (UTF-8 when it is, GB18030 otherwise)
    qint64 size = 0;    // uncompressed
    bool isDirectory = false;
    bool encrypted = false;
};

// The archive's format judged by its first bytes: "PK" zip, 0x60 0xEA arj.
// nullopt with err set for a missing, unreadable or other file.
std::optional<ArchiveFormat> archiveFormat(const QString &path, ArchiveError *err = nullptr);

// Every entry of the archive, in stored order.
std::optional<std::vector<ArchiveEntry>> listArchive(const QString &archivePath, ArchiveError *err = nullptr);

// The arj program the service runs: "arj" on the search path unless set.
// Returns the previous setting ("" for the default).
QString setArjProgram(const QString &program);
QString arjProgram();

} // namespace rt
