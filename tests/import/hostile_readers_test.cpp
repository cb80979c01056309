// Crafted packages through the three readers of packages from outside:
// the achievement import, the registration import and the code-table
// update.  Each is refused with a message naming what is wrong, the read
// stays within a bounded memory (measured in a child process), and nothing
// stored changes: the staging table of the import keeps its rows, the
// registration and code tables theirs.

#include "codetables/systemimport.h"
#include "crafted/craftedzip.h"
#include "formats/codec.h"
#include "import/importengine.h"
#include "import_support.h"
#include "runtime/messagebox.h"
#include "shared/packagelimits.h"
#include "support/fixtures.h"
#include "support/peak.h"
#include "support/scriptedboxes.h"
#include "units/registrationpackage.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

namespace {

using crafted::Stream;
using crafted::ZipEntry;
using vemb::ImportEngine;
using vemb::UnitLevel;
using vemb::MemberRole;
using vemb::PackageName;

// Decimal, not binary: 500 * kMB is 500,000,000 bytes, the same MB the case names speak of.
constexpr qint64 kMB = 1000 * 1000;

// The fixed package name with an empty second part; each sample package here is made under it.
const PackageName kFixed{PackageName::Kind::Fixed, QString()};

// Each test gets its own installation, message boxes and edit area. The order of the fields
// matters, as C++ destroys them from last to first: area, which holds raw pointers, goes before
// the stores in owned, and those go before inst and tr, which they were set up with.
class HostileReaders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        // This one row is the marker for the staging table: a refused load must leave the count of
        // unit_ready at 1, and only a good load brings it to 0.
        inst.exec(QStringLiteral("insert into unit_ready (unitcode, item_9) values ('ZZZ0001000', '暂存的机构')"));
        // Store i takes the definition of import member i, so area.stores and
        // reportImportMembers() have to keep the same order. The fixture owns the stores and area
        // only borrows them; owned has seven places, so area.stores may not grow beyond that
        // without it.
        for (size_t i = 0; i < area.stores.size(); ++i) {
            owned[i] = std::make_unique<rt::DataStore>(
                dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
            owned[i]->SetTransObject(tr);
            area.stores[i] = owned[i].get();
        }
    }
    // What the readers' tables hold.
    QString stored() {
        // Row counts joined by spaces, so that one string comparison before and after covers all
        // six tables.
        QString out;
        for (const char *t : {"unit_ready", "userid", "userlist", "ztflh", "vemb", "cgwcr"})
            out += QString::number(inst.count(QString::fromLatin1(t))) + u' ';
        return out;
    }
    QString zip(const QString &name, const std::vector<ZipEntry> &entries) {
        // A new numbered folder for each package, because the cases of a test reuse one file name
        // such as cgsbqy.zip, and that name is also passed on to the reader.
        const QString dirPath = dir.filePath(QString::number(++serial));
        QDir().mkpath(dirPath);
        const QString p = dirPath + u'/' + name;
        EXPECT_TRUE(crafted::writeZip(p, entries));
        return p;
    }
    // The sample package's members, deflated, with some replaced.
    std::vector<ZipEntry> report(const std::function<void(std::vector<ZipEntry> &)> &change) {
        // Built at the first call in a test and reused for its later cases. The entries point into
        // sample, so their addresses are taken only once both lists are complete; adding a stream
        // later could move the others and leave older entries dangling.
        if (sample.empty()) {
            const itest::Package p = itest::samplePackage(kFixed, 3, QStringLiteral("AAA"));
            for (const auto &[name, bytes] : p.members) {
                names.push_back(name);
                sample.push_back(crafted::deflateBytes(bytes));
            }
        }
        std::vector<ZipEntry> e;
        for (size_t i = 0; i < sample.size(); ++i)
            e.push_back({names[i], &sample[i]});
        // The change works on the list of entries alone. A case swaps a pointer, a name or a
        // header size, and the cached streams stay as they are for the next case.
        change(e);
        return e;
    }
    // Loads what the engine chose before into the shared area. The hooks are local, which is
    // enough as they are needed only until load returns.
    ImportEngine::LoadOutcome load(ImportEngine &engine) {
        ImportEngine::LoadHooks hooks;
        return itest::told(engine.load(area, tr, UnitLevel::CompletingUnit, itest::asking(hooks)));
    }

