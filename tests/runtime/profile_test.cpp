/*
 * Checks how INI files are read and changed, first on bytes in memory through rt::IniFile, then on
 * disk through rt::ProfileString and rt::SetProfileString. Reading is driven by a table of cases
 * that share one sample file. The write tests parse bytes, set values and compare the bytes that
 * come out, because a write must leave the other lines, their line ends and the file's encoding as
 * they were. Section and key names match without regard to case throughout.
 */
#include "formats/codec.h"
#include "runtime/profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One lookup in one file. In expected, nullopt means the key or section is not there, while an
// empty string means the key is there with nothing after the "=".
struct ReadCase {
    const char *name;
    QByteArray file;
    const char *section;
    const char *key;
    std::optional<QString> expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsValuesAsTheWindowsReaderDoes) {
    const ReadCase &c = GetParam();
    rt::IniFile ini = rt::IniFile::fromBytes(c.file);
    EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected);
}

// The DbParm value holds further "=" signs and a ";", so a key ends at the first "=" and a ";"
// inside a value starts no comment. The last line has no line end on purpose.
const QByteArray kBase = "; settings\r\n"
                         "[profile vemb10]\r\n"
                         "dbms = SQLite\r\n"
                         "database=vemb10.db\r\n"
                         "DbParm=ConnectString='DSN=x;UID=a,b',Other=1\r\n"
                         "quoted=\"  padded  \"\r\n"
                         "empty=\r\n"
                         "junk line without equals\r\n"
                         "[sjdr]\r\n"
                         "lauto=0";

// "profile vemb10fox" begins with the name of a real section and must still not match it. The GBK
// and UTF-8 cases carry no mark of their encoding, so it has to be found from the bytes; a BOM
// must not hide the section on the first line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"plain", kBase, "profile vemb10", "database", QStringLiteral("vemb10.db")},
        ReadCase{"blanks around", kBase, "profile vemb10", "dbms", QStringLiteral("SQLite")},
        ReadCase{"section case", kBase, "PROFILE VEMB10", "dbms", QStringLiteral("SQLite")},
        ReadCase{"key case", kBase, "profile vemb10", "dbparm",
                 QStringLiteral("ConnectString='DSN=x;UID=a,b',Other=1")},
        ReadCase{"quotes stripped", kBase, "profile vemb10", "quoted", QStringLiteral("  padded  ")},
        ReadCase{"empty value", kBase, "profile vemb10", "empty", QString()},
        ReadCase{"missing key", kBase, "profile vemb10", "LogPassWord", std::nullopt},
        ReadCase{"missing section", kBase, "profile vemb10fox", "dbms", std::nullopt},
        ReadCase{"key of another section", kBase, "sjdr", "dbms", std::nullopt},
        ReadCase{"last line without end", kBase, "sjdr", "lauto", QStringLiteral("0")},
        ReadCase{"LF only", QByteArray("[a]\nk=v\n"), "a", "k", QStringLiteral("v")},
        ReadCase{"GBK value", QByteArray("[a]\r\nname=") + *rt::toGbk(QStringLiteral("单位")), "a", "name",
                 QStringLiteral("单位")},
        ReadCase{"UTF-8 value", QByteArray("[a]\r\nname=") + QStringLiteral("单位").toUtf8(), "a", "name",
                 QStringLiteral("单位")},
        ReadCase{"UTF-8 BOM", QByteArray("\xEF\xBB\xBF[a]\r\nk=v\r\n"), "a", "k", QStringLiteral("v")},
        ReadCase{"empty file", QByteArray(), "a", "k", std::nullopt}),
    [](const auto &info) {
        // GoogleTest wants names of letters, digits and underscores, so "UTF-8 BOM" becomes
        // UTF_8_BOM. Case names must stay distinct after this. The cast is needed because isalnum
        // is undefined for negative char values.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(ProfileWrite, ChangesOneLineAndKeepsEveryOtherByte) {
    QByteArray gbkName = *rt::toGbk(QStringLiteral("单位名称"));
    // One line ends in LF among CRLF lines, and the only GBK text sits in a comment. Both must
    // survive, as must the spelling "LAUTO" and the blanks around its "=", though the write asks
    // for "lauto" in "sjdr".
    QByteArray before = QByteArray("[profile vemb10]\r\ndbms=SQLite\n; note ") + gbkName +
                        "\r\n[SJDR]\r\nLAUTO = 0\r\nother=x\r\n";
    rt::IniFile ini = rt::IniFile::fromBytes(before);
    EXPECT_EQ(ini.encoding(), rt::IniFile::Encoding::Gb18030);
    ini.setValue(QStringLiteral("sjdr"), QStringLiteral("lauto"), QStringLiteral("1"));
    QByteArray after = ini.toBytes();
    QByteArray expected = before;
    expected.replace("LAUTO = 0", "LAUTO = 1");
    EXPECT_EQ(after, expected);
}

