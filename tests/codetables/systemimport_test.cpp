// The code-table update: the six packages replace their tables, bad
// packages and members are refused with the table unchanged, and every new
// choice starts afresh.

#include "codetables/systemimport.h"
#include "codetables/tablefile.h"

#include "app/provision.h"
#include "datawindows/schema.h"
#include "packages.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using vemb::PackageChoice;
using vemb::SystemTableUpdate;
using Import = SystemTableUpdate::ImportOutcome;

// The fields of each layout as the packages of the upper level carry them.
TEST(CodeTablePackages, FixedMapOfEntryPackageLayoutAndTable) {
    // What a choice in the window is tied to: the entry shown, the package file, the member inside
    // it, the table it fills and the fields in file order. The field order matters because the
    // member has no header line; a value is known by its position alone.
    struct Entry {
        const char *entry, *package, *member, *table;
        QStringList fields;
    };
    // Two packages share this seven-field tree layout, so the refusal cases for ztflb expect
    // "应有7个字段".
    const QStringList tree = {"level", "xxdm", "xxmc", "dm1", "dm2", "dm3", "endlevel"};
    const std::vector<Entry> expected = {
        {"中图分类表", "ztflb.zip", "ztflb.txt", "ztflh", tree},
        {"学科分类表", "xkflb.zip", "xkflb.txt", "xkfl", tree},
        {"隶属关系表", "lsbwb.zip", "lsbwb.txt", "lsbw", {"bwdm", "bwmc"}},
        {"统计表平衡关系表", "tjtjb.zip", "tjtjb.txt", "vemb_report",
         {"xmmc", "bh", "hj", "dlkyjg", "dzyx", "qy", "kyzzqy", "yljg", "qt", "year", "glbmdm", "tjtj", "xh"}},
        {"指标选项表", "zdxxb.zip", "zdxxb.txt", "zdxx", {"zddm", "xxdm", "xxmc", "sort"}},
        {"统计表审核条件", "shdmb.zip", "shdmb.txt", "shdmb", {"shbmc", "tj", "pmt", "lb"}},
    };
    // Fatal on purpose: the loop below walks the expected list by index, and a different count
    // would make its messages misleading.
    ASSERT_EQ(vemb::codeTablePackages().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Packages are numbered from 1, so i = 0 asks for package 1 and i = 5 for package 6. The
        // numbers 0 and 7, just outside, give null below.
        const vemb::CodeTablePackage *p = vemb::codeTablePackage(static_cast<int>(i) + 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->qentry(), QString::fromUtf8(expected[i].entry));
        EXPECT_EQ(p->qpackage(), QString::fromLatin1(expected[i].package));
        EXPECT_EQ(p->member(), QString::fromLatin1(expected[i].member));
        EXPECT_EQ(p->definition().updateTable, QString::fromLatin1(expected[i].table));
        EXPECT_EQ(p->definition().columnNames(), expected[i].fields) << expected[i].package;
        // The key columns of the layout must equal the primary key in the schema, in the same
        // order. The member is checked for empty and repeated keys before anything is written, and
        // that check means little if it looks at other columns than the database does.
        QStringList key;
        for (const char *k : dw::tableRef(p->qtable()).primaryKey)
            key << QString::fromLatin1(k);
        EXPECT_EQ(p->definition().keyColumns, key);
    }
    EXPECT_EQ(vemb::codeTablePackage(0), nullptr);
    EXPECT_EQ(vemb::codeTablePackage(7), nullptr);
}

// An installation on SQLite or on the PostgreSQL test server.
class Installation : public ::testing::TestWithParam<std::string> {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use db and packages
    // without checking them again.
    void SetUp() override {
        ASSERT_TRUE(packages.isValid());
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
    }
    // Everything except "pg" counts as SQLite, so a further DBMS added to the suite needs a look
    // at the callers.
    bool sqlite() const { return GetParam() != "pg"; }
    QString pkg(const QString &name, const std::vector<std::pair<QString, QByteArray>> &members) {
        return ctest::writeZip(packages.path(), name, members);
    }

    // Members are destroyed in reverse order: db goes before tr, the transaction it was
    // constructed with. Keep tr declared first.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
    QTemporaryDir packages;
    vtest::ScriptedBoxes boxes;
};

