// New rows of a store written to PostgreSQL through COPY, held against the
// row-by-row path on the same rows.

#include "runtime/datastore.h"
#include "runtime/pgbulk.h"
#include "runtime/transaction.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using rt::ColType;
using rt::RowStatus;

// Width and scale stay zero for the types that bDef() gives neither, such as LongVarchar, Integer
// and Date.
rt::DwColumn column(const QString &name, ColType type, int width = 0, int scale = 0) {
    rt::DwColumn c;
    c.name = name;
    c.type = type;
    c.width = width;
    c.scale = scale;
    return c;
}

// The definition allows a wider name than the table holds, so that a value
// can pass the store and fail at the server.
const rt::DataWindowDef &bDef() {
    // Built once, on the first call, and shared by reference for the rest of the run. "toolong"
    // shows the gap between the widths: seven characters pass the 20 allowed here and fail the
    // table's varchar(6).
    static const rt::DataWindowDef d = [] {
        rt::DataWindowDef d;
        d.name = u"d_b"_qs;
        d.select = u"select k, name, memo, n, i, d from b order by k"_qs;
        d.updateTable = u"b"_qs;
        d.keyColumns = {u"k"_qs};
        d.wholeRow = true;
        d.columns = {column(u"k"_qs, ColType::Char, 4),        column(u"name"_qs, ColType::Char, 20),
                     column(u"memo"_qs, ColType::LongVarchar), column(u"n"_qs, ColType::Numeric, 9, 2),
                     column(u"i"_qs, ColType::Integer),        column(u"d"_qs, ColType::Date)};
        return d;
    }();
    return d;
}

// Picks the write path for one scope. The destructor also runs when a failed ASSERT leaves the
// scope early, so later tests find the bulk path on. It sets true instead of the earlier value, so
// a nested switch would not give back an outer "off".
struct BulkSwitch {
    explicit BulkSwitch(bool on) { rt::setPgBulkEnabled(on); }
    ~BulkSwitch() { rt::setPgBulkEnabled(true); }
};

// Gives each test its own table b and a store bound to it. Members are destroyed in reverse order,
// ds, pg, then tr, so the transaction outlives both objects that were handed it; keep the
// declarations in this order.
class PgBulk : public ::testing::Test {
protected:
    void SetUp() override {
        pg = std::make_unique<vtest::TempPgDatabase>(tr);
        VEMB_REQUIRE_PG(*pg);
        ASSERT_TRUE(tr.exec(u"create table b (k varchar(4) not null, name varchar(6), memo text, n numeric(9,2), "
                            "i integer, d date, primary key (k))"_qs))
            << qPrintable(tr.SQLErrText);
        ds.SetDataObject(bDef());
        ds.SetTransObject(tr);
    }
    // Every row of the table, nulls marked, in key order.
    QStringList table() {
        // Reads through the same transaction object as the writes. The casts let the server render
        // numbers and dates, so the scale of n shows: 0.1 + 0.2 reads back as 0.30. Brackets keep
        // an empty text, [], apart from <null> and make blanks at the ends visible.
        QStringList out;
        tr.select(u"select k, name, memo, n::text, i::text, d::text from b order by k"_qs, {},
                  [&](const QSqlRecord &r) {
                      QStringList f;
                      for (int i = 0; i < r.count(); ++i)
                          f << (r.value(i).isNull() ? u"<null>"_qs : u"["_qs + r.value(i).toString() + u']');
                      out << f.join(u' ');
                      return true;
                  });
        return out;
    }
    // Appends a row and fills columns from the first on, in the order of bDef(). A shorter list
    // leaves the remaining columns unset. A failed ASSERT here returns from this helper only, not
    // from the calling test.
    void addRow(const QVariantList &values) {
        const long r = ds.InsertRow(0);
        for (int c = 0; c < values.size(); ++c)
            ASSERT_EQ(ds.SetItem(r, c + 1, values[c]), 1) << qPrintable(ds.lastError());
    }
    // Writes the store's new rows one way, inside a unit of the caller's.
    int update(bool bulk) {
        // Returns the result of Update(), or -2 when the save worked but the commit did not.
        BulkSwitch path(bulk);
        // The counter runs on across saves, so only its growth tells what this save copied: every
        // new row on the bulk path, none on the other.
        const quint64 copied = rt::pgBulkRowsWritten();
        rt::TransactionScope scope(tr);
        const int rc = ds.Update();
        if (rc == 1 && !scope.commit())
            return -2;
        // ModifiedCount() is read after the commit and must still count the saved rows: Update()
        // inside a caller's unit leaves their statuses alone. The first test relies on this to
        // save the same rows twice.
        if (rc == 1) {
            EXPECT_EQ(rt::pgBulkRowsWritten() - copied, bulk ? static_cast<quint64>(ds.ModifiedCount()) : 0u)
                << "the path the test asked for";
        }
        return rc;
    }

