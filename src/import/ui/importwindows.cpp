#include "import/ui/importwindows.h"

#include "import/ui/w_sjdr_copy.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {
void registerImportWindows() { rt::registerResponseWindow<w_sjdr_copy>(QStringLiteral("w_sjdr_copy")); }
} // namespace vemb