    rt::Transaction tr;
    // Built from tr, which therefore has to be declared above it.
    vtest::TempInstallation inst{tr};
    QTemporaryDir dir;
    int serial = 0;
    vtest::ScriptedBoxes boxes;
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    std::vector<QByteArray> names;
    std::vector<Stream> sample;
};

// The rows of the table and the other points, through the choice of
// the achievement import.
TEST_F(HostileReaders, CraftedReportPackagesAreRefusedAtTheChoiceInBoundedMemory) {
    // The first member of the package is the main table, vemb.TXT. With one achievement in it, its
    // bytes are the text that is repeated to make the big stream.
    const QByteArray mainRow = [] {
        const itest::Package p = itest::samplePackage(kFixed, 1, QStringLiteral("AAA"));
        return p.members.front().second;
    }();
    // The four streams are made once, outside the case loop, and the cases share them by pointer.
    // Each expands to 64 MB or more but is so uniform that it packs very small.
    const Stream rows = crafted::deflateRepeated({}, mainRow, 500 * kMB);
    const Stream tabs = crafted::deflateRepeated({}, "\t", 64 * kMB);
    const Stream ends = crafted::deflateRepeated({}, "\n", 256 * kMB);
    // A start that looks like a registration number and a field, then only x: no line end ever
    // comes, so a reader collecting a whole line would have to hold 200 MB.
    const Stream line = crafted::deflateRepeated("2025000001\t", "x", 200 * kMB);
    struct Case {
        const char *what;
        std::function<void(std::vector<ZipEntry> &)> change;
        QStringList says;
    };
    // Each case is aimed at a different check, and says holds words that only the intended refusal
    // should bring. Entry 0 is vemb.TXT, so the cases on lines and fields change that one and
    // leave the other members good.
    const std::vector<Case> cases = {
        {"every member 500 MB of repeated rows",
         [&](std::vector<ZipEntry> &e) {
             for (ZipEntry &z : e)
                 z.data = &rows;
         },
         {"过大"}},
        {"every member 500 MB of rows, headers saying 100 KB",
         [&](std::vector<ZipEntry> &e) {
             // With a header of 100,000 bytes the size alone gives no reason to refuse, so the
             // expected message is the mismatch of lengths and not the one for a member that is
             // too large.
             for (ZipEntry &z : e) {
                 z.data = &rows;
                 z.declared = 100 * 1000;
             }
         },
         {"长度不符"}},
        {"seven central entries over one 500 MB stream",
         [&](std::vector<ZipEntry> &e) {
             for (size_t i = 0; i < e.size(); ++i) {
                 e[i].data = &rows;
                 // The first entry brings the data and the six after it point to the same bytes:
                 // one stream of 500 MB would count as 3.5 GB when unpacked.
                 e[i].sharesPrevious = i > 0;
             }
         },
         {"共用同一段数据"}},
        {"vemb.TXT of 64 MB of TABs", [&](std::vector<ZipEntry> &e) { e[0].data = &tabs; },
         {"vemb.TXT 第1行", "实有多于"}},
        {"vemb.TXT of 256 MB of line ends", [&](std::vector<ZipEntry> &e) { e[0].data = &ends; },
         {"vemb.TXT 第1行", "空行过多"}},
        {"vemb.TXT of one 200 MB line", [&](std::vector<ZipEntry> &e) { e[0].data = &line; },
         {"vemb.TXT 第1行", "最长一行"}},
        {"vemb.TXT in a subfolder", [&](std::vector<ZipEntry> &e) { e[0].name = "sub/" + e[0].name; },
         {"sub/vemb.TXT", "子目录"}},
    };
    const QString before = stored();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = zip(QStringLiteral("cgsbqy.zip"), report(c.change));
        // Shows that the file itself is small, so its size on disk gives no hint of what it
        // expands to.
        EXPECT_LT(QFileInfo(p).size(), 16 * kMB);
        // The choice runs twice. The child gives a peak that belongs to this one read, but hands
        // back only a yes or no; the second run, in this process, is for the notice and the later
        // load.
        const vtest::ChildPeak peak = vtest::peakInChild([&] {
            ImportEngine engine;
            return engine.choose(p, QFileInfo(p).fileName(), UnitLevel::CompletingUnit) ==
                   ImportEngine::Choice::NotUnpacked;
        });
        // Stops the test here, since neither result nor peakBytes means anything if the child did
        // not get to its end.
        ASSERT_TRUE(peak.ran);
        EXPECT_TRUE(peak.result);
        if (vtest::kPeakMeasured) {
            // The bound is the same for all cases, so neither a 500 MB member nor a 200 MB line
            // may be held in memory whole.
            EXPECT_LT(peak.peakBytes, 8 * kMB);
        }
        ImportEngine engine;
        ASSERT_EQ(engine.choose(p, QFileInfo(p).fileName(), UnitLevel::CompletingUnit),
                  ImportEngine::Choice::NotUnpacked);
        const QString notice = engine.choiceNotice(ImportEngine::Choice::NotUnpacked);
        for (const QString &s : c.says)
            EXPECT_TRUE(notice.contains(s)) << qPrintable(notice);
        // The notice has to stay short enough for a message box, even where the refused line is
        // 200 MB long.
        EXPECT_LT(notice.size(), 400);
        // Stopped, not Failed: after a refused choice the engine has no package to load. Failed is
        // for a package that was unpacked and then refused during the load.
        EXPECT_EQ(load(engine).result, ImportEngine::Load::Stopped);
        EXPECT_EQ(stored(), before);
    }
}

