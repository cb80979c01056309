#pragma once

namespace vemb {
// Registers w_sjdr_copy and the stand-in of the follow-up window
// w_jsxh_prompt that its save opens.
void registerImportWindows();
} // namespace vemb
