#include "legacy/awardexport.h"
#include "legacy/ui/awardexportwindows.h"

#include "app/appcontext.h"
#include "award_support.h"
#include "shared/stagedarchive.h"
#include "shared/ui/interruptedexports.h"
#include "units/desks_support.h"
#include "dbadmin/initialise.h"
#include "support/files.h"
#include "support/scriptedboxes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using R = vemb::ExportRefusal;

using atest::dirEntries;
using vemb::AwardOutcome;
using Kind = vemb::AwardOutcome::Kind;

// ---- rules without a database --------------------------------------------

TEST(AwardRules, TheFolderNameCountsAtMostSevenGbkBytes) {
    const struct {
        const char *path;
        bool fits;
    } cases[] = {
        {"/tmp/x/ABCDEFG", true},   {"/tmp/x/ABCDEFGH", false}, {"/tmp/x/中文名字", false},
        {"/tmp/x/中文名", true},     {"/tmp/x/ABCDEFG/", true},  {"/", true},
        {"/a-very-long-parent/EXP", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vemb::awardFolderNameFits(QString::fromUtf8(c.path)), c.fits) << c.path;
}

TEST(AwardRules, OnlyAuditedAndAssignedRecordsMayLeave) {
    const struct {
        QString check, belong;
        bool ok;
    } cases[] = {
        {QStringLiteral("3"), QStringLiteral("市"), true},
        {QStringLiteral("2"), QStringLiteral("市"), false},
        {QStringLiteral("3"), QStringLiteral(""), false},
        {QStringLiteral("3"), QString(), false},   // null: not assigned
        {QString(), QStringLiteral("市"), false},   // null: not audited
    };
    for (const auto &c : cases) {
        vemb::AwardListRow r;
        r.checkStatus = c.check;
        r.outcomeBelong = c.belong;
        EXPECT_EQ(vemb::awardExportable(r), c.ok) << qPrintable(c.check) << "/" << qPrintable(c.belong);
    }
}

TEST(AwardRules, FilesAreNamedByTheOwnCode) {
    const vemb::AwardFileNames n = vemb::awardFileNames(QStringLiteral(" 110 "));
    EXPECT_EQ(n.stem, QStringLiteral("jlxx110"));
    EXPECT_EQ(n.recordFile, QStringLiteral("jlxx110.TXT"));
    EXPECT_EQ(n.codeFile, QStringLiteral("jlxxzdxx110.TXT"));
    EXPECT_EQ(n.archive, QStringLiteral("jlxx110.zip"));
}

TEST(AwardRules, EachLedgerListHasItsColumnsHeadingsAndSources) {
    // "name heading", " hidden" for the key carried unseen, " changeable"
    // for a tick that is.
    const auto columns = [](const rt::DataWindowDef &d) {
        QStringList out;
        for (const rt::DwColumn &c : d.columns)
            out << c.name + u' ' + c.label + (c.visible ? "" : " hidden") + (c.protect ? "" : " changeable");
        return out;
    };
    const QStringList fixed = {"sfdc 是否导出",    "dcpc 导出批次",   "nf 成果年份",           "sj 导出时间",
                               "item_dqdm 单位代码", "item_3 成果名称", "item_4 成果登记号 hidden"};
    QStringList changeable = fixed;
    changeable[0] += QStringLiteral(" changeable");
    EXPECT_EQ(vemb::awardLedgerAllDef().name, QStringLiteral("d_dfjlxx_dcqk"));
    EXPECT_EQ(columns(vemb::awardLedgerAllDef()), fixed);
    EXPECT_EQ(vemb::awardLedgerAllDef().select,
              QStringLiteral("SELECT sfdc, dcpc, nf, sj, item_dqdm, item_3, item_4 FROM dcqkk_dfjlxx"));
    EXPECT_EQ(vemb::awardLedgerYearBatchDef().name, QStringLiteral("d_dfjlxx_dcqk_nfbc"));
    EXPECT_EQ(columns(vemb::awardLedgerYearBatchDef()), changeable);
    EXPECT_EQ(vemb::awardLedgerYearBatchDef().select,
              QStringLiteral("SELECT sfdc, dcpc, nf, sj, item_dqdm, item_3, item_4 FROM dcqkk_dfjlxx "
                             "WHERE nf = ? AND dcpc = ?"));
    EXPECT_EQ(vemb::awardLedgerYearBatchDef().arguments, (QStringList{"nf", "dcpc"}));
    // The layout's nf holds the registration year, as the picked-batch query reads it.
    EXPECT_EQ(vemb::awardLedgerLayoutDef().name, QStringLiteral("d_dfjlxx_dcqk_layout"));
    EXPECT_EQ(columns(vemb::awardLedgerLayoutDef()), changeable);
    EXPECT_EQ(vemb::awardLedgerLayoutDef().select,
              QStringLiteral("SELECT sfdc, dcpc, substr(item_4, 1, 4), sj, item_dqdm, item_3, item_4 FROM dcqkk_dfjlxx"));
    EXPECT_EQ(vemb::awardLedgerLayoutDef().presentation, rt::Presentation::Tabular);
    EXPECT_EQ(vemb::awardLedgerQuery(1), QStringLiteral("SELECT sfdc, dcpc, substr(item_4, 1, 4), sj, item_dqdm, item_3, "
                                                        "item_4 FROM dcqkk_dfjlxx WHERE nf = ? AND dcpc IN (?)"));
}

// ---- the runs --------------------------------------------------------------

class AwardExport : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<atest::AwardDb>(tr, GetParam());
        VEMB_REQUIRE_PG(db->db);
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        ASSERT_TRUE(out.isValid());
        // The export folder's own name counts at most seven bytes.
        dir = out.filePath(QStringLiteral("OUT"));
        ASSERT_TRUE(QDir().mkpath(dir));
        db->seed();
        options.today = QDate(2026, 12, 29);
    }
    AwardOutcome run(const std::vector<vemb::AwardListRow> &rows) {
        return vemb::awardExportTelling(tr, dir, rows, options);
    }
    std::vector<vemb::AwardListRow> twoTicked() {
        return db->rows({{"2024000001110", true}, {"2024000002110", false}, {"2023000003111", true},
                         {"2024000004110", false}});
    }
    void expectNothingWritten() {
        EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk_dfjlxx"), 0);
        EXPECT_EQ(db->count("SELECT count(*) FROM jlxx WHERE item_sjdc <> '0'"), 0);
    }

    rt::Transaction tr;
    std::unique_ptr<atest::AwardDb> db;
    QTemporaryDir out;
    QString dir;
    QString path(const QString &name) const { return dir + u'/' + name; }
    vtest::ScriptedBoxes boxes;
    vemb::AwardExportOptions options;
};

