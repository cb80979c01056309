#pragma once

namespace vemb {

// Registers the windows of the unit registry: w_glrz, w_gljgdc, w_jgmdc,
// w_jgmdr and w_selectunit (opened by name, its parameter is the root's
// text and the tree shows the institution lists of the system).
void registerUnitWindows();

} // namespace vemb