// The parameter becomes the suffix of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Dbms, Installation, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

// One good package and the table it must produce. The lines are both the input and the expected
// rows, so they have to stand in the order orderBy gives and be written just as the database
// returns them.
struct RoundTrip {
    int index;
    const char *chosen;   // the name the user picks
    const char *stored;   // the member's name inside the package
    const char *orderBy;
    QStringList lines;    // in key order
};

// The cases for packages 2 and 3 vary the case of the archive's or the member's name, so a lookup
// that respects case fails here. Several rows leave numbers or texts empty to follow them through
// the import.
const std::vector<RoundTrip> &roundTrips() {
    static const std::vector<RoundTrip> cases = {
        {1, "ztflb.zip", "ztflb.txt", "xxdm",
         {"1\tA\t马克思主义、列宁主义、毛泽东思想\tA\t\t\t0", "2\tA1\t马克思、恩格斯著作\tA\tA1\t\t1",
          "1\tB\t哲学、宗教\tB\t\t\t"}},
        {2, "XKFLB.ZIP", "XKFLB.TXT", "xxdm", {"1\t110\t数学\t110\t\t\t0", "2\t11011\t数学史\t110\t11011\t\t1"}},
        {3, "lsbwb.zip", "LsBwB.Txt", "bwdm", {"001\t国务院办公厅", "002\t外交部", "003\t国防部"}},
        {4, "tjtjb.zip", "tjtjb.txt", "xh",
         {"成果总数\t01\t100\t20\t30\t10\t5\t15\t20\t2024\t110\t全部成果\t001",
          "应用技术成果\t02\t60\t\t\t\t\t\t\t2024\t110\titem_cglb = 1\t002"}},
        {5, "zdxxb.zip", "zdxxb.txt", "zddm, xxdm",
         {"item_126\t01\t国家计划\t01", "item_126\t05\t*已撤销的计划\t05", "unit_level\t1\t管理机构\t01",
          "unit_level\t2\t成果完成单位\t02"}},
        {6, "shdmb.zip", "shdmb.txt", "shbmc, tj",
         {"表一\thj >= dlkyjg\t合计应不小于独立科研机构\t1", "表一\thj >= qy\t合计应不小于企业\t1", "表二\thj >= 0\t\t"}},
    };
    return cases;
}

TEST_P(Installation, EachPackageReplacesItsTableWhole) {
    // The six cases run against one database, but with a new update object each time, so nothing
    // chosen for one table carries over to the next.
    for (const RoundTrip &c : roundTrips()) {
        SCOPED_TRACE(c.chosen);
        const vemb::CodeTablePackage &p = *vemb::codeTablePackage(c.index);
        // A row of the old table that the package does not carry.
        const QString table = p.qtable();
        // Without this the box count below would include the boxes of the previous case.
        boxes.clear();
        SystemTableUpdate w;
        // The package button stays disabled until a table is chosen, since the table decides which
        // file name is wanted.
        EXPECT_FALSE(w.chooseEnabled());
        ASSERT_TRUE(w.chooseTable(c.index));
        EXPECT_TRUE(w.chooseEnabled());
        EXPECT_EQ(w.chooseButtonText(), QStringLiteral("请选择导入文件(文件名：") + p.qpackage() + u')');
        const QString path =
            pkg(QString::fromLatin1(c.chosen), {{QString::fromLatin1(c.stored), ctest::member(c.lines)}});
        // The path and the bare file name are separate arguments, as a file dialog delivers them.
        // A fatal check, because the import below makes no sense without an unpacked package.
        ASSERT_EQ(w.choosePackage(path, QString::fromLatin1(c.chosen)), PackageChoice::Outcome::Unpacked)
            << qPrintable(boxes.lastText());
        EXPECT_TRUE(w.importEnabled());
        EXPECT_EQ(w.successFlag(), QStringLiteral("S"));
        // The folder keeps its trailing slash.
        EXPECT_EQ(w.folder(), packages.path() + u'/');

        // The answer has to be queued before runImport, which shows its question and takes the
        // answer inside the call. Button 1 goes on; the default, checked below, is 2, so an
        // unanswered question replaces nothing.
        boxes.answer(1);
        ASSERT_EQ(w.runImport(tr), Import::Replaced) << qPrintable(boxes.lastText());
        // Two boxes: the question first, then the notice of success. Fatal, because calls()[0] is
        // read next.
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("导入信息将覆盖系统原有系统信息，继续吗？"));
        EXPECT_EQ(boxes.calls()[0].defaultButton, 2);
        EXPECT_EQ(boxes.lastTitle(), QStringLiteral("提示信息"));
        EXPECT_EQ(boxes.lastText(), QStringLiteral("系统表更新成功!!"));
        EXPECT_EQ(ctest::tableRows(tr, table, QString::fromLatin1(c.orderBy)), c.lines);
        // The shell is another process with its own connection and sees committed rows only, so
        // this shows that the import committed and did not merely leave its rows visible to tr.
        if (sqlite()) {
            EXPECT_EQ(ctest::shellRows(tr.databaseFile(),
                                       QStringLiteral("select * from %1 order by %2").arg(table, c.orderBy)),
                      c.lines);
        }
        EXPECT_FALSE(tr.inTransaction());
    }
    // An empty number is null, an empty text "".
    EXPECT_EQ(ctest::tableRows(tr, QStringLiteral("ztflh"), QStringLiteral("xxdm"))[2], "1\tB\t哲学、宗教\tB\t\t\t");
    // Asked in SQL because tableRows shows null and "" alike. Of the three rows, A has endlevel 0
    // and A1 has 1; B alone has both the empty number and the empty dm2, hence a count of 1.
    auto nulls = tr.selectValue(QStringLiteral("select count(*) from ztflh where endlevel is null and dm2 = ''"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->toInt(), 1);
}

