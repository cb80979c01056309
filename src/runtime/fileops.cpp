/*
 * Replaces files in one step: the content goes into a temporary beside the target, is synced and
 * then renamed over it, so a reader finds either the old file or the complete new one. The writing
 * functions and AtomicFileWriter share openTempBeside for the start and commitTemp for the end.
 * Failures remove the temporary and are reported as the text of errno. Temporary names carry the
 * process id, which sweepStaleTemporaries uses to find those left by ended processes. The
 * remaining functions are small file and path helpers.
 */
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {
namespace {

// Must be called before any close or unlink in a clean-up, since those may overwrite errno.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Opens a fresh temporary file beside target.  Returns the descriptor and
// its path, or -1.
int openTempBeside(const QString &target, mode_t mode, QByteArray &tmpPath) {
    // The same folder matters because rename cannot cross file systems. For "a.db" and process 42
    // the first name is ".a.db.tmp42.0"; the pattern in sweepStaleTemporaries must match this
    // form. O_EXCL refuses an existing file, and only that refusal leads to another attempt.
    QFileInfo fi(target);
    QByteArray base = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".tmp"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmpPath = base + QByteArray::number(::getpid()) + '.' + QByteArray::number(attempt);
        int fd = ::open(tmpPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// write may take only part of the data, so the loop goes on from where it stopped; an interrupted
// call is repeated.
bool writeAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Finishes a temporary file: flush, close, rename over target.
bool commitTemp(int fd, const QByteArray &tmp, const QString &target, QString *err) {
    // The content must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file. This function takes over fd and the temporary: on each path fd is
    // closed, and the temporary is renamed or removed.
    if (::fsync(fd) != 0) {
        if (err)
            *err = errnoText();
        ::close(fd);
        ::unlink(tmp.constData());
        return false;
    }
    if (::close(fd) != 0) {
        if (err)
            *err = errnoText();
        ::unlink(tmp.constData());
        return false;
    }
    if (::rename(tmp.constData(), QFile::encodeName(target).constData()) != 0) {
        if (err)
            *err = errnoText();
        ::unlink(tmp.constData());
        return false;
    }
    // Puts the rename itself on disk; the fsync above covers only the file.
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace

// Leaves an empty file that reserves the name. The caller fills it and hands it to
// replaceWithFinishedFile, or removes it.
QString makeTempFileBeside(const QString &target, QString *err) {
    QByteArray tmp;
    const int fd = openTempBeside(target, 0600, tmp);
    if (fd < 0) {
        if (err)
            *err = errnoText();
        return QString();
    }
    ::close(fd);
    return QFile::decodeName(tmp);
}

bool replaceWithFinishedFile(const QString &tmp, const QString &target, QString *err, bool privateNew) {
    const QByteArray t = QFile::encodeName(tmp);
    struct stat st {};
    mode_t mode = privateNew ? 0600 : 0644;
    // An existing target passes its permissions on; privateNew matters only when the target is
    // new.
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        mode = st.st_mode & 07777;
    // A read-only descriptor is enough for fchmod and fsync. A failure removes tmp too, so the
    // caller cannot try again with the same file.
    const int fd = ::open(t.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, mode) != 0) {
        if (err)
            *err = errnoText();
        if (fd >= 0)
            ::close(fd);
        ::unlink(t.constData());
        return false;
    }
    return commitTemp(fd, t, target, err);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *err,
                         bool privateNew) {
    struct stat st {};
    mode_t mode = privateNew ? 0600 : 0644;
    bool existed = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (existed)
        mode = st.st_mode & 07777;
    QByteArray tmp;
    int fd = openTempBeside(path, 0600, tmp);
    if (fd < 0) {
        if (err)
            *err = errnoText();
        return false;
    }
    // The temporary stays 0600 until its content is complete. fchmod then sets the final mode
    // exactly, whereas a mode given to open would be reduced by the umask.
    if (!writeAll(fd, bytes.constData(), bytes.size()) || ::fchmod(fd, mode) != 0) {
        if (err)
            *err = errnoText();
        ::close(fd);
        ::unlink(tmp.constData());
        return false;
    }
    return commitTemp(fd, tmp, path, err);
}

// A constructor returns nothing, so a failed open shows as m_fd of -1 with the reason in m_error;
// write and commit then return false.
AtomicFileWriter::AtomicFileWriter(const QString &path, bool privateNew) : m_path(path) {
    struct stat st {};
    m_mode = privateNew ? 0600 : 0644;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        m_mode = st.st_mode & 07777;
    m_fd = openTempBeside(path, 0600, m_tmp);
    if (m_fd < 0)
        m_error = errnoText();
}

// Without a commit the temporary is discarded and the target stays as it was.
AtomicFileWriter::~AtomicFileWriter() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_tmp.constData());
    }
}

bool AtomicFileWriter::write(const char *data, qsizetype size) {
    if (m_fd < 0)
        return false;
    if (!writeAll(m_fd, data, size)) {
        m_error = errnoText();
        ::close(m_fd);
        ::unlink(m_tmp.constData());
        // Marks the writer as finished: later calls return false, the first error text is kept,
        // and the destructor does not close the descriptor again.
        m_fd = -1;
        return false;
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (m_fd < 0)
        return false;
    // The descriptor is given up first because it gets closed below whatever happens. Otherwise
    // the destructor would close a number that may by then belong to another file.
    const int fd = m_fd;
    m_fd = -1;
    if (::fchmod(fd, m_mode) != 0) {
        m_error = errnoText();
        ::close(fd);
        ::unlink(m_tmp.constData());
        return false;
    }
    return commitTemp(fd, m_tmp, m_path, &m_error);
}

// The new file's mode comes from permissionsOf when given, else it is 0644; the mode of an
// existing dst is not consulted. Owner read and write are added, so 0444 becomes 0644.
bool copyFileReplace(const QString &src, const QString &dst, QString *err, const QString &permissionsOf) {
    mode_t mode = 0644;
    if (!permissionsOf.isEmpty()) {
        struct stat st {};
        if (::stat(QFile::encodeName(permissionsOf).constData(), &st) != 0) {
            if (err)
                *err = errnoText();
            return false;
        }
        mode = (st.st_mode & 0777) | S_IRUSR | S_IWUSR;
    }
    int in = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (err)
            *err = errnoText();
        return false;
    }
    QByteArray tmp;
    int out = openTempBeside(dst, 0600, tmp);
    if (out < 0) {
        if (err)
            *err = errnoText();
        ::close(in);
        return false;
    }
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buf, n)) {
            ok = false;
            break;
        }
    }
    // Closing the input may change errno, so the error of a failed copy is saved and put back
    // before it is reported. If only fchmod failed, errno is already the right one.
    int saved = errno;
    ::close(in);
    if (!ok || ::fchmod(out, mode) != 0) {
        errno = ok ? errno : saved;
        if (err)
            *err = errnoText();
        ::close(out);
        ::unlink(tmp.constData());
        return false;
    }
    return commitTemp(out, tmp, dst, err);
}

