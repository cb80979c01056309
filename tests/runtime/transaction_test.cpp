/*
 * Runs the transaction object against a throwaway SQLite file, and checks refused connections
 * without any working database. The fixture creates the file, connects and builds the small table
 * t, so its tests start from an empty table and then read the status fields left on the shared
 * object. Those fields describe the latest call, which is why the checks stand right behind the
 * statement they concern. The remaining tests use an unconnected object of their own or call the
 * free helper functions directly.
 */
#include "runtime/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SqliteFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("t.db"));
        // Connect refuses a database file that does not exist, as a later test shows, so the file
        // has to be there first. The temporary QFile closes it again at the end of this statement.
        QFile(path).open(QIODevice::WriteOnly);   // an empty file is an empty database
        tr.DBMS = QStringLiteral("SQLite");
        tr.Database = QStringLiteral("t.db");
        tr.setBaseDirectory(dir.path());
        ASSERT_EQ(tr.Connect(), 0) << qPrintable(tr.SQLErrText);
        ASSERT_TRUE(tr.exec(QStringLiteral("create table t (k char(3) not null, v integer, primary key (k))")));
    }
    // Members are destroyed in reverse order, so tr goes before the directory holding its database
    // file is removed.
    QTemporaryDir dir;
    QString path;
    rt::Transaction tr;
};

TEST_F(SqliteFile, StatusFollowsEachStatement) {
    EXPECT_TRUE(tr.exec(QStringLiteral("insert into t values (?, ?)"), {QStringLiteral("a"), 1}));
    EXPECT_EQ(tr.SQLCode, 0);
    EXPECT_EQ(tr.SQLNRows, 1);
    // The same key again breaks the primary key of t, and the status now tells of this failure, no
    // longer of the insert before it.
    EXPECT_FALSE(tr.exec(QStringLiteral("insert into t values (?, ?)"), {QStringLiteral("a"), 2}));
    EXPECT_EQ(tr.SQLCode, -1);
    EXPECT_FALSE(tr.SQLErrText.isEmpty());
    // Matching no row is still a success for an update; the row count of 0 is what tells the
    // caller that nothing changed.
    EXPECT_TRUE(tr.exec(QStringLiteral("update t set v = 5 where k = ?"), {QStringLiteral("zz")}));
    EXPECT_EQ(tr.SQLNRows, 0);
}

TEST_F(SqliteFile, SingletonSelectsAnswerExplicitly) {
    tr.exec(QStringLiteral("insert into t values ('a', null)"));
    tr.exec(QStringLiteral("insert into t values ('b', 2)"));
    QVariantList row;
    EXPECT_EQ(tr.selectRow(QStringLiteral("select v from t where k = ?"), {QStringLiteral("x")}, &row),
              rt::Transaction::Found::None);
    EXPECT_EQ(tr.SQLCode, 100);
    EXPECT_EQ(tr.selectRow(QStringLiteral("select v from t"), {}, &row), rt::Transaction::Found::Many);
    EXPECT_EQ(tr.selectRow(QStringLiteral("select v from nosuch"), {}, &row), rt::Transaction::Found::Error);
    // The optional holds a null variant: the row exists and its v is null, which has to stay
    // distinct from finding no row.
    auto v = tr.selectValue(QStringLiteral("select v from t where k = ?"), {QStringLiteral("a")});
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isNull());
    EXPECT_EQ(tr.selectValue(QStringLiteral("select v from t where k = 'b'"))->toInt(), 2);
}

TEST_F(SqliteFile, AScopeWithoutCommitRollsBack) {
    {
        rt::TransactionScope s(tr);
        ASSERT_TRUE(s.ok());
        tr.exec(QStringLiteral("insert into t values ('a', 1)"));
    }
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from t"))->toInt(), 0);
    {
        rt::TransactionScope s(tr);
        tr.exec(QStringLiteral("insert into t values ('a', 1)"));
        EXPECT_TRUE(s.commit());
    }
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from t"))->toInt(), 1);
}

