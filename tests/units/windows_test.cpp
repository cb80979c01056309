// The windows of the unit registry on screen (offscreen), driven as the
// user drives them.

#include "datawindows/unitcode.h"
#include "app/appcontext.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "support/lifetime.h"
#include "support/looks.h"
#include "support/scriptedboxes.h"
#include "support/wait.h"
#include "units/registrationpackage.h"
#include "units/ui/w_gljgdc.h"
#include "units/ui/w_glrz.h"
#include "units/ui/w_jgmdr.h"
#include "units/ui/w_selectunit.h"
#include "units_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// ScriptedBoxes hands back the exact text of each box, so these must match the windows' strings
// character for character. The two questions about the subordinate list differ only in the comma:
// full-width when the page is left, ASCII when the window is closed. Merging them into one
// constant would break half of the cases that compare against them.
const QString kOwnQuestion = QStringLiteral("'本单位属性'已做改动，希望存储所做的更新吗?");
const QString kUnitsLeave = QStringLiteral("'下属单位列表'已做改动，希望存储所做的更新吗?");
const QString kUnitsExit = QStringLiteral("'下属单位列表'已做改动,希望存储所做的更新吗?");
// Button numbers as the boxes count them, used both for queued answers and for the expected
// default button. The import's question has Cancel as its button 2, so that test passes plain
// numbers.
constexpr int Yes = 1, No = 2;

// Types into a field as the user does: the cursor comes in, the text is
// typed, the cursor leaves.
void type(QLineEdit *edit, const QString &text) {
    // sendEvent delivers at once, so the field's handlers for entering and leaving have run by the
    // time type() returns, and the caller can check boxes and rows straight away. The Tab reason
    // marks the change as ordinary keyboard navigation, not as a popup or another window taking
    // the focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &in);
    edit->setText(text);
    // Has to follow setText, which resets the modified flag to false; set before it, the flag
    // would be lost and the field would look untouched when the cursor leaves.
    edit->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

// googletest builds a new fixture for each test, so the installation, the box record and the
// captured lists start fresh every time. The user type, the file chooser and the window registry
// live outside the fixture, which is why SetUp has to set them again. A test stores rows, opens a
// window, queues an answer, triggers the action and then compares boxes, widgets and tables.
class UnitWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        // The level outlives a single test. Without the reset, the check that answering No leaves
        // it unset would depend on which test ran before.
        gs_usertype.reset();
        rt::registerWindow(QStringLiteral("w_help"), [this](QWidget *, const rt::WindowParm &parm) {
            helpShown.append(parm.value_or(QStringLiteral("<none>")));
            return std::optional<QString>();
        });
        // Answers the file chooser with whatever nextFile holds at the time of the call; an empty
        // optional plays the user who cancels. The handler that was installed before is kept for
        // TearDown.
        previousFiles = rt::setFileOpenHandler([this](const rt::FileOpenRequest &r) -> std::optional<QString> {
            requests.append(r);
            return nextFile;
        });
    }
    // The handler installed in SetUp captures this fixture, so it must be taken out before the
    // fixture is destroyed.
    void TearDown() override { rt::setFileOpenHandler(previousFiles); }

    // W needs a constructor taking a parent and a WindowParm; w_selectunit takes institution lists
    // instead and is therefore made elsewhere. There is no parent, so the returned pointer is the
    // sole owner. Pending events are processed after show() so that the tests meet a window that
    // has finished appearing.
    template <typename W>
    std::unique_ptr<W> open(rt::WindowParm parm = std::nullopt) {
        auto w = std::make_unique<W>(nullptr, parm);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The row count holds for an empty userid table as well, because the window then starts with a
    // new row. The tests rely on this when they address row 1 without looking first.
    std::unique_ptr<w_glrz> glrz(rt::WindowParm parm = std::nullopt) {
        auto w = open<w_glrz>(parm);
        EXPECT_GT(w->dw_1->RowCount(), 0);
        return w;
    }
    // The cast yields null for a column that is not shown as a line edit, and type() uses the
    // pointer unchecked, so pass only columns edited in a line edit, such as unit_code and
    // unit_name.
    QLineEdit *field(w_glrz &w, const char *column) {
        return qobject_cast<QLineEdit *>(w.dw_1->fieldOf(QString::fromLatin1(column)));
    }
    // Goes to the subordinate-unit page as a click on its tab does.
    void toUnitsPage(w_glrz &w) { w.tab_1->setCurrentIndex(1); }
    // setCurrentIndex signals a change only when the index differs, and does so before it returns.
    // Any question therefore appears inside this call, and its answer must be queued beforehand.
    void toOwnPage(w_glrz &w) { w.tab_1->setCurrentIndex(0); }
    // Rows count from 1, hence the search range 1 to RowCount(). Looking a row up by its code
    // keeps the tests independent of the order in which the list shows its units.
    long rowOf(rt::DataWindow &dw, const QString &code) {
        return dw.Find([&](const rt::RowRef &r) { return r.GetItemString(u"unit_code"_qs) == code; }, 1,
                       dw.RowCount());
    }

    vtest::TempInstallation inst;
    // The record of boxes grows until clear() is called, so a test clears it before a step whose
    // boxes it wants to compare as a complete list.
    vtest::ScriptedBoxes boxes;
    QStringList helpShown;
    QList<rt::FileOpenRequest> requests;
    std::optional<QString> nextFile;
    rt::FileOpenHandler previousFiles;
};

