/*
 * Shows the rows of one table in a grid that cannot be edited. The constructor does all the work,
 * down to reading the rows through sqlca, so the connection has to stand before the dialog is
 * made.
 */
#include "legacy/ui/w_vemb_pc_list.h"

#include "datawindows/definitions.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"

#include <QPushButton>

StoredSearchList::StoredSearchList(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("w_vemb_pc"));
    setWindowTitle(QStringLiteral("已存入库中成果"));
    resize(rt::unitsSize(3400, 1800));
    // Made once, at the first opening, and used again by later ones. Clearing the update table and
    // protecting the columns keeps the list for viewing.
    static const rt::DataWindowDef def = [] {
        rt::DataWindowDef d = dw::wholeTable(u"vemb_pc");
        d.name = QStringLiteral("d_i_vemb_pc");
        d.updateTable.clear();
        for (rt::DwColumn &c : d.columns)
            c.protect = true;
        return d;
    }();
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(def);
    dw_1->setGeometry(rt::unitsRect(40, 40, 3320, 1560));
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("关闭"), 1500, 1640, 400, 110);
    connect(cb_1, &QPushButton::clicked, this, &QDialog::close);
    dw_1->SetTransObject(sqlca);
    dw_1->Retrieve();
}
