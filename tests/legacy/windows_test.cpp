// The older import window and the renumbering tool on screen (offscreen),
// driven as the user drives them, on SQLite and PostgreSQL.

#include "legacy/ui/w_item4.h"
#include "legacy/ui/w_sjdr.h"
#include "legacy/ui/w_vembgmjj.h"

#include "app/startup.h"
#include "legacy_support.h"
#include "older_support.h"
#include "app/appcontext.h"
#include "runtime/profile.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"
#include "support/lifetime.h"
#include "support/scriptedboxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::ImportTarget;
using vemb::MemberRole;
using vemb::PackageName;
using vemb::UnitAttribute;

const PackageName kCoded123{PackageName::Kind::Coded, QStringLiteral("123")};
const PackageName kFixed{PackageName::Kind::Fixed, QString()};

// The windows work on the globals sqlca and gs_apppath, so the fixture points both at temporary
// places and restores the path afterwards. File choice, unit choice, message boxes and the
// follow-up window are answered by the test, so nothing waits for a user.
class OlderWindows : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(sqlca, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        ASSERT_TRUE(appDir.isValid());
        savedAppPath = gs_apppath;
        // The trailing slash is needed because file names are appended directly, as in the ini
        // path read after the save.
        gs_apppath = appDir.path() + u'/';
        ltest::run(sqlca, "delete from userid");
        // Leaves one row in userid, with a code different from the units 101 and 123 that the
        // tests choose, so a save under the installation's own code would show.
        ltest::run(sqlca, "insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '本机构', '1')");
        // Records each request before answering, so a test can also prove that no dialog was
        // opened. An unset nextFile returns no file.
        previousFiles = rt::setFileOpenHandler([this](const rt::FileOpenRequest &r) -> std::optional<QString> {
            requests.append(r);
            return nextFile;
        });
        // The follow-up window of the other library, recorded.
        rt::registerWindow(QStringLiteral("w_jsxh_prompt"), [this](QWidget *, const rt::WindowParm &) {
            opened << QStringLiteral("w_jsxh_prompt");
            return std::optional<QString>();
        });
    }
    void TearDown() override {
        // The installed handler captures this fixture and must not outlive it.
        rt::setFileOpenHandler(previousFiles);
        gs_apppath = savedAppPath;
    }
    // The hooks are set before show(). The chooser ignores which button asked and returns the same
    // unit for both. It copies unitCode, because the window keeps the function after this call has
    // returned.
    std::unique_ptr<w_sjdr> openSjdr(const QString &unitCode = u"123"_qs) {
        auto w = std::make_unique<w_sjdr>();
        w->chooseUnit = [unitCode](UnitAttribute) { return ImportTarget{unitCode, u"某某单位"_qs}; };
        w->showNamesakes = [this](const QString &name, const QString &unit) { namesakes << name + u';' + unit; };
        w->show();
        // Lets work that was queued by opening the window finish before the test clicks anything.
        QApplication::processEvents();
        return w;
    }
    long long count(const char *table) {
        return sqlca.selectValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)))->toLongLong();
    }

    std::unique_ptr<vtest::TempDatabase> db;
    QTemporaryDir appDir;
    QTemporaryDir packages;
    QString savedAppPath;
    vtest::ScriptedBoxes boxes;
    std::optional<QString> nextFile;
    QList<rt::FileOpenRequest> requests;
    rt::FileOpenHandler previousFiles;
    QStringList opened;
    QStringList namesakes;
};

