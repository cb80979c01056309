// Backup and restore of the database file, without windows.

#include "app/startup.h"
#include "dbadmin/dbfile.h"
#include "dbadmin_support.h"
#include "runtime/fileops.h"
#include "support/fixtures.h"
#include "support/files.h"
#include "support/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vtest::readFile;

// The answer of the sqlite3 shell to one statement on a file.
QString sqlite3(const QString &file, const QString &sql) {
    // Output and error text are joined, so a complaint of the shell never looks like an empty
    // answer. Callers that expect "" or "ok" therefore fail with the message in view. Reading
    // through a separate process also shows what is in the file itself, independent of the
    // program's own connection.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, sql});
    // This is also false when the shell could not be started. The marker text equals no expected
    // answer, so the comparison in the caller fails.
    if (!p.waitForFinished(30000))
        return QStringLiteral("<sqlite3 did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The database's files in dir besides the file itself: temporary copies,
// journals, files kept aside ("" when there are none).
QString strayFiles(const QString &dir) {
    // Hidden files must be listed, since temporary copies begin with a dot. The test is
    // "contains", so ".vemb10.db.tmp12.0", "vemb10.db-journal" and "vemb10.db.before-restore" are
    // all reported, while a file without "vemb10.db" in its name is not. The names are joined by
    // blanks, which lets a caller split them again.
    QStringList out;
    for (const QString &f : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.contains(QStringLiteral("vemb10.db")) && f != u"vemb10.db")
            out << f;
    return out.join(u' ');
}

using vtest::deadPid;

using vtest::FileSizeLimit;

// Blanks around the folder are dropped and exactly one slash goes between folder and name:
// "/media/usb/" and "/media/usb" give the same target, and "/" gives "/vemb10.db" rather than
// "//vemb10.db".
TEST(Backup, TheCopyGoesIntoTheFolderUnderItsOwnName) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/media/usb"), QStringLiteral("/media/usb/vemb10.db")},
        {QStringLiteral("  /media/usb/ "), QStringLiteral("/media/usb/vemb10.db")},
        {QStringLiteral("/"), QStringLiteral("/vemb10.db")},
        {QStringLiteral("/media/usb/备份"), QStringLiteral("/media/usb/备份/vemb10.db")},
    };
    for (const auto &[dir, target] : cases)
        EXPECT_EQ(vemb::backupTarget(dir), target) << qPrintable(dir);
}

enum class Target { Root, Folder, ReadOnlyOlderCopy, SecondBackup };

