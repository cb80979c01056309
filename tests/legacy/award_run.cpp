// The award-information export from start to end under a real X server, for
// looking at by eye (tools/award-run): the window lists the unexported award
// records, the user ticks two of them in the list, chooses the directory
// with the picker and exports; then the ledger page shows the batch, which
// is exported again into another folder.  Both packages are read back, and
// pictures of every step go to the output folder.  Not part of the test run.

#include "app/ui/appwindows.h"
#include "award_support.h"
#include "legacy/ui/awardexportwindows.h"
#include "legacy/ui/w_sjdc_dfjlxx.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "shared/ui/drivepickercontrols.h"
#include "support/shots.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

using vtest::g_failures, vtest::settle, vtest::check, vtest::shoot, vtest::dump, vtest::clickTick,
    vtest::closeNoticeLater;

void readBack(const QString &zip, const QStringList &members, size_t records) {
    const auto m = atest::AwardDb::members(zip);
    QStringList names;
    for (const auto &[name, rows] : m) {
        names << name;
        std::printf("     %s: %zu rows\n", qPrintable(name), rows.size());
    }
    check(names == members, QStringLiteral("%1 holds %2").arg(zip, names.join(u' ')));
    const auto it = m.find(members.front());
    check(it != m.end() && it->second.size() == records, QStringLiteral("%1 award records").arg(records));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    vemb::registerAppWindows();   // the notice w_delay
    vemb::registerAwardExportWindows();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    check(rt::isWindowRegistered(QStringLiteral("w_sjdc_dfjlxx")), QStringLiteral("w_sjdc_dfjlxx registered"));

    vtest::printMessageBoxes();

    atest::AwardDb db(sqlca, "sqlite");
    check(db.db.ok(), QStringLiteral("installation"));
    db.seed();

    QTemporaryDir drive;
    QDir(drive.path()).mkdir(QStringLiteral("EXP"));
    QDir(drive.path()).mkdir(QStringLiteral("AGAIN"));
    vemb::setDriveSource([&] { return QList<vemb::Drive>{{drive.path(), QStringLiteral("U盘"), false, false}}; });
    const QString again = QDir(drive.path()).filePath(QStringLiteral("AGAIN"));
    const QString target = QDir(drive.path()).filePath(QStringLiteral("EXP"));

    w_sjdc_dfjlxx w;
    w.move(10, 10);
    w.show();
    settle();
    shoot(&w, out + QStringLiteral("/1-opened.png"));

    w.rb_3->click();
    shoot(&w, out + QStringLiteral("/2-all-unexported.png"));
    check(w.dw_1->RowCount() == 4, QStringLiteral("four unexported award records listed"));
    w.rb_5->click();
    for (long r = 1; r <= w.dw_1->RowCount(); ++r)
        if (w.dw_1->GetItemString(r, QStringLiteral("check_status")) == u"3" &&
            w.dw_1->GetItemString(r, QStringLiteral("item_4")) != u"2024000002")
            clickTick(w.dw_1, static_cast<int>(r));
    int ticked = 0;
    for (long r = 1; r <= w.dw_1->RowCount(); ++r)
        ticked += w.dw_1->GetItemString(r, QStringLiteral("item_sjdc")) == u"1";
    check(ticked == 2, QStringLiteral("two ticked by clicking (%1)").arg(ticked));
    shoot(&w, out + QStringLiteral("/3-ticked.png"));

    w.cb_1->click();
    settle();
    shoot(&w, out + QStringLiteral("/4-drive-list.png"));
    w.picker1->takeDrive(0);
    w.cb_2->click();   // the hint, then the folders
    settle();
    shoot(&w, out + QStringLiteral("/5-directory-list.png"));
    w.picker1->takeDirectory(w.lb_1->count() > 1 && w.lb_1->item(0)->text().contains(QStringLiteral("AGAIN")) ? 1 : 0);
    check(w.sle_1->text() == target, QStringLiteral("path ") + w.sle_1->text());

    closeNoticeLater(out + QStringLiteral("/6-notice.png"));
    w.cb_dc->click();
    shoot(&w, out + QStringLiteral("/7-after-export.png"));
    check(w.lastOutcome().kind == vemb::AwardOutcome::Kind::Done, QStringLiteral("export done ") + w.lastOutcome().message);
    std::printf("ledger:\n%s\n", qPrintable(dump(QStringLiteral("select dcpc, nf, sj, item_4, item_dqdm, item_3 from "
                                                                "dcqkk_dfjlxx order by item_4"))));
    check(db.count("select count(*) from dcqkk_dfjlxx where dcpc = '1'") == 2, QStringLiteral("two ledger rows of batch 1"));
    check(db.count("select count(*) from jlxx where item_sjdc = '1'") == 2, QStringLiteral("two records marked exported"));
    readBack(QDir(target).filePath(QStringLiteral("jlxx110.zip")),
             {QStringLiteral("jlxx110.TXT"), QStringLiteral("jlxxzdxx110.TXT")}, 2);
    check(atest::dirEntries(target) == QStringList{QStringLiteral("jlxx110.zip")},
          QStringLiteral("only the package in the folder: ") + atest::dirEntries(target).join(u' '));

    // The ledger page: the batch just recorded, ticked.
    w.tab_1->setCurrentIndex(1);
    shoot(&w, out + QStringLiteral("/8-ledger-page.png"));
    check(w.sle_pc->text() == u"1" && w.dw_2->RowCount() == 2, QStringLiteral("ledger page shows batch 1 with two rows"));
    w.p_1->click();
    shoot(&w, out + QStringLiteral("/9-batch-picker.png"));
    if (w.lb_pc->count() > 0)
        w.lb_pc->item(0)->setSelected(true);
    w.p_1->click();
    w.cb_1_1->click();
    settle();
    w.picker2->takeDrive(0);
    w.cb_2_1->click();
    settle();
    for (int i = 0; i < w.lb_1_1->count(); ++i)
        if (w.lb_1_1->item(i)->text().contains(QStringLiteral("AGAIN")))
            w.picker2->takeDirectory(i);
    check(w.sle_1_1->text() == again, QStringLiteral("re-export path ") + w.sle_1_1->text());
    shoot(&w, out + QStringLiteral("/10-reexport-ready.png"));
    closeNoticeLater(out + QStringLiteral("/11-reexport-notice.png"));
    w.cb_3->click();
    shoot(&w, out + QStringLiteral("/12-after-reexport.png"));
    check(w.lastReexport().kind == vemb::AwardOutcome::Kind::Done,
          QStringLiteral("re-export done ") + w.lastReexport().message);
    readBack(QDir(again).filePath(QStringLiteral("jlxx110.zip")), {QStringLiteral("jlxx110.TXT")}, 2);
    check(db.count("select count(*) from dcqkk_dfjlxx") == 2, QStringLiteral("the re-export adds no ledger row"));
    std::printf("%s\n", g_failures ? "FAILED" : "all well");
    return g_failures ? 1 : 0;
}
