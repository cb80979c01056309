/*
 * Tests the ledger of past exports and the re-export built on it, first as plain rules without a
 * database, then on SQLite and PostgreSQL. In the database tests twoExports writes batches 1 and 2
 * into separate directories, ledgerOf reads them back as ticked rows, and reexport packs those
 * rows into a third directory. The resulting archive is compared with the two original packages,
 * and text dumps of the tables show that nothing stored has changed. The exports have to run
 * before ledgerOf, since they create the ledger rows it reads.
 */
#include "export/ledger.h"
#include "export/ui/exportpage.h"
#include "export/reexport.h"

#include "export_support.h"
#include "formats/archive.h"
#include "support/files.h"
#include "support/scriptedboxes.h"
#include "support/lists.h"

#include <QProcess>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

using etest::dirEntries;
using vemb::ReexportOutcome;
using vemb::ReportMember;
using Kind = vemb::ReexportOutcome::Kind;

// ---- rules without a database --------------------------------------------

TEST(LedgerRules, DefaultBatchIsTheGreatestNumber) {
    // Batches are stored as text but compared as numbers: among "2", "10" and "1" the greatest
    // text is "2", while the expected default is "10". An empty list gives an empty batch, not an
    // error.
    const struct {
        QStringList batches;
        const char *batch;
    } cases[] = {
        {{}, ""},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "10"},
        {{"9", "10"}, "10"},
        {{"2", "10", "1"}, "10"},
        {{"1"}, "1"},
        {{"99", "100", "998"}, "998"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vemb::defaultBatch(c.batches), QString::fromLatin1(c.batch)) << qPrintable(c.batches.join(u','));
    // The display order is the opposite choice: plain text order, where "10" comes before "2"
    // because '1' sorts before '2'.
    EXPECT_EQ(vemb::inTextOrder({QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("1")}),
              (QStringList{"1", "10", "2"}));
}

// A list's columns as "name heading", with " hidden" for a column carried
// unseen and " tick" or " tick changeable" for the tick.
QStringList shownColumns(const rt::DataWindowDef &d) {
    // Each column becomes one string, so a single list comparison covers name, heading, visibility
    // and order together. The edit style is looked at first, so a protected column that is not a
    // check box gets no mark.
    QStringList out;
    for (const rt::DwColumn &c : d.columns)
        out << c.name + u' ' + c.label + (c.visible ? "" : " hidden") +
                   (c.edit != rt::EditStyle::CheckBox ? "" : c.protect ? " tick" : " tick changeable");
    return out;
}