    rt::Transaction tr;
    std::unique_ptr<vtest::TempPgDatabase> pg;
    rt::DataStore ds;
};

// Saves the same rows by both paths and compares what the server then holds.
TEST_F(PgBulk, CopyWritesWhatTheRowPathWrites) {
    QString longText;
    // Tab, line end and backslash have a meaning in COPY's text format, and the counter in each
    // piece makes a lost or repeated piece visible.
    for (int i = 0; longText.size() < 70000; ++i)
        longText += QStringLiteral("第%1行\t制表\r\n换行 \\ 反斜杠 \"引号\" € ").arg(i);
    const QVariant null;
    // The values sit at the edges: "\\N" is backslash and N, the null marker of COPY's text
    // format, and must stay text; -1234567.89 fills all nine digits of n; the dates run from year
    // 1 to 9999.
    const std::vector<QVariantList> rows = {
        {u"a"_qs, u"alpha"_qs, u"plain"_qs, 1.5, 1, QDate(2020, 1, 2)},
        {u"b"_qs, u""_qs, null, null, null, null},                    // "" is not null
        {u"c"_qs, u"€"_qs, u"€ 与汉字"_qs, 0.1 + 0.2, -7, QDate(1999, 12, 31)},
        {u"d"_qs, u"tab\tx"_qs, longText, 12345.67, 0, QDate(2000, 2, 29)},
        {u"e"_qs, u"\\N"_qs, u"\r"_qs, -1234567.89, 2147483647, QDate(1, 1, 1)},
        {u"f"_qs, u"cr\rlf\n"_qs, u"\n\n"_qs, -0.01, -2147483647, null},
        {u"汉字"_qs, null, u""_qs, 0, null, QDate(9999, 12, 31)},
    };
    for (const QVariantList &r : rows)
        addRow(r);

    ASSERT_EQ(update(true), 1) << qPrintable(ds.lastError());
    const QStringList copied = table();
    // The rows still count as new in the store, so the table must be emptied or their keys would
    // clash on the second save.
    ASSERT_TRUE(tr.exec(u"delete from b"_qs));
    ASSERT_EQ(update(false), 1) << qPrintable(ds.lastError());
    EXPECT_EQ(copied, table());

    // Equal results could still share one mistake, so the stored values are also held against
    // literals. The ASSERT on the size guards the indexes below.
    ASSERT_EQ(copied.size(), 7);
    EXPECT_EQ(copied[1], u"[b] [] <null> <null> <null> <null>"_qs);
    EXPECT_EQ(copied[2], u"[c] [€] [€ 与汉字] [0.30] [-7] [1999-12-31]"_qs);
    EXPECT_TRUE(copied[3].contains(u"[tab\tx] [第0行\t制表\r\n换行 \\ 反斜杠 \"引号\" € 第1行"_qs)) << qPrintable(copied[3].left(80));
    EXPECT_TRUE(copied[3].endsWith(u"[12345.67] [0] [2000-02-29]"_qs));
    EXPECT_EQ(copied[4], u"[e] [\\N] [\r] [-1234567.89] [2147483647] [0001-01-01]"_qs);
    EXPECT_EQ(copied[5], u"[f] [cr\rlf\n] [\n\n] [-0.01] [-2147483647] <null>"_qs);
    EXPECT_EQ(copied[6], u"[汉字] <null> [] [0.00] <null> [9999-12-31]"_qs);
    // The long memo is fetched alone and compared whole, since the check above sees only its
    // beginning.
    auto memo = tr.selectValue(u"select memo from b where k = 'd'"_qs);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->toString(), longText);
}