INSTANTIATE_TEST_SUITE_P(Dbms, OlderWindows, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(OlderWindows, OpensWithTheSearchColumnsNoUnitSelectedAndTheChoiceRefused) {
    auto w = openSjdr();
    ASSERT_EQ(w->ddlb_pccol->count(), 8);
    // An entry is the visible label, padding, and the column name after the slash, so the chosen
    // text itself says which column is searched.
    EXPECT_EQ(w->ddlb_pccol->itemText(0), QStringLiteral("部门地方登记号") + QString(56, u' ') + QStringLiteral("/item_120"));
    EXPECT_EQ(w->ddlb_pccol->currentText(), QStringLiteral("成果名称") + QString(40, u' ') + QStringLiteral("/item_3"));
    EXPECT_FALSE(w->rb_dw->isChecked());
    EXPECT_FALSE(w->rb_jg->isChecked());
    // None of the later steps is open yet; each is enabled by the step before it.
    for (QPushButton *b : {w->cb_dr, w->cb_pc, w->cb_del, w->cb_save, w->cb_tmfg})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
    w->cb_1->click();
    EXPECT_EQ(boxes.lastText(), u"必须选择单位代码！");
    EXPECT_EQ(boxes.lastTitle(), u"提示信息");
    // The refusal comes before the file dialog, not after a file has been picked.
    EXPECT_TRUE(requests.isEmpty());
}

// Walks the whole path of one package: unit, choice, load, check, save. The enabled buttons are
// checked between the steps because they enforce this order.
TEST_P(OlderWindows, TheUnitButtonFillsTheCodeAndAnArjPackageIsLoadedCheckedAndSaved) {
    auto w = openSjdr();
    w->rb_jg->click();
    EXPECT_EQ(w->st_jgdm->text(), u"123");
    nextFile = ltest::writeArj(ltest::olderPackage(kCoded123, 3, u"123"_qs), packages.path(), u"CGSB123.ARJ"_qs);
    w->cb_1->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, u"导入文件选择:");
    EXPECT_EQ(requests[0].filter, u"ARJ files(*.ARJ),*.ARJ");
    EXPECT_EQ(w->st_drwjjb->text(), u"S");
    ASSERT_TRUE(w->cb_dr->isEnabled()) << qPrintable(boxes.lastText());
    w->cb_dr->click();
    EXPECT_EQ(boxes.lastText(), u"数据导入成功!请排重后，再进行存储!!!");
    EXPECT_EQ(w->dw_1->RowCount(), 3);
    EXPECT_TRUE(w->sle_2->text().startsWith(u"总共导入：3"_qs));
    // After a load, the choice and the load are both closed and only the check is open, so a
    // second package cannot be mixed into rows that are not yet stored.
    EXPECT_FALSE(w->cb_dr->isEnabled());
    EXPECT_FALSE(w->cb_1->isEnabled());
    EXPECT_TRUE(w->cb_pc->isEnabled());
    EXPECT_FALSE(w->cb_save->isEnabled());

    w->cb_pc->click();
    EXPECT_EQ(boxes.lastText(), u"请进行存储!!!");
    ASSERT_TRUE(w->cb_save->isEnabled());
    w->cb_save->click();
    ASSERT_TRUE(w->saved()) << qPrintable(boxes.lastText());
    EXPECT_EQ(count("vemb"), 3);
    // Two units, three completers and one patent for each of the three achievements.
    EXPECT_EQ(count("cgwcdw"), 6);
    EXPECT_EQ(count("cgwcr"), 9);
    EXPECT_EQ(count("zlqk"), 3);
    // Numbered anew under the chosen unit, marked as imported.
    EXPECT_EQ(sqlca.selectValue("select count(*) from vemb where item_dqdm = '123' and item_sjdr = '1' "
                                "and item_4 like '2025%'")
                  ->toLongLong(),
              3);
    EXPECT_EQ(rt::ProfileString(gs_apppath + QString::fromLatin1(vemb::kIniFile), u"sjdr"_qs, u"lauto"_qs, QString()),
              u"1");
    EXPECT_TRUE(opened.contains(u"w_jsxh_prompt"_qs));
    // The save returns the window to its first step, ready for another package, and closes itself
    // against a second click.
    EXPECT_TRUE(w->cb_1->isEnabled());
    EXPECT_FALSE(w->cb_save->isEnabled());
}

