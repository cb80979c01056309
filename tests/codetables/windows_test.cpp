// The code-table windows on screen (offscreen), driven as the user drives
// them.

#include "codetables/ui/codetablewindows.h"
#include "codetables/ui/w_dfjhxx.h"
#include "codetables/ui/w_dfjhxxdc.h"
#include "codetables/ui/w_dfjhxxdr.h"
#include "codetables/ui/w_syst_import.h"
#include "datawindows/definitions.h"
#include "packages.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "support/fixtures.h"
#include "support/lifetime.h"
#include "support/looks.h"
#include "support/scriptedboxes.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        ASSERT_TRUE(files.isValid());
        vemb::registerCodeTableWindows();
        // Notes the class name of each window that is opened through the runtime. Windows made by
        // showWindow are built directly and do not show up in this list.
        rt::setOpenObserver([this](const QString &cls, const rt::WindowParm &) { opened << cls; });
        // Answers every file dialog with nextFile and keeps the request, so a test can check
        // title, filter and extension afterwards. An empty nextFile plays the user who cancels.
        previousFiles = rt::setFileOpenHandler([this](const rt::FileOpenRequest &r) -> std::optional<QString> {
            requests.append(r);
            return nextFile;
        });
        // Offers a single drive whose root is the temporary directory. The pickers therefore list
        // only folders that a test has made there, and item 0 of a drive list is known.
        previousDrives = vemb::setDriveSource([this] {
            return QList<vemb::Drive>{{files.path(), QStringLiteral("测试盘"), false, false}};
        });
    }
    // The lambdas set in SetUp hold this. They have to be taken out here, before the fixture is
    // destroyed, or the next window opened in the program would call into a dead object.
    void TearDown() override {
        rt::setOpenObserver({});
        rt::setFileOpenHandler(previousFiles);
        vemb::setDriveSource(previousDrives);
    }
    template <typename W>
    std::unique_ptr<W> showWindow() {
        // The events are processed once after show so that work the window has queued for its
        // opening is done before the test looks at it.
        auto w = std::make_unique<W>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Reads the database through sqlca as one tab-joined line per row, sorted by the given column.
    // It sees stored data only, not what a window still holds unsaved.
    QStringList rows(const QString &table, const QString &order) { return ctest::tableRows(sqlca, table, order); }

    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    QTemporaryDir files;
    QStringList opened;
    QList<rt::FileOpenRequest> requests;
    // Stays in force until a test changes it, so two dialogs in a row get the same answer.
    std::optional<QString> nextFile;
    rt::FileOpenHandler previousFiles;
    vemb::DriveSource previousDrives;
};

