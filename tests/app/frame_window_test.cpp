// The main frame on screen (offscreen): its menu, toolbar and rules.

#include "app/help.h"
#include "app/mainmenu.h"
#include "app/ui/appwindows.h"
#include "app/ui/m_main.h"
#include "app/ui/notices.h"
#include "app/ui/standins.h"
#include "app/ui/w_main.h"
#include "app/appcontext.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What the registration window does in a test: optionally save the own unit.
struct FakeRegistration {
    std::optional<QString> saveLevel;   // nullopt: closed without saving
    QList<rt::WindowParm> opened;
};
FakeRegistration *g_registration = nullptr;

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        vemb::registerAppWindows();
        // The registration window of this test, in place of the real one.
        rt::registerWindow(QStringLiteral("w_glrz"), [](QWidget *, const rt::WindowParm &parm) {
            if (g_registration) {
                g_registration->opened.append(parm);
                if (g_registration->saveLevel) {
                    sqlca.exec(QStringLiteral("delete from userid"));
                    sqlca.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', ?)"),
                               {*g_registration->saveLevel});
                    gs_usertype = *g_registration->saveLevel == QStringLiteral("1")
                                      ? vemb::UnitLevel::ManagementAgency
                                      : vemb::UnitLevel::CompletingUnit;
                }
            }
            return std::optional<QString>();
        });
        vemb::registerStandInWindows();
        g_registration = &registration;
        rt::setOpenObserver([this](const QString &c, const rt::WindowParm &p) { opened.append({c, p}); });
    }
    void TearDown() override {
        rt::setOpenObserver({});
        g_registration = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<w_main *>(w) || w->objectName() == QStringLiteral("w_help_input"))
                w->close();
        QApplication::processEvents();
    }

    // Opens the frame as the login does and lets its open step run.
    w_main *openFrame(const rt::WindowParm &parm) {
        auto *w = new w_main(parm);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The registration states as the login leaves them.
    void registered(const char *level) {
        inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', ?)"),
                  {QString::fromLatin1(level)});
        gs_usertype = vemb::ownUnitLevel(QString::fromLatin1(level));
    }

    // Visibility of every item and of the top-level items' toolbar buttons.
    static QMap<QString, bool> snapshot(w_main *w) {
        QApplication::processEvents();   // the toolbar lays its buttons out
        QMap<QString, bool> out;
        std::function<void(const std::vector<vemb::MenuItemDef> &)> walk = [&](const auto &items) {
            for (const auto &d : items) {
                out.insert(d.name, w->menuObject()->item(d.name)->isVisible());
                if (QToolButton *b = w->menuObject()->toolbarButton(d.name))
                    out.insert(d.name + QStringLiteral(" (toolbar)"), b->isVisible());
                walk(d.items);
            }
        };
        walk(vemb::mainMenu());
        return out;
    }
    // Items shown, for comparison in failure messages.
    static QStringList shown(const QMap<QString, bool> &s) {
        QStringList out;
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.value())
                out << it.key();
        return out;
    }

    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    FakeRegistration registration;
    QList<QPair<QString, rt::WindowParm>> opened;
};

// Every item shown except those listed; 设置帮助信息 never shows.
QMap<QString, bool> expectAllBut(const QStringList &hidden) {
    QMap<QString, bool> out;
    std::function<void(const std::vector<vemb::MenuItemDef> &, bool)> walk = [&](const auto &items, bool top) {
        for (const auto &d : items) {
            const bool v = d.name != QStringLiteral("m_") && !hidden.contains(d.name);
            out.insert(d.name, v);
            if (top)
                out.insert(d.name + QStringLiteral(" (toolbar)"), v);
            walk(d.items, false);
        }
    };
    walk(vemb::mainMenu(), true);
    return out;
}

const QStringList kAgencyOnly = {QStringLiteral("m_5"), QStringLiteral("m_导出用户注册信息"),
                                 QStringLiteral("m_sjcl_unit"), QStringLiteral("m_bbtj"),
                                 QStringLiteral("m_9"), QStringLiteral("m_-3"),
                                 QStringLiteral("m_-1"), QStringLiteral("m_4"),
                                 QStringLiteral("m_8")};

// Not registered: 用户管理 with only 用户注册, 帮助, 退出.  Items of hidden
// sub-menus keep the state they had.
QMap<QString, bool> notRegisteredMenu(const QMap<QString, bool> &before) {
    QMap<QString, bool> out = expectAllBut({QStringLiteral("m_5"), QStringLiteral("m_导出用户注册信息"),
                                            QStringLiteral("m_sjcl"), QStringLiteral("m_sjdr"),
                                            QStringLiteral("m_sjdc"), QStringLiteral("m_cx"),
                                            QStringLiteral("m_bbtj"), QStringLiteral("m_xtwh")});
    for (const char *kept : {"m_sjcl_unit", "m_9", "m_-3", "m_-1", "m_4", "m_8"})
        out[QString::fromUtf8(kept)] = before.value(QString::fromUtf8(kept), true);
    return out;
}

