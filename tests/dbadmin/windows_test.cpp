// The database-administration windows on screen (offscreen): each behind
// its password, driven as the user drives them.

#include "app/password.h"
#include "dbadmin/dbfile.h"
#include "dbadmin/restorescript.h"
#include "dbadmin/ui/dbadminwindows.h"
#include "dbadmin/ui/w_changpw.h"
#include "dbadmin/ui/w_ini.h"
#include "dbadmin/ui/w_pwinput.h"
#include "dbadmin/ui/w_sjbf.h"
#include "dbadmin/ui/w_sjhf.h"
#include "dbadmin/ui/w_sjhf1.h"
#include "dbadmin_support.h"
#include "runtime/fileops.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/lifetime.h"
#include "support/looks.h"
#include "support/mouse.h"
#include "support/scriptedboxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QFileDialog>
#include <QListView>
#include <gtest/gtest.h>
#include <functional>

#include <csignal>
#include <sys/resource.h>

namespace {

// The mixed case lets the tests tell an exact comparison from one that ignores case: "adm1" has to
// be refused.
const QString kAdmin = QStringLiteral("Adm1");

// Gives each test an installation of its own and replaces the outside world of the windows:
// message boxes are scripted, the file dialog returns nextFile, and the drives are folders below
// drivesDir. The replacements are lambdas that use the fixture's members, so they must be taken
// out again before the fixture goes.
class DbadminWindows : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp at once, before any hook is installed.
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        vemb::registerDbadminWindows();
        rt::setOpenObserver([this](const QString &cls, const rt::WindowParm &parm) { opened.append({cls, parm}); });
        // Records the request and answers with whatever nextFile holds at that moment. An empty
        // optional stands for a dialog the user cancelled.
        previousFiles = rt::setFileOpenHandler([this](const rt::FileOpenRequest &r) -> std::optional<QString> {
            requests.append(r);
            return nextFile;
        });
        // The list is read anew at each call, so a test may add a drive after its window has been
        // shown.
        previousDrives = vemb::setDriveSource([this] { return drives; });
    }
    void TearDown() override {
        // The observer and both handlers refer to members of this fixture. Left in place, they
        // would be called on a destroyed object by the next test that opens a window.
        rt::setOpenObserver({});
        rt::setFileOpenHandler(previousFiles);
        vemb::setDriveSource(previousDrives);
    }
    // Needs a connected sqlca. The ASSERT leaves just this helper, so a failure is recorded but
    // the calling test goes on.
    void setAdminPassword() {
        ASSERT_TRUE(vemb::writeStoredPassword(sqlca, vemb::PasswordKind::Administrator, kAdmin));
    }
    // Works for windows that can be built without arguments. The events are processed before
    // returning, so that the window has been laid out and shown when the test starts to click.
    template <typename W>
    std::unique_ptr<W> showWindow() {
        auto w = std::make_unique<W>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A folder standing in for a drive.
    QString addDrive(const QString &name, bool readOnly = false) {
        QString root = rt::joinPath(drivesDir.path(), name);
        QDir().mkpath(root);
        drives.append({root, name, readOnly, false});
        return root;
    }
    // Selects the entry directly, without a mouse click. The list must already be filled, since
    // item() returns null for a row that does not exist.
    static void choose(QListWidget *list, int row) { list->item(row)->setSelected(true); }
    QStringList boxTexts() const { return boxes.texts(); }

    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    QList<QPair<QString, rt::WindowParm>> opened;
    QList<rt::FileOpenRequest> requests;
    std::optional<QString> nextFile;
    QTemporaryDir drivesDir;
    QList<vemb::Drive> drives;
    rt::FileOpenHandler previousFiles;
    vemb::DriveSource previousDrives;
};

// Each window goes away on screen from each of its controls, the drive and
// folder lists of the pickers shown and chosen from (w_sjhf and w_sjhf1 take
// the cursor nowhere).
TEST_F(DbadminWindows, EveryWindowGoesAwayOnScreenWhereverTheCursorIs) {
    QDir(addDrive(QStringLiteral("usb"))).mkdir(QStringLiteral("old"));
    // The pointer argument carries just the window's type to the template and is passed as null,
    // so it must not be dereferenced. The maker runs after this call has returned, which is why
    // folders is captured by value.
    auto withDrives = [&]<typename W>(W *, bool folders) -> vtest::WindowMaker {
        return [&, folders]() -> std::unique_ptr<QWidget> {
            auto w = showWindow<W>();
            // The first button opens the drive list. For the folder variant a drive has to be
            // chosen first, because the folder button is disabled until then.
            w->cb_1->click();
            if (folders) {
                choose(w->lb_2, 0);
                w->cb_2->click();
            }
            return w;
        };
    };
    const std::vector<std::pair<const char *, vtest::WindowMaker>> windows = {
        {"w_ini", [&]() -> std::unique_ptr<QWidget> { return showWindow<w_ini>(); }},
        {"w_pwinput", [&]() -> std::unique_ptr<QWidget> { return showWindow<w_pwinput>(); }},
        {"w_pwinput1", [&]() -> std::unique_ptr<QWidget> { return showWindow<w_pwinput1>(); }},
        {"w_changpw", [&]() -> std::unique_ptr<QWidget> { return showWindow<w_changpw>(); }},
        {"w_sjbf drives", withDrives(static_cast<w_sjbf *>(nullptr), false)},
        {"w_sjbf folders", withDrives(static_cast<w_sjbf *>(nullptr), true)},
        {"w_sjhf2 drives", withDrives(static_cast<w_sjhf2 *>(nullptr), false)},
        {"w_sjhf2 folders", withDrives(static_cast<w_sjhf2 *>(nullptr), true)},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        boxes.clear();
        // The helper's result must be above zero, otherwise a window in which no control was tried
        // would pass unnoticed.
        EXPECT_GT(vtest::destroyOnScreenFromEachControl(make), 0);
    }
    // Building the windows and opening their lists must not have opened another registered window
    // on the way.
    EXPECT_TRUE(opened.isEmpty());
}

