/*
 * Takes a backup file through two stages: choosing it, which checks it and remembers its path, and
 * restoring it, which asks, checks again and then replaces the database. The remembered path
 * m_accepted links the stages and goes together with the state of the restore button. The path
 * field only displays the choice; the restore does not read it.
 */
#include "dbadmin/ui/w_sjhf.h"

#include "app/help.h"
#include "dbadmin/dbfile.h"
#include "dbadmin/ui/forms.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vemb;

w_sjhf::w_sjhf(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjhf"));
    setWindowTitle(QStringLiteral("数据恢复"));
    // Gives a title bar without a close button; cb_4 is the button that closes the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(rt::unitsSize(2418, 900));
    forms::paperBackground(this);

    cb_1 = forms::button(this, QStringLiteral("cb_1"), QStringLiteral("请选择备份数据文件"), 110, 84, 686, 100);
    sle_1 = forms::pathText(this, QStringLiteral("sle_1"), 887, 100, 1400, 84, 9);
    st_1 = forms::label(this, QStringLiteral("st_1"), QStringLiteral("正在进行数据恢复，请稍候......"), 558, 364, 1001,
                        76, QStringLiteral("Arial"), 12, "red");
    st_1->hide();
    gb_1 = forms::frame(this, QStringLiteral("gb_1"), 1449, 640, 928, 152);
    cb_3 = forms::button(this, QStringLiteral("cb_3"), QStringLiteral("数据库恢复"), 1477, 676, 311, 100);
    cb_3->setEnabled(false);
    // The button holds its whole text: where the font needs more room it
    // grows to the left, and its frame with it.
    if (const int grow = cb_3->sizeHint().width() - cb_3->width(); grow > 0) {
        // Only the left edge moves, so the gap to cb_4 on the right stays. With a hint of 90
        // pixels and a width of 80, grow is 10 and both left edges go 10 pixels left.
        cb_3->setGeometry(cb_3->geometry().adjusted(-grow, 0, 0, 0));
        gb_1->setGeometry(gb_1->geometry().adjusted(-grow, 0, 0, 0));
    }
    cb_4 = forms::button(this, QStringLiteral("cb_4"), QStringLiteral("退出"), 1851, 676, 238, 100);
    cb_5 = forms::button(this, QStringLiteral("cb_5"), QStringLiteral("帮助"), 2117, 676, 238, 100);
    setTabOrder(cb_1, cb_5);
    setTabOrder(cb_5, cb_4);
    setTabOrder(cb_4, cb_3);

    connect(cb_1, &QPushButton::clicked, this, &w_sjhf::chooseFile);
    connect(cb_3, &QPushButton::clicked, this, &w_sjhf::restore);
    connect(cb_4, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_5, &QPushButton::clicked, this, [this] { showWindowHelp(QStringLiteral("w_sjhf"), this); });
}

// With SQLite nothing is checked here. For another DBMS the check gets an empty path and its
// notice, if there is one, is shown at once.
void w_sjhf::onOpen() {
    if (sqlca.dbms() != rt::Dbms::SQLite)
        if (auto n = DatabaseRestore(sqlca).check(QString()))
            forms::show(*n);
}

void w_sjhf::chooseFile() {
    QString path, name;
    rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("DB"),
                        QStringLiteral("DB files(*.DB),*.DB"), this);
    path = path.trimmed();
    sle_1->setText(path);
    // Only a choice that passes every test allows a restore.
    m_accepted.clear();
    cb_3->setEnabled(false);
    // By now the earlier acceptance has been withdrawn, so an empty name ends here without a
    // message and with the restore button disabled.
    if (name.trimmed().isEmpty())
        return;
    std::optional<Notice> refused;
    {
        rt::HourglassGuard hourglass;
        refused = DatabaseRestore(sqlca).check(path);
    }
    if (refused) {
        forms::show(*refused);
        return;
    }
    m_accepted = path;
    cb_3->setEnabled(true);
}

void w_sjhf::restore() {
    if (m_accepted.isEmpty())
        return;
    // The second button, Cancel, is the default, so a stray Enter does not overwrite the database.
    // Only the answer 1 goes on.
    if (rt::MessageBox(QStringLiteral("提示信息"), QStringLiteral("备份库即将覆盖当前库，继续吗?"), rt::Icon::Question,
                       rt::Buttons::OKCancel, 2) != 1)
        return;
    DatabaseRestore r(sqlca);
    std::optional<Notice> failed;
    {
        rt::HourglassGuard hourglass;
        // The file may have changed since it was chosen.
        failed = r.check(m_accepted);
        if (!failed) {
            // The waiting text appears only after the check has passed, and is painted at once
            // because the restore keeps this handler busy.
            st_1->show();
            forms::paintNow(this);
            failed = r.restore(m_accepted);
            st_1->hide();
        }
    }
    // Holds the notice of the second check or of the restore itself, whichever failed. It is shown
    // after the block, when the hourglass guard has ended.
    if (failed)
        forms::show(*failed);
    else
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("数据库恢复完成！"));
}
