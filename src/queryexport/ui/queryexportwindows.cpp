/*
 * Ties three window names to their classes; this must run before rt::Open is called with such a
 * name, as w_query does.
 */
#include "queryexport/ui/queryexportwindows.h"

#include "queryexport/ui/w_query.h"
#include "queryexport/ui/w_query_sjdc.h"
#include "queryexport/ui/w_rename.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {
void registerQueryExportWindows() {
    rt::registerResponseWindow<w_query>(QStringLiteral("w_query"));
    rt::registerResponseWindow<w_query_sjdc>(QStringLiteral("w_query_sjdc"));
    rt::registerResponseWindow<w_rename>(QStringLiteral("w_rename"));
}
} // namespace vemb
