#pragma once

namespace vemb {

// Registers the award-information export window: w_sjdc_dfjlxx.
void registerAwardExportWindows();

} // namespace vemb
