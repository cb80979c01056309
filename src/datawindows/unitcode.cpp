/*
 * Checks a unit code and supplies the text of the refusal. The character test runs before the
 * length test, so a code with both faults is reported for its character.
 */
#include "datawindows/unitcode.h"

#include "formats/codec.h"

namespace dw {

bool isForbiddenCodeChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
        return true;
    // Catches what the ranges above miss, such as the zero-width space U+200B and the line
    // separator U+2028.
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
        c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
        return true;
    switch (u) {
    case u'/':
    case u'\\':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
    case u':':
        return true;
    default:
        return false;
    }
}

UnitCodeFault unitCodeFault(QStringView code) {
    // Runs over the untrimmed text: a trailing TAB is refused here, though trimmed() would drop
    // it.
    for (QChar c : code)
        if (isForbiddenCodeChar(c))
            return UnitCodeFault::Character;
    if (rt::gbkLength(code.trimmed()) != 3)
        return UnitCodeFault::Length;
    return UnitCodeFault::None;
}

QString unitCodeMessage(UnitCodeFault fault) {
    switch (fault) {
    case UnitCodeFault::None:
        return QString();
    case UnitCodeFault::Length:
        return QStringLiteral("单位代码必须为三位！！！");
    case UnitCodeFault::Character:
        return QStringLiteral("单位代码不能含有 / \\ * ? \" < > | : 、制表符或控制字符！");
    }
    return QString();
}

} // namespace dw
