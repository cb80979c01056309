/*
 * Builds fixed notices and small windows from hard-coded rectangles in layout units, which
 * rt::unitsRect converts. The three closing notices share the NoticeWindow constructor and differ
 * in text, rectangles and window flags, which they set after the base has built the controls.
 * Their button goes straight to closeWindow. The other windows are plain widgets that build
 * themselves and are shown by whoever creates them.
 */
#include "app/ui/notices.h"

#include "app/appcontext.h"
#include "runtime/fileops.h"
#include "runtime/ui/layoutunits.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

QPushButton *button(const QString &name, const QString &text, const QRect &r, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    b->setFont(QFont(QStringLiteral("宋体"), 9));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The layout's window rectangle gives the fixed size, and its position counts just when there is
// no parent. The other three rectangles are relative to the window. The group box is created
// before the label and the button, so it lies beneath them and does not cover them where they
// overlap.
NoticeWindow::NoticeWindow(const QString &className, const QString &text, const Layout &layout,
                           QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(className);
    setFixedSize(layout.window.size());
    // Over the window that opened it (centred, as a dialog is); at its own
    // place on the screen when nothing opened it.
    if (!parent)
        move(layout.window.topLeft());

    gb_1 = new QGroupBox(this);
    gb_1->setObjectName(QStringLiteral("gb_1"));
    gb_1->setGeometry(layout.groupBox);

    st_1 = new QLabel(text, this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setGeometry(layout.text);
    st_1->setAlignment(Qt::AlignCenter);
    st_1->setFont(QFont(QStringLiteral("宋体"), 12));
    st_1->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
    // Disabled on the form: it takes no clicks, its text stays as it is.
    st_1->setAttribute(Qt::WA_TransparentForMouseEvents);

    cb_1 = new QPushButton(QStringLiteral("确定"), this);
    cb_1->setObjectName(QStringLiteral("cb_1"));
    cb_1->setGeometry(layout.button);
    QFont bold(QStringLiteral("宋体"), 9);
    bold.setBold(true);
    cb_1->setFont(bold);
    // As the default button it also answers the Enter key.
    cb_1->setDefault(true);
    connect(cb_1, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

// The rectangles go in the order window, group box, text, button. Here the group box ends at 40 +
// 232 = 272 and the button runs from 348 to 456, inside the window height of 540.
w_delay::w_delay(QWidget *parent, rt::WindowParm parm)
    : NoticeWindow(QStringLiteral("w_delay"), QStringLiteral("打包完成!"),
                   {rt::unitsRect(603, 364, 846, 540), rt::unitsRect(128, 40, 526, 232),
                    rt::unitsRect(233, 132, 347, 76), rt::unitsRect(279, 348, 247, 108)},
                   parent, std::move(parm)) {
    // Replaces the whole set of flags, so Qt::Dialog has to be named again to keep this a separate
    // window.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

void w_delay::onOpen() {
    // Relative file names of the process refer to the application directory
    // again, whatever folder the packing worked in.
    rt::setCurrentDirectory(gs_apppath);
}

w_delay1::w_delay1(QWidget *parent, rt::WindowParm parm)
    : NoticeWindow(QStringLiteral("w_delay1"), QStringLiteral("数据库备份完成!"),
                   {rt::unitsRect(530, 348, 955, 648), rt::unitsRect(82, 48, 741, 296),
                    rt::unitsRect(183, 176, 549, 116), rt::unitsRect(334, 404, 247, 108)},
                   parent, std::move(parm)) {
    setWindowTitle(QStringLiteral("提示"));
}

w_delay_hf::w_delay_hf(QWidget *parent, rt::WindowParm parm)
    : NoticeWindow(QStringLiteral("w_delay_hf"), QStringLiteral("数据库恢复完成!"),
                   {rt::unitsRect(380, 365, 956, 649), rt::unitsRect(83, 49, 741, 297),
                    rt::unitsRect(179, 173, 549, 117), rt::unitsRect(334, 405, 247, 109)},
                   parent, std::move(parm)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

// A child of the given widget without a window flag, so its position counts from the parent's top
// left corner, not the screen's. Created over a parent that is already visible, it stays hidden
// until it is shown.
w_wait::w_wait(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("w_wait"));
    setGeometry(rt::unitsRect(837, 772, 1143, 108));
    // A child widget paints no background of its own by default; without this the parent would
    // show through around the label.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    st_1 = new QLabel(QStringLiteral("正在生成单位库，请稍候......"), this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setGeometry(rt::unitsRect(5, 4, 1120, 88));
    st_1->setFrameShape(QFrame::Box);
    st_1->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("宋体-18030"), 12);
    f.setBold(true);
    st_1->setFont(f);
    st_1->setAutoFillBackground(true);
    st_1->setBackgroundRole(QPalette::Button);
    st_1->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
    // Disabled on the form: it takes no clicks, its text stays as it is.
    st_1->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Qt::Window makes it a separate window even with a parent, so the rectangle is a place on the
// screen.
w_mywin::w_mywin(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("w_mywin"));
    setWindowTitle(QStringLiteral("Untitled"));
    setGeometry(rt::unitsRect(1056, 456, 2569, 1544));
}

w_sk::w_sk(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("w_sk"));
    setWindowTitle(QStringLiteral("Untitled"));
    setGeometry(rt::unitsRect(1075, 485, 2894, 1869));
    // The four buttons share one row at y 53. Each starts right of the one before: cb_1 ends at 97
    // + 430 = 527 and cb_2 begins at 659.
    cb_1 = button(QStringLiteral("cb_1"), QStringLiteral("按技术职称"), rt::unitsRect(97, 53, 430, 109), this);
    cb_2 = button(QStringLiteral("cb_2"), QStringLiteral("文化程度"), rt::unitsRect(659, 53, 275, 109), this);
    cb_3 = button(QStringLiteral("cb_3"), QStringLiteral("性别"), rt::unitsRect(1143, 53, 247, 109), this);
    cb_4 = button(QStringLiteral("cb_4"), QStringLiteral("按年龄构成"), rt::unitsRect(1642, 53, 330, 109), this);
}