TEST_F(Frame, EachRegistrationStateShowsItsColumn) {
    struct Case {
        const char *what;
        const char *storedLevel;   // nullptr: no own unit
        std::optional<QString> userType, frameParm;
        QStringList hidden;
        std::optional<QString> registrationParm;   // the first-start rule's parameter
    };
    const QStringList notRegisteredHidden = {QStringLiteral("m_5"), QStringLiteral("m_导出用户注册信息"),
                                             QStringLiteral("m_sjcl"), QStringLiteral("m_sjdr"),
                                             QStringLiteral("m_sjdc"), QStringLiteral("m_cx"),
                                             QStringLiteral("m_bbtj"), QStringLiteral("m_xtwh")};
    const Case cases[] = {
        {"first start as agency", nullptr, std::nullopt, QStringLiteral("1"), notRegisteredHidden,
         QStringLiteral("1")},
        {"first start as completing unit", nullptr, std::nullopt, QStringLiteral("2"), notRegisteredHidden,
         QStringLiteral("2")},
        {"agency", "1", QStringLiteral("1"), QStringLiteral("1"), {}, std::nullopt},
        {"completing unit", "2", QStringLiteral("2"), std::nullopt, kAgencyOnly, std::nullopt},
        {"stored level empty", "", QStringLiteral(""), std::nullopt, kAgencyOnly, std::nullopt},
        {"stored level null", nullptr, std::nullopt, QStringLiteral("1"), kAgencyOnly, QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        inst.exec(QStringLiteral("delete from userid"));
        if (c.storedLevel)
            inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', ?)"),
                      {QString::fromLatin1(c.storedLevel)});
        else if (QString::fromLatin1(c.what).contains(QStringLiteral("null")))
            inst.exec(QStringLiteral("insert into userid (unit_code) values ('110')"));
        gs_usertype = vemb::ownUnitLevel(c.userType);
        registration.opened.clear();

        QPointer<w_main> w = openFrame(c.frameParm);
        QMap<QString, bool> s = snapshot(w);
        QMap<QString, bool> expected = expectAllBut(c.hidden);
        if (c.hidden == notRegisteredHidden)
            expected = notRegisteredMenu(s);
        EXPECT_EQ(s, expected) << qPrintable(shown(s).join(u' '));
        if (c.registrationParm)
            EXPECT_EQ(registration.opened, QList<rt::WindowParm>{c.registrationParm});
        else
            EXPECT_TRUE(registration.opened.isEmpty());

        // Applying the rules again changes nothing.
        w->applyMenuRules();
        w->applyMenuRules();
        EXPECT_EQ(snapshot(w), s);
        w->close();
        QApplication::processEvents();
    }
}

