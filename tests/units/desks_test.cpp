// Several desks writing one database at the same moment: every action is
// whole, and an action waits while another desk holds what it writes.

#include "desks_support.h"

#include "app/maintenance.h"
#include "runtime/writelock.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Collects the first column as text in the order the query gives, so a comparison with an ordered
// list needs an "order by" in the SQL.
QStringList column(rt::Transaction &tr, const QString &sql) {
    QStringList out;
    tr.select(sql, {}, [&](const QSqlRecord &r) {
        out << r.value(0).toString();
        return true;
    });
    return out;
}

// Prefix "2" and n = 3 give 201, 202, 203. The zero-padded number keeps text order equal to
// numeric order up to 99, which the comparisons with "order by unit_code" depend on.
QStringList codes(const QString &prefix, int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("%1%2").arg(prefix).arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// Runs each test once per database kind. The test's own thread works on sqlca, while the desks
// connect separately from the properties kept in desk.
class Desks : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        VEMB_REQUIRE_PG(db);
        ASSERT_TRUE(db.ok()) << qPrintable(db.error());
        // Taken only once the database is known to be there, because the properties are copied
        // from the connected sqlca.
        desk = desks::Connection::of(sqlca);
    }
    QStringList units() { return column(sqlca, QStringLiteral("select unit_code from userlist order by unit_code")); }
    QStringList zdxxNames() { return column(sqlca, QStringLiteral("select xxmc from zdxx order by zddm, xxdm")); }

    vtest::TempDatabase db{sqlca, GetParam()};
    desks::Connection desk;
};

TEST_P(Desks, AStoreAndACodeTableReplacementAtTheSameMomentAreEachWhole) {
    // Units pile up over the rounds: 101 to 105, then 201 to 205 and so on. Appending each round's
    // codes therefore keeps this list in unit_code order.
    QStringList stored;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const QStringList mine = codes(QStringLiteral("%1").arg(round), 5);
        const QString prefix = QStringLiteral("第%1轮").arg(round);
        // Counts both desks, so each must be given it: a desk starting alone would wait forever. A
        // desk that cannot connect still arrives at the latch, and so does not hold up the other.
        std::latch start(2);
        auto store = desks::atDesk(desk, [&](rt::Transaction &tr) { return desks::storeUnits(tr, mine); }, &start);
        auto replace = desks::atDesk(
            desk, [&](rt::Transaction &tr) { return desks::replaceZdxx(tr, QStringLiteral("t"), prefix, 400); },
            &start);
        // get() waits for the desk to finish, so the tables are read only after both actions have
        // ended.
        EXPECT_EQ(store.get(), QString());
        EXPECT_EQ(replace.get(), QString());
        stored += mine;
        EXPECT_EQ(units(), stored);
        const QStringList names = zdxxNames();
        ASSERT_EQ(names.size(), 400);
        // The prefix changes with the round, so a row left over from an earlier replacement would
        // be missing from the filtered names.
        EXPECT_EQ(names.filter(prefix).size(), 400) << "the table holds one replacement whole";
        EXPECT_EQ(sqlca.selectValue(QStringLiteral("select count(*) from zdxx"))->toInt(), 400);
    }
}

TEST_P(Desks, TwoReplacementsOfOneTableAtTheSameMomentLeaveOneOfThemWhole) {
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        std::latch start(2);
        auto a = desks::atDesk(
            desk, [&](rt::Transaction &tr) { return desks::replaceZdxx(tr, QStringLiteral("t"), QStringLiteral("甲"), 300); },
            &start);
        auto b = desks::atDesk(
            desk, [&](rt::Transaction &tr) { return desks::replaceZdxx(tr, QStringLiteral("t"), QStringLiteral("乙"), 300); },
            &start);
        EXPECT_EQ(a.get(), QString()) << "both desks' replacements go through, one after the other";
        EXPECT_EQ(b.get(), QString());
        const QStringList names = zdxxNames();
        ASSERT_EQ(names.size(), 300);
        // Counts the rows of desk a: 300 when its replacement came last, 0 when desk b's did. A
        // number in between would mean rows of both.
        const auto first = names.filter(QStringLiteral("甲")).size();
        EXPECT_TRUE(first == 0 || first == 300) << qPrintable(names.join(u' '));
    }
}

TEST_P(Desks, ARegistrationImportAndAStoreAtTheSameMomentAreEachWhole) {
    // Codes 101 to 130. The stores use 201 to 203 in the first round and 501 to 503 in the last,
    // so they sort behind the package and package + mine is the order the query returns.
    const QStringList package = codes(QStringLiteral("1"), 30);
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const QStringList mine = codes(QStringLiteral("%1").arg(round + 1), 3);
        std::latch start(2);
        auto import = desks::atDesk(
            desk, [&](rt::Transaction &tr) { return desks::importRegistration(tr, QStringLiteral("ABC"), package); },
            &start);
        auto store = desks::atDesk(desk, [&](rt::Transaction &tr) { return desks::storeUnits(tr, mine); }, &start);
        EXPECT_EQ(import.get(), QString());
        EXPECT_EQ(store.get(), QString());
        // Either order, never a mixture: the store came after the import and
        // its units are there beside the package's, or it came before and the
        // import replaced them.
        const QStringList now = units();
        EXPECT_TRUE(now == package || now == package + mine) << qPrintable(now.join(u' '));
        EXPECT_EQ(column(sqlca, QStringLiteral("select unit_code from userid")), QStringList{QStringLiteral("ABC")});
    }
}

