// Lookups in the code table and the catalog lists.

#include "app/codelookup.h"
#include "datawindows/schema.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

using Opt = std::optional<QString>;
const Opt kNull = std::nullopt;

class CodeLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        inst.exec(QStringLiteral("delete from zdxx"));
        const QVariantList rows[] = {
            {QStringLiteral("fld"), QStringLiteral("1"), QStringLiteral("一"), QStringLiteral("1")},
            {QStringLiteral("fld"), QStringLiteral("2"), QStringLiteral("二"), QStringLiteral("2")},
            {QStringLiteral("fld"), QStringLiteral("12"), QStringLiteral("十二"), QStringLiteral("3")},
            {QStringLiteral("fld"), QStringLiteral(" 3"), QStringLiteral("三"), QStringLiteral("4")},
            {QStringLiteral("fld"), QStringLiteral("4"), QVariant(), QStringLiteral("5")},
            {QStringLiteral("fld"), QStringLiteral("5"), QStringLiteral("*撤销"), QStringLiteral("6")},
            {QStringLiteral("fld"), QStringLiteral(" "), QStringLiteral("空"), QStringLiteral("7")},
            {QStringLiteral("ten"), QStringLiteral("10"), QStringLiteral("十"), QStringLiteral("1")},
            {QStringLiteral(" pad"), QStringLiteral("1"), QStringLiteral("有空格"), QStringLiteral("1")},
        };
        for (const QVariantList &r : rows)
            inst.exec(QStringLiteral("insert into zdxx (zddm, xxdm, xxmc, sort) values (?, ?, ?, ?)"), r);
    }
    vtest::TempInstallation inst;
};

