// The topic-source class editor: codes are positions, assigned at every
// save; a save that would move or remove a code stored achievements carry
// is refused; the save and the rebuild of the code rows are one unit.

#include "codetables/topicclasses.h"

#include "app/provision.h"
#include "packages.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::TopicClassEditor;
using Save = TopicClassEditor::SaveResult;

// A step of the user in the class list.
struct Op {
    enum Kind { Add, Delete, Rename } kind;
    // Counted from 1 in the list as it stands when the step runs, so del(1), del(1) removes the
    // first two classes. Adding does not use it.
    long row = 0;
    const char *name = "";
};
Op add(const char *name) { return {Op::Add, 0, name}; }
Op del(long row) { return {Op::Delete, row, ""}; }
Op rename(long row, const char *name) { return {Op::Rename, row, name}; }

// Runs the editor on a database with known plans and classes. The tests give the editor this
// fixture's list and tr, so they can type into the list as the window would and read the result
// from both sides.
class Editor : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        // The stock plans are replaced by four known ones: the national plan, two local ones, and
        // one whose leading asterisk marks it as withdrawn.
        exec("delete from zdxx where zddm = 'item_126'");
        const char *plans[][2] = {{"01", "国家计划"}, {"02", "省级计划"}, {"03", "市/县计划"}, {"04", "*已撤销计划"}};
        for (const auto &p : plans)
            exec("insert into zdxx (zddm, xxdm, xxmc, sort) values ('item_126', ?, ?, ?)",
                 {QString::fromLatin1(p[0]), QString::fromUtf8(p[1]), QString::fromLatin1(p[0])});
        // Another plan's classes, which every save rewrites into the code rows.
        storeClasses("03", {"市甲", "市乙"});
        // Code rows of other fields are never touched.
        exec("insert into ktly_gjjh (zddm, xxdm, xxmc) values ('item_126', '01', '国家计划')");
        exec("insert into ktly_gjjh (zddm, xxdm, xxmc) values ('item_41_1', '099', '旧的代码行')");
    }
    // The fatal check leaves only this helper and not the test that called it; the failure is
    // recorded, but the next statement still runs.
    void exec(const char *sql, const QVariantList &args = {}) {
        ASSERT_TRUE(tr.exec(QString::fromUtf8(sql), args)) << sql << ": " << qPrintable(tr.SQLErrText);
    }
    // Stores names under the codes the editor itself would give them: for plan 02 the first is
    // 021, the second 022. The names must therefore be in class order.
    void storeClasses(const QString &plan, const QStringList &names) {
        for (qsizetype i = 0; i < names.size(); ++i)
            exec("insert into dfjhzdxx (item_126, item_41_1, xxmc) values (?, ?, ?)",
                 {plan, vemb::classCode(plan, static_cast<long>(i) + 1), names[i]});
    }
    // The counter is static, so item_4 differs for every achievement stored in this process. The
    // plan column is always 02, even when the code belongs to plan 03.
    void achievementWith(const QString &classCode) {
        static int n = 0;
        exec("insert into vemb (item_4, item_dqdm, item_126, item_41_1) values (?, '110', '02', ?)",
             {QStringLiteral("A%1").arg(++n), classCode});
    }
    // The list as "code name", in list order.
    QStringList shown() const {
        // DataStore rows are counted from 1 up to and including RowCount().
        QStringList out;
        for (long i = 1; i <= list.RowCount(); ++i)
            out << list.GetItemString(i, QStringLiteral("item_41_1")) + u' ' +
                       list.GetItemString(i, QStringLiteral("xxmc"));
        return out;
    }
    QStringList stored(const QString &plan) {
        QStringList out;
        // Ordering by length first gives the order of the positions: 0210 comes after 029. As
        // plain text it would fall between 021 and 022.
        tr.select(QStringLiteral("select item_41_1, xxmc from dfjhzdxx where item_126 = ? order by length(item_41_1), "
                                 "item_41_1"),
                  {plan}, [&](const QSqlRecord &r) {
                      out << r.value(0).toString() + u' ' + r.value(1).toString();
                      return true;
                  });
        return out;
    }
    QStringList codeRows() { return ctest::tableRows(tr, QStringLiteral("ktly_gjjh"), QStringLiteral("zddm, xxdm")); }
    // The code rows as every class of every plan gives them.
    QStringList expectedCodeRows() {
        // Built from the class table after the save. The stale row 099 from SetUp has no class
        // behind it and so is not expected: a save that merely added rows would fail the
        // comparison.
        QStringList out = {QStringLiteral("item_126\t01\t国家计划")};
        // Plain text order here, unlike in stored, because codeRows sorts the same codes as text.
        tr.select(QStringLiteral("select item_41_1, xxmc from dfjhzdxx order by item_41_1"), {},
                  [&](const QSqlRecord &r) {
                      out << QStringLiteral("item_41_1\t") + r.value(0).toString() + u'\t' + r.value(1).toString();
                      return true;
                  });
        return out;
    }
    // Replays the user's steps. Names are set straight in the list, as typing does, without the
    // editor being told; adding and removing go through the editor.
    void apply(TopicClassEditor &e, const std::vector<Op> &ops) {
        for (const Op &op : ops) {
            switch (op.kind) {
            case Op::Add: {
                const long r = e.add();
                ASSERT_GT(r, 0);
                // An empty name leaves the new row as add() made it, which is the case of a user
                // who adds a row and never types into it.
                if (*op.name)
                    list.SetItem(r, QStringLiteral("xxmc"), QString::fromUtf8(op.name));
                break;
            }
            case Op::Delete:
                e.remove(op.row);
                break;
            case Op::Rename:
                list.SetItem(op.row, QStringLiteral("xxmc"), QString::fromUtf8(op.name));
                break;
            }
        }
    }

    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
    vtest::ScriptedBoxes boxes;
    // Shared with the editor under test: rows it adds, removes or renumbers are seen here. It
    // outlives the editors, which are local to the tests.
    rt::DataStore list;
};

