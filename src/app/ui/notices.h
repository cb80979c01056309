#pragma once
// Notices and small windows of the shell: the packing notice w_delay that
// the exports show, the rebuild's notice w_wait, and the windows nothing
// opens (w_delay1, w_delay_hf, w_mywin, w_sk).

#include "runtime/ui/responsewindow.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

// A notice of one text in a frame and a "确定" button that closes it.
class NoticeWindow : public rt::ResponseWindow {
    Q_OBJECT
public:
    QGroupBox *gb_1;
    QLabel *st_1;
    QPushButton *cb_1;

protected:
    struct Layout {
        QRect window, groupBox, text, button;
    };
    NoticeWindow(const QString &className, const QString &text, const Layout &layout, QWidget *parent,
                 rt::WindowParm parm);
};

// "打包完成!": shown after a package has been written.  Its open step makes
// the application directory the current directory again.  Without a title
// bar, "确定" is the only way out.
class w_delay : public NoticeWindow {
    Q_OBJECT
public:
    explicit w_delay(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    void onOpen() override;
    void onExit() override {}
};

// "数据库备份完成!", with a title bar.
class w_delay1 : public NoticeWindow {
    Q_OBJECT
public:
    explicit w_delay1(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
};

// "数据库恢复完成!", without a title bar; only "确定" closes it.
class w_delay_hf : public NoticeWindow {
    Q_OBJECT
public:
    explicit w_delay_hf(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    void onExit() override {}
};

// "正在生成单位库，请稍候......" over the frame while the unit table is rebuilt.
class w_wait : public QWidget {
    Q_OBJECT
public:
    explicit w_wait(QWidget *parent);
    QLabel *st_1;
};

// An empty main window.
class w_mywin : public QWidget {
    Q_OBJECT
public:
    explicit w_mywin(QWidget *parent = nullptr);
};

// A main window with four buttons that do nothing.
class w_sk : public QWidget {
    Q_OBJECT
public:
    explicit w_sk(QWidget *parent = nullptr);
    QPushButton *cb_1;
    QPushButton *cb_2;
    QPushButton *cb_3;
    QPushButton *cb_4;
};
