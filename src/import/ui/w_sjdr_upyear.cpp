/*
 * Asks for a four-digit year and hands the trimmed text to the opener as the window's return
 * value. The cancel button closes the window without a year.
 */
#include "import/ui/w_sjdr_upyear.h"

#include "runtime/messagebox.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/layoutunits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

w_sjdr_upyear::w_sjdr_upyear(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjdr_upyear"));
    setWindowTitle(QStringLiteral("更改年份"));
    setFixedSize(rt::unitsSize(1300, 560));
    rt::ui::background(this, QColor(192, 192, 192));
    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QStringLiteral("请输入新的年份（四位数字）:"), 80, 80, 1100, 80);
    sle_1 = rt::ui::edit(this, QStringLiteral("sle_1"), 80, 180, 500, 92);
    sle_1->setMaxLength(4);
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("确定"), 300, 360, 300, 100);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("取消"), 700, 360, 300, 100);
    cb_1->setDefault(true);
    connect(cb_1, &QPushButton::clicked, this, &w_sjdr_upyear::confirm);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

void w_sjdr_upyear::confirm() {
    const QString year = sle_1->text().trimmed();
    // The length limit of the edit still lets shorter input through, so the pattern demands
    // exactly four characters from 0 to 9: "99" or an empty field is refused, and so are
    // full-width digits. After the message the window stays open with the text kept for
    // correction.
    if (!QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(year).hasMatch()) {
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("请输入四位数字的年份"), rt::Icon::Exclamation);
        return;
    }
    closeWithReturn(year);
}
