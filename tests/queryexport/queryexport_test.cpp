/*
 * Exports ticked query rows as a zip package of tab texts and as a set of dBASE files, and checks
 * both against a seeded database. The first tests need no database: they pin the file names that
 * follow from unit level and code, and the layout of the dBASE table. The others run on the
 * fixture, which opens and seeds an installation, passes a list selection to writeQueryPackage or
 * writeDbaseFiles, and reads the results back with an independent reader or the program's own text
 * reader. The dBASE path goes through the staging table vembdbf, so several tests look at that
 * table as well as at the folder.
 */
#include "queryexport/queryexport.h"

#include "dbfread.h"
#include "formats/archive.h"
#include "formats/codec.h"
#include "formats/tabtext.h"
#include "qexport_support.h"
#include "support/files.h"
#include "support/office.h"
#include "datawindows/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = vemb::QueryExportOutcome::Kind;
using qtest::dirEntries;
using vemb::ReportMember;

// ---- names and fields ------------------------------------------------------

TEST(QueryExportNames, ByLevelAndCode) {
    // Level 1 puts the trimmed unit code into the names: " 110 " gives cgsb110.zip. Level 2 and a
    // null level use fixed names without the code. The coded names are not simply the fixed ones
    // with a number added: cgwcdw becomes cgdw110 and expert becomes exp110.
    const struct {
        QString level, code;
        QString archive;
        QStringList members;
        QString text;
        QStringList tables;
        QString dbf, dbt;
    } cases[] = {
        {"1", " 110 ", "cgsb110.zip",
         {"vemb110.TXT", "cgdw110.TXT", "cgwcr110.TXT", "jdmd110.TXT", "zlqk110.TXT", "unit110.TXT", "exp110.TXT"},
         "vemb110.TXT", {"cgdw110.DBF", "cgwcr110.DBF", "jdmd110.DBF", "zlqk110.DBF"}, "vemb110.dbf", "vemb110.dbt"},
        {"2", "110", "cgsbqy.zip",
         {"vemb.TXT", "cgwcdw.TXT", "cgwcr.TXT", "jdwyhmd.TXT", "zlqk.TXT", "unit.TXT", "expert.TXT"}, "vemb.TXT",
         {"cgwcdw.DBF", "cgwcr.DBF", "jdwyhmd.DBF", "zlqk.DBF"}, "vemb.dbf", "vemb.dbt"},
        {QString(), "110", "cgsbqy.zip",
         {"vemb.TXT", "cgwcdw.TXT", "cgwcr.TXT", "jdwyhmd.TXT", "zlqk.TXT", "unit.TXT", "expert.TXT"}, "vemb.TXT",
         {"cgwcdw.DBF", "cgwcr.DBF", "jdwyhmd.DBF", "zlqk.DBF"}, "vemb.dbf", "vemb.dbt"},
    };
    for (const auto &c : cases) {
        const vemb::ReportPackageNames n = vemb::reportPackageNames(c.level, c.code);
        EXPECT_EQ(n.archiveName(), c.archive);
        EXPECT_EQ(n.members, c.members);
        // The dBASE names are derived from the package names, so both exports agree on level and
        // code. Institutions and experts have no dBASE table, which leaves four child tables.
        const vemb::DbaseExportNames d = vemb::dbaseExportNames(n);
        EXPECT_EQ(d.mainText, c.text);
        EXPECT_EQ(d.childTables, c.tables);
        EXPECT_EQ(d.table, c.dbf);
        EXPECT_EQ(d.memo, c.dbt);
    }
}

