// The DataStore's value conversion: values into cells (from code, from the
// database, from text), cells into values (GetItem and its typed siblings,
// RowRef, what a write path reads), and the checks of convertValue.

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include "formats/codec.h"
#include "formats/tabtext.h"
#include "runtime/storewriter.h"

#include <cmath>

namespace rt {

using detail::CellsBuilder;
using detail::CellView;
using detail::StoreRow;
using detail::cellText;

// ---- values into cells ------------------------------------------------------------

void detail::numberCell(CellsBuilder &b, double d, const DwColumn &col) {
    // A double within 1e-9 of a whole number goes into an Integer column as an integer:
    // 2.9999999999 is 1e-10 away from 3 and is stored as 3. 2.5 stays a double even there, so an
    // Integer column may hold double cells and readers must go by the tag. The bound 9.0e15 lies
    // below 2^53, so whole doubles are exact there and llround cannot overflow.
    if (col.type == ColType::Integer && std::abs(d - std::round(d)) < 1e-9 && std::abs(d) < 9.0e15)
        b.integer(std::llround(d));
    else
        b.number(d);
}

// Blank text, spaces included, becomes null. Text that neither parser takes is kept as a text
// cell, so a number column may hold text.
void detail::numberCellFromText(CellsBuilder &b, const QString &s, const DwColumn &col) {
    if (s.trimmed().isEmpty()) {
        b.null();
        return;
    }
    std::optional<double> d = parsePlainDecimal(s);
    if (!d) {
        bool ok = false;
        const double x = s.toDouble(&ok);
        if (ok && std::isfinite(x))
            d = x;
    }
    if (d)
        numberCell(b, *d, col);
    else
        b.text(s);
}

// The date is tried first, then emptiness. Only empty text is null here: unlike in
// numberCellFromText, text of spaces that is no date is kept as text.
void detail::dateCellFromText(CellsBuilder &b, const QString &s) {
    const QDate d = parseIsoDate(s);
    if (d.isValid())
        b.date(d);
    else if (s.isEmpty())
        b.null();
    else
        b.text(s);
}

// A cell from a value already converted by convertValue.
void detail::typedCell(CellsBuilder &b, const QVariant &v) {
    if (!v.isValid() || v.isNull()) {
        b.null();
        return;
    }
    // The four named types are the ones convertValue returns. The string is read in place through
    // constData, without a copy; that cast is valid only because typeId has just been matched.
    switch (v.typeId()) {
    case QMetaType::QString:
        b.text(*static_cast<const QString *>(v.constData()));
        return;
    case QMetaType::LongLong:
        b.integer(v.toLongLong());
        return;
    case QMetaType::Double:
        b.number(v.toDouble());
        return;
    case QMetaType::QDate:
        b.date(v.toDate());
        return;
    default:
        b.text(v.toString());
        return;
    }
}

// A value read from the database, kept in the column's type where it has
// one; anything that does not convert is kept as its text, so nothing read
// is lost.
void detail::dbCell(CellsBuilder &b, const QVariant &v, const DwColumn &col) {
    if (!v.isValid() || v.isNull()) {
        b.null();
        return;
    }
    const int t = v.typeId();
    switch (col.type) {
    case ColType::Char:
    case ColType::LongVarchar:
        if (t == QMetaType::QString) {
            b.text(*static_cast<const QString *>(v.constData()));
        } else if (t == QMetaType::Double) {
            // The same formatting as convertValue uses for a double in a text column, so a value
            // gives the same text whether it was read or set.
            b.text(QString::fromLatin1(formatPlainNumber(v.toDouble(), 15)));
        } else {
            b.text(v.toString());
        }
        return;
    case ColType::Integer:
    case ColType::Numeric: {
        // Integers skip the floating-point path in an Integer column, so large values lose no
        // digits. In a Numeric column they become doubles: 5 is stored as 5.0, and cellString then
        // shows it with the column's scale.
        if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::ULongLong ||
            t == QMetaType::Long) {
            if (col.type == ColType::Integer)
                b.integer(v.toLongLong());
            else
                b.number(static_cast<double>(v.toLongLong()));
            return;
        }
        // numberCell still makes an integer cell of a double such as 3.0 in an Integer column.
        // Other types go through their text, and text that is no number is kept.
        if (t == QMetaType::Double || t == QMetaType::Float)
            numberCell(b, v.toDouble(), col);
        else
            numberCellFromText(b, v.toString(), col);
        return;
    }
    case ColType::Date: {
        // A date-time keeps only its date. An invalid date drops through to the text path, where
        // its text is empty, and so ends as null.
        if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
            const QDate d = v.toDate();
            if (d.isValid()) {
                b.date(d);
                return;
            }
        }
        dateCellFromText(b, v.toString());
        return;
    }
    }
    // Each case above returns, so only a column type without a case gets here.
    b.text(v.toString());
}

// ---- cells into values --------------------------------------------------------------