// A backup goes through check, copy and reconnect in this order. A successful copy() leaves sqlca
// disconnected, so nothing may use the database until reconnect() has returned without a notice.
TEST(Backup, CopiesTheCommittedDatabaseAndReplacesAnOlderCopy) {
    const std::vector<std::pair<const char *, Target>> cases = {
        {"the root of a drive", Target::Root},
        {"a folder below it", Target::Folder},
        {"over a read-only older copy", Target::ReadOnlyOlderCopy},
        {"a second backup to the same folder", Target::SecondBackup},
    };
    for (const auto &[name, target] : cases) {
        SCOPED_TRACE(name);
        vtest::TempInstallation inst;
        ASSERT_TRUE(inst.ok());
        QTemporaryDir drive;
        QString dir = drive.path();
        if (target == Target::Folder) {
            dir = rt::joinPath(drive.path(), QStringLiteral("备份"));
            ASSERT_TRUE(QDir().mkpath(dir));
        }
        const QString copy = vemb::backupTarget(dir);
        vemb::DatabaseBackup backup(sqlca);
        // Just the file is write-protected, not its folder, so the backup has to replace it. The
        // new copy must not inherit the protection either, which the WriteOwner check further down
        // confirms.
        if (target == Target::ReadOnlyOlderCopy) {
            ASSERT_TRUE(rt::writeFileAtomically(copy, "older copy"));
            ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        // The first backup runs through to reconnect(), because the insert that follows needs an
        // open sqlca. The row added after it also makes the two backups differ, so an old copy
        // left in place would be noticed.
        if (target == Target::SecondBackup) {
            ASSERT_FALSE(backup.check(dir));
            ASSERT_FALSE(backup.copy(dir));
            ASSERT_FALSE(backup.reconnect());
        }
        // Committed just before the backup.
        inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('101', '刚刚保存')"));

        auto refused = backup.check(dir);
        ASSERT_FALSE(refused) << qPrintable(refused->text);
        auto failed = backup.copy(dir);
        ASSERT_FALSE(failed) << qPrintable(failed->text);
        EXPECT_FALSE(sqlca.isConnected());
        // Compared while sqlca is still disconnected, so that no write of this connection can come
        // between reading the two files.
        EXPECT_EQ(readFile(copy), readFile(inst.dbFile()));
        ASSERT_FALSE(backup.reconnect());
        EXPECT_TRUE(sqlca.isConnected());

        EXPECT_EQ(sqlite3(copy, QStringLiteral("select unit_name from userlist where unit_code = '101';")),
                  QStringLiteral("刚刚保存"));
        EXPECT_EQ(sqlite3(copy, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        EXPECT_TRUE(QFileInfo(copy).permissions() & QFileDevice::WriteOwner);
        EXPECT_EQ(strayFiles(dir), QString());
        // Only the database file is copied.
        EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-journal")));
    }
}

enum class Refusal { MissingFolder, AFileNotAFolder, OwnFolder, UnwritableFolder, NotADatabaseFile };

// Each case must be refused by check() alone, with the connection still open and the database file
// unchanged byte for byte. Callers can therefore show the notice and carry on without a reconnect.
TEST(Backup, RefusalsComeBeforeAnythingIsTouched) {
    struct Case {
        const char *name;
        Refusal refusal;
        const char *title;
        const char *text;   // the start of the text
    };
    const std::vector<Case> cases = {
        {"a folder that is gone", Refusal::MissingFolder, "警告", "非法路径"},
        {"a file, not a folder", Refusal::AFileNotAFolder, "警告", "非法路径"},
        {"the database's own folder", Refusal::OwnFolder, "警告", "不能备份到数据库文件所在的目录"},
        {"a folder nobody may write", Refusal::UnwritableFolder, "警告", "备份目录不能写入"},
        {"a database server", Refusal::NotADatabaseFile, "系统信息", "当前使用的数据库（PostgreSQL）不是本地数据库文件"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refusal == Refusal::UnwritableFolder && ::geteuid() == 0)
            continue;   // root writes everywhere; the full medium below covers a failing write
        vtest::TempInstallation inst;
        ASSERT_TRUE(inst.ok());
        QTemporaryDir drive;
        QString dir = drive.path();
        // This transaction is never connected. Setting DBMS is enough, since the refusal depends
        // on the kind of database and quotes its name in the text.
        rt::Transaction other;
        rt::Transaction *tr = &sqlca;
        switch (c.refusal) {
        case Refusal::MissingFolder:
            dir = rt::joinPath(drive.path(), QStringLiteral("gone"));
            break;
        case Refusal::AFileNotAFolder:
            dir = rt::joinPath(drive.path(), QStringLiteral("file"));
            ASSERT_TRUE(rt::writeFileAtomically(dir, "x"));
            break;
        case Refusal::OwnFolder:
            // The trailing slash and blank make the text differ from inst.dir(), so a plain
            // comparison of strings would not recognise the folder as the database's own.
            dir = inst.dir() + QStringLiteral("/ ");
            break;
        case Refusal::UnwritableFolder:
            // The execute bit stays, so the folder can still be entered and listed. Only writing
            // is impossible, which keeps this case apart from a missing folder.
            ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            break;
        case Refusal::NotADatabaseFile:
            other.DBMS = QStringLiteral("PostgreSQL");
            tr = &other;
            break;
        }
        const QByteArray db = readFile(inst.dbFile());
        auto n = vemb::DatabaseBackup(*tr).check(dir);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->title, QString::fromUtf8(c.title));
        EXPECT_TRUE(n->text.startsWith(QString::fromUtf8(c.text))) << qPrintable(n->text);
        EXPECT_TRUE(sqlca.isConnected());
        EXPECT_EQ(readFile(inst.dbFile()), db);
        // The owner gets full access back before QTemporaryDir removes the folder at the end of
        // the round.
        QFile::setPermissions(drive.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(Backup, AFailedCopyKeepsTheOlderCopyAndSaysSo) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    QTemporaryDir drive;
    const QString copy = vemb::backupTarget(drive.path());
    ASSERT_TRUE(rt::writeFileAtomically(copy, "older copy"));
    // The precondition of the test: a database of 16384 bytes or less would fit under the limit
    // set below and the copy would not fail.
    ASSERT_GT(QFileInfo(inst.dbFile()).size(), 16384);

    vemb::DatabaseBackup backup(sqlca);
    ASSERT_FALSE(backup.check(drive.path()));
    std::optional<vemb::Notice> failed;
    {
        // The limit has a block of its own because it must end before reconnect() and the queries
        // after it. Otherwise their writes could fail too and hide the result of the copy.
        FileSizeLimit full(16384);   // the medium is full after 16 KB
        failed = backup.copy(drive.path());
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->title, QStringLiteral("错误"));
    EXPECT_TRUE(failed->text.startsWith(QStringLiteral("数据库备份失败：")));
    EXPECT_TRUE(failed->text.endsWith(QStringLiteral("原有的备份文件没有改变。")));
    EXPECT_EQ(readFile(copy), QByteArray("older copy"));
    EXPECT_EQ(strayFiles(drive.path()), QString());
    // The connection has to be reopened after a failed copy just as after a successful one. The
    // count on province then shows that the database itself is still usable.
    ASSERT_FALSE(backup.reconnect());
    EXPECT_EQ(inst.value(QStringLiteral("select count(*) from province")).toInt() > 0, true);
}

TEST(Backup, TheCopyKeepsTheDatabasesPermissionsAndSweepsWhatKilledBackupsLeft) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    QTemporaryDir drive;
    const QString copy = vemb::backupTarget(drive.path());
    // A temporary copy is named with a dot, the target's name, ".tmp", a process number and a
    // counter, for example ".vemb10.db.tmp4711.0". The number comes from deadPid(), so the file
    // counts as abandoned and the next backup may delete it, together with its "-journal".
    const QString leftover = QStringLiteral(".vemb10.db.tmp%1.0").arg(deadPid());
    const std::vector<std::pair<QString, QByteArray>> left = {
        {leftover, "half a copy"},
        {leftover + QStringLiteral("-journal"), "its journal"},
    };
    // Files of the user that only look alike stay, and so does what another
    // action of the program has under way on the same medium.
    const QStringList users = {QStringLiteral(".vemb10.db.tmp"), QStringLiteral("vemb10.db.tmp1.0"),
                               QStringLiteral(".vemb10.db.tmpx.0"), QStringLiteral("备份说明.txt"),
                               QStringLiteral(".cgsb101.zip.tmp%1.0").arg(deadPid())};
    // Each name misses the pattern in one point: no number after "tmp", no leading dot, a letter
    // in place of the number, an unrelated name, and the right form but for another target. A
    // sweep with a looser pattern would delete one of them.
    for (const QString &u : users)
        ASSERT_TRUE(rt::writeFileAtomically(rt::joinPath(drive.path(), u), "mine"));
    // The leftovers are written anew in every round, because the backup of the round before has
    // already swept them away.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644)}) {
        SCOPED_TRACE(mode);
        for (const auto &[name, bytes] : left)
            ASSERT_TRUE(rt::writeFileAtomically(rt::joinPath(drive.path(), name), bytes));
        ASSERT_EQ(::chmod(QFile::encodeName(inst.dbFile()).constData(), mode), 0);
        // An older copy that others could read does not widen the new one.
        ASSERT_TRUE(rt::writeFileAtomically(copy, "older copy"));
        ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0644), 0);
        vemb::DatabaseBackup backup(sqlca);
        ASSERT_FALSE(backup.check(drive.path()));
        ASSERT_FALSE(backup.copy(drive.path()));
        ASSERT_FALSE(backup.reconnect());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        // The mask drops the file type from st_mode and keeps the permission bits. With a database
        // of 0600 over an older copy of 0644, the result must be 0600.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(readFile(copy), readFile(inst.dbFile()));
        QStringList stray = strayFiles(drive.path()).split(u' ');
        // Just the first three names contain "vemb10.db", so strayFiles() reports those and no
        // others. The remaining two are covered by the loop at the end, which reads back the
        // contents of all five. An unswept leftover would show up here as an extra name.
        QStringList expected = users.mid(0, 3);
        stray.sort();
        expected.sort();
        EXPECT_EQ(stray, expected);
    }
    for (const QString &u : users)
        EXPECT_EQ(readFile(rt::joinPath(drive.path(), u)), QByteArray("mine"));
}

