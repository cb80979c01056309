#pragma once
// The value rules of the achievement import's save, each a pure function of
// what was read: the older code values converted, the next registration
// sequence after a stored one, and the patent summary from the patent rows.

#include <QString>

#include <optional>

namespace vemb {

// The older code values of one achievement row, converted as a table of
// rules.  Each rule tests the values as read before any rule ran; a null
// value never passes a test unless the rule asks for null, and null stays
// distinct from "".
using CodeValue = std::optional<QString>;
struct ConversionRow {
    CodeValue gjkjjh, gjkjjh_135, gjkjjhfl, item_124_1, item_161, hzzhfs, item_33, item_126, item_140;
};
ConversionRow convertOlderCodes(const ConversionRow &read);

// The next registration sequence after a stored maximum registration number
// (nullopt: none stored).  Fails with a message when the stored sequence is
// not six digits or the next one would pass 999999.
struct NextSequence {
    long sequence = 0;
    QString error;
};
NextSequence nextSequenceAfter(const std::optional<QString> &storedMax, const QString &year, const QString &unit);

// The patent summary of an achievement from its patent rows.
struct PatentRowFlags {
    bool type1 = false, type2 = false, type3 = false;
    bool status1 = false, status2 = false;
};
struct PatentSummary {
    CodeValue patent_type;
    CodeValue item_51_1;
};
// patent_type and item_51_1 as the main row holds them, filled in from the
// rows where empty (a null patent_type counts as "" also when appended to).
PatentSummary patentSummary(const CodeValue &patentType, const CodeValue &item511, const PatentRowFlags &rows);

} // namespace vemb
