#pragma once
// The import of the topic-source classes (导入地方课题来源二级分类): the chosen
// "dfjhxx.zip" (or the older "dfjhxx.arj") replaces every class.

#include "codetables/classpackage.h"
#include "runtime/ui/responsewindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace rt {
class DataWindow;
}

class w_dfjhxxdr : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_dfjhxxdr(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    void choosePackage();   // cb_1
    void runImport();       // "导入"

    const vemb::TopicClassImport &logic() const { return m_logic; }

    QPushButton *cb_1;
    QLineEdit *sle_1;
    QPushButton *cb_dr;
    QPushButton *cb_2;
    rt::DataWindow *dw_1;
    QLabel *st_currpath;

private:
    void sync();

    vemb::TopicClassImport m_logic;
};