TEST_F(UnitWindows, TheFirstStartShowsANewRowOfTheLoginsKind) {
    struct Case {
        rt::WindowParm parm;
        QString level;
        bool pageShown;
    };
    // A plain open takes the level passed last.
    const std::vector<Case> cases = {
        {u"1"_qs, u"1"_qs, true},  {std::nullopt, u"1"_qs, true}, {u"2"_qs, u"2"_qs, false},
        {u"x"_qs, u"2"_qs, false}, {std::nullopt, u"2"_qs, false},
    };
    // The cases depend on their order, since the level passed last survives from one window to the
    // next. The second case passes nothing and gets "1" from the first; the last passes nothing
    // and gets "2" after "x", which itself counted as "2". Sorting or splitting the table would
    // change the results.
    for (const Case &c : cases) {
        auto w = glrz(c.parm);
        EXPECT_EQ(w->dw_1->GetItemString(1, u"unit_level"_qs), c.level);
        EXPECT_EQ(w->unitsPageShown(), c.pageShown);
        EXPECT_EQ(w->dw_1->labelOf(u"unit_code"_qs)->isVisible(), c.pageShown);
        EXPECT_EQ(w->tab_1->currentIndex(), 0);
        EXPECT_EQ(w->tab_1->tabText(0), u"      本单位属性      "_qs);
    }

    // A stored unit decides, whatever the parameter.
    utest::storeOwnUnit(inst, QStringLiteral("."), QStringLiteral("2"));
    // The parameter says 1 and the stored row says 2, so the hidden page shows which of them won.
    // No modification is counted, because the row was read from the table and not newly made.
    auto w = glrz(u"1"_qs);
    EXPECT_FALSE(w->unitsPageShown());
    EXPECT_EQ(w->dw_1->ModifiedCount(), 0);
}

TEST_F(UnitWindows, ClosingAfterTheFirstStartAsksAndStoresOnlyOnYes) {
    auto w = glrz(u"1"_qs);
    // click() runs the whole exit before it returns, so the answer has to be waiting. Nothing was
    // typed, yet the question comes: the new row by itself counts as unsaved.
    boxes.answer(No);
    w->cb_exit1->click();
    EXPECT_EQ(boxes.texts(), QStringList{kOwnQuestion});
    EXPECT_EQ(boxes.calls().front().defaultButton, Yes);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(inst.count(QStringLiteral("userid")), 0);
    EXPECT_FALSE(gs_usertype);

    // Yes with a code never typed: refused, the window stays.
    w = glrz(u"1"_qs);
    boxes.clear();
    boxes.answer(Yes);
    QTest::keyClick(w.get(), Qt::Key_Escape);   // Esc runs the same exit
    EXPECT_EQ(boxes.texts(), (QStringList{kOwnQuestion, u"单位代码必须为三位！！！"_qs}));
    EXPECT_TRUE(w->isVisible());
    // The refused save leaves "N" here. The exit asked, tried to save, met the code rule and gave
    // up closing.
    EXPECT_EQ(w->save_flag, u"N"_qs);

    // Typed as the user does: a separator is refused when it is typed.
    boxes.clear();
    // "A/B" is three characters long and so meets the length rule; only the separator can cause
    // the refusal.
    type(field(*w, "unit_code"), u"A/B"_qs);
    EXPECT_EQ(boxes.texts(), QStringList{dw::unitCodeMessage(dw::UnitCodeFault::Character)});
    type(field(*w, "unit_code"), u"GLJ"_qs);
    type(field(*w, "unit_name"), u"某省科学技术厅"_qs);
    boxes.clear();
    boxes.answer(Yes);
    w->cb_exit1->click();
    EXPECT_EQ(boxes.texts(), (QStringList{kOwnQuestion, u"单位信息存储成功!"_qs}));
    EXPECT_FALSE(w->isVisible());
    // Joining the columns checks three values at once: "GLJ", level "1" and the name. A NULL in
    // any of them would make the whole result NULL and fail the comparison.
    EXPECT_EQ(inst.value(QStringLiteral("select unit_code || unit_level || unit_name from userid")),
              u"GLJ1某省科学技术厅"_qs);
    EXPECT_EQ(gs_usertype, vemb::UnitLevel::ManagementAgency);
}

