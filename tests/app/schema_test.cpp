/*
 * Checks that the table definitions from dw::tables() and the databases built from them agree. One
 * shared routine compares column names, then inserts, updates and reads rows through the
 * transaction it is given; it runs on sqlca for SQLite and on a separate transaction for
 * PostgreSQL. The other two tests need no database and pin the column counts and the text of the
 * generated statements. The routine leaves its rows behind, so its keys must still be free when it
 * starts, and the PostgreSQL test counts those rows afterwards.
 */
#include "app/provision.h"
#include "datawindows/schema.h"
#include "support/fixtures.h"

#include <QSqlField>
#include <gtest/gtest.h>

namespace {

// The same checks on every database the schema is made for.
void checkSchema(rt::Transaction &tr) {
    for (const dw::TableDef &t : dw::tables()) {
        // A table that does not exist gives an empty record, so it fails on the count below. That
        // assertion leaves only this function; the calling test goes on.
        QSqlRecord rec = tr.database().record(t.qname());
        ASSERT_EQ(rec.count(), static_cast<int>(t.columns.size())) << t.name;
        // Both names are lowered because PostgreSQL folds unquoted names: TLinkMan comes back as
        // tlinkman.
        for (int i = 0; i < rec.count(); ++i)
            EXPECT_EQ(rec.fieldName(i).toLower(), QString::fromLatin1(t.columns[i].name).toLower())
                << t.name << " column " << i;
    }
    // The achievement key: a second row with the same pair is refused, the
    // same number under another unit code is another achievement.
    const QString ins = QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, TLinkMan) values (?, ?, ?, ?)");
    EXPECT_TRUE(tr.exec(ins, {QStringLiteral("2020000001"), QStringLiteral("110"), QStringLiteral("甲"),
                              QStringLiteral("联系人")}));
    EXPECT_FALSE(tr.exec(ins, {QStringLiteral("2020000001"), QStringLiteral("110"), QStringLiteral("乙"), QVariant()}));
    // This also needs the connection to be usable after the refusal above. PostgreSQL rejects
    // everything in an open transaction block after an error until it is rolled back.
    EXPECT_TRUE(tr.exec(ins, {QStringLiteral("2020000001"), QStringLiteral("111"), QStringLiteral("丙"), QVariant()}));
    // item_dqdm is left out and must not be null. SQLite by itself accepts nulls in such a key, so
    // the refusal rests on the columns being declared not null.
    EXPECT_FALSE(tr.exec(QStringLiteral("insert into vemb (item_4) values ('2020000002')")));
    EXPECT_EQ(tr.selectValue(QStringLiteral("select TLinkMan from vemb where item_dqdm = '110'"))->toString(),
              QStringLiteral("联系人"));
    // Amounts and dates come back with their values.
    EXPECT_TRUE(tr.exec(QStringLiteral("update vemb set item_151 = ?, item_121 = ? where item_dqdm = '110'"),
                        {12.30, QStringLiteral("2020-03-04")}));
    EXPECT_DOUBLE_EQ(tr.selectValue(QStringLiteral("select item_151 from vemb where item_dqdm = '110'"))->toDouble(),
                     12.3);
    QVariant d = *tr.selectValue(QStringLiteral("select item_121 from vemb where item_dqdm = '110'"));
    // A value that converts to a date is compared in ISO form, and any other as the text it holds,
    // so the check does not depend on which type the driver returns.
    EXPECT_EQ(d.toDate().isValid() ? d.toDate().toString(Qt::ISODate) : d.toString(), QStringLiteral("2020-03-04"));
    // Child rows are keyed by the achievement key and their sequence.
    QString child = QStringLiteral("insert into cgwcr (item_4, item_dqdm, item_187) values ('2020000001', '110', 1)");
    EXPECT_TRUE(tr.exec(child));
    EXPECT_FALSE(tr.exec(child));
}

