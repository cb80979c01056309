#pragma once
// The database initialisation (系统初始化): after the administrator password
// and one confirmation the achievement tables are created afresh and the
// unit and working tables emptied.  "更改口令" opens the administrator
// password change with the text of the password field and puts the new
// password back into it.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class w_ini : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_ini(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    void initialise();       // "初始化"
    void changePassword();   // "更改口令"

    QLabel *st_1;
    QLineEdit *sle_1;
    QLabel *st_2;
    QGroupBox *gb_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QPushButton *cb_3;
    QPushButton *cb_4;
};
