#pragma once

#include "legacy/awardexport.h"

namespace vemb {

// Registers the award-information export window: w_sjdc_dfjlxx.
void registerAwardExportWindows();

// The award export's runs as w_sjdc_dfjlxx makes them: the engine's run,
// then its outcome told (export/ui/exportpage.h).
AwardOutcome awardExportTelling(rt::Transaction &tr, const QString &path, const std::vector<AwardListRow> &rows,
                                const AwardExportOptions &options = {});
AwardOutcome awardReexportTelling(rt::Transaction &tr, bool batchListOpen, const QString &path,
                                  const std::vector<LedgerRow> &rows, const PackageProgress &progress = {});

} // namespace vemb
