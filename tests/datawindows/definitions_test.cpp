/*
 * Runs the registered data window definitions against real databases and compares their metadata
 * and rows with fixed expectations. Two sweeps retrieve every name that dw::definitionNames()
 * returns, first on a temporary installation through the shared sqlca, then on a PostgreSQL
 * database holding just the created schema. The CodeLists tests replace the contents of zdxx with
 * a small known set, so that filters and ordering can be checked row by row. The remaining tests
 * compare columns, widths, keys, drop-downs and validation rules, mostly without touching a
 * database.
 */
#include "app/provision.h"
#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "runtime/datastore.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

// Rows of a DataStore count from 1 up to and including RowCount(). The codes come out in the order
// the rows have in the store, and an empty retrieve gives an empty list.
QStringList codes(rt::DataStore &ds, const QString &col = QStringLiteral("xxdm")) {
    QStringList out;
    for (long r = 1; r <= ds.RowCount(); ++r)
        out << ds.GetItemString(r, col);
    return out;
}

TEST(Definitions, EveryDefinitionRetrievesOnAFreshInstallation) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    const QStringList names = dw::definitionNames();
    // 36 over zdxx, 5 reference lists, the 2 layouts of the topic-source classes
    EXPECT_EQ(names.filter(QStringLiteral("d_cdxx_")).size(), 36 + 5 + 2);
    for (const QString &name : names) {
        EXPECT_EQ(dw::definitionRef(name).fault(), QString()) << qPrintable(name);
        rt::DataStore ds(dw::definitionRef(name));
        ds.SetTransObject(sqlca);
        QVariantList args;
        // One "01" per declared argument satisfies definitions with and without parameters alike.
        // The value need not match a row: the test asks that the statement runs, so 0 rows pass
        // and a negative result fails.
        for (qsizetype i = 0; i < ds.definition()->arguments.size(); ++i)
            args << QStringLiteral("01");
        EXPECT_GE(ds.Retrieve(args), 0) << qPrintable(name) << ": " << qPrintable(ds.lastError());
    }
}

// The sweep is repeated because SQL that SQLite accepts may fail on PostgreSQL. Just the schema is
// created here, without data, so the expected count is exactly 0, where the sweep above accepts 0
// or more.
TEST(Definitions, EveryDefinitionRetrievesOnPostgreSQL) {
    rt::Transaction tr;
    vtest::TempPgDatabase pg(tr);
    VEMB_REQUIRE_PG(pg);
    QString err;
    ASSERT_TRUE(vemb::createSchema(tr, &err)) << qPrintable(err);
    for (const QString &name : dw::definitionNames()) {
        rt::DataStore ds(dw::definitionRef(name));
        ds.SetTransObject(tr);
        QVariantList args;
        for (qsizetype i = 0; i < ds.definition()->arguments.size(); ++i)
            args << QStringLiteral("01");
        EXPECT_EQ(ds.Retrieve(args), 0) << qPrintable(name) << ": " << qPrintable(ds.lastError());
    }
}

class CodeLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        // The rows the installation came with have to go first. Otherwise they would mix with the
        // fifteen below and the exact lists expected by the tests would not hold.
        inst.exec(QStringLiteral("delete from zdxx"));
        const char *rows[][4] = {
            {"item_161", "1", "现行一", "3"}, {"item_161", "2", "*撤销", "1"}, {"item_161", "3", "现行三", "2"},
            {"item_126", "01", "国家计划", "1"}, {"item_126", "04", "其他", "2"}, {"item_126", "05", "*旧计划", "3"},
            {"item_126", "06", "地方计划", "4"}, {"item_21", "1", "鉴定", "1"}, {"item_21", "9", "其他", "2"},
            {"item_183", "1", "正高", "1"}, {"item_183", "2", "副高", "2"}, {"item_33", "1", "乙", "2"},
            {"item_33", "2", "*甲", "1"}, {"item_33", "3", "丙", "1"}, {"unit_level", "1", "管理机构", "1"},
        };
        for (const auto &r : rows)
            inst.exec(QStringLiteral("insert into zdxx (zddm, xxdm, xxmc, sort) values (?, ?, ?, ?)"),
                      {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                       QString::fromUtf8(r[3])});
    }
    // Retrieves one code list without arguments and returns its codes. A select without "order by"
    // promises no order, so its result is sorted here, and the expectation for such a list must be
    // written in ascending order.
    QStringList list(const char *name) {
        rt::DataStore ds(dw::definitionRef(QString::fromLatin1(name)));
        ds.SetTransObject(sqlca);
        EXPECT_GE(ds.Retrieve(), 0) << name << qPrintable(ds.lastError());
        QStringList out = codes(ds);
        if (!ds.definition()->select.contains(QStringLiteral("order by")))
            out.sort();   // the database's order
        return out;
    }
    vtest::TempInstallation inst;
};