TEST(LedgerRules, EachLedgerListHasItsColumnsHeadingsAndSources) {
    // Columns are listed in the order of the select's expressions, so the two must be changed
    // together. In the first two lists cgnf holds the first four characters of item_4 and nf is
    // the ledger year. In the layout list the column named nf holds those four characters instead,
    // so key 2023000003 shows 2023 whatever the ledger year. Headings are compared exactly, down
    // to half-width or full-width brackets.
    const struct {
        const rt::DataWindowDef &def;
        const char *name;
        QStringList columns;
        const char *select;
    } cases[] = {
        {vemb::ledgerAllDef(), "d_vemb_dcqk",
         {"sfdc 是否导出 tick", "dcpc 导出批次", "cgnf 成果年份", "sj 导出时间", "item_dqdm 单位代码",
          "item_120 批准登记号", "item_3 成果名称", "item_4 成果登记号 hidden", "nf 年份 hidden"},
         "SELECT sfdc, dcpc, substr(item_4, 1, 4), sj, item_dqdm, item_120, item_3, item_4, nf FROM dcqkk"},
        {vemb::ledgerYearBatchDef(), "d_vemb_dcqk_nfbc",
         {"sfdc 是否导出 tick changeable", "dcpc 导出批次", "cgnf 成果年份", "sj 导出时间", "item_dqdm 单位代码",
          "item_120 地方(部门)登记号", "item_3 成果名称", "nf 年份", "item_4 成果登记号 hidden"},
         "SELECT sfdc, dcpc, substr(item_4, 1, 4), sj, item_dqdm, item_120, item_3, nf, item_4 FROM dcqkk "
         "WHERE nf = ? AND dcpc = ?"},
        {vemb::ledgerLayoutDef(), "d_vemb_dcqk_layout",
         {"sfdc 是否导出 tick changeable", "dcpc 导出批次", "nf 成果年份", "sj 导出时间", "item_dqdm 单位代码",
          "item_120 地方（部门）登记号", "item_3 成果名称", "item_4 成果登记号 hidden"},
         "SELECT sfdc, dcpc, substr(item_4, 1, 4), sj, item_dqdm, item_120, item_3, item_4 FROM dcqkk"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.def.name, QString::fromLatin1(c.name));
        EXPECT_EQ(shownColumns(c.def), c.columns) << c.name;
        EXPECT_EQ(c.def.select, QString::fromUtf8(c.select)) << c.name;
    }
    // The argument names stand in the same order as the two placeholders of the select above, year
    // first and batch second.
    EXPECT_EQ(vemb::ledgerYearBatchDef().arguments, (QStringList{"nf", "dcpc"}));
    EXPECT_EQ(vemb::ledgerLayoutDef().presentation, rt::Presentation::Tabular);
    // The batch query selects the same eight expressions as the layout list's own select and adds
    // just the condition, which is why its result can fill that list.
    EXPECT_EQ(vemb::ledgerQuery(2), QStringLiteral("SELECT sfdc, dcpc, substr(item_4, 1, 4), sj, item_dqdm, item_120, "
                                                   "item_3, item_4 FROM dcqkk WHERE nf = ? AND dcpc IN (?, ?)"));
}

TEST(LedgerRules, TheQueryBindsTheYearAndEveryBatch) {
    const QString hostile = QStringLiteral("1') OR ('1'='1");
    const QString sql = vemb::ledgerQuery(3);
    // Three batches and the year make four placeholders. With no quote character in the statement,
    // no value can have been written into its text.
    EXPECT_EQ(sql.count(u'?'), 4);
    EXPECT_FALSE(sql.contains(u'\''));
    const QVariantList args =
        vemb::ledgerQueryArguments(QStringLiteral("2026"), {QStringLiteral("1"), hostile, QStringLiteral("10")});
    EXPECT_EQ(args, (QVariantList{QStringLiteral("2026"), QStringLiteral("1"), hostile, QStringLiteral("10")}));
    // One placeholder per batch, and one batch at least.
    EXPECT_EQ(vemb::ledgerQuery(0).count(u'?'), 2);
    EXPECT_EQ(vemb::ledgerQueryArguments(QString(), {}).size(), 2);
}

TEST(LedgerRules, AKeyTickedInTwoBatchesIsTakenOnce) {
    // A key is the pair of registration number and unit code. Four of the five rows are ticked,
    // and the first and third share a key, which leaves three keys. 2024000001 appears under both
    // 101 and 102 and stays two keys. 2024000002 is taken for its ticked last row, although an
    // earlier row with the same key is unticked.
    const std::vector<vemb::LedgerRow> rows = {
        {"2024000001", "101", true}, {"2024000002", "101", false}, {"2024000001", "101", true},
        {"2024000001", "102", true}, {"2024000002", "101", true},
    };
    long ticked = 0;
    const auto keys = vemb::reexportKeys(rows, &ticked);
    // The count is of ticked rows before repeats are dropped, so it can exceed the number of keys.
    EXPECT_EQ(ticked, 4);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (vemb::AchievementKey{"2024000001", "101"}));
    EXPECT_EQ(keys[1], (vemb::AchievementKey{"2024000001", "102"}));
    EXPECT_EQ(keys[2], (vemb::AchievementKey{"2024000002", "101"}));
}

// ---- the ledger and the re-export on both databases -------------------------

