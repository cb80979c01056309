/*
 * Exercises the data store of the runtime end to end: rows are retrieved, edited and written back,
 * and the table, the statements sent and the row and item statuses are compared with what is
 * expected. Store and KeylessStore run against a live database, once on SQLite and once on
 * PostgreSQL; Rows works on a store with no transaction, and StorePaths compares two ways of
 * reaching SQLite. The usual path is Retrieve, then SetItem, InsertRow or DeleteRow, then Update,
 * which leaves statuses alone until ResetUpdate, or UpdateStores, which resets them once the work
 * is committed. Rows and columns count from 1, and column 0 in a status call means the row as a
 * whole.
 */
#include "formats/codec.h"
#include "formats/tabtext.h"
#include "runtime/datastore.h"
#include "runtime/datastore_p.h"
#include "runtime/tablayout.h"
#include "runtime/transaction.h"
#include "support/fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using rt::Buffer;
using rt::ColType;
using rt::RowStatus;

// Builds a column definition from its parts, so that a definition reads as one line per column.
// The width counts GBK bytes for text and digits in total for Numeric, with scale the digits after
// the point: 9, 2 leaves seven before it.
rt::DwColumn column(const QString &name, ColType type, int width = 0, int scale = 0, const QString &label = {}) {
    rt::DwColumn c;
    c.name = name;
    c.type = type;
    c.width = width;
    c.scale = scale;
    c.label = label;
    return c;
}

// A small table with one column of every type, keyed by k.
rt::DataWindowDef makeDef() {
    rt::DataWindowDef d;
    d.name = u"d_t"_qs;
    d.select = u"select k, name, n, i, d from t order by k"_qs;
    d.updateTable = u"t"_qs;
    d.keyColumns = {u"k"_qs};
    // Lets a key swap or chain be written as delete then insert. With false the store refuses such
    // a change, as the test of key chains shows.
    d.wholeRow = true;
    d.columns = {
        column(u"k"_qs, ColType::Char, 3, 0, u"代码："_qs),
        column(u"name"_qs, ColType::Char, 10, 0, u"名称"_qs),
        column(u"n"_qs, ColType::Numeric, 9, 2),
        column(u"i"_qs, ColType::Integer),
        column(u"d"_qs, ColType::Date),
    };
    return d;
}
// One definition, built at first use and shared by the tests. It is const: a test that needs a
// variant copies it first, as those that clear wholeRow or updatable do.
const rt::DataWindowDef &tDef() {
    static const rt::DataWindowDef d = makeDef();
    return d;
}

// Runs each test on SQLite and on the PostgreSQL test server.
class Store : public ::testing::TestWithParam<std::string> {
protected:
    // Brings both databases to the same three rows before the store is attached. A fatal failure
    // or a skip in here keeps the test body from running.
    void SetUp() override {
        if (GetParam() == "pg") {
            pg = std::make_unique<vtest::TempPgDatabase>(tr);
            VEMB_REQUIRE_PG(*pg);
            // The columns are varchar here and char on SQLite because PostgreSQL pads char(n) with
            // blanks and SQLite does not; padded values would not equal texts such as "alpha".
            exec(u"create table t (k varchar(3) not null, name varchar(10), n numeric(9,2), i integer, d date, "
                 "primary key (k))"_qs);
        } else {
            ASSERT_TRUE(dir.isValid());
            // An empty file is a valid empty SQLite database. The temporary QFile closes it at the
            // end of the statement, before Connect opens it by its name relative to the base
            // directory.
            QFile(dir.filePath(u"t.db"_qs)).open(QIODevice::WriteOnly);
            tr.DBMS = u"SQLite"_qs;
            tr.Database = u"t.db"_qs;
            tr.setBaseDirectory(dir.path());
            ASSERT_EQ(tr.Connect(), 0) << qPrintable(tr.SQLErrText);
            exec(u"create table t (k char(3) not null, name char(10), n numeric(9,2), i integer, d date, "
                 "primary key (k))"_qs);
        }
        // The three rows cover the cases the tests turn on: a has a value in each column, b has
        // null in n and d, and c has an empty name, which must not be confused with null, and null
        // in i and d.
        exec(u"insert into t values ('a', 'alpha', 1.5, 1, '2020-01-02')"_qs);
        exec(u"insert into t values ('b', 'beta', null, 2, null)"_qs);
        exec(u"insert into t values ('c', '', 3, null, null)"_qs);
        ds.SetDataObject(tDef());
        ds.SetTransObject(tr);
        // Records what Update sends as "sql [arg,arg]", with an invalid argument shown as null.
        // The 0 it returns lets the statement run. What goes through exec() or tr directly is not
        // recorded, so statements holds the store's own work.
        ds.setSqlPreview([this](const QString &sql, const QVariantList &args) {
            QStringList a;
            for (const QVariant &v : args)
                a << (v.isValid() ? v.toString() : u"null"_qs);
            statements << sql + u" ["_qs + a.join(u',') + u']';
            return 0;
        });
    }
    // A failed assertion in a helper returns from the helper alone; the caller runs on with the
    // failure recorded.
    void exec(const QString &sql) { ASSERT_TRUE(tr.exec(sql)) << qPrintable(sql) << qPrintable(tr.SQLErrText); }
    // The table as one string, read through the transaction and not through the store, so that it
    // shows what was really written. Null becomes "-" and an empty text stays empty: row c reads
    // "c||3|-". Column d is left out.
    QString table() {
        QStringList out;
        tr.select(u"select k, name, n, i from t order by k"_qs, {}, [&](const QSqlRecord &r) {
            QStringList f;
            for (int i = 0; i < 4; ++i)
                f << (r.value(i).isNull() ? u"-"_qs : r.value(i).toString());
            out << f.join(u'|');
            return true;
        });
        return out.join(u' ');
    }

    // Members are destroyed from the last to the first: the store goes before the PostgreSQL
    // database and the transaction it uses, and the directory with the SQLite file goes last.
    QTemporaryDir dir;
    rt::Transaction tr;
    std::unique_ptr<vtest::TempPgDatabase> pg;
    rt::DataStore ds;
    QStringList statements;
};

// The lambda makes the parameter the end of the test's name, so a failure says which database it
// came from.
INSTANTIATE_TEST_SUITE_P(Dbms, Store, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

// Reads each column type by name or number. Names are found whatever their case, a null number
// comes back as an empty optional, and the empty name of row c must be empty without being null.
TEST_P(Store, RetrievesTypedValuesWithNullDistinctFromEmpty) {
    ASSERT_EQ(ds.Retrieve(), 3);
    EXPECT_EQ(ds.GetItemString(1, u"NAME"_qs), u"alpha"_qs);
    EXPECT_EQ(ds.GetItemNumber(1, 3), 1.5);
    EXPECT_EQ(ds.GetItemNumber(1, u"i"_qs), 1.0);
    EXPECT_EQ(ds.GetItemDate(1, u"d"_qs), QDate(2020, 1, 2));
    EXPECT_FALSE(ds.GetItem(2, u"n"_qs).isValid());
    EXPECT_FALSE(ds.GetItemNumber(2, u"n"_qs).has_value());
    EXPECT_TRUE(ds.GetItemString(3, u"name"_qs).isEmpty());
    EXPECT_FALSE(ds.GetItemString(3, u"name"_qs).isNull());
    EXPECT_TRUE(ds.IsNull(3, u"i"_qs));
    EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::NotModified);
}