// Blanks around the name are ignored but case is not: " vemb10.db " is taken and "Vemb10.db" is
// refused. A longer name that merely begins with the right one is refused as well.
TEST(Restore, OnlyAFileNamedExactlyVemb10DbIsTaken) {
    const std::vector<std::pair<const char *, bool>> cases = {
        {"vemb10.db", true},   {" vemb10.db ", true}, {"VEMB10.DB", false}, {"Vemb10.db", false},
        {"vemb10.db.bak", false}, {"other.db", false}, {"vemb.db", false},    {"", false},
    };
    for (const auto &[name, ok] : cases)
        EXPECT_EQ(vemb::isBackupFileName(QString::fromUtf8(name)), ok) << name;
}

// A backup of a fresh installation, in a folder of its own.
class RestoreFixture : public ::testing::Test {
protected:
    // Unit 101 marks the data as it was at the time of the backup. Tests add their own rows
    // afterwards, so the codes alone tell which state a database holds. reconnect() is part of the
    // set-up because the tests expect sqlca to be open.
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('101', '备份前')"));
        vemb::DatabaseBackup b(sqlca);
        ASSERT_FALSE(b.copy(drive.path()));
        ASSERT_FALSE(b.reconnect());
        backup = vemb::backupTarget(drive.path());
    }
    QString inDrive(const QString &name) const { return rt::joinPath(drive.path(), name); }

    vtest::TempInstallation inst;
    QTemporaryDir drive;
    QString backup;
};