class Ledger : public ::testing::TestWithParam<std::string> {
protected:
    // All three directories are checked before any test writes into them, and the seed comes last
    // because it needs an open connection.
    void SetUp() override {
        db = std::make_unique<etest::ExportDb>(tr, GetParam());
        VEMB_REQUIRE_PG(db->db);
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        ASSERT_TRUE(first.isValid() && second.isValid() && out.isValid());
        db->seed();
    }
    void ledger(const char *dcpc, const char *nf, const char *item4, const char *dqdm) {
        // This writes a ledger row without running an export, so no package belongs to it. The
        // tick column sfdc stays null.
        db->exec("INSERT INTO dcqkk (dcpc, nf, sj, item_4, item_3, item_dqdm, item_120) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {QString::fromLatin1(dcpc), QString::fromLatin1(nf), QDate(2026, 12, 29), QString::fromLatin1(item4),
                  QStringLiteral("成果"), QString::fromLatin1(dqdm), QStringLiteral("登记号")});
    }
    // The ledger list as the batch choice fills it.
    long query(rt::DataStore &list, const QString &year, const QStringList &batches) {
        // The layout's own select is replaced by one made for this number of batches. Statement
        // and arguments come from the same batch list, so placeholders and values agree in number.
        list.SetDataObject(vemb::ledgerLayoutDef());
        list.SetSort(vemb::ledgerSort());
        list.SetTransObject(tr);
        list.SetSQLSelect(vemb::ledgerQuery(static_cast<int>(batches.size())));
        return list.Retrieve(vemb::ledgerQueryArguments(year, batches));
    }
    QStringList column(const rt::DataStore &list, const char *name) { return vtest::columnValues(list, name); }
    QString dump(const char *sql) {
        // Null is written as a word of its own so that a change from null to an empty string shows
        // up when two dumps are compared.
        QStringList rows;
        tr.select(QString::fromLatin1(sql), {}, [&](const QSqlRecord &rec) {
            QStringList f;
            for (int i = 0; i < rec.count(); ++i)
                f << (rec.value(i).isNull() ? QStringLiteral("<null>") : rec.value(i).toString());
            rows << f.join(u'|');
            return true;
        });
        return rows.join(u'\n');
    }
    QString databaseState() {
        // Both selects are ordered because SQL promises no row order without it, and two dumps of
        // unchanged tables have to be equal. The first covers the ledger with its tick, the second
        // the export and import flags on the achievements.
        return dump("SELECT dcpc, nf, sj, item_4, item_3, item_dqdm, item_120, sfdc FROM dcqkk ORDER BY nf, dcpc, "
                    "item_4, item_dqdm") +
               u'\n' + dump("SELECT item_4, item_dqdm, item_sjdc, item_sjdr FROM vemb ORDER BY item_4");
    }
    std::vector<vemb::LedgerRow> ledgerOf(const QString &year, const QStringList &batches) {
        // This function returns a value, so GoogleTest's ASSERT macros cannot be used in it. A
        // query that finds nothing also passes here, which is why callers that depend on the rows
        // check their number themselves.
        rt::DataStore list;
        EXPECT_GE(query(list, year, batches), 0) << qPrintable(list.lastError());
        vemb::tickAllLedger(list);
        return vemb::ledgerRows(list);
    }
    // Two exports by the export run: batch 1 into `first`, batch 2 into `second`.
    void twoExports() {
        // The row identifier is the registration number followed by the unit code: 2024000001 and
        // 101. Both packages are called cgsb101.zip, so each export needs its own directory or the
        // second would meet the first.
        vemb::ExportOptions options;
        options.today = QDate(2026, 12, 29);
        const auto one = vemb::exportAsking(tr, first.path(), db->rows({{"2024000001101", true}}), options);
        ASSERT_EQ(one.kind, vemb::ExportOutcome::Kind::Done) << qPrintable(one.message);
        const auto two = vemb::exportAsking(tr, second.path(), db->rows({{"2024000002101", true}}), options);
        ASSERT_EQ(two.kind, vemb::ExportOutcome::Kind::Done) << qPrintable(two.message);
        // The re-export tests rely on the second run having become batch 2, so this is a fatal
        // check. Callers wrap the helper in ASSERT_NO_FATAL_FAILURE because a fatal failure in
        // here would otherwise end just the helper.
        ASSERT_EQ(two.batch, QStringLiteral("2"));
    }
    // The flag open stands for the batch list still being open, which refuses the re-export, so it
    // is false unless a test asks for it.
    ReexportOutcome reexport(const std::vector<vemb::LedgerRow> &rows, bool open = false) {
        return vemb::reexportAsking(tr, open, out.path(), rows);
    }
    QByteArray member(const QString &zip, const QString &name) {
        // An archive that cannot be read fails the test here and yields empty bytes. Two
        // unreadable members would compare equal later, but the test has already failed by then.
        auto un = rt::unpackArchive(zip, {{name}});
        EXPECT_TRUE(un) << qPrintable(zip);
        return un ? un->bytes(name) : QByteArray();
    }

    // The transaction is declared before db, which is built on it, and members are destroyed in
    // reverse order, so it outlives db.
    rt::Transaction tr;
    std::unique_ptr<etest::ExportDb> db;
    QTemporaryDir first, second, out;
    vtest::ScriptedBoxes boxes;
    // One set of names serves for reading both exports and the re-export.
    const vemb::ReportPackageNames names = vemb::reportPackageNames(QStringLiteral("1"), QStringLiteral("101"));
};

