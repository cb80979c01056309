#pragma once
// The code-table update (更新系统代码表): the table is chosen in the list, its
// package in the file dialog; "导入" replaces the table's rows with the
// package's.

#include "codetables/systemimport.h"
#include "runtime/ui/responsewindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rt {
class DataWindow;
}

class w_syst_import : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_syst_import(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    // ddlb_1's selection, cb_1 and cb_dr.
    void chooseTable(int index);
    void choosePackage();
    void runImport();

    const vemb::SystemTableUpdate &logic() const { return m_logic; }

    QLabel *st_1;
    QComboBox *ddlb_1;
    QPushButton *cb_1;
    QLineEdit *sle_1;
    QPushButton *cb_dr;
    QPushButton *cb_2;
    QLineEdit *sle_2;
    rt::DataWindow *dw_1;
    QLabel *st_currpath;

private:
    void sync();

    vemb::SystemTableUpdate m_logic;
};
