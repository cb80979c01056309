// The drive and directory picker: its steps on folders standing in for
// drives, and its binding to a window's controls.

#include "runtime/fileops.h"
#include "shared/drivepicker.h"
#include "support/printers.h"
#include "shared/ui/drivepickercontrols.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using vemb::Drive;
using vemb::DrivePicker;
using Shown = DrivePicker::Shown;

// Three "drives": a with the folders data and tools (and a hidden folder
// and a file, which are never listed), b without folders, gone which cannot
// be listed.
class PickerDrives : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        QDir d(tmp.path());
        // mkpath makes the parents too, so a comes into being with its first subfolder. Nothing
        // creates gone, which is what makes it unlistable.
        for (const char *p : {"a/data", "a/tools", "a/.hidden", "b"})
            ASSERT_TRUE(d.mkpath(QString::fromLatin1(p)));
        ASSERT_TRUE(rt::writeFileAtomically(tmp.filePath(QStringLiteral("a/file.txt")), "x"));
        // Only b is marked read-only; the test of the controls looks for that mark in the drive
        // its signal carries.
        drives = {{root("a"), QStringLiteral("A"), false, false},
                  {root("b"), QString(), true, false},
                  {root("gone"), QString(), false, false}};
        // The source is shared by the whole program, and the function installed here holds this
        // fixture's address. TearDown therefore has to put the previous one back before the
        // fixture is destroyed.
        previous = vemb::setDriveSource([this] { return drives; });
    }
    void TearDown() override { vemb::setDriveSource(previous); }
    QString root(const char *name) const { return tmp.filePath(QString::fromLatin1(name)); }

    QTemporaryDir tmp;
    QList<Drive> drives;
    vemb::DriveSource previous;
};

// RemoveA deletes the folder of drive a between two steps, as if a medium had been pulled out
// while the picker is in use.
enum class Op { OpenDrives, Drive, OpenDirs, Dir, RemoveA };
struct Step {
    Op op;
    // Steps that only press a button leave this at -1; for a drive choice, -1 means that no row is
    // selected.
    int row = -1;
};
struct PickerCase {
    const char *name;
    std::vector<Step> steps;
    const char *path;    // relative to the temporary folder; nullptr: path field untouched ("")
    Shown shown;
    QStringList listed;  // the directory list after the steps
};

