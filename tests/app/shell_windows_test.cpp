// The shell's notices, small windows, statistics form and row highlighting.

#include "app/ui/appwindows.h"
#include "app/ui/notices.h"
#include "app/ui/selectrow.h"
#include "app/ui/standins.h"
#include "app/ui/w_tjtb_main.h"
#include "datawindows/definitions.h"
#include "app/appcontext.h"
#include "runtime/fileops.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"
#include "support/lifetime.h"
#include "support/scriptedboxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Notices, TextsTitlesAndWhatClosesThem) {
    struct Case {
        std::function<NoticeWindow *()> make;
        const char *text, *title;
        // Tells whether close() alone hides the notice; where it is false, only the button does.
        bool closesOnEsc;
    };
    const Case cases[] = {
        {[] { return new w_delay; }, "打包完成!", "", false},
        {[] { return new w_delay1; }, "数据库备份完成!", "提示", true},
        {[] { return new w_delay_hf; }, "数据库恢复完成!", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<NoticeWindow> w(c.make());
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->st_1->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(w->cb_1->text(), QStringLiteral("确定"));
        // The window is still queried after this call, so closing must hide it and not delete it:
        // the unique_ptr owns it.
        w->close();   // the close box and Esc run the window's exit
        EXPECT_EQ(w->isVisible(), !c.closesOnEsc);
        if (w->isVisible()) {
            w->cb_1->click();
            EXPECT_FALSE(w->isVisible());
        }
    }
}

TEST(Notices, ThePackingNoticeGoesBackToTheApplicationDirectory) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    vemb::registerAppWindows();
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QString saved = rt::currentDirectory();
    QTemporaryDir elsewhere;
    // Moving away first makes the final comparison mean something: only opening and confirming the
    // notice can lead back to the installation.
    ASSERT_TRUE(rt::setCurrentDirectory(elsewhere.path()));
    // Queued before the window opens, because Open does not return while the modal window is up.
    // The timer fires inside that window's own event loop and presses the button there.
    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<w_delay *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        w->cb_1->click();
    });
    EXPECT_TRUE(rt::Open(QStringLiteral("w_delay")));
    // Canonical paths resolve symbolic links and drop a trailing slash, so two spellings of one
    // folder compare equal.
    EXPECT_EQ(QDir(rt::currentDirectory()).canonicalPath(), QDir(inst.dir()).canonicalPath());
    rt::setCurrentDirectory(saved);
}

TEST(SmallWindows, TheButtonsOfTheStubDoNothing) {
    vtest::ScriptedBoxes boxes;
    w_sk w;
    w.show();
    for (QPushButton *b : {w.cb_1, w.cb_2, w.cb_3, w.cb_4})
        b->click();
    EXPECT_TRUE(w.isVisible());
    // A message box would count as a reaction too, so the stub has to stay open and raise none.
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(QStringList({w.cb_1->text(), w.cb_2->text(), w.cb_3->text(), w.cb_4->text()}).join(u','),
              QStringLiteral("按技术职称,文化程度,性别,按年龄构成"));
    w_mywin empty;
    EXPECT_TRUE(empty.findChildren<QWidget *>().isEmpty());
}

TEST(StatisticsForm, AddsAndDeletesRowsOnly) {
    vtest::ScriptedBoxes boxes;
    w_tjtb_main w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Oskavi"));
    EXPECT_EQ(w.ddlb_zblb->currentText(), QStringLiteral("应用技术"));
    EXPECT_EQ(w.ddlb_zblb->count(), 3);
    EXPECT_TRUE(w.rb_cglb1->isChecked());
    // Choosing rb_6 clears rb_cglb1, so the two buttons must stay in one exclusive group.
    w.rb_6->click();
    EXPECT_FALSE(w.rb_cglb1->isChecked());

    w.cb_del->click();   // no row: nothing happens
    EXPECT_EQ(w.dw_sjcl->rowCount(), 0);
    w.cb_add->click();
    w.cb_add->click();
    EXPECT_EQ(w.dw_sjcl->rowCount(), 2);
    // Rows of this table count from 0, so 1 is the second of the two rows just added.
    EXPECT_EQ(w.dw_sjcl->currentRow(), 1);   // the view ends on the second
    w.cb_del->click();
    EXPECT_EQ(w.dw_sjcl->rowCount(), 1);
    // These three buttons must neither change the rows nor raise a message box.
    for (QPushButton *b : {w.cb_ini, w.cb_save, w.cb_4})
        b->click();
    EXPECT_EQ(w.dw_sjcl->rowCount(), 1);
    EXPECT_EQ(boxes.count(), 0);
    w.cb_exit->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(StatisticsForm, TheConditionDialogsCaptionFollowsTheChoice) {
    // The form opens the dialog by its name later in this test, so the name has to be registered
    // by then.
    vemb::registerAppWindows();
    w_condition d;
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("条件选择"));
    EXPECT_EQ(d.st_1->text(), QStringLiteral("请选择定位（条件）对象:"));
    EXPECT_TRUE(d.rb_nf->isChecked());
    EXPECT_EQ(d.st_2->text(), QStringLiteral("年份:"));
    struct Step {
        QRadioButton *rb;
        const char *caption;
    };
    // rb_nf comes last because it is checked at the start: clicking it first would change nothing,
    // while here the caption has to return from another choice.
    for (const Step &s : {Step{d.rb_ztfl, "中图分类号:"}, Step{d.rb_yyhy, "应用行业:"}, Step{d.rb_sbdw, "申报单位:"},
                          Step{d.rb_nf, "年份:"}}) {
        s.rb->click();
        EXPECT_EQ(d.st_2->text(), QString::fromUtf8(s.caption));
    }

    // 定位 opens it with an empty parameter; closing it leaves the form as it was.
    w_tjtb_main form;
    form.show();
    form.cb_add->click();
    rt::WindowParm parm;
    // The observer writes to the local parm by reference, so it is taken off again below before
    // parm goes out of scope.
    rt::setOpenObserver([&](const QString &c, const rt::WindowParm &p) {
        if (c == QStringLiteral("w_condition"))
            parm = p;
    });
    // Must be queued before the click on cb_locate, which returns only once the dialog has been
    // closed.
    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<w_condition *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        w->close();
    });
    form.cb_locate->click();
    rt::setOpenObserver({});
    EXPECT_EQ(parm, QStringLiteral(""));
    EXPECT_EQ(form.dw_sjcl->rowCount(), 1);
}