// ---- initialisation ---------------------------------------------------------

TEST_F(DbadminWindows, TheInitialisationAsksForThePasswordAndOneConfirmation) {
    // texts lists the expected boxes in order. The answer counts from 1, so with OK and Cancel 1
    // confirms and 2 declines.
    struct Case {
        const char *name;
        bool passwordSet;
        const char *typed;
        int answer;   // to the confirmation
        QStringList texts;
        bool initialised;
    };
    const QString confirm = QStringLiteral("是否真的要将所有表清空");
    const std::vector<Case> cases = {
        {"nothing typed", true, "   ", 1, {QStringLiteral("您必须输口令！")}, false},
        {"a wrong password", true, "adm1", 1, {QStringLiteral("对不起！口令错，您不能进行初始化操作！")}, false},
        {"no password set yet", false, "Adm1", 1, {QStringLiteral("对不起！口令错，您不能进行初始化操作！")}, false},
        {"declined", true, " Adm1 ", 2, {confirm}, false},
        {"confirmed", true, " Adm1 ", 1, {confirm, QStringLiteral("初始化完成")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round works on an installation of its own, so a password or rows left by one case
        // do not change the next one's result. "no password set yet" depends on this.
        vtest::TempInstallation fresh;
        ASSERT_TRUE(fresh.ok());
        if (c.passwordSet)
            setAdminPassword();
        // One row in each of two tables is enough to see whether they were emptied: the count
        // afterwards is 0 or still 1.
        ASSERT_TRUE(vtest::insertSampleRow(sqlca, QStringLiteral("vemb"), 1));
        ASSERT_TRUE(vtest::insertSampleRow(sqlca, QStringLiteral("userlist"), 1));
        boxes.clear();
        auto w = showWindow<w_ini>();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("系统初始化"));
        EXPECT_EQ(w->sle_1->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(w->st_2->isVisible());
        w->sle_1->setText(QString::fromUtf8(c.typed));
        boxes.answer(c.answer);
        w->cb_1->click();
        EXPECT_EQ(boxTexts(), c.texts);
        // Two texts mean that the confirmation was accepted and the completion followed. The
        // default button is the second, Cancel, so pressing Enter by reflex does not empty the
        // tables.
        if (c.texts.size() == 2) {
            EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("提示信息"));
            EXPECT_EQ(boxes.calls()[0].icon, rt::Icon::Question);
            EXPECT_EQ(boxes.calls()[0].buttons, rt::Buttons::OKCancel);
            EXPECT_EQ(boxes.calls()[0].defaultButton, 2);
            EXPECT_EQ(boxes.calls()[1].title, QStringLiteral("系统提示信息"));
        }
        EXPECT_EQ(vtest::rowCount(sqlca, QStringLiteral("vemb")), c.initialised ? 0 : 1);
        EXPECT_EQ(vtest::rowCount(sqlca, QStringLiteral("userlist")), c.initialised ? 0 : 1);
        // The window stays open with the password in its field.
        EXPECT_TRUE(w->isVisible());
        // " Adm1 " is accepted as Adm1, yet the field keeps its blanks: trimming applies to the
        // comparison and not to what is displayed.
        EXPECT_EQ(w->sle_1->text(), QString::fromUtf8(c.typed));
        EXPECT_FALSE(w->st_2->isVisible());
    }
}

TEST_F(DbadminWindows, AFailedInitialisationSaysSoAndChangesNothing) {
    setAdminPassword();
    ASSERT_TRUE(vtest::insertSampleRow(sqlca, QStringLiteral("vemb"), 1));
    // A view takes the place of one of the tables. SQLite refuses to modify a view that has no
    // trigger for it, so the initialisation meets an error when it tries to empty this name.
    inst.exec(QStringLiteral("drop table cgwcr"));
    inst.exec(QStringLiteral("create view cgwcr as select item_4, item_dqdm from vemb"));
    // Taken after the table was swapped for the view, so that the comparison at the end covers
    // just what the initialisation did.
    const QStringList before = vtest::databaseSnapshot(sqlca);
    auto w = showWindow<w_ini>();
    w->sle_1->setText(kAdmin);
    boxes.answer(1);
    w->cb_1->click();
    // The first box is the confirmation, the second the error. The cause follows the fixed opening
    // of the error text, which is why the test compares just the start.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.calls()[1].title, QStringLiteral("错误"));
    EXPECT_EQ(boxes.calls()[1].icon, rt::Icon::StopSign);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("初始化失败，数据库没有改变：")));
    EXPECT_FALSE(boxTexts().contains(QStringLiteral("初始化完成")));
    EXPECT_EQ(vtest::databaseSnapshot(sqlca), before);
}

