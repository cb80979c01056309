/*
 * Checks the export from its small rules up to whole runs that write a ledger, flags and a zip
 * package. The ExportRules tests need no database; the ExportRun tests go through the fixture,
 * which seeds a fresh ExportDb for SQLite or PostgreSQL, fixes the date and answers message boxes
 * from a script. Most runs take the path list rows, exportAsking, package and ledger, and are then
 * judged from the database, the output folder and the recorded boxes. Ledger, flags and package
 * must change together or not at all, so failing runs are checked on all three.
 */
#include "export/exportrun.h"
#include "export/ui/exportpage.h"
#include "export/exportlist.h"
#include "export/reexport.h"

#include "export_support.h"
#include "formats/archive.h"
#include "formats/codec.h"
#include "support/files.h"
#include "support/scriptedboxes.h"

#include <QProcess>
#include <sqlite3.h>
#include <gtest/gtest.h>

namespace {

using etest::dirEntries;
using vemb::ExportOutcome;
using vemb::ReportMember;
using Kind = vemb::ExportOutcome::Kind;

// ---- rules without a database --------------------------------------------

TEST(ExportRules, BatchNumbersCountAsNumbers) {
    // The next number is the highest one plus 1. Sorted as text, "9" would beat "10" and give 10 a
    // second time. Blanks around a number are ignored, while "x" and signed text do not count:
    // from "-7", "+8" and "2" only the 2 is used, giving 3.
    const struct {
        QStringList batches;
        int next;
    } cases[] = {
        {{}, 1},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 11},
        {{"9", "10"}, 11},
        {{"2", "10", "1"}, 11},
        {{"x", "3", " 4 "}, 5},
        {{"-7", "+8", "2"}, 3},
        {{"9998"}, 9999},
        {{"9999"}, 10000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vemb::nextBatchNumber(c.batches), c.next) << qPrintable(c.batches.join(u','));
    // The function does not stop at the limit itself; it returns 10000, and the caller has to
    // compare that with kMaxBatchNumber.
    EXPECT_GT(vemb::nextBatchNumber({QStringLiteral("9999")}), vemb::kMaxBatchNumber);
}

// Only levels 1 and 5 are open, with blanks around them ignored. Whatever else is stored counts as
// classified, even unknown or empty text, so a bad value leads to a question and not to a silent
// export.
TEST(ExportRules, ClassifiedIsOneRule) {
    for (const char *open : {"1", "5", " 1", "5 "})
        EXPECT_FALSE(vemb::isClassified(QString::fromLatin1(open))) << open;
    for (const char *secret : {"2", "3", "4", "", "15", "a"})
        EXPECT_TRUE(vemb::isClassified(QString::fromLatin1(secret))) << secret;
    EXPECT_TRUE(vemb::isClassified(QString()));   // no level: classified
}

// What the window keeps of the ticks (sfsm) and where it puts the focus
// after a refusal.
TEST(ExportRules, TickedClassifiedAndPathRefusals) {
    const auto row = [](const char *item1, bool ticked) {
        vemb::ExportListRow r;
        r.item1 = QString::fromLatin1(item1);
        r.ticked = ticked;
        return r;
    };
    EXPECT_EQ(vemb::tickedClassified({}), QStringLiteral("N"));
    // An unticked classified row does not count, because it will not be exported.
    EXPECT_EQ(vemb::tickedClassified({row("1", true), row("2", false)}), QStringLiteral("N"));
    EXPECT_EQ(vemb::tickedClassified({row("1", true), row("2", true)}), QStringLiteral("Y"));

    using vemb::ExportRefusal;
    // The kind is left at its default in the loop, so pathRefused() must already hold for a fresh
    // outcome that only gets a path refusal.
    ExportOutcome o;
    for (const ExportRefusal path : {ExportRefusal::NoDirectory, ExportRefusal::UnusableDirectory}) {
        o.refusal = path;
        EXPECT_TRUE(o.pathRefused()) << int(path);
    }
    // The refusal still says UnusableDirectory from the loop, so this shows that the kind is
    // looked at too: a failed run must not send the focus to the path field.
    o.kind = Kind::Failed;
    EXPECT_FALSE(o.pathRefused());
    o.kind = Kind::Refused;
    o.refusal = ExportRefusal::NothingTicked;
    EXPECT_FALSE(o.pathRefused());

    vemb::ReexportOutcome r;
    // A re-export shares the refusal values but has more of them; the same two, and no others,
    // concern the path.
    for (const ExportRefusal refusal :
         {ExportRefusal::None, ExportRefusal::BatchListOpen, ExportRefusal::EmptyLedger, ExportRefusal::NoDirectory,
          ExportRefusal::UnusableDirectory, ExportRefusal::NothingTicked}) {
        r.refusal = refusal;
        EXPECT_EQ(r.pathRefused(),
                  refusal == ExportRefusal::NoDirectory || refusal == ExportRefusal::UnusableDirectory)
            << int(refusal);
    }
}

// The limit counts GBK bytes, two for a Chinese character, and never cuts one in half. 京科成字第二〇二四号
// is exactly 20 bytes, so only 0001 is dropped. With a leading A it is 21 bytes, and cutting at 20
// would split 号, so 19 bytes are kept. A null number stays null and does not become empty text.
TEST(ExportRules, LedgerKeepsTwentyBytesOfTheLocalNumber) {
    EXPECT_EQ(vemb::ledgerLocalNumber(QString(30, u'7')), QString(20, u'7'));
    EXPECT_EQ(vemb::ledgerLocalNumber(QStringLiteral("京科成字第二〇二四号0001")), QStringLiteral("京科成字第二〇二四号"));
    EXPECT_EQ(vemb::ledgerLocalNumber(QStringLiteral("A京科成字第二〇二四号")), QStringLiteral("A京科成字第二〇二四"));
    EXPECT_TRUE(vemb::ledgerLocalNumber(QString()).isNull());
}

// ---- the run ---------------------------------------------------------------

class ExportRun : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<etest::ExportDb>(tr, GetParam());
        VEMB_REQUIRE_PG(db->db);
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        ASSERT_TRUE(out.isValid());
        db->seed();
        // A fixed date makes the ledger's year and day predictable: batches are counted in 2026
        // whenever the tests are run.
        options.today = QDate(2026, 12, 29);
    }
    // Goes through the variant that shows boxes, so a test that expects a question has to queue
    // its answer in boxes before calling this.
    ExportOutcome run(const std::vector<vemb::ExportListRow> &rows) {
        return vemb::exportAsking(tr, out.path(), rows, options);
    }
    // Two open records, so no question is asked; the classified one is listed but not ticked and
    // must stay untouched.
    std::vector<vemb::ExportListRow> twoTicked() {
        return db->rows({{"2024000001101", true}, {"2024000002101", true}, {"2023000003102", false}});
    }
    // The package's members, each read back through the tab reader.
    std::vector<std::vector<QVariantList>> members(const QString &zip, const vemb::ReportPackageNames &names) {
        rt::ArchiveError err;
        auto un = rt::unpackArchive(zip, vemb::reportExpectedMembers(names), &err);
        EXPECT_TRUE(un) << qPrintable(err.message);
        std::vector<std::vector<QVariantList>> all;
        if (!un)
            return all;
        for (const vemb::ReportMemberDef &d : vemb::reportMembers()) {
            const QString name = names.member(d.member);
            EXPECT_TRUE(un->member(name) && un->member(name)->present) << qPrintable(name);
            const QByteArray bytes = un->bytes(name);
            rt::TabTextError terr;
            auto rows = rt::readTabText(bytes, vemb::reportLayout(d.member), name, &terr);
            EXPECT_TRUE(rows) << qPrintable(terr.message());
            // What was written reads back and writes again byte for byte.
            if (rows) {
                // A failed write becomes "?", which then shows up as a difference from the
                // member's bytes.
                EXPECT_EQ(rt::writeTabText(rows->rows, vemb::reportLayout(d.member)).value_or("?"), bytes)
                    << qPrintable(name);
            }
            all.push_back(rows ? rows->rows : std::vector<QVariantList>{});
        }
        return all;
    }
    // Fits only tests whose ledger was empty and whose flags were all '0' before the run; others
    // have to compare with counts they took themselves.
    void expectNothingWritten() {
        EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 0);
        EXPECT_EQ(db->count("SELECT count(*) FROM vemb WHERE item_sjdc <> '0'"), 0);
    }

    // The database is built on tr and declared after it, so it is destroyed first, while the
    // transaction still exists.
    rt::Transaction tr;
    std::unique_ptr<etest::ExportDb> db;
    QTemporaryDir out;
    vtest::ScriptedBoxes boxes;
    vemb::ExportOptions options;
};

