// A unit of work (a TransactionScope, or begin/commit on the transaction
// object) after one of its statements failed: the same outcome on SQLite and
// on PostgreSQL.

#include "runtime/datastore.h"
#include "runtime/transaction.h"
#include "support/fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using rt::ColType;

rt::DwColumn column(const QString &name, ColType type, int width = 0) {
    rt::DwColumn c;
    c.name = name;
    c.type = type;
    c.width = width;
    return c;
}

const rt::DataWindowDef &uDef() {
    // Built once, on the first call; the reference handed out stays valid for the rest of the run.
    static const rt::DataWindowDef d = [] {
        rt::DataWindowDef d;
        d.name = u"d_u"_qs;
        d.select = u"select k, v, name from u order by k"_qs;
        d.updateTable = u"u"_qs;
        d.keyColumns = {u"k"_qs};
        d.wholeRow = true;
        d.columns = {column(u"k"_qs, ColType::Char, 3), column(u"v"_qs, ColType::Integer),
                     column(u"name"_qs, ColType::Char, 10)};
        return d;
    }();
    return d;
}

// Warnings of the SQL drivers while a test runs ("Unable to free statement").
QStringList g_warnings;
// Qt takes a plain function pointer as its message handler, so the texts have to go to a global.
// While this handler is installed, debug and info messages are dropped.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << text;
}

// Runs each test once per database named in the suite's values below. Both start with the single
// row a|1|alpha, so the same expected texts hold for both.
class Unit : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            pg = std::make_unique<vtest::TempPgDatabase>(tr);
            VEMB_REQUIRE_PG(*pg);
        } else {
            ASSERT_TRUE(dir.isValid());
            QFile(dir.filePath(u"u.db"_qs)).open(QIODevice::WriteOnly);
            tr.DBMS = u"SQLite"_qs;
            tr.Database = u"u.db"_qs;
            tr.setBaseDirectory(dir.path());
            ASSERT_EQ(tr.Connect(), 0) << qPrintable(tr.SQLErrText);
        }
        ASSERT_TRUE(tr.exec(u"create table u (k varchar(3) not null, v integer, name varchar(10), primary key (k))"_qs));
        // Gives the tests a second way to fail beside the primary key: a new key with the name
        // 'alpha' is refused as well.
        ASSERT_TRUE(tr.exec(u"create unique index u_name on u (name)"_qs));
        ASSERT_TRUE(tr.exec(u"insert into u values ('a', 1, 'alpha')"_qs));
        // Emptied and installed last, so that messages from connecting and creating the table are
        // not counted against the test.
        g_warnings.clear();
        previous = qInstallMessageHandler(collectWarnings);
    }
    // This also runs when SetUp stopped early. previous is then still null, and installing null
    // brings back Qt's default handler.
    void TearDown() override { qInstallMessageHandler(previous); }

    // Puts the whole table into one text, ordered by key, with | between fields and a space
    // between rows: two rows read a|1|alpha d|4|delta.
    QString rows() {
        QStringList out;
        tr.select(u"select k, v, name from u order by k"_qs, {}, [&](const QSqlRecord &r) {
            out << r.value(0).toString() + u'|' + r.value(1).toString() + u'|' + r.value(2).toString();
            return true;
        });
        return out.join(u' ');
    }
    // The text a statement that fails this way gives outside any unit.
    QString failureText(const QString &sql) {
        // The reference text must come from a statement outside a unit; inside one, the failure
        // would also spoil the unit that the test is about to examine.
        EXPECT_FALSE(tr.inTransaction());
        EXPECT_FALSE(tr.exec(sql));
        return tr.SQLErrText;
    }
    // The PostgreSQL view lists the statements prepared in the current session. SQLite has no
    // counterpart, so 0 stands for it and a before and after comparison holds trivially; -1 marks
    // a failed query.
    long preparedOnServer() {
        if (GetParam() != "pg")
            return 0;
        auto v = tr.selectValue(u"select count(*) from pg_prepared_statements"_qs);
        return v ? v->toLongLong() : -1;
    }

    QTemporaryDir dir;
    rt::Transaction tr;
    // Declared after tr and so destroyed before it, while the transaction it was given still
    // exists.
    std::unique_ptr<vtest::TempPgDatabase> pg;
    QtMessageHandler previous = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Dbms, Unit, ::testing::Values("sqlite", "pg"), [](const auto &info) { return info.param; });

TEST_P(Unit, AFailedStatementMakesTheCommitRollBackAndSayWhy) {
    const QString duplicate = u"insert into u values ('a', 2, 'other')"_qs;
    const QString why = failureText(duplicate);
    ASSERT_FALSE(why.isEmpty());
    struct Case {
        const char *what;
        std::function<bool()> begin;
        std::function<bool()> commit;
    };
    // Kept outside the cases because one function creates the scope and another commits it. The
    // reset at the end of the loop destroys it before the next unit begins; in the second case
    // there is nothing to reset.
    std::unique_ptr<rt::TransactionScope> scope;
    const std::vector<Case> cases = {
        {"a scope",
         [&] {
             scope = std::make_unique<rt::TransactionScope>(tr);
             return scope->ok();
         },
         [&] { return scope->commit(); }},
        {"begin and commit on the transaction object", [&] { return tr.begin(); }, [&] { return tr.commit(); }},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.begin()) << c.what;
        EXPECT_TRUE(tr.exec(u"insert into u values ('b', 2, 'beta')"_qs)) << c.what;
        EXPECT_FALSE(tr.exec(duplicate)) << c.what;   // not checked by the caller
        EXPECT_TRUE(tr.isRollbackOnly()) << c.what;
        // The unit goes on as on any database: later statements run.
        EXPECT_TRUE(tr.exec(u"insert into u values ('c', 3, 'gamma')"_qs)) << c.what << ": " << qPrintable(tr.SQLErrText);
        // Inside the spoiled unit its own rows can still be read. The fallback of -1 keeps a
        // failed query apart from a count of 0.
        EXPECT_EQ(tr.selectValue(u"select count(*) from u where k = 'c'"_qs).value_or(-1).toInt(), 1) << c.what;
        EXPECT_FALSE(c.commit()) << c.what;
        EXPECT_EQ(tr.SQLCode, -1) << c.what;
        // Successful statements have run since the failure, so the commit has to bring back the
        // text of the statement that spoiled the unit.
        EXPECT_EQ(tr.SQLErrText, why) << c.what;
        EXPECT_FALSE(tr.inTransaction()) << c.what;
        EXPECT_EQ(rows(), u"a|1|alpha"_qs) << c.what;
        scope.reset();
    }
    // The next unit starts clean.
    rt::TransactionScope next(tr);
    EXPECT_TRUE(tr.exec(u"insert into u values ('d', 4, 'delta')"_qs));
    EXPECT_TRUE(next.commit()) << qPrintable(tr.SQLErrText);
    EXPECT_EQ(rows(), u"a|1|alpha d|4|delta"_qs);
}

