/*
 * Lists the stored achievements that match one name and unit and can delete the one selected. The
 * constructor only builds the controls; onOpen binds the transaction and retrieves. A click makes
 * a row current, and deleteSelected takes its record from that current row.
 */
#include "import/ui/w_vemb_pc1.h"

#include "app/failuretext.h"

#include "datawindows/definitions.h"
#include "import/duplicates.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"

#include <QPushButton>

w_vemb_pc1::w_vemb_pc1(const QString &name, const QString &unit, QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)), scgmc(name), m_unit(unit) {
    setObjectName(QStringLiteral("w_vemb_pc1"));
    setWindowTitle(QStringLiteral("已入库成果重名情况"));
    setFixedSize(rt::unitsSize(2533, 876));
    rt::ui::background(this, QColor(192, 192, 192));
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(dw::definitionRef(u"d_vemb_pc1"));
    dw_1->setGeometry(rt::unitsRect(5, 0, 2514, 580));
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("关闭"), 2098, 660, 183, 100);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("删除已入库的同名记录"), 1422, 660, 603, 100);
    setTabOrder(dw_1, cb_1);
    setTabOrder(cb_1, cb_2);
    connect(cb_1, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_2, &QPushButton::clicked, this, &w_vemb_pc1::deleteSelected);
    // Row numbers start at 1, so a click outside the rows changes nothing. ScrollToRow sets the
    // current row that deleteSelected reads and SelectRow only the highlight; both are needed, or
    // the highlighted row and the deleted one could differ. Row 0 clears the older highlight
    // first.
    connect(dw_1, &rt::DataWindow::clicked, this, [this](long row, int) {
        if (row > 0) {
            dw_1->ScrollToRow(row);
            dw_1->SelectRow(0, false);
            dw_1->SelectRow(row, true);
        }
    });
}

w_vemb_pc1::~w_vemb_pc1() = default;

void w_vemb_pc1::onOpen() {
    dw_1->SetTransObject(sqlca);
    dw_1->Retrieve(scgmc, m_unit);
    if (dw_1->RowCount() > 0) {
        dw_1->ScrollToRow(1);
        dw_1->SelectRow(1, true);
    }
}

void w_vemb_pc1::deleteSelected() {
    // The record the user selected, not whichever stands first.
    const long row = dw_1->GetRow();
    // The second button, cancel, is the default, so a careless Enter deletes nothing. The test of
    // row covers an empty list, where there is no current row.
    if (rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("真的将库中此记录删除吗？"), rt::Icon::Exclamation,
                       rt::Buttons::OKCancel, 2) == 1 &&
        row > 0) {
        const vemb::StoredAchievement a{dw_1->GetItemString(row, QStringLiteral("item_4")),
                                        dw_1->GetItemString(row, QStringLiteral("item_dqdm")),
                                        dw_1->GetItemString(row, QStringLiteral("item_cglb"))};
        QString why;
        if (vemb::deleteStoredAchievement(sqlca, a, &why))
            m_deleted = true;
        else
            rt::MessageBox(QStringLiteral("系统提示信息"),
                           QStringLiteral("删除库中成果%1失败，数据库未作任何改动。\n").arg(a.item4) +
                               vemb::failureText(QStringLiteral("删除库中的成果"), why),
                           rt::Icon::StopSign);
    }
    // Closes after cancel and after a failed delete too, so the opener learns from deleted()
    // whether a record went.
    closeWindow();
}