// The packages carry unit codes 777 and 555 while the chosen unit is 101, so the origin of any
// stray row can be told.
TEST_P(OlderWindows, ARefusedLoadThenAGoodOneStoresNoRowOfTheRefusedPackage) {
    auto w = openSjdr(u"101"_qs);
    w->rb_dw->click();
    EXPECT_EQ(w->st_wcdw->text(), u"101");
    // The refused package: completers empty, and its own achievements.
    itest::Package bad = ltest::olderPackage(kFixed, 2, u"777"_qs);
    bad.set(ltest::upperName(MemberRole::Completers, kFixed), QByteArray());
    nextFile = ltest::writeArj(bad, packages.path(), u"cgsbqy.arj"_qs);
    w->cb_1->click();
    w->cb_dr->click();
    EXPECT_EQ(boxes.lastText(), u"数据导入失败!");
    // After a refusal both buttons stay open: the user may try the load again or choose another
    // file.
    EXPECT_TRUE(w->cb_1->isEnabled());
    EXPECT_TRUE(w->cb_dr->isEnabled());

    nextFile = ltest::writeArj(ltest::olderPackage(kFixed, 2, u"555"_qs), packages.path(), u"CGSBQY.ARJ"_qs);
    w->cb_1->click();
    w->cb_dr->click();
    ASSERT_EQ(boxes.lastText(), u"数据导入成功!请排重后，再进行存储!!!");
    w->cb_pc->click();
    w->cb_save->click();
    ASSERT_TRUE(w->saved()) << qPrintable(boxes.lastText());
    EXPECT_EQ(count("vemb"), 2);
    // Two achievements with two units each. The four unit rows of the refused package would have
    // made it 8.
    EXPECT_EQ(count("cgwcdw"), 4);
    EXPECT_EQ(count("cgwcr"), 6);
    EXPECT_EQ(count("jdwyhmd"), 4);
    // Rows of both packages would show here: 777 if refused rows survived, 555 if the good ones
    // had not been moved to the chosen unit.
    EXPECT_EQ(sqlca.selectValue("select count(*) from cgwcdw where item_dqdm <> '101'")->toLongLong(), 0);
}

// After the stored 41 the three loaded achievements get 42, 43 and 44. The blocking patent row
// holds 44, so the save has already passed the first two numbers when it fails, and there is
// something to roll back.
TEST_P(OlderWindows, TheSaveNumbersAfterTheStoredMaximumAndAFailureStoresNothing) {
    // The highest stored number of 2025 under 101 carries the sequence 41.
    ltest::run(sqlca, "insert into vemb (item_4, item_dqdm, item_3, item_9) values ('2025000041', '101', '旧成果', '别处')");
    // A patent row already holding the last new number's key makes the save fail.
    ltest::run(sqlca, "insert into zlqk (item_4, item_dqdm, item_no) values ('2025000044', '101', 1)");
    auto w = openSjdr(u"101"_qs);
    w->rb_dw->click();
    nextFile = ltest::writeArj(ltest::olderPackage(kFixed, 3, u"555"_qs), packages.path(), u"cgsbqy.arj"_qs);
    w->cb_1->click();
    w->cb_dr->click();
    w->cb_pc->click();
    w->cb_save->click();
    EXPECT_FALSE(w->saved());
    EXPECT_TRUE(boxes.lastText().startsWith(u"数据存储失败，库中数据未作任何改变："_qs)) << qPrintable(boxes.lastText());
    // What remains is what the test inserted: one achievement and one patent row, and no unit rows
    // at all.
    EXPECT_EQ(count("vemb"), 1);
    EXPECT_EQ(count("cgwcdw"), 0);
    EXPECT_EQ(count("zlqk"), 1);
    // The loaded rows stay in the window and the save stays open, so it can be repeated without
    // loading again.
    EXPECT_TRUE(w->cb_save->isEnabled());
    EXPECT_TRUE(opened.isEmpty());

    // Removes the obstacle only; the same window then saves the same rows.
    ltest::run(sqlca, "delete from zlqk");
    w->cb_save->click();
    ASSERT_TRUE(w->saved()) << qPrintable(boxes.lastText());
    // The second attempt uses 42 to 44 again, so the failed one consumed no numbers.
    EXPECT_EQ(sqlca.selectValue("select count(*) from vemb where item_dqdm = '101' and item_4 in "
                                "('2025000042', '2025000043', '2025000044')")
                  ->toLongLong(),
              3);
    // Three completers under the middle number show that child rows were numbered along with their
    // own achievement.
    EXPECT_EQ(sqlca.selectValue("select count(*) from cgwcr where item_dqdm = '101' and item_4 = '2025000043'")
                  ->toLongLong(),
              3);
}

