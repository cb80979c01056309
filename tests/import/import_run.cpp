// An achievement import from start to end under a real X server, for
// looking at by eye (tools/import-run): a management agency's fresh
// installation (code ABC) stores achievements and exports them; a second
// fresh installation (the agency ZZZ, with ABC among its subordinate units)
// chooses the package, chooses the receiving unit in w_jgxz, loads it and
// resolves the two achievements it holds already: the duplicate check stops
// at each, one stored record is deleted from the namesake list, the other
// is overwritten; the overwrite's save is first made to fail (a patent row
// in the way of the last new number), which changes nothing, then runs for
// good.
// Pictures of every step go to the output folder; the notices are printed.
// Not part of the test run.

#include "import/ui/w_jgxz.h"
#include "import/ui/w_sjdr_copy.h"
#include "import/ui/w_vemb_pc1.h"
#include "import_package.h"

#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/profile.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/qtmessagebox.h"
#include "support/fixtures.h"
#include "support/shots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

using vtest::g_failures, vtest::settle, vtest::check, vtest::shoot;

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString exchange = QDir(out).filePath(QStringLiteral("exchange"));
    QDir(exchange).removeRecursively();
    QDir().mkpath(exchange);
    vtest::printMessageBoxes();

    QString package;
    {
        rt::Transaction tr;
        vtest::TempInstallation a(tr);
        check(a.ok(), "installation A");
        a.exec(QStringLiteral("delete from userid"));
        a.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ABC', '某市科学技术局', '1')"));
        itest::storeSampleAchievements(tr, QStringLiteral("ABC"), 14);
        QString why;
        package = itest::exportPackage(tr, exchange, &why);
        check(!package.isEmpty(), qPrintable(QStringLiteral("package ") + package + why));
    }

    vtest::TempInstallation b;
    check(b.ok(), "installation B");
    b.exec(QStringLiteral("delete from userid"));
    b.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '某省科学技术厅', '1')"));
    b.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_no) values ('ABC', '某市科学技术局', 1)"));
    b.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_no) values ('DEF', '某大学科技处', 2)"));
    // Two of the package's achievements arrived before through another agency.
    for (int i : {3, 7})
        b.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_sjdr, item_cglb) "
                              "values (?, 'DEF', ?, ' 某某材料研究所', '1', '1')"),
               {QStringLiteral("202400000%1").arg(i), QStringLiteral("高效节能材料的研究与应用%1 ").arg(i)});
    // Five achievements of ABC stored before: the package's continue after them.
    for (int i = 1; i <= 5; ++i)
        b.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_sjdr) values (?, 'ABC', ?, '1')"),
               {QStringLiteral("202500000%1").arg(i), QStringLiteral("早先存储的成果%1").arg(i)});
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    rt::setFileOpenHandler([&](const rt::FileOpenRequest &) -> std::optional<QString> { return package; });

    w_sjdr_copy w;
    w.show();
    shoot(&w, out + QStringLiteral("/1-import-window.png"));
    w.cb_1->click();
    check(w.cb_dr->isEnabled(), "package chosen");
    shoot(&w, out + QStringLiteral("/2-package-chosen.png"));
    // The chooser: a picture of it, then "确定" on the preselected row.
    QTimer::singleShot(500, [&]() {
        auto *chooser = qobject_cast<w_jgxz *>(QApplication::activeModalWidget());
        check(chooser != nullptr, "chooser opened");
        if (!chooser)
            return;
        shoot(chooser, out + QStringLiteral("/3-chooser.png"));
        chooser->cb_1->click();
    });
    w.cb_dr->click();
    check(w.dw_1->RowCount() == 14, "fourteen achievements loaded");
    std::printf("     sle_2: %s\n", qPrintable(w.sle_2->text()));
    shoot(&w, out + QStringLiteral("/4-loaded.png"));

    // The check stops at the first stored one; its stored record is deleted
    // from the namesake list.
    QTimer::singleShot(500, [&]() {
        auto *list = qobject_cast<w_vemb_pc1 *>(QApplication::activeModalWidget());
        check(list != nullptr && list->dw_1->RowCount() == 1, "namesake list of the first");
        if (!list)
            return;
        shoot(list, out + QStringLiteral("/5-namesakes.png"));
        list->cb_2->click();
    });
    w.cb_pc->click();
    check(b.value(QStringLiteral("select count(*) from vemb where item_4 = '2024000003'")) == u"0",
          "the first stored namesake deleted");
    shoot(&w, out + QStringLiteral("/6-check-stopped.png"));
    // The second time it stops at the other; that one is overwritten.
    QTimer::singleShot(500, [&]() {
        auto *list = qobject_cast<w_vemb_pc1 *>(QApplication::activeModalWidget());
        check(list != nullptr && list->scgmc == u"高效节能材料的研究与应用7", "namesake list of the second");
        if (list)
            list->cb_1->click();
    });
    w.cb_pc->click();
    b.exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no, patent_name) values "
                          "('2025000019', 'ABC', 1, '挡路的专利')"));
    const qint64 before = b.count(QStringLiteral("vemb")) - 1;
    w.cb_tmfg->click();
    check(b.count(QStringLiteral("vemb")) == before + 1 && !w.saved(), "a failed save changes nothing");
    check(b.value(QStringLiteral("select count(*) from vemb where item_4 = '2024000007'")) == u"1",
          "the overwritten namesake is back");
    shoot(&w, out + QStringLiteral("/7-save-failed.png"));
    b.exec(QStringLiteral("delete from zlqk where patent_name = '挡路的专利'"));
    w.cb_tmfg->click();
    check(b.count(QStringLiteral("vemb")) == before + 14, "fourteen achievements stored");
    check(b.value(QStringLiteral("select min(item_4) from vemb where item_sjdr = '1' and item_3 <> ''"
                                 " and item_3 not like '早先%' and item_dqdm = 'ABC'")) == u"2025000006",
          "new numbers from 2025000006");
    std::printf("     stored: %s achievements, %s completers, %s completing units, %s committee, %s patents, "
                "%s institutions, %s experts; lauto=%s\n",
                qPrintable(b.value(QStringLiteral("select count(*) from vemb"))),
                qPrintable(b.value(QStringLiteral("select count(*) from cgwcr"))),
                qPrintable(b.value(QStringLiteral("select count(*) from cgwcdw"))),
                qPrintable(b.value(QStringLiteral("select count(*) from jdwyhmd"))),
                qPrintable(b.value(QStringLiteral("select count(*) from zlqk"))),
                qPrintable(b.value(QStringLiteral("select count(*) from unit"))),
                qPrintable(b.value(QStringLiteral("select count(*) from unitexpert"))),
                qPrintable(rt::ProfileString(b.path(QStringLiteral("vemb10.ini")), QStringLiteral("sjdr"),
                                             QStringLiteral("lauto"), QString())));
    check(b.value(QStringLiteral("select count(*) from vemb where item_dqdm = 'DEF'")) == u"0",
          "both stored namesakes gone");
    shoot(&w, out + QStringLiteral("/8-saved.png"));
    gs_usertype.reset();
    std::printf("%s\n", g_failures ? "FAILED" : "done");
    return g_failures ? 1 : 0;
}