TEST_F(RestoreFixture, CandidatesThatAreNotABackupOfThisSystemAreRefused) {
    enum Kind { Renamed, TextFile, ForeignDatabase, VembWithoutAColumn, Damaged, CurrentFile, Missing };
    struct Case {
        const char *name;
        Kind kind;
        const char *file;
        const char *text;   // the start of the refusal
    };
    const std::vector<Case> cases = {
        {"upper case", Renamed, "VEMB10.DB", "您选择的文件非数据库备份文件！"},
        {"another name", Renamed, "other.db", "您选择的文件非数据库备份文件！"},
        {"a longer name", Renamed, "vemb10.db.bak", "您选择的文件非数据库备份文件！"},
        {"not a database", TextFile, "x/vemb10.db", "您选择的文件不是本系统的数据库备份文件：文件不是数据库"},
        {"another program's database", ForeignDatabase, "x/vemb10.db", "您选择的文件不是本系统的数据库备份文件：没有表 vemb"},
        {"vemb of another layout", VembWithoutAColumn, "x/vemb10.db", "您选择的文件不是本系统的数据库备份文件：表 vemb 没有列"},
        {"a damaged copy", Damaged, "x/vemb10.db", "您选择的文件不是本系统的数据库备份文件：文件已损坏"},
        {"the database itself", CurrentFile, nullptr, "所选文件就是当前使用的数据库文件"},
        {"a file that is gone", Missing, "x/vemb10.db", "备份文件不存在："},
    };
    const QByteArray current = readFile(inst.dbFile());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a file name stands for the database in use, which check() must refuse
        // although its name and contents are in order.
        QString file = c.file ? inDrive(QString::fromUtf8(c.file)) : inst.dbFile();
        // The subfolder "x" lets a candidate carry the exact name vemb10.db without overwriting
        // the good backup in the folder above. That way the name check passes and the contents
        // decide.
        QDir().mkpath(QFileInfo(file).absolutePath());
        switch (c.kind) {
        case Renamed:
            // The contents are those of a good backup, so the name alone can be the reason for the
            // refusal.
            ASSERT_TRUE(rt::copyFileReplace(backup, file));
            break;
        case TextFile:
            ASSERT_TRUE(rt::writeFileAtomically(file, QByteArray("单位\t代码\r\n").repeated(100)));
            break;
        case ForeignDatabase:
            // Several cases share x/vemb10.db. Without the delete, the shell would open the text
            // file of the case before and could not create its table in it.
            rt::fileDelete(file);
            ASSERT_EQ(sqlite3(file, QStringLiteral("create table t (a); insert into t values (1);")), QString());
            break;
        case VembWithoutAColumn:
            ASSERT_TRUE(rt::copyFileReplace(backup, file));
            // What remains is a sound SQLite database that has a table vemb, so the refusal must
            // come from comparing the columns.
            ASSERT_EQ(sqlite3(file, QStringLiteral("alter table vemb drop column item_120;")), QString());
            break;
        case Damaged: {
            QByteArray bytes = readFile(backup);
            // The damage starts at offset 4096 and hits bytes 4096, 4103, 4110 and so on. The
            // SQLite header in the first 100 bytes stays whole, so the file still passes as a
            // database and the damage has to be found in its pages.
            for (qsizetype i = 4096; i < bytes.size(); i += 7)
                bytes[i] = static_cast<char>(0x5a);
            ASSERT_TRUE(rt::writeFileAtomically(file, bytes));
            break;
        }
        case CurrentFile:
            break;
        case Missing:
            rt::fileDelete(file);
            break;
        }
        auto n = vemb::DatabaseRestore(sqlca).check(file);
        ASSERT_TRUE(n);
        EXPECT_TRUE(n->text.startsWith(QString::fromUtf8(c.text))) << qPrintable(n->text);
        EXPECT_TRUE(sqlca.isConnected());
        EXPECT_EQ(readFile(inst.dbFile()), current);
        EXPECT_EQ(readFile(backup).size(), QFileInfo(backup).size());
    }
    // The counterpart to the refusals: the unchanged backup passes, which shows that the cases
    // above were refused for their own defects.
    EXPECT_FALSE(vemb::DatabaseRestore(sqlca).check(backup));
}

