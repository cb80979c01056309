#pragma once
// File and directory calls of the runtime, on POSIX.  Every call reports
// failure; nothing is overwritten until its replacement is complete.

#include <QByteArray>
#include <QString>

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
// complete.  The result is writable by its owner whatever src was.
bool copyFileReplace(const QString &src, const QString &dst, QString *err = nullptr);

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
