/*
 * Drives the award export window w_sjdc_dfjlxx through its own widgets against a seeded database,
 * once on SQLite and once on PostgreSQL. The fixture prepares the database, an export folder, a
 * list of the window names opened and scripted message boxes; open() then builds the window for a
 * given unit level. The tests click or set the controls, read the lists back from the data
 * windows, and check the ledger table and the zip on disk. The unit level travels through the
 * global gs_usertype, so it is set before each window is constructed.
 */
#include "legacy/ui/w_sjdc_dfjlxx.h"

#include "award_support.h"
#include "legacy/ui/awardexportwindows.h"
#include "app/appcontext.h"
#include "app/ui/w_main.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/windows.h"
#include "support/lifetime.h"
#include "support/scriptedboxes.h"
#include "support/lists.h"
#include "support/mouse.h"
#include "support/pickerdrives.h"
#include "runtime/ui/layoutunits.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = vemb::AwardOutcome::Kind;

class AwardWindow : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<atest::AwardDb>(sqlca, GetParam());
        VEMB_REQUIRE_PG(db->db);
        // A fatal failure here ends SetUp; googletest then skips the test body but still runs
        // TearDown, which therefore has to cope with a window that was never made.
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        db->seed();
        ASSERT_TRUE(out.isValid());
        // The export folder's own name counts at most seven bytes.
        dir = out.filePath(QStringLiteral("OUT"));
        ASSERT_TRUE(QDir().mkpath(dir));
        // The observer captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        rt::setOpenObserver([this](const QString &name, const rt::WindowParm &) { opened << name; });
        rt::registerWindow(QStringLiteral("w_delay"),
                           [](QWidget *, const rt::WindowParm &) { return std::optional<QString>(); });
    }
    void TearDown() override {
        rt::setOpenObserver({});
        // The window goes while the database is still there; db is released only with the
        // fixture's members.
        w.reset();
    }
    // A second call builds the new window before the assignment destroys the old one, so a
    // reference from an earlier call dangles afterwards.
    w_sjdc_dfjlxx &open(const char *usertype = "2") {
        gs_usertype = vemb::ownUnitLevel(QString::fromLatin1(usertype));
        w = std::make_unique<w_sjdc_dfjlxx>();
        // A fixed date keeps the results independent of the day the tests run.
        w->exportOptions.today = QDate(2026, 12, 29);
        w->show();
        QCoreApplication::processEvents();   // the window's open step
        return *w;
    }
    QStringList column(rt::DataWindow *dw, const char *name) { return vtest::columnValues(*dw, name); }
    static QStringList items(const QComboBox *cb) { return vtest::comboItems(cb); }
    // Sets the state of every entry, so batches not named are deselected. A name missing from
    // lb_pc is passed over silently, which means the list has to be filled first.
    void select(const QStringList &batches) {
        for (int i = 0; i < w->lb_pc->count(); ++i)
            w->lb_pc->item(i)->setSelected(batches.contains(w->lb_pc->item(i)->text()));
    }

    std::unique_ptr<atest::AwardDb> db;
    std::unique_ptr<w_sjdc_dfjlxx> w;
    QTemporaryDir out;
    QString dir;
    QString path(const QString &name) const { return dir + u'/' + name; }
    vtest::ScriptedBoxes boxes;
    // Grows for the whole test; a test that checks two exports clears it in between.
    QStringList opened;
};

// The parameter doubles as the test name's suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Dbms, AwardWindow, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST(AwardWindowRegistry, TheWindowIsOpenedByItsName) {
    vemb::registerAwardExportWindows();
    EXPECT_TRUE(rt::isWindowRegistered(QStringLiteral("w_sjdc_dfjlxx")));
}

TEST_P(AwardWindow, OpensEmptyWithBothPagesForEveryUnit) {
    for (const char *kind : {"1", "2"}) {
        w_sjdc_dfjlxx &win = open(kind);
        EXPECT_EQ(win.windowTitle(), QStringLiteral("科技奖励信息数据导出"));
        EXPECT_TRUE(win.tab_1->isTabVisible(1)) << kind;
        EXPECT_EQ(win.tab_1->tabText(0), QStringLiteral("   未导出成果   "));
        EXPECT_EQ(win.dw_1->RowCount(), 0);
        // The descending button is shown as chosen from the start, yet a sort made before it is
        // clicked comes out ascending, as the next test shows.
        EXPECT_TRUE(win.rb_desc->isChecked());
        // No list button is chosen at first, which goes with the empty list: rows appear only once
        // one is clicked.
        EXPECT_FALSE(win.rb_3->isChecked() || win.rb_4->isChecked() || win.rb_5->isChecked());
        EXPECT_FALSE(win.cb_2->isEnabled());
        EXPECT_FALSE(win.cb_2_1->isEnabled());
        EXPECT_FALSE(win.ddlb_year->isVisible());
        EXPECT_TRUE(win.ddlb_sortcol->currentText().endsWith(QStringLiteral("/item_4")));
        // The years are filled in while the control is still hidden, each once, although several
        // seeded records share 2024.
        EXPECT_EQ(items(win.ddlb_year), (QStringList{"2023", "2024"}));
    }
}