INSTANTIATE_TEST_SUITE_P(Dbms, AwardExport, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(AwardExport, TheTickedRecordsBecomeABatchAndAPackageOfBothFiles) {
    const AwardOutcome o = run(twoTicked());
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    EXPECT_EQ(o.batch, QStringLiteral("1"));
    EXPECT_EQ(o.exported, 2);
    EXPECT_EQ(dirEntries(dir), QStringList{QStringLiteral("jlxx110.zip")});

    const auto members = atest::AwardDb::members(path(QStringLiteral("jlxx110.zip")));
    ASSERT_EQ(members.size(), 2u);
    const std::vector<QVariantList> &recs = members.at(QStringLiteral("jlxx110.TXT"));
    ASSERT_EQ(recs.size(), 2u);
    const rt::TabLayout &l = vemb::awardRecordLayout();
    auto col = [&](const char *name) {
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].name == QLatin1String(name))
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(recs[0][col("item_4")].toString(), QStringLiteral("2024000001"));
    EXPECT_EQ(recs[1][col("item_4")].toString(), QStringLiteral("2023000003"));
    EXPECT_EQ(recs[1][col("xmmc")].toString(), QStringLiteral("丙项目"));
    for (const QVariantList &r : recs) {
        EXPECT_EQ(r[col("item_sjdr")].toString(), QStringLiteral("0"));
        EXPECT_EQ(r[col("item_sjdc")].toString(), QStringLiteral("0"));
    }
    // The code table travels whole, in its order.
    const std::vector<QVariantList> &codes = members.at(QStringLiteral("jlxxzdxx110.TXT"));
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0][2].toString(), QStringLiteral("一等奖"));

    // One ledger row per record, named by xmmc, and both marked exported.
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk_dfjlxx WHERE dcpc = '1' AND nf = '2026' AND sj = ?",
                        {QDate(2026, 12, 29)}),
              2);
    EXPECT_EQ(db->value("SELECT item_3 FROM dcqkk_dfjlxx WHERE item_4 = '2023000003'"), QStringLiteral("丙项目"));
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk_dfjlxx WHERE sfdc IS NOT NULL"), 0);
    EXPECT_EQ(db->value("SELECT item_sjdc FROM jlxx WHERE item_4 = '2024000001'"), QStringLiteral("1"));
    EXPECT_EQ(db->value("SELECT item_sjdc FROM jlxx WHERE item_4 = '2023000003'"), QStringLiteral("1"));
    EXPECT_EQ(db->value("SELECT item_sjdc FROM jlxx WHERE item_4 = '2024000002'"), QStringLiteral("0"));
}

