#pragma once
// The key-filling tool: lists vemb_gmjj, fills every vembid from its
// rept_cgid and writes the rows as a tab-separated text file the user
// chooses (cb_1), and writes the filled keys to the database in one
// transaction (cb_2).  The work is legacy/keyfill.h.

#include "runtime/ui/responsewindow.h"

#include <functional>
#include <optional>

class QPushButton;

namespace rt {
class DataWindow;
}

class w_vembgmjj : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_vembgmjj(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    void fill();     // cb_1
    void update();   // cb_2

    // Where the text file goes: the save dialog; tests answer it.
    std::function<std::optional<QString>()> chooseOutputFile;

    rt::DataWindow *dw_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
};
