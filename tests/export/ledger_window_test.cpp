/*
 * Drives the export window's second tab through its widgets, on SQLite and PostgreSQL, and checks
 * what the batch list, year box, count line and message boxes hold afterwards. The fixture sets
 * the database up on the shared sqlca, and tests prepare the dcqkk table before openLedger shows
 * the window, because the page fills itself on opening. Message boxes are scripted and opened
 * windows are recorded, so nothing waits for a user. Ticks are expected to change the displayed
 * list while the stored rows stay as they were.
 */
#include "export/ui/w_sjdc.h"

#include "export/ledger.h"
#include "export_support.h"
#include "app/appcontext.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "shared/ui/drivepickercontrols.h"
#include "support/scriptedboxes.h"
#include "support/lists.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using Kind = vemb::ReexportOutcome::Kind;

// The ledger page of the export window, on both databases.
class LedgerPage : public ::testing::TestWithParam<std::string> {
protected:
    // The connection is checked before seeding, so a database that cannot be opened is reported by
    // its own error. The observer captures this fixture and has to be cleared in TearDown. The
    // w_delay factory returns an empty optional at once, which lets a re-export run through
    // without a user.
    void SetUp() override {
        db = std::make_unique<etest::ExportDb>(sqlca, GetParam());
        VEMB_REQUIRE_PG(db->db);
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        db->seed();
        ASSERT_TRUE(out.isValid());
        rt::setOpenObserver([this](const QString &name, const rt::WindowParm &) { opened << name; });
        rt::registerWindow(QStringLiteral("w_delay"),
                           [](QWidget *, const rt::WindowParm &) { return std::optional<QString>(); });
    }
    // The observer goes first because it points into this fixture. The window is then destroyed
    // while the database, the scripted boxes and the output directory still exist. If SetUp
    // failed, w is still null and reset does nothing.
    void TearDown() override {
        rt::setOpenObserver({});
        w.reset();
    }
    void ledger(const char *dcpc, const char *nf, const char *item4, const char *dqdm) {
        // The column sfdc is left out of the insert, so each row starts with a null tick. A "1" or
        // "0" seen later in the list was put there by the page.
        db->exec("INSERT INTO dcqkk (dcpc, nf, sj, item_4, item_3, item_dqdm, item_120) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {QString::fromLatin1(dcpc), QString::fromLatin1(nf), QDate(2026, 12, 29), QString::fromLatin1(item4),
                  QStringLiteral("成果"), QString::fromLatin1(dqdm), QStringLiteral("登记号")});
    }
    // Batches 1 to 10 of 2026 and batch 1 of 2025.
    void tenBatches() {
        // Ten batches are needed to tell number order from text order: as text "9" is the
        // greatest, as a number 10 is. With the three rows below the table holds 13 rows, two of
        // them in batch 10 and two in batch 2 of 2026.
        for (int b = 1; b <= 10; ++b)
            ledger(QString::number(b).toLatin1().constData(), "2026", "2024000001", "101");
        ledger("10", "2026", "2024000002", "101");
        ledger("2", "2026", "2023000003", "102");
        ledger("1", "2025", "2024000002", "101");
    }
    // Call this after the ledger rows are in place. The user type is set before the window is
    // built, and the event loop has to run once before the tab is switched, since the open step is
    // carried out there.
    w_sjdc &openLedger() {
        gs_usertype = vemb::UnitLevel::ManagementAgency;
        w = std::make_unique<w_sjdc>();
        w->show();
        QCoreApplication::processEvents();   // the window's open step
        w->tab_1->setCurrentIndex(1);
        return *w;
    }
    QStringList column(const char *name) { return vtest::columnValues(*w->dw_2, name); }
    static QStringList items(const QListWidget *lb) { return vtest::listItems(lb); }
    static QStringList items(const QComboBox *cb) { return vtest::comboItems(cb); }
    // Sets the selection of every item, so a batch not named here is deselected. A name that the
    // list does not hold is passed over silently.
    void select(const QStringList &batches) {
        for (int i = 0; i < w->lb_pc->count(); ++i)
            w->lb_pc->item(i)->setSelected(batches.contains(w->lb_pc->item(i)->text()));
    }

    std::unique_ptr<etest::ExportDb> db;
    std::unique_ptr<w_sjdc> w;
    QTemporaryDir out;
    vtest::ScriptedBoxes boxes;
    QStringList opened;
};

