// The export's package and its ledger row agree whatever happens: a rename
#include "export/ui/exportpage.h"
// that cannot be made is refused before the commit, a failure or a kill
// after the commit is finished at the next window or start with the batch
// named, another desk exporting the same list first makes this one refuse,
// and the program's leftovers are swept from the folders it writes.

#include "app/appcontext.h"
#include "export_support.h"
#include "formats/archive.h"
#include "shared/stagedarchive.h"
#include "shared/ui/interruptedexports.h"
#include "support/scriptedboxes.h"
#include "units/desks_support.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Kind = vemb::ExportOutcome::Kind;
using etest::dirEntries;
using vemb::ExportOutcome;

// The name a staged archive has while a run goes on: a leading dot, the final name, eight
// lowercase hex digits and .tmp. The anchors at both ends make a longer or shorter tag fail.
const QRegularExpression kStagedName(QStringLiteral("^\\.cgsb101\\.zip\\.[0-9a-f]{8}\\.tmp$"));

// The journal and the batch note share this prefix, so one interrupted run can show as two entries
// here.
QStringList journalsIn(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("vemb10-export-*")}, QDir::Files | QDir::Hidden);
}

// The application directory of the journals, for one test.
struct AppDir {
    QTemporaryDir dir;
    // Members are initialised before the constructor body runs, so this keeps the old path before
    // gs_apppath is pointed at the temporary folder. The destructor puts it back, so a test must
    // not keep journals past the life of its AppDir.
    QString saved = gs_apppath;
    AppDir() { gs_apppath = dir.path() + u'/'; }
    ~AppDir() { gs_apppath = saved; }
    QStringList journals() const { return journalsIn(dir.path()); }
};

TEST(StagedArchiveSweep, OnlyTheProgramsOwnLeftoversGo) {
    QTemporaryDir out, journals;
    ASSERT_TRUE(out.isValid() && journals.isValid());
    auto put = [&](const QString &name) { vtest::writeFile(out.filePath(name), QByteArray("x")); };
    // A process that is gone, for the zip library's partial file.
    const pid_t child = ::fork();
    // _exit ends the child at once, without the exit handlers and buffered output it copied from
    // the test program. The waitpid after it matters too: until the child is reaped its pid still
    // counts as existing, and the partial files named after it would not look left behind.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);

    // The number is written in hex, padded to eight digits, which gives .cgsb101.zip.deadbeef.tmp.
    const QString older = QStringLiteral(".%1.%2.tmp")
                              .arg(QStringLiteral("cgsb101.zip"))
                              .arg(quint32(3735928559u), 8, 16, QChar(u'0'));   // the name earlier versions gave
    // The names the sweep has to take. The last two end in the pid of the reaped child, one of
    // them with a further suffix after it. Any list's archive counts, not just cgsb101.
    const QStringList stale = {
        QStringLiteral(".cgsb101.zip.0123abcd.tmp"), QStringLiteral(".jlxx110.zip.89abcdef.tmp"), older,
        QStringLiteral("..cgsbqy.zip.00ff00ff.tmp.tmp%1.0").arg(child),
        QStringLiteral("..cgsbqy.zip.00ff00ff.tmp.tmp%1.0.w5dWua").arg(child)};
    for (const QString &s : stale)
        put(s);
    // The folder is given a file, so removing it takes a recursive delete; a plain rmdir would
    // fail.
    QDir(out.path()).mkdir(QStringLiteral(".vemb10-package-AbC123"));
    vtest::writeFile(out.filePath(QStringLiteral(".vemb10-package-AbC123/cgwcr.TXT")), QByteArray("members"));

    // Each name misses the pattern in one way: no leading dot, a tag that is not hex, no archive
    // name, upper case hex, not a .zip. The last has the right shape but carries the pid of this
    // test, which is alive, so the file still belongs to someone.
    const QStringList users = {QStringLiteral("cgsb101.zip"), QStringLiteral(".cgsb101.zip.notours.tmp"),
                               QStringLiteral("notes.tmp"), QStringLiteral(".cgsb101.zip.0123ABCD.tmp"),
                               QStringLiteral(".report.txt.0123abcd.tmp"),
                               QStringLiteral("..cgsbqy.zip.00ff00ff.tmp.tmp%1.0").arg(::getpid())};
    for (const QString &u : users)
        put(u);
    QDir(out.path()).mkdir(QStringLiteral("vemb10-package-AbC123"));   // not hidden: a user's folder
    // Eight characters follow the last dash where the folder to be swept has six.
    QDir(out.path()).mkdir(QStringLiteral(".vemb10-package-toolong7"));

    // One held by a run going on, one a journal names for its recovery.
    const QString held = QStringLiteral(".cgsbqy.zip.11112222.tmp");
    put(held);
    const int fd = ::open(QFile::encodeName(out.filePath(held)).constData(), O_RDONLY);
    // An flock belongs to the open file description, so a second open of the same file conflicts
    // with it even inside this process. That lets the test play the other run without a second
    // process.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const QString named = QStringLiteral(".cgsbqy.zip.33334444.tmp");
    put(named);
    // A journal as a run leaves it, naming the final path and the staged one, with the work entry
    // empty. Its tag 33334444 is the one in the staged name. It lies in a folder of its own, so
    // the sweep must be told where the journals are.
    vtest::writeFile(QDir(journals.path()).filePath(QStringLiteral("vemb10-export-33334444.journal")),
                     QStringLiteral("vemb10-export 1\ntarget %1\nstaged %2\nwork \nend\n")
                         .arg(out.filePath(QStringLiteral("cgsbqy.zip")), out.filePath(named))
                         .toUtf8());

    // Five stale files and one package folder make 6; the member inside the folder is not counted
    // on its own.
    EXPECT_EQ(vemb::sweepStaleStaging(out.path(), journals.path()), stale.size() + 1);
    // The lists are compared in order, so the expected names are sorted after the four extra ones
    // are added.
    QStringList left = users + QStringList{held, named, QStringLiteral("vemb10-package-AbC123"),
                                           QStringLiteral(".vemb10-package-toolong7")};
    left.sort();
    EXPECT_EQ(dirEntries(out.path()), left);
    ::close(fd);
    // Once its run is gone the held one goes too.
    EXPECT_EQ(vemb::sweepStaleStaging(out.path(), journals.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(held)));
}