// Every TEST_P below runs once per value. The value goes to ExportDb, is compared with "pg" in the
// lock test, and also becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Dbms, ExportRun, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(ExportRun, AgencyRecordsTheBatchMarksTheRecordsAndWritesThePackage) {
    const ExportOutcome o = run(twoTicked());
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    EXPECT_TRUE(o.agency);
    EXPECT_EQ(o.batch, QStringLiteral("1"));
    EXPECT_EQ(o.year, QStringLiteral("2026"));
    EXPECT_EQ(o.exported, 2);
    EXPECT_EQ(o.packagePath, out.filePath(QStringLiteral("cgsb101.zip")));
    // Nothing else is left in the folder: no member files, no temporary archive.
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});

    // The ledger: one row per record, nf and sj from one date, 20 bytes of the local number.
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk WHERE dcpc = '1' AND nf = '2026' AND sj = ?", {QDate(2026, 12, 29)}),
              2);
    EXPECT_EQ(db->value("SELECT item_3 FROM dcqkk WHERE item_4 = '2024000002'"), QStringLiteral("第二项成果"));
    // 地方登记号 takes 10 bytes, which leaves room for ten digits: the ledger holds 地方登记号1234567890.
    EXPECT_EQ(db->value("SELECT item_120 FROM dcqkk WHERE item_4 = '2024000002'"),
              vemb::ledgerLocalNumber(QStringLiteral("地方登记号123456789012345")));
    EXPECT_EQ(db->value("SELECT item_sjdc FROM vemb WHERE item_4 = '2024000001'"), QStringLiteral("1"));
    EXPECT_EQ(db->value("SELECT item_sjdc FROM vemb WHERE item_4 = '2024000002'"), QStringLiteral("1"));
    EXPECT_EQ(db->value("SELECT item_sjdc FROM vemb WHERE item_4 = '2023000003'"), QStringLiteral("0"));

    const auto names = vemb::reportPackageNames(QStringLiteral("1"), QStringLiteral("101"));
    const auto m = members(o.packagePath, names);
    // Fatal, because the lines below index up to m[6].
    ASSERT_EQ(m.size(), 7u);
    const QStringList mainCols = vemb::reportColumns(ReportMember::Main);
    ASSERT_EQ(m[0].size(), 2u);
    EXPECT_EQ(m[0][0].at(mainCols.indexOf(QStringLiteral("item_4"))).toString(), QStringLiteral("2024000001"));
    EXPECT_EQ(m[0][1].at(mainCols.indexOf(QStringLiteral("item_4"))).toString(), QStringLiteral("2024000002"));
    // The record is stored with item_sjdr '1', yet the package must carry '0'; the column is not
    // simply copied.
    EXPECT_EQ(m[0][0].at(mainCols.indexOf(QStringLiteral("item_sjdr"))).toString(), QStringLiteral("0"));
    // The tab and the line break inside the value must not split the row or the column.
    EXPECT_EQ(m[0][0].at(mainCols.indexOf(QStringLiteral("item_13"))).toString(),
              QStringLiteral("公告\t内容\r\n第二行"));
    // Children of the first record only, by sequence number; the second has none.
    ASSERT_EQ(m[1].size(), 2u);
    EXPECT_EQ(m[1][0].at(2).toLongLong(), 1);
    // 完成单位2 was inserted second but has sequence number 1, so it comes first.
    EXPECT_EQ(m[1][0].at(3).toString(), QStringLiteral("完成单位2"));
    EXPECT_EQ(m[2].size(), 2u);
    EXPECT_EQ(m[3].size(), 1u);
    EXPECT_EQ(m[4].size(), 1u);
    // Both institutions named 甲研究所, and only their experts.
    ASSERT_EQ(m[5].size(), 2u);
    QStringList codes;
    for (const QVariantList &r : m[6])
        codes << r.at(0).toString();
    // Sorted because the order of the experts is not part of what is checked here.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("U000000001"), QStringLiteral("U000000002")}));

    // unzip, a reader of its own, finds the seven members.
    QProcess p;
    // Needs the unzip program on the machine; without it waitForFinished() returns false and the
    // test stops here. The names are compared as a list, so their order in the archive counts as
    // well.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), o.packagePath});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), names.members);

    // The next run of the year takes the next batch.
    db->exec("UPDATE vemb SET item_sjdc = '0'");
    EXPECT_EQ(run(twoTicked()).batch, QStringLiteral("2"));
}

