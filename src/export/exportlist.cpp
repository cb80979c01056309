/*
 * Defines the lists of records not yet exported, those with item_sjdc '0', and the operations on
 * them. Tables of columns and headings are turned into DataWindow definitions, one for all
 * records, one for a single year and one that serves as the source of sort choices. On a filled
 * list the tick functions set item_sjdc, sortList orders the rows and exportListRows takes out
 * what the export needs. The same isClassified test on item_1 decides the colour, the count, the
 * unticking and the final Y or N.
 */
#include "export/exportlist.h"

#include "datawindows/definitions.h"
#include "export/ledger.h"
#include "formats/codec.h"

#include <QSqlRecord>

#include <algorithm>

namespace vemb {
namespace {

// The list's columns after the tick, left to right, with their headings.
const ListHeading kListColumns[] = {
    {"item_dqdm", "单位代码"},
    {"item_120", "批准登记号"},
    {"item_3", "成果名称"},
    {"item_9", "成果第一完成单位"},
    {"item_4", "系统序列号"},
    {"item_110", "重大科技成果"},
    {"item_121", "登记日期"},
    {"item_1", "成果密级"},
    {"item_8", "研究起止时间"},
    {"item_128", "推荐单位"},
    {"item_12", "中图分类号1"},
    {"item_12_1", "中图分类号2"},
    {"item_123", "成果体现形式"},
    {"item_124_1", "所属高新技术类别"},
    {"item_14", "关键词"},
    {"item_16", "所处阶段"},
    {"item_2", "成果水平"},
    {"item_125", "应用行业一"},
    {"item_125_1", "应用行业二"},
    {"item_33", "转让范围"},
    {"item_126", "课题来源"},
    {"item_127", "课题立项编号"},
    {"item_140", "国家计划明细"},
    {"item_149", "经费投入总计（万元）"},
    {"item_141", "国家投入（万元）"},
    {"item_142", "地方投入（万元）"},
    {"item_142_1", "省级投入（万元）"},
    {"item_142_2", "地级投入（万元）"},
    {"item_142_3", "县级投入（万元）"},
    {"item_143", "基金投入（万元）"},
    {"item_144", "自有资金（万元）"},
    {"item_145", "其它（万元）"},
    {"item_21", "评价形式"},
    {"item_130", "评价单位名称"},
    {"item_34", "评价日期"},
    {"item_22", "评价报告编号"},
    {"item_300", "奖励等级"},
    {"item_301", "申报奖励名称"},
    {"item_302", "申报日期"},
    {"item_304", "授奖级别"},
    {"item_305", "奖励名称"},
    {"item_306", "获奖年度"},
    {"item_51", "知识产权形式"},
    {"item_52", "知识产权名称"},
    {"item_53", "软件登记号"},
    {"item_56", "专利授权号"},
    {"item_32", "应用状态"},
    {"item_45", "已转让企业数"},
    {"item_150", "转让收入"},
    {"item_151", "新增产值（万元）"},
    {"item_152", "新增利税（万元）"},
    {"item_153", "出口创汇（万元）"},
    {"item_154", "节约资金（万元）"},
    {"item_46", "预计达产投资额"},
    {"item_47", "预计达产利税额"},
    {"item_32_1", "未应用或停用原因"},
    {"item_37", "详细通信地址"},
    {"item_38", "邮编"},
    {"item_39", "电话（含区号）"},
    {"item_40", "传真（含区号）"},
    {"item_62", "单位属性"},
    {"item_64", "单位所在省市"},
    {"item_63", "隶属关系"},
    {"item_60", "单位网址"},
    {"item_41", "联系人"},
    {"item_61", "联系人e_mail"},
    {"item_41_2", "联系人电话"},
    {"item_41_3", "企业经济类型"},
    {"item_420", "单位法人代码"},
    {"item_cglb", "成果类别"},
    // Offered for sorting, so the list carries them too.
    {"item_200", "社会经济目标"},
    {"item_210", "成果体现形式"},
    {"item_201", "研究形式"},
    {"item_163", "科研机构转制企业"},
};

// The year layout heads a few columns otherwise and gives amounts in 千元.
const ListHeading kYearHeadings[] = {
    {"item_120", "地方(部门)登记号"},
    {"item_9", "单位名称"},
};

// Each column named here must also be in kListColumns, otherwise sortList cannot find it and
// returns false. The headings may differ: item_120 has one heading here and another in the list.
// The order does not matter, as sortItems sorts the finished texts.
const ListHeading kSortColumns[] = {
    {"item_1", "成果密级"},        {"item_110", "重大科技成果"},   {"item_12", "中图分类号1"},
    {"item_12_1", "中图分类号2"},  {"item_120", "部门地方登记号"}, {"item_121", "登记日期"},
    {"item_123", "成果体现形式"},  {"item_124_1", "所属高新技术类别"}, {"item_125", "应用行业"},
    {"item_16", "成果所处阶段"},   {"item_2", "成果水平"},         {"item_3", "成果名称"},
    {"item_33", "转让范围"},       {"item_4", "QOMB系统登记号"},   {"item_8", "研究起止时间"},
    {"item_38", "邮编"},           {"item_41_3", "企业经济类型"},  {"item_62", "单位属性"},
    {"item_63", "隶属关系"},       {"item_64", "单位所在省市"},    {"item_9", "成果第一完成单位"},
    {"item_32", "应用状态"},       {"item_32_1", "未应用或停用原因"}, {"item_34", "评价日期"},
    {"item_300", "奖励级别"},      {"item_304", "授奖级别"},       {"item_305", "奖励名称"},
    {"item_306", "获奖年度"},      {"item_130", "评价单位"},       {"item_21", "评价形式"},
    {"item_51", "知识产权形式"},   {"item_dqdm", "机构代码"},      {"item_cglb", "成果类别"},
    {"item_128", "推荐单位"},      {"item_126", "课题来源"},       {"item_200", "社会经济目标"},
    {"item_210", "成果体现形式"},  {"item_201", "研究形式"},       {"item_163", "科研机构转制企业"},
};

// Called for a row to colour its item_3, but decided by item_1, so the list has to carry both
// columns. An empty result sets no special colour.
std::optional<unsigned> classifiedRed(const rt::DataStore &store, long row) {
    if (isClassified(store.GetItemString(row, QStringLiteral("item_1"))))
        return 0xFF0000u;
    return std::nullopt;
}

rt::DataWindowDef buildList(bool byYear) {
    UnexportedList l;
    l.name = byYear ? QStringLiteral("d_o_vemb_year") : QStringLiteral("d_o_vemb");
    l.table = QStringLiteral("vemb");
    l.columns = kListColumns;
    l.byYear = byYear;
    // Runs for each column after its general heading has been set. In the year layout "经费投入总计（万元）"
    // becomes "经费投入总计（千元）"; only the heading changes here, not the amounts. The headings in
    // kYearHeadings then replace the whole label.
    l.adjust = [byYear](rt::DwColumn &c) {
        if (byYear) {
            c.label.replace(QStringLiteral("（万元）"), QStringLiteral("（千元）"));
            for (const ListHeading &y : kYearHeadings)
                if (c.name == QLatin1String(y.column))
                    c.label = QString::fromUtf8(y.heading);
        }
        if (c.name == QLatin1String("item_3"))
            c.color = classifiedRed;
    };
    return unexportedListDef(l);
}

const ExportListDefs &listDefs() {
    // Built on first use and kept for the rest of the program, so the references handed out by the
    // three functions below stay valid.
    static const ExportListDefs d{buildList(false), buildList(true),
                                  sortSourceOf(QStringLiteral("d_vemb_sort"), QStringLiteral("vemb"), kSortColumns)};
    return d;
}

// Byte order in GB18030 differs from Unicode order: 成 is B3C9 and 中 is D6D0, so "成果名称" comes
// before "中图分类号1", although 中 has the lower Unicode value. Text that cannot be converted is
// compared by its UTF-8 bytes.
QByteArray gbkKey(const QString &s) { return rt::toGb18030(s).value_or(s.toUtf8()); }

} // namespace

// Builds a grid whose first column is the tick, followed by the given columns in their order. The
// definition's columns and the names in the SELECT are added side by side, because both must keep
// the same order.
rt::DataWindowDef unexportedListDef(const UnexportedList &list) {
    rt::DataWindowDef d;
    d.name = list.name;
    d.presentation = rt::Presentation::Grid;
    rt::DwColumn tick = dw::tableColumn(list.table, u"item_sjdc");
    tick.label = QString();
    makeTickColumn(tick, 3);
    tick.updatable = list.tickUpdatable;
    d.columns.push_back(tick);
    QStringList names{QStringLiteral("item_sjdc")};
    for (const ListHeading &h : list.columns) {
        rt::DwColumn c = dw::tableColumn(list.table, QString::fromLatin1(h.column));
        c.label = QString::fromUtf8(h.heading);
        if (list.adjust)
            list.adjust(c);
        // Set after adjust, so an adjustment cannot make a data column editable or updatable. Only
        // the tick column can be updatable, as list.tickUpdatable says.
        c.protect = true;
        c.updatable = false;
        d.columns.push_back(c);
        names << c.name;
    }
    d.select = QStringLiteral("SELECT %1 FROM %2 WHERE item_sjdc = '0'").arg(names.join(u", "), list.table);
    if (list.byYear) {
        // The one placeholder belongs to the one entry in d.arguments. The year is the first four
        // characters of item_4, so a value beginning with 2003 is listed for the argument 2003.
        d.select += QStringLiteral(" AND substr(item_4, 1, 4) = ?");
        d.arguments = {QStringLiteral("v_year")};
    }
    return d;
}

// The heading is stored as the tag as well as the label, because sortItems asks for the tag. It
// reads only the definitions of the columns, so it needs no rows.
rt::DataWindowDef sortSourceOf(const QString &name, const QString &table, std::span<const ListHeading> columns) {
    rt::DataWindowDef s;
    s.name = name;
    QStringList names;
    for (const ListHeading &h : columns) {
        rt::DwColumn c = dw::tableColumn(table, QString::fromLatin1(h.column));
        c.tag = QString::fromUtf8(h.heading);
        c.label = c.tag;
        s.columns.push_back(c);
        names << c.name;
    }
    s.select = QStringLiteral("SELECT %1 FROM %2").arg(names.join(u", "), table);
    return s;
}

// An empty list means that no unexported record has a year; nullopt means that the query failed,
// with the reason in *why if the caller passed a pointer. Blank years are left out, and no order
// is promised.
std::optional<QStringList> unexportedYears(rt::Transaction &tr, const QString &table, QString *why) {
    QStringList years;
    const bool ok = tr.select(
        QStringLiteral("SELECT DISTINCT substr(item_4, 1, 4) FROM %1 WHERE item_sjdc = '0'").arg(table), {},
        [&](const QSqlRecord &r) {
            const QString y = r.value(0).toString().trimmed();
            if (!y.isEmpty())
                years << y;
            return true;
        });
    if (!ok) {
        if (why)
            *why = tr.SQLErrText;
        return std::nullopt;
    }
    return years;
}

const rt::DataWindowDef &exportListDef() { return listDefs().all; }

const rt::DataWindowDef &exportYearListDef() { return listDefs().byYear; }

const rt::DataWindowDef &sortSourceDef() { return listDefs().sort; }

std::optional<QStringList> exportYears(rt::Transaction &tr) {
    std::optional<QStringList> years = unexportedYears(tr, QStringLiteral("vemb"));
    // Sorted as text, which for four-digit years is also the order in time. A failed query passes
    // through as nullopt.
    if (years)
        years->sort();
    return years;
}

// Reads every unexported row and tests it in C++, so the count follows the same rule as the red
// names. onRow gets the running count for classified rows only: five rows with two classified give
// onRow(1), onRow(2) and the result 2.
std::optional<long> classifiedCount(rt::Transaction &tr, const std::function<void(long)> &onRow, QString *why) {
    long n = 0;
    const bool ok = tr.select(QStringLiteral("SELECT item_1 FROM vemb WHERE item_sjdc = '0'"), {},
                              [&](const QSqlRecord &r) {
                                  if (isClassified(r.value(0).toString())) {
                                      ++n;
                                      if (onRow)
                                          onRow(n);
                                  }
                                  return true;
                              });
    if (!ok) {
        if (why)
            *why = tr.SQLErrText;
        return std::nullopt;
    }
    return n;
}

namespace {
// Asks the callback about each row, counted from 1: true ticks it, false unticks it, nullopt
// leaves it alone. A row that already holds the wanted value is not set again.
void setTicks(rt::DataStore &list, const std::function<std::optional<bool>(long)> &tick) {
    const long n = list.RowCount();
    const QString on = QStringLiteral("1"), off = QStringLiteral("0");
    for (long r = 1; r <= n; ++r)
        if (const std::optional<bool> t = tick(r)) {
            const QString v = *t ? on : off;
            if (list.GetItemString(r, QStringLiteral("item_sjdc")) != v)
                list.SetItem(r, QStringLiteral("item_sjdc"), v);
        }
}
} // namespace

void tickAll(rt::DataStore &list) {
    setTicks(list, [](long) { return std::optional<bool>(true); });
}

void untickAll(rt::DataStore &list) {
    setTicks(list, [](long) { return std::optional<bool>(false); });
}

void untickClassified(rt::DataStore &list) {
    // Returns false or nothing, never true, so other rows keep their ticks, including those the
    // user has removed.
    setTicks(list, [&](long r) -> std::optional<bool> {
        if (isClassified(list.GetItemString(r, QStringLiteral("item_1"))))
            return false;
        return std::nullopt;
    });
}

std::vector<ExportListRow> exportListRows(const rt::DataStore &list) {
    std::vector<ExportListRow> out;
    const long n = list.RowCount();
    // Without the max, a negative row count would become a huge size_t in reserve().
    out.reserve(static_cast<size_t>(std::max(0L, n)));
    // The column numbers are looked up once, before the loop. The list must contain all four
    // columns.
    const int c4 = list.ColumnNumber(QStringLiteral("item_4")), cdq = list.ColumnNumber(QStringLiteral("item_dqdm")),
              c1 = list.ColumnNumber(QStringLiteral("item_1")), ct = list.ColumnNumber(QStringLiteral("item_sjdc"));
    for (long r = 1; r <= n; ++r)
        out.push_back({{list.GetItemString(r, c4), list.GetItemString(r, cdq)},
                       list.GetItemString(r, c1),
                       list.GetItemString(r, ct) == QLatin1String("1")});
    return out;
}

// An unknown count drops the second half instead of showing 0. Rows 12 and classified 3 give
// "工作区未导出成果数：12", six blanks and "其中涉密成果条数: 3".
QString countLineAfterFill(long rows, std::optional<long> classified) {
    QString s = QStringLiteral("工作区未导出成果数：") + QString::number(rows);
    if (classified)
        s += QStringLiteral("      其中涉密成果条数: ") + QString::number(*classified);
    return s;
}

QString countLineAfterExport(long rows) { return QStringLiteral("工作区未导出科技成果条数: ") + QString::number(rows); }

// Joins heading and column name into one text that sortColumnOf can take apart: "成果名称" and
// "item_3" become the heading, 40 blanks and "/item_3". The heading must not contain a slash,
// because the split is made at the first one.
QString sortItem(const QString &tag, const QString &column) {
    return tag + QString(40, u' ') + u'/' + column;
}

QString sortColumnOf(const QString &item) {
    const qsizetype p = item.indexOf(u'/');
    // Text without a slash is taken as a bare column name.
    return p < 0 ? item : item.mid(p + 1);
}

QStringList sortItems(const rt::DataStore &sortSource) {
    QStringList items;
    const int n = sortSource.ColumnCount();
    for (int i = 1; i <= n; ++i) {
        const QString tag = sortSource.Describe(QStringLiteral("#%1.tag").arg(i));
        const QString name = sortSource.Describe(QStringLiteral("#%1.name").arg(i));
        items << sortItem(tag, name);
    }
    // Two columns are both headed "成果体现形式"; the column name within the item settles their order,
    // item_123 before item_210.
    std::stable_sort(items.begin(), items.end(),
                     [](const QString &a, const QString &b) { return gbkKey(a) < gbkKey(b); });
    return items;
}

// Accepts an item from sortItems or a bare column name. An empty or unknown column returns false
// before the list's sort order is changed.
bool sortList(rt::DataStore &list, const QString &item, const QString &direction) {
    const QString column = sortColumnOf(item).trimmed();
    if (column.isEmpty() || list.ColumnNumber(column) == 0)
        return false;
    // Only exactly "d" sorts downwards; any other direction, even an empty one, sorts upwards.
    list.SetSort({rt::SortKey{rt::Col(column), direction != QLatin1String("d")}});
    return list.Sort() == 1;
}

// Classified rows count only if they are ticked, so the answer is "N" after untickClassified and
// for an empty list.
QString tickedClassified(const std::vector<ExportListRow> &rows) {
    for (const ExportListRow &r : rows)
        if (r.ticked && isClassified(r.item1))
            return QStringLiteral("Y");
    return QStringLiteral("N");
}

} // namespace vemb