TEST_F(CodeLists, LeaveOutWhatTheirConditionsSayInTheirOrder) {
    struct Case {
        const char *list;
        QStringList codes;
    };
    // The sort column and the code order disagree on purpose. In item_161 and in item_33 alike,
    // the names without a star have code 3 before code 1 by sort, so {"3", "1"} can come from
    // ordering by sort but not from ordering by code. An empty expectation means that no inserted
    // row belongs to the list.
    const std::vector<Case> cases = {
        {"d_cdxx_tgxs", {"1", "2", "3"}},
        {"d_cdxx_tgxs_n", {"3", "1"}},                 // no withdrawn item, by sort
        {"d_cdxx_gjkjjh", {"04", "06"}},               // not "01", no withdrawn item
        {"d_cdxx_ktly", {"01", "05", "06"}},           // only "04" left out
        {"d_cdxx_pjxs", {"1"}},
        {"d_cdxx_jszc", {"1", "2"}},
        {"d_cdxx_jszc_new", {"2"}},
        {"d_cdxx_zrfw", {"3", "1"}},                   // by sort, "*甲" left out
        {"d_cdxx_unitlevel", {"1"}},
        {"d_cdxx_cgmj", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list(c.list), c.codes) << c.list;
}

TEST_F(CodeLists, ReadTheirColumnsInTheirOrder) {
    EXPECT_EQ(dw::definitionRef(u"d_cdxx_cgmj").columnNames(), QStringList({"zddm", "xxdm", "xxmc"}));
    EXPECT_EQ(dw::definitionRef(u"d_cdxx_ktly").columnNames(), QStringList({"xxdm", "zddm", "xxmc"}));
    EXPECT_EQ(dw::definitionRef(u"d_cdxx_zrfw").columnNames(), QStringList({"zddm", "xxdm", "xxmc", "sort"}));
    EXPECT_EQ(dw::definitionRef(u"d_cdxx_gxjs1").columnNames(), QStringList({"xxdm", "xxmc", "level", "endlevel"}));
    EXPECT_EQ(dw::definitionRef(u"d_cdxx_gxjs_i").columnNames(), QStringList({"level", "xxdm", "xxmc"}));
    // The same kind of list can have different widths in different definitions, so the widths are
    // pinned down one by one: 2 and 6 here, against 40 for the second column of d_province.
    const rt::DataWindowDef &p = dw::definitionRef(u"d_cdxx_province");
    EXPECT_EQ(p.columns[0].width, 2);
    EXPECT_EQ(p.columns[1].width, 6);
    EXPECT_EQ(dw::definitionRef(u"d_province").columns[1].width, 40);
}

TEST_F(CodeLists, TheLevelTwoHighTechListTakesTheLevelOneCode) {
    inst.exec(QStringLiteral("delete from gxjs"));
    inst.exec(QStringLiteral("insert into gxjs (level, xxdm, xxmc, dm1, endlevel) values "
                             "('1', 'A', '甲', null, 0), ('2', 'A1', '甲一', 'A', 1), ('2', 'A2', '甲二', 'A', 1), "
                             "('2', 'B1', '乙一', 'B', 1)"));
    rt::DataStore ds(dw::definitionRef(u"d_cdxx_gxjs2"));
    ds.SetTransObject(sqlca);
    // The argument is compared with dm1, the level-one code a row hangs under: "A" finds A1 and A2
    // but not B1. An unknown code such as "Z" is an empty result with count 0, not an error.
    EXPECT_EQ(ds.Retrieve(QStringLiteral("A")), 2);
    QStringList got = codes(ds);
    got.sort();
    EXPECT_EQ(got, QStringList({"A1", "A2"}));
    EXPECT_EQ(ds.Retrieve(QStringLiteral("Z")), 0);
    rt::DataStore one(dw::definitionRef(u"d_cdxx_gxjs1"));
    one.SetTransObject(sqlca);
    EXPECT_EQ(one.Retrieve(), 1);
}

TEST(Definitions, TheUnitLayoutsTakeTheirTablesWidthsKeysAndRules) {
    const rt::DataWindowDef &u = dw::definitionRef(u"d_userid");
    // Comparing with the registered table, not with a written list, makes this fail as soon as a
    // column is added to, removed from or moved in one of the two alone.
    EXPECT_EQ(u.columnNames(), dw::tableRef(u"userid").columnNames());
    EXPECT_EQ(u.updateTable, QStringLiteral("userid"));
    EXPECT_EQ(u.keyColumns, QStringList({"unit_code"}));
    EXPECT_TRUE(u.wholeRow);
    EXPECT_EQ(u.presentation, rt::Presentation::Freeform);
    EXPECT_EQ(u.column(u"unit_name")->width, 150);
    EXPECT_EQ(u.column(u"unit_code")->displayFormat, QStringLiteral("@@@"));
    EXPECT_EQ(u.column(u"unit_level")->dropDown.child, dw::definition(u"d_cdxx_unitlevel"));
    EXPECT_EQ(u.column(u"unit_city")->dropDown.child, dw::definition(u"d_province"));
    EXPECT_EQ(u.column(u"unit_bw")->dropDown.child, dw::definition(u"d_cdxx_lsbw"));

    const rt::DataWindowDef &l = dw::definitionRef(u"d_userlist");
    EXPECT_EQ(l.columnNames(), dw::tableRef(u"userlist").columnNames());
    EXPECT_EQ(l.keyColumns, QStringList({"unit_code"}));
    EXPECT_TRUE(l.wholeRow);
    EXPECT_EQ(l.column(u"unit_email")->width, 100);

    struct Rule {
        const char *layout;
        const char *column;
        const char *text;
        bool passes;
    };
    // Blanks around the text do not count: " AB1" has four characters but passes as three, while "
    // 12 " has four and fails as two. The zip rule asks for a number, not for six digits, so "
    // 1.5e3 " passes, and "10087a", "-" and the empty text fail.
    const std::vector<Rule> rules = {
        {"d_userid", "unit_code", "ABC", true},  {"d_userid", "unit_code", " 12 ", false},
        {"d_userid", "unit_code", " AB1", true}, {"d_userid", "unit_code", "1234", false},
        {"d_userlist", "unit_code", "101", true}, {"d_userlist", "unit_code", "", false},
        {"d_userid", "unit_zip", "100871", true}, {"d_userid", "unit_zip", "10087a", false},
        {"d_userlist", "unit_zip", " 1.5e3 ", true}, {"d_userlist", "unit_zip", "", false},
        {"d_userlist", "unit_zip", "-", false},
    };
    for (const Rule &r : rules) {
        const rt::DwColumn *c = dw::definitionRef(QString::fromLatin1(r.layout)).column(QString::fromLatin1(r.column));
        ASSERT_TRUE(c->validation);
        EXPECT_EQ(c->validation.test(QString::fromLatin1(r.text)), r.passes) << r.layout << " " << r.text;
    }
    EXPECT_EQ(u.column(u"unit_code")->validation.message, QStringLiteral("单位代码必须为三位！！！"));
    EXPECT_EQ(l.column(u"unit_zip")->validation.message, QStringLiteral("邮政编码为数字"));
}

TEST(Definitions, TheUnitNamesAndTheHelpText) {
    const rt::DataWindowDef &u = dw::definitionRef(u"d_unit_unique");
    EXPECT_EQ(u.select, QStringLiteral("select distinct item_9 from vemb"));
    EXPECT_EQ(u.columns[0].label, QStringLiteral("单位名称"));
    // A distinct row can stand for several rows of vemb, so there is no single row to write back
    // to and no update table.
    EXPECT_TRUE(u.updateTable.isEmpty());
    const rt::DataWindowDef &h = dw::definitionRef(u"d_helptext");
    EXPECT_EQ(h.title, QStringLiteral("Quenmar帮助信息"));
    EXPECT_EQ(h.columnNames(), QStringList({"helptext", "helpno"}));

    // The installation is set up this late because everything above reads definitions, which need
    // no connection.
    vtest::TempInstallation inst;
    inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_9) values ('1', 'a', 'X'), ('2', 'a', 'X'), "
                             "('3', 'a', ' X'), ('4', 'a', null)"));
    rt::DataStore ds(u);
    ds.SetTransObject(sqlca);
    // Four rows go in and three come out: distinct folds the two 'X', keeps ' X' apart because the
    // leading blank counts, and treats null as one value of its own.
    EXPECT_EQ(ds.Retrieve(), 3);   // "X", " X" and null
}

} // namespace
