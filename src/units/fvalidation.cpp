/*
 * Checks one row column by column and stops at the first broken rule, so a call shows at most one
 * message box. The answer is a string: the column's name after a refusal, or the literal "null",
 * which validationPassed accepts. The two stored-value tests exempt a row's unchanged values by
 * comparing the current value with the original one.
 */
#include "units/fvalidation.h"

#include "datawindows/unitcode.h"
#include "runtime/messagebox.h"

namespace vemb {
namespace {

QString refuse(const QString &column, const QString &message) {
    rt::MessageBox(QStringLiteral("提示信息"), message, rt::Icon::Exclamation);
    return column;
}

} // namespace

bool codeAsStored(const rt::DataStore &dw, long row) {
    const rt::RowStatus s = dw.GetItemStatus(row, 0);
    // Any other status gives no stored value to compare with, so the rules apply in full.
    if (s != rt::RowStatus::NotModified && s != rt::RowStatus::DataModified)
        return false;
    const QString code = QStringLiteral("unit_code");
    return dw.GetItemString(row, code) == dw.GetItemString(row, code, rt::Buffer::Primary, true);
}

bool valueAsStored(const rt::DataStore &dw, long row, int column) {
    const rt::RowStatus s = dw.GetItemStatus(row, 0);
    if (s != rt::RowStatus::NotModified && s != rt::RowStatus::DataModified)
        return false;
    return dw.GetItemString(row, column) == dw.GetItemString(row, column, rt::Buffer::Primary, true);
}

QString f_validation(rt::DataStore &dw, const QString &dataObject, long row) {
    // A row past the end passes as well, so saveOwnUnit tests RowCount itself first.
    if (row <= 0 || row > dw.RowCount() || !dw.definition())
        return QStringLiteral("null");
    const rt::DataWindowDef &def = *dw.definition();
    const bool ownUnit = dataObject.compare(u"d_userid", Qt::CaseInsensitive) == 0;

    if (ownUnit) {
        const QString level = dw.GetItemString(row, QStringLiteral("unit_level"));
        // Stored values get no exemption here: an empty level or "3" is refused even if it was
        // read that way.
        if (level != u"1" && level != u"2")
            return refuse(QStringLiteral("unit_level"), QStringLiteral("请选择单位类型！"));
    }
    for (int c = 1; c <= static_cast<int>(def.columns.size()); ++c) {
        // Column numbers start at 1, the vector at 0: column 1 is columns[0].
        const rt::DwColumn &col = def.columns[static_cast<size_t>(c) - 1];
        const QString text = dw.GetItemString(row, c);
        if (col.name.compare(u"unit_code", Qt::CaseInsensitive) == 0) {
            if (ownUnit || codeAsStored(dw, row))
                continue;
            if (const dw::UnitCodeFault f = dw::unitCodeFault(text); f != dw::UnitCodeFault::None)
                return refuse(col.name, dw::unitCodeMessage(f));
            // Accepted or skipped, the code never reaches the layout's own validation below.
            continue;
        }
        // The other rules judge a value that was given; an empty field is
        // allowed, and so is a value as it is stored: a postcode that came
        // in a registration package must not block every later store.
        if (!col.validation || text.trimmed().isEmpty() || valueAsStored(dw, row, c))
            continue;
        if (!col.validation.test(text))
            return refuse(col.name, col.validation.messageOf(text));
    }
    return QStringLiteral("null");
}

} // namespace vemb
