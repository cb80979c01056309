/*
 * Runs the login: the user picks completing unit or management, gives a password where one is
 * asked for, and w_main opens. The choices and the admission are decided by the LoginLogic object
 * in m_logic; the handlers here tell it what was clicked, and applyLogic() copies its state to the
 * controls. The first show starts openStep(), which rebuilds m_logic from the stored unit level
 * and may enter at once. Both ways in end in openMain(), which opens the frame and then closes
 * this window.
 */
#include "app/ui/w_login.h"

#include "app/password.h"
#include "app/appcontext.h"
#include "app/startup.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/childsignals.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/windows.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QApplication>

namespace {
const QString kPasswordNotSetHint = QStringLiteral("管理口令尚未设置，请点击“改口令”设置（原口令不填）。");
} // namespace

// m_logic starts with no unit level, so the click handlers have a valid object to work on until
// openStep() replaces it.
w_login::w_login(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_logic(std::make_unique<vemb::LoginLogic>(std::nullopt)) {
    setObjectName(QStringLiteral("w_login"));
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(rt::unitsSize(2523, 988));
    move(rt::unitsToPxX(1362), rt::unitsToPxY(900));

    p_1 = new rt::Picture(QStringLiteral("v10.0登陆口.jpg"), QStringLiteral("科技成果登记系统"), this);
    p_1->setObjectName(QStringLiteral("p_1"));
    // Created first, the picture lies beneath the other controls. It is 36 units taller than the
    // window (1024 against 988), so its lower edge is cut off.
    p_1->setGeometry(rt::unitsRect(0, 0, 2523, 1024));
    // Without the image file the control shows its text instead. The text is kept at the top,
    // clear of the controls in the lower half.
    if (!p_1->hasImage()) {
        p_1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        p_1->setContentsMargins(0, 40, 0, 0);
        QFont f = p_1->font();
        f.setPointSize(20);
        f.setBold(true);
        p_1->setFont(f);
        p_1->setStyleSheet(QStringLiteral("background-color: rgb(214, 228, 245); color: rgb(0, 0, 128);"
                                          " border: 1px solid rgb(90, 110, 150);"));
    }

    QFont radioFont(QStringLiteral("宋体"), 12);
    rb_wcdw = new QRadioButton(QStringLiteral("成果完成单位"), this);
    rb_wcdw->setObjectName(QStringLiteral("rb_wcdw"));
    rb_wcdw->setFont(radioFont);
    rb_wcdw->setGeometry(rt::unitsRect(878, 544, 59, 48));
    rb_wcdw->setChecked(true);
    phl_2 = new rt::Picture(QStringLiteral("wcdw.gif"), QStringLiteral("成果完成单位"), this);
    phl_2->setObjectName(QStringLiteral("phl_2"));
    phl_2->setGeometry(rt::unitsRect(951, 528, 389, 84));
    phl_2->setCursor(Qt::PointingHandCursor);

    rb_gljg = new QRadioButton(QString(), this);
    rb_gljg->setObjectName(QStringLiteral("rb_gljg"));
    rb_gljg->setFont(radioFont);
    rb_gljg->setGeometry(rt::unitsRect(1353, 544, 59, 48));
    phl_1 = new rt::Picture(QStringLiteral("cggl.gif"), QStringLiteral("管理机构"), this);
    phl_1->setObjectName(QStringLiteral("phl_1"));
    phl_1->setGeometry(rt::unitsRect(1413, 520, 389, 84));
    phl_1->setCursor(Qt::PointingHandCursor);

    p_2 = new rt::Picture(QStringLiteral("mima.gif"), QStringLiteral("口令："), this);
    p_2->setObjectName(QStringLiteral("p_2"));
    p_2->setGeometry(rt::unitsRect(768, 672, 155, 72));
    if (!p_2->hasImage()) {
        // The text stands against the field and has room for all of it.
        p_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QRect g = p_2->geometry();
        // Moving the left edge keeps the right one in place, so the text grows away from the
        // password field. With left 100, width 50 and a needed width of 80, right() is 149, the
        // new left is 69 and the width becomes 81.
        if (p_2->sizeHint().width() > g.width()) {
            g.setLeft(g.right() - p_2->sizeHint().width());
            p_2->setGeometry(g);
        }
    }

    sle_userpwd = new QLineEdit(this);
    sle_userpwd->setObjectName(QStringLiteral("sle_userpwd"));
    sle_userpwd->setEchoMode(QLineEdit::Password);
    sle_userpwd->setMaxLength(vemb::kPasswordMaxLength);
    sle_userpwd->setFont(QFont(QStringLiteral("宋体"), 12));
    sle_userpwd->setGeometry(rt::unitsRect(951, 672, 521, 92));

    p_3 = new rt::PictureButton(QStringLiteral("queren.gif"), QStringLiteral("确认"), this);
    p_3->setObjectName(QStringLiteral("p_3"));
    p_3->setGeometry(rt::unitsRect(1536, 672, 169, 88));
    p_4 = new rt::PictureButton(QStringLiteral("tuichu.gif"), QStringLiteral("退出"), this);
    p_4->setObjectName(QStringLiteral("p_4"));
    p_4->setGeometry(rt::unitsRect(1719, 672, 169, 88));
    p_5 = new rt::PictureButton(QStringLiteral("gg.gif"), QStringLiteral("改口令"), this);
    p_5->setObjectName(QStringLiteral("p_5"));
    p_5->setGeometry(rt::unitsRect(1902, 672, 265, 88));

    st_hint = rt::ui::label(this, QStringLiteral("st_hint"), kPasswordNotSetHint, 686, 372, 1650, 88,
                            rt::ui::Look{QStringLiteral("宋体"), 10, false, "red"});
    st_hint->setAlignment(Qt::AlignCenter);
    // Shown by confirm() when the logic reports that no password is set.
    st_hint->hide();

    // The pictures beside the two buttons are their texts.
    rt::ui::clickThrough(phl_2, rb_wcdw);
    rt::ui::clickThrough(phl_1, rb_gljg);
    connect(rb_wcdw, &QRadioButton::clicked, this, [this] {
        m_logic->chooseCompletingUnit();
        applyLogic();
    });
    // The focus is set after applyLogic(), which is what makes the password field visible.
    connect(rb_gljg, &QRadioButton::clicked, this, [this] {
        m_logic->chooseManagement();
        applyLogic();
        sle_userpwd->setFocus();
    });
    connect(p_3, &QPushButton::clicked, this, &w_login::confirm);
    connect(sle_userpwd, &QLineEdit::returnPressed, this, &w_login::confirm);
    connect(p_4, &QPushButton::clicked, this, &QWidget::close);
    connect(p_5, &QPushButton::clicked, this, &w_login::changePassword);
}

// Must run before the base destructor deletes the child controls, whose signals lead to handlers
// that use m_logic and other members.
w_login::~w_login() { rt::releaseChildSignals(this); }

void w_login::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Show events can come again, for example when the window is restored, but the open step must
    // run once. The zero timer puts it off until the event loop runs again, so the database is not
    // read, nor the window closed, in the middle of being shown.
    if (!m_opened) {
        m_opened = true;
        QTimer::singleShot(0, this, &w_login::openStep);
    }
}

