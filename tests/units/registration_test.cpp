/*
 * Drives the registration of the own unit and its subordinate units through data stores, much as
 * the windows would: rows are seeded by SQL helpers, retrieved, edited with SetItem and handed to
 * the vemb save, add, delete and store functions. Each test then compares the recorded message
 * texts, the returned outcome and what the tables hold afterwards. Seeding has to come before
 * openForm or openList, because the stores show only what was there when they were retrieved.
 * gs_usertype is shared state outside the fixture, so the tests that look at it set it first.
 */
#include "units/registration.h"

#include "datawindows/definitions.h"
#include "datawindows/unitcode.h"
#include "app/appcontext.h"
#include "support/scriptedboxes.h"
#include "units/fvalidation.h"
#include "units_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// These texts are compared whole with the recorded boxes, so a change of wording in the units
// code, down to a full-width mark, has to be repeated here.
const QString kOk = QStringLiteral("单位信息存储成功!");
const QString kDotOrBlank = QStringLiteral("管理机构自身代码不要含空格和.");
const QString kClash = QStringLiteral("管理机构自身代码不能与下属单位代码一致!");
const QString kCarried = QStringLiteral("数据库中已有该单位数据，故其代码与属性均不能修改!");
const QString kLevelKept = QStringLiteral("数据库中已有数据，故其属性不能修改!");
const QString kThree = QStringLiteral("单位代码必须为三位！！！");
// Taken from the rule itself, unlike the literals above: a reworded character message does not
// fail the save test, while the length message is pinned to kThree.
const QString kBadChar = dw::unitCodeMessage(dw::UnitCodeFault::Character);

// A code has to come to exactly three bytes in GBK once trimmed: "一A" is 2 + 1 = 3 and passes,
// "一二" is 2 + 2 = 4 and fails although it has two characters. "AB\n" is expected as a character
// fault, not as a length of two, so a control character must be noticed before trimming can take
// it away.
TEST(UnitCodeRule, CountsGbkBytesAndRefusesWhatCannotBePartOfAFileName) {
    struct Case {
        QString code;
        dw::UnitCodeFault fault;
    };
    using F = dw::UnitCodeFault;
    // The literal "A\x01" "B" is split on purpose: B is a hexadecimal digit, so in one piece the
    // escape would swallow it and give the single character 0x1B.
    const std::vector<Case> cases = {
        {QStringLiteral("101"), F::None},
        {QStringLiteral("AB1"), F::None},
        {QStringLiteral("一A"), F::None},        // two bytes and one
        {QStringLiteral("a b"), F::None},        // a blank inside is the own-unit save's business
        {QStringLiteral(" 12"), F::Length},      // trimmed: two
        {QStringLiteral("12"), F::Length},
        {QStringLiteral("1234"), F::Length},
        {QStringLiteral("一二"), F::Length},     // four bytes
        {QStringLiteral(""), F::Length},
        {QStringLiteral("A/B"), F::Character},
        {QStringLiteral("A\\B"), F::Character},
        {QStringLiteral("A:B"), F::Character},
        {QStringLiteral("A*B"), F::Character},
        {QStringLiteral("A?B"), F::Character},
        {QStringLiteral("A\"B"), F::Character},
        {QStringLiteral("A<B"), F::Character},
        {QStringLiteral("A>B"), F::Character},
        {QStringLiteral("A|B"), F::Character},
        {QStringLiteral("A\tB"), F::Character},
        {QStringLiteral("A\x01" "B"), F::Character},
        {QStringLiteral("AB\n"), F::Character},
    };
    // The rule is fetched from the list layout's column, so the loop proves that typing into the
    // list and calling unitCodeFault directly give the same verdict.
    const rt::DataWindowDef &list = dw::definitionRef(u"d_userlist");
    const rt::ValidationRule &typed = list.column(u"unit_code")->validation;
    for (const Case &c : cases) {
        EXPECT_EQ(dw::unitCodeFault(c.code), c.fault) << qPrintable(c.code);
        // The same rule refuses the code when it is typed, with the reason.
        EXPECT_EQ(typed.test(c.code), c.fault == F::None) << qPrintable(c.code);
        // The message is asked for only when the code is refused; what messageOf gives for a good
        // code is left open.
        if (c.fault != F::None) {
            EXPECT_EQ(typed.messageOf(c.code), dw::unitCodeMessage(c.fault)) << qPrintable(c.code);
        }
    }
    EXPECT_EQ(dw::unitCodeMessage(F::Length), kThree);
}

