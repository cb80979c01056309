// The import window and the target chooser on screen (offscreen), driven as
// the user drives them.

#include "import/ui/w_jgxz.h"
#include "import/ui/w_sjdr_copy.h"
#include "import/ui/w_vemb_pc.h"
#include "import/ui/w_vemb_pc1.h"
#include "import/ui/importwindows.h"
#include "app/ui/w_main.h"

#include "import_support.h"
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
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ImportWindows : public ::testing::Test {
protected:
    // Leaves three units for the target chooser: ZZZ from userid, then ABC and DEF from userlist.
    // Tests rely on that order, as DEF is expected at row 3. gs_usertype is global state, so it is
    // set here for every test and cleared again in TearDown.
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        ASSERT_TRUE(packages.isValid());
        inst.exec(QStringLiteral("delete from userid"));
        inst.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '本机构', '1')"));
        inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_no) values ('ABC', '下属甲', 1)"));
        inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_no) values ('DEF', '下属乙', 2)"));
        gs_usertype = vemb::UnitLevel::ManagementAgency;
        // The lambda captures this fixture, so the former handler is kept and must be put back
        // before the fixture dies. Each request is recorded, then answered with whatever nextFile
        // holds at that moment, so a test sets nextFile before it clicks cb_1.
        previousFiles = rt::setFileOpenHandler([this](const rt::FileOpenRequest &r) -> std::optional<QString> {
            requests.append(r);
            return nextFile;
        });
    }
    void TearDown() override {
        rt::setFileOpenHandler(previousFiles);
        gs_usertype.reset();
    }
    // Shows the window and lets pending events run, because isVisible, focus and geometry mean
    // nothing for a window that was not shown. The caller owns the result, which is why tests can
    // still read chosen() or saved() after a click has closed the window.
    template <typename W, typename... A>
    std::unique_ptr<W> open(A &&...args) {
        auto w = std::make_unique<W>(std::forward<A>(args)...);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Writes a sample package of n achievements for unit ABC. The file name also decides the kind
    // of content through classifyPackageName, so changing a name can change what is written.
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    QString package(const QString &name, int n) {
        const QString path = packages.filePath(name);
        EXPECT_TRUE(itest::samplePackage(vemb::classifyPackageName(name), n, QStringLiteral("ABC")).write(path));
        return path;
    }

    vtest::TempInstallation inst;
    QTemporaryDir packages;
    vtest::ScriptedBoxes boxes;
    // Unset means the file dialog gives no file.
    std::optional<QString> nextFile;
    // Every file request in order, so that a test can check how often the dialog was asked for and
    // with which title.
    QList<rt::FileOpenRequest> requests;
    rt::FileOpenHandler previousFiles;
};

// The state before any package is picked. Visibility is checked on a window that is already shown,
// so a hidden control here is hidden in its own right and not through its parent.
TEST_F(ImportWindows, OpensWithTheSearchColumnsAndOnlyItsFirstButtonsUsable) {
    auto w = open<w_sjdr_copy>();
    ASSERT_EQ(w->ddlb_pccol->count(), 8);
    // An entry is the shown caption, a run of blanks and then a slash with the column name. The
    // number of blanks differs between entries (56 here, 40 for item_3), so the texts are compared
    // whole.
    EXPECT_EQ(w->ddlb_pccol->itemText(0), QStringLiteral("部门地方登记号") + QString(56, u' ') + QStringLiteral("/item_120"));
    EXPECT_EQ(w->ddlb_pccol->itemText(7), QStringLiteral("推荐单位") + QString(56, u' ') + QStringLiteral("/item_128"));
    EXPECT_EQ(w->ddlb_pccol->currentText(), QStringLiteral("成果名称") + QString(40, u' ') + QStringLiteral("/item_3"));
    EXPECT_EQ(w->is_pc_kind, u"xd");
    for (QPushButton *b : {w->cb_1, w->cb_3, w->cb_2, w->cb_help})
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    for (QPushButton *b : {w->cb_dr, w->cb_pc, w->cb_del, w->cb_save, w->cb_tmfg, w->cb_upyear})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
    for (QWidget *c : std::initializer_list<QWidget *>{w->cb_pcsc, w->rb_xs, w->rb_xd, w->rb_1, w->rb_dw, w->rb_jg,
                                                       w->gb_1, w->gb_5, w->st_dr, w->dw_2, w->dw_unit})
        EXPECT_FALSE(c->isVisible()) << qPrintable(c->objectName());
    EXPECT_TRUE(w->dw_1->isVisible());
    // Counts direct children only, hidden ones included. Adding or removing a control on the
    // window changes this number.
    EXPECT_EQ(w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 55);
}