TEST_P(AwardExport, TheInitialisationLeavesTheAwardTablesAlone) {
    ASSERT_EQ(run(twoTicked()).kind, Kind::Done);
    const vemb::InitialisationOutcome init = vemb::initialiseDatabase(tr);
    ASSERT_TRUE(init.ok) << qPrintable(init.error);
    EXPECT_EQ(db->count("SELECT count(*) FROM vemb"), 0);
    EXPECT_EQ(db->count("SELECT count(*) FROM jlxx"), 4);
    EXPECT_EQ(db->count("SELECT count(*) FROM jlxx WHERE item_sjdc = '1'"), 2);
    EXPECT_EQ(db->count("SELECT count(*) FROM jlxxzdxx"), 2);
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk_dfjlxx"), 2);
}

TEST_P(AwardExport, BatchNumbersCountPerYearAsNumbers) {
    const struct {
        const char *what;
        int batches;
        const char *year;
        const char *next;
    } cases[] = {
        {"none", 0, "2026", "1"},
        {"1-9", 9, "2026", "10"},
        {"1-10", 10, "2026", "11"},
        {"a new year", 10, "2025", "1"},
    };
    for (const auto &c : cases) {
        db->exec("DELETE FROM dcqkk_dfjlxx");
        db->exec("UPDATE jlxx SET item_sjdc = '0'");
        for (int b = 1; b <= c.batches; ++b)
            db->ledger(QString::number(b), QString::fromLatin1(c.year), QStringLiteral("2024000002"),
                       QStringLiteral("110"));
        const AwardOutcome o = run(twoTicked());
        EXPECT_EQ(o.kind, Kind::Done) << c.what << qPrintable(o.message);
        EXPECT_EQ(o.batch, QString::fromLatin1(c.next)) << c.what;
    }
}

