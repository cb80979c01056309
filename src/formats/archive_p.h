#pragma once
// What the parts of the archive service share: the failure helpers, the
// reading of stored names, one listed entry whatever the format, the
// matching of expected members, and the steps each format's reader and
// writer call.  Private to src/formats/archive*.cpp.

#include "formats/archive.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <memory>
#include <optional>
#include <vector>

namespace rt::archive_detail {

using Kind = ArchiveError::Kind;

inline bool fail(ArchiveError *err, Kind kind, const QString &message, const QString &member = {}) {
    if (err) {
        err->kind = kind;
        err->member = member;
        err->message = message;
    }
    return false;
}

// fail() for the functions that return an optional or a pointer.
struct Refused {
    template <class T> operator std::optional<T>() const { return std::nullopt; }
    template <class T> operator std::unique_ptr<T>() const { return nullptr; }
};
inline Refused refuse(ArchiveError *err, Kind kind, const QString &message, const QString &member = {}) {
    fail(err, kind, message, member);
    return {};
}

inline QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }
inline QString shownName(const QString &path) { return QFileInfo(path).fileName(); }

// Little-endian fields of the zip directory and the arj headers.
inline quint16 le16(const uchar *p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }
inline quint32 le32(const uchar *p) {
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16) |
           (static_cast<quint32>(p[3]) << 24);
}
inline quint64 le64(const uchar *p) { return static_cast<quint64>(le32(p)) | (static_cast<quint64>(le32(p + 4)) << 32); }

// ---- stored names (archive.cpp) ---------------------------------------------

// A stored name as text: UTF-8 when the bytes are UTF-8, otherwise GB18030
// (what Chinese Windows archivers wrote).  Bytes that are neither keep the
// guess of the archive library, if any.
QString decodeStoredName(const QByteArray &raw, const char *guess = nullptr);
// A stored name with "\" read as a folder separator, as Windows archivers
// meant it.
QString normalisedName(const QString &stored);
QString baseName(const QString &stored);

// One entry as the reader needs it, whatever the format.
struct Entry {
    QString stored;
    qint64 size = 0;
    bool isDirectory = false;
    bool encrypted = false;
    bool isLink = false;
    bool continues = false;   // part of a multi-volume archive
    zip_uint64_t zipIndex = 0;
};

// ---- matching and screening what a caller expects (archive.cpp) ----------------

// Finds the entry of each expected member: index into entries, or -1 for an
// absent optional one.  Refuses the whole archive for an unsafe name, and a
// member that is missing, ambiguous, a link, encrypted or too large.
bool matchExpected(const std::vector<Entry> &entries, const std::vector<ExpectedMember> &expected,
                   const UnpackOptions &options, std::vector<int> &found, ArchiveError *err);
// The screen of an expected member, or none.
std::unique_ptr<MemberScreen> screenFor(const UnpackOptions &options, const QString &expected);
bool screened(MemberScreen *screen, QByteArrayView bytes, const QString &member, ArchiveError *err);
bool screenDone(MemberScreen *screen, const QString &member, ArchiveError *err);

// ---- packing (archive.cpp) ------------------------------------------------------

// Whether a stored member is one of those being packed (by base name,
// regardless of case), so that the update replaces it.
bool isListedName(const QString &stored, const std::vector<PackMember> &members);
// The target of a pack: existing says whether it is there; in Update mode
// it must be an archive of the format.
bool existingMatches(const QString &target, ArchiveFormat format, PackMode mode, bool &existing, ArchiveError *err);

// ---- zip (archive_zipread.cpp, archive_zipdir.cpp, archive_zipwrite.cpp) ----------

// The texts of the libzip errors a user can meet, in the system's words.
QString zipErrorText(zip_error_t *e);

struct ZipCloser {
    void operator()(zip_t *za) const {
        if (za)
            zip_discard(za);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr openZipForReading(const QString &path, ArchiveError *err);
bool zipEntries(zip_t *za, const QString &path, std::vector<Entry> &out, ArchiveError *err);
// No two entries of the zip at path share or overlap their data.
bool zipDataApart(const QString &path, ArchiveError *err);
std::optional<UnpackedArchive> unpackZip(const QString &path, const std::vector<ExpectedMember> &expected,
                                         ArchiveError *err, const UnpackOptions &options);
bool packZip(const QString &target, const std::vector<PackMember> &members, PackMode mode, ArchiveError *err);

// ---- arj (archive_arjheaders.cpp, archive_arj.cpp) ------------------------------

// The entries of an arj archive as its headers list them; volumeArchive
// tells a multi-volume one.
bool arjEntries(const QString &path, std::vector<Entry> &out, bool &volumeArchive, ArchiveError *err);
std::optional<UnpackedArchive> unpackArj(const QString &path, const std::vector<ExpectedMember> &expected,
                                         ArchiveError *err, const UnpackOptions &options);
bool packArj(const QString &target, const std::vector<PackMember> &members, PackMode mode, ArchiveError *err);

} // namespace rt::archive_detail
