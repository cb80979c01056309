#pragma once

namespace vemb {

// Registers the windows of the achievement export: w_sjdc.
void registerExportWindows();

} // namespace vemb