// One package that must not get through, with the stage at which it is stopped. The bytes come
// from a function, so they are built while the test runs and a failed GBK conversion is reported
// under that case's trace.
struct Refusal {
    const char *what;
    int index;
    const char *chosen;
    // The package: a member's lines, or raw bytes for the archive itself.
    std::function<QByteArray()> memberBytes;
    const char *memberName;   // nullptr: the archive holds another file
    bool breakArchive;        // the archive is cut short
    bool unpacks;             // the refusal comes at the import, not at the choice
    QStringList says;         // fragments of the notice
};

// A valid seven-field member in the order of xxdm (A, A1, B), so after an import it can be
// compared directly with the rows ordered by that column.
const QStringList kTree = {"1\tA\t马克思主义\tA\t\t\t0", "2\tA1\t马克思著作\tA\tA1\t\t1", "1\tB\t哲学\tB\t\t\t0"};

// Returns kTree as a member with line "at", counted from 1, replaced: withLine(2, ...) swaps the
// A1 line. The new line is taken as raw bytes and not converted, which lets a case insert bytes
// that are not GBK. A number outside 1 to 3 replaces nothing.
QByteArray withLine(int at, const QByteArray &line) {
    QByteArray out;
    for (int i = 0; i < kTree.size(); ++i)
        out += (i + 1 == at ? line : ctest::gbk(kTree[i])) + "\r\n";
    return out;
}

