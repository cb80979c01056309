/*
 * Takes report packages from their file name to rows in seven DataStores and checks what the
 * engine says at each step. Two plain tests call the name classification and the judgement over
 * member counts directly. The others run once per database through the Import fixture, which
 * writes an itest::Package as a zip, gives it to choose() and then calls load(). The engine keeps
 * the chosen package between those calls: a successful load uses it up, while a cancelled question
 * or a failed load leaves it chosen. The fixture's load() sends question and notice through the
 * scripted boxes, where the tests read them.
 */
#include "import/importengine.h"

#include "formats/codec.h"
#include "import/packagename.h"
#include "import_support.h"
#include "datawindows/schema.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::ImportEngine;
using vemb::UnitLevel;
using vemb::MemberRole;
using vemb::PackageName;

// ---- package names ----------------------------------------------------------

TEST(PackageNames, AreClassifiedByTheNameAlone) {
    struct Case {
        const char *name;
        PackageName::Kind kind;
        const char *code;
    };
    using K = PackageName::Kind;
    // The accepted names are pinned down by near misses. Letter case and outer spaces do not
    // matter, and a code keeps the case it was typed in. The code's width fits a count in GBK
    // bytes: 中C takes 2 + 1 = 3 and is a code, 中中 takes 4 and is not. The place of the dot may
    // hold another character, as in cgsbABC_zip, but the ending must be zip or arj.
    const Case cases[] = {
        {"cgsbqy.zip", K::Fixed, ""},   {"CGSBQY.ZIP", K::Fixed, ""},   {"CgsbQy.Arj", K::Fixed, ""},
        {" cgsbqy.zip ", K::Fixed, ""}, {"cgsbABC.zip", K::Coded, "ABC"}, {"CGSBabc.ZIP", K::Coded, "abc"},
        {"cgsbABC_zip", K::Coded, "ABC"}, {"cgsb101.arj", K::Coded, "101"}, {"cgsbqyx.zip", K::Coded, "qyx"},
        {"cgsbAB.zip", K::Other, ""},   {"cgsbABCD.zip", K::Other, ""}, {"cgsbqy.rar", K::Other, ""},
        {"cgsbABC.rar", K::Other, ""},  {"jgb.zip", K::Other, ""},      {"vemb.TXT", K::Other, ""},
        {"cgsb/..zip", K::Other, ""},   {"cgsbA*C.zip", K::Other, ""},  {"cgsb中C.zip", K::Coded, "中C"},
        {"cgsb中中.zip", K::Other, ""}, {"", K::Other, ""},
    };
    for (const Case &c : cases) {
        const PackageName n = vemb::classifyPackageName(QString::fromUtf8(c.name));
        EXPECT_EQ(n.kind, c.kind) << c.name;
        EXPECT_EQ(n.code, QString::fromUtf8(c.code)) << c.name;
    }
    // The mode follows from the kind alone. It is the same string the engine reports as dwsx()
    // once a package of that name is chosen.
    EXPECT_EQ(vemb::classifyPackageName(QStringLiteral("cgsbqy.zip")).mode(), u"wcdw");
    EXPECT_EQ(vemb::classifyPackageName(QStringLiteral("cgsbABC.zip")).mode(), u"cgjg");
}

// ---- the judgement ------------------------------------------------------------

