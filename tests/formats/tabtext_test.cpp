/*
 * Rows of QVariant go through writeTabText into GBK bytes and through readTabText back into rows,
 * both steered by a layout that gives each column a type, a length and a scale. The tests compare
 * the bytes with literal text, the rows with the rows that went in, and the file with what
 * Python's csv module makes of it. A refused call yields no value and fills a TabTextError, whose
 * line, column and reason are checked. Results are asserted before they are dereferenced in most
 * tests, because a failed call leaves nothing to read.
 */
#include "formats/codec.h"
#include "formats/tabtext.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using rt::ColType;

// For Char the third member is a width in GBK bytes, so "name" holds ten Chinese characters. For
// Numeric the last two are total digits and decimals: 9 and 2 leave seven integer digits, so
// 1234567 fits and 12345678 is refused.
const rt::TabLayout kLayout = {
    {QStringLiteral("code"), ColType::Char, 3, 0},
    {QStringLiteral("name"), ColType::Char, 20, 0},
    {QStringLiteral("amount"), ColType::Numeric, 9, 2},
    {QStringLiteral("count"), ColType::Integer, 0, 0},
    {QStringLiteral("day"), ColType::Date, 0, 0},
};

// Dereferences without a check, so it may be given only text that GBK can hold.
QByteArray gbk(const QString &s) { return *rt::toGbk(s); }

TEST(TabText, WritesGbkFieldsWithCrLfAndQuotesOnlyWhereNeeded) {
    struct Case {
        const char *what;
        QVariantList row;
        QString line;   // expected, before GBK encoding, without CR LF
    };
    // The layout's scale of 2 turns 0.1 + 0.2 (0.30000000000000004) into 0.30, and dropping the
    // trailing zero leaves 0.3. A quote mark forces quoting only at the start of a field; once a
    // field is quoted, each quote mark inside is doubled.
    const std::vector<Case> cases = {
        {"plain values", {u"001"_qs, u"北京大学"_qs, 12.5, 3, QDate(2024, 2, 29)}, u"001\t北京大学\t12.5\t3\t2024-02-29"_qs},
        {"null and empty are both empty", {QVariant(), u""_qs, QVariant(), QVariant(), QVariant()}, u"\t\t\t\t"_qs},
        {"numbers without exponent or trailing zeros", {u"a"_qs, u"b"_qs, 1234567.0, -7, QVariant()},
         u"a\tb\t1234567\t-7\t"_qs},
        {"scale rounds", {u"a"_qs, u"b"_qs, 0.1 + 0.2, 0, QVariant()}, u"a\tb\t0.3\t0\t"_qs},
        {"tab inside", {u"a"_qs, u"x\ty"_qs, QVariant(), QVariant(), QVariant()}, u"a\t\"x\ty\"\t\t\t"_qs},
        {"line break inside", {u"a"_qs, u"x\r\ny"_qs, QVariant(), QVariant(), QVariant()}, u"a\t\"x\r\ny\"\t\t\t"_qs},
        {"leading quote doubled", {u"a"_qs, u"\"q\" z"_qs, QVariant(), QVariant(), QVariant()},
         u"a\t\"\"\"q\"\" z\"\t\t\t"_qs},
        {"inner quote alone stays plain", {u"a"_qs, u"5\" disk"_qs, QVariant(), QVariant(), QVariant()},
         u"a\t5\" disk\t\t\t"_qs},
    };
    for (const Case &c : cases) {
        rt::TabTextError err;
        auto bytes = rt::writeTabText({c.row}, kLayout, QString(), &err);
        ASSERT_TRUE(bytes) << c.what << ": " << qPrintable(err.message());
        EXPECT_EQ(*bytes, gbk(c.line) + "\r\n") << c.what;
    }
}

TEST(TabText, NoRowsGiveAZeroByteFileAndReadBackAsEmpty) {
    auto bytes = rt::writeTabText({}, kLayout);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->isEmpty());
    auto rows = rt::readTabText(*bytes, kLayout, u"x.txt"_qs);
    ASSERT_TRUE(rows);
    // The flag marks a file of zero bytes, not one without rows: a lone CR LF also gives no rows
    // but leaves it false.
    EXPECT_TRUE(rows->emptyFile);
    EXPECT_TRUE(rows->rows.empty());
}