TEST(QueryExportNames, RecordTableFields) {
    const std::vector<rt::DbaseField> &f = vemb::dbaseRecordFields();
    ASSERT_EQ(f.size(), 141u);
    QSet<QString> names;
    // A dBASE record starts with one byte for the deletion mark, so the sum starts at 1 before the
    // field widths are added.
    int record = 1;
    for (const rt::DbaseField &x : f) {
        EXPECT_LE(x.name.size(), 10) << qPrintable(x.name);
        // dBASE field names do not differ by case, so uniqueness is tested on the lower-case form.
        names.insert(x.name.toLower());
        record += x.length;
    }
    EXPECT_EQ(names.size(), 141);
    EXPECT_EQ(record, 3632);
    // The comparison is exact, including case. A name that is not found fails the test by itself
    // and returns an empty field, so the checks that follow can still run.
    auto find = [&](const char *name) {
        for (const rt::DbaseField &x : f)
            if (x.name == QLatin1String(name))
                return x;
        ADD_FAILURE() << name;
        return rt::DbaseField{};
    };
    // Several names here are column names cut to ten characters, such as patent_typ. The widths
    // are what the files must have, so a change in the database schema that moves them shows up
    // here.
    const struct {
        const char *name;
        char type;
        int length, decimals;
    } expected[] = {
        {"item_127", 'C', 50, 0},   {"cgtxxs_bzh", 'C', 50, 0}, {"item_check", 'C', 1, 0},
        {"cgtxxs_qty", 'C', 40, 0}, {"cgtxxs_qtr", 'C', 40, 0}, {"patent_typ", 'C', 6, 0},
        {"outcomebel", 'C', 10, 0}, {"item_151", 'N', 11, 2},   {"item_xh", 'N', 7, 0},
        {"item_45", 'N', 11, 0},    {"item_121", 'D', 8, 0},    {"item_13", 'M', 10, 0},
    };
    for (const auto &e : expected) {
        const rt::DbaseField x = find(e.name);
        EXPECT_EQ(x.type, e.type) << e.name;
        EXPECT_EQ(x.length, e.length) << e.name;
        EXPECT_EQ(x.decimals, e.decimals) << e.name;
    }
    int memos = 0;
    for (const rt::DbaseField &x : f)
        memos += x.type == 'M';
    EXPECT_EQ(memos, 6);
    const std::vector<rt::DbaseField> patents = vemb::dbaseChildFields(ReportMember::Patents);
    // The column patent_name has eleven characters and loses its last one.
    EXPECT_EQ(patents.at(4).name, QStringLiteral("patent_nam"));
}

// ---- the exports on both databases --------------------------------------------

class QueryExport : public ::testing::TestWithParam<std::string> {
protected:
    // The parameter names the database kind. A fatal failure here keeps googletest from running
    // the test body, so no test works on an installation that did not open or was not seeded.
    void SetUp() override {
        db = std::make_unique<qtest::QueryDb>(tr, GetParam());
        VEMB_REQUIRE_PG(db->db);
        ASSERT_TRUE(db->db.ok()) << qPrintable(db->db.error());
        ASSERT_TRUE(out.isValid());
        db->seed();
    }
    // 2024000001 and 2023000003 chosen (in this order), 2024000002 ticked
    // but hidden by the condition, nothing else.
    vemb::ListSelection chosen() {
        // A key is ten characters of item_4 followed by item_dqdm: 2023000003102 is split into
        // 2023000003 and 102. The two flags are ticked and shown, and a row is exported only if
        // both are true.
        return qtest::selection(
            {{"2023000003102", true, true}, {"2024000002101", true, false}, {"2024000001101", true, true}});
    }
    // Gives the rows of each package member in the order of reportMembers(), so index 0 is the
    // main table, 1 the completing units, 4 the patents, 5 the institutions and 6 the experts. If
    // the zip cannot be unpacked the result is empty; callers must check its size before they
    // index it.
    std::vector<std::vector<QVariantList>> members(const QString &zip, const vemb::ReportPackageNames &names) {
        rt::ArchiveError err;
        auto un = rt::unpackArchive(zip, vemb::reportExpectedMembers(names), &err);
        EXPECT_TRUE(un) << qPrintable(err.message);
        std::vector<std::vector<QVariantList>> all;
        if (!un)
            return all;
        for (const vemb::ReportMemberDef &d : vemb::reportMembers()) {
            const QString name = names.member(d.member);
            rt::TabTextError terr;
            auto rows = rt::readTabText(un->bytes(name), vemb::reportLayout(d.member), name, &terr);
            EXPECT_TRUE(rows) << qPrintable(terr.message());
            // A member that cannot be read still takes its place as an empty list, since otherwise
            // the later members would move to wrong indexes.
            all.push_back(rows ? rows->rows : std::vector<QVariantList>{});
        }
        return all;
    }

    // The transaction is the program's global one. Each test connects it anew through its own
    // QueryDb, so these tests cannot share a process in parallel.
    rt::Transaction &tr = sqlca;
    std::unique_ptr<qtest::QueryDb> db;
    QTemporaryDir out;
};