TEST_P(AwardExport, ChecksRefuseBeforeAnythingIsWritten) {
    db->award("2024000005", "110", "戊项目", "2", QStringLiteral("市"));
    db->award("2024000006", "110", "己项目", "3", QStringLiteral(""));
    db->award("2024000007", "110", "庚项目", "3", QVariant());
    db->award("2024000008", "110", "辛项目", QVariant(), QStringLiteral("市"));
    const QString audit = QStringLiteral("有未审核或未归属成果，不能导出！");
    const QString bad = path(QStringLiteral("ABCDEFGH")), cn = path(QStringLiteral("中文名字"));
    QDir().mkpath(bad);
    QDir().mkpath(cn);
    const struct {
        const char *what;
        QString path;
        std::vector<vemb::AwardListRow> rows;
        R refusal;
        QString text;
    } cases[] = {
        {"no path", QStringLiteral("  "), twoTicked(), R::NoDirectory, QStringLiteral("请输入传输目录")},
        {"no such folder", path(QStringLiteral("none")), twoTicked(), R::UnusableDirectory, QStringLiteral("非法路径")},
        {"eight bytes", bad, twoTicked(), R::FolderNameTooLong, QStringLiteral("目录名不得超过7个字符")},
        {"Chinese name", cn, twoTicked(), R::FolderNameTooLong, QStringLiteral("目录名不得超过7个字符")},
        {"empty list", dir, {}, R::EmptyList, QStringLiteral("无导出记录，不能进行导出操作！")},
        {"check_status 2", dir, db->rows({{"2024000001110", true}, {"2024000005110", true}}), R::NotAuditedOrAssigned, audit},
        {"empty owner", dir, db->rows({{"2024000006110", true}}), R::NotAuditedOrAssigned, audit},
        {"null owner", dir, db->rows({{"2024000007110", true}}), R::NotAuditedOrAssigned, audit},
        {"null audit", dir, db->rows({{"2024000008110", true}}), R::NotAuditedOrAssigned, audit},
        {"nothing ticked", dir, db->rows({{"2024000001110", false}, {"2024000004110", false}}), R::NothingTicked,
         QStringLiteral("没有记录被选择导出")},
    };
    for (const auto &c : cases) {
        boxes.clear();
        const AwardOutcome o = vemb::awardExportTelling(tr, c.path, c.rows, options);
        EXPECT_EQ(o.kind, Kind::Refused) << c.what;
        EXPECT_EQ(o.refusal, c.refusal) << c.what;
        ASSERT_EQ(boxes.count(), 1) << c.what;
        EXPECT_EQ(boxes.lastText(), c.text) << c.what;
        EXPECT_EQ(boxes.lastTitle(), QString::fromUtf8(c.refusal == R::NothingTicked ? "提示信息" : "系统提示信息")) << c.what;
        expectNothingWritten();
    }
    EXPECT_EQ(dirEntries(dir), (QStringList{QStringLiteral("ABCDEFGH"), QStringLiteral("中文名字")}));
    // A folder of seven bytes passes; an unticked invalid row does not stop the run.
    const QString seven = path(QStringLiteral("ABCDEFG"));
    QDir().mkpath(seven);
    const AwardOutcome o = vemb::awardExportTelling(tr, seven, twoTicked(), options);
    EXPECT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_TRUE(QFileInfo::exists(seven + QStringLiteral("/jlxx110.zip")));
}

TEST_P(AwardExport, AnOwnUnitNotRegisteredOnceWithACodeIsRefused) {
    const struct {
        const char *what;
        std::vector<const char *> codes;
    } cases[] = {{"no row", {}}, {"two rows", {"110", "111"}}, {"short code", {"11"}}, {"no code", {nullptr}}};
    for (const auto &c : cases) {
        db->exec("DELETE FROM userid");
        for (const char *code : c.codes)
            db->exec("INSERT INTO userid (unit_code, unit_level) VALUES (?, '1')",
                     {code ? QVariant(QString::fromLatin1(code)) : QVariant()});
        boxes.clear();
        const AwardOutcome o = run(twoTicked());
        EXPECT_EQ(o.kind, Kind::Refused) << c.what;
        EXPECT_EQ(o.refusal, vemb::ExportRefusal::OwnUnit) << c.what;
        EXPECT_EQ(boxes.count(), 1) << c.what;
        expectNothingWritten();
        EXPECT_TRUE(dirEntries(dir).isEmpty()) << c.what;
    }
}

TEST_P(AwardExport, AFailureLeavesNoLedgerRowNoFlagAndTheOlderPackage) {
    vtest::writeFile(path(QStringLiteral("jlxx110.zip")), QByteArray("the older package"));
    for (bool inTransaction : {false, true}) {
        vemb::AwardExportOptions failing = options;
        (inTransaction ? failing.failBeforeCommit : failing.failAfterPackage) = [] {
            return QStringLiteral("注入的故障");
        };
        boxes.clear();
        const AwardOutcome o = vemb::awardExportTelling(tr, dir, twoTicked(), failing);
        EXPECT_EQ(o.kind, Kind::Failed) << inTransaction;
        EXPECT_TRUE(o.batch.isEmpty());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("注入的故障"))) << qPrintable(boxes.lastText());
        expectNothingWritten();
        EXPECT_EQ(vtest::readFile(path(QStringLiteral("jlxx110.zip"))), QByteArray("the older package"));
        EXPECT_EQ(dirEntries(dir), QStringList{QStringLiteral("jlxx110.zip")});
    }
    // A value the files cannot hold fails the same way.
    db->exec("UPDATE jlxx SET wcr = ? WHERE item_4 = '2024000001'", {QStringLiteral("합작")});
    boxes.clear();
    EXPECT_EQ(run(twoTicked()).kind, Kind::Failed);
    expectNothingWritten();
    EXPECT_EQ(vtest::readFile(path(QStringLiteral("jlxx110.zip"))), QByteArray("the older package"));
}

