#pragma once

namespace vemb {
// Registers w_query_sjdc and w_rename, and the stand-in of the data-query
// window w_query whose ticked rows w_query_sjdc exports.
void registerQueryExportWindows();
} // namespace vemb