TEST_P(QueryExport, ChecksComeFirst) {
    vemb::ListSelection sel = chosen();
    // One row is ticked but hidden, the other shown but not ticked, so neither counts as chosen.
    vemb::ListSelection hiddenOnly = qtest::selection({{"2024000002101", true, false}, {"2024000001101", false, true}});
    const struct {
        QString path;
        vemb::QuerySelection *sel;
        QString message;
        bool focus;
    } cases[] = {
        {QString(), &sel, QStringLiteral("请输入传输目录"), true},
        {QStringLiteral("   "), &sel, QStringLiteral("非法路径"), true},
        {out.filePath(QStringLiteral("gone")), &sel, QStringLiteral("非法路径"), true},
        {out.path(), &hiddenOnly, QStringLiteral("无导出记录，不能进行导出操作！"), false},
    };
    // Both exports must refuse with the same message. focusPath is set for a fault in the path,
    // where the user has to correct the entry, and not for an empty selection.
    for (const auto &c : cases) {
        for (bool dbase : {false, true}) {
            const vemb::QueryExportOutcome o =
                dbase ? vemb::writeDbaseFiles(tr, c.path, *c.sel) : vemb::writeQueryPackage(tr, c.path, *c.sel);
            EXPECT_EQ(o.kind, Kind::Refused);
            EXPECT_EQ(o.message, c.message);
            EXPECT_EQ(o.focusPath, c.focus);
        }
    }
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());

    // A management agency without a code its receivers could take.
    for (const QVariant &code : {QVariant(QString()), QVariant(), QVariant(QStringLiteral("1.0"))}) {
        // ownUnit deletes the old row before it inserts the new one, so the refusal comes from the
        // code itself and not from a second own-unit row.
        db->ownUnit(QStringLiteral("1"), code);
        EXPECT_EQ(vemb::writeQueryPackage(tr, out.path(), sel).kind, Kind::Refused);
        EXPECT_EQ(vemb::writeDbaseFiles(tr, out.path(), sel).kind, Kind::Refused);
    }
    EXPECT_TRUE(dirEntries(out.path()).isEmpty());
}

TEST_P(QueryExport, PackageOfTheChosenRows) {
    // An older package of the name is replaced whole.
    vtest::writeFile(out.filePath(QStringLiteral("cgsb110.zip")), "not a zip");
    vemb::ListSelection sel = chosen();
    // The two trailing spaces are not part of the folder's name; the export has to trim them to
    // find it.
    const vemb::QueryExportOutcome o = vemb::writeQueryPackage(tr, out.path() + QStringLiteral("  "), sel);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    // An exact list also shows that no working file stays beside the package.
    EXPECT_EQ(dirEntries(out.path()), QStringList{QStringLiteral("cgsb110.zip")});
    const auto m = members(out.filePath(QStringLiteral("cgsb110.zip")), vemb::reportPackageNames("1", "110"));
    ASSERT_EQ(m.size(), 7u);
    const QStringList cols = vemb::reportColumns(ReportMember::Main);
    const int c4 = static_cast<int>(cols.indexOf(QStringLiteral("item_4")));
    ASSERT_EQ(m[0].size(), 2u);
    // Rows come in the order of the list, not by insertion: 2023000003 was seeded last but stands
    // first in the selection.
    EXPECT_EQ(m[0][0].at(c4).toString(), QStringLiteral("2023000003"));
    EXPECT_EQ(m[0][1].at(c4).toString(), QStringLiteral("2024000001"));
    for (const QVariantList &r : m[0]) {
        // The seed stores both flags as 1. The export resets them in the rows it writes, while the
        // count at the end of the test shows the three stored records unchanged.
        EXPECT_EQ(r.at(cols.indexOf(QStringLiteral("item_sjdr"))).toString(), QStringLiteral("0"));
        EXPECT_EQ(r.at(cols.indexOf(QStringLiteral("item_sjdc"))).toString(), QStringLiteral("0"));
    }
    // Each of the two chosen achievements was seeded with two units.
    EXPECT_EQ(m[1].size(), 4u);   // completing units
    EXPECT_EQ(m[4].size(), 1u);   // patents
    // Two achievements of one unit bring its two institutions once each;
    // 乙公司 names no chosen achievement's unit.
    QStringList codes;
    const int ucode = static_cast<int>(vemb::reportColumns(ReportMember::Institutions).indexOf(QStringLiteral("unitcode")));
    for (const QVariantList &r : m[5])
        codes << r.at(ucode).toString();
    EXPECT_EQ(codes, (QStringList{"U000000001", "U000000002"}));
    // One expert was seeded for each institution, so two institutions bring two experts.
    EXPECT_EQ(m[6].size(), 2u);
    // The database keeps its flags.
    EXPECT_EQ(db->count("SELECT count(*) FROM vemb WHERE item_sjdr = '1' AND item_sjdc = '1'"), 3);
}