INSTANTIATE_TEST_SUITE_P(Dbms, Ledger, ::testing::Values("sqlite", "pg"), [](const auto &info) { return info.param; });

TEST_P(Ledger, YearsBatchesAndTheQuery) {
    for (const char *b : {"1", "2", "10"})
        ledger(b, "2026", "2024000001", "101");
    ledger("10", "2026", "2023000003", "102");
    ledger("1", "2025", "2024000002", "101");
    // A failed read becomes the list {"?"}, which equals none of the expected lists, so it cannot
    // pass for an empty result.
    EXPECT_EQ(vemb::ledgerYears(tr).value_or(QStringList{"?"}), (QStringList{"2025", "2026"}));
    const QStringList batches = vemb::ledgerBatchesOfYear(tr, QStringLiteral("2026")).value_or(QStringList{"?"});
    EXPECT_EQ(batches, (QStringList{"1", "10", "2"}));
    EXPECT_EQ(vemb::defaultBatch(batches), QStringLiteral("10"));

    // The list shows the registration year and carries the key unseen.
    EXPECT_TRUE(vemb::ledgerLayoutDef().column(u"nf")->visible);
    EXPECT_FALSE(vemb::ledgerLayoutDef().column(u"item_4")->visible);
    EXPECT_EQ(vemb::ledgerLayoutDef().column(u"nf")->label, QStringLiteral("成果年份"));

    rt::DataStore list;
    // Four of the five rows belong to 2026: one each in batches 1 and 2, and two in batch 10.
    EXPECT_EQ(query(list, QStringLiteral("2026"), {"1", "10", "2"}), 4);
    // Batch as text ascending, then the registration year descending.
    EXPECT_EQ(column(list, "dcpc"), (QStringList{"1", "10", "10", "2"}));
    // Inside batch 10 the key 2024000001 comes before 2023000003, giving 2024 then 2023. The year
    // starts afresh with each batch, so batch 2 shows 2024 again.
    EXPECT_EQ(column(list, "nf"), (QStringList{"2024", "2024", "2023", "2024"}));
    EXPECT_EQ(column(list, "item_dqdm"), (QStringList{"101", "101", "102", "101"}));
    // The stored rows carry no tick.
    EXPECT_EQ(column(list, "sfdc"), (QStringList{"", "", "", ""}));
    EXPECT_EQ(list.GetItemString(1, QStringLiteral("sj")), QStringLiteral("2026-12-29"));
    vemb::tickAllLedger(list);
    EXPECT_EQ(column(list, "sfdc"), (QStringList{"1", "1", "1", "1"}));
    vemb::untickAllLedger(list);
    EXPECT_EQ(column(list, "sfdc"), (QStringList{"0", "0", "0", "0"}));

    // Batch 10 exists in 2026 but not in 2025, so one row is found: the year condition holds for
    // every batch in the list.
    EXPECT_EQ(query(list, QStringLiteral("2025"), {"1", "10"}), 1);
    EXPECT_EQ(query(list, QStringLiteral("2026"), {"3"}), 0);
    // Quotes and SQL text are values that match nothing.
    const struct {
        const char *year;
        const char *batch;
    } hostile[] = {
        {"2026' OR '1'='1", "1"},
        {"2026", "1' OR '1'='1"},
        {"2026", "1'); DELETE FROM dcqkk; --"},
        {"所有", "1"},
    };
    for (const auto &h : hostile) {
        EXPECT_EQ(query(list, QString::fromUtf8(h.year), {QString::fromUtf8(h.batch)}), 0) << h.year << " " << h.batch;
        // The two entries with the real year 2026 test the batch text instead. That year does have
        // batches, so the empty result expected here would not hold for them.
        if (QString::fromUtf8(h.year) != u"2026") {
            EXPECT_EQ(vemb::ledgerBatchesOfYear(tr, QString::fromUtf8(h.year)).value_or(QStringList{"?"}),
                      QStringList())
                << h.year;
        }
    }
    // The count still equals the five inserted rows, so the DELETE passed as a batch was treated
    // as a value.
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 5);
}

