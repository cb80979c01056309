#pragma once
// The renumbering tool: the user enters the lowest registration number of
// the new block and the unit code; the tool lists that year's records of
// the unit and, after a confirmation, renumbers them with their child and
// ledger rows in one transaction (legacy/renumber.h).

#include "runtime/ui/responsewindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace rt {
class DataWindow;
}

class w_item4 : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_item4(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void renumber();   // cb_1
    void save();       // cb_3

    QPushButton *cb_3;
    QPushButton *cb_2;
    QLabel *st_3;
    rt::DataWindow *dw_1;
    QLabel *st_2;
    QLabel *st_1;
    QLineEdit *sle_1_1;
    QLineEdit *sle_3;
    QPushButton *cb_1;
    QLineEdit *sle_2;
    QLineEdit *sle_1;
};
