// The maintenance actions of 系统维护: rebuilding the unit table, cleaning
// the old log, deleting empty records.

#include "app/maintenance.h"
#include "app/provision.h"
#include "app/appcontext.h"
#include "runtime/fileops.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

// Both questions are compared as whole texts and in the order they are asked, so a change of
// wording in the rebuild has to be repeated here.
const QString kAsk1 = QStringLiteral("将从成果库中重新生成单位库，继续吗？");
const QString kAsk2 = QStringLiteral("生成单位库的同时，将删除所有学科带头人信息和所有成果归属信息，继续吗？");

// An achievement with its first completing unit and a few unit attributes.
void addAchievement(rt::Transaction &tr, const QString &item4, const QString &dqdm, const QVariant &title,
                    const QVariant &unitName, const QString &phone = QString()) {
    // A phone left out is a null QString and is stored as SQL null, while an empty one would be
    // stored as an empty string. outcomebelong starts with a code so that clearing it can be seen.
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_39, item_64, "
                                       "outcomebelong) values (?, ?, ?, ?, ?, ?, ?)"),
                        {item4, dqdm, title, unitName, phone.isNull() ? QVariant() : QVariant(phone),
                         QStringLiteral("110"), QStringLiteral("1100001000")}))
        << qPrintable(tr.SQLErrText);
}

// Nulls are written as "<null>" so that a comparison cannot mistake them for empty strings.
QStringList column(rt::Transaction &tr, const QString &sql) {
    QStringList out;
    tr.select(sql, {}, [&](const QSqlRecord &r) {
        out << (r.value(0).isNull() ? QStringLiteral("<null>") : r.value(0).toString());
        return true;
    });
    return out;
}

// The result is dereferenced unchecked, which relies on the query delivering a row. A count(*)
// does so even for an empty table, but the table itself must exist.
long long count(rt::Transaction &tr, const QString &sql) { return tr.selectValue(sql)->toLongLong(); }

// Fills unit, unitexpert and vemb so that a rebuild shows what it changed.
void fillRebuildFixture(rt::Transaction &tr) {
    // Four achievements share three unit names, and the names are not inserted in their sorted
    // order. 甲单位 occurs under key 2020000002 with phone 010-1 and under 2020000004 with 010-9, so
    // the phone in the new unit row tells which achievement supplied the attributes.
    addAchievement(tr, QStringLiteral("2020000001"), QStringLiteral("110"), QStringLiteral("甲"),
                   QStringLiteral("乙单位"), QStringLiteral("010-2"));
    addAchievement(tr, QStringLiteral("2020000002"), QStringLiteral("110"), QStringLiteral("乙"),
                   QStringLiteral("甲单位"), QStringLiteral("010-1"));
    addAchievement(tr, QStringLiteral("2020000003"), QStringLiteral("110"), QStringLiteral("丙"),
                   QStringLiteral("丙单位"));
    addAchievement(tr, QStringLiteral("2020000004"), QStringLiteral("110"), QStringLiteral("丁"),
                   QStringLiteral("甲单位"), QStringLiteral("010-9"));
    // The old unit and its expert are the markers: they are gone after a successful rebuild and
    // still there after a cancelled or failed one.
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into unit (unitcode, item_9) values ('1109999000', '旧单位')")));
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into unitexpert (unitcode, item_187, item_180) "
                                       "values ('1109999000', 1, '专家')")));
}

// GoogleTest builds a new fixture object for each test, so every TEST_F starts with its own
// installation and its own filled tables.
class Rebuild : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running against a database that was
        // not set up.
        ASSERT_TRUE(inst.ok());
        fillRebuildFixture(sqlca);
    }
    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
};