TEST_P(AwardWindow, ListsTicksSortsAndExports) {
    w_sjdc_dfjlxx &win = open();
    win.rb_3->click();
    EXPECT_EQ(win.dw_1->RowCount(), 4);
    // This button not only lists the records, it also ticks them all.
    EXPECT_EQ(column(win.dw_1, "item_sjdc"), (QStringList{"1", "1", "1", "1"}));
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出成果数：4"));
    // A sort before either direction button is ascending.
    win.wf_sort_dw(win.ddlb_sortcol->currentText(), win.is_sort_sequence);
    EXPECT_EQ(column(win.dw_1, "item_4"), (QStringList{"2023000003", "2024000001", "2024000002", "2024000004"}));
    win.rb_desc->click();
    EXPECT_EQ(column(win.dw_1, "item_4").first(), QStringLiteral("2024000004"));

    // Everything ticked holds an unaudited record: refused, nothing written.
    win.sle_1->setText(dir);
    win.cb_dc->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("有未审核或未归属成果，不能导出！"));
    EXPECT_FALSE(win.st_status->isVisible());
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk_dfjlxx"), 0);

    // "去掉所有选择" unticks and hides the year controls; one row ticked.
    win.rb_4->click();
    EXPECT_TRUE(win.ddlb_year->isVisible());
    win.rb_5->click();
    EXPECT_FALSE(win.ddlb_year->isVisible());
    EXPECT_EQ(column(win.dw_1, "item_sjdc"), (QStringList{"0", "0", "0", "0"}));
    // indexOf counts from 0 and data window rows from 1. Looking the row up keeps the test free of
    // the current sort order; a missing number would give -1 + 1 = 0, which is no row.
    const long row = column(win.dw_1, "item_4").indexOf(QStringLiteral("2024000001")) + 1;
    win.dw_1->SetItem(row, QStringLiteral("item_sjdc"), QStringLiteral("1"));
    boxes.clear();
    win.cb_dc->click();
    ASSERT_EQ(win.lastOutcome().kind, Kind::Done) << qPrintable(win.lastOutcome().message);
    // The list was not cleared after the refusal above, so a single entry also proves that the
    // refused attempt never got as far as opening w_delay.
    EXPECT_EQ(opened, QStringList{QStringLiteral("w_delay")});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("jlxx110.zip"))));
    EXPECT_EQ(win.dw_1->RowCount(), 3);   // read again: the exported one is gone
    // After an export the count has another wording, with an ASCII colon and a space, than after a
    // list button; the two texts are not interchangeable.
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出科技成果条数: 3"));

    // A year's list.
    win.rb_4->click();
    win.fillYear(QStringLiteral("2024"));
    // Of the four records 2024000001 is exported and 2023000003 belongs to another year, which
    // leaves 2024000002 and 2024000004.
    EXPECT_EQ(win.dw_1->RowCount(), 2);
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出成果数：2"));
}