// Runs each test against both databases; the parameter is the name handed to ExportDb. Every test
// starts with seeded records, an older package at the target and a journal folder of its own.
class ExportSafety : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<etest::ExportDb>(tr, GetParam());
        VEMB_REQUIRE_PG(db->db);
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        app = std::make_unique<AppDir>();
        ASSERT_TRUE(out.isValid());
        db->seed();
        // A fixed day, so that the year is known: the messages say 2026年 and the fallback file
        // names contain _2026_.
        options.today = QDate(2026, 12, 29);
        // Plain text and not a zip, so a target that was replaced, even by a valid package, can be
        // told from one left alone.
        vtest::writeFile(target(), QByteArray("the older package"));
    }
    // The trace is shared by the whole program and the tests put lambdas in it that refer to their
    // own locals or to the fixture. Left set, it would be called in a later test after those are
    // gone.
    void TearDown() override { vemb::stagingTrace() = {}; }
    QString target() const { return out.filePath(QStringLiteral("cgsb101.zip")); }
    // Two of the three rows are ticked, which is where the 2 expected in the ledger and in the
    // packages comes from. The first ten digits are the item_4 value the SQL below uses, so
    // 2024000002101 is item_4 2024000002.
    std::vector<vemb::ExportListRow> twoTicked() {
        return db->rows({{"2024000001101", true}, {"2024000002101", true}, {"2023000003102", false}});
    }
    ExportOutcome run(const vemb::ExportOptions &o) { return vemb::exportAsking(tr, out.path(), twoTicked(), o); }
    // Opens the package as a receiver would and counts the rows of its main member. It returns -1
    // when the archive or the member cannot be read, so a broken package is never taken for an
    // empty one. The member names come from the list and not from the zip's own name, so it also
    // reads a package placed under a fallback name.
    long mainRows(const QString &zip) {
        const auto names = vemb::reportPackageNames(QStringLiteral("1"), QStringLiteral("101"));
        rt::ArchiveError err;
        auto un = rt::unpackArchive(zip, vemb::reportExpectedMembers(names), &err);
        EXPECT_TRUE(un) << qPrintable(err.message);
        if (!un)
            return -1;
        const QString main = names.member(vemb::ReportMember::Main);
        rt::TabTextError terr;
        auto rows = rt::readTabText(un->bytes(main), vemb::reportLayout(vemb::ReportMember::Main), main, &terr);
        EXPECT_TRUE(rows) << qPrintable(terr.message());
        return rows ? static_cast<long>(rows->rows.size()) : -1;
    }
    // Checks the ledger, the export marks on the records, the target and the journals. It does not
    // look for temporary files beside the target; a caller that cares compares dirEntries itself.
    void expectNothingWritten(const char *what) {
        EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 0) << what;
        // A record whose item_sjdc is '0' has not been exported; the tests set it back to '0' to
        // export the same records again.
        EXPECT_EQ(db->count("SELECT count(*) FROM vemb WHERE item_sjdc <> '0'"), 0) << what;
        EXPECT_EQ(vtest::readFile(target()), QByteArray("the older package")) << what;
        EXPECT_TRUE(app->journals().isEmpty()) << what << ": " << qPrintable(app->journals().join(u' '));
    }

    // Declared before db, so it is destroyed after the database helper built on it.
    rt::Transaction tr;
    std::unique_ptr<etest::ExportDb> db;
    std::unique_ptr<AppDir> app;
    QTemporaryDir out;
    vtest::ScriptedBoxes boxes;
    vemb::ExportOptions options;
};

