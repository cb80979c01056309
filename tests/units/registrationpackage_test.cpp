/*
 * Exports the registration of installation A into a package, reads that package into installation
 * B and compares the tables and the files byte for byte. An export retrieves two stores and writes
 * gljg.TXT, xsjg.TXT and the archive; an import unpacks the members, fills two empty stores from
 * them and installs these in B. A works on sqlca and B on trB, but both share the one gs_usertype,
 * so tests set it before they judge an import by it. Packages that have to be refused are built by
 * hand, and B must then be unchanged.
 */
#include "units/registrationpackage.h"

#include "app/provision.h"
#include "datawindows/definitions.h"
#include "app/appcontext.h"
#include "formats/codec.h"
#include "support/scriptedboxes.h"
#include "units_support.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

using vtest::readFile;
using vtest::writeFile;

// The result is dereferenced without a test, so this is only for texts that GBK can hold; the case
// with a character outside GBK uses toGb18030 instead.
QByteArray gbk(const QString &s) { return *rt::toGbk(s); }

// What the real unzip makes of a package.
QByteArray unzip(const QStringList &args) {
    // An external program reads the package, so the check does not rest on the code that wrote it.
    // On a nonzero exit code the returned text "unzip failed" matches no expected content and
    // fails the comparison.
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("unzip failed");
}

// The member names as unzip lists them, sorted.
QStringList unzipNames(const QString &zip) {
    // -Z1 prints one name per line. The empty piece after the last line end is skipped, and
    // sorting makes the result independent of the order in the archive.
    QStringList names = QString::fromUtf8(unzip({QStringLiteral("-Z1"), zip})).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

// A zip with members of raw names, as a hostile or foreign archiver makes it.
void makeZip(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &members) {
    int code = 0;
    // ZIP_TRUNCATE discards an archive already at this path, so each case starts from an empty
    // package.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const auto &[name, bytes] : members) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the byte arrays in members must live until then, which the reference
        // parameter ensures.
        zip_source_t *src = zip_source_buffer(za, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        // With the CP437 flag the name's bytes are taken as they are and not required to be UTF-8,
        // so names such as "../gljg.TXT" arrive in the archive unaltered.
        ASSERT_GE(zip_file_add(za, name.constData(), src, ZIP_FL_ENC_CP437), 0) << zip_strerror(za);
    }
    // Here the file is actually written; until then the archive exists only as pending changes.
    ASSERT_EQ(zip_close(za), 0);
}

// The registration of one installation as the export's stores hold it.
struct Stores {
    explicit Stores(rt::Transaction &tr) {
        own.SetTransObject(tr);
        list.SetTransObject(tr);
    }
    // Kept apart from the constructor because only an export starts from stored rows; an import
    // must begin with empty stores and fill them from the package.
    void retrieve() {
        own.Retrieve();
        list.Retrieve();
    }
    rt::DataStore own{dw::definitionRef(u"d_userid")};
    rt::DataStore list{dw::definitionRef(u"d_userlist")};
};

// Gives one line per row with fields joined by "|". Null is shown as <null>, so that a null and an
// empty text count as different.
QString tableText(rt::Transaction &tr, const QString &sql) {
    QStringList rows;
    tr.select(sql, {}, [&](const QSqlRecord &rec) {
        QStringList f;
        for (int i = 0; i < rec.count(); ++i)
            f << (rec.isNull(i) ? u"<null>"_qs : rec.value(i).toString());
        rows << f.join(u'|');
        return true;
    });
    return rows.join(u'\n');
}

const QString kOwnRows = QStringLiteral("select * from userid");
// Sorted by code, so two tables with the same rows compare equal whatever order they were written
// in.
const QString kListRows = QStringLiteral("select * from userlist order by unit_code");

// Installation A registers a management agency and three subordinate units.
class RegistrationPackage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(b.ok());
        ASSERT_TRUE(out.isValid());
        utest::storeOwnUnit(a, QStringLiteral("ABC"), QStringLiteral("1"), QStringLiteral("某省科学技术厅"));
        utest::storeSubordinate(a, QStringLiteral("101"), QStringLiteral("第一研究所"), 1);
        utest::storeSubordinate(a, QStringLiteral("102"), QStringLiteral("第二研究所"), 2, QStringLiteral("1"));
        // Leaves several columns null and puts quotation marks into the name, to exercise empty
        // fields and quoting in the text file.
        a.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_lrbz, unit_no) values "
                              "('A03', '\"引号\"单位', '0', 3)"));
    }
    QString dir() const { return out.path(); }
    QString package() const { return out.filePath(QStringLiteral("jgb.zip")); }
    // Retrieves anew on each call, so a test can change A's tables and export again to get a
    // different package.
    vemb::ArchiverResult exportFromA(const QString &to) {
        Stores s(sqlca);
        s.retrieve();
        return vemb::exportRegistration(to, s.own, s.list);
    }
    // Reads and installs a package into B; "" when it went through.
    QString importIntoB(const QString &path) {
        // The prefix of the returned text names the step that failed, which lets a test tell a
        // refused package from a failed write to the database.
        vemb::UnpackedPackage p = vemb::unpackPackage(path, vemb::registrationMembers());
        if (!p)
            return QStringLiteral("unpack: ") + p.result.message;
        Stores s(trB);
        QString why;
        if (!vemb::readRegistration(p.members, s.own, s.list, &why))
            return QStringLiteral("read: ") + why;
        if (!vemb::installRegistration(s.own, s.list, trB, &why))
            return QStringLiteral("install: ") + why;
        return QString();
    }
    vtest::TempInstallation a;
    // Must come before b, which takes a reference to it; in destruction the order is reversed, so
    // the connection outlives the installation using it.
    rt::Transaction trB;
    vtest::TempInstallation b{trB};
    vtest::ScriptedBoxes boxes;
    QTemporaryDir out;
};

