#pragma once
// The tab-separated layout of a DataWindow definition: its columns as
// the tab text file reads and writes them.

#include "formats/tabtext.h"
#include "runtime/dwdef.h"

namespace rt {

// The layout of columns first .. first+count-1 (from 1) of a definition;
// count 0 takes all columns from first on.
TabLayout tabLayout(const DataWindowDef &def, int first = 1, int count = 0);

} // namespace rt
