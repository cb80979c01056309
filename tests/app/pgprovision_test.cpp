// Installations on one PostgreSQL database: the first desk creates it, the
// others join it, and every refusal leaves the server and the folder as
// they were.

#include "app/provision.h"
#include "app/seeds.h"
#include "app/startup.h"
#include "datawindows/schema.h"
#include "runtime/instancelock.h"
#include "runtime/profile.h"
#include "support/files.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>
#include <algorithm>

namespace {

using vtest::readFile;

QString iniValue(const QString &dir, const char *key) {
    // The fallback is a word no setting here uses, so a check that expects an empty value, as for
    // dbpass, is not met by the fallback.
    return rt::ProfileString(dir + QStringLiteral("/vemb10.ini"), QStringLiteral("profile vemb10"),
                             QString::fromLatin1(key), QStringLiteral("<none>"));
}

// Every table and column of the schema the connection sees, with the row
// counts of the seeded tables: what "nothing changed" is held to.
QString snapshot(rt::Transaction &tr) {
    QStringList out;
    tr.select(QStringLiteral("select table_name, column_name, data_type, character_maximum_length "
                             "from information_schema.columns where table_schema = current_schema() "
                             "order by table_name, ordinal_position"),
              {}, [&](const QSqlRecord &r) {
                  // A column without a length reads as an empty text, so an integer column gives a
                  // line like "zdxx.sort integer()". All four values go in through one arg call,
                  // which keeps a percent sign in one of them from being taken for a placeholder.
                  out << QStringLiteral("%1.%2 %3(%4)").arg(r.value(0).toString(), r.value(1).toString(),
                                                          r.value(2).toString(), r.value(3).toString());
                  return true;
              });
    // The counts go by the seed registry, not by the tables found; a table that is missing gives
    // no value and simply has no line. A database without tables therefore yields an empty text.
    for (const vemb::seeds::SeedTable &s : vemb::seeds::seedTables())
        if (auto n = tr.selectValue(QStringLiteral("select count(*) from %1").arg(s.table)))
            out << QStringLiteral("%1 rows %2").arg(s.table, n->toString());
    return out.join(u'\n');
}

// An empty database on the test server for each test, and folders for the
// installations of its desks.
class PgProvision : public ::testing::Test {
protected:
    void SetUp() override {
        VEMB_REQUIRE_PG(db);
        ASSERT_TRUE(tmp.isValid());
    }
    // extra is appended as further text, well formed or not: the refusal tests use it for broken
    // strings too. With an empty extra the trailing blank is trimmed off. PGPORT has no fallback
    // here, unlike host and user.
    QString conninfo(const QString &extra = {}) const {
        return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 %5")
            .arg(qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1")), qEnvironmentVariable("PGPORT"),
                 db.name(), qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), extra)
            .trimmed();
    }
    QString desk(const char *name) const { return tmp.filePath(QString::fromLatin1(name)); }
    // The folder of a refused desk: not made, or left as it was.
    void expectNoInstallation(const QString &dir) {
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/vemb10.ini")));
        // Hidden files are listed because temporary files may begin with a dot; for a folder that
        // does not exist the list is empty, so the check holds in both cases.
        QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.filter(QStringLiteral("vemb10")).isEmpty()) << qPrintable(left.join(u' '));
    }
    // ASSERT_EQ leaves only the function it stands in, which must return void; the calling test
    // goes on after a failure recorded here.
    void makeFirstDesk() {
        QString msg;
        ASSERT_EQ(vemb::newPgInstallation(desk("one"), conninfo(), &msg), vemb::ProvisionResult::Created)
            << qPrintable(msg);
    }

    // Declared before db, which is built from it: members are made in this order and destroyed in
    // reverse, so the connection is still there while the database object is taken down.
    rt::Transaction tr;   // connected to the test's database as the server's superuser
    vtest::TempPgDatabase db{tr};
    QTemporaryDir tmp;
};

