#include "legacy/ui/awardexportwindows.h"

#include "legacy/ui/w_sjdc_dfjlxx.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {

void registerAwardExportWindows() { rt::registerResponseWindow<w_sjdc_dfjlxx>(QStringLiteral("w_sjdc_dfjlxx")); }

} // namespace vemb
