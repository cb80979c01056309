// Help texts: the lookup, the viewer and the editor.

#include "app/help.h"
#include "app/ui/appwindows.h"
#include "app/ui/w_help.h"
#include "app/appcontext.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"
#include "support/lifetime.h"
#include "support/scriptedboxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Gives each test its own installation whose window_h_t holds exactly one row, w_sjbf. Tests that
// count rows or look for a missing window rely on that starting point.
class Help : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works on an
        // installation that did not open.
        ASSERT_TRUE(inst.ok());
        vemb::registerAppWindows();
        // Clears whatever rows the table already has, so the counts checked later start at one.
        inst.exec(QStringLiteral("delete from window_h_t"));
        inst.exec(QStringLiteral("insert into window_h_t (windowname, title, help) values (?, ?, ?)"),
                  {QStringLiteral("w_sjbf"), QStringLiteral("数据备份"), QStringLiteral("备份的说明")});
    }
    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
};

// f_open_title hands its result over in the globals v_title and v_help, which outlive the call. A
// lookup that finds nothing must therefore overwrite them, or the text of the window before would
// still stand there.
TEST_F(Help, AWindowWithoutARowGetsAnEmptyTextNotThePreviousOne) {
    struct Step {
        const char *window;
        const char *title, *help;
    };
    // The order matters: each name without a row follows one that fills both globals. The third
    // step shows that a miss does not spoil the next hit, and the last one asks for an empty name.
    const Step steps[] = {
        {"w_sjbf", "数据备份", "备份的说明"},
        {"w_sjhf", "", ""},   // right after a window whose row exists
        {"w_sjbf", "数据备份", "备份的说明"},
        {"", "", ""},
    };
    for (const Step &s : steps) {
        vemb::f_open_title(QString::fromLatin1(s.window));
        EXPECT_EQ(v_title, QString::fromUtf8(s.title)) << s.window;
        EXPECT_EQ(v_help, QString::fromUtf8(s.help)) << s.window;
    }
}

TEST_F(Help, TheHelpButtonOpensTheViewerWithTheText) {
    QList<QPair<QString, rt::WindowParm>> opened;
    // The observer holds a reference to the local list, so it has to be removed before this test
    // returns.
    rt::setOpenObserver([&](const QString &c, const rt::WindowParm &p) { opened.append({c, p}); });
    QString shown, title;
    bool printHidden = false;
    auto readViewer = [&] {
        // showWindowHelp does not return until the viewer is closed, so the check is queued
        // beforehand and runs in the viewer's own event loop. It must be queued anew before each
        // call.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<w_help *>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            shown = w->mle_1->toPlainText();
            title = w->windowTitle();
            printHidden = w->cb_print->isHidden();
            EXPECT_TRUE(w->mle_1->isReadOnly());
            EXPECT_EQ(w->helptext(), shown);
            // Ends the modal loop; without this click showWindowHelp would keep waiting and the
            // test would hang.
            w->cb_1->click();
        });
    };
    readViewer();
    vemb::showWindowHelp(QStringLiteral("w_sjbf"), nullptr);
    EXPECT_EQ(shown, QStringLiteral("备份的说明"));
    EXPECT_EQ(title, QStringLiteral("帮助信息"));
    EXPECT_TRUE(printHidden);
    readViewer();
    vemb::showWindowHelp(QStringLiteral("w_sjhf"), nullptr);
    // shown still held the first text before this call, so an empty value also proves that the
    // second viewer was really read.
    EXPECT_EQ(shown, QString());
    // Removed ahead of the next ASSERT, which can leave the function early while the observer
    // still refers to the list.
    rt::setOpenObserver({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].first, QStringLiteral("w_help"));
    // The parameter carries the help text itself. For a window without a row it is present but
    // empty, which differs from having no parameter.
    EXPECT_EQ(opened[1].second, QStringLiteral(""));
}

TEST_F(Help, TheEditorKeepsOneRowPerWindowName) {
    // A null title stands for longTitle, because a string built at run time cannot be written into
    // this table of literals.
    struct Step {
        const char *name, *title, *help;
        vemb::HelpSaveResult result;
        int rows;   // in window_h_t afterwards
    };
    const QString longTitle(51, QChar(0x5E2E));   // 51 characters, 102 GBK bytes
    // The steps share one table and build on each other. Starting from one row, w_ini brings the
    // count to 2; the same name with spaces around it is trimmed and updates that row. An empty
    // help text is accepted, while a blank name, a name of 41 characters and the 102-byte title
    // are refused and leave the count at 2.
    const Step steps[] = {
        {"w_ini", "系统初始化", "初始化的说明", vemb::HelpSaveResult::Inserted, 2},
        {"  w_ini ", "初始化", "新的说明", vemb::HelpSaveResult::Updated, 2},
        {"w_sjbf", "数据备份", "", vemb::HelpSaveResult::Updated, 2},
        {"   ", "标题", "说明", vemb::HelpSaveResult::Refused, 2},
        {"w_a_window_name_that_is_longer_than_forty", "", "", vemb::HelpSaveResult::Refused, 2},
        {"w_x", nullptr, "", vemb::HelpSaveResult::Refused, 2},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        const QString title = s.title ? QString::fromUtf8(s.title) : longTitle;
        auto out = vemb::saveHelpEntry(QString::fromLatin1(s.name), title, QString::fromUtf8(s.help));
        EXPECT_EQ(out.result, s.result) << qPrintable(out.message);
        EXPECT_FALSE(out.message.isEmpty());
        EXPECT_EQ(inst.count(QStringLiteral("window_h_t")), s.rows);
    }
    // Reads back the second save, which shows that the update replaced both title and help under
    // the trimmed name.
    auto ini = vemb::loadHelpEntry(QStringLiteral("w_ini"));
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->title, QStringLiteral("初始化"));
    EXPECT_EQ(ini->help, QStringLiteral("新的说明"));
    EXPECT_EQ(vemb::loadHelpEntry(QStringLiteral("w_sjbf"))->help, QString());
    EXPECT_FALSE(vemb::loadHelpEntry(QStringLiteral("w_x")));

    // With the table gone, a valid entry passes the input checks and fails in the database, which
    // has to be reported as Failed and not as Refused.
    inst.exec(QStringLiteral("drop table window_h_t"));
    auto failed = vemb::saveHelpEntry(QStringLiteral("w_ini"), QStringLiteral("t"), QStringLiteral("h"));
    EXPECT_EQ(failed.result, vemb::HelpSaveResult::Failed);
    EXPECT_TRUE(failed.message.startsWith(QStringLiteral("帮助信息存储失败")));
}

