// The working tables and the locks of several desks on one database: each
// desk's search results and dBASE records are its own, a desk that finds
// the database busy is told so in the system's words after a bounded wait
// with nothing changed, and a locked action is always a unit of its own.

#include "desks_support.h"

#include "import/duplicates.h"
#include "queryexport/qexport_support.h"
#include "queryexport/queryexport.h"
#include "runtime/writelock.h"
#include "support/fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <latch>

namespace {

using namespace std::chrono_literals;

// A shorter bounded wait for the test, the usual one again after it.
class ShortLockWait {
public:
    explicit ShortLockWait(int ms) : m_before(rt::lockWait()) { rt::setLockWait(ms); }
    ~ShortLockWait() { rt::setLockWait(m_before); }

private:
    int m_before;
};

class SharedWork : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        VEMB_REQUIRE_PG(data.db);
        ASSERT_TRUE(data.db.ok()) << qPrintable(data.db.error());
        data.seed();
        desk = desks::Connection::of(sqlca);
    }
    long long count(const char *sql) { return data.count(sql); }

    qtest::QueryDb data{sqlca, GetParam()};
    desks::Connection desk;
};

// The search fills this desk's own results: another desk searching at the
// same time, even while this one's search is still inside an unfinished
// transaction that holds the same keys, neither waits nor fails nor sees
// this desk's rows, and this desk's window still lists its own.
TEST_P(SharedWork, EachDeskSeesOnlyItsOwnSearchResults) {
    QString why;
    ASSERT_EQ(vemb::searchStored(sqlca, QStringLiteral("item_3"), QStringLiteral("第一"), &why), 1) << qPrintable(why);
    {
        // This desk is in the middle of a unit that writes the records and
        // has searched again within it: its rows are not committed.
        rt::LockedScope busy(sqlca, {QStringLiteral("vemb"), QStringLiteral("vemb_pc")});
        ASSERT_TRUE(busy.ok()) << qPrintable(sqlca.SQLErrText);
        ASSERT_EQ(vemb::searchStored(sqlca, QStringLiteral("item_3"), QStringLiteral("成果"), &why), 3)
            << qPrintable(why);
        std::future<QString> other = desks::atDesk(desk, [](rt::Transaction &tr) {
            QString e;
            const long n = vemb::searchStored(tr, QStringLiteral("item_9"), QStringLiteral("甲"), &e);
            if (n != 2)
                return QStringLiteral("found %1: %2").arg(n).arg(e);
            const auto shown = tr.selectValue(QStringLiteral("select count(*) from vemb_pc"));
            return shown && shown->toInt() == 2 ? QString() : QStringLiteral("its window lists other rows");
        });
        ASSERT_EQ(other.wait_for(20s), std::future_status::ready) << "the other desk's search waited";
        EXPECT_EQ(other.get(), QString());
        busy.rollback();
    }
    // The rollback took this desk's second search with it; the first stays.
    EXPECT_EQ(count("select count(*) from vemb_pc"), 1);
    EXPECT_EQ(data.value("select item_4 from vemb_pc"), QStringLiteral("2024000001"));
}

