#pragma once
// The types of a table column, as the file formats and the DataWindow
// engine both know them.

namespace rt {

enum class ColType {
    Char,         // char(n): text of at most n GBK bytes
    LongVarchar,  // long varchar: text without a declared limit
    Integer,      // integer / long: a whole number (32 bits)
    Numeric,      // numeric(p,s): p digits, s of them after the point
    Date,         // date, "YYYY-MM-DD"
};

} // namespace rt
