/*
 * Ties each window class to a string equal to its class name in the runtime's registry, so the
 * registration must run before a window is requested by that name.
 */
#include "codetables/ui/codetablewindows.h"

#include "codetables/ui/w_dfjhxx.h"
#include "codetables/ui/w_dfjhxxdc.h"
#include "codetables/ui/w_dfjhxxdr.h"
#include "codetables/ui/w_syst_import.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {
void registerCodeTableWindows() {
    rt::registerResponseWindow<w_syst_import>(QStringLiteral("w_syst_import"));
    rt::registerResponseWindow<w_dfjhxx>(QStringLiteral("w_dfjhxx"));
    rt::registerResponseWindow<w_dfjhxxdc>(QStringLiteral("w_dfjhxxdc"));
    rt::registerResponseWindow<w_dfjhxxdr>(QStringLiteral("w_dfjhxxdr"));
}

} // namespace vemb