// Walks through one update from the untouched window to the stored table: choose the table, choose
// the package, confirm the import. Each step is expected to enable the button for the next one.
TEST_F(Windows, SystemTableUpdateReplacesATableAndTheFormsShowTheNewNames) {
    auto w = showWindow<w_syst_import>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("更新系统代码表"));
    ASSERT_EQ(w->ddlb_1->count(), 6);
    EXPECT_EQ(w->ddlb_1->itemText(2), QStringLiteral("隶属关系表"));
    EXPECT_EQ(w->ddlb_1->currentIndex(), -1);
    EXPECT_FALSE(w->cb_1->isEnabled());
    EXPECT_FALSE(w->cb_dr->isEnabled());
    EXPECT_FALSE(w->sle_2->isVisible());
    EXPECT_FALSE(w->dw_1->isVisible());
    EXPECT_EQ(w->st_1->text(), QStringLiteral("请选择要更新的系统表:"));

    // Index 2 is the entry checked above. The choice decides both the package name on the button
    // and the definition behind dw_1.
    w->ddlb_1->setCurrentIndex(2);
    EXPECT_TRUE(w->cb_1->isEnabled());
    EXPECT_EQ(w->cb_1->text(), QStringLiteral("请选择导入文件(文件名：lsbwb.zip)"));
    EXPECT_EQ(w->dw_1->DataObject(), QStringLiteral("d_import_lsbw"));

    // The archive is named in capitals while the button asks for lsbwb.zip, so the case of the
    // file name must not matter for the package to be accepted.
    nextFile = ctest::writeZip(files.path(), QStringLiteral("LSBWB.ZIP"),
                               {{QStringLiteral("lsbwb.txt"), ctest::member({"101\t新部委甲", "102\t新部委乙"})}});
    w->cb_1->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, QStringLiteral("导入文件选择:"));
    EXPECT_EQ(requests[0].extension, QStringLiteral("ZIP"));
    EXPECT_EQ(requests[0].filter, QStringLiteral("ZIP files(*.ZIP),*.ZIP"));
    EXPECT_EQ(w->sle_1->text(), *nextFile);
    EXPECT_EQ(w->st_currpath->text(), files.path() + u'/');
    EXPECT_TRUE(w->cb_dr->isEnabled());

    // The answer is queued before the click, because the question comes up and is answered while
    // click() is still running.
    boxes.answer(1);
    w->cb_dr->click();
    // The comparison covers the whole table. Rows from before the update would make it fail, which
    // tells replacing from adding.
    EXPECT_EQ(rows(QStringLiteral("lsbw"), QStringLiteral("bwdm")),
              (QStringList{QStringLiteral("101\t新部委甲"), QStringLiteral("102\t新部委乙")}));
    EXPECT_FALSE(w->sle_2->isVisible());
    EXPECT_TRUE(w->cb_dr->isEnabled());

    // The registration form's drop-down offers the new names.
    rt::DataWindow form;
    form.SetDataObject(dw::definitionRef(u"d_userid"));
    form.SetTransObject(sqlca);
    form.Retrieve();
    form.InsertRow(0);
    form.show();
    auto *bw = qobject_cast<QComboBox *>(form.fieldOf(u"unit_bw"_qs));
    ASSERT_TRUE(bw);
    QStringList names;
    for (int i = 0; i < bw->count(); ++i)
        names << bw->itemText(i);
    EXPECT_TRUE(names.contains(QStringLiteral("新部委甲"))) << qPrintable(names.join(u','));
    // A name from before the update must be gone from the list too, not just joined by the new
    // ones.
    EXPECT_FALSE(names.contains(QStringLiteral("示例：部委一")));
}