TEST(ProfileWrite, AddsMissingKeysAndSectionsWithTheFilesLineEnds) {
    rt::IniFile ini = rt::IniFile::fromBytes("[a]\nx=1\n\n[b]\ny=2");
    ini.setValue(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3"));
    ini.setValue(QStringLiteral("c"), QStringLiteral("w"), QStringLiteral("单位"));
    // The new key goes after the last filled line of its section, before the blank line. The
    // unfinished "y=2" gets its line end before the new section follows. The file was plain ASCII,
    // so the Chinese value is written as UTF-8.
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\nx=1\nz=3\n\n[b]\ny=2\n[c]\nw=") + QStringLiteral("单位").toUtf8() + "\n");
}

TEST(ProfileWrite, ADamagedKeyIsNotTakenForAnother) {
    // 0x85 followed by "=" is no GB18030 character: the key "database\x85"
    // is not "database", so a write adds the key instead of putting GBK bytes
    // into a line that cannot be read back.
    rt::IniFile ini = rt::IniFile::fromBytes(QByteArray("[a]\r\ndatabase\x85=old\r\n"));
    EXPECT_EQ(ini.value(QStringLiteral("a"), QStringLiteral("database")), std::nullopt);
    ini.setValue(QStringLiteral("a"), QStringLiteral("database"), QStringLiteral("数据库"));
    // Parsed afresh from the written bytes, so the new line must decode even with the damaged one
    // beside it.
    rt::IniFile back = rt::IniFile::fromBytes(ini.toBytes());
    EXPECT_EQ(back.value(QStringLiteral("a"), QStringLiteral("database")), QStringLiteral("数据库"));
    EXPECT_TRUE(ini.toBytes().startsWith(QByteArray("[a]\r\ndatabase\x85=old\r\n")));
}

TEST(ProfileRead, OnlyBlanksAndTabsAreTrimmed) {
    // An ideographic space belongs to the value, as it would on Windows.
    rt::IniFile ini = rt::IniFile::fromBytes(QStringLiteral("[a]\r\nk = \t\u3000v\u3000 \r\n").toUtf8());
    EXPECT_EQ(ini.value(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("\u3000v\u3000"));
}

TEST(ProfileWrite, KeepsAGbkFileGbk) {
    // The old value is the only text that marks the file as GBK, and it is the one replaced, so
    // the encoding found on reading has to be kept for writing.
    rt::IniFile ini = rt::IniFile::fromBytes(QByteArray("[a]\r\nn=") + *rt::toGbk(QStringLiteral("旧")) + "\r\n");
    ini.setValue(QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("新值"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\r\nn=") + *rt::toGbk(QStringLiteral("新值")) + "\r\n");
}

TEST(ProfileFile, MissingFileGivesDefaultsAndAWriteCreatesItPrivately) {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("vemb10.ini"));
    EXPECT_EQ(rt::ProfileString(path, QStringLiteral("sjdr"), QStringLiteral("lauto"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(rt::SetProfileString(path, QStringLiteral("sjdr"), QStringLiteral("lauto"), QStringLiteral("1")), 1);
    // The default is empty here, so the "1" can only come from the file just written.
    EXPECT_EQ(rt::ProfileString(path, QStringLiteral("SJDR"), QStringLiteral("LAUTO"), QString()), QStringLiteral("1"));
    // Neither the group nor others may read the new file.
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(ProfileFile, AWriteIntoAnUnwritableFolderFails) {
    // Nobody, root included, can create files in /proc.
    EXPECT_EQ(rt::SetProfileString(QStringLiteral("/proc/vemb10.ini"), QStringLiteral("a"), QStringLiteral("b"),
                                   QStringLiteral("c")),
              -1);
}

} // namespace