TEST_F(Rebuild, CodesFollowTheOwnUnitsCode) {
    struct Case {
        // QVariant() is an own-unit row whose code is null, nullopt is no row at all. Both must
        // end in the prefix 000.
        std::optional<QVariant> ownCode;   // nullopt: no own-unit row
        const char *prefix;
    };
    // The code is trimmed first, so " . " counts as "." and gives 999. A number is padded to three
    // digits, "7" to 007, and text that is no number, such as "ab", gives 000.
    const Case cases[] = {
        {QVariant(QStringLiteral("110")), "110"}, {QVariant(QStringLiteral(".")), "999"},
        {QVariant(QStringLiteral(" . ")), "999"}, {QVariant(QStringLiteral("7")), "007"},
        {QVariant(QStringLiteral("ab")), "000"},  {QVariant(), "000"},
        {std::nullopt, "000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix);
        // The cases share one database, so each rebuild after the first starts from the units of
        // the one before. Finding exactly three rows each time shows that the old units are
        // replaced and not added to.
        inst.exec(QStringLiteral("delete from userid"));
        if (c.ownCode)
            inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values (?, '1')"), {*c.ownCode});
        boxes.clear();
        // One answer for each question; 1 goes on, 2 cancels.
        boxes.answer(1);
        boxes.answer(1);
        int opened = 0, closed = 0;
        // The two callbacks bracket the work, and each must run exactly once in a successful
        // rebuild.
        EXPECT_EQ(vemb::buildUnitTable(sqlca, {[&] { ++opened; }, [&] { ++closed; }}),
                  vemb::RebuildOutcome::Rebuilt);
        EXPECT_EQ(boxes.texts(), (QStringList{kAsk1, kAsk2}));   // no closing message
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(closed, 1);

        // The expected codes are the prefix, a four-digit serial and 000: own code "7" gives
        // 0070001000 for 丙单位, the first name in order.
        const QString p = QString::fromLatin1(c.prefix);
        // Names in GBK order (丙 bing, 甲 jia, 乙 yi), each once; the serial
        // counts from 1.
        EXPECT_EQ(column(sqlca, QStringLiteral("select unitcode || ' ' || item_9 from unit order by unitcode")),
                  (QStringList{p + QStringLiteral("0001000 丙单位"), p + QStringLiteral("0002000 甲单位"),
                               p + QStringLiteral("0003000 乙单位")}));
        EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from unit where unitlevel = '1' and endlevel = 1")), 3);
        EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from unitexpert")), 0);
        // All four achievements lose their unit assignment, because the codes they referred to are
        // no longer valid after the rebuild.
        EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from vemb where outcomebelong = ''")), 4);
        // The attributes come from the first achievement of the name by key.
        EXPECT_EQ(column(sqlca, QStringLiteral("select item_39 from unit where item_9 = '甲单位'")),
                  QStringList{QStringLiteral("010-1")});
        EXPECT_EQ(column(sqlca, QStringLiteral("select item_64 from unit order by unitcode")),
                  (QStringList{QStringLiteral("110"), QStringLiteral("110"), QStringLiteral("110")}));
    }
}

TEST_F(Rebuild, CancelOnEitherQuestionChangesNothing) {
    for (int cancelAt : {1, 2}) {
        SCOPED_TRACE(cancelAt);
        boxes.clear();
        // The second question is only reached when the first has been answered with 1.
        if (cancelAt == 2)
            boxes.answer(1);
        boxes.answer(2);
        EXPECT_EQ(vemb::buildUnitTable(sqlca), vemb::RebuildOutcome::Cancelled);
        // Cancelling the first question must end the dialogue there: one box for cancelAt 1, two
        // for cancelAt 2.
        EXPECT_EQ(boxes.count(), cancelAt);
        // Button 2 is the cancelling one, so confirming a question without choosing does not start
        // the deletion.
        EXPECT_EQ(boxes.calls().back().defaultButton, 2);
        EXPECT_EQ(boxes.calls().back().icon, rt::Icon::Question);
        EXPECT_EQ(column(sqlca, QStringLiteral("select item_9 from unit")), QStringList{QStringLiteral("旧单位")});
        EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from unitexpert")), 1);
        EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from vemb where outcomebelong = '1100001000'")), 4);
    }
}

// Each case breaks the rebuild at a different stage, yet the result must be the same: an error box
// saying that nothing was changed, and all old rows in place.
TEST(RebuildRefused, NothingIsDeletedWhenItCannotGoThrough) {
    vtest::ScriptedBoxes boxes;
    struct Case {
        const char *what;
        std::function<void(rt::Transaction &)> prepare;
        // The names are read before anything is asked, so that failure comes after 0 questions.
        // The other two appear only after both questions have been answered.
        int questions;   // asked before it stopped
    };
    // The long phone text has 16 Chinese characters, which is 32 bytes in GBK and 48 in UTF-8.
    // Either way it fits the 50 bytes in vemb but not the 30 in unit.
    const Case cases[] = {
        {"the names cannot be read", [](rt::Transaction &tr) {
             tr.exec(QStringLiteral("alter table vemb rename to vemb_away"));
         }, 0},
        {"a value is wider than its unit column", [](rt::Transaction &tr) {
             // item_39 of vemb holds 50 bytes, of unit only 30.
             addAchievement(tr, QStringLiteral("2020000009"), QStringLiteral("110"), QStringLiteral("戊"),
                            QStringLiteral("戊单位"), QStringLiteral("电话号码很长很长很长很长很长很长"));
         }, 2},
        {"an insert fails", [](rt::Transaction &tr) {
             // In SQLite, raise(abort) undoes only the failing statement and leaves a surrounding
             // transaction open. Work done earlier in that transaction comes back only if the
             // rebuild rolls it back itself.
             tr.exec(QStringLiteral("create trigger no_units before insert on unit begin "
                                    "select raise(abort, 'refused'); end"));
         }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new installation, because prepare leaves the schema or the data
        // altered.
        vtest::TempInstallation inst;
        ASSERT_TRUE(inst.ok());
        fillRebuildFixture(sqlca);
        c.prepare(sqlca);
        boxes.clear();
        boxes.answer(1);
        boxes.answer(1);
        EXPECT_EQ(vemb::buildUnitTable(sqlca), vemb::RebuildOutcome::Failed);
        // The extra box is the error message: 0 + 1 for the unreadable names, 2 + 1 for the
        // others.
        ASSERT_EQ(boxes.count(), c.questions + 1);
        EXPECT_EQ(boxes.calls().back().icon, rt::Icon::StopSign);
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("单位库没有改动"))) << qPrintable(boxes.lastText());
        EXPECT_EQ(column(sqlca, QStringLiteral("select item_9 from unit")), QStringList{QStringLiteral("旧单位")});
        EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from unitexpert")), 1);
        // In the first case vemb has been renamed away, so there is nothing to count.
        if (sqlca.hasTable(QStringLiteral("vemb"))) {
            EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from vemb where outcomebelong = ''")), 0);
        }
        // A transaction left open would swallow later writes on the shared sqlca.
        EXPECT_FALSE(sqlca.inTransaction());
    }
}

