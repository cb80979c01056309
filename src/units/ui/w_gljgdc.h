#pragma once
// The export of the unit registration (导出用户注册信息): the own unit and
// the subordinate units, read when the window opens, written into the
// directory of the path field as gljg.TXT and xsjg.TXT and packed into
// jgb.zip there.  w_jgmdc, the older twin that nothing opens, packs them
// into jgb.arj instead.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace rt {
class DataWindow;
}
namespace vemb {
class DrivePickerControls;
}

class w_gljgdc : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_gljgdc(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_gljgdc() override;

    void onOpen() override;
    // "导出" (cb_3).
    virtual void exportRegistration();

    rt::DataWindow *dw_1;
    rt::DataWindow *dw_2;
    QLabel *st_1;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QListWidget *lb_1;
    QListWidget *lb_2;
    QPushButton *cb_3;
    QPushButton *cb_4;
    QGroupBox *gb_1;
    vemb::DrivePickerControls *picker;

protected:
    // The directory the export writes into; "" when the field is empty (the
    // user has been told).
    QString targetDirectory(bool appendToField);
};

class w_jgmdc : public w_gljgdc {
    Q_OBJECT
public:
    explicit w_jgmdc(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    void exportRegistration() override;
};
