#include "queryexport/recode.h"

#include "formats/archive.h"
#include "qexport_support.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using qtest::dirEntries;

const QStringList kFixed{"VEMB.TXT", "cgwcr.TXT", "CGWCDW.txt", "jdwyhmd.TXT", "zlqk.TXT", "unit.TXT", "expert.TXT"};

// A package of the given members, each holding its own name and a line with
// the unit code 123 (which re-coding leaves alone).
void makePackage(const QString &path, const QStringList &names) {
    std::vector<rt::PackMember> m;
    for (const QString &n : names)
        m.push_back(rt::PackMember::fromBytes(n, (n + QStringLiteral("\t123\r\n")).toUtf8()));
    rt::ArchiveError err;
    ASSERT_TRUE(rt::packArchive(path, rt::ArchiveFormat::Zip, m, rt::PackMode::Replace, &err)) << qPrintable(err.message);
}

QStringList archiveNames(const QString &path) {
    QStringList out;
    rt::ArchiveError err;
    const auto l = rt::listArchive(path, &err);
    EXPECT_TRUE(l) << qPrintable(err.message);
    if (l)
        for (const rt::ArchiveEntry &e : *l)
            out << e.name;
    return out;
}

TEST(Recode, ChoiceByName) {
    QTemporaryDir d;
    makePackage(d.filePath(QStringLiteral("CGSB123.ZIP")),
                {"vemb123.TXT", "CGWCR123.txt", "cgdw123.TXT", "jdmd123.TXT", "zlqk123.TXT"});
    makePackage(d.filePath(QStringLiteral("CGSBQY.ZIP")), kFixed);
    makePackage(d.filePath(QStringLiteral("data.zip")), kFixed);
    makePackage(d.filePath(QStringLiteral("cgsb.zip")), kFixed);
    QString msg;
    auto coded = vemb::chooseRecodePackage(d.filePath(QStringLiteral("CGSB123.ZIP")), &msg);
    ASSERT_TRUE(coded) << qPrintable(msg);
    EXPECT_TRUE(coded->coded);
    EXPECT_EQ(coded->oldCode, QStringLiteral("123"));
    EXPECT_EQ(coded->absent, (QStringList{"unit123.txt", "exp123.txt"}));
    auto fixed = vemb::chooseRecodePackage(d.filePath(QStringLiteral("CGSBQY.ZIP")), &msg);
    ASSERT_TRUE(fixed) << qPrintable(msg);
    EXPECT_FALSE(fixed->coded);
    EXPECT_TRUE(fixed->absent.isEmpty());
    for (const char *bad : {"data.zip", "cgsb.zip"}) {
        msg.clear();
        EXPECT_FALSE(vemb::chooseRecodePackage(d.filePath(QString::fromLatin1(bad)), &msg)) << bad;
        EXPECT_EQ(msg, QStringLiteral("所选文件非成果上报文件"));
    }
    // A package without a required member, and a damaged one.
    makePackage(d.filePath(QStringLiteral("cgsb456.zip")), {"vemb456.TXT"});
    vtest::writeFile(d.filePath(QStringLiteral("cgsb789.zip")), "PK\x03\x04 truncated");
    for (const char *bad : {"cgsb456.zip", "cgsb789.zip"}) {
        msg.clear();
        EXPECT_FALSE(vemb::chooseRecodePackage(d.filePath(QString::fromLatin1(bad)), &msg)) << bad;
        EXPECT_TRUE(msg.contains(QStringLiteral("未被成功解包"))) << qPrintable(msg);
    }
}