TEST_F(DbadminWindows, AFreshInstallationGetsItsFirstAdministratorPasswordFromTheInitialisation) {
    auto w = showWindow<w_ini>();
    // The click on cb_2 does not return until the modal dialog has closed. The timer is therefore
    // set beforehand and fires inside the dialog's own event loop, where the dialog is the active
    // modal widget.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<w_changpw *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("更改口令"));
        EXPECT_EQ(d->sle_1->text(), QString());
        // The limit counts characters and not bytes: the new password below has 4 characters,
        // although it takes 3 × 3 + 1 = 10 bytes in UTF-8.
        EXPECT_EQ(d->sle_2->maxLength(), 8);
        d->sle_2->setText(QStringLiteral("新口令1"));
        d->sle_3->setText(QStringLiteral("新口令1"));
        d->cb_1->click();
    });
    w->cb_2->click();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened.last().first, QStringLiteral("w_changpw"));
    // The parameter is the text of the password field, here an empty string. That differs from no
    // parameter at all, which would compare unequal.
    EXPECT_EQ(opened.last().second, QString());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("您已经成功地更改了口令"));
    // The dialog hands the new password back and the window puts it into its field, ready for the
    // initialisation at the end of this test.
    EXPECT_EQ(w->sle_1->text(), QStringLiteral("新口令1"));

    // The old password is asked from now on; the field's text is offered.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<w_changpw *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->sle_1->text(), QStringLiteral("新口令1"));
        // Replaces the offered password with a wrong one. The two new entries agree, so the old
        // password is the sole reason for a refusal.
        d->sle_1->setText(QStringLiteral("错的"));
        d->sle_2->setText(QStringLiteral("x"));
        d->sle_3->setText(QStringLiteral("x"));
        d->cb_1->click();
        // A refusal leaves the dialog open for another try. It has to be closed with its second
        // button, or the click that opened it would not return.
        EXPECT_TRUE(d->isVisible());
        d->cb_2->click();
    });
    w->cb_2->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("对不起！原口令错，您不能更改口令！"));
    // Leaving the dialog without a change must not disturb the field, which still holds the valid
    // password.
    EXPECT_EQ(w->sle_1->text(), QStringLiteral("新口令1"));

    boxes.answer(1);
    // Nothing is typed here: the password that came back from the first dialog is what lets the
    // initialisation through.
    w->cb_1->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("初始化完成"));
}

// ---- gates --------------------------------------------------------------------

TEST_F(DbadminWindows, AGateOpensItsWindowOnlyForTheExactPasswordAndAfterItHasGone) {
    setAdminPassword();
    // The gates compare the text as it stands. A blank after the password is refused here, while
    // the initialisation window accepts blanks around it.
    struct Case {
        const char *name;
        bool backupGate;
        QString typed;
        bool exitInstead;
        const char *opens;   // nullptr: nothing
    };
    const std::vector<Case> cases = {
        {"restore gate, exact", false, kAdmin, false, "w_sjhf"},
        {"backup gate, exact", true, kAdmin, false, "w_sjbf"},
        {"another case", false, QStringLiteral("adm1"), false, nullptr},
        {"a blank added", true, kAdmin + u' ', false, nullptr},
        {"nothing typed", false, QString(), false, nullptr},
        {"退出", true, kAdmin, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Held by its base type, as both gates share their fields and buttons. It is declared
        // before the handlers below, which ask it whether it is still on screen.
        std::unique_ptr<AdminGate> gate;
        if (c.backupGate)
            gate = std::make_unique<w_pwinput1>();
        else
            gate = std::make_unique<w_pwinput>();
        QStringList guardedOpened;
        // Starts as true, so that the check for false further down can be met only by a handler
        // that really ran.
        bool gateShownMeanwhile = true;
        // Takes the place of the real windows with handlers that just note the call. They refer to
        // variables of this round, so each round has to register them again before its gate is
        // used.
        for (const char *name : {"w_sjhf", "w_sjbf"})
            rt::registerWindow(QString::fromLatin1(name), [&, name](QWidget *, const rt::WindowParm &parm) {
                guardedOpened << QString::fromLatin1(name);
                gateShownMeanwhile = gate->isVisible();
                // The guarded window is opened without any parameter, which is not the same as an
                // empty string.
                EXPECT_EQ(parm, std::nullopt);
                return std::optional<QString>();
            });
        gate->show();
        QApplication::processEvents();
        gate->sle_1->setText(c.typed);
        (c.exitInstead ? gate->cb_2 : gate->cb_1)->click();
        // The gate goes away whatever was typed, so after a wrong password the user has to open it
        // again to retry.
        EXPECT_FALSE(gate->isVisible());
        if (c.opens) {
            EXPECT_EQ(guardedOpened, QStringList{QString::fromLatin1(c.opens)});
            // The gate must have left the screen by the time the guarded window opens, not merely
            // after that window has closed.
            EXPECT_FALSE(gateShownMeanwhile);
            EXPECT_EQ(boxes.count(), 0);
        } else {
            EXPECT_TRUE(guardedOpened.isEmpty());
            // Leaving through the exit button is silent even with the right password typed. An
            // empty entry gets the same text as a wrong one, and both gates use the same sentence.
            EXPECT_EQ(boxTexts(), c.exitInstead ? QStringList() : QStringList{QStringLiteral("口令错！您不能进行系统恢复......")});
            if (!c.exitInstead) {
                EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("警告"));
            }
        }
    }
}

