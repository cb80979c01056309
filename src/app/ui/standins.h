#pragma once
// Windows this installation does not carry: those of the application's other
// libraries, and those of this system that this version does not have yet.
// Each is a small notice under the window's own name and title, so that the
// menu reaches every item.

#include "runtime/ui/responsewindow.h"

class QLabel;
class QPushButton;

namespace vemb {

// Registers a stand-in for every such window that has no real one yet; call
// it after every window library has registered its windows.
void registerStandInWindows();

} // namespace vemb

class w_standin : public rt::ResponseWindow {
    Q_OBJECT
public:
    w_standin(const QString &className, const QString &title, const QString &text, QWidget *parent = nullptr,
              rt::WindowParm parm = std::nullopt);

    QLabel *st_1;
    QPushButton *cb_1;
};
