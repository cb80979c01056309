#pragma once
// The layouts of the institution picker: the search list d_unit and the two
// institution lists a caller may hand to the picker's tree.
//
//   d_unit        unitcode, item_9 of the institutions whose name is LIKE the
//                 argument (written with ESCAPE '\'), by name
//   d_unitlist    the institutions whose code characters 8 to 9 are "00"
//   d_unitlist_2  the institutions below one: code characters 1 to 7 equal
//                 the argument, characters 8 to 9 not "00"

#include "runtime/dwdef.h"

#include <vector>

namespace dw {

std::vector<rt::DataWindowDef> unitPickerDefinitions();

} // namespace dw
