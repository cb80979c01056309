#pragma once

namespace vemb {
// Registers w_syst_import, w_dfjhxx, w_dfjhxxdc and w_dfjhxxdr.
void registerCodeTableWindows();
} // namespace vemb
