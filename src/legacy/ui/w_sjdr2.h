#pragma once
// The unit-attribute question: "成果完成单位" or "成果管理机构".  Nothing
// reads the choice; the window only holds it until it is closed.

#include "runtime/ui/responsewindow.h"

class QLabel;
class QRadioButton;

class w_sjdr2 : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjdr2(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    QLabel *st_1;
    QRadioButton *rb_1;
    QRadioButton *rb_2;
    QLabel *st_jgdm;
};