TEST_F(PgProvision, FirstDeskCreatesEveryTableAndTheSeedRowsAndKeepsNoPassword) {
    QString msg;
    ASSERT_EQ(vemb::newPgInstallation(desk("one"), conninfo(), &msg), vemb::ProvisionResult::Created)
        << qPrintable(msg);
    EXPECT_TRUE(msg.contains(db.name())) << qPrintable(msg);

    const QString ini = desk("one") + QStringLiteral("/vemb10.ini");
    EXPECT_EQ(QFile(ini).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser),
              0);
    EXPECT_EQ(iniValue(desk("one"), "dbms"), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(iniValue(desk("one"), "database"), db.name());
    EXPECT_EQ(iniValue(desk("one"), "userid"), qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
    EXPECT_EQ(iniValue(desk("one"), "servername"),
              qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1")) + u':' + qEnvironmentVariable("PGPORT"));
    EXPECT_EQ(iniValue(desk("one"), "dbpass"), QString());
    EXPECT_EQ(iniValue(desk("one"), "LogPassWord"), QString());

    // Every table with the registry's columns, and the seed rows.
    const vemb::SchemaCheck check = vemb::checkSchema(tr);
    EXPECT_EQ(check.state, vemb::SchemaCheck::State::Complete) << qPrintable(check.detail);
    for (const vemb::seeds::SeedTable &s : vemb::seeds::seedTables())
        EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from %1").arg(s.table))->toLongLong(),
                  static_cast<long long>(s.rows.size()))
            << qPrintable(s.table);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select xxmc from zdxx where zddm = 'unit_level' and xxdm = '1'"))
                  ->toString(),
              QStringLiteral("管理机构"));
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from inipw"))->toInt(), 0);

    // The desk starts on its settings file alone.
    rt::Transaction deskTr;
    ASSERT_TRUE(vemb::connectFromIni(deskTr, desk("one"))) << qPrintable(deskTr.SQLErrText);
    EXPECT_EQ(deskTr.selectValue(QStringLiteral("select count(*) from zdxx where zddm = 'unit_level'"))->toInt(), 2);
}

TEST_F(PgProvision, FurtherDesksJoinWithTheSameCommandAndShareTheRows) {
    makeFirstDesk();
    tr.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_lrbz, unit_no) values ('101', '第一研究所', '0', 1)"));
    const QString before = snapshot(tr);

    QString msg;
    ASSERT_EQ(vemb::newPgInstallation(desk("two"), conninfo(), &msg), vemb::ProvisionResult::Joined)
        << qPrintable(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("已加入"))) << qPrintable(msg);
    EXPECT_EQ(snapshot(tr), before);
    EXPECT_EQ(readFile(desk("two") + QStringLiteral("/vemb10.ini")),
              readFile(desk("one") + QStringLiteral("/vemb10.ini")));

    // A unit registered at one desk shows at the other.
    rt::Transaction one;
    rt::Transaction two;
    ASSERT_TRUE(vemb::connectFromIni(one, desk("one"))) << qPrintable(one.SQLErrText);
    ASSERT_TRUE(vemb::connectFromIni(two, desk("two"))) << qPrintable(two.SQLErrText);
    ASSERT_TRUE(one.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_lrbz, unit_no) values (?, ?, '0', 2)"),
                         {QStringLiteral("102"), QStringLiteral("第二研究所")}));
    EXPECT_EQ(two.selectValue(QStringLiteral("select unit_name from userlist where unit_code = '102'"))->toString(),
              QStringLiteral("第二研究所"));
    EXPECT_EQ(two.selectValue(QStringLiteral("select count(*) from userlist"))->toInt(), 2);

    // Each folder has its own single-instance lock: both desks run at once,
    // a second start in one folder is refused.
    rt::InstanceLock runsOne(desk("one"));
    rt::InstanceLock runsTwo(desk("two"));
    EXPECT_TRUE(runsOne.tryLock());
    EXPECT_TRUE(runsTwo.tryLock());
    EXPECT_NE(runsOne.lockFilePath(), runsTwo.lockFilePath());
    // A separate lock object on the first folder stands for a second start of the program; runsOne
    // is still alive and holding the lock.
    rt::InstanceLock againOne(desk("one"));
    EXPECT_FALSE(againOne.tryLock());
}

