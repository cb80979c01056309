#pragma once

namespace vemb {
// Registers w_query_sjdc and w_rename.
void registerQueryExportWindows();
} // namespace vemb
