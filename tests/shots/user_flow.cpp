// A clerk's round from start to end under a real X server, for looking at
// by eye (tools/user-flow): two installations made by the application's own
// `--new-installation`, a completing unit (code ".") under the agency 101.
// The unit stores achievements and exports them in w_sjdc; the agency
// imports that package in w_sjdr_copy (choose, load, save), exports them
// again, opens the ledger page and re-exports the batch, prints both
// certificates from the achievement list to PDF, backs its database up and
// restores it.  Every message box is written to standard output; pictures
// of every step go to the output folder.  Not part of the test run.

#include "../import/import_package.h"
#include "app/appcontext.h"
#include "app/startup.h"
#include "app/ui/appwindows.h"
#include "app/ui/w_sjcl.h"
#include "certificates/document.h"
#include "certificates/ui/certificatewindows.h"
#include "certificates/ui/w_cgzs_print.h"
#include "dbadmin/ui/dbadminwindows.h"
#include "dbadmin/ui/w_sjbf.h"
#include "dbadmin/ui/w_sjhf.h"
#include "export/ui/w_sjdc.h"
#include "import/ui/importwindows.h"
#include "import/ui/w_jgxz.h"
#include "import/ui/w_sjdr_copy.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "shared/ui/drivepickercontrols.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

// The output folder. main sets it before anything else uses it, as every picture and both
// installations go below it.
QString g_out;
int g_failures = 0;
QStringList g_boxes;
int g_answer = 1;   // the button every message box is answered with