TEST_F(Windows, EveryWindowGoesAwayOnScreenWhereverTheCursorIs) {
    QDir(files.path()).mkdir(QStringLiteral("out"));
    // The list holds functions instead of windows, so that the helper can build a window in the
    // same state as often as it needs one.
    const std::vector<std::pair<const char *, vtest::WindowMaker>> windows = {
        {"w_syst_import", [&]() -> std::unique_ptr<QWidget> { return showWindow<w_syst_import>(); }},
        {"w_dfjhxx",
         [&]() -> std::unique_ptr<QWidget> {
             // A plan is chosen before cb_add is pressed, since without one cb_add only answers
             // with a box asking for it.
             auto w = showWindow<w_dfjhxx>();
             w->ddlb_1->setCurrentIndex(0);
             w->cb_add->click();
             return w;
         }},
        {"w_dfjhxxdc with the drive list",
         [&]() -> std::unique_ptr<QWidget> {
             auto w = showWindow<w_dfjhxxdc>();
             w->cb_1->click();
             return w;
         }},
        {"w_dfjhxxdc with the folder list",
         [&]() -> std::unique_ptr<QWidget> {
             auto w = showWindow<w_dfjhxxdc>();
             w->cb_1->click();
             // The drive has to be selected before cb_2, which then goes on to the folders of that
             // drive.
             w->lb_2->item(0)->setSelected(true);
             w->cb_2->click();
             return w;
         }},
        {"w_dfjhxxdr", [&]() -> std::unique_ptr<QWidget> { return showWindow<w_dfjhxxdr>(); }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        // Messages from the previous window are dropped, so each round starts with an empty
        // record.
        boxes.clear();
        EXPECT_GT(vtest::destroyOnScreenFromEachControl(make), 0);
    }
}

// The drive and folder lists of the class export open inside the window and
// above its buttons, also when long folder names widen them.
TEST_F(Windows, TheClassExportsPickerListsStayInsideTheWindowAndClearOfItsButtons) {
    // Twenty long names make the folder list both wide and tall, which is the hard case for
    // fitting it in.
    for (int i = 0; i < 20; ++i)
        QDir().mkpath(files.filePath(QStringLiteral("一个很长很长的导出文件夹名称_%1").arg(i)));
    auto w = showWindow<w_dfjhxxdc>();
    // The helper returns a list of the faults it found. Comparing it with an empty list prints
    // each of them on failure.
    EXPECT_EQ(vtest::pickerPlacementFaults(w->cb_1, w->lb_2, w->cb_2, w->lb_1), QStringList());
}

TEST_F(Windows, SystemTableUpdateRefusesAnotherTablesPackage) {
    auto w = showWindow<w_syst_import>();
    w->ddlb_1->setCurrentIndex(0);
    // Archive and member carry matching names, so the package is refused only because it belongs
    // to another table than the one chosen in ddlb_1.
    nextFile = ctest::writeZip(files.path(), QStringLiteral("xkflb.zip"),
                               {{QStringLiteral("xkflb.txt"), ctest::member({"1\t110\t数学\t110\t\t\t0"})}});
    w->cb_1->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("所选文件非所要的代码文件，请重新选择！"));
    EXPECT_FALSE(w->cb_dr->isEnabled());
    // Pressing cb_1 again and cancelling empties the path.
    nextFile.reset();
    w->cb_1->click();
    EXPECT_TRUE(w->sle_1->text().isEmpty());
    EXPECT_FALSE(w->cb_dr->isEnabled());
}

// Adds three plans and the classes of two of them, then opens the class editor on that data. The
// window is made last so that its lists already find the rows.
class ClassEditorWindow : public Windows {
protected:
    void SetUp() override {
        Windows::SetUp();
        // The installation may bring its own plans. They are removed first, so the list holds
        // exactly the three below.
        inst.exec(QStringLiteral("delete from zdxx where zddm = 'item_126'"));
        inst.exec(QStringLiteral("insert into zdxx (zddm, xxdm, xxmc, sort) values ('item_126', '01', '国家计划', '01'), "
                                 "('item_126', '02', '省/市计划', '02'), ('item_126', '03', '县级计划', '03')"));
        // The values go in by column position: plan, class code, name. A class code begins with
        // the code of its plan, as 021 does for plan 02.
        inst.exec(QStringLiteral("insert into dfjhzdxx values ('02', '021', '甲'), ('02', '022', '乙'), "
                                 "('03', '031', '县甲')"));
        w = showWindow<w_dfjhxx>();
    }
    // Takes the rows from the window's buffer, as code, blank and name. Compare it with rows() to
    // tell what is shown from what is stored.
    QStringList shown() {
        QStringList out;
        for (long i = 1; i <= w->dw_1->RowCount(); ++i)
            out << w->dw_1->GetItemString(i, u"item_41_1"_qs) + u' ' + w->dw_1->GetItemString(i, u"xxmc"_qs);
        return out;
    }
    // Leaves the name in the open cell editor without accepting it, as if the user had not left
    // the cell yet. The window's next action has to pick it up.
    void typeName(long row, const QString &name) {
        ASSERT_EQ(w->dw_1->SetRow(row), 1);
        ASSERT_EQ(w->dw_1->SetColumn(u"xxmc"_qs), 1);
        auto *editor = qobject_cast<QLineEdit *>(w->dw_1->editor());
        ASSERT_TRUE(editor);
        editor->setText(name);
    }
    std::unique_ptr<w_dfjhxx> w;
};