TEST_F(DbadminWindows, TheGatesCanOnlyBeLeftThroughTheirButtons) {
    w_pwinput restoreGate;
    w_pwinput1 backupGate;
    EXPECT_TRUE(restoreGate.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(backupGate.windowTitle(), QStringLiteral("口令验证"));
    // The backup gate has a title bar but no close button, while the restore gate has no frame at
    // all.
    EXPECT_FALSE(backupGate.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(restoreGate.st_1->text(), QStringLiteral("请输入系统管理员口令："));
    // The two prompts differ in the last character: this one ends in an ASCII colon, the one above
    // in a full-width colon.
    EXPECT_EQ(backupGate.st_1->text(), QStringLiteral("请输入系统管理员口令:"));
    for (AdminGate *g : {static_cast<AdminGate *>(&restoreGate), static_cast<AdminGate *>(&backupGate)}) {
        g->show();
        QApplication::processEvents();
        // In an ordinary dialog Esc rejects and Return presses the default button. Here neither
        // may close the gate or check the still empty password, which would bring up a box.
        QTest::keyClick(g->sle_1, Qt::Key_Escape);
        QTest::keyClick(g->sle_1, Qt::Key_Return);
        EXPECT_TRUE(g->isVisible());
        EXPECT_EQ(boxes.count(), 0);
        // A close request, such as one from the window manager, is refused as well.
        g->close();
        EXPECT_TRUE(g->isVisible());
    }
}

// Every password field stops at the eight characters a password can have,
// and the change dialog says so beside its new-password fields.
TEST_F(DbadminWindows, EveryPasswordFieldTakesAtMostEightCharacters) {
    w_ini ini;
    // Built directly with no parent and an empty offered password, since no window opens it here.
    w_changpw change(nullptr, QString());
    w_pwinput restoreGate;
    w_pwinput1 backupGate;
    for (QWidget *w : std::initializer_list<QWidget *>{&ini, &change, &restoreGate, &backupGate}) {
        w->show();
        QApplication::processEvents();
        // Counts the password fields found, so that a window whose fields are no longer in
        // password mode fails instead of passing with nothing checked.
        int fields = 0;
        for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
            if (e->echoMode() != QLineEdit::Password)
                continue;
            ++fields;
            EXPECT_EQ(e->maxLength(), vemb::kPasswordMaxLength) << qPrintable(w->objectName() + u' ' + e->objectName());
            e->clear();
            // The 15 characters are typed one by one as a user would type them. The field takes
            // the first 8, "longpass", and drops the rest.
            QTest::keyClicks(e, QStringLiteral("longpassword123"));
            EXPECT_EQ(e->text(), QStringLiteral("longpass")) << qPrintable(w->objectName() + u' ' + e->objectName());
        }
        EXPECT_GT(fields, 0) << qPrintable(w->objectName());
        // Hidden and not closed, because the gates refuse a close request.
        w->hide();
    }
    // The dialog itself has been hidden by now, so isVisible() would be false for the label.
    // isVisibleTo() tells whether it would appear together with the dialog.
    EXPECT_TRUE(change.st_len->isVisibleTo(&change));
    EXPECT_TRUE(change.st_len->text().contains(u'8'));
    EXPECT_GT(change.st_len->x(), change.sle_2->geometry().right());
}

// The seeded help of each safekeeping window names its buttons as they read.
TEST_F(DbadminWindows, TheSeededHelpNamesTheButtonsAsTheyRead) {
    w_sjbf backup;
    w_sjhf restore;
    w_sjhf1 restoreFile;
    w_sjhf2 restoreFolder;
    for (QWidget *w : std::initializer_list<QWidget *>{&backup, &restore, &restoreFile, &restoreFolder}) {
        // The help text is looked up by the window's object name, so renaming a window without its
        // row in window_h_t gives an empty text and fails the count below.
        const QString help = inst.value(QStringLiteral("select help from window_h_t where windowname = ?"),
                                        {w->objectName()});
        QStringList buttons;
        for (QPushButton *b : w->findChildren<QPushButton *>())
            buttons << b->text();
        int named = 0;
        // Walks through the names between “ and ”. For 按“确定” the opening quote is at 1 and the
        // closing one at 4, so the name starts at 2 and has 4 - 1 - 1 = 2 characters. A name must
        // equal a button's text exactly, including any shortcut mark.
        for (qsizetype at = help.indexOf(u'“'); at >= 0; at = help.indexOf(u'“', at + 1)) {
            const QString name = help.mid(at + 1, help.indexOf(u'”', at) - at - 1);
            ++named;
            EXPECT_TRUE(buttons.contains(name)) << qPrintable(w->objectName() + u' ' + name);
        }
        // A help text that quotes no button would otherwise pass without a single comparison.
        EXPECT_GT(named, 0) << qPrintable(w->objectName());
    }
}

// ---- backup -------------------------------------------------------------------

// The drive and folder lists open inside the window and above its buttons,
// also when long folder names widen them.
TEST_F(DbadminWindows, ThePickerListsStayInsideTheWindowAndClearOfItsButtons) {
    // Keeps the first drive's root. It is row 0 of the drive list and gets the folders with the
    // long names.
    QString first;
    for (int i = 0; i < 12; ++i) {
        const QString root = addDrive(QStringLiteral("drive%1").arg(i));
        if (first.isEmpty())
            first = root;
    }
    for (int i = 0; i < 20; ++i)
        QDir().mkpath(rt::joinPath(first, QStringLiteral("一个很长很长的备份文件夹名称_%1").arg(i)));
    auto backup = showWindow<w_sjbf>();
    auto folder = showWindow<w_sjhf2>();
    // The helper returns the faults it found. Comparing with an empty list makes a failure print
    // them.
    EXPECT_EQ(vtest::pickerPlacementFaults(backup->cb_1, backup->lb_2, backup->cb_2, backup->lb_1), QStringList());
    EXPECT_EQ(vtest::pickerPlacementFaults(folder->cb_1, folder->lb_2, folder->cb_2, folder->lb_1), QStringList());
}

TEST_F(DbadminWindows, TheBackupWindowCopiesToADriveOrAFolderAndRefusesAReadOnlyDrive) {
    // The writable drive becomes row 0 of the drive list and the read-only one row 1.
    const QString usb = addDrive(QStringLiteral("usb"));
    QDir().mkpath(rt::joinPath(usb, QStringLiteral("backup")));
    addDrive(QStringLiteral("cdrom"), true);
    auto w = showWindow<w_sjbf>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("数据备份"));
    // Without a drive there is neither a folder to choose nor a place to copy to, so both buttons
    // wait for the first choice.
    EXPECT_FALSE(w->cb_2->isEnabled());
    EXPECT_FALSE(w->cb_3->isEnabled());
    // The path cannot be typed into, but it is drawn as an enabled field.
    EXPECT_TRUE(w->sle_1->isReadOnly());
    EXPECT_EQ(vtest::fieldBackground(w->sle_1), vtest::enabledFieldBackground(w->sle_1));
    EXPECT_FALSE(w->lb_file->isVisible());

    // A read-only drive.
    w->cb_1->click();
    ASSERT_TRUE(w->lb_2->isVisible());
    // Choosing the read-only drive closes the list and shows a box, but counts as no choice: both
    // buttons stay disabled.
    choose(w->lb_2, 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.calls()[0].icon, rt::Icon::Exclamation);
    EXPECT_FALSE(w->cb_2->isEnabled());
    EXPECT_FALSE(w->cb_3->isEnabled());
    EXPECT_FALSE(w->lb_2->isVisible());

    // The root of a writable drive.
    w->cb_1->click();
    choose(w->lb_2, 0);
    EXPECT_TRUE(w->cb_2->isEnabled());
    // The root alone is a valid target, so the backup button is enabled before any folder has been
    // chosen.
    EXPECT_TRUE(w->cb_3->isEnabled());
    EXPECT_EQ(w->sle_1->text(), usb);
    inst.exec(QStringLiteral("insert into userlist (unit_code) values ('101')"));
    w->cb_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据库备份完成"));
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    // The program lets go of the database while the file is copied, so the connection has to be
    // checked after each backup, successful or not.
    EXPECT_TRUE(sqlca.isConnected());
    EXPECT_TRUE(QFileInfo::exists(rt::joinPath(usb, QStringLiteral("vemb10.db"))));
    EXPECT_FALSE(w->st_1->isVisible());

    // A folder below it.
    w->cb_2->click();
    ASSERT_TRUE(w->lb_1->isVisible());
    // The list shows a folder in square brackets. They are for display and must be gone from the
    // path built from the entry.
    EXPECT_EQ(w->lb_1->item(0)->text(), QStringLiteral("[backup]"));
    choose(w->lb_1, 0);
    EXPECT_EQ(w->sle_1->text(), rt::joinPath(usb, QStringLiteral("backup")));
    EXPECT_TRUE(w->cb_3->isEnabled());
    w->cb_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据库备份完成"));
    EXPECT_TRUE(QFileInfo::exists(rt::joinPath(usb, QStringLiteral("backup/vemb10.db"))));

    // "选择驱动器" stops the backup until a drive is chosen.
    w->cb_1->click();
    // Opening the drive list is enough to disable the backup button, even though the earlier path
    // was valid. Choosing a drive enables it again.
    EXPECT_FALSE(w->cb_3->isEnabled());
    choose(w->lb_2, 0);

    // A folder that went away since it was chosen.
    w->cb_2->click();
    choose(w->lb_1, 0);
    // The folder is removed after it was chosen, so the window still holds its path. This shows
    // that the path is checked again at the moment of the backup.
    ASSERT_TRUE(QDir(rt::joinPath(usb, QStringLiteral("backup"))).removeRecursively());
    boxes.clear();
    w->cb_3->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("非法路径")});
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("警告"));
    EXPECT_TRUE(sqlca.isConnected());
}