TEST_F(RegistrationPackage, RoundTripsBetweenTwoInstallationsByteForByte) {
    const vemb::ArchiverResult r = exportFromA(dir());
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    EXPECT_EQ(r.packagePath, package());

    // The members: GBK, a TAB between fields, CR LF after every line, the
    // fields in the layouts' orders (the own unit ends telephone, checker,
    // e-mail; a subordinate unit checker, e-mail, telephone).
    const QByteArray gljg = gbk(u"ABC\t某省科学技术厅\t北京市海淀区\t100081\t11\t001\t1\t010-62345678\t张审核\t"
                                u"unit@example.cn\r\n"_qs);
    // A name that contains quotation marks is enclosed in them and has its own doubled, so "引号"单位
    // becomes """引号""单位". The five columns left null are written as empty fields, which keeps the
    // count of tabs the same in each line.
    const QByteArray xsjg = gbk(u"101\t第一研究所\t第一研究所地址\t200000\t李审核\tsub@example.cn\t021-1234\t0\t1\r\n"
                                u"102\t第二研究所\t第二研究所地址\t200000\t李审核\tsub@example.cn\t021-1234\t1\t2\r\n"
                                u"A03\t\"\"\"引号\"\"单位\"\t\t\t\t\t\t0\t3\r\n"_qs);
    // The zip form leaves both text files beside the package, so they are compared on disk first
    // and then as unzip extracts them.
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("gljg.TXT"))), gljg);
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("xsjg.TXT"))), xsjg);
    EXPECT_EQ(unzipNames(package()), (QStringList{u"gljg.TXT"_qs, u"xsjg.TXT"_qs}));
    EXPECT_EQ(unzip({QStringLiteral("-p"), package(), QStringLiteral("gljg.TXT")}), gljg);
    EXPECT_EQ(unzip({QStringLiteral("-p"), package(), QStringLiteral("xsjg.TXT")}), xsjg);

    // B was a fresh completing unit with a subordinate unit of its own.
    utest::storeOwnUnit(b, QStringLiteral("."), QStringLiteral("2"));
    utest::storeSubordinate(b, QStringLiteral("999"), QStringLiteral("旧单位"), 1);
    // Set to the other kind first, so that the expected ManagementAgency after the import can only
    // come from the import.
    gs_usertype = vemb::UnitLevel::CompletingUnit;
    ASSERT_EQ(importIntoB(package()), QString());
    EXPECT_EQ(tableText(trB, kOwnRows), tableText(sqlca, kOwnRows));
    // B holds empty text where A holds null, so the marker is removed from A's side; every other
    // difference still shows.
    EXPECT_EQ(tableText(trB, kListRows), tableText(sqlca, kListRows).replace(u"<null>"_qs, QString()))
        << "an empty field is read back as empty text";
    EXPECT_EQ(gs_usertype, vemb::UnitLevel::ManagementAgency);

    // B's own export gives the same members.
    QTemporaryDir again;
    // B now has empty text where A had null, and the files must still be equal: both are written
    // as an empty field.
    Stores s(trB);
    s.retrieve();
    ASSERT_TRUE(vemb::exportRegistration(again.path(), s.own, s.list).ok);
    EXPECT_EQ(readFile(again.filePath(QStringLiteral("gljg.TXT"))), gljg);
    EXPECT_EQ(readFile(again.filePath(QStringLiteral("xsjg.TXT"))), xsjg);
}

