#include "shared/numbering.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

class Numbering : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
    }
    bool pg() const { return GetParam() == "pg"; }
    // Whether this connection holds the lock of numbering work now.
    bool holdsLock() {
        if (pg())
            return tr.selectValue(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = "
                                                 "pg_backend_pid()"))
                       .value_or(0)
                       .toInt() == 1;
        sqlite3 *h = rt::directSqlite(tr);
        // A write transaction from BEGIN IMMEDIATE: not in auto-commit, and
        // the main database is in a write transaction.
        return h && !sqlite3_get_autocommit(h) && sqlite3_txn_state(h, "main") == SQLITE_TXN_WRITE;
    }

    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
};

INSTANTIATE_TEST_SUITE_P(Dbms, Numbering, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(Numbering, HoldsItsLockFromTheStartAndCommitsOrRollsBack) {
    {
        vemb::NumberingTransaction t(tr, vemb::NumberKind::ExportBatch);
        ASSERT_TRUE(t.ok()) << qPrintable(t.error());
        EXPECT_TRUE(holdsLock());
        ASSERT_TRUE(tr.exec(QStringLiteral("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('1', '2026', 'A', '101')")));
        ASSERT_TRUE(t.commit()) << qPrintable(t.error());
    }
    EXPECT_FALSE(holdsLock());
    {
        vemb::NumberingTransaction t(tr, vemb::NumberKind::ExportBatch);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(tr.exec(QStringLiteral("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('2', '2026', 'A', '101')")));
        // Going out of scope without a commit rolls back.
    }
    EXPECT_FALSE(holdsLock());
    EXPECT_EQ(tr.selectValue(QStringLiteral("SELECT count(*) FROM dcqkk")).value_or(-1).toInt(), 1);
    // The primary key stays the last guard: a collision fails the commit's work.
    vemb::NumberingTransaction t(tr, vemb::NumberKind::ExportBatch);
    ASSERT_TRUE(t.ok());
    EXPECT_FALSE(tr.exec(QStringLiteral("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('1', '2026', 'A', '101')")));
    t.rollback();
    EXPECT_EQ(tr.selectValue(QStringLiteral("SELECT count(*) FROM dcqkk")).value_or(-1).toInt(), 1);
}

} // namespace
