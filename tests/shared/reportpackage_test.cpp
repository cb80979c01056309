/*
 * Pins down the exchange format of the report package: how its archive and members are named,
 * which columns each member carries, and which bytes a database row becomes. The name tests go
 * both ways, from unit level and code to file names and from an archive name back to its members.
 * The writer tests run on SQLite and PostgreSQL: rows are inserted, selected in layout order
 * through ReportMemberWriter, and the file is compared as bytes or read back with rt::readTabText
 * under the same layout. That shared layout ties the two sides together, so a changed column or
 * width shows up here. The last test covers how the own unit, whose level and code decide the
 * names, is read from userid.
 */
#include "shared/reportpackage.h"

#include "datawindows/schema.h"
#include "formats/codec.h"
#include "support/files.h"
#include "support/fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::ReportMember;

// Decodes as UTF-8, so a list may hold Chinese text as well as the ASCII names used here.
QStringList strings(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *s : list)
        out << QString::fromUtf8(s);
    return out;
}

// ---- names -----------------------------------------------------------------

struct NamingCase {
    // Printed with a failing check, to tell which row of the table broke.
    const char *what;
    QString level;   // null: a null level
    QString code;
    QStringList members;
    const char *archive;
};

TEST(ReportPackageNames, ByUnitLevelAndCode) {
    // The seven names used when the unit is no agency. They hold no unit code, which is why the
    // first four cases expect the same list whatever the code is.
    const QStringList fixed = strings({"vemb.TXT", "cgwcdw.TXT", "cgwcr.TXT", "jdwyhmd.TXT", "zlqk.TXT", "unit.TXT",
                                       "expert.TXT"});
    // For level "1" the trimmed code goes before the extension: " 12 " gives vemb12.TXT and
    // cgsb12.zip. An empty or null code adds nothing, yet the agency's own stems stay, so cgdw.TXT
    // is expected there and not cgwcdw.TXT.
    const NamingCase cases[] = {
        {"completing unit", QStringLiteral("2"), QStringLiteral("101"), fixed, "cgsbqy.zip"},
        {"null level", QString(), QStringLiteral("101"), fixed, "cgsbqy.zip"},
        {"no own unit", QString(), QString(), fixed, "cgsbqy.zip"},
        {"other level", QStringLiteral("3"), QStringLiteral("101"), fixed, "cgsbqy.zip"},
        {"agency 101", QStringLiteral("1"), QStringLiteral("101"),
         strings({"vemb101.TXT", "cgdw101.TXT", "cgwcr101.TXT", "jdmd101.TXT", "zlqk101.TXT", "unit101.TXT",
                  "exp101.TXT"}),
         "cgsb101.zip"},
        {"agency code with blanks", QStringLiteral("1"), QStringLiteral(" 12 "),
         strings({"vemb12.TXT", "cgdw12.TXT", "cgwcr12.TXT", "jdmd12.TXT", "zlqk12.TXT", "unit12.TXT", "exp12.TXT"}),
         "cgsb12.zip"},
        {"agency empty code", QStringLiteral("1"), QStringLiteral(""),
         strings({"vemb.TXT", "cgdw.TXT", "cgwcr.TXT", "jdmd.TXT", "zlqk.TXT", "unit.TXT", "exp.TXT"}), "cgsb.zip"},
        {"agency null code", QStringLiteral("1"), QString(),
         strings({"vemb.TXT", "cgdw.TXT", "cgwcr.TXT", "jdmd.TXT", "zlqk.TXT", "unit.TXT", "exp.TXT"}), "cgsb.zip"},
    };
    for (const NamingCase &c : cases) {
        const vemb::ReportPackageNames n = vemb::reportPackageNames(c.level, c.code);
        EXPECT_EQ(n.members, c.members) << c.what;
        EXPECT_EQ(n.archiveName(), QString::fromLatin1(c.archive)) << c.what;
        // The flag follows the level alone: an agency with a null code still counts as coded,
        // though its names carry no code.
        EXPECT_EQ(n.coded, c.level == QLatin1String("1")) << c.what;
    }
    EXPECT_EQ(vemb::reportPackageNames(QStringLiteral("1"), QStringLiteral("101")).member(ReportMember::Experts),
              QStringLiteral("exp101.TXT"));
}

