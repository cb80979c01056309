/*
 * Drives the export window through its own controls against a seeded SQLite database, then checks
 * the list, the messages, the package folder and the rows registered. The fixture puts the
 * database on the global sqlca and open() sets the global user level before it builds a window, so
 * both must be in place first. A typical test fills the list, sets ticks and order, enters a
 * folder, clicks cb_dc and reads lastOutcome(). Message boxes and opened windows are recorded
 * instead of waiting for a user. The date is fixed at 29 December 2026, so the batch year does not
 * depend on the day of the run.
 */
#include "export/ui/w_sjdc.h"
#include "export/ui/exportpage.h"

#include "export/exportlist.h"
#include "export_support.h"
#include "app/appcontext.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/windows.h"
#include "shared/ui/drivepickercontrols.h"
#include "support/lifetime.h"
#include "support/scriptedboxes.h"
#include "support/lists.h"
#include "support/mouse.h"
#include "support/pickerdrives.h"
#include "runtime/ui/layoutunits.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = vemb::ExportOutcome::Kind;

// Holds the database, one window at a time, the output folder and the two recorders. Nothing
// carries over between tests except globals such as gs_usertype, which open() sets again.
class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<etest::ExportDb>(sqlca, "sqlite");
        // A fatal failure here also skips the test body, so no test runs against a database that
        // did not open.
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        db->seed();
        ASSERT_TRUE(out.isValid());
        // The observer captures the fixture by pointer, so it must be taken off again before the
        // fixture is destroyed.
        rt::setOpenObserver([this](const QString &name, const rt::WindowParm &) { opened << name; });
        // The notice after packing answers at once.
        rt::registerWindow(QStringLiteral("w_delay"),
                           [](QWidget *, const rt::WindowParm &) { return std::optional<QString>(); });
    }
    void TearDown() override {
        // The hook is global and outlives the fixture; left in place, the next window opened would
        // write into a dead list.
        rt::setOpenObserver({});
        // The window goes while the database object still exists. Left to member order, w would
        // also go before db, but only after out, boxes and opened.
        w.reset();
    }
    // Builds and shows a window for one user level, with null standing for no level at all. The
    // returned reference holds until the next open() or TearDown, because assigning w destroys the
    // window before it. The new window is complete before the old one goes, so two exist for a
    // moment.
    w_sjdc &open(const char *usertype) {
        gs_usertype = usertype ? vemb::ownUnitLevel(QString::fromLatin1(usertype)) : std::nullopt;
        w = std::make_unique<w_sjdc>();
        // Set before events are processed, so that the open step already sees the fixed date.
        w->exportOptions.today = QDate(2026, 12, 29);
        w->show();
        QCoreApplication::processEvents();   // the window's open step
        return *w;
    }
    // Reads the first page's list from top to bottom, so it shows order as well as values. It
    // needs a window from open().
    QStringList column(const char *name) { return vtest::columnValues(*w->dw_1, name); }

    std::unique_ptr<etest::ExportDb> db;
    std::unique_ptr<w_sjdc> w;
    QTemporaryDir out;
    vtest::ScriptedBoxes boxes;
    QStringList opened;
};