TEST_F(PickerDrives, StepsGiveARootOrOneFolderBelowIt) {
    const std::vector<PickerCase> cases = {
        {"a drive alone gives its root", {{Op::OpenDrives}, {Op::Drive, 0}}, "a", Shown::None, {}},
        {"a folder below the drive",
         {{Op::OpenDrives}, {Op::Drive, 0}, {Op::OpenDirs}, {Op::Dir, 0}}, "a/data", Shown::None,
         {QStringLiteral("data"), QStringLiteral("tools")}},
        {"a second folder replaces the first and never goes deeper",
         {{Op::OpenDrives}, {Op::Drive, 0}, {Op::OpenDirs}, {Op::Dir, 0}, {Op::OpenDirs}, {Op::Dir, 1}},
         "a/tools", Shown::None, {QStringLiteral("data"), QStringLiteral("tools")}},
        {"the directory list shows only when it holds a folder",
         {{Op::OpenDrives}, {Op::Drive, 1}, {Op::OpenDirs}}, "b", Shown::None, {}},
        {"an unlistable drive opens nothing", {{Op::OpenDrives}, {Op::Drive, 2}, {Op::OpenDirs}}, "gone",
         Shown::None, {}},
        {"before any drive the directory button opens nothing", {{Op::OpenDirs}}, nullptr, Shown::None, {}},
        {"another drive replaces the root",
         {{Op::OpenDrives}, {Op::Drive, 0}, {Op::OpenDrives}, {Op::Drive, 1}}, "b", Shown::None, {}},
        {"no drive selected keeps the last one",
         {{Op::OpenDrives}, {Op::Drive, 0}, {Op::OpenDrives}, {Op::Drive, -1}}, "a", Shown::None, {}},
        {"the directory button closes the drive list",
         {{Op::OpenDrives}, {Op::Drive, 1}, {Op::OpenDrives}, {Op::OpenDirs}}, "b", Shown::None, {}},
        {"the drive button closes the directory list",
         {{Op::OpenDrives}, {Op::Drive, 0}, {Op::OpenDirs}, {Op::OpenDrives}}, "a", Shown::Drives,
         {QStringLiteral("data"), QStringLiteral("tools")}},
        {"an open directory list stays open, empty, when its root went away",
         {{Op::OpenDrives}, {Op::Drive, 0}, {Op::OpenDirs}, {Op::RemoveA}, {Op::OpenDirs}}, "a",
         Shown::Directories, {}},
    };
    for (const PickerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have deleted drive a, so its two folders are made again where
        // needed. mkpath also succeeds for a folder that is already there.
        ASSERT_TRUE(QDir(root("a")).exists() || QDir(tmp.path()).mkpath(QStringLiteral("a/data")));
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("a/tools")));
        // A new picker for each case, so no root or open list carries over from the one before.
        DrivePicker p;
        QString field;
        for (const Step &s : c.steps) {
            switch (s.op) {
            case Op::OpenDrives:
                p.openDriveList();
                EXPECT_EQ(p.shown(), Shown::Drives);
                EXPECT_EQ(p.drives(), drives);
                break;
            case Op::Drive:
                field = p.chooseDrive(s.row);
                // Taken over without a check: with row -1 the picker answers with the root it
                // already had, so the field stays at a.
                break;
            case Op::OpenDirs:
                p.openDirectoryList();
                break;
            case Op::Dir:
                // No path means no choice was made, and the field keeps its text. A path is built
                // from the root, not from the folder chosen before: after a/data, row 1 gives
                // a/tools and not a/data/tools.
                if (auto path = p.chooseDirectory(s.row))
                    field = *path;
                break;
            case Op::RemoveA:
                ASSERT_TRUE(QDir(root("a")).removeRecursively());
                break;
            }
        }
        // A null and an empty QString compare equal, so the case without a path expects an
        // untouched field.
        EXPECT_EQ(field, c.path ? root(c.path) : QString());
        EXPECT_EQ(p.shown(), c.shown);
        EXPECT_EQ(p.directories(), c.listed);
    }
}

TEST_F(PickerDrives, PickersOfOneWindowShareTheirRoot) {
    // This local variable hides the fixture's function of the same name, which is why the last
    // check has to write this->root.
    auto root = std::make_shared<vemb::PickerRoot>();
    DrivePicker page1(root), page2(root);
    page2.openDriveList();
    page2.chooseDrive(0);
    // page1 has chosen no drive itself; it can list folders only because page2 set the root that
    // both hold.
    page1.openDirectoryList();
    EXPECT_EQ(page1.shown(), Shown::Directories);
    // Folders are listed by name, data before tools, so row 1 is tools.
    EXPECT_EQ(page1.chooseDirectory(1), rt::joinPath(this->root("a"), QStringLiteral("tools")));
}

TEST(MachineDrives, TheHomeFolderComesFirstAndEveryDriveIsAFolder) {
    // No fixture here, so this asks the real machine. The checks name only what holds on any of
    // them, not particular drives.
    const QList<Drive> list = vemb::machineDrives();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_TRUE(list.front().home);
    EXPECT_EQ(list.front().root, QDir::homePath());
    for (const Drive &d : list) {
        SCOPED_TRACE(qPrintable(d.root));
        EXPECT_TRUE(QFileInfo(d.root).isDir());
        EXPECT_FALSE(d.root.startsWith(u"/proc") || d.root.startsWith(u"/sys"));
        // Counts equal entries: a drive that is listed twice, such as the home folder under a
        // second heading, would give 2.
        EXPECT_EQ(list.count(d), 1);
    }
}

TEST(PickerItems, DrivesAndFoldersReadAsTheListsShowThem) {
    // The drive in this example has no name, so its root stands between the marks.
    EXPECT_EQ(vemb::driveItemText({QStringLiteral("/media/usb"), {}, false, false}),
              QStringLiteral("[-/media/usb-]"));
    EXPECT_EQ(vemb::directoryItemText(QStringLiteral("数据")), QStringLiteral("[数据]"));
}

