#pragma once
// The three actions of 系统维护 that run straight from the menu: rebuilding
// the institution table from the achievements, cleaning the old database
// log, and deleting the achievements that have no title.
//
// Each action asks and tells through rt::MessageBox.  Its writes land as one
// unit or not at all: a failure rolls everything back and says so, never
// with the success notice.

#include "runtime/transaction.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vemb {

// ---- 建立单位库 -----------------------------------------------------------

// d_unit_unique: the distinct names of the first completing units, in name
// order.  nullopt when the read fails.
std::optional<std::vector<std::optional<QString>>> retrieveUnitNames(rt::Transaction &tr = sqlca);

// First three characters of the rebuilt codes: "999" for the own code ".",
// otherwise the own code as a number with three digits ("7" gives "007");
// a code that is not a number, or no own unit at all, gives "000".
QString unitCodePrefix(const std::optional<QString> &ownCode);
// prefix + the name's place in the list (from 1) in four digits + "000".
QString rebuiltUnitCode(const QString &prefix, int position);

// The notice shown while the table is rebuilt (w_wait); the frame supplies
// it, tests leave it empty.
struct WaitNotice {
    std::function<void()> open;
    std::function<void()> close;
};

enum class RebuildOutcome { Rebuilt, Cancelled, Failed };

// The whole action: reads the names, asks twice, then empties unit and
// unitexpert, clears every outcomebelong and inserts one unit per name, in
// one transaction.  Nothing is deleted when the names cannot be read, when
// there are more names than codes, or when a value does not fit its column.
RebuildOutcome buildUnitTable(rt::Transaction &tr = sqlca, const WaitNotice &wait = {});

// ---- 清理数据库日志 ---------------------------------------------------------

// The log an older version kept beside its database.
QString legacyLogFile();

enum class CleanLogOutcome { Cleaned, NothingToClean, DeleteFailed, ReconnectFailed };

// Deletes the old log while the database is disconnected and connects again.
// The live database's own files (the database and its -journal, -wal and
// -shm) are never touched.
CleanLogOutcome cleanDatabaseLog(rt::Transaction &tr = sqlca);

// ---- 删除空记录 ----------------------------------------------------------

enum class DeleteEmptyOutcome { Deleted, Failed };

// Deletes every achievement whose title is null or empty together with its
// completers, completing units, appraisal-committee members and patents, in
// one transaction.  Child rows belong to an achievement by the pair
// (item_4, item_dqdm).  The export ledger and the number counter stay.
DeleteEmptyOutcome deleteEmptyRecords(rt::Transaction &tr = sqlca);

} // namespace vemb