const std::vector<Refusal> &refusals() {
    // The UTF-8 case is chosen with care: its six high bytes also pair up as E5 8C, 97 E5 and 8C
    // 97, all within the GBK lead and trail ranges. Decoding alone would accept them as three
    // other characters, so the notice can only come from a separate look for UTF-8.
    static const std::vector<Refusal> cases = {
        {"another table's package", 1, "xkflb.zip", [] { return ctest::member(kTree); }, "xkflb.txt", false, false,
         {"所选文件非所要的代码文件，请重新选择！"}},
        {"a name that only begins like it", 1, "ztflb(1).zip", [] { return ctest::member(kTree); }, "ztflb.txt", false,
         false, {"所选文件非所要的代码文件，请重新选择！"}},
        {"no member of that name", 1, "ztflb.zip", [] { return ctest::member(kTree); }, nullptr, false, false,
         {"文件未被成功解包！", "ztflb.txt"}},
        {"a truncated zip", 1, "ztflb.zip", [] { return ctest::member(kTree); }, "ztflb.txt", true, false,
         {"文件未被成功解包！"}},
        {"a field missing", 1, "ztflb.zip", [] { return withLine(2, ctest::gbk("2\tA1\t马克思著作\tA\tA1\t")); },
         "ztflb.txt", false, true, {"系统表更新失败!", "ztflb.txt", "第2行", "应有7个字段，实有6个"}},
        {"a field too many", 1, "ztflb.zip", [] { return withLine(3, ctest::gbk("1\tB\t哲学\tB\t\t\t0\t")); },
         "ztflb.txt", false, true, {"第3行", "应有7个字段，实有8个"}},
        {"a repeated key", 1, "ztflb.zip", [] { return withLine(3, ctest::gbk("1\tA\t哲学\tB\t\t\t0")); },
         "ztflb.txt", false, true, {"第3行第2列（xxdm）", "与第1行重复", "xxdm = A"}},
        {"an empty key", 1, "ztflb.zip", [] { return withLine(2, ctest::gbk("2\t\t马克思著作\tA\tA1\t\t1")); },
         "ztflb.txt", false, true, {"第2行第2列（xxdm）", "关键字段不能为空"}},
        {"bytes that are not GBK", 1, "ztflb.zip",
         [] { return withLine(2, QByteArray("2\tA1\t\xFF\xFF\tA\tA1\t\t1")); }, "ztflb.txt", false, true,
         {"第2行", "不是GBK"}},
        {"a name wider than its column", 1, "ztflb.zip",
         [] { return withLine(2, ctest::gbk("2\tA1\t" + QString(41, QChar(0x5b57)) + "\tA\tA1\t\t1")); }, "ztflb.txt",
         false, true, {"第2行第3列（xxmc）", "超过了规定的80字节"}},
        {"a code wider than its column", 3, "lsbwb.zip", [] { return ctest::member({"001\t甲", "0002\t乙"}); },
         "lsbwb.txt", false, true, {"第2行第1列（bwdm）", "超过了规定的3字节"}},
        {"a number that is none", 1, "ztflb.zip", [] { return withLine(1, ctest::gbk("1\tA\t马克思主义\tA\t\t\t末级")); },
         "ztflb.txt", false, true, {"第1行第7列（endlevel）", "不是数字"}},
        {"a repeated pair of keys", 6, "shdmb.zip",
         [] { return ctest::member({"表一\thj >= qy\t甲\t1", "表二\thj >= qy\t乙\t1", "表一\thj >= qy\t丙\t2"}); },
         "shdmb.txt", false, true, {"第3行第1列（shbmc）", "与第1行重复"}},
        {"a repeated item of one field", 5, "zdxxb.zip",
         [] { return ctest::member({"unit_level\t1\t管理机构\t01", "unit_level\t1\t成果完成单位\t02"}); },
         "zdxxb.txt", false, true, {"第2行第1列（zddm）", "与第1行重复"}},
        {"one half of a two-column key empty", 5, "zdxxb.zip",
         [] { return ctest::member({"unit_level\t1\t管理机构\t01", "unit_level\t\t成果完成单位\t02"}); },
         "zdxxb.txt", false, true, {"第2行第2列（xxdm）", "关键字段不能为空"}},
        {"the other half empty", 5, "zdxxb.zip",
         [] { return ctest::member({"\t1\t管理机构\t01"}); }, "zdxxb.txt", false, true,
         {"第1行第1列（zddm）", "关键字段不能为空"}},
        {"a member written as UTF-8", 5, "zdxxb.zip",
         [] { return QByteArray("unit_level\t1\t\xE5\x8C\x97\xE5\x8C\x97\t01\r\n"); }, "zdxxb.txt", false, true,
         {"zdxxb.txt", "UTF-8", "不是GBK"}},
    };
    return cases;
}

