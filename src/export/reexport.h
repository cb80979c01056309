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
#include "runtime/messagebox.h"
#include "shared/packagebuilder.h"

#include <QString>

#include <vector>

namespace vemb {

struct ReexportOptions {
    PackageProgress progress;   // status texts while the package is built
};

struct ReexportOutcome {
    enum class Kind {
        Refused,     // a refusal (the user has been told)
        Cancelled,   // the user answered Cancel to the classified question
        Failed,      // nothing written, the older package unchanged (the user has been told)
        Done,        // the package is in place
    };
    Kind kind = Kind::Refused;
    // Which refusal: 1 batch list open, 2 empty list, 3 no directory,
    // 4 unusable directory, 5 nothing ticked; 0 for any other.
    int refusal = 0;
    QString packagePath;
    long ticked = 0;                       // ticked ledger rows
    long exported = 0;                     // records written (each key once)
    std::vector<AchievementKey> missing;   // ticked keys whose record is gone
    QString message;                       // what the user was told
    // Refused for its path (3 or 4): the window moves the focus there.
    bool pathRefused() const { return refusal == 3 || refusal == 4; }
    QString title;
    rt::Icon icon = rt::Icon::Information;
};

// The ticked keys in list order, each once.
std::vector<AchievementKey> reexportKeys(const std::vector<LedgerRow> &rows, long *ticked = nullptr);

// Runs the re-export of the ledger rows into the directory path.
// batchListOpen: the batch picker's list is showing.  Messages and the
// question go through rt::MessageBox.
ReexportOutcome runReexport(rt::Transaction &tr, bool batchListOpen, const QString &path,
                            const std::vector<LedgerRow> &rows, const ReexportOptions &options = {});

} // namespace vemb
