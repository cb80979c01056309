/*
 * Cells are set on an XlsWriter, the workbook is saved to a temporary directory, and a separate
 * reader opens the result. Sheet wraps freexl for most of these checks, Python's xlrd takes the
 * strings too long for one record, and the file command identifies the container. Setters and save
 * report failure by returning false and leave the text in error(), so the tests assert each step
 * before going on to the next. Refused input is tested on the writer alone, without saving.
 */
#include "formats/xlswriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <freexl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

namespace {

// A cell as freexl, a reader of its own, sees it.
struct ReadCell {
    unsigned char type = FREEXL_CELL_NULL;
    QString text;
    double number = 0;
};

// Owns the freexl handle and closes it in the destructor, so it is used in place and not copied.
// Check ok() before calling the other readers: they pass the handle on without looking at the
// result of opening.
class Sheet {
public:
    explicit Sheet(const QString &path) {
        // Each step runs only if the one before succeeded, so m_rc keeps the first failure. The
        // temporary byte array from encodeName lives until freexl_open has returned.
        m_rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (m_rc == FREEXL_OK)
            m_rc = freexl_select_active_worksheet(m_handle, 0);
        if (m_rc == FREEXL_OK)
            m_rc = freexl_worksheet_dimensions(m_handle, &m_rows, &m_cols);
    }
    ~Sheet() {
        // Depends on the handle and not on m_rc, because a file that opened must be closed even if
        // selecting the worksheet failed afterwards.
        if (m_handle)
            freexl_close(m_handle);
    }
    bool ok() const { return m_rc == FREEXL_OK; }
    int rc() const { return m_rc; }
    unsigned rows() const { return m_rows; }
    unsigned short columns() const { return m_cols; }
    unsigned info(unsigned short what) const {
        unsigned v = 0;
        freexl_get_info(m_handle, what, &v);
        return v;
    }
    QString name() const {
        const char *n = nullptr;
        freexl_get_worksheet_name(m_handle, 0, &n);
        // Copies the text, so the result does not depend on memory held by freexl.
        return QString::fromUtf8(n);
    }
    ReadCell cell(unsigned row, unsigned short col) const {
        FreeXL_CellValue v;
        ReadCell c;
        if (freexl_get_cell_value(m_handle, row, col, &v) != FREEXL_OK) {
            // Type 0 differs from FREEXL_CELL_NULL, so a cell that could not be read is not
            // mistaken for an empty one.
            c.type = 0;
            return c;
        }
        c.type = v.type;
        switch (v.type) {
        case FREEXL_CELL_INT: c.number = v.value.int_value; break;
        case FREEXL_CELL_DOUBLE: c.number = v.value.double_value; break;
        // freexl delivers dates and times as text, so they share the text branch; a date reads
        // like 2024-02-29.
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: c.text = QString::fromUtf8(v.value.text_value); break;
        default: break;
        }
        return c;
    }

private:
    const void *m_handle = nullptr;
    int m_rc = -1;
    unsigned m_rows = 0;
    unsigned short m_cols = 0;
};

// Accepts text from the shared string table as well as text stored in the cell, since the tests
// care about the content and not about where it is kept.
bool isText(const ReadCell &c) { return c.type == FREEXL_CELL_SST_TEXT || c.type == FREEXL_CELL_TEXT; }

TEST(XlsWriter, CellsReadBackThroughFreexl) {
    using Value = std::variant<std::monostate, QString, double, QDate>;
    struct Case {
        int row, col;
        Value value;
    } cases[] = {
        {0, 0, QStringLiteral("单位代码")},
        {0, 1, QStringLiteral("单位名称")},
        {0, 3, QStringLiteral("Email")},               // column 2 stays empty
        {1, 0, QStringLiteral("101")},                 // a code stays text
        {1, 1, QStringLiteral("北京市科学技术委员会")},
        {1, 3, QStringLiteral("a@b.cn")},
        {2, 0, 42.0},                                  // small integer
        {2, 1, -7.0},
        {2, 2, 3.25},                                  // decimal
        {2, 3, 1234567890123.0},                       // beyond the compact integer form
        {2, 4, -0.001},
        {3, 0, QDate(2024, 2, 29)},
        {3, 1, QDate(1990, 1, 1)},
        {5, 5, QStringLiteral("单位代码")},            // a repeated text, after an empty row
        {6, 0, QStringLiteral("tab\there, \"quotes\"")},
    };
    rt::XlsWriter w(QStringLiteral("userlist"));
    for (const Case &c : cases) {
        // The type held by the variant picks the setter at compile time. T has to be decayed
        // because v arrives as a const reference, which would match none of the types.
        bool ok = std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    return w.setText(c.row, c.col, v);
                else if constexpr (std::is_same_v<T, double>)
                    return w.setNumber(c.row, c.col, v);
                else if constexpr (std::is_same_v<T, QDate>)
                    return w.setDate(c.row, c.col, v);
                else
                    return true;
            },
            c.value);
        ASSERT_TRUE(ok) << qPrintable(w.error());
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("userlist.xls"));
    ASSERT_TRUE(w.save(file)) << qPrintable(w.error());

    Sheet s(file);
    ASSERT_TRUE(s.ok()) << s.rc();
    EXPECT_EQ(s.info(FREEXL_BIFF_VERSION), unsigned(FREEXL_BIFF_VER_8));
    EXPECT_EQ(s.info(FREEXL_BIFF_CODEPAGE), unsigned(FREEXL_BIFF_UTF16LE));
    EXPECT_EQ(s.info(FREEXL_BIFF_SHEET_COUNT), 1u);
    EXPECT_EQ(s.name(), QStringLiteral("userlist"));
    // Dimensions are the highest index used plus one: the last text is in row 6 and the rightmost
    // in column 5, giving 7 and 6. Row 4 counts although it is empty.
    EXPECT_EQ(s.rows(), 7u);
    EXPECT_EQ(s.columns(), 6);

    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        ReadCell r = s.cell(static_cast<unsigned>(c.row), static_cast<unsigned short>(c.col));
        if (auto *t = std::get_if<QString>(&c.value)) {
            EXPECT_TRUE(isText(r));
            EXPECT_EQ(r.text, *t);
        } else if (auto *d = std::get_if<double>(&c.value)) {
            // A whole number such as 42.0 may be stored in the compact integer form, so either
            // type passes and only the value must match.
            EXPECT_TRUE(r.type == FREEXL_CELL_INT || r.type == FREEXL_CELL_DOUBLE);
            EXPECT_DOUBLE_EQ(r.number, *d);
        } else if (auto *dt = std::get_if<QDate>(&c.value)) {
            EXPECT_EQ(r.type, FREEXL_CELL_DATE);
            EXPECT_EQ(r.text, dt->toString(Qt::ISODate));
        }
    }
    // Cells never set are empty.
    for (auto [row, col] : {std::pair{0u, 2}, std::pair{4u, 0}, std::pair{1u, 5}})
        EXPECT_EQ(s.cell(row, static_cast<unsigned short>(col)).type, FREEXL_CELL_NULL);

    // The container is the OLE2 compound document Excel 97 writes.
    QProcess p;
    // Found through PATH, so the command has to be installed; if it cannot start, waitForFinished
    // returns false and the assertion fails.
    p.start(QStringLiteral("file"), {QStringLiteral("-b"), file});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_TRUE(p.readAll().contains("CDFV2 Microsoft Excel"));
}