// Walks one row through the status changes. The steps build on each other, row 4 being the one
// inserted by the second step, so they can't be reordered or run singly.
TEST_P(Store, StatusesFollowTheOperations) {
    ASSERT_EQ(ds.Retrieve(), 3);
    struct Step {
        const char *what;
        std::function<void()> act;
        long row;
        RowStatus row_status;
    };
    // Setting NotModified or DataModified on a whole row is relative to what it is: on a row that
    // is not in the database yet they give New and NewModified, so it stays an insert. Item and
    // row also move together: marking item 2 marks row 2, and clearing its only marked item clears
    // it.
    const std::vector<Step> steps = {
        {"set on a retrieved row", [&] { ds.SetItem(1, u"name"_qs, u"x"_qs); }, 1, RowStatus::DataModified},
        {"insert", [&] { ds.InsertRow(0); }, 4, RowStatus::New},
        {"set on a new row", [&] { ds.SetItem(4, u"k"_qs, u"d"_qs); }, 4, RowStatus::NewModified},
        {"row status back to not modified", [&] { ds.SetItemStatus(1, 0, Buffer::Primary, RowStatus::NotModified); },
         1, RowStatus::NotModified},
        {"new-modified set not modified becomes new",
         [&] { ds.SetItemStatus(4, 0, Buffer::Primary, RowStatus::NotModified); }, 4, RowStatus::New},
        {"an item marked modified marks the row", [&] { ds.SetItemStatus(2, 2, Buffer::Primary, RowStatus::DataModified); },
         2, RowStatus::DataModified},
        {"clearing the only item clears the row", [&] { ds.SetItemStatus(2, 2, Buffer::Primary, RowStatus::NotModified); },
         2, RowStatus::NotModified},
        {"a new row marked data-modified becomes new-modified",
         [&] { ds.SetItemStatus(4, 0, Buffer::Primary, RowStatus::DataModified); }, 4, RowStatus::NewModified},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(ds.GetItemStatus(s.row, 0), s.row_status) << s.what;
    }
    EXPECT_EQ(ds.ModifiedCount(), 1);   // row 4; rows 1 and 2 were set back
    EXPECT_EQ(ds.GetItemStatus(2, u"name"_qs), RowStatus::NotModified);
    // Changing one item marks that item and its row but not the neighbouring items; Update relies
    // on this to set only the changed columns.
    ds.SetItem(3, 2, u"y"_qs);
    EXPECT_EQ(ds.GetItemStatus(3, u"name"_qs), RowStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(3, u"k"_qs), RowStatus::NotModified);
    // The last argument asks for the value as retrieved. Row c had an empty name, so "" comes back
    // and not "y".
    EXPECT_EQ(ds.GetItemString(3, u"name"_qs, Buffer::Primary, true), u""_qs) << "the original value is kept";
}

// Mixes the kinds of change in one Update and checks the exact statements. Deletes come first,
// then updates in row order, then inserts, and the where clause carries the key as it was
// retrieved, not as it is now.
TEST_P(Store, UpdateWritesOneStatementPerChangedRowByOriginalKeys) {
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(1, u"name"_qs, u"A1"_qs);   // update of one column
    ds.SetItem(2, u"k"_qs, u"z"_qs);       // key change: located by "b"
    ds.DeleteRow(3);                        // delete by "c"
    // InsertRow(0) appends. With c deleted the store has two rows, so n is 3, blank is 4 and gone
    // is 5.
    const long n = ds.InsertRow(0);
    ds.SetItem(n, u"k"_qs, u"e"_qs);
    ds.SetItem(n, u"n"_qs, 7.25);
    const long blank = ds.InsertRow(0);     // never filled: no statement
    EXPECT_EQ(ds.GetItemStatus(blank, 0), RowStatus::New);
    const long gone = ds.InsertRow(0);      // filled, then deleted: no statement
    ds.SetItem(gone, u"k"_qs, u"f"_qs);
    // A row that never reached the database is dropped instead of going to the delete buffer, so
    // the deleted count below stays at 1, for c.
    ds.DeleteRow(gone);
    EXPECT_EQ(ds.DeletedCount(), 1);

    ASSERT_EQ(ds.Update(), 1) << qPrintable(ds.lastError());
    // An update names only the changed column, with the new value first and the old key last:
    // [z,b] moves b to z. An insert names all five columns and sends null for those not filled.
    EXPECT_EQ(statements, QStringList({
                              u"delete from t where k = ? [c]"_qs,
                              u"update t set name = ? where k = ? [A1,a]"_qs,
                              u"update t set k = ? where k = ? [z,b]"_qs,
                              u"insert into t (k, name, n, i, d) values (?, ?, ?, ?, ?) [e,null,7.25,null,null]"_qs,
                          }));
    EXPECT_EQ(table(), u"a|A1|1.5|1 e|-|7.25|- z|beta|-|2"_qs);
    // Statuses stay until ResetUpdate.
    EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::DataModified);
    // Update alone does not clear the delete buffer either, so a caller whose transaction is
    // rolled back can try again.
    EXPECT_EQ(ds.DeletedCount(), 1);
    ds.ResetUpdate();
    EXPECT_EQ(ds.ModifiedCount(), 0);
    EXPECT_EQ(ds.DeletedCount(), 0);
    // The blank row stays New after the reset: it was never written, so it must not pass for a
    // stored row.
    EXPECT_EQ(ds.GetItemStatus(blank, 0), RowStatus::New);
    statements.clear();
    // With the statuses reset, a second Update succeeds and sends nothing, although the blank row
    // is still there.
    ASSERT_EQ(ds.Update(), 1);
    EXPECT_TRUE(statements.isEmpty());
}

// Rows a and b exchange keys. Updating them one by one would fail at once, since setting a to b
// meets the b still stored under the primary key. The rows are taken out and put back whole, so
// alpha ends under b and beta under a with their other values intact.
TEST_P(Store, SwappedKeysAreWrittenAsDeleteThenInsert) {
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(1, u"k"_qs, u"b"_qs);
    ds.SetItem(2, u"k"_qs, u"a"_qs);
    ASSERT_EQ(ds.Update(), 1) << qPrintable(ds.lastError());
    EXPECT_EQ(table(), u"a|beta|-|2 b|alpha|1.5|1 c||3|-"_qs);
}

// The insert comes after the delete and the update, so by the time it fails there is work to undo.
// The table must be as before, while the store keeps its changes and its delete buffer, which
// makes correcting the key and calling Update again enough.
TEST_P(Store, AFailedUpdateRollsBackAndKeepsRowsAndStatusesForASecondTry) {
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(1, u"name"_qs, u"changed"_qs);
    ds.DeleteRow(2);
    const long n = ds.InsertRow(0);
    ds.SetItem(n, u"k"_qs, u"c"_qs);   // the key of a stored row: the insert fails
    const QString before = table();
    EXPECT_EQ(ds.Update(), -1);
    EXPECT_FALSE(ds.lastError().isEmpty());
    EXPECT_EQ(tr.SQLCode, -1);
    EXPECT_EQ(table(), before) << "the statements before the failing one are rolled back";
    EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(n, 0), RowStatus::NewModified);
    EXPECT_EQ(ds.DeletedCount(), 1);
    // The user corrects the key and saves again.
    ds.SetItem(n, u"k"_qs, u"d"_qs);
    ASSERT_EQ(ds.Update(), 1) << qPrintable(ds.lastError());
    EXPECT_EQ(table(), u"a|changed|1.5|1 c||3|- d|-|-|-"_qs);
}

// Inside an open scope Update does not commit for itself, so the caller's rollback takes its
// statement back too. The status is still DataModified afterwards, and UpdateStores, run with no
// scope around it, writes the same change again, commits it and resets the status.
TEST_P(Store, UpdateJoinsTheCallersTransaction) {
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(1, u"name"_qs, u"inside"_qs);
    {
        rt::TransactionScope scope(tr);
        ASSERT_EQ(ds.Update(), 1);
        scope.rollback();
    }
    // Only the start of the string is compared: "a|alpha" is 7 characters and "a|inside" is 8.
    EXPECT_EQ(table().left(7), u"a|alpha"_qs);
    EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::DataModified);
    ASSERT_TRUE(rt::UpdateStores({&ds}));
    EXPECT_EQ(table().left(8), u"a|inside"_qs);
    EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::NotModified);
}

// The row is deleted behind the store's back, so its update matches no row. To the database that
// is no error; the store has to count the rows touched, and it reports that the row no longer
// exists.
TEST_P(Store, AStaleRowIsAFailureNotASilentSuccess) {
    ASSERT_EQ(ds.Retrieve(), 3);
    exec(u"delete from t where k = 'a'"_qs);
    ds.SetItem(1, u"name"_qs, u"lost"_qs);
    EXPECT_EQ(ds.Update(), -1);
    EXPECT_TRUE(ds.lastError().contains(u"已不存在"_qs)) << qPrintable(ds.lastError());
}

// Follows a retrieve through its events: start, one call per row with its number, then end with
// the result. With the argument a the condition k > ? leaves b and c, hence two rows.
TEST_P(Store, RetrieveBindsArgumentsAndRunsItsEvents) {
    QStringList events;
    ds.setRetrieveStart([&] {
        events << u"start"_qs;
        return 0;
    });
    ds.setRetrieveRow([&](long row) {
        events << QString::number(row);
        return 0;
    });
    ds.setRetrieveEnd([&](long rows) { events << u"end %1"_qs.arg(rows); });
    ds.SetSQLSelect(u"select k, name, n, i, d from t where k > ? order by k"_qs);
    EXPECT_EQ(ds.Retrieve(u"a"_qs), 2);
    EXPECT_EQ(events, QStringList({u"start"_qs, u"1"_qs, u"2"_qs, u"end 2"_qs}));
    events.clear();
    ds.SetSQLSelect(u"select k, name from nosuch"_qs);
    EXPECT_EQ(ds.Retrieve(), -1);
    // When the select fails the end event still runs, with -1 and no row events between, so code
    // that pairs start with end can rely on it. The store is left empty.
    EXPECT_EQ(events, QStringList({u"start"_qs, u"end -1"_qs}));
    EXPECT_EQ(ds.RowCount(), 0);
}

