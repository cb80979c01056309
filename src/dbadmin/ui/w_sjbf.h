#pragma once
// The database backup (数据备份): the database file is copied, while the
// connection is closed, into the chosen drive's root or a folder directly
// below it, as "vemb10.db".  A read-only drive is refused.  An older copy
// there is replaced only once the new one is complete.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vemb {
class DrivePickerControls;
struct Drive;
}

class w_sjbf : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjbf(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    void backup();   // "备份数据库"

    QLabel *st_2;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QListWidget *lb_2;
    QListWidget *lb_1;
    QListWidget *lb_file;
    QLabel *st_1;
    QPushButton *cb_3;
    QPushButton *cb_4;
    QPushButton *cb_5;
    QGroupBox *gb_1;
    vemb::DrivePickerControls *picker;

private:
    void driveChosen(const vemb::Drive &d);
};