TEST_P(Desks, TwoDesksStoringOneNewUnitAtTheSameMomentStoreItOnce) {
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        const QString code = QStringLiteral("1%1").arg(round, 2, 10, QLatin1Char('0'));
        std::latch start(2);
        auto a = desks::atDesk(desk, [&](rt::Transaction &tr) { return desks::storeUnits(tr, {code}); }, &start);
        auto b = desks::atDesk(desk, [&](rt::Transaction &tr) { return desks::storeUnits(tr, {code}); }, &start);
        // Both results are fetched before anything is compared, so neither desk is still running
        // when the rows are counted.
        const bool first = a.get().isEmpty();
        const bool second = b.get().isEmpty();
        EXPECT_NE(first, second) << "one desk stores the unit, the other is told";
        EXPECT_EQ(sqlca.selectValue(QStringLiteral("select count(*) from userlist where unit_code = ?"), {code})->toInt(),
                  1);
    }
}

// Which actions wait for each other: another desk holds the write locks of
// some kinds; an action that writes one of them waits until that desk
// commits, the others go ahead (on PostgreSQL; on SQLite every such action
// waits for the database's one writer).
TEST_P(Desks, AnActionWaitsWhileAnotherDeskHoldsWhatItWrites) {
    // One action with the lock kinds it is tried against: waitsFor must hold it up, passes must
    // not on PostgreSQL. The number of questions is how many message boxes the action will put up.
    struct Case {
        const char *action;
        desks::Action run;
        QStringList waitsFor;
        QStringList passes;
        int questions = 0;   // answered 1
    };
    // Atomic because the increment happens on the desk's thread. Every run gets a fresh code, 901,
    // 902 and so on, since storing a code twice would fail and hide what is being tested.
    std::atomic<int> stores{0};   // a new unit for every store
    const std::vector<Case> cases = {
        {"subordinate-unit store",
         [&stores](rt::Transaction &tr) {
             return desks::storeUnits(tr, {QStringLiteral("9%1").arg(++stores, 2, 10, QLatin1Char('0'))});
         },
         {QStringLiteral("userlist")}, {QStringLiteral("userid")}},
        {"registration package import",
         [](rt::Transaction &tr) { return desks::importRegistration(tr, QStringLiteral("ABC"), {QStringLiteral("101")}); },
         {QStringLiteral("userid")}, {QStringLiteral("zdxx")}},
        {"code-table replacement",
         [](rt::Transaction &tr) { return desks::replaceZdxx(tr, QStringLiteral("t"), QStringLiteral("丙"), 5); },
         {QStringLiteral("zdxx")}, {QStringLiteral("userlist")}},
        {"class package import",
         [](rt::Transaction &tr) { return desks::importClasses(tr, QStringLiteral("Z"), 3); },
         {QStringLiteral("ktly_gjjh")}, {QStringLiteral("zdxx")}},
        {"initialisation", [](rt::Transaction &tr) { return desks::initialise(tr); }, {QStringLiteral("unit")},
         {QStringLiteral("zdxx")}},
        {"unit-table rebuild",
         [](rt::Transaction &tr) {
             return vemb::buildUnitTable(tr) == vemb::RebuildOutcome::Rebuilt ? QString() : QStringLiteral("rebuild");
         },
         {QStringLiteral("vemb")}, {QStringLiteral("userlist")}, 2},
    };
    // The rebuild's two questions are answered "确定"; the desk's thread is
    // the only one asking while it runs.
    vtest::ScriptedBoxes boxes;
    for (const Case &c : cases) {
        for (const bool related : {true, false}) {
            SCOPED_TRACE(std::string(c.action) + (related ? " beside a desk holding what it writes" : " beside another kind"));
            // On SQLite the unrelated lock holds the action up as well, so only PostgreSQL with an
            // unrelated kind expects it to go through.
            const bool waits = related || !db.isPg();
            // Declared outside the block that holds the lock: the destructor of a future from
            // std::async waits for its thread, and inside the block it would wait for a desk that
            // is itself waiting for the lock.
            std::future<QString> done;
            {
                rt::LockedScope other(sqlca, related ? c.waitsFor : c.passes);
                ASSERT_TRUE(other.ok()) << qPrintable(sqlca.SQLErrText);
                // The answers are queued before the desk starts, because its thread may ask at
                // once.
                for (int i = 0; i < c.questions; ++i)
                    boxes.answer(1);
                done = desks::atDesk(desk, c.run);
                // A waiting action is still unfinished after 400 ms; one that may pass has 20 s to
                // finish while the other desk still holds its lock.
                if (waits)
                    EXPECT_EQ(done.wait_for(400ms), std::future_status::timeout) << "it did not wait";
                else
                    EXPECT_EQ(done.wait_for(20s), std::future_status::ready) << "it waited for another kind";
                ASSERT_TRUE(other.commit()) << qPrintable(sqlca.SQLErrText);
            }
            // With the lock given up the action has to finish and succeed, which shows that it was
            // waiting and had not failed.
            ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
            EXPECT_EQ(done.get(), QString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dbms, Desks, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

} // namespace
