/*
 * Builds the picker's select definitions over the table unit. One helper derives both the column
 * definitions and the SQL from the same name list, so their order agrees; arguments and display
 * settings are added afterwards where a list needs them.
 */
#include "datawindows/unitdefs.h"

#include "datawindows/definitions.h"

namespace dw {
namespace {

rt::DataWindowDef unitSelect(const char *name, std::initializer_list<const char *> columns, const QString &tail) {
    rt::DataWindowDef d;
    d.name = QString::fromLatin1(name);
    QStringList names;
    for (const char *c : columns) {
        d.columns.push_back(tableColumn(u"unit", QString::fromLatin1(c)));
        names << QStringLiteral("unit.") + QString::fromLatin1(c);
    }
    d.select = QStringLiteral("select %1 from unit %2").arg(names.join(QStringLiteral(", ")), tail);
    return d;
}

} // namespace

std::vector<rt::DataWindowDef> unitPickerDefinitions() {
    std::vector<rt::DataWindowDef> out;

    // The caller must put a backslash before a literal % or _ in the argument, or LIKE takes it as
    // a wildcard.
    rt::DataWindowDef search = unitSelect("d_unit", {"unitcode", "item_9"},
                                          QStringLiteral("where unit.item_9 like ? escape '\\' order by unit.item_9"));
    search.arguments = {QStringLiteral("unitname")};
    search.presentation = rt::Presentation::Grid;
    // The indexes follow the name list given to unitSelect: 0 is unitcode, 1 is item_9.
    search.columns[0].visible = false;
    search.columns[1].label = QStringLiteral("单位名称");
    search.columns[1].protect = true;
    out.push_back(std::move(search));

    out.push_back(unitSelect("d_unitlist", {"unitcode", "item_9", "upunitcode", "endlevel", "unitlevel", "item_64"},
                             QStringLiteral("where substr(unit.unitcode, 8, 2) = '00' order by unit.unitcode")));

    rt::DataWindowDef below =
        unitSelect("d_unitlist_2", {"unitcode", "item_9", "unitlevel", "endlevel", "upunitcode"},
                   QStringLiteral("where substr(unit.unitcode, 1, 7) = ? and substr(unit.unitcode, 8, 2) <> '00' "
                                  "order by unit.unitcode"));
    // Expects the first seven characters, not a whole code: 1234567 finds 123456701 but not
    // 123456700, and a nine-character argument finds nothing.
    below.arguments = {QStringLiteral("unitcode")};
    out.push_back(std::move(below));
    return out;
}

} // namespace dw