// Follows one load from the file dialog to the filled lists. Picking the file enables cb_dr; the
// target unit is asked for when cb_dr is clicked, and the chosen code and name then appear in
// st_jgdm and st_jgmc.
TEST_F(ImportWindows, AnAgencyChoosesLoadsAndSeesTheCounts) {
    auto w = open<w_sjdr_copy>();
    // Held outside the lambda, which takes it by reference and counts its calls, so that the test
    // can tell that the chooser was asked exactly once.
    std::optional<vemb::ImportTarget> target = vemb::ImportTarget{QStringLiteral("ABC"), QStringLiteral("下属甲")};
    int chooserOpened = 0;
    w->chooseTarget = [&]() {
        ++chooserOpened;
        return target;
    };
    nextFile = package(QStringLiteral("cgsbABC.zip"), 12);
    w->cb_1->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, u"导入文件选择:");
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    EXPECT_EQ(w->sle_1->text(), *nextFile);
    EXPECT_EQ(w->st_drwjjb->text(), u"S");
    EXPECT_TRUE(w->cb_dr->isEnabled());

    w->cb_dr->click();
    EXPECT_EQ(chooserOpened, 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据导入成功!请排重后，再进行存储!!!"));
    EXPECT_EQ(w->dw_1->RowCount(), 12);
    // The sample spreads its achievements evenly over three kinds: 12 loaded gives 4 + 4 + 4.
    EXPECT_EQ(w->sle_2->text(), QStringLiteral("总共导入：12   其中：应用成果：4基础理论：4软科学：4"));
    EXPECT_EQ(w->st_jgdm->text(), u"ABC");
    EXPECT_EQ(w->st_jgmc->text(), u"下属甲");
    EXPECT_FALSE(w->cb_dr->isEnabled());
    EXPECT_FALSE(w->cb_1->isEnabled());
    for (QPushButton *b : {w->cb_del, w->cb_pc, w->cb_tmfg, w->cb_upyear})
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    // Loading does not open the way to saving. The duplicate check has to run through first, as
    // the ImportDuplicates tests show.
    EXPECT_FALSE(w->cb_save->isEnabled());
    EXPECT_FALSE(w->st_dr->isVisible());
    // Two rows for each of the 12 achievements.
    EXPECT_EQ(w->dw_2->RowCount(), 24);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 1");

    w->showCurrentRecord(12);
    EXPECT_EQ(w->dw_1->GetRow(), 12);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 12");
    // Row 0 stands for no current row, and the field shows it as a plain 0.
    w->showCurrentRecord(0);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 0");
    // Red until saved.
    const rt::DwColumn *local = w->dw_1->definition()->column(u"item_120");
    // Both the column and its colour function must exist before the function is called. It is
    // evaluated per row, so the same column can give another colour once the row is saved.
    ASSERT_TRUE(local && local->color);
    EXPECT_EQ(local->color(*w->dw_1, 1), 0xFF0000u);
}

