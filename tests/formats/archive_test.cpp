/*
 * Tests packing, listing and unpacking of zip and arj archives through the rt functions. Input
 * comes from three sources: the code under test, makeZip, which writes member names as raw bytes,
 * and the real zip and arj programs. Results are read back by rt::unpackArchive and often by the
 * real tools too, so a mistake shared by packer and unpacker would still show. Failures are
 * compared by error kind and part of the message, and the folder is listed afterwards to catch
 * leftovers. The unzip, zip and arj programs must be installed.
 */
#include "formats/archive.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <functional>

namespace {

using vtest::readFile;
using vtest::writeFile;

using Kind = rt::ArchiveError::Kind;

// The result of one tool run. The code stays -1 when the tool did not finish, which no check for
// exit code 0 can mistake for success.
struct Run {
    int code = -1;
    QByteArray out;
};

// Runs a real tool with an argument list, in dir.
Run run(const QString &program, const QStringList &args, const QString &dir = {}) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    // With no input to read, a tool that stops to ask something gets end of file at once instead
    // of waiting for the time limit.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // Waits up to 60 seconds. A program that could not be started also ends here, with code -1 and
    // no output.
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), p.readAllStandardOutput()};
}

// Member names as `unzip -Z1` lists them.
QStringList unzipNames(const QString &zip) {
    Run r = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    QStringList names = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // Sorted so that comparisons do not depend on the order in the archive; expected lists must be
    // in the same order, with capitals before small letters.
    names.sort();
    return names;
}

// The -p switch writes just the member's contents to standard output, so the bytes can be compared
// without unpacking to disk.
QByteArray unzipMember(const QString &zip, const QString &member) {
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member}).out;
}

// A member for the hostile packages: the name as raw bytes (stored without
// the UTF-8 flag, as old Windows archivers did) and its contents.
struct RawMember {
    QByteArray name;
    QByteArray bytes;
    // When set, the member is marked as a symbolic link and its bytes are the link's target.
    bool symlink = false;
};

// Writes a zip directly with libzip, so it can hold names that the packer refuses. The function
// returns void because the ASSERT macros need that; a failed one leaves this function but not the
// calling test. Two members may differ in case but not have identical names, since adding the same
// name twice is an error in libzip.
void makeZip(const QString &path, const std::vector<RawMember> &members) {
    int code = 0;
    // Truncating drops whatever archive was at the path, so calls in a loop can reuse one name.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const RawMember &m : members) {
        // The last argument 0 means that libzip does not take over the buffer. It reads the bytes
        // when the archive is closed, so members must live until then, which the reference
        // parameter ensures.
        zip_source_t *src = zip_source_buffer(za, m.bytes.constData(), static_cast<zip_uint64_t>(m.bytes.size()), 0);
        ASSERT_NE(src, nullptr);
        // The encoding flag makes libzip store the name's bytes as given, without marking them as
        // UTF-8.
        zip_int64_t idx = zip_file_add(za, m.name.constData(), src, ZIP_FL_ENC_CP437);
        ASSERT_GE(idx, 0) << zip_strerror(za);
        // The upper 16 bits of the attributes hold the Unix mode: 0120000 marks a symbolic link
        // and 0777 gives its permissions.
        if (m.symlink)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    // The archive is written here, not while members are added, so write errors show up in this
    // result.
    ASSERT_EQ(zip_close(za), 0);
}

// One row of tab-separated fields ending in CR LF. The Chinese text is given as hex because its
// GBK bytes are not valid UTF-8, and they must come through packing unchanged.
const QByteArray kGljg = QByteArray::fromHex("303031") + "\t" + QByteArray::fromHex("B1B1BEA9CAD0BFC6D1A7BCBCCAF5CEAF") +
                         "\t\t100000\t110\t\t1\t010-1234\t\t\r\n";   // "001 北京市科学技术委" and so on
// Two rows, 23 and 16 bytes long, again with GBK bytes in the first.
const QByteArray kXsjg = QByteArray("101\t") + QByteArray::fromHex("CFC2CAF4B5A5CEBB") + "\t\t\t\t\t\t0\t1\r\n" +
                         QByteArray("102\tB\t\t\t\t\t\t0\t2\r\n");

// The two members that most tests ask for. Neither sets the second field, so both are required.
std::vector<rt::ExpectedMember> registrationMembers() {
    return {{QStringLiteral("gljg.TXT")}, {QStringLiteral("xsjg.TXT")}};
}