INSTANTIATE_TEST_SUITE_P(Dbms, ExportSafety, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(ExportSafety, TheMembersAreStagedInTheTemporaryFolderAndTheArchiveNamedInHex) {
    QStringList during;
    vemb::ExportOptions o = options;
    // Called once the package is built and before the commit. An empty string lets the run go on,
    // any other text makes it fail, so the tests use it to change the world in the middle of a
    // run.
    o.failAfterPackage = [&] {
        during = dirEntries(out.path());
        return QString();
    };
    ASSERT_EQ(run(o).kind, Kind::Done) << qPrintable(boxes.lastText());
    // Only the archive beside the target while the run goes on.
    ASSERT_EQ(during.size(), 2) << qPrintable(during.join(u' '));
    // With the target taken out, one name must be left. value(0) gives an empty string on an empty
    // list, so a missing archive fails the match instead of reading out of range.
    EXPECT_TRUE(during.removeOne(QStringLiteral("cgsb101.zip")));
    EXPECT_TRUE(kStagedName.match(during.value(0)).hasMatch()) << qPrintable(during.join(u' '));
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});
    EXPECT_TRUE(app->journals().isEmpty());
}

TEST_P(ExportSafety, TheArchiveIsOnDiskBeforeTheCommitAndPlacedAfterIt) {
    QStringList steps;
    vemb::stagingTrace() = [&](const QString &s) { steps << s; };
    ASSERT_EQ(run(options).kind, Kind::Done) << qPrintable(boxes.lastText());
    // The order is what makes recovery possible. The archive and its folder entry are on disk
    // before the ledger says the batch exists, and the batch is noted before the commit, so a kill
    // right after it can still be matched to a package. The second folder sync makes the rename
    // itself last.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("fsync staged"), QStringLiteral("fsync folder"),
                                  QStringLiteral("note batch"), QStringLiteral("commit"), QStringLiteral("rename"),
                                  QStringLiteral("fsync folder")}));
}