// Mixes a delete, a change and two new rows in one save. The delete must reach the server before
// the COPY, or the new "a" would hit the primary key of the old one.
TEST_F(PgBulk, CopyRunsInTheCallersUnitAfterTheStoresOtherStatements) {
    ASSERT_TRUE(tr.exec(u"insert into b (k, name) values ('a', 'old'), ('b', 'keep')"_qs));
    ASSERT_EQ(ds.Retrieve(), 2);
    ds.DeleteRow(1);   // "a" goes and comes back as a new row in the same save
    // After the delete, "b" has moved up to row 1, and the new "a" becomes row 2.
    ds.SetItem(1, u"name"_qs, u"kept"_qs);
    addRow({u"a"_qs, u"new"_qs});
    addRow({u"c"_qs, u"more"_qs});
    {
        rt::TransactionScope scope(tr);
        ASSERT_TRUE(tr.exec(u"insert into b (k, name) values ('z', 'mine')"_qs));
        ASSERT_EQ(ds.Update(), 1) << qPrintable(ds.lastError());
        // Three stored rows with "z", less the old "a", plus the new "a" and "c", make 4.
        EXPECT_EQ(tr.selectValue(u"select count(*) from b"_qs).value_or(-1).toInt(), 4);
        scope.rollback();
    }
    EXPECT_EQ(table(), QStringList({u"[a] [old] <null> <null> <null> <null>"_qs,
                                    u"[b] [keep] <null> <null> <null> <null>"_qs}));
    // Column 0 asks for the status of the row itself. It is still new after the rollback, so the
    // same changes can be saved again.
    EXPECT_EQ(ds.GetItemStatus(2, 0), RowStatus::NewModified);
    const quint64 before = rt::pgBulkRowsWritten();
    ASSERT_TRUE(rt::UpdateStores({&ds})) << qPrintable(tr.SQLErrText);
    // Only "a" and "c" are copied; the change to "b" and the delete do not count.
    EXPECT_EQ(rt::pgBulkRowsWritten() - before, 2u);
    EXPECT_EQ(table(), QStringList({u"[a] [new] <null> <null> <null> <null>"_qs,
                                    u"[b] [kept] <null> <null> <null> <null>"_qs,
                                    u"[c] [more] <null> <null> <null> <null>"_qs}));
    EXPECT_EQ(ds.ModifiedCount(), 0);
}

