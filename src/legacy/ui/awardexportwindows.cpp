/*
 * Runs an award export or re-export and hands its outcome to askAndTell, which tells it to the
 * user before the caller gets it back. w_sjdc_dfjlxx makes its runs through these two wrappers.
 */
#include "legacy/ui/awardexportwindows.h"

#include "export/ui/exportpage.h"
#include "legacy/ui/w_sjdc_dfjlxx.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {

void registerAwardExportWindows() { rt::registerResponseWindow<w_sjdc_dfjlxx>(QStringLiteral("w_sjdc_dfjlxx")); }

AwardOutcome awardExportTelling(rt::Transaction &tr, const QString &path, const std::vector<AwardListRow> &rows,
                                const AwardExportOptions &options) {
    // The bool that askAndTell passes in is ignored, so the run does not depend on it.
    return askAndTell<AwardOutcome>([&](bool) { return runAwardExport(tr, path, rows, options); });
}

AwardOutcome awardReexportTelling(rt::Transaction &tr, bool batchListOpen, const QString &path,
                                  const std::vector<LedgerRow> &rows, const PackageProgress &progress) {
    return askAndTell<AwardOutcome>([&](bool) { return runAwardReexport(tr, batchListOpen, path, rows, progress); });
}

} // namespace vemb
