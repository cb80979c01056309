/*
 * Turns a stored value into the text shown for it, using a mask read according to the column's
 * type. applyDisplayFormat is the entry: it answers nulls and empty formats itself and passes the
 * rest to one of three mask helpers. A number or date that does not convert is shown as its plain
 * text instead. The helpers keep no state.
 */
#include "runtime/displayformat.h"

#include "formats/tabtext.h"

#include <QDate>
#include <cmath>

namespace rt {
namespace {

QString textMask(const QString &mask, const QString &value) {
    if (value.isEmpty())
        return value;
    QString out;
    qsizetype next = 0;
    for (QChar m : mask) {
        if (m == u'@') {
            if (next >= value.size())
                break;
            out += value[next++];
        } else {
            // A literal is added only while characters remain: "@@-@@" shows "123" as "12-3" but
            // "12" without the dash. Characters beyond the last "@" are not shown.
            if (next >= value.size() && next > 0)
                break;
            out += m;
        }
    }
    return out;
}

QString numberMask(const QString &mask, double v) {
    const qsizetype point = mask.indexOf(u'.');
    int decimals = 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i < mask.size() && (mask[i] == u'0' || mask[i] == u'#'); ++i)
            ++decimals;
    const bool group = mask.left(point >= 0 ? point : mask.size()).contains(u',');
    // The digits are built without a sign, so that grouping and the removal of the leading zero
    // need not step over one; the sign is added last.
    QString s = QString::number(std::abs(v), 'f', decimals);
    if (group) {
        qsizetype intEnd = s.indexOf(u'.');
        if (intEnd < 0)
            intEnd = s.size();
        // Working from the right keeps the remaining positions valid: 1234567 gets commas at 4,
        // then at 1, giving 1,234,567. Stopping at 0 avoids a leading comma for 123.
        for (qsizetype i = intEnd - 3; i > 0; i -= 3)
            s.insert(i, u',');
    }
    // "#" is a digit shown only when it counts, "0" one shown always: an
    // integer part of the mask without "0" leaves out the zero before the
    // point ("#.00" shows 0.5 as ".50", "0.00" and "#,##0.00" as "0.50").  A
    // mask without decimals keeps it, so that zero still shows as "0".
    const QStringView intMask = QStringView(mask).left(point >= 0 ? point : mask.size());
    if (decimals > 0 && !intMask.contains(u'0') && s.startsWith(u"0."))
        s.remove(0, 1);
    // No minus on a value that rounds to zero: -0.001 with two decimals shows "0.00", not "-0.00".
    const bool negative = v < 0 && std::round(std::abs(v) * std::pow(10.0, decimals)) != 0;
    return negative ? u'-' + s : s;
}

QString dateMask(const QString &mask, const QDate &d) {
    QString f = mask;
    // The codes first become single control characters and the values go in afterwards, so
    // inserted text is never searched for codes. "mm" is always the month, in either case; a
    // single "m" stays as it is.
    f.replace(QStringLiteral("yyyy"), QStringLiteral("\x01"), Qt::CaseInsensitive);
    f.replace(QStringLiteral("mm"), QStringLiteral("\x02"), Qt::CaseInsensitive);
    f.replace(QStringLiteral("dd"), QStringLiteral("\x03"), Qt::CaseInsensitive);
    f.replace(QChar(1), QString::number(d.year()).rightJustified(4, u'0'));
    f.replace(QChar(2), QString::number(d.month()).rightJustified(2, u'0'));
    f.replace(QChar(3), QString::number(d.day()).rightJustified(2, u'0'));
    return f;
}

} // namespace

QString applyDisplayFormat(const QString &format, const QVariant &value, ColType type) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (format.isEmpty()) {
        const TabColumn col{QString(), type, 0, type == ColType::Numeric ? 15 : 0};
        return tabValueText(value, col);
    }
    switch (type) {
    case ColType::Integer:
    case ColType::Numeric: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok ? numberMask(format, v) : value.toString();
    }
    case ColType::Date: {
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate() : parseIsoDate(value.toString());
        return d.isValid() ? dateMask(format, d) : value.toString();
    }
    case ColType::Char:
    case ColType::LongVarchar:
        break;
    }
    return textMask(format, value.toString());
}

} // namespace rt