// A row the server refuses: the same text as row by row, nothing written,
// the statuses kept, and the caller's unit rollback-only.
TEST_F(PgBulk, AFailingRowGivesTheRowPathsErrorAndLeavesNothing) {
    // Stored before any case runs, this row is both the key to clash with and all that may remain
    // after each case.
    ASSERT_TRUE(tr.exec(u"insert into b (k, name) values ('x', 'there')"_qs));
    struct Case {
        const char *what;
        std::vector<QVariantList> rows;
        const char *expected;   // part of the database's text
    };
    std::vector<QVariantList> many;
    // About 9 MB in UTF-8: 3000 rows of 1000 characters at three bytes each. The row with index 1
    // carries the stored key "x".
    for (int i = 0; i < 3000; ++i)
        many.push_back({i == 1 ? u"x"_qs : QString::number(i), u"n"_qs, QString(1000, QChar(u'长'))});
    const std::vector<Case> cases = {
        {"too wide for the table", {{u"a"_qs, u"fits"_qs}, {u"b"_qs, u"toolong"_qs}, {u"c"_qs}},
         "value too long for type character varying(6)"},
        {"duplicate of a stored key", {{u"a"_qs}, {u"x"_qs, u"dup"_qs}}, "Key (k)=(x) already exists"},
        {"duplicate inside the new rows", {{u"a"_qs}, {u"b"_qs}, {u"a"_qs, u"again"_qs}}, "Key (k)=(a) already exists"},
        {"null key", {{u"a"_qs}, {QVariant(), u"nokey"_qs}}, "null value in column \"k\""},
        // Rows enough for several chunks of COPY data, the second one
        // refused: the server stops while the rows are still being sent.
        {"early in megabytes of rows", many, "Key (k)=(x) already exists"},
    };
    for (const Case &c : cases) {
        ds.Reset();
        for (const QVariantList &r : c.rows)
            addRow(r);
        QString texts[2];
        // Both paths try the same rows, which works only because a refused save leaves them new.
        // The bool serves as index: texts[1] is the bulk path, texts[0] the row path.
        for (const bool bulk : {true, false}) {
            BulkSwitch path(bulk);
            const quint64 copied = rt::pgBulkRowsWritten();
            rt::TransactionScope scope(tr);
            // Work of the caller's own, which has to vanish with the refused rows.
            ASSERT_TRUE(tr.exec(u"insert into b (k) values ('mine')"_qs));
            EXPECT_EQ(ds.Update(), -1) << c.what;
            texts[bulk] = ds.lastError();
            EXPECT_EQ(tr.SQLErrText, texts[bulk]) << c.what;
            EXPECT_TRUE(tr.isRollbackOnly()) << c.what;
            EXPECT_FALSE(scope.commit()) << c.what;
            // The refused commit must not replace the server's message with one of its own.
            EXPECT_EQ(tr.SQLErrText, texts[bulk]) << c.what;
            EXPECT_EQ(rt::pgBulkRowsWritten(), copied) << c.what;
        }
        EXPECT_EQ(texts[true], texts[false]) << c.what;
        EXPECT_TRUE(texts[true].contains(QString::fromUtf8(c.expected))) << c.what << ": " << qPrintable(texts[true]);
        EXPECT_EQ(table(), QStringList({u"[x] [there] <null> <null> <null> <null>"_qs})) << c.what;
        for (long r = 1; r <= ds.RowCount(); ++r)
            EXPECT_EQ(ds.GetItemStatus(r, 0), RowStatus::NewModified) << c.what;
    }
}

} // namespace

namespace {

// The progress of a COPY is told as the rows go, and a stop leaves nothing
// and spoils the caller's unit as a stop of the row path does.
TEST_F(PgBulk, ProgressIsToldAndAStopLeavesNothing) {
    const long rows = 10000;
    for (long i = 0; i < rows; ++i)
        addRow({QString::number(i), u"n"_qs, u"备注"_qs, 1.25, static_cast<int>(i)});
    std::vector<qint64> told;
    // The callback holds this by reference, so changing it later changes where the installed
    // callback stops. Returning false asks for the stop.
    qint64 stopAt = 0;
    ds.setProgress([&](qint64 done, qint64 total) {
        EXPECT_EQ(total, rows);
        told.push_back(done);
        return done != stopAt;
    });
    stopAt = 8192;
    {
        rt::TransactionScope scope(tr);
        EXPECT_EQ(ds.Update(), -1);
        EXPECT_EQ(ds.lastError(), u"操作被取消。"_qs);
        EXPECT_EQ(tr.SQLErrText, ds.lastError());
        EXPECT_TRUE(tr.isRollbackOnly());
        // Runs while the unit is still open: the connection must take queries again after the
        // broken COPY, and the rows already sent must be gone before the caller rolls back.
        EXPECT_EQ(tr.selectValue(u"select count(*) from b"_qs).value_or(-1).toInt(), 0) << qPrintable(tr.SQLErrText);
        EXPECT_FALSE(scope.commit());
    }
    // Progress comes every 4096 rows, and nothing is told after the call that returned false.
    EXPECT_EQ(told, std::vector<qint64>({4096, 8192}));
    told.clear();
    // No count equals -1, so the same rows now go through to the end.
    stopAt = -1;
    const quint64 before = rt::pgBulkRowsWritten();
    ASSERT_TRUE(rt::UpdateStores({&ds})) << qPrintable(tr.SQLErrText);
    EXPECT_EQ(rt::pgBulkRowsWritten() - before, static_cast<quint64>(rows));
    // The last report gives the full total although 10000 is no multiple of 4096: 1808 rows follow
    // the second report.
    EXPECT_EQ(told, std::vector<qint64>({4096, 8192, rows}));
    EXPECT_EQ(tr.selectValue(u"select count(*) from b"_qs).value_or(-1).toInt(), rows);
}

} // namespace