TEST_P(Ledger, ReexportWritesTheExportsMembersAndChangesNothingStored) {
    ASSERT_NO_FATAL_FAILURE(twoExports());
    // The state is taken after the exports, because those do write ledger rows. What is compared
    // later is the effect of the re-export alone.
    const QString before = databaseState();
    const auto rows = ledgerOf(QStringLiteral("2026"), {"1", "2"});
    ASSERT_EQ(rows.size(), 2u);

    const ReexportOutcome o = reexport(rows);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    EXPECT_EQ(o.exported, 2);
    EXPECT_EQ(o.packagePath, out.filePath(QStringLiteral("cgsb101.zip")));
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});
    // No batch, no ledger row, no flag, no tick stored.
    EXPECT_EQ(databaseState(), before);

    // Each main and child member is the two exports' members one after the
    // other (batch 1, then batch 2); the institutions those of both.
    const QString one = first.filePath(QStringLiteral("cgsb101.zip")), two = second.filePath(QStringLiteral("cgsb101.zip"));
    for (const vemb::ReportMemberDef &d : vemb::reportMembers()) {
        const QString name = names.member(d.member);
        const QByteArray again = member(o.packagePath, name);
        // These two members are shared lists in which both exports may name the same entry, so
        // they are compared as sets of lines. Repeats are removed from the joined originals but
        // not from the re-export, so a line written twice there makes the comparison fail.
        if (d.member == ReportMember::Institutions || d.member == ReportMember::Experts) {
            QList<QByteArray> lines = again.split('\n'), both = (member(one, name) + member(two, name)).split('\n');
            std::sort(lines.begin(), lines.end());
            std::sort(both.begin(), both.end());
            both.erase(std::unique(both.begin(), both.end()), both.end());
            EXPECT_EQ(lines, both) << qPrintable(name);
        } else {
            // The other members must match byte for byte, so both the record order and the
            // formatting have to follow the original exports.
            EXPECT_EQ(again, member(one, name) + member(two, name)) << qPrintable(name);
        }
    }
    // Without this check, institution members that were empty in all three archives would pass the
    // comparison above.
    EXPECT_FALSE(member(o.packagePath, names.member(ReportMember::Institutions)).isEmpty());

    // The re-export writes what is stored now, with both flags "0".
    db->exec("UPDATE vemb SET item_3 = '改过的名称' WHERE item_4 = '2024000002'");
    // The rows were read before the name changed, but they carry just key and tick, so the new
    // name has to come from the vemb table. This run also writes over the package left by the
    // first one.
    ASSERT_EQ(reexport(rows).kind, Kind::Done);
    auto main = rt::readTabText(member(o.packagePath, names.member(ReportMember::Main)),
                                vemb::reportLayout(ReportMember::Main), names.member(ReportMember::Main));
    ASSERT_TRUE(main && main->rows.size() == 2);
    const QStringList cols = vemb::reportColumns(ReportMember::Main);
    // Records follow batch order, so index 1 is 2024000002 from batch 2. Columns are found by
    // name, which keeps the check valid if their positions move.
    EXPECT_EQ(main->rows[1].at(cols.indexOf(QStringLiteral("item_3"))).toString(), QStringLiteral("改过的名称"));
    EXPECT_EQ(main->rows[1].at(cols.indexOf(QStringLiteral("item_sjdc"))).toString(), QStringLiteral("0"));
    EXPECT_EQ(main->rows[1].at(cols.indexOf(QStringLiteral("item_sjdr"))).toString(), QStringLiteral("0"));
}

