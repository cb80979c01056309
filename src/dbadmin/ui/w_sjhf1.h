#pragma once
// The two older restore windows (数据恢复).  Neither copies a file itself:
// both close the connection, hand the backup file "vemb.db" to the restore
// script "sjhf.sh" of the application directory, wait for it and connect
// again.  w_sjhf1 chooses the file with the file dialog, w_sjhf2 the folder
// that holds it with the drive and directory picker.

#include "runtime/ui/responsewindow.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vemb {
class DrivePickerControls;
}

class w_sjhf1 : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjhf1(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void chooseFile();   // "请选择备份数据文件"
    void restore();      // "数据库恢复"
    const QString &acceptedFile() const { return m_accepted; }

    QPushButton *cb_1;
    QLineEdit *sle_1;
    QPushButton *cb_3;
    QPushButton *cb_4;
    QPushButton *cb_5;
    QLabel *st_1;

private:
    QString m_accepted;
};

class w_sjhf2 : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjhf2(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    void restore();   // "数据库恢复"

    QLabel *st_2;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QListWidget *lb_2;
    QListWidget *lb_1;
    QListWidget *lb_file;
    QPushButton *cb_3;
    QPushButton *cb_4;
    QPushButton *cb_5;
    QLabel *st_1;
    vemb::DrivePickerControls *picker;
};