// Leaves a hot journal beside the database: the sqlite3 shell is killed in
// the middle of a transaction that has already written pages to the file.
bool leaveHotJournal(const QString &db) {
    // The cache of 10 pages is far too small for 3000 rows with names of 150 characters, about 450
    // KB. SQLite must therefore write changed pages to the database before the commit, and it
    // saves their old contents in the journal first.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db});
    if (!p.waitForStarted())
        return false;
    p.write("PRAGMA cache_size = 10;\n"
            "BEGIN;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
            "  INSERT INTO userlist (unit_code, unit_name) SELECT '9', printf('%0150d', i) FROM n;\n"
            ".print ready\n");
    QByteArray out;
    // The shell prints "ready" after the insert has run, so the kill below comes while the
    // transaction is open. The input is not closed, because at its end the shell would exit in
    // order and roll back. The loop also ends when nothing arrives for 30 seconds.
    while (!out.contains("ready") && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    // On Unix this is SIGKILL, which leaves the shell no chance to roll back or to delete the
    // journal.
    p.kill();
    p.waitForFinished();
    return out.contains("ready") && QFileInfo(db + QStringLiteral("-journal")).size() > 0;
}

TEST_F(RestoreFixture, RowsWrittenAfterTheBackupAreGoneAndNoOldJournalIsApplied) {
    inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('102', '备份后')"));
    inst.exec(QStringLiteral("update userlist set unit_name = '改过' where unit_code = '101'"));
    // SQLite rolls a hot journal back into whatever database file lies beside it. If this one
    // survived the restore, old pages would be written over the restored data.
    ASSERT_TRUE(leaveHotJournal(inst.dbFile()));
    // The backup is on a write-protected medium.
    ASSERT_TRUE(QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QFile::Permissions before = QFile::permissions(inst.dbFile());

    vemb::DatabaseRestore r(sqlca);
    auto refused = r.check(backup);
    ASSERT_FALSE(refused) << qPrintable(refused->text);
    auto failed = r.restore(backup);
    ASSERT_FALSE(failed) << qPrintable(failed->text);
    // Unlike a backup, a restore opens the connection again itself, so there is no reconnect() for
    // the caller to make.
    ASSERT_TRUE(sqlca.isConnected());

    // One row remains: unit 102 is gone, the changed name of 101 is back to what it was, and none
    // of the '9' rows from the killed transaction came through the journal.
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code || unit_name) from userlist")),
              QStringLiteral("101备份前"));
    EXPECT_EQ(inst.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(strayFiles(inst.dir()), QString());
    // The restored file keeps the permissions of the database it replaces, with reading and
    // writing for the owner added. The write protection of the backup must not carry over, or the
    // next insert would fail.
    EXPECT_EQ(QFile::permissions(inst.dbFile()), before | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    // The restored database takes writes, and keeps them.
    inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('103', '恢复后')"));
    // Disconnecting first lets the shell read what has really reached the file: units 101 and 103,
    // hence 2.
    sqlca.Disconnect();
    EXPECT_EQ(sqlite3(inst.dbFile(), QStringLiteral("select count(*) from userlist;")), QStringLiteral("2"));
    EXPECT_EQ(readFile(backup).isEmpty(), false);
}

// The backup passes check() and is spoiled before restore() runs, so a passed check is no
// guarantee for the restore. Whatever goes wrong then, the current database must be back,
// connected and with its rows.
TEST_F(RestoreFixture, WhenTheRestoredFileCannotBeUsedTheCurrentOneComesBack) {
    enum Fault { NotADatabaseAfterTheCheck, GoneAfterTheCheck };
    for (Fault fault : {NotADatabaseAfterTheCheck, GoneAfterTheCheck}) {
        SCOPED_TRACE(fault == NotADatabaseAfterTheCheck ? "replaced by another file" : "removed");
        // Fault 0 adds unit 200 and fault 1 adds unit 201, so each round has a row of its own that
        // the backup does not contain. Its presence afterwards proves that the current data came
        // back.
        inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values (?, '当前')"),
                  {QString::number(200 + fault)});
        const QString rows = inst.value(QStringLiteral("select group_concat(unit_code) from userlist"));
        vemb::DatabaseRestore r(sqlca);
        ASSERT_FALSE(r.check(backup));
        const QByteArray good = readFile(backup);
        if (fault == NotADatabaseAfterTheCheck)
            ASSERT_TRUE(rt::writeFileAtomically(backup, QByteArray(8192, 'x')));
        else
            ASSERT_TRUE(rt::fileDelete(backup));

        auto failed = r.restore(backup);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->title, QStringLiteral("错误"));
        EXPECT_TRUE(failed->text.contains(QStringLiteral("当前数据库没有改变。"))) << qPrintable(failed->text);
        ASSERT_TRUE(sqlca.isConnected());
        EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code) from userlist")), rows);
        EXPECT_EQ(strayFiles(inst.dir()), QString());
        // The next round needs a backup that passes check() again.
        ASSERT_TRUE(rt::writeFileAtomically(backup, good));
    }
}

// The rows of userlist, which tell the data before the backup ("101") from
// the data written after it ("101 102").
QString unitCodes(const QString &db) {
    // The inner select does the sorting, because group_concat on its own promises no order. The
    // result can then be compared as fixed text such as "101 102".
    return sqlite3(db, QStringLiteral("select group_concat(unit_code, ' ') from (select unit_code from userlist order by 1);"));
}

// The settings of the installation's connection, unconnected, as start-up
// has them before it connects.
void settingsOf(rt::Transaction &tr, const QString &db) {
    tr.DBMS = QStringLiteral("SQLite");
    tr.Database = db;
}

TEST_F(RestoreFixture, ACopyThatFailsMidWayLeavesTheCurrentDatabaseAndNothingBeside) {
    inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('102', '备份后')"));
    ASSERT_GT(QFileInfo(backup).size(), 16384);
    vemb::DatabaseRestore r(sqlca);
    ASSERT_FALSE(r.check(backup));
    std::optional<vemb::Notice> failed;
    {
        // The limit is gone before the checks that follow. The backup was confirmed to be larger
        // than 16384 bytes above, so the copy is bound to break off, and the current database must
        // still be in place at that moment.
        FileSizeLimit full(16384);   // the disk is full after 16 KB of the copy
        failed = r.restore(backup);
    }
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->text.startsWith(QStringLiteral("数据库恢复失败："))) << qPrintable(failed->text);
    EXPECT_TRUE(failed->text.contains(QStringLiteral("当前数据库没有改变。")));
    ASSERT_TRUE(sqlca.isConnected());
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code, ' ') from userlist")), QStringLiteral("101 102"));
    EXPECT_EQ(strayFiles(inst.dir()), QString());
}