TEST_P(OlderWindows, AStoredNamesakeStopsTheCheckAndTheOverwriteAsksAndReplacesItInTheSave) {
    ltest::storeWithChildren(sqlca, u"2020000001"_qs, u"123"_qs);
    // Gives the stored achievement the name and unit of one in the sample package. Its number is
    // from 2020, so it cannot be confused with the 2025 numbers of the import.
    ltest::run(sqlca, "update vemb set item_3 = '成果2', item_9 = '某某研究所' where item_4 = '2020000001'");
    auto w = openSjdr();
    w->rb_jg->click();
    nextFile = ltest::writeArj(ltest::olderPackage(kCoded123, 3, u"123"_qs), packages.path(), u"cgsb123.arj"_qs);
    w->cb_1->click();
    w->cb_dr->click();
    w->cb_pc->click();
    // A single entry, since the check stops at the first namesake and leaves the save closed.
    EXPECT_EQ(namesakes, QStringList{u"成果2;某某研究所"_qs});
    EXPECT_FALSE(w->cb_save->isEnabled());
    // The row it stopped at is the current one, and marked.
    ASSERT_GT(w->dw_1->GetRow(), 0);
    EXPECT_EQ(w->dw_1->GetItemString(w->dw_1->GetRow(), u"item_3"_qs).trimmed(), u"成果2");
    EXPECT_TRUE(w->dw_1->IsSelected(w->dw_1->GetRow()));
    // GetSelectedRow() searches after the row it is given, so 0 means that no later row is marked.
    EXPECT_EQ(w->dw_1->GetSelectedRow(w->dw_1->GetRow()), 0);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: "_qs + QString::number(w->dw_1->GetRow()));

    boxes.answer(2);   // not now: nothing is deleted
    w->cb_tmfg->click();
    // The question states how many stored achievements would be replaced, and it is asked before
    // anything is deleted.
    EXPECT_TRUE(boxes.lastText().contains(u"库中有1条成果"_qs)) << qPrintable(boxes.lastText());
    EXPECT_EQ(count("vemb"), 1);
    EXPECT_FALSE(w->saved());

    boxes.answer(1);
    w->cb_tmfg->click();
    ASSERT_TRUE(w->saved()) << qPrintable(boxes.lastText());
    // The three imported ones. Had the old record survived there would be four.
    EXPECT_EQ(count("vemb"), 3);
    EXPECT_EQ(sqlca.selectValue("select count(*) from vemb where item_4 = '2020000001'")->toLongLong(), 0);
    // The ledger row stored with the old achievement is removed with it, and the import adds none.
    EXPECT_EQ(count("dcqkk"), 0);
}