TEST_F(UnitWindows, LeavingTheOwnUnitPageAsksAndGoesOnByTheSave) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("第一研究所"), 1);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("第二研究所"), 2);
    auto w = glrz();

    // No: page 2 is loaded, the form keeps its change.
    w->dw_1->SetItem(1, u"unit_name"_qs, u"改过的名称"_qs);
    boxes.answer(No);
    toUnitsPage(*w);
    EXPECT_EQ(boxes.texts(), QStringList{kOwnQuestion});
    EXPECT_EQ(w->tab_1->currentIndex(), 1);
    EXPECT_EQ(w->dw_2->RowCount(), 2);
    EXPECT_EQ(w->sle_1->text(), w->dw_2->GetItemString(w->dw_2->GetRow(), u"unit_addr"_qs));
    // No skips the save but does not undo the edit. The count stays at 1, and that is why leaving
    // the page later asks again.
    EXPECT_EQ(w->dw_1->ModifiedCount(), 1);
    // Back on page 1 with no list change: no question; leaving again asks.
    boxes.clear();
    toOwnPage(*w);
    EXPECT_EQ(boxes.count(), 0);

    // Yes and a refused save: back to page 1 without a second question,
    // page 2 not loaded again.
    w->dw_1->SetItem(1, u"unit_code"_qs, u"101"_qs);
    // Emptying the list serves as a marker. Loading page 2 would bring back its two rows, so a
    // count of 0 afterwards proves that no load took place. The own code was set to "101" just
    // before, to collide with a stored subordinate unit.
    w->dw_2->Reset();
    boxes.answer(Yes);
    toUnitsPage(*w);
    EXPECT_EQ(boxes.texts(), (QStringList{kOwnQuestion, u"管理机构自身代码不能与下属单位代码一致!"_qs}));
    EXPECT_EQ(w->tab_1->currentIndex(), 0);
    EXPECT_EQ(w->dw_2->RowCount(), 0);

    // Yes and a save as a completing unit: the page goes away.
    boxes.clear();
    w->dw_1->SetItem(1, u"unit_level"_qs, u"2"_qs);
    boxes.answer(Yes);
    toUnitsPage(*w);
    EXPECT_EQ(boxes.texts(), (QStringList{kOwnQuestion, u"单位信息存储成功!"_qs}));
    EXPECT_EQ(w->tab_1->currentIndex(), 0);
    EXPECT_FALSE(w->unitsPageShown());
    // The row still carried the code "101" when its level became "2". The stored code is ".", so
    // saving a completing unit replaces whatever code the form held, and the collision that
    // stopped the previous save no longer matters.
    EXPECT_EQ(inst.value(QStringLiteral("select unit_code from userid")), u"."_qs);
    EXPECT_EQ(gs_usertype, vemb::UnitLevel::CompletingUnit);
}

