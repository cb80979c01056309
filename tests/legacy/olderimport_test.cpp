// The older import on the achievement import's engine: the package names
// the unit buttons ask for, arj packages made with Debian's arj, and the
// load's judgement; on SQLite and PostgreSQL.

#include "datawindows/definitions.h"
#include "legacy_support.h"
#include "older_support.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::ImportEngine;
using vemb::ImportTarget;
using vemb::MemberRole;
using vemb::OlderImport;
using vemb::PackageName;
using vemb::UnitAttribute;

// Fixed carries an empty code, because none of the names expected for it below contains one;
// cgsbqy.arj is an example.
const PackageName kFixed{PackageName::Kind::Fixed, QString()};
// A Coded package has its unit code built into the archive name and into each member name, so
// cgsb123.arj holds vemb123.txt.
const PackageName kCoded123{PackageName::Kind::Coded, QStringLiteral("123")};

// The names are written out rather than built from a pattern, because the stem can change with the
// kind: cgwcdw becomes cgdw and jdwyhmd becomes jdmd, while vemb, cgwcr and zlqk keep theirs.
TEST(OlderNames, MembersOfFixedAndCodedPackages) {
    const struct {
        MemberRole role;
        const char *fixed;
        const char *coded;
    } rows[] = {
        {MemberRole::Main, "vemb.txt", "vemb123.txt"},       {MemberRole::Units, "cgwcdw.txt", "cgdw123.txt"},
        {MemberRole::Completers, "cgwcr.txt", "cgwcr123.txt"}, {MemberRole::Committee, "jdwyhmd.txt", "jdmd123.txt"},
        {MemberRole::Patents, "zlqk.txt", "zlqk123.txt"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(vemb::olderMemberName(r.role, kFixed), QString::fromLatin1(r.fixed));
        EXPECT_EQ(vemb::olderMemberName(r.role, kCoded123), QString::fromLatin1(r.coded));
    }
    EXPECT_EQ(vemb::olderArchiveName(kFixed), u"cgsbqy.arj");
    EXPECT_EQ(vemb::olderArchiveName(kCoded123), u"cgsb123.arj");
    // Five is the number of rows in the table above. A member added to the import fails here,
    // where the loop alone would pass it by.
    EXPECT_EQ(vemb::olderImportMembers().size(), 5u);
}

// Follows the order the window uses: set the unit, ask for a refusal, then choose a file. The
// table keeps three outcomes apart: no unit at all, a name that does not belong to the unit, and a
// right name that gets as far as the unpacking.
TEST(OlderNames, TheUnitButtonsDecideWhichPackageNameIsAccepted) {
    vtest::ScriptedBoxes boxes;
    const struct {
        UnitAttribute attribute;
        // A cancelled chooser (nullopt) and a chosen but empty code are separate inputs with the
        // same result: the Agency row with "" is refused just like the CompletingUnit row with
        // nullopt.
        std::optional<const char *> code;   // the chooser's unit; nullopt: cancelled
        const char *file;
        bool refusedBeforeTheDialog;
        bool wrongName;
    } cases[] = {
        {UnitAttribute::None, std::nullopt, "CGSB.ARJ", true, false},
        {UnitAttribute::CompletingUnit, std::nullopt, "cgsbqy.arj", true, false},
        {UnitAttribute::CompletingUnit, "101", "CgSbQy.ArJ", false, false},
        {UnitAttribute::CompletingUnit, "101", "cgsb101.arj", false, true},
        {UnitAttribute::CompletingUnit, "101", "cgsbqy.zip", false, true},
        {UnitAttribute::Agency, " 101 ", "CGSB101.ARJ", false, false},
        {UnitAttribute::Agency, "abc", "cgsbABC.arj", false, false},
        {UnitAttribute::Agency, "101", "cgsbqy.arj", false, true},
        {UnitAttribute::Agency, "101", "cgsb102.arj", false, true},
        {UnitAttribute::Agency, "", "cgsb.arj", true, false},
    };
    // The directory stays empty for the whole test, so any file opened from it fails.
    QTemporaryDir dir;
    for (const auto &c : cases) {
        OlderImport older;
        // The code alone decides the expected name. " 101 " must match CGSB101.ARJ, so spaces
        // around it are dropped, and "abc" must match cgsbABC.arj, so case is ignored.
        older.setUnit(c.attribute, c.code ? std::optional<ImportTarget>({QString::fromUtf8(*c.code), u"单位"_qs})
                                          : std::nullopt);
        EXPECT_EQ(!older.choiceRefusal().isEmpty(), c.refusedBeforeTheDialog) << c.file;
        if (c.refusedBeforeTheDialog) {
            EXPECT_EQ(older.choiceRefusal(), u"必须选择单位代码！");
            // A refused unit has no package name to compare with, so choose() is not called for
            // it.
            continue;
        }
        // No such file: a right name fails at the unpacking, a wrong one before.
        const ImportEngine::Choice got = older.choose(dir.filePath(QString::fromLatin1(c.file)),
                                                      QString::fromLatin1(c.file));
        EXPECT_EQ(got, c.wrongName ? ImportEngine::Choice::WrongName : ImportEngine::Choice::NotUnpacked) << c.file;
        if (c.wrongName) {
            // The notice is built from the Choice that was returned, so the result must be passed
            // on unchanged.
            EXPECT_EQ(older.engine().choiceNotice(got), u"所选文件非上报文件，请重新选择！");
        }
    }
}

// Runs the import without a window: SetUp does what the window would, giving the engine seven
// stores on one transaction and a chosen unit. The tests then go through choose() and load().
class OlderLoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        // The index ties this list to area.stores, so the order matters: the first five follow
        // Main, Units, Completers, Committee, Patents. A swapped pair would load one member's text
        // into another member's columns.
        const char *defs[] = {"d_i_vemb", "d_i_cgwcdw", "d_i_cgwcr", "d_i_jdwyhmd",
                              "d_i_zlqk", "d_unit_ready", "d_unitexpert_all"};
        for (size_t i = 0; i < area.stores.size(); ++i) {
            // The fixture owns the stores and area only borrows raw pointers to them. The owned
            // array has seven places, so it must grow along with area.stores.
            owned[i] = std::make_unique<rt::DataStore>(dw::definitionRef(QString::fromLatin1(defs[i])));
            owned[i]->SetTransObject(tr);
            area.stores[i] = owned[i].get();
        }
        // With unit 123 as Agency the accepted archive is cgsb123.arj in any case. The tests rely
        // on this and set no unit before choosing.
        older.setUnit(UnitAttribute::Agency, ImportTarget{u"123"_qs, u"某某管理机构"_qs});
    }
    // Returns an empty path if arj fails, after writeArj has recorded the failure. The default
    // name is in upper case, so each load also passes through the comparison that ignores case.
    QString arj(const itest::Package &p, const QString &name = u"CGSB123.ARJ"_qs) {
        return ltest::writeArj(p, dir.path(), name);
    }
    // The bare file name goes in beside the path because the name check compares it without its
    // directory.
    ImportEngine::Choice choose(const QString &path) { return older.choose(path, QFileInfo(path).fileName()); }
    long rows(MemberRole r) const { return area[r].RowCount(); }

    // Members are destroyed in reverse order, so the import, the area and the stores go before the
    // database and the transaction they were attached to. Keep tr and db above them.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    OlderImport older;
};

