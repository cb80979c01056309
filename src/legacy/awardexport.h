#pragma once
// The award-information export (科技奖励信息数据导出): the award records of
// `jlxx` not yet exported, the export run that makes the ticked ones the
// next batch of the year in the award export ledger `dcqkk_dfjlxx` with a
// package of two files, the ledger page's lists and the re-export of
// recorded batches.
//
// It runs on the achievement export's machinery: the batch numbering, the
// ledger rows and the write-back as one locked transaction (recordBatch),
// the archive built beside its target and checked (StagedArchive), the
// ledger page's year and batch queries and ticks (export/ledger.h) and the
// list's ticks and sorting (export/exportlist.h).
//
// The run, so that the database, the ledger and the package agree whatever
// happens (as the achievement export's, export/exportrun.h):
//   1. checks: a directory, a folder name of at most 7 GBK bytes, a list,
//      every ticked record audited and assigned, something ticked, the own
//      unit registered once with a three-character code;
//   2. the ticked records re-read by their keys (one gone meanwhile is left
//      out and counted) and the award code table, written as
//      "jlxx"+C+".TXT" and "jlxxzdxx"+C+".TXT" into "jlxx"+C+".zip" under a
//      temporary name in the directory, reopened, checked and flushed to
//      disk, with its journal in the application directory;
//   3. one transaction: the batch number, the ledger rows and the exported
//      flags of the packed records, refused when one of them is gone or
//      another desk has exported it meanwhile; the batch noted in the
//      journal and the rename checked possible before the commit;
//   4. only after the commit the package is renamed over the older one, or
//      placed under a visible name, or left to the next start
//      (shared/stagedarchive.h).

#include "export/exportrun.h"
#include "export/ledger.h"
#include "export/outcome.h"
#include "formats/tabtext.h"
#include "runtime/datastore.h"
#include "runtime/messagebox.h"
#include "shared/packagebuilder.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vemb {

inline const QString kAwardTable = QStringLiteral("jlxx");
inline const QString kAwardCodeTable = QStringLiteral("jlxxzdxx");
inline const QString kAwardLedger = QStringLiteral("dcqkk_dfjlxx");

// ---- page 1: the unexported award records ---------------------------------

// d_o_dfjlxx: every unexported award record (item_sjdc "0"), the tick first.
// d_o_dfjlxx_year: those whose registration year (the first four
// characters of item_4) is the argument v_year.  Same columns, same order.
const rt::DataWindowDef &awardListDef();
const rt::DataWindowDef &awardYearListDef();
// d_dfjlxx_sort: the columns offered for sorting, with their tags.
const rt::DataWindowDef &awardSortDef();
// d_dfjlxx_year: the registration years of the unexported records.
std::optional<QStringList> awardYears(rt::Transaction &tr, QString *why = nullptr);

// d_i_dfjlxx: the award record file's columns (those of jlxx, in order);
// d_dfjlxx_zdxx: the award code-table file's (those of jlxxzdxx).
const rt::TabLayout &awardRecordLayout();
const rt::TabLayout &awardCodeLayout();

// A row of the list as the run sees it; a null value stays null.
struct AwardListRow {
    AchievementKey key;
    QString checkStatus;
    QString outcomeBelong;
    bool ticked = false;
};
std::vector<AwardListRow> awardListRows(const rt::DataStore &list);

// Audited ("3") and assigned (an owner that is neither empty nor null).
bool awardExportable(const AwardListRow &row);

// The directory's own name fits the seven-byte rule: its last component
// counts at most 7 GBK bytes ("ABCDEFG" fits, "ABCDEFGH" and "中文名字" do
// not).  A root has no name and fits.
bool awardFolderNameFits(const QString &path);

// The files of the own unit's code C: the stem "jlxx"+C, the award record
// file "jlxx"+C+".TXT", the code-table file "jlxxzdxx"+C+".TXT" and the
// package "jlxx"+C+".zip".
struct AwardFileNames {
    QString stem;
    QString recordFile;
    QString codeFile;
    QString archive;
};
AwardFileNames awardFileNames(const QString &unitCode);

// The own unit's code when `userid` holds exactly one row with a code of
// three characters; nullopt with the refusal for the user otherwise.
std::optional<QString> awardOwnCode(rt::Transaction &tr, QString *refusal);

// ---- the export run -------------------------------------------------------

// The achievement export's options (RecordingRunOptions); the progress
// tells the status while the files are written.
struct AwardExportOptions : RecordingRunOptions {};

// The outcome of both runs: Refused, Failed or Done.  The refusals
// (refusal): export run: NoDirectory, UnusableDirectory, FolderNameTooLong,
// EmptyList, NotAuditedOrAssigned, NothingTicked, OwnUnit, BatchesUsedUp,
// ExportedElsewhere; re-export: BatchListOpen, EmptyLedger, NoDirectory,
// UnusableDirectory, FolderNameTooLong, NothingTicked, OwnUnit.
struct AwardOutcome : BatchRunOutcome {};

// Runs the export of the ticked rows (in list order) into the directory
// path.  Shows nothing: the outcome holds what the window tells ("打包完成!"
// is the window's as well).
AwardOutcome runAwardExport(rt::Transaction &tr, const QString &path, const std::vector<AwardListRow> &rows,
                            const AwardExportOptions &options = {});

// ---- page 2: the award ledger ---------------------------------------------

// d_dfjlxx_dcqk: every ledger row; d_dfjlxx_dcqk_nfbc: one batch of one
// year (arguments year, batch), the tick changeable.
const rt::DataWindowDef &awardLedgerAllDef();
const rt::DataWindowDef &awardLedgerYearBatchDef();
// The ledger list layout the batch picker re-creates the list from:
// sfdc, dcpc, nf (the record's registration year), sj, item_dqdm, item_3,
// item_4 (hidden), only the tick changeable; sorted "dcpc A, nf D".
const rt::DataWindowDef &awardLedgerLayoutDef();
std::vector<rt::SortKey> awardLedgerSort();
// The picked-batch query of the layout; arguments as ledgerQueryArguments.
QString awardLedgerQuery(int batches);

// The year and batch the page opens on: the greatest year of the ledger
// and that year's greatest batch as a number; nullopt for an empty ledger.
struct AwardLedgerOpening {
    QString year;
    QString batch;
    QStringList batches;   // the year's batches, in text order
};
std::optional<AwardLedgerOpening> awardLedgerOpening(rt::Transaction &tr, QString *why = nullptr);

// ---- the re-export --------------------------------------------------------

// Writes the award records of the ticked ledger rows (each key once, in
// list order) as "jlxx"+C+".TXT" into a fresh "jlxx"+C+".zip" in the
// directory, renamed into place; writes nothing to the database and shows
// nothing.
AwardOutcome runAwardReexport(rt::Transaction &tr, bool batchListOpen, const QString &path,
                              const std::vector<LedgerRow> &rows, const PackageProgress &progress = {});

} // namespace vemb
