/*
 * Builds installations on the embedded SQLite database and checks both what newInstallation leaves
 * in a folder and what it refuses to touch. A run is judged by its result and message, by the
 * files that remain, and by whether connectFromIni can then start on the folder. The first tests
 * cover a fresh folder, a second run and a folder that cannot be made. Others imitate or cause an
 * interrupted run, by laying out half-finished files or by killing the real program at chosen
 * system calls, and expect the next run to complete it.
 */
#include "app/provision.h"
#include "app/startup.h"
#include "datawindows/schema.h"
#include "runtime/fileops.h"
#include "runtime/profile.h"
#include "support/files.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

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
    // Listed after the disconnect, since SQLite may keep side files next to the database while a
    // connection is open. The filter then drops pictures and templates, and the rest comes sorted
    // by name, which the expected list relies on.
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
        // The block ends this connection before the bytes are read. The added row makes the
        // database differ from a fresh one, so a rebuild would show.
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
    // The settings name another kind of database and no database file is present, yet the ini
    // alone must stop the run.
    f.write("[profile vemb10]\r\ndbms=ODBC\r\n");
    f.close();
    QString msg;
    EXPECT_EQ(vemb::newInstallation(tmp.path(), &msg), vemb::ProvisionResult::AlreadyExists);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("vemb10.db"))));
}

TEST(Provision, AFolderThatCannotBeMadeFailsCleanly) {
    QString msg;
    // Linux lets nobody make a folder under /proc, not even root, so this fails whoever runs the
    // test.
    EXPECT_EQ(vemb::newInstallation(QStringLiteral("/proc/vemb10-install"), &msg), vemb::ProvisionResult::Failed);
    EXPECT_FALSE(msg.isEmpty());
}

// The files of the installation in dir that its making writes: the
// database, the settings file, the templates, and anything of the
// program's temporary naming.
QStringList installationFiles(const QString &dir) {
    // Hidden has to be asked for, as the temporary names begin with a dot. Pictures match none of
    // the three patterns and are left out. Sorting makes the list comparable with kComplete, which
    // is written in the same order.
    QStringList out;
    for (const QString &f : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.contains(QStringLiteral("vemb10")) || f.endsWith(QStringLiteral(".docx")) || f.contains(QStringLiteral(".tmp")))
            out << f;
    out.sort();
    return out;
}

const QStringList kComplete = {QStringLiteral("vemb10.db"), QStringLiteral("vemb10.ini"), QStringLiteral("wcdwzs.docx"),
                               QStringLiteral("wcrzs.docx")};

using vtest::deadPid;

// Each point at which a run can stop leaves files that a second run
// finishes into a whole installation, keeping the database it finds.
TEST(Provision, ARunStoppedAtAnyStepIsFinishedByTheNextRun) {
    QTemporaryDir model;
    QString msg;
    ASSERT_EQ(vemb::newInstallation(model.path(), &msg), vemb::ProvisionResult::Created) << qPrintable(msg);
    const QString dead = QString::number(deadPid());
    struct Case {
        const char *name;
        QStringList present;   // copied from a whole installation
        // %1 is replaced by the number from deadPid(), so 123 would give .vemb10.ini.tmp123.0.
        QStringList leftovers; // temporary files of a stopped run
    };
    const std::vector<Case> cases = {
        {"stopped while building the database", {}, {QStringLiteral(".vemb10.db.tmp%1.0"), QStringLiteral(".vemb10.db.tmp%1.0-journal")}},
        {"stopped with the database in place", {QStringLiteral("vemb10.db")}, {}},
        {"stopped while writing a template", {QStringLiteral("vemb10.db")}, {QStringLiteral(".wcdwzs.docx.tmp%1.0")}},
        {"stopped between the templates", {QStringLiteral("vemb10.db"), QStringLiteral("wcdwzs.docx")}, {}},
        {"stopped while writing the ini",
         {QStringLiteral("vemb10.db"), QStringLiteral("wcdwzs.docx"), QStringLiteral("wcrzs.docx")},
         {QStringLiteral(".vemb10.ini.tmp%1.0")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString dir = tmp.path();
        for (const QString &f : c.present)
            ASSERT_TRUE(QFile::copy(rt::joinPath(model.path(), f), rt::joinPath(dir, f)));
        for (const QString &f : c.leftovers)
            ASSERT_TRUE(rt::writeFileAtomically(rt::joinPath(dir, f.arg(dead)), "half"));
        // Decides what is expected: with a database in place the run must keep it and say that it
        // completed something, without one it builds afresh and must not say so.
        const bool hadDatabase = c.present.contains(QStringLiteral("vemb10.db"));
        if (hadDatabase) {
            // What start-up says of it.
            rt::Transaction tr;
            EXPECT_FALSE(vemb::connectFromIni(tr, dir));
            EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("安装没有完成"))) << qPrintable(tr.SQLErrText);
            EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("--new-installation")));
            // Opened directly by path, because connectFromIni refuses a folder without an ini. The
            // row written here is the mark by which the finished installation is known to hold the
            // same database: its count is 1 later, and 0 where a new one was made.
            rt::Transaction db;
            db.DBMS = QStringLiteral("SQLite");
            db.Database = rt::joinPath(dir, QStringLiteral("vemb10.db"));
            ASSERT_EQ(db.Connect(), 0);
            ASSERT_TRUE(db.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')")));
        }
        ASSERT_EQ(vemb::newInstallation(dir, &msg), vemb::ProvisionResult::Created) << qPrintable(msg);
        EXPECT_EQ(msg.contains(QStringLiteral("已补完")), hadDatabase) << qPrintable(msg);
        EXPECT_EQ(installationFiles(dir), kComplete);
        rt::Transaction tr;
        ASSERT_TRUE(vemb::connectFromIni(tr, dir)) << qPrintable(tr.SQLErrText);
        EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from userid"))->toInt(), hadDatabase ? 1 : 0);
        EXPECT_GE(tr.selectValue(QStringLiteral("select count(*) from province"))->toInt(), 34);
        for (const QString &t : {QStringLiteral("wcdwzs.docx"), QStringLiteral("wcrzs.docx")})
            EXPECT_EQ(readFile(rt::joinPath(dir, t)), readFile(rt::joinPath(model.path(), t)));
    }
}

