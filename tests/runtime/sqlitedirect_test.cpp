// The one binder and the one reader of the direct SQLite path, on real
// statements: what each kind of value becomes, and how a SELECT fails.

#include "runtime/sqlitebulk.h"
#include "runtime/sqlitedirect.h"

#include <gtest/gtest.h>

#include <QDate>

#include <sqlite3.h>

namespace {

// Each test gets a fresh in-memory database that lasts as long as its connection. Readers and
// writers are locals of the test body, so they are gone before TearDown closes it; sqlite3_close
// refuses while statements are still open.
class SqliteDirect : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
    void TearDown() override { sqlite3_close(db); }

    // Copies the text at once, since SQLite's pointer does not outlast the next step. The length
    // is passed, so a NUL inside the text would not cut it short.
    QString text(sqlite3_stmt *st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    }

    sqlite3 *db = nullptr;
};

struct Bound {
    const char *what;
    QVariant value;
    const char *type;    // typeof() of the bound parameter
    const char *quoted;  // quote() of it
};

// Shared by both tests below, so reader and writer are held to the same results. A null QString
// binds as empty text, not as NULL; only an invalid value or a null pointer gives NULL. Text made
// of digits stays text and keeps its zeros.
const Bound kBound[] = {
    {"invalid", QVariant(), "null", "NULL"},
    {"null pointer", QVariant::fromValue(nullptr), "null", "NULL"},
    {"int", QVariant(42), "integer", "42"},
    {"long", QVariant::fromValue(42L), "integer", "42"},
    {"long long", QVariant(qlonglong(1) << 40), "integer", "1099511627776"},
    {"unsigned", QVariant(7u), "integer", "7"},
    {"bool", QVariant(true), "integer", "1"},
    {"double", QVariant(2.25), "real", "2.25"},
    {"float", QVariant(2.5f), "real", "2.5"},
    {"date", QVariant(QDate(2024, 1, 2)), "text", "'2024-01-02'"},
    {"null text", QVariant(QString()), "text", "''"},
    {"empty text", QVariant(QStringLiteral("")), "text", "''"},
    {"Chinese text", QVariant(QStringLiteral("成果")), "text", "'成果'"},
    {"digits as text", QVariant(QStringLiteral("0012")), "text", "'0012'"},
};

TEST_F(SqliteDirect, TheReaderBindsEachKindOfValueByItsType) {
    for (const Bound &b : kBound) {
        SCOPED_TRACE(b.what);
        // Both uses of ?1 take the one argument, so typeof() and quote() describe the same bound
        // value.
        rt::SqliteSelect q(db, QStringLiteral("select typeof(?1), quote(?1)"), {b.value});
        ASSERT_TRUE(q.ok()) << q.error().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(text(q.row(), 0), QString::fromLatin1(b.type));
        EXPECT_EQ(text(q.row(), 1), QString::fromUtf8(b.quoted));
        EXPECT_FALSE(q.next());
        EXPECT_FALSE(q.failed());
    }
}

// The bulk writer's bindValue stores what the reader binds: the same binder.
TEST_F(SqliteDirect, TheBulkWriterStoresWhatTheReaderBinds) {
    // Column v has no declared type, so SQLite stores values unconverted. A numeric type would
    // turn '0012' into 12, and a text type would turn 42 into '42'.
    ASSERT_EQ(sqlite3_exec(db, "create table t (k integer, v)", nullptr, nullptr, nullptr), SQLITE_OK);
    rt::SqliteBulkWriter insert(db, QStringLiteral("insert into t (k, v) values (?, ?)"));
    ASSERT_TRUE(insert.ok()) << insert.error().toStdString();
    for (size_t i = 0; i < std::size(kBound); ++i) {
        // The index into kBound is the key, which lets the rows be matched to their cases when
        // read back. One prepared statement serves all rows.
        ASSERT_TRUE(insert.bindInteger(1, static_cast<qint64>(i)));
        ASSERT_TRUE(insert.bindValue(2, kBound[i].value));
        ASSERT_EQ(insert.exec(), 1) << insert.error().toStdString();
    }
    rt::SqliteSelect q(db, QStringLiteral("select k, typeof(v), quote(v) from t order by k"));
    ASSERT_TRUE(q.ok());
    // Declared outside the loop because the final count needs it: without that check, missing rows
    // at the end would pass unseen.
    size_t i = 0;
    for (; q.next(); ++i) {
        ASSERT_LT(i, std::size(kBound));
        SCOPED_TRACE(kBound[i].what);
        EXPECT_EQ(sqlite3_column_int64(q.row(), 0), static_cast<qint64>(i));
        EXPECT_EQ(text(q.row(), 1), QString::fromLatin1(kBound[i].type));
        EXPECT_EQ(text(q.row(), 2), QString::fromUtf8(kBound[i].quoted));
    }
    EXPECT_FALSE(q.failed());
    EXPECT_EQ(i, std::size(kBound));
}

TEST_F(SqliteDirect, TheReaderTellsWhereASelectFails) {
    {
        SCOPED_TRACE("rows, then the end");
        rt::SqliteSelect q(db, QStringLiteral("select column1, column2 from (values (1, 'a'), (2, 'b')) "
                                              "where column1 >= ?"),
                           {QVariant::fromValue(1L)});
        ASSERT_TRUE(q.ok());
        EXPECT_EQ(q.columnCount(), 2);
        int rows = 0;
        while (q.next())
            ++rows;
        EXPECT_EQ(rows, 2);
        EXPECT_FALSE(q.failed());
        // Stepping a finished SQLite statement again can start it over, so the reader has to
        // remember that it reached the end.
        EXPECT_FALSE(q.next());   // stays at the end
    }
    {
        SCOPED_TRACE("not SQL");
        // Fails when the statement is prepared, yet the other calls must still give harmless
        // answers.
        rt::SqliteSelect q(db, QStringLiteral("selec 1"));
        EXPECT_FALSE(q.ok());
        EXPECT_TRUE(q.error().contains(QStringLiteral("syntax error"))) << q.error().toStdString();
        EXPECT_EQ(q.columnCount(), 0);
        EXPECT_FALSE(q.next());
    }
    {
        SCOPED_TRACE("more arguments than markers");
        // The surplus argument makes the reader fail at once instead of being dropped.
        rt::SqliteSelect q(db, QStringLiteral("select ?"), {1, 2});
        EXPECT_FALSE(q.ok());
        EXPECT_FALSE(q.error().isEmpty());
    }
    {
        SCOPED_TRACE("a failure while stepping");
        // The second value is the smallest 64-bit integer, which has no positive counterpart, so
        // abs() fails only when that row is reached. It is written as a subtraction because
        // 9223372036854775808 is too large for an integer literal and would be read as a real.
        rt::SqliteSelect q(db, QStringLiteral("select abs(column1) from (values (1), (-9223372036854775807 - 1))"));
        ASSERT_TRUE(q.ok());
        EXPECT_TRUE(q.next());
        EXPECT_FALSE(q.next());
        // next() returns false both at the end and on an error; failed() tells the two apart.
        EXPECT_TRUE(q.failed());
        EXPECT_TRUE(q.error().contains(QStringLiteral("integer overflow"))) << q.error().toStdString();
    }
}

} // namespace
