#pragma once
// The layouts of the achievement import's edit area and of its chooser.
//
//   d_i_vemb, d_i_cgwcdw, d_i_cgwcr, d_i_jdwyhmd, d_i_zlqk
//                     every column of vemb, cgwcdw, cgwcr, jdwyhmd and zlqk
//                     in table order, updating the table by its key (the
//                     column order is the order of the package's members)
//   d_unit_ready      the 26 columns of the institution register, then the
//                     code the institution had in the package (unitcodenew)
//                     and the merge mark (bz), updating unit_ready
//   d_unitexpert_all  the 7 columns of unitexpert, updating it by unitcode
//                     and item_187
//   d_userlist_sjdr   unit_code and unit_name of the subordinate units, read
//                     only
//   d_vemb_sort1      eight columns of vemb whose tags name the searchable
//                     fields

#include "runtime/dwdef.h"

#include <vector>

namespace dw {

std::vector<rt::DataWindowDef> importDefinitions();

} // namespace dw