TEST_F(Rebuild, NamesWithBlanksStayApartAndNullNamesAreSkipped) {
    // Replaces the fixture's achievements, so only the three names below take part. The null name
    // yields no unit, which leaves two rows to expect.
    inst.exec(QStringLiteral("delete from vemb"));
    addAchievement(sqlca, QStringLiteral("2020000001"), QStringLiteral("110"), QStringLiteral("甲"),
                   QStringLiteral("甲单位"), QStringLiteral("010-1"));
    addAchievement(sqlca, QStringLiteral("2020000002"), QStringLiteral("110"), QStringLiteral("乙"),
                   QStringLiteral(" 甲单位"), QStringLiteral("010-2"));
    addAchievement(sqlca, QStringLiteral("2020000003"), QStringLiteral("110"), QStringLiteral("丙"), QVariant());
    inst.exec(QStringLiteral("insert into userid (unit_code) values ('110')"));
    boxes.answer(1);
    boxes.answer(1);
    EXPECT_EQ(vemb::buildUnitTable(sqlca), vemb::RebuildOutcome::Rebuilt);
    // " 甲单位" sorts first; it matches no trimmed name, so its attributes are empty.
    EXPECT_EQ(column(sqlca, QStringLiteral("select unitcode || '|' || item_9 || '|' || item_39 from unit "
                                           "order by unitcode")),
              (QStringList{QStringLiteral("1100001000| 甲单位|"), QStringLiteral("1100002000|甲单位|010-1")}));
}