TEST_F(ClassEditorWindow, ChoosesAPlanAddsNamesAndStores) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("定义地方课题来源二级分类"));
    // Three plans exist, but 01, the national one, is not offered.
    ASSERT_EQ(w->ddlb_1->count(), 2);
    // The item text carries the plan code behind 50 blanks and a slash. Choosing this item must
    // give the editor plan 02.
    EXPECT_EQ(w->ddlb_1->itemText(0), QStringLiteral("省/市计划") + QString(50, u' ') + QStringLiteral("/02"));
    EXPECT_EQ(w->ddlb_1->currentIndex(), -1);

    w->cb_add->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请选择地方计划"));

    w->ddlb_1->setCurrentIndex(0);
    EXPECT_EQ(w->editor().plan(), QStringLiteral("02"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("021 甲"), QStringLiteral("022 乙")}));
    w->cb_add->click();
    EXPECT_EQ(w->dw_1->GetRow(), 3);
    EXPECT_EQ(w->dw_1->GetColumnName(), QStringLiteral("xxmc"));
    EXPECT_TRUE(qobject_cast<QLineEdit *>(w->dw_1->editor())) << "the name is ready for typing";
    // The plan already has 021 and 022, so the new class gets the next number, 023.
    EXPECT_EQ(w->dw_1->GetItemString(3, u"item_41_1"_qs), QStringLiteral("023"));
    typeName(3, QStringLiteral("丙"));
    // Removing the first class renumbers at the save.
    w->dw_1->SetRow(1);
    boxes.clear();
    w->cb_del->click();
    w->cb_save->click();
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    // With 021 gone, 022 moves up to 021 and 023 to 022, so the codes run on without a gap.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("021 乙"), QStringLiteral("022 丙")}));
    EXPECT_EQ(rows(QStringLiteral("dfjhzdxx"), QStringLiteral("item_41_1")),
              (QStringList{QStringLiteral("02\t021\t乙"), QStringLiteral("02\t022\t丙"), QStringLiteral("03\t031\t县甲")}));
    // Class 031 was put only into dfjhzdxx by SetUp, yet it appears here. The save therefore
    // carries over the classes of all plans, not just those of the plan being edited.
    EXPECT_EQ(rows(QStringLiteral("ktly_gjjh"), QStringLiteral("xxdm")),
              (QStringList{QStringLiteral("item_41_1\t021\t乙"), QStringLiteral("item_41_1\t022\t丙"),
                           QStringLiteral("item_41_1\t031\t县甲")}));

    // A typed name asks before another plan is shown; "否" drops it.
    typeName(1, QStringLiteral("乙（改）"));
    boxes.answer(2);
    w->ddlb_1->setCurrentIndex(1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据窗中有尚未存盘的信息，是否存盘？"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("031 县甲")});
    EXPECT_EQ(rows(QStringLiteral("dfjhzdxx"), QStringLiteral("item_41_1")).first(), QStringLiteral("02\t021\t乙"));
}

TEST_F(ClassEditorWindow, RefusedSaveOnAPlanChangeKeepsThePlanAndOnExitKeepsTheWindow) {
    // This record uses class 022. Once 021 is deleted, the save would renumber 022 to 021 and
    // leave the record with a code that no longer exists, so the save must be refused.
    inst.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_126, item_41_1) "
                             "values ('A1', '110', '02', '022')"));
    w->ddlb_1->setCurrentIndex(0);
    w->dw_1->SetRow(1);
    w->cb_del->click();
    boxes.answer(1);   // store
    w->ddlb_1->setCurrentIndex(1);
    // The first box asks whether to store, the second refuses and names the class in use.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("022"))) << qPrintable(boxes.lastText());
    // The drop-down had already moved to index 1 and must be set back, or it would name one plan
    // while the rows belong to another. The deletion stays pending and 022 keeps its number.
    EXPECT_EQ(w->ddlb_1->currentIndex(), 0);
    EXPECT_EQ(w->editor().plan(), QStringLiteral("02"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("022 乙")});

    // Esc runs the exit, which asks as well.
    boxes.answer(1);
    // The answer is yes again, so the save is refused again and the window must stay open.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    boxes.answer(2);
    w->cb_exit->click();
    EXPECT_FALSE(w->isVisible());
    // Leaving with no drops the deletion: all three classes are still stored, 021 included.
    EXPECT_EQ(rows(QStringLiteral("dfjhzdxx"), QStringLiteral("item_41_1")).size(), 3);
}