// gtest builds a new fixture object for each test, so the stores start without rows and the
// recorded boxes start empty.
class Registration : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on an installation
    // that did not come up.
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        form.SetTransObject(sqlca);
        list.SetTransObject(sqlca);
    }
    // The form as the window opens it: the stored row, or a new one of a level.
    void openForm(const QString &newLevel = QStringLiteral("1")) {
        // ASSERT macros need a function returning void, and a failure leaves only this helper, not
        // the test that called it.
        ASSERT_GE(form.Retrieve(), 0);
        if (form.RowCount() == 0) {
            // The level is used only when no row is stored. With a stored row the argument has no
            // effect, so a test that wants another level must set it after opening.
            form.InsertRow(0);
            form.SetItem(1, u"unit_level"_qs, newLevel);
        }
    }
    void openList() { ASSERT_GE(list.Retrieve(), 0); }
    // max() without grouping yields one row even for an empty table, and coalesce turns its null
    // into ''. A missing row and a null column therefore look the same. The column name is pasted
    // into the SQL text, so pass only literal column names.
    QString stored(const char *column) {
        // "" when there is no row.
        return inst.value(QStringLiteral("select coalesce(max(%1), '') from userid").arg(QString::fromLatin1(column)));
    }
    // Searches the values now in the list, unsaved edits included: after a row's code is changed
    // from 101 to 105 it is found as 105 and no longer as 101. With two equal codes the result
    // cannot tell the rows apart.
    long rowOf(const QString &code) {
        return list.Find([&](const rt::RowRef &r) { return r.GetItemString(u"unit_code"_qs) == code; }, 1,
                         list.RowCount());
    }

    // Declared before the stores so that it is built first and destroyed last; the stores are
    // bound to its connection, sqlca, in SetUp.
    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    rt::DataStore form{dw::definitionRef(u"d_userid")};
    rt::DataStore list{dw::definitionRef(u"d_userlist")};
};

