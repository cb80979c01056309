// A registration from start to end under a real X server, for looking at
// by eye (tools/registration-run): a management agency registers itself and
// three subordinate units, writes the spreadsheet and the package, and a
// second fresh installation imports the package and shows the same
// registration.  Pictures of every step go to the output folder; the
// notices are printed.  Not part of the test run.

#include "datawindows/definitions.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/qtmessagebox.h"
#include "support/fixtures.h"
#include "units/ui/w_gljgdc.h"
#include "units/ui/w_glrz.h"
#include "units/ui/w_jgmdr.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <cstdio>

namespace {

using vtest::g_failures, vtest::settle, vtest::check, vtest::shoot, vtest::dump;

// Types into a field as the user does.
void type(QLineEdit *edit, const QString &text) {
    // The focus events are sent by hand as well, so the field's focus handling runs even when the
    // window is not the active one.
    edit->setFocus();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &in);
    edit->setText(text);
    // Has to follow setText, which clears the modified flag; without it the field would look
    // untouched when the focus leaves.
    edit->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

void choose(rt::DataWindow *dw, const char *column, const QString &name) {
    auto *combo = qobject_cast<QComboBox *>(dw->fieldOf(QString::fromLatin1(column)));
    // A column that is no combo box and a name that is not in the list both end as -1. The step is
    // then recorded as failed under the column's name and the run goes on.
    const int i = combo ? combo->findText(name) : -1;
    if (i < 0) {
        check(false, column);
        return;
    }
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it is
    // emitted here.
    emit combo->activated(i);
}

// A cell of the list typed as the user does (through the view's model).
void typeCell(rt::DataWindow *dw, long row, const char *column, const QString &text) {
    // Rows and columns of the data window count from 1, those of the model from 0: row 3 becomes
    // model row 2.
    const int c = dw->ColumnNumber(QString::fromLatin1(column)) - 1;
    dw->model()->setData(dw->model()->index(static_cast<int>(row - 1), c), text, Qt::EditRole);
}

// The same queries are dumped in both installations and compared as a whole. The order by keeps
// the unit list comparable whatever order the rows were stored in.
const QString kOwn = QStringLiteral("select * from userid");
const QString kList = QStringLiteral("select * from userlist order by unit_code");

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Comes after the QApplication and before the first window is made.
    rt::installQtRuntime();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString exchange = QDir(out).filePath(QStringLiteral("exchange"));
    QDir().mkpath(exchange);
    // A package from an earlier run would let the check for jgb.zip pass without an export.
    QFile::remove(QDir(exchange).filePath(QStringLiteral("jgb.zip")));

    // Notices are printed and answered "yes" / "OK".
    vtest::printMessageBoxes();