// Carries a row of nulls through a copy by items and a copy by RowsCopy, then through the
// database. At no step may a null text turn into an empty one.
TEST_P(Store, ANullTextStaysNullThroughEveryCopy) {
    exec(u"insert into t values ('n', null, null, null, null)"_qs);
    ASSERT_EQ(ds.Retrieve(), 4);
    const long src = ds.Find([](const rt::RowRef &r) { return r.GetItemString(1) == u"n"; }, 1, 4);
    ASSERT_GT(src, 0);
    rt::DataStore copy(tDef());
    copy.SetTransObject(tr);
    const long r = copy.InsertRow(0);
    for (int c = 1; c <= ds.ColumnCount(); ++c)
        ASSERT_EQ(copy.SetItem(r, c, ds.GetItemString(src, c)), 1) << c;
    // The copied key n is already stored, so the copy gets its own. The row from RowsCopy is
    // appended as row 2 and becomes o for the same reason.
    copy.SetItem(r, 1, u"m"_qs);
    EXPECT_TRUE(copy.IsNull(r, 2)) << "GetItemString of a null gives a null QString, and that sets null";
    ASSERT_EQ(ds.RowsCopy(src, src, Buffer::Primary, copy, 0, Buffer::Primary), 1);
    copy.SetItem(2, 1, u"o"_qs);
    EXPECT_TRUE(copy.IsNull(2, 2));
    ASSERT_TRUE(rt::UpdateStores({&copy})) << qPrintable(tr.SQLErrText);
    // The three are n itself and its copies m and o.
    EXPECT_EQ(tr.selectValue(u"select count(*) from t where name is null"_qs)->toInt(), 3);
    EXPECT_EQ(tr.selectValue(u"select count(*) from t where name = ''"_qs)->toInt(), 1) << "only row c holds ''";
    // "" stays the empty text.
    copy.SetItem(1, 2, u""_qs);
    // The other direction: an empty but not null QString sets an empty text. That holds for a text
    // column; for a number "" means null, as the conversion cases of Rows show.
    EXPECT_FALSE(copy.IsNull(1, 2));
}

// A table whose key columns do not single out a row (as userlist is keyed).
class KeylessStore : public Store {
protected:
    // Adds a table without a primary key in which a occurs twice and one key is null, and
    // retrieves it into a second store.
    void SetUp() override {
        Store::SetUp();
        // A skip or a fatal failure in the base returns only from the base's SetUp. Without this
        // check the statements below would run with no database behind them.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"create table u (k varchar(3), name varchar(10))"_qs);
        exec(u"insert into u values ('a', 'one')"_qs);
        exec(u"insert into u values ('a', 'two')"_qs);
        exec(u"insert into u values ('b', 'three')"_qs);
        exec(u"insert into u values (null, 'four')"_qs);
        def.name = u"d_u"_qs;
        def.select = u"select k, name from u order by name"_qs;
        def.updateTable = u"u"_qs;
        def.keyColumns = {u"k"_qs};
        def.columns = {column(u"k"_qs, ColType::Char, 3), column(u"name"_qs, ColType::Char, 10)};
        us.SetDataObject(def);
        us.SetTransObject(tr);
        // The order by name fixes the row numbers used in the test: 1 is four (null key), 2 is one
        // (a), 3 is three (b), 4 is two (a).
        ASSERT_EQ(us.Retrieve(), 4);   // four one three two
    }
    // The whole table as "key:name" pairs in the order of the names, with a null key shown as "-".
    QString names() {
        QStringList out;
        tr.select(u"select coalesce(k, '-'), name from u order by name"_qs, {}, [&](const QSqlRecord &r) {
            out << r.value(0).toString() + u':' + r.value(1).toString();
            return true;
        });
        return out.join(u' ');
    }
    rt::DataWindowDef def;
    rt::DataStore us;
};

INSTANTIATE_TEST_SUITE_P(Dbms, KeylessStore, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

// A delete or update whose key matches two rows must fail and change neither. Deleting "one" goes
// by key a, which would also take "two", so the store sees 2 rows touched, names that count in its
// error and rolls back.
TEST_P(KeylessStore, AnUpdateOrDeleteByKeyMustTouchExactlyOneRow) {
    const QString before = names();
    ASSERT_EQ(us.DeleteRow(2), 1);   // "one", key a: two rows carry it
    EXPECT_EQ(us.Update(), -1);
    EXPECT_TRUE(us.lastError().contains(u"2行"_qs)) << qPrintable(us.lastError());
    EXPECT_EQ(names(), before) << "neither row is deleted";
    // Reset drops the pending delete with the rows. Each part of the test starts from a fresh
    // retrieve, or the refused change would be sent again with the next one.
    us.Reset();
    ASSERT_EQ(us.Retrieve(), 4);
    us.SetItem(4, 2, u"zwei"_qs);   // "two", key a
    EXPECT_EQ(us.Update(), -1);
    EXPECT_EQ(names(), before);
    us.Reset();
    ASSERT_EQ(us.Retrieve(), 4);
    // One row by its key, and one by a null key ("k is null").
    us.SetItem(3, 2, u"drei"_qs);
    us.SetItem(1, 2, u"vier"_qs);
    // Key b belongs to one row and the null key to one row, so both updates go through. The null
    // key works only because it is compared with "is null": "k = null" would match nothing.
    ASSERT_EQ(us.Update(), 1) << qPrintable(us.lastError());
    EXPECT_EQ(names(), u"b:drei a:one a:two -:vier"_qs);
}

// A chain has the same problem as a swap: written in row order, a to b meets the stored b before
// that has moved on to c. With wholeRow the store rewrites the rows and the values move along with
// their new keys; without it, Update refuses.
TEST_P(Store, KeyChainsAndSwapsAreWrittenOnlyForWholeRowDefinitions) {
    ASSERT_EQ(ds.Retrieve(), 3);
    // a -> b, b -> c, c -> d: each new key is the old key of the next row.
    ds.SetItem(1, 1, u"b"_qs);
    ds.SetItem(2, 1, u"c"_qs);
    ds.SetItem(3, 1, u"d"_qs);
    ASSERT_EQ(ds.Update(), 1) << qPrintable(ds.lastError());
    EXPECT_EQ(table(), u"b|alpha|1.5|1 c|beta|-|2 d||3|-"_qs);
    // Makes the chain's new keys the stored state; without the reset the changes would stay
    // pending in ds.
    ds.ResetUpdate();

    rt::DataWindowDef partial = tDef();
    partial.wholeRow = false;
    rt::DataStore p(partial);
    p.SetTransObject(tr);
    ASSERT_EQ(p.Retrieve(), 3);
    // The stored keys are now b, c and d, so this exchanges the first two. The definition may not
    // rewrite whole rows, so Update reports a conflict and the table stays as the chain left it.
    p.SetItem(1, 1, u"c"_qs);
    p.SetItem(2, 1, u"b"_qs);
    EXPECT_EQ(p.Update(), -1);
    EXPECT_TRUE(p.lastError().contains(u"冲突"_qs)) << qPrintable(p.lastError());
    EXPECT_EQ(table(), u"b|alpha|1.5|1 c|beta|-|2 d||3|-"_qs);
}

// Row b is changed and then filtered out of sight. Its change must still be written, and its
// status reset in the filter buffer as well: hiding a row is no reason to lose the edit.
TEST_P(Store, UpdateWritesTheRowsTheFilterHides) {
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(2, 2, u"hidden"_qs);
    ds.SetFilter([](const rt::RowRef &r) { return r.GetItemString(1) != u"b"; });
    ds.Filter();
    ASSERT_EQ(ds.RowCount(), 2);
    ASSERT_EQ(ds.FilteredCount(), 1);
    ASSERT_TRUE(rt::UpdateStores({&ds})) << qPrintable(tr.SQLErrText);
    EXPECT_EQ(table(), u"a|alpha|1.5|1 b|hidden|-|2 c||3|-"_qs);
    EXPECT_EQ(ds.GetItemStatus(1, 0, Buffer::Filter), RowStatus::NotModified);
}

// The return values of the events steer the retrieve. A start event giving 2 keeps the old rows,
// so the second retrieve makes 3 into 6.
TEST_P(Store, RetrieveAppendsOrStopsAsItsEventsSay) {
    ds.setRetrieveStart([] { return 2; });   // keep the rows and append
    ASSERT_EQ(ds.Retrieve(), 3);
    ASSERT_EQ(ds.Retrieve(), 6);
    // With no start event a retrieve replaces the rows again, which is why the next result is 2
    // and not 8.
    ds.setRetrieveStart(nullptr);
    // Returning 1 ends the retrieve at that row but keeps it: rows a and b stay, and 2 is the
    // result, not an error.
    ds.setRetrieveRow([](long row) { return row == 2 ? 1 : 0; });
    EXPECT_EQ(ds.Retrieve(), 2);
    EXPECT_EQ(ds.GetItemString(2, 1), u"b"_qs);
}

// UpdateStores inside a caller's scope writes at once but leaves the statuses for the outcome of
// that scope. Had it reset them right away, the rollback would leave a row that looks stored while
// the table still holds alpha.
TEST_P(Store, UpdateStoresInsideTheCallersTransactionResetsOnlyAfterItsCommit) {
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(1, u"name"_qs, u"rolled"_qs);
    {
        rt::TransactionScope scope(tr);
        ASSERT_TRUE(rt::UpdateStores({&ds})) << qPrintable(tr.SQLErrText);
        EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::DataModified) << "not before the caller commits";
        scope.rollback();
    }
    EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::DataModified) << "a rollback keeps the statuses for another try";
    EXPECT_EQ(table().left(7), u"a|alpha"_qs);
    ds.SetItem(1, u"name"_qs, u"kept"_qs);
    {
        rt::TransactionScope scope(tr);
        ASSERT_TRUE(rt::UpdateStores({&ds})) << qPrintable(tr.SQLErrText);
        ASSERT_TRUE(tr.exec(u"update t set i = 9 where k = 'c'"_qs));
        EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::DataModified);
        // The commit of the outer scope is what resets the statuses. The caller's own statement on
        // row c is part of the same transaction.
        ASSERT_TRUE(scope.commit());
    }
    EXPECT_EQ(ds.GetItemStatus(1, 0), RowStatus::NotModified);
    EXPECT_EQ(table(), u"a|kept|1.5|1 b|beta|-|2 c||3|9"_qs);
}