TEST(XlsWriter, ManyTextsFillSeveralRecords) {
    // The shared string table spills over many records.
    rt::XlsWriter w;
    std::vector<QString> texts;
    for (int i = 0; i < 3000; ++i)
        texts.push_back(QStringLiteral("第%1个下属单位，名称较长：北京市海淀区中关村科技园区管理委员会").arg(i));
    // At two bytes a character this takes 8000 bytes, which still fits in one BIFF8 record of at
    // most 8224, so it need not be cut and freexl can read it.
    texts.push_back(QString(4000, QChar(u'汉')));
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(w.setText(static_cast<int>(i), static_cast<int>(i % 3), texts[i])) << qPrintable(w.error());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("many.xls"));
    ASSERT_TRUE(w.save(file)) << qPrintable(w.error());
    Sheet s(file);
    ASSERT_TRUE(s.ok()) << s.rc();
    // The running number makes each text different, so the table must hold exactly as many strings
    // as were set.
    EXPECT_EQ(s.info(FREEXL_BIFF_STRING_COUNT), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        ReadCell r = s.cell(static_cast<unsigned>(i), static_cast<unsigned short>(i % 3));
        // Asserts rather than expects, so one misplaced string does not report thousands of
        // failures.
        ASSERT_TRUE(isText(r)) << i;
        ASSERT_EQ(r.text, texts[i]) << i;
    }
}

