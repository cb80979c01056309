// The renumbering tool: its input rules, the block it gives, the order its
// keys move in, and runs on SQLite and PostgreSQL that keep every child and
// ledger row with its achievement or change nothing at all.

#include "legacy/renumber.h"
#include "legacy_support.h"
#include "runtime/datastore.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::RenumberInput;
using vemb::RenumberMove;

// One row for each refusal with its exact text, and a last row that is accepted. The rows that are
// wrong in one field keep the other valid, so the message can only come from the field under test.
TEST(RenumberInputs, RefusalsAndTheValuesTaken) {
    struct Case {
        const char *number;
        const char *code;
        const char *refusal;   // nullptr: accepted
    } cases[] = {
        {"", "101", "'最大值'及'地区码'不能为空"},
        {"2005000100", "", "'最大值'及'地区码'不能为空"},
        {"200500010", "101", "'最大值'必须是十位数字的登记号（四位年份和六位序号）"},
        {"20050001x0", "101", "'最大值'必须是十位数字的登记号（四位年份和六位序号）"},
        {"2005000100", "10", "'地区码'必须是三位的单位代码"},
        {"2005000100", "北京", "'地区码'必须是三位的单位代码"},
        {"2005000000", "101", "'最大值'的序号不能为000000"},
        {" 2005000100 ", " 101 ", nullptr},
    };
    for (const Case &c : cases) {
        RenumberInput in;
        // The parsed input is read only after an accepted check; for a refusal just the text is
        // compared.
        const QString why = vemb::checkRenumberInput(QString::fromUtf8(c.number), QString::fromUtf8(c.code), &in);
        if (c.refusal) {
            EXPECT_EQ(why, QString::fromUtf8(c.refusal)) << c.number << "/" << c.code;
        } else {
            // These literals suit the single accepted row: " 2005000100 " is trimmed and split
            // into the year 2005 and the sequence 000100, taken as the number 100.
            EXPECT_TRUE(why.isEmpty()) << qPrintable(why);
            EXPECT_EQ(in.year, u"2005");
            EXPECT_EQ(in.start, 100);
            EXPECT_EQ(in.unitCode, u"101");
        }
    }
}

TEST(RenumberPlan, TheEnteredNumberIsTheLowestOfTheBlockAndTheBlockStaysInSixDigits) {
    std::vector<RenumberMove> moves;
    // The old numbers come highest first and the new ones keep that order: with n records, entry i
    // gets start + n - 1 - i. For 17, 9 and 4 from 100 this gives 102, 101 and 100.
    ASSERT_TRUE(vemb::planRenumbering({u"2005"_qs, 100, u"101"_qs}, {u"2005000017"_qs, u"2005000009"_qs, u"2005000004"_qs},
                                      &moves)
                    .isEmpty());
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].newNumber, u"2005000102");
    EXPECT_EQ(moves[1].newNumber, u"2005000101");
    EXPECT_EQ(moves[2].newNumber, u"2005000100");

    // 999999 still fits for one record. With two, the first would need 1000000, which has seven
    // digits, so the plan is refused.
    EXPECT_TRUE(vemb::planRenumbering({u"2005"_qs, 999999, u"101"_qs}, {u"2005000001"_qs}, &moves).isEmpty());
    // moves still held the plan from above; finding the new number at index 0 shows that a plan
    // replaces the vector's content and does not append to it.
    EXPECT_EQ(moves[0].newNumber, u"2005999999");
    EXPECT_FALSE(vemb::planRenumbering({u"2005"_qs, 999999, u"101"_qs}, {u"2005000002"_qs, u"2005000001"_qs}, &moves)
                     .isEmpty());
}