// A load that breaks off must leave both cb_1 and cb_dr enabled, so the user can try again or pick
// another file, and must leave no rows behind in the edit area.
TEST_F(ImportWindows, AFailedLoadGivesThePackageButtonBack) {
    auto w = open<w_sjdr_copy>();
    w->chooseTarget = []() { return vemb::ImportTarget{QStringLiteral("ZZZ"), QStringLiteral("本机构")}; };
    itest::Package p = itest::samplePackage(vemb::classifyPackageName(QStringLiteral("cgsbqy.zip")), 2,
                                            QStringLiteral("AAA"));
    // Taking out the completers' table makes the package incomplete while its name stays
    // acceptable, so the file passes cb_1 and fails in cb_dr.
    p.remove(QStringLiteral("cgwcr.TXT"));
    nextFile = packages.filePath(QStringLiteral("cgsbqy.zip"));
    ASSERT_TRUE(p.write(*nextFile));
    w->cb_1->click();
    w->cb_dr->click();
    EXPECT_TRUE(boxes.lastText().startsWith(u"数据导入失败：成果完成人表为空")) << qPrintable(boxes.lastText());
    EXPECT_TRUE(w->cb_1->isEnabled());
    EXPECT_TRUE(w->cb_dr->isEnabled());
    EXPECT_EQ(w->dw_1->RowCount(), 0);

    // A wrong name: the notice, and nothing left to load.
    nextFile = package(QStringLiteral("cgsbAB.zip"), 1);
    w->cb_1->click();
    EXPECT_EQ(boxes.lastText(), u"所选文件非上报文件，请重新选择！");
    // cb_dr was still enabled from the failed load before. A refused file has to switch it off and
    // clear st_drwjjb, or the earlier package could be loaded under the new choice.
    EXPECT_FALSE(w->cb_dr->isEnabled());
    EXPECT_EQ(w->st_drwjjb->text(), u"");
}

// Four openings of the chooser: no suggested code, a suggested code, a cancel and a close. A
// preselected row is just a proposal; chosen() stays empty unless cb_1 confirms it.
TEST_F(ImportWindows, TheChooserPreselectsBySuggestedCodeAndGivesTheChosenUnit) {
    {
        auto w = open<w_jgxz>(vemb::ReportSource::CompletingUnit, QString());
        // One row from userid and two from userlist.
        ASSERT_EQ(w->dw_1->RowCount(), 3);
        EXPECT_EQ(w->st_1->text(), u"请选择本次上报成果归并机构");
        EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("unit_code")), u"ZZZ");
        EXPECT_EQ(w->dw_1->GetRow(), 1);
        EXPECT_TRUE(w->dw_1->IsSelected(1));
        w->cb_1->click();
        ASSERT_TRUE(w->chosen());
        EXPECT_EQ(w->chosen()->code, u"ZZZ");
        EXPECT_EQ(w->chosen()->name, u"本机构");
    }
    {
        // The package's code in another letter case.
        auto w = open<w_jgxz>(vemb::ReportSource::Institution, QStringLiteral("def"));
        // The lower-case def must find DEF, the third row. The highlight moves with it, so row 1
        // may not stay selected as well.
        EXPECT_EQ(w->dw_1->GetRow(), 3);
        EXPECT_TRUE(w->dw_1->IsSelected(3));
        EXPECT_FALSE(w->dw_1->IsSelected(1));
        w->cb_1->click();
        ASSERT_TRUE(w->chosen());
        EXPECT_EQ(w->chosen()->code, u"DEF");
    }
    {
        auto w = open<w_jgxz>(vemb::ReportSource::Institution, QStringLiteral("ABC"));
        // ABC is preselected here, so an empty result shows that the cancel drops the proposal
        // too.
        w->cb_2->click();
        EXPECT_FALSE(w->chosen());
    }
    {
        // The close box is a cancel.
        auto w = open<w_jgxz>(vemb::ReportSource::Institution, QStringLiteral("ABC"));
        w->close();
        EXPECT_FALSE(w->chosen());
    }
}

// Chosen from the frame's menu, the import window opens below the frame's
// menu and tool bars, not over them.
TEST_F(ImportWindows, OpensFromTheFramesMenuBelowItsMenuBar) {
    // Without this registration the frame would have no import window to open for m_sjdr.
    vemb::registerImportWindows();
    auto *frame = new w_main(std::nullopt);
    frame->show();
    QApplication::processEvents();
    // Menu bar and client area are mapped to global coordinates, because frameGeometry of a
    // top-level window is given in those.
    const QRect menu(frame->menuBar()->mapToGlobal(QPoint(0, 0)), frame->menuBar()->size());
    const int clientTop = frame->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    QRect opened;
    // Queued before choose, since the window is modal and choose returns after it has closed. The
    // timer fires inside that modal loop, notes the position and closes the window through cb_2.
    // If another widget is active, the rectangle stays null and the assertion after choose reports
    // it.
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<w_sjdr_copy *>(QApplication::activeModalWidget())) {
            opened = w->frameGeometry();
            w->cb_2->click();
        }
    });
    frame->choose(QStringLiteral("m_sjdr"));
    ASSERT_FALSE(opened.isNull()) << "the import window did not open";
    EXPECT_GE(opened.top(), clientTop);
    EXPECT_FALSE(opened.intersects(menu));
    frame->close();
    QApplication::processEvents();
}