TEST_F(SqliteFile, AnInnerRollbackUndoesTheWholeUnit) {
    rt::TransactionScope outer(tr);
    tr.exec(QStringLiteral("insert into t values ('a', 1)"));
    {
        rt::TransactionScope inner(tr);
        tr.exec(QStringLiteral("insert into t values ('b', 1)"));
    }   // rolled back
    // The inner scope ended without a commit, so the outer commit fails and row 'a' goes too: the
    // count below is 0, not 1.
    EXPECT_FALSE(outer.commit());
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from t"))->toInt(), 0);
}

TEST(TransactionConnect, AMissingDatabaseFileIsAFailureAndIsNotCreated) {
    QTemporaryDir dir;
    rt::Transaction tr;
    tr.DBMS = QStringLiteral("SQLite");
    tr.Database = QStringLiteral("vemb10.db");
    tr.setBaseDirectory(dir.path());
    EXPECT_NE(tr.Connect(), 0);
    EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("vemb10.db")));
    // SQLite by default creates a missing file on opening, so a failed result alone would not show
    // that the directory stayed empty.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("vemb10.db"))));
    EXPECT_FALSE(tr.isConnected());
}

TEST(TransactionConnect, AFileThatIsNotADatabaseIsRefusedWithTheDatabasesText) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("vemb10.db")));
    f.open(QIODevice::WriteOnly);
    // SQLite looks at a file's header only on first use, not on opening it. Connect therefore has
    // to read from the database for this content to be noticed here.
    f.write(QByteArray(4096, 'x'));
    f.close();
    rt::Transaction tr;
    tr.DBMS = QStringLiteral("SQLite");
    tr.Database = f.fileName();
    EXPECT_NE(tr.Connect(), 0);
    EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("not a database"))) << qPrintable(tr.SQLErrText);
    EXPECT_FALSE(tr.isConnected());
}

TEST(TransactionConnect, NoInterfaceOrAnUnknownOneIsRefused) {
    rt::Transaction tr;
    EXPECT_NE(tr.Connect(), 0);
    EXPECT_FALSE(tr.SQLErrText.isEmpty());
    tr.DBMS = QStringLiteral("Sybase");
    EXPECT_NE(tr.Connect(), 0);
    EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("Sybase")));
}

TEST(TransactionConnect, ARefusingPostgreSQLServerGivesItsText) {
    rt::Transaction tr;
    tr.DBMS = QStringLiteral("PostgreSQL");
    tr.ServerName = QStringLiteral("127.0.0.1:1");   // nothing listens there
    tr.Database = QStringLiteral("x");
    tr.UserID = QStringLiteral("u");
    EXPECT_NE(tr.Connect(), 0);
    EXPECT_FALSE(tr.SQLErrText.isEmpty());
}

TEST(TransactionNames, DriversAreChosenByTheirUsualNames) {
    EXPECT_EQ(rt::dbmsFromName(QStringLiteral("SQLite")), rt::Dbms::SQLite);
    EXPECT_EQ(rt::dbmsFromName(QStringLiteral(" odbc ")), rt::Dbms::ODBC);
    EXPECT_EQ(rt::dbmsFromName(QStringLiteral("ODB")), rt::Dbms::ODBC);
    EXPECT_EQ(rt::dbmsFromName(QStringLiteral("PostgreSQL")), rt::Dbms::PostgreSQL);
    EXPECT_EQ(rt::dbmsFromName(QStringLiteral("pgsql")), rt::Dbms::PostgreSQL);
    EXPECT_EQ(rt::dbmsFromName(QString()), rt::Dbms::None);
}

TEST(TransactionNames, LikePatternsAreEscaped) {
    // The escape character is escaped along with the two wildcards, so the text a%b_c\d matches
    // only itself when used as a pattern.
    EXPECT_EQ(rt::escapeLike(QStringLiteral("a%b_c\\d")), QStringLiteral("a\\%b\\_c\\\\d"));
}

} // namespace
