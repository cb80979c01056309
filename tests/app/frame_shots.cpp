// Pictures of the main frame in each registration state, with the 用户管理
// and 系统维护 menus dropped down, for looking at by eye under a real X
// server (tools/frame-shots).  Not part of the test run.

#include "app/ui/appwindows.h"
#include "app/ui/m_main.h"
#include "app/ui/notices.h"
#include "app/ui/w_help.h"
#include "app/ui/w_tjtb_main.h"
#include "app/ui/standins.h"
#include "app/ui/w_main.h"
#include "app/appcontext.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"
#include "support/shots.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

using vtest::settle;

bool shoot(const QString &file) {
    QPixmap pm = QGuiApplication::primaryScreen()->grabWindow(0);
    return pm.save(file);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    vemb::registerAppWindows();
    // The registration window would wait for the user; here it only returns.
    rt::registerWindow(QStringLiteral("w_glrz"), [](QWidget *, const rt::WindowParm &) {
        return std::optional<QString>();
    });
    vemb::registerStandInWindows();

    struct State {
        const char *name;
        const char *level;   // nullptr: nothing registered
    };
    int failures = 0;
    for (const State &s : {State{"not-registered", nullptr}, State{"agency", "1"}, State{"completing-unit", "2"}}) {
        vtest::TempInstallation inst;
        if (!inst.ok())
            return 1;
        if (s.level) {
            inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', ?)"),
                      {QString::fromLatin1(s.level)});
            gs_usertype = vemb::ownUnitLevel(QString::fromLatin1(s.level));
        }
        auto *w = new w_main(s.level ? std::nullopt : rt::WindowParm(QStringLiteral("1")));
        w->move(0, 0);
        w->show();
        settle();
        const QString base = out + u'/' + QString::fromLatin1(s.name);
        failures += !shoot(base + QStringLiteral(".png"));
        for (const char *menu : {"m_glrz", "m_xtwh"}) {
            QMenu *m = w->menuObject()->subMenu(QString::fromLatin1(menu));
            QAction *a = w->menuObject()->item(QString::fromLatin1(menu));
            if (!a->isVisible())
                continue;
            QTimer::singleShot(400, [&] {
                failures += !shoot(base + u'-' + QString::fromLatin1(menu) + QStringLiteral(".png"));
                m->close();
            });
            m->exec(w->menuBar()->mapToGlobal(w->menuBar()->actionGeometry(a).bottomLeft()));
        }
        w->close();
        settle(100);
    }
    // The shell's own small windows.
    {
        vtest::TempInstallation inst;
        auto *frame = new w_main(QStringLiteral("2"));
        frame->show();
        auto *wait = new w_wait(frame->centralWidget());
        wait->show();
        settle();
        failures += !shoot(out + QStringLiteral("/w_wait.png"));
        frame->close();
        w_delay delay;
        w_help_input input;
        w_tjtb_main form;
        for (QWidget *w : std::initializer_list<QWidget *>{&delay, &input, &form}) {
            w->show();
            settle();
            failures += !w->grab().save(out + u'/' + w->objectName() + QStringLiteral(".png"));
            w->hide();
        }
    }
    std::printf("pictures in %s\n", qPrintable(out));
    return failures ? 1 : 0;
}