TEST_P(ExportSafety, ARenameThatCannotBeMadeIsRefusedBeforeTheCommit) {
    // Permission bits do not stop root, so the read-only case needs another way when the tests run
    // as root.
    const bool root = ::geteuid() == 0;
    const struct {
        const char *what;
        bool early;       // the name is taken before the run starts
        bool readOnly;    // the folder turns read-only while the package is built
    } cases[] = {{"folder there before", true, false}, {"folder made meanwhile", false, false},
                 {"read-only folder", false, true}};
    for (const auto &c : cases) {
        boxes.clear();
        QString roMount;
        vemb::ExportOptions o = options;
        // A folder at the target blocks the rename, because a file cannot be renamed over a
        // directory.
        if (c.early) {
            QFile::remove(target());
            ASSERT_TRUE(QDir().mkdir(target()));
        }
        o.failAfterPackage = [&]() -> QString {
            if (c.readOnly) {
                if (!root) {
                    // Without write permission on the folder no entry in it can be created,
                    // renamed or deleted, whatever the permissions of the files.
                    QFile::setPermissions(out.path(), QFile::ReadOwner | QFile::ExeOwner);
                } else {
                    // root writes anywhere: a read-only mount of the folder instead.
                    roMount = out.path();
                    // The folder is first bound onto itself so that it is a mount of its own; only
                    // then can it be remounted read-only without touching the file system around
                    // it. The name "-" marks that this did not work.
                    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), roMount, roMount}) != 0 ||
                        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"),
                                                                    QStringLiteral("remount,ro,bind"), roMount}) != 0)
                        roMount = QStringLiteral("-");
                }
            } else if (!c.early) {
                QFile::remove(target());
                QDir().mkdir(target());
            }
            return QString();
        };
        const ExportOutcome r = run(o);
        if (roMount == QLatin1String("-"))
            GTEST_SKIP() << "no read-only folder can be made here (root without mount)";
        if (!roMount.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {roMount});
        // Made writable again before any check, since the clean-up below, the next case and the
        // removal of the temporary folder all need to write here.
        QFile::setPermissions(out.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(r.kind, Kind::Failed) << c.what;
        EXPECT_TRUE(r.batch.isEmpty()) << c.what;
        // The box must give the real cause: 不能写入 (cannot be written) for the read-only folder, 文件夹
        // (folder) when a folder has the name.
        EXPECT_TRUE(boxes.lastText().contains(c.readOnly ? QStringLiteral("不能写入") : QStringLiteral("文件夹")))
            << c.what << ": " << qPrintable(boxes.lastText());
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("没有记录导出批次"))) << qPrintable(boxes.lastText());
        EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 0) << c.what;
        EXPECT_EQ(db->count("SELECT count(*) FROM vemb WHERE item_sjdc <> '0'"), 0) << c.what;
        EXPECT_TRUE(app->journals().isEmpty()) << c.what;
        if (QFileInfo(target()).isDir()) {
            EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")}) << c.what;
            QDir(target()).removeRecursively();
        } else {
            // The older package untouched, the temporary archive gone with the run or at the next.
            EXPECT_EQ(vtest::readFile(target()), QByteArray("the older package")) << c.what;
            // In a read-only folder the run could not delete its own temporary archive, so the
            // sweep gets its chance now that the folder is writable.
            vemb::sweepStaleStaging(out.path());
            EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")}) << c.what;
        }
        vtest::writeFile(target(), QByteArray("the older package"));
    }
    // Nothing was used up.
    EXPECT_EQ(run(options).batch, QStringLiteral("1"));
}

TEST_P(ExportSafety, AKillAfterTheCommitIsFinishedAtTheNextWindowNamingTheBatch) {
    vemb::ExportOptions o = options;
    // Text returned here stops the run between the commit and the rename, which leaves the same
    // files and ledger rows as a kill at that point.
    o.crashAfterCommit = [] { return QStringLiteral("killed"); };
    ExportOutcome r = run(o);
    ASSERT_EQ(r.batch, QStringLiteral("1"));
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk WHERE dcpc = '1'"), 2);
    EXPECT_EQ(vtest::readFile(target()), QByteArray("the older package"));
    ASSERT_EQ(app->journals().size(), 2) << qPrintable(app->journals().join(u' '));   // journal and batch note

    // The next window (or start) places it and says which batch.
    auto told = vemb::finishInterruptedExports(tr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].placed);
    EXPECT_TRUE(told[0].message.contains(QStringLiteral("2026年第1批"))) << qPrintable(told[0].message);
    EXPECT_TRUE(told[0].message.contains(QDir::toNativeSeparators(target()))) << qPrintable(told[0].message);
    EXPECT_EQ(mainRows(target()), 2);
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});
    EXPECT_TRUE(app->journals().isEmpty());
    EXPECT_TRUE(vemb::finishInterruptedExports(tr).empty());

    // The name taken by a folder meanwhile: a visible name that shows the batch.
    db->exec("UPDATE vemb SET item_sjdc = '0'");
    r = run(o);
    ASSERT_EQ(r.batch, QStringLiteral("2"));
    QFile::remove(target());
    ASSERT_TRUE(QDir().mkdir(target()));
    told = vemb::finishInterruptedExports(tr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].placed);
    // The fallback name is the list's name, the year and the batch: cgsb101, 2026 and 2 give
    // cgsb101_2026_2.zip.
    const QString visible = out.filePath(QStringLiteral("cgsb101_2026_2.zip"));
    EXPECT_TRUE(told[0].message.contains(QStringLiteral("2026年第2批"))) << qPrintable(told[0].message);
    EXPECT_TRUE(told[0].message.contains(QDir::toNativeSeparators(visible))) << qPrintable(told[0].message);
    EXPECT_EQ(mainRows(visible), 2);
    EXPECT_TRUE(app->journals().isEmpty());
    QDir(target()).removeRecursively();

    // The folder gone (a stick pulled out): said, kept, and placed once it is back.
    db->exec("UPDATE vemb SET item_sjdc = '0'");
    r = run(o);
    ASSERT_EQ(r.batch, QStringLiteral("3"));
    const QString away = out.path() + QStringLiteral("-away");
    // The staged archive moves away with its folder while the journal stays in the application
    // directory. The journal is kept because it is the only thing that still links batch 3 to its
    // package.
    ASSERT_TRUE(QDir().rename(out.path(), away));
    told = vemb::finishInterruptedExports(tr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].placed);
    EXPECT_TRUE(told[0].message.contains(QStringLiteral("2026年第3批"))) << qPrintable(told[0].message);
    EXPECT_EQ(app->journals().size(), 2);
    // Back under the same path, which is the one the journal holds.
    ASSERT_TRUE(QDir().rename(away, out.path()));
    told = vemb::finishInterruptedExports(tr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].placed);
    EXPECT_EQ(mainRows(target()), 2);
    EXPECT_TRUE(app->journals().isEmpty());

    // The window tells it in a box when it opens (the same call).
    db->exec("UPDATE vemb SET item_sjdc = '0'");
    r = run(o);
    // Drops whatever the run itself showed, so the count of 1 is the recovery box alone.
    boxes.clear();
    vemb::tellInterruptedExports(tr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("2026年第4批"))) << qPrintable(boxes.lastText());
}