// Runs the own-unit save over a table of starting states and typed values. Two things decide most
// outcomes: whether achievement rows carry the stored code, and whether there are achievement rows
// at all.
TEST_F(Registration, OwnUnitSaveKeepsTheCodeRules) {
    struct Stored {
        QString code, level;
    };
    struct Case {
        const char *what;
        std::optional<Stored> stored;
        QStringList subordinates;
        QStringList achievements;   // codes carried by achievement rows
        QString typedCode, typedLevel;
        QStringList messages;
        // False does not mean that nothing was written. When a protected code or level is put
        // back, the other columns are still stored and the messages end with kOk, yet ok is false
        // because the typed values were not all accepted.
        bool ok;
        QString storedCode, storedLevel;   // after the save ("" and "": no row)
        bool nameWritten;
    };
    const QString one = QStringLiteral("1"), two = QStringLiteral("2");
    const Stored abc{QStringLiteral("ABC"), one};
    const Stored completing{QStringLiteral("."), two};
    // With ABC stored and ABD typed, an achievement carrying ABC brings the old code back, while
    // one carrying XXX lets ABD through. The level is stricter for an agency: XXX alone is enough
    // to keep level 1. In the other direction, from level 2 to 1, XXX does not hinder the change,
    // but an achievement carrying the stored dot does.
    const std::vector<Case> cases = {
        {"first agency", std::nullopt, {}, {}, "ABC", one, {kOk}, true, "ABC", one, true},
        {"completing unit stores a dot", std::nullopt, {}, {}, "XYZ", two, {kOk}, true, ".", two, true},
        {"completing unit turns agency without a code", completing, {}, {}, ".", one, {kDotOrBlank}, false, ".", two,
         false},
        {"dot inside", std::nullopt, {}, {}, "A.B", one, {kDotOrBlank}, false, "", "", false},
        {"blank inside", std::nullopt, {}, {}, "A B", one, {kDotOrBlank}, false, "", "", false},
        {"never typed", std::nullopt, {}, {}, "", one, {kThree}, false, "", "", false},
        {"separator", std::nullopt, {}, {}, "A/B", one, {kBadChar}, false, "", "", false},
        {"GBK bytes", std::nullopt, {}, {}, "一A", one, {kOk}, true, "一A", one, true},
        {"subordinate's code", std::nullopt, {"101", "102", "103"}, {}, "102", one, {kClash}, false, "", "", false},
        {"other code beside subordinates", std::nullopt, {"101", "102", "103"}, {}, "104", one, {kOk}, true, "104",
         one, true},
        {"carried code kept, rest written", abc, {}, {"ABC"}, "ABD", one, {kCarried, kOk}, false, "ABC", one, true},
        {"carried code and level kept", abc, {}, {"ABC"}, "ABC", two, {kCarried, kLevelKept, kOk}, false, "ABC", one,
         true},
        {"agency keeps level while achievements exist", abc, {}, {"XXX"}, "ABC", two, {kLevelKept, kOk}, false, "ABC",
         one, true},
        {"code change with other achievements", abc, {}, {"XXX"}, "ABD", one, {kOk}, true, "ABD", one, true},
        {"completing unit becomes agency", completing, {}, {"XXX"}, "NEW", one, {kOk}, true, "NEW", one, true},
        {"completing unit with its own achievements", completing, {}, {"."}, "NEW", one, {kCarried, kOk}, false, ".",
         two, true},
        {"unchanged save", abc, {}, {"ABC"}, "ABC", one, {kOk}, true, "ABC", one, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one installation, so all three tables are emptied before each; a
        // left-over achievement would change which codes and levels count as protected.
        inst.exec(QStringLiteral("delete from userid"));
        inst.exec(QStringLiteral("delete from userlist"));
        inst.exec(QStringLiteral("delete from vemb"));
        if (c.stored)
            utest::storeOwnUnit(inst, c.stored->code, c.stored->level, QStringLiteral("旧名称"));
        int no = 0;
        for (const QString &s : c.subordinates)
            utest::storeSubordinate(inst, s, QStringLiteral("下属") + s, ++no);
        for (const QString &a : c.achievements)
            utest::storeAchievement(inst, a, QStringLiteral("A%1").arg(++n));
        // Puts the global in the state that fits the stored row, with no value when there is none,
        // so that a change made by the save can be told from a left-over of the case before.
        gs_usertype = c.stored ? vemb::ownUnitLevel(c.stored->level) : std::nullopt;
        const std::optional<vemb::UnitLevel> typeBefore = gs_usertype;

        // The level passed here reaches only a newly inserted row; the SetItem on unit_level below
        // brings it into a retrieved one as well.
        openForm(c.typedLevel);
        form.SetItem(1, u"unit_code"_qs, c.typedCode);
        form.SetItem(1, u"unit_level"_qs, c.typedLevel);
        // Wrapped in std::string so that the characters are compared; two const char pointers
        // would be compared by address. This case alone leaves the name as it was, to show that a
        // save without changes still reports success.
        if (c.what != std::string("unchanged save"))
            form.SetItem(1, u"unit_name"_qs, u"新名称"_qs);
        boxes.clear();
        const vemb::StoreOutcome o = vemb::saveOwnUnit(form);
        EXPECT_EQ(boxes.texts(), c.messages);
        for (const rt::MessageBoxCall &b : boxes.calls())
            EXPECT_EQ(b.title, u"系统信息"_qs);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(stored("unit_code"), c.storedCode);
        EXPECT_EQ(stored("unit_level"), c.storedLevel);
        // The name is looked at only where a write is expected, since the refused first saves
        // leave no row and the unchanged save keeps the old name.
        if (c.nameWritten) {
            EXPECT_EQ(stored("unit_name"), u"新名称"_qs);
        }
        // The closing success message, not ok, separates a save that was written from one that was
        // refused: {kCarried, kOk} has ok false but did store the row.
        if (c.messages.endsWith(kOk)) {
            // The kind of unit has to follow the stored level, not the typed one. In the case
            // "carried code and level kept" level 2 is typed, level 1 stays stored, and the global
            // must stand for level 1.
            EXPECT_EQ(gs_usertype, vemb::ownUnitLevel(c.storedLevel));
            // The form shows what is stored and counts as unchanged.
            EXPECT_EQ(form.GetItemString(1, u"unit_code"_qs), c.storedCode);
            EXPECT_EQ(form.ModifiedCount(), 0);
        } else {
            EXPECT_EQ(gs_usertype, typeBefore) << "a refused save leaves the kind of unit";
            EXPECT_EQ(o.column, u"unit_code"_qs);
        }
    }
}

TEST_F(Registration, AFailedWriteKeepsTheFormAndTheKindOfUnit) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    // The trigger aborts updates only. A row is already stored, so the save of the changed name is
    // an update and runs into it.
    inst.exec(QStringLiteral("create trigger refuse_userid before update on userid "
                             "begin select raise(abort, 'refused by test'); end"));
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    openForm();
    form.SetItem(1, u"unit_name"_qs, u"新名称"_qs);
    const vemb::StoreOutcome o = vemb::saveOwnUnit(form);
    EXPECT_FALSE(o.ok);
    ASSERT_EQ(boxes.count(), 1);
    // Only the start is compared, as the text after it is not fixed by this test.
    EXPECT_TRUE(boxes.lastText().startsWith(u"数据存盘失败!"_qs)) << qPrintable(boxes.lastText());
    // The row must still count as modified; otherwise a second attempt would find nothing to write
    // and the edit would be lost.
    EXPECT_EQ(form.ModifiedCount(), 1);
    // This is the name storeOwnUnit gives when the caller passes none.
    EXPECT_EQ(stored("unit_name"), u"本单位"_qs);
    EXPECT_EQ(gs_usertype, vemb::UnitLevel::ManagementAgency);
}