TEST_F(UnitWindows, TheSubordinateUnitPageAsksAboutChangedInsertedAndDeletedRows) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("第一研究所"), 1);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("第二研究所"), 2);
    // Each case pairs a change to the list with an answer and a way out. The text in list is the
    // expected content of userlist in the form code=name, joined by commas in code order.
    struct Case {
        const char *what;
        std::function<void(w_glrz &)> change;
        int answer;
        bool leave;               // leave the page (else close the window)
        QString list;             // the table afterwards
    };
    const QString stored = u"101=第一研究所,102=第二研究所"_qs;
    auto modify = [this](w_glrz &w) { w.dw_2->SetItem(rowOf(*w.dw_2, u"101"_qs), u"unit_name"_qs, u"甲"_qs); };
    // cb_add makes the new row current, so GetRow() addresses it. Both the code and the name are
    // filled in to let the row pass the store's checks.
    auto insert = [](w_glrz &w) {
        w.cb_add->click();
        w.dw_2->SetItem(w.dw_2->GetRow(), u"unit_code"_qs, u"103"_qs);
        w.dw_2->SetItem(w.dw_2->GetRow(), u"unit_name"_qs, u"丙"_qs);
    };
    // cb_del removes the current row, so the row has to be selected first. The table keeps unit
    // 102 until the store runs, which is what the case answered with No shows.
    auto remove = [this](w_glrz &w) {
        w.dw_2->SetRow(rowOf(*w.dw_2, u"102"_qs));
        w.cb_del->click();
    };
    const std::vector<Case> cases = {
        {"modified, leave, yes", modify, Yes, true, u"101=甲,102=第二研究所"_qs},
        {"modified, leave, no", modify, No, true, stored},
        {"inserted, close, yes", insert, Yes, false, stored + u",103=丙"_qs},
        {"inserted, close, no", insert, No, false, stored},
        {"deleted, leave, yes", remove, Yes, true, u"101=第一研究所"_qs},
        {"deleted, close, yes", remove, Yes, false, u"101=第一研究所"_qs},
        {"deleted, close, no", remove, No, false, stored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A case answered with Yes changes the table, so every round starts again from the same
        // two units. The own unit is not touched and keeps level 1, without which there would be
        // no second page.
        inst.exec(QStringLiteral("delete from userlist"));
        utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("第一研究所"), 1);
        utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("第二研究所"), 2);
        auto w = glrz();
        toUnitsPage(*w);
        c.change(*w);
        // Drops any box that the change itself raised, so that the first text recorded is the
        // question on the way out. value(0) gives an empty string if no box came, which fails the
        // comparison without aborting the run.
        boxes.clear();
        boxes.answer(c.answer);
        if (c.leave)
            toOwnPage(*w);
        else
            w->cb_exit2->click();
        EXPECT_EQ(boxes.texts().value(0), c.leave ? kUnitsLeave : kUnitsExit);
        // The inner select sorts by code before the names are joined. For the inserted row
        // answered with Yes the result is "101=第一研究所,102=第二研究所,103=丙".
        EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code || '=' || unit_name) from (select * from "
                                            "userlist order by unit_code)")),
                  c.list);
        if (c.leave)
            EXPECT_EQ(w->tab_1->currentIndex(), 0);
        else
            EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(UnitWindows, ARefusedStoreKeepsTheUserOnTheSubordinateUnitPage) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("第一研究所"), 1);
    auto w = glrz();
    toUnitsPage(*w);
    w->cb_add->click();
    EXPECT_EQ(w->dw_2->GetRow(), 2);
    EXPECT_EQ(w->sle_1->text(), QString()) << "the edits show the new row";
    w->dw_2->SetItem(2, u"unit_code"_qs, u"101"_qs);

    boxes.answer(Yes);
    // The tab has to move before the question can be asked, and the refused store sends it back.
    // The index is therefore 1 again when the call returns, with the duplicate row still there to
    // be corrected.
    toOwnPage(*w);
    EXPECT_EQ(boxes.texts(), (QStringList{kUnitsLeave, u"代码不能重复!"_qs}));
    EXPECT_EQ(w->tab_1->currentIndex(), 1);
    EXPECT_EQ(w->dw_2->RowCount(), 2) << "nothing is removed";
    boxes.clear();
    boxes.answer(Yes);
    w->cb_exit2->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(inst.count(QStringLiteral("userlist")), 1);

    // Adding after a row that breaks the rules adds nothing.
    w->dw_2->SetItem(2, u"unit_code"_qs, u"12"_qs);
    boxes.clear();
    // "12" has two characters where three are required. The existing rows are checked before a new
    // one is inserted, so the count stays at 2.
    w->cb_add->click();
    EXPECT_EQ(boxes.texts(), QStringList{u"单位代码必须为三位！！！"_qs});
    EXPECT_EQ(w->dw_2->RowCount(), 2);
}