// Two desks export dBASE files of different records into one folder at the
// same moment, again and again, while a third holds the write lock of the
// records: both finish, each staging its own records, none failing on the
// other's keys or temporary files or waiting for the writer (filling the
// key table is a plain read), and no temporary file is left.
TEST_P(SharedWork, TwoDesksExportDbaseFilesAtOnceEachWithItsOwnRecords) {
    QTemporaryDir one;
    ASSERT_TRUE(one.isValid());
    auto exporter = [](const QString &dir, std::initializer_list<std::tuple<const char *, bool, bool>> rows,
                       int expected) {
        std::vector<std::tuple<const char *, bool, bool>> keep(rows);
        return [dir, keep, expected](rt::Transaction &tr) -> QString {
            for (int round = 0; round < 5; ++round) {
                std::vector<vemb::ListSelection::Row> list;
                for (const auto &[key, ticked, shown] : keep) {
                    const QString k = QString::fromLatin1(key);
                    list.push_back({{k.left(10), k.mid(10)}, ticked, shown});
                }
                vemb::ListSelection sel(std::move(list));
                const vemb::QueryExportOutcome o = vemb::writeDbaseFiles(tr, dir, sel);
                if (o.kind != vemb::QueryExportOutcome::Kind::Done)
                    return o.message;
                const auto staged = tr.selectValue(QStringLiteral("select count(*) from vembdbf"));
                if (!staged || staged->toInt() != expected)
                    return QStringLiteral("staged %1 rows").arg(staged ? staged->toInt() : -1);
            }
            return QString();
        };
    };
    std::latch start(2);
    rt::LockedScope writer(sqlca, {QStringLiteral("vemb"), QStringLiteral("vembdbf")});
    ASSERT_TRUE(writer.ok()) << qPrintable(sqlca.SQLErrText);
    std::future<QString> a = desks::atDesk(
        desk, exporter(one.path(), {{"2024000001101", true, true}, {"2023000003102", true, true}}, 2), &start);
    std::future<QString> b = desks::atDesk(
        desk, exporter(one.path(), {{"2024000001101", true, true}, {"2024000002101", true, true},
                                    {"2023000003102", true, true}}, 3), &start);
    ASSERT_EQ(a.wait_for(60s), std::future_status::ready) << "an export waited for the writer";
    ASSERT_EQ(b.wait_for(60s), std::future_status::ready) << "an export waited for the writer";
    EXPECT_EQ(a.get(), QString());
    EXPECT_EQ(b.get(), QString());
    ASSERT_TRUE(writer.commit()) << qPrintable(sqlca.SQLErrText);
    // The shared table of that name never held a desk's rows.
    EXPECT_EQ(count("select count(*) from vembdbf"), 0);
    EXPECT_EQ(vtest::dirEntries(one.path()), (QStringList{"cgdw110.DBF", "cgwcr110.DBF", "jdmd110.DBF", "vemb110.TXT",
                                                          "vemb110.dbf", "vemb110.dbt", "zlqk110.DBF"}));
}

// The query export's package reads the records through its key table: it
// goes ahead while another desk holds the write lock of the records.
TEST_P(SharedWork, AnExportPackageIsMadeWhileAnotherDeskWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    rt::LockedScope writer(sqlca, {QStringLiteral("vemb"), QStringLiteral("dcqkk")});
    ASSERT_TRUE(writer.ok()) << qPrintable(sqlca.SQLErrText);
    std::future<QString> other = desks::atDesk(desk, [path = dir.path()](rt::Transaction &tr) {
        vemb::ListSelection sel = qtest::selection({{"2024000001101", true, true}, {"2023000003102", true, true}});
        const vemb::QueryExportOutcome o = vemb::writeQueryPackage(tr, path, sel);
        return o.kind == vemb::QueryExportOutcome::Kind::Done ? QString() : o.message;
    });
    ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(other.get(), QString());
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(vtest::dirEntries(dir.path()), QStringList{QStringLiteral("cgsb110.zip")});
}