TEST_F(Frame, TheMenuFollowsTheRegistrationWhenTheWindowCloses) {
    struct Case {
        const char *what;
        std::optional<QString> frameParm;
        std::optional<QString> saveLevel;
        QStringList hiddenAfter;
        bool stillNotRegistered;
    };
    const Case cases[] = {
        {"agency saves", QStringLiteral("1"), QStringLiteral("1"), {}, false},
        {"completing unit saves", QStringLiteral("2"), QStringLiteral("2"), kAgencyOnly, false},
        {"closed without saving", QStringLiteral("1"), std::nullopt, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        inst.exec(QStringLiteral("delete from userid"));
        gs_usertype.reset();
        registration.saveLevel = c.saveLevel;
        registration.opened.clear();

        QPointer<w_main> w = openFrame(c.frameParm);
        ASSERT_EQ(registration.opened.size(), 1);
        EXPECT_EQ(registration.opened[0], c.frameParm);
        QMap<QString, bool> s = snapshot(w);
        EXPECT_EQ(s, c.stillNotRegistered ? notRegisteredMenu(s) : expectAllBut(c.hiddenAfter))
            << qPrintable(shown(s).join(u' '));

        if (c.stillNotRegistered) {
            // Later activations keep the reduced menu until the unit is saved
            // through 用户管理 → 用户注册.
            w->applyMenuRules();
            EXPECT_EQ(snapshot(w), s);
            registration.saveLevel = QStringLiteral("1");
            w->choose(QStringLiteral("m_6"));
            EXPECT_EQ(registration.opened.last(), std::nullopt);   // a plain open
            EXPECT_EQ(snapshot(w), expectAllBut({}));
        }
        w->close();
        QApplication::processEvents();
    }
}

TEST_F(Frame, BecomingActiveAppliesTheRulesAgain) {
    QPointer<w_main> w = openFrame(QStringLiteral("2"));
    QMap<QString, bool> before = snapshot(w);
    EXPECT_EQ(before, notRegisteredMenu(before));
    // Registered behind the frame's back; another window takes the focus.
    registered("1");
    QWidget other;
    other.show();
    other.activateWindow();
    VEMB_WAIT_FOR(other.isActiveWindow());
    w->activateWindow();
    VEMB_WAIT_FOR(w->isActiveWindow());
    VEMB_WAIT_FOR(snapshot(w) == expectAllBut({}));
}

TEST_F(Frame, MenuTextsToolbarAndMicroHelp) {
    registered("1");
    QPointer<w_main> w = openFrame(QStringLiteral("1"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("国家Quenmar（v10.0）"));

    QStringList toolbar;
    for (QAction *a : w->menuObject()->toolbar()->actions())
        toolbar << qobject_cast<QToolButton *>(w->menuObject()->toolbar()->widgetForAction(a))->text();
    EXPECT_EQ(toolbar.join(u','), QStringLiteral("用户注册,数据处理,数据导入,数据导出,查询,年度统计,系统维护,帮助,退出"));

    QStringList bar;
    for (QAction *a : w->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar.join(u','), QStringLiteral("用户管理,数据处理,数据导入,数据导出,数据查询,年度统计,系统维护,帮助,退出"));

    // 系统维护: six separator lines at their places; 设置帮助信息 hidden.
    QStringList entries;
    for (QAction *a : w->menuObject()->subMenu(QStringLiteral("m_xtwh"))->actions())
        if (a->isVisible())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries.join(u','), QStringLiteral("初始化,-,建立单位库,-,数据备份,数据恢复,-,上报文件改名,-,数据整理,"
                                                 "清理数据库日志,-,更新代码表,定义课题来源二级分类,-,删除空记录"));

    struct Tip {
        const char *item, *status;
    };
    for (const Tip &t : {Tip{"m_help", "查询"}, Tip{"m_glrz", "用户管理"}, Tip{"m_6", ""}, Tip{"m_exit", "退出"}}) {
        w->statusBar()->showMessage(QStringLiteral("before"));
        w->menuObject()->item(QString::fromUtf8(t.item))->showStatusText(w);
        EXPECT_EQ(w->statusBar()->currentMessage(), QString::fromUtf8(t.status)) << t.item;
    }
}

// The frame opens in the middle of the screen, at its own size as far as the
// screen holds it, and its cover grows and shrinks with it.
TEST_F(Frame, OpensCentredAndTheCoverFollowsItsSize) {
    registered("2");
    QPointer<w_main> w = openFrame(std::nullopt);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(avail.contains(frame)) << frame.width() << "x" << frame.height() << " on " << avail.width() << "x"
                                       << avail.height();
    EXPECT_LE((frame.center() - avail.center()).manhattanLength(), 2);
    EXPECT_EQ(w->size(), rt::unitsSize(3721, 2720).boundedTo(avail.size() - (frame.size() - w->size())));

    QSize last;
    for (const QSize &size : {QSize(500, 400), QSize(700, 560), QSize(400, 500)}) {
        w->resize(size);
        QApplication::processEvents();
        const QRect area = w->mdi_1->rect();
        const QRect cover = w->p_1->geometry();
        EXPECT_TRUE(area.contains(cover)) << size.width();
        // It fills the area in one direction at least, and stands in its middle.
        EXPECT_TRUE(cover.width() >= area.width() - 1 || cover.height() >= area.height() - 1) << size.width();
        EXPECT_LE((cover.center() - area.center()).manhattanLength(), 2) << size.width();
        EXPECT_NE(cover.size(), last);
        last = cover.size();
    }
}

// The packing notice opens over the window that packed, not in a corner of
// the screen, and a window opened from the frame leaves its menu bar free.
TEST_F(Frame, TheNoticeOpensOverItsWindowAndBelowTheMenuBar) {
    registered("2");
    QPointer<w_main> w = openFrame(std::nullopt);
    const int clientTop = w->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    QRect notice;
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<w_delay *>(QApplication::activeModalWidget())) {
            notice = d->frameGeometry();
            d->cb_1->click();
        }
    });
    rt::Open(QStringLiteral("w_delay"), w);
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(w->frameGeometry().contains(notice));
    EXPECT_LE((notice.center() - w->frameGeometry().center()).manhattanLength(), 4);
    EXPECT_GE(notice.top(), clientTop);
    w->close();
}

