/*
 * Lets the user pick one institution from a modal list and hands it back as an ImportTarget.
 * choose runs the window and reads m_chosen after exec; onOpen fills the list and may preselect a
 * row, confirm stores the target and cancel clears it. The highlighted row is what counts:
 * highlight copies the current row into the selection, and confirm reads only the selection.
 */
#include "import/ui/w_jgxz.h"

#include "datawindows/definitions.h"
#include "import/targetchooser.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"

#include <QLabel>
#include <QPushButton>

w_jgxz::w_jgxz(const std::optional<vemb::ReportSource> &source, const QString &importjgdm, QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)), m_source(source), m_importjgdm(importjgdm) {
    setObjectName(QStringLiteral("w_jgxz"));
    setWindowTitle(QString());
    setFixedSize(rt::unitsSize(2482, 1192));
    rt::ui::background(this, QColor(192, 192, 192));

    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("取消"), 1330, 930, 400, 110);
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("确定"), 750, 930, 400, 110);
    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QString(), 60, 30, 2300, 80, {.colour = "red"});
    st_1->setEnabled(false);
    st_1->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(dw::definitionRef(u"d_userlist_sjdr"));
    dw_1->setGeometry(rt::unitsRect(60, 130, 2340, 760));

    setTabOrder(dw_1, cb_1);
    setTabOrder(cb_1, cb_2);
    connect(cb_1, &QPushButton::clicked, this, &w_jgxz::confirm);
    connect(cb_2, &QPushButton::clicked, this, &w_jgxz::cancel);
    connect(dw_1, &rt::DataWindow::clicked, this, [this](long, int) { highlight(); });
    connect(dw_1, &rt::DataWindow::doubleClicked, this, [this](long, int) { highlight(); });
    connect(dw_1, &rt::DataWindow::rowFocusChanged, this, [this](long) { highlight(); });
}

w_jgxz::~w_jgxz() = default;

std::optional<vemb::ImportTarget> w_jgxz::choose(const std::optional<vemb::ReportSource> &source, const QString &importjgdm,
                                                 QWidget *parent) {
    w_jgxz w(source, importjgdm, parent);
    w.exec();
    // chosen() refers to a member of the local window, so the optional is returned by value,
    // copied before w is destroyed.
    return w.chosen();
}

void w_jgxz::onOpen() {
    const long row = vemb::fillTargetList(*dw_1, sqlca, m_source, m_importjgdm);
    st_1->setText(QStringLiteral("请选择本次上报成果归并机构"));
    // A result of 0 means no row to preselect; the list then opens without a highlight made here.
    if (row > 0) {
        dw_1->ScrollToRow(row);
        highlight();
    }
}

void w_jgxz::highlight() {
    // Row 0 stands for all rows: the old mark goes first, so one row at most stays highlighted.
    dw_1->SelectRow(0, false);
    if (dw_1->GetRow() > 0)
        dw_1->SelectRow(dw_1->GetRow(), true);
}

void w_jgxz::confirm() {
    // The highlighted row: the list always has a current row once filled,
    // but a unit is chosen only when its row is highlighted (preselected,
    // clicked or moved to).
    const long row = dw_1->GetSelectedRow(0);
    if (row <= 0) {
        // OK (1) keeps the list open for another try; the other answer, preset as button 2, gives
        // up the choice.
        if (rt::MessageBox(QStringLiteral("提示信息"), QStringLiteral("没有机构单位被选中"), rt::Icon::Exclamation,
                           rt::Buttons::OKCancel, 2) != 1)
            cancel();
        return;
    }
    m_chosen = vemb::targetAt(*dw_1, row);
    closeWindow();
}

void w_jgxz::cancel() {
    m_chosen.reset();
    closeWindow();
}

void w_jgxz::onExit() { cancel(); }