// The code always has ten characters here: three for the prefix, four for the padded serial, then
// 000. "7" at position 12 gives 007 + 0012 + 000, and 9999 is the last serial that fits. "-5" is
// treated like an unreadable code and gives 000.
TEST(RebuildCode, PrefixAndSerial) {
    struct Case {
        std::optional<QString> own;
        int position;
        const char *code;
    };
    const Case cases[] = {
        {QStringLiteral("110"), 3, "1100003000"}, {QStringLiteral("."), 1, "9990001000"},
        {QStringLiteral("7"), 12, "0070012000"},  {QStringLiteral(" 42 "), 9999, "0429999000"},
        {QStringLiteral("-5"), 1, "0000001000"},  {QStringLiteral(""), 1, "0000001000"},
        {std::nullopt, 2, "0000002000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vemb::rebuiltUnitCode(vemb::unitCodePrefix(c.own), c.position), QString::fromLatin1(c.code));
}

// ---- deleting empty records ------------------------------------------------

void addChildren(rt::Transaction &tr, const QString &item4, const QString &dqdm) {
    // The same pair is bound in every statement below, so each insert must name item_4 before
    // item_dqdm.
    const QVariantList key{item4, dqdm};
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into cgwcr (item_4, item_dqdm, item_187) values (?, ?, 1)"), key));
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into cgwcdw (item_4, item_dqdm, item_176) values (?, ?, 1)"), key));
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into jdwyhmd (item_4, item_dqdm, item_190) values (?, ?, 1)"), key));
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no) values (?, ?, 1)"), key));
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into dcqkk (dcpc, nf, item_4, item_dqdm) values ('0001', '2020', ?, ?)"),
                        key));
}

// Empty achievements whose key pairs run together like a kept one's:
// "202000000" + "112" and "2020000001" + "12" both read "202000000112".
void fillEmptyFixture(rt::Transaction &tr) {
    struct A {
        const char *item4, *dqdm;
        // A QVariant, so that a row can have a null title as well as an empty one. Both count as
        // empty and must be deleted.
        QVariant title;
    };
    const A rows[] = {
        {"202000000", "112", QVariant()},
        {"2020000002", "110", QStringLiteral("")},
        {"2020000001", "12", QStringLiteral("保留的成果")},
        {"2020000003", "110", QStringLiteral("另一个成果")},
    };
    // Every achievement gets a row in each child table, the kept ones too; otherwise a deletion
    // that takes too many children would go unnoticed.
    for (const A &a : rows) {
        addAchievement(tr, QString::fromLatin1(a.item4), QString::fromLatin1(a.dqdm), a.title, QStringLiteral("单位"));
        addChildren(tr, QString::fromLatin1(a.item4), QString::fromLatin1(a.dqdm));
    }
}

void expectDeleted(rt::Transaction &tr) {
    // Both parts of the key are shown with a slash between them, so 202000000/112 and
    // 2020000001/12 cannot look alike in the result.
    EXPECT_EQ(column(tr, QStringLiteral("select item_4 || '/' || item_dqdm from vemb order by item_4")),
              (QStringList{QStringLiteral("2020000001/12"), QStringLiteral("2020000003/110")}));
    // Matching children by the joined text instead of the key pair would also remove the rows of
    // 2020000001/12, and these lists would come out one short.
    for (const char *child : {"cgwcr", "cgwcdw", "jdwyhmd", "zlqk"})
        EXPECT_EQ(column(tr, QStringLiteral("select item_4 || '/' || item_dqdm from %1 order by item_4")
                                 .arg(QString::fromLatin1(child))),
                  (QStringList{QStringLiteral("2020000001/12"), QStringLiteral("2020000003/110")}))
            << child;
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from dcqkk")), 4);   // the ledger keeps its rows
}