// f_validation answers with the name of the column at fault, or with the text "null" when the row
// passes. That answer is a string, not a null value.
TEST_F(Registration, TheRowCheckNamesTheColumnToCorrect) {
    struct Case {
        const char *layout;
        const char *column;
        QString value;
        const char *answer;   // "null" or the column
    };
    const std::vector<Case> cases = {
        {"d_userlist", "unit_code", QStringLiteral("101"), "null"},
        {"d_userlist", "unit_code", QStringLiteral("12"), "unit_code"},
        {"d_userlist", "unit_code", QStringLiteral("1|2"), "unit_code"},
        {"d_userlist", "unit_zip", QStringLiteral("10a"), "unit_zip"},
        {"d_userlist", "unit_zip", QString(), "null"},
        {"d_userid", "unit_code", QStringLiteral("."), "null"},   // the save's own rules judge it
        {"d_userid", "unit_level", QString(), "unit_level"},
        {"d_userid", "unit_zip", QStringLiteral("1e5x"), "unit_zip"},
    };
    for (const Case &c : cases) {
        rt::DataStore s(dw::definitionRef(QString::fromLatin1(c.layout)));
        s.InsertRow(0);
        // Starts from a row with a good code and level and then overwrites one column, so a
        // refusal can come only from the column named in the case.
        s.SetItem(1, u"unit_code"_qs, u"101"_qs);
        s.SetItem(1, u"unit_level"_qs, u"1"_qs);
        // QString() is null and becomes a null QVariant, which stands for an empty column; an
        // empty but non-null string would be stored as text instead.
        s.SetItem(1, QString::fromLatin1(c.column), c.value.isNull() ? QVariant() : QVariant(c.value));
        boxes.clear();
        EXPECT_EQ(vemb::f_validation(s, QString::fromLatin1(c.layout), 1), QString::fromLatin1(c.answer))
            << c.layout << " " << c.column << " " << qPrintable(c.value);
        // A refusal shows exactly one box and a pass shows none. The count is read before the call
        // with row 0, so that call cannot disturb it.
        EXPECT_EQ(boxes.count(), std::string(c.answer) == "null" ? 0 : 1);
        EXPECT_EQ(vemb::f_validation(s, QString::fromLatin1(c.layout), 0), u"null"_qs) << "no current row";
    }
}

