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