TEST(DeleteEmpty, TakesTheChildrenByTheirKeyPair) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    vtest::ScriptedBoxes boxes;
    fillEmptyFixture(sqlca);
    EXPECT_EQ(vemb::deleteEmptyRecords(sqlca), vemb::DeleteEmptyOutcome::Deleted);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("删除完毕！！！")});
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    expectDeleted(sqlca);

    // Nothing empty: nothing deleted, the notice all the same.
    EXPECT_EQ(vemb::deleteEmptyRecords(sqlca), vemb::DeleteEmptyOutcome::Deleted);
    // The boxes are not cleared between the runs, so 2 means one notice for each.
    EXPECT_EQ(boxes.count(), 2);
    expectDeleted(sqlca);
}

TEST(DeleteEmpty, AFailureDeletesNothing) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    vtest::ScriptedBoxes boxes;
    fillEmptyFixture(sqlca);
    inst.exec(QStringLiteral("drop table zlqk"));   // the fourth statement fails
    EXPECT_EQ(vemb::deleteEmptyRecords(sqlca), vemb::DeleteEmptyOutcome::Failed);
    ASSERT_EQ(boxes.count(), 1);
    // A failed run must not announce completion; the only box is the error.
    EXPECT_NE(boxes.lastText(), QStringLiteral("删除完毕！！！"));
    EXPECT_EQ(boxes.calls().back().icon, rt::Icon::StopSign);
    // All four achievements and their children must still be there, including any that were
    // deleted before the statement that failed. It is all or nothing.
    EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from vemb")), 4);
    EXPECT_EQ(count(sqlca, QStringLiteral("select count(*) from cgwcr")), 4);
    EXPECT_FALSE(sqlca.inTransaction());
}

// Runs on a local connection and not on sqlca, so code that used the global connection in place of
// its argument would not find this data.
TEST(MaintenanceOnPostgreSQL, RebuildAndDeleteEmpty) {
    rt::Transaction tr;
    vtest::TempPgDatabase pg(tr);
    VEMB_REQUIRE_PG(pg);
    QString err;
    // The tables have to be created before the fixtures can insert into them.
    ASSERT_TRUE(vemb::createSchema(tr, &err)) << qPrintable(err);
    vtest::ScriptedBoxes boxes;

    fillRebuildFixture(tr);
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into userid (unit_code) values ('7')")));
    boxes.answer(1);
    boxes.answer(1);
    EXPECT_EQ(vemb::buildUnitTable(tr), vemb::RebuildOutcome::Rebuilt);
    // The underscore in LIKE matches one character, here the last digit of the serial: 0070001000
    // to 0070003000 fit, made from own code "7".
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from unit where unitcode like '007000_000'")), 3);
    EXPECT_EQ(column(tr, QStringLiteral("select item_39 from unit where item_9 = '甲单位'")),
              QStringList{QStringLiteral("010-1")});
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from unitexpert")), 0);

    // The rebuild's achievements must go first. Both fixtures use keys such as 2020000002/110, and
    // expectDeleted compares the complete list of remaining keys.
    ASSERT_TRUE(tr.exec(QStringLiteral("delete from vemb")));
    fillEmptyFixture(tr);
    EXPECT_EQ(vemb::deleteEmptyRecords(tr), vemb::DeleteEmptyOutcome::Deleted);
    expectDeleted(tr);
}

// ---- cleaning the old log --------------------------------------------------

class CleanLog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(inst.ok()); }
    void writeLog(const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old log");
        f.close();
        // Set after closing, once the content is written. Windows refuses to delete a read-only
        // file, so the cleaning has to cope with the attribute.
        f.setPermissions(QFileDevice::ReadOwner);   // read-only
    }
    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
};