TEST_P(QueryExport, InstitutionNameWithAQuote) {
    db->ownUnit(QStringLiteral("2"), QStringLiteral("110"));
    // This achievement's unit name contains an apostrophe. The institution is looked up by that
    // name, so the quote must reach the database as data and must not end a string in the SQL.
    vemb::ListSelection sel = qtest::selection({{"2024000002101", true, true}});
    const vemb::QueryExportOutcome o = vemb::writeQueryPackage(tr, out.path(), sel);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    const auto m = members(out.filePath(QStringLiteral("cgsbqy.zip")), vemb::reportPackageNames("2", ""));
    ASSERT_EQ(m.size(), 7u);
    ASSERT_EQ(m[5].size(), 1u);
    EXPECT_EQ(m[5][0].at(vemb::reportColumns(ReportMember::Institutions).indexOf(QStringLiteral("item_9"))).toString(),
              QStringLiteral("O'Neil研究所"));
    // The expert is found through the institution's unitcode, so this also fails if the lookup by
    // name found nothing.
    EXPECT_EQ(m[6].size(), 1u);
}

TEST_P(QueryExport, DbaseFilesReadBack) {
    vemb::ListSelection sel = chosen();
    const vemb::QueryExportOutcome o = vemb::writeDbaseFiles(tr, out.path(), sel);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    // The outcome lists the files in this order: the text, the child tables, then the main table
    // with its memo file. The folder listing is sorted by name, so it is compared with a sorted
    // copy.
    const QStringList files{"vemb110.TXT", "cgdw110.DBF", "cgwcr110.DBF", "jdmd110.DBF", "zlqk110.DBF", "vemb110.dbf",
                            "vemb110.dbt"};
    EXPECT_EQ(o.files, files);
    QStringList sorted = files;
    sorted.sort();
    EXPECT_EQ(dirEntries(out.path()), sorted);

    const QJsonObject t = qtest::readDbf(out.filePath(QStringLiteral("vemb110.dbf")));
    ASSERT_EQ(qtest::recordCount(t), 2);
    EXPECT_EQ(qtest::fieldNames(t).size(), 141);
    EXPECT_EQ(qtest::value(t, 0, "item_4").toString(), QStringLiteral("2023000003"));
    EXPECT_EQ(qtest::value(t, 1, "item_3").toString().trimmed(), QStringLiteral("第一项成果"));
    EXPECT_EQ(qtest::value(t, 1, "item_sjdr").toString(), QStringLiteral("0"));
    EXPECT_EQ(qtest::value(t, 1, "item_sjdc").toString(), QStringLiteral("0"));
    EXPECT_EQ(qtest::value(t, 1, "item_13").toString(), QStringLiteral("公告\t内容\r\n第二行"));
    EXPECT_EQ(qtest::value(t, 1, "item_13_1").toString(), QString());
    EXPECT_DOUBLE_EQ(qtest::value(t, 1, "item_151").toDouble(), 12.5);
    EXPECT_TRUE(qtest::value(t, 1, "item_152").isNull());
    EXPECT_EQ(qtest::value(t, 1, "item_121").toString(), QStringLiteral("2024-03-05"));
    EXPECT_TRUE(qtest::value(t, 1, "item_121").isString());
    // The seed puts 30 two-byte characters into item_127, which is 50 bytes wide; 25 of them fit.
    EXPECT_EQ(qtest::value(t, 1, "item_127").toString().trimmed(), QString(25, QChar(0x7F16)));
    // The cut is listed by key and column.
    ASSERT_EQ(o.cuts.size(), 2);
    EXPECT_TRUE(o.cuts[0].contains(QStringLiteral("2023000003"))) << qPrintable(o.cuts[0]);
    EXPECT_TRUE(o.cuts[0].contains(QStringLiteral("item_127")));
    EXPECT_TRUE(vemb::dbaseDoneMessage(o).startsWith(QStringLiteral("导出完成！！！")));

    const QJsonObject u = qtest::readDbf(out.filePath(QStringLiteral("cgdw110.DBF")));
    ASSERT_EQ(qtest::recordCount(u), 4);
    EXPECT_EQ(qtest::field(u, QStringLiteral("item_176")), (QJsonArray{"item_176", "N", 11, 0}));
    // Unit 2 was inserted after unit 1 but has the lower item_176, 3 - 2 = 1, and comes first, so
    // child rows do not simply follow the order of insertion.
    EXPECT_EQ(qtest::value(u, 0, "item_170").toString().trimmed(), QStringLiteral("完成单位2"));
    EXPECT_DOUBLE_EQ(qtest::value(u, 0, "item_176").toDouble(), 1);
    const QJsonObject p = qtest::readDbf(out.filePath(QStringLiteral("zlqk110.DBF")));
    ASSERT_EQ(qtest::recordCount(p), 1);
    EXPECT_EQ(qtest::value(p, 0, "patent_nam").toString().trimmed(), QStringLiteral("一种装置"));

    // The text holds what the package's main member would; the staging
    // table the exported records; the stored records keep their flags.
    const QByteArray text = vtest::readFile(out.filePath(QStringLiteral("vemb110.TXT")));
    EXPECT_EQ(text.count("\r\n"), 4);   // two lines, each with a CR LF inside quotes
    EXPECT_EQ(db->count("SELECT count(*) FROM vembdbf"), 2);
    // The staged row already carries the reset flag, so the reset takes place before the table is
    // written from it and does not touch vemb.
    EXPECT_EQ(db->value("SELECT item_sjdc FROM vembdbf WHERE item_4 = '2024000001'"), QStringLiteral("0"));
    EXPECT_EQ(db->count("SELECT count(*) FROM vemb WHERE item_sjdc = '1'"), 3);

    // A second run replaces every file.
    vemb::ListSelection one = qtest::selection({{"2024000002101", true, true}});
    // The record of this run has no completing units. The units table must still be written, with
    // no records, or the four rows of the first run would stay beside a main table they do not
    // belong to.
    ASSERT_EQ(vemb::writeDbaseFiles(tr, out.path(), one).kind, Kind::Done);
    EXPECT_EQ(qtest::recordCount(qtest::readDbf(out.filePath(QStringLiteral("vemb110.dbf")))), 1);
    EXPECT_EQ(qtest::recordCount(qtest::readDbf(out.filePath(QStringLiteral("cgdw110.DBF")))), 0);
    EXPECT_EQ(db->count("SELECT count(*) FROM vembdbf"), 1);
}