TEST(TabText, RoundTripsEveryKindOfValue) {
    // The last row pairs zeros with a null date, so a zero that came back as null would be
    // noticed.
    const std::vector<QVariantList> in = {
        {u"001"_qs, u"中文 \"引\"号"_qs, 99.99, 2147483647, QDate(1999, 12, 31)},
        {u"002"_qs, u"\"开头\""_qs, -0.5, -1, QVariant()},
        {u"003"_qs, u"多\n行\r\n文本\t制表"_qs, QVariant(), QVariant(), QDate(2000, 1, 1)},
        {u""_qs, u""_qs, 0.0, 0, QVariant()},
    };
    auto bytes = rt::writeTabText(in, kLayout);
    ASSERT_TRUE(bytes);
    rt::TabTextError err;
    auto back = rt::readTabText(*bytes, kLayout, u"m.txt"_qs, &err);
    ASSERT_TRUE(back) << qPrintable(err.message());
    ASSERT_EQ(back->rows.size(), in.size());
    for (size_t r = 0; r < in.size(); ++r) {
        for (int c = 0; c < 5; ++c) {
            const QVariant &want = in[r][c];
            const QVariant &got = back->rows[r][c];
            // The file writes null and empty alike. Number and date columns read an empty field
            // back as null, while the two text columns read it as an empty string, so validity is
            // compared only from column 2 on.
            if (c >= 2) {
                EXPECT_EQ(want.isValid(), got.isValid()) << r << "," << c;
                if (want.isValid()) {
                    EXPECT_EQ(got.toString(), want.toString()) << r << "," << c;
                }
            } else {
                EXPECT_EQ(got.toString(), want.toString()) << r << "," << c;
                EXPECT_FALSE(got.toString().isNull()) << "an empty text field is \"\", not null";
            }
        }
    }
}

TEST(TabText, ReadsLfEndsAMissingLastEndAndTrailingEmptyLines) {
    // A length of 0 puts no zero-byte limit on a Char column: texts of up to four bytes are read
    // through it here.
    const rt::TabLayout two = {{u"a"_qs, ColType::Char, 0, 0}, {u"b"_qs, ColType::Char, 0, 0}};
    // The number is the count of rows expected. Empty lines at the end are dropped instead of
    // being refused for having too few fields, and a line end inside quotes does not end the row.
    const std::vector<std::pair<QByteArray, int>> cases = {
        {"x\ty\r\nz\tw\r\n", 2},
        {"x\ty\nz\tw\n", 2},
        {"x\ty\r\nz\tw", 2},
        {"x\ty\r\n\r\n\n", 1},
        {"\r\n", 0},
        {"\"a\r\nb\"\tc\r\n", 1},
    };
    for (const auto &[bytes, n] : cases) {
        rt::TabTextError err;
        auto rows = rt::readTabText(bytes, two, u"t"_qs, &err);
        ASSERT_TRUE(rows) << bytes.constData() << qPrintable(err.message());
        EXPECT_EQ(static_cast<int>(rows->rows.size()), n) << bytes.constData();
        EXPECT_FALSE(rows->emptyFile);
    }
    // The CR LF inside the quotes must come back as it was, not shortened to LF.
    auto rows = rt::readTabText("\"a\r\nb\"\tc\r\n", two, u"t"_qs);
    EXPECT_EQ(rows->rows[0][0].toString(), u"a\r\nb"_qs);
}

TEST(TabText, ReadsGb18030BeyondGbk) {
    // The first four bytes, 95 32 82 36, are one character and 41 is the letter A, so five bytes
    // fit the width of 10.
    const rt::TabLayout one = {{u"a"_qs, ColType::Char, 10, 0}};
    // U+20000 (a CJK Extension B character) is four bytes in GB18030.
    QByteArray bytes = QByteArray::fromHex("9532823641") + "\r\n";
    auto rows = rt::readTabText(bytes, one, u"t"_qs);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rows[0][0].toString(), QString::fromUtf16(u"\U00020000A"));
}

// Short GBK names are often well-formed UTF-8 by chance: "委员" is CE AF D4 B1,
// "郑伟" D6 A3 CE B0.  They are GBK all the same and must be read as such.
TEST(TabText, GbkThatHappensToBeWellFormedUtf8IsReadAsGbk) {
    for (const QString &name : {u"委员"_qs, u"郑伟"_qs, u"委员 郑伟"_qs}) {
        const QByteArray bytes = "001\t" + gbk(name) + "\t1\t2\t\r\n";
        // Guards the premise: if these bytes were not well-formed UTF-8, the test would prove
        // nothing.
        ASSERT_TRUE(rt::isValidUtf8(bytes)) << qPrintable(name);
        rt::TabTextError err;
        auto rows = rt::readTabText(bytes, kLayout, u"jdmd101.TXT"_qs, &err);
        ASSERT_TRUE(rows) << qPrintable(err.message());
        EXPECT_EQ(rows->rows.at(0).at(1).toString(), name);
    }
}

