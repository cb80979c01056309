/*
 * Builds the read-only layouts that feed the certificates and the achievement list.
 * certificateDefinitions calls listOf for each one, then adds labels, widths or the freeform
 * presentation by column position. None of them names a table to update, and their columns are
 * protected, so they only read.
 */
#include "datawindows/certificatedefs.h"

#include "datawindows/definitions.h"

namespace dw {
namespace {

// The column list fills both the layout and the select, which keeps the two in the same order.
// `where` is whatever follows the table name and may be just an "order by". `arguments` names its
// question marks from left to right: for d_cgzs_wcdw, l_item4 goes to item_4 and l_itemdqdm to
// item_dqdm.
rt::DataWindowDef listOf(const char *name, const char *table, std::initializer_list<const char *> columns,
                         const QString &where, QStringList arguments) {
    rt::DataWindowDef d;
    d.name = QString::fromLatin1(name);
    QStringList names;
    for (const char *c : columns) {
        // tableColumn ends the program when the schema lacks the column, so a misspelt name shows
        // up as soon as the layouts are built.
        d.columns.push_back(tableColumn(QString::fromLatin1(table), QString::fromLatin1(c)));
        d.columns.back().protect = true;
        names << QString::fromLatin1(c);
    }
    d.select = QStringLiteral("select %1 from %2 %3")
                   .arg(names.join(QStringLiteral(", ")), QString::fromLatin1(table), where);
    d.arguments = std::move(arguments);
    return d;
}

} // namespace

std::vector<rt::DataWindowDef> certificateDefinitions() {
    std::vector<rt::DataWindowDef> out;

    rt::DataWindowDef units = listOf("d_cgzs_wcdw", "cgwcdw", {"item_170", "item_176"},
                                     QStringLiteral("where item_4 = ? and item_dqdm = ? order by item_176"),
                                     {QStringLiteral("l_item4"), QStringLiteral("l_itemdqdm")});
    // Positions follow the list given to listOf: 0 is item_170 and 1 is item_176. Reordering that
    // list means changing these lines too.
    units.columns[0].label = QStringLiteral("单位名称");
    units.columns[1].label = QStringLiteral("单位序号");
    out.push_back(std::move(units));

    rt::DataWindowDef people = listOf("d_cgzs_wcr", "cgwcr", {"item_180", "item_187", "item_185"},
                                      QStringLiteral("where item_4 = ? and item_dqdm = ? order by item_187"),
                                      {QStringLiteral("l_item4"), QStringLiteral("l_itemdqdm")});
    people.columns[0].label = QStringLiteral("姓名");
    people.columns[1].label = QStringLiteral("完成人序号");
    out.push_back(std::move(people));

    rt::DataWindowDef unitCert = listOf("d_cgzs1_a", "vemb", {"item_120", "item_3", "item_9"},
                                        QStringLiteral("where item_4 = ? and item_dqdm = ?"),
                                        {QStringLiteral("p_item_4"), QStringLiteral("p_item_dqdm")});
    unitCert.presentation = rt::Presentation::Freeform;
    out.push_back(std::move(unitCert));

    // The third argument narrows the list of completers to one of them, by item_187.
    rt::DataWindowDef personCert =
        listOf("d_cgzs2", "cgwcr", {"item_180", "item_187", "item_185"},
               QStringLiteral("where item_4 = ? and item_dqdm = ? and item_187 = ?"),
               {QStringLiteral("p_item_4"), QStringLiteral("p_item_dqdm"), QStringLiteral("p_item_187")});
    personCert.presentation = rt::Presentation::Freeform;
    out.push_back(std::move(personCert));

    rt::DataWindowDef achievements =
        listOf("d_sjcl", "vemb", {"item_4", "item_dqdm", "item_9", "item_3", "item_120"},
               QStringLiteral("order by item_4, item_dqdm"), {});
    // Position 2 is item_9 and position 3 is item_3.
    achievements.columns[2].displayChars = 24;
    achievements.columns[3].displayChars = 32;
    out.push_back(std::move(achievements));
    return out;
}

} // namespace dw