TEST_F(CleanLog, WithoutTheFileOnlyTheNoticeAndTheConnectionStays) {
    // A temporary table lives only as long as its connection.
    inst.exec(QStringLiteral("create temp table probe (x integer)"));
    EXPECT_EQ(vemb::cleanDatabaseLog(sqlca), vemb::CleanLogOutcome::NothingToClean);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("数据库日志清理完毕。")});
    // The query succeeds only if sqlca was never disconnected, as a new connection would not have
    // the temporary table.
    EXPECT_TRUE(sqlca.exec(QStringLiteral("select count(*) from probe")));
}

TEST_F(CleanLog, AReadOnlyLogIsDeletedAndTheDatabaseReconnected) {
    const QString log = inst.path(QStringLiteral("vemb8.log"));
    writeLog(log);
    // Confirms that the file written here is the one the cleaning looks for; otherwise the
    // deletion below would prove nothing.
    EXPECT_EQ(vemb::legacyLogFile(), log);
    EXPECT_EQ(vemb::cleanDatabaseLog(sqlca), vemb::CleanLogOutcome::Cleaned);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("数据库日志清理完毕。")});
    EXPECT_FALSE(rt::fileExists(log));
    // Only the log may go, never the database next to it.
    EXPECT_TRUE(rt::fileExists(inst.dbFile()));
    ASSERT_TRUE(sqlca.isConnected());
    // The reconnect must leave automatic commit switched on, or later single writes would stay
    // uncommitted.
    EXPECT_TRUE(sqlca.AutoCommit);
    // A write after the reconnect is committed at once: another connection sees it.
    inst.exec(QStringLiteral("insert into userid (unit_code) values ('110')"));
    // Reading back through sqlca would show the row even if it were uncommitted. A second
    // connection sees only committed data.
    rt::Transaction other;
    other.DBMS = QStringLiteral("SQLite");
    other.Database = inst.dbFile();
    ASSERT_EQ(other.Connect(), 0) << qPrintable(other.SQLErrText);
    EXPECT_EQ(other.selectValue(QStringLiteral("select count(*) from userid"))->toInt(), 1);
}

TEST_F(CleanLog, TheLiveDatabaseIsNeverTakenForTheLog) {
    // An installation whose database file happens to carry the log's name.
    const QString log = inst.path(QStringLiteral("vemb8.log"));
    // The copy must exist before Connect, so that sqlca has a real database open under the very
    // path that legacyLogFile names.
    ASSERT_TRUE(rt::copyFileReplace(inst.dbFile(), log));
    sqlca.Database = log;
    ASSERT_EQ(sqlca.Connect(), 0) << qPrintable(sqlca.SQLErrText);
    // The outcome is the same as for a missing log: the file is there, but because it is the
    // connected database it is neither deleted nor disconnected.
    EXPECT_EQ(vemb::cleanDatabaseLog(sqlca), vemb::CleanLogOutcome::NothingToClean);
    EXPECT_TRUE(rt::fileExists(log));
    EXPECT_TRUE(sqlca.isConnected());
}

TEST_F(CleanLog, AFailedReconnectIsReportedNotTheNotice) {
    writeLog(inst.path(QStringLiteral("vemb8.log")));
    // Changing Database does not touch the open connection; the new path takes effect at the next
    // Connect, which is the one made during the cleaning.
    sqlca.Database = inst.path(QStringLiteral("gone.db"));   // connect will find no file
    EXPECT_EQ(vemb::cleanDatabaseLog(sqlca), vemb::CleanLogOutcome::ReconnectFailed);
    // One box only: the error takes the place of the completion notice and does not follow it.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls().back().icon, rt::Icon::StopSign);
    EXPECT_NE(boxes.lastText(), QStringLiteral("数据库日志清理完毕。"));
    // After this outcome the caller is left without a connection and must not go on using sqlca as
    // if it were open.
    EXPECT_FALSE(sqlca.isConnected());
}

} // namespace
