#include "app/ui/appwindows.h"

#include "app/ui/w_changpw_login.h"
#include "app/ui/w_login.h"
#include "app/ui/w_main.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {

void registerAppWindows() {
    rt::registerWindow(QStringLiteral("w_login"), [](QWidget *, const rt::WindowParm &) {
        auto *w = new w_login;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return std::optional<QString>();
    });
    rt::registerWindow(QStringLiteral("w_changpw_login"), [](QWidget *parent, const rt::WindowParm &parm) {
        return rt::runModal<w_changpw_login>(parent, parm);
    });
    rt::registerWindow(QStringLiteral("w_main"), [](QWidget *, const rt::WindowParm &parm) {
        auto *w = new w_main(parm);
        w->show();
        return std::optional<QString>();
    });
}

} // namespace vemb
