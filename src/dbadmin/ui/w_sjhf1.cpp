/*
 * Offers two windows that restore through an external script and differ only in how the backup
 * file is found. The first takes a file from the dialog and remembers it once its name is
 * accepted; the second takes a folder from the picker and builds the file path when the restore is
 * started. Both then call restoreThroughScript, which asks, checks the script and the file, and
 * runs the script with the waiting text showing.
 */
#include "dbadmin/ui/w_sjhf1.h"

#include "app/help.h"
#include "dbadmin/restorescript.h"
#include "dbadmin/ui/forms.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"
#include "shared/ui/drivepickercontrols.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace vemb;

namespace {

// Changes a copy of the widget's palette, so the colours of the other roles stay as they were. The
// fill flag makes the widget paint that background itself.
void silverBackground(QWidget *w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The label starts hidden; restoreThroughScript shows it while the script runs. Both windows have
// the same size, so one position serves them.
QLabel *waitText(QWidget *parent) {
    auto *l = forms::label(parent, QStringLiteral("st_1"), QStringLiteral("正在进行数据恢复，请稍候......"), 558, 685,
                           1002, 77, QStringLiteral("Arial"), 12, "red");
    l->hide();
    return l;
}

// Question, script check, the script itself; shared by both windows.
void restoreThroughScript(QWidget *window, QLabel *st_1, const QString &backupFile) {
    if (rt::MessageBox(QStringLiteral("提示信息"), QStringLiteral("备份库即将覆盖当前库，继续吗?"), rt::Icon::Question,
                       rt::Buttons::OKCancel, 2) != 1)
        return;
    // The path is fetched once, so the script that is checked is the one that is run.
    const QString script = restoreScriptPath();
    if (auto refused = checkRestoreScript(script, backupFile)) {
        forms::show(*refused);
        return;
    }
    // Shown only after the check, so a refusal never flashes the waiting text. paintNow brings it
    // to the screen before the long call starts.
    st_1->show();
    forms::paintNow(window);
    // The result is kept until the waiting text is hidden, so that the notice does not appear
    // above it. On success this function shows no message.
    auto failed = restoreWithScript(sqlca, script, backupFile);
    st_1->hide();
    if (failed)
        forms::show(*failed);
}

} // namespace

w_sjhf1::w_sjhf1(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjhf1"));
    setWindowTitle(QStringLiteral("数据恢复"));
    setFixedSize(rt::unitsSize(2382, 1545));
    silverBackground(this);

    cb_1 = forms::button(this, QStringLiteral("cb_1"), QStringLiteral("请选择备份数据文件"), 115, 249, 686, 109);
    sle_1 = forms::pathText(this, QStringLiteral("sle_1"), 887, 261, 1400, 85, 9);
    cb_3 = forms::button(this, QStringLiteral("cb_3"), QStringLiteral("数据库恢复"), 1038, 1221, 385, 109);
    cb_3->setEnabled(false);
    cb_4 = forms::button(this, QStringLiteral("cb_4"), QStringLiteral("退出"), 1450, 1217, 385, 109);
    cb_5 = forms::button(this, QStringLiteral("cb_5"), QStringLiteral("帮助"), 1861, 1217, 385, 109);
    st_1 = waitText(this);
    setTabOrder(cb_1, cb_5);
    setTabOrder(cb_5, cb_4);
    setTabOrder(cb_4, cb_3);

    connect(cb_1, &QPushButton::clicked, this, &w_sjhf1::chooseFile);
    connect(cb_3, &QPushButton::clicked, this, &w_sjhf1::restore);
    connect(cb_4, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_5, &QPushButton::clicked, this, [this] { showWindowHelp(QStringLiteral("w_sjhf1"), this); });
}

// Accepts a file by its name alone; its contents are not looked at here. Each new choice first
// withdraws the last one, so a wrong name after a good one leaves the restore button disabled.
void w_sjhf1::chooseFile() {
    QString path, name;
    rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("DB"),
                        QStringLiteral("DB files(*.DB),*.DB"), this);
    path = path.trimmed();
    sle_1->setText(path);
    m_accepted.clear();
    cb_3->setEnabled(false);
    if (!isOldBackupFileName(name)) {
        rt::MessageBox(QStringLiteral("系统信息"), QStringLiteral("您选择的文件非数据库份文件！"));
        return;
    }
    m_accepted = path;
    cb_3->setEnabled(true);
}

