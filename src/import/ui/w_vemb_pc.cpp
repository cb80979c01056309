/*
 * Builds a non-modal list and retrieves its rows in the constructor, so the rows must be staged
 * before the window is created.
 */
#include "import/ui/w_vemb_pc.h"

#include "datawindows/definitions.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"

#include <QPushButton>

w_vemb_pc::w_vemb_pc(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("w_vemb_pc"));
    setWindowTitle(QStringLiteral("已存入库中成果"));
    setModal(false);
    // Closing the dialog also destroys it, so an opener that keeps a pointer must hold one that
    // notices the deletion, such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(rt::unitsSize(2533, 876));
    rt::ui::background(this, QColor(192, 192, 192));
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(dw::definitionRef(u"d_i_vemb_pc"));
    dw_1->setGeometry(rt::unitsRect(5, 0, 2514, 580));
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("关闭"), 2318, 660, 183, 96);
    connect(cb_1, &QPushButton::clicked, this, &QDialog::close);
    dw_1->SetTransObject(sqlca);
    dw_1->Retrieve();
}