TEST_F(PgProvision, TwoFirstDesksAtTheSameMomentMakeOneDatabase) {
    auto run = [&](const char *name) {
        QString msg;
        // The braces evaluate from left to right, so msg is filled by the call before it is copied
        // into the pair. With parentheses the copy could be made first.
        return std::pair{vemb::newPgInstallation(desk(name), conninfo(), &msg), msg};
    };
    auto a = std::async(std::launch::async, run, "a");
    auto b = std::async(std::launch::async, run, "b");
    const auto ra = a.get();
    const auto rb = b.get();
    std::vector<vemb::ProvisionResult> got{ra.first, rb.first};
    // Either desk may be the first, so the results are sorted before comparing. The expected order
    // holds because Created is the lower enumerator of the two.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector{vemb::ProvisionResult::Created, vemb::ProvisionResult::Joined}))
        << qPrintable(ra.second) << "\n" << qPrintable(rb.second);
    EXPECT_EQ(vemb::checkSchema(tr).state, vemb::SchemaCheck::State::Complete);
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from zdxx where zddm = 'unit_level'"))->toInt(), 2);
}

TEST_F(PgProvision, TablesOnceCommittedStayWhenTheFolderFailsAndASecondRunJoinsThem) {
    QString msg;
    {
        // The folder's disk is full after the settings file's 2 KB: the
        // templates, written after the commit, do not fit.
        vtest::FileSizeLimit full(2048);
        // Only this one call runs under the limit; the closing brace ends it before the files are
        // examined and the later runs write theirs.
        EXPECT_EQ(vemb::newPgInstallation(desk("one"), conninfo(), &msg), vemb::ProvisionResult::Failed);
    }
    EXPECT_TRUE(msg.contains(QStringLiteral("没有写入证书模板"))) << qPrintable(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("没有删除"))) << qPrintable(msg);
    // Having no ini is what leaves the folder open to another run; with one, the later call for
    // the same folder would report AlreadyExists.
    EXPECT_FALSE(QFileInfo::exists(desk("one") + QStringLiteral("/vemb10.ini")));
    // Another desk may have joined in the meantime: the tables are there.
    EXPECT_EQ(vemb::checkSchema(tr).state, vemb::SchemaCheck::State::Complete);
    QString joined;
    ASSERT_EQ(vemb::newPgInstallation(desk("two"), conninfo(), &joined), vemb::ProvisionResult::Joined) << qPrintable(joined);
    ASSERT_EQ(vemb::newPgInstallation(desk("one"), conninfo(), &msg), vemb::ProvisionResult::Joined) << qPrintable(msg);
    for (const char *d : {"one", "two"}) {
        EXPECT_EQ(iniValue(desk(d), "dbms"), QStringLiteral("PostgreSQL"));
        for (const char *t : {"wcdwzs.docx", "wcrzs.docx"})
            EXPECT_TRUE(QFileInfo::exists(desk(d) + u'/' + QString::fromLatin1(t))) << d << " " << t;
        QStringList left = QDir(desk(d)).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp"));
        EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(u' '));
    }
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from zdxx where zddm = 'unit_level'"))->toInt(), 2);
}

TEST_F(PgProvision, ADatabaseMissingATableIsRefusedAndLeftAsItWas) {
    makeFirstDesk();
    // One table short is neither empty nor complete, so the second desk may neither create nor
    // join.
    ASSERT_TRUE(tr.exec(QStringLiteral("drop table shdmb")));
    const QString before = snapshot(tr);
    QString msg;
    EXPECT_EQ(vemb::newPgInstallation(desk("two"), conninfo(), &msg), vemb::ProvisionResult::Failed);
    EXPECT_TRUE(msg.contains(QStringLiteral("shdmb"))) << qPrintable(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("没有改动"))) << qPrintable(msg);
    EXPECT_EQ(snapshot(tr), before);
    expectNoInstallation(desk("two"));
    EXPECT_FALSE(QFileInfo::exists(desk("two")));
}