TEST_F(RegistrationPackage, WithoutSubordinateUnitsTheListFileIsEmptyAndImports) {
    a.exec(QStringLiteral("delete from userlist"));
    utest::storeSubordinate(b, QStringLiteral("999"), QStringLiteral("旧单位"), 1);
    // An older package there keeps its other members; the two are replaced.
    makeZip(package(), {{"readme.txt", "older"}, {"GLJG.TXT", "old"}});
    // GLJG.TXT is replaced by gljg.TXT in spite of the different case; two members that differ
    // only in case would be ambiguous, since the import ignores case.
    ASSERT_TRUE(exportFromA(dir()).ok);
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("xsjg.TXT"))), QByteArray());
    EXPECT_EQ(unzipNames(package()), (QStringList{u"gljg.TXT"_qs, u"readme.txt"_qs, u"xsjg.TXT"_qs}));
    ASSERT_EQ(importIntoB(package()), QString());
    // An empty list file is a valid list without units. B's own unit 999 must go, as the import
    // replaces the list and does not merge into it.
    EXPECT_EQ(b.count(QStringLiteral("userlist")), 0);
    EXPECT_EQ(b.count(QStringLiteral("userid")), 1);
}

TEST_F(RegistrationPackage, TheArjFormMovesTheFilesIntoTheArchive) {
    // The arj program is not present on every machine, so the test is skipped there and not
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("arj")).isEmpty())
        GTEST_SKIP() << "no arj program";
    Stores s(sqlca);
    s.retrieve();
    const vemb::ArchiverResult r = vemb::exportRegistration(dir(), s.own, s.list, rt::ArchiveFormat::Arj);
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("jgb.arj"))));
    // The opposite of the zip form, where the two files stay in the directory.
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("gljg.TXT"))));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("xsjg.TXT"))));
    ASSERT_EQ(importIntoB(out.filePath(QStringLiteral("jgb.arj"))), QString());
    EXPECT_EQ(tableText(trB, kOwnRows), tableText(sqlca, kOwnRows));
}

TEST_F(RegistrationPackage, AnExportIntoAMissingDirectoryIsReported) {
    const vemb::ArchiverResult r = exportFromA(out.filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(u"不存在或不能写入"_qs)) << qPrintable(r.message);
    // The missing directory must not be created on the way, nor a package left in it.
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("nowhere/jgb.zip"))));
}

