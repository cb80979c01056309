#include "queryexport/ui/w_query.h"
#include "queryexport/ui/w_query_sjdc.h"
#include "queryexport/ui/w_rename.h"

#include "dbfread.h"
#include "formats/archive.h"
#include "qexport_support.h"
#include "app/appcontext.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "support/files.h"
#include "support/lifetime.h"
#include "support/scriptedboxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "runtime/ui/layoutunits.h"
#include "support/mouse.h"
#include "support/pickerdrives.h"

namespace {

using qtest::dirEntries;

class QueryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.db.ok()) << qPrintable(db.db.error());
        db.seed();
        ASSERT_TRUE(out.isValid());
        savedType = gs_usertype;
        rt::registerWindow(QStringLiteral("w_delay"), [this](QWidget *, const rt::WindowParm &) {
            opened << QStringLiteral("w_delay");
            return std::optional<QString>();
        });
    }
    void TearDown() override { gs_usertype = savedType; }

    qtest::QueryDb db{sqlca, "sqlite"};
    QTemporaryDir out;
    std::optional<vemb::UnitLevel> savedType;
    QStringList opened;
    vtest::ScriptedBoxes boxes;
};

TEST_F(QueryWindows, DatabaseFormOnlyForAnAgency) {
    const struct {
        std::optional<QString> type;
        bool shown;
    } cases[] = {{QStringLiteral("1"), true}, {QStringLiteral("2"), false}, {std::nullopt, false}};
    for (const auto &c : cases) {
        gs_usertype = vemb::ownUnitLevel(c.type);
        w_query_sjdc w;
        EXPECT_EQ(!w.cb_5->isHidden(), c.shown);
        EXPECT_FALSE(w.cb_3->isHidden());
        EXPECT_FALSE(w.cb_4->isHidden());
        EXPECT_FALSE(w.cb_2->isEnabled());   // no drive chosen yet
        EXPECT_TRUE(w.sle_1->isReadOnly() || !w.sle_1->isEnabled());
    }
}

TEST_F(QueryWindows, TickedQueryRowsExported) {
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    w_query q;
    ASSERT_TRUE(q.retrieve());
    ASSERT_EQ(q.rowCount(), 3);
    for (const char *k : {"2024000001101", "2024000002101", "2023000003102"})
        q.setTicked(q.rowOf(QString::fromLatin1(k).left(10), QString::fromLatin1(k).mid(10)), true);
    // The condition hides the second one.
    q.applyCondition(QStringLiteral("item_9"), QStringLiteral("甲"));
    EXPECT_EQ(q.chosenKeys().size(), 2u);
    {
        w_query_sjdc w(nullptr, std::nullopt, &q);
        // No path: refused, the focus in the path field.
        w.cb_3->click();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("请输入传输目录"));
        w.sle_1->setText(out.path());
        w.cb_3->click();
        EXPECT_EQ(opened, QStringList{QStringLiteral("w_delay")});
        EXPECT_TRUE(w.sle_1->text().endsWith(u'/'));
        EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("cgsb110.zip"))));
        w.cb_5->click();
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("导出完成！！！"))) << qPrintable(boxes.lastText());
        EXPECT_TRUE(w.st_status->isHidden());
    }
    EXPECT_EQ(qtest::recordCount(qtest::readDbf(out.filePath(QStringLiteral("vemb110.dbf")))), 2);
    // The query keeps its ticks and its condition.
    EXPECT_TRUE(q.isTicked(q.rowOf(QStringLiteral("2024000002"), QStringLiteral("101"))));
    EXPECT_EQ(q.chosenKeys().size(), 2u);
}