TEST(LoadJudgement, NamesTheFirstMemberThatFails) {
    using C = vemb::MemberCount;
    // The flag says whether the member is in the package, the number how many rows it has. A
    // missing member and an empty one are kept apart because the judgement treats them differently
    // for some roles.
    const C none{false, 0}, empty{true, 0}, rows{true, 5};
    struct Case {
        std::array<C, 7> counts;
        const char *message;
    };
    // Counts stand in role order: main, units, completers, committee, patents, institutions,
    // experts. Main and completers need rows, and missing or empty gives the same message. Units
    // and committee may be empty but must be present, and the last three may be missing. The
    // completers are judged before the presence of the units: with both missing, the message names
    // the completers' table and not the general failure.
    const Case cases[] = {
        {{rows, rows, rows, rows, rows, rows, rows}, ""},
        {{rows, empty, rows, empty, none, none, none}, ""},
        {{rows, rows, rows, rows, empty, empty, empty}, ""},
        {{empty, rows, rows, rows, rows, rows, rows}, "数据导入失败：成果表为空"},
        {{none, none, none, none, none, none, none}, "数据导入失败：成果表为空"},
        {{rows, rows, empty, rows, rows, rows, rows}, "数据导入失败：成果完成人表为空"},
        {{rows, none, none, rows, rows, rows, rows}, "数据导入失败：成果完成人表为空"},
        {{rows, none, rows, rows, rows, rows, rows}, "数据导入失败!"},
        {{rows, rows, rows, none, rows, rows, rows}, "数据导入失败!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vemb::judgeLoad(vemb::reportImportMembers(), c.counts), QString::fromUtf8(c.message));
}

// ---- choice and load on either database ----------------------------------------

class Import : public ::testing::TestWithParam<std::string> {
protected:
    // Each test starts with its own temporary database and fresh, empty stores. An ASSERT that
    // fails here ends SetUp, and GoogleTest then does not run the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        // The table is left with exactly one row, the local institution ZZZ. Its code and name
        // equal the default target of load(), so a package coded ABC counts as coming from another
        // unit.
        tr.exec(QStringLiteral("delete from userid"));
        ASSERT_TRUE(tr.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values (?, ?, ?)"),
                            {QStringLiteral("ZZZ"), QStringLiteral("本机构"), QStringLiteral("1")}));
        // The index does double duty: the member at position i supplies the definition for store
        // i, and area[role] later finds the store by the role. owned keeps the stores alive, while
        // area holds plain pointers to them and must not be used after owned is gone.
        for (size_t i = 0; i < area.stores.size(); ++i) {
            owned[i] = std::make_unique<rt::DataStore>(
                dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
            owned[i]->SetTransObject(tr);
            area.stores[i] = owned[i].get();
        }
    }

    // Writes into the test's own directory and replaces a file of the same name, so a test can put
    // a different package under a name already chosen. A failed write is reported but the path
    // still comes back, and the choose() after it will then fail too.
    QString write(const itest::Package &p, const QString &name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(p.write(path));
        return path;
    }
    // Passes the bare file name beside the path because the engine classifies the name by itself.
    // The user type defaults to an agency, which may take both kinds of package.
    ImportEngine::Choice choose(const QString &path,
                                const std::optional<UnitLevel> &userType = UnitLevel::ManagementAgency) {
        return engine.choose(path, QFileInfo(path).fileName(), userType);
    }
    // Runs a load the way a window would: the chooser returns the given target, the question goes
    // to the message box and so does the notice. A box count taken after this call therefore
    // includes the final notice as well as any question. Pass std::nullopt for a user who picks no
    // target.
    ImportEngine::LoadOutcome load(std::optional<vemb::ImportTarget> target = vemb::ImportTarget{
                                       QStringLiteral("ZZZ"), QStringLiteral("本机构")},
                                   const std::optional<UnitLevel> &userType = UnitLevel::ManagementAgency) {
        ImportEngine::LoadHooks hooks;
        hooks.chooseTarget = [target]() { return target; };
        return itest::told(engine.load(area, tr, userType, itest::asking(hooks)));
    }
    long rows(MemberRole r) const { return area[r].RowCount(); }

    // Declared first and so destroyed last: the temporary database and the stores below are both
    // handed this transaction and go away before it does.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    ImportEngine engine;
};

// Every TEST_P below runs twice, once on SQLite and once on PostgreSQL. The parameter doubles as
// the suffix of the test name, so it may hold only characters GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Dbms, Import, ::testing::Values("sqlite", "pg"), [](const auto &info) { return info.param; });

// samplePackage() derives the member names from these, so the constant must match the file name
// the zip is written under: kFixed goes with cgsbqy.zip, kCoded with cgsbABC.zip.
const PackageName kFixed{PackageName::Kind::Fixed, QString()};
const PackageName kCoded{PackageName::Kind::Coded, QStringLiteral("ABC")};

TEST_P(Import, AGoodPackageFillsTheEditAreaWithFlagsZeroAndCounts) {
    // An old row in the working table. The count of 0 at the end of the test shows that a
    // successful load empties the table first and does not put the package's own institution row
    // there.
    tr.exec(QStringLiteral("insert into unit_ready (unitcode, item_9) values ('X', '旧单位')"));
    const QString path = write(itest::samplePackage(kFixed, 10, QStringLiteral("AAA")), QStringLiteral("CgsbQy.Zip"));
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
    EXPECT_EQ(engine.dwsx(), u"wcdw");
    EXPECT_EQ(engine.flag(), u"S");
    EXPECT_EQ(engine.folder(), dir.path() + u'/');

    const ImportEngine::LoadOutcome out = load();
    ASSERT_EQ(out.result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据导入成功!请排重后，再进行存储!!!"));
    // With a fixed name the target's code lands in st_wcdw and st_jgdm stays empty. A coded
    // package fills them the other way round.
    EXPECT_EQ(engine.st_wcdw(), u"ZZZ");
    EXPECT_EQ(engine.st_jgdm(), u"");
    // Ten achievements with two units, three completers, two committee members and one patent each
    // give 10, 20, 30, 20 and 10 rows. The institution and the expert are added once per package,
    // however many achievements it has.
    EXPECT_EQ(rows(MemberRole::Main), 10);
    EXPECT_EQ(rows(MemberRole::Units), 20);
    EXPECT_EQ(rows(MemberRole::Completers), 30);
    EXPECT_EQ(rows(MemberRole::Committee), 20);
    EXPECT_EQ(rows(MemberRole::Patents), 10);
    EXPECT_EQ(rows(MemberRole::Institutions), 1);
    EXPECT_EQ(rows(MemberRole::Experts), 1);
    // Set because the package has a patents member with rows; it is false after a load of a
    // package without zlqk.TXT.
    EXPECT_TRUE(engine.zlqk_exist);
    // item_cglb 1 + i % 3: i = 3,6,9 give "1"; 1,4,7,10 give "2"; 2,5,8 give "3".
    EXPECT_EQ(out.counts, QStringLiteral("总共导入：10   其中：应用成果：3基础理论：3软科学：4"));
    EXPECT_EQ(out.orphanTotal(), 0);
    const rt::DataStore &main = area.main();
    // mainRow() writes "1" into both columns, so reading "0" in every row proves that the load
    // resets them and does not merely keep what the package said. Row numbers start at 1.
    for (long r = 1; r <= main.RowCount(); ++r) {
        EXPECT_EQ(main.GetItemString(r, QStringLiteral("item_sjdr")), u"0");
        EXPECT_EQ(main.GetItemString(r, QStringLiteral("item_sjdc")), u"0");
    }
    // Unit code ascending, registration number descending.
    EXPECT_EQ(main.GetItemString(1, QStringLiteral("item_4")), u"2025000010");
    EXPECT_EQ(main.GetItemString(10, QStringLiteral("item_4")), u"2025000001");
    EXPECT_EQ(area[MemberRole::Institutions].GetItemString(1, QStringLiteral("bz")), u"");
    // If the database is not usable the query is skipped and -1 fails the comparison.
    EXPECT_EQ(db->ok() ? tr.selectValue(QStringLiteral("select count(*) from unit_ready"))->toInt() : -1, 0);
    // The members read are done with: the same package is not loaded twice.
    EXPECT_FALSE(engine.unpacked());
    EXPECT_EQ(engine.flag(), u"");
}

TEST_P(Import, ACodedPackageForAnotherUnitAsksBeforeMerging) {
    // The file name carries the code ABC while the default target is ZZZ. That difference is what
    // makes the load ask.
    const QString path = write(itest::samplePackage(kCoded, 2, QStringLiteral("ABC")), QStringLiteral("cgsbABC.zip"));
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
    EXPECT_EQ(engine.dwsx(), u"cgjg");
    EXPECT_EQ(engine.importjgdm(), u"ABC");

    // The question has the buttons OK and Cancel, numbered 1 and 2. asking() takes just 1 as a
    // yes, so 2 stops the load.
    boxes.answer(2);   // Cancel
    EXPECT_EQ(load().result, ImportEngine::Load::Stopped);
    ASSERT_GE(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].title, u"系统提示信息");
    EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("是否将代码为ABC机构的成果归并到本机构(代码为：ZZZ)"));
    EXPECT_EQ(boxes.calls()[0].defaultButton, 2);
    EXPECT_EQ(rows(MemberRole::Main), 0);
    // Cancelling leaves the package chosen, which is why the next load() needs no new choose().
    EXPECT_TRUE(engine.unpacked());

    boxes.clear();
    boxes.answer(1);
    const auto out = load();
    ASSERT_EQ(out.result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    // For a coded package the target goes to st_jgdm and st_jgmc, and st_wcdw is empty. The code
    // stored is that of the target, ZZZ, not the ABC of the file name.
    EXPECT_EQ(engine.st_jgdm(), u"ZZZ");
    EXPECT_EQ(engine.st_jgmc(), u"本机构");
    EXPECT_EQ(engine.st_wcdw(), u"");
    EXPECT_EQ(rows(MemberRole::Main), 2);

    // The package's own code is the target: no question.
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
    boxes.clear();
    EXPECT_EQ(load(vemb::ImportTarget{QStringLiteral("ABC"), QStringLiteral("下属")}).result,
              ImportEngine::Load::Loaded);
    // The one box is the success notice shown by told(). A question would have made the count 2.
    EXPECT_EQ(boxes.count(), 1);
}

// Calls the engine directly and not through the fixture's load(), so nothing passes the question
// or notice on to a message box. The box count of 0 at the end then proves that the engine opens
// none by itself.
TEST_P(Import, TheLoadShowsNothingItselfAndHandsBackItsQuestionAndItsNotice) {
    const QString path = write(itest::samplePackage(kCoded, 2, QStringLiteral("ABC")), QStringLiteral("cgsbABC.zip"));
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
    ImportEngine::LoadHooks hooks;
    // Only the chooser is set and confirm stays empty. The load must treat that as a no and come
    // back without a notice, since the user has been told nothing and has nothing to be told.
    hooks.chooseTarget = [] { return vemb::ImportTarget{QStringLiteral("ZZZ"), QStringLiteral("本机构")}; };
    // Without an answer the question counts as cancelled.
    ImportEngine::LoadOutcome out = engine.load(area, tr, UnitLevel::ManagementAgency, hooks);
    EXPECT_EQ(out.result, ImportEngine::Load::Stopped);
    EXPECT_EQ(out.notice.text, QString());
    std::vector<rt::MessageBoxCall> asked;
    // The order matters: the refused pass leaves the package chosen for the next one, while the
    // accepted pass uses it up. With true first, the second load would find no package.
    for (bool answer : {false, true}) {
        hooks.confirm = [&](const rt::MessageBoxCall &q) {
            asked.push_back(q);
            return answer;
        };
        out = engine.load(area, tr, UnitLevel::ManagementAgency, hooks);
        EXPECT_EQ(out.result, answer ? ImportEngine::Load::Loaded : ImportEngine::Load::Stopped);
    }
    // One question per pass. The earlier load without a confirm hook had nowhere to record its
    // question, so it is not among these.
    ASSERT_EQ(asked.size(), 2u);
    for (const rt::MessageBoxCall &q : asked) {
        EXPECT_EQ(q.title, u"系统提示信息");
        EXPECT_EQ(q.text, QStringLiteral("是否将代码为ABC机构的成果归并到本机构(代码为：ZZZ)"));
        EXPECT_EQ(q.icon, rt::Icon::Exclamation);
        EXPECT_EQ(q.buttons, rt::Buttons::OKCancel);
        EXPECT_EQ(q.defaultButton, 2);
    }
    // out still holds the result of the last pass, the accepted one.
    EXPECT_EQ(out.notice.title, u"提示信息");
    EXPECT_EQ(out.notice.text, QStringLiteral("数据导入成功!请排重后，再进行存储!!!"));
    EXPECT_EQ(out.notice.icon, rt::Icon::Exclamation);
    EXPECT_EQ(out.notice.buttons, rt::Buttons::OK);
    // A refusal before reading comes back in its own box.
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
    // No target chosen. This refusal comes as a notice with its own title and the Information
    // icon, unlike the success notice with Exclamation, so a caller must show the box as given and
    // not build its own.
    hooks.chooseTarget = [] { return std::optional<vemb::ImportTarget>(); };
    out = engine.load(area, tr, UnitLevel::ManagementAgency, hooks);
    EXPECT_EQ(out.result, ImportEngine::Load::Stopped);
    EXPECT_EQ(out.notice.title, u"系统提示信息");
    EXPECT_EQ(out.notice.text, u"必须选择成果归属单位");
    EXPECT_EQ(out.notice.icon, rt::Icon::Information);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(Import, AnAgencyThatChoosesNoTargetCannotLoad) {
    // Both kinds of name are tried, because the need for a target depends on the user being an
    // agency and not on the kind of package.
    for (const QString &name : {QStringLiteral("cgsbqy.zip"), QStringLiteral("cgsbABC.zip")}) {
        const PackageName pn = vemb::classifyPackageName(name);
        const QString path = write(itest::samplePackage(pn, 2, QStringLiteral("ABC")), name);
        ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
        boxes.clear();
        EXPECT_EQ(load(std::nullopt).result, ImportEngine::Load::Stopped) << qPrintable(name);
        EXPECT_EQ(boxes.lastText(), u"必须选择成果归属单位");
        EXPECT_EQ(boxes.lastTitle(), u"系统提示信息");
        // A refused choice must leave no target behind for a later load to pick up.
        EXPECT_FALSE(engine.target().has_value());
        EXPECT_EQ(rows(MemberRole::Main), 0);
        // A chosen row without a code is no target either.
        EXPECT_EQ(load(vemb::ImportTarget{QString(), QString()}).result, ImportEngine::Load::Stopped);
    }
    // A completing unit loads its fixed-name package without a chooser.
    const QString path = write(itest::samplePackage(kFixed, 2, QStringLiteral(".")), QStringLiteral("cgsbqy.zip"));
    // The user type is given both here and to the load. choose() uses it to decide which names are
    // allowed, load() to decide whether a target has to be picked.
    ASSERT_EQ(choose(path, UnitLevel::CompletingUnit), ImportEngine::Choice::Unpacked);
    bool asked = false;
    ImportEngine::LoadHooks hooks;
    // The chooser would return no target, so a load that consulted it would be refused. Loaded
    // together with asked still false shows it was not called. asking() adds the confirm hook and
    // leaves this one in place.
    hooks.chooseTarget = [&]() {
        asked = true;
        return std::optional<vemb::ImportTarget>();
    };
    EXPECT_EQ(itest::told(engine.load(area, tr, UnitLevel::CompletingUnit, itest::asking(hooks))).result,
              ImportEngine::Load::Loaded);
    EXPECT_FALSE(asked);
}

TEST_P(Import, ChoicesRefuseOtherNamesAndKeepNothingOfAnEarlierPackage) {
    const QString good = write(itest::samplePackage(kFixed, 1, QStringLiteral("AAA")), QStringLiteral("cgsbqy.zip"));
    ASSERT_EQ(choose(good), ImportEngine::Choice::Unpacked);
    // A cancelled dialog changes nothing.
    EXPECT_EQ(engine.choose(QString(), QString(), UnitLevel::ManagementAgency), ImportEngine::Choice::Cancelled);
    EXPECT_TRUE(engine.unpacked());
    EXPECT_EQ(engine.path(), good);

    const QString other = write(itest::samplePackage(kFixed, 1, QStringLiteral("AAA")), QStringLiteral("cgsbAB.zip"));
    EXPECT_EQ(choose(other), ImportEngine::Choice::WrongName);
    EXPECT_EQ(engine.choiceNotice(ImportEngine::Choice::WrongName), u"所选文件非上报文件，请重新选择！");
    // A refused name clears the earlier package and its flag although that file is still on disk.
    // Otherwise the next load would bring in a package the user had turned away from.
    EXPECT_FALSE(engine.unpacked());
    EXPECT_EQ(engine.flag(), u"");
    EXPECT_EQ(engine.dwsx(), u"wcdw");   // the mode of the last accepted name
    EXPECT_EQ(load().result, ImportEngine::Load::Stopped);
    EXPECT_EQ(boxes.lastText(), u"文件未被成功解包，不能进行导入操作");

    // A completing unit may only take the fixed-name package.
    const QString coded = write(itest::samplePackage(kCoded, 1, QStringLiteral("ABC")), QStringLiteral("cgsbABC.zip"));
    // The same file is refused for a completing unit and accepted for an agency just below, so the
    // user type decides here and not the contents.
    EXPECT_EQ(choose(coded, UnitLevel::CompletingUnit), ImportEngine::Choice::CompletingUnitOnly);
    EXPECT_EQ(engine.choiceNotice(ImportEngine::Choice::CompletingUnitOnly),
              u"成果完成单位只能导入名称为'cgsbqy.zip 或 cgsbqy.arj'的上报包！");
    EXPECT_EQ(choose(coded, UnitLevel::ManagementAgency), ImportEngine::Choice::Unpacked);
    EXPECT_EQ(engine.importjgdm(), u"ABC");
}

// The bad packages: each is refused with what and where, and nothing is
// loaded or stored.
TEST_P(Import, BadPackagesAreRefusedWithWhatAndWhere) {
    // The variable shares its name with the namespace. vemb::kMemberRoles further down still
    // works, because lookup before :: ignores variables.
    const QString vemb = QStringLiteral("vemb.TXT");
    // One way to spoil a good package. damage changes the package before it is written; atChoice
    // says which of the two calls must refuse it; expected need only occur somewhere in the
    // message, so it can be as short as a file name or a position.
    struct Bad {
        const char *what;
        std::function<void(itest::Package &)> damage;
        bool atChoice;          // refused when chosen; otherwise at the load
        const char *expected;   // part of the message
    };
    const QByteArray goodMain = itest::text(MemberRole::Main, {itest::mainRow(QStringLiteral("2025000001"),
                                                                              QStringLiteral("AAA"), QStringLiteral("甲"))});
    // Builds a main member of one record with a single column replaced. columnNumber() counts from
    // 1 and the row list from 0, hence the - 1.
    auto mainWith = [&](const char *column, const QString &value) {
        QVariantList r = itest::mainRow(QStringLiteral("2025000001"), QStringLiteral("AAA"), QStringLiteral("甲"));
        r[dw::definitionRef(u"d_i_vemb").columnNumber(QString::fromLatin1(column)) - 1] = value;
        return itest::text(MemberRole::Main, {r});
    };
    // Names and archive structure are refused at the choice: a folder in a member name, or two
    // entries that differ in letter case alone. Contents are read at the load, so wrong fields,
    // encodings, widths and keys show up there, with the member and often the line and column in
    // the message.
    const std::vector<Bad> bads = {
        {"missing main member", [&](itest::Package &p) { p.remove(vemb); }, false, "数据导入失败：成果表为空\n上报包中没有文件vemb.TXT"},
        {"missing completers", [](itest::Package &p) { p.remove(QStringLiteral("cgwcr.TXT")); }, false,
         "数据导入失败：成果完成人表为空"},
        {"missing committee", [](itest::Package &p) { p.remove(QStringLiteral("jdwyhmd.TXT")); }, false,
         "数据导入失败!\n上报包中没有文件jdwyhmd.TXT"},
        {"empty completers", [](itest::Package &p) { p.set(QStringLiteral("cgwcr.TXT"), QByteArray()); }, false,
         "数据导入失败：成果完成人表为空"},
        {"member in a subfolder",
         [&](itest::Package &p) {
             // The main member is the first entry because samplePackage() adds the members in role
             // order. Its bytes are taken before remove() erases the entry.
             const QByteArray b = p.members[0].second;
             p.remove(vemb);
             p.set(QStringLiteral("sub/vemb.TXT"), b);
         },
         true, "sub/vemb.TXT"},
        {"climbing name", [&](itest::Package &p) { p.set(QStringLiteral("../vemb.TXT"), goodMain); }, true, "../vemb.TXT"},
        {"two entries for one member", [&](itest::Package &p) { p.set(QStringLiteral("VEMB.txt"), goodMain); }, true,
         "vemb"},
        {"wrong field count", [&](itest::Package &p) { p.set(vemb, goodMain + "a\tb\r\n"); }, false, "第2行"},
        {"unclosed quote", [&](itest::Package &p) { p.set(QStringLiteral("cgwcr.TXT"), "\"2025000001\tAAA\r\n"); },
         false, "cgwcr.TXT"},
        {"not GBK", [&](itest::Package &p) { p.set(QStringLiteral("cgwcdw.TXT"), "2025000001\tAAA\t1\t\xff\xff\x01\t\t\t\t\t\r\n"); },
         false, "cgwcdw.TXT"},
        {"too wide",
         [&](itest::Package &p) { p.set(vemb, mainWith("item_dqdm", QStringLiteral("AAAA"))); }, false,
         "item_dqdm"},
        {"bad item_4", [&](itest::Package &p) { p.set(vemb, mainWith("item_4", QStringLiteral("25-0000001"))); },
         false, "第1行第23列（item_4）"},
        {"bad item_4 after a record of two lines",
         [&](itest::Package &p) {
             QVariantList first = itest::mainRow(QStringLiteral("2025000001"), QStringLiteral("AAA"), QStringLiteral("甲"));
             first[11] = QStringLiteral("公告第一行\r\n公告第二行");
             QVariantList second = itest::mainRow(QStringLiteral("2025x00002"), QStringLiteral("AAA"), QStringLiteral("乙"));
             p.set(vemb, itest::text(MemberRole::Main, {first, second}));
         },
         false, "第3行第23列（item_4）"},
        {"short item_4", [&](itest::Package &p) { p.set(vemb, mainWith("item_4", QStringLiteral("202500001"))); },
         false, "item_4"},
        {"duplicate keys", [&](itest::Package &p) { p.set(vemb, goodMain + goodMain); }, false, "已在第1行出现"},
        {"UTF-8 text",
         [&](itest::Package &p) {
             p.set(QStringLiteral("cgwcr.TXT"), QStringLiteral("2025000001\tAAA\t1\t张三\t\t\t\t\t\t\t\r\n").toUtf8());
         },
         false, "cgwcr.TXT"},
        {"a number that is not one",
         [&](itest::Package &p) {
             // Put together by hand, since childRow() takes the sequence number as an int and
             // could not hold a word. The word stands in the third field, which the message must
             // give as column 3.
             p.set(QStringLiteral("zlqk.TXT"), *rt::toGbk(QStringLiteral("2025000001\tAAA\tone\tZL1\t专利\t1\t1\r\n")));
         },
         false, "zlqk.TXT 第1行第3列"},
    };
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.what);
        // Every pass starts from one known row, so a count of 1 after the load shows that the
        // table was neither emptied nor added to.
        tr.exec(QStringLiteral("delete from unit_ready"));
        tr.exec(QStringLiteral("insert into unit_ready (unitcode, item_9) values ('X', '旧单位')"));
        itest::Package p = itest::samplePackage(kFixed, 1, QStringLiteral("AAA"));
        b.damage(p);
        const QString path = write(p, QStringLiteral("cgsbqy.zip"));
        boxes.clear();
        const ImportEngine::Choice c = choose(path);
        // A package refused at the choice never gets as far as a load, so the checks on stores and
        // working table below are for the others.
        if (b.atChoice) {
            EXPECT_EQ(c, ImportEngine::Choice::NotUnpacked);
            EXPECT_TRUE(engine.choiceNotice(c).startsWith(u"文件未被成功解包！"));
            EXPECT_TRUE(engine.choiceNotice(c).contains(QString::fromUtf8(b.expected)))
                << qPrintable(engine.choiceNotice(c));
            continue;
        }
        // The archive itself is sound here, so the choice must accept it. Without this the load
        // would be refused for want of a package and the member's own fault would go untested.
        ASSERT_EQ(c, ImportEngine::Choice::Unpacked) << qPrintable(engine.reason());
        EXPECT_EQ(load().result, ImportEngine::Load::Failed);
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(b.expected))) << qPrintable(boxes.lastText());
        for (int r = 0; r < vemb::kMemberRoles; ++r)
            EXPECT_EQ(rows(static_cast<MemberRole>(r)), 0);
        // A refused member and a refused judgement alike leave the working
        // table as it was: it is emptied only for a package judged good.
        EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from unit_ready"))->toInt(), 1);
        // The package stays chosen: the same package may be loaded again.
        EXPECT_TRUE(engine.unpacked());
    }
}