// A click on the middle of the button of a sub-menu holder drops its menu
// down, also after the frame's rules have hidden and shown the button.
TEST_F(Frame, AClickOnASubMenusToolbarButtonOpensTheMenu) {
    QPointer<w_main> w = openFrame(QStringLiteral("1"));   // not registered: most items hidden
    registered("1");
    w->applyMenuRules();
    QApplication::processEvents();
    for (const char *name : {"m_glrz", "m_sjcl", "m_xtwh"}) {
        QToolButton *b = w->menuObject()->toolbarButton(QString::fromUtf8(name));
        ASSERT_TRUE(b && b->isVisible()) << name;
        QMenu *menu = w->menuObject()->subMenu(QString::fromUtf8(name));
        QWidget *popup = nullptr;
        QTimer::singleShot(50, [&] {
            popup = QApplication::activePopupWidget();
            if (popup)
                popup->close();
        });
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(popup, menu) << name;
    }
}

// Closes every modal window that opens, so that commands return.
struct ModalCloser {
    QTimer timer;
    ModalCloser() {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->done(QDialog::Rejected);
        });
        timer.start(5);
    }
};

TEST_F(Frame, EveryItemOpensItsWindowOrRunsItsAction) {
    registered("1");
    QPointer<w_main> w = openFrame(QStringLiteral("1"));
    ModalCloser closer;
    std::function<void(const std::vector<vemb::MenuItemDef> &)> walk = [&](const auto &items) {
        for (const auto &d : items) {
            walk(d.items);
            if (d.command != vemb::MenuCommand::OpenWindow)
                continue;
            SCOPED_TRACE(qPrintable(d.name));
            opened.clear();
            ASSERT_TRUE(rt::isWindowRegistered(d.window));
            // 设置帮助信息 is never shown (a hidden action does not trigger).
            if (QAction *a = w->menuObject()->item(d.name); a->isVisible())
                a->trigger();
            else
                w->choose(&d);
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0].first, d.window);
            EXPECT_EQ(opened[0].second, std::nullopt);
        }
    };
    walk(vemb::mainMenu());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(snapshot(w), expectAllBut({}));
}

TEST_F(Frame, TheHelpItemShowsTheFramesOwnText) {
    registered("2");
    QPointer<w_main> w = openFrame(std::nullopt);
    ModalCloser closer;
    inst.exec(QStringLiteral("update window_h_t set help = ? where windowname = 'w_main'"),
              {QStringLiteral("主窗口的说明")});
    w->choose(QStringLiteral("m_help"));
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened.last().first, QStringLiteral("w_help"));
    EXPECT_EQ(opened.last().second, QStringLiteral("主窗口的说明"));

    // Without a row: an empty text, also right after another window's help.
    inst.exec(QStringLiteral("delete from window_h_t where windowname = 'w_main'"));
    vemb::showWindowHelp(QStringLiteral("w_sjbf"), w);
    EXPECT_FALSE(v_help.isEmpty());
    w->choose(QStringLiteral("m_help"));
    EXPECT_EQ(opened.last().second, QStringLiteral(""));
}

TEST_F(Frame, TheMaintenanceItemsRunTheirActions) {
    registered("1");
    QPointer<w_main> w = openFrame(QStringLiteral("1"));
    inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9) values ('2020000001', '110', '', "
                             "'甲单位')"));
    inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9) values ('2020000002', '110', 'a', "
                             "'乙单位')"));
    boxes.answer(1);
    boxes.answer(1);
    w->choose(QStringLiteral("m_9"));
    EXPECT_EQ(inst.count(QStringLiteral("unit")), 2);
    EXPECT_FALSE(w->findChild<w_wait *>());
    w->choose(QStringLiteral("m_删除空记录"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("删除完毕！！！"));
    EXPECT_EQ(inst.count(QStringLiteral("vemb")), 1);
    w->choose(QStringLiteral("m_清理数据库日志"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据库日志清理完毕。"));
    EXPECT_EQ(snapshot(w), expectAllBut({}));
}

TEST_F(Frame, ExitDisconnectsAndClosesWithoutAsking) {
    registered("2");
    QPointer<w_main> w = openFrame(std::nullopt);
    w->choose(QStringLiteral("m_exit"));
    EXPECT_FALSE(sqlca.isConnected());
    EXPECT_EQ(boxes.count(), 0);
    VEMB_WAIT_FOR(w.isNull());
}

} // namespace