// The folder picker worked by mouse at the window's own size, as it opens
// and maximised: drive, folder, then the package written there.
TEST_F(QueryWindows, PicksTheFolderByMouseAndWritesThePackageThere) {
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    w_query q;
    ASSERT_TRUE(q.retrieve());
    q.setTicked(q.rowOf(QStringLiteral("2024000001"), QStringLiteral("101")), true);
    vtest::PickerDrives drives(out.path());
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as opened");
        w_query_sjdc w(nullptr, std::nullopt, &q);
        maximised ? w.showMaximized() : w.show();
        QCoreApplication::processEvents();
        if (!maximised) {
            EXPECT_EQ(w.size(), rt::unitsSize(2560, 1100));
        }
        const int drive = maximised ? 2 : 0;
        const QString folder = drives.folders[maximised ? 1 : 0];
        EXPECT_EQ(vtest::mousePickFolder(w.cb_1, w.lb_2, drives.driveText(drive), w.cb_2, w.lb_1,
                                         drives.folderText(folder)),
                  QStringList());
        EXPECT_EQ(w.sle_1->text(), drives.path(drive, folder));
        EXPECT_EQ(vtest::mouseClickButton(w.cb_3), QString());
        EXPECT_TRUE(QFile::exists(drives.path(drive, folder) + QStringLiteral("/cgsb110.zip")))
            << qPrintable(boxes.lastText());
    }
}

TEST_F(QueryWindows, RenameAsksFirstAndPacksWhole) {
    const QString pkg = out.filePath(QStringLiteral("CGSB110.zip"));
    std::vector<rt::PackMember> m;
    for (const char *n : {"vemb110.TXT", "cgwcr110.TXT", "cgdw110.TXT", "jdmd110.TXT", "zlqk110.TXT"})
        m.push_back(rt::PackMember::fromBytes(QString::fromLatin1(n), "x\r\n"));
    ASSERT_TRUE(rt::packArchive(pkg, rt::ArchiveFormat::Zip, m, rt::PackMode::Replace));
    vtest::writeFile(out.filePath(QStringLiteral("data.zip")), "PK");
    QString answer;
    auto previous = rt::setFileOpenHandler([&](const rt::FileOpenRequest &r) -> std::optional<QString> {
        EXPECT_EQ(r.title, QStringLiteral("请选择要改名的文件:"));
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    });
    w_rename w;
    w.onOpen();
    EXPECT_FALSE(w.cb_1->isEnabled());
    // A cancelled dialog and a foreign file leave the button disabled.
    w.cb_6->click();
    EXPECT_EQ(boxes.count(), 0);
    answer = out.filePath(QStringLiteral("data.zip"));
    w.cb_6->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("所选文件非成果上报文件"));
    EXPECT_TRUE(w.sle_1->text().isEmpty());
    EXPECT_FALSE(w.cb_1->isEnabled());

    answer = pkg;
    w.cb_6->click();
    EXPECT_TRUE(w.cb_1->isEnabled());
    w.sle_2->setText(QStringLiteral("110"));
    w.cb_1->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("新代码与原代码相同，不需要改名!"));
    EXPECT_FALSE(w.cb_1->isEnabled());

    // "No" changes nothing.
    w.cb_6->click();
    w.sle_2->setText(QStringLiteral("456"));
    boxes.answer(2);
    w.cb_1->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("将要上报文件改为cgsb456.zip吗?"));
    EXPECT_EQ(dirEntries(out.path()), (QStringList{"CGSB110.zip", "data.zip"}));

    w.cb_6->click();
    boxes.answer(1);
    w.cb_1->click();
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("上报文件名修改成功!"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(dirEntries(out.path()), (QStringList{"CGSB110.zip", "cgsb456.zip", "data.zip"}));
    rt::setFileOpenHandler(previous);
}

TEST_F(QueryWindows, EveryWindowGoesAwayOnScreenWhereverTheCursorIs) {
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    w_query q;
    ASSERT_TRUE(q.retrieve());
    const vemb::DriveSource previousDrives = vemb::setDriveSource(
        [this] { return QList<vemb::Drive>{{out.path(), QStringLiteral("测试盘"), false, false}}; });
    const std::vector<std::pair<const char *, vtest::WindowMaker>> windows = {
        {"w_query", [] { return std::make_unique<w_query>(); }},
        {"w_query_sjdc with the drive list",
         [&] {
             auto w = std::make_unique<w_query_sjdc>(nullptr, std::nullopt, &q);
             w->show();
             w->cb_1->click();
             return w;
         }},
        {"w_rename", [] { return std::make_unique<w_rename>(); }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        EXPECT_GT(vtest::destroyOnScreenFromEachControl(make), 0);
    }
    vemb::setDriveSource(previousDrives);
}

} // namespace
