#pragma once
// File and directory calls of the runtime, on POSIX.  Every call reports
// failure; nothing is overwritten until its replacement is complete.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace rt {

// Writes bytes to path through a temporary file in the same folder, flushed
// to disk and renamed over the target.  An existing target keeps its
// permissions; a new one gets owner read/write only when privateNew is set,
// the usual permissions otherwise.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *err = nullptr,
                         bool privateNew = true);

// The same for a file written piece by piece: the pieces go to a temporary
// file beside the target; commit() flushes it to disk and renames it over
// the target.  A writer destroyed without commit removes its temporary
// file and leaves the target as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path, bool privateNew = true);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool ok() const { return m_fd >= 0; }
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();
    QString error() const { return m_error; }

private:
    QString m_path;
    QByteArray m_tmp;
    int m_fd = -1;
    unsigned m_mode = 0644;
    QString m_error;
};

// For a library that writes a file by its name (the zip library): a fresh,
// empty temporary file beside target, owner read/write only; "" (with err)
// when none can be made.
QString makeTempFileBeside(const QString &target, QString *err = nullptr);
// Replaces target with the finished temporary file tmp the way every write
// here ends: tmp flushed to disk, given target's permissions (a new target
// the usual ones, or owner read/write only when privateNew is set), renamed
// over target, the folder synced.  On failure tmp is removed and target is
// left as it was.
bool replaceWithFinishedFile(const QString &tmp, const QString &target, QString *err = nullptr,
                             bool privateNew = false);

// Copies src over dst the same way: the older dst survives until the copy is
// complete.  The result is writable by its owner whatever src was.  It gets
// the usual permissions, or, when permissionsOf names a file, that file's
// (a private file's copy stays private), read and write for the owner added.
bool copyFileReplace(const QString &src, const QString &dst, QString *err = nullptr,
                     const QString &permissionsOf = QString());

// Flushes a folder's entries (a rename or a new name in it) to disk.
bool syncFolder(const QString &dir);
// Renames from over to (both in one folder) and syncs the folder.
bool renameAndSync(const QString &from, const QString &to, QString *err = nullptr);
// Flushes a file's contents to disk.
bool syncFile(const QString &path, QString *err = nullptr);

// Removes what runs of this program killed while they wrote into dir left
// there: the temporary files named as those above (".NAME.tmpPID.N", with
// SQLite's journals of such a file) whose process is no longer running and
// whose target NAME the caller sweeps (all when sweeps is empty), and the
// files named in extraNames.  Nothing else is touched.  Returns the names
// removed.
QStringList sweepStaleTemporaries(const QString &dir, const QStringList &extraNames = {},
                                  const std::function<bool(const QString &target)> &sweeps = {});

// The set-attributes call of the system: makes the file writable by its owner.
bool makeWritable(const QString &path);

bool fileExists(const QString &path);
// Deletes a file; false when it was there and could not be removed.
bool fileDelete(const QString &path, QString *err = nullptr);

QString currentDirectory();
bool setCurrentDirectory(const QString &dir);

// An existing directory that the program can write into.
bool isUsableDirectory(const QString &dir);

// Joins a directory and a name with exactly one "/" between them.
QString joinPath(const QString &dir, const QString &name);

} // namespace rt
