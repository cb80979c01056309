// The query-result export and the package re-coding from start to end under
// a real X server, for looking at by eye (tools/queryexport-run): the user
// ticks rows of the data-query list by clicking, narrows it by a condition,
// chooses the directory with the picker of the export window, writes the
// report package and the dBASE files (read back by python3-dbf), then
// re-codes the package to another unit code.  Pictures of every step go to
// the output folder.  Not part of the test run.

#include "app/ui/appwindows.h"
#include "formats/archive.h"
#include "queryexport/ui/w_query.h"
#include "qexport_support.h"
#include "queryexport/ui/w_query_sjdc.h"
#include "queryexport/ui/w_rename.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/qtmessagebox.h"
#include "shared/drivepicker.h"
#include "shared/ui/drivepickercontrols.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

using vtest::g_failures, vtest::settle, vtest::check, vtest::shoot;

// Clicks the tick of a list row as the user does.
void clickTick(QTableWidget *t, int row) {
    const QModelIndex idx = t->model()->index(row, 0);
    t->scrollTo(idx);
    const QRect r = t->visualRect(idx);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 11, r.center().y()));
    settle(100);
}

QString python(const QString &script, const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    vemb::registerAppWindows();   // the notice w_delay
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    vtest::printMessageBoxes();

    qtest::QueryDb db(sqlca, "sqlite");
    check(db.db.ok(), QStringLiteral("installation"));
    db.seed();
    gs_usertype = vemb::UnitLevel::ManagementAgency;

    QTemporaryDir drive;
    QDir(drive.path()).mkdir(QStringLiteral("exchange"));
    vemb::setDriveSource([&] { return QList<vemb::Drive>{{drive.path(), QStringLiteral("U盘"), false, false}}; });
    const QString target = QDir(drive.path()).filePath(QStringLiteral("exchange"));

    w_query q;
    q.move(10, 10);
    q.show();
    settle();
    shoot(&q, out + QStringLiteral("/1-query.png"));
    for (int r = 0; r < q.rowCount(); ++r)
        clickTick(q.dw_1, r);
    q.ddlb_1->setCurrentIndex(3);   // 第一完成单位
    q.sle_1->setText(QStringLiteral("甲"));
    q.cb_filter->click();
    shoot(&q, out + QStringLiteral("/2-ticked-and-narrowed.png"));
    check(q.chosenKeys().size() == 2, QStringLiteral("two ticked rows shown"));

    w_query_sjdc w(&q, std::nullopt, &q);
    w.show();
    settle();
    shoot(&w, out + QStringLiteral("/3-export-window.png"));
    w.cb_1->click();
    settle();
    shoot(&w, out + QStringLiteral("/4-drive-list.png"));
    w.picker->takeDrive(0);
    w.cb_2->click();
    settle();
    shoot(&w, out + QStringLiteral("/5-directory-list.png"));
    w.picker->takeDirectory(0);
    check(w.sle_1->text() == target, QStringLiteral("path ") + w.sle_1->text());

    // The notice "打包完成!" is pictured and closed by its button once it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *notice = QApplication::activeModalWidget();
        if (!notice || notice->objectName() != u"w_delay")
            return;
        closer.stop();
        shoot(notice, out + QStringLiteral("/6-notice.png"));
        if (auto *ok = notice->findChild<QPushButton *>())
            ok->click();
        else if (auto *d = qobject_cast<QDialog *>(notice))
            d->accept();
    });
    closer.start(300);
    w.cb_3->click();
    check(QFile::exists(QDir(target).filePath(QStringLiteral("cgsb110.zip"))), QStringLiteral("package cgsb110.zip"));
    w.cb_5->click();
    shoot(&w, out + QStringLiteral("/7-after-both-exports.png"));
    std::printf("files: %s\n", qPrintable(qtest::dirEntries(target).join(u' ')));
    std::printf("%s\n", qPrintable(python(QStringLiteral(
        "import dbf, sys\n"
        "for f in sys.argv[1:]:\n"
        "    t = dbf.Table(f); t.open()\n"
        "    print(f.split('/')[-1], t.codepage, len(t.field_names), 'fields', len(t), 'records')\n"
        "    for r in t:\n"
        "        print('   ', ' | '.join(str(r[n]).strip() for n in t.field_names[:0] + [n for n in ('item_4','item_3','item_9','item_170','item_13','item_127') if n in t.field_names]))\n"
        "    t.close()\n"),
        {QDir(target).filePath(QStringLiteral("vemb110.dbf")), QDir(target).filePath(QStringLiteral("cgdw110.DBF"))})));
    q.hide();
    w.hide();

    // Re-coding the package written above to 456.
    const QString pkg = QDir(target).filePath(QStringLiteral("cgsb110.zip"));
    rt::setFileOpenHandler([&](const rt::FileOpenRequest &) -> std::optional<QString> { return pkg; });
    w_rename r;
    r.move(10, 10);
    r.show();
    settle();
    shoot(&r, out + QStringLiteral("/8-rename.png"));
    r.cb_6->click();
    QTest::keyClicks(r.sle_2, QStringLiteral("456"));
    shoot(&r, out + QStringLiteral("/9-rename-chosen.png"));
    r.cb_1->click();
    shoot(&r, out + QStringLiteral("/10-renamed.png"));
    const QString renamed = QDir(target).filePath(QStringLiteral("cgsb456.zip"));
    rt::ArchiveError err;
    auto listed = rt::listArchive(renamed, &err);
    check(listed.has_value(), QStringLiteral("cgsb456.zip ") + err.message);
    if (listed)
        for (const rt::ArchiveEntry &e : *listed)
            std::printf("     %s %lld\n", qPrintable(e.name), static_cast<long long>(e.size));
    std::printf("%s\n", g_failures ? "FAILED" : "all well");
    return g_failures ? 1 : 0;
}