TEST_F(PgProvision, ATableOfOtherColumnsIsRefusedAndLeftAsItWas) {
    makeFirstDesk();
    struct Case {
        const char *change;
        // nullptr leaves the change in place, which only the last case can afford: a later case
        // would start from an altered table and could be refused for the wrong reason.
        const char *undo;
        const char *named;   // in the message
    };
    // One case each for a column too many, one missing and one of another type. PostgreSQL puts
    // the re-added sort at the end of zdxx, so from then on the column order differs from the one
    // the table was created with; the case after it expects xxmc to be named all the same.
    const Case cases[] = {
        {"alter table userlist add column unit_fax varchar(20)", "alter table userlist drop column unit_fax",
         "unit_fax"},
        {"alter table zdxx drop column sort", "alter table zdxx add column sort integer", "sort"},
        {"alter table zdxx alter column xxmc type text", nullptr, "xxmc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(tr.exec(QString::fromLatin1(c.change))) << qPrintable(tr.SQLErrText);
        const QString before = snapshot(tr);
        QString msg;
        EXPECT_EQ(vemb::newPgInstallation(desk("two"), conninfo(), &msg), vemb::ProvisionResult::Failed);
        EXPECT_TRUE(msg.contains(QString::fromLatin1(c.named))) << qPrintable(msg);
        EXPECT_EQ(snapshot(tr), before);
        expectNoInstallation(desk("two"));
        if (c.undo) {
            ASSERT_TRUE(tr.exec(QString::fromLatin1(c.undo))) << qPrintable(tr.SQLErrText);
        }
    }
}

TEST_F(PgProvision, RefusalsNameTheCauseCreateNothingAndWriteNoIni) {
    const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1"));
    const QString user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    // A role that may connect but not create tables (the public schema
    // grants no CREATE to everyone).
    const QString role = db.name() + QStringLiteral("_clerk");
    // Roles belong to the whole server and not to one database, so the name is derived from the
    // test database's name, and the role is dropped by hand at the end.
    ASSERT_TRUE(tr.exec(QStringLiteral("create role %1 login").arg(role))) << qPrintable(tr.SQLErrText);
    // Older PostgreSQL servers grant this by default, so it is taken away here to get the same
    // refusal whatever the version.
    ASSERT_TRUE(tr.exec(QStringLiteral("revoke create on schema public from public")));

    struct Case {
        const char *what;
        QString conninfo;
        QString named;
    };
    const QString port = qEnvironmentVariable("PGPORT");
    // Each row gives the input and a piece of text that the message must hold. The bare sslmode
    // and the open quote are errors of the string itself, while sslmode=require is well formed but
    // has no place in the ini; the last two are refused for a missing dbname and a port that is no
    // number.
    const std::vector<Case> cases = {
        {"server refuses", QStringLiteral("host=%1 port=1 dbname=%2 user=%3").arg(host, db.name(), user),
         QStringLiteral("无法连接")},
        {"no such database", QStringLiteral("host=%1 port=%2 dbname=%3_none user=%4").arg(host, port, db.name(), user),
         QStringLiteral("does not exist")},
        {"role without create", QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(host, port, db.name(), role),
         QStringLiteral("建立数据表失败")},
        {"password", conninfo(QStringLiteral("password=secret")), QStringLiteral("PGPASSWORD")},
        {"password in a URI",
         QStringLiteral("postgresql://%1:secret@%2:%3/%4").arg(user, host, port, db.name()),
         QStringLiteral("口令")},
        {"syntax error", conninfo(QStringLiteral("sslmode")), QStringLiteral("连接串有误")},
        {"unterminated quote", conninfo(QStringLiteral("application_name='x")), QStringLiteral("连接串有误")},
        {"a key the ini cannot keep", conninfo(QStringLiteral("sslmode=require")), QStringLiteral("sslmode")},
        {"no database name", QStringLiteral("host=%1 port=%2 user=%3").arg(host, port, user), QStringLiteral("dbname")},
        {"not a port", QStringLiteral("host=%1 port=http dbname=%2").arg(host, db.name()), QStringLiteral("port")},
    };
    const QString before = snapshot(tr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString msg;
        // All cases use the same folder, which works only because each refusal must leave it
        // unmade; the last check in the loop guards the next round.
        EXPECT_EQ(vemb::newPgInstallation(desk("refused"), c.conninfo, &msg), vemb::ProvisionResult::Failed);
        EXPECT_TRUE(msg.contains(c.named)) << qPrintable(msg);
        // Asked of every message, though it matters for the two strings that carry a password: the
        // refusal may name the key but not repeat the value.
        EXPECT_FALSE(msg.contains(QStringLiteral("secret"))) << qPrintable(msg);
        EXPECT_EQ(snapshot(tr), before);
        EXPECT_EQ(vemb::checkSchema(tr).state, vemb::SchemaCheck::State::Empty);
        EXPECT_FALSE(QFileInfo::exists(desk("refused"))) << "the folder was left behind";
    }

    // A folder that holds an installation: the server is not even asked.
    QString msg;
    ASSERT_EQ(vemb::newInstallation(desk("sqlite"), &msg), vemb::ProvisionResult::Created);
    const QByteArray ini = readFile(desk("sqlite") + QStringLiteral("/vemb10.ini"));
    EXPECT_EQ(vemb::newPgInstallation(desk("sqlite"), conninfo(), &msg), vemb::ProvisionResult::AlreadyExists);
    EXPECT_TRUE(msg.contains(QStringLiteral("已有"))) << qPrintable(msg);
    EXPECT_EQ(readFile(desk("sqlite") + QStringLiteral("/vemb10.ini")), ini);
    EXPECT_EQ(snapshot(tr), before);

    tr.exec(QStringLiteral("drop role %1").arg(role));
}

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    // qgetenv gives an empty result for an unset variable as well as for an empty one, so m_had
    // records which it was and the destructor can unset instead of setting to empty.
    EnvVar(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~EnvVar() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

TEST_F(PgProvision, ThePasswordComesFromLibpqsPasswordFileOrTheEnvironment) {
    // A role that must give its password on loopback, ahead of the test
    // server's trust for everyone.
    const QString role = db.name() + QStringLiteral("_pw");
    ASSERT_TRUE(tr.exec(QStringLiteral("create role %1 login password 'desk-secret'").arg(role)));
    ASSERT_TRUE(tr.exec(QStringLiteral("grant create on schema public to %1").arg(role)));
    const QString hba = tr.selectValue(QStringLiteral("show hba_file"))->toString();
    const QByteArray hbaBefore = readFile(hba);
    ASSERT_FALSE(hbaBefore.isEmpty()) << qPrintable(hba);
    // PostgreSQL uses the first line of this file that matches a connection, so the new rule has
    // to stand before the existing ones; after a general trust line it would not be reached. It
    // names one role, so other connections are judged as before.
    vtest::writeFile(hba, QStringLiteral("host all %1 127.0.0.1/32 scram-sha-256\n").arg(role).toUtf8() + hbaBefore);
    ASSERT_TRUE(tr.exec(QStringLiteral("select pg_reload_conf()")));
    // Puts the file back and reloads it however the test ends, a failed ASSERT included. It holds
    // tr by reference, which works because the fixture outlives the test body.
    struct Restore {
        rt::Transaction &tr;
        QString hba;
        QByteArray bytes;
        ~Restore() {
            vtest::writeFile(hba, bytes);
            tr.exec(QStringLiteral("select pg_reload_conf()"));
        }
    } restore{tr, hba, hbaBefore};

    const QString info = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3")
                             .arg(qEnvironmentVariable("PGPORT"), db.name(), role);
    const QString passfile = tmp.filePath(QStringLiteral("pgpass"));
    EnvVar noPassword("PGPASSWORD", {});
    // EnvVar can only set a value, so it is used to remember the old one and the variable is then
    // removed; its destructor brings the old state back.
    qunsetenv("PGPASSWORD");
    // Names a file that does not exist yet. It also keeps libpq from looking in the home folder of
    // whoever runs the test, where a matching password might be found.
    EnvVar pointed("PGPASSFILE", passfile.toLocal8Bit());

    // Without a password anywhere the server refuses, and nothing is made.
    QString msg;
    EXPECT_EQ(vemb::newPgInstallation(desk("one"), info, &msg), vemb::ProvisionResult::Failed);
    EXPECT_TRUE(msg.contains(QStringLiteral("password"))) << qPrintable(msg);
    expectNoInstallation(desk("one"));

    // The password file of libpq, owner-only.
    vtest::writeFile(passfile, QStringLiteral("127.0.0.1:%1:%2:%3:desk-secret\n")
                                   .arg(qEnvironmentVariable("PGPORT"), db.name(), role)
                                   .toUtf8());
    // On Unix libpq ignores a password file that group or others can access, so without this the
    // next call could fail for want of a password.
    QFile::setPermissions(passfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(vemb::newPgInstallation(desk("one"), info, &msg), vemb::ProvisionResult::Created) << qPrintable(msg);
    EXPECT_FALSE(readFile(desk("one") + QStringLiteral("/vemb10.ini")).contains("desk-secret"));
    {
        rt::Transaction start;
        EXPECT_TRUE(vemb::connectFromIni(start, desk("one"))) << qPrintable(start.SQLErrText);
    }

    // Or PGPASSWORD, for a desk without the file.
    QFile::remove(passfile);
    {
        rt::Transaction start;
        // With the file gone the same desk can no longer connect, which shows that the settings
        // file alone does not supply the password.
        EXPECT_FALSE(vemb::connectFromIni(start, desk("one")));
    }
    // Set only now, so that the refusal above is not hidden by it. Being declared later than
    // noPassword, it is destroyed first, and the two restore PGPASSWORD in the right order.
    EnvVar password("PGPASSWORD", "desk-secret");
    ASSERT_EQ(vemb::newPgInstallation(desk("two"), info, &msg), vemb::ProvisionResult::Joined) << qPrintable(msg);
    {
        rt::Transaction start;
        EXPECT_TRUE(vemb::connectFromIni(start, desk("two"))) << qPrintable(start.SQLErrText);
    }
    // The role goes with what it made.
    EXPECT_TRUE(tr.exec(QStringLiteral("drop owned by %1").arg(role))) << qPrintable(tr.SQLErrText);
    // PostgreSQL refuses to drop a role that still owns tables or holds grants, so its objects
    // have to go first.
    EXPECT_TRUE(tr.exec(QStringLiteral("drop role %1").arg(role))) << qPrintable(tr.SQLErrText);
}

TEST(PgConnInfo, KeepsTheFourKeysAndRefusesTheRest) {
    struct Case {
        const char *text;
        const char *serverName;   // nullptr: refused
        const char *dbname;
        const char *user;
    };
    // serverName joins host and port with a colon: no port gives the host alone, no host gives
    // ":5433". A host of ::1 is accepted with port 5432 as "::1:5432" but refused without one,
    // where its own ending would read like a port. A password key is refused even when its value
    // is empty.
    const Case cases[] = {
        {"host=db.example port=5433 dbname=vemb user=clerk", "db.example:5433", "vemb", "clerk"},
        {"dbname=vemb", "", "vemb", ""},
        {"port=5433 dbname=vemb", ":5433", "vemb", ""},
        {"host=/var/run/postgresql dbname='vemb 10'", "/var/run/postgresql", "vemb 10", ""},
        {"postgresql://clerk@db.example:5433/vemb", "db.example:5433", "vemb", "clerk"},
        {"host=::1 port=5432 dbname=vemb", "::1:5432", "vemb", ""},
        {"host=::1 dbname=vemb", nullptr, nullptr, nullptr},
        {"host=a,b dbname=vemb", nullptr, nullptr, nullptr},
        {"dbname=vemb password=", nullptr, nullptr, nullptr},
        {"dbname=vemb passfile=/tmp/p", nullptr, nullptr, nullptr},
        {"dbname=vemb port=0", nullptr, nullptr, nullptr},
        {"dbname='a\nb'", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const auto info = vemb::parsePgConnInfo(QString::fromUtf8(c.text), &why);
        if (!c.serverName) {
            EXPECT_FALSE(info.has_value());
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        ASSERT_TRUE(info.has_value()) << qPrintable(why);
        EXPECT_EQ(info->serverName(), QString::fromUtf8(c.serverName));
        EXPECT_EQ(info->dbname, QString::fromUtf8(c.dbname));
        EXPECT_EQ(info->user, QString::fromUtf8(c.user));
    }
}

} // namespace