// The new number is the largest unit_no in the list plus one, not the row count plus one. An empty
// list gives 1, and the numbers 3 and 7 give 8, not 3.
TEST_F(Registration, AddingNumbersTheRowAfterTheLargestUnitNo) {
    openList();
    // Row 0 means that there is no current row, so there is nothing to check before adding.
    vemb::StoreOutcome o = vemb::addSubordinateUnit(list, 0);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(o.column, u"unit_code"_qs);
    EXPECT_EQ(list.GetItemString(1, u"unit_lrbz"_qs), u"0"_qs);
    EXPECT_EQ(list.GetItemNumber(1, u"unit_no"_qs), 1.0);

    // A current row that breaks the rules stops the adding.
    o = vemb::addSubordinateUnit(list, 1);
    // The row just added has no code yet, so it fails the check as the current row, and the second
    // call must leave the list with one row.
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.column, u"unit_code"_qs);
    EXPECT_EQ(list.RowCount(), 1);

    // Drops the unsaved row, so that only the two seeded rows count for the next number.
    list.Reset();
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("甲"), 3);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("乙"), 7);
    openList();
    o = vemb::addSubordinateUnit(list, 1);
    // Fatal on purpose, because o.row is used as a row number right after it.
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(list.GetItemNumber(o.row, u"unit_no"_qs), 8.0);
    // Rows deleted from the list no longer count.
    list.DeleteRow(o.row);
    ASSERT_EQ(vemb::deleteSubordinateUnit(list, rowOf(u"102"_qs)), vemb::DeleteResult::Deleted);
    o = vemb::addSubordinateUnit(list, 1);
    // The added row with 8 and the stored one with 7 are gone, so the largest number left is 3 and
    // the next is 4.
    EXPECT_EQ(list.GetItemNumber(o.row, u"unit_no"_qs), 4.0);
}

TEST_F(Registration, StoreRefusesDuplicatesAndTheOwnCodeAndDeletesNothing) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("甲"), 3);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("乙"), 7);
    openList();
    list.SetItem(rowOf(u"102"_qs), u"unit_code"_qs, u"101"_qs);   // the stored 102 becomes a second 101

    vemb::StoreOutcome o = vemb::storeSubordinateUnits(list, 1);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(boxes.lastText(), u"代码不能重复!"_qs);
    EXPECT_EQ(list.RowCount(), 2) << "no row is removed from the list";
    // Both rows show 101 at this point, so rowOf could not tell them apart; the number 7
    // identifies the row that was 102.
    EXPECT_EQ(list.GetItemNumber(o.row, u"unit_no"_qs), 7.0) << "the later row of the pair becomes current";
    // The inner select sorts the codes first, which gives group_concat a steady order to compare.
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code) from (select unit_code from userlist "
                                        "order by unit_code)")),
              u"101,102"_qs);
    // Storing again refuses again: nothing is lost by a duplicate.
    o = vemb::storeSubordinateUnits(list, 1);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(inst.count(QStringLiteral("userlist")), 2);

    // Goes on with the row the refused store returned: it becomes the own unit's code and, after
    // that refusal, a free one.
    list.SetItem(o.row, u"unit_code"_qs, u"ABC"_qs);
    boxes.clear();
    o = vemb::storeSubordinateUnits(list, 1);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(boxes.texts(), QStringList{u"下属单位代码不能与管理机构自身代码一致!"_qs});
    EXPECT_EQ(list.GetItemString(o.row, u"unit_code"_qs), u"ABC"_qs);

    list.SetItem(o.row, u"unit_code"_qs, u"103"_qs);
    boxes.clear();
    o = vemb::storeSubordinateUnits(list, 1);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(boxes.count(), 0) << "a store that goes through says nothing";
    EXPECT_EQ(inst.value(QStringLiteral("select unit_code from userlist where unit_no = 7")), u"103"_qs);
}

