#pragma once
// The row check that the registration pages run before they add or store:
// the rules the layouts carry, applied to the row's values whether they were
// typed, set through the edit fields below a list, or never touched.

#include "runtime/datastore.h"

#include <QString>

namespace vemb {

// Checks row `row` of dw, whose layout is dataObject ("d_userid" or
// "d_userlist").  Returns "null" when the row may be stored; otherwise
// shows why and returns the name of the column to correct.  Row 0 (no
// current row) passes.
//
//   d_userlist: the code rule (three GBK bytes, no separator, control
//               character or * ? " < > | :), the postcode a number when
//               given;
//   d_userid:   the level "1" or "2", the postcode a number when given.
//               The own unit's code is checked by the save itself, after
//               its own test for "." and blanks, since "." is the code the
//               window sets for an achievement-completing unit.
// A value that is still the one stored passes the column rules (a row read
// from the database is not held to rules it was never checked against).
QString f_validation(rt::DataStore &dw, const QString &dataObject, long row);

// True when the row's code is the one it is stored under: a code accepted
// once stays acceptable, so that a stored code written under older rules
// (and perhaps carried by achievement rows) never blocks a store.
bool codeAsStored(const rt::DataStore &dw, long row);

// True when the row was read from the database and the column still holds
// the value read.
bool valueAsStored(const rt::DataStore &dw, long row, int column);

// True for the answers that let a row pass ("null" or a null string).
inline bool validationPassed(const QString &answer) { return answer.isNull() || answer == u"null"; }

} // namespace vemb