TEST_F(UnitWindows, TheEditsBelowTheListWriteIntoTheirRowAndRefuseWhatDoesNotFit) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("第一研究所"), 1);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("第二研究所"), 2);
    auto w = glrz();
    toUnitsPage(*w);
    // sle_1, sle_2 and sle_5 edit the address, postcode and e-mail of whichever row is current, so
    // the row is selected before anything is typed.
    const long r101 = rowOf(*w->dw_2, u"101"_qs);
    w->dw_2->SetRow(r101);
    type(w->sle_1, u"上海市徐汇区"_qs);
    type(w->sle_2, u"2000x"_qs);   // the edits pass no rule; the store checks
    EXPECT_EQ(w->dw_2->GetItemString(r101, u"unit_addr"_qs), u"上海市徐汇区"_qs);
    // Another row shows its own values.
    w->dw_2->SetRow(rowOf(*w->dw_2, u"102"_qs));
    EXPECT_EQ(w->sle_1->text(), u"第二研究所地址"_qs);

    // Too wide for the column (100 GBK bytes): told, not cut.
    boxes.clear();
    // 60 characters would fit a limit of 100 characters, but each takes two bytes in GBK, which
    // makes 120 bytes. The case thus proves that the width is counted in bytes.
    type(w->sle_5, QString(60, u'邮'));
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastText().contains(u"100"_qs)) << qPrintable(boxes.lastText());
    EXPECT_EQ(w->dw_2->GetItemString(w->dw_2->GetRow(), u"unit_email"_qs), u"sub@example.cn"_qs);
    w->sle_5->setText(u"ok@example.cn"_qs);

    boxes.clear();
    // Row 102 is current while the bad postcode "2000x" sits in row 101, so the save has to look
    // beyond the current row. It then moves to row 101, and the corrected postcode typed next
    // relies on that move.
    w->cb_save2->click();
    EXPECT_EQ(boxes.texts(), QStringList{u"邮政编码为数字"_qs});
    EXPECT_EQ(w->save_flag, u"N"_qs);
    EXPECT_EQ(w->dw_2->GetRow(), rowOf(*w->dw_2, u"101"_qs)) << "the row to correct becomes current";
    type(w->sle_2, u"200031"_qs);
    boxes.clear();
    w->cb_save2->click();
    // A successful save of this list shows no box, unlike the own unit page, which reports
    // success.
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(inst.value(QStringLiteral("select unit_addr || unit_zip from userlist where unit_code = '101'")),
              u"上海市徐汇区200031"_qs);
}

// Closing with the cursor in an edit below the list once ran the edit's
// editingFinished on the half-destroyed window (and so did the other
// controls' signals): each window goes away on screen from each control.
TEST_F(UnitWindows, EveryWindowGoesAwayOnScreenWhereverTheCursorIs) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    utest::storeSubordinate(inst, QStringLiteral("101"), QStringLiteral("第一研究所"), 1);
    utest::storeSubordinate(inst, QStringLiteral("102"), QStringLiteral("第二研究所"), 2);
    // Holds functions that make a window, not windows, so that the helper can build one whenever
    // it needs it. Each lambda names unique_ptr<QWidget> as its result to fit one common type;
    // destroying through QWidget is correct because its destructor is virtual.
    const std::vector<std::pair<const char *, vtest::WindowMaker>> windows = {
        {"w_glrz own unit", [&]() -> std::unique_ptr<QWidget> { return glrz(); }},
        {"w_glrz subordinate units",
         [&]() -> std::unique_ptr<QWidget> {
             auto w = glrz();
             toUnitsPage(*w);
             // Makes a list row current, so the edits below the list have a row to write to when
             // the window is destroyed.
             w->dw_2->SetRow(2);
             return w;
         }},
        {"w_gljgdc", [&]() -> std::unique_ptr<QWidget> { return open<w_gljgdc>(); }},
        {"w_jgmdc", [&]() -> std::unique_ptr<QWidget> { return open<w_jgmdc>(); }},
        {"w_jgmdr", [&]() -> std::unique_ptr<QWidget> { return open<w_jgmdr>(); }},
        {"w_selectunit",
         [&]() -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<w_selectunit>(vemb::stockInstitutionLists(u"全部单位"_qs));
             w->show();
             QApplication::processEvents();
             w->tv_1->setCurrentItem(w->tv_1->topLevelItem(0));
             return w;
         }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        boxes.clear();
        // A count of 0 would mean that no control was tried, and the test would pass without
        // having checked anything.
        EXPECT_GT(vtest::destroyOnScreenFromEachControl(make), 0);
    }
}

TEST_F(UnitWindows, HelpAndTheSpreadsheet) {
    auto w = glrz(u"1"_qs);
    // Removes any help text the installation already has for this window, so the inserted row is
    // the only one that can reach the recorder.
    inst.exec(QStringLiteral("delete from window_h_t where windowname = 'w_glrz'"));
    inst.exec(QStringLiteral("insert into window_h_t (windowname, title, help) values ('w_glrz', '用户注册', "
                             "'注册本单位')"));
    w->cb_1->click();
    EXPECT_EQ(helpShown, QStringList{u"注册本单位"_qs});
    w->cb_excel->click();
    EXPECT_TRUE(QFile::exists(inst.path(QStringLiteral("userlist.xls"))));
    EXPECT_TRUE(boxes.lastText().startsWith(u"存储完毕！文件名为userlist.xls"_qs));
}