// Another desk exports the same records while this one builds its files:
// one batch, and this desk refuses, writing and placing nothing.  A kill
// after the commit is finished at the next window, naming the batch.
TEST_P(AwardExport, AnotherDeskFirstIsRefusedAndAKillAfterTheCommitIsFinishedLater) {
    QTemporaryDir app, otherOut;
    const QString savedApp = gs_apppath;
    gs_apppath = app.path() + u'/';
    const QString otherDir = otherOut.filePath(QStringLiteral("B"));
    ASSERT_TRUE(QDir().mkpath(otherDir));
    vtest::writeFile(path(QStringLiteral("jlxx110.zip")), QByteArray("the older package"));
    const desks::Connection conn = desks::Connection::of(tr);
    AwardOutcome b;
    vemb::AwardExportOptions o = options;
    o.failAfterPackage = [&] {
        rt::Transaction other;
        if (!conn.connect(other))
            return QStringLiteral("desk B: ") + other.SQLErrText;
        b = vemb::awardExportTelling(other, otherDir, twoTicked(), options);
        other.Disconnect();
        return QString();
    };
    const AwardOutcome a = vemb::awardExportTelling(tr, dir, twoTicked(), o);
    EXPECT_EQ(b.kind, Kind::Done) << qPrintable(b.message);
    EXPECT_EQ(a.kind, Kind::Refused);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("已由其他工作站导出"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(db->count("SELECT count(DISTINCT dcpc) FROM dcqkk_dfjlxx"), 1);
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk_dfjlxx"), 2);
    EXPECT_EQ(vtest::readFile(path(QStringLiteral("jlxx110.zip"))), QByteArray("the older package"));
    EXPECT_EQ(dirEntries(dir), QStringList{QStringLiteral("jlxx110.zip")});
    EXPECT_TRUE(QFileInfo(otherDir + QStringLiteral("/jlxx110.zip")).isFile());

    // Killed after the commit of batch 2: the next window places it.
    db->exec("UPDATE jlxx SET item_sjdc = '0'");
    o.failAfterPackage = {};
    o.crashAfterCommit = [] { return QStringLiteral("killed"); };
    const AwardOutcome k = vemb::awardExportTelling(tr, dir, twoTicked(), o);
    EXPECT_EQ(k.batch, QStringLiteral("2"));
    EXPECT_EQ(vtest::readFile(path(QStringLiteral("jlxx110.zip"))), QByteArray("the older package"));
    boxes.clear();
    vemb::tellInterruptedExports(tr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("2026年第2批"))) << qPrintable(boxes.lastText());
    const auto m = atest::AwardDb::members(path(QStringLiteral("jlxx110.zip")));
    EXPECT_EQ(m.at(QStringLiteral("jlxx110.TXT")).size(), 2u);
    EXPECT_EQ(dirEntries(dir), QStringList{QStringLiteral("jlxx110.zip")});
    EXPECT_TRUE(QDir(app.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    gs_apppath = savedApp;
}

TEST_P(AwardExport, TheLedgerOpensOnTheGreatestYearsGreatestBatch) {
    const struct {
        const char *what;
        std::vector<std::tuple<int, int, const char *>> batches;   // from, to, year
        const char *year;
        const char *batch;
    } cases[] = {
        {"1-3 of 2005", {{1, 3, "2005"}}, "2005", "3"},
        {"12 of 2004, 1-3 of 2005", {{12, 12, "2004"}, {1, 3, "2005"}}, "2005", "3"},
        {"1-12 of 2004, 1-10 of 2005", {{1, 12, "2004"}, {1, 10, "2005"}}, "2005", "10"},
        {"1-10 of one year", {{1, 10, "2006"}}, "2006", "10"},
    };
    EXPECT_FALSE(vemb::awardLedgerOpening(tr));
    for (const auto &c : cases) {
        db->exec("DELETE FROM dcqkk_dfjlxx");
        for (const auto &[from, to, year] : c.batches)
            for (int b = from; b <= to; ++b)
                db->ledger(QString::number(b), QString::fromLatin1(year), QStringLiteral("2024000001"),
                           QStringLiteral("110"));
        const auto o = vemb::awardLedgerOpening(tr);
        ASSERT_TRUE(o) << c.what;
        EXPECT_EQ(o->year, QString::fromLatin1(c.year)) << c.what;
        EXPECT_EQ(o->batch, QString::fromLatin1(c.batch)) << c.what;
    }
}

TEST_P(AwardExport, TheReexportWritesTheTickedRecordsAgainAndNothingToTheDatabase) {
    ASSERT_EQ(run(twoTicked()).kind, Kind::Done);
    vtest::writeFile(path(QStringLiteral("jlxx110.zip")), QByteArray("older"));
    const QString sub = path(QStringLiteral("EXP"));
    QDir().mkpath(sub);
    const long ledger = db->count("SELECT count(*) FROM dcqkk_dfjlxx");
    std::vector<vemb::LedgerRow> rows = {{QStringLiteral("2024000001"), QStringLiteral("110"), true},
                                         {QStringLiteral("2023000003"), QStringLiteral("111"), false},
                                         {QStringLiteral("2024000001"), QStringLiteral("110"), true},
                                         {QStringLiteral("2024000009"), QStringLiteral("110"), true}};
    db->exec("UPDATE jlxx SET xmmc = '甲项目（修订）' WHERE item_4 = '2024000001'");
    for (const QString &dir : {dir, sub}) {
        boxes.clear();
        const AwardOutcome o = vemb::awardReexportTelling(tr, false, dir, rows);
        ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
        EXPECT_EQ(o.exported, 1);
        EXPECT_EQ(o.missing.size(), 1u);
        const auto members = atest::AwardDb::members(dir + QStringLiteral("/jlxx110.zip"));
        ASSERT_EQ(members.size(), 1u);
        const auto &recs = members.at(QStringLiteral("jlxx110.TXT"));
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0][2].toString(), QStringLiteral("甲项目（修订）"));
        EXPECT_EQ(recs[0][recs[0].size() - 1].toString(), QStringLiteral("0"));   // item_sjdc
    }
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk_dfjlxx"), ledger);
    EXPECT_EQ(db->value("SELECT item_sjdc FROM jlxx WHERE item_4 = '2024000001'"), QStringLiteral("1"));
    EXPECT_EQ(dirEntries(dir), (QStringList{QStringLiteral("EXP"), QStringLiteral("jlxx110.zip")}));

    // Refusals, in their order.
    const QString bad = path(QStringLiteral("ABCDEFGH"));
    QDir().mkpath(bad);
    const std::vector<vemb::LedgerRow> unticked = {{QStringLiteral("2024000001"), QStringLiteral("110"), false}};
    const struct {
        const char *what;
        bool open;
        QString path;
        std::vector<vemb::LedgerRow> rows;
        R refusal;
        const char *title;
        const char *text;
    } cases[] = {
        {"picker open", true, QString(), {}, R::BatchListOpen, "警告", "请确认批次!"},
        {"empty list", false, QString(), {}, R::EmptyLedger, "警告", "没有记录被导出过，不能进行二次导出！"},
        {"no path", false, QString(), rows, R::NoDirectory, "警告", "请输入传输目录"},
        {"bad path", false, path(QStringLiteral("none")), rows, R::UnusableDirectory, "警告", "非法路径"},
        {"long name", false, bad, rows, R::FolderNameTooLong, "系统提示信息", "目录名不得超过7个字符"},
        {"nothing ticked", false, dir, unticked, R::NothingTicked, "系统提示信息", "没有记录被选择导出！！！"},
    };
    for (const auto &c : cases) {
        boxes.clear();
        const AwardOutcome o = vemb::awardReexportTelling(tr, c.open, c.path, c.rows);
        EXPECT_EQ(o.refusal, c.refusal) << c.what;
        EXPECT_EQ(boxes.lastTitle(), QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.text)) << c.what;
    }
}

} // namespace
