/*
 * Imports a chosen class package, with m_logic holding the state and the window showing it.
 * choosePackage hands the file to m_logic, runImport lets m_logic work on the transaction, and
 * both end in sync, which copies the path, the folder and the state of the import button to the
 * controls. The button starts disabled, and only sync enables it.
 */
#include "codetables/ui/w_dfjhxxdr.h"

#include "codetables/ui/controls.h"
#include "datawindows/definitions.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vemb;

w_dfjhxxdr::w_dfjhxxdr(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_dfjhxxdr"));
    setWindowTitle(QStringLiteral("导入地方课题来源二级分类"));
    setFixedSize(rt::unitsSize(2414, 860));

    cb_1 = controls::button(this, QStringLiteral("cb_1"), QStringLiteral("单击选择导入文件(dfjhxx.arj或dfjhxx.zip)"), 110,
                            110, 1400, 108);
    sle_1 = controls::edit(this, QStringLiteral("sle_1"), 110, 290, 2180, 92, true);
    // Read-only, so that the path shown is the one m_logic holds and cannot be typed over.
    sle_1->setReadOnly(true);
    cb_dr = controls::button(this, QStringLiteral("cb_dr"), QStringLiteral("导入"), 1500, 560, 320, 108);
    cb_dr->setEnabled(false);
    cb_2 = controls::button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 1920, 560, 320, 108);
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setGeometry(rt::unitsRect(110, 440, 1000, 300));
    dw_1->SetDataObject(dw::definitionRef(u"d_cdxx_dfjhxx_export"));
    dw_1->hide();
    st_currpath = controls::label(this, QStringLiteral("st_currpath"), QString(), 110, 760, 1000, 64);
    st_currpath->setEnabled(false);
    st_currpath->hide();

    connect(cb_1, &QPushButton::clicked, this, &w_dfjhxxdr::choosePackage);
    connect(cb_dr, &QPushButton::clicked, this, &w_dfjhxxdr::runImport);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

void w_dfjhxxdr::onOpen() { dw_1->SetTransObject(sqlca); }

void w_dfjhxxdr::choosePackage() {
    // The dialog's result is not tested here. Both strings start empty, and m_logic decides from
    // what it receives whether an import is possible.
    QString path, name;
    rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("ARJ"),
                        QStringLiteral("files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ"), this);
    m_logic.choosePackage(path, name);
    sync();
}

void w_dfjhxxdr::runImport() {
    dw_1->Reset();
    m_logic.runImport(sqlca);
    sync();
}

// Nothing else refreshes these controls after the window is built, so a new action that changes
// m_logic has to end with this call too.
void w_dfjhxxdr::sync() {
    sle_1->setText(m_logic.path());
    st_currpath->setText(m_logic.folder());
    cb_dr->setEnabled(m_logic.importEnabled());
}
