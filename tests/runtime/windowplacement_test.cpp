// Where the response windows and message boxes open and how wide the boxes
// are, as a user sees them over the frame.

#include "runtime/messagebox.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/responsewindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// A frame as the main window is: a menu bar, a tool bar and a client area.
struct Frame {
    Frame(const QPoint &at, const QSize &size) {
        w.menuBar()->addMenu(QStringLiteral("数据导入"));
        w.addToolBar(QStringLiteral("工具"))->addAction(QStringLiteral("退出"));
        w.setCentralWidget(new QWidget);
        w.setGeometry(QRect(at, size));
        w.show();
        QApplication::processEvents();
    }
    int clientTop() const { return w.centralWidget()->mapToGlobal(QPoint(0, 0)).y(); }
    QMainWindow w;
};

class Fixed : public rt::ResponseWindow {
public:
    Fixed(QWidget *parent, const QSize &size, bool frameless) : rt::ResponseWindow(parent) {
        if (frameless)
            setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setFixedSize(size);
    }
};

// A window about as tall as the frame (the import windows) opens below the
// frame's menu and tool bars, not over them; a small one stays centred over
// the frame; one opened from a control of the frame counts the same.
TEST(WindowPlacement, AWindowOpenedFromTheFrameLeavesItsMenuBarFree) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Frame frame(screen.topLeft() + QPoint(40, 40), QSize(814, 680));
    ASSERT_GT(frame.clientTop(), frame.w.menuBar()->mapToGlobal(QPoint(0, 0)).y());
    for (const bool frameless : {true, false}) {
        SCOPED_TRACE(frameless ? "frameless" : "titled");
        Fixed tall(frame.w.centralWidget(), QSize(816, 616), frameless);
        tall.show();
        QApplication::processEvents();
        EXPECT_GE(tall.frameGeometry().top(), frame.clientTop());
        EXPECT_FALSE(tall.frameGeometry().intersects(
            QRect(frame.w.menuBar()->mapToGlobal(QPoint(0, 0)), frame.w.menuBar()->size())));
        tall.hide();
    }
    Fixed small(&frame.w, QSize(200, 120), true);
    small.show();
    QApplication::processEvents();
    EXPECT_LE((small.frameGeometry().center() - frame.w.frameGeometry().center()).manhattanLength(), 4);
}

// A window taller than the frame's client area gives up the empty band
// below its lowest control (a hidden one counts too) as far as it needs to
// stand inside the client area; one wider than the frame may not fit, but
// one that fits is kept clear of the frame's edges. Its controls keep their
// places and are reached there.
TEST(WindowPlacement, AWindowWithAnEmptyBandFitsIntoTheClientArea) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Frame frame(screen.topLeft() + QPoint(40, 40), QSize(760, 500));
    const QRect client(frame.w.centralWidget()->mapToGlobal(QPoint(0, 0)), frame.w.centralWidget()->size());
    struct Case {
        const char *name;
        QSize size;
        int lowest;        // bottom of the lowest control
        bool hiddenLowest; // that control is hidden
        bool fits;         // the window can stand inside the client area
    };
    const Case cases[] = {
        {"band below a shown control", QSize(700, client.height() + 150), client.height() - 100, false, true},
        {"band below a hidden list", QSize(700, client.height() + 150), client.height() - 60, true, true},
        {"no band to give up", QSize(700, client.height() + 150), client.height() + 146, false, false},
        {"small", QSize(300, 200), 150, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixed w(frame.w.centralWidget(), c.size, false);
        auto *top = new QPushButton(QStringLiteral("退出"), &w);
        top->setGeometry(10, 10, 80, 24);
        auto *low = new QWidget(&w);
        low->setGeometry(10, c.lowest - 30, 80, 30);
        if (c.hiddenLowest)
            low->hide();
        w.show();
        QApplication::processEvents();
        const QRect g = w.frameGeometry();
        EXPECT_GE(g.top(), client.top());
        if (c.fits) {
            EXPECT_TRUE(client.contains(g)) << "window " << g.top() << ".." << g.bottom() << " client "
                                            << client.top() << ".." << client.bottom();
        } else {
            EXPECT_EQ(w.size(), c.size);
        }
        EXPECT_GE(w.height(), c.lowest);
        EXPECT_EQ(low->geometry().bottom() + 1, c.lowest);
        bool clicked = false;
        QObject::connect(top, &QPushButton::clicked, [&] { clicked = true; });
        QTest::mouseClick(top, Qt::LeftButton, {}, top->rect().center());
        EXPECT_TRUE(clicked);
        w.hide();
    }
}

// A box with a short text is still wide enough for its whole title beside
// the title bar's icon and buttons; a long text widens it further.
TEST(MessageBoxWidth, ABoxIsWideEnoughForItsTitle) {
    for (const char *text : {"否", "文件目录要满足DOS的命令要求：不能有中文、空格、下划线等，长度不超过4个字符"}) {
        SCOPED_TRACE(text);
        rt::MessageBoxCall call;
        call.title = QStringLiteral("系统提示信息");
        call.text = QString::fromUtf8(text);
        call.icon = rt::Icon::Information;
        call.buttons = rt::Buttons::OK;
        rt::QtMessageBox built = rt::buildQtMessageBox(call, nullptr);
        built.box->show();
        QApplication::processEvents();
        const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(call.title);
        // The title bar's icon and its three buttons take about 120 pixels.
        EXPECT_GE(built.box->width(), title + 120);
        ASSERT_EQ(built.buttons.size(), 1);
        EXPECT_EQ(built.buttons[0]->text(), QStringLiteral("确定"));
    }
    // The buttons keep the call's order whatever their roles.
    rt::MessageBoxCall question;
    question.title = QStringLiteral("提示");
    question.text = QStringLiteral("覆盖？");
    question.buttons = rt::Buttons::YesNoCancel;
    question.defaultButton = 2;
    rt::QtMessageBox built = rt::buildQtMessageBox(question, nullptr);
    ASSERT_EQ(built.buttons.size(), 3);
    EXPECT_EQ(built.buttons[0]->text(), QStringLiteral("是"));
    EXPECT_EQ(built.buttons[1]->text(), QStringLiteral("否"));
    EXPECT_EQ(built.buttons[2]->text(), QStringLiteral("取消"));
    EXPECT_EQ(static_cast<QAbstractButton *>(built.box->defaultButton()), built.buttons[1]);
}

} // namespace