// What a restore stopped at some point leaves, and what start-up makes of it.
TEST_F(RestoreFixture, StartUpEndsARestoreThatStoppedHalfWay) {
    inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('102', '备份后')"));
    sqlca.Disconnect();
    const QString db = inst.dbFile();
    const QByteArray oldData = readFile(db);
    const QString state = inst.path(QStringLiteral(".vemb10.db.restore-state"));
    const QString ready = inst.path(QStringLiteral(".vemb10.db.restore-ready"));
    const QString aside = db + QStringLiteral(".before-restore");
    // The name starts with two dots: the file being written is itself called
    // ".vemb10.db.restore-ready", and a temporary name puts another dot in front and ".tmp",
    // number and counter behind.
    const QString partial = inst.path(QStringLiteral("..vemb10.db.restore-ready.tmp%1.0").arg(deadPid()));
    enum Leftover { Partial, Ready, ReadyAndLink, SwappedUnchecked, SwappedUnusable, SwappedTaken,
                    AsideOnly, StateAndAsideOnly, StateOnly, LinkOnly };
    struct Case {
        const char *name;
        Leftover left;
        const char *codes;    // the data afterwards
        const char *notice;   // a part of what the user is told
    };
    const std::vector<Case> cases = {
        {"killed while copying", Partial, "101 102", "数据库没有改变"},
        {"killed with the copy complete", Ready, "101", "现已完成恢复"},
        {"killed with the current file under its second name", ReadyAndLink, "101", "现已完成恢复"},
        {"killed after the swap, before the connection", SwappedUnchecked, "101", "现已完成恢复"},
        {"a swapped copy that does not connect", SwappedUnusable, "101 102", "不能连接"},
        {"killed while removing the old file", SwappedTaken, "101", "现已完成恢复"},
        {"the database missing, only the old file (an earlier version)", AsideOnly, "101 102", "已放回恢复之前的数据库"},
        {"the database missing, the old file kept", StateAndAsideOnly, "101 102", "已放回恢复之前的数据库"},
        {"killed before the copy began", StateOnly, "101 102", "数据库没有改变"},
        {"killed before the copy was taken", LinkOnly, "101 102", "数据库没有改变"},
    };
    // The state file holds two lines, the name of the file kept aside and the phase. The cases
    // write "old" at every stage except the last, where just the old file is left to be removed
    // and the phase is "new".
    auto writeState = [&](const char *phase) {
        ASSERT_TRUE(rt::writeFileAtomically(state, QByteArray("aside=vemb10.db.before-restore\nphase=") + phase + "\n"));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the data with units 101 and 102, whatever the case before made of
        // the file.
        ASSERT_TRUE(rt::writeFileAtomically(db, oldData));
        switch (c.left) {
        case Partial:
            writeState("old");
            // The first 20000 bytes lie under the temporary name and no ready file exists. An
            // incomplete copy must not be used, so the old data stays.
            ASSERT_TRUE(rt::writeFileAtomically(partial, readFile(backup).left(20000)));
            break;
        case Ready:
            writeState("old");
            // Once the copy lies under its final name it is complete, and start-up carries the
            // restore through to the data of the backup.
            ASSERT_TRUE(rt::copyFileReplace(backup, ready));
            break;
        case ReadyAndLink:
            writeState("old");
            ASSERT_TRUE(rt::copyFileReplace(backup, ready));
            // A hard link gives the current file a second name without taking the first away, so
            // the database is not missing at any moment of this step.
            ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(aside).constData()), 0);
            break;
        case SwappedUnchecked:
        case SwappedTaken:
            // In both phases the backup is already in place and the old file lies beside it. The
            // result must be the same, unit 101 alone, with the old file removed.
            writeState(c.left == SwappedTaken ? "new" : "old");
            ASSERT_TRUE(rt::copyFileReplace(db, aside));
            ASSERT_TRUE(rt::copyFileReplace(backup, db));
            break;
        case SwappedUnusable:
            writeState("old");
            ASSERT_TRUE(rt::copyFileReplace(db, aside));
            // 8192 bytes of 'x' are no database, so the swapped file cannot be opened. The file
            // kept aside is then the one usable copy, and it has to be put back instead of being
            // cleared away.
            ASSERT_TRUE(rt::writeFileAtomically(db, QByteArray(8192, 'x')));
            break;
        case AsideOnly:
        case StateAndAsideOnly:
            if (c.left == StateAndAsideOnly)
                writeState("old");
            // After the rename there is no vemb10.db at all. The old file has to return to its
            // place whether or not a state file tells of it.
            ASSERT_EQ(::rename(QFile::encodeName(db).constData(), QFile::encodeName(aside).constData()), 0);
            break;
        case StateOnly:
            writeState("old");
            break;
        case LinkOnly:
            writeState("old");
            // By its file names this looks like a finished swap: a state, a database and a file
            // kept aside. But both names lead to the same file with the old data, so the user must
            // be told that nothing changed.
            ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(aside).constData()), 0);
            break;
        }
        // The sweep runs first and must spare the state file, the ready copy and the file kept
        // aside, since finishInterrupted() decides by them how the restore ends.
        vemb::sweepApplicationFolder(inst.dir());
        rt::Transaction tr;
        settingsOf(tr, db);
        // The transaction goes in with its settings only and must come back unconnected, because
        // start-up makes the real connection afterwards.
        const std::optional<vemb::Notice> n = vemb::DatabaseRestore::finishInterrupted(tr);
        ASSERT_TRUE(n);
        EXPECT_TRUE(n->text.contains(QString::fromUtf8(c.notice))) << qPrintable(n->text);
        EXPECT_FALSE(tr.isConnected());
        EXPECT_EQ(unitCodes(db), QString::fromUtf8(c.codes));
        EXPECT_EQ(sqlite3(db, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        EXPECT_EQ(strayFiles(inst.dir()), QString());
        // Found once: the next start has nothing to say.
        EXPECT_FALSE(vemb::DatabaseRestore::finishInterrupted(tr));
    }
}

