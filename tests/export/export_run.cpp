// An agency's export from start to end under a real X server, for looking
// at by eye (tools/export-run): the export window lists the unexported
// achievements, the user ticks two of them in the list, chooses the
// directory with the picker and exports; the notice, the list afterwards,
// the ledger and the flags are shown, and every member of the package is
// read back and written again byte for byte.  A second export takes the
// last achievement as batch 2.  Then the ledger page: the user opens the
// batch picker, chooses both batches, closes it, picks another directory
// and re-exports; the package's members must be the two exports' rows,
// and the ledger and the flags must be as before.  Pictures of every step
// go to the output folder.  Not part of the test run.

#include "app/ui/appwindows.h"
#include "export/ui/w_sjdc.h"
#include "export_support.h"
#include "app/appcontext.h"
#include "formats/archive.h"
#include "runtime/messagebox.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/qtmessagebox.h"
#include "shared/drivepicker.h"
#include "shared/ui/drivepickercontrols.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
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

// The members of a package, read through the report package's layouts.
std::vector<std::vector<QVariantList>> packageRows(const QString &zip, const vemb::ReportPackageNames &names) {
    std::vector<std::vector<QVariantList>> all;
    auto un = rt::unpackArchive(zip, vemb::reportExpectedMembers(names));
    if (!un)
        return all;
    for (const vemb::ReportMemberDef &d : vemb::reportMembers()) {
        const QString name = names.member(d.member);
        auto rows = rt::readTabText(un->bytes(name), vemb::reportLayout(d.member), name);
        all.push_back(rows ? rows->rows : std::vector<QVariantList>{});
    }
    return all;
}