TEST(RenumberPlan, NoKeyIsTakenWhileAnotherRecordStillHoldsIt) {
    // Over 9, 5, 4, 2: S=1 moves all down, S=6 moves 9 and 5 up and 4, 2
    // up past the others' old numbers, S=4 keeps 9 and moves the rest both
    // ways; at every step the new number is held by no record.
    for (int start : {1, 3, 4, 6, 50}) {
        const QStringList olds = {u"2005000009"_qs, u"2005000005"_qs, u"2005000004"_qs, u"2005000002"_qs};
        std::vector<RenumberMove> moves;
        ASSERT_TRUE(vemb::planRenumbering({u"2005"_qs, start, u"101"_qs}, olds, &moves).isEmpty());
        QStringList held = olds;
        // Start 4 gives 9->7, 5->6, 4->5, 2->4, so 5 must leave before 4 and 4 before 2. Start 1
        // gives 9->4, 5->3, 4->2, 2->1 and needs the reverse: 2, then 4, then 9. Neither a rising
        // nor a falling order serves both. Start 6 gives 9 its own number again, and that move
        // must be left out of the order, or the check below would find the number held.
        for (const RenumberMove &m : vemb::collisionFreeOrder(moves)) {
            ASSERT_FALSE(held.contains(m.newNumber)) << "start " << start << ": " << qPrintable(m.oldNumber) << " -> "
                                                     << qPrintable(m.newNumber);
            // Takes effect at once, so the next step sees the old number free and the new one
            // taken, as the database would.
            held[held.indexOf(m.oldNumber)] = m.newNumber;
        }
        QStringList wanted;
        for (const RenumberMove &m : moves)
            wanted << m.newNumber;
        // Both lists are sorted because only the set of numbers matters. Equality also shows that
        // no needed move was dropped from the order.
        std::sort(held.begin(), held.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(held, wanted);
    }
}

// Runs the list, the plan and the update against a real database, without the window.
class Renumbering : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
    }
    // The list as the window retrieves it.
    QStringList listed(const QString &year, const QString &code) {
        rt::DataStore ds(vemb::itemRenumberList());
        ds.SetTransObject(tr);
        // Zero rows is a valid answer, for a year and unit without records; a negative value is an
        // error.
        EXPECT_GE(ds.Retrieve(year, code), 0) << qPrintable(ds.lastError());
        QStringList out;
        for (long r = 1; r <= ds.RowCount(); ++r)
            out << ds.GetItemString(r, QStringLiteral("item_4"));
        return out;
    }
    // The same three steps as the tool: list, plan, run. It works on the year 2005 only. The plan
    // is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    vemb::RenumberResult renumber(int start, const QString &code = u"101"_qs) {
        std::vector<RenumberMove> moves;
        EXPECT_TRUE(vemb::planRenumbering({u"2005"_qs, start, code}, listed(u"2005"_qs, code), &moves).isEmpty());
        return vemb::runRenumbering(tr, code, moves);
    }
    // Every table's row of an achievement carries the text of the number it
    // was stored with.
    void expectMovedWith(const QString &now, const QString &was, const QString &code = u"101"_qs) {
        // The text keeps the old number while the key changes. After 17 has become 102, the rows
        // keyed 2005000102 must still read 成果2005000017; a row attached to the wrong achievement
        // shows another number.
        const QString tag = QStringLiteral("成果") + was;
        for (auto [table, col] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"vemb", "item_3"}, {"cgwcdw", "item_170"}, {"cgwcr", "item_180"}, {"jdwyhmd", "item_191"},
                 {"zlqk", "patent_name"}, {"dcqkk", "item_3"}}) {
            QVariantList row;
            // Found::One also demands a single row in each table, so a lost child and a doubled
            // one both fail.
            EXPECT_EQ(tr.selectRow(QStringLiteral("select %1 from %2 where item_4 = ? and item_dqdm = ?")
                                       .arg(QString::fromLatin1(col), QString::fromLatin1(table)),
                                   {now, code}, &row),
                      rt::Transaction::Found::One)
                << table << " " << qPrintable(now);
            // The EXPECT above does not stop the test, so a row that was not found must not be
            // indexed.
            if (!row.isEmpty()) {
                EXPECT_EQ(row[0].toString(), tag) << table;
            }
        }
    }
    // Counts over all units, including rows the renumbering must leave alone.
    long long rows(const char *table) {
        return tr.selectValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)))->toLongLong();
    }

    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
};