// The second tab, index 1, is visible for level "1" and hidden for level "2" and for no level. The
// other checks are the same in the three cases: an empty list, no count line, neither fill button
// chosen and descending order preset.
TEST_F(ExportWindow, OpeningShowsTheLedgerPageToAnAgencyOnly) {
    const struct {
        const char *usertype;
        bool ledger;
    } cases[] = {{"1", true}, {"2", false}, {nullptr, false}};
    for (const auto &c : cases) {
        w_sjdc &win = open(c.usertype);
        EXPECT_EQ(win.tab_1->isTabVisible(1), c.ledger) << (c.usertype ? c.usertype : "null");
        EXPECT_EQ(win.tab_1->tabText(0), QStringLiteral("   未导出成果   "));
        EXPECT_FALSE(win.cb_2->isEnabled());
        EXPECT_FALSE(win.cb_2_1->isEnabled());
        EXPECT_EQ(win.dw_1->RowCount(), 0);
        EXPECT_TRUE(win.sle_5->text().isEmpty());
        EXPECT_FALSE(win.rb_3->isChecked());
        EXPECT_FALSE(win.rb_4->isChecked());
        EXPECT_TRUE(win.rb_desc->isChecked());
        EXPECT_EQ(win.ddlb_sortcol->count(), 39);
        EXPECT_TRUE(win.ddlb_sortcol->currentText().startsWith(QStringLiteral("成果密级"))) <<
            qPrintable(win.ddlb_sortcol->currentText());
        EXPECT_TRUE(win.ddlb_sortcol->currentText().endsWith(QStringLiteral("/item_1")));
        EXPECT_EQ(win.ddlb_year->count(), 2);   // 2023 and 2024
        EXPECT_FALSE(win.ddlb_year->isVisible());
    }
}

