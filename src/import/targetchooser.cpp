/*
 * Fills the list of units an import can go to, works out which row to preselect, and reads a row
 * back as an ImportTarget.
 */
#include "import/targetchooser.h"

namespace vemb {

long fillTargetList(rt::DataStore &list, rt::Transaction &tr, const std::optional<ReportSource> &source,
                    const QString &importjgdm) {
    list.SetTransObject(tr);
    // A failed Retrieve is not reported; the list is emptied, and the own unit's row is then the
    // one choice left.
    if (list.Retrieve() < 0)
        list.Reset();
    QString code, name;
    QVariantList row;
    if (tr.selectRow(QStringLiteral("select unit_code, unit_name from userid"), {}, &row) ==
            rt::Transaction::Found::One &&
        row.size() == 2) {
        code = row[0].toString();
        name = row[1].toString();
    }
    const long own = list.InsertRow(1);
    list.SetItem(own, QStringLiteral("unit_code"), code);
    list.SetItem(own, QStringLiteral("unit_name"), name);
    list.SelectRow(0, false);
    // A source of nullopt does not equal CompletingUnit, so importjgdm is looked for in that case
    // too.
    const QString wanted = (source == ReportSource::CompletingUnit ? code : importjgdm).toUpper();
    return list.Find([&](const rt::RowRef &r) { return r.GetItemString(QStringLiteral("unit_code")).toUpper() == wanted; },
                     1, list.RowCount());
}

ImportTarget targetAt(const rt::DataStore &list, long row) {
    return {list.GetItemString(row, QStringLiteral("unit_code")), list.GetItemString(row, QStringLiteral("unit_name"))};
}

} // namespace vemb