// ---- export and import ------------------------------------------------------------

TEST_F(UnitWindows, TheExportNeedsADirectoryAndConfirmsOnlyAPackageThatIsThere) {
    utest::storeOwnUnit(inst, QStringLiteral("ABC"), QStringLiteral("1"));
    QTemporaryDir out;
    auto w = open<w_gljgdc>();
    EXPECT_EQ(w->windowTitle(), u"导出用户注册信息"_qs);

    // Blanks count as no directory. The next step shows the same trimming on a real path, which
    // also gains a closing slash in the field and in the message.
    w->sle_1->setText(u"   "_qs);
    w->cb_3->click();
    EXPECT_EQ(boxes.texts(), QStringList{u"请选择导出文件目录"_qs});

    boxes.clear();
    w->sle_1->setText(u"  "_qs + out.path() + u" "_qs);
    w->cb_3->click();
    EXPECT_EQ(w->sle_1->text(), out.path() + u'/');
    EXPECT_EQ(boxes.texts(), QStringList{u"导出的'用户注册信息'信息存放在"_qs + out.path() +
                                         u"/目录下的jgb.zip文件中。"_qs});
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("jgb.zip"))));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("gljg.TXT"))));

    boxes.clear();
    // This directory does not exist. The export reports the failure and does not claim a package;
    // only the start of the text is compared, as the reason follows it.
    w->sle_1->setText(out.filePath(QStringLiteral("missing")));
    w->cb_3->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith(u"'用户注册信息'未能导出："_qs)) << qPrintable(boxes.lastText());

    // The older export is checked only where the external arj program is on the search path;
    // elsewhere this part is skipped and the test still passes.
    if (!QStandardPaths::findExecutable(QStringLiteral("arj")).isEmpty()) {
        auto old = open<w_jgmdc>();
        old->sle_1->setText(out.path());
        boxes.clear();
        old->cb_3->click();
        EXPECT_EQ(old->sle_1->text(), out.path()) << "the older window leaves the field";
        EXPECT_EQ(boxes.lastText(), u"导出的注册信息存放在"_qs + out.path() +
                                        u"目录下的jgb.arj文件中。使用v2.0版系统时，可使用该文件直接将注册信息导入。"_qs);
        EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("jgb.arj"))));
    }
}

// The drive and folder lists open inside the window and above its buttons.
TEST_F(UnitWindows, TheExportsPickerListsStayInsideTheWindowAndClearOfItsButtons) {
    QTemporaryDir drives;
    QList<vemb::Drive> list;
    // Twelve drives, and twenty long folder names in the first of them, make both lists long and
    // wide enough to press against the window's edges and buttons.
    for (int i = 0; i < 12; ++i) {
        const QString root = drives.filePath(QStringLiteral("drive%1").arg(i));
        QDir().mkpath(root);
        list.append({root, QStringLiteral("drive%1").arg(i), false, false});
    }
    for (int i = 0; i < 20; ++i)
        QDir().mkpath(list[0].root + QStringLiteral("/一个很长很长的导出文件夹名称_%1").arg(i));
    // The source is global and its lambda refers to the local list, so the former source must be
    // put back before this test ends. The placement check is a non-fatal EXPECT, so a failure
    // there still reaches the restoring call.
    vemb::DriveSource previous = vemb::setDriveSource([&] { return list; });
    auto w = open<w_gljgdc>();
    EXPECT_EQ(vtest::pickerPlacementFaults(w->cb_1, w->lb_2, w->cb_2, w->lb_1), QStringList());
    vemb::setDriveSource(previous);
}

