#pragma once
// The achievement-processing window of the application's other library,
// as a stand-in: it lists the stored achievements (dw_sjcl), keeps the
// current row in cur_row, and opens the certificate window over it.  Its
// full function is not part of this system.

#include "runtime/ui/responsewindow.h"

class QLabel;
class QPushButton;

namespace rt {
class DataWindow;
}

class w_sjcl : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjcl(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;

    // The row of dw_sjcl that holds the current achievement; 0 when none.
    long cur_row = 0;

    QLabel *st_1;
    rt::DataWindow *dw_sjcl;
    QPushButton *cb_zs;
    QPushButton *cb_1;

private:
    void fitToList();
};
