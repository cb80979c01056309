/*
 * Lets the user pick a drive and, if wanted, a folder, then copies the database there. The picker
 * drives the lists and the path field and reports by signals, which this window turns into enabled
 * or disabled buttons. The backup reads the folder from the path field, checks it, copies and then
 * connects again. The checks, the copy and the reconnection are done by one DatabaseBackup object.
 */
#include "dbadmin/ui/w_sjbf.h"

#include "app/help.h"
#include "dbadmin/dbfile.h"
#include "dbadmin/ui/forms.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/layoutunits.h"
#include "shared/ui/drivepickercontrols.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace vemb;

w_sjbf::w_sjbf(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjbf"));
    setWindowTitle(QStringLiteral("数据备份"));
    setFixedSize(rt::unitsSize(2437, 980));
    forms::paperBackground(this);

    const QString song = QStringLiteral("宋体");
    st_2 = forms::label(this, QStringLiteral("st_2"), QStringLiteral("请选择备份文件目录:"), 73, 132, 713, 88, song, 12,
                        "blue");
    sle_1 = forms::pathText(this, QStringLiteral("sle_1"), 809, 128, 663, 84, 12);
    cb_1 = forms::button(this, QStringLiteral("cb_1"), QStringLiteral("选择驱动器"), 1531, 120, 325, 100);
    cb_2 = forms::button(this, QStringLiteral("cb_2"), QStringLiteral("选择目录"), 1874, 120, 325, 100);
    cb_2->setEnabled(false);
    st_1 = forms::label(this, QStringLiteral("st_1"), QStringLiteral("正在进行数据备份，请稍候......"), 558, 396, 1001,
                        76, QStringLiteral("Arial"), 12, "red");
    st_1->hide();
    gb_1 = forms::frame(this, QStringLiteral("gb_1"), 1079, 668, 1157, 152);
    cb_3 = forms::button(this, QStringLiteral("cb_3"), QStringLiteral("备份数据库"), 1111, 704, 315, 100);
    cb_3->setEnabled(false);
    cb_4 = forms::button(this, QStringLiteral("cb_4"), QStringLiteral("退出"), 1632, 704, 242, 100);
    cb_5 = forms::button(this, QStringLiteral("cb_5"), QStringLiteral("帮助"), 1902, 704, 242, 100);
    lb_file = forms::listBox(this, QStringLiteral("lb_file"), 1257, 468, 494, 360, false);
    lb_2 = forms::listBox(this, QStringLiteral("lb_2"), 1477, 348, 370, 408, true);
    lb_1 = forms::listBox(this, QStringLiteral("lb_1"), 1861, 352, 402, 672, true);

    setTabOrder(cb_2, cb_1);
    setTabOrder(cb_1, lb_1);
    setTabOrder(lb_1, lb_file);
    setTabOrder(lb_file, cb_4);
    setTabOrder(cb_4, cb_3);
    setTabOrder(cb_3, cb_5);
    setTabOrder(cb_5, lb_2);

    // The picker is handed sle_1, the field from which backup() later takes its folder.
    picker = new DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1, nullptr, this);
    // "选择驱动器" also stops the backup until a drive is chosen again.
    connect(picker, &DrivePickerControls::driveListOpened, this, [this] { cb_3->setEnabled(false); });
    connect(picker, &DrivePickerControls::driveChosen, this, &w_sjbf::driveChosen);
    // A writable drive has already enabled the backup, so choosing a folder is optional.
    connect(picker, &DrivePickerControls::directoryChosen, this, [this] { cb_3->setEnabled(true); });

    connect(cb_3, &QPushButton::clicked, this, &w_sjbf::backup);
    connect(cb_4, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_5, &QPushButton::clicked, this, [this] { showWindowHelp(QStringLiteral("w_sjbf"), this); });
}

void w_sjbf::onOpen() {
    cb_2->setEnabled(false);
    // For another DBMS the check is run on opening, with an empty path, so that its notice appears
    // before the user chooses anything.
    if (sqlca.dbms() != rt::Dbms::SQLite)
        if (auto n = DatabaseBackup(sqlca).check(QString()))
            forms::show(*n);
}

// Decides from the drive's readOnly flag whether the user may go on. On refusal cb_3 is not
// touched, because opening the drive list has already disabled it.
void w_sjbf::driveChosen(const Drive &d) {
    // A drive that cannot be written to cannot hold the backup.
    if (d.readOnly) {
        rt::MessageBox(QStringLiteral("提示信息"), QStringLiteral("该驱动器是只读的，不能备份下整个数据库，所以不要选择该驱动器"),
                       rt::Icon::Exclamation, rt::Buttons::OK, 1);
        cb_2->setEnabled(false);
        return;
    }
    cb_3->setEnabled(true);
    cb_2->setEnabled(true);
}

void w_sjbf::backup() {
    DatabaseBackup b(sqlca);
    const QString dir = sle_1->text().trimmed();
    std::optional<Notice> failed;
    {
        // The guard lives only in this block, so the waiting pointer is gone before the result is
        // shown. The refusal is shown inside the block and has to release it by hand.
        rt::HourglassGuard hourglass;
        if (auto refused = b.check(dir)) {
            hourglass.release();
            forms::show(*refused);
            return;
        }
        st_1->show();
        // The copy runs within this click handler, and show() alone only schedules a paint; the
        // text has to be painted before the copy begins.
        forms::paintNow(this);
        failed = b.copy(dir);
        st_1->hide();
    }
    if (failed)
        forms::show(*failed);
    else
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("数据库备份完成"));
    // Connecting again follows a failed copy as well as a good one, since the copy works with the
    // connection closed. A refused folder returned earlier, before copy() was called. If both
    // steps fail, two notices appear, the copy's first.
    rt::HourglassGuard hourglass;
    if (auto lost = b.reconnect()) {
        hourglass.release();
        forms::show(*lost);
    }
}