TEST_P(ExportSafety, ARenameFailingAfterTheCommitPlacesTheBatchUnderAVisibleName) {
    // The name is taken between the commit and the rename.
    vemb::stagingTrace() = [&](const QString &s) {
        if (s == QLatin1String("commit")) {
            QFile::remove(target());
            QDir().mkdir(target());
        }
    };
    const ExportOutcome r = run(options);
    EXPECT_EQ(r.kind, Kind::Failed);
    // Failed with a batch means the ledger holds the export and only the placing went wrong; a
    // failure before the commit leaves the batch empty. A caller has to tell the two apart, since
    // exporting again would be wrong here.
    EXPECT_EQ(r.batch, QStringLiteral("1"));
    const QString visible = out.filePath(QStringLiteral("cgsb101_2026_1.zip"));
    EXPECT_EQ(r.packagePath, visible);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("第1批导出已记入导出台账"))) << qPrintable(boxes.lastText());
    EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(visible))) << qPrintable(boxes.lastText());
    EXPECT_EQ(mainRows(visible), 2);
    EXPECT_TRUE(app->journals().isEmpty());
}

TEST_P(ExportSafety, ACommitThatFailsAfterTheBatchIsNotedLeavesNothing) {
    // A statement failing inside the transaction makes its commit fail.
    vemb::stagingTrace() = [&](const QString &s) {
        // "note batch" is the last step before the commit, so by now the archive, the journal and
        // the note all exist and have to be taken back.
        if (s == QLatin1String("note batch"))
            tr.exec(QStringLiteral("SELECT no_such_column FROM dcqkk"));
    };
    const ExportOutcome r = run(options);
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_TRUE(r.batch.isEmpty());
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("没有记录导出批次"))) << qPrintable(boxes.lastText());
    expectNothingWritten("failed commit");
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});
    // Without this the hook would break the next run's transaction as well.
    vemb::stagingTrace() = {};
    EXPECT_EQ(run(options).batch, QStringLiteral("1"));
}

TEST_P(ExportSafety, AStagedArchiveWhoseBatchNeverCommittedIsRemoved) {
    // What a kill leaves before the commit: the journal, the note of a
    // batch the ledger does not hold (or holds with other records: another
    // desk took the number after the rollback), the temporary archive.
    db->exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('7', '2026', '2024000009', '101')");
    // Batch 1 is not in the ledger at all; batch 7 is there, but for another record.
    for (const char *batch : {"1", "7"}) {
        vemb::StagedArchive a;
        QString why;
        ASSERT_TRUE(a.stage(target(), {rt::PackMember::fromBytes(QStringLiteral("x.TXT"), QByteArray("x\r\n"))}, {3},
                            &why))
            << qPrintable(why);
        ASSERT_TRUE(a.noteBatch({QStringLiteral("dcqkk"), QStringLiteral("2026"), QString::fromLatin1(batch),
                                 {{QStringLiteral("2024000001"), QStringLiteral("101")}}},
                                &why))
            << qPrintable(why);
        // Lets go of the run and leaves its files where they are, as a killed process would; the
        // two entries checked next are the older package and the temporary archive.
        a.abandon();
        ASSERT_EQ(dirEntries(out.path()).size(), 2) << batch;
        // No export took place, so there is nothing to tell the user, though the files are
        // removed.
        EXPECT_TRUE(vemb::finishInterruptedExports(tr).empty()) << batch;
        EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")}) << batch;
        EXPECT_EQ(vtest::readFile(target()), QByteArray("the older package")) << batch;
        EXPECT_TRUE(app->journals().isEmpty()) << batch;
    }
    // A run still going on is left alone.
    vemb::StagedArchive live;
    QString why;
    // Only prepared, so there is a journal but no batch note yet, hence one entry below and not
    // two. As the object is still alive, its files must survive the recovery.
    ASSERT_TRUE(live.prepare(target(), &why)) << qPrintable(why);
    EXPECT_TRUE(vemb::finishInterruptedExports(tr).empty());
    EXPECT_EQ(app->journals().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(live.temporaryPath()));
}