// The callback gets the amount done and the total, and false from it means stop. A stopped
// retrieve leaves the store empty; a stopped update leaves the store's changes in place and the
// table untouched.
TEST_P(Store, AProgressCallbackCanStopRetrieveAndUpdate) {
    std::vector<std::pair<qint64, qint64>> seen;
    bool stop = false;
    ds.setProgress([&](qint64 done, qint64 total) {
        seen.emplace_back(done, total);
        return !stop;
    });
    ASSERT_EQ(ds.Retrieve(), 3);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, 3);
    stop = true;
    EXPECT_EQ(ds.Retrieve(), -1);
    EXPECT_EQ(ds.RowCount(), 0);
    EXPECT_EQ(ds.lastError(), u"操作被取消。"_qs);
    stop = false;
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(1, 2, u"stopped"_qs);
    ds.DeleteRow(2);
    stop = true;
    seen.clear();
    EXPECT_EQ(ds.Update(), -1);
    // Two statements are due, the delete of b and the update of a. The last call already reports 2
    // of 2, and a stop there still takes both back.
    EXPECT_EQ(seen.back(), std::make_pair(qint64(2), qint64(2)));
    EXPECT_EQ(table(), u"a|alpha|1.5|1 b|beta|-|2 c||3|-"_qs) << "rolled back";
    EXPECT_EQ(ds.DeletedCount(), 1);
    stop = false;
    // Nothing had been reset, so the same changes go through once the callback lets them.
    ASSERT_EQ(ds.Update(), 1);
    EXPECT_EQ(table(), u"a|stopped|1.5|1 c||3|-"_qs);
}

// Turns stored values into what a user sees: a code becomes the name from its drop-down list, and
// numbers and dates follow the display format of their column. Code a is listed twice, as 甲 and
// 重复, and the first in the order of names is used.
TEST_P(Store, AStoreShowsCodeNamesAndDisplayFormatsWithoutAScreen) {
    exec(u"create table codes (code varchar(3), name varchar(10))"_qs);
    exec(u"insert into codes values ('a', '甲')"_qs);
    exec(u"insert into codes values ('b', '乙')"_qs);
    exec(u"insert into codes values ('a', '重复')"_qs);
    rt::DataWindowDef list;
    list.name = u"d_codes"_qs;
    list.select = u"select code, name from codes order by name"_qs;
    list.columns = {column(u"code"_qs, ColType::Char, 3), column(u"name"_qs, ColType::Char, 10)};
    rt::DataWindowDef shown = tDef();
    shown.columns[0].edit = rt::EditStyle::DropDown;
    shown.columns[0].dropDown.dataColumn = u"code"_qs;
    shown.columns[0].dropDown.displayColumn = u"name"_qs;
    // The definition points to the local list. It is declared before the store s and so outlives
    // it.
    shown.columns[0].dropDown.child = &list;
    shown.columns[2].displayFormat = u"#,##0.00"_qs;
    shown.columns[4].displayFormat = u"yyyy年mm月dd日"_qs;
    rt::DataStore s(shown);
    s.SetTransObject(tr);
    ASSERT_EQ(s.Retrieve(), 3);
    EXPECT_EQ(s.displayText(1, 1), u"甲"_qs) << "the first row of a code wins";
    EXPECT_EQ(s.displayText(2, 1), u"乙"_qs);
    EXPECT_EQ(s.displayText(3, 1), u"c"_qs) << "a code the list lacks shows as itself";
    EXPECT_EQ(s.displayText(1, 3), u"1.50"_qs);
    EXPECT_EQ(s.displayText(1, 5), u"2020年01月02日"_qs);
    EXPECT_EQ(s.displayText(2, 3), u""_qs) << "null";
    // The list retrieved again with other rows: the names follow.
    exec(u"update codes set name = '丙' where code = 'b'"_qs);
    // The child is a store of its own, reached by the column number; retrieving it again is what
    // brings in 丙. A column without a drop-down has no child and gives nullptr.
    ASSERT_EQ(s.GetChild(1)->Retrieve(), 3);
    EXPECT_EQ(s.CodeName(1, u"b"_qs), u"丙"_qs);
    EXPECT_EQ(s.GetChild(2), nullptr);
}

// ---- without a database --------------------------------------------------------

class Rows : public ::testing::Test {
protected:
    // No transaction is set: these tests stay within the buffers.
    void SetUp() override { ds.SetDataObject(tDef()); }
    // Appends a row with the first three columns filled; a missing n sets null. The row is new, so
    // tests that need it to look retrieved call ResetUpdate afterwards.
    long add(const QString &k, const QVariant &name, const QVariant &n = QVariant()) {
        const long r = ds.InsertRow(0);
        ds.SetItem(r, 1, k);
        ds.SetItem(r, 2, name);
        ds.SetItem(r, 3, n);
        return r;
    }
    // One column over the rows of the primary buffer, joined by blanks, null as "-". Within this
    // fixture's tests it hides the free function of the same name, which they therefore call as
    // ::column.
    QString column(int c) {
        QStringList out;
        for (long r = 1; r <= ds.RowCount(); ++r)
            out << (ds.IsNull(r, c) ? u"-"_qs : ds.GetItemString(r, c));
        return out.join(u' ');
    }
    rt::DataStore ds;
};

// Sets one value after another into the same row. A refused value must give an error; an accepted
// one must read back in its normal form, such as ".5" as "0.5" and "12.30" as "12.3".
TEST_F(Rows, SetItemConvertsAndRefusesWhatDoesNotFit) {
    const long r = ds.InsertRow(0);
    struct Case {
        int col;
        QVariant value;
        bool ok;
        const char *stored;   // GetItemString afterwards when ok
    };
    // A null in stored together with ok means the item must become null. The limits come from the
    // definition: k holds 3 GBK bytes, so 中a just fits, and n has scale 2, so 1.234 is refused
    // instead of rounded. 2023 had no 29 February.
    const std::vector<Case> cases = {
        {1, u"abc"_qs, true, "abc"},
        {1, u"abcd"_qs, false, nullptr},
        {1, u"中a"_qs, true, "中a"},
        {1, u"中文"_qs, false, nullptr},     // four GBK bytes in char(3)
        {2, 12, true, "12"},
        {3, u"12.30"_qs, true, "12.3"},
        {3, u" 7 "_qs, true, "7"},
        {3, u".5"_qs, true, "0.5"},
        {3, u"-3."_qs, true, "-3"},
        {3, u"1.234"_qs, false, nullptr},
        {3, u"x"_qs, false, nullptr},
        {3, u""_qs, true, nullptr},          // null
        {4, 3.0, true, "3"},
        {4, u"3.5"_qs, false, nullptr},
        {5, u"2024-02-29"_qs, true, "2024-02-29"},
        {5, u"2023-02-29"_qs, false, nullptr},
    };
    for (const Case &c : cases) {
        const int rc = ds.SetItem(r, c.col, c.value);
        EXPECT_EQ(rc == 1, c.ok) << c.col << " " << qPrintable(c.value.toString());
        if (c.ok && c.stored) {
            EXPECT_EQ(ds.GetItemString(r, c.col), QString::fromUtf8(c.stored));
        } else if (c.ok) {
            EXPECT_TRUE(ds.IsNull(r, c.col));
        } else {
            EXPECT_FALSE(ds.lastError().isEmpty());
        }
    }
    // The last case is a refused date, so this is the error still standing after the loop.
    EXPECT_TRUE(ds.lastError().contains(u"日期"_qs));
    ds.SetItem(r, 1, u"中文"_qs);
    // The message names the column by its label without the colon at the end: the label is "代码：".
    EXPECT_EQ(ds.lastError(), u"“代码”的长度不能超过3个字节（一个汉字占两个字节）。"_qs);
}

