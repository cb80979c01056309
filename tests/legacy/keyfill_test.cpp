// The key-filling tool: the twenty-digit keys, the refusals that leave every
// key as it was, and the update on SQLite and PostgreSQL.

#include "legacy/keyfill.h"
#include "legacy_support.h"
#include "runtime/datastore.h"
#include "runtime/writelock.h"
#include "support/fixtures.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(KeyOf, TwentyDigitsOrARefusal) {
    QString why;
    EXPECT_EQ(vemb::keyOf(123, &why), std::optional<QString>(QStringLiteral("00000000000000000123")));
    EXPECT_EQ(vemb::keyOf(0, &why), std::optional<QString>(QString(20, u'0')));
    // 2^53, up to which a double holds every whole number exactly; its sixteen digits get four
    // leading zeros.
    EXPECT_EQ(vemb::keyOf(9007199254740992.0, &why), std::optional<QString>(QStringLiteral("00009007199254740992")));
    // Negative, fractional and too large values are refused. 1e20 would need twenty-one digits;
    // 1e19 has only twenty and is refused all the same.
    for (double bad : {-1.0, 1.5, 1e20, 1e19})
        EXPECT_FALSE(vemb::keyOf(bad, &why)) << bad;
}

class KeyFilling : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
    }
    void store(int no, const QVariant &cgid, const QVariant &vembid = QVariant()) {
        // A failed assertion inside run() returns from run() only: the test is marked as failed,
        // but its remaining lines still execute.
        ltest::run(tr, "insert into vemb_gmjj (gmjj_no, rept_cgid, vembid) values (?, ?, ?)", {no, cgid, vembid});
    }
    // Reads the table itself, not the data store, so it shows what has really been written. Null
    // is spelled out to tell it from an empty key.
    QStringList storedKeys() {
        QStringList out;
        tr.select(QStringLiteral("select vembid from vemb_gmjj order by gmjj_no"), {}, [&](const QSqlRecord &q) {
            out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
            return true;
        });
        return out;
    }

    // Declared before db, which is built on it: members are destroyed in reverse order, so the
    // transaction outlives the temporary database.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
};

INSTANTIATE_TEST_SUITE_P(Dbms, KeyFilling, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(KeyFilling, KeysAreFilledInMemoryAndReachTheDatabaseOnlyByTheUpdate) {
    // The three rows cover a key to be replaced, a missing key for the valid number 0, and an old
    // key whose number is null.
    store(1, 123, u"old"_qs);
    store(2, 0);
    store(3, QVariant(), u"gone"_qs);
    rt::DataStore ds(vemb::keyFillList());
    ds.SetTransObject(tr);
    ASSERT_EQ(ds.Retrieve(), 3);
    const vemb::KeyFillResult r = vemb::fillKeys(ds);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    // Row 3 counts as a change too, since its old key "gone" is cleared to null.
    EXPECT_EQ(r.changed, 3);
    EXPECT_EQ(ds.GetItemString(1, QStringLiteral("vembid")), u"00000000000000000123");
    EXPECT_EQ(ds.GetItemString(2, QStringLiteral("vembid")), QString(20, u'0'));
    EXPECT_TRUE(ds.IsNull(3, QStringLiteral("vembid")));
    // Not written yet.
    EXPECT_EQ(storedKeys(), (QStringList{u"old"_qs, u"<null>"_qs, u"gone"_qs}));
    // A second fill gives the same keys and changes nothing more.
    EXPECT_EQ(vemb::fillKeys(ds).changed, 0);

    ASSERT_TRUE(rt::UpdateStoresLocked({QStringLiteral("vemb_gmjj")}, {&ds})) << qPrintable(tr.SQLErrText);
    EXPECT_EQ(storedKeys(), (QStringList{u"00000000000000000123"_qs, QString(20, u'0'), u"<null>"_qs}));
}

// Row 1 is valid in both cases; it is there to show that a fault in row 2 also keeps the good key
// from being set.
TEST_P(KeyFilling, ADuplicateOrAnOutOfRangeValueSetsNoKeyAtAll) {
    struct Case {
        QVariant second;
        const char *says;
    } cases[] = {
        {QVariant(123), "键值将重复"},
        {QVariant(-5), "不在0到10^20之间"},
    };
    for (const Case &c : cases) {
        // Both cases use row numbers 1 and 2, so the table is emptied between them.
        ltest::run(tr, "delete from vemb_gmjj");
        store(1, 123, u"k1"_qs);
        store(2, c.second, u"k2"_qs);
        rt::DataStore ds(vemb::keyFillList());
        ds.SetTransObject(tr);
        ASSERT_EQ(ds.Retrieve(), 2);
        const vemb::KeyFillResult r = vemb::fillKeys(ds);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << qPrintable(r.error);
        EXPECT_EQ(ds.GetItemString(1, QStringLiteral("vembid")), u"k1");
        EXPECT_EQ(ds.GetItemString(2, QStringLiteral("vembid")), u"k2");
        // Unchanged values alone would not be enough: no row may be left marked as modified, or a
        // later update would write it.
        EXPECT_EQ(ds.ModifiedCount(), 0);
    }
}

} // namespace
