#pragma once
// The drive and directory picker on a host window's own controls.  The host
// creates the controls with its names, places and fonts (for instance cb_1
// "选择驱动器", lb_2, cb_2 "选择目录", lb_1 and the path field sle_1) and hands
// them to a DrivePickerControls, which wires their events to the picker's
// steps (shared/drivepicker.h):
//
//   drive button clicked       shows the drive list, hides the directory list,
//                              fills the drive list
//   drive list selection       enables the directory button, takes the drive
//                              as `dir`, hides the list, path field = `dir`
//   directory button clicked   hides the drive list, fills the directory list
//                              with the folders below `dir`, shows it only
//                              when it holds one
//   directory list selection   hides the list, path field = `dir` + folder
//
// The lists start hidden.  Whether the directory button starts enabled and
// whether the path field can be typed into is the host's choice (a
// display-only field is a read-only or disabled QLineEdit).  The host adds
// its own rules through the signals, which run synchronously inside the
// steps at the places named below; it reads path() when its action runs.

#include "shared/drivepicker.h"

#include <QObject>
#include <QRect>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vemb {

class DrivePickerControls : public QObject {
    Q_OBJECT
public:
    // parent defaults to the window of driveButton.  Pickers of one window
    // that share `dir` are given the same root.
    DrivePickerControls(QPushButton *driveButton, QListWidget *driveList, QPushButton *dirButton,
                        QListWidget *dirList, QLineEdit *pathField,
                        std::shared_ptr<PickerRoot> root = nullptr, QObject *parent = nullptr);

    DrivePicker &picker() { return m_picker; }
    const DrivePicker &picker() const { return m_picker; }
    // The text of the path field, as the host reads it.
    QString path() const;

    QPushButton *driveButton() const { return m_driveButton; }
    QListWidget *driveList() const { return m_driveList; }
    QPushButton *dirButton() const { return m_dirButton; }
    QListWidget *dirList() const { return m_dirList; }
    QLineEdit *pathField() const { return m_pathField; }

    // The four steps, also callable by the host; selections are given as a
    // row of the list (-1: none).
    void openDriveList();
    void takeDrive(int row);
    void openDirectoryList();
    void takeDirectory(int row);

signals:
    // After the drive list has been shown and filled.
    void driveListOpened();
    // A drive was chosen: after the directory button has been enabled and
    // `dir` set, before the list is hidden and the path field set.
    void driveChosen(const vemb::Drive &drive);
    // After the directory list was emptied and the drive list hidden,
    // before the folders are listed.
    void aboutToListDirectories();
    // A folder was chosen; the path field already shows path.
    void directoryChosen(const QString &path);

private:
    void syncLists();
    void setPath(const QString &path);

    DrivePicker m_picker;
    QPushButton *m_driveButton;
    QListWidget *m_driveList;
    QPushButton *m_dirButton;
    QListWidget *m_dirList;
    QLineEdit *m_pathField;
    QRect m_driveRect;   // the places the host gave the lists
    QRect m_dirRect;
};

} // namespace vemb