// The load lets go of the members as their stores fill; a load that fails
// after that reads the chosen package again when it is tried once more.
TEST_P(Import, AFailedLoadIsTriedAgainWithoutChoosingAgain) {
    const QString path = write(itest::samplePackage(kFixed, 10, QStringLiteral("AAA")), QStringLiteral("cgsbqy.zip"));
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
    // Without its working table the load fails once every member is read.
    ASSERT_TRUE(tr.exec(QStringLiteral("alter table unit_ready rename to unit_ready_away"))) << qPrintable(tr.SQLErrText);
    EXPECT_EQ(load().result, ImportEngine::Load::Failed);
    EXPECT_TRUE(boxes.lastText().startsWith(u"数据导入失败!\n")) << qPrintable(boxes.lastText());
    EXPECT_EQ(rows(MemberRole::Main), 0);
    // The failed load keeps both the package and its flag. The test relies on this: the next
    // load() follows with no choose() between them.
    EXPECT_TRUE(engine.unpacked());
    EXPECT_EQ(engine.flag(), u"S");
    ASSERT_TRUE(tr.exec(QStringLiteral("alter table unit_ready_away rename to unit_ready"))) << qPrintable(tr.SQLErrText);
    boxes.clear();
    // The row counts and the category text must equal those of a load that succeeds at once. Rows
    // left from the failed attempt would show up as larger numbers, and members released but not
    // read again as smaller ones.
    const auto out = load();
    ASSERT_EQ(out.result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    EXPECT_EQ(rows(MemberRole::Main), 10);
    EXPECT_EQ(rows(MemberRole::Units), 20);
    EXPECT_EQ(rows(MemberRole::Completers), 30);
    EXPECT_EQ(rows(MemberRole::Committee), 20);
    EXPECT_EQ(rows(MemberRole::Patents), 10);
    EXPECT_EQ(rows(MemberRole::Institutions), 1);
    EXPECT_EQ(rows(MemberRole::Experts), 1);
    EXPECT_EQ(out.counts, QStringLiteral("总共导入：10   其中：应用成果：3基础理论：3软科学：4"));
    EXPECT_EQ(area.main().GetItemString(1, QStringLiteral("item_4")), u"2025000010");

    // A load the judgement refuses is refused the same way when tried again.
    itest::Package p = itest::samplePackage(kFixed, 2, QStringLiteral("AAA"));
    p.set(QStringLiteral("cgwcr.TXT"), QByteArray());
    ASSERT_EQ(choose(write(p, QStringLiteral("cgsbqy.zip"))), ImportEngine::Choice::Unpacked);
    // Nothing is changed between the two attempts. The second must give the judgement's message
    // again, not a different one because the members were already let go.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        boxes.clear();
        EXPECT_EQ(load().result, ImportEngine::Load::Failed);
        EXPECT_EQ(boxes.lastText(), u"数据导入失败：成果完成人表为空");
        EXPECT_EQ(rows(MemberRole::Main), 0);
        EXPECT_TRUE(engine.unpacked());
    }
}

