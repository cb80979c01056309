/*
 * Lays out the password form and hands its three fields to changePassword, which decides the
 * outcome and supplies the message. The window stays open after a refusal or a failure, so that
 * the user can correct the entry, and closes with the new password once the change is made. The
 * exit button closes it without handing one back.
 */
#include "dbadmin/ui/w_changpw.h"

#include "app/password.h"
#include "dbadmin/ui/forms.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/layoutunits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vemb;

w_changpw::w_changpw(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_changpw"));
    setWindowTitle(QStringLiteral("更改口令"));
    setFixedSize(rt::unitsSize(2149, 756));
    forms::paperBackground(this);

    const QString song = QStringLiteral("宋体");
    st_1 = forms::label(this, QStringLiteral("st_1"), QStringLiteral("原口令："), 330, 64, 260, 76, song, 9, "blue");
    sle_1 = forms::passwordField(this, QStringLiteral("sle_1"), 608, 52, 635, 100, kPasswordMaxLength, song, 9);
    st_2 = forms::label(this, QStringLiteral("st_2"), QStringLiteral("请输入新口令："), 157, 200, 430, 76, song, 9,
                        "blue");
    sle_2 = forms::passwordField(this, QStringLiteral("sle_2"), 608, 180, 635, 100, kPasswordMaxLength, song, 9);
    st_3 = forms::label(this, QStringLiteral("st_3"), QStringLiteral("新口令确认："), 210, 312, 380, 76, song, 9,
                        "blue");
    sle_3 = forms::passwordField(this, QStringLiteral("sle_3"), 608, 300, 635, 100, kPasswordMaxLength, song, 9);
    st_len = forms::label(this, QStringLiteral("st_len"), passwordLengthHint(), 1270, 248, 560, 76, song, 9, "blue");
    gb_1 = forms::frame(this, QStringLiteral("gb_1"), 1480, 470, 620, 170);
    cb_1 = forms::button(this, QStringLiteral("cb_1"), QStringLiteral("更改"), 1510, 510, 247, 100);
    cb_2 = forms::button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 1810, 510, 247, 100);

    // Each call puts its second widget behind its first, so the calls form a chain: sle_2, sle_1,
    // cb_2, cb_1, sle_3. A control added in between needs both neighbouring pairs changed.
    setTabOrder(sle_2, sle_1);
    setTabOrder(sle_1, cb_2);
    setTabOrder(cb_2, cb_1);
    setTabOrder(cb_1, sle_3);

    // The constructor's own parm hides the member function and has been moved from, hence this->.
    // Without a parameter the field starts empty.
    sle_1->setText(this->parm().value_or(QString()));

    connect(cb_1, &QPushButton::clicked, this, &w_changpw::change);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

void w_changpw::change() {
    auto out = changePassword(sqlca, PasswordKind::Administrator, {sle_1->text(), sle_2->text(), sle_3->text()});
    // Read and write failures get the stop icon; the other results, a refused password included,
    // show as information.
    rt::MessageBox(QStringLiteral("提示信息"), out.message,
                   out.result == PasswordChangeResult::WriteFailed || out.result == PasswordChangeResult::ReadFailed
                       ? rt::Icon::StopSign
                       : rt::Icon::Information);
    if (out.result == PasswordChangeResult::Changed)
        closeWithReturn(out.newPassword);
}