// Every kind of unit writes the ledger, but only an agency marks its records as exported and puts
// its code into the archive name. A missing level is treated like a completing unit.
TEST_P(ExportRun, OutcomeByUnitKind) {
    const struct {
        const char *what;
        QVariant level;
        const char *archive;
        bool marks;
    } cases[] = {
        {"completing unit", QStringLiteral("2"), "cgsbqy.zip", false},
        {"null level", QVariant(), "cgsbqy.zip", false},
        {"agency", QStringLiteral("1"), "cgsb101.zip", true},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty ledger and unmarked records, so the counts below belong
        // to its own run.
        db->exec("DELETE FROM dcqkk");
        db->exec("UPDATE vemb SET item_sjdc = '0'");
        db->exec("UPDATE userid SET unit_level = ?", {c.level});
        const ExportOutcome o = run(twoTicked());
        ASSERT_EQ(o.kind, Kind::Done) << c.what << ": " << qPrintable(o.message);
        EXPECT_EQ(o.agency, c.marks) << c.what;
        EXPECT_TRUE(QFileInfo::exists(out.filePath(QString::fromLatin1(c.archive)))) << c.what;
        EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 2) << c.what;
        EXPECT_EQ(db->count("SELECT count(*) FROM vemb WHERE item_sjdc = '1'"), c.marks ? 2 : 0) << c.what;
    }
    // The fixed-name package holds the fixed member names.
    auto listed = rt::listArchive(out.filePath(QStringLiteral("cgsbqy.zip")));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->at(1).name, QStringLiteral("cgwcdw.TXT"));
}

