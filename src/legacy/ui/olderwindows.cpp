/*
 * Registers four response windows, each under its own class name as text, so that a window can be
 * opened by that name; the registration has to come before the first such opening.
 */
#include "legacy/ui/olderwindows.h"

#include "legacy/ui/w_item4.h"
#include "legacy/ui/w_sjdr.h"
#include "legacy/ui/w_sjdr2.h"
#include "legacy/ui/w_vembgmjj.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {
void registerOlderImportWindows() {
    rt::registerResponseWindow<w_item4>(QStringLiteral("w_item4"));
    rt::registerResponseWindow<w_sjdr>(QStringLiteral("w_sjdr"));
    rt::registerResponseWindow<w_sjdr2>(QStringLiteral("w_sjdr2"));
    rt::registerResponseWindow<w_vembgmjj>(QStringLiteral("w_vembgmjj"));
}
} // namespace vemb