// The chooser with nothing highlighted takes no row on 确定, however the
// list's current row stands; a click on a row highlights and chooses it.
TEST_F(ImportWindows, TheChooserConfirmsOnlyAHighlightedRow) {
    // XYZ matches none of the three units, so nothing is highlighted at the start and
    // GetSelectedRow gives 0.
    auto w = open<w_jgxz>(vemb::ReportSource::Institution, QStringLiteral("XYZ"));
    ASSERT_EQ(w->dw_1->RowCount(), 3);
    EXPECT_EQ(w->dw_1->GetSelectedRow(0), 0);
    boxes.clear();
    boxes.answer(1);   // stays open for a choice
    // A real mouse press and release at the button's centre, rather than click(), so the
    // confirmation runs through the same events as for a user.
    QTest::mouseClick(w->cb_1, Qt::LeftButton, {}, w->cb_1->rect().center());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("没有机构单位被选中"));
    EXPECT_EQ(boxes.lastTitle(), u"提示信息");
    EXPECT_FALSE(w->chosen());
    EXPECT_TRUE(w->isVisible());
    QTableView *grid = w->dw_1->grid();
    ASSERT_NE(grid, nullptr);
    // A hidden column has an empty rectangle and nothing to click on, so the first visible one is
    // looked up.
    int shownColumn = 0;
    while (grid->isColumnHidden(shownColumn))
        ++shownColumn;
    // The grid's model counts rows from 0 and the DataWindow from 1: model row 1 is DataWindow row
    // 2, which is unit ABC.
    const QRect second = grid->visualRect(grid->model()->index(1, shownColumn));
    // A click outside the viewport would miss the row and make the later failure hard to read, so
    // the position is checked first.
    ASSERT_TRUE(grid->viewport()->rect().contains(second.center()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(w->dw_1->IsSelected(2));
    QTest::mouseClick(w->cb_1, Qt::LeftButton, {}, w->cb_1->rect().center());
    ASSERT_TRUE(w->chosen());
    EXPECT_EQ(w->chosen()->code, u"ABC");
}

// The helper takes a factory and not a window, because it destroys what it is given and needs a
// new one for the next control. Requiring a result above 0 keeps the test from passing without
// having tried any control.
TEST_F(ImportWindows, EveryWindowGoesAwayOnScreenWhereverTheCursorIs) {
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([&]() -> std::unique_ptr<QWidget> { return open<w_sjdr_copy>(); }),
              0);
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([&]() -> std::unique_ptr<QWidget> {
                  return open<w_jgxz>(vemb::ReportSource::Institution, QStringLiteral("ABC"));
              }),
              0);
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([&]() -> std::unique_ptr<QWidget> {
                  return open<w_vemb_pc1>(QStringLiteral("成果1"), QStringLiteral("某某研究所"));
              }),
              0);
}

} // namespace