// Sorts the same six rows by several keys, given by name or by number, ascending unless told
// otherwise. Rows equal in the keys keep their order, also when descending: 1 and 4 share 中, and 1
// stays ahead in both directions.
TEST_F(Rows, SortsStablyByTypedKeys) {
    add(u"1"_qs, u"中"_qs, 10);
    add(u"2"_qs, u"啊"_qs, 9);
    add(u"3"_qs, QVariant(), 9);
    add(u"4"_qs, u"中"_qs, QVariant());
    add(u"5"_qs, u"b"_qs, 10);
    add(u"6"_qs, u""_qs, 9);
    struct Case {
        std::vector<rt::SortKey> keys;
        const char *order;
    };
    const std::vector<Case> cases = {
        // GBK order: ASCII, then 啊 (B0A1) before 中 (D6D0), unlike Unicode order; null first, then "".
        {{{u"name"_qs}}, "3 6 5 2 1 4"},
        {{{u"name"_qs, false}}, "1 4 2 5 6 3"},
        {{{u"n"_qs}}, "4 2 3 6 1 5"},
        {{{u"n"_qs, false}, {u"name"_qs}}, "5 1 3 6 2 4"},
        {{{3, true}, {2, false}}, "4 2 6 3 1 5"},
    };
    for (const Case &c : cases) {
        // Because the sort is stable, the order left by one case would show in the ties of the
        // next; sorting by k first removes that.
        ds.SetSort({{u"k"_qs}});   // back to the order of insertion
        ds.Sort();
        ds.SetSort(c.keys);
        ds.Sort();
        EXPECT_EQ(column(1), QString::fromLatin1(c.order));
        // Sorting again by the same keys changes nothing (stable).
        ds.Sort();
        EXPECT_EQ(column(1), QString::fromLatin1(c.order));
    }
}

// A row's number changes as rows move, its id does not. Row b starts at 1, sorts to 2 and is then
// filtered out: its id gives 0 in the primary buffer and 1 in the filter buffer until the filter
// is lifted.
TEST_F(Rows, RowIdentityAndSelectionSurviveSortAndFilter) {
    add(u"b"_qs, u"x"_qs);
    add(u"a"_qs, u"y"_qs);
    const quint64 id = ds.GetRowIdFromRow(1);
    ds.SelectRow(1, true);
    ds.SetSort({{u"k"_qs}});
    ds.Sort();
    EXPECT_EQ(ds.GetRowFromRowId(id), 2);
    EXPECT_TRUE(ds.IsSelected(2));
    EXPECT_EQ(ds.GetSelectedRow(0), 2);
    ds.SetFilter([](const rt::RowRef &r) { return r.GetItemString(u"k"_qs) != u"b"_qs; });
    ds.Filter();
    EXPECT_EQ(ds.RowCount(), 1);
    EXPECT_EQ(ds.FilteredCount(), 1);
    EXPECT_EQ(ds.GetRowFromRowId(id), 0);
    EXPECT_EQ(ds.GetRowFromRowId(id, Buffer::Filter), 1);
    ds.SetFilter(nullptr);
    ds.Filter();
    EXPECT_EQ(ds.GetRowFromRowId(id), 2);
}

// Both ends of the range are included, and a start beyond the end searches backward. With b in
// rows 2 and 4, starting at 3 finds 4, and going from 4 down to 1 finds 4 at once. Not found is 0.
TEST_F(Rows, FindSearchesForwardAndBackward) {
    for (const char *k : {"a", "b", "c", "b"})
        add(QString::fromLatin1(k), u"n"_qs);
    auto isB = [](const rt::RowRef &r) { return r.GetItemString(1) == u"b"_qs; };
    EXPECT_EQ(ds.Find(isB, 1, ds.RowCount()), 2);
    EXPECT_EQ(ds.Find(isB, 3, ds.RowCount()), 4);
    EXPECT_EQ(ds.Find(isB, ds.RowCount(), 1), 4);
    EXPECT_EQ(ds.Find(isB, 3, 3), 0);
    EXPECT_EQ(ds.Find([](const rt::RowRef &) { return false; }, 1, 4), 0);
}

// Imports text of tabs and line ends in GBK. The last two arguments are the first and the last
// column to fill, so each line here must have two fields; columns outside that range stay null,
// while an empty field gives an empty text.
TEST_F(Rows, ImportAppendsNewRowsOrRefusesTheWholeMember) {
    add(u"x"_qs, u"kept"_qs);
    const QByteArray good = *rt::toGbk(u"a\t名称\r\nb\t\r\n"_qs);
    EXPECT_EQ(ds.ImportString(good, u"m.txt"_qs, 1, 2), 2);
    EXPECT_EQ(ds.RowCount(), 3);
    EXPECT_EQ(ds.GetItemStatus(2, 0), RowStatus::NewModified);
    EXPECT_EQ(ds.GetItemString(2, 2), u"名称"_qs);
    EXPECT_EQ(ds.GetItemString(3, 2), u""_qs);
    EXPECT_TRUE(ds.IsNull(3, 3));

    struct Case {
        const char *what;
        QByteArray bytes;
        long code;
        long line;
        int column;
    };
    const std::vector<Case> cases = {
        {"field count", "c\tok\r\nd\r\n", rt::ImportInvalidInput, 2, 0},
        {"not GBK", "c\tok\r\nd\t\x81\x20\r\n", rt::ImportInvalidInput, 2, 2},
        {"too wide", "c\tok\r\ndddd\tx\r\n", rt::ImportInvalidInput, 2, 1},
        {"unterminated quote", "c\t\"ok\r\n", rt::ImportInvalidInput, 1, 2},
        {"zero bytes", "", rt::ImportEmptyFile, 0, 0},
        {"line ends only", "\r\n\r\n", rt::ImportNoRows, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ds.ImportString(c.bytes, u"xsjg.TXT"_qs, 1, 2), c.code) << c.what;
        EXPECT_EQ(ds.RowCount(), 3) << c.what << ": the store is unchanged";
        EXPECT_EQ(ds.lastImportError().line, c.line) << c.what;
        EXPECT_EQ(ds.lastImportError().column, c.column) << c.what;
        EXPECT_EQ(ds.lastImportError().member, u"xsjg.TXT"_qs) << c.what;
    }
    // The first column lies after the last, which is refused as an argument before the text
    // matters.
    EXPECT_EQ(ds.ImportString("c\tok\r\n", u"m"_qs, 4, 3), rt::ImportInvalidArgument);
}

// Writes the rows as GBK text and reads them back as bytes. A value containing a tab is quoted,
// and a null becomes an empty field; since an import reads an empty text field as "", a null text
// does not come back as null.
TEST_F(Rows, SaveAsWritesEveryColumnAndNamesTheFaultyCell) {
    QByteArray out;
    ASSERT_EQ(ds.SaveAsText(&out), 1);
    EXPECT_TRUE(out.isEmpty());
    add(u"a"_qs, u"中\t文"_qs, 2.5);
    ds.SetItem(1, 5, QDate(2021, 3, 4));
    add(u"b"_qs, QVariant());
    ASSERT_EQ(ds.SaveAsText(&out), 1);
    EXPECT_EQ(out, *rt::toGbk(u"a\t\"中\t文\"\t2.5\t\t2021-03-04\r\nb\t\t\t\t\r\n"_qs));
    ASSERT_EQ(ds.SaveAsText(&out, true), 1);
    EXPECT_TRUE(out.startsWith("k\tname\tn\ti\td\r\n"));

    // The store accepts the character, and the fault appears only on writing, where the error
    // gives the row, column and column name.
    ds.SetItem(2, 2, u"x\U0001F600"_qs);   // not in GBK
    EXPECT_EQ(ds.SaveAsText(&out), -1);
    EXPECT_TRUE(ds.lastError().contains(u"第2行第2列（name）"_qs)) << qPrintable(ds.lastError());

    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_qs);
    QFile old(path);
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    // Row 2 still can't be written. The target must not be emptied before the text is known to be
    // complete, or the older content would be gone.
    EXPECT_EQ(ds.SaveAs(path), -1);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray("old")) << "a failed SaveAs keeps the older file";
}

