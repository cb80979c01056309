/*
 * Checks that files packed into a zip or ARJ package come back byte for byte, both into memory and
 * into a folder. The tests write member files into temporary directories, pack them, and compare
 * contents as well as directory listings, so that a file left beside the package shows up. Refused
 * packages and refused pack calls are checked by their message and by what they leave behind.
 * Member names of zip packages are read with the external unzip program, independently of the code
 * under test, so that program has to be installed.
 */
#include "shared/archiver.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vtest::readFile;
using vtest::writeFile;

// Hidden files are included so that a leftover temporary file with a leading dot is noticed;
// subfolders are not listed. The order is by name, which lets callers compare with a fixed list.
QStringList entries(const QString &dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList unzipNames(const QString &zip) {
    QProcess p;
    // With -Z1 unzip prints one member name per line. If it cannot be started the output is empty,
    // and the comparison in the test fails rather than passing unnoticed.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    p.waitForFinished();
    QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorted because the order of members inside the package is not what the tests compare.
    names.sort();
    return names;
}

// The hex bytes are not valid UTF-8, so a member that was converted to text and back on its way
// through the package would no longer compare equal.
const QByteArray kGljg = QByteArray("001\t") + QByteArray::fromHex("B5A5CEBB") + "\t\t\t110\t\t1\t\t\t\r\n";
const QByteArray kXsjg = QByteArray("101\t") + QByteArray::fromHex("CFC2CAF4") + "\t\t\t\t\t\t0\t1\r\n";

// The members a caller expects to find in a package, handed to both unpack functions.
const std::vector<rt::ExpectedMember> kRegistration = {{QStringLiteral("gljg.TXT")}, {QStringLiteral("xsjg.TXT")}};

TEST(Archiver, ExportThenImportBetweenTwoDirectories) {
    QTemporaryDir out, in;
    writeFile(out.filePath(QStringLiteral("gljg.TXT")), kGljg);
    writeFile(out.filePath(QStringLiteral("xsjg.TXT")), QByteArray());   // no subordinate units

    auto packed = vemb::packFiles(out.path(), QStringLiteral("jgb"),
                                  {QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")});
    ASSERT_TRUE(packed) << qPrintable(packed.message);
    // The caller gives only the stem; the extension follows from the archive format, which is zip
    // when no options are given.
    EXPECT_EQ(packed.packagePath, out.filePath(QStringLiteral("jgb.zip")));
    // The members stay beside the package.
    EXPECT_EQ(entries(out.path()), (QStringList{QStringLiteral("gljg.TXT"), QStringLiteral("jgb.zip"),
                                                QStringLiteral("xsjg.TXT")}));
    EXPECT_EQ(unzipNames(packed.packagePath), (QStringList{QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")}));

    // The other installation receives it under an upper-case name.
    const QString received = in.filePath(QStringLiteral("JGB.ZIP"));
    ASSERT_TRUE(QFile::copy(packed.packagePath, received));
    auto unpacked = vemb::unpackPackage(received, kRegistration);
    ASSERT_TRUE(unpacked) << qPrintable(unpacked.result.message);
    // Asked for as gljg.txt though packed as gljg.TXT: member names are found whatever their case.
    EXPECT_EQ(unpacked.members.bytes(QStringLiteral("gljg.txt")), kGljg);
    // Checked apart from the bytes, since empty contents alone would not show that the empty file
    // was packed at all.
    EXPECT_TRUE(unpacked.members.has(QStringLiteral("xsjg.txt")));
    EXPECT_TRUE(unpacked.members.bytes(QStringLiteral("xsjg.txt")).isEmpty());
    // Nothing is unpacked beside the package.
    EXPECT_EQ(entries(in.path()), QStringList{QStringLiteral("JGB.ZIP")});

    auto files = vemb::unpackPackageToFolder(received, kRegistration);
    ASSERT_TRUE(files) << qPrintable(files.result.message);
    // The folder belongs to the result object and lies elsewhere than the package, whose own
    // directory still holds one file afterwards.
    EXPECT_EQ(readFile(files.folder->path(QStringLiteral("gljg.TXT"))), kGljg);
    EXPECT_EQ(entries(in.path()), QStringList{QStringLiteral("JGB.ZIP")});
}

TEST(Archiver, ExportingAgainReplacesTheMembersOfTheExistingPackage) {
    QTemporaryDir out;
    writeFile(out.filePath(QStringLiteral("gljg.TXT")), "first\r\n");
    writeFile(out.filePath(QStringLiteral("xsjg.TXT")), "first\r\n");
    ASSERT_TRUE(vemb::packFiles(out.path(), QStringLiteral("jgb"), {QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")}));
    // Another member put into the package by someone else stays.
    writeFile(out.filePath(QStringLiteral("note.txt")), "kept\r\n");
    // By default packing adds to an existing package: jgb.zip keeps its two members although only
    // note.txt is named here.
    ASSERT_TRUE(vemb::packFiles(out.path(), QStringLiteral("jgb"), {QStringLiteral("note.txt")}));
    writeFile(out.filePath(QStringLiteral("gljg.TXT")), kGljg);
    writeFile(out.filePath(QStringLiteral("xsjg.TXT")), kXsjg);
    auto again = vemb::packFiles(out.path(), QStringLiteral("jgb"), {QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")});
    ASSERT_TRUE(again) << qPrintable(again.message);

    // A copy, so that the list shared by the other tests stays as it is.
    std::vector<rt::ExpectedMember> all = kRegistration;
    all.push_back({QStringLiteral("note.txt")});
    auto back = vemb::unpackPackage(again.packagePath, all);
    ASSERT_TRUE(back) << qPrintable(back.result.message);
    EXPECT_EQ(back.members.bytes(QStringLiteral("gljg.TXT")), kGljg);
    EXPECT_EQ(back.members.bytes(QStringLiteral("xsjg.TXT")), kXsjg);
    EXPECT_EQ(back.members.bytes(QStringLiteral("note.txt")), QByteArray("kept\r\n"));

    // Replacing makes a package of exactly the listed members.
    vemb::PackOptions replace;
    // Without this the call would merge into the package as before; with it note.txt disappears
    // from the package, though the file itself still lies in the directory.
    replace.replaceExisting = true;
    ASSERT_TRUE(vemb::packFiles(out.path(), QStringLiteral("jgb"), {QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")},
                                replace));
    // The earlier result's path still fits, because directory, stem and format are the same.
    EXPECT_EQ(unzipNames(again.packagePath), (QStringList{QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")}));
}

TEST(Archiver, AFailedPackSaysWhyAndMakesNothing) {
    QTemporaryDir out;
    // The one member that exists. xsjg.TXT is deliberately not written, so the case naming both
    // fails on its second member.
    writeFile(out.filePath(QStringLiteral("gljg.TXT")), kGljg);
    struct Case {
        const char *what;
        QString dir;
        QString stem;
        QStringList members;
        QString says;
    } cases[] = {
        {"no such directory", out.filePath(QStringLiteral("missing")), QStringLiteral("jgb"), {QStringLiteral("gljg.TXT")},
         QStringLiteral("不存在或不能写入")},
        {"an empty directory field", QStringLiteral("  "), QStringLiteral("jgb"), {QStringLiteral("gljg.TXT")},
         QStringLiteral("不存在或不能写入")},
        {"a member not written", out.path(), QStringLiteral("jgb"), {QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")},
         QStringLiteral("找不到文件")},
        {"a member outside the directory", out.path(), QStringLiteral("jgb"), {QStringLiteral("../gljg.TXT")},
         QStringLiteral("不能作为压缩文件中的文件名")},
        {"a stem with a folder", out.path(), QStringLiteral("../jgb"), {QStringLiteral("gljg.TXT")},
         QStringLiteral("不能作为压缩文件名")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = vemb::packFiles(c.dir, c.stem, c.members);
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.message.contains(c.says)) << qPrintable(r.message);
        // Run after each case, so a half-made package from the case with one good and one missing
        // member would be seen, as would the loss of the source file.
        EXPECT_EQ(entries(out.path()), QStringList{QStringLiteral("gljg.TXT")});
    }
}

TEST(Archiver, TheOlderArjPackageMovesItsMembersIn) {
    QTemporaryDir out;
    writeFile(out.filePath(QStringLiteral("gljg.TXT")), kGljg);
    writeFile(out.filePath(QStringLiteral("xsjg.TXT")), kXsjg);
    vemb::PackOptions arj;
    arj.format = rt::ArchiveFormat::Arj;
    // The member files are deleted once they are packed, so only the package is left in the
    // directory.
    arj.removeMemberFiles = true;
    auto r = vemb::packFiles(out.path(), QStringLiteral("jgb"), {QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")}, arj);
    ASSERT_TRUE(r) << qPrintable(r.message);
    EXPECT_EQ(r.packagePath, out.filePath(QStringLiteral("jgb.arj")));
    EXPECT_EQ(entries(out.path()), QStringList{QStringLiteral("jgb.arj")});
    // No format is passed: unpacking finds out by itself that this package is ARJ.
    auto back = vemb::unpackPackage(r.packagePath, kRegistration);
    ASSERT_TRUE(back) << qPrintable(back.result.message);
    EXPECT_EQ(back.members.bytes(QStringLiteral("xsjg.TXT")), kXsjg);
}

TEST(Archiver, ABadPackageIsRefusedWithTheReason) {
    QTemporaryDir in;
    // The name ends in .zip but the content does not match, so the refusal has to come from
    // looking into the file.
    writeFile(in.filePath(QStringLiteral("jgb.zip")), "not a package");
    auto r = vemb::unpackPackage(in.filePath(QStringLiteral("jgb.zip")), kRegistration);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.result.error.kind, rt::ArchiveError::Kind::NotArchive);
    EXPECT_TRUE(r.result.message.contains(QStringLiteral("不是有效的压缩文件")));
    auto f = vemb::unpackPackageToFolder(in.filePath(QStringLiteral("jgb.zip")), kRegistration);
    EXPECT_FALSE(f);
    // A refused package gives no folder, so callers have to test the result before they use the
    // pointer.
    EXPECT_EQ(f.folder, nullptr);
}

} // namespace
