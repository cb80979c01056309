#include "app/provision.h"
#include "app/startup.h"
#include "datawindows/schema.h"
#include "runtime/profile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vtest::readFile;

TEST(Provision, MakesAFreshInstallationOnTheEmbeddedDefault) {
    QTemporaryDir tmp;
    QString dir = tmp.filePath(QStringLiteral("new/inst"));
    QString msg;
    ASSERT_EQ(vemb::newInstallation(dir, &msg), vemb::ProvisionResult::Created) << qPrintable(msg);

    QString ini = dir + QStringLiteral("/vemb10.ini");
    EXPECT_EQ(rt::ProfileString(ini, QStringLiteral("profile vemb10"), QStringLiteral("dbms"), QString()),
              QStringLiteral("SQLite"));
    EXPECT_EQ(QFile(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    rt::Transaction tr;
    ASSERT_TRUE(vemb::connectFromIni(tr, dir)) << qPrintable(tr.SQLErrText);
    for (const dw::TableDef &t : dw::tables())
        EXPECT_TRUE(tr.hasTable(t.qname())) << t.name;
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from zdxx where zddm = 'unit_level'"))->toInt(), 2);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select xxmc from zdxx where zddm = 'unit_level' and xxdm = '1'"))
                  ->toString(),
              QStringLiteral("管理机构"));
    EXPECT_GE(tr.selectValue(QStringLiteral("select count(*) from province"))->toInt(), 34);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from inipw"))->toInt(), 0);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from vembadm"))->toInt(), 0);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from userid"))->toInt(), 0);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from vemb"))->toInt(), 0);
    // Nothing is left beside the two files and the pictures.
    tr.Disconnect();
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(files.contains(QStringLiteral("v10.0登陆口.jpg")));
    files = files.filter(QStringLiteral("vemb10"));
    EXPECT_EQ(files, (QStringList{QStringLiteral("vemb10.db"), QStringLiteral("vemb10.ini")}));
}

TEST(Provision, RunTwiceChangesNothingTheSecondTime) {
    QTemporaryDir tmp;
    QString msg;
    ASSERT_EQ(vemb::newInstallation(tmp.path(), &msg), vemb::ProvisionResult::Created);
    {
        rt::Transaction tr;
        ASSERT_TRUE(vemb::connectFromIni(tr, tmp.path()));
        tr.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')"));
    }
    QByteArray ini = readFile(tmp.filePath(QStringLiteral("vemb10.ini")));
    QByteArray db = readFile(tmp.filePath(QStringLiteral("vemb10.db")));
    EXPECT_EQ(vemb::newInstallation(tmp.path(), &msg), vemb::ProvisionResult::AlreadyExists);
    EXPECT_TRUE(msg.contains(QStringLiteral("没有做任何改动")));
    EXPECT_EQ(readFile(tmp.filePath(QStringLiteral("vemb10.ini"))), ini);
    EXPECT_EQ(readFile(tmp.filePath(QStringLiteral("vemb10.db"))), db);
}

TEST(Provision, AnIniAloneCountsAsAnInstallation) {
    QTemporaryDir tmp;
    QFile f(tmp.filePath(QStringLiteral("vemb10.ini")));
    f.open(QIODevice::WriteOnly);
    f.write("[profile vemb10]\r\ndbms=ODBC\r\n");
    f.close();
    QString msg;
    EXPECT_EQ(vemb::newInstallation(tmp.path(), &msg), vemb::ProvisionResult::AlreadyExists);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("vemb10.db"))));
}

TEST(Provision, AFolderThatCannotBeMadeFailsCleanly) {
    QString msg;
    EXPECT_EQ(vemb::newInstallation(QStringLiteral("/proc/vemb10-install"), &msg), vemb::ProvisionResult::Failed);
    EXPECT_FALSE(msg.isEmpty());
}

} // namespace