// Copies are new to whatever store they land in, so they are NewModified although their sources
// were just reset to not modified.
TEST_F(Rows, RowsCopyGivesNewModifiedCopies) {
    add(u"a"_qs, u"x"_qs, 1);
    add(u"b"_qs, u"y"_qs, 2);
    ds.ResetUpdate();
    rt::DataStore other(tDef());
    ASSERT_EQ(ds.RowsCopy(1, 2, Buffer::Primary, other, 0, Buffer::Primary), 1);
    ASSERT_EQ(other.RowCount(), 2);
    EXPECT_EQ(other.GetItemStatus(2, 0), RowStatus::NewModified);
    EXPECT_EQ(other.GetItemString(2, 2), u"y"_qs);
    EXPECT_NE(other.GetRowIdFromRow(1), 0u);
    // A store may be its own target. Row 2, b, goes in before row 1, which gives b a b.
    ASSERT_EQ(ds.RowsCopy(2, 2, Buffer::Primary, ds, 1, Buffer::Primary), 1);
    EXPECT_EQ(column(1), u"b a b"_qs);
}

// The target's column types and widths decide. The number 1.5 becomes text because n is a char
// column there, while "longer" needs 6 bytes where 2 are allowed.
TEST_F(Rows, RowsCopyAcrossDefinitionsConvertsOrFailsWhole) {
    add(u"a"_qs, u"x"_qs, 1.5);
    add(u"b"_qs, u"longer"_qs, 2);
    rt::DataWindowDef narrow;
    narrow.name = u"d_narrow"_qs;
    narrow.columns = {::column(u"k"_qs, ColType::Char, 3), ::column(u"name"_qs, ColType::Char, 2),
                      ::column(u"n"_qs, ColType::Char, 5)};
    rt::DataStore other(narrow);
    ASSERT_EQ(ds.RowsCopy(1, 1, Buffer::Primary, other, 0, Buffer::Primary), 1);
    EXPECT_EQ(other.GetItemString(1, 3), u"1.5"_qs) << "the number becomes the target's text";
    // Row 1 would fit, but the range is taken as a whole, so it is not added either. The error is
    // set on the target store, not on the source.
    EXPECT_EQ(ds.RowsCopy(1, 2, Buffer::Primary, other, 0, Buffer::Primary), -1) << "\"longer\" in char(2)";
    EXPECT_FALSE(other.lastError().isEmpty());
    EXPECT_EQ(other.RowCount(), 1) << "a failed copy adds no row";
}

// The one width test in GBK bytes: SetItem, the store's import and the tab
// reader answer alike.
TEST(Width, EveryPathCountsGbkBytesAlike) {
    struct Case {
        QString text;
        int width;
        bool fits;
    };
    const std::vector<Case> cases = {
        {u"€"_qs, 1, true},           // code page 936 writes it as one byte, 0x80
        {u"a€"_qs, 2, true},
        {u"中"_qs, 1, false},
        {u"中"_qs, 2, true},
        {u"中文a"_qs, 4, false},
        {u"abcd"_qs, 4, true},
        {u"abcde"_qs, 4, false},
    };
    // Puts each text through four ways in: SetItem, ImportString, readTabText and gbkFits. They
    // must agree, or a value typed by hand could be refused on import. 中文a makes 5 bytes and fails
    // at width 4 although it has only three characters.
    for (const Case &c : cases) {
        rt::DataWindowDef d;
        d.name = u"d_w"_qs;
        d.columns = {column(u"v"_qs, ColType::Char, c.width)};
        rt::DataStore ds(d);
        const long r = ds.InsertRow(0);
        EXPECT_EQ(ds.SetItem(r, 1, c.text) == 1, c.fits) << qPrintable(c.text);
        const QByteArray line = *rt::toGbk(c.text) + "\r\n";
        EXPECT_EQ(ds.ImportString(line, u"w.txt"_qs) == 1, c.fits) << qPrintable(c.text);
        EXPECT_EQ(rt::readTabText(line, rt::tabLayout(d), u"w.txt"_qs).has_value(), c.fits) << qPrintable(c.text);
        EXPECT_EQ(rt::gbkFits(c.text, c.width), c.fits) << qPrintable(c.text);
    }
}

// A value that would lose something by conversion is refused, not rounded or cut: 1.0000000001 is
// no integer, and a time other than midnight does not belong in a date. Store and tab reader must
// name the same line and column.
TEST_F(Rows, ValuesThatWouldBeCutShortAreRefusedWithMemberLineAndColumn) {
    struct Case {
        const char *line;
        int column;
    };
    const std::vector<Case> refused = {
        {"a\tx\t\t1.0000000001\t", 4},
        {"a\tx\t\t\t2020-01-02 garbage", 5},
        {"a\tx\t\t\t2020-01-02 12:30:00", 5},
        {"a\tx\t1.005\t\t", 3},
        {"a\tx\t\t1.5\t", 4},
    };
    for (const Case &c : refused) {
        const QByteArray bytes = QByteArray("k\tok\t\t\t\r\n") + c.line + "\r\n";
        EXPECT_EQ(ds.ImportString(bytes, u"cgb.TXT"_qs), rt::ImportInvalidInput) << c.line;
        EXPECT_EQ(ds.lastImportError().member, u"cgb.TXT"_qs);
        EXPECT_EQ(ds.lastImportError().line, 2) << c.line;
        EXPECT_EQ(ds.lastImportError().column, c.column) << c.line;
        rt::TabTextError err;
        EXPECT_FALSE(rt::readTabText(bytes, rt::tabLayout(tDef()), u"cgb.TXT"_qs, &err)) << c.line;
        EXPECT_EQ(err.line, 2) << c.line;
        EXPECT_EQ(err.column, c.column) << c.line;
    }
    EXPECT_EQ(ds.RowCount(), 0);
    // What loses nothing is read: zeros past the scale, a midnight time.
    ASSERT_EQ(ds.ImportString("a\tx\t1.500\t3.0\t2020-01-02 00:00:00\r\n"), 1);
    EXPECT_EQ(ds.GetItemNumber(1, 3), 1.5);
    EXPECT_EQ(ds.GetItemNumber(1, 4), 3.0);
    EXPECT_EQ(ds.GetItemDate(1, 5), QDate(2020, 1, 2));
    // SetItem follows the same rule.
    EXPECT_EQ(ds.SetItem(1, 4, u"1.0000000001"_qs), -1);
    EXPECT_EQ(ds.SetItem(1, 3, u"1.005"_qs), -1);
    EXPECT_EQ(ds.SetItem(1, 5, u"2020-01-02 garbage"_qs), -1);
    EXPECT_EQ(ds.GetItemNumber(1, 4), 3.0) << "a refused value changes nothing";
}

// Starts the import at column 2, so the first field of a line goes to memo and k is left alone.
// The memo is long enough to show that a field is not bound to a 64 KiB buffer.
TEST_F(Rows, ImportFromALaterColumnAndOfAWideRow) {
    rt::DataWindowDef d;
    d.name = u"d_long"_qs;
    d.columns = {::column(u"k"_qs, ColType::Char, 3), ::column(u"memo"_qs, ColType::LongVarchar),
                 ::column(u"price"_qs, ColType::Char, 4)};
    rt::DataStore s(d);
    const QString memo = QString(70000, u'长');   // 140,000 GBK bytes: a row over 64 KiB
    const QByteArray bytes = *rt::toGbk(memo) + "\t5\x80\r\n" + "short\t\r\n";
    ASSERT_EQ(s.ImportString(bytes, u"m.txt"_qs, 2), 2) << qPrintable(s.lastError());
    EXPECT_TRUE(s.IsNull(1, 1)) << "columns before the first stay null";
    EXPECT_EQ(s.GetItemString(1, 2), memo);
    EXPECT_EQ(s.GetItemString(1, 3), u"5€"_qs);
    EXPECT_EQ(s.GetItemString(2, 2), u"short"_qs);
    EXPECT_EQ(s.GetItemString(2, 3), u""_qs);
    // Only the imported columns are marked modified; k was not touched and stays NotModified
    // within its new row.
    EXPECT_EQ(s.GetItemStatus(1, 1), RowStatus::NotModified);
    EXPECT_EQ(s.GetItemStatus(1, 2), RowStatus::DataModified);
    QByteArray out;
    ASSERT_EQ(s.SaveAsText(&out), 1);
    // Saving writes all the columns, so a tab for the null k appears before each line that was
    // imported without it.
    EXPECT_EQ(out, "\t" + bytes.left(bytes.indexOf("\r\n") + 2) + "\tshort\t\r\n");
}