// Runs each refusal through choice and, where the package unpacks, import, then compares the table
// with its state before. No case may change a table, so the cases can share one database.
TEST_P(Installation, BadPackagesAndMembersAreRefusedWithTheTableUnchanged) {
    for (const Refusal &c : refusals()) {
        SCOPED_TRACE(c.what);
        const vemb::CodeTablePackage &p = *vemb::codeTablePackage(c.index);
        // Ordering by the whole key gives the rows one definite order, so the two readings can be
        // compared as lists.
        const QString order = p.definition().keyColumns.join(QStringLiteral(", "));
        // With an empty table "unchanged" would hold even if the import had deleted everything, so
        // a row is put in first. Its four values are laid out for shdmb (shbmc, tj, pmt, lb); a
        // new case whose table starts empty and has other columns needs other values.
        if (ctest::tableRows(tr, p.qtable(), order).isEmpty()) {
            vemb::RowWriter seed(tr);
            ASSERT_TRUE(seed.insert(p.definition(),
                                    {{QStringLiteral("旧"), QStringLiteral("hj > 0"), QString(), QString()}}));
        }
        // Read after the seed row, or that row itself would count as a change.
        const QStringList before = ctest::tableRows(tr, p.qtable(), order);

        // A case without a member name still gets a sound archive with the same bytes, stored
        // under a name the import does not look for.
        const QString name = QString::fromLatin1(c.memberName ? c.memberName : "readme.txt");
        QString path = pkg(QString::fromLatin1(c.chosen), {{name, c.memberBytes()}});
        // A zip keeps its central directory at the end, so the first half of the file has lost it.
        if (c.breakArchive) {
            const QByteArray whole = ctest::readFile(path);
            ctest::writeFile(path, whole.left(whole.size() / 2));
        }
        boxes.clear();
        SystemTableUpdate w;
        w.chooseTable(c.index);
        const PackageChoice::Outcome o = w.choosePackage(path, QString::fromLatin1(c.chosen));
        // A fault inside the member shows up at the import: the choice succeeds without a box,
        // then come the question and the refusal, two boxes in all. A fault in the name or the
        // archive is reported at once, one box, and the import stays disabled.
        if (c.unpacks) {
            ASSERT_EQ(o, PackageChoice::Outcome::Unpacked) << qPrintable(boxes.lastText());
            boxes.answer(1);
            EXPECT_EQ(w.runImport(tr), Import::Refused);
            EXPECT_EQ(boxes.count(), 2);
        } else {
            EXPECT_NE(o, PackageChoice::Outcome::Unpacked);
            EXPECT_FALSE(w.importEnabled());
            EXPECT_TRUE(w.successFlag().isEmpty());
            EXPECT_EQ(boxes.count(), 1);
        }
        EXPECT_EQ(boxes.lastTitle(), QStringLiteral("提示信息"));
        // calls().back() is the same box as lastText(), the notice and not the question before it.
        EXPECT_EQ(boxes.calls().back().icon, rt::Icon::Exclamation);
        // All fragments must appear in one notice. For member faults they name the line, and where
        // it applies the column, both counted from 1.
        for (const QString &s : c.says)
            EXPECT_TRUE(boxes.lastText().contains(s)) << qPrintable(boxes.lastText()) << " lacks " << qPrintable(s);
        EXPECT_NE(boxes.lastText(), QStringLiteral("系统表更新成功!!"));
        // A refusal must also leave no transaction open, or the next case would start inside it.
        EXPECT_EQ(ctest::tableRows(tr, p.qtable(), order), before);
        EXPECT_FALSE(tr.inTransaction());
    }
}

TEST_P(Installation, EmptyMemberLeavesTheTableAndSaysSo) {
    // A member of no bytes and one of blank lines only are treated alike. Both unpack, so the
    // emptiness is noticed at the import; taken as a table of zero rows, either would wipe lsbw.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\r\n\r\n")}) {
        const QStringList before = ctest::tableRows(tr, QStringLiteral("lsbw"), QStringLiteral("bwdm"));
        boxes.clear();
        SystemTableUpdate w;
        w.chooseTable(3);
        ASSERT_EQ(w.choosePackage(pkg(QStringLiteral("lsbwb.zip"), {{QStringLiteral("lsbwb.txt"), bytes}}),
                                  QStringLiteral("lsbwb.zip")),
                  PackageChoice::Outcome::Unpacked);
        boxes.answer(1);
        // The outcome is Empty and not Replaced, and the package stays chosen, so the import
        // button remains enabled afterwards.
        EXPECT_EQ(w.runImport(tr), Import::Empty);
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("没有数据"))) << qPrintable(boxes.lastText());
        EXPECT_EQ(ctest::tableRows(tr, QStringLiteral("lsbw"), QStringLiteral("bwdm")), before);
        EXPECT_TRUE(w.importEnabled());
    }
}

