/*
 * Lets the user replace the management password. The constructor lays out the fields and puts the
 * caller's parameter in as the old password. The confirm button runs change(), which leaves the
 * checking and storing to vemb::changePassword and shows its message. A successful change closes
 * the window with the new password as its return value; the exit button closes it without one.
 */
#include "app/ui/w_changpw_login.h"

#include "app/password.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/layoutunits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


w_changpw_login::w_changpw_login(QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_changpw_login"));
    setWindowTitle(QStringLiteral("更改口令"));
    setFixedSize(rt::unitsSize(2190, 800));
    rt::ui::background(this, rt::ui::kPaper);

    // The old password is typed here too (or comes from the login window):
    // label and field look as enabled as the others.
    st_4 = rt::ui::label(this, QStringLiteral("st_4"), QStringLiteral("原口令："), 320, 64, 219, 72, {.colour = "blue"});
    // The password fields here take the same kPasswordMaxLength as the login's field, so the two
    // windows agree on how much can be typed.
    sle_4 = rt::ui::passwordEdit(this, QStringLiteral("sle_4"), 608, 52, 631, 100, vemb::kPasswordMaxLength);
    sle_4->setStyleSheet(QStringLiteral("color: blue;"));
    st_2 = rt::ui::label(this, QStringLiteral("st_2"), QStringLiteral("请输入新口令："), 157, 200, 416, 76, {.colour = "blue"});
    sle_2 = rt::ui::passwordEdit(this, QStringLiteral("sle_2"), 608, 180, 635, 100, vemb::kPasswordMaxLength);
    st_3 = rt::ui::label(this, QStringLiteral("st_3"), QStringLiteral("新口令确认："), 210, 312, 343, 76, {.colour = "blue"});
    sle_3 = rt::ui::passwordEdit(this, QStringLiteral("sle_3"), 608, 300, 635, 100, vemb::kPasswordMaxLength);
    st_len = rt::ui::label(this, QStringLiteral("st_len"), vemb::passwordLengthHint(), 1270, 248, 560, 76,
                           {.colour = "blue"});

    // The frame spans x 1556 to 2156, so both buttons fit inside it: 1577 to 1824 and 1879 to
    // 2126.
    gb_1 = rt::ui::frame(this, QStringLiteral("gb_1"), 1556, 536, 600, 154);
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("确认 "), 1577, 572, 247, 100);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 1879, 572, 247, 100,
                          {.family = QStringLiteral("Arial")});

    sle_1 = rt::ui::passwordEdit(this, QStringLiteral("sle_1"), 1353, 352, 658, 136, vemb::kPasswordMaxLength);
    sle_1->hide();
    st_pw = rt::ui::label(this, QStringLiteral("st_pw"), QString(), 1463, 160, 576, 76, {.colour = "blue"});
    st_pw->hide();

    setTabOrder(sle_2, sle_4);
    setTabOrder(sle_4, cb_2);
    setTabOrder(cb_2, cb_1);
    setTabOrder(cb_1, sle_3);

    // Without a parameter the field starts empty, which is also what a first password needs, as
    // there is no old one to give.
    sle_4->setText(this->parm().value_or(QString()));
    sle_2->setFocus();

    connect(cb_1, &QPushButton::clicked, this, &w_changpw_login::change);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

void w_changpw_login::onOpen() { sle_2->setFocus(); }

// The three texts go in the order old, new, confirmation. They are passed as typed, with no check
// here.
void w_changpw_login::change() {
    auto out = vemb::changePassword(sqlca, vemb::PasswordKind::Management,
                                    {sle_4->text(), sle_2->text(), sle_3->text()});
    // The stop sign marks a failed read or write. Other results, a refused entry as well as
    // success, come with the information icon.
    rt::MessageBox(QStringLiteral("提示信息"), out.message,
                   out.result == vemb::PasswordChangeResult::WriteFailed ||
                           out.result == vemb::PasswordChangeResult::ReadFailed
                       ? rt::Icon::StopSign
                                                                        : rt::Icon::Information);
    // After any other result the window stays open with the fields as they were, so the user can
    // correct them and try again.
    if (out.result == vemb::PasswordChangeResult::Changed)
        closeWithReturn(out.newPassword);
}
