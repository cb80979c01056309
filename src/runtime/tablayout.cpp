/*
 * Copies the name, type, width and scale of a run of columns into a TabLayout.
 */
#include "runtime/tablayout.h"

#include <algorithm>

namespace rt {

TabLayout tabLayout(const DataWindowDef &def, int first, int count) {
    TabLayout out;
    const int n = static_cast<int>(def.columns.size());
    if (first < 1)
        first = 1;
    // With 5 columns, first 4 and count 3 give last 5, not 6; a first beyond the end gives an
    // empty layout.
    const int last = count > 0 ? std::min(n, first + count - 1) : n;
    for (int i = first; i <= last; ++i) {
        const DwColumn &c = def.columns[i - 1];
        out.push_back({c.name, c.type, c.width, c.scale});
    }
    return out;
}

} // namespace rt