// Rewriting a row as delete then insert needs a value for each column; with n not updatable its
// content would be lost on a key swap. The definition is refused up front, with the column named,
// unless wholeRow is off. A key column that does not exist is a fault as well.
TEST(Definition, AWholeRowDefinitionWithAColumnItCannotWriteIsRefused) {
    rt::DataWindowDef d = tDef();
    d.columns[2].updatable = false;
    EXPECT_FALSE(d.fault().isEmpty());
    rt::DataStore ds;
    EXPECT_EQ(ds.SetDataObject(d), -1);
    EXPECT_TRUE(ds.lastError().contains(u"n"_qs)) << qPrintable(ds.lastError());
    d.wholeRow = false;   // then a swap is refused at Update instead
    EXPECT_TRUE(d.fault().isEmpty());
    EXPECT_EQ(ds.SetDataObject(d), 1);
    rt::DataWindowDef k = tDef();
    k.keyColumns = {u"nosuch"_qs};
    EXPECT_FALSE(k.fault().isEmpty());
}

// Every row's id leads back to it, in every buffer, whatever moved.
void expectIdsLeadBack(const rt::DataStore &ds, const char *after) {
    for (Buffer b : {Buffer::Primary, Buffer::Filter, Buffer::Delete}) {
        const long n = b == Buffer::Primary ? ds.RowCount() : b == Buffer::Filter ? ds.FilteredCount() : ds.DeletedCount();
        for (long r = 1; r <= n; ++r)
            ASSERT_EQ(ds.GetRowFromRowId(ds.GetRowIdFromRow(r, b), b), r) << after << " buffer " << int(b);
    }
}

// Runs a chain of changes and after each compares the lookups by id and key with a plain walk over
// the rows. An index that misses one kind of change shows up at the step that caused it.
TEST_F(Rows, RowIdsAndKeysFollowEveryChange) {
    // Keys 0 to 11 are unique and the names n0, n1, n2 repeat four times each, which gives both
    // FindByKey and CountByKey something to do.
    for (int i = 0; i < 12; ++i)
        add(QString::number(i), QStringLiteral("n%1").arg(i % 3), i);
    ds.ResetUpdate();
    quint64 gone = 0;
    // The key index against a plain search, after each step.
    auto check = [&](const char *after) {
        expectIdsLeadBack(ds, after);
        for (long r = 1; r <= ds.RowCount(); ++r) {
            const QString k = ds.GetItemString(r, 1);
            const long linear = ds.Find([&](const rt::RowRef &x) { return x.GetItemString(1) == k; }, 1, ds.RowCount());
            ASSERT_EQ(ds.FindByKey({1}, {k}), linear) << after << " " << qPrintable(k);
        }
        for (const QString &name : {u"n0"_qs, u"n1"_qs, u"n2"_qs, u"x"_qs}) {
            long both = 0;
            for (long r = 1; r <= ds.RowCount(); ++r)
                both += ds.GetItemString(r, 2) == name;
            ASSERT_EQ(ds.CountByKey({u"name"_qs}, {name}), both) << after << " " << qPrintable(name);
        }
    };
    check("start");
    struct Step {
        const char *what;
        std::function<void()> act;
    };
    // The steps build on each other, and row numbers refer to the state at that point. After w is
    // inserted and dropped the keys are 0 1 z y 4 5 and so on; the set 1, 3, 5 takes 0, z and 4,
    // and the range 2 to 3 then takes y and 5. Sorting the rest by name, descending, gives 8 11 1
    // 7 10 6 9, of which the filter hides 1, 7 and 10.
    const std::vector<Step> steps = {
        {"SetItem of a key", [&] { ds.SetItem(3, 1, u"z"_qs); }},
        {"SetRow", [&] { ds.SetRow(4, {u"y"_qs, u"x"_qs}); }},
        {"InsertRow in the middle", [&] { ds.SetItem(ds.InsertRow(2), 1, u"w"_qs); }},
        {"DeleteRow of a new row", [&] {
             // The id has to be read before the row goes: a new row is dropped outright, and
             // nothing could be asked about it afterwards.
             gone = ds.GetRowIdFromRow(2);
             ds.DeleteRow(2);
         }},
        {"DeleteRows of a set", [&] { ds.DeleteRows(std::vector<long>{1, 3, 5}); }},
        {"DeleteRows of a range", [&] { ds.DeleteRows(2, 3); }},
        {"sort", [&] { ds.SetSort({{u"name"_qs, false}}); ds.Sort(); }},
        {"filter", [&] { ds.SetFilter([](const rt::RowRef &r) { return r.GetItemString(2) != u"n1"; }); ds.Filter(); }},
        {"RowsMove to the delete buffer", [&] { ds.RowsMove(1, 1, Buffer::Primary, ds, 0, Buffer::Delete); }},
        {"RowsMove back", [&] { ds.RowsMove(1, 1, Buffer::Delete, ds, 1, Buffer::Primary); }},
        {"ImportString", [&] { ds.ImportString("v\tn0\r\nu\tn2\r\n", u"m"_qs, 1, 2); }},
        {"AppendRows", [&] { ds.AppendRows({{u"t"_qs, u"n0"_qs}, {u"s"_qs}}); }},
        {"RowsDiscard", [&] { ds.RowsDiscard(1, 2, Buffer::Primary); }},
        {"unfilter", [&] { ds.SetFilter(nullptr); ds.Filter(); }},
    };
    for (const Step &st : steps) {
        st.act();
        check(st.what);
    }
    ASSERT_NE(gone, 0u);
    EXPECT_EQ(ds.GetRowFromRowId(gone), 0) << "a discarded row is found nowhere";
    EXPECT_EQ(ds.GetRowFromRowId(gone, Buffer::Delete), 0);
    EXPECT_EQ(ds.FindByKey({1}, {u"nosuch"_qs}), 0);
    // A wrong call gives -1, a search without a result gives 0. A value that can't be converted to
    // the column's type matches no row, so it is the second kind.
    EXPECT_EQ(ds.FindByKey({1, 2}, {u"s"_qs}), -1) << "two columns, one value";
    EXPECT_EQ(ds.FindByKey({1, 2}, {u"t"_qs, u"n0"_qs}), ds.FindByKey({1}, {u"t"_qs}));
    EXPECT_EQ(ds.FindByKey({3}, {u"not a number"_qs}), 0);
}

// SetRow and AppendRows check their values first and then store them together. One bad value, even
// in the last place, leaves rows, items and statuses as they were.
TEST_F(Rows, SetRowAndAppendRowsAreOneStepAndAllOrNothing) {
    const long r = add(u"a"_qs, u"x"_qs);
    ds.ResetUpdate();
    EXPECT_EQ(ds.SetRow(r, {u"b"_qs, u"y"_qs, u"12345678"_qs}), -1) << "numeric(9,2) holds seven digits before the point";
    EXPECT_EQ(ds.GetItemString(r, 1), u"a"_qs) << "nothing changed";
    EXPECT_EQ(ds.GetItemStatus(r, 0), RowStatus::NotModified);
    // The values fill columns from the first on. An invalid QVariant in the list sets null,
    // whereas a column beyond the end of the list is not touched at all.
    ASSERT_EQ(ds.SetRow(r, {u"b"_qs, QVariant(), 2.5}), 1);
    EXPECT_EQ(column(1) + u' ' + column(2) + u' ' + column(3), u"b - 2.5"_qs);
    EXPECT_EQ(ds.GetItemStatus(r, 0), RowStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(r, 3), RowStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(r, 4), RowStatus::NotModified) << "columns without a value keep theirs";
    EXPECT_EQ(ds.SetRow(r, {1, 2, 3, 4, 5, 6}), -1) << "more values than columns";

    EXPECT_EQ(ds.AppendRows({{u"c"_qs, u"z"_qs}, {u"dddd"_qs}}), -1);
    // The row in the message counts within the rows handed over, not within the store: dddd is in
    // the second of them, which would have become row 3.
    EXPECT_TRUE(ds.lastError().contains(u"第2行第1列"_qs)) << qPrintable(ds.lastError());
    EXPECT_EQ(ds.RowCount(), 1);
    // The result is the number of rows added. The second row gives only a key, so its other items
    // stay null and NotModified.
    ASSERT_EQ(ds.AppendRows({{u"c"_qs, u"z"_qs, u"1.5"_qs, 7, QDate(2024, 1, 2)}, {u"d"_qs}}), 2);
    EXPECT_EQ(ds.RowCount(), 3);
    EXPECT_EQ(ds.GetItemStatus(2, 0), RowStatus::NewModified);
    EXPECT_EQ(ds.GetItemDate(2, 5), QDate(2024, 1, 2));
    EXPECT_TRUE(ds.IsNull(3, 2));
    EXPECT_EQ(ds.GetItemStatus(3, 1), RowStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(3, 2), RowStatus::NotModified);
}