TEST(Schema, AchievementRecordHas141ColumnsOfTheDeclaredKinds) {
    const dw::TableDef &v = dw::tableRef(u"vemb");
    // Stops here on a wrong count, as columns[22] below is read without a bounds check.
    ASSERT_EQ(v.columns.size(), 141u);
    int ch = 0, num92 = 0, num0 = 0, integer = 0, lv = 0, date = 0;
    for (const auto &c : v.columns) {
        switch (c.type) {
        case dw::ColType::Char: ++ch; break;
        // The conditional picks the counter itself, so the increment lands on num92 for scale 2
        // and on num0 for any other scale.
        case dw::ColType::Numeric: (c.scale == 2 ? num92 : num0)++; break;
        case dw::ColType::Integer: ++integer; break;
        case dw::ColType::LongVarchar: ++lv; break;
        case dw::ColType::Date: ++date; break;
        }
    }
    // The six counts add up to the whole: 107 + 22 + 4 + 1 + 6 + 1 = 141, so no column is of a
    // further kind.
    EXPECT_EQ(ch, 107);
    EXPECT_EQ(num92, 22);
    EXPECT_EQ(num0, 4);
    EXPECT_EQ(integer, 1);
    EXPECT_EQ(lv, 6);
    EXPECT_EQ(date, 1);
    EXPECT_STREQ(v.columns.front().name, "item_1");
    EXPECT_STREQ(v.columns[22].name, "item_4");
    EXPECT_STREQ(v.columns.back().name, "gjkjjh_135");
    // Indexes start at 0, so 102 is the 103rd column.
    EXPECT_EQ(v.columnIndex(u"tlinkman"), 102);
    EXPECT_EQ(dw::tableRef(u"cgwcr").columns.size(), 11u);
    EXPECT_EQ(dw::tableRef(u"jdwyhmd").columns.size(), 12u);
    EXPECT_EQ(dw::tableRef(u"cgwcdw").columns.size(), 9u);
    EXPECT_EQ(dw::tableRef(u"zlqk").columns.size(), 7u);
    EXPECT_EQ(dw::tableRef(u"dcqkk").columns.size(), 8u);
    EXPECT_EQ(dw::tableRef(u"vemb_dmtj").columns.size(), 5u);
    EXPECT_EQ(dw::tableRef(u"unit").columns.size(), 26u);
}

TEST(Schema, DdlFollowsEachDatabasesTypes) {
    const dw::TableDef &v = dw::tableRef(u"vemb");
    QString lite = v.createTableStatement(rt::Dbms::SQLite);
    QString pg = v.createTableStatement(rt::Dbms::PostgreSQL);
    EXPECT_TRUE(lite.startsWith(QStringLiteral("create table vemb (item_1 char(1), ")));
    EXPECT_TRUE(lite.contains(QStringLiteral("item_13 long varchar")));
    EXPECT_TRUE(lite.contains(QStringLiteral("item_4 char(10) not null")));
    EXPECT_TRUE(lite.endsWith(QStringLiteral("primary key (item_4, item_dqdm))")));
    // In PostgreSQL char(10) would pad shorter values with blanks; varchar(10) gives them back as
    // stored.
    EXPECT_TRUE(pg.contains(QStringLiteral("item_4 varchar(10) not null")));
    EXPECT_TRUE(pg.contains(QStringLiteral("item_13 text")));
    EXPECT_TRUE(pg.contains(QStringLiteral("item_151 numeric(9,2)")));
    EXPECT_EQ(v.createIndexStatements().size(), 5);
    EXPECT_EQ(v.createIndexStatements().front(), QStringLiteral("create index vemb_dqdm on vemb (item_dqdm)"));
}

TEST(Schema, HoldsOnSQLite) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    checkSchema(sqlca);
}

TEST(Schema, HoldsOnPostgreSQL) {
    // Declared before pg, which is built on it, so it is destroyed after pg.
    rt::Transaction tr;
    vtest::TempPgDatabase pg(tr);
    VEMB_REQUIRE_PG(pg);
    QString err;
    ASSERT_TRUE(vemb::createSchema(tr, &err)) << qPrintable(err);
    ASSERT_TRUE(vemb::loadSeedRows(tr, &err)) << qPrintable(err);
    checkSchema(tr);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from zdxx where zddm = 'unit_level'"))->toInt(), 2);
    // Creating again leaves what is there.
    ASSERT_TRUE(vemb::createSchema(tr, &err)) << qPrintable(err);
    // The two rows are those checkSchema left under unit codes 110 and 111. Had the tables been
    // made anew, the count would be 0.
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from vemb"))->toInt(), 2);
}

} // namespace
