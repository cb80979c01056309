#pragma once
// The unit registration: the own unit (the single row of userid, through
// d_userid) and the subordinate units of a management agency (userlist,
// through d_userlist), with the checks and stores of the two pages of the
// registration window.  The window holds the controls and asks the
// questions; what is checked, said and written is here.
//
// The code rules of the own unit:
//   1. a management agency's code is three GBK bytes once trimmed, with no
//      "." and no blank (and none of the characters a code may not hold);
//   2. an achievement-completing unit's code is always ".";
//   3. it differs from the code of every stored subordinate unit;
//   4. code and level stay while achievement rows carry the stored code;
//   5. a management agency keeps its level while any achievement row exists.
// The code rules of a subordinate unit:
//   1. three GBK bytes once trimmed (and none of the forbidden characters);
//   2. no two rows carry one code;
//   3. no row carries the own unit's code;
//   4. a stored row keeps its code while achievement rows carry it;
//   5. a row whose stored or edited code achievement rows carry is not deleted.

#include "runtime/datastore.h"
#include "runtime/transaction.h"

#include <QString>
#include <optional>

namespace vemb {

// What a save of either page ends with: save_flag ("Y" when ok), and where
// the cursor goes when a check stopped it.
struct StoreOutcome {
    bool ok = false;
    long row = 0;       // the row to make current; 0 leaves the current row
    QString column;     // the column for the cursor; "" for none
};

// The stored own unit: code and level of the first row of userid.
struct StoredOwnUnit {
    bool found = false;   // false: no row yet (code and level empty)
    QString code;
    QString level;
};
// nullopt when the table cannot be read (tr.SQLErrText tells why).
std::optional<StoredOwnUnit> readStoredOwnUnit(rt::Transaction &tr = sqlca);

// Whether at least one achievement row carries the code; nullopt on error.
std::optional<bool> achievementsCarry(const QString &code, rt::Transaction &tr = sqlca);
// The number of achievement rows; nullopt on error.
std::optional<long long> achievementCount(rt::Transaction &tr = sqlca);

// ---- the own-unit page --------------------------------------------------------

// The own-unit save (cb_save1) of the form's row 1: the checks in their
// order, the write in one transaction, gs_usertype after a successful
// write.  Refusals of rules 4 and 5 put the stored code and level back into
// the form and still write the rest, then report the save as not done.
StoreOutcome saveOwnUnit(rt::DataStore &form, rt::Transaction &tr = sqlca);

// ---- the subordinate-unit page -----------------------------------------------

// One more than the largest unit_no of the list's rows (1 for an empty list).
long nextUnitNo(const rt::DataStore &list);

// cb_add: checks the current row first; on success appends a row with
// unit_lrbz "0" and the next unit_no and returns it in outcome.row.
StoreOutcome addSubordinateUnit(rt::DataStore &list, long currentRow);

enum class DeleteResult {
    NoRow,       // nothing to delete
    Protected,   // achievement rows carry its code (the notice has been shown)
    Failed,      // the check could not be made (the notice has been shown)
    Deleted,
};
// cb_del: removes the row from the list unless achievement rows carry its
// edited or its stored code.  The table changes only with the next store.
DeleteResult deleteSubordinateUnit(rt::DataStore &list, long row, rt::Transaction &tr = sqlca);

// cb_save2: checks every row, sorts the list by code and unit_no, refuses
// duplicate codes and the own unit's code (deleting nothing), puts back
// the stored code of a row whose code achievement rows carry, and writes
// deletions, changes and new rows in one transaction.
StoreOutcome storeSubordinateUnits(rt::DataStore &list, long currentRow, rt::Transaction &tr = sqlca);

} // namespace vemb
