/*
 * Checks how connection settings get from vemb10.ini into a transaction, and how a start-up that
 * cannot connect reports it. Each of these tests works in its own temporary directory and passes
 * either the ini's path to readConnectionSettings or the folder to connectFromIni. A failed
 * start-up is judged by the false result together with SQLErrText. The last test covers only the
 * form of the application path.
 */
#include "app/startup.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vtest::writeFile;

// The section and some keys are written here in another case than in the tests below, so names
// must be matched without regard to case.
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
    // The value holds equals signs, a semicolon, a comma and quotes: only the first equals sign
    // divides key from value, and the rest arrives unchanged.
    EXPECT_EQ(tr.DBParm, QStringLiteral("ConnectString='DSN=x;UID=a,b'"));
    EXPECT_TRUE(tr.AutoCommit);
}

TEST(Startup, WithoutAnIniEveryPropertyIsEmptyAndTheConnectionFails) {
    QTemporaryDir dir;
    rt::Transaction tr;
    // An old value shows that reading overwrites the property when the ini is missing, instead of
    // leaving it.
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
    // SQLite by default creates a missing file when it opens it, so the file must be looked for
    // before opening.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("vemb10.db"))));
}

TEST(Startup, AnIniThatCannotBeReadIsNamedAsSuch) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vemb10.ini"));
    // A folder in the ini's place cannot be read by anyone, root included.
    ASSERT_TRUE(QDir().mkdir(ini));
    rt::Transaction tr;
    EXPECT_FALSE(vemb::connectFromIni(tr, dir.path()));
    EXPECT_EQ(tr.SQLErrText, QStringLiteral("设置文件 %1 不能读取：它是一个目录。").arg(ini));
    ASSERT_TRUE(QDir().rmdir(ini));

    // A file its user may not read.  Root reads every file whatever its
    // mode, so this part can only be tried as another user.
    writeFile(ini, "[profile vemb10]\r\ndbms=SQLite\r\ndatabase=vemb10.db\r\n");
    // Leaves the owner the right to write only, so reading is refused to everyone but root.
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::WriteOwner));
    const QString expected = QStringLiteral("设置文件 %1 不能读取：没有读取它的权限。").arg(ini);
    if (::geteuid() != 0) {
        EXPECT_FALSE(vemb::connectFromIni(tr, dir.path()));
        EXPECT_EQ(tr.SQLErrText, expected);
        return;
    }
    // Root reads every file whatever its mode: the start-up is tried in a
    // child that has become an ordinary user (nobody) first.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther |
                                                      QFileDevice::ReadOther));
    // The change of user is made in a child because it cannot be undone: the parent stays root and
    // can still clean up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. _exit
        // skips the destructors, so the child does not remove the directory the parent still uses.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        rt::Transaction asUser;
        const bool connected = vemb::connectFromIni(asUser, dir.path());
        if (!connected && asUser.SQLErrText != expected)
            std::fprintf(stderr, "%s\n", qPrintable(asUser.SQLErrText));
        ::_exit(connected ? 1 : asUser.SQLErrText == expected ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: connected, 2: another text, 3: could not become nobody";
}

TEST(Startup, AGbkIniIsRead) {
    QTemporaryDir dir;
    // In this encoding the name's bytes are not valid UTF-8, so reading them as UTF-8 would garble
    // it.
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
    // The path has 201 characters and the result 202: it must not be cut to a fixed length.
    QString longPath = QStringLiteral("/") + QString(200, u'x');
    EXPECT_EQ(vemb::captureAppPath(longPath), longPath + u'/');
}

} // namespace
