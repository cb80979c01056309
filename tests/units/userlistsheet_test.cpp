/*
 * Exports the unit sheet in a temporary installation and reads userlist.xls back through freexl to
 * compare it cell by cell. Units are seeded straight into userlist, and the scripted boxes record
 * the messages shown. One test covers an empty and a filled table, the other a file that cannot be
 * written.
 */
#include "units/userlistsheet.h"

#include "support/fixtures.h"
#include "support/scriptedboxes.h"
#include "app/appcontext.h"

#include <QDir>
#include <QFile>
#include <freexl.h>
#include <gtest/gtest.h>

namespace {

// The sheet as freexl reads it: rows of cell texts ("" for an empty cell).
std::vector<QStringList> readSheet(const QString &path) {
    std::vector<QStringList> rows;
    const void *h = nullptr;
    // A file that cannot be opened gives no rows, which differs from an export without units: that
    // still has its heading row.
    if (freexl_open(QFile::encodeName(path).constData(), &h) != FREEXL_OK)
        return rows;
    unsigned n = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) == FREEXL_OK && freexl_worksheet_dimensions(h, &n, &cols) == FREEXL_OK) {
        for (unsigned r = 0; r < n; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
                // Only text cells keep their content. A code such as 101 stored as a number would
                // read back as "" and fail the comparison.
                row << ((v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                            ? QString::fromUtf8(v.value.text_value)
                            : QString());
            }
            rows.push_back(row);
        }
    }
    // fromUtf8 has copied the texts, so the rows outlive the handle.
    freexl_close(h);
    return rows;
}

const QStringList kHeading = {QStringLiteral("单位代码"), QStringLiteral("单位名称"), QStringLiteral("单位地址"),
                              QStringLiteral("Email"), QStringLiteral("单位电话")};

// The address is a QVariant so that a test can store null there.
void addUnit(vtest::TempInstallation &inst, const QString &code, const QString &name, const QVariant &addr,
             const QString &email, const QString &tel, int no) {
    inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_addr, unit_zip, unit_checker, "
                             "unit_email, unit_tel, unit_lrbz, unit_no) values (?, ?, ?, '', '', ?, ?, '0', ?)"),
              {code, name, addr, email, tel, no});
}

TEST(UserlistSheet, HoldsTheHeadingThenTheStoredUnitsByCode) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    vtest::ScriptedBoxes boxes;
    const QString file = inst.path(QStringLiteral("userlist.xls"));

    // No subordinate unit: the heading row only; twice gives the same file.
    for (int i = 0; i < 2; ++i) {
        // The second pass writes over the file left by the first.
        ASSERT_TRUE(vemb::exportUserlistSheet());
        auto rows = readSheet(file);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], kHeading);
    }
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("存储完毕！文件名为userlist.xls,存储在:") + gs_apppath +
                                    QStringLiteral("目录下"));

    // Units go in as 102, 101, A03, so insertion order alone cannot give the expected rows.
    addUnit(inst, QStringLiteral("102"), QStringLiteral("第二研究所"), QStringLiteral("北京市海淀区"),
            QStringLiteral("b@x.cn"), QStringLiteral("010-2"), 2);
    // The null address and the empty email must both come back as empty cells.
    addUnit(inst, QStringLiteral("101"), QStringLiteral("第一研究所"), QVariant(), QString(), QStringLiteral("010-1"), 1);
    addUnit(inst, QStringLiteral("A03"), QStringLiteral("\"引号\"单位"), QStringLiteral("上海"), QStringLiteral("c@x.cn"),
            QString(), 3);
    ASSERT_TRUE(vemb::exportUserlistSheet());
    // Exporting again must replace the rows; appending would give more than the four expected.
    ASSERT_TRUE(vemb::exportUserlistSheet());
    auto rows = readSheet(file);
    const std::vector<QStringList> expected = {
        kHeading,
        {QStringLiteral("101"), QStringLiteral("第一研究所"), QString(), QString(), QStringLiteral("010-1")},
        {QStringLiteral("102"), QStringLiteral("第二研究所"), QStringLiteral("北京市海淀区"), QStringLiteral("b@x.cn"),
         QStringLiteral("010-2")},
        {QStringLiteral("A03"), QStringLiteral("\"引号\"单位"), QStringLiteral("上海"), QStringLiteral("c@x.cn"),
         QString()},
    };
    EXPECT_EQ(rows, expected);
}

// A directory of the same name blocks the file even for an account that may write everywhere,
// which permission bits would not.
TEST(UserlistSheet, AFileThatCannotBeWrittenIsReportedAndNoSuccessShown) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    vtest::ScriptedBoxes boxes;
    // A directory in the way of the file.
    ASSERT_TRUE(QDir(inst.dir()).mkdir(QStringLiteral("userlist.xls")));
    EXPECT_FALSE(vemb::exportUserlistSheet());
    // Exactly one box means no success message accompanies the failure; the assert also guards
    // front() below.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("文件userlist.xls未能存储："))) << qPrintable(boxes.lastText());
    EXPECT_EQ(boxes.calls().front().icon, rt::Icon::Exclamation);
}

} // namespace