// The picker on a window's controls.
class PickerControls : public PickerDrives {
protected:
    void SetUp() override {
        // The fixture's drives have to be installed before the picker is built and asks for them.
        PickerDrives::SetUp();
        host.resize(600, 400);
        // The widgets are children of host, which deletes them when the fixture goes.
        cb_1 = new QPushButton(QStringLiteral("选择驱动器"), &host);
        cb_2 = new QPushButton(QStringLiteral("选择目录"), &host);
        lb_2 = new QListWidget(&host);
        lb_1 = new QListWidget(&host);
        sle_1 = new QLineEdit(&host);
        // Starts disabled so that the test can see the choice of a drive enable it.
        cb_2->setEnabled(false);
        picker = new vemb::DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1);
        // A child counts as visible only while its window is shown, so without this the visibility
        // checks would fail for open lists too. Both lists still start hidden, because the picker
        // was attached first.
        host.show();
    }
    // Selects as a user's click would, through the list's own selection. The row has to exist,
    // since item gives null beyond the end; the tests check the count first.
    void select(QListWidget *list, int row) { list->item(row)->setSelected(true); }

    QWidget host;
    QPushButton *cb_1, *cb_2;
    QListWidget *lb_2, *lb_1;
    QLineEdit *sle_1;
    vemb::DrivePickerControls *picker;
};

TEST_F(PickerControls, ClicksAndChoicesFillThePathField) {
    EXPECT_FALSE(lb_2->isVisible());
    EXPECT_FALSE(lb_1->isVisible());
    // The spies record only what is emitted after they are made, so they have to stand before the
    // first click.
    QSignalSpy chosen(picker, &vemb::DrivePickerControls::driveChosen);
    QSignalSpy folder(picker, &vemb::DrivePickerControls::directoryChosen);

    cb_1->click();
    EXPECT_TRUE(lb_2->isVisible());
    ASSERT_EQ(lb_2->count(), 3);
    EXPECT_EQ(lb_2->item(0)->text(), vemb::driveItemText(drives[0]));
    select(lb_2, 1);
    EXPECT_TRUE(cb_2->isEnabled());
    EXPECT_FALSE(lb_2->isVisible());
    EXPECT_EQ(sle_1->text(), root("b"));
    ASSERT_EQ(chosen.count(), 1);
    // First signal, first argument: the whole drive is passed on, and row 1 is b, the read-only
    // one.
    EXPECT_TRUE(chosen[0][0].value<Drive>().readOnly);

    // A typed path stays until a list choice replaces it.
    sle_1->setText(QStringLiteral("/somewhere/else"));
    cb_2->click();   // b has no folders
    EXPECT_FALSE(lb_1->isVisible());
    EXPECT_EQ(sle_1->text(), QStringLiteral("/somewhere/else"));

    cb_1->click();
    select(lb_2, 0);
    // Drive a has folders, so the same button that opened nothing for b now shows the list.
    cb_2->click();
    EXPECT_TRUE(lb_1->isVisible());
    ASSERT_EQ(lb_1->count(), 2);
    EXPECT_EQ(lb_1->item(1)->text(), QStringLiteral("[tools]"));
    cb_1->click();   // the drive button closes the directory list
    EXPECT_FALSE(lb_1->isVisible());
    EXPECT_TRUE(lb_2->isVisible());
    cb_2->click();   // and the directory button the drive list
    EXPECT_FALSE(lb_2->isVisible());
    select(lb_1, 1);
    EXPECT_FALSE(lb_1->isVisible());
    EXPECT_EQ(sle_1->text(), rt::joinPath(root("a"), QStringLiteral("tools")));
    EXPECT_EQ(picker->path(), sle_1->text());
    // One signal in the whole run: neither the typed path nor the click on the folderless drive
    // counted as choosing a directory.
    ASSERT_EQ(folder.count(), 1);
    EXPECT_EQ(folder[0][0].toString(), sle_1->text());
}

} // namespace