// Gives each test its own temporary folder, which is deleted with the fixture.
class Archive : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    // Hidden files are included so that a temporary file with a leading dot would be noticed.
    // Folders are not listed.
    QStringList folderEntries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// ---- zip ----------------------------------------------------------------

TEST_F(Archive, ZipRoundTripKeepsEveryMemberByteForByte) {
    // The length is given because the first byte is zero; without it the text would end there and
    // the array would be empty.
    QByteArray binary("\0\x01\xff\r\n\x1a", 6);
    QByteArray big;
    // 20000 copies of 39 bytes make 780000 bytes, far more than the other members.
    for (int i = 0; i < 20000; ++i)
        big += kXsjg;
    struct Case {
        const char *what;
        QString name;
        QByteArray bytes;
    } cases[] = {
        {"GBK text with CR LF", QStringLiteral("gljg.TXT"), kGljg},
        {"empty member", QStringLiteral("xsjg.TXT"), QByteArray()},
        {"binary bytes", QStringLiteral("raw.dat"), binary},
        {"a member of a few megabytes", QStringLiteral("big.TXT"), big},
        {"Chinese member name", QStringLiteral("成果.TXT"), kXsjg},
    };
    // The same members are packed twice, first from memory and then from files on disk, into
    // separate archives.
    for (bool fromFiles : {false, true}) {
        const QString zip = path(fromFiles ? QStringLiteral("files.zip") : QStringLiteral("bytes.zip"));
        std::vector<rt::PackMember> members;
        std::vector<rt::ExpectedMember> expected;
        for (const Case &c : cases) {
            if (fromFiles) {
                // The source has a different name from the member, which shows that the stored
                // name is the one passed in and not the one on disk.
                const QString src = path(QStringLiteral("src-") + c.name);
                writeFile(src, c.bytes);
                members.push_back(rt::PackMember::fromFile(c.name, src));
            } else {
                members.push_back(rt::PackMember::fromBytes(c.name, c.bytes));
            }
            expected.push_back({c.name});
        }
        rt::ArchiveError err;
        // Update mode also works when there is no archive yet: it makes a new one.
        ASSERT_TRUE(rt::packArchive(zip, rt::ArchiveFormat::Zip, members, rt::PackMode::Update, &err))
            << qPrintable(err.message);

        auto back = rt::unpackArchive(zip, expected, &err);
        ASSERT_TRUE(back) << qPrintable(err.message);
        EXPECT_EQ(back->format, rt::ArchiveFormat::Zip);
        QStringList names;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // The empty member must count as present, which comparing bytes alone would not show.
            EXPECT_TRUE(back->has(c.name));
            EXPECT_EQ(back->bytes(c.name), c.bytes);
            // The real unzip reads the same bytes.
            EXPECT_EQ(unzipMember(zip, c.name), c.bytes);
            names << c.name;
        }
        names.sort();
        EXPECT_EQ(unzipNames(zip), names);
        // The -t switch makes unzip check each member against its checksum.
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}).code, 0);
    }
}

TEST_F(Archive, UpdatingAnArchiveReplacesTheListedMembersAndKeepsTheOthers) {
    const QString zip = path(QStringLiteral("jgb.zip"));
    // The first member has the new one's name in other letter case, the second is not in the new
    // list, and the third matches exactly.
    makeZip(zip, {{"GLJG.TXT", "old own unit\r\n"}, {"readme.txt", "kept\r\n"}, {"xsjg.TXT", "old list\r\n"}});

    rt::ArchiveError err;
    ASSERT_TRUE(rt::packArchive(zip, rt::ArchiveFormat::Zip,
                                {rt::PackMember::fromBytes(QStringLiteral("gljg.TXT"), kGljg),
                                 rt::PackMember::fromBytes(QStringLiteral("xsjg.TXT"), kXsjg)},
                                rt::PackMode::Update, &err))
        << qPrintable(err.message);
    // The member that differed only in case is gone, not doubled.
    EXPECT_EQ(unzipNames(zip), (QStringList{QStringLiteral("gljg.TXT"), QStringLiteral("readme.txt"),
                                            QStringLiteral("xsjg.TXT")}));
    EXPECT_EQ(unzipMember(zip, QStringLiteral("gljg.TXT")), kGljg);
    EXPECT_EQ(unzipMember(zip, QStringLiteral("xsjg.TXT")), kXsjg);
    EXPECT_EQ(unzipMember(zip, QStringLiteral("readme.txt")), QByteArray("kept\r\n"));

    // Replace mode drops what was there: readme.txt and xsjg.TXT survived the update but are gone
    // after this call.
    ASSERT_TRUE(rt::packArchive(zip, rt::ArchiveFormat::Zip,
                                {rt::PackMember::fromBytes(QStringLiteral("gljg.TXT"), kGljg)}, rt::PackMode::Replace,
                                &err));
    EXPECT_EQ(unzipNames(zip), QStringList{QStringLiteral("gljg.TXT")});
    // No temporary file is left beside the archive.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("jgb.zip")});
}