TEST_F(UnitWindows, TheImportChoosesUnpacksAsksAndReplaces) {
    // A package from another management agency.
    QTemporaryDir out;
    utest::storeOwnUnit(inst, QStringLiteral("GLJ"), QStringLiteral("1"), QStringLiteral("上级机构"));
    utest::storeSubordinate(inst, QStringLiteral("301"), QStringLiteral("下属一"), 1);
    {
        // The inner scope destroys the export window before its package is renamed and the tables
        // are changed.
        auto e = open<w_gljgdc>();
        e->sle_1->setText(out.path());
        e->cb_3->click();
    }
    // The upper-case name makes the later import prove that the package is recognised regardless
    // of case.
    ASSERT_TRUE(QFile::rename(out.filePath(QStringLiteral("jgb.zip")), out.filePath(QStringLiteral("JGB.ZIP"))));
    // Turns the installation into a different one: a completing unit without subordinates. Code
    // "GLJ" and unit 301 can then come back only from the package.
    inst.exec(QStringLiteral("delete from userlist"));
    utest::storeOwnUnit(inst, QStringLiteral("."), QStringLiteral("2"), QStringLiteral("原单位"));
    gs_usertype = vemb::UnitLevel::CompletingUnit;

    auto w = open<w_jgmdr>();
    EXPECT_FALSE(w->cb_dr->isEnabled());
    nextFile = out.filePath(QStringLiteral("jgb1.zip"));
    boxes.clear();
    w->cb_1->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, u"导入文件选择:"_qs);
    EXPECT_EQ(requests[0].filter, u"files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ"_qs);
    EXPECT_EQ(boxes.texts(), QStringList{u"所选文件非机构信息文件，请重新选择！"_qs});
    EXPECT_FALSE(w->cb_dr->isEnabled());

    nextFile = out.filePath(QStringLiteral("JGB.ZIP"));
    boxes.clear();
    w->cb_1->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w->sle_1->text(), out.filePath(QStringLiteral("JGB.ZIP")));
    EXPECT_EQ(w->st_currpath->text(), out.path() + u'/');
    EXPECT_EQ(w->if_successarj, u"S"_qs);
    // Fatal, because click() on a disabled button does nothing and the steps below would then fail
    // for a misleading reason.
    ASSERT_TRUE(w->cb_dr->isEnabled());

    // Cancel changes nothing.
    boxes.answer(2);
    w->cb_dr->click();
    EXPECT_EQ(boxes.lastText(), u"导入信息将覆盖系统原有机构信息，继续吗？"_qs);
    // Here the default is Cancel, since going on overwrites the existing units; the question about
    // unsaved changes defaults to Yes.
    EXPECT_EQ(boxes.calls().last().defaultButton, 2);
    EXPECT_EQ(inst.value(QStringLiteral("select unit_name from userid")), u"原单位"_qs);

    boxes.clear();
    boxes.answer(1);
    w->cb_dr->click();
    EXPECT_EQ(boxes.texts(), (QStringList{u"导入信息将覆盖系统原有机构信息，继续吗？"_qs, u"数据导入成功!!"_qs}));
    EXPECT_EQ(inst.value(QStringLiteral("select unit_code || unit_name from userid")), u"GLJ上级机构"_qs);
    EXPECT_EQ(inst.value(QStringLiteral("select unit_code from userlist")), u"301"_qs);
    EXPECT_EQ(gs_usertype, vemb::UnitLevel::ManagementAgency);
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("JGB.ZIP")))) << "the package stays";

    // The members were used up; a second import says so.
    boxes.clear();
    boxes.answer(1);
    w->cb_dr->click();
    EXPECT_TRUE(boxes.lastText().startsWith(u"数据导入失败!"_qs));

    // A damaged package is not unpacked, and the earlier choice is dropped.
    QFile bad(out.filePath(QStringLiteral("sub/jgb.zip")));
    // The folder must exist before the file is opened for writing. A folder of its own lets the
    // damaged file bear the accepted name, so it is refused for its content and the good package
    // stays untouched.
    QDir(out.path()).mkdir(QStringLiteral("sub"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The text starts with the ZIP signature but no archive follows, so the failure comes from
    // unpacking.
    bad.write("PK\x03\x04 broken");
    bad.close();
    nextFile = bad.fileName();
    boxes.clear();
    w->cb_1->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith(u"文件未被成功解包！"_qs));
    EXPECT_FALSE(w->cb_dr->isEnabled());

    // A cancelled choice empties the path; the import then asks for a file.
    nextFile.reset();
    w->cb_1->click();
    EXPECT_EQ(w->sle_1->text(), QString());
    EXPECT_FALSE(w->cb_dr->isEnabled());
}

// ---- the institution picker --------------------------------------------------------

class PickerWindow : public UnitWindows {
protected:
    // The base must run first, because it checks the installation into which these rows go. The
    // last field is endlevel: 1 gives an institution an expand indicator, 0 does not. 110000003
    // has 1 but nothing beneath it, which provides the case of an expansion that finds no
    // children.
    void SetUp() override {
        UnitWindows::SetUp();
        for (const auto &r : std::vector<std::array<const char *, 3>>{{"110000000", "北京市科委", "1"},
                                                                       {"110000001", "北京一所", "0"},
                                                                       {"110000003", "北京三所", "1"},
                                                                       {"120000000", "天津市科委", "0"}})
            inst.exec(QStringLiteral("insert into unit (unitcode, item_9, endlevel) values (?, ?, ?)"),
                      {QString::fromLatin1(r[0]), QString::fromUtf8(r[1]), QString::fromLatin1(r[2]).toInt()});
    }
    // The label becomes the text of the root and part of the window title; an empty one produces
    // the root that cannot be chosen.
    std::unique_ptr<w_selectunit> picker(const QString &label = u"全部单位"_qs) {
        auto w = std::make_unique<w_selectunit>(vemb::stockInstitutionLists(label));
        w->show();
        QApplication::processEvents();
        return w;
    }
    QTreeWidgetItem *root(w_selectunit &w) { return w.tv_1->topLevelItem(0); }
};

