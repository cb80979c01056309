#pragma once
namespace vemb {
// Registers the older import window w_sjdr and the tools w_item4, w_sjdr2
// and w_vembgmjj (opened with vemb10 --open NAME).
void registerOlderImportWindows();
}
