#pragma once
// Drives of a test's own for the drive and folder picker: three folders
// below `base` stand for three volumes, each holding three folders; they are
// the picker's drive source while the object lives.

#include "shared/drivepicker.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

namespace vtest {

struct PickerDrives {
    explicit PickerDrives(const QString &base) {
        for (const QString &name : {QStringLiteral("usb"), QStringLiteral("移动盘"), QStringLiteral("data")}) {
            const QString root = QDir(base).filePath(name);
            for (const QString &folder : folders)
                QDir().mkpath(QDir(root).filePath(folder));
            list.append({root, name, false, false});
        }
        previous = vemb::setDriveSource([this] { return list; });
    }
    ~PickerDrives() { vemb::setDriveSource(previous); }
    PickerDrives(const PickerDrives &) = delete;
    PickerDrives &operator=(const PickerDrives &) = delete;

    // The texts of drive i and of a folder as their lists show them.
    QString driveText(int i) const { return vemb::driveItemText(list.at(i)); }
    static QString folderText(const QString &folder) { return vemb::directoryItemText(folder); }
    QString path(int i, const QString &folder) const { return QDir(list.at(i).root).filePath(folder); }

    const QStringList folders{QStringLiteral("上报"), QStringLiteral("OUT"), QStringLiteral("备份")};
    QList<vemb::Drive> list;
    vemb::DriveSource previous;
};

} // namespace vtest
