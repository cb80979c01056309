#pragma once
// The import of a unit registration package (导入用户注册信息): the user
// chooses jgb.zip (or the older jgb.arj), which is unpacked at once into
// memory; "导入" then reads both members whole, checks them and replaces
// the own unit and the subordinate units in one transaction.

#include "formats/archive.h"
#include "runtime/ui/responsewindow.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rt {
class DataWindow;
}

class w_jgmdr : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_jgmdr(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_jgmdr() override;

    void onOpen() override;
    void choosePackage();   // cb_1
    void importPackage();   // cb_dr

    // "S" while a package chosen in this window is unpacked.
    QString if_successarj;

    QPushButton *cb_2;
    rt::DataWindow *dw_2;
    rt::DataWindow *dw_1;
    QLabel *st_currpath;
    QPushButton *cb_dr;
    QLineEdit *sle_1;
    QPushButton *cb_1;

private:
    // The members of the package chosen last; dropped after an import.
    std::optional<rt::UnpackedArchive> m_package;
};