namespace {

// Runs one save that fails and one that succeeds on the same loaded package. The lauto entry and
// the follow-up window must both wait for the success, and the failed run must leave the window
// ready for a second try.
TEST_F(ImportWindows, TheSaveStoresTheLoadedPackageAndOnlyThenSetsLautoAndOpensThePrompt) {
    auto w = open<w_sjdr_copy>();
    w->chooseTarget = []() { return vemb::ImportTarget{QStringLiteral("ABC"), QStringLiteral("下属甲")}; };
    nextFile = package(QStringLiteral("cgsbABC.zip"), 3);
    w->cb_1->click();
    w->cb_dr->click();
    ASSERT_EQ(w->dw_1->RowCount(), 3);
    // The follow-up window of the other library.
    static QStringList opened;
    // The registration is not taken back in this test, so the list it writes to is static and
    // outlives the test body. It is emptied here in case the test runs more than once in a
    // process.
    opened.clear();
    rt::registerWindow(QStringLiteral("w_jsxh_prompt"), [](QWidget *, const rt::WindowParm &) -> std::optional<QString> {
        opened << QStringLiteral("w_jsxh_prompt");
        return std::nullopt;
    });
    const QString ini = inst.path(QStringLiteral("vemb10.ini"));
    // Reads the file anew on each call. The fallback "?" keeps a missing entry apart from a stored
    // 0.
    auto lauto = [&] { return rt::ProfileString(ini, QStringLiteral("sjdr"), QStringLiteral("lauto"), QStringLiteral("?")); };
    ASSERT_EQ(lauto(), u"0");

    // A stored number in the way of the last one: the save fails, says so,
    // writes nothing and can be run again.
    inst.exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no) values ('2025000003', 'ABC', 1)"));
    // The duplicate check is skipped in this test, so the button it would enable is switched on by
    // hand.
    w->cb_save->setEnabled(true);
    boxes.clear();
    w->cb_save->click();
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息");
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("存储成果的专利时出错：库中已有编号相同的记录")))
        << qPrintable(boxes.lastText());
    // The message speaks of the patents in words; the table name must not reach the user.
    EXPECT_FALSE(boxes.lastText().contains(QStringLiteral("zlqk"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 0);
    EXPECT_EQ(lauto(), u"0");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(w->cb_save->isEnabled());
    EXPECT_FALSE(w->st_save->isVisible());
    // Three completers for each of 3 achievements, still in the edit area because nothing was
    // saved.
    EXPECT_EQ(w->dw_3->RowCount(), 9);

    inst.exec(QStringLiteral("delete from zlqk"));
    boxes.clear();
    w->cb_save->click();
    // One notice: what was stored, before the follow-up window.
    ASSERT_EQ(boxes.count(), 1) << qPrintable(boxes.lastText());
    EXPECT_EQ(boxes.lastTitle(), u"提示信息");
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("数据存储完毕！\n存储科技成果3项")))
        << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 3);
    // All child rows arrive together with their achievements: 3 times 3.
    EXPECT_EQ(inst.count(QStringLiteral("cgwcr")), 9);
    EXPECT_EQ(lauto(), u"1");
    EXPECT_EQ(opened, QStringList{QStringLiteral("w_jsxh_prompt")});
    EXPECT_FALSE(w->cb_save->isEnabled());
    EXPECT_FALSE(w->cb_del->isEnabled());
    EXPECT_FALSE(w->cb_tmfg->isEnabled());
    EXPECT_FALSE(w->cb_upyear->isEnabled());
    EXPECT_TRUE(w->cb_1->isEnabled());
    EXPECT_FALSE(w->sle_3->isVisible());
    // After the save the child rows leave the edit area, while dw_1 keeps its rows, marked as
    // saved through item_sjdr.
    EXPECT_EQ(w->dw_3->RowCount(), 0);
    // Saved rows are black.
    EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("item_sjdr")), u"1");
    EXPECT_EQ(w->dw_1->definition()->column(u"item_120")->color(*w->dw_1, 1), 0x000000u);
}

} // namespace

namespace {

// A loaded package of three achievements whose first two ("成果1",
// "成果2") are stored already.
class ImportDuplicates : public ImportWindows {
protected:
    // The base set-up comes first, as it prepares the installation the inserts go into. The stored
    // rows must be in place before a test runs the check; the load itself does not react to them.
    void SetUp() override {
        ImportWindows::SetUp();
        w = open<w_sjdr_copy>();
        w->chooseTarget = []() { return vemb::ImportTarget{QStringLiteral("ABC"), QStringLiteral("下属甲")}; };
        // Replaces the list window with a record of what it would have been opened for, written as
        // name/unit.
        w->showNamesakes = [this](const QString &name, const QString &unit) { shown << name + u'/' + unit; };
        // The blanks before the name and after the unit are deliberate: this row must still count
        // as a namesake of the loaded 成果2, so the comparison has to trim both.
        inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb) values "
                                 "('2024000007', 'DEF', ' 成果2', '某某研究所 ', '1')"));
        inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb) values "
                                 "('2024000008', 'DEF', '成果1', '某某研究所', '1')"));
        // Same name as the third loaded achievement but another unit, so it is no duplicate. A
        // match needs both name and unit, which is why every later count speaks of two namesakes
        // and not three.
        inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb) values "
                                 "('2024000009', 'DEF', '成果3', '另一个所', '1')"));
        nextFile = package(QStringLiteral("cgsbABC.zip"), 3);
        w->cb_1->click();
        w->cb_dr->click();
        ASSERT_EQ(w->dw_1->RowCount(), 3);
    }
    QString nameAt(long row) { return w->dw_1->GetItemString(row, QStringLiteral("item_3")); }

    // Destroyed before the members of the base class, so the window is gone before the
    // installation it works on.
    std::unique_ptr<w_sjdr_copy> w;
    QStringList shown;
};

