#pragma once
// The re-export of recorded batches (the ledger page's 导出): the ticked
// rows of the ledger list become a report package again, from the present
// contents of their records, without touching the database: no batch
// number, no ledger row, no exported flag.
//
// Order of the run:
//   1. the refusals, in this order, each before anything is written:
//      the batch list still open ("请确认批次!"), an empty ledger list,
//      no directory, a directory that cannot be used, nothing ticked;
//   2. the question before classified achievements leave, asked when the
//      stored record of a ticked row is classified now;
//   3. the own unit's names (a management agency's code must make a
//      package its receivers accept);
//   4. the package built under a temporary name beside the older one,
//      reopened and checked, and only then renamed over it: a fresh
//      archive every time, never one added to an older package.
// An achievement ticked in several rows (several batches) is written once.

#include "export/ledger.h"
#include "export/outcome.h"
#include "runtime/messagebox.h"
#include "shared/packagebuilder.h"

#include <QString>

#include <vector>

namespace vemb {

struct ReexportOptions {
    PackageProgress progress;   // status texts while the package is built
    // The user has answered OK to the classified question of this run.
    bool classifiedConfirmed = false;
};

// The kinds of the outcome: Refused, Cancelled (the classified question
// answered Cancel), Failed (nothing written, the older package unchanged),
// Done, and Question (a ticked record is classified now and not confirmed).
struct ReexportOutcome : RunOutcome {
    // The refusals of the run (refusal): BatchListOpen, EmptyLedger,
    // NoDirectory, UnusableDirectory, NothingTicked (the checks made before
    // the run takes the path), OwnUnit.
    long ticked = 0;                       // ticked ledger rows
    // Refused before the run took the path (the window leaves the path
    // field as it was).
    bool refusedBeforePath() const {
        return refusal != ExportRefusal::None && refusal != ExportRefusal::OwnUnit;
    }
    rt::MessageBoxCall question;           // Kind::Question: what to ask
};

// The ticked keys in list order, each once.
std::vector<AchievementKey> reexportKeys(const std::vector<LedgerRow> &rows, long *ticked = nullptr);

// Runs the re-export of the ledger rows into the directory path.
// batchListOpen: the batch picker's list is showing.  Asks nothing and
// shows nothing: the outcome holds the question or what to tell.
ReexportOutcome runReexport(rt::Transaction &tr, bool batchListOpen, const QString &path,
                            const std::vector<LedgerRow> &rows, const ReexportOptions &options = {});

} // namespace vemb
