// Members and archives as a hostile sender would craft them: each is
// refused, and the memory the read takes is bounded (measured in a child
// process) far below what the crafted sizes would cost if they were held.

#include "crafted/craftedzip.h"
#include "formats/archive.h"
#include "formats/codec.h"
#include "formats/tabtext.h"
#include "runtime/datastore.h"
#include "runtime/fileops.h"
#include "support/files.h"
#include "support/peak.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <sys/resource.h>

namespace {

using rt::ColType;
using Kind = rt::ArchiveError::Kind;
using vtest::peakInChild;

constexpr qint64 kMB = 1000 * 1000;

const rt::TabLayout kLayout = {
    {QStringLiteral("code"), ColType::Char, 3, 0},
    {QStringLiteral("name"), ColType::Char, 40, 0},
    {QStringLiteral("note"), ColType::LongVarchar, 0, 0},
    {QStringLiteral("amount"), ColType::Numeric, 9, 2},
};

const rt::DataWindowDef &definition() {
    static const rt::DataWindowDef d = [] {
        rt::DataWindowDef def;
        def.name = QStringLiteral("d_hostile");
        def.select = QStringLiteral("select code, name, note, amount from t");
        for (const rt::TabColumn &c : kLayout) {
            rt::DwColumn col;
            col.name = c.name;
            col.type = c.type;
            col.width = c.width;
            col.scale = c.scale;
            def.columns.push_back(col);
        }
        return def;
    }();
    return d;
}

QByteArray repeated(const QByteArray &unit, qint64 size) {
    QByteArray b;
    b.reserve(size);
    while (b.size() < size)
        b += unit;
    b.truncate(size);
    return b;
}

// ---- the reader's bounds ------------------------------------------------------

TEST(HostileMember, TheReadersRefuseWhatNoLayoutAllowsWithinBoundedMemory) {
    struct Case {
        const char *what;
        QByteArray bytes;
        long line;
        int column;
        QString says;
        qint64 bound;   // the most the read may add to the resident size
    };
    const QByteArray ok = "001\tname\tnote\t1.5\r\n";
    const std::vector<Case> cases = {
        // Split into every field, 8 MB of TABs made 8 million views; the
        // reader stops after the layout's fields and one more.
        {"8 MB of TABs", repeated("\t", 8 * kMB), 1, 0, QStringLiteral("应有4个字段，实有多于5个"), 2 * kMB},
        {"a row and then TABs", ok + repeated("\t", 8 * kMB), 2, 0, QStringLiteral("实有多于5个"), 2 * kMB},
        // One line of 8 MB was decoded (16 MB) before it was judged.
        {"one 8 MB line", "001\tname\t" + repeated("x", 8 * kMB) + "\t1\r\n", 1, 0,
         QStringLiteral("长于本文件的格式所允许的最长一行"), 2 * kMB},
        {"8 MB of line ends", ok + repeated("\n", 8 * kMB), 2, 0, QStringLiteral("文件末尾的空行过多"), 2 * kMB},
        // Exactly one field more is still counted and named.
        {"one field too many", ok + "002\tx\t\t1\textra\r\n", 2, 0, QStringLiteral("应有4个字段，实有5个"), 2 * kMB},
        // A long text is read and decoded whole before its length is judged.
        {"a long text over its bound", "001\tname\t" + repeated("x", rt::kLongTextMaxBytes + 1) + "\t1\r\n", 1, 3,
         QStringLiteral("超过了规定的262144字节"), 4 * kMB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rt::TabTextError err;
        EXPECT_FALSE(rt::readTabText(c.bytes, kLayout, QStringLiteral("jgb.TXT"), &err));
        EXPECT_EQ(err.line, c.line);
        EXPECT_EQ(err.column, c.column);
        EXPECT_TRUE(err.reason.contains(c.says)) << qPrintable(err.reason);

        rt::DataStore ds(definition());
        EXPECT_LT(ds.ImportString(c.bytes, QStringLiteral("jgb.TXT")), 0);
        EXPECT_EQ(ds.lastImportError().line, c.line);
        EXPECT_TRUE(ds.lastImportError().reason.contains(c.says)) << qPrintable(ds.lastImportError().reason);
        EXPECT_EQ(ds.RowCount(), 0);

        // Both readers, each in a child process, on the bytes held here.
        for (const bool store : {false, true}) {
            const vtest::ChildPeak p = peakInChild([&] {
                if (store) {
                    rt::DataStore s(definition());
                    return s.ImportString(c.bytes, QStringLiteral("jgb.TXT")) < 0;
                }
                return !rt::readTabText(c.bytes, kLayout, QStringLiteral("jgb.TXT"));
            });
            ASSERT_TRUE(p.ran);
            EXPECT_TRUE(p.result);
            if (vtest::kPeakMeasured) {
                EXPECT_LT(p.peakBytes, c.bound) << (store ? "store" : "reader");
            }
        }
    }
}

// The store reserves its rows before it reads them: from what the bytes
// can hold (every row takes its tabs and a line end), not from the count of
// line ends.  3 MB of line ends between two rows of 40 fields reserved 3
// million rows (96 MB) before; under an address-space limit far below that
// the read must still end in its plain refusal.
TEST(HostileMember, RowStorageIsReservedFromWhatTheBytesCanHold) {
    if (!vtest::kPeakMeasured)
        GTEST_SKIP() << "an address-space limit does not go with the address sanitizer";
    rt::DataWindowDef wide;
    wide.name = QStringLiteral("d_wide");
    for (int i = 1; i <= 40; ++i) {
        rt::DwColumn col;
        col.name = QStringLiteral("c%1").arg(i);
        col.type = ColType::Char;
        col.width = 1;
        wide.columns.push_back(col);
    }
    const QByteArray row = repeated("x\t", 79) + "\r\n";
    const QByteArray bytes = row + repeated("\n", 3 * kMB) + row;
    const vtest::ChildPeak p = peakInChild([&] {
        ::malloc_trim(0);
        struct rlimit rl;
        rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(vtest::procStatusKb("VmSize:") * 1024 + 32 * kMB);
        ::setrlimit(RLIMIT_AS, &rl);
        rt::DataStore s(wide);
        return s.ImportString(bytes, QStringLiteral("w.TXT")) == rt::ImportInvalidInput &&
               s.lastImportError().line == 2 && s.lastImportError().reason.contains(QStringLiteral("实有1个"));
    });
    ASSERT_TRUE(p.ran) << "the read ended the process";
    EXPECT_TRUE(p.result);
}

TEST(HostileMember, ARefusalQuotesOnlyAShortHeadOfTheValue) {
    const QByteArray number = repeated("9x", 4 * kMB);
    rt::TabTextError err;
    // The field is within the widest row, so it reaches the value check.
    const QByteArray line = "001\tname\t\t" + number.left(120) + "\r\n";
    EXPECT_FALSE(rt::readTabText(line, kLayout, QStringLiteral("a.TXT"), &err));
    EXPECT_EQ(err.column, 4);
    EXPECT_TRUE(err.reason.contains(QStringLiteral("…"))) << qPrintable(err.reason);
    EXPECT_LT(err.message().size(), 120);
    EXPECT_EQ(rt::messageHead(QStringLiteral("短的值")), QStringLiteral("短的值"));
    const QString head = rt::messageHead(QString(100, u'长'));
    EXPECT_EQ(head, QString(32, u'长') + QStringLiteral("…"));
}

// The screen judges a member as it comes out in pieces by the reader's
// bounds: what breaks them it refuses at the line the reader names,
// whatever the pieces; what keeps them it leaves to the reader.
TEST(HostileMember, TheScreenKeepsTheReadersBoundsPieceByPiece) {
    const QByteArray ok = "001\tname\t\"a\tquoted\r\nnote\"\"\"\t1.5\r\n";
    struct Case {
        QByteArray bytes;
        long readerLine;   // 0: read
        bool screened;     // the screen refuses it too
    };
    const std::vector<Case> cases = {
        {ok + ok, 0, false},
        {ok + ok + "\r\n\r\n", 0, false},
        {ok + "002\tx\t\t1", 0, false},
        {ok + "\r\n" + ok, 3, false},
        {ok + "002\tx\t1\r\n", 3, false},
        {ok + "002\tx\t\t1\textra\r\n", 3, false},
        {ok + "002\tx\t\t1\t\t\t\r\n", 3, true},
        {ok + repeated("\t", 100000), 3, true},
        {ok + repeated("\r\n", 800000), 3, true},
        {ok + "002\t" + repeated("y", 800000) + "\t\t1\r\n", 3, true},
        {ok + "002\t\"" + repeated("y", 800000) + "\"\t\t1\r\n", 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.left(60).toStdString());
        rt::TabTextError err;
        const bool read = rt::readTabText(c.bytes, kLayout, QStringLiteral("m.TXT"), &err).has_value();
        EXPECT_EQ(read, c.readerLine == 0) << qPrintable(err.message());
        if (!read) {
            EXPECT_EQ(err.line, c.readerLine);
        }
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(65536)}) {
            rt::TabTextScreen screen(kLayout, QStringLiteral("m.TXT"));
            QString why;
            bool passed = true;
            for (qsizetype at = 0; passed && at < c.bytes.size(); at += piece)
                passed = screen.feed(QByteArrayView(c.bytes).sliced(at, std::min(piece, c.bytes.size() - at)), &why);
            passed = passed && screen.finish(&why);
            EXPECT_EQ(passed, !c.screened) << piece << " " << qPrintable(why);
            if (!passed) {
                EXPECT_TRUE(why.startsWith(QStringLiteral("m.TXT 第%1行").arg(c.readerLine))) << qPrintable(why);
            }
        }
    }
}