// Each click on cb_pc runs until the next duplicate or the end. The user settles a hit by deleting
// either the loaded or the stored achievement, then clicks again; cb_save is enabled when a run
// finds nothing more.
TEST_F(ImportDuplicates, TheCheckStopsAtEachStoredAchievementInNameOrderThenOffersTheSave) {
    boxes.clear();
    w->cb_pc->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("成果1/某某研究所")});
    EXPECT_EQ(nameAt(1), u"成果1");   // sorted by name
    EXPECT_EQ(w->dw_1->GetRow(), 1);
    EXPECT_TRUE(w->cb_del->isEnabled());
    EXPECT_FALSE(w->cb_save->isEnabled());
    EXPECT_EQ(boxes.count(), 0);

    // The loaded one is deleted from the edit area, with its child rows.
    const long completers = w->dw_3->RowCount();
    boxes.answer(1);
    w->cb_del->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("是否真的删除成果 '成果1' 吗？"));
    EXPECT_EQ(w->dw_1->RowCount(), 2);
    EXPECT_EQ(w->dw_3->RowCount(), completers - 3);
    EXPECT_EQ(w->sle_2->text(), QStringLiteral("编辑区记录数: 2"));

    w->cb_pc->click();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.back(), QStringLiteral("成果2/某某研究所"));
    // The stored one goes this time.
    inst.exec(QStringLiteral("delete from vemb where item_4 = '2024000007'"));
    boxes.clear();
    w->cb_pc->click();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请进行存储!!!"));
    EXPECT_FALSE(w->cb_pc->isEnabled());
    EXPECT_TRUE(w->cb_save->isEnabled());
    w->cb_save->click();
    EXPECT_TRUE(w->saved());
    // Of the three stored rows one was deleted, and two loaded ones are added: 3 - 1 + 2 = 4.
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 4);
    // After the save nothing acts on the stored rows.
    w->ddlb_pccol->activated(0);
    EXPECT_FALSE(w->cb_pc->isEnabled());
    w->cb_pc->click();
    EXPECT_EQ(shown.size(), 2);
}