// Each case fails for another reason, and the target must keep its bytes in each. In the first
// case a good member comes before the missing file, so a packer that wrote into the old archive as
// it went along would be caught.
TEST_F(Archive, AFailedPackLeavesTheOlderArchiveAsItWas) {
    const QString zip = path(QStringLiteral("jgb.zip"));
    makeZip(zip, {{"gljg.TXT", "old\r\n"}});
    const QByteArray before = readFile(zip);
    const QString notZip = path(QStringLiteral("dfjhxx.zip"));
    writeFile(notZip, "these are not the bytes of an archive");

    struct Case {
        const char *what;
        QString target;
        std::vector<rt::PackMember> members;
        Kind kind;
    } cases[] = {
        {"a member file that is missing", zip,
         {rt::PackMember::fromBytes(QStringLiteral("gljg.TXT"), kGljg),
          rt::PackMember::fromFile(QStringLiteral("xsjg.TXT"), path(QStringLiteral("missing.TXT")))},
         Kind::FileMissing},
        {"a member name with a folder", zip, {rt::PackMember::fromBytes(QStringLiteral("../gljg.TXT"), kGljg)},
         Kind::BadMemberName},
        {"two names that differ only in case", zip,
         {rt::PackMember::fromBytes(QStringLiteral("gljg.TXT"), kGljg),
          rt::PackMember::fromBytes(QStringLiteral("GLJG.TXT"), kGljg)},
         Kind::BadMemberName},
        {"nothing to pack", zip, {}, Kind::BadMemberName},
        {"an existing file that is no zip", notZip, {rt::PackMember::fromBytes(QStringLiteral("a.TXT"), "x")},
         Kind::NotArchive},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray old = readFile(c.target);
        rt::ArchiveError err;
        // Update mode has to read the existing archive first, which is why a target that is no zip
        // is an error and is not overwritten.
        EXPECT_FALSE(rt::packArchive(c.target, rt::ArchiveFormat::Zip, c.members, rt::PackMode::Update, &err));
        EXPECT_EQ(err.kind, c.kind);
        EXPECT_FALSE(err.message.isEmpty());
        EXPECT_EQ(readFile(c.target), old);
    }
    EXPECT_EQ(readFile(zip), before);
    // Neither a new archive nor a temporary file may remain from the five failed runs.
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("dfjhxx.zip"), QStringLiteral("jgb.zip")}));

    // A folder that cannot be written: nothing is made and the reason is given.
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    QFile::setPermissions(path(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root can write in spite of the permissions, so the check runs only where they take effect.
    if (!QFileInfo(path(QStringLiteral("ro"))).isWritable()) {
        rt::ArchiveError err;
        EXPECT_FALSE(rt::packArchive(path(QStringLiteral("ro/jgb.zip")), rt::ArchiveFormat::Zip,
                                     {rt::PackMember::fromBytes(QStringLiteral("gljg.TXT"), kGljg)},
                                     rt::PackMode::Update, &err));
        EXPECT_EQ(err.kind, Kind::WriteFailed);
    }
    // The write permission comes back so that the temporary folder can be removed at the end.
    QFile::setPermissions(path(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
}

// Lookup ignores letter case and drops leading folders, with either kind of slash. For example,
// jgb\GLJG.TXT is found when gljg.TXT is asked for.
TEST_F(Archive, MembersAreFoundByBaseNameRegardlessOfCase) {
    const QByteArray gbkName = QByteArray::fromHex("BBFAB9B9") + ".TXT";   // "机构.TXT" in GBK
    struct Case {
        QByteArray stored;
        QString expected;
    } cases[] = {
        {"GLJG.TXT", QStringLiteral("gljg.TXT")},
        {"gljg.txt", QStringLiteral("gljg.TXT")},
        {"jgb/Gljg.Txt", QStringLiteral("gljg.TXT")},
        {"jgb\\GLJG.TXT", QStringLiteral("gljg.TXT")},
        {gbkName, QStringLiteral("机构.txt")},
    };
    // The loop reuses case.zip, so the archive with the GBK name is the one left for the listing
    // check after it. The order of the cases matters for that.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.constData());
        const QString zip = path(QStringLiteral("case.zip"));
        makeZip(zip, {{c.stored, kGljg}, {"other.TXT", "x"}});
        rt::ArchiveError err;
        auto back = rt::unpackArchive(zip, {{c.expected}}, &err);
        ASSERT_TRUE(back) << qPrintable(err.message);
        EXPECT_EQ(back->bytes(c.expected), kGljg);
        // The name as found in the archive is kept beside the expected one.
        EXPECT_EQ(back->member(c.expected)->storedName.toUtf8().size() > 0, true);
    }
    // A GBK name is listed as the text it is.
    auto list = rt::listArchive(path(QStringLiteral("case.zip")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->front().name, QStringLiteral("机构.TXT"));
}

TEST_F(Archive, BadPackagesAreRefusedWithTheReason) {
    const QString good = path(QStringLiteral("good.zip"));
    makeZip(good, {{"gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}});
    const QByteArray goodBytes = readFile(good);
    // Four times the limit of 1024 bytes set in the oversized case.
    QByteArray big(4096, 'x');

    // One bad package: how to make it at a given path, and the error expected. The text is matched
    // as a part of the message, so the rest of the wording may change. The size limit is 512 MB
    // unless a case gives a smaller one.
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;
        Kind kind;
        QString says;
        qint64 limit = qint64(512) * 1024 * 1024;
    } cases[] = {
        {"a member missing", [](const QString &p) { makeZip(p, {{"gljg.TXT", kGljg}}); }, Kind::MemberMissing,
         QStringLiteral("压缩文件中缺少 xsjg.TXT")},
        {"a truncated zip", [&](const QString &p) { writeFile(p, goodBytes.left(goodBytes.size() / 2)); },
         Kind::Damaged, QStringLiteral("不完整或已损坏")},
        {"a text file", [](const QString &p) { writeFile(p, "001\tname\r\n"); }, Kind::NotArchive,
         QStringLiteral("不是有效的压缩文件")},
        {"an empty file", [](const QString &p) { writeFile(p, {}); }, Kind::NotArchive,
         QStringLiteral("不是有效的压缩文件")},
        {"a name climbing out", [](const QString &p) { makeZip(p, {{"../gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}}); },
         Kind::UnsafeName, QStringLiteral("../gljg.TXT")},
        {"a Windows name climbing out",
         [](const QString &p) { makeZip(p, {{"..\\gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}}); }, Kind::UnsafeName,
         QStringLiteral("不安全")},
        {"an absolute name", [](const QString &p) { makeZip(p, {{"/tmp/gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}}); },
         Kind::UnsafeName, QStringLiteral("/tmp/gljg.TXT")},
        {"a drive name", [](const QString &p) { makeZip(p, {{"C:\\gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}}); },
         Kind::UnsafeName, QStringLiteral("不安全")},
        {"an extra member climbing out",
         [](const QString &p) { makeZip(p, {{"gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}, {"../../.profile", "x"}}); },
         Kind::UnsafeName, QStringLiteral("不安全")},
        {"two members differing only in case",
         [](const QString &p) { makeZip(p, {{"GLJG.TXT", kGljg}, {"gljg.txt", "other"}, {"xsjg.TXT", kXsjg}}); },
         Kind::Ambiguous, QStringLiteral("压缩文件中有多个 gljg.TXT")},
        {"the same name in two folders",
         [](const QString &p) { makeZip(p, {{"a/gljg.TXT", kGljg}, {"b/gljg.TXT", "other"}, {"xsjg.TXT", kXsjg}}); },
         Kind::Ambiguous, QStringLiteral("无法确定")},
        {"a link", [](const QString &p) { makeZip(p, {{"gljg.TXT", "/etc/passwd", true}, {"xsjg.TXT", kXsjg}}); },
         Kind::UnsafeName, QStringLiteral("链接")},
        {"an encrypted member",
         [this](const QString &p) {
             // makeZip cannot encrypt, so the real zip program is used. It needs its input as
             // files in the folder, and these stay there for the later cases.
             writeFile(path(QStringLiteral("gljg.TXT")), kGljg);
             writeFile(path(QStringLiteral("xsjg.TXT")), kXsjg);
             // The zip program would add to an existing archive, so the path must be free.
             QFile::remove(p);
             ASSERT_EQ(run(QStringLiteral("zip"),
                           {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("secret"), p,
                            QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")},
                           dir.path())
                           .code,
                       0);
         },
         Kind::Encrypted, QStringLiteral("已加密")},
        {"an oversized member", [&](const QString &p) { makeZip(p, {{"gljg.TXT", big}, {"xsjg.TXT", kXsjg}}); },
         Kind::Oversized, QStringLiteral("过大"), 1024},
        {"damaged member data",
         [&](const QString &p) {
             // Only data bytes are changed, so the package still has its full size and an intact
             // directory. The damage shows when the member is read, not when the archive is
             // opened.
             QByteArray b = goodBytes;
             // The first match is the name in the member's local header. Its 8 letters are
             // followed by the data, and 4 more bytes step past the start.
             const qsizetype at = b.indexOf("gljg.TXT") + 8 + 4;   // inside the first member's data
             // XOR with a value other than zero changes each of the six bytes, whatever they were.
             for (int i = 0; i < 6; ++i)
                 b[at + i] = static_cast<char>(b[at + i] ^ 0x5A);
             writeFile(p, b);
         },
         Kind::Damaged, QStringLiteral("已损坏")},
        {"no file at all", [](const QString &p) { QFile::remove(p); }, Kind::FileMissing, QStringLiteral("找不到文件")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = path(QStringLiteral("jgb.zip"));
        // Removes the package of the case before, so that none of it can pass for the new one.
        QFile::remove(p);
        c.make(p);
        // Listed after the package is made, because the encrypted case leaves its two source files
        // in the folder.
        const QStringList before = folderEntries();
        rt::ArchiveError err;
        rt::UnpackOptions options;
        options.maxMemberSize = c.limit;
        // The same package goes through both ways of unpacking, to memory and to a folder, and
        // both must refuse it with the same kind of error.
        EXPECT_FALSE(rt::unpackArchive(p, registrationMembers(), &err, options));
        EXPECT_EQ(err.kind, c.kind);
        EXPECT_TRUE(err.message.contains(c.says)) << qPrintable(err.message);
        EXPECT_FALSE(rt::unpackArchiveToFolder(p, registrationMembers(), &err, options));
        EXPECT_EQ(err.kind, c.kind);
        // Nothing is written beside the package.
        EXPECT_EQ(folderEntries(), before);
    }
}

TEST_F(Archive, OptionalMembersMayBeAbsent) {
    // A report package: four members always, three only when there is
    // something to carry.
    const QString zip = path(QStringLiteral("cgsbqy.zip"));
    // Two names are stored in other letter case than expected, one member is empty, and zlqk.TXT
    // and unitexpert.TXT are left out.
    makeZip(zip, {{"cgsbqy.TXT", "m\r\n"}, {"CGWCDW.TXT", "u\r\n"}, {"cgwcr.txt", ""}, {"jdwyhmd.TXT", "c\r\n"},
                  {"unit.TXT", "i\r\n"}});
    // The second field marks a member that may be absent; the first four leave it unset and so are
    // required.
    std::vector<rt::ExpectedMember> expected = {
        {QStringLiteral("cgsbqy.TXT")}, {QStringLiteral("cgwcdw.TXT")},     {QStringLiteral("cgwcr.TXT")},
        {QStringLiteral("jdwyhmd.TXT")}, {QStringLiteral("zlqk.TXT"), true}, {QStringLiteral("unit.TXT"), true},
        {QStringLiteral("unitexpert.TXT"), true},
    };
    rt::ArchiveError err;
    auto back = rt::unpackArchive(zip, expected, &err);
    ASSERT_TRUE(back) << qPrintable(err.message);
    // The result has one entry per expected member, in the same order, also for those that were
    // absent. This is what makes the index loop below valid.
    ASSERT_EQ(back->members.size(), expected.size());
    const bool present[] = {true, true, true, true, false, true, false};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(back->members[i].present, present[i]) << qPrintable(expected[i].name);
    EXPECT_EQ(back->bytes(QStringLiteral("cgwcdw.TXT")), QByteArray("u\r\n"));
    EXPECT_TRUE(back->has(QStringLiteral("cgwcr.TXT")));   // present, though empty

    // A required member stays required.
    expected[3].name = QStringLiteral("zlqk2.TXT");
    // The new name is not in the archive and its entry is not marked optional, so the whole
    // package is refused, although the other members are as before.
    EXPECT_FALSE(rt::unpackArchive(zip, expected, &err));
    EXPECT_EQ(err.kind, Kind::MemberMissing);
}

TEST_F(Archive, UnpackingToAFolderUsesTheExpectedNamesInAPrivateFolder) {
    const QString zip = path(QStringLiteral("jgb.zip"));
    makeZip(zip, {{"JGB/GLJG.TXT", kGljg}, {"xsjg.txt", kXsjg}});
    // Kept outside the block, so the path can still be checked after the folder object is gone.
    QString folderPath;
    {
        rt::ArchiveError err;
        // The returned object owns the folder on disk: its files can be used only while it lives.
        auto folder = rt::unpackArchiveToFolder(zip, registrationMembers(), &err);
        ASSERT_TRUE(folder) << qPrintable(err.message);
        folderPath = folder->dir();
        EXPECT_FALSE(folderPath.startsWith(dir.path()));
        EXPECT_EQ(readFile(folder->path(QStringLiteral("gljg.TXT"))), kGljg);
        EXPECT_EQ(QFileInfo(folder->path(QStringLiteral("gljg.TXT"))).fileName(), QStringLiteral("gljg.TXT"));
        // Paths are looked up without regard to case, as members are.
        EXPECT_EQ(readFile(folder->path(QStringLiteral("XSJG.TXT"))), kXsjg);
        // The files have the expected names, not the stored JGB/GLJG.TXT and xsjg.txt, and the
        // archive's own folder is not recreated.
        EXPECT_EQ(QDir(folderPath).entryList(QDir::Files), (QStringList{QStringLiteral("gljg.TXT"),
                                                                        QStringLiteral("xsjg.TXT")}));
        // Other users and the group must not be able to read the unpacked contents.
        EXPECT_EQ(QFileInfo(folderPath).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    }
    // The end of the block destroyed the folder object, and the folder went with it.
    EXPECT_FALSE(QFileInfo::exists(folderPath));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("jgb.zip")});
}

// ---- arj ----------------------------------------------------------------

class Arj : public Archive {
protected:
    // The program path is a global setting. Resetting it here, which happens even after a failed
    // assertion, keeps a wrong path out of the next test.
    void TearDown() override { rt::setArjProgram({}); }
};

// The second member is empty at first, which shows that an empty file is stored and found again.
// The update then fills it.
TEST_F(Arj, PacksAndUnpacksByteForByte) {
    const QString arj = path(QStringLiteral("jgb.arj"));
    rt::ArchiveError err;
    ASSERT_TRUE(rt::packArchive(arj, rt::ArchiveFormat::Arj,
                                {rt::PackMember::fromBytes(QStringLiteral("gljg.TXT"), kGljg),
                                 rt::PackMember::fromBytes(QStringLiteral("xsjg.TXT"), QByteArray())},
                                rt::PackMode::Update, &err))
        << qPrintable(err.message);
    // The real program tests the archive and lists both members.
    EXPECT_EQ(run(QStringLiteral("arj"), {QStringLiteral("t"), arj}).code, 0);
    const QByteArray listing = run(QStringLiteral("arj"), {QStringLiteral("l"), arj}).out;
    EXPECT_TRUE(listing.contains("gljg.TXT"));
    EXPECT_TRUE(listing.contains("xsjg.TXT"));

    auto back = rt::unpackArchive(arj, registrationMembers(), &err);
    ASSERT_TRUE(back) << qPrintable(err.message);
    EXPECT_EQ(back->format, rt::ArchiveFormat::Arj);
    EXPECT_EQ(back->bytes(QStringLiteral("gljg.TXT")), kGljg);
    EXPECT_TRUE(back->has(QStringLiteral("xsjg.TXT")));
    EXPECT_EQ(back->bytes(QStringLiteral("xsjg.TXT")), QByteArray());

    // Updating keeps the other members and replaces the listed one, also
    // when it differs in case.
    ASSERT_TRUE(rt::packArchive(arj, rt::ArchiveFormat::Arj,
                                {rt::PackMember::fromBytes(QStringLiteral("XSJG.TXT"), kXsjg)}, rt::PackMode::Update,
                                &err))
        << qPrintable(err.message);
    back = rt::unpackArchive(arj, registrationMembers(), &err);
    ASSERT_TRUE(back) << qPrintable(err.message);
    EXPECT_EQ(back->bytes(QStringLiteral("gljg.TXT")), kGljg);
    EXPECT_EQ(back->bytes(QStringLiteral("xsjg.TXT")), kXsjg);
    // The new spelling replaced the old one, and lookup under the old spelling still finds it.
    EXPECT_EQ(back->member(QStringLiteral("xsjg.TXT"))->storedName, QStringLiteral("XSJG.TXT"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("jgb.arj")});
}

TEST_F(Arj, PackagesAreRecognisedByContentNotByName) {
    // An arj archive made by the real program under a zip name, and a zip
    // under an arj name.
    writeFile(path(QStringLiteral("gljg.TXT")), kGljg);
    writeFile(path(QStringLiteral("xsjg.TXT")), kXsjg);
    // The program adds .arj to the name by itself, so the result is made.arj; it is then renamed
    // to end in .zip.
    ASSERT_EQ(run(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("made"),
                                          QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")},
                  dir.path())
                  .code,
              0);
    QFile::rename(path(QStringLiteral("made.arj")), path(QStringLiteral("jgb.zip")));
    makeZip(path(QStringLiteral("jgb.arj")), {{"gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}});

    struct Case {
        QString file;
        rt::ArchiveFormat format;
    } cases[] = {{QStringLiteral("jgb.zip"), rt::ArchiveFormat::Arj}, {QStringLiteral("jgb.arj"), rt::ArchiveFormat::Zip}};
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        // The format follows the contents, so each of the two packages is read as the opposite of
        // what its name says.
        EXPECT_EQ(rt::archiveFormat(path(c.file)), c.format);
        rt::ArchiveError err;
        auto back = rt::unpackArchive(path(c.file), registrationMembers(), &err);
        ASSERT_TRUE(back) << qPrintable(err.message);
        EXPECT_EQ(back->format, c.format);
        EXPECT_EQ(back->bytes(QStringLiteral("GLJG.txt")), kGljg);
        EXPECT_EQ(back->bytes(QStringLiteral("xsjg.TXT")), kXsjg);
    }
}

TEST_F(Arj, BadArjPackagesAreRefused) {
    writeFile(path(QStringLiteral("gljg.TXT")), kGljg);
    writeFile(path(QStringLiteral("xsjg.TXT")), kXsjg);
    // A second file whose name differs only in case, for the ambiguous package. This needs a file
    // system that tells the two names apart.
    writeFile(path(QStringLiteral("GLJG.txt")), "other");
    // Runs the real program in the test folder. The fixed arguments are put in front from last to
    // first, so "one" becomes: arj a -y one gljg.TXT.
    auto arj = [&](const QString &name, QStringList args) {
        args.prepend(name);
        args.prepend(QStringLiteral("-y"));
        args.prepend(QStringLiteral("a"));
        ASSERT_EQ(run(QStringLiteral("arj"), args, dir.path()).code, 0);
    };
    // The -g switch encrypts the members with the password that follows it.
    arj(QStringLiteral("enc"), {QStringLiteral("-gsecret"), QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")});
    arj(QStringLiteral("one"), {QStringLiteral("gljg.TXT")});
    arj(QStringLiteral("two"), {QStringLiteral("gljg.TXT"), QStringLiteral("GLJG.txt"), QStringLiteral("xsjg.TXT")});
    arj(QStringLiteral("good"), {QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")});
    const QByteArray good = readFile(path(QStringLiteral("good.arj")));
    // Without its last 40 bytes the archive is cut short, while its start is still recognised as
    // arj.
    writeFile(path(QStringLiteral("cut.arj")), good.left(good.size() - 40));

    // The last case uses the good archive with a limit of 16 bytes, which gljg.TXT exceeds, so
    // only the limit can be the reason for the refusal.
    struct Case {
        QString file;
        Kind kind;
        QString says;
        qint64 limit = qint64(512) * 1024 * 1024;
    } cases[] = {
        {QStringLiteral("enc.arj"), Kind::Encrypted, QStringLiteral("已加密")},
        {QStringLiteral("one.arj"), Kind::MemberMissing, QStringLiteral("压缩文件中缺少 xsjg.TXT")},
        {QStringLiteral("two.arj"), Kind::Ambiguous, QStringLiteral("压缩文件中有多个 gljg.TXT")},
        {QStringLiteral("cut.arj"), Kind::Damaged, QStringLiteral("不完整或已损坏")},
        {QStringLiteral("good.arj"), Kind::Oversized, QStringLiteral("过大"), 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        rt::ArchiveError err;
        rt::UnpackOptions options;
        options.maxMemberSize = c.limit;
        EXPECT_FALSE(rt::unpackArchive(path(c.file), registrationMembers(), &err, options));
        EXPECT_EQ(err.kind, c.kind);
        EXPECT_TRUE(err.message.contains(c.says)) << qPrintable(err.message);
    }
}

TEST_F(Arj, AMissingArjProgramIsSaidPlainly) {
    writeFile(path(QStringLiteral("gljg.TXT")), kGljg);
    writeFile(path(QStringLiteral("xsjg.TXT")), kXsjg);
    // run() starts arj by its plain name, apart from the path set through setArjProgram, so the
    // archive can be made with the real program.
    ASSERT_EQ(run(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("jgb"),
                                          QStringLiteral("gljg.TXT"), QStringLiteral("xsjg.TXT")},
                  dir.path())
                  .code,
              0);
    const QByteArray before = readFile(path(QStringLiteral("jgb.arj")));
    // Points to a folder that does not exist, as if arj were not installed.
    rt::setArjProgram(path(QStringLiteral("no-such-dir/arj")));

    rt::ArchiveError err;
    EXPECT_FALSE(rt::unpackArchive(path(QStringLiteral("jgb.arj")), registrationMembers(), &err));
    EXPECT_EQ(err.kind, Kind::ArjMissing);
    EXPECT_TRUE(err.message.contains(QStringLiteral("找不到 arj 程序"))) << qPrintable(err.message);

    // Packing needs the program as well, and its absence must be reported before the existing
    // archive is touched.
    EXPECT_FALSE(rt::packArchive(path(QStringLiteral("jgb.arj")), rt::ArchiveFormat::Arj,
                                 {rt::PackMember::fromBytes(QStringLiteral("gljg.TXT"), "new")}, rt::PackMode::Update,
                                 &err));
    EXPECT_EQ(err.kind, Kind::ArjMissing);
    EXPECT_EQ(readFile(path(QStringLiteral("jgb.arj"))), before);

    // Zip packages do not need the program.
    makeZip(path(QStringLiteral("jgb.zip")), {{"gljg.TXT", kGljg}, {"xsjg.TXT", kXsjg}});
    // The arj path is still wrong at this point, so success shows that zip is handled without it.
    EXPECT_TRUE(rt::unpackArchive(path(QStringLiteral("jgb.zip")), registrationMembers(), &err));
}

// A plain name has no folder, drive or wildcard and cannot be taken for a command-line option, as
// -va could. A space inside the name is accepted, but one at the start is not. Names of this kind
// can be passed to an outside program or joined to a folder path without changing their meaning.
TEST(ArchiveNames, PlainMemberNames) {
    struct Case {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("gljg.TXT"), true},   {QStringLiteral("成果 2.txt"), true}, {QString(), false},
        {QStringLiteral("."), false},          {QStringLiteral(".."), false},        {QStringLiteral("a/b.TXT"), false},
        {QStringLiteral("a\\b.TXT"), false},   {QStringLiteral("*.TXT"), false},     {QStringLiteral("a?.TXT"), false},
        {QStringLiteral("c:x"), false},        {QStringLiteral("-va"), false},       {QStringLiteral("!list"), false},
        {QStringLiteral(" a.TXT"), false},     {QStringLiteral("a\tb"), false},      {QStringLiteral("a|b"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rt::isPlainMemberName(c.name), c.plain) << qPrintable(c.name);
}

} // namespace