// A package that is no longer the file chosen is refused when a failed load
// is tried again, and nothing is loaded or stored.
TEST_P(Import, APackageChangedAfterTheChoiceIsRefusedOnTheRetry) {
    itest::Package p = itest::samplePackage(kFixed, 3, QStringLiteral("AAA"));
    p.set(QStringLiteral("cgwcr.TXT"), QByteArray());   // the judgement refuses it after reading all
    QByteArray otherMain = p.members[0].second;
    // Swaps one digit, so the member keeps its length in bytes while the name it holds is another.
    otherMain.replace(*rt::toGbk(QStringLiteral("成果1")), *rt::toGbk(QStringLiteral("成果9")));
    itest::Package same = p;
    same.set(QStringLiteral("vemb.TXT"), otherMain);
    struct Change {
        const char *what;
        std::function<void(const QString &)> change;
    };
    // Each change runs after a first load has failed. The package written anew is a good one that
    // would load if chosen, and it is refused all the same because it is not the file that was
    // chosen.
    const std::vector<Change> changes = {
        {"written anew", [&](const QString &path) { EXPECT_TRUE(itest::samplePackage(kFixed, 4, QStringLiteral("AAA")).write(path)); }},
        {"same size and time, other contents",
         [&](const QString &path) {
             const QFileInfo before(path);
             ASSERT_TRUE(same.write(path));
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(before.lastModified(), QFileDevice::FileModificationTime));
             f.close();
             const QFileInfo after(path);
             ASSERT_EQ(after.size(), before.size());
             ASSERT_EQ(after.lastModified(), before.lastModified());
         }},
        {"removed", [&](const QString &path) { EXPECT_TRUE(QFile::remove(path)); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        // Written again on each pass, since the change before it replaced or removed the file.
        const QString path = write(p, QStringLiteral("cgsbqy.zip"));
        ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
        // This failure is needed to reach the retry: the check against the file chosen is made
        // when the load has to read the package a second time.
        EXPECT_EQ(load().result, ImportEngine::Load::Failed);
        // Inserted after the first load, so finding it later speaks for the retry alone.
        ASSERT_TRUE(tr.exec(QStringLiteral("insert into unit_ready (unitcode, item_9) values ('Y', '旧单位')")));
        c.change(path);
        boxes.clear();
        EXPECT_EQ(load().result, ImportEngine::Load::Stopped);
        EXPECT_EQ(boxes.lastText(), u"上报包文件cgsbqy.zip在选择之后已被改动，请重新选择！");
        EXPECT_EQ(boxes.lastTitle(), u"提示信息");
        for (int r = 0; r < vemb::kMemberRoles; ++r)
            EXPECT_EQ(rows(static_cast<MemberRole>(r)), 0);
        EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from unit_ready where unitcode = 'Y'"))->toInt(), 1);
        // It has to be chosen again.
        EXPECT_FALSE(engine.unpacked());
        // The first retry names the changed file and drops the package. From then on a load gives
        // the plain message for having no package.
        EXPECT_EQ(load().result, ImportEngine::Load::Stopped);
        EXPECT_EQ(boxes.lastText(), u"文件未被成功解包，不能进行导入操作");
        // Removes the marker row, so the next pass counts its own Y and not two.
        tr.exec(QStringLiteral("delete from unit_ready"));
    }
}

TEST_P(Import, TruncatedAndForeignFilesAreNotUnpacked) {
    const QString good = write(itest::samplePackage(kFixed, 3, QStringLiteral("AAA")), QStringLiteral("cgsbqy.zip"));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    // The file goes into a subfolder so that it can keep an accepted name; under another name it
    // would be refused as WrongName and its contents would not be looked at. The folder must be
    // made first, as QFile does not create it.
    const QString cut = dir.filePath(QStringLiteral("cut/cgsbqy.zip"));
    QDir().mkpath(dir.filePath(QStringLiteral("cut")));
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // A zip keeps its directory of entries at the end, so the first half of the file has lost it.
    c.write(whole.left(whole.size() / 2));
    c.close();
    EXPECT_EQ(choose(cut), ImportEngine::Choice::NotUnpacked);
    EXPECT_FALSE(engine.reason().isEmpty());

    const QString text = dir.filePath(QStringLiteral("text/cgsbABC.zip"));
    QDir().mkpath(dir.filePath(QStringLiteral("text")));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("this is not an archive\n");
    t.close();
    EXPECT_EQ(choose(text), ImportEngine::Choice::NotUnpacked);
    EXPECT_EQ(engine.flag(), u"");

    // An oversized member.
    rt::UnpackOptions small;
    // Smaller than the main member: in GBK the values mainRow() sets come to 31 bytes per row, 93
    // for the three rows, before any separators. The file is the intact one, so the limit is what
    // refuses it.
    small.maxMemberSize = 64;
    EXPECT_EQ(engine.choose(good, QStringLiteral("cgsbqy.zip"), UnitLevel::ManagementAgency, small),
              ImportEngine::Choice::NotUnpacked);
    // Nothing was written beside the packages.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cgsbqy.zip")});
}

TEST_P(Import, OptionalMembersMayBeMissingOrEmptyAndOrphansAreCounted) {
    itest::Package p = itest::samplePackage(kFixed, 2, QStringLiteral("AAA"));
    // The patents and institutions members are missing, while the experts and units members are
    // present but empty. The units must stay in the package: removing cgwcdw.TXT would fail the
    // judgement.
    p.remove(QStringLiteral("zlqk.TXT"));
    p.remove(QStringLiteral("unit.TXT"));
    p.set(QStringLiteral("expert.TXT"), QByteArray());
    p.set(QStringLiteral("cgwcdw.TXT"), QByteArray());
    // Completers of an achievement the main member does not hold.
    QByteArray completers = p.members[2].second;
    // Two rows without an achievement, one for each half of the key. 2025000099 does not exist at
    // all; 2025000001 does, but under AAA and not BBB, so matching on the number alone would miss
    // the second.
    completers += itest::text(MemberRole::Completers,
                              {itest::childRow(MemberRole::Completers, QStringLiteral("2025000099"), QStringLiteral("AAA"), 1),
                               itest::childRow(MemberRole::Completers, QStringLiteral("2025000001"), QStringLiteral("BBB"), 1)});
    p.set(QStringLiteral("cgwcr.TXT"), completers);
    ASSERT_EQ(choose(write(p, QStringLiteral("cgsbqy.zip"))), ImportEngine::Choice::Unpacked);
    const auto out = load();
    ASSERT_EQ(out.result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    EXPECT_FALSE(engine.zlqk_exist);
    EXPECT_EQ(rows(MemberRole::Units), 0);
    EXPECT_EQ(rows(MemberRole::Institutions), 0);
    EXPECT_EQ(rows(MemberRole::Experts), 0);
    // The orphan counts leave out the main member, which is no child, so completers stand at 1
    // here though their role is number 2.
    EXPECT_EQ(out.orphans[1], 2);
    EXPECT_EQ(out.orphanTotal(), 2);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据导入成功!请排重后，再进行存储!!!\n"
                                               "另有2条附表记录找不到对应的成果（成果完成人2条），存储时不会保存。"));
}

