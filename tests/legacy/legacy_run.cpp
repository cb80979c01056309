// The older import window and the renumbering tool from start to end under
// a real X server, for looking at by eye (tools/legacy-run): an installation
// of unit 101 chooses its unit with the unit button and the chooser, chooses
// an older fixed-name package made with arj, loads it, checks it for stored
// namesakes and saves it; then renumbers 2005's records of unit 101 with
// their child and ledger rows.  Pictures of every step go to the output
// folder; the notices are printed.  Not part of the test run.

#include "legacy/ui/w_item4.h"
#include "legacy/ui/w_sjdr.h"
#include "legacy_support.h"
#include "older_support.h"

#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <cstdio>

namespace {

// Handles events for at least the given time, even when nothing is pending, so that windows are
// laid out and painted; the short sleep keeps the loop from using a full processor.
void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Decides the exit status at the end.
int g_failures = 0;
int g_shot = 0;
QString g_out;

// Only counts a failure and goes on, so the later steps and their pictures are still produced.
void check(bool ok, const char *what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++g_failures;
}

// The running number is padded to two digits so that the files sort in the order of the steps: the
// first is 01-w_sjdr-opened.png. A picture that cannot be saved counts as a failure.
void shoot(QWidget *w, const char *name) {
    settle();
    const QString file = QDir(g_out).filePath(QStringLiteral("%1-%2.png").arg(++g_shot, 2, 10, QChar(u'0')).arg(QString::fromLatin1(name)));
    check(w->grab().save(file), qPrintable(QStringLiteral("picture ") + file));
}

// Dereferences the result directly, so the statement has to yield a value; count(*) does so even
// over an empty table.
long long count(const char *sql) { return sqlca.selectValue(QString::fromUtf8(sql))->toLongLong(); }

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_out);
    // Prints each notice and answers 1 at once, so the run never waits for someone to press a
    // button.
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &c) {
        std::printf("     [%s] %s\n", qPrintable(c.title), qPrintable(c.text));
        return 1;
    });
    rt::registerWindow(QStringLiteral("w_jsxh_prompt"), [](QWidget *, const rt::WindowParm &) {
        std::printf("     w_jsxh_prompt opened\n");
        return std::optional<QString>();
    });

    vtest::TempInstallation inst;
    check(inst.ok(), "installation");
    // Leaves unit 101, inserted next, as the only row in userid.
    inst.exec(QStringLiteral("delete from userid"));
    inst.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('101', '某某研究院', '2')"));
    // Material for the renumbering step, stored out of number order. Their 2005 numbers also keep
    // them out of the counts for the imported records, which look for 2025.
    for (const char *n : {"2005000017", "2005000009", "2005000004"})
        ltest::storeWithChildren(sqlca, QString::fromLatin1(n), QStringLiteral("101"));
    const vemb::PackageName fixed{vemb::PackageName::Kind::Fixed, QString()};
    const QString package =
        ltest::writeArj(ltest::olderPackage(fixed, 4, QStringLiteral("123")), g_out, QStringLiteral("cgsbqy.arj"));
    check(!package.isEmpty(), "arj package cgsbqy.arj with upper-case members");
    // Takes the place of the file dialog and returns the package just written; the path is
    // captured by value, so the handler keeps its own copy.
    rt::setFileOpenHandler([package](const rt::FileOpenRequest &r) -> std::optional<QString> {
        std::printf("     file dialog \"%s\" %s -> %s\n", qPrintable(r.title), qPrintable(r.filter), qPrintable(package));
        return package;
    });

    {
        w_sjdr w;
        // Replaces the unit chooser with a fixed answer, so no dialog has to be worked by hand.
        w.chooseUnit = [](vemb::UnitAttribute) {
            std::printf("     unit chooser -> 101 某某研究院\n");
            return std::optional<vemb::ImportTarget>(vemb::ImportTarget{QStringLiteral("101"), QStringLiteral("某某研究院")});
        };
        w.show();
        shoot(&w, "w_sjdr-opened");
        // The order follows the user's: unit, package, load, check for namesakes, save. Loading
        // and saving are each tested as enabled before they are clicked.
        w.rb_dw->click();
        w.cb_1->click();
        shoot(&w, "package-chosen");
        check(w.cb_dr->isEnabled(), "load enabled");
        w.cb_dr->click();
        shoot(&w, "loaded");
        check(w.dw_1->RowCount() == 4, "four achievements loaded");
        w.cb_pc->click();
        check(w.cb_save->isEnabled(), "save enabled after the check");
        w.cb_save->click();
        shoot(&w, "saved");
        check(w.saved(), "saved");
        check(count("select count(*) from vemb where item_dqdm = '101' and item_4 like '2025%'") == 4,
              "four achievements stored under 101 with new numbers");
        // Three completers for each of the four achievements. The seeded records have completers
        // under unit 101 as well, but their numbers begin with 2005.
        check(count("select count(*) from cgwcr where item_dqdm = '101' and item_4 like '2025%'") == 12,
              "their twelve completers with them");
    }
    {
        w_item4 w;
        w.show();
        shoot(&w, "w_item4-opened");
        // The first new number: the three records of 2005 take 2005000100, 2005000101 and
        // 2005000102.
        w.sle_2->setText(QStringLiteral("2005000100"));
        w.sle_3->setText(QStringLiteral("101"));
        w.cb_1->click();
        shoot(&w, "renumbered");
        // Row 1 of the list carries the highest of the new numbers.
        check(w.dw_1->GetItemString(1, QStringLiteral("item_4")) == u"2005000102", "the list shows the new numbers");
        // Each seeded record came with one ledger row and one patent row, so three of each under
        // the new numbers means that none stayed behind.
        check(count("select count(*) from dcqkk where item_4 in ('2005000100', '2005000101', '2005000102')") == 3,
              "ledger rows moved with their records");
        check(count("select count(*) from zlqk where item_4 in ('2005000100', '2005000101', '2005000102')") == 3,
              "patent rows moved with their records");
    }
    std::printf("%d failures\n", g_failures);
    // The status is 0 only when no check failed, so a calling script can tell the outcome without
    // reading the printed lines.
    return g_failures == 0 ? 0 : 1;
}
