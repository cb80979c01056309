#pragma once
// The list of the target institution chooser w_jgxz: the own unit first,
// then the subordinate units in the order the database returns them, with
// the unit the import mode suggests preselected.

#include "import/importengine.h"
#include "runtime/datastore.h"
#include "runtime/transaction.h"

namespace vemb {

// Fills `list` (d_userlist_sjdr, bound to tr): the subordinate units, then
// the own unit's row inserted before them (empty when userid does not hold
// exactly one row).  Returns the row to preselect: the first whose code,
// in upper case, equals the own unit's code for a completing unit's
// package and the package's code otherwise, in upper case; 0 when none.
long fillTargetList(rt::DataStore &list, rt::Transaction &tr, const std::optional<ReportSource> &source,
                    const QString &importjgdm);

// The unit of a row of the list.
ImportTarget targetAt(const rt::DataStore &list, long row);

} // namespace vemb