TEST(Restore, WithNothingLeftStartUpSaysNothingAndTouchesNoFileOfTheUser) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    sqlca.Disconnect();
    // A user's own file that happens to carry the name of a kept copy.
    ASSERT_TRUE(rt::writeFileAtomically(inst.dbFile() + QStringLiteral(".before-restore"), "mine"));
    ASSERT_TRUE(rt::writeFileAtomically(inst.path(QStringLiteral(".notes.tmp")), "mine"));
    // A package that an export into this folder staged is the export's to finish.
    const QString package = inst.path(QStringLiteral(".cgsb101.zip.tmp%1.0").arg(deadPid()));
    ASSERT_TRUE(rt::writeFileAtomically(package, "a package"));
    // What a killed write of the settings left goes.
    const QString ini = inst.path(QStringLiteral(".vemb10.ini.tmp%1.0").arg(deadPid()));
    ASSERT_TRUE(rt::writeFileAtomically(ini, "half"));
    rt::Transaction tr;
    settingsOf(tr, inst.dbFile());
    // The database is in place and no state file exists, so "vemb10.db.before-restore" counts as
    // the user's own. The same file is put back as the database when vemb10.db is missing, as the
    // case AsideOnly above shows.
    EXPECT_FALSE(vemb::DatabaseRestore::finishInterrupted(tr));
    // Of the three names with "tmp", just the one left by the settings goes. ".notes.tmp" has no
    // process number, and the package has one but belongs to another action.
    vemb::sweepApplicationFolder(inst.dir());
    EXPECT_EQ(readFile(inst.dbFile() + QStringLiteral(".before-restore")), QByteArray("mine"));
    EXPECT_EQ(readFile(inst.path(QStringLiteral(".notes.tmp"))), QByteArray("mine"));
    EXPECT_EQ(readFile(package), QByteArray("a package"));
    EXPECT_FALSE(QFileInfo::exists(ini));
}

// Run by the next test in a child process: the restore that the
// environment names, nothing else.
TEST(RestoreChild, DISABLED_RestoresTheFileTheEnvironmentNames) {
    // The child connects by itself, as it shares no state with the test that starts it. A
    // successful restore gives the process the exit status 0, which the parent takes as a run that
    // was not killed.
    rt::Transaction tr;
    settingsOf(tr, qEnvironmentVariable("VEMB10_CHILD_DB"));
    ASSERT_EQ(tr.Connect(), 0) << qPrintable(tr.SQLErrText);
    auto failed = vemb::DatabaseRestore(tr).restore(qEnvironmentVariable("VEMB10_CHILD_BACKUP"));
    ASSERT_FALSE(failed) << qPrintable(failed->text);
}

// Runs this test program's restore child under strace, killed at the
// `when`th call of syscall (0: traced, not killed; the log names every
// call).  Returns the exit status (137 when it was killed).
int runRestoreChild(const QString &db, const QString &backup, const QString &syscall, int when, const QString &log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEMB10_CHILD_DB"), db);
    env.insert(QStringLiteral("VEMB10_CHILD_BACKUP"), backup);
    // The filter alone is not enough: googletest skips a test whose name starts with DISABLED_
    // unless the second option is given too. The prefix in turn keeps the child out of ordinary
    // runs, where the environment names no files.
    return vtest::runKilledAt(syscall, when, log, QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=RestoreChild.DISABLED_RestoresTheFileTheEnvironmentNames"),
                               QStringLiteral("--gtest_also_run_disabled_tests")},
                              env);
}