TEST(HelpInputGeometry, FollowsTheWorkArea) {
    struct Case {
        int w, h;
        QRect mle, print, close;
    };
    // The expected values fit these sums: the text field is w - 148 wide and h - 564 high, never
    // below 0, and the buttons stand at y = h - 150. The print button's x is w / 3 - 98, so 900
    // gives 202, and 100 gives -64.67, cut to -64 where rounding down would give -65. The close
    // button lies 328 to the right of that cut value: -64 + 328 = 264.
    const Case cases[] = {
        {900, 800, {73, 364, 752, 236}, {202, 650, 293, 100}, {530, 650, 293, 100}},
        {3067, 1604, {73, 364, 2919, 1040}, {924, 1454, 293, 100}, {1252, 1454, 293, 100}},
        {100, 300, {73, 364, 0, 0}, {-64, 150, 293, 100}, {264, 150, 293, 100}},   // truncated toward zero
    };
    for (const Case &c : cases) {
        auto g = vemb::helpInputGeometry(c.w, c.h);
        EXPECT_EQ(g.mle_help, c.mle) << c.w << "x" << c.h;
        EXPECT_EQ(g.cb_print, c.print) << c.w << "x" << c.h;
        EXPECT_EQ(g.cb_close, c.close) << c.w << "x" << c.h;
    }
}

TEST_F(Help, TheEditorLoadsAKnownNameAndSaves) {
    w_help_input w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("设置帮助信息"));
    EXPECT_TRUE(w.sle_1->text().isEmpty());

    w.sle_1->setText(QStringLiteral("w_sjbf"));
    // setText does not emit editingFinished, so the test emits it to stand for leaving the field.
    emit w.sle_1->editingFinished();
    EXPECT_EQ(w.sle_2->text(), QStringLiteral("数据备份"));
    EXPECT_EQ(w.mle_help->toPlainText(), QStringLiteral("备份的说明"));

    // Leaving the name field again keeps what was typed since.
    w.mle_help->setPlainText(QStringLiteral("改过的说明"));
    emit w.sle_1->editingFinished();
    EXPECT_EQ(w.mle_help->toPlainText(), QStringLiteral("改过的说明"));

    w.cb_print->click();
    EXPECT_EQ(boxes.lastTitle(), QString());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("已更新窗口 w_sjbf 的帮助信息。"));
    // Read from the database again, since the message alone would not prove that the row changed.
    EXPECT_EQ(vemb::loadHelpEntry(QStringLiteral("w_sjbf"))->help, QStringLiteral("改过的说明"));

    // Clearing the field emits no editingFinished either, so the save itself has to notice the
    // empty name. The row count below shows that nothing was stored.
    w.sle_1->clear();
    w.cb_print->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请输入窗口名！"));
    EXPECT_EQ(inst.count(QStringLiteral("window_h_t")), 1);

    // The text field and the buttons follow the size.
    w.resize(QSize(500, 400));
    // Lets pending layout work finish before positions are read. Only order and alignment are
    // checked here; the exact numbers belong to the geometry test.
    QApplication::processEvents();
    EXPECT_GT(w.mle_help->width(), 100);
    EXPECT_LT(w.cb_print->x(), w.cb_close->x());
    EXPECT_EQ(w.cb_print->y(), w.cb_close->y());
    w.cb_close->click();
    EXPECT_FALSE(w.isVisible());
}

// The editor is a window of its own: closing it with the cursor in the name
// field once ran loadEntry on the half-destroyed window.
TEST_F(Help, TheWindowsGoAwayOnScreenWhereverTheCursorIs) {
    // The helper takes a factory, so it can build new windows as needed. A result of zero counts
    // as a failure.
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([] { return std::make_unique<w_help_input>(); }), 0);
    EXPECT_GT(vtest::destroyOnScreenFromEachControl(
                  [] { return std::make_unique<w_help>(nullptr, QStringLiteral("说明")); }),
              0);
}

TEST(HelpText, ThePrintLayoutHoldsHeadingAndText) {
    // The caller owns the returned document, so the unique_ptr deletes it.
    std::unique_ptr<QTextDocument> doc(d_helptext(QStringLiteral("第一行\n第二行")));
    EXPECT_TRUE(doc->toPlainText().startsWith(QStringLiteral("Quenmar帮助信息\n")));
    EXPECT_TRUE(doc->toPlainText().endsWith(QStringLiteral("第一行\n第二行")));
}

} // namespace
