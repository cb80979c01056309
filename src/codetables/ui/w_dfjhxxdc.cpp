/*
 * Exports the classes by way of a hidden grid: onOpen has m_export retrieve the rows, and
 * exportClasses later passes it the folder text of sle_1. The buttons and lists for drive and
 * folder are run by picker, which shares sle_1 with the export. The retrieval has to come first,
 * because exportClasses itself does not ask for the rows again.
 */
#include "codetables/ui/w_dfjhxxdc.h"

#include "codetables/ui/controls.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "shared/ui/drivepickercontrols.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace vemb;

w_dfjhxxdc::w_dfjhxxdc(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_dfjhxxdc"));
    setWindowTitle(QStringLiteral("导出地方课题来源二级分类"));
    setFixedSize(rt::unitsSize(2830, 1100));
    // Only the window colour is replaced in a copy of the palette, so the other colours stay as
    // inherited.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(p);
    setAutoFillBackground(true);

    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setGeometry(rt::unitsRect(60, 400, 1000, 400));
    dw_1->hide();
    st_1 = controls::label(this, QStringLiteral("st_1"), QStringLiteral("请选择导出文件目录："), 60, 120, 700, 76, "red",
                           true);
    st_1->setEnabled(false);
    sle_1 = controls::edit(this, QStringLiteral("sle_1"), 760, 108, 1150, 92, true);
    cb_1 = controls::button(this, QStringLiteral("cb_1"), QStringLiteral("选择驱动器"), 1950, 100, 380, 108);
    cb_2 = controls::button(this, QStringLiteral("cb_2"), QStringLiteral("选择目录"), 2370, 100, 380, 108);
    lb_2 = controls::listBox(this, QStringLiteral("lb_2"), 1950, 220, 380, 560);
    lb_1 = controls::listBox(this, QStringLiteral("lb_1"), 2000, 220, 760, 840);
    gb_1 = controls::frame(this, QStringLiteral("gb_1"), 1120, 760, 720, 290);
    cb_3 = controls::button(this, QStringLiteral("cb_3"), QStringLiteral("导出"), 1300, 800, 360, 100);
    cb_4 = controls::button(this, QStringLiteral("cb_4"), QStringLiteral("退出"), 1300, 920, 360, 100);
    // Raising puts the lists above the controls created after them. lb_1 is raised last and so
    // lies on top where the two overlap, from x 2000 to 2330.
    lb_2->raise();
    lb_1->raise();

    picker = new DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1, nullptr, this);
    m_export = std::make_unique<TopicClassExport>(*dw_1, sqlca);

    connect(cb_3, &QPushButton::clicked, this, &w_dfjhxxdc::exportClasses);
    connect(cb_4, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

w_dfjhxxdc::~w_dfjhxxdc() = default;

void w_dfjhxxdc::onOpen() { m_export->retrieve(); }

void w_dfjhxxdc::exportClasses() {
    // The text goes in as a variable because exportTo can change it; the field then shows the
    // result.
    QString field = sle_1->text();
    m_export->exportTo(field);
    sle_1->setText(field);
}
