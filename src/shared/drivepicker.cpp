/*
 * Lists the places a user can pick from and keeps the state of the two lists a picker shows.
 * Drives come from a replaceable source shared by the whole process, with the machine's own mounts
 * as the fallback; folders are read from disk on request. A picker keeps copies of both lists, and
 * a selected row is an index into the copy filled last, so a list must be opened before a row of
 * it is chosen.
 */
#include "shared/drivepicker.h"

#include "runtime/fileops.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <unistd.h>

namespace vemb {
namespace {

// Shared by the whole process and not locked. An empty function here makes listDrives() use
// machineDrives().
DriveSource &driveSource() {
    static DriveSource s;
    return s;
}

bool isPseudoFileSystem(const QByteArray &type) {
    static const QSet<QByteArray> pseudo = {
        "proc",      "sysfs",      "devtmpfs",   "devpts",    "cgroup",  "cgroup2",    "securityfs",
        "debugfs",   "tracefs",    "mqueue",     "hugetlbfs", "pstore",  "bpf",        "configfs",
        "fusectl",   "autofs",     "binfmt_misc", "nsfs",     "rpc_pipefs", "efivarfs", "ramfs",
        "squashfs",  "overlay",    "selinuxfs",  "fuse.gvfsd-fuse", "fuse.portal",
    };
    return pseudo.contains(type);
}

bool isSystemPath(const QString &root) {
    // The added slash makes whole path components match: "/dev/shm" is under "/dev",
    // "/development" is not.
    auto under = [&](const QString &p) { return root == p || root.startsWith(p + u'/'); };
    // Must come before the "/run" test below, which would otherwise drop the removable media
    // mounted there.
    if (under(QStringLiteral("/run/media")))
        return false;
    return under(QStringLiteral("/proc")) || under(QStringLiteral("/sys")) || under(QStringLiteral("/dev")) ||
           under(QStringLiteral("/run")) || under(QStringLiteral("/snap")) || under(QStringLiteral("/boot"));
}

// Creating a file in a folder needs search permission as well as write permission, hence both
// flags.
bool writableDir(const QString &dir) {
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

} // namespace

QList<Drive> machineDrives() {
    QList<Drive> out;
    QSet<QString> seen;
    const QString home = QDir::homePath();
    if (QFileInfo(home).isDir()) {
        out.append({home, QStringLiteral("主文件夹"), !writableDir(home), true});
        // A home folder that is itself a mount point is then not listed a second time as a volume.
        seen.insert(home);
    }
    QList<Drive> volumes;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &v : mounted) {
        // The root file system of a container is an overlay: keep "/" itself.
        const QString root = v.rootPath();
        if (!v.isValid() || !v.isReady() || seen.contains(root))
            continue;
        if (root != u"/" && (isPseudoFileSystem(v.fileSystemType()) || isSystemPath(root)))
            continue;
        if (!QFileInfo(root).isDir())   // a single file mounted into place
            continue;
        seen.insert(root);
        // Read-only covers both a volume mounted that way and a root folder this user may not
        // write to.
        volumes.append({root, v.name(), v.isReadOnly() || !writableDir(root), false});
    }
    // Only the volumes are sorted; the home folder is already in out and stays first.
    std::sort(volumes.begin(), volumes.end(),
              [](const Drive &a, const Drive &b) { return a.root < b.root; });
    out += volumes;
    return out;
}

// Returns the source that was in place, so that a caller can put it back later.
DriveSource setDriveSource(DriveSource source) {
    DriveSource previous = std::move(driveSource());
    driveSource() = std::move(source);
    return previous;
}

QList<Drive> listDrives() { return driveSource() ? driveSource()() : machineDrives(); }

QStringList listSubdirectories(const QString &dir) {
    if (dir.isEmpty())
        return {};
    QDir d(dir);
    if (!d.exists() || !d.isReadable())
        return {};
    return d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QString driveItemText(const Drive &d) { return QStringLiteral("[-%1-]").arg(d.root); }

QString directoryItemText(const QString &name) { return QStringLiteral("[%1]").arg(name); }

// A picker given no root makes its own, so m_root is never null after construction and the methods
// use it unchecked.
DrivePicker::DrivePicker(std::shared_ptr<PickerRoot> root)
    : m_root(root ? std::move(root) : std::make_shared<PickerRoot>()) {}

void DrivePicker::openDriveList() {
    m_shown = Shown::Drives;
    m_drives = listDrives();
}

// A row out of range, -1 included, keeps the earlier drive but still hides the drive list and
// returns the current dir. An open directory list is not touched.
QString DrivePicker::chooseDrive(int row) {
    if (row >= 0 && row < m_drives.size())
        m_root->drive = m_drives.at(row);
    if (m_shown == Shown::Drives)
        m_shown = Shown::None;
    return m_root->dir();
}

void DrivePicker::openDirectoryList() {
    m_dirs = listSubdirectories(m_root->dir());
    // An empty listing shows nothing, but never hides a directory list that
    // is already open (it stays open, empty).
    if (!m_dirs.isEmpty())
        m_shown = Shown::Directories;
    else if (m_shown == Shown::Drives)
        m_shown = Shown::None;
}

std::optional<QString> DrivePicker::chooseDirectory(int row) {
    if (m_shown == Shown::Directories)
        m_shown = Shown::None;
    if (row < 0 || row >= m_dirs.size())
        return std::nullopt;
    return rt::joinPath(m_root->dir(), m_dirs.at(row));
}

} // namespace vemb
