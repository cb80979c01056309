/*
 * Guards the clearing of the database with a password check and a confirmation, then runs it and
 * reports the result. initialise takes these steps in order and leaves at the first refusal,
 * before a table is touched. changePassword opens w_changpw with the typed text and takes the new
 * password back into sle_1, where initialise reads it next.
 */
#include "dbadmin/ui/w_ini.h"

#include "app/help.h"
#include "app/password.h"
#include "dbadmin/adminpassword.h"
#include "dbadmin/initialise.h"
#include "dbadmin/ui/forms.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/layoutunits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vemb;

w_ini::w_ini(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_ini"));
    setWindowTitle(QStringLiteral("系统初始化"));
    setFixedSize(rt::unitsSize(2199, 1080));
    forms::paperBackground(this);

    const QString song = QStringLiteral("宋体");
    st_1 = forms::label(this, QStringLiteral("st_1"), QStringLiteral("请输入系统管理员口令："), 110, 160, 860, 88,
                        song, 12, "blue");
    sle_1 = forms::passwordField(this, QStringLiteral("sle_1"), 980, 150, 900, 100, kPasswordMaxLength, song, 12);
    st_2 = forms::label(this, QStringLiteral("st_2"), QStringLiteral("系统初始化需花费一定时间，请耐心等候......"), 110,
                        420, 1950, 88, song, 12, "red");
    // Hidden until initialise shows it for the time the work runs.
    st_2->hide();
    gb_1 = forms::frame(this, QStringLiteral("gb_1"), 110, 700, 1960, 220);
    cb_1 = forms::button(this, QStringLiteral("cb_1"), QStringLiteral("初始化"), 220, 760, 380, 110);
    cb_2 = forms::button(this, QStringLiteral("cb_2"), QStringLiteral("更改口令"), 680, 760, 380, 110);
    cb_3 = forms::button(this, QStringLiteral("cb_3"), QStringLiteral("退出"), 1140, 760, 380, 110);
    cb_4 = forms::button(this, QStringLiteral("cb_4"), QStringLiteral("帮助"), 1600, 760, 380, 110);

    connect(cb_1, &QPushButton::clicked, this, &w_ini::initialise);
    connect(cb_2, &QPushButton::clicked, this, &w_ini::changePassword);
    connect(cb_3, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_4, &QPushButton::clicked, this, [this] { showWindowHelp(QStringLiteral("w_ini"), this); });
    sle_1->setFocus();
}

void w_ini::onOpen() { sle_1->setFocus(); }

void w_ini::initialise() {
    // The field is read afresh at each click, so a password put there by changePassword counts at
    // once.
    switch (checkInitialisationPassword(sqlca, sle_1->text())) {
    case InitialisationPassword::Missing:
        rt::MessageBox(QStringLiteral("提示信息"), QStringLiteral("您必须输口令！"));
        return;
    case InitialisationPassword::Wrong:
        rt::MessageBox(QStringLiteral("提示信息"), QStringLiteral("对不起！口令错，您不能进行初始化操作！"));
        return;
    case InitialisationPassword::Admitted:
        break;
    }
    // Button 2, cancel, is the preset one, and an answer other than 1 leaves the data alone, so a
    // stray Enter clears nothing.
    if (rt::MessageBox(QStringLiteral("提示信息"), QStringLiteral("是否真的要将所有表清空"), rt::Icon::Question,
                       rt::Buttons::OKCancel, 2) != 1)
        return;

    InitialisationOutcome out;
    {
        // The enclosing block limits the guard's life, so that it has ended before the result box
        // opens.
        rt::HourglassGuard hourglass;
        st_2->show();
        // initialiseDatabase holds this thread until it is done, so without painting here the hint
        // would not be drawn in time.
        forms::paintNow(this);
        out = initialiseDatabase(sqlca);
        st_2->hide();
    }
    if (out.ok)
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("初始化完成"));
    else
        rt::MessageBox(QStringLiteral("错误"), QStringLiteral("初始化失败，数据库没有改变：\n%1").arg(out.error),
                       rt::Icon::StopSign);
}

void w_ini::changePassword() {
    std::optional<QString> result;
    rt::OpenWithParm(QStringLiteral("w_changpw"), sle_1->text(), this, &result);
    // Empty when the window was left without a change; the typed text then stays.
    if (result)
        sle_1->setText(*result);
}