// A chosen record deleted meanwhile is listed as gone and, as in the
// report package, brings none of the child rows left behind into the
// child tables.
TEST_P(QueryExport, AGoneRecordTakesNoChildRows) {
    db->exec("DELETE FROM vemb WHERE item_4 = '2024000001'");
    // The patent row outlives its deleted achievement. Without this check an empty patents table
    // at the end would prove nothing.
    ASSERT_EQ(db->count("SELECT count(*) FROM zlqk WHERE item_4 = '2024000001'"), 1);
    vemb::ListSelection sel = chosen();
    const vemb::QueryExportOutcome o = vemb::writeDbaseFiles(tr, out.path(), sel);
    // A missing record does not make the export fail; it is reported in missing and in the closing
    // message.
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);
    ASSERT_EQ(o.missing.size(), 1u);
    EXPECT_EQ(o.missing[0].item4, QStringLiteral("2024000001"));
    EXPECT_TRUE(vemb::dbaseDoneMessage(o).contains(QStringLiteral("1条选中的成果已不在数据库中")));
    const QJsonObject t = qtest::readDbf(out.filePath(QStringLiteral("vemb110.dbf")));
    ASSERT_EQ(qtest::recordCount(t), 1);
    EXPECT_EQ(qtest::value(t, 0, "item_4").toString(), QStringLiteral("2023000003"));
    const QJsonObject u = qtest::readDbf(out.filePath(QStringLiteral("cgdw110.DBF")));
    // Two of the four seeded unit rows belong to the deleted record, which leaves the two of
    // 2023000003.
    ASSERT_EQ(qtest::recordCount(u), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(qtest::value(u, i, "item_4").toString(), QStringLiteral("2023000003"));
    EXPECT_EQ(qtest::recordCount(qtest::readDbf(out.filePath(QStringLiteral("zlqk110.DBF")))), 0);
}