// The staging table is emptied only for a package judged good: a load
// refused by a member or by the judgement leaves it as it was.
TEST_F(HostileReaders, ARefusedLoadLeavesTheStagingTable) {
    // A main row that is sound except for the hyphen in its registration number, so the refusal
    // can be pinned to one row and column.
    const QByteArray badMain = [] {
        QVariantList r = itest::mainRow(QStringLiteral("25-0000001"), QStringLiteral("AAA"), QStringLiteral("甲"));
        return itest::text(MemberRole::Main, {r});
    }();
    const Stream bad = crafted::deflateBytes(badMain);
    struct Case {
        const char *what;
        std::function<void(std::vector<ZipEntry> &)> change;
        QString says;
    };
    // Both packages pass the choice and are refused only by the load, in two ways: the first by
    // the judgement of the whole, as index 2 is the completers' member, the second by a value in
    // the main member.
    const std::vector<Case> cases = {
        {"no completers", [](std::vector<ZipEntry> &e) { e.erase(e.begin() + 2); }, QStringLiteral("成果完成人表为空")},
        {"a bad registration number", [&](std::vector<ZipEntry> &e) { e[0].data = &bad; },
         QStringLiteral("第1行第23列（item_4）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = zip(QStringLiteral("cgsbqy.zip"), report(c.change));
        ImportEngine engine;
        ASSERT_EQ(engine.choose(p, QFileInfo(p).fileName(), UnitLevel::CompletingUnit), ImportEngine::Choice::Unpacked)
            << qPrintable(engine.reason());
        EXPECT_EQ(load(engine).result, ImportEngine::Load::Failed);
        EXPECT_TRUE(boxes.lastText().contains(c.says)) << qPrintable(boxes.lastText());
        // Still the row from SetUp. A load that emptied the table before judging the package would
        // give 0 here.
        EXPECT_EQ(inst.count(QStringLiteral("unit_ready")), 1);
    }
    // A good package empties it for its own institutions.
    const QString good = zip(QStringLiteral("cgsbqy.zip"), report([](std::vector<ZipEntry> &) {}));
    ImportEngine engine;
    ASSERT_EQ(engine.choose(good, QFileInfo(good).fileName(), UnitLevel::CompletingUnit),
              ImportEngine::Choice::Unpacked);
    EXPECT_EQ(load(engine).result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    // The marker row is gone and the count is 0, as the sample package brings no rows of its own
    // for this table.
    EXPECT_EQ(inst.count(QStringLiteral("unit_ready")), 0);
}

// Memory that runs out during a load is a refusal at the load, not the end
// of the program: the load runs in a child whose address space leaves no
// room for the package's rows.
TEST_F(HostileReaders, AnAllocationFailureDuringTheLoadIsARefusal) {
    if (!vtest::kPeakMeasured)
        GTEST_SKIP() << "an address-space limit does not go with the address sanitizer";
    // The package is made in a child, so that the memory making it takes
    // is not left free here for the load to use.
    const QString p = dir.filePath(QStringLiteral("cgsbqy.zip"));
    ASSERT_TRUE(vtest::peakInChild([&] { return itest::samplePackage(kFixed, 20000, QStringLiteral("AAA")).write(p); }).result);
    const auto listing = rt::listArchive(p);
    ASSERT_TRUE(listing);
    // The sum of the members' sizes from the archive's listing, used below to set the limit for
    // the child.
    qint64 members = 0;
    for (const rt::ArchiveEntry &e : *listing)
        members += e.size;
    ImportEngine engine;
    // Chosen before the child starts, so that the child inherits an engine with the package
    // unpacked and spends its limited memory on the load alone. The engine here stays unloaded and
    // serves again for the good load at the end.
    ASSERT_EQ(engine.choose(p, QFileInfo(p).fileName(), UnitLevel::CompletingUnit), ImportEngine::Choice::Unpacked);
    const QString before = stored();
    const vtest::ChildPeak child = vtest::peakInChild([&] {
        // The memory the test freed goes back first, so that the load has to ask for its own.
        // No new mapping either beyond what the members' bytes give back
        // as the load lets go of them.
        ::malloc_trim(0);
        // VmSize is given in kB, hence the factor 1024.
        const qint64 size = vtest::procStatusKb("VmSize:") * 1024;
        struct rlimit rl;
        // The limit lies below what the process already uses. Existing mappings stay, but a new
        // one fails until enough has been given back: with 400 MB in use and members of 30 MB the
        // limit is 370 MB, so the load gets nothing new before 30 MB are released.
        rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(size - members);
        ::setrlimit(RLIMIT_AS, &rl);
        const ImportEngine::LoadOutcome out = load(engine);
        // All three are checked inside the child, because its boxes and area are copies that end
        // with it. The main store must be empty too, so that no half-read package remains.
        return out.result == ImportEngine::Load::Failed && boxes.lastText().contains(QStringLiteral("内存不足")) &&
               area.main().RowCount() == 0;
    });
    ASSERT_TRUE(child.ran) << "the load ended the process";
    EXPECT_TRUE(child.result);
    EXPECT_EQ(stored(), before);
    // With the memory it needs, the same package loads.
    EXPECT_EQ(load(engine).result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    // All 20000 rows arrive, which shows that the refusal above came from the limit and not from
    // the package.
    EXPECT_EQ(area.main().RowCount(), 20000);
}

// Registration packages have no engine and no separate choice: unpackRegistration returns either
// the members or a result whose message names the reason.
TEST_F(HostileReaders, CraftedRegistrationPackagesAreRefused) {
    // One row of ten fields in GBK, the good content for gljg.TXT; repeated, it becomes the 500 MB
    // stream.
    const QByteArray own = *rt::toGbk(QStringLiteral(".\t某研究所\t\t\t\t\t2\t\t\t\r\n"));
    const Stream ownRow = crafted::deflateBytes(own);
    const Stream empty = crafted::deflateBytes({});
    const Stream rows = crafted::deflateRepeated({}, own, 500 * kMB);
    const Stream tabs = crafted::deflateRepeated({}, "\t", 64 * kMB);
    const Stream ends = crafted::deflateRepeated({}, "\n", 256 * kMB);
    struct Case {
        const char *what;
        std::vector<ZipEntry> entries;
        QStringList says;
    };
    const std::vector<Case> cases = {
        {"500 MB of repeated rows", {{"gljg.TXT", &rows}, {"xsjg.TXT", &rows}}, {"过大"}},
        {"500 MB of rows, headers saying 1 MB", {{"gljg.TXT", &rows, 1000 * 1000}, {"xsjg.TXT", &empty}}, {"长度不符"}},
        {"two central entries over one stream", {{"gljg.TXT", &rows}, {"xsjg.TXT", &rows, -1, true}}, {"共用同一段数据"}},
        {"64 MB of TABs, headers saying 2 MB", {{"gljg.TXT", &tabs, 2 * 1000 * 1000}, {"xsjg.TXT", &empty}},
         {"gljg.TXT 第1行", "实有多于11个"}},
        {"256 MB of line ends", {{"gljg.TXT", &ends}, {"xsjg.TXT", &empty}}, {"过大"}},
        {"a member in a subfolder", {{"jgb/gljg.TXT", &ownRow}, {"xsjg.TXT", &empty}}, {"jgb/gljg.TXT", "子目录"}},
    };
    const QString before = stored();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = zip(QStringLiteral("jgb.zip"), c.entries);
        const vtest::ChildPeak peak = vtest::peakInChild([&] { return !vemb::unpackRegistration(p); });
        ASSERT_TRUE(peak.ran);
        EXPECT_TRUE(peak.result);
        if (vtest::kPeakMeasured) {
            EXPECT_LT(peak.peakBytes, 8 * kMB);
        }
        // Unpacked again in this process, because the child only reports that the package was
        // refused and the message is needed here.
        const vemb::UnpackedPackage u = vemb::unpackRegistration(p);
        ASSERT_FALSE(u);
        for (const QString &s : c.says)
            EXPECT_TRUE(u.result.message.contains(s)) << qPrintable(u.result.message);
        EXPECT_EQ(stored(), before);
    }
    // The registration package's member limit is far below the report's.
    EXPECT_LT(vemb::packageLimits(vemb::PackageKind::Registration).member * 20,
              vemb::packageLimits(vemb::PackageKind::Report).member);
    // A good one still reads.
    const vemb::UnpackedPackage good = vemb::unpackRegistration(zip(QStringLiteral("jgb.zip"), {{"gljg.TXT", &ownRow}, {"xsjg.TXT", &empty}}));
    ASSERT_TRUE(good) << qPrintable(good.result.message);
    // Neither store is given a transaction: the rows come from the unpacked members, not from the
    // installation's tables.
    rt::DataStore ownStore(dw::definitionRef(u"d_userid"));
    rt::DataStore listStore(dw::definitionRef(u"d_userlist"));
    QString why;
    EXPECT_TRUE(vemb::readRegistration(good.members, ownStore, listStore, &why)) << qPrintable(why);
}

TEST_F(HostileReaders, CraftedCodeTablePackagesAreRefused) {
    // One good row with the seven fields of the table. Its last field is a number, the one made
    // bad at the end of the test.
    const QByteArray classRow = *rt::toGbk(QStringLiteral("1\tA\t马克思主义\tA\t\t\t0\r\n"));
    const Stream good = crafted::deflateBytes(classRow);
    const Stream rows = crafted::deflateRepeated({}, classRow, 500 * kMB);
    // The last three streams are only 24 MB, so that they pass the limit on a member's size and
    // reach the checks on lines and fields; at 500 MB the size alone is refused.
    const Stream tabs = crafted::deflateRepeated({}, "\t", 24 * kMB);
    const Stream ends = crafted::deflateRepeated({}, "\r\n", 24 * kMB);
    const Stream line = crafted::deflateRepeated("1\tA\t", "x", 24 * kMB);
    struct Case {
        const char *what;
        std::vector<ZipEntry> entries;
        QStringList says;
    };
    // Seven fields are expected and the message says more than 8: the reader stops counting just
    // past the expected number and does not go through 24 MB of TABs to give an exact figure.
    const std::vector<Case> cases = {
        {"500 MB of repeated rows", {{"ztflb.txt", &rows}}, {"过大"}},
        {"500 MB of rows, header saying 1 MB", {{"ztflb.txt", &rows, 1000 * 1000}}, {"长度不符"}},
        {"two central entries over one stream", {{"other.txt", &rows}, {"ztflb.txt", &rows, -1, true}},
         {"共用同一段数据"}},
        {"24 MB of TABs", {{"ztflb.txt", &tabs}}, {"ztflb.txt 第1行", "应有7个字段，实有多于8个"}},
        {"24 MB of line ends", {{"ztflb.txt", &ends}}, {"ztflb.txt 第1行", "空行过多"}},
        {"one 24 MB line", {{"ztflb.txt", &line}}, {"ztflb.txt 第1行", "最长一行"}},
        {"a member in a subfolder", {{"ztflb/ztflb.txt", &good}}, {"ztflb/ztflb.txt", "子目录"}},
    };
    const QString before = stored();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = zip(QStringLiteral("ztflb.zip"), c.entries);
        const vtest::ChildPeak peak = vtest::peakInChild([&] {
            vemb::SystemTableUpdate u;
            // The table is chosen before the package, here and in the runs below, as the update
            // reads a package for the table that is selected.
            u.chooseTable(1);
            return u.choosePackage(p, QStringLiteral("ztflb.zip")) == vemb::PackageChoice::Outcome::NotUnpacked;
        });
        ASSERT_TRUE(peak.ran);
        EXPECT_TRUE(peak.result);
        if (vtest::kPeakMeasured) {
            EXPECT_LT(peak.peakBytes, 8 * kMB);
        }
        vemb::SystemTableUpdate u;
        u.chooseTable(1);
        // This run is for the message box. What the child's run showed went to the child's copy of
        // boxes and is not visible here.
        EXPECT_EQ(u.choosePackage(p, QStringLiteral("ztflb.zip")), vemb::PackageChoice::Outcome::NotUnpacked);
        for (const QString &s : c.says)
            EXPECT_TRUE(boxes.lastText().contains(s)) << qPrintable(boxes.lastText());
        // A refused package must not leave the import open to the user.
        EXPECT_FALSE(u.importEnabled());
        EXPECT_EQ(stored(), before);
    }
    // A bad value deep in a good-looking member is quoted by its head only.
    const Stream badNumber =
        crafted::deflateBytes(*rt::toGbk(QStringLiteral("1\tA\t马克思主义\tA\t\t\t") + QString(120, u'9') + QStringLiteral("x\r\n")));
    const QString p = zip(QStringLiteral("ztflb.zip"), {{"ztflb.txt", &badNumber}});
    vemb::SystemTableUpdate u;
    u.chooseTable(1);
    // The choice succeeds, since the row has the right number of fields and a normal length; the
    // value itself is refused only when the import runs.
    ASSERT_EQ(u.choosePackage(p, QStringLiteral("ztflb.zip")), vemb::PackageChoice::Outcome::Unpacked);
    // The answer has to be in place before runImport, which asks before it goes on.
    boxes.answer(1);
    EXPECT_EQ(u.runImport(tr), vemb::SystemTableUpdate::ImportOutcome::Refused);
    // The value is 120 nines and an x. The message may show its first 32 characters and an
    // ellipsis, so a long value cannot fill the box.
    EXPECT_TRUE(boxes.lastText().contains(QString(32, u'9') + QStringLiteral("…"))) << qPrintable(boxes.lastText());
    EXPECT_LT(boxes.lastText().size(), 200);
    EXPECT_EQ(stored(), before);
}

} // namespace