TEST_P(Import, CategoriesOutsideTheThreeCountOnlyInTheTotal) {
    std::vector<QVariantList> main;
    // Codes "1", "2" and "3" have a count of their own: two of "1" give 应用成果：2, the single "3"
    // gives 基础理论：1 and the single "2" gives 软科学：1. The "9" and the empty one appear only in the
    // total of 6.
    const char *cats[] = {"1", "1", "2", "3", "9", ""};
    for (int i = 0; i < 6; ++i)
        main.push_back(itest::mainRow(QStringLiteral("2024%1").arg(i + 1, 6, 10, QLatin1Char('0')), QStringLiteral("AAA"),
                                      QStringLiteral("成果"), QString::fromLatin1(cats[i])));
    // The year matches the main rows put in next, so the child rows of 2024000001 still find their
    // achievement after the main member is replaced.
    itest::Package p = itest::samplePackage(kFixed, 1, QStringLiteral("AAA"), QStringLiteral("2024"));
    p.set(QStringLiteral("vemb.TXT"), itest::text(MemberRole::Main, main));
    ASSERT_EQ(choose(write(p, QStringLiteral("cgsbqy.zip"))), ImportEngine::Choice::Unpacked);
    EXPECT_EQ(load().counts, QStringLiteral("总共导入：6   其中：应用成果：2基础理论：1软科学：1"));
}

} // namespace