// The dBASE table and its memo file read by LibreOffice Calc's dBASE
// filter, field by field against the rows the export staged: Chinese
// texts, empty and null values, numbers, dates and a memo of more than 255
// bytes with a tab and line breaks.
// The files are the same from either database: they are read once.
class QueryExportReadBack : public QueryExport {};
// A derived fixture is a suite of its own: it uses the setup and helpers of QueryExport without
// running that suite's tests again.
INSTANTIATE_TEST_SUITE_P(Dbms, QueryExportReadBack, ::testing::Values("sqlite"),
                         [](const auto &info) { return info.param; });

TEST_P(QueryExportReadBack, LibreOfficeCalcReadsTheTableAndItsMemos) {
    VEMB_REQUIRE_OFFICE();
    QString memo = QStringLiteral("成果简介：\t第一段");
    for (int i = 0; i < 40; ++i)
        memo += QStringLiteral("，本成果研究%1项关键技术").arg(i);
    memo += QStringLiteral("\r\n第二段结束。");
    // The text comes to 981 bytes in GBK, more than one 512-byte memo block, so its reading
    // depends on the memo running on across blocks.
    ASSERT_GT(rt::gbkLength(memo), 600);
    // The empty item_9 and the null item_152 give the comparison below an empty text and an empty
    // number. The other chosen record keeps its short memo.
    db->exec("UPDATE vemb SET item_13 = ?, item_9 = '', item_152 = NULL WHERE item_4 = '2024000001'", {memo});
    vemb::ListSelection sel = chosen();
    const vemb::QueryExportOutcome o = vemb::writeDbaseFiles(tr, out.path(), sel);
    ASSERT_EQ(o.kind, Kind::Done) << qPrintable(o.message);

    QTemporaryDir csvDir;
    const QString dbf = out.filePath(QStringLiteral("vemb110.dbf"));
    // No value from runOffice means that the conversion succeeded.
    ASSERT_EQ(vtest::runOffice({QStringLiteral("--infilter=dBase:67"), QStringLiteral("--convert-to"),
                                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false"),
                                QStringLiteral("--outdir"), csvDir.path(), dbf}),
              std::nullopt);
    const std::vector<QStringList> csv =
        vtest::readCsv(QString::fromUtf8(vtest::readFile(csvDir.filePath(QStringLiteral("vemb110.csv")))));
    const std::vector<rt::DbaseField> &fields = vemb::dbaseRecordFields();
    ASSERT_EQ(csv.size(), 3u) << "a heading and two records";
    ASSERT_EQ(csv[0].size(), static_cast<qsizetype>(fields.size()));
    // Calc writes each heading as name, type and sizes separated by commas, with the name in
    // capitals. Only the first two parts are compared here.
    for (size_t f = 0; f < fields.size(); ++f)
        EXPECT_EQ(csv[0][f].section(u',', 0, 1), fields[f].name.toUpper() + u',' + QChar::fromLatin1(fields[f].type));

    // The staged rows, in the order of the table's records.
    const dw::TableDef &staged = dw::tableRef(u"vembdbf");
    QStringList columns;
    for (const dw::ColumnDef &c : staged.columns)
        columns << c.qname();
    // Column names can be longer than the ten characters of a field name, so the two lists are
    // matched by position. The same index then serves the field, the staged column and the CSV
    // cell.
    ASSERT_EQ(columns.size(), static_cast<qsizetype>(fields.size()));
    // These counters show at the end that the special cases really occurred; without them the loop
    // could pass on data that has none.
    int memosOver255 = 0, chinese = 0, empty = 0;
    for (size_t r = 1; r < csv.size(); ++r) {
        const QString item4 = csv[r].value(static_cast<qsizetype>(columns.indexOf(QStringLiteral("item_4"))));
        SCOPED_TRACE(qPrintable(item4));
        QSqlRecord row;
        ASSERT_TRUE(tr.select(QStringLiteral("SELECT %1 FROM vembdbf WHERE item_4 = ?").arg(columns.join(u',')), {item4},
                              [&](const QSqlRecord &rec) {
                                  // The record is copied out because the comparison runs after the
                                  // query has ended. If no row was found, row stays empty and the
                                  // count check below stops the test.
                                  row = rec;
                                  return true;
                              }));
        ASSERT_EQ(row.count(), columns.size());
        for (size_t f = 0; f < fields.size(); ++f) {
            const rt::DbaseField &x = fields[f];
            const QVariant v = row.value(static_cast<int>(f));
            const QString read = csv[r].value(static_cast<qsizetype>(f));
            const QString name = x.name;
            switch (x.type) {
            case 'C': {
                // The expected text is cut to the field's width in GBK bytes, as the export does.
                // Trailing spaces are then removed, because a character field is padded with them
                // and a reader cannot tell them from the value's own.
                const QString want = rt::gbkLeft(v.toString(), x.length);
                EXPECT_EQ(read, QString(want).remove(QRegularExpression(QStringLiteral(" +$")))) << qPrintable(name);
                chinese += want.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
                empty += want.isEmpty();
                break;
            }
            case 'N':
                // A null number and an empty one both leave the field blank, so they cannot be
                // told apart after reading and are expected as an empty cell.
                if (v.isNull() || v.toString().isEmpty())
                    EXPECT_EQ(read, QString()) << qPrintable(name);
                else
                    EXPECT_DOUBLE_EQ(read.toDouble(), v.toDouble()) << qPrintable(name) << " " << qPrintable(read);
                break;
            case 'D': {
                // The first ten characters are enough, since a stored value may carry a time after
                // the date. A value that gives no valid date is expected as an empty cell.
                const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
                EXPECT_EQ(read, d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString()) << qPrintable(name);
                break;
            }
            case 'M':
                // Calc keeps a line break in a cell as LF.
                EXPECT_EQ(read, v.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"))) << qPrintable(name);
                memosOver255 += rt::gbkLength(v.toString()) > 255;
                break;
            default:
                ADD_FAILURE() << "field type " << x.type;
            }
        }
    }
    // Just the memo set above is this long; the seeded ones are far below 255 bytes.
    EXPECT_EQ(memosOver255, 1);
    EXPECT_GT(chinese, 0);
    EXPECT_GT(empty, 0);
}

TEST_P(QueryExport, StagingFailureClaimsNoTable) {
    vemb::ListSelection one = qtest::selection({{"2024000002101", true, true}});
    // This first export leaves one row in the staging table, which the failed run must not
    // disturb.
    ASSERT_EQ(vemb::writeDbaseFiles(tr, out.path(), one).kind, Kind::Done);
    QTemporaryDir second;
    vemb::QueryExportOptions options;
    // The hook makes the staging step fail with this text, which must appear in the message to the
    // user.
    options.failStaging = [] { return QStringLiteral("暂存表不能写入"); };
    vemb::ListSelection sel = chosen();
    const vemb::QueryExportOutcome o = vemb::writeDbaseFiles(tr, second.path(), sel, options);
    ASSERT_EQ(o.kind, Kind::Failed);
    EXPECT_TRUE(o.message.contains(QStringLiteral("vemb110.dbf没有生成"))) << qPrintable(o.message);
    EXPECT_TRUE(o.message.contains(QStringLiteral("暂存表不能写入")));
    EXPECT_FALSE(o.message.contains(QStringLiteral("导出完成")));
    // The text and the child tables are written before staging and stay in the folder. The main
    // table and its memo file are made from the staged rows, so neither may exist.
    EXPECT_EQ(dirEntries(second.path()),
              (QStringList{"cgdw110.DBF", "cgwcr110.DBF", "jdmd110.DBF", "vemb110.TXT", "zlqk110.DBF"}));
    // The staging table still holds the earlier export.
    EXPECT_EQ(db->count("SELECT count(*) FROM vembdbf"), 1);

    // A staging table the database refuses to empty (a view in the place
    // of this connection's own table).
    db->exec("DROP TABLE vembdbf");
    // The view has the table's name but cannot be emptied, so the failure now comes from the
    // database itself instead of the hook.
    db->exec("CREATE TEMPORARY VIEW vembdbf AS SELECT 'x' AS item_4");
    QTemporaryDir third;
    const vemb::QueryExportOutcome v = vemb::writeDbaseFiles(tr, third.path(), sel);
    ASSERT_EQ(v.kind, Kind::Failed);
    EXPECT_TRUE(v.message.contains(QStringLiteral("vemb110.dbf没有生成"))) << qPrintable(v.message);
    EXPECT_FALSE(QFile::exists(third.filePath(QStringLiteral("vemb110.dbf"))));
    EXPECT_FALSE(QFile::exists(third.filePath(QStringLiteral("vemb110.dbt"))));
    // The view is removed again so that its name is free on this connection.
    db->exec("DROP VIEW vembdbf");
}

// The memo file is placed before its table: when the table cannot take its
// place (a folder holds its name), the new memo file is there, the table's
// name untouched, the message says the table is not whole, and no
// temporary file is left in the folder.
TEST_P(QueryExport, TheMemoFileComesBeforeItsTable) {
    vemb::ListSelection sel = chosen();
    // A file cannot replace a folder of the same name, which makes the last step fail after
    // everything before it has worked.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("vemb110.dbf")));
    const vemb::QueryExportOutcome o = vemb::writeDbaseFiles(tr, out.path(), sel);
    ASSERT_EQ(o.kind, Kind::Failed);
    EXPECT_TRUE(o.message.contains(QStringLiteral("dBASE表vemb110.dbf没有完整生成"))) << qPrintable(o.message);
    EXPECT_FALSE(o.message.contains(QStringLiteral("导出完成")));
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("vemb110.dbf"))).isDir());
    // A size above 512 means that the memo file holds more than its header block.
    EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("vemb110.dbt"))).size(), 512);
    EXPECT_EQ(dirEntries(out.path()), (QStringList{"cgdw110.DBF", "cgwcr110.DBF", "jdmd110.DBF", "vemb110.TXT",
                                                   "vemb110.dbf", "vemb110.dbt", "zlqk110.DBF"}));
}