// setChecked() emits no clicked signal, so this does not call the click handlers again. Qt ignores
// unchecking the checked button of such a pair; the choice moves when the other button is checked,
// which clears the first.
void w_login::applyLogic() {
    rb_wcdw->setChecked(m_logic->completingChecked());
    rb_wcdw->setEnabled(m_logic->completingEnabled());
    rb_gljg->setChecked(m_logic->managementChecked());
    rb_gljg->setEnabled(m_logic->managementEnabled());
    bool pw = m_logic->passwordShown();
    sle_userpwd->setVisible(pw);
    p_2->setVisible(pw);
    p_5->setVisible(pw);
    // The hint is about the password, so it goes when the field goes. It is not brought back here.
    if (!pw)
        st_hint->hide();
}

// Replaces the provisional logic with one for the unit level read from the database. gs_usertype
// is set before the frame can open, and the controls are brought into line even if the window
// closes right after.
void w_login::openStep() {
    m_logic = std::make_unique<vemb::LoginLogic>(vemb::readOwnUnitLevel(sqlca));
    gs_usertype = m_logic->userType();
    applyLogic();
    if (m_logic->passwordShown())
        sle_userpwd->setFocus();
    if (m_logic->entersAtOnce())
        openMain(std::nullopt);
}

// Reached from the confirm button and from Enter in the password field. A refusal leaves the
// window open for another try.
void w_login::confirm() {
    auto result = m_logic->confirm(sqlca, sle_userpwd->text());
    if (!result.admitted) {
        // Set on each refusal, so the hint also disappears again when the next one has a different
        // cause.
        st_hint->setVisible(result.passwordNotSet);
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("对不起，您没有使用本系统的权限。"),
                       rt::Icon::Exclamation);
        return;
    }
    openMain(result.frameParm);
}

void w_login::changePassword() {
    std::optional<QString> result;
    rt::OpenWithParm(QStringLiteral("w_changpw_login"), sle_userpwd->text(), this, &result);
    // result stays empty when the window was left without a change; the typed password and the
    // hint then remain. After a change the new password is already in the field, ready to confirm.
    if (result) {
        sle_userpwd->setText(*result);
        st_hint->hide();
    }
}

// The frame is opened before close(), so there is no moment without a window; by default Qt ends
// the program when the last one closes. No parameter means w_main is opened without one, which is
// different from passing an empty text.
void w_login::openMain(const std::optional<QString> &parm) {
    if (parm)
        rt::OpenWithParm(QStringLiteral("w_main"), *parm, nullptr);
    else
        rt::Open(QStringLiteral("w_main"), nullptr);
    // A window asked for with --open comes up over the frame once the login
    // has gone; it is opened once.
    const QString after = vemb::windowAfterLogin();
    if (!after.isEmpty()) {
        // Cleared before the timer fires; the lambda holds its own copy of the name.
        vemb::setWindowAfterLogin(QString());
        // The timer is tied to qApp, not to this window, so it still fires if the login is
        // destroyed after closing.
        QTimer::singleShot(0, qApp, [after] {
            // Stays nullptr when no visible w_main is found; the window then opens without a
            // parent.
            QWidget *frame = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == u"w_main" && w->isVisible())
                    frame = w;
            rt::Open(after, frame);
        });
    }
    close();
}
