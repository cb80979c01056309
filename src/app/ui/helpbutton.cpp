/*
 * Calls f_open_title for the window name, then opens w_help on the text in v_help.
 */
#include "app/help.h"
#include "app/appcontext.h"
#include "runtime/ui/windows.h"

namespace vemb {

void showWindowHelp(const QString &windowName, QWidget *parent) {
    f_open_title(windowName);
    rt::OpenWithParm(QStringLiteral("w_help"), v_help, parent);
}

} // namespace vemb
