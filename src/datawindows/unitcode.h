#pragma once
// The rule of a unit code, as typed and again at every save and import.
//
// A code is three GBK bytes once the blanks around it are removed.  Codes
// become parts of package file names and are compared in statements and
// lists, so a code holds no path separator, no control character (TAB
// included) and none of * ? " < > | :.

#include <QString>

namespace dw {

enum class UnitCodeFault {
    None,
    Length,      // not three GBK bytes once trimmed
    Character,   // a separator, a control character or one of * ? " < > | :
};

UnitCodeFault unitCodeFault(QStringView code);
inline bool isUnitCode(QStringView code) { return unitCodeFault(code) == UnitCodeFault::None; }

// The message a fault is refused with ("" for none).
QString unitCodeMessage(UnitCodeFault fault);

// The characters a code may not hold, for the message.
bool isForbiddenCodeChar(QChar c);

} // namespace dw