TEST_F(RegistrationPackage, BadPackagesAreRefusedAndChangeNothing) {
    const QByteArray own = gbk(u"ABC\t某省科学技术厅\t地址\t100081\t11\t001\t1\t010\t张\tu@x.cn\r\n"_qs);
    const QByteArray subs = gbk(u"101\t第一研究所\t\t\t\t\t\t0\t1\r\n"_qs);
    // GB18030 holds every character; GBK does not.
    auto replaced = [&](QByteArray bytes, const QString &from, const QString &to) {
        return bytes.replace(gbk(from), *rt::toGb18030(to));
    };
    struct Case {
        const char *what;
        std::vector<std::pair<QByteArray, QByteArray>> members;   // empty: raw file below
        QByteArray raw;
        QString expected;   // a part of the message
    };
    // Each case spoils one thing in an otherwise good package, so the message part shows which
    // check answered. The level is replaced as "\t1\t010" with its neighbours, since a bare "1"
    // would also hit the postcode 100081. "A\xff\xff" keeps the code at three bytes, but 0xFF
    // starts no GBK character, so the decoding fails and not the length.
    const std::vector<Case> cases = {
        {"member missing", {{"gljg.TXT", own}}, {}, u"缺少 xsjg.TXT"_qs},
        {"extra field", {{"gljg.TXT", QByteArray(own).replace("\r\n", "\tmore\r\n")}, {"xsjg.TXT", subs}}, {},
         u"应有10个字段"_qs},
        {"not GBK", {{"gljg.TXT", QByteArray(own).replace("ABC", "A\xff\xff")}, {"xsjg.TXT", subs}}, {},
         u"gljg.TXT"_qs},
        {"written as UTF-8", {{"gljg.TXT", own}, {"xsjg.TXT", u"101\t北北研究所\t\t\t\t\t\t0\t1\r\n"_qs.toUtf8()}}, {},
         u"xsjg.TXT 第1行第2列：文件是UTF-8编码的"_qs},
        {"outside GBK", {{"gljg.TXT", own}, {"xsjg.TXT", replaced(subs, u"第一"_qs, u"第\U0001F600"_qs)}}, {},
         u"GBK字符集以外"_qs},
        {"value too wide", {{"gljg.TXT", QByteArray(own).replace("ABC", "ABCD")}, {"xsjg.TXT", subs}}, {},
         u"unit_code"_qs},
        {"two own units", {{"gljg.TXT", own + own}, {"xsjg.TXT", subs}}, {}, u"有2个单位"_qs},
        {"no own unit", {{"gljg.TXT", QByteArray()}, {"xsjg.TXT", subs}}, {}, u"没有本单位信息"_qs},
        {"level 3", {{"gljg.TXT", QByteArray(own).replace("\t1\t010", "\t3\t010")}, {"xsjg.TXT", subs}}, {},
         u"单位类型“3”有误"_qs},
        {"completing unit with a code", {{"gljg.TXT", QByteArray(own).replace("\t1\t010", "\t2\t010")},
          {"xsjg.TXT", subs}}, {}, u"代码应为“.”"_qs},
        {"agency with a dot", {{"gljg.TXT", QByteArray(own).replace("ABC", "A.C")}, {"xsjg.TXT", subs}}, {},
         u"管理机构自身代码不要含空格和."_qs},
        {"subordinate code with a separator", {{"gljg.TXT", own}, {"xsjg.TXT", QByteArray(subs).replace("101", "1/1")}},
         {}, u"xsjg.TXT 第1行"_qs},
        {"duplicate subordinate", {{"gljg.TXT", own}, {"xsjg.TXT", subs + subs}}, {}, u"与第1行重复"_qs},
        {"subordinate with the own code", {{"gljg.TXT", own}, {"xsjg.TXT", QByteArray(subs).replace("101", "ABC")}},
         {}, u"不能与管理机构自身代码一致"_qs},
        {"climbing member", {{"../gljg.TXT", own}, {"xsjg.TXT", subs}}, {}, u"不安全"_qs},
        {"not a zip", {}, QByteArray("this is no archive at all"), u"jgb.zip"_qs},
        {"truncated zip", {}, QByteArray("PK\x03\x04truncated"), u"jgb.zip"_qs},
    };
    utest::storeOwnUnit(b, QStringLiteral("OLD"), QStringLiteral("1"), QStringLiteral("原单位"));
    utest::storeSubordinate(b, QStringLiteral("201"), QStringLiteral("原下属"), 1);
    // Taken once for all the cases: as each refusal must leave B unchanged, a case that altered
    // something would show up in itself and in those after it.
    const QString ownBefore = tableText(trB, kOwnRows);
    const QString listBefore = tableText(trB, kListRows);
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.members.empty())
            writeFile(package(), c.raw);
        else
            makeZip(package(), c.members);
        const QString why = importIntoB(package());
        // Only a part of the text is compared, as importIntoB puts the failed step in front and
        // the message may name the place in the file.
        EXPECT_TRUE(why.contains(c.expected)) << qPrintable(why);
        EXPECT_EQ(tableText(trB, kOwnRows), ownBefore);
        EXPECT_EQ(tableText(trB, kListRows), listBefore);
        EXPECT_EQ(gs_usertype, vemb::UnitLevel::ManagementAgency);
    }

    // Member names that differ from the expected ones only in case are read.
    makeZip(package(), {{"GLJG.txt", own}, {"XSJG.TXT", subs}});
    // The same own and subs without any spoiling go through, which shows that the refusals above
    // were due to the altered parts. B has no achievements, so its code OLD may be replaced.
    EXPECT_EQ(importIntoB(package()), QString());
    EXPECT_EQ(b.value(QStringLiteral("select unit_name from userlist")), u"第一研究所"_qs);
}