TEST_P(Ledger, AnAchievementInTwoBatchesIsWrittenOnceAndAnOlderArchiveIsReplaced) {
    ASSERT_NO_FATAL_FAILURE(twoExports());
    // The key 2024000001 with 101 now stands in batches 1 and 2. Together with 2024000002 that
    // makes three ticked rows but two records to write.
    ledger("2", "2026", "2024000001", "101");   // also recorded in batch 2
    // An older package of the same name with a member of its own.
    ASSERT_TRUE(rt::packArchive(out.filePath(QStringLiteral("cgsb101.zip")), rt::ArchiveFormat::Zip,
                                {rt::PackMember::fromBytes(QStringLiteral("old.TXT"), "old"),
                                 rt::PackMember::fromBytes(names.member(ReportMember::Main), "stale\r\n")},
                                rt::PackMode::Replace));
    const auto rows = ledgerOf(QStringLiteral("2026"), {"1", "2"});
    ASSERT_EQ(rows.size(), 3u);
    const ReexportOutcome o = reexport(rows);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(o.ticked, 3);
    EXPECT_EQ(o.exported, 2);
    auto listed = rt::listArchive(o.packagePath);
    ASSERT_TRUE(listed);
    QStringList listedNames;
    for (const rt::ArchiveEntry &e : *listed)
        listedNames << e.name;
    // The list must equal the expected members exactly and in order, so it fails if old.TXT
    // survives from the earlier archive or a member is stored twice.
    EXPECT_EQ(listedNames, names.members);
    const QByteArray main = member(o.packagePath, names.member(ReportMember::Main));
    auto mainRows = rt::readTabText(main, vemb::reportLayout(ReportMember::Main), names.member(ReportMember::Main));
    ASSERT_TRUE(mainRows);
    EXPECT_EQ(mainRows->rows.size(), 2u);
    // The number is counted in the raw bytes as well, so a repeat would show even if it were not a
    // row of its own.
    EXPECT_EQ(main.count("2024000001"), 1);
    EXPECT_FALSE(main.contains("stale"));
    // Its completers once as well.
    EXPECT_EQ(member(o.packagePath, names.member(ReportMember::Completers)),
              member(first.filePath(QStringLiteral("cgsb101.zip")), names.member(ReportMember::Completers)));
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});

    // unzip reads the fresh archive.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), o.packagePath});
    // This is false as well when unzip could not be started, so the test needs that program on the
    // machine. With -t it checks the archive's contents without extracting them.
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().constData();
}

