#include "app/ui/w_main.h"

#include "runtime/ui/layoutunits.h"

w_main::w_main(rt::WindowParm parm, QWidget *parent) : QMainWindow(parent), m_parm(std::move(parm)) {
    setObjectName(QStringLiteral("w_main"));
    setWindowTitle(QStringLiteral("国家Quenmar（v10.0）"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(rt::unitsSize(3721, 2720));
}