TEST(ReportPackageNames, CodesAReceiverAccepts) {
    // Surrounding blanks are dropped before the code is judged, inner ones are not. The accepted
    // lengths fit a count of three GBK bytes rather than characters: "中1" is 2 + 1 = 3 and passes,
    // "中文" is 2 + 2 = 4 and fails. Dots and slashes are refused even at the right length; the code
    // becomes part of file names.
    const struct {
        QString code;
        bool ok;
    } cases[] = {
        {QStringLiteral("101"), true},  {QStringLiteral(" 101 "), true}, {QStringLiteral("A0Z"), true},
        {QStringLiteral("12"), false},  {QStringLiteral("1011"), false}, {QStringLiteral(""), false},
        {QString(), false},             {QStringLiteral("1.1"), false},  {QStringLiteral("1 1"), false},
        {QStringLiteral("1/1"), false}, {QStringLiteral("1\\1"), false}, {QStringLiteral("中1"), true},
        {QStringLiteral("中文"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vemb::isPackageUnitCode(c.code), c.ok) << qPrintable(c.code);
}

TEST(ReportPackageNames, ReaderTellsTheKindByTheArchiveName) {
    // The archive name is matched without regard to case, while the member names come back in
    // their fixed spelling.
    auto fixed = vemb::reportPackageNamesOf(QStringLiteral("CGSBQY.ZIP"));
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->coded);
    EXPECT_EQ(fixed->member(ReportMember::Main), QStringLiteral("vemb.TXT"));

    auto coded = vemb::reportPackageNamesOf(QStringLiteral("cgsb101.zip"));
    ASSERT_TRUE(coded);
    EXPECT_TRUE(coded->coded);
    // Reader and writer must agree: the code cut out of the archive name leads to the same members
    // that the agency 101 would write.
    EXPECT_EQ(coded->members, vemb::reportPackageNames(QStringLiteral("1"), QStringLiteral("101")).members);
    EXPECT_TRUE(vemb::reportPackageNamesOf(QStringLiteral("Cgsb101.ARJ")));
    // The reader is stricter than the naming function: cgsb.zip is what an agency without a code
    // would produce, but it is not taken as a package name. The part after cgsb has to be a valid
    // three-place code, and the extension a known one.
    for (const char *bad : {"cgsb.zip", "cgsb10.zip", "cgsb1011.zip", "cgsb1.1.zip", "cgsb101.rar", "vemb101.zip"})
        EXPECT_FALSE(vemb::reportPackageNamesOf(QString::fromLatin1(bad))) << bad;

    // The reader asks for every member; the last three may be absent.
    const auto expected = vemb::reportExpectedMembers(*coded);
    // A fatal check, because the lines below index into the list up to 6.
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(expected[2].name, QStringLiteral("cgwcr101.TXT"));
    EXPECT_FALSE(expected[0].optional);
    EXPECT_FALSE(expected[3].optional);
    EXPECT_TRUE(expected[4].optional);
    EXPECT_TRUE(expected[6].optional);
}

// ---- layouts ---------------------------------------------------------------

TEST(ReportPackageLayout, MembersCarryTheirColumnsInOrder) {
    const QStringList main = vemb::reportColumns(ReportMember::Main);
    ASSERT_EQ(main.size(), 141);
    // The main member has the columns of the vemb table definition, in the same order. A column
    // added to that table therefore changes the package format too; the count of 141 above and the
    // fixed positions below make such a change visible.
    EXPECT_EQ(main, dw::tableRef(u"vemb").columnNames());
    EXPECT_EQ(main.first(), QStringLiteral("item_1"));
    EXPECT_EQ(main.at(22), QStringLiteral("item_4"));
    EXPECT_EQ(main.at(76), QStringLiteral("item_sjdc"));
    EXPECT_EQ(main.last(), QStringLiteral("gjkjjh_135"));
    EXPECT_EQ(vemb::reportLayout(ReportMember::Main).at(5).type, rt::ColType::Date);

    EXPECT_EQ(vemb::reportColumns(ReportMember::CompletingUnits).size(), 9);
    EXPECT_EQ(vemb::reportColumns(ReportMember::Completers).size(), 11);
    EXPECT_EQ(vemb::reportColumns(ReportMember::Committee).size(), 12);
    EXPECT_EQ(vemb::reportColumns(ReportMember::Patents),
              strings({"item_4", "item_dqdm", "item_no", "patent_no", "patent_name", "patent_st", "patent_ty"}));
    // Whole values: the widths are the tables', not the older layouts' 20 and 30.
    EXPECT_EQ(vemb::reportLayout(ReportMember::Patents).at(3).width, 80);
    // Widths count GBK bytes for the writer tests below: 30 leaves room for 15 Chinese characters.
    EXPECT_EQ(vemb::reportLayout(ReportMember::Completers).at(3).width, 30);

    const QStringList units = vemb::reportColumns(ReportMember::Institutions);
    ASSERT_EQ(units.size(), 26);
    EXPECT_EQ(units.at(12), QStringLiteral("item_9"));
    EXPECT_EQ(units.at(15), QStringLiteral("unitcode"));
    EXPECT_EQ(units.last(), QStringLiteral("studydirection"));
    EXPECT_EQ(vemb::reportColumns(ReportMember::Experts),
              strings({"unitcode", "item_187", "item_180", "item_181", "item_182", "item_186", "item_124_1"}));

    const auto &defs = vemb::reportMembers();
    ASSERT_EQ(defs.size(), 7u);
    // The main member and the completers must have rows; the completing units, for one, may be
    // empty.
    EXPECT_TRUE(defs[0].requiresRows);
    EXPECT_TRUE(defs[2].requiresRows);
    EXPECT_FALSE(defs[1].requiresRows);
}

// ---- the members' bytes, from the database -----------------------------------

class ReportWriter : public ::testing::TestWithParam<std::string> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an open
    // database and a usable temporary folder.
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        ASSERT_TRUE(dir.isValid());
    }
    // The fatal check leaves only this helper, not the calling test, which goes on after a failed
    // statement.
    void exec(const QString &sql, const QVariantList &args = {}) {
        ASSERT_TRUE(tr.exec(sql, args)) << qPrintable(sql) << ": " << qPrintable(tr.SQLErrText);
    }
    // Writes a member from a SELECT of its columns; "" when refused, with why.
    QByteArray write(ReportMember m, const QString &from, QString *why = nullptr) {
        // Each call writes to the same path, so the bytes are read back before the next member
        // replaces them.
        const QString path = dir.filePath(QStringLiteral("member.TXT"));
        vemb::ReportMemberWriter w(m, QStringLiteral("member.TXT"));
        EXPECT_TRUE(w.open(path));
        // The column list comes from the layout itself. Rows are matched to the layout by
        // position, so a hand-written list in another order would put values into the wrong
        // fields.
        const QString sql =
            QStringLiteral("SELECT %1 FROM %2").arg(vemb::reportColumns(m).join(QStringLiteral(", ")), from);
        QString err;
        // Rows are handed to the writer one at a time. When addRow refuses a value, the callback
        // builds the message from the writer and the row and returns false; the select then fails
        // as a whole and passes that message on in err.
        const bool ok = vemb::selectReportRows(
            tr, sql, {}, vemb::reportLayout(m),
            [&](vemb::ReportRow &row, QString *e) {
                if (w.addRow(row))
                    return true;
                *e = vemb::refusedValueMessage(w, row);
                return false;
            },
            &err);
        if (!ok) {
            if (why)
                *why = err;
            // A refusal needs a result of its own, since an empty array is the proper outcome for
            // a member without rows.
            return QByteArray("refused");
        }
        // The file is read only after finish has succeeded; before that its content need not be
        // complete.
        EXPECT_TRUE(w.finish()) << qPrintable(w.error());
        return vtest::readFile(path);
    }

    // Declared before db, which is built on it: members are destroyed in reverse order, so the
    // temporary database goes while its transaction object still exists.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(Dbms, ReportWriter, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(ReportWriter, AwkwardValuesComeBackThroughTheTabReader) {
    // Holds what a tab-separated format finds hardest: a leading quote, quotes inside, TABs, a CR
    // LF and a bare LF. Written raw, any of these could be taken for a field or record boundary.
    const QString longText = QStringLiteral("\"引号开头的简介\"\t第一段\r\n第二段，含制表符\t和换行\n结束");
    exec(QStringLiteral("INSERT INTO vemb (item_4, item_dqdm, item_1, item_3, item_9, item_13, item_14, item_121, "
                        "item_151, item_152, item_153, item_45, item_150, item_120) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {QStringLiteral("2024000001"), QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("高效节能电机"),
          QStringLiteral("某研究所"), longText, QStringLiteral(""), QDate(2024, 3, 9), 0.10, 1000000.00, -12.5,
          qlonglong(7), 120.0, QVariant()});
    // A sparse second record. ORDER BY item_4 puts it last, where its line can be found without
    // knowing how many lines the long text of the first one takes.
    exec(QStringLiteral("INSERT INTO vemb (item_4, item_dqdm, item_3) VALUES (?, ?, ?)"),
         {QStringLiteral("2024000002"), QStringLiteral("101"), QStringLiteral("第二项")});

    const QByteArray bytes = write(ReportMember::Main, QStringLiteral("vemb ORDER BY item_4"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // The second record holds no TAB or line break of its own: 140 tabs.
    const QList<QByteArray> lines = bytes.split('\n');
    // The text ends in CR LF, so the split leaves an empty last piece and the second record is the
    // one before it. 141 columns give 140 separators, even with nearly every field empty.
    const QByteArray second = lines.at(lines.size() - 2);
    EXPECT_EQ(second.count('\t'), 140);
    EXPECT_TRUE(second.endsWith('\r'));
    EXPECT_TRUE(bytes.contains(*rt::toGbk(QStringLiteral("高效节能电机"))));
    // Together with the line above this shows the encoding: the GBK bytes are there and the UTF-8
    // bytes of the same words are not.
    EXPECT_FALSE(bytes.contains(QStringLiteral("高效").toUtf8()));
    // Numbers are written in their shortest plain form: 0.10 loses its trailing zero and
    // 1000000.00 becomes 1000000, without decimals or exponent.
    EXPECT_TRUE(bytes.contains("\t0.1\t1000000\t-12.5\t"));
    EXPECT_TRUE(bytes.contains("\t2024-03-09\t"));

    rt::TabTextError err;
    auto rows = rt::readTabText(bytes, vemb::reportLayout(ReportMember::Main), QStringLiteral("vemb.TXT"), &err);
    ASSERT_TRUE(rows) << qPrintable(err.message());
    ASSERT_EQ(rows->rows.size(), 2u);
    const QVariantList &r = rows->rows[0];
    const QStringList cols = vemb::reportColumns(ReportMember::Main);
    // Finds a field by column name, so the checks don't depend on positions among the 141 columns.
    auto at = [&](const char *c) { return r.at(cols.indexOf(QString::fromLatin1(c))); };
    EXPECT_EQ(at("item_13").toString(), longText);
    EXPECT_EQ(at("item_3").toString(), QStringLiteral("高效节能电机"));
    EXPECT_EQ(at("item_121").toDate(), QDate(2024, 3, 9));
    EXPECT_DOUBLE_EQ(at("item_151").toDouble(), 0.10);
    EXPECT_DOUBLE_EQ(at("item_152").toDouble(), 1000000.00);
    EXPECT_EQ(at("item_45").toLongLong(), 7);
    EXPECT_EQ(at("item_14").toString(), QString());   // empty stays empty
    EXPECT_EQ(at("item_120").toString(), QString());  // null is an empty field
    EXPECT_FALSE(at("item_153").isNull());
    // An empty numeric field reads back as null and not as 0, so a missing amount stays distinct
    // from a stored one.
    EXPECT_TRUE(rows->rows[1].at(cols.indexOf(QStringLiteral("item_151"))).isNull());
}

TEST_P(ReportWriter, ChildValuesAreWrittenWhole) {
    // Exactly as long as the patent number's width of 80, so any shorter limit would cut it.
    const QString patent = QString(80, u'Z');
    // 15 characters of two GBK bytes each fill the 30 bytes of the name column to the last one.
    const QString name = QString(30, u'名').left(15);
    exec(QStringLiteral("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no, patent_name) VALUES (?, ?, ?, ?, ?)"),
         {QStringLiteral("2024000001"), QStringLiteral("101"), 1, patent, QStringLiteral("一种电机")});
    exec(QStringLiteral("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, ?, ?)"),
         {QStringLiteral("2024000001"), QStringLiteral("101"), 1, name});

    const QByteArray z = write(ReportMember::Patents, QStringLiteral("zlqk"));
    // The whole record is compared: five values, then patent_st and patent_ty, which are null and
    // leave two empty fields behind two TABs.
    EXPECT_EQ(z, QByteArray("2024000001\t101\t1\t") + patent.toLatin1() + "\t" + *rt::toGbk(QStringLiteral("一种电机")) +
                     "\t\t\r\n");
    const QByteArray c = write(ReportMember::Completers, QStringLiteral("cgwcr"));
    auto rows = rt::readTabText(c, vemb::reportLayout(ReportMember::Completers), QStringLiteral("cgwcr.TXT"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rows.at(0).at(3).toString(), name);

    // No rows: a zero-byte member.
    EXPECT_EQ(write(ReportMember::Committee, QStringLiteral("jdwyhmd")), QByteArray());
}

TEST_P(ReportWriter, ACharacterOutsideGbkIsRefusedWithTheRecordAndColumn) {
    // Korean syllables are not in GBK. The writer must refuse them, since a replacement character
    // would change the title unnoticed.
    exec(QStringLiteral("INSERT INTO vemb (item_4, item_dqdm, item_3) VALUES (?, ?, ?)"),
         {QStringLiteral("2024000009"), QStringLiteral("205"), QStringLiteral("한국 협력")});
    QString why;
    EXPECT_EQ(write(ReportMember::Main, QStringLiteral("vemb"), &why), QByteArray("refused"));
    // The message has to lead the user to the value: both parts of the record's key, the column
    // and the reason.
    EXPECT_TRUE(why.contains(QStringLiteral("2024000009"))) << qPrintable(why);
    EXPECT_TRUE(why.contains(QStringLiteral("205"))) << qPrintable(why);
    EXPECT_TRUE(why.contains(QStringLiteral("item_3"))) << qPrintable(why);
    EXPECT_TRUE(why.contains(QStringLiteral("GBK"))) << qPrintable(why);
}

TEST_P(ReportWriter, OwnUnitIsReadFromUserid) {
    // Makes the case of no row independent of what the database starts with.
    exec(QStringLiteral("DELETE FROM userid"));
    auto none = vemb::readOwnUnit(tr);
    // No row is a valid answer: the result is there, with registered false. An empty result is
    // kept for the case that can't be decided, at the end of this test.
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->registered);
    EXPECT_FALSE(none->agency());
    exec(QStringLiteral("INSERT INTO userid (unit_code, unit_level) VALUES ('101', NULL)"));
    auto nullLevel = vemb::readOwnUnit(tr);
    ASSERT_TRUE(nullLevel);
    EXPECT_TRUE(nullLevel->registered);
    // A NULL level arrives as a null string, the form for which reportPackageNames chooses the
    // fixed names.
    EXPECT_TRUE(nullLevel->level.isNull());
    EXPECT_FALSE(nullLevel->agency());
    // No WHERE is needed while the table holds one row.
    exec(QStringLiteral("UPDATE userid SET unit_level = '1', unit_name = '某省科技厅'"));
    EXPECT_TRUE(vemb::readOwnUnit(tr)->agency());
    EXPECT_EQ(vemb::readOwnUnit(tr)->name, QStringLiteral("某省科技厅"));
    // Several rows: which one is the own unit cannot be guessed.
    exec(QStringLiteral("INSERT INTO userid (unit_code, unit_level) VALUES ('102', '2')"));
    exec(QStringLiteral("INSERT INTO userid (unit_code, unit_level) VALUES ('103', '2')"));
    QString why;
    // With 101, 102 and 103 there are three rows, the number the message must state.
    EXPECT_FALSE(vemb::readOwnUnit(tr, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("本单位注册了3次"))) << qPrintable(why);
    EXPECT_TRUE(why.contains(QStringLiteral("用户注册"))) << qPrintable(why);
}

} // namespace
