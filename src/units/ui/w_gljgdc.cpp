/*
 * Builds a window whose two hidden data windows serve as row buffers: onOpen fills them from the
 * database, and the export hands them to vemb::exportRegistration together with the directory
 * typed or picked in sle_1. Rows are read only at opening, so later changes in the database reach
 * a package once the window is opened again. w_jgmdc inherits the controls and their connections
 * and replaces the loading and the export, which there asks for the ARJ format.
 */
#include "units/ui/w_gljgdc.h"

#include "datawindows/definitions.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "shared/ui/drivepickercontrols.h"
#include "units/registrationpackage.h"
#include "units/ui/controls.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace vemb::unitforms;

namespace {
const QString kTitle = QStringLiteral("系统提示信息");
}

w_gljgdc::w_gljgdc(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_gljgdc"));
    setWindowTitle(QStringLiteral("导出用户注册信息"));
    setFixedSize(rt::unitsSize(2560, 1060));
    background(this, 192, 192, 192);

    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(dw::definitionRef(u"d_userid"));
    dw_1->hide();
    dw_2 = new rt::DataWindow(this);
    dw_2->setObjectName(QStringLiteral("dw_2"));
    dw_2->SetDataObject(dw::definitionRef(u"d_userlist"));
    dw_2->hide();

    st_1 = label(this, QStringLiteral("st_1"), QStringLiteral("请选择导出文件目录："), 50, 90, 700, 80, true);
    sle_1 = edit(this, QStringLiteral("sle_1"), 760, 76, 840, 96, 0, true);
    cb_1 = button(this, QStringLiteral("cb_1"), QStringLiteral("选择驱动器"), 1640, 70, 400, 108);
    cb_2 = button(this, QStringLiteral("cb_2"), QStringLiteral("选择目录"), 2070, 70, 400, 108);
    lb_2 = listBox(this, QStringLiteral("lb_2"), 1640, 190, 400, 600);
    lb_1 = listBox(this, QStringLiteral("lb_1"), 2070, 190, 460, 820);
    gb_1 = frame(this, QStringLiteral("gb_1"), 1980, 560, 520, 440);
    cb_3 = button(this, QStringLiteral("cb_3"), QStringLiteral("导出"), 2040, 640, 400, 110);
    cb_4 = button(this, QStringLiteral("cb_4"), QStringLiteral("退出"), 2040, 820, 400, 110);
    // The drop-down lists share space with the frame and its buttons: lb_1 covers y 190 to 1010,
    // while cb_3 sits at 640 and cb_4 at 820. Those were created later and would lie on top
    // without the two raise calls.
    lb_2->raise();
    lb_1->raise();

    picker = new vemb::DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1, nullptr, this);
    // The lambda makes a virtual call at the time of the click, so in a w_jgmdc the same button
    // runs the override.
    connect(cb_3, &QPushButton::clicked, this, [this] { exportRegistration(); });
    connect(cb_4, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

w_gljgdc::~w_gljgdc() = default;

void w_gljgdc::onOpen() {
    dw_1->SetTransObject(sqlca);
    dw_1->Retrieve();
    dw_2->SetTransObject(sqlca);
    dw_2->Retrieve();
}

// Blanks at the ends go and a slash is added if none is there: " /data/out " gives "/data/out/",
// and "/data/out/" stays as it is. Callers only need to return on an empty result. With
// appendToField the completed path also replaces the text in the field.
QString w_gljgdc::targetDirectory(bool appendToField) {
    const QString t = sle_1->text().trimmed();
    if (t.isEmpty()) {
        rt::MessageBox(kTitle, QStringLiteral("请选择导出文件目录"));
        return QString();
    }
    // Blanks around the path are not part of it.
    const QString d = t.endsWith(u'/') ? t : t + u'/';
    if (appendToField)
        sle_1->setText(d);
    return d;
}

void w_gljgdc::exportRegistration() {
    rt::HourglassGuard hourglass;
    const QString d = targetDirectory(true);
    if (d.isEmpty())
        return;
    const vemb::ArchiverResult r = vemb::exportRegistration(d, *dw_1, *dw_2);
    // Released by hand because the guard would otherwise last until the method returns, that is,
    // while the message box waits for an answer.
    hourglass.release();
    if (!r.ok) {
        rt::MessageBox(kTitle, QStringLiteral("'用户注册信息'未能导出：") + r.message, rt::Icon::Exclamation);
        return;
    }
    rt::MessageBox(kTitle, QStringLiteral("导出的'用户注册信息'信息存放在") + QDir::toNativeSeparators(d) +
                               QStringLiteral("目录下的jgb.zip文件中。"));
}

w_jgmdc::w_jgmdc(QWidget *parent, rt::WindowParm parm) : w_gljgdc(parent, std::move(parm)) {
    // The base constructor has already set its own object name, which this one replaces; the title
    // stays the base's.
    setObjectName(QStringLiteral("w_jgmdc"));
}

void w_jgmdc::onOpen() {
    dw_1->SetTransObject(sqlca);
    dw_2->SetTransObject(sqlca);
    dw_1->Retrieve();
    dw_2->Retrieve();
}

void w_jgmdc::exportRegistration() {
    rt::HourglassGuard hourglass;
    // The field keeps its text; an empty one is refused rather than taken
    // for the root of the file system.
    const QString d = targetDirectory(false);
    if (d.isEmpty())
        return;
    const vemb::ArchiverResult r = vemb::exportRegistration(d, *dw_1, *dw_2, rt::ArchiveFormat::Arj);
    hourglass.release();
    if (!r.ok) {
        rt::MessageBox(kTitle, QStringLiteral("注册信息未能导出：") + r.message, rt::Icon::Exclamation);
        return;
    }
    // The field was not rewritten here, so the message shows its text without the slash that d may
    // have gained.
    rt::MessageBox(kTitle, QStringLiteral("导出的注册信息存放在") + QDir::toNativeSeparators(sle_1->text().trimmed()) +
                               QStringLiteral("目录下的jgb.arj文件中。使用v2.0版系统时，可使用该文件直接将注册信息导入。"));
}
