/*
 * Registers a dBASE data source named cl through wf_setodbc_dbf and checks what lands in the
 * user's ODBC file. The fixture builds a driver list and an application regedit.ini in temporary
 * folders and points unixODBC's environment variables at them before a test calls the function.
 * Errors are seen through the scripted message boxes, whose count and last text the tests compare.
 */
#include "queryexport/odbcregistration.h"

#include "runtime/profile.h"
#include "support/files.h"
#include "support/scriptedboxes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// unixODBC's files pointed at temporary ones: ODBCSYSINI the folder of the
// drivers' file, ODBCINI the user's data sources (never the real ones).
class OdbcRegistration : public ::testing::Test {
protected:
    // The variables belong to the whole process, so they must be set before the call under test
    // and removed again in TearDown, or later tests would see folders that are gone.
    void SetUp() override {
        ASSERT_TRUE(sys.isValid() && app.isValid());
        vtest::writeFile(sys.filePath(QStringLiteral("odbcinst.ini")),
                         "[dBASE]\nDescription=dBASE files\nDriver=/opt/odbc/lib/libdbase.so\n");
        vtest::writeFile(sys.filePath(QStringLiteral("odbc.ini")), "");
        userIni = sys.filePath(QStringLiteral("user.odbc.ini"));
        ::setenv("ODBCSYSINI", QFile::encodeName(sys.path()).constData(), 1);
        ::setenv("ODBCINI", QFile::encodeName(userIni).constData(), 1);
        vtest::writeFile(app.filePath(QStringLiteral("regedit.ini")), "[INI]\nPWD=secret\nStart=dbeng50.exe\nUID=dba\n");
    }
    void TearDown() override {
        ::unsetenv("ODBCSYSINI");
        ::unsetenv("ODBCINI");
    }
    // The fallback text tells a key that is absent from one that is present but empty.
    QString user(const char *section, const char *key) {
        return rt::ProfileString(userIni, QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
    }

    QTemporaryDir sys, app;
    QString userIni;
    vtest::ScriptedBoxes boxes;
};

TEST_F(OdbcRegistration, WritesTheSourceForTheUserOnly) {
    for (int run = 0; run < 2; ++run) {   // a second call writes the same again
        ASSERT_TRUE(vemb::wf_setodbc_dbf(app.path(), QStringLiteral("/srv/data/vemb")));
        EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
        EXPECT_EQ(user("cl", "AutoStop"), QStringLiteral("yes"));
        EXPECT_EQ(user("cl", "Database"), QStringLiteral("/srv/data/vemb"));
        EXPECT_EQ(user("cl", "Driver"), QStringLiteral("/opt/odbc/lib/libdbase.so"));
        // Start is a bare file name in regedit.ini and comes out with the driver's folder in
        // front: /opt/odbc/lib from the Driver line plus dbeng50.exe.
        EXPECT_EQ(user("cl", "Start"), QStringLiteral("/opt/odbc/lib/dbeng50.exe"));
        EXPECT_EQ(user("cl", "UID"), QStringLiteral("dba"));
        // UID is taken over from regedit.ini but PWD is not; the next check looks for its value
        // anywhere in the file, under whatever key.
        EXPECT_EQ(user("cl", "PWD"), QStringLiteral("<none>"));
        EXPECT_FALSE(vtest::readFile(userIni).contains("secret"));
        EXPECT_EQ(vtest::readFile(userIni).count("[cl]"), 1);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(userIni).constData(), &st), 0);
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(OdbcRegistration, MissingDriverWritesNothing) {
    EXPECT_FALSE(vemb::wf_setodbc_dbf(app.path(), QStringLiteral("/srv/data"), QStringLiteral("NoSuchDriver")));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("错误"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("未安装NoSuchDriver 驱动！"));
    // The user's file may be absent or present; what counts is that no cl section was written.
    EXPECT_FALSE(QFile::exists(userIni) && vtest::readFile(userIni).contains("[cl]"));
}

} // namespace