// A row the database itself refuses, after every check of the member passed.
TEST_P(Installation, RowRefusedByTheDatabaseRollsBackTheDeletion) {
    // Row B is the last line of kTree and passes the checks on the member. In SQLite raise(abort)
    // undoes just the failing statement and keeps the transaction open, so the deleted rows come
    // back only if the import rolls back itself. PostgreSQL checks existing rows when a constraint
    // is added, so ztflh must not hold a B at this point.
    if (sqlite())
        ASSERT_TRUE(tr.exec(QStringLiteral("create trigger no_b before insert on ztflh when new.xxdm = 'B' "
                                           "begin select raise(abort, 'xxdm B refused'); end")));
    else
        ASSERT_TRUE(tr.exec(QStringLiteral("alter table ztflh add constraint no_b check (xxdm <> 'B')")));
    const QStringList before = ctest::tableRows(tr, QStringLiteral("ztflh"), QStringLiteral("xxdm"));
    SystemTableUpdate w;
    w.chooseTable(1);
    ASSERT_EQ(w.choosePackage(pkg(QStringLiteral("ztflb.zip"), {{QStringLiteral("ztflb.txt"), ctest::member(kTree)}}),
                              QStringLiteral("ztflb.zip")),
              PackageChoice::Outcome::Unpacked);
    boxes.answer(1);
    EXPECT_EQ(w.runImport(tr), Import::Failed);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("系统表更新失败!"))) << qPrintable(boxes.lastText());
    // The old rows are back: the deletion and the inserts belong to one transaction.
    EXPECT_EQ(ctest::tableRows(tr, QStringLiteral("ztflh"), QStringLiteral("xxdm")), before);
    // On PostgreSQL a failed statement blocks the whole transaction until it is rolled back, so
    // the statement below would fail if the import had left it open.
    EXPECT_FALSE(tr.inTransaction());
    // The connection is usable afterwards.
    EXPECT_TRUE(tr.exec(QStringLiteral("delete from lsbw where bwdm = ?"), {QStringLiteral("none")}));
}

// Each test starts with package 1 chosen and unpacked in w, and looks at what a further step does
// to that state. These tests use the global sqlca instead of a transaction of their own.
class Choice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        ASSERT_TRUE(packages.isValid());
        ztflb = ctest::writeZip(packages.path(), QStringLiteral("ztflb.zip"),
                                {{QStringLiteral("ztflb.txt"), ctest::member(kTree)}});
        w.chooseTable(1);
        ASSERT_EQ(w.choosePackage(ztflb, QStringLiteral("ztflb.zip")), PackageChoice::Outcome::Unpacked);
        // Read after the choice, so it is the state against which the test's own steps are
        // measured.
        before = ctest::tableRows(sqlca, QStringLiteral("ztflh"), QStringLiteral("xxdm"));
    }
    vtest::TempInstallation inst;
    QTemporaryDir packages;
    vtest::ScriptedBoxes boxes;
    SystemTableUpdate w;
    QString ztflb;
    QStringList before;
};

TEST_F(Choice, NameIsComparedWithoutRegardToCase) {
    struct Case {
        const char *name;
        bool accepted;
    };
    // The refused names contain, begin with or end like the wanted one; the whole name has to
    // match. They come after accepted ones, so each refusal also has to switch the import off
    // again.
    for (const Case &c : std::vector<Case>{{"ZTFLB.ZIP", true}, {"Ztflb.Zip", true}, {"ztflb.txt", false},
                                           {"ztflb.zip.bak", false}, {"xztflb.zip", false}}) {
        SCOPED_TRACE(c.name);
        // The same sound archive is copied under each name, which leaves the name as the sole
        // difference.
        const QString path = packages.filePath(QString::fromLatin1(c.name));
        // QFile::copy does not overwrite an existing file, so the target has to be free.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(ztflb, path));
        EXPECT_EQ(w.choosePackage(path, QString::fromLatin1(c.name)) == PackageChoice::Outcome::Unpacked, c.accepted);
        EXPECT_EQ(w.importEnabled(), c.accepted);
    }
}