INSTANTIATE_TEST_SUITE_P(Dbms, Editor, ::testing::Values("sqlite", "pg"), [](const auto &info) { return info.param; });

TEST_P(Editor, PlanListLeavesOutTheNationalPlanAndWithdrawnItems) {
    TopicClassEditor e(list, tr);
    const std::vector<vemb::LocalPlan> plans = e.open();
    // Of the four plans 01 is left out as the national one and 04 for its asterisk. Fatal, because
    // the two entries are indexed next.
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].code, QStringLiteral("02"));
    // The entry is the name, fifty blanks, a slash and the code. With a name like "市/县计划" the
    // first slash in such an entry is not the one before the code.
    EXPECT_EQ(plans[0].entry(), QStringLiteral("省级计划") + QString(50, u' ') + QStringLiteral("/02"));
    // A name holding "/" keeps its code.
    EXPECT_EQ(plans[1].code, QStringLiteral("03"));
    EXPECT_EQ(plans[1].name, QStringLiteral("市/县计划"));
    // Opening fills the list of plans but chooses none.
    EXPECT_TRUE(e.plan().isEmpty());
    EXPECT_EQ(e.tag(), 0);
}

// An editing session that must save, with the classes stored before it and the ones expected after
// it. The codes in "after" follow from the position alone.
struct Renumbering {
    const char *what;
    QStringList before;    // the plan's stored classes, P1 .. Pn
    std::vector<Op> ops;
    QStringList after;     // "code name" in list order, as stored
};

