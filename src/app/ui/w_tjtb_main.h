#pragma once
// The statistics form: a choice of indicator category and form section, a
// grid of rows and a column of buttons, and its condition dialog.  Only the
// frame of the form is wired; nothing reaches the database.

#include "runtime/ui/responsewindow.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class w_tjtb_main : public QWidget {
    Q_OBJECT
public:
    explicit w_tjtb_main(QWidget *parent = nullptr);
    ~w_tjtb_main() override;

    // "新增": appends a row and scrolls to it; returns its number from 1.
    int addRow();
    // "删除": deletes the current row, if there is one.
    void deleteRow();

    QLabel *st_1;
    QComboBox *ddlb_zblb;
    QGroupBox *gb_1;
    QRadioButton *rb_cglb1;
    QRadioButton *rb_cglb2;
    QRadioButton *rb_cglb3;
    QRadioButton *rb_1;
    QRadioButton *rb_4;
    QRadioButton *rb_5;
    QRadioButton *rb_2;
    QRadioButton *rb_3;
    QRadioButton *rb_6;
    QTableWidget *dw_sjcl;
    QGroupBox *gb_2;
    QPushButton *cb_ini;
    QPushButton *cb_add;
    QPushButton *cb_del;
    QPushButton *cb_save;
    QPushButton *cb_locate;
    QPushButton *cb_4;
    QPushButton *cb_exit;
};

// "条件选择": what to locate by; the caption of the value field follows the
// choice.
class w_condition : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_condition(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    QLabel *st_1;
    QRadioButton *rb_nf;
    QRadioButton *rb_ztfl;
    QRadioButton *rb_yyhy;
    QRadioButton *rb_sbdw;
    QLabel *st_2;
    QLineEdit *sle_1;
};