TEST_F(DbadminWindows, AFailedBackupIsReportedInsteadOfTheCompletion) {
    const QString usb = addDrive(QStringLiteral("usb"));
    // An earlier backup under the name the new one will get. It has to survive the failure below.
    ASSERT_TRUE(rt::writeFileAtomically(rt::joinPath(usb, QStringLiteral("vemb10.db")), "older copy"));
    auto w = showWindow<w_sjbf>();
    w->cb_1->click();
    choose(w->lb_2, 0);
    {
        // 16384 bytes are 16 × 1024. The limit must stay below the size of the database, or the
        // copy would succeed. It ends with the block, so it does not reach the checks that follow.
        vtest::FileSizeLimit full(16384);   // the medium is full after 16 KB
        w->cb_3->click();
    }
    EXPECT_FALSE(boxTexts().contains(QStringLiteral("数据库备份完成")));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("错误"));
    EXPECT_TRUE(boxes.lastText().endsWith(QStringLiteral("原有的备份文件没有改变。")));
    QFile older(rt::joinPath(usb, QStringLiteral("vemb10.db")));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    // The old content must be intact to the byte, which rules out a backup that writes straight
    // over the existing file.
    EXPECT_EQ(older.readAll(), QByteArray("older copy"));
    EXPECT_TRUE(sqlca.isConnected());
}