TEST_P(Editor, SaveNumbersTheClassesByPosition) {
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("分类%1").arg(i);
    QStringList tenCoded;
    // arg replaces both marks with the same number: 1 gives "021 分类1" and 10 gives "0210 分类10".
    for (int i = 1; i <= 10; ++i)
        tenCoded << QStringLiteral("02%1 分类%1").arg(i);
    // In "add, add, remove the first new, add", 丙 and 丁 arrive as rows 3 and 4, del(3) takes 丙
    // away, 丁 moves up to row 3 and 戊 becomes row 4, hence 023 丁 and 024 戊. A name of blanks
    // counts as cleared, like one never typed.
    const std::vector<Renumbering> cases = {
        {"a first class", {}, {add("甲")}, {"021 甲"}},
        {"removing the first moves the others down", {"甲", "乙", "丙"}, {del(1)}, {"021 乙", "022 丙"}},
        {"removing the middle", {"甲", "乙", "丙"}, {del(2)}, {"021 甲", "022 丙"}},
        {"removing the last", {"甲", "乙", "丙"}, {del(3)}, {"021 甲", "022 乙"}},
        {"ten classes keep their codes, class 10 after class 9", ten, {}, tenCoded},
        {"the tenth class gets 0210", ten.mid(0, 9), {add("分类10")}, tenCoded},
        {"removing class 2 of ten", ten, {del(2)},
         {"021 分类1", "022 分类3", "023 分类4", "024 分类5", "025 分类6", "026 分类7", "027 分类8", "028 分类9",
          "029 分类10"}},
        {"a new row without a name is dropped", {"甲"}, {add(""), add("乙")}, {"021 甲", "022 乙"}},
        {"a cleared name removes its class", {"甲", "乙", "丙"}, {rename(1, "  ")}, {"021 乙", "022 丙"}},
        {"a new name keeps the code", {"甲", "乙"}, {rename(2, "乙（新）")}, {"021 甲", "022 乙（新）"}},
        {"add, add, remove the first new, add", {"甲", "乙"}, {add("丙"), add("丁"), del(3), add("戊")},
         {"021 甲", "022 乙", "023 丁", "024 戊"}},
        {"remove all", {"甲", "乙"}, {del(1), del(1)}, {}},
    };
    for (const Renumbering &c : cases) {
        SCOPED_TRACE(c.what);
        // Only plan 02 is reset between cases; the classes of plan 03 stay from SetUp and have to
        // survive each save.
        exec("delete from dfjhzdxx where item_126 = '02'");
        storeClasses(QStringLiteral("02"), c.before);
        TopicClassEditor e(list, tr);
        e.open();
        e.choosePlan(QStringLiteral("02"));
        QStringList read;
        for (qsizetype i = 0; i < c.before.size(); ++i)
            read << vemb::classCode(QStringLiteral("02"), static_cast<long>(i) + 1) + u' ' + c.before[i];
        // Fatal, since the steps address rows by number and would hit the wrong class in any other
        // list.
        ASSERT_EQ(shown(), read);
        apply(e, c.ops);
        boxes.clear();
        ASSERT_EQ(e.save(), Save::Saved) << qPrintable(boxes.lastText());
        EXPECT_EQ(boxes.count(), 0);
        // The list itself is renumbered by the save, so the window shows the new codes without
        // reading the plan again.
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(stored(QStringLiteral("02")), c.after);
        EXPECT_EQ(stored(QStringLiteral("03")), (QStringList{QStringLiteral("031 市甲"), QStringLiteral("032 市乙")}));
        // The code rows cover the classes of both plans, though only plan 02 was edited.
        EXPECT_EQ(codeRows(), expectedCodeRows());
        EXPECT_EQ(e.tag(), 0);
        EXPECT_FALSE(e.hasUnsavedChanges());
        EXPECT_FALSE(tr.inTransaction());
        // Read again, the plan shows what was saved.
        e.choosePlan(QStringLiteral("02"));
        EXPECT_EQ(shown(), c.after);
    }
}