// The parameter doubles as the test name's suffix, and GoogleTest accepts just letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Dbms, LedgerPage, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(LedgerPage, AnEmptyLedgerOffersOnlyAll) {
    w_sjdc &win = openLedger();
    EXPECT_EQ(items(win.ddlb_1), QStringList{QStringLiteral("所有")});
    EXPECT_EQ(win.ddlb_1->currentText(), QStringLiteral("所有"));
    EXPECT_FALSE(win.ddlb_1->isEnabled());
    EXPECT_FALSE(win.p_1->isEnabled());
    EXPECT_FALSE(win.rb_7->isEnabled());
    EXPECT_EQ(win.dw_2->RowCount(), 0);
    EXPECT_EQ(win.dw_2->DataObject(), QStringLiteral("d_vemb_dcqk"));
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区已导出科技成果条数: 0"));
    EXPECT_FALSE(win.st_status_1->isVisible());
    // Entering again does not add a second item.
    win.tab_1->setCurrentIndex(0);
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出科技成果条数: 0"));
    win.tab_1->setCurrentIndex(1);
    EXPECT_EQ(items(win.ddlb_1), QStringList{QStringLiteral("所有")});

    // With a usable directory filled in, the empty ledger is the one reason left to refuse the
    // re-export.
    win.sle_1_1->setText(out.path());
    win.cb_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("没有记录被导出过，不能进行二次导出！"));
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("警告"));
    EXPECT_EQ(win.lastReexport().refusal, vemb::ExportRefusal::EmptyLedger);
    EXPECT_EQ(win.sle_1_1->text(), out.path());   // a refusal changes nothing
}