QVariant detail::variantOf(const CellView &c) {
    // Null is an invalid QVariant, which typedCell, dbCell and convertValue read back as null. The
    // cast to qlonglong fixes the variant's type as LongLong, the integer type typedCell tests
    // for, whatever type integer() returns.
    switch (c.tag) {
    case TagNull:
        return QVariant();
    case TagAscii:
    case TagUtf16:
        return QVariant(cellText(c));
    case TagDouble:
        return QVariant(c.number());
    case TagInt:
        return QVariant(static_cast<qlonglong>(c.integer()));
    case TagDate:
        return QVariant(c.date());
    }
    return QVariant();
}

// Hands the cell to the sink in its stored type, without building a QVariant on the way. ASCII
// text goes out as a view of the cell's own bytes: a sink that needs it for longer than those
// bytes last must copy it.
void detail::RowValues::read(int col, bool original, ValueSink &sink) const {
    const CellView c = cellOf(*m_row, m_columns, col, original);
    switch (c.tag) {
    case TagNull:
        sink.null();
        return;
    case TagAscii:
        sink.text(QLatin1StringView(c.data, c.size));
        return;
    case TagUtf16:
        sink.text(c.utf16());
        return;
    case TagDouble:
        sink.number(c.number());
        return;
    case TagInt:
        sink.integer(c.integer());
        return;
    case TagDate:
        sink.date(c.date());
        return;
    }
    // An unknown tag counts as null, so the sink gets exactly one call for each read.
    sink.null();
}

QVariant detail::RowValues::value(int col, bool original) const {
    return variantOf(cellOf(*m_row, m_columns, col, original));
}

// ---- RowRef ------------------------------------------------------------------

QVariant RowRef::GetItem(const Col &col) const {
    // Columns count from 1, and resolve gives 0 for one it cannot find. Such a column reads like a
    // null cell here and in the typed siblings below. The row is already at hand, so no row lookup
    // is made, and `false` asks for the current value rather than the original.
    const int c = m_store.resolve(col);
    return c ? m_store.cellValue(m_row, c, false) : QVariant();
}
QString RowRef::GetItemString(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellString(m_row, c, false) : QString();
}
std::optional<double> RowRef::GetItemNumber(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellNumber(m_row, c, false) : std::nullopt;
}
QDate RowRef::GetItemDate(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellDate(m_row, c, false) : QDate();
}
bool RowRef::IsNull(const Col &col) const {
    const int c = m_store.resolve(col);
    return c ? m_store.cellNull(m_row, c) : true;
}
RowStatus RowRef::GetItemStatus() const { return m_row.status; }
quint64 RowRef::RowId() const { return m_row.id; }

// ---- the store's values -----------------------------------------------------------------

QVariant DataStore::cellValue(const StoreRow &r, int col, bool original) const {
    return detail::variantOf(detail::cellOf(r, static_cast<qsizetype>(m_columnCount), col, original));
}

// The cell's text, whatever its type. A null cell gives a null QString, not merely an empty one;
// convertValue turns that back into null, so copying a null through text keeps it null.
QString DataStore::cellString(const StoreRow &r, int col, bool original) const {
    const CellView c = detail::cellOf(r, static_cast<qsizetype>(m_columnCount), col, original);
    switch (c.tag) {
    case detail::TagNull:
        return QString();
    case detail::TagAscii:
    case detail::TagUtf16:
        return cellText(c);
    case detail::TagDouble: {
        // A Numeric column formats with its own scale. The 15 serves doubles elsewhere, such as
        // 2.5 kept in an Integer column.
        const DwColumn &dc = m_def->columns[static_cast<size_t>(col) - 1];
        return QString::fromLatin1(formatPlainNumber(c.number(), dc.type == ColType::Numeric ? dc.scale : 15));
    }
    case detail::TagInt:
        return QString::number(c.integer());
    case detail::TagDate:
        return c.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return QString();
}

std::optional<double> DataStore::cellNumber(const StoreRow &r, int col, bool original) const {
    const CellView c = detail::cellOf(r, static_cast<qsizetype>(m_columnCount), col, original);
    switch (c.tag) {
    case detail::TagDouble:
        return c.number();
    case detail::TagInt:
        return static_cast<double>(c.integer());
    case detail::TagAscii:
    case detail::TagUtf16:
        return parsePlainDecimal(cellText(c));
    default:
        return std::nullopt;
    }
}

// Text is parsed as in cellNumber; numbers and nulls give an invalid QDate.
QDate DataStore::cellDate(const StoreRow &r, int col, bool original) const {
    const CellView c = detail::cellOf(r, static_cast<qsizetype>(m_columnCount), col, original);
    if (c.tag == detail::TagDate)
        return c.date();
    if (c.tag == detail::TagAscii || c.tag == detail::TagUtf16)
        return parseIsoDate(cellText(c));
    return QDate();
}

bool DataStore::cellNull(const StoreRow &r, int col) const {
    return detail::cellOf(r, static_cast<qsizetype>(m_columnCount), col, false).tag == detail::TagNull;
}

// The column is resolved only when the row exists, and c stays 0 otherwise, so `*r` is never
// reached with a null r. A missing row, an unknown column and a null cell give the same answer; a
// caller that must tell them apart has to check the row and column itself. The typed versions
// below follow the same pattern.
QVariant DataStore::GetItem(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellValue(*r, c, original) : QVariant();
}

QString DataStore::GetItemString(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellString(*r, c, original) : QString();
}

std::optional<double> DataStore::GetItemNumber(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellNumber(*r, c, original) : std::nullopt;
}

QDate DataStore::GetItemDate(long row, const Col &col, Buffer buffer, bool original) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellDate(*r, c, original) : QDate();
}