// A postcode that arrived in a registration package is kept as stored and
// blocks no later store; once it is changed, the rule judges the new value.
TEST_F(Registration, AStoredPostcodeThatBreaksTheRuleBlocksNoStore) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("甲"), 1);
    // Written by SQL directly, past the list's column rule, as the list itself would refuse this
    // value.
    inst.exec(QStringLiteral("update userlist set unit_zip = '邮编未知' where unit_code = '101'"));
    openList();

    // Row 101 is the current row and is checked before the adding. It must pass although its
    // postcode breaks the rule, because that value was not changed.
    vemb::StoreOutcome o = vemb::addSubordinateUnit(list, rowOf(u"101"_qs));
    ASSERT_TRUE(o.ok) << qPrintable(boxes.lastText());
    list.SetItem(o.row, u"unit_code"_qs, u"102"_qs);
    list.SetItem(o.row, u"unit_name"_qs, u"乙"_qs);
    list.SetItem(rowOf(u"101"_qs), u"unit_name"_qs, u"甲改"_qs);   // the row itself changed, its postcode not
    o = vemb::storeSubordinateUnits(list, o.row);
    EXPECT_TRUE(o.ok) << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.count(QStringLiteral("userlist")), 2);
    EXPECT_EQ(inst.value(QStringLiteral("select unit_zip from userlist where unit_code = '101'")), u"邮编未知"_qs);

    // A new value is held to the rule, in a stored row and in a new one.
    list.SetItem(rowOf(u"101"_qs), u"unit_zip"_qs, u"10a"_qs);
    boxes.clear();
    // Row 102 is passed as the current row, yet the refusal concerns row 101: the store judges
    // changed values in the whole list, not just in the current row.
    o = vemb::storeSubordinateUnits(list, rowOf(u"102"_qs));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.column, u"unit_zip"_qs);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(inst.value(QStringLiteral("select unit_zip from userlist where unit_code = '101'")), u"邮编未知"_qs);
}

