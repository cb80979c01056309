#pragma once
// Display formats of DataWindow columns: how a value is shown while it is
// not being edited.  The stored value never changes.
//
//   text:    "@" takes the next character of the value, anything else is
//            shown as it is; where the value ends, the rest of the mask is
//            left out ("@@@" shows at most three characters, "(@@@)" ...)
//   numbers: "0" and "#" digits, "." the decimal point, "," grouping of
//            thousands ("0", "0.00", "#,##0.00"); as many decimals as the
//            mask has digits after the point; "#" is shown only where it
//            counts, so a mask whose integer part has no "0" leaves out the
//            zero before the point ("#.00": 0.5 shows ".50", while "0.00"
//            and "#,##0.00" show "0.50")
//   dates:   "yyyy", "mm", "dd" ("yyyy-mm-dd", "yyyy年mm月dd日")
// An empty format shows the value as GetItemString gives it.

#include "runtime/dwdef.h"

#include <QString>
#include <QVariant>

namespace rt {

// The text of a value (invalid QVariant: null, shown as "") in the format.
QString applyDisplayFormat(const QString &format, const QVariant &value, ColType type);

} // namespace rt
