#pragma once
// The export of the topic-source classes (导出地方课题来源二级分类): every class
// as stored when the window opened, written as "dfjhxx.TXT" into the chosen
// folder and packed there into "dfjhxx.zip".

#include "codetables/classpackage.h"
#include "runtime/ui/responsewindow.h"

#include <memory>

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

class w_dfjhxxdc : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_dfjhxxdc(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_dfjhxxdc() override;

    void onOpen() override;
    void exportClasses();   // "导出"

    rt::DataWindow *dw_1;
    QLabel *st_1;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QListWidget *lb_2;
    QListWidget *lb_1;
    QPushButton *cb_3;
    QPushButton *cb_4;
    QGroupBox *gb_1;
    vemb::DrivePickerControls *picker;

private:
    std::unique_ptr<vemb::TopicClassExport> m_export;
};
