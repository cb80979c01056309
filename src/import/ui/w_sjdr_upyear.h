#pragma once
// The year dialog of the import's year change.  It belongs to another
// library of the application; this stand-in offers what the import uses of
// it: a four-digit year, or nothing when cancelled.

#include "runtime/ui/responsewindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

class w_sjdr_upyear : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjdr_upyear(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void confirm();   // cb_1: closes with the year when it is four digits

    QLabel *st_1;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
};