    // Carry the dumps of installation A over to the second block, where A no longer exists.
    QString own, list;
    {
        // Lives only to the end of this block, so B starts after A is gone and the two share
        // nothing on disk but the exchange folder.
        vtest::TempInstallation a;
        check(a.ok(), "installation A");
        w_glrz w(nullptr, QStringLiteral("1"));
        w.show();
        settle();
        rt::DataWindow *f = w.dw_1;
        type(qobject_cast<QLineEdit *>(f->fieldOf(QStringLiteral("unit_code"))), QStringLiteral("GLJ"));
        type(qobject_cast<QLineEdit *>(f->fieldOf(QStringLiteral("unit_name"))), QStringLiteral("某省科学技术厅成果管理处"));
        type(qobject_cast<QLineEdit *>(f->fieldOf(QStringLiteral("unit_addr"))), QStringLiteral("某市人民路1号"));
        type(qobject_cast<QLineEdit *>(f->fieldOf(QStringLiteral("unit_zip"))), QStringLiteral("100081"));
        choose(f, "unit_city", QStringLiteral("北京市"));
        type(qobject_cast<QLineEdit *>(f->fieldOf(QStringLiteral("unit_tel"))), QStringLiteral("010-62345678"));
        type(qobject_cast<QLineEdit *>(f->fieldOf(QStringLiteral("unit_checker"))), QStringLiteral("张审核"));
        type(qobject_cast<QLineEdit *>(f->fieldOf(QStringLiteral("unit_email"))), QStringLiteral("cg@example.cn"));
        shoot(&w, out + QStringLiteral("/1-own-unit-typed.png"));
        w.cb_save1->click();
        // Checks the window's own flag together with the global user type, which the stored level
        // must have set.
        check(w.save_flag == u"Y" && gs_usertype == vemb::UnitLevel::ManagementAgency,
              "own unit stored, a management agency");

        w.tab_1->setCurrentIndex(1);
        settle();
        const char *units[][3] = {{"101", "第一研究所", "某市东路1号"},
                                  {"102", "第二研究所", "某市西路2号"},
                                  {"103", "第三研究所", "某市南路3号"}};
        for (const auto &u : units) {
            w.cb_add->click();
            settle(50);
            // Asked for after the click, because the row to be typed into is the one that cb_add
            // has just made current.
            const long r = w.dw_2->GetRow();
            typeCell(w.dw_2, r, "unit_code", QString::fromUtf8(u[0]));
            typeCell(w.dw_2, r, "unit_name", QString::fromUtf8(u[1]));
            type(w.sle_1, QString::fromUtf8(u[2]));
            type(w.sle_2, QStringLiteral("200000"));
            type(w.sle_3, QStringLiteral("李审核"));
            type(w.sle_4, QStringLiteral("021-1234567"));
            type(w.sle_5, QStringLiteral("unit%1@example.cn").arg(QString::fromUtf8(u[0])));
        }
        shoot(&w, out + QStringLiteral("/2-subordinates-typed.png"));
        w.cb_save2->click();
        // The flag tells what the window believes; the count is taken from the table itself.
        check(w.save_flag == u"Y" && a.count(QStringLiteral("userlist")) == 3, "three subordinate units stored");
        w.cb_excel->click();
        check(QFile::exists(a.path(QStringLiteral("userlist.xls"))), "userlist.xls written");
        // Copied to the output folder while A is still there, since its own folder is a temporary
        // one.
        QFile::copy(a.path(QStringLiteral("userlist.xls")), QDir(out).filePath(QStringLiteral("userlist.xls")));
        shoot(&w, out + QStringLiteral("/3-subordinates-stored.png"));
        w.cb_exit2->click();

        w_gljgdc e;
        e.show();
        settle();
        e.sle_1->setText(exchange);
        e.cb_3->click();
        shoot(&e, out + QStringLiteral("/4-export.png"));
        check(QFile::exists(QDir(exchange).filePath(QStringLiteral("jgb.zip"))), "jgb.zip written");
        e.cb_4->click();
        // Dumped after the export and before the block ends, so these are the rows that B is
        // measured against.
        own = dump(kOwn);
        list = dump(kList);
    }

    {
        vtest::TempInstallation b;
        check(b.ok(), "installation B, fresh");
        // The global still holds the value from A. Cleared here, it lets the check after the
        // import show that the import set it.
        gs_usertype.reset();
        // Answers the file dialog with the exported package, so the run needs nobody at the
        // screen. It has to be in place before cb_1 is clicked.
        rt::setFileOpenHandler([&](const rt::FileOpenRequest &) -> std::optional<QString> {
            return QDir(exchange).filePath(QStringLiteral("jgb.zip"));
        });
        w_jgmdr i;
        i.show();
        settle();
        i.cb_1->click();
        shoot(&i, out + QStringLiteral("/5-import-chosen.png"));
        i.cb_dr->click();
        // Whole dumps are compared, so a column lost or changed on the way through the package
        // fails the check, not just a missing row.
        check(dump(kOwn) == own, "B holds A's own unit");
        check(dump(kList) == list, "B holds A's three subordinate units");
        check(gs_usertype == vemb::UnitLevel::ManagementAgency, "B is a management agency");
        i.cb_2->click();

        // Made only after the import, so the pictures show what the window reads from B's
        // database.
        w_glrz w;
        w.show();
        settle();
        shoot(&w, out + QStringLiteral("/6-imported-own-unit.png"));
        w.tab_1->setCurrentIndex(1);
        shoot(&w, out + QStringLiteral("/7-imported-subordinates.png"));
        w.cb_exit2->click();
    }
    std::printf("%s\n", g_failures ? "FAILED" : "all steps went through");
    // Failed checks do not stop the run; they are counted, and the exit code becomes 1 if there
    // was at least one.
    return g_failures ? 1 : 0;
}