TEST_F(Registration, StoredCodesCarriedByAchievementsStay) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("甲"), 1);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("乙"), 1);   // unit_no need not be unique
    utest::storeSubordinate(inst, QStringLiteral("103"), QStringLiteral("丙"), 2);
    utest::storeAchievement(inst, QStringLiteral("101"), QStringLiteral("A1"));
    // No unit has the code 109; the achievement alone makes it a carried code, which the deletions
    // and the store below both use.
    utest::storeAchievement(inst, QStringLiteral("109"), QStringLiteral("A2"));
    openList();

    // Deleting: the edited code and the stored code are both looked at.
    struct Del {
        const char *stored;
        const char *edited;   // nullptr: not edited
        vemb::DeleteResult result;
    };
    const std::vector<Del> deletions = {
        {"101", nullptr, vemb::DeleteResult::Protected},
        {"101", "108", vemb::DeleteResult::Protected},   // stored code carried
        {"102", "109", vemb::DeleteResult::Protected},   // edited code carried
    };
    for (const Del &d : deletions) {
        // Looks for the stored code or its edited form. The first match is taken, and as each pass
        // puts the stored code back, that is the row meant by the case.
        const long r = list.Find(
            [&](const rt::RowRef &row) {
                return row.GetItemString(u"unit_code"_qs) == QString::fromLatin1(d.stored) ||
                       (d.edited && row.GetItemString(u"unit_code"_qs) == QString::fromLatin1(d.edited));
            },
            1, list.RowCount());
        ASSERT_GT(r, 0);
        if (d.edited)
            list.SetItem(r, u"unit_code"_qs, QString::fromLatin1(d.edited));
        boxes.clear();
        EXPECT_EQ(vemb::deleteSubordinateUnit(list, r), d.result) << d.stored;
        EXPECT_EQ(boxes.lastText(), u"数据库中已有该单位数据，故其单位信息不能删除!"_qs);
        // Puts the code back so that the next case, and the lookups by rowOf after the loop, find
        // the row under its stored code.
        list.SetItem(r, u"unit_code"_qs, QString::fromLatin1(d.stored));
    }
    EXPECT_EQ(list.RowCount(), 3);

    // Storing: the stored 101 renamed while achievements carry it gets its
    // code back; the other changes, a new row whose code achievements
    // already carry, and the rename of 102 are stored.
    list.SetItem(rowOf(u"101"_qs), u"unit_code"_qs, u"105"_qs);
    // The row has to be looked up as 105, since rowOf sees the edit made just before.
    list.SetItem(rowOf(u"105"_qs), u"unit_name"_qs, u"甲改名"_qs);
    list.SetItem(rowOf(u"102"_qs), u"unit_code"_qs, u"106"_qs);
    const long added = vemb::addSubordinateUnit(list, 1).row;
    list.SetItem(added, u"unit_code"_qs, u"109"_qs);
    list.SetItem(added, u"unit_name"_qs, u"新单位"_qs);
    boxes.clear();
    const vemb::StoreOutcome o = vemb::storeSubordinateUnits(list, 1);
    // As with the own unit, ok is false because one code was put back, although the rest of the
    // store was written.
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(boxes.texts(), QStringList{u"数据库中已有单位代码为 101 的数据，故其代码不能修改!"_qs});
    EXPECT_GT(rowOf(u"101"_qs), 0);
    // Of the three changed codes only 105 is undone, because A1 carries 101. Row 102 may become
    // 106, as nothing carries 102, and the new row keeps 109 even though A2 carries it: the
    // protection is for a stored unit's code, not for taking up a carried one.
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code || '=' || unit_name) from (select * from "
                                        "userlist order by unit_code)")),
              u"101=甲改名,103=丙,106=乙,109=新单位"_qs);
    // The row whose code was put back must count as stored too, or the next store would write it
    // again.
    EXPECT_EQ(list.ModifiedCount(), 0);
}

// As typed, the codes 105 and 101 differ. Only when the carried 101 is put back in the first row
// do two rows have 101, so duplicates must be looked for after the putting back, and the store
// must then write nothing.
TEST_F(Registration, PutBackCodesThatCollideRefuseTheStore) {
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("甲"), 1);
    utest::storeAchievement(inst, QStringLiteral("101"), QStringLiteral("A1"));
    openList();
    list.SetItem(1, u"unit_code"_qs, u"105"_qs);
    const long added = vemb::addSubordinateUnit(list, 1).row;
    list.SetItem(added, u"unit_code"_qs, u"101"_qs);
    const vemb::StoreOutcome o = vemb::storeSubordinateUnits(list, 1);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(boxes.lastText(), u"代码不能重复!"_qs);
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code || '=' || unit_name) from userlist")),
              u"101=甲"_qs);
}