TEST(StatisticsForm, TheWindowsGoAwayOnScreenWhereverTheCursorIs) {
    vtest::ScriptedBoxes boxes;
    vemb::registerAppWindows();
    // The helper is handed a function that builds the window, not a window, so each call gives it
    // a new one; here the form already holds a row.
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([] {
                  auto w = std::make_unique<w_tjtb_main>();
                  w->cb_add->click();
                  return w;
              }),
              0);
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([] { return std::make_unique<w_condition>(); }), 0);
}

TEST(SelectCurrentRow, SelectsTheControlsCurrentRowAlone) {
    rt::DataWindow dw;
    dw.SetDataObject(dw::definitionRef(u"d_userlist"));
    dw.show();
    // Rows of this control count from 1, which leaves 0 free to mean that there is no row.
    EXPECT_EQ(vemb::f_select_current_row(&dw), 0) << "no rows";
    EXPECT_EQ(dw.GetSelectedRow(0), 0);

    for (int i = 0; i < 3; ++i)
        dw.InsertRow(0);
    // Row 1 is selected beforehand and the current row is another one, so the function has to
    // clear the old selection as well as set the new.
    dw.SelectRow(1, true);
    ASSERT_EQ(dw.SetRow(3), 1);
    EXPECT_EQ(vemb::f_select_current_row(&dw), 3);
    EXPECT_FALSE(dw.IsSelected(1));
    EXPECT_TRUE(dw.IsSelected(3));
    // The search starts after the row given: from 3 it finds nothing more, and row 1 was checked
    // above.
    EXPECT_EQ(dw.GetSelectedRow(3), 0) << "the current row alone";
    // The list draws the control's selection.
    const QColor highlight = dw.palette().color(QPalette::Highlight);
    // The model counts from 0 and the control from 1, so the highlighted model row 2 is the
    // control's row 3.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(dw.model()->index(r, 0).data(Qt::BackgroundRole) == QVariant(highlight), r == 2) << r;

    // A null control gives the same 0 as one without rows.
    EXPECT_EQ(vemb::f_select_current_row(nullptr), 0);
}

TEST(StandIns, StandInOnlyWhereNoWindowIsRegistered) {
    bool realOpened = false;
    rt::registerWindow(QStringLiteral("w_rename"), [&](QWidget *, const rt::WindowParm &) {
        realOpened = true;
        return std::optional<QString>();
    });
    vemb::registerStandInWindows();
    rt::Open(QStringLiteral("w_rename"));
    EXPECT_TRUE(realOpened);

    struct Case {
        const char *window, *title, *says;
    };
    const Case cases[] = {
        {"w_unit", "单位信息", "其完整功能不属于本系统"},
        {"w_tjbb", "年度统计", "其完整功能不属于本系统"},
        {"w_sjdc", "数据导出", "尚未提供"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        QString title, text;
        // Title and text are copied while the window is up, as the test gets control back only
        // after cb_1 has closed it.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<w_standin *>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            title = w->windowTitle();
            text = w->st_1->text();
            w->cb_1->click();
        });
        EXPECT_TRUE(rt::Open(QString::fromLatin1(c.window)));
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << qPrintable(text);
    }
}

} // namespace
