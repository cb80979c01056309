/*
 * Edits the classes of one local plan at a time and keeps the plan list, the grid dw_1 and
 * m_editor in step. onOpen fills the list with nothing chosen; picking an entry runs choosePlan,
 * and the editing buttons pass their work to m_editor, which was given the grid and the
 * transaction. Before a change of plan, a save or an exit, acceptText moves the typed text into
 * the grid, so that m_editor sees it. m_shownPlan remembers the entry to return to when a change
 * of plan is refused.
 */
#include "codetables/ui/w_dfjhxx.h"

#include "codetables/ui/controls.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/windows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

using namespace vemb;

w_dfjhxx::w_dfjhxx(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_dfjhxx"));
    setWindowTitle(QStringLiteral("定义地方课题来源二级分类"));
    setFixedSize(rt::unitsSize(2900, 1720));

    gb_1 = controls::frame(this, QStringLiteral("gb_1"), 50, 30, 2790, 230);
    st_1 = controls::label(this, QStringLiteral("st_1"), QStringLiteral("请选择地方计划："), 110, 110, 520, 76, "blue");
    ddlb_1 = controls::dropDownList(this, QStringLiteral("ddlb_1"), 640, 96, 2140, 92);
    ddlb_1->setStyleSheet(QStringLiteral("QComboBox { color: blue; background-color: white; }"));
    st_2 = controls::label(this, QStringLiteral("st_2"), QStringLiteral("相应地方计划的二级分类:"), 110, 300, 900, 76);
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setGeometry(rt::unitsRect(110, 390, 2160, 1080));
    gb_2 = controls::frame(this, QStringLiteral("gb_2"), 2330, 370, 510, 800);
    cb_add = controls::button(this, QStringLiteral("cb_add"), QStringLiteral("增加"), 2390, 440, 390, 108);
    cb_del = controls::button(this, QStringLiteral("cb_del"), QStringLiteral("删除"), 2390, 620, 390, 108);
    cb_save = controls::button(this, QStringLiteral("cb_save"), QStringLiteral("存储"), 2390, 800, 390, 108);
    cb_exit = controls::button(this, QStringLiteral("cb_exit"), QStringLiteral("退出"), 2390, 980, 390, 108);
    cb_import =
        controls::button(this, QStringLiteral("cb_import"), QStringLiteral("导入地方课题来源二级分类"), 110, 1540, 900, 108);
    cb_export =
        controls::button(this, QStringLiteral("cb_export"), QStringLiteral("导出地方课题来源二级分类"), 1150, 1540, 900, 108);

    // The editor works on dw_1 by reference, so the grid must exist first. As a member it is also
    // destroyed before the base class deletes the child widgets.
    m_editor = std::make_unique<TopicClassEditor>(*dw_1, sqlca);
    if (QTableView *grid = dw_1->grid())
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Clearing the selection reports -1, which is no plan and must not reach choosePlan.
    connect(ddlb_1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            choosePlan(i);
    });
    connect(cb_add, &QPushButton::clicked, this, &w_dfjhxx::addClass);
    connect(cb_del, &QPushButton::clicked, this, &w_dfjhxx::removeClass);
    connect(cb_save, &QPushButton::clicked, this, &w_dfjhxx::save);
    connect(cb_exit, &QPushButton::clicked, this, &w_dfjhxx::exitWindow);
    // The package windows are modal; the list is not read again after them.
    connect(cb_import, &QPushButton::clicked, this, [this] { rt::Open(QStringLiteral("w_dfjhxxdr"), this); });
    connect(cb_export, &QPushButton::clicked, this, [this] { rt::Open(QStringLiteral("w_dfjhxxdc"), this); });
}

w_dfjhxx::~w_dfjhxx() = default;

void w_dfjhxx::onOpen() {
    // QComboBox selects the first entry added to an empty list and signals it, which would run
    // choosePlan in the middle of the filling. The blocker lasts to the end of the function, so
    // the reset to -1 is silent too.
    const QSignalBlocker block(ddlb_1);
    ddlb_1->clear();
    for (const LocalPlan &p : m_editor->open())
        ddlb_1->addItem(p.entry(), p.code);
    ddlb_1->setCurrentIndex(-1);
    m_shownPlan = -1;
}

void w_dfjhxx::onExit() { exitWindow(); }

bool w_dfjhxx::acceptText() { return dw_1->AcceptText() == 1; }

void w_dfjhxx::choosePlan(int index) {
    // A save on "是" that does not go through keeps the plan, so that the
    // changes are not lost.
    if (!acceptText() || !m_editor->askToSave()) {
        // Unblocked, putting the old entry back would signal a change and run choosePlan again.
        // Before the first choice m_shownPlan is -1, which leaves the list without a selection.
        const QSignalBlocker block(ddlb_1);
        ddlb_1->setCurrentIndex(m_shownPlan);
        return;
    }
    m_shownPlan = index;
    m_editor->choosePlan(ddlb_1->itemData(index).toString());
    if (!m_editor->plan().isEmpty())
        dw_1->SetRowFocusIndicator(true);
}

void w_dfjhxx::addClass() {
    // Zero or less stands for no new row; the focus then stays where it is.
    const long row = m_editor->add();
    if (row <= 0)
        return;
    // The list takes the focus with the cursor in the new row's name.
    dw_1->ScrollToRow(row);
    dw_1->setFocus();
    dw_1->SetColumn(QStringLiteral("xxmc"));
}

void w_dfjhxx::removeClass() { m_editor->remove(dw_1->GetRow()); }

void w_dfjhxx::save() {
    if (acceptText())
        m_editor->save();
}

// A refused entry or a false answer from askToSave leaves the window open. onExit takes this same
// path, so both ways out ask about changes.
void w_dfjhxx::exitWindow() {
    if (acceptText() && m_editor->askToSave())
        closeWindow();
}
