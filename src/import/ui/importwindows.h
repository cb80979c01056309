#pragma once

namespace vemb {
// Registers w_sjdr_copy and the stand-ins of the windows of other libraries
// it opens: the follow-up window w_jsxh_prompt of its save and the year
// dialog w_sjdr_upyear.
void registerImportWindows();
} // namespace vemb