// Like the import window, the export window has no title bar and so no
// close box; Esc runs its exit.
TEST_F(ExportWindow, HasNoTitleBarAndClosesByEsc) {
    w_sjdc &win = open("1");
    EXPECT_TRUE(win.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(win.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(win.windowFlags() & Qt::WindowTitleHint);
    // The key goes to the window itself; the events are then run so that the exit has happened
    // before visibility is checked.
    QTest::keyClick(&win, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(win.isVisible());
}

TEST_F(ExportWindow, FillsTicksAndCounts) {
    w_sjdc &win = open("1");
    // Clicking rb_3 lists the three seeded records, ticks each of them and writes the count line,
    // which names the one classified record.
    win.rb_3->click();
    EXPECT_EQ(win.dw_1->RowCount(), 3);
    EXPECT_EQ(column("item_sjdc"), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出成果数：3      其中涉密成果条数: 1"));
    EXPECT_TRUE(win.cb_dc->isEnabled());
    EXPECT_FALSE(win.st_7->isVisible());
    // The list carries no long texts: the run reads records afresh.
    EXPECT_EQ(win.dw_1->ColumnNumber(QStringLiteral("item_13")), 0);

    // The classified name is red.
    const long secret = win.dw_1->Find([](const rt::RowRef &r) { return r.GetItemString("item_1") == "2"; }, 1, 3);
    // Rows count from 1, so a result above 0 means the row was found and can be used as an index
    // below.
    ASSERT_GT(secret, 0);
    const rt::DwColumn *name = win.dw_1->definition()->column(u"item_3");
    // The colour is a function asked per row, and it may be unset, so it is tested before it is
    // called.
    ASSERT_TRUE(name && name->color);
    EXPECT_EQ(name->color(*win.dw_1, secret), 0xFF0000u);

    // Unticks the classified record and leaves the other two, so 3 ticks become 2.
    win.rb_6->click();
    EXPECT_EQ(win.sfsm, QStringLiteral("N"));
    EXPECT_EQ(win.dw_1->GetItemString(secret, QStringLiteral("item_sjdc")), QStringLiteral("0"));
    EXPECT_EQ(column("item_sjdc").count(QStringLiteral("1")), 2);
    // Ticks never rewrite the count line.
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出成果数：3      其中涉密成果条数: 1"));
    // Unticks the rest and also releases rb_3, so that the button does not claim a full selection.
    win.rb_5->click();
    EXPECT_EQ(column("item_sjdc").count(QStringLiteral("1")), 0);
    EXPECT_FALSE(win.rb_3->isChecked());

    // Filling by year shows the year list. The seed has two records of 2024, neither classified,
    // and the count line then leaves out its classified part.
    win.rb_4->click();
    EXPECT_TRUE(win.ddlb_year->isVisible());
    win.fillYear(QStringLiteral("2024"));
    EXPECT_EQ(win.dw_1->RowCount(), 2);
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出成果数：2"));
    EXPECT_EQ(column("item_sjdc"), (QStringList{"1", "1"}));
    // A year without records still writes a count line, with 0, where a window just opened has an
    // empty one.
    win.fillYear(QStringLiteral("1999"));
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出成果数：0"));
    win.rb_3->click();
    EXPECT_FALSE(win.ddlb_year->isVisible());
}

TEST_F(ExportWindow, SortsByTheColumnAfterTheSlash) {
    w_sjdc &win = open("1");
    win.rb_3->click();
    const QString item4 = vemb::sortItem(QStringLiteral("QOMB系统登记号"), QStringLiteral("item_4"));
    // findText gives -1 for a missing item; stopping here keeps that from being set as the current
    // index.
    ASSERT_GE(win.ddlb_sortcol->findText(item4), 0);
    win.ddlb_sortcol->setCurrentIndex(win.ddlb_sortcol->findText(item4));
    win.rb_asc->click();
    EXPECT_EQ(column("item_4"), (QStringList{"2023000003", "2024000001", "2024000002"}));
    // The direction button sorts at once, without the column being chosen again.
    win.rb_desc->click();
    EXPECT_EQ(column("item_4"), (QStringList{"2024000002", "2024000001", "2023000003"}));
    // An unknown column keeps the order.
    win.wf_sort_dw(QStringLiteral("id"), QStringLiteral("a"));
    EXPECT_EQ(column("item_4"), (QStringList{"2024000002", "2024000001", "2023000003"}));
    // Sorting moves rows together with their ticks.
    EXPECT_EQ(column("item_sjdc"), (QStringList{"1", "1", "1"}));
    // The two items tagged 成果体现形式 sort by different columns.
    const QStringList items = vemb::sortItems(*win.dw_sort);
    // The label alone cannot tell these two apart, which is why the column name is part of the
    // item and is what the sort goes by.
    EXPECT_EQ(items.filter(QStringLiteral("成果体现形式")).size(), 2);
    EXPECT_EQ(vemb::sortColumnOf(items.filter(QStringLiteral("/item_210")).value(0)), QStringLiteral("item_210"));
}

TEST_F(ExportWindow, AnAgencyExportsInListOrderAndTheListRefreshes) {
    w_sjdc &win = open("1");
    win.rb_3->click();
    win.rb_6->click();   // leave the classified one out
    const QString item4 = vemb::sortItem(QStringLiteral("QOMB系统登记号"), QStringLiteral("item_4"));
    win.ddlb_sortcol->setCurrentIndex(win.ddlb_sortcol->findText(item4));
    win.rb_desc->click();
    // Entered without a closing slash; the export adds one to the field, as checked below.
    win.sle_1->setText(out.path());
    win.cb_dc->click();
    ASSERT_EQ(win.lastOutcome().kind, Kind::Done) << qPrintable(win.lastOutcome().message);
    EXPECT_EQ(opened, QStringList{QStringLiteral("w_delay")});
    // No question is asked because the classified record is unticked. With it ticked, the export
    // asks first, as the failing run in RefusalsAndFailuresKeepTheList shows.
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    EXPECT_EQ(win.sle_1->text(), out.path() + u'/');
    // The remaining row, unticked, and the count after an export.
    EXPECT_EQ(column("item_4"), QStringList{QStringLiteral("2023000003")});
    EXPECT_EQ(column("item_sjdc"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出科技成果条数: 1"));
    EXPECT_FALSE(win.st_status->isVisible());
    // The package follows the list's order.
    auto un = rt::unpackArchive(out.filePath(QStringLiteral("cgsb101.zip")), {{QStringLiteral("vemb101.TXT")}});
    ASSERT_TRUE(un);
    const QByteArray main = un->bytes(QStringLiteral("vemb101.TXT"));
    // Descending order put 2024000002 above 2024000001, so its record must also come earlier in
    // the packed text.
    EXPECT_LT(main.indexOf("2024000002"), main.indexOf("2024000001"));
    // Both exported records are registered under batch 1 of 2026, the year of the fixed date.
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk WHERE dcpc = '1' AND nf = '2026'"), 2);
}

TEST_F(ExportWindow, AnExportLeftUnfinishedIsFinishedWhenTheWindowOpens) {
    // A run killed between its commit and the rename of its package.
    vemb::ExportOptions killed;
    killed.today = QDate(2026, 12, 29);
    // A hook that returns text ends the run at that point: the batch is committed, but the package
    // does not have its final name yet.
    killed.crashAfterCommit = [] { return QStringLiteral("killed"); };
    const auto rows = db->rows({{"2024000001101", true}, {"2024000002101", true}});
    // The batch number is already given out although the run did not finish, so the later window
    // has something to complete.
    ASSERT_EQ(vemb::exportAsking(sqlca, out.path(), rows, killed).batch, QStringLiteral("1"));
    ASSERT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("cgsb101.zip"))));

    open("1");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("2026年第1批"))) << qPrintable(boxes.lastText());
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("cgsb101.zip"))).isFile());
    // The one entry shows that the unfinished package was turned into the final one, with no
    // leftover beside it.
    EXPECT_EQ(etest::dirEntries(out.path()), QStringList{QStringLiteral("cgsb101.zip")});
    // Once finished it is not told again.
    boxes.clear();
    open("1");
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
}