TEST(XlsWriter, TextsLongerThanARecordComeBackWhole) {
    // freexl misreads strings cut between records (it reads past their end),
    // so these go through xlrd.
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/xlrd/__init__.py"))) {
        // On CI a missing reader is a failure, so the test cannot drop out unnoticed; elsewhere it
        // is skipped.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "python3-xlrd is not installed (tools/deps --test installs it)";
        GTEST_SKIP() << "python3-xlrd is not installed";
    }
    rt::XlsWriter w;
    // 32767 characters at two bytes each are 65534 bytes, which need at least eight records.
    const QString longest(rt::XlsWriter::kMaxTextLength, QChar(u'汉'));
    // 9003 characters exceed one record even at a single byte each, and the different ending shows
    // whether the tail survived.
    const QString ascii = QString(9000, QChar(u'a')) + QStringLiteral("end");
    ASSERT_TRUE(w.setText(0, 0, QStringLiteral("短")));
    ASSERT_TRUE(w.setText(1, 0, longest));
    ASSERT_TRUE(w.setText(2, 1, ascii));
    // A short text after the long ones shows that a reader finds its place again behind the cut
    // strings.
    ASSERT_TRUE(w.setText(3, 0, QStringLiteral("后")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.xls"));
    ASSERT_TRUE(w.save(file)) << qPrintable(w.error());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlrd\n"
                            "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "v = [s.cell_value(0, 0), s.cell_value(1, 0), s.cell_value(2, 1), s.cell_value(3, 0)]\n"
                            "print(len(v[1]), v[1] == '\u6c49' * 32767, len(v[2]), v[2][-3:], v[0], v[3])"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Python compares the longest text itself and prints only the outcome, followed by the length
    // and tail of the second and the two short texts.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("32767 True 9003 end 短 后"))
        << p.readAllStandardError().constData();
}

TEST(XlsWriter, AnEmptySheetIsStillAWorkbook) {
    rt::XlsWriter w(QStringLiteral("下属单位"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("empty.xls"));
    ASSERT_TRUE(w.save(file)) << qPrintable(w.error());
    Sheet s(file);
    ASSERT_TRUE(s.ok()) << s.rc();
    EXPECT_EQ(s.name(), QStringLiteral("下属单位"));
    // Saving without any cell set succeeds, and the sheet keeps its name while reporting no rows.
    EXPECT_EQ(s.rows(), 0u);
}

// Rows and columns count from 0, so kMaxRows and kMaxColumns are themselves the first values
// refused.
TEST(XlsWriter, RefusesWhatASheetCannotHold) {
    struct Case {
        const char *what;
        std::function<bool(rt::XlsWriter &)> set;
    } cases[] = {
        {"row past the last", [](rt::XlsWriter &w) { return w.setText(rt::XlsWriter::kMaxRows, 0, QStringLiteral("x")); }},
        {"negative row", [](rt::XlsWriter &w) { return w.setNumber(-1, 0, 1); }},
        {"column past the last", [](rt::XlsWriter &w) { return w.setNumber(0, rt::XlsWriter::kMaxColumns, 1); }},
        {"text too long",
         [](rt::XlsWriter &w) { return w.setText(0, 0, QString(rt::XlsWriter::kMaxTextLength + 1, u'x')); }},
        {"not a number", [](rt::XlsWriter &w) { return w.setNumber(0, 0, std::nan("")); }},
        {"infinity", [](rt::XlsWriter &w) { return w.setNumber(0, 0, std::numeric_limits<double>::infinity()); }},
        {"date before 1900", [](rt::XlsWriter &w) { return w.setDate(0, 0, QDate(1899, 1, 1)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new writer for each case makes sure the error and the row count come from this one
        // call.
        rt::XlsWriter w;
        EXPECT_FALSE(c.set(w));
        EXPECT_FALSE(w.error().isEmpty());
        // A refused call must leave no trace: even the row it named is not counted.
        EXPECT_EQ(w.rowCount(), 0);
    }
    // A constructor returns nothing, so the slash, which Excel does not allow in a sheet name,
    // shows up as empty bytes and an error once the workbook is built.
    rt::XlsWriter bad(QStringLiteral("a/b"));
    EXPECT_TRUE(bad.toBytes().isEmpty());
    EXPECT_FALSE(bad.error().isEmpty());
}

TEST(XlsWriter, ValuesFollowTheirType) {
    rt::XlsWriter w;
    ASSERT_TRUE(w.setValue(0, 0, QVariant(QStringLiteral("文本"))));
    ASSERT_TRUE(w.setValue(0, 1, QVariant(12)));
    ASSERT_TRUE(w.setValue(0, 2, QVariant(2.5)));
    ASSERT_TRUE(w.setValue(0, 3, QVariant(QDate(2023, 12, 31))));
    // Null and empty text count as success but store no cell.
    ASSERT_TRUE(w.setValue(0, 4, QVariant()));                   // null: empty
    ASSERT_TRUE(w.setValue(0, 5, QVariant(QString())));          // empty text: empty
    // Widens the sheet to seven columns, so columns 4 and 5 lie inside its dimensions and can be
    // read as empty.
    ASSERT_TRUE(w.setValue(0, 6, QVariant(QStringLiteral("x"))));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("v.xls"));
    ASSERT_TRUE(w.save(file));
    Sheet s(file);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(isText(s.cell(0, 0)));
    EXPECT_EQ(s.cell(0, 1).type, FREEXL_CELL_INT);
    EXPECT_EQ(s.cell(0, 2).type, FREEXL_CELL_DOUBLE);
    EXPECT_EQ(s.cell(0, 3).text, QStringLiteral("2023-12-31"));
    EXPECT_EQ(s.cell(0, 4).type, FREEXL_CELL_NULL);
    EXPECT_EQ(s.cell(0, 5).type, FREEXL_CELL_NULL);
}

} // namespace