void w_sjhf1::restore() {
    // Works on the accepted path, not on the text of sle_1.
    if (!m_accepted.isEmpty())
        restoreThroughScript(this, st_1, m_accepted);
}

w_sjhf2::w_sjhf2(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjhf2"));
    setWindowTitle(QStringLiteral("数据恢复"));
    setFixedSize(rt::unitsSize(2382, 1545));
    silverBackground(this);

    st_2 = forms::label(this, QStringLiteral("st_2"), QStringLiteral("请输入备份数据文件所在目录:"), 46, 237, 965, 89,
                        QStringLiteral("宋体"), 12, "blue");
    st_2->setEnabled(false);
    sle_1 = forms::pathText(this, QStringLiteral("sle_1"), 1043, 233, 581, 85, 9);
    cb_1 = forms::button(this, QStringLiteral("cb_1"), QStringLiteral("选择驱动器"), 1655, 217, 325, 109);
    cb_2 = forms::button(this, QStringLiteral("cb_2"), QStringLiteral("选择目录"), 2007, 217, 325, 109);
    lb_file = forms::listBox(this, QStringLiteral("lb_file"), 1258, 469, 494, 361, false);
    lb_2 = forms::listBox(this, QStringLiteral("lb_2"), 1477, 349, 371, 409, true);
    lb_1 = forms::listBox(this, QStringLiteral("lb_1"), 1861, 353, 403, 673, true);
    cb_3 = forms::button(this, QStringLiteral("cb_3"), QStringLiteral("数据库恢复"), 1038, 1221, 385, 109);
    cb_3->setEnabled(false);
    cb_4 = forms::button(this, QStringLiteral("cb_4"), QStringLiteral("退出"), 1450, 1217, 385, 109);
    cb_5 = forms::button(this, QStringLiteral("cb_5"), QStringLiteral("帮助"), 1861, 1217, 385, 109);
    st_1 = waitText(this);
    setTabOrder(cb_2, cb_1);
    setTabOrder(cb_1, lb_1);
    setTabOrder(lb_1, lb_file);
    setTabOrder(lb_file, cb_5);
    setTabOrder(cb_5, cb_4);
    setTabOrder(cb_4, cb_3);
    setTabOrder(cb_3, lb_2);

    picker = new DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1, nullptr, this);
    // A drive alone is enough to enable the restore, and a folder may follow. Unlike the backup
    // window, this one does not ask whether the drive is read-only, as the drive is the source
    // here.
    connect(picker, &DrivePickerControls::driveChosen, this, [this] { cb_3->setEnabled(true); });
    connect(picker, &DrivePickerControls::directoryChosen, this, [this] { cb_3->setEnabled(true); });

    connect(cb_3, &QPushButton::clicked, this, &w_sjhf2::restore);
    connect(cb_4, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_5, &QPushButton::clicked, this, [this] { showWindowHelp(QStringLiteral("w_sjhf2"), this); });
    cb_2->setEnabled(false);
}

// Repeats the constructor's setting on opening. This class never enables cb_2 itself; the picker
// was handed the button.
void w_sjhf2::onOpen() { cb_2->setEnabled(false); }

void w_sjhf2::restore() {
    // The folder is read when the button is pressed, so the tests below apply to the state at that
    // moment.
    const QString dir = sle_1->text().trimmed();
    if (dir.isEmpty()) {
        rt::MessageBox(QStringLiteral("警告"), QStringLiteral("请输入传输目录"));
        sle_1->setFocus();
        return;
    }
    const QFileInfo fi(dir);
    // A path that does not exist also fails isDir(), so it gets the same warning as a plain file
    // or an unreadable folder.
    if (!fi.isDir() || !fi.isReadable()) {
        rt::MessageBox(QStringLiteral("警告"), QStringLiteral("非法路径"));
        sle_1->setFocus();
        return;
    }
    // Only the folder has been tested so far. The file path built from it goes to
    // checkRestoreScript, after the user has confirmed.
    restoreThroughScript(this, st_1, oldBackupPath(dir));
}