// Two desks export the same list at once: desk B's run goes through whole
// while desk A builds its package; A then finds the records exported.
TEST_P(ExportSafety, TheSameListExportedAtAnotherDeskMeanwhileIsRefused) {
    QTemporaryDir outB;
    const desks::Connection conn = desks::Connection::of(tr);
    ExportOutcome b;
    vemb::ExportOptions o = options;
    // Desk B's whole export runs inside desk A's hook, on a second connection. That puts it after
    // A built its package and before A commits, with no threads or timing involved.
    o.failAfterPackage = [&] {
        rt::Transaction other;
        if (!conn.connect(other))
            return QStringLiteral("desk B: ") + other.SQLErrText;
        // Takes the plain options and not o, whose hook would start yet another export from inside
        // this one. B writes to a folder of its own, so the desks can only meet in the database.
        b = vemb::exportAsking(other, outB.path(), twoTicked(), options);
        other.Disconnect();
        return QString();
    };
    const ExportOutcome a = run(o);
    ASSERT_EQ(b.kind, Kind::Done) << qPrintable(b.message);
    EXPECT_EQ(b.batch, QStringLiteral("1"));
    // Refused and not Failed: nothing broke, the records were simply no longer open for export.
    EXPECT_EQ(a.kind, Kind::Refused);
    EXPECT_TRUE(a.batch.isEmpty());
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("已由其他工作站导出"))) << qPrintable(boxes.lastText());
    // 2项 counts both ticked records, since desk B exported them both.
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("2项"))) << qPrintable(boxes.lastText());
    // One batch; desk A placed nothing and left nothing.
    EXPECT_EQ(db->count("SELECT count(DISTINCT dcpc) FROM dcqkk"), 1);
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 2);
    EXPECT_EQ(vtest::readFile(target()), QByteArray("the older package"));
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});
    EXPECT_EQ(mainRows(outB.filePath(QStringLiteral("cgsb101.zip"))), 2);
    EXPECT_TRUE(app->journals().isEmpty());

    // One of the two exported meanwhile is enough to refuse; a record
    // deleted meanwhile too.
    db->exec("UPDATE vemb SET item_sjdc = '0'");
    // The ledger is emptied along with the marks, so the zero expected after each case below is
    // not disturbed by desk B's batch.
    db->exec("DELETE FROM dcqkk");
    // Each statement changes only 2024000002 and leaves the other ticked record open, so a run
    // that exported just the rest would be caught. The deletion comes last because nothing puts
    // that record back.
    const struct {
        const char *what;
        const char *sql;
        const char *text;
    } cases[] = {
        {"one exported", "UPDATE vemb SET item_sjdc = '1' WHERE item_4 = '2024000002'", "已由其他工作站导出"},
        {"one deleted", "DELETE FROM vemb WHERE item_4 = '2024000002'", "有成果被删除"},
    };
    for (const auto &c : cases) {
        boxes.clear();
        o.failAfterPackage = [&] {
            rt::Transaction other;
            conn.connect(other);
            other.exec(QString::fromLatin1(c.sql));
            other.Disconnect();
            return QString();
        };
        const ExportOutcome r = run(o);
        EXPECT_NE(r.kind, Kind::Done) << c.what;
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(c.text))) << c.what << qPrintable(boxes.lastText());
        EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 0) << c.what;
        // Looks only at 2024000001: in the first case the other desk itself set the mark on
        // 2024000002, so a count over all records would not be zero.
        EXPECT_EQ(db->count("SELECT count(*) FROM vemb WHERE item_sjdc = '1' AND item_4 = '2024000001'"), 0) << c.what;
        EXPECT_EQ(vtest::readFile(target()), QByteArray("the older package")) << c.what;
        db->exec("UPDATE vemb SET item_sjdc = '0'");
    }
}

} // namespace
