#pragma once
// Change of the administrator password.  Opened by the initialisation
// window with the text of its password field; closes with the new
// password, which that window puts back into its field.  With no password
// stored yet the old one is not asked: this sets the first one.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class w_changpw : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_changpw(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    // "更改"
    void change();

    QLabel *st_1;
    QLineEdit *sle_1;
    QLabel *st_2;
    QLineEdit *sle_2;
    QLabel *st_3;
    QLabel *st_len;   // how long a password may be
    QLineEdit *sle_3;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QGroupBox *gb_1;
};
