/*
 * Imports a registration package in two steps. choosePackage unpacks the chosen file, keeps its
 * members in m_package and enables the import button; importPackage reads them into two hidden
 * data windows and installs those rows in the database. if_successarj is "S" once the last choice
 * has been unpacked, while m_package is emptied by a new choice or a successful import, so the two
 * together tell a package that failed from one already used.
 */
#include "units/ui/w_jgmdr.h"

#include "datawindows/definitions.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"
#include "units/registrationpackage.h"
#include "units/ui/controls.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vemb::unitforms;

namespace {

void notice(const QString &text) {
    rt::MessageBox(QStringLiteral("提示信息"), text, rt::Icon::Exclamation);
}

} // namespace

w_jgmdr::w_jgmdr(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_jgmdr"));
    setWindowTitle(QStringLiteral("导入用户注册信息"));
    setFixedSize(rt::unitsSize(2380, 820));

    cb_2 = button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 1300, 560, 420, 110);
    dw_2 = new rt::DataWindow(this);
    dw_2->setObjectName(QStringLiteral("dw_2"));
    dw_2->SetDataObject(dw::definitionRef(u"d_userlist"));
    dw_2->hide();
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(dw::definitionRef(u"d_userid"));
    dw_1->hide();
    st_currpath = label(this, QStringLiteral("st_currpath"), QString(), 80, 460, 1200, 80);
    st_currpath->hide();
    st_currpath->setEnabled(false);
    cb_dr = button(this, QStringLiteral("cb_dr"), QStringLiteral("导入"), 660, 560, 420, 110);
    cb_dr->setEnabled(false);
    sle_1 = edit(this, QStringLiteral("sle_1"), 80, 330, 2220, 100);
    sle_1->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
    cb_1 = button(this, QStringLiteral("cb_1"), QStringLiteral("单击选择导入文件(jgb.arj 或 jgb.zip)"), 80, 120, 2220,
                  140);

    connect(cb_1, &QPushButton::clicked, this, &w_jgmdr::choosePackage);
    connect(cb_dr, &QPushButton::clicked, this, &w_jgmdr::importPackage);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

w_jgmdr::~w_jgmdr() = default;

// Only ties the buffers to the transaction; nothing is retrieved, because their rows come from the
// package.
void w_jgmdr::onOpen() {
    dw_1->SetTransObject(sqlca);
    dw_2->SetTransObject(sqlca);
}

void w_jgmdr::choosePackage() {
    QString path, name;
    rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("ARJ"),
                        QStringLiteral("files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ"), this);
    // Both texts start out empty, so a dialog that leaves the path empty also clears the earlier
    // choice, and the import button stays disabled.
    sle_1->setText(path.trimmed());
    const QString f = name.trimmed();
    st_currpath->setText(sle_1->text().isEmpty() ? QString() : QFileInfo(sle_1->text()).absolutePath() + u'/');
    // A new choice replaces what an earlier one unpacked: the import reads
    // only the package the path field names.
    m_package.reset();
    if_successarj.clear();
    cb_dr->setEnabled(false);
    if (sle_1->text().isEmpty())
        return;
    // Tested on the file name alone, before any time is spent on unpacking.
    if (!vemb::isRegistrationPackageName(f)) {
        notice(QStringLiteral("所选文件非机构信息文件，请重新选择！"));
        return;
    }
    vemb::UnpackedPackage unpacked;
    {
        // The inner block ends the guard, and with it the wait pointer, before a notice can open.
        rt::HourglassGuard hourglass;
        unpacked = vemb::unpackRegistration(sle_1->text());
    }
    if (!unpacked) {
        notice(QStringLiteral("文件未被成功解包！\n") + unpacked.result.message);
        return;
    }
    // The members are moved into the window so that they outlast this method; the test and the
    // message above needed the complete result.
    m_package = std::move(unpacked.members);
    if_successarj = QStringLiteral("S");
    cb_dr->setEnabled(true);
}

void w_jgmdr::importPackage() {
    // Emptied before anything else, so rows read by an earlier attempt that failed cannot mix with
    // those of this one.
    dw_1->Reset();
    dw_2->Reset();
    if (sle_1->text().trimmed().isEmpty()) {
        notice(QStringLiteral("请先选择导入文件"));
        return;
    }
    if (if_successarj != u"S") {
        notice(QStringLiteral("文件未被成功解包，不能进行导入操作"));
        return;
    }
    if (rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("导入信息将覆盖系统原有机构信息，继续吗？"),
                       rt::Icon::Exclamation, rt::Buttons::OKCancel, 2) != 1)
        return;
    QString why;
    // Becomes true only when reading and installing both succeed. A package that cannot be read
    // never gets as far as the database, and why holds the reason from the step that failed.
    bool ok = false;
    {
        rt::HourglassGuard hourglass;
        // Reached on a second press after a successful import: if_successarj is still "S" and the
        // button still enabled, but the members are gone.
        if (!m_package)
            why = QStringLiteral("该文件已经导入，请重新选择导入文件");
        else
            ok = vemb::readRegistration(*m_package, *dw_1, *dw_2, &why) &&
                 vemb::installRegistration(*dw_1, *dw_2, sqlca, &why);
    }
    // m_package is kept on failure, so the import can be tried again without choosing the file
    // anew.
    if (!ok) {
        notice(QStringLiteral("数据导入失败!\n") + why);
        return;
    }
    // The members read are discarded; the package itself stays.
    m_package.reset();
    notice(QStringLiteral("数据导入成功!!"));
}
