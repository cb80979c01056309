/*
 * Holds the registry of DataWindow layouts and the helpers that build them from the table schema.
 * build collects the layouts defined here and those of the other definition files, checks each
 * one, and then links the drop-down columns to their code lists. all() runs build once, on first
 * use, and the lookups by name read from its result, so the pointers they return stay valid until
 * the program ends. tableColumn supplies names, types and widths from the schema, so that a layout
 * cannot name an unregistered column.
 */
#include "datawindows/definitions.h"

#include "app/appcontext.h"
#include "datawindows/certificatedefs.h"
#include "datawindows/codetabledefs.h"
#include "datawindows/importdefs.h"

#include "datawindows/schema.h"
#include "datawindows/unitcode.h"
#include "datawindows/unitdefs.h"
#include "runtime/datastore.h"

#include <map>
#include <memory>

namespace dw {
namespace {

using rt::DataWindowDef;
using rt::DwColumn;

// ---- the code lists over zdxx -------------------------------------------------

enum class ZdxxColumns {
    Standard,   // zddm, xxdm, xxmc
    CodeFirst,  // xxdm, zddm, xxmc
    WithSort,   // zddm, xxdm, xxmc, sort
};

// One row of kCodeLists. The values are given by position, so a row that sets a later field must
// also fill those before it: d_cdxx_hzxs passes nullptr and false only to reach orderBySort.
// Sorting and showing the sort column are separate choices; that list sorts by it without
// selecting it.
struct CodeListSpec {
    const char *name;
    const char *zddm;
    const char *notCode = nullptr;   // an xxdm the list leaves out
    bool dropWithdrawn = false;      // leave out items whose name begins with "*"
    bool orderBySort = false;
    ZdxxColumns columns = ZdxxColumns::Standard;
};

// Every list reads the items of one coded field; the stored value is xxdm,
// the shown value xxmc.
const CodeListSpec kCodeLists[] = {
    {"d_cdxx_cglb", "item_123"},
    {"d_cdxx_cglb_r", "item_cglb"},
    {"d_cdxx_cgmj", "item_1"},
    {"d_cdxx_cgsp", "item_2"},
    {"d_cdxx_cgtxxs", "item_210"},
    {"d_cdxx_cgxs", "item_125_1"},
    {"d_cdxx_dwsx", "item_62"},
    {"d_cdxx_gjkjjh", "item_126", "01", true},
    {"d_cdxx_gjkjjh_135", "gjkjjh_135"},
    {"d_cdxx_gjkjjhfl", "gjkjjhfl"},
    {"d_cdxx_hjjb", "item_304"},
    {"d_cdxx_hzxs", "item_201", nullptr, false, true},
    {"d_cdxx_jljb", "item_300"},
    {"d_cdxx_jszc", "item_183"},
    {"d_cdxx_jszc_new", "item_183", "1"},
    {"d_cdxx_ktly", "item_126", "04", false, false, ZdxxColumns::CodeFirst},
    {"d_cdxx_patent_st", "patent_st"},
    {"d_cdxx_pjxs", "item_21", "9"},
    {"d_cdxx_tgxs", "item_161"},
    {"d_cdxx_tgxs_n", "item_161", nullptr, true, true},
    {"d_cdxx_tyyy", "item_32_1"},
    {"d_cdxx_tyyy_n", "item_32_1", "9"},
    {"d_cdxx_unitlevel", "unit_level"},
    {"d_cdxx_wcjd", "item_16"},
    {"d_cdxx_whcd", "item_184"},
    {"d_cdxx_yfryzt", "yfryzt"},
    {"d_cdxx_ygdclse", "item_47"},
    {"d_cdxx_ygdctze", "item_46"},
    {"d_cdxx_yyzt", "item_32", nullptr, false, true},
    {"d_cdxx_zc", "item_198"},
    {"d_cdxx_zhjlbc", "zhjlbc"},
    {"d_cdxx_zlxxxcy", "zlxxxcy"},
    {"d_cdxx_zrcqdjh", "item_53"},
    {"d_cdxx_zrfw", "item_33", nullptr, true, true, ZdxxColumns::WithSort},
    {"d_cdxx_zscqdjh", "item_51"},
    {"d_cdxx_zscqxs", "item_51"},
};

// A SELECT over one table's columns (fixed names from the registry).
DataWindowDef tableSelect(const char *name, const char *table, std::initializer_list<const char *> columns,
                          const QString &tail = QString()) {
    // The columns and the select are filled from the same list and so share their order. The
    // result has no update table; a layout that is to be stored goes through makeUpdatable
    // afterwards.
    DataWindowDef d;
    d.name = QString::fromLatin1(name);
    QStringList names;
    for (const char *c : columns) {
        d.columns.push_back(tableColumn(QString::fromLatin1(table), QString::fromLatin1(c)));
        names << QString::fromLatin1(c);
    }
    d.select = QStringLiteral("select %1 from %2").arg(names.join(QStringLiteral(", ")), QString::fromLatin1(table));
    // `tail` is everything after the table name, without a leading space. It is appended after
    // arg() has run, so a percent sign in it is not taken for a placeholder.
    if (!tail.isEmpty())
        d.select += u' ' + tail;
    return d;
}

// Puts the conditions together in SQL order, with "order by" last. For d_cdxx_gjkjjh the tail
// becomes: where zddm = 'item_126' and xxdm <> '01' and (xxmc is null or xxmc not like '*%').
DataWindowDef codeList(const CodeListSpec &s) {
    // A braced list cannot stand inside the conditional expression below, so each choice is a
    // named variable, whose array also lives until tableSelect has read it.
    std::initializer_list<const char *> standard = {"zddm", "xxdm", "xxmc"};
    std::initializer_list<const char *> codeFirst = {"xxdm", "zddm", "xxmc"};
    std::initializer_list<const char *> withSort = {"zddm", "xxdm", "xxmc", "sort"};
    // The field name and the excluded code are constants of this table, not input.
    QString where = QStringLiteral("where zddm = '%1'").arg(QString::fromLatin1(s.zddm));
    if (s.notCode)
        where += QStringLiteral(" and xxdm <> '%1'").arg(QString::fromLatin1(s.notCode));
    // In SQL a null name is neither like nor unlike the pattern, so without the null test items
    // without a name would drop out as well.
    if (s.dropWithdrawn)
        where += QStringLiteral(" and (xxmc is null or xxmc not like '*%')");
    if (s.orderBySort)
        where += QStringLiteral(" order by sort");
    return tableSelect(s.name, "zdxx",
                       s.columns == ZdxxColumns::CodeFirst  ? codeFirst
                       : s.columns == ZdxxColumns::WithSort ? withSort
                                                            : standard,
                       where);
}

// Only names are set here. The pointer to the child layout is filled in at the end of build, when
// the whole registry is there.
rt::DropDownStyle dropDown(const char *child, const char *data, const char *display) {
    rt::DropDownStyle d;
    d.childName = QString::fromLatin1(child);
    d.dataColumn = QString::fromLatin1(data);
    d.displayColumn = QString::fromLatin1(display);
    return d;
}

// columnNumber counts from 1, so column 1 is element 0. The name must be in the layout, since
// Q_ASSERT checks this in debug builds only. The reference holds as long as no column is added to
// d.
DwColumn &col(DataWindowDef &d, const char *name) {
    const int c = d.columnNumber(QString::fromLatin1(name));
    Q_ASSERT(c > 0);
    return d.columns[static_cast<size_t>(c) - 1];
}

// Call this after the columns are complete, because it compares them with the table.
void makeUpdatable(DataWindowDef &d, const char *table, std::initializer_list<const char *> keys) {
    d.updateTable = QString::fromLatin1(table);
    for (const char *k : keys)
        d.keyColumns << QString::fromLatin1(k);
    const TableDef &t = tableRef(d.updateTable);
    // wholeRow says that the layout covers the table exactly. Equal counts alone would not prove
    // it: a layout could hold one column twice and lack another, which the loop finds.
    d.wholeRow = t.columns.size() == d.columns.size();
    for (const ColumnDef &c : t.columns)
        if (!d.column(c.qname()))
            d.wholeRow = false;
}

// A unit code: three GBK bytes once trimmed, and none of the characters a
// code may not hold (codes become parts of package file names).
rt::ValidationRule codeOfThree() {
    // The fixed message speaks of the length; the second function takes the text itself and picks
    // the message for the fault found in it.
    return {[](const QString &text) { return isUnitCode(text); }, unitCodeMessage(UnitCodeFault::Length),
            [](const QString &text) { return unitCodeMessage(unitCodeFault(text)); }};
}

// Asks whether the text reads as a number and sets no number of digits. An empty text does not
// pass isNumberText.
rt::ValidationRule zipIsNumber() {
    return {[](const QString &text) { return isNumberText(text); }, QStringLiteral("邮政编码为数字")};
}

// Each layout is allocated on its own, so its address stays the same while `out` grows and when it
// is returned. The drop-down links and the pointers handed out by definition() depend on that.
std::vector<std::unique_ptr<DataWindowDef>> build() {
    std::vector<std::unique_ptr<DataWindowDef>> out;
    auto add = [&](DataWindowDef d) {
        // A definition the stores would refuse is a program error.
        if (const QString fault = d.fault(); !fault.isEmpty())
            qFatal("%s", qPrintable(fault));
        out.push_back(std::make_unique<DataWindowDef>(std::move(d)));
    };

    for (const CodeListSpec &s : kCodeLists)
        add(codeList(s));

    // The reference lists.
    add(tableSelect("d_cdxx_gxjs1", "gxjs", {"xxdm", "xxmc", "level", "endlevel"}, QStringLiteral("where level = '1'")));
    {
        // Second-level entries under one parent: dm1 holds the parent's code and is compared with
        // the argument without being selected itself.
        DataWindowDef d = tableSelect("d_cdxx_gxjs2", "gxjs", {"xxdm", "xxmc", "level", "endlevel"},
                                      QStringLiteral("where level = '2' and dm1 = ?"));
        d.arguments = {QStringLiteral("dm1")};
        add(std::move(d));
    }
    add(tableSelect("d_cdxx_gxjs_i", "gxjs", {"level", "xxdm", "xxmc"}));
    add(tableSelect("d_cdxx_lsbw", "lsbw", {"bwdm", "bwmc"}, QStringLiteral("order by bwdm")));
    add(tableSelect("d_province", "province", {"province_id", "province_name"}));
    {
        // Declared narrower than the table; no layout of the system uses it.
        DataWindowDef d = tableSelect("d_cdxx_province", "province", {"province_id", "province_name"});
        d.columns[0].width = 2;
        d.columns[1].width = 6;
        add(std::move(d));
    }

    // The own unit: a one-record form over the single row of userid.
    {
        DataWindowDef d = tableSelect("d_userid", "userid",
                                      {"unit_code", "unit_name", "unit_addr", "unit_zip", "unit_city", "unit_bw",
                                       "unit_level", "unit_tel", "unit_checker", "unit_email"});
        d.presentation = rt::Presentation::Freeform;
        makeUpdatable(d, "userid", {"unit_code"});
        DwColumn &code = col(d, "unit_code");
        code.displayFormat = QStringLiteral("@@@");
        code.validation = codeOfThree();
        // The code's label only shows for a management agency.
        code.labelVisible = [](const rt::DataStore &s, long row) {
            // Reads unit_level from the row being shown, so the label follows that row's value and
            // not a setting fixed when the layout was built.
            return vemb::unitLevelFrom(s.GetItemString(row, QStringLiteral("unit_level"))) ==
                   vemb::UnitLevel::ManagementAgency;
        };
        col(d, "unit_zip").validation = zipIsNumber();
        DwColumn &level = col(d, "unit_level");
        // The column stores xxdm and shows xxmc. The child is named here and looked up at the end
        // of build, so that list must be registered, though it may be added later than this
        // layout.
        level.edit = rt::EditStyle::DropDown;
        level.dropDown = dropDown("d_cdxx_unitlevel", "xxdm", "xxmc");
        DwColumn &city = col(d, "unit_city");
        city.edit = rt::EditStyle::DropDown;
        city.dropDown = dropDown("d_province", "province_id", "province_name");
        DwColumn &bw = col(d, "unit_bw");
        bw.edit = rt::EditStyle::DropDown;
        bw.dropDown = dropDown("d_cdxx_lsbw", "bwdm", "bwmc");
        add(std::move(d));
    }

    // The subordinate units: a list of code, name and entry flag; the other
    // columns are edited through the fields below the list.
    {
        DataWindowDef d = tableSelect("d_userlist", "userlist",
                                      {"unit_code", "unit_name", "unit_addr", "unit_zip", "unit_checker", "unit_email",
                                       "unit_tel", "unit_lrbz", "unit_no"});
        d.presentation = rt::Presentation::Grid;
        makeUpdatable(d, "userlist", {"unit_code"});
        // Hides the columns first and then shows three again. The hidden ones stay in the select
        // and in the update, so fields outside the list can still work on them.
        for (DwColumn &c : d.columns)
            c.visible = false;
        DwColumn &code = col(d, "unit_code");
        code.visible = true;
        code.validation = codeOfThree();
        col(d, "unit_name").visible = true;
        DwColumn &flag = col(d, "unit_lrbz");
        flag.visible = true;
        // The flag can be seen in the list but not typed over there.
        flag.protect = true;
        col(d, "unit_zip").validation = zipIsNumber();
        add(std::move(d));
    }

    // The distinct names of the first completing units, in the database's order.
    {
        // tableSelect is used for the column's definition; its select is then replaced by one with
        // "distinct", which must go on returning exactly this one column.
        DataWindowDef d = tableSelect("d_unit_unique", "vemb", {"item_9"});
        d.select = QStringLiteral("select distinct item_9 from vemb");
        d.columns[0].label = QStringLiteral("单位名称");
        add(std::move(d));
    }

    // The printed help text: one row built in memory, never retrieved.
    {
        DataWindowDef d = tableSelect("d_helptext", "helptext", {"helptext", "helpno"});
        d.title = QStringLiteral("Quenmar帮助信息");
        d.presentation = rt::Presentation::Freeform;
        add(std::move(d));
    }

    // The import layouts of the code-table update and the topic-source classes.
    for (DataWindowDef &d : codeTableDefinitions())
        add(std::move(d));

    // The achievement import's edit area and chooser.
    for (DataWindowDef &d : importDefinitions())
        add(std::move(d));

    // The institution picker's search list and institution lists.
    for (DataWindowDef &d : unitPickerDefinitions())
        add(std::move(d));

    // The certificates' lists and rows, and the achievement list they are opened over.
    for (DataWindowDef &d : certificateDefinitions())
        add(std::move(d));

    // Point every drop-down at its code list.
    std::map<QString, DataWindowDef *> byName;
    // Runs after the last add, so the order of registration does not matter. Names must be unique
    // without regard to case: of two equal ones this map would keep the later, while definition()
    // returns the earlier.
    for (auto &d : out)
        byName[d->name.toLower()] = d.get();
    for (auto &d : out) {
        for (DwColumn &c : d->columns) {
            if (c.edit != rt::EditStyle::DropDown)
                continue;
            // A missing list stops the program at the first use of the registry, not when a user
            // opens the drop-down.
            auto it = byName.find(c.dropDown.childName.toLower());
            if (it == byName.end())
                qFatal("code list %s of %s is not registered", qPrintable(c.dropDown.childName), qPrintable(d->name));
            c.dropDown.child = it->second;
        }
    }
    return out;
}

// The static is built on the first call, and C++ lets other threads wait for it. build and the
// functions it calls must not use definition() or definitionNames(), because that would enter this
// initialisation again before it is finished.
const std::vector<std::unique_ptr<DataWindowDef>> &all() {
    static const std::vector<std::unique_ptr<DataWindowDef>> defs = build();
    return defs;
}

} // namespace

// Upper and lower case are treated alike, and an unknown name gives null. The registry keeps
// ownership of the layout.
const rt::DataWindowDef *definition(QStringView name) {
    for (const auto &d : all())
        if (name.compare(d->name, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

// For names fixed in the program, where a missing layout is a programming error: it ends the
// program, so callers need no null test.
const rt::DataWindowDef &definitionRef(QStringView name) {
    const rt::DataWindowDef *d = definition(name);
    if (!d)
        qFatal("DataWindow %s is not registered", qPrintable(name.toString()));
    return *d;
}

// Sorted by name, so the result does not depend on the order of registration.
QStringList definitionNames() {
    QStringList out;
    for (const auto &d : all())
        out << d->name;
    out.sort();
    return out;
}

// Copies the schema's entry into a new column, which the caller may then change without touching
// the schema.
rt::DwColumn tableColumn(QStringView table, QStringView column) {
    const TableDef &t = tableRef(table);
    const ColumnDef *c = t.column(column);
    if (!c)
        qFatal("column %s.%s is not registered", qPrintable(table.toString()), qPrintable(column.toString()));
    rt::DwColumn out;
    out.name = c->qname();
    out.type = c->type;
    // A width is kept for character and numeric columns only; other types get 0.
    out.width = c->type == ColType::Char || c->type == ColType::Numeric ? c->width : 0;
    out.scale = c->scale;
    out.label = c->qlabel();
    return out;
}

// Covers a table completely and updates it by the schema's primary key. The result belongs to the
// caller and is not entered in the registry, even where the names agree: a table named province
// gives "d_province", which is also the name of a separate registered layout.
rt::DataWindowDef wholeTable(QStringView table) {
    const TableDef &t = tableRef(table);
    rt::DataWindowDef d;
    d.name = QStringLiteral("d_") + t.qname();
    QStringList names;
    for (const ColumnDef &c : t.columns) {
        d.columns.push_back(tableColumn(t.qname(), c.qname()));
        names << c.qname();
    }
    d.select = QStringLiteral("select %1 from %2").arg(names.join(QStringLiteral(", ")), t.qname());
    d.updateTable = t.qname();
    for (const char *k : t.primaryKey)
        d.keyColumns << QString::fromLatin1(k);
    d.wholeRow = true;
    return d;
}

// Counts UTF-16 units after trimming, not GBK bytes: a single Chinese character from the basic
// plane counts as 1 here but takes two bytes in GBK.
bool trimmedLengthIs(const QString &text, int n) { return text.trimmed().size() == n; }

// Reads the text once from left to right: sign, digits, point and digits, exponent. It is a number
// only if the reading reaches the end. " -1.5e3 ", "5." and ".5" pass; "", ".", "1e" and "12a" do
// not.
bool isNumberText(const QString &text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // Counts the digits on both sides of the point together, so either side may be empty but not
    // both.
    int digits = 0;
    // isDigit also accepts digits of other scripts, such as full-width ones; the limit of 0x80
    // leaves only 0 to 9.
    while (i < n && t[i].isDigit() && t[i].unicode() < 0x80) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 0x80) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        int exp = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 0x80) {
            ++i;
            ++exp;
        }
        // An exponent mark needs at least one digit after it, so "1e+" is refused.
        if (exp == 0)
            return false;
    }
    // Anything left over makes the text no number: for "12a" the reading stops at 2 while the
    // length is 3.
    return i == n;
}

} // namespace dw
