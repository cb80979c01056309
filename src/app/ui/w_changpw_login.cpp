#include "app/ui/w_changpw_login.h"

#include "app/password.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/layoutunits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QLabel *label(const QString &name, const QString &text, QRect r, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setStyleSheet(QStringLiteral("color: blue;"));
    l->setFont(QFont(QStringLiteral("宋体"), 9));
    return l;
}
QLineEdit *masked(const QString &name, QRect r, int maxLen, QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(r);
    e->setEchoMode(QLineEdit::Password);
    if (maxLen > 0)
        e->setMaxLength(maxLen);
    e->setFont(QFont(QStringLiteral("宋体"), 9));
    return e;
}
} // namespace

w_changpw_login::w_changpw_login(QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_changpw_login"));
    setWindowTitle(QStringLiteral("更改口令"));
    setFixedSize(rt::unitsSize(2190, 800));
    setStyleSheet(QStringLiteral("QDialog { background-color: rgb(255, 251, 240); }"));

    st_4 = label(QStringLiteral("st_4"), QStringLiteral("原口令："), rt::unitsRect(320, 64, 219, 72), this);
    st_4->setEnabled(false);
    sle_4 = masked(QStringLiteral("sle_4"), rt::unitsRect(608, 52, 631, 100), 0, this);
    sle_4->setStyleSheet(QStringLiteral("color: blue; background-color: silver;"));
    st_2 = label(QStringLiteral("st_2"), QStringLiteral("请输入新口令："), rt::unitsRect(157, 200, 416, 76), this);
    sle_2 = masked(QStringLiteral("sle_2"), rt::unitsRect(608, 180, 635, 100), 8, this);
    st_3 = label(QStringLiteral("st_3"), QStringLiteral("新口令确认："), rt::unitsRect(210, 312, 343, 76), this);
    sle_3 = masked(QStringLiteral("sle_3"), rt::unitsRect(608, 300, 635, 100), 8, this);

    gb_1 = new QGroupBox(this);
    gb_1->setObjectName(QStringLiteral("gb_1"));
    gb_1->setGeometry(rt::unitsRect(1556, 536, 600, 154));
    cb_1 = new QPushButton(QStringLiteral("确认 "), this);
    cb_1->setObjectName(QStringLiteral("cb_1"));
    cb_1->setGeometry(rt::unitsRect(1577, 572, 247, 100));
    cb_1->setAutoDefault(false);
    cb_2 = new QPushButton(QStringLiteral("退出"), this);
    cb_2->setObjectName(QStringLiteral("cb_2"));
    cb_2->setGeometry(rt::unitsRect(1879, 572, 247, 100));
    cb_2->setFont(QFont(QStringLiteral("Arial"), 9));
    cb_2->setAutoDefault(false);

    sle_1 = masked(QStringLiteral("sle_1"), rt::unitsRect(1353, 352, 658, 136), 8, this);
    sle_1->hide();
    st_pw = label(QStringLiteral("st_pw"), QString(), rt::unitsRect(1463, 160, 576, 76), this);
    st_pw->hide();

    setTabOrder(sle_2, sle_4);
    setTabOrder(sle_4, cb_2);
    setTabOrder(cb_2, cb_1);
    setTabOrder(cb_1, sle_3);

    sle_4->setText(this->parm().value_or(QString()));
    sle_2->setFocus();

    connect(cb_1, &QPushButton::clicked, this, &w_changpw_login::change);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

void w_changpw_login::onOpen() { sle_2->setFocus(); }

void w_changpw_login::change() {
    auto out = vemb::changePassword(sqlca, vemb::PasswordKind::Management,
                                    {sle_4->text(), sle_2->text(), sle_3->text()});
    rt::MessageBox(QStringLiteral("提示信息"), out.message,
                   out.result == vemb::PasswordChangeResult::WriteFailed ? rt::Icon::StopSign
                                                                        : rt::Icon::Information);
    if (out.result == vemb::PasswordChangeResult::Changed)
        closeWithReturn(out.newPassword);
}
