/*
 * Gives the achievements of one year and unit code a new consecutive block of numbers. cb_1 starts
 * renumber, which checks the input, lists the records in dw_1, plans the moves from the listed
 * rows, asks for confirmation and only then runs them. Each return before the run leaves the
 * database as it was. The list is retrieved again after the run, whether it succeeded or not.
 */
#include "legacy/ui/w_item4.h"

#include "legacy/renumber.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("系统提示信息");

// A single-line edit that only carries a caption.
QLineEdit *caption(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h) {
    QLineEdit *e = rt::ui::edit(parent, QString::fromLatin1(name), x, y, w, h);
    e->setText(text);
    e->setFrame(false);
    e->setReadOnly(true);
    // Without focus the caption is skipped by the Tab key, so the user moves between the real
    // input fields only.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}
} // namespace

w_item4::w_item4(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_item4"));
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(rt::unitsSize(3200, 1900));
    rt::ui::background(this, rt::ui::kPaper);

    sle_1 = caption(this, "sle_1", QStringLiteral("请输入最大值："), 40, 40, 560, 90);
    sle_2 = rt::ui::edit(this, QStringLiteral("sle_2"), 620, 30, 700, 100, {}, 10);
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("确定"), 1400, 30, 400, 110);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("结束"), 1880, 30, 400, 110);
    sle_1_1 = caption(this, "sle_1_1", QStringLiteral("请输入地区码："), 40, 190, 560, 90);
    sle_3 = rt::ui::edit(this, QStringLiteral("sle_3"), 620, 180, 700, 100, {}, 3);
    st_2 = rt::ui::label(this, QStringLiteral("st_2"), QStringLiteral("none"), 1400, 190, 1500, 90,
                         {.colour = "blue"});
    st_3 = rt::ui::label(this, QStringLiteral("st_3"), QStringLiteral("newitem4:"), 40, 340, 560, 90);
    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QString(), 620, 340, 700, 90);
    cb_3 = rt::ui::button(this, QStringLiteral("cb_3"), QStringLiteral("save"), 1400, 330, 400, 110);
    st_2->setEnabled(false);
    st_3->setEnabled(false);
    st_1->setEnabled(false);
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(vemb::itemRenumberList());
    dw_1->setGeometry(rt::unitsRect(40, 500, 3100, 1340));

    connect(cb_1, &QPushButton::clicked, this, &w_item4::renumber);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_3, &QPushButton::clicked, this, &w_item4::save);
}

void w_item4::renumber() {
    vemb::RenumberInput in;
    const QString refusal = vemb::checkRenumberInput(sle_2->text(), sle_3->text(), &in);
    if (!refusal.isEmpty()) {
        rt::MessageBox(kTitle, refusal, rt::Icon::Exclamation);
        return;
    }
    dw_1->SetTransObject(sqlca);
    const long n = dw_1->Retrieve(in.year, in.unitCode);
    // A negative count is a failed retrieval and zero is an empty list. Both must return here,
    // because front() and back() are called on the moves further down and are undefined on an
    // empty vector.
    if (n < 0) {
        rt::MessageBox(kTitle, QStringLiteral("读取成果失败：") + dw_1->lastError(), rt::Icon::StopSign);
        return;
    }
    if (n == 0) {
        rt::MessageBox(kTitle, QStringLiteral("库中没有%1年单位代码为%2的成果").arg(in.year, in.unitCode));
        return;
    }
    QStringList olds;
    // DataWindow rows count from 1, not 0. The rows are taken in list order, highest number first,
    // which is the order planRenumbering expects.
    for (long row = 1; row <= n; ++row)
        olds << dw_1->GetItemString(row, QStringLiteral("item_4"));
    std::vector<vemb::RenumberMove> moves;
    if (const QString why = vemb::planRenumbering(in, olds, &moves); !why.isEmpty()) {
        rt::MessageBox(kTitle, why, rt::Icon::Exclamation);
        return;
    }
    // The moves keep the list's order, so back() holds the lowest new number and front() the
    // highest: three records starting at 10 are announced as 10 to 12. The two-argument arg fills
    // %1 and %2, then each later call fills the lowest markers still left.
    const QString question =
        QStringLiteral("将%1年单位代码为%2的%3条成果重新编号为%4至%5，其成果完成单位、完成人、鉴定委员会、"
                       "专利和导出记录随之改号。是否继续？")
            .arg(in.year, in.unitCode)
            .arg(n)
            .arg(moves.back().newNumber, moves.front().newNumber);
    // Only answer 1 goes on; any other answer returns before a row is changed.
    if (rt::MessageBox(kTitle, question, rt::Icon::Question, rt::Buttons::YesNo, 2) != 1)
        return;

    vemb::RenumberResult r;
    {
        // The guard lives in its own block, so the hourglass is gone before the result is told.
        // The labels are painted at once because the run keeps the event loop from repainting them
        // until it returns.
        rt::HourglassGuard hourglass;
        st_1->setText(moves.front().newNumber);
        st_2->setText(moves.front().oldNumber + u'/' + in.unitCode);
        rt::ui::paintNow(this);
        r = vemb::runRenumbering(sqlca, in.unitCode, moves);
    }
    // Retrieving again replaces the old numbers on screen with what the database holds now, also
    // after a run that was rolled back.
    dw_1->Retrieve(in.year, in.unitCode);
    if (!r.ok) {
        rt::MessageBox(kTitle, QStringLiteral("重新编号失败，数据未作任何改变：\n") + r.error, rt::Icon::StopSign);
        return;
    }
    rt::MessageBox(kTitle, QStringLiteral("重新编号完成：%1条成果改号，导出记录%2条随之改号。\n"
                                          "登记号计数（vemb_dmtj）未改变。")
                               .arg(r.records)
                               .arg(r.ledgerRows));
}

void w_item4::save() {
    // The list is read-only and the run writes its own statements: there is
    // nothing for the list to write (before a run it is bound to nothing).
    if (!dw_1->transObject() || dw_1->ModifiedCount() + dw_1->DeletedCount() == 0)
        return;
    dw_1->Update();
}