TEST_P(ExportRun, BatchOfTheYearIgnoresOtherYearsAndStopsAt9999) {
    // Batches 1 to 10 give 11 only when compared as numbers. The 77 below belongs to 2025 and
    // would give 78 if the year were ignored. The key X/999 matches no achievement.
    for (int b = 1; b <= 10; ++b)
        db->exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES (?, '2026', 'X', '999')", {QString::number(b)});
    db->exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('77', '2025', 'X', '999')");
    ExportOutcome o = run(twoTicked());
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(o.batch, QStringLiteral("11"));

    db->exec("UPDATE vemb SET item_sjdc = '0'");
    db->exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('9999', '2026', 'X', '999')");
    // Read before o is assigned again below, since the path comes from the successful run. The
    // refused run must leave exactly these bytes in place.
    const QByteArray before = vtest::readFile(o.packagePath);
    const long long ledger = db->count("SELECT count(*) FROM dcqkk");
    o = run(twoTicked());
    EXPECT_EQ(o.kind, Kind::Refused);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("9999"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), ledger);
    EXPECT_EQ(vtest::readFile(out.filePath(QStringLiteral("cgsb101.zip"))), before);
}

TEST_P(ExportRun, ChecksRefuseBeforeAnythingIsWritten) {
    // This folder is never created; the empty listing after the loop also shows that the export
    // does not create it.
    const QString missingDir = out.filePath(QStringLiteral("nowhere"));
    const struct {
        const char *what;
        QString path;
        std::vector<vemb::ExportListRow> rows;
        const char *text;
        const char *title;
    } cases[] = {
        {"empty path", QString(), twoTicked(), "请输入传输目录", "系统提示信息"},
        {"blank path", QStringLiteral("   "), twoTicked(), "请输入传输目录", "系统提示信息"},
        {"missing folder", missingDir, twoTicked(), "非法路径", "系统提示信息"},
        {"empty list", out.path(), {}, "无导出记录，不能进行导出操作！", "系统提示信息"},
        {"nothing ticked", out.path(), db->rows({{"2024000001101", false}}), "没有记录被选择导出", "提示信息"},
    };
    // Exactly one box per case: the first failed check ends the run, and later ones add no
    // message.
    for (const auto &c : cases) {
        boxes.clear();
        const ExportOutcome o = vemb::exportAsking(tr, c.path, c.rows, options);
        EXPECT_EQ(o.kind, Kind::Refused) << c.what;
        ASSERT_EQ(boxes.count(), 1) << c.what;
        EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(boxes.lastTitle(), QString::fromUtf8(c.title)) << c.what;
    }
    expectNothingWritten();
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());

    // A management agency whose code a receiver would refuse.
    for (const char *code : {"12", "", "1/2", "1.2"}) {
        // The code becomes part of the file name cgsb<code>.zip. "1/2" and "1.2" have the same
        // length as the valid 101, so the length alone does not decide.
        db->exec("UPDATE userid SET unit_code = ?", {QString::fromLatin1(code)});
        boxes.clear();
        EXPECT_EQ(run(twoTicked()).kind, Kind::Refused) << code;
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("单位代码"))) << qPrintable(boxes.lastText());
    }
    expectNothingWritten();
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());
}

