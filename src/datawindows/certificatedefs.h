#pragma once
// The layouts of the certificate printing and of the achievement list it is
// opened over.  The two certificates' printed arrangement is data of the
// certificates library (certificates/layout.h); what is registered here is
// the part that reads the database:
//
//   d_cgzs_wcdw  item_170, item_176 of one achievement's completing units,
//                by item_176 (arguments l_item4, l_itemdqdm)
//   d_cgzs_wcr   item_180, item_187, item_185 of its completers, by item_187
//                (arguments l_item4, l_itemdqdm)
//   d_cgzs1_a    item_120, item_3, item_9 of the achievement (p_item_4,
//                p_item_dqdm): the row of the unit certificate
//   d_cgzs2      item_180, item_187, item_185 of one completer (p_item_4,
//                p_item_dqdm, p_item_187): the row of the completer certificate
//   d_sjcl       item_4, item_dqdm, item_9, item_3, item_120 of every stored
//                achievement, by key: the list of the achievement window's
//                stand-in

#include "runtime/dwdef.h"

#include <vector>

namespace dw {

std::vector<rt::DataWindowDef> certificateDefinitions();

} // namespace dw