// ---- restore ------------------------------------------------------------------

TEST_F(DbadminWindows, TheRestoreWindowTakesOnlyABackupOfThisSystemAndRestoresIt) {
    const QString usb = addDrive(QStringLiteral("usb"));
    // This row goes into the backup, while 102 is added after it was made. A restored database
    // therefore holds 101 alone, and an untouched one holds both.
    inst.exec(QStringLiteral("insert into userlist (unit_code) values ('101')"));
    vemb::DatabaseBackup b(sqlca);
    // Both calls return something that is empty on success. The reconnect has to come before sqlca
    // is used for the next insert.
    ASSERT_FALSE(b.copy(usb));
    ASSERT_FALSE(b.reconnect());
    const QString backup = rt::joinPath(usb, QStringLiteral("vemb10.db"));
    const QString upper = rt::joinPath(usb, QStringLiteral("VEMB10.DB"));
    const QString fake = rt::joinPath(usb, QStringLiteral("fake/vemb10.db"));
    // The same content under an upper-case name, so the name alone decides its refusal. This takes
    // a file system that tells the two names apart.
    ASSERT_TRUE(rt::copyFileReplace(backup, upper));
    QDir().mkpath(QFileInfo(fake).absolutePath());
    // Has exactly the right name but no database inside, so the refusal must come from looking at
    // the content.
    ASSERT_TRUE(rt::writeFileAtomically(fake, "not a database"));
    inst.exec(QStringLiteral("insert into userlist (unit_code) values ('102')"));

    auto w = showWindow<w_sjhf>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("数据恢复"));
    EXPECT_FALSE(w->cb_3->isEnabled());
    struct Choice {
        const char *name;
        std::optional<QString> file;
        QStringList texts;
        bool accepted;
    };
    // Each refused or cancelled choice follows an accepted one. The window must therefore withdraw
    // its earlier acceptance, and not just fail to give a new one.
    const std::vector<Choice> choices = {
        {"the backup", QStringLiteral(" %1 ").arg(backup), {}, true},
        {"the same name in upper case", upper, {QStringLiteral("您选择的文件非数据库备份文件！")}, false},
        {"the backup again", backup, {}, true},
        {"a cancelled dialog", std::nullopt, {}, false},
        {"the backup once more", backup, {}, true},
        {"a file of that name that is no database", fake, {}, false},
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        nextFile = c.file;
        w->cb_1->click();
        EXPECT_EQ(requests.last().title, QStringLiteral("导入文件选择:"));
        // The field shows the trimmed path even for a refused file, and becomes empty when the
        // dialog was cancelled.
        EXPECT_EQ(w->sle_1->text(), c.file.value_or(QString()).trimmed());
        EXPECT_EQ(w->cb_3->isEnabled(), c.accepted);
        // For the first choice the surrounding blanks are gone from the accepted path too, so it
        // equals backup exactly.
        EXPECT_EQ(w->acceptedFile(), c.accepted ? backup : QString());
        // The message for this file goes on with a detail after the colon, so its start is
        // compared and the texts of the case are left empty.
        if (c.file == fake) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("您选择的文件不是本系统的数据库备份文件：")));
        } else {
            EXPECT_EQ(boxTexts(), c.texts);
        }
        if (!c.texts.isEmpty()) {
            EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统信息"));
        }
    }

    nextFile = backup;
    w->cb_1->click();
    ASSERT_TRUE(w->cb_3->isEnabled());
    // Cancel leaves everything as it is.
    boxes.clear();
    // The second button is Cancel. Both rows, 101 and 102, must still be there afterwards.
    boxes.answer(2);
    w->cb_3->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("备份库即将覆盖当前库，继续吗?")});
    EXPECT_EQ(boxes.calls()[0].defaultButton, 2);
    EXPECT_TRUE(sqlca.isConnected());
    EXPECT_EQ(vtest::rowCount(sqlca, QStringLiteral("userlist")), 2);

    boxes.answer(1);
    w->cb_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据库恢复完成！"));
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    ASSERT_TRUE(sqlca.isConnected());
    // Row 102 is gone and 101 is left, so the data really came from the backup.
    EXPECT_EQ(inst.value(QStringLiteral("select group_concat(unit_code) from userlist")), QStringLiteral("101"));
    EXPECT_FALSE(w->st_1->isVisible());
}