INSTANTIATE_TEST_SUITE_P(Dbms, OlderLoad, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(OlderLoad, AnArjPackageWithUpperCaseMembersLoadsThroughTheLowerCaseNames) {
    itest::Package p = ltest::olderPackage(kCoded123, 5, u"123"_qs);
    const QString path = arj(p);
    // writeArj has already reported the reason; stopping here avoids a second, misleading failure
    // from choosing an empty path.
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked) << qPrintable(older.engine().reason());
    const ImportEngine::LoadOutcome out = itest::told(older.load(area, tr, itest::asking()));
    ASSERT_EQ(out.result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    EXPECT_EQ(rows(MemberRole::Main), 5);
    // Each sample achievement brings two units, three completers, two committee rows and one
    // patent, so five give 10, 15, 10 and 5.
    EXPECT_EQ(rows(MemberRole::Units), 10);
    EXPECT_EQ(rows(MemberRole::Completers), 15);
    EXPECT_EQ(rows(MemberRole::Committee), 10);
    EXPECT_EQ(rows(MemberRole::Patents), 5);
    EXPECT_TRUE(older.engine().zlqk_exist);
    // Both flags "0" whatever the package said.
    for (long r = 1; r <= rows(MemberRole::Main); ++r) {
        EXPECT_EQ(area.main().GetItemString(r, u"item_sjdr"_qs), u"0");
        EXPECT_EQ(area.main().GetItemString(r, u"item_sjdc"_qs), u"0");
    }
    EXPECT_EQ(boxes.lastText(), u"数据导入成功!请排重后，再进行存储!!!");
    EXPECT_EQ(older.engine().st_jgdm(), u"123");
    // The archive stays; nothing was unpacked beside it.
    EXPECT_TRUE(QFileInfo::exists(path));
    // Only files are listed. The members directory that writeArj leaves here does not count, while
    // a text file unpacked next to the archive would.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"CGSB123.ARJ"_qs});
}

TEST_P(OlderLoad, ACorruptArjIsRefusedAndLeavesNothingToLoad) {
    const QString path = arj(ltest::olderPackage(kCoded123, 2, u"123"_qs));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // Flips bits from the middle up to eight bytes before the end, keeping the length and the
    // leading headers. In an archive of 1000 bytes this changes bytes 500 to 991, so the file
    // still begins like an arj archive and the damage lies further in.
    for (qsizetype i = b.size() / 2; i < b.size() - 8; ++i)
        b[i] = char(b[i] ^ 0x5A);
    // readAll() left the position at the end; without the seek the changed bytes would be appended
    // after the intact archive.
    f.seek(0);
    f.write(b);
    // Closing flushes Qt's buffer, so the unpacking reads the changed bytes from disk.
    f.close();
    const ImportEngine::Choice c = choose(path);
    EXPECT_EQ(c, ImportEngine::Choice::NotUnpacked);
    EXPECT_TRUE(older.engine().choiceNotice(c).startsWith(u"文件未被成功解包！"_qs));
    // Loads in spite of the failed choice, to show that load() itself refuses and does not depend
    // on a disabled button.
    itest::told(older.load(area, tr, itest::asking()));
    EXPECT_EQ(boxes.lastText(), u"文件未被成功解包，不能进行导入操作");
    EXPECT_EQ(rows(MemberRole::Main), 0);
}

// A member can be empty or absent, and the two differ: empty units are accepted but absent units
// are not. Patents may be either, and zlqk_exist tells which: true for an empty member, false for
// none.
TEST_P(OlderLoad, TheJudgementOfTheFiveMembers) {
    const struct {
        const char *what;
        MemberRole member;
        bool remove;   // else emptied
        bool accepted;
        // Compared for accepted packages only; in the refused rows the value is a placeholder.
        bool zlqk;
    } cases[] = {
        {"empty completing units", MemberRole::Units, false, true, true},
        {"empty committee", MemberRole::Committee, false, true, true},
        {"empty patents", MemberRole::Patents, false, true, true},
        {"no patent member", MemberRole::Patents, true, true, false},
        {"empty completers", MemberRole::Completers, false, false, false},
        {"empty main member", MemberRole::Main, false, false, false},
        {"no completing units", MemberRole::Units, true, false, false},
    };
    for (const auto &c : cases) {
        boxes.clear();
        itest::Package p = ltest::olderPackage(kCoded123, 3, u"123"_qs);
        if (c.remove)
            p.remove(ltest::upperName(c.member, kCoded123));
        else
            p.set(ltest::upperName(c.member, kCoded123), QByteArray());
        // Each pass writes the same archive name. writeArj deletes the old file first, since arj's
        // add command would otherwise keep members of the previous case, and "no patent member"
        // would still find one.
        ASSERT_EQ(choose(arj(p)), ImportEngine::Choice::Unpacked) << c.what;
        const ImportEngine::LoadOutcome out = itest::told(older.load(area, tr, itest::asking()));
        EXPECT_EQ(out.result == ImportEngine::Load::Loaded, c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(older.engine().zlqk_exist, c.zlqk) << c.what;
            EXPECT_EQ(rows(MemberRole::Main), 3) << c.what;
        } else {
            EXPECT_TRUE(boxes.lastText().startsWith(u"数据导入失败!"_qs)) << c.what << qPrintable(boxes.lastText());
            // The first refused case follows one that loaded three achievements, so zero here also
            // proves that a refused load clears what an earlier one left in the stores.
            EXPECT_EQ(rows(MemberRole::Main) + rows(MemberRole::Units) + rows(MemberRole::Completers) +
                          rows(MemberRole::Committee) + rows(MemberRole::Patents),
                      0)
                << c.what;
        }
    }
}

TEST_P(OlderLoad, CountsByCategoryAndNoRowOfARefusedPackageStaysForTheNextLoad) {
    // A refused package (no completers) with child rows of its own...
    itest::Package bad = ltest::olderPackage(kCoded123, 2, u"123"_qs);
    // An empty completers member makes the load fail although the main and units members hold
    // rows, which are the ones that could be left behind.
    bad.set(ltest::upperName(MemberRole::Completers, kCoded123), QByteArray());
    ASSERT_EQ(choose(arj(bad)), ImportEngine::Choice::Unpacked);
    EXPECT_EQ(itest::told(older.load(area, tr, itest::asking())).result, ImportEngine::Load::Failed);

    // ...then a good one of five achievements of the categories 1, 1, 3, 2, 4.
    using itest::mainRow;
    itest::Package good = ltest::olderPackage(kCoded123, 5, u"123"_qs);
    std::vector<QVariantList> main;
    const char *cats[] = {"1", "1", "3", "2", "4"};
    // The number is the year and the counter padded to six digits, so i = 3 gives 2025000003. The
    // child members stay as olderPackage made them.
    for (int i = 1; i <= 5; ++i)
        main.push_back(mainRow(QStringLiteral("2025%1").arg(i, 6, 10, QLatin1Char('0')), u"123"_qs,
                               QStringLiteral("成果%1").arg(i), QString::fromLatin1(cats[i - 1])));
    good.set(ltest::upperName(MemberRole::Main, kCoded123), itest::text(MemberRole::Main, main));
    ASSERT_EQ(choose(arj(good)), ImportEngine::Choice::Unpacked);
    const ImportEngine::LoadOutcome out = itest::told(older.load(area, tr, itest::asking()));
    ASSERT_EQ(out.result, ImportEngine::Load::Loaded) << qPrintable(boxes.lastText());
    // The named categories add up to 4 while the total is 5: one row has no figure of its own and
    // shows in the total alone.
    EXPECT_EQ(out.counts, u"总共导入：5   其中：应用成果：2基础理论：1软科学：1");
    // Five achievements with two units each. The refused package had four unit rows, so leftovers
    // would make this 14.
    EXPECT_EQ(rows(MemberRole::Units), 10);
    EXPECT_EQ(rows(MemberRole::Completers), 15);
}

TEST_P(OlderLoad, TheKindAndCodeAreThoseOfTheChoiceNotOfALaterUnitButton) {
    const QString path = arj(ltest::olderPackage(kCoded123, 2, u"123"_qs));
    ASSERT_EQ(choose(path), ImportEngine::Choice::Unpacked);
    // A click on the other button after the choice changes nothing of it.
    older.setUnit(UnitAttribute::CompletingUnit, ImportTarget{u"999"_qs, u"别的单位"_qs});
    ASSERT_EQ(itest::told(older.load(area, tr, itest::asking())).result, ImportEngine::Load::Loaded)
        << qPrintable(boxes.lastText());
    // Had the later button counted, the kind would be Fixed and the name vemb.txt.
    EXPECT_EQ(older.engine().memberName(MemberRole::Main), u"vemb123.txt");
    EXPECT_EQ(older.engine().st_jgdm(), u"123");
    EXPECT_EQ(rows(MemberRole::Main), 2);
}

} // namespace