// Several own-unit rows: neither export guesses which one names the files.
TEST_P(QueryExport, SeveralOwnUnitRowsAreRefused) {
    // The seed already registered one own unit, so this makes two, the number that the message
    // must state.
    db->exec("INSERT INTO userid (unit_code, unit_name, unit_level) VALUES ('111', '另一个', '1')");
    vemb::ListSelection sel = chosen();
    for (const bool dbase : {false, true}) {
        const vemb::QueryExportOutcome o =
            dbase ? vemb::writeDbaseFiles(tr, out.path(), sel) : vemb::writeQueryPackage(tr, out.path(), sel);
        EXPECT_EQ(o.kind, Kind::Refused) << dbase;
        EXPECT_TRUE(o.message.contains(QStringLiteral("本单位注册了2次"))) << qPrintable(o.message);
        EXPECT_TRUE(dirEntries(out.path()).isEmpty());
    }
}

TEST_P(QueryExport, AValueOutsideGbkIsRefusedByKey) {
    // The emoji has no GBK code. The bad record is the second of the selection, so the first has
    // nothing wrong with it when the export fails.
    db->exec("UPDATE vemb SET item_3 = ? WHERE item_4 = '2024000001'", {QStringLiteral("成果😀")});
    vemb::ListSelection sel = chosen();
    for (bool dbase : {false, true}) {
        QTemporaryDir d;
        const vemb::QueryExportOutcome o =
            dbase ? vemb::writeDbaseFiles(tr, d.path(), sel) : vemb::writeQueryPackage(tr, d.path(), sel);
        ASSERT_EQ(o.kind, Kind::Failed);
        EXPECT_TRUE(o.message.contains(QStringLiteral("2024000001"))) << qPrintable(o.message);
        // A failure on the second record must not leave output for the first: the folder stays
        // empty for both exports.
        EXPECT_TRUE(dirEntries(d.path()).isEmpty()) << qPrintable(dirEntries(d.path()).join(u' '));
    }
}

// Each test above on this fixture runs once per database, and the parameter becomes the end of the
// test's name, so it may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dbms, QueryExport, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

} // namespace