// Deletes rows by set and by range, takes deletions back and moves rows to another store, watching
// which of them still count as deletions.
TEST_F(Rows, DeletingAndMovingRangesKeepsStatusesWithinTheStore) {
    for (const char *k : {"a", "b", "c", "d", "e"})
        add(QString::fromLatin1(k), u"x"_qs);
    ds.ResetUpdate();
    add(u"f"_qs, u"new"_qs);   // new: dropped, not deleted
    // The numbers mean the rows as they are before the call, in any order, and a number given
    // twice counts once: b, d and f go, so 3. Only b and d reach the delete buffer.
    EXPECT_EQ(ds.DeleteRows(std::vector<long>{6, 2, 4, 2}), 3);
    EXPECT_EQ(column(1), u"a c e"_qs);
    EXPECT_EQ(ds.DeletedCount(), 2);
    // Row 9 does not exist, so the whole set is refused and row 1 stays too.
    EXPECT_EQ(ds.DeleteRows(std::vector<long>{1, 9}), -1);
    EXPECT_EQ(ds.RowCount(), 3) << "nothing deleted";
    // Both deletions go back in before row 2 with the status they had, so the next Update has
    // nothing to delete or insert for them.
    ASSERT_EQ(ds.RowsMove(1, 2, Buffer::Delete, ds, 2, Buffer::Primary), 1);
    EXPECT_EQ(column(1), u"a b d c e"_qs);
    EXPECT_EQ(ds.GetItemStatus(2, 0), RowStatus::NotModified) << "a deletion taken back";
    EXPECT_EQ(ds.DeletedCount(), 0);
    rt::DataStore other(tDef());
    ASSERT_EQ(ds.RowsMove(4, 5, Buffer::Primary, other, 0, Buffer::Primary), 1);
    EXPECT_EQ(column(1), u"a b d"_qs);
    EXPECT_EQ(other.RowCount(), 2);
    EXPECT_EQ(other.GetItemStatus(1, 0), RowStatus::NewModified);
    EXPECT_EQ(ds.DeleteRows(1, 3), 3);
    // Just a, b and d are counted. The two rows moved to the other store left no deletion behind
    // in this one.
    EXPECT_EQ(ds.DeletedCount(), 3);
}

// The progress of an import is in bytes of the text, not in lines. Stopping halfway adds none of
// the lines already read and gives a code of its own.
TEST_F(Rows, AnImportCanBeStoppedAndAddsNothingThen) {
    QByteArray member;
    for (int i = 0; i < 10000; ++i)
        member += QByteArray::number(i % 1000) + "\tname\r\n";
    std::vector<qint64> seen;
    ds.setProgress([&](qint64 done, qint64 total) {
        EXPECT_EQ(total, member.size());
        seen.push_back(done);
        // Goes false once half the bytes are done, so the import has to ask more than once along
        // the way.
        return done < member.size() / 2;
    });
    EXPECT_EQ(ds.ImportString(member, u"big.txt"_qs, 1, 2), rt::ImportCancelled);
    EXPECT_EQ(ds.RowCount(), 0);
    EXPECT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Without this the old callback would stop the file import as well, and it refers to locals of
    // this test.
    ds.setProgress(nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.txt"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(member);
    f.close();
    EXPECT_EQ(ds.ImportFile(path, 1, 2), 10000);
    // The last key is 9999 % 1000, which is 999.
    EXPECT_EQ(ds.GetItemString(10000, 1), u"999"_qs);
}

// Several questions can be put in one string, parted by blanks; the answers come back in the same
// order, one to a line, with "!" for what is unknown. A column may be named or given as # and its
// number, and case does not matter.
TEST_F(Rows, DescribeAnswersTheUsualQuestions) {
    EXPECT_EQ(ds.Describe(u"datawindow.column.count"_qs), u"5"_qs);
    EXPECT_EQ(ds.Describe(u"#2.name k.key name.coltype n.coltype nosuch.name"_qs),
              u"name\nyes\nchar(10)\ndecimal(2)\n!"_qs);
    EXPECT_EQ(ds.Describe(u"DataWindow.Table.UpdateTable"_qs), u"t"_qs);
    EXPECT_EQ(ds.ColumnNumber(u"NAME"_qs), 2);
    EXPECT_EQ(ds.ColumnNumber(u"none"_qs), 0);
}

} // namespace

namespace {

// SQLite through the driver and through the direct path gives the same rows
// and writes the same rows.
class StorePaths : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The switch is not tied to a store or transaction, so it would carry over to later tests.
    // Restoring it here also covers a test that ended on a failed assertion.
    void TearDown() override { rt::setDirectSqliteEnabled(true); }
    // Creates a database under the given name and fills it with rows whose values often don't suit
    // their column. SQLite takes them: a column type is only a preference there, so "not a date"
    // is kept as text in a date column.
    void open(rt::Transaction &tr, const QString &name) {
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        tr.DBMS = u"SQLite"_qs;
        tr.Database = dir.filePath(name);
        ASSERT_EQ(tr.Connect(), 0);
        for (const char *sql :
             {"create table t (k char(3) not null, name char(10), n numeric(9,2), i integer, d date, primary key (k))",
              "insert into t values ('a', '北京', 1.5, 1, '2020-01-02')",
              "insert into t values ('b', 12, '7', '3', 'not a date')",
              "insert into t values ('c', 1.25, null, 2.0, null)",
              "insert into t values ('d', '', 'x', null, '2021-02-03 00:00:00')"})
            ASSERT_TRUE(tr.exec(QString::fromUtf8(sql))) << sql;
    }
    // The retrieved cells, row by row, as "text:type". The type id matters: the two paths could
    // give the same text from different types, and comparing text alone would miss it.
    QStringList cells(rt::DataStore &ds) {
        QStringList out;
        for (long r = 1; r <= ds.RowCount(); ++r)
            for (int c = 1; c <= ds.ColumnCount(); ++c)
                out << (ds.IsNull(r, c) ? u"null"_qs
                                        : ds.GetItemString(r, c) + u':' + QString::number(ds.GetItem(r, c).typeId()));
        return out;
    }
    // The stored rows with SQLite's own typeof for three of the columns, so that a number written
    // as text by one path does not pass for the same number written by the other.
    QString dump(rt::Transaction &tr) {
        QStringList out;
        tr.select(u"select k, name, n, i, d, typeof(name), typeof(n), typeof(d) from t order by k"_qs, {},
                  [&](const QSqlRecord &r) {
                      QStringList f;
                      for (int i = 0; i < r.count(); ++i)
                          f << (r.value(i).isNull() ? u"-"_qs : r.value(i).toString());
                      out << f.join(u'|');
                      return true;
                  });
        return out.join(u' ');
    }
    QTemporaryDir dir;
};

TEST_F(StorePaths, TheDirectPathAndTheDriverAgree) {
    // Index 0 holds the results through the driver, 1 those through the direct path.
    QStringList seen[2];
    QString written[2];
    // Does the same work on each path with a database file of its own: a changed name, a changed
    // key with a date, an insert and a delete. The inserted row is number 5, so row 4 is still d
    // when it is deleted.
    for (int direct = 0; direct < 2; ++direct) {
        rt::setDirectSqliteEnabled(direct == 1);
        rt::Transaction tr;
        open(tr, QStringLiteral("p%1.db").arg(direct));
        rt::DataStore ds(tDef());
        ds.SetTransObject(tr);
        ASSERT_EQ(ds.Retrieve(), 4);
        seen[direct] = cells(ds);
        ds.SetItem(1, 2, u"上海"_qs);
        ds.SetItem(2, 1, u"e"_qs);
        ds.SetItem(2, 5, QDate(2022, 12, 31));
        const long r = ds.InsertRow(0);
        ds.SetItem(r, 1, u"f"_qs);
        ds.SetItem(r, 3, 0.1);
        ds.DeleteRow(4);
        ASSERT_TRUE(rt::UpdateStores({&ds})) << qPrintable(tr.SQLErrText);
        written[direct] = dump(tr);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(written[0], written[1]);
    // Agreement alone would also hold if both paths were wrong alike, so some cells are checked by
    // value. With five columns to a row, cells 5 to 9 are row b; 10, 6 and 4 are Qt's type ids for
    // QString, double and qlonglong.
    EXPECT_EQ(seen[1].mid(5, 5), QStringList({u"b:10"_qs, u"12:10"_qs, u"7:6"_qs, u"3:4"_qs, u"not a date:10"_qs}));
    EXPECT_EQ(seen[1][17], u"x:10"_qs) << "text that is no number stays as it was read";
    // Cell 19 is the date of row d: stored with a midnight time, it comes back as a plain QDate,
    // type 14.
    EXPECT_EQ(seen[1][19], u"2021-02-03:14"_qs);
}

} // namespace