bool syncFolder(const QString &dir) {
    int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Syncs the folder of `to` but not the file's content; where that must survive a crash, syncFile
// has to come first.
bool renameAndSync(const QString &from, const QString &to, QString *err) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (err)
            *err = errnoText();
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool syncFile(const QString &path, QString *err) {
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (err)
            *err = errnoText();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

QStringList sweepStaleTemporaries(const QString &dir, const QStringList &extraNames,
                                  const std::function<bool(const QString &target)> &sweeps) {
    // ".a.db.tmp42.0-journal" gives target "a.db" and process 42; the optional endings are
    // SQLite's side files. At most nine digits keep the number within pid_t.
    static const QRegularExpression temporary(
        QStringLiteral("^\\.(.+)\\.tmp([0-9]{1,9})\\.[0-9]{1,3}(-journal|-wal|-shm)?$"));
    QStringList removed;
    const QDir d(dir);
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Names in extraNames are removed without any check for a running process.
        bool stale = extraNames.contains(name);
        if (!stale) {
            const QRegularExpressionMatch m = temporary.match(name);
            if (m.hasMatch() && (!sweeps || sweeps(m.captured(1)))) {
                const pid_t pid = static_cast<pid_t>(m.captured(2).toLong());
                // A process that still runs (ours included) may be writing it.
                stale = pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
            }
        }
        // Only files that were really removed are listed, and the folder is synced once, after the
        // loop.
        if (stale && ::unlink(QFile::encodeName(d.filePath(name)).constData()) == 0)
            removed << name;
    }
    if (!removed.isEmpty())
        syncFolder(dir);
    return removed;
}

bool makeWritable(const QString &path) {
    QFile f(path);
    if (!f.exists())
        return false;
    return f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

bool fileExists(const QString &path) {
    QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

// A file that is already gone counts as deleted.
bool fileDelete(const QString &path, QString *err) {
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (err)
        *err = errnoText();
    return false;
}

QString currentDirectory() { return QDir::currentPath(); }

// Changes the directory of the whole process, and with it the meaning of relative paths.
bool setCurrentDirectory(const QString &dir) { return QDir::setCurrent(dir); }

bool isUsableDirectory(const QString &dir) {
    if (dir.isEmpty())
        return false;
    QFileInfo fi(dir);
    // Creating a file in a folder needs search permission as well as write permission, hence X_OK.
    return fi.isDir() && fi.isWritable() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

// An empty dir gives the name alone, not "/name", which would point to the root.
QString joinPath(const QString &dir, const QString &name) {
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(u'/'))
        return dir + name;
    return dir + u'/' + name;
}

} // namespace rt