// The export opened from the editor writes the package; the import window
// of a second installation reads it.
TEST_F(ClassEditorWindow, ClassesTravelThroughTheEditorsPackageWindows) {
    QTemporaryDir out;
    // Queued twice: after the window's own open step.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto *dc = qobject_cast<w_dfjhxxdc *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dc);
            EXPECT_EQ(dc->windowTitle(), QStringLiteral("导出地方课题来源二级分类"));
            EXPECT_FALSE(dc->dw_1->isVisible());
            // No plan was chosen in the editor, and the export still holds the classes of both
            // plans.
            EXPECT_EQ(dc->dw_1->RowCount(), 3);
            // The picker: the drive, then a folder below it.
            QDir(files.path()).mkdir(QStringLiteral("out"));
            dc->cb_1->click();
            dc->lb_2->item(0)->setSelected(true);
            dc->cb_2->click();
            dc->lb_1->item(0)->setSelected(true);
            EXPECT_EQ(dc->sle_1->text(), files.filePath(QStringLiteral("out")));
            dc->cb_3->click();
            // cb_3 adds the closing slash, so that appending the package name gives
            // out/dfjhxx.zip.
            EXPECT_EQ(dc->sle_1->text(), files.filePath(QStringLiteral("out")) + u'/');
            dc->cb_4->click();
        });
    });
    // The export window is modal, so this call returns only after it has closed. The steps above
    // had to be queued beforehand, and the locals they refer to are still alive when they run.
    w->cb_export->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("w_dfjhxxdc")});
    EXPECT_TRUE(boxes.lastText().endsWith(QStringLiteral("目录下的dfjhxx.zip文件中。"))) << qPrintable(boxes.lastText());
    const QString zip = files.filePath(QStringLiteral("out/dfjhxx.zip"));
    ASSERT_TRUE(QFile::exists(zip));

    // The other installation.
    vtest::TempInstallation receiver(sqlca);
    // The receiver is built on sqlca, the connection rows() reads from.
    ASSERT_TRUE(receiver.ok());
    auto dr = showWindow<w_dfjhxxdr>();
    EXPECT_EQ(dr->windowTitle(), QStringLiteral("导入地方课题来源二级分类"));
    EXPECT_FALSE(dr->cb_dr->isEnabled());
    nextFile = zip;
    dr->cb_1->click();
    EXPECT_EQ(requests.back().filter, QStringLiteral("files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ"));
    EXPECT_EQ(requests.back().extension, QStringLiteral("ARJ"));
    ASSERT_TRUE(dr->cb_dr->isEnabled()) << qPrintable(boxes.lastText());
    boxes.answer(1);
    dr->cb_dr->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据导入成功!!"));
    // After a successful import the button goes off again, unlike the one in the system table
    // window, which stays enabled.
    EXPECT_FALSE(dr->cb_dr->isEnabled());
    EXPECT_EQ(rows(QStringLiteral("dfjhzdxx"), QStringLiteral("item_41_1")),
              (QStringList{QStringLiteral("02\t021\t甲"), QStringLiteral("02\t022\t乙"), QStringLiteral("03\t031\t县甲")}));
    // The import fills ktly_gjjh as well, just as a save in the editor does.
    EXPECT_EQ(rows(QStringLiteral("ktly_gjjh"), QStringLiteral("xxdm")).size(), 3);
}

} // namespace