TEST_P(ExportRun, ClassifiedRecordsAskFirst) {
    // These rows are read once and used again at the end of the test; they carry the levels as
    // they are now.
    auto rows = db->rows({{"2024000001101", true}, {"2023000003102", true}});
    boxes.answer(2);   // Cancel
    EXPECT_EQ(run(rows).kind, Kind::Cancelled);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("有涉密成果将被导出,是否继续？"));
    // Cancel is the default button, so pressing Enter without reading does not export classified
    // records.
    EXPECT_EQ(boxes.calls().back().defaultButton, 2);
    expectNothingWritten();

    // A record without a secrecy level asks too; an unticked classified one does not.
    db->exec("UPDATE vemb SET item_1 = NULL WHERE item_4 = '2024000002'");
    boxes.clear();
    boxes.answer(2);
    // The rows are read after the update, otherwise they would still carry level 5 and no question
    // would come.
    EXPECT_EQ(run(db->rows({{"2024000002101", true}})).kind, Kind::Cancelled);
    boxes.clear();
    EXPECT_EQ(run(db->rows({{"2024000001101", true}, {"2023000003102", false}})).kind, Kind::Done);
    EXPECT_EQ(boxes.count(), 0);

    boxes.clear();
    boxes.answer(1);   // OK
    // The run just above marked 2024000001; its flag is put back before the same record is
    // exported again.
    db->exec("UPDATE vemb SET item_sjdc = '0'");
    const ExportOutcome o = run(rows);
    EXPECT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(o.exported, 2);
}

// The engine itself asks nothing and shows nothing: it hands back its
// question, or its refusal with the text, and the window asks and tells.
TEST_P(ExportRun, TheEngineReturnsItsQuestionAndOutcomesWithoutABox) {
    const auto rows = db->rows({{"2024000001101", true}, {"2023000003102", true}});
    // A question ends the call with nothing written. To go on, the caller runs the export again
    // with classifiedConfirmed set, as done below; no state is kept between the two calls.
    const ExportOutcome q = vemb::runExport(tr, out.path(), rows, options);
    EXPECT_EQ(q.kind, Kind::Question);
    EXPECT_EQ(q.question.title, QStringLiteral("系统提示信息"));
    EXPECT_EQ(q.question.text, QStringLiteral("有涉密成果将被导出,是否继续？"));
    EXPECT_EQ(q.question.icon, rt::Icon::Question);
    EXPECT_EQ(q.question.buttons, rt::Buttons::OKCancel);
    EXPECT_EQ(q.question.defaultButton, 2);
    expectNothingWritten();
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());

    // The rows still contain a ticked classified record, so this also shows that the path is
    // checked before the question is raised.
    const ExportOutcome r = vemb::runExport(tr, QStringLiteral("  "), rows, options);
    EXPECT_EQ(r.kind, Kind::Refused);
    EXPECT_EQ(r.refusal, vemb::ExportRefusal::NoDirectory);
    EXPECT_EQ(r.message, QStringLiteral("请输入传输目录"));
    EXPECT_TRUE(r.pathRefused());

    vemb::ExportOptions confirmed = options;
    confirmed.classifiedConfirmed = true;
    // With the confirmation given beforehand, the same rows go straight through to Done.
    const ExportOutcome d = vemb::runExport(tr, out.path(), rows, confirmed);
    EXPECT_EQ(d.kind, Kind::Done) << qPrintable(d.message);
    EXPECT_EQ(d.exported, 2);
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
}

TEST_P(ExportRun, AFailureLeavesTheLedgerTheFlagsAndTheOlderPackage) {
    // These bytes are no archive; they only serve to tell whether the file was replaced.
    vtest::writeFile(out.filePath(QStringLiteral("cgsb101.zip")), QByteArray("the older package"));
    const struct {
        const char *what;
        bool inTransaction;
    } cases[] = {{"archive", false}, {"transaction", true}};
    for (const auto &c : cases) {
        // A copy per case, so the first hook is not still set in the second case and the final run
        // has none. A hook that returns text makes the run fail at that point with this text in
        // the message.
        vemb::ExportOptions failing = options;
        (c.inTransaction ? failing.failBeforeCommit : failing.failAfterPackage) = [] {
            return QStringLiteral("注入的故障");
        };
        boxes.clear();
        const ExportOutcome o = vemb::exportAsking(tr, out.path(), twoTicked(), failing);
        EXPECT_EQ(o.kind, Kind::Failed) << c.what;
        // A failed run must not report a batch number, since that number will be given out again.
        EXPECT_TRUE(o.batch.isEmpty()) << c.what;
        ASSERT_EQ(boxes.count(), 1) << c.what;
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("注入的故障"))) << qPrintable(boxes.lastText());
        EXPECT_FALSE(boxes.lastText().contains(QStringLiteral("打包完成")));
        expectNothingWritten();
        EXPECT_EQ(vtest::readFile(out.filePath(QStringLiteral("cgsb101.zip"))), QByteArray("the older package"));
        // The unfinished package has to be removed as well, not just kept from replacing the older
        // one.
        EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")}) << c.what;
    }
    // The batch number was not used up.
    EXPECT_EQ(run(twoTicked()).batch, QStringLiteral("1"));
}

