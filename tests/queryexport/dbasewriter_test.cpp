/*
 * Writes dBASE tables through rt::DbaseWriter and checks them from two sides: the raw bytes of the
 * .dbf and .dbt, and the JSON that python3-dbf gives for the same table. A writer is opened on
 * both paths, takes records one at a time and must be finished before the files are read. Two
 * further tests call the helpers for byte-wise cutting and for field naming directly, without a
 * file.
 */
#include "formats/dbasewriter.h"

#include "dbfread.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using qtest::field;
using qtest::readDbf;
using qtest::value;

// The order matters: errorField() and the rows of the tests count fields by their position here,
// from 0. The date and memo fields give length 0 because the writer sets their widths itself; they
// read back as 8 and 10.
std::vector<rt::DbaseField> someFields() {
    return {
        {QStringLiteral("item_4"), 'C', 10, 0},  {QStringLiteral("item_3"), 'C', 9, 0},
        {QStringLiteral("item_151"), 'N', 11, 2}, {QStringLiteral("item_45"), 'N', 11, 0},
        {QStringLiteral("item_121"), 'D', 0, 0},  {QStringLiteral("item_13"), 'M', 0, 0},
    };
}

TEST(DbaseWriter, ReadBackByARealReader) {
    QTemporaryDir dir;
    const QString dbf = dir.filePath(QStringLiteral("t.dbf")), dbt = dir.filePath(QStringLiteral("t.dbt"));
    // The fixed date makes the header's date bytes predictable.
    rt::DbaseWriter w(someFields(), QDate(2026, 12, 29));
    ASSERT_TRUE(w.open(dbf, dbt)) << qPrintable(w.error());
    // A memo longer than two blocks, with line ends of every kind.
    QString longMemo;
    // Each line takes five GBK bytes plus its digits, so the 300 lines come to 2290 bytes. Their
    // bare LF ends differ from the CR LF of the first row's memo.
    for (int i = 0; i < 300; ++i)
        longMemo += QStringLiteral("第%1行\n").arg(i);
    // The values sit at the edges of their fields: -2147483648 fills all eleven places of N(11,0),
    // and the five characters 甲乙丙丁戊 need ten bytes where item_3 has nine.
    const std::vector<std::vector<QString>> rows = {
        {"2024000001", "科技成果", "1234.5", "42", "2024-03-05", "简短的备注\r\n第二行"},
        // Null number, date and memo; an empty memo.
        {"2024000002", QString(), QString(), QString(), QString(), QString()},
        {"2024000003", "abc", "-0.25", "0", "1999-12-31", longMemo},
        // Nine bytes: the fifth character would be cut in half, so four stay.
        {"2024000004", "甲乙丙丁戊", "9999999.99", "-2147483648", "2000-01-01", QStringLiteral("")},
    };
    for (const auto &r : rows)
        ASSERT_TRUE(w.addRecord(r)) << qPrintable(w.error());
    ASSERT_TRUE(w.finish()) << qPrintable(w.error());
    ASSERT_EQ(w.cuts().size(), 1u);
    // Records are counted from 1 here, and bytes is the length before the cut: ten, of which eight
    // are kept.
    EXPECT_EQ(w.cuts()[0].record, 4);
    EXPECT_EQ(w.cuts()[0].fieldName, QStringLiteral("item_3"));
    EXPECT_EQ(w.cuts()[0].bytes, 10);

    // The header as the format has it.
    const QByteArray h = vtest::readFile(dbf);
    ASSERT_GT(h.size(), 32);
    EXPECT_EQ(static_cast<unsigned char>(h[0]), 0x83);
    // The year is stored as its distance from 1900, so 2026 gives 126; month and day follow as
    // plain numbers.
    EXPECT_EQ(h[1], char(126));
    EXPECT_EQ(h[2], char(12));
    EXPECT_EQ(h[3], char(29));
    EXPECT_EQ(h[4], char(4));
    EXPECT_EQ(static_cast<unsigned char>(h[29]), 0x7A);
    // The 32-byte header start and six 32-byte field descriptors end at offset 224, where the
    // terminator must stand.
    EXPECT_EQ(h.at(32 + 32 * 6), '\x0D');
    EXPECT_EQ(h.back(), '\x1A');
    // The last byte is the end-of-file mark checked above, hence the 1.
    EXPECT_EQ(h.size(), w.headerLength() + 4 * w.recordLength() + 1);
    const QByteArray memo = vtest::readFile(dbt);
    EXPECT_EQ(memo.size() % 512, 0);

    const QJsonObject t = readDbf(dbf);
    ASSERT_FALSE(t.isEmpty());
    EXPECT_EQ(t.value(QStringLiteral("codepage")).toString().left(5), QStringLiteral("cp936"));
    EXPECT_EQ(qtest::fieldNames(t), (QStringList{"item_4", "item_3", "item_151", "item_45", "item_121", "item_13"}));
    EXPECT_EQ(field(t, QStringLiteral("item_3")), (QJsonArray{"item_3", "C", 9, 0}));
    EXPECT_EQ(field(t, QStringLiteral("item_151")), (QJsonArray{"item_151", "N", 11, 2}));
    EXPECT_EQ(field(t, QStringLiteral("item_121")), (QJsonArray{"item_121", "D", 8, 0}));
    EXPECT_EQ(field(t, QStringLiteral("item_13")), (QJsonArray{"item_13", "M", 10, 0}));
    ASSERT_EQ(qtest::recordCount(t), 4);
    EXPECT_EQ(value(t, 0, "item_3").toString().trimmed(), QStringLiteral("科技成果"));
    EXPECT_DOUBLE_EQ(value(t, 0, "item_151").toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(value(t, 0, "item_45").toDouble(), 42);
    EXPECT_EQ(value(t, 0, "item_121").toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(value(t, 0, "item_13").toString(), QStringLiteral("简短的备注\r\n第二行"));
    EXPECT_TRUE(value(t, 1, "item_151").isNull());
    EXPECT_TRUE(value(t, 1, "item_45").isNull());
    EXPECT_TRUE(value(t, 1, "item_121").isNull());
    EXPECT_EQ(value(t, 1, "item_13").toString(), QString());
    EXPECT_DOUBLE_EQ(value(t, 2, "item_151").toDouble(), -0.25);
    // Line ends are written to the memo as CR LF, so the bare LFs put in come back changed.
    QString crlf = longMemo;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(value(t, 2, "item_13").toString(), crlf);
    EXPECT_EQ(value(t, 3, "item_3").toString().trimmed(), QStringLiteral("甲乙丙丁"));
    EXPECT_DOUBLE_EQ(value(t, 3, "item_45").toDouble(), -2147483648.0);
}

TEST(DbaseWriter, RefusedValuesLeaveTheRecordOut) {
    QTemporaryDir dir;
    rt::DbaseWriter w(someFields());
    ASSERT_TRUE(w.open(dir.filePath(QStringLiteral("t.dbf")), dir.filePath(QStringLiteral("t.dbt"))));
    // Each row has one bad value, and field is its index in someFields(). The number 123456789.5
    // needs twelve places once written with two decimals, one more than N(11,2) has.
    const struct {
        std::vector<QString> row;
        int field;
    } bad[] = {
        {{"1", QStringLiteral("😀"), "", "", "", ""}, 1},            // outside GBK
        {{"1", "", "123456789.5", "", "", ""}, 2},                   // wider than N(11,2)
        {{"1", "", "abc", "", "", ""}, 2},                           // not a number
        {{"1", "", "", "", "2024-02-30", ""}, 4},                    // not a date
        {{"1", "", "", "", "", QStringLiteral("a\x1A b")}, 5},       // the memo terminator
    };
    for (const auto &b : bad) {
        EXPECT_FALSE(w.addRecord(b.row));
        EXPECT_EQ(w.errorField(), b.field) << qPrintable(w.error());
    }
    // The same writer goes on after five refusals. The single record read back shows that a
    // refused row leaves nothing behind, even when its last field is the bad one. 2024-02-29 is a
    // real leap day, unlike the date refused above.
    ASSERT_TRUE(w.addRecord({"2", "好", "1", "1", "2024-02-29", "m"}));
    ASSERT_TRUE(w.finish());
    const QJsonObject t = readDbf(dir.filePath(QStringLiteral("t.dbf")));
    ASSERT_EQ(qtest::recordCount(t), 1);
    EXPECT_EQ(value(t, 0, "item_13").toString(), QStringLiteral("m"));
}

TEST(DbaseWriter, CutsOnACharacterBoundary) {
    const QByteArray gbk = QByteArray("a") + QByteArray::fromHex("d6d0cec4") + "b";   // a中文b
    const struct {
        // The text has six bytes with characters starting at 0, 1, 3 and 5. A budget of 2 would
        // split 中, so one byte is kept; a budget of 9 is more than the text and keeps all six.
        qsizetype budget, kept;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {9, 6}};
    for (const auto &c : cases)
        EXPECT_EQ(rt::gbkCutLength(gbk, c.budget), c.kept) << c.budget;
}

TEST(DbaseWriter, FieldNamesAreCutAndKeptUnique) {
    std::vector<rt::DbaseField> before;
    // The first three names share their first ten characters. Each new name is checked against
    // those in before, so it has to be added to the list before the next one is made.
    for (const char *n : {"cgtxxs_qt_sm_yy", "cgtxxs_qt_sm_rj", "cgtxxs_qt_", "short"}) {
        rt::DbaseField f{rt::dbaseFieldName(QString::fromLatin1(n), before), 'C', 1, 0};
        before.push_back(f);
    }
    EXPECT_EQ(before[0].name, QStringLiteral("cgtxxs_qt_"));
    // The number replaces the tenth character instead of being appended, which keeps the name
    // within ten. The third name is exactly ten long and still changes, because the first already
    // holds it.
    EXPECT_EQ(before[1].name, QStringLiteral("cgtxxs_qt1"));
    EXPECT_EQ(before[2].name, QStringLiteral("cgtxxs_qt2"));
    EXPECT_EQ(before[3].name, QStringLiteral("short"));
}

} // namespace