namespace {

// The working tables come with every database: the search's staging copy
// of the first 99 columns of the record, the statement beginnings, the
// numbering and merge counters and the institutions' staging table.
TEST_P(Import, TheWorkingTablesHoldWhatTheImportWrites) {
    const dw::TableDef &pc = dw::tableRef(u"vemb_pc");
    // An ASSERT, because the loop below compares the two tables by position and the copy further
    // down uses these column names for both.
    ASSERT_EQ(pc.columns.size(), 99u);
    EXPECT_EQ(pc.columns.back().qname(), u"item_127_1");
    const dw::TableDef &vemb = dw::tableRef(u"vemb");
    for (size_t i = 0; i < pc.columns.size(); ++i)
        EXPECT_EQ(pc.columns[i].declaredType(), vemb.columns[i].declaredType()) << pc.columns[i].name;
    const QString cols = pc.columnNames().join(QStringLiteral(", "));
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_151) values "
                                       "('2025000001', 'AAA', '成果', 12.5)")));
    // arg() fills both places of %1 with the same list, so each value lands in the column of the
    // same name. The key values are bound and not written into the text.
    ASSERT_TRUE(tr.exec(QStringLiteral("insert into vemb_pc (%1) select %1 from vemb where item_4 = ? and item_dqdm = ?")
                            .arg(cols),
                        {QStringLiteral("2025000001"), QStringLiteral("AAA")}))
        << qPrintable(tr.SQLErrText);
    // A fractional value must come through the copy unrounded, so the column has to keep decimals
    // on both databases.
    EXPECT_EQ(tr.selectValue(QStringLiteral("select item_151 from vemb_pc"))->toDouble(), 12.5);
    // The key refuses a second copy.
    EXPECT_FALSE(tr.exec(QStringLiteral("insert into vemb_pc (%1) select %1 from vemb").arg(cols)));
    EXPECT_TRUE(tr.exec(QStringLiteral("insert into s_sql (column_name, s_sql) values (?, ?)"),
                        {QStringLiteral("item_3"), QStringLiteral("select item_4, item_dqdm from vemb where item_3")}));
    EXPECT_TRUE(tr.exec(QStringLiteral("insert into cgsanf (nf, dqdm, cgs) values ('2025', 'AAA', '43')")));
    // Same year and unit as the row before with another count. The refusal shows that nf and dqdm
    // form the key and that a counter has to be updated, not inserted again.
    EXPECT_FALSE(tr.exec(QStringLiteral("insert into cgsanf (nf, dqdm, cgs) values ('2025', 'AAA', '44')")));
    EXPECT_TRUE(tr.exec(QStringLiteral("insert into unitcode2max (unitcode1, unitcode2max) values ('ABC0012', '02')")));
    EXPECT_TRUE(tr.exec(QStringLiteral("insert into unitexpertmax (unitcode, item187max) values ('ABC0012000', 7)")));
    EXPECT_TRUE(tr.exec(QStringLiteral("insert into unit_ready (unitcode, item_9, unitcodenew, bz) "
                                       "values ('ABC0012000', '所', 'XYZ0001000', '*')")));
    // The edit area's institution rows go to unit_ready as they are.
    rt::DataStore units(dw::definitionRef(u"d_unit_ready"));
    // The store needs the transaction before UpdateStores() can write its rows.
    units.SetTransObject(tr);
    const long r = units.InsertRow(0);
    units.SetItem(r, QStringLiteral("unitcode"), QStringLiteral("ABC0013000"));
    units.SetItem(r, QStringLiteral("bz"), QStringLiteral(""));
    EXPECT_TRUE(rt::UpdateStores({&units})) << qPrintable(tr.SQLErrText);
    // One row came from the SQL insert, ABC0012000, and one from the store, ABC0013000.
    EXPECT_EQ(tr.selectValue(QStringLiteral("select count(*) from unit_ready"))->toInt(), 2);
}

} // namespace
