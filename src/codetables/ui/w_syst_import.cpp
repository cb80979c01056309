/*
 * Replaces the rows of one code table in three steps: choose the table, choose its package, run
 * the import. Each step goes to m_logic, which keeps the state, and sync then copies that state to
 * the buttons and fields, so a later step opens only when m_logic allows it. During the import
 * m_logic reports through onBusy, which shows the waiting text in sle_2.
 */
#include "codetables/ui/w_syst_import.h"

#include "codetables/ui/controls.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vemb;

w_syst_import::w_syst_import(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_syst_import"));
    setWindowTitle(QStringLiteral("更新系统代码表"));
    setFixedSize(rt::unitsSize(2414, 1020));

    st_1 = controls::label(this, QStringLiteral("st_1"), QStringLiteral("请选择要更新的系统表:"), 110, 96, 800, 76, "red");
    ddlb_1 = controls::dropDownList(this, QStringLiteral("ddlb_1"), 910, 84, 1000, 92);
    for (const CodeTablePackage &p : codeTablePackages())
        ddlb_1->addItem(p.qentry());
    // Adding the first entry makes QComboBox select it, so the selection is cleared again. The
    // handler is connected further down, hence no table is chosen by the filling.
    ddlb_1->setCurrentIndex(-1);
    cb_1 = controls::button(this, QStringLiteral("cb_1"), QStringLiteral("请选择导入文件"), 110, 280, 1300, 100);
    cb_1->setEnabled(false);
    sle_1 = controls::edit(this, QStringLiteral("sle_1"), 110, 430, 2180, 92, true);
    sle_1->setReadOnly(true);
    sle_1->setStyleSheet(QStringLiteral("QLineEdit { background-color: white; }"));
    sle_2 = controls::edit(this, QStringLiteral("sle_2"), 110, 580, 1300, 80);
    sle_2->setText(QStringLiteral("正在导入，请稍候 ......"));
    sle_2->setReadOnly(true);
    sle_2->setFrame(false);
    sle_2->setStyleSheet(QStringLiteral("QLineEdit { color: red; background: transparent; }"));
    sle_2->hide();
    cb_dr = controls::button(this, QStringLiteral("cb_dr"), QStringLiteral("导入"), 1500, 760, 320, 108);
    cb_dr->setEnabled(false);
    cb_2 = controls::button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 1920, 760, 320, 108);
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setGeometry(rt::unitsRect(110, 560, 1000, 300));
    dw_1->hide();
    st_currpath = controls::label(this, QStringLiteral("st_currpath"), QString(), 110, 900, 1000, 64);
    st_currpath->setEnabled(false);
    st_currpath->hide();

    // The list counts from 0 and chooseTable from 1: the first entry arrives as 0 and goes on as
    // 1. The -1 of a cleared selection is dropped.
    connect(ddlb_1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            chooseTable(i + 1);
    });
    connect(cb_1, &QPushButton::clicked, this, &w_syst_import::choosePackage);
    connect(cb_dr, &QPushButton::clicked, this, &w_syst_import::runImport);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    // The import runs inside the button's click handler, where the event loop cannot repaint, so
    // the waiting text is painted at once. The callback captures this window and is stored in its
    // own member, so it does not outlive it.
    m_logic.onBusy = [this](bool busy) {
        sle_2->setVisible(busy);
        if (busy)
            controls::paintNow(this);
    };
}

void w_syst_import::chooseTable(int index) {
    // chosen() is dereferenced below, so it may be used only after the choice was accepted.
    if (!m_logic.chooseTable(index))
        return;
    // The layout differs from table to table, so it is set on each choice, and the transaction is
    // attached after it.
    dw_1->SetDataObject(m_logic.chosen()->definition());
    dw_1->SetTransObject(sqlca);
    sync();
}

void w_syst_import::choosePackage() {
    QString path, name;
    rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("ZIP"),
                        QStringLiteral("ZIP files(*.ZIP),*.ZIP"), this);
    m_logic.choosePackage(path, name);
    sync();
}

void w_syst_import::runImport() {
    dw_1->Reset();
    m_logic.runImport(sqlca);
    // Hides the waiting text in any case, whether or not m_logic has reported the end of its work.
    sle_2->hide();
    sync();
}

void w_syst_import::sync() {
    cb_1->setEnabled(m_logic.chooseEnabled());
    cb_1->setText(m_logic.chooseButtonText());
    sle_1->setText(m_logic.path());
    st_currpath->setText(m_logic.folder());
    cb_dr->setEnabled(m_logic.importEnabled());
}
