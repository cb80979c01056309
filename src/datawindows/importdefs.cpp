/*
 * Builds the layouts the achievement import works with and returns them in one vector. Whole-table
 * layouts come from named(), which renames what wholeTable makes of a registered table; the others
 * pick or reorder single columns. Column types, widths and default labels come from the table
 * registry, so a changed table changes its layouts too. The layouts that reorder a whole record
 * settle their column list first and then write the select from it, which keeps both in one order.
 */
#include "datawindows/importdefs.h"

#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "runtime/datastore.h"

namespace dw {
namespace {

// Only the name changes: select, update table and key stay as wholeTable sets them. So d_i_zlqk is
// updated by item_4, item_dqdm and item_no, the primary key of zlqk.
rt::DataWindowDef named(const char *name, const char *table) {
    rt::DataWindowDef d = wholeTable(QString::fromLatin1(table));
    d.name = QString::fromLatin1(name);
    return d;
}

// The reference points into d.columns, so use it before another column is added, which may move
// the vector's contents. columnNumber counts from 1, and the assertion stops a debug build on a
// name the layout does not have.
rt::DwColumn &column(rt::DataWindowDef &d, const char *name) {
    const int c = d.columnNumber(QString::fromLatin1(name));
    Q_ASSERT(c > 0);
    return d.columns[static_cast<size_t>(c) - 1];
}

} // namespace

std::vector<rt::DataWindowDef> importDefinitions() {
    std::vector<rt::DataWindowDef> out;

    // The loaded achievements.  The list shows the fields the user judges
    // duplicates by; the local number is red until the row has been saved.
    {
        rt::DataWindowDef d = named("d_i_vemb", "vemb");
        // Hidden columns stay in the definition, so the column order is still that of the table.
        for (rt::DwColumn &c : d.columns)
            c.visible = false;
        for (const char *name : {"item_dqdm", "item_4", "item_120", "item_3", "item_9", "item_cglb", "item_sjdr"}) {
            rt::DwColumn &c = column(d, name);
            c.visible = true;
            c.protect = true;
        }
        column(d, "item_dqdm").label = QStringLiteral("单位代码");
        column(d, "item_4").label = QStringLiteral("成果登记号");
        column(d, "item_3").label = QStringLiteral("成果名称");
        column(d, "item_9").label = QStringLiteral("第一完成单位");
        column(d, "item_120").displayChars = 16;
        column(d, "item_3").displayChars = 40;
        column(d, "item_9").displayChars = 30;
        // Worked out per row from item_sjdr: "1" gives black (0x000000), any other value red
        // (0xFF0000).
        column(d, "item_120").color = [](const rt::DataStore &s, long row) -> std::optional<unsigned> {
            return s.GetItemString(row, QStringLiteral("item_sjdr")) == u"1" ? 0x000000u : 0xFF0000u;
        };
        out.push_back(std::move(d));
    }
    out.push_back(named("d_i_cgwcdw", "cgwcdw"));
    out.push_back(named("d_i_cgwcr", "cgwcr"));
    out.push_back(named("d_i_jdwyhmd", "jdwyhmd"));
    out.push_back(named("d_i_zlqk", "zlqk"));

    // unit_ready has no key: the save only ever inserts into it.
    out.push_back(named("d_unit_ready", "unit_ready"));

    {
        rt::DataWindowDef d = named("d_unitexpert_all", "unitexpert");
        // The unitexpert table has no primary key, so the key that updates go by is named here.
        d.keyColumns = {QStringLiteral("unitcode"), QStringLiteral("item_187")};
        out.push_back(std::move(d));
    }

    {
        rt::DataWindowDef d;
        d.name = QStringLiteral("d_userlist_sjdr");
        d.select = QStringLiteral("select unit_code, unit_name from userlist");
        d.columns.push_back(tableColumn(u"userlist", u"unit_code"));
        d.columns.push_back(tableColumn(u"userlist", u"unit_name"));
        d.columns[0].label = QStringLiteral("机构代码 ");
        d.columns[1].label = QStringLiteral("机构名称");
        // No update table or key is set and both columns are protected, so the layout only reads.
        for (rt::DwColumn &c : d.columns)
            c.protect = true;
        d.columns[1].displayChars = 40;
        out.push_back(std::move(d));
    }

    {
        struct Tagged {
            const char *name;
            const char *tag;
        };
        static const Tagged tagged[] = {
            {"item_120", "部门地方登记号"}, {"item_3", "成果名称"},     {"item_8", "研究起止时间"},
            {"item_38", "邮编"},            {"item_9", "成果第一完成单位"}, {"item_420", "单位法人代码"},
            {"item_37", "通讯地址"},        {"item_128", "推荐单位"},
        };
        rt::DataWindowDef d;
        d.name = QStringLiteral("d_vemb_sort1");
        QStringList names;
        // One pass fills both the columns and the names for the select, so the two agree in order.
        // The tags are Chinese text and need fromUtf8; the column names are plain ASCII.
        for (const Tagged &t : tagged) {
            rt::DwColumn c = tableColumn(u"vemb", QString::fromLatin1(t.name));
            c.tag = QString::fromUtf8(t.tag);
            d.columns.push_back(std::move(c));
            names << QString::fromLatin1(t.name);
        }
        d.select = QStringLiteral("select %1 from vemb where item_sjdc = '0'").arg(names.join(QStringLiteral(", ")));
        out.push_back(std::move(d));
    }
    // The stored achievements of one name and first completing unit (both
    // trimmed), first 129 columns of the record; deleting a row deletes the
    // stored record.
    {
        const rt::DataWindowDef all = wholeTable(u"vemb");
        rt::DataWindowDef d;
        d.name = QStringLiteral("d_vemb_pc1");
        // Shown first: the unit code, the number, the name, the first
        // completing unit, the category and the local number.
        const char *shown[] = {"item_dqdm", "item_4", "item_3", "item_9", "item_cglb", "item_120"};
        // Each name must be a column of vemb; columnNumber counts from 1, hence the subtraction.
        for (const char *name : shown)
            d.columns.push_back(all.columns[static_cast<size_t>(all.columnNumber(QString::fromLatin1(name)) - 1)]);
        // The six shown columns are all among the first 129, so this adds the other 123, hidden,
        // and the layout ends with item_53_b. The number test skips the six already there.
        for (size_t i = 0; i < 129 && i < all.columns.size(); ++i)
            if (!d.columnNumber(all.columns[i].name)) {
                d.columns.push_back(all.columns[i]);
                d.columns.back().visible = false;
            }
        QStringList names;
        for (rt::DwColumn &c : d.columns) {
            c.protect = true;
            names << c.name;
        }
        column(d, "item_dqdm").label = QStringLiteral("单位代码");
        column(d, "item_4").label = QStringLiteral("成果登记号");
        column(d, "item_3").label = QStringLiteral("成果名称");
        column(d, "item_9").label = QStringLiteral("第一完成单位");
        column(d, "item_3").displayChars = 40;
        column(d, "item_9").displayChars = 30;
        // The markers take the arguments in the order of d.arguments, name before unit. The SQL
        // trims only the stored side; the arguments are compared as passed.
        d.select = QStringLiteral("select %1 from vemb where trim(item_3) = ? and trim(item_9) = ?")
                       .arg(names.join(QStringLiteral(", ")));
        d.arguments = {QStringLiteral("achievement_name"), QStringLiteral("completing_unit_name")};
        d.updateTable = QStringLiteral("vemb");
        d.keyColumns = {QStringLiteral("item_4"), QStringLiteral("item_dqdm")};
        out.push_back(std::move(d));
    }
    // The search's results as staged in vemb_pc: the unit code, the local
    // number, the name, the first completing unit and the registration
    // number first, then the other columns.
    {
        const rt::DataWindowDef all = wholeTable(u"vemb_pc");
        rt::DataWindowDef d;
        d.name = QStringLiteral("d_i_vemb_pc");
        const char *first[] = {"item_dqdm", "item_120", "item_3", "item_9", "item_4"};
        const char *labels[] = {"机构代码", "地方（部门）登记号", "成果名称", "成果完成单位", "系统序列号"};
        // Entry i of labels belongs to entry i of first, so the two lists change together.
        for (int i = 0; i < 5; ++i) {
            rt::DwColumn c = all.columns[static_cast<size_t>(all.columnNumber(QString::fromLatin1(first[i])) - 1)];
            c.label = QString::fromUtf8(labels[i]);
            d.columns.push_back(std::move(c));
        }
        // vemb_pc has 99 columns, so 94 follow the five placed above.
        for (const rt::DwColumn &c : all.columns)
            if (!d.columnNumber(c.name))
                d.columns.push_back(c);
        for (rt::DwColumn &c : d.columns)
            c.protect = true;
        // Positions 2 and 3 are item_3 and item_9 because of their places in first.
        d.columns[2].displayChars = 40;
        d.columns[3].displayChars = 30;
        d.select = QStringLiteral("select %1 from vemb_pc").arg(d.columnNames().join(QStringLiteral(", ")));
        out.push_back(std::move(d));
    }
    return out;
}

} // namespace dw