TEST_F(Choice, NewTableChoiceForgetsThePackage) {
    // Choosing a table clears the path as well, so the import answers NoFile, and not NotUnpacked
    // as after a refused name.
    ASSERT_TRUE(w.chooseTable(2));
    EXPECT_FALSE(w.importEnabled());
    EXPECT_TRUE(w.successFlag().isEmpty());
    EXPECT_TRUE(w.path().isEmpty());
    EXPECT_EQ(w.chooseButtonText(), QStringLiteral("请选择导入文件(文件名：xkflb.zip)"));
    EXPECT_EQ(w.runImport(sqlca), Import::NoFile);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请先选择导入文件"));
    EXPECT_EQ(ctest::tableRows(sqlca, QStringLiteral("ztflh"), QStringLiteral("xxdm")), before);
}

TEST_F(Choice, CancelledDialogEmptiesThePathAndForgetsThePackage) {
    // An empty path stands for a cancelled dialog. It brings up no box, but the package unpacked
    // in SetUp is given up all the same.
    EXPECT_EQ(w.choosePackage(QString(), QString()), PackageChoice::Outcome::Cancelled);
    EXPECT_TRUE(w.path().isEmpty());
    EXPECT_TRUE(w.folder().isEmpty());
    EXPECT_FALSE(w.importEnabled());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w.runImport(sqlca), Import::NoFile);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请先选择导入文件"));
}

TEST_F(Choice, RefusedNameAfterAnUnpackForgetsThePackage) {
    // No file of this name exists, yet the outcome is WrongName: the name alone settles it. The
    // path is kept, so the import can tell "chosen but not unpacked" from "nothing chosen".
    EXPECT_EQ(w.choosePackage(packages.filePath(QStringLiteral("other.zip")), QStringLiteral("other.zip")),
              PackageChoice::Outcome::WrongName);
    EXPECT_FALSE(w.importEnabled());
    EXPECT_EQ(w.path(), packages.filePath(QStringLiteral("other.zip")));
    EXPECT_EQ(w.runImport(sqlca), Import::NotUnpacked);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("文件未被成功解包，不能进行导入操作"));
    EXPECT_EQ(ctest::tableRows(sqlca, QStringLiteral("ztflh"), QStringLiteral("xxdm")), before);
}

TEST_F(Choice, CancelAnswerChangesNothingAndAnotherPressAsksAgain) {
    // Button 2 is Cancel. The question is the only box, as nothing is reported after it.
    boxes.answer(2);
    EXPECT_EQ(w.runImport(sqlca), Import::Cancelled);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(ctest::tableRows(sqlca, QStringLiteral("ztflh"), QStringLiteral("xxdm")), before);

    // The default button is Cancel.
    EXPECT_EQ(w.runImport(sqlca), Import::Cancelled);

    // The second round replaces the table with the very same rows, which would break the primary
    // key if the old ones were not deleted first. It also shows that a successful import does not
    // use up the package.
    for (int i = 0; i < 2; ++i) {
        boxes.answer(1);
        EXPECT_EQ(w.runImport(sqlca), Import::Replaced);
        EXPECT_EQ(ctest::tableRows(sqlca, QStringLiteral("ztflh"), QStringLiteral("xxdm")), kTree);
    }
    // One box for each of the two cancelled runs and two for each of the two imports: 1 + 1 + 2 +
    // 2 = 6.
    EXPECT_EQ(boxes.count(), 6);
    EXPECT_TRUE(w.importEnabled());
    EXPECT_EQ(w.successFlag(), QStringLiteral("S"));
}

// The package is read when it is chosen: a later change to the file on
// disk does not reach the import.
TEST_F(Choice, ImportReadsThePackageAsItWasChosen) {
    // Deleting the file is the hardest change it can suffer: an import that opened the archive
    // again would find nothing.
    ASSERT_TRUE(QFile::remove(ztflb));
    boxes.answer(1);
    EXPECT_EQ(w.runImport(sqlca), Import::Replaced);
    EXPECT_EQ(ctest::tableRows(sqlca, QStringLiteral("ztflh"), QStringLiteral("xxdm")), kTree);
    // Nothing was unpacked beside the package.
    EXPECT_EQ(QDir(packages.path()).entryList(QDir::Files), QStringList());
}

} // namespace