TEST(TabText, RefusesBadInputNamingMemberLineAndColumn) {
    struct Case {
        const char *what;
        QByteArray bytes;
        long line;
        // Lines and columns count from 1; column 0 means that the line as a whole is wrong, as
        // with a wrong number of fields.
        int column;
        const char *reasonPart;
    };
    const QByteArray ok = gbk(u"001\t名称\t1.5\t2\t2020-01-01\r\n"_qs);
    // Eleven Chinese characters make 22 bytes, two over the limit of 20. The UTF-8 mark is a
    // literal of its own because the digits of 013 would otherwise be taken into the hex escape,
    // and the binary case passes its size because it contains zero bytes.
    const std::vector<Case> cases = {
        {"too few fields", ok + "002\tx\t1\r\n", 2, 0, "应有5个字段"},
        {"too many fields", ok + ok.left(ok.size() - 2) + "\tmore\r\n", 2, 0, "实有6个"},
        {"not GBK bytes", ok + "003\tab\xFF\xFF\t1\t2\t2020-01-01\r\n", 2, 2, "不是GBK"},
        {"wider than the column", ok + gbk(u"004\t一二三四五六七八九十一\t1\t2\t\r\n"_qs), 2, 2, "超过了规定的20字节"},
        {"code too wide", "0055\tx\t\t\t\r\n", 1, 1, "超过了规定的3字节"},
        {"unterminated quote", ok + "006\t\"open\t1\t2\t\r\n", 2, 2, "引号没有结束"},
        {"text after a closing quote", "007\t\"a\"b\t1\t2\t\r\n", 1, 2, "多余的字符"},
        {"not a number", "008\tx\t1,5\t2\t\r\n", 1, 3, "不是数字"},
        {"too many decimals", "009\tx\t1.555\t2\t\r\n", 1, 3, "小数位数"},
        {"integer part too long", "010\tx\t12345678\t2\t\r\n", 1, 3, "整数部分"},
        {"not a whole number", "011\tx\t1\t2.5\t\r\n", 1, 4, "整数"},
        {"bad date", "012\tx\t1\t2\t2020-02-30\r\n", 1, 5, "日期"},
        {"utf-8 file", "\xEF\xBB\xBF" "013\tx\t1\t2\t\r\n", 1, 1, "UTF-8"},
        {"utf-8 text without a mark", "013\tx\t1\t2\t\r\n014\t\xE5\x8C\x97\xE5\x8C\x97\t1\t2\t\r\n", 2, 2, "不是GBK"},
        {"binary file", QByteArray("PK\x03\x04\0\0", 6), 1, 1, "不是文本文件"},
    };
    for (const Case &c : cases) {
        rt::TabTextError err;
        auto rows = rt::readTabText(c.bytes, kLayout, u"xsjg.TXT"_qs, &err);
        EXPECT_FALSE(rows) << c.what;
        EXPECT_EQ(err.member, u"xsjg.TXT"_qs) << c.what;
        EXPECT_EQ(err.line, c.line) << c.what;
        EXPECT_EQ(err.column, c.column) << c.what;
        EXPECT_TRUE(err.reason.contains(QString::fromUtf8(c.reasonPart))) << c.what << ": " << qPrintable(err.reason);
        EXPECT_TRUE(err.message().startsWith(u"xsjg.TXT 第"_qs)) << qPrintable(err.message());
    }
}

TEST(TabText, RefusesCharactersOutsideGbkNamingRowAndColumn) {
    rt::TabTextError err;
    auto bytes = rt::writeTabText({{u"001"_qs, u"好"_qs}, {u"002"_qs, u"ok \U0001F600"_qs}}, kLayout, u"gljg.TXT"_qs, &err);
    EXPECT_FALSE(bytes);
    EXPECT_EQ(err.line, 2);
    EXPECT_EQ(err.column, 2);
    EXPECT_EQ(err.columnName, u"name"_qs);
    EXPECT_TRUE(err.message().contains(u"\U0001F600"_qs)) << qPrintable(err.message());
}

TEST(TabText, PythonsCsvReaderReadsWhatWeWrite) {
    const std::vector<QVariantList> in = {
        {u"001"_qs, u"北京\t大学"_qs, 1.25, 1, QDate(2020, 5, 6)},
        {u"002"_qs, u"\"引\"号"_qs, QVariant(), QVariant(), QVariant()},
        {u"003"_qs, u"两\r\n行"_qs, 3.0, 2, QVariant()},
    };
    auto bytes = rt::writeTabText(in, kLayout);
    ASSERT_TRUE(bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"m.txt"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*bytes);
    // Closing flushes the buffered bytes to disk before Python opens the file.
    f.close();
    QProcess py;
    // newline='' stops Python from translating the CR LF inside the quoted field. json.dumps
    // escapes everything outside ASCII, so the output does not depend on the console encoding.
    py.start(u"/usr/bin/python3"_qs,
             {u"-c"_qs, u"import csv,sys,json\n"
                        "rows=list(csv.reader(open(sys.argv[1],encoding='gbk',newline=''),delimiter='\\t'))\n"
                        "print(json.dumps(rows))"_qs,
              path});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    EXPECT_EQ(out, uR"([["001", "\u5317\u4eac\t\u5927\u5b66", "1.25", "1", "2020-05-06"], )"
                   uR"(["002", "\"\u5f15\"\u53f7", "", "", ""], ["003", "\u4e24\r\n\u884c", "3", "2", ""]])"_qs);
}

} // namespace