// The row the check stops at is the current row, highlighted, with the
// focus; the mark follows the current row; the current-record field
// follows clicks (on no row: 0) and the arrow keys.
TEST_F(ImportDuplicates, TheCheckMarksTheRowItStopsAtAndTheFieldFollowsTheCurrentRow) {
    // Without an active window there is no focus widget to look at further down.
    w->activateWindow();
    QApplication::processEvents();
    w->cb_pc->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(nameAt(1), u"成果1");
    EXPECT_EQ(w->dw_1->GetRow(), 1);
    EXPECT_TRUE(w->dw_1->IsSelected(1));
    // Searches on from row 1; 0 means that no second row is highlighted.
    EXPECT_EQ(w->dw_1->GetSelectedRow(1), 0);
    QWidget *focus = QApplication::focusWidget();
    // The focus may sit on the DataWindow itself or on a widget inside it, such as its grid, so
    // both are accepted.
    EXPECT_TRUE(focus && (focus == w->dw_1 || w->dw_1->isAncestorOf(focus)))
        << qPrintable(focus ? focus->objectName() : QStringLiteral("none"));
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 1");

    QTableView *grid = w->dw_1->grid();
    ASSERT_NE(grid, nullptr);
    int shownColumn = 0;
    while (grid->isColumnHidden(shownColumn))
        ++shownColumn;
    // Takes a DataWindow row counted from 1 and looks it up in the model, which counts from 0.
    auto rowRect = [&](int row) { return grid->visualRect(grid->model()->index(row - 1, shownColumn)); };
    const QRect third = rowRect(3);
    ASSERT_TRUE(grid->viewport()->rect().contains(third.center()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(w->dw_1->GetRow(), 3);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 3");
    EXPECT_TRUE(w->dw_1->IsSelected(3));
    EXPECT_FALSE(w->dw_1->IsSelected(1));

    // Below the last row.
    const QPoint below(third.center().x(), third.bottom() + 2 * third.height());
    ASSERT_TRUE(grid->viewport()->rect().contains(below));
    ASSERT_FALSE(grid->indexAt(below).isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 0");

    // The arrow keys move the current row and the field with it.
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != grid && grid->isAncestorOf(editor))
        QTest::keyClick(editor, Qt::Key_Escape);
    grid->setFocus();
    // The click on empty space set the field to 0 but left row 3 current, so Up goes to row 2.
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(w->dw_1->GetRow(), 2);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 2");
    EXPECT_TRUE(w->dw_1->IsSelected(2));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(w->sle_4->text(), u"当前记录: 3");
}

// An overwrite whose save fails leaves the buttons as they were and the
// stored namesakes in place; a plain save then is refused, so the loaded
// achievements are never stored beside them.
TEST_F(ImportDuplicates, AFailedOverwriteNeverLeadsToStoredDuplicates) {
    w->cb_pc->click();
    ASSERT_FALSE(w->cb_save->isEnabled());
    // Blocks the third achievement, so the overwrite breaks off after it has been confirmed.
    inst.exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no) values ('2025000003', 'ABC', 1)"));
    boxes.clear();
    boxes.answer(1);
    w->cb_tmfg->click();
    EXPECT_FALSE(w->saved());
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("数据存储失败，数据库未作任何改动"))) << qPrintable(boxes.lastText());
    EXPECT_FALSE(w->cb_save->isEnabled());
    EXPECT_TRUE(w->cb_tmfg->isEnabled());
    // All three stored rows are still there: the removal of the two namesakes was undone together
    // with the failed save.
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 3);
    // Even a save forced on refuses the namesakes.
    w->cb_save->setEnabled(true);
    boxes.clear();
    w->cb_save->click();
    EXPECT_FALSE(w->saved());
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("请重新排重"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 3);
    EXPECT_EQ(inst.value(QStringLiteral("select count(*) from vemb where trim(item_3) = '成果1'")), u"1");
    // Once the cause is gone the overwrite stores the package, and says so.
    inst.exec(QStringLiteral("delete from zlqk"));
    boxes.clear();
    boxes.answer(1);
    w->cb_tmfg->click();
    ASSERT_TRUE(w->saved()) << qPrintable(boxes.lastText());
    // Two namesakes are replaced and three achievements stored: 3 - 2 + 3 = 4.
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 4);
    EXPECT_EQ(inst.value(QStringLiteral("select count(*) from vemb where trim(item_3) = '成果1'")), u"1");
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("覆盖库中同名成果2项"))) << qPrintable(boxes.lastText());
}

TEST_F(ImportDuplicates, TheListDeletesTheSelectedStoredRecord) {
    // A second stored 成果1 under another number, with blanks around name and unit, so the list has
    // two rows that differ in key but match after trimming.
    inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb) values "
                             "('2024000010', 'GHI', '成果1 ', ' 某某研究所', '1')"));
    // Child rows under the same number and unit. The deletion must take them along, or they would
    // stay behind without an achievement.
    inst.exec(QStringLiteral("insert into cgwcr (item_4, item_dqdm, item_187) values ('2024000010', 'GHI', 1)"));
    inst.exec(QStringLiteral("insert into dcqkk (dcpc, nf, item_4, item_dqdm) values ('0001', '2024', '2024000010', 'GHI')"));
    w_vemb_pc1 list(QStringLiteral("成果1"), QStringLiteral("某某研究所"));
    list.show();
    QApplication::processEvents();
    ASSERT_EQ(list.dw_1->RowCount(), 2);
    // The order of the two rows is not assumed; the one to delete is found by its number.
    const long row = list.dw_1->GetItemString(1, QStringLiteral("item_4")) == u"2024000010" ? 1 : 2;
    list.dw_1->ScrollToRow(row);
    boxes.clear();
    boxes.answer(1);
    list.cb_2->click();
    EXPECT_EQ(boxes.calls().value(0).text, QStringLiteral("真的将库中此记录删除吗？"));
    // Button 2 is the default of this question, so a hasty Enter does not delete. The scripted
    // answer 1 is the confirmation.
    EXPECT_EQ(boxes.calls().value(0).defaultButton, 2);
    EXPECT_TRUE(list.deleted());
    EXPECT_EQ(inst.value(QStringLiteral("select count(*) from vemb where item_4 = '2024000010'")), u"0");
    EXPECT_EQ(inst.value(QStringLiteral("select count(*) from vemb where item_4 = '2024000008'")), u"1");
    EXPECT_EQ(inst.count(QStringLiteral("cgwcr")), 0);
    EXPECT_EQ(inst.count(QStringLiteral("dcqkk")), 0);
    EXPECT_FALSE(list.isVisible());
}

