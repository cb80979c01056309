#pragma once

namespace vemb {
// Registers w_ini, w_changpw, w_pwinput, w_pwinput1, w_sjbf, w_sjhf,
// w_sjhf1 and w_sjhf2.
void registerDbadminWindows();
} // namespace vemb
