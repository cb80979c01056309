// The code tables under a real X server, for looking at by eye
// (tools/codetable-shots): the six system tables replaced from generated
// packages, the registration form's drop-downs with the new names, and a
// class set travelling from one installation to another.  Message boxes
// are answered with their first button and written to standard output.
// Not part of the test run.

#include "codetables/ui/codetablewindows.h"
#include "codetables/ui/w_dfjhxx.h"
#include "codetables/ui/w_dfjhxxdc.h"
#include "codetables/ui/w_dfjhxxdr.h"
#include "codetables/ui/w_syst_import.h"
#include "packages.h"
#include "runtime/messagebox.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"
#include "units/ui/unitwindows.h"
#include "units/ui/w_glrz.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using vtest::g_failures, vtest::settle, vtest::check;

// Folder for the pictures, set in main() before the first call of shoot().
QString g_out;

// Grabs the whole screen and not one window, so that open drop-down lists are in the picture.
// settle() first lets the windows finish drawing. A picture that can't be saved counts as a
// failure, but the run goes on.
void shoot(const QString &name) {
    settle();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file)) {
        std::printf("cannot write %s\n", qPrintable(file));
        ++g_failures;
    }
}

// Returns the first column of the query as text, in the order the database gives. It reads through
// the global sqlca, so the answer depends on the installation that is connected at the time.
QStringList column(const QString &sql) {
    QStringList out;
    sqlca.select(sql, {}, [&](const QSqlRecord &r) {
        out << r.value(0).toString();
        return true;
    });
    return out;
}

