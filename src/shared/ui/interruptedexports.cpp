/*
 * Finishes all the interrupted exports before the first box opens, then shows their notices in
 * order.
 */
#include "shared/ui/interruptedexports.h"

#include "runtime/messagebox.h"
#include "shared/stagedarchive.h"

namespace vemb {

void tellInterruptedExports(rt::Transaction &tr, const QString &folder) {
    for (const InterruptedExport &e : finishInterruptedExports(tr, folder))
        rt::MessageBox(e.notice());
}

} // namespace vemb