// ---- crafted archives ---------------------------------------------------------

class HostileArchive : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    static std::vector<rt::ExpectedMember> members() { return {{QStringLiteral("gljg.TXT")}, {QStringLiteral("xsjg.TXT")}}; }
    static rt::UnpackOptions options(qint64 member = 1 * kMB, qint64 total = 2 * kMB) {
        rt::UnpackOptions o;
        o.maxMemberSize = member;
        o.maxTotalSize = total;
        return o;
    }
    static rt::UnpackOptions screened(rt::UnpackOptions o) {
        o.screen = [](const QString &name) { return std::make_unique<rt::TabTextScreen>(kLayout, name); };
        return o;
    }
};

TEST_F(HostileArchive, CraftedZipsAreRefusedBeforeTheyAreHeld) {
    const crafted::Stream rows = crafted::deflateRepeated({}, "001\tname\tnote\t1.5\r\n", 300 * kMB);
    const crafted::Stream tabs = crafted::deflateRepeated({}, "\t", 64 * kMB);
    const crafted::Stream small = crafted::deflateBytes("001\tname\tnote\t1.5\r\n");
    const crafted::Stream half = crafted::deflateRepeated({}, "001\tname\tnote\t1.5\r\n", 700 * 1000);
    struct Case {
        const char *what;
        std::vector<crafted::ZipEntry> entries;
        rt::UnpackOptions options;
        Kind kind;
        QString says;
    };
    const std::vector<Case> cases = {
        {"300 MB of rows, honest headers", {{"gljg.TXT", &rows}, {"xsjg.TXT", &small}}, options(), Kind::Oversized,
         QStringLiteral("过大")},
        {"300 MB of rows, headers saying 100 KB", {{"gljg.TXT", &rows, 100 * 1000}, {"xsjg.TXT", &small}}, options(),
         Kind::Damaged, QStringLiteral("长度不符")},
        {"two central entries over one stream", {{"gljg.TXT", &rows}, {"xsjg.TXT", &rows, -1, true}}, options(),
         Kind::Overlapping, QStringLiteral("共用同一段数据")},
        {"two central entries over one small stream", {{"gljg.TXT", &small}, {"xsjg.TXT", &small, -1, true}},
         options(), Kind::Overlapping, QStringLiteral("共用同一段数据")},
        {"members within their limit, too large together", {{"gljg.TXT", &half}, {"xsjg.TXT", &half}},
         options(1 * kMB, 1 * kMB), Kind::Oversized, QStringLiteral("共 1400000 字节")},
        {"64 MB of TABs judged as it comes out", {{"gljg.TXT", &tabs, 1 * kMB}, {"xsjg.TXT", &small}},
         screened(options()), Kind::Refused, QStringLiteral("gljg.TXT 第1行：应有4个字段，实有多于5个")},
        {"a member in a folder", {{"jgb/gljg.TXT", &small}, {"xsjg.TXT", &small}},
         [] {
             rt::UnpackOptions o = options();
             o.topLevelOnly = true;
             return o;
         }(),
         Kind::InFolder, QStringLiteral("jgb/gljg.TXT 在子目录中")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = path(QStringLiteral("jgb.zip"));
        ASSERT_TRUE(crafted::writeZip(zip, c.entries));
        // Each package is far smaller than what it would unpack to.
        EXPECT_LT(QFileInfo(zip).size(), 2 * kMB);
        const vtest::ChildPeak p = peakInChild([&] {
            rt::ArchiveError err;
            return !rt::unpackArchive(zip, members(), &err, c.options) && err.kind == c.kind;
        });
        ASSERT_TRUE(p.ran);
        EXPECT_TRUE(p.result);
        if (vtest::kPeakMeasured) {
            EXPECT_LT(p.peakBytes, 4 * kMB);
        }
        rt::ArchiveError err;
        EXPECT_FALSE(rt::unpackArchive(zip, members(), &err, c.options));
        EXPECT_EQ(err.kind, c.kind);
        EXPECT_TRUE(err.message.contains(c.says)) << qPrintable(err.message);
        EXPECT_FALSE(rt::unpackArchiveToFolder(zip, members(), &err, c.options));
        EXPECT_EQ(err.kind, c.kind);
    }
    // The same members, honest and apart, are read.
    ASSERT_TRUE(crafted::writeZip(path(QStringLiteral("good.zip")), {{"gljg.TXT", &small}, {"xsjg.TXT", &half}}));
    rt::ArchiveError err;
    auto good = rt::unpackArchive(path(QStringLiteral("good.zip")), members(), &err, screened(options()));
    ASSERT_TRUE(good) << qPrintable(err.message);
    EXPECT_EQ(good->bytes(QStringLiteral("xsjg.TXT")).size(), 700 * 1000);
}

// The arj program is asked for the expected members by name, one at a
// time: an unexpected member never reaches the disk, and the limits judged
// on the headers hold for what comes out.
TEST_F(HostileArchive, TheArjPathExtractsOnlyTheExpectedMembers) {
    // The program's calls are noted as names of empty files: the file size
    // limit the program runs under holds for the wrapper too.
    const QString log = path(QStringLiteral("arj-calls"));
    QDir().mkpath(log);
    const QString wrapper = path(QStringLiteral("arj-logging"));
    vtest::writeFile(wrapper, QStringLiteral("#!/bin/sh\nn=$(ls '%1' | wc -l)\ntouch \"%1/$n $(echo \"$@\" | tr '/' '+')\"\n"
                                             "exec arj \"$@\"\n")
                                  .arg(log)
                                  .toUtf8());
    auto calls = [&] {
        QStringList names = QDir(log).entryList(QDir::Files, QDir::Name);
        for (QString &n : names)
            n = n.section(u' ', 1);
        return names;
    };
    QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString src = path(QStringLiteral("src"));
    QDir().mkpath(src);
    vtest::writeFile(rt::joinPath(src, QStringLiteral("gljg.TXT")), "001\tname\tnote\t1.5\r\n");
    vtest::writeFile(rt::joinPath(src, QStringLiteral("xsjg.TXT")), repeated("\t", 8 * kMB));
    vtest::writeFile(rt::joinPath(src, QStringLiteral("unexpected.bin")), repeated("\n", 8 * kMB));
    const QString arj = path(QStringLiteral("jgb.arj"));
    rt::ArchiveError err;
    ASSERT_TRUE(rt::packArchive(arj, rt::ArchiveFormat::Arj,
                                {rt::PackMember::fromFile(QStringLiteral("gljg.TXT"), rt::joinPath(src, QStringLiteral("gljg.TXT"))),
                                 rt::PackMember::fromFile(QStringLiteral("xsjg.TXT"), rt::joinPath(src, QStringLiteral("xsjg.TXT"))),
                                 rt::PackMember::fromFile(QStringLiteral("unexpected.bin"),
                                                          rt::joinPath(src, QStringLiteral("unexpected.bin")))},
                                rt::PackMode::Replace, &err))
        << qPrintable(err.message);
    rt::setArjProgram(wrapper);
    // Within the limits, the screen refuses the member of TABs as it is read.
    EXPECT_FALSE(rt::unpackArchive(arj, members(), &err, screened(options(16 * kMB, 32 * kMB))));
    EXPECT_EQ(err.kind, Kind::Refused);
    EXPECT_TRUE(err.message.startsWith(QStringLiteral("xsjg.TXT 第1行：应有4个字段"))) << qPrintable(err.message);
    // Over the limits, nothing is extracted at all.
    QDir(log).removeRecursively();
    QDir().mkpath(log);
    EXPECT_FALSE(rt::unpackArchive(arj, members(), &err, options(1 * kMB, 2 * kMB)));
    EXPECT_EQ(err.kind, Kind::Oversized);
    EXPECT_TRUE(calls().isEmpty()) << qPrintable(calls().join(u'|'));
    // Read whole, each member is asked for by its name, and only those.
    auto back = rt::unpackArchive(arj, members(), &err, options(16 * kMB, 32 * kMB));
    ASSERT_TRUE(back) << qPrintable(err.message);
    EXPECT_EQ(back->bytes(QStringLiteral("xsjg.TXT")).size(), 8 * kMB);
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("e -y package.arj out+0+ gljg.TXT"),
                                    QStringLiteral("e -y package.arj out+1+ xsjg.TXT")}));
    rt::setArjProgram({});
}

} // namespace