// At the window's real size every button of the restore window holds its
// whole text, 数据库恢复 also while it is disabled, inside its frame and
// clear of its neighbours.
// Esc in Qt's own file dialog of the restore windows closes the dialog
// only, whether the name field or the file list has the focus: the restore
// window stays open with nothing chosen.
TEST_F(DbadminWindows, EscInTheFileDialogClosesOnlyTheDialog) {
    rt::setFileOpenHandler({});   // the real dialog
    // Takes the window as auto because it serves two unrelated uses, w_sjhf and w_sjhf1. It opens
    // the dialog, sends Esc from the wanted widget and checks that the window was left as it was.
    auto escFrom = [&](auto &w, const char *focus) {
        SCOPED_TRACE(focus);
        QString seen;
        // A std::function, since it has to name itself to try again. It looks for the dialog up to
        // 500 times more at intervals of 10 ms, which gives the dialog about 5 seconds to appear.
        std::function<void(int)> pressEsc = [&](int triesLeft) {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) {
                if (triesLeft > 0)
                    QTimer::singleShot(10, [&, triesLeft] { pressEsc(triesLeft - 1); });
                return;
            }
            // The widget that has the focus on opening gets the key, or the dialog itself if none
            // has it.
            QWidget *target = d->focusWidget() ? d->focusWidget() : d;
            // listView is the object name of the file list inside Qt's own dialog. While that list
            // is hidden the key goes to the focused widget instead.
            if (std::string(focus) == "file list")
                if (auto *list = d->findChild<QListView *>(QStringLiteral("listView")); list && list->isVisible()) {
                    list->setFocus();
                    target = list;
                }
            // Noted before the key is sent, because the key may close the dialog. An empty value
            // later means that no dialog was found.
            seen = target->objectName();
            QTest::keyClick(target, Qt::Key_Escape);
        };
        // Must be set before the click, which returns only after the dialog has closed.
        QTimer::singleShot(0, [&] { pressEsc(500); });
        ASSERT_EQ(vtest::mouseClickButton(w->cb_1), QString());
        QApplication::processEvents();
        EXPECT_FALSE(seen.isEmpty()) << "the file dialog did not open";
        EXPECT_EQ(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()), nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->cb_3->isEnabled());
        EXPECT_EQ(w->sle_1->text(), QString());
    };
    auto restore = showWindow<w_sjhf>();
    escFrom(restore, "name field");
    escFrom(restore, "file list");
    // Checked before the older window is used: w_sjhf1 answers a cancelled dialog with a message,
    // so the count would no longer be zero after it.
    EXPECT_EQ(boxes.count(), 0);
    auto older = showWindow<w_sjhf1>();
    escFrom(older, "name field");
    escFrom(older, "file list");
}

TEST_F(DbadminWindows, TheRestoreWindowsButtonsHoldTheirWholeText) {
    auto w = showWindow<w_sjhf>();
    ASSERT_FALSE(w->cb_3->isEnabled());
    // The size hint includes the style's frame and margins, so this asks for more room than the
    // bare text needs. The button is measured in its disabled state.
    EXPECT_LE(w->cb_3->sizeHint().width(), w->cb_3->width());
    EXPECT_LE(w->cb_3->sizeHint().height(), w->cb_3->height());
    // (A style's size hint never goes below its least button width, which
    // the short texts do not need.)
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        // Strictly less, so at least one pixel is left over beside the text.
        EXPECT_LT(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << qPrintable(b->objectName());
        EXPECT_TRUE(w->rect().contains(b->geometry())) << qPrintable(b->objectName());
    }
    EXPECT_TRUE(w->gb_1->geometry().contains(w->cb_3->geometry()));
    // right() is the last pixel inside a rectangle, x + width - 1. A strict comparison therefore
    // means that the two buttons share no column.
    EXPECT_LT(w->cb_3->geometry().right(), w->cb_4->geometry().left());
    EXPECT_LT(w->st_1->geometry().bottom(), w->gb_1->geometry().top());
}

TEST_F(DbadminWindows, WithoutADatabaseFileTheWindowsSaySo) {
    // Puts sqlca on a temporary PostgreSQL database, which has no local file that could be copied
    // or replaced.
    vtest::TempPgDatabase pg(sqlca);
    VEMB_REQUIRE_PG(pg);
    for (int which = 0; which < 2; ++which) {
        boxes.clear();
        std::unique_ptr<rt::ResponseWindow> w;
        if (which == 0)
            w = std::make_unique<w_sjbf>();
        else
            w = std::make_unique<w_sjhf>();
        // Showing the window is all it takes: the message has to appear by itself, before any
        // button is pressed.
        w->show();
        QApplication::processEvents();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("当前使用的数据库（PostgreSQL）不是本地数据库文件")));
    }
}

// ---- the older restore windows --------------------------------------------------