TEST_F(Registration, AStoreIsOneTransaction) {
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("甲"), 1);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("乙"), 2);
    // Only the insert of 104 fails. The deletion of 102, the new name of 101 and the insert of 103
    // would each succeed alone, so a trace of any of them would show a store that was not undone
    // as a whole.
    inst.exec(QStringLiteral("create trigger refuse_new before insert on userlist when new.unit_code = '104' "
                             "begin select raise(abort, 'refused by test'); end"));
    openList();
    list.DeleteRow(rowOf(u"102"_qs));
    list.SetItem(rowOf(u"101"_qs), u"unit_name"_qs, u"甲改名"_qs);
    for (const char *code : {"103", "104"}) {
        const long r = vemb::addSubordinateUnit(list, 1).row;
        list.SetItem(r, u"unit_code"_qs, QString::fromLatin1(code));
    }
    // Read before the store, so that the comparison below shows the failure did not mark rows as
    // saved. Together with the kept deletion, this lets the same store be tried again.
    const long modifiedBefore = list.ModifiedCount();
    const vemb::StoreOutcome o = vemb::storeSubordinateUnits(list, 1);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(boxes.lastText().startsWith(u"数据存盘失败!"_qs));
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code || '=' || unit_name) from (select * from "
                                        "userlist order by unit_code)")),
              u"101=甲,102=乙"_qs)
        << "nothing of the store is left";
    EXPECT_EQ(list.ModifiedCount(), modifiedBefore);
    EXPECT_EQ(list.DeletedCount(), 1);

    // Swapped codes of two stored rows are stored as well.
    inst.exec(QStringLiteral("drop trigger refuse_new"));
    // Throws away the pending edits of the failed store, which would otherwise take part in the
    // next one.
    list.Reset();
    openList();
    // 10X is a stepping stone for rowOf: renaming 101 straight to 102 would leave two rows with
    // one code, and the second lookup could not tell them apart. It never reaches the store. In
    // the table, whichever row is written first still meets its new code in the other row, which
    // the store has to cope with.
    list.SetItem(rowOf(u"101"_qs), u"unit_code"_qs, u"10X"_qs);
    list.SetItem(rowOf(u"102"_qs), u"unit_code"_qs, u"101"_qs);
    list.SetItem(rowOf(u"10X"_qs), u"unit_code"_qs, u"102"_qs);
    ASSERT_TRUE(vemb::storeSubordinateUnits(list, 1).ok) << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code || '=' || unit_name) from (select * from "
                                        "userlist order by unit_code)")),
              u"101=乙,102=甲"_qs);
}

} // namespace

namespace {

// Codes are held to the rules only when they change. An old code with ":" must not stop a save of
// the name, the adding of a row after it or the store of the list.
TEST_F(Registration, ACodeStoredUnderOlderRulesNeverBlocksAStore) {
    // Codes written before the rules refused ":" and carried by achievements.
    utest::storeOwnUnit(inst, QStringLiteral("A:B"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("1:2"), QStringLiteral("旧代码单位"), 1);
    utest::storeAchievement(inst, QStringLiteral("A:B"), QStringLiteral("A1"));
    utest::storeAchievement(inst, QStringLiteral("1:2"), QStringLiteral("A2"));

    openForm();
    form.SetItem(1, u"unit_name"_qs, u"新名称"_qs);
    EXPECT_TRUE(vemb::saveOwnUnit(form).ok) << qPrintable(boxes.lastText());
    EXPECT_EQ(stored("unit_name"), u"新名称"_qs);

    openList();
    list.SetItem(1, u"unit_name"_qs, u"改名"_qs);
    EXPECT_TRUE(vemb::addSubordinateUnit(list, 1).ok);
    list.SetItem(2, u"unit_code"_qs, u"103"_qs);
    boxes.clear();
    EXPECT_TRUE(vemb::storeSubordinateUnits(list, 2).ok) << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.count(QStringLiteral("userlist")), 2);
    // A changed code is held to the rules.
    list.SetItem(rowOf(u"103"_qs), u"unit_code"_qs, u"1:3"_qs);
    // The stored 1:2 is accepted as it stands, while 1:3 has the same form but is a new value and
    // is refused.
    EXPECT_FALSE(vemb::storeSubordinateUnits(list, 1).ok);
}

} // namespace