TEST_P(Ledger, RefusalsComeInTheirOrderBeforeAnythingIsWritten) {
    ASSERT_NO_FATAL_FAILURE(twoExports());
    const QString before = databaseState();
    auto rows = ledgerOf(QStringLiteral("2026"), {"1", "2"});
    auto unticked = rows;
    for (auto &r : unticked)
        r.ticked = false;
    const QString missing = out.filePath(QStringLiteral("nowhere"));
    using R = vemb::ExportRefusal;
    // Most cases break several conditions at once, and the refusal expected is the one tested
    // first. An open batch list wins over an empty list and a missing path, an empty list over a
    // missing path, and a directory problem over rows without a tick. The last case has just the
    // ticks missing.
    const struct {
        const char *what;
        bool open;
        std::vector<vemb::LedgerRow> rows;
        QString path;
        vemb::ExportRefusal refusal;
        const char *title;
        const char *text;
    } cases[] = {
        {"batch list open", true, {}, QString(), R::BatchListOpen, "警告", "请确认批次!"},
        {"batch list open, rows ticked", true, rows, out.path(), R::BatchListOpen, "警告", "请确认批次!"},
        {"empty list", false, {}, QString(), R::EmptyLedger, "警告", "没有记录被导出过，不能进行二次导出！"},
        {"no directory", false, unticked, QString(), R::NoDirectory, "警告", "请输入传输目录"},
        {"blank directory", false, unticked, QStringLiteral("  "), R::NoDirectory, "警告", "请输入传输目录"},
        {"missing directory", false, unticked, missing, R::UnusableDirectory, "警告", "非法路径"},
        {"nothing ticked", false, unticked, out.path(), R::NothingTicked, "系统提示信息", "没有记录被选择导出！！！"},
    };
    for (const auto &c : cases) {
        // The record is emptied for each case, so the count below proves that one refusal shows
        // exactly one box and does not go on to the next check.
        boxes.clear();
        const ReexportOutcome o = vemb::reexportAsking(tr, c.open, c.path, c.rows);
        EXPECT_EQ(o.kind, Kind::Refused) << c.what;
        EXPECT_EQ(o.refusal, c.refusal) << c.what;
        ASSERT_EQ(boxes.count(), 1) << c.what;
        EXPECT_EQ(boxes.lastTitle(), QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.text)) << c.what;
    }
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());
    EXPECT_EQ(databaseState(), before);

    // A management agency's code its receivers would refuse.
    db->exec("UPDATE userid SET unit_code = '1/2'");
    boxes.clear();
    // These rows are ticked and the directory is good, so the refusals in the table above are all
    // passed and the unit code is what stops the run.
    EXPECT_EQ(reexport(rows).kind, Kind::Refused);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("单位代码"))) << qPrintable(boxes.lastText());
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());
}

TEST_P(Ledger, ARecordClassifiedSinceAsksAndGoneRecordsAreCounted) {
    ASSERT_NO_FATAL_FAILURE(twoExports());
    const auto rows = ledgerOf(QStringLiteral("2026"), {"1", "2"});
    db->exec("UPDATE vemb SET item_1 = '3' WHERE item_4 = '2024000002'");
    // The answer is queued before the call because the question appears during it. Cancel is also
    // the default button, so confirming without a choice exports nothing.
    boxes.answer(2);   // Cancel
    EXPECT_EQ(reexport(rows).kind, Kind::Cancelled);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("有涉密成果将被导出,是否继续？"));
    EXPECT_EQ(boxes.calls().back().defaultButton, 2);
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());
    // Only ticked rows count.
    auto onlyFirst = rows;
    // Index 1 is the row of batch 2, the record just marked. Once it is unticked no question is
    // expected, although the record is still in the rows passed in.
    onlyFirst[1].ticked = false;
    boxes.clear();
    EXPECT_EQ(reexport(onlyFirst).kind, Kind::Done);
    EXPECT_EQ(boxes.count(), 0);
    boxes.answer(1);   // OK
    EXPECT_EQ(reexport(rows).kind, Kind::Done);

    // A record deleted since: left out and counted; all gone: nothing written.
    db->exec("DELETE FROM vemb WHERE item_4 = '2024000001'");
    boxes.clear();
    // The record left after the deletion is the classified one, so the question comes again and
    // needs its answer.
    boxes.answer(1);
    ReexportOutcome o = reexport(rows);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    // Two rows were ticked: one is written and the other is returned in missing by its key, so the
    // run counts as done and not as failed.
    EXPECT_EQ(o.exported, 1);
    ASSERT_EQ(o.missing.size(), 1u);
    EXPECT_EQ(o.missing[0].item4, QStringLiteral("2024000001"));
    // The package is read before the last run so that its bytes can be compared afterwards.
    const QByteArray older = vtest::readFile(o.packagePath);
    db->exec("DELETE FROM vemb");
    boxes.clear();
    o = reexport(rows);
    // With no record left there is nothing to pack, and the run fails before touching the existing
    // package. The bytes must be the same and the directory must hold that one file, so no partial
    // archive may stay behind either.
    EXPECT_EQ(o.kind, Kind::Failed);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("原有的上报文件未作改动"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(vtest::readFile(out.filePath(QStringLiteral("cgsb101.zip"))), older);
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});
}

} // namespace