TEST_F(ImportDuplicates, TheOverwriteAsksWithTheCountThenReplacesTheStoredNamesakes) {
    // Answer 2 declines. The question has already named the two namesakes, and the database must
    // be as before.
    boxes.answer(2);
    w->cb_tmfg->click();
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("库中有2条成果"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 3);
    EXPECT_FALSE(w->saved());

    boxes.answer(1);
    w->cb_tmfg->click();
    EXPECT_TRUE(w->saved()) << qPrintable(boxes.lastText());
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 4);
    // What is left of DEF is 成果3 of the other unit, which shares just its name with a loaded
    // achievement.
    EXPECT_EQ(inst.value(QStringLiteral("select count(*) from vemb where item_dqdm = 'DEF'")), u"1");
    EXPECT_EQ(inst.value(QStringLiteral("select count(*) from vemb where item_dqdm = 'ABC'")), u"3");
}

} // namespace

namespace {

// An unset year is a cancel and must pass without any box or change; a given year is confirmed
// first and then written to the achievement and its child rows.
TEST_F(ImportDuplicates, TheYearChangeTellsACancelFromAnAnswer) {
    w->showCurrentRecord(1);
    const QString before = w->dw_1->GetItemString(1, QStringLiteral("item_4"));
    std::optional<QString> answer;
    // Captures answer by reference, so the value assigned later takes effect without setting the
    // hook again.
    w->askYear = [&]() { return answer; };
    boxes.clear();
    w->cb_upyear->click();   // cancelled
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("item_4")), before);

    answer = QStringLiteral("2019");
    boxes.answer(1);
    w->cb_upyear->click();
    ASSERT_GE(boxes.count(), 2);
    EXPECT_TRUE(boxes.calls()[0].text.endsWith(QStringLiteral("'的年份更改为2019")));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据年份更改完毕!"));
    // The row is looked up by its new number instead of being taken as row 1. The year forms the
    // first four digits, so 2019 gives 2019000001.
    long changed = 0;
    for (long r = 1; r <= w->dw_1->RowCount(); ++r)
        if (w->dw_1->GetItemString(r, QStringLiteral("item_4")) == u"2019000001")
            changed = r;
    ASSERT_GT(changed, 0);
    long children = 0;
    // Each match adds 1. The three completers must carry the new number too, or they would lose
    // their link to the achievement.
    for (long r = 1; r <= w->dw_3->RowCount(); ++r)
        children += w->dw_3->GetItemString(r, QStringLiteral("item_4")) == u"2019000001";
    EXPECT_EQ(children, 3);
}

// Uses the preset search column, item_3. Part of a name is enough: 成果 finds all three stored
// achievements, whatever their unit.
TEST_F(ImportDuplicates, TheSearchShowsTheStoredAchievementsFound) {
    w->sle_ss->setText(QStringLiteral("成果"));
    w->cb_3->click();
    ASSERT_NE(w->resultWindow(), nullptr) << qPrintable(boxes.lastText());
    auto *results = qobject_cast<w_vemb_pc *>(w->resultWindow());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->dw_1->RowCount(), 3);
    // The import window has to stay usable beside the results, as the next search is started while
    // they are still open.
    EXPECT_FALSE(results->isModal());
    w->sle_ss->setText(QStringLiteral("无此成果"));
    boxes.clear();
    w->cb_3->click();
    QApplication::processEvents();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("没有满足条件的成果"));
    // A search without a hit also puts away the results of the search before, so no outdated list
    // stays on screen.
    EXPECT_EQ(w->resultWindow(), nullptr);
    w->sle_ss->clear();
    w->cb_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请输入搜索内容"));
}

} // namespace
