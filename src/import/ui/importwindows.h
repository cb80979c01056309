#pragma once

namespace vemb {
// Registers w_sjdr_copy.
void registerImportWindows();
} // namespace vemb