// Accepts null, which qobject_cast gives when a field is no combo box. The list is then empty and
// the check on it fails with a message instead of a crash.
QStringList items(QComboBox *c) {
    QStringList out;
    for (int i = 0; c && i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Describes one import: entry is the position in the drop-down counted from 1, name is the zip
// file, and lines are the member's rows with tab-separated fields. The table is read back
// afterwards through the column in shown.
struct Package {
    int entry;
    const char *name;
    QStringList lines;
    const char *table;
    const char *shown;   // a column whose values are printed
};

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);   // the fixtures report through gtest
    QApplication app(argc, argv);
    rt::installQtRuntime();
    // gtest has already removed its own flags from argv, so the first argument left is the output
    // folder; without one the current folder is used.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_out);
    // Returning 1 presses the first button, which lets the overwrite questions pass with nobody at
    // the screen. Line breaks become blanks to keep each box on one line of output.
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &c) {
        std::printf("  box %s: %s\n", c.title.toUtf8().constData(),
                    QString(c.text).replace(u'\n', u' ').toUtf8().constData());
        return 1;
    });
    // Stands in for the user's choice in the file dialog. The handler holds a reference, so it
    // returns whatever was set last; set it before clicking a button that opens the dialog.
    std::optional<QString> nextFile;
    rt::setFileOpenHandler([&](const rt::FileOpenRequest &) { return nextFile; });
    vemb::registerUnitWindows();
    vemb::registerCodeTableWindows();

    QTemporaryDir files;
    vtest::TempInstallation first;
    if (!first.ok())
        return 1;

    // ---- the six system tables --------------------------------------------
    const std::vector<Package> packages = {
        {1, "ztflb.zip",
         {"1\tA\t（新）马克思主义、列宁主义、毛泽东思想、邓小平理论\tA\t\t\t0",
          "2\tA1\t（新）马克思、恩格斯著作\tA\tA1\t\t1", "1\tT\t（新）工业技术\tT\t\t\t0",
          "2\tTP\t（新）自动化技术、计算机技术\tT\tTP\t\t0", "3\tTP3\t（新）计算技术、计算机技术\tT\tTP\tTP3\t1"},
         "ztflh", "xxmc"},
        {2, "xkflb.zip", {"1\t110\t（新）数学\t110\t\t\t0", "2\t11011\t（新）数学史\t110\t11011\t\t1"}, "xkfl", "xxmc"},
        {3, "lsbwb.zip", {"101\t（新）国家发展和改革委员会", "102\t（新）教育部", "103\t（新）科学技术部"}, "lsbw", "bwmc"},
        {4, "tjtjb.zip",
         {"（新）成果总数\t01\t100\t20\t30\t10\t5\t15\t20\t2024\t110\t全部成果\t001",
          "（新）应用技术成果\t02\t60\t10\t20\t10\t5\t5\t10\t2024\t110\titem_cglb = 1\t002"},
         "vemb_report", "xmmc"},
        {5, "zdxxb.zip",
         {"unit_level\t1\t（新）管理机构\t01", "unit_level\t2\t（新）成果完成单位\t02", "item_126\t01\t国家科技计划\t01",
          "item_126\t02\t（新）省级科技计划\t02", "item_126\t03\t（新）市级科技计划\t03"},
         "zdxx", "xxmc"},
        {6, "shdmb.zip", {"（新）表一\thj >= dlkyjg\t合计应不小于独立科研机构\t1"}, "shdmb", "shbmc"},
    };
    for (const Package &p : packages) {
        const QString name = QString::fromLatin1(p.name);
        // The member takes the package's name with the last four characters replaced: ztflb.zip
        // holds ztflb.txt.
        nextFile = ctest::writeZip(files.path(), name, {{name.left(name.size() - 4) + u".txt"_qs, ctest::member(p.lines)}});
        w_syst_import w;
        w.show();
        settle(100);
        // The table is selected before the file is chosen with cb_1 and imported with cb_dr. The
        // list counts from 0, hence the minus one.
        w.ddlb_1->setCurrentIndex(p.entry - 1);
        w.cb_1->click();
        w.cb_dr->click();
        const QStringList now = column(QStringLiteral("select %1 from %2").arg(QString::fromLatin1(p.shown),
                                                                               QString::fromLatin1(p.table)));
        // An equal row count shows that the old rows are gone, and the mark （新） that the new ones
        // are there. In zdxx one row lacks the mark and the query sets no order, so 管理机构 is looked
        // for anywhere. The size test comes first and keeps first() off an empty list.
        const bool replaced = now.size() == p.lines.size() &&
                              (now.first().startsWith(u"（新）"_qs) || now.contains(u"（新）管理机构"_qs));
        check(replaced,
              QStringLiteral("%1 replaced: %2").arg(QString::fromLatin1(p.table), now.join(u"、"_qs)));
        shoot(QStringLiteral("1-%1-%2").arg(p.entry).arg(QString::fromLatin1(p.table)));
    }

    // ---- the registration form shows the new names --------------------------
    {
        std::optional<QString> result;
        // Opened only after the imports, so its drop-downs are filled from the replaced tables:
        // unit_bw from lsbw and unit_level from zdxx.
        w_glrz w(nullptr, QStringLiteral("1"));
        w.show();
        settle();
        auto *bw = qobject_cast<QComboBox *>(w.dw_1->fieldOf(u"unit_bw"_qs));
        auto *level = qobject_cast<QComboBox *>(w.dw_1->fieldOf(u"unit_level"_qs));
        check(items(bw).contains(u"（新）科学技术部"_qs), QStringLiteral("unit_bw offers ") + items(bw).join(u"、"_qs));
        check(items(level).contains(u"（新）管理机构"_qs), QStringLiteral("unit_level offers ") + items(level).join(u"、"_qs));
        if (bw) {
            // The list must be open while the screen is grabbed, and closed again so that it
            // doesn't cover the next picture.
            bw->showPopup();
            shoot(QStringLiteral("2-registration-unit_bw"));
            bw->hidePopup();
        }
        if (level) {
            level->showPopup();
            shoot(QStringLiteral("2-registration-unit_level"));
            level->hidePopup();
        }
        w.closeWindow();
    }

    // ---- a class set from this installation to another --------------------------
    QTemporaryDir out;
    {
        w_dfjhxx w;
        w.show();
        settle();
        const int plan = w.ddlb_1->findData(u"02"_qs);
        w.ddlb_1->setCurrentIndex(plan);
        // Only names are typed in. The window gives the codes itself, plan 02 followed by a
        // running number, which the check below expects as 021, 022 and 023.
        for (const char *name : {"重点研发计划", "自然科学基金", "科技成果转化专项"}) {
            w.cb_add->click();
            settle(50);
            if (auto *e = qobject_cast<QLineEdit *>(w.dw_1->editor()))
                e->setText(QString::fromUtf8(name));
            else
                check(false, QStringLiteral("no editor in the new row"));
        }
        w.cb_save->click();
        // The query reads the database and not the window, so it passes only if saving has really
        // stored the rows.
        check(column(u"select item_41_1 from dfjhzdxx order by item_41_1"_qs) ==
                  QStringList({u"021"_qs, u"022"_qs, u"023"_qs}),
              QStringLiteral("classes stored: ") + column(u"select item_41_1 || ' ' || xxmc from dfjhzdxx"_qs).join(u"、"_qs));
        shoot(QStringLiteral("3-classes-first-installation"));
        w.closeWindow();
    }
    {
        w_dfjhxxdc w;
        w.show();
        settle();
        // The folder is typed straight into the field, so no folder dialog opens before cb_3
        // exports.
        w.sle_1->setText(out.path());
        w.cb_3->click();
        check(QFile::exists(QDir(out.path()).filePath(u"dfjhxx.zip"_qs)), QStringLiteral("dfjhxx.zip written"));
        shoot(QStringLiteral("4-class-package-export"));
        w.closeWindow();
    }
    // Created only after the export is finished, because the queries from here on are to read the
    // receiving installation through sqlca.
    vtest::TempInstallation second;
    if (!second.ok())
        return 1;
    {
        w_dfjhxxdr w;
        w.show();
        settle();
        // Must be set anew: it still names the last system table package from the loop above.
        nextFile = QDir(out.path()).filePath(u"dfjhxx.zip"_qs);
        w.cb_1->click();
        w.cb_dr->click();
        // Ordered by code, the names come back in the order in which they were typed in the first
        // installation. Finding them in ktly_gjjh shows that the import rebuilt the code rows as
        // well as the classes.
        check(column(u"select xxmc from ktly_gjjh where zddm = 'item_41_1' order by xxdm"_qs) ==
                  QStringList({u"重点研发计划"_qs, u"自然科学基金"_qs, u"科技成果转化专项"_qs}),
              QStringLiteral("the second installation's code rows: ") +
                  column(u"select xxdm || ' ' || xxmc from ktly_gjjh where zddm = 'item_41_1'"_qs).join(u"、"_qs));
        shoot(QStringLiteral("5-class-package-import"));
        w.closeWindow();
    }
    {
        w_dfjhxx w;
        w.show();
        settle();
        // The plan is found by its code and not by its position in the list. The package held
        // classes of plan 02 only, so all three must show here.
        w.ddlb_1->setCurrentIndex(w.ddlb_1->findData(u"02"_qs));
        check(w.dw_1->RowCount() == 3, QStringLiteral("the second installation shows %1 classes").arg(w.dw_1->RowCount()));
        shoot(QStringLiteral("6-classes-second-installation"));
        w.closeWindow();
    }
    // Failed checks and unsaved pictures add to the same counter, so either one turns the exit
    // status to 1.
    std::printf("%s\n", g_failures ? "FAILED" : "all shown");
    return g_failures ? 1 : 0;
}