TEST_P(AwardWindow, TheLedgerPageShowsTheBatchAndReexportsIt) {
    w_sjdc_dfjlxx &win = open();
    win.tab_1->setCurrentIndex(1);
    // With an empty ledger the year list holds just the entry for all years, and both it and the
    // batch picker are disabled.
    EXPECT_EQ(items(win.ddlb_1), QStringList{QStringLiteral("所有")});
    EXPECT_FALSE(win.ddlb_1->isEnabled());
    EXPECT_FALSE(win.p_1->isEnabled());
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区已导出科技成果条数: 0"));
    // Leaving the page matters: the tab widget signals a change only when the index differs, so
    // the ledger rows added below are read on the return to page 2.
    win.tab_1->setCurrentIndex(0);

    // Ten batches tell a numeric order from a text order: as text "9" is greater than "10".
    for (int b = 1; b <= 10; ++b)
        db->ledger(QString::number(b), QStringLiteral("2026"), QStringLiteral("2024000002"), QStringLiteral("110"));
    // A second achievement in batch 9, so that one batch yields two rows.
    db->ledger(QStringLiteral("9"), QStringLiteral("2026"), QStringLiteral("2024000001"), QStringLiteral("110"));
    // Batch 12 is the highest number but lies in the earlier year, so the default is right only if
    // the year is compared before the batch.
    db->ledger(QStringLiteral("12"), QStringLiteral("2025"), QStringLiteral("2023000003"), QStringLiteral("111"));
    win.tab_1->setCurrentIndex(1);
    // The greatest year's greatest batch, ticked.
    EXPECT_EQ(win.ddlb_1->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("10"));
    EXPECT_EQ(column(win.dw_2, "dcpc"), QStringList{QStringLiteral("10")});
    EXPECT_EQ(column(win.dw_2, "sfdc"), QStringList{QStringLiteral("1")});
    // The picker opened with nothing chosen keeps the numeric default.
    win.p_1->click();
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("10"));
    win.sle_1_1->setText(dir);
    win.cb_3->click();
    // After the first click on p_1 the export asks for the batch to be confirmed; the second
    // click, made with batches selected, does that.
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请确认批次!"));
    select({"9", "2"});
    win.p_1->click();
    // The batches are joined in numeric order, not in the order they were named: "9", "2" becomes
    // "2;9".
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("2;9"));
    EXPECT_EQ(column(win.dw_2, "dcpc"), (QStringList{"2", "9", "9"}));
    // The rows were put in the ledger under 2026, but this column shows 2024, the year the
    // achievement numbers begin with.
    EXPECT_EQ(column(win.dw_2, "nf"), (QStringList{"2024", "2024", "2024"}));
    EXPECT_EQ(column(win.dw_2, "sfdc"), (QStringList{"1", "1", "1"}));
    EXPECT_TRUE(win.rb_7->isEnabled());

    boxes.clear();
    opened.clear();
    win.cb_3->click();
    ASSERT_EQ(win.lastReexport().kind, Kind::Done) << qPrintable(win.lastReexport().message);
    // Three rows are ticked but two achievements go out: 2024000002 stands in both batch 2 and
    // batch 9 and is exported once. The text file in the zip accordingly has two lines.
    EXPECT_EQ(win.lastReexport().exported, 2);
    EXPECT_EQ(opened, QStringList{QStringLiteral("w_delay")});
    EXPECT_FALSE(win.st_status_1->isVisible());
    const auto members = atest::AwardDb::members(path(QStringLiteral("jlxx110.zip")));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members.at(QStringLiteral("jlxx110.TXT")).size(), 2u);
    // Exporting from the ledger leaves the exported mark in jlxx alone; no first export ran in
    // this test, so no record may carry it.
    EXPECT_EQ(db->count("SELECT count(*) FROM jlxx WHERE item_sjdc = '1'"), 0);

    // Unticked: refused, the status hidden again.
    win.rb_7->click();
    boxes.clear();
    win.cb_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("没有记录被选择导出！！！"));
    EXPECT_FALSE(win.st_status_1->isVisible());
}

// Opened over the frame at the frame's own size, the window stands inside
// the frame's client area, clear of its bars and edges, with every control
// of its first page in sight; its exit button closes it there.
TEST_P(AwardWindow, OverTheFrameItStandsInsideTheClientArea) {
    vemb::registerAwardExportWindows();
    gs_usertype = vemb::UnitLevel::CompletingUnit;
    auto *frame = new w_main(std::nullopt);
    frame->show();
    QApplication::processEvents();
    // The frame's own size, as a screen of 1280 by 1024 holds it (the test
    // screen is narrower).
    frame->resize(rt::unitsSize(3721, 2720));
    QApplication::processEvents();
    // Taken in screen coordinates, because the frame geometry of a top-level window is given in
    // them too.
    const QRect client(frame->centralWidget()->mapToGlobal(QPoint(0, 0)), frame->centralWidget()->size());
    // Hides the fixture's list of the same name; here it is the window's outer rectangle.
    QRect opened;
    QStringList unseen;
    // Starts as a failure text, so the test cannot pass when the timer finds no modal window. A
    // successful click replaces it with an empty string.
    QString exit = QStringLiteral("the window did not open");
    // Queued before rt::Open because that call does not return until the window closes; the step
    // runs inside the modal event loop, and its captured locals are still alive there.
    QTimer::singleShot(0, [&] {
        auto *win = qobject_cast<w_sjdc_dfjlxx *>(QApplication::activeModalWidget());
        if (!win)
            return;
        QApplication::processEvents();
        // Includes the title bar and borders, which have to fit in the client area as well.
        opened = win->frameGeometry();
        // A control passes when its centre can be reached and its whole rectangle lies inside the
        // window; the centre alone would miss one that is cut at the edge.
        for (QWidget *c : std::initializer_list<QWidget *>{win->st_2, win->sle_5, win->dw_1, win->cb_dc, win->cb_1,
                                                           win->rb_3, win->ddlb_sortcol})
            if (QString why = vtest::unreachable(c, c->rect().center()); !why.isEmpty())
                unseen << why;
            else if (!QRect(win->mapToGlobal(QPoint(0, 0)), win->size())
                          .contains(QRect(c->mapToGlobal(QPoint(0, 0)), c->size())))
                unseen << c->objectName() + QStringLiteral(" is cut by the window's edge");
        exit = vtest::mouseClickButton(win->cb_exit);
    });
    rt::Open(QStringLiteral("w_sjdc_dfjlxx"), frame);
    EXPECT_EQ(exit, QString());
    EXPECT_EQ(unseen, QStringList());
    EXPECT_TRUE(client.contains(opened)) << "window " << opened.left() << "," << opened.top() << " "
                                         << opened.width() << "x" << opened.height() << " client " << client.left()
                                         << "," << client.top() << " " << client.width() << "x" << client.height();
    frame->close();
    QApplication::processEvents();
}