TEST_P(LedgerPage, OpensOnTheGreatestYearsGreatestBatch) {
    tenBatches();
    w_sjdc &win = openLedger();
    EXPECT_EQ(items(win.ddlb_1), (QStringList{"2025", "2026"}));
    EXPECT_EQ(win.ddlb_1->currentText(), QStringLiteral("2026"));
    EXPECT_TRUE(win.ddlb_1->isEnabled());
    EXPECT_TRUE(win.p_1->isEnabled());
    // The batches are listed in text order, "10" before "2", yet the batch chosen below is the
    // greatest by number. Taking the last item of this list would give 9.
    EXPECT_EQ(items(win.lb_pc), (QStringList{"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_TRUE(win.lb_pc->isHidden());
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("10"));
    EXPECT_EQ(win.dw_2->DataObject(), QStringLiteral("d_vemb_dcqk_nfbc"));
    // Both rows of batch 10 appear, for achievements 2024000001 and 2024000002, and both come up
    // ticked.
    EXPECT_EQ(column("dcpc"), (QStringList{"10", "10"}));
    EXPECT_EQ(column("sfdc"), (QStringList{"1", "1"}));
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区已导出科技成果条数: 2"));
    // Ticks live in the list only.
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk WHERE sfdc IS NOT NULL"), 0);
    // Page 1's count line when going back.
    win.tab_1->setCurrentIndex(0);
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区未导出科技成果条数: 0"));
}

TEST_P(LedgerPage, ThePickerListsTheChosenBatchesTicked) {
    tenBatches();
    w_sjdc &win = openLedger();
    // Opening with nothing chosen: the default batch 10, not 9.
    win.p_1->click();
    EXPECT_FALSE(win.lb_pc->isHidden());
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("10"));
    EXPECT_EQ(column("dcpc"), (QStringList{"10", "10"}));
    EXPECT_EQ(column("sfdc"), (QStringList{"1", "1"}));
    EXPECT_TRUE(win.rb_7->isEnabled());
    EXPECT_TRUE(win.p_1->isEnabled());
    // The re-export waits for the choice to be closed.
    win.sle_1_1->setText(out.path());
    // The first click on p_1 left the batch list open, and that alone blocks the re-export
    // although a directory is set and rows are ticked.
    win.cb_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请确认批次!"));

    // Batches 2, 10 and 1 chosen, the list closed.
    select({"2", "10", "1"});
    win.p_1->click();
    EXPECT_TRUE(win.lb_pc->isHidden());
    // The order of choosing does not matter: 2, 10 and 1 come back in text order. The rows follow
    // it, one from batch 1, two from batch 10 and two from batch 2, five in all.
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("1;10;2"));
    EXPECT_EQ(items(win.lb_3), (QStringList{"1", "10", "2"}));
    EXPECT_EQ(column("dcpc"), (QStringList{"1", "10", "10", "2", "2"}));
    // Within a batch the registration year descending.
    EXPECT_EQ(column("nf"), (QStringList{"2024", "2024", "2024", "2024", "2023"}));
    EXPECT_EQ(column("sfdc"), (QStringList{"1", "1", "1", "1", "1"}));
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区已导出科技成果条数: 5"));
    win.rb_7->click();
    EXPECT_EQ(column("sfdc"), (QStringList{"0", "0", "0", "0", "0"}));

    // Another year: its batches, none chosen; the chosen numbers are looked
    // up in it, unticked.
    win.ddlb_1->setCurrentIndex(win.ddlb_1->findText(QStringLiteral("2025")));
    // Setting the index from code does not emit QComboBox's activated signal, which Qt keeps for a
    // user's choice, so the year step is called directly.
    win.yearChanged();
    EXPECT_EQ(items(win.lb_pc), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(win.lb_pc->selectedItems().isEmpty());
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("1;10;2"));
    // The numbers 1, 10 and 2 are still in the box, but 2025 has just batch 1, so one row is
    // found. Its tick is the stored null, which reads as an empty string.
    EXPECT_EQ(column("dcpc"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(column("item_4"), QStringList{QStringLiteral("2024000002")});
    EXPECT_EQ(column("sfdc"), QStringList{QString()});
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区已导出科技成果条数: 1"));

    // Closing after deselecting everything is as opening with nothing chosen.
    win.p_1->click();
    win.p_1->click();
    EXPECT_EQ(win.sle_pc->text(), QStringLiteral("1"));
    EXPECT_EQ(column("sfdc"), QStringList{QStringLiteral("1")});
}

TEST_P(LedgerPage, TypedYearsAndBatchesAreValues) {
    tenBatches();
    w_sjdc &win = openLedger();
    // The plain year 1999 stands between two pieces of SQL text because all three must behave
    // alike: a year without rows gives no batch and an empty list.
    const QString hostile[] = {QStringLiteral("2026' OR '1'='1"), QStringLiteral("1999"),
                               QStringLiteral("2026'); DELETE FROM dcqkk; --")};
    for (const QString &year : hostile) {
        win.ddlb_1->setEditText(year);
        win.p_1->click();   // open, nothing chosen
        win.p_1->click();
        EXPECT_TRUE(win.sle_pc->text().isEmpty()) << qPrintable(year);
        EXPECT_EQ(win.dw_2->RowCount(), 0) << qPrintable(year);
        EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区已导出科技成果条数: 0"));
    }
    // A typed batch is looked up by a year change.
    win.ddlb_1->setCurrentIndex(win.ddlb_1->findText(QStringLiteral("2026")));
    // Emptying lb_3 drops the batches chosen earlier, so the text typed into sle_pc is what the
    // year change has to look up.
    win.lb_3->clear();
    win.sle_pc->setText(QStringLiteral("1' OR '1'='1"));
    win.yearChanged();
    EXPECT_EQ(win.dw_2->RowCount(), 0);
    win.sle_pc->setText(QStringLiteral("2"));
    win.yearChanged();
    EXPECT_EQ(win.dw_2->RowCount(), 2);
    // All 13 rows are still there, so the DELETE typed as a year was compared as text and not run.
    EXPECT_EQ(db->count("SELECT count(*) FROM dcqkk"), 13);
}

TEST_P(LedgerPage, ReexportsTheTickedRows) {
    tenBatches();
    w_sjdc &win = openLedger();
    // The two counts are joined as text into one value, and the same expression after the
    // re-export shows whether a ledger row was added or an item_sjdc flag changed.
    const QString before = db->value("SELECT count(*) FROM dcqkk") + db->value("SELECT count(*) FROM vemb WHERE item_sjdc = '0'");
    // The page's own picker, which lists the folders without a notice.
    QDir(out.path()).mkdir(QStringLiteral("up"));
    // The drive source is global and its lambda reads this fixture's directory, so it is reset as
    // soon as the picker is done. The one drive offered is the temporary directory, whose single
    // folder is "up".
    vemb::setDriveSource([this] { return QList<vemb::Drive>{{out.path(), QStringLiteral("U盘"), false, false}}; });
    win.cb_1_1->click();
    win.picker2->takeDrive(0);
    win.cb_2_1->click();
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    win.picker2->takeDirectory(0);
    vemb::setDriveSource({});
    const QString target = out.filePath(QStringLiteral("up"));
    ASSERT_EQ(win.sle_1_1->text(), target);
    // One row of batch 10 unticked by hand.
    win.dw_2->SetItem(2, QStringLiteral("sfdc"), QStringLiteral("0"));
    win.cb_3->click();
    const vemb::ReexportOutcome &o = win.lastReexport();
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    EXPECT_EQ(o.exported, 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("w_delay")});
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    // The directory box gains a trailing slash after a successful re-export, while a refusal
    // leaves its text alone.
    EXPECT_EQ(win.sle_1_1->text(), target + u'/');
    EXPECT_FALSE(win.st_status_1->isVisible());
    EXPECT_EQ(etest::dirEntries(target), QStringList{QStringLiteral("cgsb101.zip")});
    // The list keeps its rows and ticks; the database is as it was.
    EXPECT_EQ(column("sfdc"), (QStringList{"1", "0"}));
    EXPECT_EQ(db->value("SELECT count(*) FROM dcqkk") + db->value("SELECT count(*) FROM vemb WHERE item_sjdc = '0'"),
              before);
}

TEST_P(LedgerPage, AFailedReadOfTheLedgerIsReported) {
    // Renaming the table makes every read of dcqkk fail on either database, and unlike dropping it
    // this can be undone.
    db->exec("ALTER TABLE dcqkk RENAME TO dcqkk_gone");
    w_sjdc &win = openLedger();
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("不能调出"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(win.dw_2->RowCount(), 0);
    EXPECT_FALSE(win.p_1->isEnabled());
    EXPECT_FALSE(win.st_status_1->isVisible());
    EXPECT_EQ(win.sle_5->text(), QStringLiteral("工作区已导出科技成果条数: 0"));
    // The checks above use EXPECT, so a failed one still lets the test get here and restore the
    // name.
    db->exec("ALTER TABLE dcqkk_gone RENAME TO dcqkk");
}

} // namespace
