/*
 * Builds a small password form and acts on its enter button: a refused password ends in a warning
 * and a closed form, an admitted one closes the form and opens the window whose name the
 * constructor received. The base class makes the controls and connections. The two derived
 * constructors run after it and set only flags, size, texts, fonts and positions.
 */
#include "dbadmin/ui/w_pwinput.h"

#include "app/password.h"
#include "dbadmin/adminpassword.h"
#include "dbadmin/ui/forms.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/windows.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace vemb;

AdminGate::AdminGate(const QString &name, const QString &guarded, QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)), m_guarded(guarded) {
    setObjectName(name);
    forms::paperBackground(this);
    const QString arial = QStringLiteral("Arial");
    // The label stays empty until the derived constructor sets its text. The positions given here
    // suit w_pwinput; w_pwinput1 moves all five controls.
    st_1 = forms::label(this, QStringLiteral("st_1"), QString(), 18, 120, 818, 76, arial, 12, "blue");
    sle_1 = forms::passwordField(this, QStringLiteral("sle_1"), 818, 112, 809, 92, kPasswordMaxLength, arial, 12);
    gb_1 = forms::frame(this, QStringLiteral("gb_1"), 1479, 485, 620, 156);
    cb_1 = forms::button(this, QStringLiteral("cb_1"), QStringLiteral("进入"), 1495, 520, 247, 104);
    cb_2 = forms::button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 1824, 516, 247, 108);
    setTabOrder(sle_1, cb_1);
    setTabOrder(cb_1, cb_2);
    connect(cb_1, &QPushButton::clicked, this, &AdminGate::enter);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    sle_1->setFocus();
}

void AdminGate::onOpen() { sle_1->setFocus(); }

void AdminGate::enter() {
    // The text goes to the check as typed; no blanks are trimmed here.
    if (!gateAdmits(sqlca, sle_1->text())) {
        rt::MessageBox(QStringLiteral("警告"), QStringLiteral("口令错！您不能进行系统恢复......"));
        closeWindow();
        return;
    }
    // The gate goes first; the guarded window opens after it.
    QPointer<QWidget> opener = parentWidget();
    // Opener and name are held in locals because the gate's members must not be read once
    // closeWindow() has run. The QPointer becomes null if the opener is destroyed meanwhile.
    const QString guarded = m_guarded;
    closeWindow();
    rt::Open(guarded, opener);
}

w_pwinput::w_pwinput(QWidget *parent, rt::WindowParm parm)
    : AdminGate(QStringLiteral("w_pwinput"), QStringLiteral("w_sjhf"), parent, std::move(parm)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(rt::unitsSize(2199, 688));
    st_1->setText(QStringLiteral("请输入系统管理员口令："));
    cb_1->setFont(QFont(QStringLiteral("宋体"), 9));
    cb_2->setFont(QFont(QStringLiteral("宋体"), 9));
}

w_pwinput1::w_pwinput1(QWidget *parent, rt::WindowParm parm)
    : AdminGate(QStringLiteral("w_pwinput1"), QStringLiteral("w_sjbf"), parent, std::move(parm)) {
    // CustomizeWindowHint switches off the default title bar buttons, so with the title hint alone
    // there is no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("口令验证"));
    setFixedSize(rt::unitsSize(2167, 740));
    st_1->setText(QStringLiteral("请输入系统管理员口令:"));
    st_1->setGeometry(rt::unitsRect(55, 120, 763, 76));
    sle_1->setGeometry(rt::unitsRect(855, 112, 809, 92));
    cb_1->setGeometry(rt::unitsRect(1545, 468, 247, 100));
    cb_2->setGeometry(rt::unitsRect(1815, 468, 247, 100));
    gb_1->setGeometry(rt::unitsRect(1520, 430, 575, 160));
    cb_1->setFont(QFont(QStringLiteral("Arial"), 9));
    cb_2->setFont(QFont(QStringLiteral("Arial"), 9));
}
