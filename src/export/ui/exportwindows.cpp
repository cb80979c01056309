/*
 * Makes w_sjdc known to the runtime's response windows under its own name.
 */
#include "export/ui/exportwindows.h"

#include "export/ui/w_sjdc.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {

void registerExportWindows() { rt::registerResponseWindow<w_sjdc>(QStringLiteral("w_sjdc")); }

} // namespace vemb
