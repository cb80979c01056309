#pragma once
// Change of the management password.  Opened by the login with the text of
// its password field; closes with the new password, which the login puts
// back into that field.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class w_changpw_login : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_changpw_login(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    // "确认 "
    void change();

    QLabel *st_4;
    QLineEdit *sle_4;
    QLabel *st_2;
    QLineEdit *sle_2;
    QLabel *st_3;
    QLabel *st_len;   // how long a password may be
    QLineEdit *sle_3;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QGroupBox *gb_1;
    QLineEdit *sle_1;
    QLabel *st_pw;
};