// The other way out of a namesake: the loaded copy is dropped and the stored record stays.
TEST_P(OlderWindows, TheHiddenRemovalDropsLoadedAchievementsThatAreStoredWithTheirChildRows) {
    ltest::storeWithChildren(sqlca, u"2020000001"_qs, u"123"_qs);
    ltest::run(sqlca, "update vemb set item_3 = '成果2', item_9 = '某某研究所' where item_4 = '2020000001'");
    auto w = openSjdr();
    w->rb_jg->click();
    nextFile = ltest::writeArj(ltest::olderPackage(kCoded123, 3, u"123"_qs), packages.path(), u"cgsb123.arj"_qs);
    w->cb_1->click();
    w->cb_dr->click();
    w->cb_pcsc->click();
    EXPECT_EQ(boxes.lastText(), u"请进行存储!!!");
    EXPECT_EQ(w->dw_1->RowCount(), 2);
    // Three rows for each of the two remaining achievements; with the dropped one's rows there
    // would be nine.
    EXPECT_EQ(w->dw_3->RowCount(), 6);
    EXPECT_EQ(w->sle_2->text(), u"编辑区记录数: 2");
    // The removal opens the save directly, with no separate check through cb_pc.
    EXPECT_TRUE(w->cb_save->isEnabled());
    EXPECT_EQ(count("vemb"), 1);   // the stored one is not touched
}

TEST_P(OlderWindows, TheRenumberingToolAsksWithTheCountAndListsTheNewNumbers) {
    for (const char *n : {"2005000017", "2005000009", "2005000004"})
        ltest::storeWithChildren(sqlca, QString::fromLatin1(n), u"101"_qs);
    auto w = std::make_unique<w_item4>();
    w->show();
    QApplication::processEvents();
    w->sle_2->setText(u"2005000100"_qs);
    w->sle_3->setText(u"101"_qs);
    boxes.answer(2);
    w->cb_1->click();
    // The range is known before anything is written: three records from 100 end at 100 + 3 - 1 =
    // 102.
    EXPECT_TRUE(boxes.lastText().contains(u"的3条成果重新编号为2005000100至2005000102"_qs)) << qPrintable(boxes.lastText());
    // The highest old number is still there, so the declined question wrote nothing.
    EXPECT_EQ(sqlca.selectValue("select max(item_4) from vemb")->toString(), u"2005000017");

    boxes.answer(1);
    w->cb_1->click();
    EXPECT_TRUE(boxes.lastText().startsWith(u"重新编号完成：3条成果改号，导出记录3条随之改号。"_qs))
        << qPrintable(boxes.lastText());
    // The counter table is not renumbered, and the closing message names it to the user.
    EXPECT_TRUE(boxes.lastText().contains(u"vemb_dmtj"_qs));
    ASSERT_EQ(w->dw_1->RowCount(), 3);
    // The list is read again after the run and keeps its falling order, so the highest new number
    // is in row 1.
    EXPECT_EQ(w->dw_1->GetItemString(1, u"item_4"_qs), u"2005000102");
    EXPECT_EQ(w->dw_1->GetItemString(3, u"item_4"_qs), u"2005000100");
    EXPECT_EQ(sqlca.selectValue("select count(*) from cgwcr where item_4 between '2005000100' and '2005000102'")
                  ->toLongLong(),
              3);

    // The number field keeps its value, so the empty code alone causes the refusal.
    w->sle_3->clear();
    w->cb_1->click();
    EXPECT_EQ(boxes.lastText(), u"'最大值'及'地区码'不能为空");
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息");
}

