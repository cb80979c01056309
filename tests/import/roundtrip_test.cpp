// What one installation's export writes, another's import reads back with
// every value as it was stored.

#include "import/importengine.h"

#include "datawindows/definitions.h"
#include "formats/tabtext.h"
#include "import_package.h"
#include "import_support.h"
#include "runtime/tablayout.h"
#include "shared/reportpackage.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using vemb::MemberRole;

// The edit area's layouts are the report package's member layouts.
TEST(ImportLayouts, AreThoseOfTheReportPackage) {
    // Passing m.columns to tabLayout and looking the report layout up by m.role ties both sides to
    // one member, so a mismatch in the lists shows up under that member's definition name.
    for (const vemb::ImportMemberSpec &m : vemb::reportImportMembers()) {
        const rt::TabLayout ours =
            rt::tabLayout(dw::definitionRef(QString::fromLatin1(m.definition)), 1, m.columns);
        const rt::TabLayout &theirs = vemb::reportLayout(vemb::reportMemberOf(m.role));
        // This has to stop the test rather than just record a failure, because the loop below
        // reads both layouts with the same index and would run past the end of a shorter one.
        ASSERT_EQ(ours.size(), theirs.size()) << m.definition;
        for (size_t i = 0; i < ours.size(); ++i) {
            // Names are compared in lower case, so a difference of letter case alone passes. Type,
            // width and scale must be equal as they stand.
            EXPECT_EQ(ours[i].name.toLower(), theirs[i].name.toLower()) << m.definition << " " << i;
            EXPECT_EQ(ours[i].type, theirs[i].type) << m.definition << " " << qPrintable(ours[i].name);
            EXPECT_EQ(ours[i].width, theirs[i].width) << m.definition << " " << qPrintable(ours[i].name);
            EXPECT_EQ(ours[i].scale, theirs[i].scale) << m.definition << " " << qPrintable(ours[i].name);
        }
    }
}

// Two databases of the same kind stand for the two installations: the export reads from trA, the
// load works on trB.
class RoundTrip : public ::testing::TestWithParam<std::string> {
protected:
    // A fatal failure in here keeps the test body from running, so the body can use both databases
    // without checking them again.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        source = std::make_unique<vtest::TempDatabase>(trA, GetParam());
        VEMB_REQUIRE_PG(*source);
        ASSERT_TRUE(source->ok()) << qPrintable(source->error());
        target = std::make_unique<vtest::TempDatabase>(trB, GetParam());
        ASSERT_TRUE(target->ok()) << qPrintable(target->error());
    }
    // Members are destroyed in reverse order. The transactions stand before the databases built on
    // them and so outlive them; keep that order.
    rt::Transaction trA, trB;
    std::unique_ptr<vtest::TempDatabase> source, target;
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
};

// The parameter itself becomes the suffix of the test name, so a new value may hold letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Dbms, RoundTrip, ::testing::Values("sqlite", "pg"), [](const auto &info) { return info.param; });