TEST_F(CodeLookup, OneItemsName) {
    struct Case {
        const char *what;
        Opt zddm, xxdm;
        Opt trimmed, exact;   // findxxmc, f_findxxmc
    };
    const Case cases[] = {
        {"plain code", QStringLiteral("fld"), QStringLiteral("2"), QStringLiteral("二"), QStringLiteral("二")},
        {"stored code has a leading blank", QStringLiteral("fld"), QStringLiteral("3"), QStringLiteral("三"),
         QStringLiteral("")},
        {"asked with the blank", QStringLiteral("fld"), QStringLiteral(" 3"), QStringLiteral(""),
         QStringLiteral("三")},
        {"stored field has a leading blank", QStringLiteral("pad"), QStringLiteral("1"),
         QStringLiteral("有空格"), QStringLiteral("")},
        {"unknown code", QStringLiteral("fld"), QStringLiteral("9"), QStringLiteral(""), QStringLiteral("")},
        {"unknown field", QStringLiteral("nix"), QStringLiteral("1"), QStringLiteral(""), QStringLiteral("")},
        {"null name", QStringLiteral("fld"), QStringLiteral("4"), kNull, kNull},
        {"withdrawn item", QStringLiteral("fld"), QStringLiteral("5"), QStringLiteral("*撤销"),
         QStringLiteral("*撤销")},
        {"null code", QStringLiteral("fld"), kNull, QStringLiteral(""), QStringLiteral("")},
        {"null field", kNull, QStringLiteral("1"), QStringLiteral(""), QStringLiteral("")},
        {"quote in the argument", QStringLiteral("fld' or '1'='1"), QStringLiteral("1"), QStringLiteral(""),
         QStringLiteral("")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Opt t = vemb::findxxmc(c.zddm, c.xxdm);
        Opt e = vemb::f_findxxmc(c.zddm, c.xxdm);
        EXPECT_EQ(t, c.trimmed);
        EXPECT_EQ(e, c.exact);
        // Not found is the empty string, never null.
        if (c.trimmed && c.trimmed->isEmpty()) {
            EXPECT_FALSE(t->isNull());
        }
    }
}

TEST_F(CodeLookup, NamesOfTheCodesAValueHolds) {
    struct Case {
        const char *what;
        Opt field, value;
        const char *expected;
    };
    const Case cases[] = {
        {"three overlapping codes", QStringLiteral("fld"), QStringLiteral("12"), "一、二、十二"},
        {"one code", QStringLiteral("fld"), QStringLiteral("2"), "二"},
        {"codes run together", QStringLiteral("ten"), QStringLiteral("0102"), "十"},
        {"stored code trimmed", QStringLiteral("fld"), QStringLiteral("3"), "三"},
        {"withdrawn item keeps its mark", QStringLiteral("fld"), QStringLiteral("5"), "*撤销"},
        {"null name is skipped", QStringLiteral("fld"), QStringLiteral("241"), "一、二"},
        {"null name as the last match", QStringLiteral("fld"), QStringLiteral("14"), "一"},
        {"null name only", QStringLiteral("fld"), QStringLiteral("4"), ""},
        {"blank code matches nothing", QStringLiteral("fld"), QStringLiteral("9 9"), ""},
        {"nothing matches", QStringLiteral("fld"), QStringLiteral("9"), ""},
        {"field with a leading blank", QStringLiteral(" fld"), QStringLiteral("1"), ""},
        {"stored field trimmed", QStringLiteral("pad"), QStringLiteral("1"), "有空格"},
        {"null value", QStringLiteral("fld"), kNull, ""},
        {"blank value", QStringLiteral("fld"), QStringLiteral("   "), ""},
        {"null field", kNull, QStringLiteral("1"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString r = vemb::findname(c.field, c.value);
        EXPECT_EQ(r, QString::fromUtf8(c.expected));
        EXPECT_FALSE(r.isNull());
    }
}

TEST_F(CodeLookup, ABlankValueDoesNotTouchTheDatabase) {
    sqlca.Disconnect();
    EXPECT_EQ(vemb::findname(QStringLiteral("fld"), QStringLiteral("  ")), QStringLiteral(""));
    EXPECT_EQ(sqlca.SQLCode, 0);
    EXPECT_EQ(vemb::findname(QStringLiteral("fld"), QStringLiteral("1")), QStringLiteral(""));
    EXPECT_EQ(sqlca.SQLCode, -1);   // this one tried
}

TEST_F(CodeLookup, TableListComesFromTheRegistryInNameOrder) {
    vemb::CatalogSelect dw;
    EXPECT_EQ(vemb::f_set_table_select(dw), 1);
    EXPECT_EQ(dw.columns, (QStringList{QStringLiteral("pbt_tnam"), QStringLiteral("pbt_cmnt")}));
    ASSERT_EQ(dw.rows.size(), static_cast<qsizetype>(dw::tables().size()));
    for (qsizetype i = 1; i < dw.rows.size(); ++i)
        EXPECT_LT(dw.rows[i - 1][0].toString().compare(dw.rows[i][0].toString(), Qt::CaseInsensitive), 0);

    // A table the database does not hold is not listed.
    inst.exec(QStringLiteral("drop table helptext"));
    EXPECT_EQ(vemb::f_set_table_select(dw), 1);
    EXPECT_EQ(dw.rows.size(), static_cast<qsizetype>(dw::tables().size()) - 1);
}

TEST_F(CodeLookup, ColumnListDependsOnTheDbmsName) {
    struct Case {
        const char *dbms;
        Opt table;
        int status;
        int columns;   // of the list; 0 when the list stays as it was
    };
    const Case cases[] = {
        {"ODBC", QStringLiteral("userid"), 1, 4},
        {"odbc", QStringLiteral("USERID"), 1, 4},
        {"SQLite", QStringLiteral("userid"), 1, 2},
        {"PostgreSQL", QStringLiteral("userid"), 1, 2},
        {"SYBASE", QStringLiteral("userid"), 1, 2},
        {"ORA7", QStringLiteral("userid"), 1, 2},
        {"Mystery", QStringLiteral("userid"), -1, 0},
        {"ODBC", kNull, -1, 0},
    };
    const QString saved = sqlca.DBMS;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dbms);
        sqlca.DBMS = QString::fromLatin1(c.dbms);
        vemb::CatalogSelect dw{{QStringLiteral("before")}, {{1}}};
        EXPECT_EQ(vemb::f_set_column_select(dw, c.table), c.status);
        if (c.status < 0) {
            EXPECT_EQ(dw.columns, QStringList{QStringLiteral("before")});
            continue;
        }
        ASSERT_EQ(dw.columns.size(), c.columns);
        ASSERT_EQ(dw.rows.size(), 10);
        // By column name: unit_addr, unit_bw, unit_checker, unit_city, unit_code ...
        EXPECT_EQ(dw.rows[0][0].toString(), QStringLiteral("unit_addr"));
        EXPECT_EQ(dw.rows[1][0].toString(), QStringLiteral("unit_bw"));
        EXPECT_EQ(dw.rows[0][1].toString(), QStringLiteral("通讯地址："));
        if (c.columns == 4) {
            EXPECT_EQ(dw.rows[0][3].toInt(), 3);   // its place in the table
        }
    }
    sqlca.DBMS = saved;

    vemb::CatalogSelect dw;
    EXPECT_EQ(vemb::f_set_column_select(dw, QStringLiteral("no_such' table")), 1);
    EXPECT_TRUE(dw.rows.isEmpty());
}

} // namespace