class OlderRestoreWindows : public DbadminWindows {
protected:
    // The base class has to be set up first, since this part already uses its drives and its
    // installation. It leaves one backup with row 101 and a live database with rows 101 and 102.
    void SetUp() override {
        DbadminWindows::SetUp();
        usb = addDrive(QStringLiteral("usb"));
        QDir().mkpath(rt::joinPath(usb, QStringLiteral("old")));
        inst.exec(QStringLiteral("insert into userlist (unit_code) values ('101')"));
        vemb::DatabaseBackup b(sqlca);
        ASSERT_FALSE(b.copy(rt::joinPath(usb, QStringLiteral("old"))));
        ASSERT_FALSE(b.reconnect());
        backup = rt::joinPath(usb, QStringLiteral("old/vemb.db"));
        // A backup is written as vemb10.db, while the older windows look for vemb.db, so the file
        // is renamed to fit them.
        ASSERT_TRUE(QFile::rename(rt::joinPath(usb, QStringLiteral("old/vemb10.db")), backup));
        inst.exec(QStringLiteral("insert into userlist (unit_code) values ('102')"));
        // The installation's restore script: copies the backup over the
        // database, which only works while the program has let go of it.
        ASSERT_TRUE(rt::writeFileAtomically(
            vemb::restoreScriptPath(),
            "#!/bin/sh\nprintf '%s' \"$1\" > sjhf.args\ncp \"$1\" vemb10.db.new && mv vemb10.db.new vemb10.db\n"));
        // Adds the owner's execute bit to the permissions the file already has, as
        // setPermissions() replaces the whole set.
        QFile::setPermissions(vemb::restoreScriptPath(), QFile::permissions(vemb::restoreScriptPath()) |
                                                             QFileDevice::ExeOwner);
    }
    // Returns what the script wrote about its argument, or an empty string if the file cannot be
    // opened, for instance because the script has not run.
    QString scriptArgument() {
        QFile f(inst.path(QStringLiteral("sjhf.args")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The unit codes joined by commas, so one string shows which state of the database is in
    // place.
    QString rows() { return inst.value(QStringLiteral("select group_concat(unit_code) from userlist")); }

    QString usb, backup;
};

TEST_F(OlderRestoreWindows, TheFileWindowHandsAChosenVembDbToTheScript) {
    auto w = showWindow<w_sjhf1>();
    // The first choice has the name used by the newer windows, the second is a cancelled dialog.
    // This window gives both the same message.
    for (const std::optional<QString> &refused :
         {std::optional<QString>(rt::joinPath(usb, QStringLiteral("old/vemb10.db"))), std::optional<QString>()}) {
        boxes.clear();
        nextFile = refused;
        w->cb_1->click();
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("您选择的文件非数据库份文件！")});
        EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统信息"));
        EXPECT_FALSE(w->cb_3->isEnabled());
    }
    nextFile = backup;
    w->cb_1->click();
    EXPECT_TRUE(w->cb_3->isEnabled());
    EXPECT_EQ(w->sle_1->text(), backup);
    boxes.clear();
    boxes.answer(1);
    w->cb_3->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("备份库即将覆盖当前库，继续吗?")});
    // The script received the path exactly as chosen, and the single row 101 below shows that its
    // copy is the database now in use.
    EXPECT_EQ(scriptArgument(), backup);
    ASSERT_TRUE(sqlca.isConnected());
    EXPECT_EQ(rows(), QStringLiteral("101"));

    // Without the script nothing is disconnected, and the user is told.
    ASSERT_TRUE(rt::fileDelete(vemb::restoreScriptPath()));
    boxes.answer(1);
    w->cb_3->click();
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("没有找到数据恢复程序")));
    // A missing script has to be noticed before the connection is given up, or the program would
    // be left without a database.
    EXPECT_TRUE(sqlca.isConnected());
}

TEST_F(OlderRestoreWindows, TheFolderWindowAppendsVembDbToTheChosenPath) {
    auto w = showWindow<w_sjhf2>();
    EXPECT_FALSE(w->cb_2->isEnabled());
    EXPECT_FALSE(w->cb_3->isEnabled());
    // Added after the window was shown and still found as row 1, because the drive list is filled
    // when its button is pressed.
    addDrive(QStringLiteral("gone"));
    ASSERT_TRUE(QDir(drives.last().root).removeRecursively());

    // A drive that cannot be listed.
    w->cb_1->click();
    choose(w->lb_2, 1);
    // Choosing a drive does not test whether its folder exists. That happens on the next click,
    // which reports the path as invalid.
    EXPECT_TRUE(w->cb_3->isEnabled());
    w->cb_3->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("非法路径")});
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("警告"));

    // The root of a drive, then a folder below it.
    struct Step {
        bool folder;
        QString expected;
    };
    // The first step leads to usb/vemb.db, which does not exist, and the second through the folder
    // old to the prepared backup. The window adds the file name itself in both.
    for (const Step &s : {Step{false, rt::joinPath(usb, QStringLiteral("vemb.db"))}, Step{true, backup}}) {
        // Each round starts with the drive again, so the path left by the previous one is replaced
        // before a folder is added to it.
        w->cb_1->click();
        choose(w->lb_2, 0);
        if (s.folder) {
            w->cb_2->click();
            choose(w->lb_1, 0);
        }
        boxes.clear();
        boxes.answer(1);
        w->cb_3->click();
        if (!s.folder) {
            // There is no vemb.db at the root.
            EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("备份数据文件不存在：") + s.expected));
            continue;
        }
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("备份库即将覆盖当前库，继续吗?")});
        // The argument is the folder path with vemb.db appended, although the user chose no file.
        EXPECT_EQ(scriptArgument(), s.expected);
        ASSERT_TRUE(sqlca.isConnected());
        EXPECT_EQ(rows(), QStringLiteral("101"));
    }
}

TEST_F(OlderRestoreWindows, TheFolderWindowRefusesAnEmptyPath) {
    auto w = showWindow<w_sjhf2>();
    // Without a path the button is disabled, and click() does nothing on a disabled button. It is
    // enabled by force to reach the window's own check for an empty path.
    w->cb_3->setEnabled(true);
    w->cb_3->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("请输入传输目录")});
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("警告"));
    EXPECT_TRUE(sqlca.isConnected());
}

} // namespace