TEST_P(RoundTrip, APackageExportedElsewhereLoadsWithEveryValueEqual) {
    // With userid emptied first, ABC is the sole own unit, and its code turns up in the package
    // name checked below, cgsbABC.zip.
    trA.exec(QStringLiteral("delete from userid"));
    ASSERT_TRUE(trA.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ABC', '某市科技局', '1')")));
    itest::storeSampleAchievements(trA, QStringLiteral("ABC"), 6);
    QString why;
    const QString package = itest::exportPackage(trA, dir.path(), &why);
    ASSERT_FALSE(package.isEmpty()) << qPrintable(why);
    EXPECT_EQ(QFileInfo(package).fileName(), u"cgsbABC.zip");

    // The stores own the rows and the area holds bare pointers to them, so stores must outlive
    // area. Slot i takes the definition of import member i.
    std::array<std::unique_ptr<rt::DataStore>, vemb::kMemberRoles> stores;
    vemb::EditArea area;
    for (size_t i = 0; i < stores.size(); ++i) {
        stores[i] = std::make_unique<rt::DataStore>(
            dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
        stores[i]->SetTransObject(trB);
        area.stores[i] = stores[i].get();
    }
    vemb::ImportEngine engine;
    ASSERT_EQ(engine.choose(package, QFileInfo(package).fileName(), vemb::UnitLevel::ManagementAgency),
              vemb::ImportEngine::Choice::Unpacked)
        << qPrintable(engine.reason());
    vemb::ImportEngine::LoadHooks hooks;
    hooks.chooseTarget = []() { return vemb::ImportTarget{QStringLiteral("ABC"), QStringLiteral("下属")}; };
    ASSERT_EQ(itest::told(engine.load(area, trB, vemb::UnitLevel::ManagementAgency, itest::asking(hooks))).result,
              vemb::ImportEngine::Load::Loaded)
        << qPrintable(boxes.lastText());

    // Every value as the source stores it, row by row in key order.  Text
    // that was null arrives as "" (the package writes both as an empty
    // field); numbers and dates that were null stay null.
    static const char *tables[] = {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "unit", "unitexpert"};
    long compared = 0;
    // The one index r picks a table name, an import member and its role together, so the tables
    // list must keep the order of reportImportMembers().
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        SCOPED_TRACE(tables[r]);
        const vemb::ImportMemberSpec &m = vemb::reportImportMembers()[static_cast<size_t>(r)];
        const rt::DataWindowDef &def = dw::definitionRef(QString::fromLatin1(m.definition));
        rt::DataStore stored(def);
        const QStringList cols = vemb::reportColumns(vemb::reportMemberOf(m.role));
        // A copy of the definition is cut down to the package's columns and given a select over
        // the same list, so that column c of the source and column c of the loaded store are the
        // same field.
        rt::DataWindowDef select = def;
        select.columns.resize(static_cast<size_t>(cols.size()));
        select.select = QStringLiteral("select %1 from %2").arg(cols.join(QStringLiteral(", ")),
                                                                QString::fromLatin1(tables[r]));
        rt::DataStore source(select);
        source.SetTransObject(trA);
        // An empty source table would let the comparison pass without looking at a value, so every
        // member needs at least one row.
        ASSERT_GT(source.Retrieve(), 0);
        rt::DataStore &loaded = area[m.role];
        ASSERT_EQ(loaded.RowCount(), source.RowCount());
        // The select has no order by, so both sides are sorted by the same keys before rows are
        // paired by position.
        std::vector<rt::SortKey> keys;
        if (m.role == MemberRole::Main)
            keys = {{QStringLiteral("item_4"), true}, {QStringLiteral("item_dqdm"), true}};
        else if (m.role == MemberRole::Institutions)
            keys = {{QStringLiteral("unitcode"), true}};
        else
            keys = {{1, true}, {2, true}, {3, true}};
        source.SetSort(keys);
        source.Sort();
        loaded.SetSort(keys);
        loaded.Sort();
        // Rows and columns of a DataStore count from 1, the column lists from 0, hence the c - 1
        // in the lookups.
        for (long row = 1; row <= source.RowCount(); ++row)
            for (int c = 1; c <= cols.size(); ++c) {
                const QString col = cols[c - 1];
                // These two columns do not travel: the load leaves "0" in them whatever the source
                // holds. They are skipped before the count goes up.
                if (m.role == MemberRole::Main && (col == u"item_sjdr" || col == u"item_sjdc")) {
                    EXPECT_EQ(loaded.GetItemString(row, c), u"0");
                    continue;
                }
                const QVariant want = source.GetItem(row, c);
                const QVariant got = loaded.GetItem(row, c);
                // A null QVariant also reads as "" through toString(), so the second check is the
                // one that proves the value arrived as empty text and not as null.
                if (select.columns[static_cast<size_t>(c) - 1].isText() && want.isNull()) {
                    EXPECT_EQ(got.toString(), u"") << qPrintable(col) << " row " << row;
                    EXPECT_FALSE(got.isNull()) << qPrintable(col);
                } else {
                    EXPECT_EQ(got.isNull(), want.isNull()) << qPrintable(col) << " row " << row;
                    EXPECT_EQ(got, want) << qPrintable(col) << " row " << row << " " << qPrintable(got.toString())
                                         << " vs " << qPrintable(want.toString());
                }
                ++compared;
            }
    }
    // 6 * 141 is 846. The bound catches a change that makes the loops skip values and pass for
    // want of anything to compare.
    EXPECT_GT(compared, 6 * 141);
    // The long text kept its line breaks, tab and quotes.
    const QString text = area.main().GetItemString(1, QStringLiteral("item_13"));
    EXPECT_TRUE(text.contains(u"\r\n第二段：含制表符\t和引号\"的文字。\n")) << qPrintable(text);
}

} // namespace