TEST_F(RestoreFixture, KilledAtEveryCallThatWritesStartUpFindsTheOldOrTheNewData) {
    if (QByteArray why; !vtest::straceCanTrace(&why))
        GTEST_SKIP() << "strace cannot trace here (no ptrace): " << why.constData();
    // A backup of some size, so that the copy takes many writes.
    sqlca.Disconnect();
    // 4000 rows of 200 characters add about 800 KB. The extra table pad does no harm to the
    // backup, as a restore accepts tables beyond its own.
    ASSERT_EQ(sqlite3(backup, QStringLiteral("create table pad (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                             "SELECT i + 1 FROM n WHERE i < 4000) INSERT INTO pad SELECT printf('%0200d', i) FROM n;")),
              QString());
    ASSERT_EQ(sqlca.Connect(), 0);
    inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('102', '备份后')"));
    // The parent lets go of the file before it reads oldData and before any child runs, so that
    // the child alone has the database open.
    sqlca.Disconnect();
    const QString db = inst.dbFile();
    const QByteArray oldData = readFile(db);
    const QString log = QDir(drive.path()).filePath(QStringLiteral("strace.log"));

    int kills = 0, oldAfter = 0, newAfter = 0;
    for (const QString &call : {QStringLiteral("write"), QStringLiteral("fsync"), QStringLiteral("rename"),
                                QStringLiteral("link"), QStringLiteral("unlink"), QStringLiteral("fchmod")}) {
        SCOPED_TRACE(qPrintable(call));
        // How often the child makes the call when nothing stops it.
        ASSERT_EQ(runRestoreChild(db, backup, call, 0, log), 0);
        // The log of the run that was not stopped gives the upper bound for the loop below, which
        // then kills at call 1, 2 and so on up to that number.
        const int calls = static_cast<int>(readFile(log).count(QByteArray(call.toLatin1() + '(')));
        // The counting run has completed its restore, so the old data must be put back before the
        // first kill. The end of each round does the same for the next.
        ASSERT_TRUE(rt::writeFileAtomically(db, oldData));
        for (int when = 1; when <= calls; ++when) {
            SCOPED_TRACE(when);
            const int rc = runRestoreChild(db, backup, call, when, log);
            // 137 is 128 + 9, the status of a process ended by SIGKILL. 0 is accepted too: a run
            // that does not reach the call with this number simply finishes its restore.
            ASSERT_TRUE(rc == 137 || rc == 0) << rc;
            kills += rc == 137;
            vemb::sweepApplicationFolder(inst.dir());
            rt::Transaction tr;
            settingsOf(tr, db);
            // The notice is not checked, because a child that got through to the end leaves
            // nothing to report. What counts is the state of the data afterwards.
            vemb::DatabaseRestore::finishInterrupted(tr);
            const QString codes = unitCodes(db);
            // Either state is right, depending on how far the child came. A mixture, an empty
            // table or an unreadable file gives some other text and fails.
            ASSERT_TRUE(codes == u"101" || codes == u"101 102") << qPrintable(codes);
            (codes == u"101" ? newAfter : oldAfter) += 1;
            ASSERT_EQ(sqlite3(db, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
            ASSERT_EQ(strayFiles(inst.dir()), QString());
            ASSERT_TRUE(rt::writeFileAtomically(db, oldData));
        }
    }
    // These totals keep the test from passing without having tested anything: there must have been
    // real kills, some early enough to keep the old data and some late enough to end with the
    // restored data.
    EXPECT_GT(kills, 20);
    EXPECT_GT(oldAfter, 0);
    EXPECT_GT(newAfter, 0);
    std::printf("restore killed %d times: %d starts with the old data, %d with the restored data\n", kills, oldAfter,
                newAfter);
}

// The transaction is not connected and the path need not exist. The kind of database is examined
// before the file, otherwise the notice would speak of a missing backup.
TEST(Restore, ADatabaseServerHasNoFileToRestore) {
    rt::Transaction other;
    other.DBMS = QStringLiteral("ODBC");
    auto n = vemb::DatabaseRestore(other).check(QStringLiteral("/media/usb/vemb10.db"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, QStringLiteral("当前使用的数据库（ODBC）不是本地数据库文件，不能在这里恢复，请使用该数据库自己的工具。"));
}

TEST(Backup, OtherConnectionsToTheFileStopIt) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    QTemporaryDir drive;
    {
        // The handle lives in a block of its own. The connection stays open and registered under
        // its name afterwards, while no QSqlDatabase object remains that would still be using it
        // when removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("a-window"));
        db.setDatabaseName(inst.dbFile());
        ASSERT_TRUE(db.open());
    }
    // The second argument names the connection to leave out. sqlca has the same file open but must
    // not count as another user of it, or every backup would be refused.
    EXPECT_EQ(vemb::connectionsUsing(inst.dbFile(), sqlca.connectionName()), QStringList{QStringLiteral("a-window")});
    auto n = vemb::DatabaseBackup(sqlca).check(drive.path());
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->text.startsWith(QStringLiteral("数据库文件还被本系统的其他窗口使用")));
    // The temporary handle is gone at the end of this statement, before the connection is removed.
    // With the other user closed, the same check passes.
    QSqlDatabase::database(QStringLiteral("a-window")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("a-window"));
    EXPECT_FALSE(vemb::DatabaseBackup(sqlca).check(drive.path()));
}

} // namespace
