#pragma once
// The export run of the export window (导出): the ticked achievements of
// the list become the next batch of the year in the export ledger and a
// report package in the chosen directory.
//
// Order of the run, so that the database, the ledger and the packages in
// the directory agree whatever happens:
//   1. checks: a directory, a list, a question before classified
//      achievements leave, something ticked, the own unit's code, a batch
//      number left in the year, the package's name not taken by a folder;
//   2. the stored records re-read by their keys (a record deleted before
//      this is left out and counted) and the package built under a
//      temporary name in the directory (the members in the system's
//      temporary folder), reopened, checked and flushed to disk, with a
//      journal in the application directory (shared/stagedarchive.h);
//   3. one transaction, serialised against other numbering work: once its
//      locks are held, the re-check of the packed records (the run is
//      refused when one of them is gone or another desk has exported it
//      meanwhile); then the next batch number of the year (the year's
//      batches compared as numbers), one ledger row per packed record, for
//      a management agency the exported flag of the packed records; then
//      the batch noted in the journal and the rename checked possible;
//   4. only after the commit the package is renamed over the older one.
// A failure before the commit rolls back, removes the temporary archive
// and says what failed, with the database and an older package as they
// were.  A commit that reports failure is looked up in the ledger: when it
// went in after all, the package is placed (or kept for the next start) as
// after a commit and the message says so (StagedArchive::settleFailedCommit).
// After the commit the package is placed under its name or, where
// that cannot be, under a visible name naming the batch; when even that
// fails, or the program is killed in between, the journal stays and the
// next export window or start-up places it and says so
// (finishInterruptedExports).  The run asks and shows nothing itself: it
// returns the classified question or its outcome with the text to tell,
// and the window asks and shows ("打包完成!" after a run that is done).

#include "export/outcome.h"
#include "runtime/messagebox.h"
#include "shared/packagebuilder.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vemb {

// The classified rule: a secrecy level item_1 that, trimmed, is neither "1"
// nor "5"; a null or empty level counts as classified.  One rule for the
// count, the untick, the colour and the question.
bool isClassified(const QString &item1);

inline constexpr int kMaxBatchNumber = 9999;

// The next batch number after the year's batch texts: one more than the
// greatest of them as a number (texts that are not whole numbers are left
// out), 1 for a year without batches.
int nextBatchNumber(const QStringList &batchesOfYear);

// The year's batch texts from the ledger; nullopt with why on failure.
std::optional<QStringList> ledgerBatches(rt::Transaction &tr, const QString &year, QString *why);
// The same from another export ledger (a registered table with dcpc, nf).
std::optional<QStringList> ledgerBatches(rt::Transaction &tr, const QString &ledgerTable, const QString &year,
                                         QString *why);

// The database work of an export run, as one transaction holding the write
// locks of the ledger and of the records: the next batch number of the
// year, one ledger row per exported record (dcpc, nf and sj, then the
// record's values in the order of `columns`), and when writeBack the
// exported flag item_sjdc "1" of the records the new ledger rows name.
// Once the locks are held, and before anything is written, the lock's
// re-check makes sure that every record is still there and, when
// writeBack, still unexported (item_sjdc "0"): otherwise the run is
// refused, nothing written.  The records are found by item_4 and
// item_dqdm, which `columns` must hold.  beforeCommit, when set, runs last
// inside the transaction with the batch number (the package's journal); a
// non-empty answer rolls back.
struct BatchRecording {
    QString ledgerTable;   // dcqkk
    QString recordTable;   // vemb
    QStringList columns;   // ledger columns after dcpc, nf, sj
    std::vector<QVariantList> rows;
    bool writeBack = false;
    QString year;
    QDate today;
    std::function<QString()> failBeforeCommit;   // test seam, as ExportOptions'
    std::function<QString(const QString &batch)> beforeCommit;
};
// What recordBatch did: the batch number recorded, or (everything rolled
// back) why not, with refusal ExportedElsewhere when another desk exported
// some of the records first.
struct RecordedBatch {
    std::optional<QString> batch;
    QString why;
    ExportRefusal refusal = ExportRefusal::None;
};
RecordedBatch recordBatch(rt::Transaction &tr, const BatchRecording &rec);