TEST_F(ExportWindow, ACompletingUnitKeepsItsRowsTicked) {
    // The level is changed in the database as well as in gs_usertype, so the two agree.
    db->exec("UPDATE userid SET unit_level = '2'");
    w_sjdc &win = open("2");
    win.rb_4->click();
    win.fillYear(QStringLiteral("2024"));
    win.sle_1->setText(out.path());
    win.cb_dc->click();
    ASSERT_EQ(win.lastOutcome().kind, Kind::Done) << qPrintable(win.lastOutcome().message);
    // This level writes cgsbqy.zip, where an agency's first batch is cgsb101.zip. Its rows stay in
    // the list, so the count remains 2 after the export.
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("cgsbqy.zip"))));
    EXPECT_EQ(column("item_sjdc"), (QStringList{"1", "1"}));
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出科技成果条数: 2"));
}

TEST_F(ExportWindow, RefusalsAndFailuresKeepTheList) {
    w_sjdc &win = open("1");
    // The list is empty too, yet the message is about the folder: that check comes first.
    win.cb_dc->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请输入传输目录"));
    win.rb_3->click();
    win.sle_1->setText(out.filePath(QStringLiteral("gone")));
    boxes.clear();
    win.cb_dc->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("非法路径"));

    win.sle_1->setText(out.path());
    // The hook fails the run before its commit, so no row may remain in dcqkk and the list must
    // stay as it was.
    win.exportOptions.failBeforeCommit = [] { return QStringLiteral("磁盘已满"); };
    boxes.clear();
    // The answer is queued before the click, because the question comes up inside it.
    boxes.answer(1);   // go on with the classified one
    win.cb_dc->click();
    EXPECT_EQ(win.lastOutcome().kind, Kind::Failed);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("磁盘已满")));
    EXPECT_EQ(win.dw_1->RowCount(), 3);
    EXPECT_EQ(column("item_sjdc"), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 0);
}

TEST_F(ExportWindow, AFailedRetrievalEnablesTheExportButtonAgain) {
    w_sjdc &win = open("1");
    // Takes the table away so that the retrieval fails. The button and the waiting text must
    // return to their idle state on this path too.
    db->exec("ALTER TABLE vemb RENAME TO vemb_gone");
    win.rb_3->click();
    EXPECT_TRUE(win.cb_dc->isEnabled());
    EXPECT_FALSE(win.st_7->isVisible());
    EXPECT_TRUE(win.sle_5->text().isEmpty());
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("不能调出"))) << qPrintable(boxes.lastText());
    db->exec("ALTER TABLE vemb_gone RENAME TO vemb");
}