// Both pages' folder pickers worked by mouse at the window's own size, as
// it opens and maximised: drive, folder, export.
TEST_P(AwardWindow, BothPagesPickTheFolderByMouseAndExportThere) {
    vtest::PickerDrives drives(out.path());
    // Both passes share one database. The first exports the record, and the second finds it in the
    // ledger, so it need not export from page 1 again.
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as opened");
        gs_usertype = vemb::UnitLevel::CompletingUnit;
        w = std::make_unique<w_sjdc_dfjlxx>();
        w->exportOptions.today = QDate(2026, 12, 29);
        maximised ? w->showMaximized() : w->show();
        QCoreApplication::processEvents();
        w_sjdc_dfjlxx &win = *w;
        if (!maximised) {
            EXPECT_EQ(win.size(), rt::unitsSize(3658, 2641));
        }

        // Page 1: one audited record ticked.
        const int drive = maximised ? 2 : 0;
        const QString first = drives.path(drive, QStringLiteral("OUT"));
        EXPECT_EQ(vtest::mousePickFolder(win.cb_1, win.lb_2, drives.driveText(drive), win.cb_2, win.lb_1,
                                         drives.folderText(QStringLiteral("OUT"))),
                  QStringList());
        EXPECT_EQ(win.sle_1->text(), first);
        if (!maximised) {
            EXPECT_EQ(vtest::mouseClickButton(win.rb_3), QString());
            EXPECT_EQ(vtest::mouseClickButton(win.rb_5), QString());
            const long row = column(win.dw_1, "item_4").indexOf(QStringLiteral("2024000001")) + 1;
            win.dw_1->SetItem(row, QStringLiteral("item_sjdc"), QStringLiteral("1"));
            EXPECT_EQ(vtest::mouseClickButton(win.cb_dc), QString());
            EXPECT_EQ(win.lastOutcome().kind, Kind::Done) << qPrintable(win.lastOutcome().message);
            EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("/jlxx110.zip")));
        }

        // Page 2: the batch just exported, again, to another drive.
        ASSERT_EQ(vtest::mouseClickTab(win.tab_1, 1), QString());
        const QString second = drives.path(1, QStringLiteral("OUT"));
        EXPECT_EQ(vtest::mousePickFolder(win.cb_1_1, win.lb_2_1, drives.driveText(1), win.cb_2_1, win.lb_1_1,
                                         drives.folderText(QStringLiteral("OUT"))),
                  QStringList());
        EXPECT_EQ(win.sle_1_1->text(), second);
        // No batch is picked first: opening the page has already ticked the newest one.
        EXPECT_EQ(vtest::mouseClickButton(win.cb_3), QString());
        EXPECT_EQ(win.lastReexport().kind, Kind::Done)
            << qPrintable(win.lastReexport().message);
        EXPECT_TRUE(QFileInfo::exists(second + QStringLiteral("/jlxx110.zip")));
        // Otherwise the file from the first pass would satisfy the existence check of the second.
        QFile::remove(second + QStringLiteral("/jlxx110.zip"));
        // Destroys this window before the next pass builds its own, unlike open(), where the two
        // overlap for a moment.
        w.reset();
    }
}

TEST_P(AwardWindow, GoesAwayOnScreenWhereverTheCursorIs) {
    for (const char *usertype : {"1", "2"}) {
        SCOPED_TRACE(usertype);
        // The helper calls the factory for its windows and takes ownership of each. Requiring a
        // result above zero keeps a run that tried no control from passing.
        EXPECT_GT(vtest::destroyOnScreenFromEachControl([&]() -> std::unique_ptr<QWidget> {
                      gs_usertype = vemb::ownUnitLevel(QString::fromLatin1(usertype));
                      auto win = std::make_unique<w_sjdc_dfjlxx>();
                      win->exportOptions.today = QDate(2026, 12, 29);
                      win->show();
                      QCoreApplication::processEvents();
                      return win;
                  }),
                  0);
    }
}

} // namespace