// The text of the refusal when another desk exported some of the ticked
// records first.
QString exportedElsewhereMessage(long records);

// The message of a run whose batch is recorded but whose package could not
// be placed under its name: where it is now, or that the next start
// places it.
QString unplacedPackageMessage(const QString &batch, const QString &why, StagedArchive::Placed placed,
                               const QString &placedPath, const QString &stagedPath, const QString &targetName,
                               const QString &fileWord);

// A row of the export list as the run sees it.
struct ExportListRow {
    AchievementKey key;
    QString item1;
    bool ticked = false;
};

// What a recording run (the achievement export, the award export) is
// given beside its rows and path.
struct RecordingRunOptions {
    QDate today;                 // the client's date of the run; invalid: today
    PackageProgress progress;    // status texts while the package is built
    // Fault injection for tests: called after the package is built and
    // after the ledger is written, before the commit; a non-empty answer
    // fails the run with that reason there.
    std::function<QString()> failAfterPackage;
    std::function<QString()> failBeforeCommit;
    // Called after the commit, before the package is placed; a non-empty
    // answer stops the run there as a killed program would stop (the
    // journal and the temporary archive stay).
    std::function<QString()> crashAfterCommit;
};

struct ExportOptions : RecordingRunOptions {
    // The user has answered OK to the classified question of this run.
    bool classifiedConfirmed = false;
};

// Steps 3 and 4 of a recording run, once its package is staged and checked
// (the order above): the batch recorded by rec (its failBeforeCommit from
// options), whose beforeCommit notes it beside the package's journal (note
// names the packed keys), then the package placed.  outcome, its year and
// package set, becomes Done with the batch and `records` exported; Refused
// (ExportedElsewhere, the year kept) when another desk exported some of the
// records first; Failed when recording failed (nothing changed, the staged
// archive removed, or the settled message of a failed commit that went in
// after all), after options.crashAfterCommit stopped the run (the journal
// and the archive left as a killed program leaves them) or when the package
// could not be placed under its name (fileWord names it in the messages).
struct RecordedPlacing {
    long records = 0;
    QString targetName;
    QString fileWord;
};
void recordAndPlace(rt::Transaction &tr, StagedArchive &archive, BatchRecording rec, BatchNote note,
                    const RecordingRunOptions &options, const RecordedPlacing &placing, BatchRunOutcome &outcome);

// The kinds of the outcome: Refused, Cancelled (the classified question
// answered Cancel), Failed (a failure before the commit changed nothing;
// after a commit, the batch set or a failed commit that went in after all,
// the batch is recorded and message says where the package is), Done, and
// Question (classified achievements ticked and not confirmed).
struct ExportOutcome : BatchRunOutcome {
    bool agency = false;           // the own unit is a management agency
    rt::MessageBoxCall question;   // Kind::Question: what to ask
};

// The own unit's package: whether it is a management agency and the names
// its package carries.  nullopt with the refusal for the user when the own
// unit cannot be read, or when a management agency's code would give a
// package its receivers cannot import.
struct OwnPackage {
    bool agency = false;
    ReportPackageNames names;
};
std::optional<OwnPackage> ownPackage(rt::Transaction &tr, QString *refusal);

// Runs the export of the ticked rows (in list order) into the directory
// path.  Asks nothing and shows nothing: the outcome holds the question
// (Kind::Question) or what to tell (export/ui/exportpage.h asks and tells).
ExportOutcome runExport(rt::Transaction &tr, const QString &path, const std::vector<ExportListRow> &rows,
                        const ExportOptions &options = {});

// The text a ledger row keeps of a local number: at most 20 GBK bytes,
// never cutting a character.
QString ledgerLocalNumber(const QString &item120);

} // namespace vemb