INSTANTIATE_TEST_SUITE_P(Dbms, Renumbering, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(Renumbering, BlockFromOneHundredOverSeventeenNineAndFourCarriesEveryChildAndLedgerRow) {
    for (const char *n : {"2005000017", "2005000009", "2005000004"})
        ltest::storeWithChildren(tr, QString::fromLatin1(n), u"101"_qs);
    // The number 2005000009 exists under both units, so a statement that selects by number without
    // the unit would move this one too.
    ltest::storeWithChildren(tr, u"2005000009"_qs, u"102"_qs);   // another unit: untouched
    ltest::run(tr, "insert into vemb_dmtj (year, cglb, dqdm, xh, item_4) values ('2005', '1', '101', 17, '2005000017')");
    EXPECT_EQ(listed(u"2005"_qs, u"101"_qs), (QStringList{u"2005000017"_qs, u"2005000009"_qs, u"2005000004"_qs}));

    const vemb::RenumberResult r = renumber(100);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(r.records, 3);
    // One ledger row for each of the three achievements; the row of unit 102 is not counted.
    EXPECT_EQ(r.ledgerRows, 3);
    expectMovedWith(u"2005000102"_qs, u"2005000017"_qs);
    expectMovedWith(u"2005000101"_qs, u"2005000009"_qs);
    expectMovedWith(u"2005000100"_qs, u"2005000004"_qs);
    // The same value as new and old number means that nothing moved.
    expectMovedWith(u"2005000009"_qs, u"2005000009"_qs, u"102"_qs);
    // Three of unit 101 and one of unit 102: rows are changed in place, neither added nor lost.
    EXPECT_EQ(rows("vemb"), 4);
    EXPECT_EQ(rows("cgwcr"), 4);
    EXPECT_EQ(rows("dcqkk"), 4);
    // The counter is left as it was.
    EXPECT_EQ(tr.selectValue("select item_4 from vemb_dmtj where dqdm = '101'")->toString(), u"2005000017");
}

TEST_P(Renumbering, ABlockBelowTheOldNumbersKeepsBothRecordsWithTheirOwnRows) {
    // S=3 over 5 and 4: 5 -> 4 while 4 is still held would collide.
    ltest::storeWithChildren(tr, u"2005000005"_qs, u"101"_qs);
    ltest::storeWithChildren(tr, u"2005000004"_qs, u"101"_qs);
    const vemb::RenumberResult r = renumber(3);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    // 2005000004 exists before and after the run, so its presence proves nothing; the text must
    // show that it is now the former 2005000005. This takes 4->3 first and 5->4 second.
    expectMovedWith(u"2005000004"_qs, u"2005000005"_qs);
    expectMovedWith(u"2005000003"_qs, u"2005000004"_qs);
    EXPECT_EQ(rows("vemb"), 2);
    EXPECT_EQ(rows("cgwcdw"), 2);
    EXPECT_EQ(rows("zlqk"), 2);
}

TEST_P(Renumbering, AFailurePartWayChangesNothing) {
    ltest::storeWithChildren(tr, u"2005000005"_qs, u"101"_qs);
    ltest::storeWithChildren(tr, u"2005000004"_qs, u"101"_qs);
    // A ledger row of a deleted achievement already holds the first new
    // number (2005000011) in batch 1: moving 5's ledger row there breaks the
    // ledger's key after the first record has moved.
    ltest::run(tr, "insert into dcqkk (dcpc, nf, item_4, item_dqdm) values ('1', '2005', '2005000011', '101')");
    // Start 10 over two records gives 5->11 and 4->10.
    const vemb::RenumberResult r = renumber(10);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    expectMovedWith(u"2005000005"_qs, u"2005000005"_qs);
    expectMovedWith(u"2005000004"_qs, u"2005000004"_qs);
    // The two rows stored with the achievements and the one inserted to cause the collision.
    EXPECT_EQ(rows("dcqkk"), 3);
}

TEST_P(Renumbering, NoRecordsOfTheYearAndUnitWriteNothing) {
    ltest::storeWithChildren(tr, u"2006000001"_qs, u"101"_qs);
    EXPECT_TRUE(listed(u"2005"_qs, u"101"_qs).isEmpty());
    // An empty list is no error at any stage: the plan is accepted without moves and the run
    // reports success with zero records.
    const vemb::RenumberResult r = renumber(5);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.records, 0);
    // The record of 2006 belongs to the same unit, so only the year keeps it out of the list.
    expectMovedWith(u"2006000001"_qs, u"2006000001"_qs);
}

} // namespace