// The tool has two separate steps: cb_1 writes the text file and cb_2 stores the keys. The checks
// between the clicks keep them apart.
TEST_P(OlderWindows, TheKeyFillingToolWritesTheFileWhereTheUserSaysAndTheKeysOnUpdate) {
    ltest::run(sqlca, "insert into vemb_gmjj (gmjj_no, rept_cgid) values (1, 123)");
    ltest::run(sqlca, "insert into vemb_gmjj (gmjj_no, rept_cgid) values (2, 0)");
    auto w = std::make_unique<w_vembgmjj>();
    const QString file = packages.filePath(u"keys.txt"_qs);
    // Replaces the file dialog and must be set before the click that asks for the name.
    w->chooseOutputFile = [file]() { return std::optional<QString>(file); };
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->dw_1->RowCount(), 2);
    w->cb_1->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The key is rept_cgid padded with zeros to 20 digits, so 123 becomes 17 zeros and 123, and 0
    // becomes 20 zeros. A tab follows each field, the last one too, and lines end in CR LF.
    EXPECT_EQ(bytes, QByteArray("1\t123\t00000000000000000123\t\r\n2\t0\t00000000000000000000\t\r\n"));
    // Writing the file has not touched the table yet.
    EXPECT_EQ(sqlca.selectValue("select count(*) from vemb_gmjj where vembid is not null")->toLongLong(), 0);
    w->cb_2->click();
    EXPECT_TRUE(boxes.lastText().startsWith(u"键值存储成功"_qs)) << qPrintable(boxes.lastText());
    EXPECT_EQ(sqlca.selectValue("select vembid from vemb_gmjj where gmjj_no = 1")->toString(), u"00000000000000000123");
}

TEST_P(OlderWindows, TheSearchFillsTheSearchTableAndOpensItsList) {
    ltest::storeWithChildren(sqlca, u"2020000001"_qs, u"123"_qs);
    auto w = openSjdr();
    w->cb_3->click();
    EXPECT_EQ(boxes.lastText(), u"请输入搜索内容");
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息");
    // Three inputs in turn: nothing entered, no match, one match. The spaces around the text must
    // be dropped, or 成果2020 would not be found in the stored name.
    w->sle_ss->setText(u" 没有的名称 "_qs);
    w->cb_3->click();
    EXPECT_EQ(boxes.lastText(), u"没有满足条件的成果");
    w->sle_ss->setText(u" 成果2020 "_qs);
    w->cb_3->click();
    EXPECT_EQ(count("vemb_pc"), 1);
    // The list is a child of the window, found by its object name. It is not modal: click() has
    // returned and the dialog is still visible.
    auto *list = w->findChild<QDialog *>(QStringLiteral("w_vemb_pc"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
}

// The match is exact and sensitive to case: W_SJDR is refused, and so is w_sjdr_copy, which merely
// begins with an accepted name. The main and login windows cannot be opened this way.
TEST(OpenByName, TheNamesTheStartUpAccepts) {
    for (const char *n : {"w_sjdr", "w_item4", "w_sjdr2", "w_vembgmjj", "w_sjdc_dfjlxx"})
        EXPECT_TRUE(vemb::isOpenableWindow(QString::fromLatin1(n))) << n;
    for (const char *n : {"w_main", "w_login", "", "W_SJDR", "w_sjdr_copy"})
        EXPECT_FALSE(vemb::isOpenableWindow(QString::fromLatin1(n))) << n;
}

TEST_P(OlderWindows, EveryWindowGoesAwayOnScreenWhereverTheCursorIs) {
    ltest::storeWithChildren(sqlca, u"2005000017"_qs, u"101"_qs);
    // Each entry is a function rather than a window, so a fresh one can be made for each
    // destruction. The return type is spelled out because a unique_ptr to the derived class would
    // otherwise be deduced.
    const std::vector<std::pair<const char *, vtest::WindowMaker>> windows = {
        {"w_sjdr", [&]() -> std::unique_ptr<QWidget> { return openSjdr(); }},
        {"w_item4",
         [&]() -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<w_item4>();
             w->show();
             QApplication::processEvents();
             return w;
         }},
        {"w_vembgmjj",
         [&]() -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<w_vembgmjj>();
             w->show();
             QApplication::processEvents();
             return w;
         }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        // The result counts the destructions carried out; zero would mean that nothing had been
        // tested.
        EXPECT_GT(vtest::destroyOnScreenFromEachControl(make), 0);
    }
}

} // namespace
