#pragma once
// The layouts of the code tables subsystem: the six import layouts of the
// code-table update (every column of their table, in the order of the
// package member, updating that table by its key) and the two layouts of
// the topic-source classes (the editor's list of one plan, and the whole
// table as the class package carries it).  They are registered with the
// others (dw::definition); this builds them.

#include "runtime/dwdef.h"

#include <vector>

namespace dw {

std::vector<rt::DataWindowDef> codeTableDefinitions();

} // namespace dw