// Runs the event loop for at least the given time, so that repaints, queued signals and due timers
// happen before the next step. Timers set by answerLater can fire in here too, which is why a call
// may take longer than ms.
void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Prints one line per step and counts a failure without stopping, so one broken step still leaves
// the later pictures. The flush keeps the output complete if a later step crashes.
void check(bool ok, const QString &what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

// Waits first, so that the window has been painted, then takes the whole screen and not one
// widget: a modal box must be seen together with the window behind it. A name used twice replaces
// the earlier picture.
void shoot(const QString &name) {
    settle();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    check(QGuiApplication::primaryScreen()->grabWindow(0).save(file), QStringLiteral("picture ") + name);
}

// A failed query gives its error text in parentheses in place of the value, so it can be read in
// the output; converted with toInt it counts as 0.
QString value(const QString &sql) {
    auto v = sqlca.selectValue(sql, {});
    return v ? v->toString() : QStringLiteral("(%1)").arg(sqlca.SQLErrText);
}

// Silent when it succeeds; a failure is counted through check with the statement and the error,
// and the round goes on.
void run(const QString &sql, const QVariantList &args = {}) {
    if (!sqlca.exec(sql, args))
        check(false, sql + QStringLiteral(": ") + sqlca.SQLErrText);
}

bool newInstallation(const QString &exe, const QString &dir) {
    // Starts from nothing on each run. Whatever the folder held is deleted, so dir must be one
    // that belongs to this program.
    QDir(dir).removeRecursively();
    QProcess p;
    p.start(exe, {QStringLiteral("--new-installation"), dir});
    p.waitForFinished(60000);
    std::printf("     vemb10 --new-installation %s: %s%s\n", qPrintable(dir),
                p.readAllStandardOutput().trimmed().constData(), p.readAllStandardError().trimmed().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Moves the one global connection from one installation to the other. The old one is closed first,
// so after a false return there is no connection at all. The application path and the picture
// folder change only once the new database is open, which keeps the three in step.
bool enter(const QString &dir) {
    if (sqlca.isConnected())
        sqlca.Disconnect();
    if (!vemb::connectFromIni(sqlca, dir))
        return false;
    gs_apppath = vemb::captureAppPath(dir);
    rt::setPictureFolder(gs_apppath);
    return true;
}

// Closes the next modal box after picturing it (its default button).
void answerLater(const QString &picture, int ms = 800) {
    // Has to be called before the click that opens the box, because that click does not return
    // while the box is open; the timer fires inside the box's own event loop. It fires once: if no
    // modal window is up by then, it does nothing, and a box that comes later stays unanswered.
    // The name is captured by value, since this function has long returned. Message boxes that go
    // through the handler in main open no window and need no timer.
    QTimer::singleShot(ms, [picture] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The picture comes before the click, while the box is still on the screen.
            shoot(picture);
            // The chooser is a window with several controls, so its own button is named; for other
            // boxes the first push button found is pressed.
            if (auto *chooser = qobject_cast<w_jgxz *>(modal))
                chooser->cb_1->click();
            else if (auto *ok = modal->findChild<QPushButton *>())
                ok->click();
        }
    });
}

// Works the export page as a clerk would: list the achievements, open the drive list, take the
// drive, open the folder list, take the folder, export. target must lie directly below the drive
// folder, because only its last name is looked up in the list: for drive/up that is "up". Returns
// the outcome's message; the caller checks the kind.
QString exportFrom(w_sjdc &w, const QString &target, const QString &picture) {
    w.rb_3->click();
    settle();
    std::printf("     %d achievements listed, status: %s\n", int(w.dw_1->RowCount()), qPrintable(w.st_status->text()));
    w.cb_1->click();
    settle();
    w.picker1->takeDrive(0);
    w.cb_2->click();
    settle();
    const QString name = QDir(target).dirName();
    // The list shows folders in the form directoryItemText gives them, so the bare name would not
    // match.
    const int row = w.lb_1->row(w.lb_1->findItems(vemb::directoryItemText(name), Qt::MatchExactly).value(0));
    w.picker1->takeDirectory(row);
    // Confirms that the path was put together from the picks and not typed, before the export
    // relies on it.
    check(w.sle_1->text() == target, QStringLiteral("export path ") + w.sle_1->text());
    shoot(picture + QStringLiteral("-ready"));
    // Set before the click, which may open a notice and block until it is closed.
    answerLater(picture + QStringLiteral("-notice"));
    w.cb_dc->click();
    settle();
    shoot(picture + QStringLiteral("-after"));
    return w.lastOutcome().message;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    vemb::registerAppWindows();
    vemb::registerDbadminWindows();
    vemb::registerImportWindows();
    vemb::registerCertificateWindows();
    // The first argument is the output folder, by default the current one; the second is the
    // application's program, by default vemb10 from the search path. The folders unit, agency and
    // drive below the output folder are deleted at the start of each run.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString exe = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("vemb10");
    // Answers message boxes without showing them: the text goes to the output, a box with just an
    // OK button gets 1 and any other gets g_answer as it stands at that moment. This lets a later
    // step answer a single question differently.
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &c) {
        std::printf("     [%s] %s\n", qPrintable(c.title), qPrintable(c.text));
        std::fflush(stdout);
        g_boxes << c.text;
        return c.buttons == rt::Buttons::OK ? 1 : g_answer;
    });
    // Opening a document only prints its path, so no outside program is started over the windows
    // being pictured.
    vemb::setDocumentOpener([](const QString &p) {
        std::printf("     would open %s\n", qPrintable(p));
        return true;
    });

    const QString unitDir = QDir(g_out).filePath(QStringLiteral("unit"));
    const QString agencyDir = QDir(g_out).filePath(QStringLiteral("agency"));
    const QString drive = QDir(g_out).filePath(QStringLiteral("drive"));
    QDir(drive).removeRecursively();
    // The folder lists offer what exists on the drive, so the targets must be there before the
    // first window opens.
    for (const char *d : {"up", "again", "agency-out", "backup"})
        QDir(drive).mkpath(QString::fromLatin1(d));
    // Offers a plain folder as the single drive. That is why takeDrive(0) is right throughout, and
    // why the run does not depend on the drives of the machine.
    vemb::setDriveSource([&] { return QList<vemb::Drive>{{drive, QStringLiteral("U盘"), false, false}}; });
    check(newInstallation(exe, unitDir), QStringLiteral("unit installation"));
    check(newInstallation(exe, agencyDir), QStringLiteral("agency installation"));

    // ---- the completing unit: achievements and their export ----------------
    check(enter(unitDir), QStringLiteral("unit connected"));
    // The own unit is the one row of userid, and readOwnUnit gives no result for several. The old
    // row therefore goes before the new one is stored.
    run(QStringLiteral("delete from userid"));
    run(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('.', '某某大学科技处', '2')"));
    // Set by hand, as this program connects without the application's own start. It must agree
    // with the level '2' stored above, as the windows and the export would otherwise work with
    // different kinds of unit.
    gs_usertype = vemb::UnitLevel::CompletingUnit;
    // Six sample achievements under the unit's own code ".", the data for the rest of the round:
    // the agency gets its rows from the package made of them.
    itest::storeSampleAchievements(sqlca, QStringLiteral("."), 6);
    QString unitPackage;
    {
        w_sjdc w;
        w.move(0, 0);
        w.show();
        shoot(QStringLiteral("01-unit-export-opened"));
        // cb_4 opens a modal window, so its answer is arranged before the click.
        answerLater(QStringLiteral("01-unit-export-help"));
        w.cb_4->click();
        settle();
        const QString msg = exportFrom(w, QDir(drive).filePath(QStringLiteral("up")), QStringLiteral("02-unit-export"));
        check(w.lastOutcome().kind == vemb::ExportOutcome::Kind::Done, QStringLiteral("unit export: ") + msg);
        std::printf("     files: %s\n", qPrintable(QDir(QDir(drive).filePath(QStringLiteral("up"))).entryList(QDir::Files).join(u' ')));
        const QStringList files = QDir(QDir(drive).filePath(QStringLiteral("up"))).entryList(QDir::Files);
        // The first file found is taken as the package for the agency's import. If the export
        // wrote none, the path stays empty and the check after the second choice of a package
        // shows it.
        if (!files.isEmpty())
            unitPackage = QDir(QDir(drive).filePath(QStringLiteral("up"))).filePath(files.first());
        // Printed for comparison by eye and not checked: the ledger rows and the flags should
        // speak of the same export.
        std::printf("     ledger rows %s, exported flags %s\n", qPrintable(value(QStringLiteral("select count(*) from dcqkk"))),
                    qPrintable(value(QStringLiteral("select count(*) from vemb where item_sjdc = '1'"))));
    }

    // ---- the agency: import ------------------------------------------------
    check(enter(agencyDir), QStringLiteral("agency connected"));
    run(QStringLiteral("delete from userid"));
    // Level '1' with code 101 makes this installation an agency, so its packages carry the code in
    // their names; the zip used near the end is therefore cgsb101.zip.
    run(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('101', '某省科学技术厅', '1')"));
    run(QStringLiteral("insert into userlist (unit_code, unit_name, unit_no) values ('A01', '某某大学科技处', 1)"));
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    {
        // A wrong file first (the unit's ledger text renamed as a package), then the right one.
        const QString wrong = QDir(drive).filePath(QStringLiteral("cgsb.zip"));
        QFile f(wrong);
        f.open(QIODevice::WriteOnly);
        f.write("this is no zip archive\n");
        f.close();
        QString choice = wrong;
        // The handler stands in for the file dialog and reads choice by reference, so assigning to
        // choice decides what the next click gets. It must be taken out again before this block
        // ends, since choice goes with it.
        rt::setFileOpenHandler([&](const rt::FileOpenRequest &) -> std::optional<QString> { return choice; });
        w_sjdr_copy w;
        w.move(0, 0);
        w.show();
        shoot(QStringLiteral("10-import-opened"));
        w.cb_1->click();
        settle();
        check(!w.cb_dr->isEnabled(), QStringLiteral("a damaged package leaves 装入 disabled"));
        shoot(QStringLiteral("11-import-wrong-package"));
        // The same window goes on after the refused file, which shows that a bad choice does not
        // block a good one.
        choice = unitPackage;
        w.cb_1->click();
        settle();
        check(w.cb_dr->isEnabled(), QStringLiteral("package chosen: ") + unitPackage);
        shoot(QStringLiteral("12-import-chosen"));
        // Loading may ask for an institution in a modal chooser; the timer pictures it and presses
        // its button.
        answerLater(QStringLiteral("13-import-chooser"));
        w.cb_dr->click();
        settle();
        std::printf("     loaded %d; sle_2: %s; save enabled %d\n", int(w.dw_1->RowCount()), qPrintable(w.sle_2->text()),
                    int(w.cb_save->isEnabled()));
        shoot(QStringLiteral("14-import-loaded"));
        // 排重 first: with no stored namesakes it enables 存储.
        w.cb_pc->click();
        settle();
        check(w.cb_save->isEnabled(), QStringLiteral("排重 enables 存储"));
        shoot(QStringLiteral("14-import-checked"));
        // Without this the timer below would be left waiting for a box that a disabled button
        // can't open, and might press a button in a later step.
        if (w.cb_save->isEnabled()) {
            // Waits longer than the usual 800 ms, because the box comes only after the save has
            // done its work and the timer fires just once.
            answerLater(QStringLiteral("15-import-follow-up"), 1500);   // the stand-in 计算序号
            w.cb_save->click();
            settle();
            shoot(QStringLiteral("15-import-saved"));
            check(value(QStringLiteral("select count(*) from vemb")).toInt() > 0, QStringLiteral("the save stored the rows"));
        }
        // Counts for the reader. The range of item_dqdm shows under which unit codes the imported
        // rows were stored.
        std::printf("     stored: %s achievements (%s), %s completers, %s units, %s committee, %s patents\n",
                    qPrintable(value(QStringLiteral("select count(*) from vemb"))),
                    qPrintable(value(QStringLiteral("select min(item_dqdm) || '..' || max(item_dqdm) from vemb"))),
                    qPrintable(value(QStringLiteral("select count(*) from cgwcr"))),
                    qPrintable(value(QStringLiteral("select count(*) from cgwcdw"))),
                    qPrintable(value(QStringLiteral("select count(*) from jdwyhmd"))),
                    qPrintable(value(QStringLiteral("select count(*) from zlqk"))));
        // Removes the handler while choice, which it refers to, still exists.
        rt::setFileOpenHandler({});
    }

    // ---- the agency: export, ledger page, re-export ------------------------
    {
        w_sjdc w;
        w.move(0, 0);
        w.show();
        const QString msg =
            exportFrom(w, QDir(drive).filePath(QStringLiteral("agency-out")), QStringLiteral("20-agency-export"));
        check(w.lastOutcome().kind == vemb::ExportOutcome::Kind::Done, QStringLiteral("agency export: ") + msg);
        std::printf("     files: %s\n",
                    qPrintable(QDir(QDir(drive).filePath(QStringLiteral("agency-out"))).entryList(QDir::Files).join(u' ')));
        // The second page holds the ledger and has its own drive and folder controls, so picker2
        // and lb_1_1 are used from here on.
        w.tab_1->setCurrentIndex(1);
        settle();
        shoot(QStringLiteral("21-ledger-page"));
        std::printf("     sle_pc %s, %d ledger rows, %s\n", qPrintable(w.sle_pc->text()), int(w.dw_2->RowCount()),
                    qPrintable(w.sle_5->text()));
        w.cb_1_1->click();
        settle();
        w.picker2->takeDrive(0);
        w.cb_2_1->click();
        settle();
        const int again = w.lb_1_1->row(
            w.lb_1_1->findItems(vemb::directoryItemText(QStringLiteral("again")), Qt::MatchExactly).value(0));
        w.picker2->takeDirectory(again);
        answerLater(QStringLiteral("22-reexport-notice"));
        // Writes the package of an existing batch again; the outcome is kept apart from that of
        // the export, in lastReexport.
        w.cb_3->click();
        settle();
        shoot(QStringLiteral("23-reexport-after"));
        check(w.lastReexport().kind == vemb::ReexportOutcome::Kind::Done,
              QStringLiteral("re-export: ") + w.lastReexport().message);
        // The same again into a folder that is gone.
        QDir(QDir(drive).filePath(QStringLiteral("again"))).removeRecursively();
        w.cb_3->click();
        settle();
        shoot(QStringLiteral("24-reexport-folder-gone"));
        std::printf("     re-export into a removed folder: kind %d %s\n", int(w.lastReexport().kind),
                    qPrintable(w.lastReexport().message));
        // Put back for the steps further down that write into it: the re-export with nothing
        // ticked and the fake database file.
        QDir(drive).mkpath(QStringLiteral("again"));
    }

    // ---- certificates ------------------------------------------------------
    {
        w_sjcl list;
        list.move(0, 0);
        list.show();
        settle();
        shoot(QStringLiteral("30-sjcl"));
        // The certificate window is modal: it is worked from a timer.
        bool opened = false;
        // The click on cb_zs below returns only when the certificate window is closed, so all the
        // work in that window is set up here first. Capturing by reference holds because list and
        // opened outlive the blocked click.
        QTimer::singleShot(1000, [&] {
            auto *w = qobject_cast<w_cgzs_print *>(QApplication::activeModalWidget());
            opened = w != nullptr;
            if (!w)
                return;
            w->move(0, 0);
            shoot(QStringLiteral("31-certificate-unit"));
            // Printing goes to a PDF file, so no printer is needed. The file name is set anew
            // before the second print, which would otherwise replace the first certificate.
            w->printer()->setOutputFormat(QPrinter::PdfFormat);
            w->printer()->setOutputFileName(QDir(g_out).filePath(QStringLiteral("32-unit.pdf")));
            w->cb_print->click();
            settle();
            w->rb_2->click();
            settle();
            // The list may hold no second entry; index 1 is chosen only if it exists.
            if (w->ddlb_wcr->count() > 1) {
                w->ddlb_wcr->setCurrentIndex(1);
                // setCurrentIndex does not emit activated, which Qt keeps for a choice by the
                // user. The signal is sent by hand so that the window reacts to the new completer.
                emit w->ddlb_wcr->activated(1);
            }
            shoot(QStringLiteral("33-certificate-completer"));
            w->printer()->setOutputFileName(QDir(g_out).filePath(QStringLiteral("34-completer.pdf")));
            w->cb_print->click();
            settle();
            w->cb_word->click();
            settle();
            // Ends the modal loop and lets the click on cb_zs return; without it the round would
            // stop here.
            w->close();
        });
        list.cb_zs->click();
        settle();
        check(opened, QStringLiteral("certificate window opened"));
    }

    // ---- backup and restore ------------------------------------------------
    {
        // Taken before the backup, to be compared with the count after the restore.
        const QString before = value(QStringLiteral("select count(*) from vemb"));
        w_sjbf b;
        b.move(0, 0);
        b.show();
        settle();
        shoot(QStringLiteral("40-backup-opened"));
        b.cb_1->click();
        settle();
        b.picker->takeDrive(0);
        b.cb_2->click();
        settle();
        const int row = b.lb_1->row(
            b.lb_1->findItems(vemb::directoryItemText(QStringLiteral("backup")), Qt::MatchExactly).value(0));
        b.picker->takeDirectory(row);
        shoot(QStringLiteral("41-backup-ready"));
        b.backup();
        settle();
        shoot(QStringLiteral("42-backup-done"));
        std::printf("     backup folder: %s\n",
                    qPrintable(QDir(QDir(drive).filePath(QStringLiteral("backup"))).entryList(QDir::Files).join(u' ')));
        b.close();

        // Empties the table after the backup, so the rows found at the end can come only from the
        // restored file.
        run(QStringLiteral("delete from vemb"));
        const QString backupFile = QDir(QDir(drive).filePath(QStringLiteral("backup"))).filePath(QStringLiteral("vemb10.db"));
        QString choice;
        // An empty choice plays the cancelled dialog and gives no file; once choice has a path,
        // the same handler returns it.
        rt::setFileOpenHandler([&](const rt::FileOpenRequest &) -> std::optional<QString> {
            if (choice.isEmpty())
                return std::nullopt;
            return choice;
        });
        w_sjhf h;
        h.move(0, 0);
        h.show();
        settle();
        shoot(QStringLiteral("43-restore-opened"));
        h.cb_1->click();   // cancelled
        settle();
        std::printf("     after a cancelled choice: restore enabled %d\n", int(h.cb_3->isEnabled()));
        choice = backupFile;
        h.cb_1->click();
        settle();
        shoot(QStringLiteral("44-restore-chosen"));
        // Any question asked on the way is answered with button 1 by the message box handler.
        h.restore();
        settle();
        shoot(QStringLiteral("45-restore-done"));
        check(value(QStringLiteral("select count(*) from vemb")) == before,
              QStringLiteral("restored achievements ") + value(QStringLiteral("select count(*) from vemb")));
        rt::setFileOpenHandler({});
    }

    // ---- mistakes a clerk makes ----------------------------------------------
    {
        std::printf("---- mistakes\n");
        w_sjdc w;
        w.move(0, 0);
        w.show();
        settle();
        // Clears the exported flags, so that the achievements exported earlier can be offered
        // again in the list that rb_3 loads.
        run(QStringLiteral("update vemb set item_sjdc = '0'"));
        w.rb_3->click();
        settle();
        const QString file = QDir(drive).filePath(QStringLiteral("a-file.txt"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        // Four paths a clerk might type: a file in place of a folder, a folder that doesn't exist,
        // blanks alone, and a good folder followed by blanks. Kind and message are printed for
        // each, without a check.
        for (const QString &typed : {file, QDir(drive).filePath(QStringLiteral("missing")), QStringLiteral("  "),
                                     QDir(drive).filePath(QStringLiteral("agency-out")) + QStringLiteral("  ")}) {
            w.sle_1->setText(typed);
            // Every round uses the same picture name, so the last notice shown is the one that
            // stays in the folder.
            answerLater(QStringLiteral("50-export-notice"));
            w.cb_dc->click();
            settle();
            std::printf("     export into \"%s\": kind %d, %s\n", qPrintable(typed), int(w.lastOutcome().kind),
                        qPrintable(w.lastOutcome().message));
        }
        // Shows whether the attempts left batches in the ledger or files in the folder beyond
        // those that really went out.
        std::printf("     ledger batches %s, files %s\n", qPrintable(value(QStringLiteral("select count(distinct dcpc) from dcqkk"))),
                    qPrintable(QDir(QDir(drive).filePath(QStringLiteral("agency-out"))).entryList(QDir::Files).join(u' ')));
        shoot(QStringLiteral("50-export-mistakes"));
        w.close();

        // By year, then the ledger page with every row unticked.
        w.show();
        // The window was closed and is shown again; being a local object, it still exists with all
        // its state.
        w.rb_4->click();
        settle();
        std::printf("     years offered: %d (%s)\n", w.ddlb_year->count(), qPrintable(w.ddlb_year->itemText(0)));
        if (w.ddlb_year->count() > 0) {
            w.ddlb_year->setCurrentIndex(0);
            // Sent by hand again, since setting the index in code does not count as a choice by
            // the user.
            emit w.ddlb_year->activated(0);
            settle();
        }
        std::printf("     by year: %d listed, %s\n", int(w.dw_1->RowCount()), qPrintable(w.sle_5->text()));
        shoot(QStringLiteral("50-export-by-year"));
        w.tab_1->setCurrentIndex(1);
        settle();
        // Two clicks, with time for the page to react after each, to reach the state in which no
        // row is ticked.
        w.p_1->click();
        settle();
        w.p_1->click();
        settle();
        w.rb_7->click();
        // Typed straight into the field, without the picker; the folder is the one created again
        // after the re-export step.
        w.sle_1_1->setText(QDir(drive).filePath(QStringLiteral("again")));
        w.cb_3->click();
        settle();
        std::printf("     re-export with nothing ticked: kind %d %s\n", int(w.lastReexport().kind),
                    qPrintable(w.lastReexport().message));
        shoot(QStringLiteral("50-reexport-none-ticked"));
        w.close();

        // Backups: over an older one, and into the database's own folder.
        {
            w_sjbf b;
            b.show();
            settle();
            // The first of three targets: this folder holds vemb10.db from the backup above, the
            // next is the folder of the open database, and the third was never created. The
            // restore steps below read vemb10.db from the first one.
            b.sle_1->setText(QDir(drive).filePath(QStringLiteral("backup")));
            b.backup();
            settle();
            b.sle_1->setText(agencyDir);
            b.backup();
            settle();
            b.sle_1->setText(QDir(drive).filePath(QStringLiteral("nowhere")));
            b.backup();
            settle();
            shoot(QStringLiteral("50-backup-mistakes"));
            b.close();
        }

        // A restore of a file that is no database, and a restore cancelled at the question.
        const QString fake = QDir(QDir(drive).filePath(QStringLiteral("again"))).filePath(QStringLiteral("vemb10.db"));
        // QFile::copy does not replace an existing file, so an older one has to go first.
        QFile::remove(fake);
        // The name is that of a real backup and the content a real zip, so only a look into the
        // file can tell that it is no database.
        QFile::copy(QDir(QDir(drive).filePath(QStringLiteral("agency-out"))).filePath(QStringLiteral("cgsb101.zip")), fake);
        QString choice = fake;
        rt::setFileOpenHandler([&](const rt::FileOpenRequest &) -> std::optional<QString> { return choice; });
        w_sjhf h;
        h.show();
        settle();
        h.cb_1->click();
        settle();
        std::printf("     a zip named vemb10.db: restore enabled %d\n", int(h.cb_3->isEnabled()));
        choice = QDir(QDir(drive).filePath(QStringLiteral("backup"))).filePath(QStringLiteral("vemb10.db"));
        h.cb_1->click();
        settle();
        // Stored after the backup, which therefore lacks it. With the agency's A01 this makes two
        // units; a restore that went ahead in spite of the answer would bring the count back to
        // one.
        run(QStringLiteral("insert into userlist (unit_code, unit_name, unit_no) values ('B02', '某研究院', 2)"));
        // The second button declines the question. The answer is put back right after the call, so
        // that later boxes get the usual one.
        g_answer = 2;
        h.restore();
        g_answer = 1;
        settle();
        std::printf("     cancelled restore: subordinate units %s (2: the one stored after the backup kept), restore enabled %d\n",
                    qPrintable(value(QStringLiteral("select count(*) from userlist"))), int(h.cb_3->isEnabled()));
        shoot(QStringLiteral("51-restore-cancelled"));
        h.close();
        rt::setFileOpenHandler({});

        // Certificates of an achievement without completers or completing units.
        run(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_sjdr, item_sjdc) values "
                           "('2026000099', 'A01', '没有完成人的成果', '1', '0')"));
        w_sjcl list;
        list.show();
        settle();
        const long rows = list.dw_sjcl->RowCount();
        // Rows are counted from 1 and run up to and including RowCount.
        for (long r = 1; r <= rows; ++r)
            if (list.dw_sjcl->GetItemString(r, QStringLiteral("item_4")) == u"2026000099") {
                list.dw_sjcl->SetRow(r);
                // Selecting the row in code goes past the window's own handling of a click, so its
                // cur_row is set together with the row of the list.
                list.cur_row = r;
            }
        // Works like the first certificate step: set before the blocking click, and closing the
        // window at its end. If no window appears the steps are skipped without a failure, and
        // just the missing lines and pictures show it.
        QTimer::singleShot(1000, [&] {
            auto *c = qobject_cast<w_cgzs_print *>(QApplication::activeModalWidget());
            if (!c)
                return;
            c->move(0, 0);
            shoot(QStringLiteral("52-certificate-empty-unit"));
            c->rb_2->click();
            settle();
            shoot(QStringLiteral("53-certificate-empty-completer"));
            // With no completer stored, the count and the state of the print button show what the
            // clerk is left with.
            std::printf("     empty achievement: completers %d, print enabled %d\n", c->ddlb_wcr->count(),
                        int(c->cb_print->isEnabled()));
            c->close();
        });
        list.cb_zs->click();
        settle();
    }

    // The windows of the blocks above are gone by now, so nothing still works with the unit level
    // or the connection when they are given up.
    gs_usertype.reset();
    if (sqlca.isConnected())
        sqlca.Disconnect();
    std::printf("%s\n", g_failures ? "FAILED" : "done");
    // The exit code reflects the steps that went through check; the values that were only printed
    // have to be read.
    return g_failures ? 1 : 0;
}