// A missing row or column counts as null, in line with what GetItem returns for them.
bool DataStore::IsNull(long row, const Col &col, Buffer buffer) const {
    const StoreRow *r = rowAt(row, buffer);
    const int c = r ? resolve(col) : 0;
    return c ? cellNull(*r, c) : true;
}

namespace {

// The column's name for messages: its label without closing colons, full-width or ASCII. "Name :"
// loses the colon, then the space before it. A label made only of colons ends up empty, and the
// column name is used.
QString labelOf(const DwColumn &c) {
    QString l = c.label.trimmed();
    while (l.endsWith(u'：') || l.endsWith(u':'))
        l.chop(1);
    l = l.trimmed();
    return l.isEmpty() ? c.name : l;
}

} // namespace

// There are three outcomes. nullopt means refused, with the reason filled in if the caller passed
// one; an optional holding an invalid QVariant means null is accepted; otherwise it holds the
// value in the column's type, ready for typedCell. Callers must therefore test the optional before
// the variant. Nothing is stored here.
std::optional<QVariant> DataStore::convertValue(int col, const QVariant &value, QString *reason) const {
    if (!m_def || col < 1 || static_cast<size_t>(col) > m_columnCount) {
        if (reason)
            *reason = QStringLiteral("列号%1不存在。").arg(col);
        return std::nullopt;
    }
    const DwColumn &dc = m_def->columns[static_cast<size_t>(col) - 1];
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int t = value.typeId();
    auto refuse = [&](const QString &why) -> std::optional<QVariant> {
        if (reason)
            *reason = QStringLiteral("“%1”%2。").arg(labelOf(dc), why);
        return std::nullopt;
    };
    switch (dc.type) {
    case ColType::Char:
    case ColType::LongVarchar: {
        QString s;
        if (t == QMetaType::QString)
            s = value.toString();
        else if (t == QMetaType::QDate)
            s = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (t == QMetaType::Double)
            s = QString::fromLatin1(formatPlainNumber(value.toDouble(), 15));
        else
            s = value.toString();
        // In Qt 6 QVariant::isNull does not look inside the string it holds, so a null QString
        // passes the test at the top and has to be caught here.
        if (s.isNull())
            return QVariant();   // a null text (GetItemString of a null) stays null
        // The width counts GBK bytes, not characters: a char(4) column takes four ASCII letters or
        // two Chinese characters.
        if (!gbkFits(s, dc.width))
            return refuse(QStringLiteral("的长度不能超过%1个字节（一个汉字占两个字节）").arg(dc.width));
        return QVariant(s);
    }
    case ColType::Integer:
    case ColType::Numeric: {
        double d;
        if (t == QMetaType::QString) {
            QString why;
            // d is set for the code below only when the answer is Number; the other answers return
            // here.
            switch (parseNumberText(value.toString(), dc.type, dc.width, dc.scale, &d, &why)) {
            case NumberText::Blank:
                return QVariant();
            case NumberText::NotANumber:
                return refuse(QStringLiteral("应为数字"));
            case NumberText::DoesNotFit:
                return refuse(why);
            case NumberText::Number:
                break;
            }
        } else {
            // Anything but text must convert to a finite double, so infinity and NaN are refused
            // before the range check.
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                return refuse(QStringLiteral("应为数字"));
        }
        QString why;
        // Both paths meet here, so values set as numbers obey the column's limits just as typed
        // text does. The check sees d before the rounding to an integer.
        if (!numberFits(d, dc.type, dc.width, dc.scale, &why))
            return refuse(why);
        if (dc.type == ColType::Integer)
            return QVariant(static_cast<qlonglong>(std::llround(d)));
        return QVariant(d);
    }
    case ColType::Date: {
        QDate d;
        if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
            d = value.toDate();
        } else {
            // Blank text clears the date; other text must parse. An invalid QDate passed in
            // directly is refused below as well, not taken as null.
            const QString s = value.toString();
            if (s.trimmed().isEmpty())
                return QVariant();
            d = parseIsoDate(s);
        }
        if (!d.isValid())
            return refuse(QStringLiteral("应为日期（YYYY-MM-DD）"));
        return QVariant(d);
    }
    }
    return std::nullopt;
}

} // namespace rt