// Clicks an item of a list box as the user does.
void clickItem(QListWidget *lb, const QString &text) {
    const QList<QListWidgetItem *> found = lb->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    lb->scrollToItem(found[0]);
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(found[0]).center());
    settle(100);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    vemb::registerAppWindows();   // the notice w_delay
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    vtest::printMessageBoxes();

    etest::ExportDb db(sqlca, "sqlite");
    check(db.db.ok(), QStringLiteral("installation"));
    db.seed();
    gs_usertype = vemb::UnitLevel::ManagementAgency;

    // The drive the picker offers: a folder of our own with "exchange" below it.
    QTemporaryDir drive;
    QDir(drive.path()).mkdir(QStringLiteral("exchange"));
    vemb::setDriveSource([&] { return QList<vemb::Drive>{{drive.path(), QStringLiteral("U盘"), false, false}}; });
    const QString target = QDir(drive.path()).filePath(QStringLiteral("exchange"));

    w_sjdc w;
    w.move(10, 10);
    w.show();
    settle();
    shoot(&w, out + QStringLiteral("/1-opened.png"));
    w.tab_1->setCurrentIndex(1);
    shoot(&w, out + QStringLiteral("/1-ledger-page-frame.png"));
    w.tab_1->setCurrentIndex(0);

    w.rb_3->click();
    shoot(&w, out + QStringLiteral("/2-all-unexported.png"));
    check(w.dw_1->RowCount() == 3, QStringLiteral("three unexported achievements listed"));

    w.rb_5->click();   // untick all, then tick two by hand
    for (long r = 1; r <= w.dw_1->RowCount(); ++r)
        if (w.dw_1->GetItemString(r, QStringLiteral("item_1")) != u"2")
            clickTick(w.dw_1, static_cast<int>(r));
    int ticked = 0;
    for (long r = 1; r <= w.dw_1->RowCount(); ++r)
        ticked += w.dw_1->GetItemString(r, QStringLiteral("item_sjdc")) == u"1";
    check(ticked == 2, QStringLiteral("two ticked by clicking (%1)").arg(ticked));
    shoot(&w, out + QStringLiteral("/3-ticked.png"));

    // The picker by mouse, on the items as they are drawn.
    const vemb::Drive usb{drive.path(), QStringLiteral("U盘"), false, false};
    QTest::mouseClick(w.cb_1, Qt::LeftButton);
    settle();
    shoot(&w, out + QStringLiteral("/4-drive-list.png"));
    clickItem(w.lb_2, vemb::driveItemText(usb));
    QTest::mouseClick(w.cb_2, Qt::LeftButton);
    settle();
    shoot(&w, out + QStringLiteral("/5-directory-list.png"));
    clickItem(w.lb_1, vemb::directoryItemText(QStringLiteral("exchange")));
    check(w.sle_1->text() == target, QStringLiteral("path ") + w.sle_1->text());

    // The notice "打包完成!" is pictured and closed by its button.
    closeNoticeLater(out + QStringLiteral("/6-notice.png"));
    w.cb_dc->click();
    shoot(&w, out + QStringLiteral("/7-after-export.png"));
    check(w.lastOutcome().kind == vemb::ExportOutcome::Kind::Done, QStringLiteral("export done ") + w.lastOutcome().message);

    std::printf("ledger:\n%s\n", qPrintable(dump(QStringLiteral("select dcpc, nf, sj, item_4, item_dqdm, item_3, "
                                                                "item_120 from dcqkk order by item_4"))));
    std::printf("flags:\n%s\n", qPrintable(dump(QStringLiteral("select item_4, item_sjdc from vemb order by item_4"))));
    check(db.count("select count(*) from dcqkk where dcpc = '1'") == 2, QStringLiteral("two ledger rows of batch 1"));
    check(db.count("select count(*) from vemb where item_sjdc = '1'") == 2, QStringLiteral("two records marked exported"));

    const QString zip = QDir(target).filePath(QStringLiteral("cgsb101.zip"));
    const auto names = vemb::reportPackageNames(QStringLiteral("1"), QStringLiteral("101"));
    rt::ArchiveError err;
    auto un = rt::unpackArchive(zip, vemb::reportExpectedMembers(names), &err);
    check(un.has_value(), QStringLiteral("package ") + zip + u' ' + err.message);
    if (un)
        for (const vemb::ReportMemberDef &d : vemb::reportMembers()) {
            const QString name = names.member(d.member);
            const QByteArray bytes = un->bytes(name);
            auto rows = rt::readTabText(bytes, vemb::reportLayout(d.member), name);
            const bool same = rows && rt::writeTabText(rows->rows, vemb::reportLayout(d.member)) == bytes;
            check(same, QStringLiteral("%1: %2 rows, %3 bytes read back byte for byte")
                            .arg(name)
                            .arg(rows ? rows->rows.size() : 0)
                            .arg(bytes.size()));
        }
    check(etest::dirEntries(target) == QStringList{QStringLiteral("cgsb101.zip")},
          QStringLiteral("only the package in the folder: ") + etest::dirEntries(target).join(u' '));

    // The second batch: the one achievement left, classified (the question
    // is answered with OK).
    const QString firstZip = out + QStringLiteral("/batch-1.zip"), secondZip = out + QStringLiteral("/batch-2.zip");
    QFile::remove(firstZip);
    QFile::remove(secondZip);
    check(QFile::copy(zip, firstZip), QStringLiteral("batch 1's package kept aside"));
    w.rb_3->click();
    check(w.dw_1->RowCount() == 1, QStringLiteral("one unexported achievement left"));
    closeNoticeLater(out + QStringLiteral("/8-notice-batch-2.png"));
    w.cb_dc->click();
    settle();
    check(w.lastOutcome().kind == vemb::ExportOutcome::Kind::Done && w.lastOutcome().batch == u"2",
          QStringLiteral("batch 2 exported ") + w.lastOutcome().message);
    check(QFile::copy(zip, secondZip), QStringLiteral("batch 2's package kept aside"));
    const QString ledgerBefore = dump(QStringLiteral("select dcpc, nf, sj, item_4, item_dqdm, item_3, item_120, sfdc "
                                                     "from dcqkk order by dcpc, item_4"));
    const QString flagsBefore = dump(QStringLiteral("select item_4, item_sjdc, item_sjdr from vemb order by item_4"));

    // The ledger page opens on the year's last batch, ticked.
    w.tab_1->setCurrentIndex(1);
    shoot(&w, out + QStringLiteral("/9-ledger-page.png"));
    check(w.ddlb_1->currentText() == QDate::currentDate().toString(QStringLiteral("yyyy")),
          QStringLiteral("year box ") + w.ddlb_1->currentText());
    check(w.sle_pc->text() == u"2" && w.dw_2->RowCount() == 1, QStringLiteral("opening batch ") + w.sle_pc->text());
    check(w.sle_5->text() == QStringLiteral("工作区已导出科技成果条数: 1"), QStringLiteral("count line ") + w.sle_5->text());

    // Both batches chosen in the picker.
    QTest::mouseClick(w.p_1, Qt::LeftButton);
    settle();
    check(w.lb_pc->isVisible(), QStringLiteral("batch list open"));
    clickItem(w.lb_pc, QStringLiteral("1"));
    clickItem(w.lb_pc, QStringLiteral("2"));
    shoot(&w, out + QStringLiteral("/10-batch-list.png"));
    QTest::mouseClick(w.p_1, Qt::LeftButton);
    settle();
    shoot(&w, out + QStringLiteral("/11-both-batches.png"));
    check(!w.lb_pc->isVisible(), QStringLiteral("batch list closed"));
    check(w.sle_pc->text() == QStringLiteral("1;2"), QStringLiteral("batch field ") + w.sle_pc->text());
    int ledgerTicked = 0;
    for (long r = 1; r <= w.dw_2->RowCount(); ++r)
        ledgerTicked += w.dw_2->GetItemString(r, QStringLiteral("sfdc")) == u"1";
    check(w.dw_2->RowCount() == 3 && ledgerTicked == 3, QStringLiteral("three ledger rows, ticked (%1)").arg(ledgerTicked));

    // Another directory through the page's own picker, then 导出.
    QDir(drive.path()).mkdir(QStringLiteral("again"));
    QTest::mouseClick(w.cb_1_1, Qt::LeftButton);
    settle();
    shoot(&w, out + QStringLiteral("/12-drive-list-page-2.png"));
    clickItem(w.lb_2_1, vemb::driveItemText(usb));
    QTest::mouseClick(w.cb_2_1, Qt::LeftButton);
    settle();
    shoot(&w, out + QStringLiteral("/12-directory-list-page-2.png"));
    clickItem(w.lb_1_1, vemb::directoryItemText(QStringLiteral("again")));
    const QString againDir = QDir(drive.path()).filePath(QStringLiteral("again"));
    check(w.sle_1_1->text() == againDir, QStringLiteral("path ") + w.sle_1_1->text());
    closeNoticeLater(out + QStringLiteral("/13-notice-reexport.png"));
    w.cb_3->click();
    shoot(&w, out + QStringLiteral("/14-after-reexport.png"));
    check(w.lastReexport().kind == vemb::ReexportOutcome::Kind::Done,
          QStringLiteral("re-export done ") + w.lastReexport().message);

    // The package holds the two exports' rows; nothing stored changed.
    const auto one = packageRows(firstZip, names), two = packageRows(secondZip, names),
               both = packageRows(QDir(againDir).filePath(QStringLiteral("cgsb101.zip")), names);
    check(both.size() == 7 && one.size() == 7 && two.size() == 7, QStringLiteral("the three packages read"));
    for (size_t m = 0; m < both.size() && m < one.size() && m < two.size(); ++m) {
        std::vector<QVariantList> expected = one[m];
        expected.insert(expected.end(), two[m].begin(), two[m].end());
        const vemb::ReportMember member = vemb::reportMembers()[m].member;
        if (member == vemb::ReportMember::Institutions || member == vemb::ReportMember::Experts) {
            // Those of both records, each once.
            auto key = [](const QVariantList &r) { return QVariant(r).toStringList().join(u'\t'); };
            QStringList a, b;
            for (const QVariantList &r : both[m])
                a << key(r);
            for (const QVariantList &r : expected)
                if (!b.contains(key(r)))
                    b << key(r);
            a.sort();
            b.sort();
            check(a == b, QStringLiteral("%1: %2 rows, those of both exports").arg(names.member(member)).arg(a.size()));
        } else {
            check(both[m] == expected, QStringLiteral("%1: %2 rows, batch 1's and batch 2's")
                                           .arg(names.member(member))
                                           .arg(both[m].size()));
        }
    }
    check(dump(QStringLiteral("select dcpc, nf, sj, item_4, item_dqdm, item_3, item_120, sfdc from dcqkk order by "
                              "dcpc, item_4")) == ledgerBefore,
          QStringLiteral("the ledger unchanged"));
    check(dump(QStringLiteral("select item_4, item_sjdc, item_sjdr from vemb order by item_4")) == flagsBefore,
          QStringLiteral("the flags unchanged"));
    check(etest::dirEntries(againDir) == QStringList{QStringLiteral("cgsb101.zip")},
          QStringLiteral("only the package in the folder: ") + etest::dirEntries(againDir).join(u' '));
    std::printf("%s\n", g_failures ? "FAILED" : "all well");
    return g_failures ? 1 : 0;
}