TEST_P(Unit, AFailureInAnInnerUnitSpoilsTheOuterOne) {
    // The key 'x' is new; it is the name 'alpha' that collides, through the unique index.
    const QString why = failureText(u"insert into u values ('x', 1, 'alpha')"_qs);
    rt::TransactionScope outer(tr);
    tr.exec(u"insert into u values ('b', 2, 'beta')"_qs);
    {
        rt::TransactionScope inner(tr);
        tr.exec(u"insert into u values ('x', 1, 'alpha')"_qs);
        EXPECT_FALSE(inner.commit());
        // The inner scope reports the cause at once, and the outer one repeats it below although
        // another insert was tried in between.
        EXPECT_EQ(tr.SQLErrText, why);
    }
    tr.exec(u"insert into u values ('c', 3, 'gamma')"_qs);
    EXPECT_FALSE(outer.commit());
    EXPECT_EQ(tr.SQLErrText, why);
    EXPECT_EQ(rows(), u"a|1|alpha"_qs);
}

TEST_P(Unit, AFailedStoreUpdateInsideTheCallersUnitSpoilsIt) {
    rt::DataStore ds(uDef());
    ds.SetTransObject(tr);
    ASSERT_EQ(ds.Retrieve(), 1);
    // With the two inserts below, three changes are pending: v of row a, a new row b and a second
    // row a, which breaks the primary key.
    ds.SetItem(1, u"v"_qs, 10);
    for (const char *k : {"b", "a"}) {   // "a" is taken: the second insert fails
        const long r = ds.InsertRow(0);
        ds.SetItem(r, u"k"_qs, QString::fromLatin1(k));
    }
    rt::TransactionScope scope(tr);
    EXPECT_EQ(ds.Update(), -1);
    const QString why = tr.SQLErrText;
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(ds.lastError(), why);
    EXPECT_TRUE(tr.exec(u"insert into u values ('c', 3, 'gamma')"_qs)) << qPrintable(tr.SQLErrText);
    EXPECT_FALSE(scope.commit());
    EXPECT_EQ(tr.SQLErrText, why);
    // Neither the changed v of row a nor the row b outlives the rollback: v is 1 again, not 10.
    EXPECT_EQ(rows(), u"a|1|alpha"_qs);
    // The store still holds its change as unsaved, so a later Update has it to write.
    EXPECT_EQ(ds.GetItemStatus(1, 0), rt::RowStatus::DataModified);
}

// A save that fails inside the caller's unit leaves nothing on the server:
// every statement it prepared is freed, and no driver complains.
TEST_P(Unit, AFailedNestedSaveFreesWhatItPrepared) {
    const long before = preparedOnServer();
    {
        rt::DataStore ds(uDef());
        ds.SetTransObject(tr);
        ASSERT_EQ(ds.Retrieve(), 1);
        const long r = ds.InsertRow(0);
        ds.SetItem(r, u"k"_qs, u"b"_qs);
        ds.SetItem(r, u"name"_qs, u"beta"_qs);
        // Both the new row b and row a now want the name beta, so whichever is written first, the
        // other is refused.
        ds.SetItem(1, u"name"_qs, u"beta"_qs);   // the unique name: the update fails
        rt::TransactionScope scope(tr);
        EXPECT_TRUE(tr.exec(u"update u set v = ? where k = ?"_qs, {5, u"a"_qs}));
        EXPECT_EQ(ds.Update(), -1);
        EXPECT_FALSE(tr.exec(u"insert into u values (?, ?, ?)"_qs, {u"a"_qs, 1, u"again"_qs}));
        if (GetParam() == "pg") {   // SQLite divides by zero without a failure
            rt::DataStore failing(uDef());
            failing.SetTransObject(tr);
            failing.SetSQLSelect(u"select k, v, name from u where v / ? = 1"_qs);
            // The 0 is the value for the ? in the select, so the division by zero arises from the
            // bound value and not from the statement's text.
            EXPECT_EQ(failing.Retrieve(0), -1);
        }
        EXPECT_FALSE(scope.commit());
    }
    // Counted after the block, when the stores and the scope are destroyed and have let go of what
    // they held.
    EXPECT_EQ(preparedOnServer(), before);
    EXPECT_TRUE(g_warnings.filter(u"free statement"_qs, Qt::CaseInsensitive).isEmpty()) << qPrintable(g_warnings.join(u'\n'));
    EXPECT_EQ(rows(), u"a|1|alpha"_qs);
}

} // namespace
