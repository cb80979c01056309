#pragma once
// The drive and directory picker that the export, backup, restore and
// exchange windows carry: a drive button ("选择驱动器") with its drive list, a
// directory button ("选择目录") with its directory list, and the host's path
// field.  This is its logic, without widgets; DrivePickerControls
// (shared/ui/drivepickercontrols.h) binds it to the host's controls.
//
// Drives are the mounted, ready volumes of the machine and the user's home
// folder.  The directory list holds the folders one level below the drive
// chosen last (the picker's `dir`), so a choice from the lists gives either
// a drive root or a folder directly below one.  The picker refuses nothing
// and says nothing: the host reads the path field when its own action runs
// and checks it then.  A host that must refuse a kind of drive (the backup
// refuses read-only volumes) looks at Drive::readOnly of the chosen drive.
//
// Steps, with the host's events:
//   drive button clicked        openDriveList()
//   drive list selection        chooseDrive(selected row or -1)
//   directory button clicked    openDirectoryList()
//   directory list selection    chooseDirectory(selected row or -1)
// chooseDrive and chooseDirectory return the text the path field gets.
//
// Two pickers of one window that share one `dir` (the export window's two
// pages) are built over the same PickerRoot.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vemb {

struct Drive {
    QString root;        // absolute path of the volume's root folder
    QString name;        // volume label or a description, may be empty
    bool readOnly = false;
    bool home = false;   // the user's home folder

    bool operator==(const Drive &) const = default;
};

// The mounted, ready volumes with a real file system, and the home folder
// first.  Pseudo file systems (/proc, /sys, /dev, /run except /run/media)
// and mounts of single files are left out.
QList<Drive> machineDrives();

// Where the drive list comes from; tests put folders of their own there.
// An empty function restores machineDrives.
using DriveSource = std::function<QList<Drive>()>;
DriveSource setDriveSource(DriveSource source);
QList<Drive> listDrives();

// The folders directly below dir (no hidden ones), sorted by name; empty
// when dir cannot be listed.
QStringList listSubdirectories(const QString &dir);

// The texts of the list items: a drive reads "[-/media/usb-]", a directory
// "[data]".
QString driveItemText(const Drive &d);
QString directoryItemText(const QString &name);

// The picker's `dir`: the drive chosen last; nullopt until a drive is chosen.
struct PickerRoot {
    std::optional<Drive> drive;
    QString dir() const { return drive ? drive->root : QString(); }
};

class DrivePicker {
public:
    enum class Shown { None, Drives, Directories };

    explicit DrivePicker(std::shared_ptr<PickerRoot> root = nullptr);

    // Drive button: the drive list is shown (the directory list hidden) and
    // filled afresh.
    void openDriveList();
    // Drive list selection: row is the selected item or -1 for none.  Sets
    // `dir` to the chosen drive (none selected: `dir` stays), hides the
    // list and returns `dir` for the path field ("" before any drive).
    QString chooseDrive(int row);
    // Directory button: the drive list is hidden and the directory list
    // filled with the folders below `dir`; it is shown only when it holds
    // at least one folder (an open directory list stays open, empty).
    void openDirectoryList();
    // Directory list selection: hides the list and returns `dir` joined
    // with the chosen folder, or nullopt when no item is selected (the path
    // field keeps its text).  `dir` itself stays at the drive root.
    std::optional<QString> chooseDirectory(int row);

    Shown shown() const { return m_shown; }
    const QList<Drive> &drives() const { return m_drives; }
    const QStringList &directories() const { return m_dirs; }
    const std::shared_ptr<PickerRoot> &root() const { return m_root; }
    // The drive chosen last, or nullopt.
    const std::optional<Drive> &drive() const { return m_root->drive; }

private:
    std::shared_ptr<PickerRoot> m_root;
    Shown m_shown = Shown::None;
    QList<Drive> m_drives;
    QStringList m_dirs;
};

} // namespace vemb