TEST_P(ExportRun, TheBatchIsTakenHoldingTheLedgerAndRecordLocks) {
    // Asks through the export's own connection. PostgreSQL must show at least two advisory locks
    // for this session, one for the ledger and one for the records. SQLite has no such locks;
    // there an open write transaction keeps other writers out of the whole database.
    auto holdsLock = [&] {
        if (GetParam() == "pg")
            return tr.selectValue(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND "
                                                 "pid = pg_backend_pid()"))
                       .value_or(0)
                       .toInt() >= 2;
        sqlite3 *h = rt::directSqlite(tr);
        return h && sqlite3_txn_state(h, "main") == SQLITE_TXN_WRITE;
    };
    bool held = false;
    // The hook serves as a probe here: it returns an empty string, so the run goes on to commit.
    // It sees the two ledger rows because it reads inside the same uncommitted transaction.
    options.failBeforeCommit = [&] {
        held = holdsLock() && db->count("SELECT count(*) FROM dcqkk") == 2;
        return QString();
    };
    EXPECT_EQ(run(twoTicked()).kind, Kind::Done);
    // held starts as false, so a hook that is never called fails here. It also proves that the
    // probe can answer yes, which gives the next line its meaning: the locks are gone once the run
    // has returned.
    EXPECT_TRUE(held);
    EXPECT_FALSE(holdsLock());
}

TEST_P(ExportRun, ACharacterOutsideGbkFailsNamingTheRecord) {
    // Hangul has no GBK code. The run must fail and name record and column, so the user can find
    // the text, and not write a substitute character.
    db->exec("UPDATE vemb SET item_14 = ? WHERE item_4 = '2024000002'", {QStringLiteral("합작")});
    const ExportOutcome o = run(twoTicked());
    EXPECT_EQ(o.kind, Kind::Failed);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("2024000002"))) << qPrintable(boxes.lastText());
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("item_14"))) << qPrintable(boxes.lastText());
    expectNothingWritten();
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());
}

TEST_P(ExportRun, ARecordDeletedMeanwhileIsLeftOutAndCounted) {
    // The list is read before the deletion, as in a window that was opened earlier, so it still
    // ticks a record that no longer exists.
    auto rows = twoTicked();
    db->exec("DELETE FROM vemb WHERE item_4 = '2024000001'");
    db->exec("DELETE FROM cgwcr WHERE item_4 = '2024000001'");
    const ExportOutcome o = run(rows);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(o.exported, 1);
    // The missing record is reported by its key, so the user can be told which one was left out of
    // an otherwise successful export.
    ASSERT_EQ(o.missing.size(), 1u);
    EXPECT_EQ(o.missing[0].item4, QStringLiteral("2024000001"));
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 1);
    EXPECT_EQ(db->value("SELECT item_4 FROM dcqkk"), QStringLiteral("2024000002"));
    const auto m = members(o.packagePath, vemb::reportPackageNames(QStringLiteral("1"), QStringLiteral("101")));
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0].size(), 1u);
    EXPECT_TRUE(m[1].empty());   // its completing units went with it
    EXPECT_TRUE(m[5].empty());   // no institution is named 丙大学

    // Every ticked record gone: nothing is recorded.
    db->exec("DELETE FROM dcqkk");
    db->exec("UPDATE vemb SET item_sjdc = '0'");
    db->exec("DELETE FROM vemb");
    // Failed and not Refused: rows were ticked, so the early checks pass, and only the look into
    // the database shows that there is nothing to export.
    EXPECT_EQ(run(rows).kind, Kind::Failed);
    expectNothingWritten();
}

} // namespace