// Another desk holds what an action writes for longer than the bounded
// wait: the action gives up with the system's busy message, in about the
// wait's time, and has changed nothing.  Once the desk is done it goes
// through.
TEST_P(SharedWork, ABusyDatabaseIsReportedAfterTheBoundedWaitWithNothingChanged) {
    ShortLockWait wait(400);
    const long long unitsBefore = count("select count(*) from userlist");
    const QStringList codes{QStringLiteral("951"), QStringLiteral("952")};
    {
        rt::LockedScope holder(sqlca, {QStringLiteral("userlist")});
        ASSERT_TRUE(holder.ok()) << qPrintable(sqlca.SQLErrText);
        QElapsedTimer clock;
        clock.start();
        std::future<QString> other =
            desks::atDesk(desk, [&codes](rt::Transaction &tr) { return desks::storeUnits(tr, codes); });
        ASSERT_EQ(other.wait_for(20s), std::future_status::ready) << "the wait has no end";
        const QString why = other.get();
        EXPECT_TRUE(why.contains(rt::busyText())) << qPrintable(why);
        EXPECT_FALSE(why.contains(QStringLiteral("locked"), Qt::CaseInsensitive)) << qPrintable(why);
        EXPECT_FALSE(why.contains(QStringLiteral("timeout"), Qt::CaseInsensitive)) << qPrintable(why);
        EXPECT_GE(clock.elapsed(), 300);
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_TRUE(holder.commit());
    }
    EXPECT_EQ(count("select count(*) from userlist"), unitsBefore);
    std::future<QString> again =
        desks::atDesk(desk, [&codes](rt::Transaction &tr) { return desks::storeUnits(tr, codes); });
    ASSERT_EQ(again.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(again.get(), QString());
    EXPECT_EQ(count("select count(*) from userlist"), unitsBefore + 2);
}

// A locked action opened inside a transaction that is already open does not
// take its locks half-way: it is refused, and the open unit cannot commit
// what it wrote without them.
TEST_P(SharedWork, ALockedScopeInsideAnOpenTransactionIsRefused) {
    const long long before = count("select count(*) from userlist");
    {
        rt::TransactionScope outer(sqlca);
        ASSERT_TRUE(outer.ok());
        ASSERT_TRUE(sqlca.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('961', '某单位')")))
            << qPrintable(sqlca.SQLErrText);
        rt::LockedScope inner(sqlca, {QStringLiteral("userlist")});
        EXPECT_FALSE(inner.ok());
        EXPECT_FALSE(inner.refused());
        EXPECT_TRUE(sqlca.SQLErrText.contains(QStringLiteral("已打开的事务"))) << qPrintable(sqlca.SQLErrText);
        EXPECT_FALSE(inner.commit());
        EXPECT_TRUE(sqlca.inTransaction()) << "the inner scope ended the outer unit";
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_FALSE(sqlca.inTransaction());
    EXPECT_EQ(count("select count(*) from userlist"), before);

    // A part of a locked action that needs only locks the action took at
    // its start joins it; a part that needs another is refused.
    {
        rt::LockedScope action(sqlca, {QStringLiteral("userlist"), QStringLiteral("userid")});
        ASSERT_TRUE(action.ok()) << qPrintable(sqlca.SQLErrText);
        {
            rt::LockedScope part(sqlca, {QStringLiteral("USERLIST")});
            ASSERT_TRUE(part.ok()) << qPrintable(sqlca.SQLErrText);
            ASSERT_TRUE(sqlca.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('962', '某单位')")));
            ASSERT_TRUE(part.commit());
        }
        ASSERT_TRUE(action.commit()) << qPrintable(sqlca.SQLErrText);
    }
    EXPECT_EQ(count("select count(*) from userlist"), before + 1);
    {
        rt::LockedScope action(sqlca, {QStringLiteral("userlist")});
        ASSERT_TRUE(action.ok()) << qPrintable(sqlca.SQLErrText);
        ASSERT_TRUE(sqlca.exec(QStringLiteral("insert into userlist (unit_code, unit_name) values ('963', '某单位')")));
        rt::LockedScope part(sqlca, {QStringLiteral("userlist"), QStringLiteral("zdxx")});
        EXPECT_FALSE(part.ok());
        EXPECT_FALSE(action.commit());
    }
    EXPECT_EQ(count("select count(*) from userlist"), before + 1);

    // A write cannot begin inside a read either.
    {
        rt::TransactionScope read(sqlca, rt::Transaction::Intent::Read);
        ASSERT_TRUE(read.ok());
        rt::TransactionScope write(sqlca);
        EXPECT_FALSE(write.ok());
        EXPECT_FALSE(read.commit());
    }
    EXPECT_FALSE(sqlca.inTransaction());
}

// The re-check runs once the locks are held: a refusal rolls back, says
// why and writes nothing; a pass lets the action write and commit.
TEST_P(SharedWork, TheRecheckRunsUnderTheLocksAndItsRefusalWritesNothing) {
    const long long before = count("select count(*) from vemb where item_sjdc = '1'");
    int checks = 0;
    auto stillUnexported = [&](rt::Transaction &tr) {
        ++checks;
        const auto n = tr.selectValue(QStringLiteral("select count(*) from vemb where item_sjdc = '1'"));
        if (!n)
            return QStringLiteral("不能读取成果：") + tr.SQLErrText;
        return n->toInt() == 0 ? QString() : QStringLiteral("选中的成果已由其他工作站导出，本次没有导出。");
    };
    {
        rt::LockedScope scope(sqlca, {QStringLiteral("vemb")}, stillUnexported);
        EXPECT_FALSE(scope.ok());
        EXPECT_TRUE(scope.refused());
        EXPECT_EQ(scope.refusal(), QStringLiteral("选中的成果已由其他工作站导出，本次没有导出。"));
        EXPECT_EQ(sqlca.SQLErrText, scope.refusal());
        EXPECT_FALSE(sqlca.inTransaction());
        EXPECT_FALSE(scope.commit());
    }
    data.exec("update vemb set item_sjdc = '0'");
    {
        rt::LockedScope scope(sqlca, {QStringLiteral("vemb")}, stillUnexported);
        ASSERT_TRUE(scope.ok()) << qPrintable(sqlca.SQLErrText);
        EXPECT_FALSE(scope.refused());
        ASSERT_TRUE(sqlca.exec(QStringLiteral("update vemb set item_sjdc = '1' where item_4 = '2024000001'")));
        ASSERT_TRUE(scope.commit()) << qPrintable(sqlca.SQLErrText);
    }
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(before, 3);
    EXPECT_EQ(count("select count(*) from vemb where item_sjdc = '1'"), 1);
}

// The driver's English for a full disk or a database that may not be
// written reaches the user in the system's words, from the real drivers.
TEST_P(SharedWork, DiskFullAndReadOnlyFailuresAreToldInTheSystemsWords) {
    const bool pg = data.db.isPg();
    if (!pg) {
        // A database that may not grow (as on a full disk).
        ASSERT_TRUE(sqlca.exec(QStringLiteral("PRAGMA max_page_count = 1")));
        const auto pages = sqlca.selectValue(QStringLiteral("PRAGMA page_count"));
        ASSERT_TRUE(pages);
        ASSERT_TRUE(sqlca.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages->toInt())));
        {
            rt::TransactionScope unit(sqlca);
            ASSERT_TRUE(unit.ok());
            bool failed = false;
            for (int i = 0; i < 2000 && !failed; ++i)
                failed = !sqlca.exec(QStringLiteral("insert into zdxx (zddm, xxdm, xxmc) values ('full', ?, ?)"),
                                     {QString::number(i), QString(200, QChar(u'满'))});
            ASSERT_TRUE(failed) << "the database kept growing";
            EXPECT_EQ(sqlca.SQLErrText, QStringLiteral("磁盘空间已满，数据库不能写入。请腾出磁盘空间后再试。"));
            EXPECT_FALSE(unit.commit());
        }
        EXPECT_EQ(count("select count(*) from zdxx where zddm = 'full'"), 0);
        ASSERT_TRUE(sqlca.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
        ASSERT_TRUE(sqlca.exec(QStringLiteral("PRAGMA query_only = 1")));
    } else {
        ASSERT_TRUE(sqlca.exec(QStringLiteral("SET default_transaction_read_only = on")));
    }
    // A database that may not be written.
    EXPECT_FALSE(sqlca.exec(QStringLiteral("insert into zdxx (zddm, xxdm, xxmc) values ('ro', '1', '只读')")));
    EXPECT_EQ(sqlca.SQLErrText, QStringLiteral("数据库只能读取，不能写入。请检查数据库文件及其所在目录的写权限后再试。"));
    ASSERT_TRUE(sqlca.exec(pg ? QStringLiteral("SET default_transaction_read_only = off")
                              : QStringLiteral("PRAGMA query_only = 0")));
    EXPECT_EQ(count("select count(*) from zdxx where zddm = 'ro'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Dbms, SharedWork, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

// Every wording, and texts that are not among them left as they are.
TEST(SystemErrorText, TheDriversEnglishBecomesTheSystemsWords) {
    const QString busy = rt::busyText();
    const QString full = QStringLiteral("磁盘空间已满，数据库不能写入。请腾出磁盘空间后再试。");
    const QString readOnly = QStringLiteral("数据库只能读取，不能写入。请检查数据库文件及其所在目录的写权限后再试。");
    const struct {
        const char *english;
        QString words;
    } cases[] = {
        {"database is locked Unable to fetch row", busy},
        {"database table is locked", busy},
        {"ERROR:  canceling statement due to lock timeout\nCONTEXT:  SQL statement \"select 1\" QPSQL: Unable to "
         "create query",
         busy},
        {"ERROR:  could not obtain lock on row in relation \"vemb\"", busy},
        {"database or disk is full Unable to fetch row", full},
        {"ERROR:  could not extend file \"base/16384/16385\": No space left on device", full},
        {"attempt to write a readonly database Unable to fetch row", readOnly},
        {"ERROR:  cannot execute INSERT in a read-only transaction", readOnly},
        {"UNIQUE constraint failed: vemb.item_4, vemb.item_dqdm", QStringLiteral("UNIQUE constraint failed: vemb.item_4, vemb.item_dqdm")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rt::systemErrorText(QString::fromUtf8(c.english)), c.words) << c.english;
    EXPECT_EQ(rt::systemErrorText(busy), busy);
}

// On a real full file system (a small tmpfs; needs the right to mount): the
// database file cannot grow, the unit rolls back, the message is Chinese.
TEST(SystemErrorText, AFullFileSystemIsToldInTheSystemsWords) {
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    const QByteArray mp = QFile::encodeName(mountPoint.path());
    if (std::system(("mount -t tmpfs -o size=1m vemb10test " + mp + " 2>/dev/null").constData()) != 0)
        GTEST_SKIP() << "no right to mount a small file system here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { std::system(("umount " + at).constData()); }
    } unmount{mp};
    rt::Transaction tr;
    {
        vtest::TempInstallation made(tr);
        ASSERT_TRUE(made.ok());
        tr.Disconnect();
        ASSERT_TRUE(QFile::copy(made.dbFile(), mountPoint.filePath(QStringLiteral("vemb10.db"))));
    }
    tr.DBMS = QStringLiteral("SQLite");
    tr.Database = mountPoint.filePath(QStringLiteral("vemb10.db"));
    ASSERT_EQ(tr.Connect(), 0) << qPrintable(tr.SQLErrText);
    bool failed = false;
    {
        rt::TransactionScope unit(tr);
        ASSERT_TRUE(unit.ok()) << qPrintable(tr.SQLErrText);
        for (int i = 0; i < 20000 && !failed; ++i)
            failed = !tr.exec(QStringLiteral("insert into zdxx (zddm, xxdm, xxmc) values ('full', ?, ?)"),
                              {QString::number(i), QString(200, QChar(u'满'))});
        if (!failed)
            failed = !unit.commit();
    }
    ASSERT_TRUE(failed) << "1 MB held everything";
    EXPECT_EQ(tr.SQLErrText, QStringLiteral("磁盘空间已满，数据库不能写入。请腾出磁盘空间后再试。"));
    const auto rows = tr.selectValue(QStringLiteral("select count(*) from zdxx where zddm = 'full'"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->toInt(), 0);
    tr.Disconnect();
}

} // namespace