TEST_P(Editor, CodesCarriedByStoredAchievementsAreNotMovedOrRemoved) {
    struct Case {
        const char *what;
        QStringList used;     // class codes stored achievements carry
        std::vector<Op> ops;
        // For a refusal, the codes the save would move or remove; the check below narrows them to
        // those that achievements carry.
        QStringList named;    // the codes the refusal names; empty: the save goes through
    };
    // Removing 甲 from 甲, 乙, 丙 moves 乙 from 022 to 021 and 丙 from 023 to 022. An achievement with
    // 022 would then silently mean 丙, and one with 023 would mean nothing at all. Removing 丙,
    // renaming or adding at the end leaves the codes in use where they are, so those saves go
    // through.
    const std::vector<Case> cases = {
        {"removing the first moves 022 onto another class", {"022"}, {del(1)}, {"022", "023"} },
        {"removing the first makes 023 disappear", {"023"}, {del(1)}, {"023"}},
        {"removing the last leaves 021 alone", {"021"}, {del(3)}, {}},
        {"a new name keeps the class", {"021", "022", "023"}, {rename(1, "甲（新）")}, {}},
        {"a cleared name moves the classes behind it", {"022"}, {rename(2, "")}, {"022"}},
        {"a new class at the end moves nothing", {"021", "022", "023"}, {add("丁")}, {}},
        {"a code with trailing blanks is the same code", {"023 "}, {del(2)}, {"023"}},
        {"another plan's code is of no concern", {"031"}, {del(1)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Achievements of the previous case would otherwise block this one.
        exec("delete from vemb");
        exec("delete from dfjhzdxx where item_126 = '02'");
        storeClasses(QStringLiteral("02"), {"甲", "乙", "丙"});
        for (const QString &code : c.used)
            achievementWith(code);
        TopicClassEditor e(list, tr);
        e.open();
        e.choosePlan(QStringLiteral("02"));
        apply(e, c.ops);
        // Read after the steps and before the save: a refusal has to keep the user's unsaved
        // edits, not bring back the stored classes.
        const QStringList before = shown();
        const QStringList storedBefore = stored(QStringLiteral("02"));
        const QStringList codeRowsBefore = codeRows();
        boxes.clear();
        if (c.named.isEmpty()) {
            EXPECT_EQ(e.save(), Save::Saved) << qPrintable(boxes.lastText());
            continue;
        }
        // Only the codes that achievements carry are named.
        QStringList named;
        // An achievement may carry "023 " with a trailing blank while the notice names 023, so
        // both spellings count as used.
        for (const QString &n : c.named)
            if (c.used.contains(n) || c.used.contains(n + u' '))
                named << n;
        EXPECT_EQ(e.save(), Save::Refused);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
        EXPECT_TRUE(boxes.lastText().contains(named.join(QStringLiteral("、")))) << qPrintable(boxes.lastText());
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(stored(QStringLiteral("02")), storedBefore);
        EXPECT_EQ(codeRows(), codeRowsBefore);
        // The edits are still pending after a refusal, so the question on leaving will come up
        // again.
        EXPECT_TRUE(e.hasUnsavedChanges());
        EXPECT_FALSE(tr.inTransaction());
    }
}

TEST_P(Editor, FailedWriteRollsBackTheWholeSave) {
    storeClasses(QStringLiteral("02"), {"甲", "乙"});
    // The refusal sits on the code rows and not on the class table. Both tables must be unchanged
    // after it, which holds only when the two writes share one transaction.
    if (GetParam() == "pg")
        exec("alter table ktly_gjjh add constraint no_bad check (xxmc <> '坏')");
    else
        exec("create trigger no_bad before insert on ktly_gjjh when new.xxmc = '坏' "
             "begin select raise(abort, 'refused'); end");
    TopicClassEditor e(list, tr);
    e.open();
    e.choosePlan(QStringLiteral("02"));
    // Removing 甲 and adding 坏 would save as 021 乙, 022 坏. The stored rows checked below must still
    // be 021 甲, 022 乙.
    e.remove(1);
    list.SetItem(e.add(), QStringLiteral("xxmc"), QStringLiteral("坏"));
    const QStringList before = shown();
    const QStringList codeRowsBefore = codeRows();
    EXPECT_EQ(e.save(), Save::Failed);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("数据存盘失败！"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(boxes.calls().back().icon, rt::Icon::StopSign);
    EXPECT_EQ(stored(QStringLiteral("02")), (QStringList{QStringLiteral("021 甲"), QStringLiteral("022 乙")}));
    EXPECT_EQ(codeRows(), codeRowsBefore);
    // The comparison includes the codes, so any renumbering done in the list for the save has to
    // be taken back as well.
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(e.tag(), 1);
    EXPECT_FALSE(tr.inTransaction());

    // Answering "是" to the question on leaving runs the same save; as it
    // fails, the editor is not left and the typed rows stay.
    boxes.clear();
    // Yes leads to two boxes, the question and then the notice of the failed save.
    boxes.answer(1);
    EXPECT_FALSE(e.askToSave());
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(e.tag(), 1);
}

TEST_P(Editor, AddNeedsAPlanAndStopsAtTheLastCodeThatFits) {
    TopicClassEditor e(list, tr);
    e.open();
    // Without a plan there is no code to build, so add returns 0 in place of a row number, and the
    // flag stays down.
    EXPECT_EQ(e.add(), 0);
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请选择地方计划"));
    EXPECT_EQ(e.tag(), 0);
    EXPECT_EQ(e.save(), Save::NoPlan);

    QStringList names;
    // Ninety-eight classes leave room for exactly one more, so the next add succeeds and the one
    // after it meets the limit.
    for (int i = 1; i <= 98; ++i)
        names << QStringLiteral("分类%1").arg(i);
    storeClasses(QStringLiteral("02"), names);
    e.choosePlan(QStringLiteral("02"));
    const long last = e.add();
    ASSERT_EQ(last, 99);
    EXPECT_EQ(list.GetItemString(last, QStringLiteral("item_41_1")), QStringLiteral("0299"));
    EXPECT_EQ(list.GetItemString(last, QStringLiteral("item_126")), QStringLiteral("02"));
    boxes.clear();
    // The refused add returns 0 and leaves the list at 99 rows; the notice names the limit.
    EXPECT_EQ(e.add(), 0);
    EXPECT_EQ(list.RowCount(), 99);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("99"))) << qPrintable(boxes.lastText());
    // Plan code and number share four characters: two for "02" leave two digits, up to 99, and one
    // for "2" leaves three, up to 999.
    EXPECT_EQ(vemb::maxClassCount(QStringLiteral("02")), 99);
    EXPECT_EQ(vemb::maxClassCount(QStringLiteral("2")), 999);
}

TEST_P(Editor, QuestionOnLeavingCoversTypedNames) {
    storeClasses(QStringLiteral("02"), {"甲"});
    TopicClassEditor e(list, tr);
    e.open();
    e.choosePlan(QStringLiteral("02"));
    // True means the window may be left. With nothing changed there is no question at all.
    EXPECT_TRUE(e.askToSave());
    EXPECT_EQ(boxes.count(), 0);

    // A typed name alone counts: leaving would lose it.
    list.SetItem(1, QStringLiteral("xxmc"), QStringLiteral("甲（改）"));
    // The flag follows add and remove, not typing, so tag alone would miss this change;
    // hasUnsavedChanges also looks at the list.
    EXPECT_EQ(e.tag(), 0);
    EXPECT_TRUE(e.hasUnsavedChanges());
    // Answering No also allows leaving, but saves nothing: the stored name below is still the old
    // one. The typed name stays in the list, so the next call asks again.
    EXPECT_TRUE(e.askToSave());   // the default is No
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统信息"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据窗中有尚未存盘的信息，是否存盘？"));
    EXPECT_EQ(boxes.calls().back().buttons, rt::Buttons::YesNo);
    EXPECT_EQ(boxes.calls().back().defaultButton, 2);
    EXPECT_EQ(stored(QStringLiteral("02")), QStringList{QStringLiteral("021 甲")});

    boxes.answer(1);
    EXPECT_TRUE(e.askToSave());
    EXPECT_EQ(stored(QStringLiteral("02")), QStringList{QStringLiteral("021 甲（改）")});

    // A save on "是" that is refused keeps the window where it is.
    achievementWith(QStringLiteral("021"));
    e.remove(1);
    boxes.answer(1);
    EXPECT_FALSE(e.askToSave());
    EXPECT_EQ(stored(QStringLiteral("02")), QStringList{QStringLiteral("021 甲（改）")});

    // "删除" on an empty list raises the flag, without a plan too.
    TopicClassEditor fresh(list, tr);
    fresh.open();
    fresh.remove(1);
    EXPECT_EQ(fresh.tag(), 1);
    // Yes without a plan has nothing to save, and unlike a refused or failed save it does not hold
    // the user back.
    boxes.answer(1);
    EXPECT_TRUE(fresh.askToSave());
}

} // namespace