TEST_F(PickerWindow, TheTreeOffersTheLevelsAndOkReturnsTheChoice) {
    auto w = picker();
    EXPECT_EQ(w->windowTitle(), u"请选择全部单位:"_qs);
    QTreeWidgetItem *r = root(*w);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isExpanded());
    ASSERT_EQ(r->childCount(), 2);
    QTreeWidgetItem *beijing = r->child(0);
    EXPECT_EQ(beijing->text(0), u"北京市科委"_qs);
    EXPECT_EQ(beijing->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(r->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    // Expanding loads the children, so child(0) and child(1) may be used only after this.
    beijing->setExpanded(true);
    ASSERT_EQ(beijing->childCount(), 2);
    EXPECT_EQ(beijing->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    // A third-level institution with endlevel 1 shows its expand indicator;
    // there is no fourth level, so expanding it adds nothing and the
    // indicator goes.
    QTreeWidgetItem *third = beijing->child(1);
    EXPECT_EQ(third->text(0), u"北京三所"_qs);
    EXPECT_EQ(third->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    third->setExpanded(true);
    EXPECT_EQ(third->childCount(), 0);
    EXPECT_NE(third->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // A second expansion reads nothing again.
    inst.exec(QStringLiteral("insert into unit (unitcode, item_9, endlevel) values ('110000002', '北京二所', 0)"));
    // Collapsing first is necessary, since expanding an open item does nothing. Another read would
    // find 110000002 and make three children, so a count of 2 shows that the loaded ones are kept.
    beijing->setExpanded(false);
    beijing->setExpanded(true);
    EXPECT_EQ(beijing->childCount(), 2);

    // A choice, then the root: OK returns the choice.
    w->tv_1->setCurrentItem(beijing->child(0));
    w->tv_1->setCurrentItem(r);
    // The root is current at this point, yet the code of the institution chosen before it is
    // returned: moving to the root does not clear the choice.
    w->cb_1->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->returnValue(), std::optional<QString>(u"110000001"_qs));

    // OK before any choice returns "", as Cancel does.
    w = picker();
    w->cb_1->click();
    // The expected value is an optional that holds an empty string, not an empty optional; the two
    // compare as different.
    EXPECT_EQ(w->returnValue(), std::optional<QString>(QString()));
    w = picker();
    w->cb_2->click();
    EXPECT_EQ(w->returnValue(), std::optional<QString>(QString()));

    // An empty root text cannot be chosen.
    w = picker(QString());
    boxes.clear();
    w->cb_1->click();
    EXPECT_EQ(boxes.texts(), QStringList{u"不能选择单位名！"_qs});
    EXPECT_EQ(boxes.lastTitle(), u"错误"_qs);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PickerWindow, TheSearchListsNamesAndItsChoiceOutlivesTheWayBack) {
    auto w = picker();
    w->sle_1->setText(u"   "_qs);
    w->cb_3->click();
    EXPECT_TRUE(w->tv_1->isVisible()) << "blanks only leave the view";
    w->sle_1->setText(u" 科委 "_qs);
    // The search text is trimmed and matched inside the names: "科委" finds 北京市科委 and 天津市科委 but
    // neither of the two institutes.
    w->cb_3->click();
    EXPECT_FALSE(w->tv_1->isVisible());
    ASSERT_TRUE(w->dw_1->isVisible());
    ASSERT_EQ(w->dw_1->RowCount(), 2);
    EXPECT_EQ(w->dw_1->GetItemString(1, u"item_9"_qs), u"北京市科委"_qs);
    // Raises the list's signal directly in place of a mouse click. Row 2 is 天津市科委, so OK must
    // return 120000000 even after cb_4 has brought the tree back.
    emit w->dw_1->clicked(2, 2);
    w->cb_4->click();
    EXPECT_TRUE(w->tv_1->isVisible());
    w->cb_1->click();
    EXPECT_EQ(w->returnValue(), std::optional<QString>(u"120000000"_qs));
}

} // namespace
