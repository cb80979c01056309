#include "app/startup.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

using vtest::writeFile;

TEST(Startup, ReadsTheEightKeysInto_sqlca) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("vemb10.ini")),
          "[Profile VEMB10]\r\nDBMS=ODBC\r\ndatabase=db\r\nuserid=u\r\ndbpass=p\r\nlogid=l\r\n"
          "servername=s\r\ndbparm=ConnectString='DSN=x;UID=a,b'\r\n");
    rt::Transaction tr;
    vemb::readConnectionSettings(tr, dir.filePath(QStringLiteral("vemb10.ini")));
    EXPECT_EQ(tr.DBMS, QStringLiteral("ODBC"));
    EXPECT_EQ(tr.Database, QStringLiteral("db"));
    EXPECT_EQ(tr.UserID, QStringLiteral("u"));
    EXPECT_EQ(tr.DBPass, QStringLiteral("p"));
    EXPECT_EQ(tr.LogID, QStringLiteral("l"));
    EXPECT_EQ(tr.LogPass, QString());   // "LogPassWord" missing
    EXPECT_EQ(tr.ServerName, QStringLiteral("s"));
    EXPECT_EQ(tr.DBParm, QStringLiteral("ConnectString='DSN=x;UID=a,b'"));
    EXPECT_TRUE(tr.AutoCommit);
}

TEST(Startup, WithoutAnIniEveryPropertyIsEmptyAndTheConnectionFails) {
    QTemporaryDir dir;
    rt::Transaction tr;
    tr.DBMS = QStringLiteral("stale");
    EXPECT_FALSE(vemb::connectFromIni(tr, dir.path()));
    EXPECT_TRUE(tr.DBMS.isEmpty());
    EXPECT_TRUE(tr.Database.isEmpty());
    EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("vemb10.ini")));
}

TEST(Startup, AMissingDatabaseFileFailsWithoutCreatingOne) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("vemb10.ini")), "[profile vemb10]\r\ndbms=SQLite\r\ndatabase=vemb10.db\r\n");
    rt::Transaction tr;
    EXPECT_FALSE(vemb::connectFromIni(tr, dir.path()));
    EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("vemb10.db")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("vemb10.db"))));
}

TEST(Startup, AGbkIniIsRead) {
    QTemporaryDir dir;
    QStringEncoder enc("GB18030");
    writeFile(dir.filePath(QStringLiteral("vemb10.ini")),
          QByteArray("[profile vemb10]\r\ndbms=SQLite\r\ndatabase=") + enc.encode(QStringLiteral("数据.db")) + "\r\n");
    rt::Transaction tr;
    vemb::readConnectionSettings(tr, dir.filePath(QStringLiteral("vemb10.ini")));
    EXPECT_EQ(tr.Database, QStringLiteral("数据.db"));
}

TEST(Startup, TheApplicationDirectoryEndsInOneSlash) {
    EXPECT_EQ(vemb::captureAppPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(vemb::captureAppPath(QStringLiteral("/data/app")), QStringLiteral("/data/app/"));
    QString longPath = QStringLiteral("/") + QString(200, u'x');
    EXPECT_EQ(vemb::captureAppPath(longPath), longPath + u'/');
}

} // namespace