// The package brings code ABC at level 1. An achievement that carries B's stored code ABD blocks
// the import, one that carries XXX does not, and one that carries ABC is no hindrance because code
// and level stay the same.
TEST_F(RegistrationPackage, TheImportKeepsTheOwnUnitRulesOfTheStoredRegistration) {
    ASSERT_TRUE(exportFromA(dir()).ok);
    struct Case {
        const char *what;
        QString storedCode, storedLevel;
        QString carried;   // code of B's achievement rows ("" none)
        QString expected;  // "" goes through
    };
    const std::vector<Case> cases = {
        {"carried code differs", "ABD", "1", "ABD", u"故其代码与属性均不能修改"_qs},
        {"carried code, same code and level", "ABC", "1", "ABC", QString()},
        {"completing unit whose dot achievements carry", ".", "2", ".", u"故其代码与属性均不能修改"_qs},
        {"other achievements, code changes", "ABD", "1", "XXX", QString()},
        {"no achievements", ".", "2", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Achievements decide each case, so those of the case before have to go first.
        b.exec(QStringLiteral("delete from vemb"));
        utest::storeOwnUnit(b, c.storedCode, c.storedLevel, QStringLiteral("原单位"));
        if (!c.carried.isEmpty())
            utest::storeAchievement(b, c.carried, QStringLiteral("B1"));
        const QString why = importIntoB(package());
        if (c.expected.isEmpty()) {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(b.value(QStringLiteral("select unit_code from userid")), u"ABC"_qs);
        } else {
            // The stored name must still be the old one: unlike the save from the form, an import
            // that meets a protected code is refused as a whole and does not store the remaining
            // columns.
            EXPECT_TRUE(why.contains(c.expected)) << qPrintable(why);
            EXPECT_EQ(b.value(QStringLiteral("select unit_name from userid")), u"原单位"_qs);
        }
    }

    // A management agency with achievement rows stays one.
    a.exec(QStringLiteral("update userid set unit_code = '.', unit_level = '2'"));
    a.exec(QStringLiteral("delete from userlist"));
    ASSERT_TRUE(exportFromA(dir()).ok);
    utest::storeOwnUnit(b, QStringLiteral("ABC"), QStringLiteral("1"), QStringLiteral("原单位"));
    utest::storeAchievement(b, QStringLiteral("XXX"), QStringLiteral("B9"));
    EXPECT_TRUE(importIntoB(package()).contains(u"数据库中已有数据，故其属性不能修改!"_qs));
}

TEST_F(RegistrationPackage, AFailingStoreLeavesBothTablesAsTheyWere) {
    ASSERT_TRUE(exportFromA(dir()).ok);
    utest::storeOwnUnit(b, QStringLiteral("OLD"), QStringLiteral("1"), QStringLiteral("原单位"));
    utest::storeSubordinate(b, QStringLiteral("201"), QStringLiteral("原下属"), 1);
    // The package itself is good and B has no achievements, so the import fails only on inserting
    // A03, one of its three units. The own unit and the whole list therefore have to be written in
    // one transaction.
    b.exec(QStringLiteral("create trigger refuse_a03 before insert on userlist when new.unit_code = 'A03' "
                          "begin select raise(abort, 'refused by test'); end"));
    gs_usertype = vemb::UnitLevel::ManagementAgency;
    const QString why = importIntoB(package());
    // The prefix proves that unpacking and reading went well and that the failure came from the
    // write.
    EXPECT_TRUE(why.startsWith(u"install: "_qs)) << qPrintable(why);
    EXPECT_EQ(b.value(QStringLiteral("select unit_name from userid")), u"原单位"_qs);
    EXPECT_EQ(b.value(QStringLiteral("select group_concat(unit_code) from userlist")), u"201"_qs);
}

TEST_F(RegistrationPackage, InstallsOnPostgreSQL) {
    ASSERT_TRUE(exportFromA(dir()).ok);
    rt::Transaction pgTr;
    vtest::TempPgDatabase pg(pgTr);
    VEMB_REQUIRE_PG(pg);
    QString err;
    // The tables have to be created first, because the stores below are filled from the package
    // and written into this database.
    ASSERT_TRUE(vemb::createSchema(pgTr, &err)) << qPrintable(err);
    // Repeats the steps of importIntoB, which is tied to trB, with the PostgreSQL connection.
    vemb::UnpackedPackage p = vemb::unpackPackage(package(), vemb::registrationMembers());
    ASSERT_TRUE(p.result.ok);
    Stores s(pgTr);
    ASSERT_TRUE(vemb::readRegistration(p.members, s.own, s.list, &err)) << qPrintable(err);
    ASSERT_TRUE(vemb::installRegistration(s.own, s.list, pgTr, &err)) << qPrintable(err);
    EXPECT_EQ(tableText(pgTr, kOwnRows), tableText(sqlca, kOwnRows));
    // Compares only three columns that are filled in every row; others are null in A for unit A03
    // but come back from the package as empty text.
    EXPECT_EQ(tableText(pgTr, QStringLiteral("select unit_code, unit_name, unit_no from userlist order by unit_code")),
              tableText(sqlca, QStringLiteral("select unit_code, unit_name, unit_no from userlist order by unit_code")));
}

// The whole name has to match once surrounding blanks are trimmed and case is ignored: " jgb.arj "
// passes, while "jgb.zip.bak" fails although it begins with a good name. No fixture is needed, as
// only the text is judged.
TEST(RegistrationPackageName, IsJgbInEitherFormAndAnyCase) {
    struct Case {
        const char *name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"jgb.zip", true}, {"JGB.ZIP", true}, {" jgb.arj ", true}, {"Jgb.Arj", true},
        {"jgb1.zip", false}, {"jgb.zip.bak", false}, {"", false}, {"jgb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vemb::isRegistrationPackageName(QString::fromLatin1(c.name)), c.accepted) << c.name;
}

} // namespace
