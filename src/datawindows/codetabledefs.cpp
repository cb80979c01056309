#include "datawindows/codetabledefs.h"

#include "datawindows/definitions.h"
#include "datawindows/schema.h"


namespace dw {
namespace {

// Every column of the table in its order, updating the table by `keys`.
rt::DataWindowDef wholeTable(const char *name, const char *table, std::initializer_list<const char *> keys) {
    const TableDef &t = tableRef(QString::fromLatin1(table));
    rt::DataWindowDef d;
    d.name = QString::fromLatin1(name);
    QStringList names;
    for (const ColumnDef &c : t.columns) {
        d.columns.push_back(tableColumn(t.qname(), c.qname()));
        names << c.qname();
    }
    d.select = QStringLiteral("select %1 from %2").arg(names.join(QStringLiteral(", ")), t.qname());
    d.updateTable = t.qname();
    for (const char *k : keys)
        d.keyColumns << QString::fromLatin1(k);
    d.wholeRow = true;
    return d;
}

} // namespace

std::vector<rt::DataWindowDef> codeTableDefinitions() {
    std::vector<rt::DataWindowDef> out;
    out.push_back(wholeTable("d_import_ztfl", "ztflh", {"xxdm"}));
    out.push_back(wholeTable("d_import_xkfl", "xkfl", {"xxdm"}));
    out.push_back(wholeTable("d_import_lsbw", "lsbw", {"bwdm"}));
    out.push_back(wholeTable("d_import_vemb_report", "vemb_report", {"xh"}));
    out.push_back(wholeTable("d_import_zdxx", "zdxx", {"zddm", "xxdm"}));
    out.push_back(wholeTable("d_import_shdmb", "shdmb", {"shbmc", "tj"}));

    // The classes of one plan, in the order of their positions: the class
    // code is the plan code followed by the position, so a shorter code
    // comes first (class 10 after class 9).
    {
        rt::DataWindowDef d = wholeTable("d_cdxx_dfjhxx_edit", "dfjhzdxx", {"item_126", "item_41_1"});
        d.select = QStringLiteral("select item_126, item_41_1, xxmc from dfjhzdxx where item_126 = ? "
                                  "order by length(item_41_1), item_41_1");
        d.arguments = {QStringLiteral("aa")};
        d.columns[0].visible = false;
        d.columns[1].label = QStringLiteral("代码");
        d.columns[1].protect = true;
        d.columns[2].label = QStringLiteral("名称");
        out.push_back(std::move(d));
    }
    // Every class, as the class package carries them.  The class code keeps
    // its four characters, so that class 10 of a plan never becomes class 1.
    out.push_back(wholeTable("d_cdxx_dfjhxx_export", "dfjhzdxx", {"item_126", "item_41_1"}));
    return out;
}

} // namespace dw