// Both pages' folder pickers worked by mouse at the window's own size,
// shown as it opens and maximised: drive, folder, export.  The lists drop
// over their buttons and the frames below them and must show their items.
TEST_F(ExportWindow, BothPagesPickTheFolderByMouseAndExportThere) {
    vtest::PickerDrives drives(out.path());
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as opened");
        gs_usertype = vemb::UnitLevel::ManagementAgency;
        w = std::make_unique<w_sjdc>();
        w->exportOptions.today = QDate(2026, 12, 29);
        maximised ? w->showMaximized() : w->show();
        QCoreApplication::processEvents();
        w_sjdc &win = *w;
        if (!maximised) {
            EXPECT_EQ(win.size(), rt::unitsSize(3648, 2236));
        }

        // Page 1: the list of every unexported one but the classified.
        const QString first = drives.path(maximised ? 2 : 0, drives.folders[0]);
        // The helper returns a list of complaints, so an empty list means that each mouse step
        // reached its control.
        EXPECT_EQ(vtest::mousePickFolder(win.cb_1, win.lb_2, drives.driveText(maximised ? 2 : 0), win.cb_2,
                                         win.lb_1, drives.folderText(drives.folders[0])),
                  QStringList());
        EXPECT_EQ(win.sle_1->text(), first);
        // Page 1 exports in the first round only. It uses up both unclassified records, and the
        // second round needs that batch again for page 2.
        if (!maximised) {
            EXPECT_EQ(vtest::mouseClickButton(win.rb_3), QString());
            EXPECT_EQ(vtest::mouseClickButton(win.rb_6), QString());
            EXPECT_EQ(vtest::mouseClickButton(win.cb_dc), QString());
            EXPECT_EQ(win.lastOutcome().kind, Kind::Done) << qPrintable(win.lastOutcome().message);
            EXPECT_EQ(etest::dirEntries(first), QStringList{QStringLiteral("cgsb101.zip")});
        }

        // Page 2: the batch just exported, again, to a folder of another drive.
        ASSERT_EQ(vtest::mouseClickTab(win.tab_1, 1), QString());
        // The rounds take folder 1 and then folder 2 on drive 1, so each finds just its own
        // package there.
        const QString second = drives.path(1, drives.folders[maximised ? 2 : 1]);
        EXPECT_EQ(vtest::mousePickFolder(win.cb_1_1, win.lb_2_1, drives.driveText(1), win.cb_2_1, win.lb_1_1,
                                         drives.folderText(drives.folders[maximised ? 2 : 1])),
                  QStringList());
        EXPECT_EQ(win.sle_1_1->text(), second);
        ASSERT_EQ(win.dw_2->RowCount(), 2);
        EXPECT_EQ(vtest::mouseClickButton(win.cb_3), QString());
        EXPECT_EQ(win.lastReexport().kind, vemb::ReexportOutcome::Kind::Done)
            << qPrintable(win.lastReexport().message);
        EXPECT_EQ(etest::dirEntries(second), QStringList{QStringLiteral("cgsb101.zip")});
        // Destroys this round's window before the next is built, so two never overlap on screen
        // while the mouse is being sent.
        w.reset();
    }
}

// The helper calls the factory for a fresh window whenever it needs one. A count above 0 shows
// that it found controls to try. Both levels are run because the second tab shows only for level
// "1".
TEST_F(ExportWindow, GoesAwayOnScreenWhereverTheCursorIs) {
    for (const char *usertype : {"1", "2"}) {
        SCOPED_TRACE(usertype);
        EXPECT_GT(vtest::destroyOnScreenFromEachControl([&]() -> std::unique_ptr<QWidget> {
                      gs_usertype = vemb::ownUnitLevel(QString::fromLatin1(usertype));
                      auto w = std::make_unique<w_sjdc>();
                      w->exportOptions.today = QDate(2026, 12, 29);
                      w->show();
                      QCoreApplication::processEvents();
                      return w;
                  }),
                  0);
    }
}

} // namespace