TEST(Provision, ADatabaseWithoutIniThatIsNotOneOfThisSystemIsLeftAlone) {
    // SQLite itself opens a file of zero bytes as an empty database, so the second case has to be
    // refused on other grounds than a failed open.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"not a database", QByteArray("单位\t代码\r\n").repeated(100)},
        {"an empty file", QByteArray()},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("vemb10.db"));
        ASSERT_TRUE(rt::writeFileAtomically(db, bytes));
        QString msg;
        EXPECT_EQ(vemb::newInstallation(tmp.path(), &msg), vemb::ProvisionResult::AlreadyExists);
        EXPECT_TRUE(msg.contains(QStringLiteral("没有做任何改动"))) << qPrintable(msg);
        EXPECT_EQ(readFile(db), bytes);
        EXPECT_EQ(installationFiles(tmp.path()), QStringList{QStringLiteral("vemb10.db")});
    }
}

// Runs `vemb10 --new-installation dir` under strace, killed at the `when`th
// call of syscall (0: traced into log, not killed).  The exit status, 137
// when it was killed.
int runProvisioning(const QString &dir, const QString &syscall, int when, const QString &log) {
    return vtest::runKilledAt(syscall, when, log, QStringLiteral(VEMB10_EXE), {QStringLiteral("--new-installation"), dir});
}

TEST(Provision, KilledAtItsSystemCallsItLeavesNothingOrAWholeInstallationAfterARerun) {
    if (!vtest::straceCanTrace())
        GTEST_SKIP() << "strace cannot trace here (no ptrace)";
    QTemporaryDir work;
    const QString log = work.filePath(QStringLiteral("strace.log"));
    int kills = 0, nothing = 0, whole = 0, finished = 0;
    for (const QString &call : {QStringLiteral("rename"), QStringLiteral("fsync"), QStringLiteral("fdatasync"),
                                QStringLiteral("pwrite64"), QStringLiteral("write"), QStringLiteral("unlink")}) {
        SCOPED_TRACE(qPrintable(call));
        const QString probeDir = work.filePath(QStringLiteral("probe-") + call);
        // A complete run that is only traced; its log tells how often the call is made, and so
        // where the kills can be placed.
        ASSERT_EQ(runProvisioning(probeDir, call, 0, log), 0);
        // The bracket is part of the search so that rename( does not also count renameat(.
        const int calls = static_cast<int>(readFile(log).count(QByteArray(call.toLatin1() + '(')));
        // Every call where there are few, evenly spread where there are many.
        const int step = std::max(1, calls / 25);
        // With 10 calls the division gives 0 and max makes it 1, so each call is tried. With 100
        // the step is 4 and the kills fall on calls 1, 5, 9 and so on up to 97. With no calls at
        // all the loop does not run.
        for (int when = 1; when <= calls; when += step) {
            SCOPED_TRACE(when);
            const QString dir = work.filePath(QStringLiteral("%1-%2").arg(call).arg(when));
            const int rc = runProvisioning(dir, call, when, log);
            // Exit status 0 is allowed because a run need not repeat the call as often as the
            // probe did, and then it ends before the kill point.
            ASSERT_TRUE(rc == 137 || rc == 0) << rc;
            kills += rc == 137;
            rt::Transaction tr;
            const bool starts = vemb::connectFromIni(tr, dir);
            // The error text is copied first because tr is closed here and used again below; the
            // listing waits for the close, as an open SQLite connection may have side files.
            const QString why = tr.SQLErrText;
            tr.Disconnect();
            const QString left = installationFiles(dir).join(u' ');
            // Sorts the outcome into three: it starts, there is no database yet, or there is a
            // database that cannot be started on. Files under temporary names are tolerated in the
            // last two and must be gone after the rerun.
            if (starts) {
                ++whole;
                EXPECT_EQ(installationFiles(dir), kComplete) << qPrintable(left);
            } else if (!QFileInfo::exists(rt::joinPath(dir, QStringLiteral("vemb10.db")))) {
                ++nothing;
            } else {
                ++finished;
                EXPECT_TRUE(why.contains(QStringLiteral("--new-installation"))) << qPrintable(why);
            }
            QString msg;
            if (!starts) {
                ASSERT_EQ(vemb::newInstallation(dir, &msg), vemb::ProvisionResult::Created) << qPrintable(left + u'\n' + msg);
            }
            ASSERT_TRUE(vemb::connectFromIni(tr, dir)) << qPrintable(tr.SQLErrText);
            EXPECT_GE(tr.selectValue(QStringLiteral("select count(*) from province"))->toInt(), 34);
            tr.Disconnect();
            EXPECT_EQ(installationFiles(dir), kComplete) << qPrintable(left);
        }
    }
    // Guards against a pass that tested nothing: enough runs must really have been killed, and at
    // least one must have left a database in place that start-up would not accept.
    EXPECT_GT(kills, 30);
    EXPECT_GT(finished, 0);
    std::printf("new installation killed %d times: %d left nothing, %d a whole installation, %d a database that the "
                "rerun finished\n",
                kills, nothing, whole, finished);
}

} // namespace