TEST(Recode, NewCodeRules) {
    QTemporaryDir d;
    makePackage(d.filePath(QStringLiteral("cgsb123.zip")), {"vemb123.TXT", "cgwcr123.TXT", "cgdw123.TXT", "jdmd123.TXT", "zlqk123.TXT"});
    QString msg;
    auto c = vemb::chooseRecodePackage(d.filePath(QStringLiteral("cgsb123.zip")), &msg);
    ASSERT_TRUE(c) << qPrintable(msg);
    const struct {
        const char *typed;
        const char *message;
    } cases[] = {
        {"", "请输入要更改的代码!"},       {"   ", "请输入要更改的代码!"},  {" ab", "代码必须为三位!"},
        {"ab ", "代码必须为三位!"},        {"中1", "代码必须为三位!"},      {"1234", "代码必须为三位!"},
        {"12.", "代码只能由三位字母或数字组成!"}, {"1 2", "代码只能由三位字母或数字组成!"},
        {"123", "新代码与原代码相同，不需要改名!"}, {"456", ""}, {" 4a6 ", ""},
    };
    for (const auto &k : cases)
        EXPECT_EQ(vemb::checkRecodeCode(QString::fromUtf8(k.typed), *c), QString::fromUtf8(k.message)) << k.typed;
}

TEST(Recode, PacksTheMembersUnderTheNewCode) {
    QTemporaryDir d;
    const QString pkg = d.filePath(QStringLiteral("cgsbqy.zip"));
    makePackage(pkg, kFixed);
    const QByteArray before = vtest::readFile(pkg);
    // An older archive of the new name, with a member of its own.
    makePackage(d.filePath(QStringLiteral("cgsb456.zip")), {"old.txt", "vemb456.txt"});
    QString msg;
    auto c = vemb::chooseRecodePackage(pkg, &msg);
    ASSERT_TRUE(c) << qPrintable(msg);
    QString target, why;
    ASSERT_TRUE(vemb::recodePackage(*c, QStringLiteral("456"), &target, &why)) << qPrintable(why);
    EXPECT_EQ(target, d.filePath(QStringLiteral("cgsb456.zip")));
    const QStringList newNames{"vemb456.txt", "cgwcr456.txt", "cgdw456.txt", "jdmd456.txt",
                               "zlqk456.txt", "unit456.txt",  "exp456.txt"};
    EXPECT_EQ(archiveNames(target), newNames);
    // Byte for byte, the codes inside untouched; the chosen package as it was.
    std::vector<rt::ExpectedMember> want;
    for (const QString &n : newNames)
        want.push_back({n, false});
    auto un = rt::unpackArchive(target, want);
    ASSERT_TRUE(un);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(un->bytes(newNames[i]), (kFixed[i] + QStringLiteral("\t123\r\n")).toUtf8());
    EXPECT_EQ(vtest::readFile(pkg), before);
    EXPECT_EQ(dirEntries(d.path()), (QStringList{"cgsb456.zip", "cgsbqy.zip"}));

    // A coded package of five members gives five.
    const QString five = d.filePath(QStringLiteral("cgsb123.zip"));
    makePackage(five, {"vemb123.TXT", "cgwcr123.TXT", "cgdw123.TXT", "jdmd123.TXT", "zlqk123.TXT"});
    auto c5 = vemb::chooseRecodePackage(five, &msg);
    ASSERT_TRUE(c5) << qPrintable(msg);
    ASSERT_TRUE(vemb::recodePackage(*c5, QStringLiteral("ab7"), &target, &why)) << qPrintable(why);
    EXPECT_EQ(archiveNames(target), newNames.mid(0, 5).replaceInStrings(QStringLiteral("456"), QStringLiteral("ab7")));
}

TEST(Recode, InstitutionsWithoutExperts) {
    QTemporaryDir d;
    const QString pkg = d.filePath(QStringLiteral("cgsbqy.zip"));
    makePackage(pkg, kFixed.mid(0, 6));
    QString msg, target, why;
    auto c = vemb::chooseRecodePackage(pkg, &msg);
    ASSERT_TRUE(c) << qPrintable(msg);
    EXPECT_EQ(c->absent, QStringList{QStringLiteral("expert.txt")});
    ASSERT_TRUE(vemb::recodePackage(*c, QStringLiteral("456"), &target, &why));
    EXPECT_EQ(archiveNames(target).size(), 6);
    EXPECT_EQ(archiveNames(target).last(), QStringLiteral("unit456.txt"));
}

} // namespace
