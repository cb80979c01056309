/*
 * Checks how achievements that count as the same one are found, searched for, overwritten and
 * deleted, both in the database and in the edit area held in memory. The parameterised tests run
 * once on SQLite and once on PostgreSQL: a fixture opens a temporary database, fills it through
 * its helpers, calls the vemb functions on the shared transaction and reads the tables back
 * through that same transaction. Tests that need loaded data build an edit area of seven stores
 * and import tab-separated text into it before the call. The year change and the deletion of a
 * loaded achievement work on that area alone and use no database. Row numbers passed to the stores
 * count from 1.
 */
#include "import/duplicates.h"
#include "import/importsave.h"

#include "import_support.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::MatchKey;
using vemb::MemberRole;

// The parameter names the database kind, and the body of a TEST_P runs once for each kind with a
// fresh fixture. No test can rely on rows that another one stored.
class Duplicates : public ::testing::TestWithParam<std::string> {
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests may use the
    // transaction without checking it first.
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
    }
    // ASSERT_TRUE returns only from this helper. After a failed statement the calling test is
    // marked as failed but goes on with its next line, so later mismatches can be mere
    // consequences of the first message.
    void exec(const QString &sql, const QVariantList &args = {}) {
        ASSERT_TRUE(tr.exec(sql, args)) << qPrintable(sql) << ": " << qPrintable(tr.SQLErrText);
    }
    QString value(const QString &sql, const QVariantList &args = {}) {
        const std::optional<QVariant> x = tr.selectValue(sql, args);
        return x ? x->toString() : QStringLiteral("<none>");
    }
    // Stores one achievement as exactly one row in each of six tables, which is why rowsOf answers
    // 6 for a complete record. Name and unit are variants so that a test can store a null by
    // passing QVariant(). The category defaults to "1", the one whose counter the deletion tests
    // watch.
    void store(const QString &item4, const QString &dqdm, const QVariant &name, const QVariant &unit,
               const QString &cglb = QStringLiteral("1")) {
        exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb) values (?, ?, ?, ?, ?)"),
             {item4, dqdm, name, unit, cglb});
        // The three tables take the same key but name their third column differently, so table and
        // column are put into the text while the key values are bound. The third value is 1 in
        // each of them.
        for (const char *t : {"cgwcdw", "cgwcr", "jdwyhmd"})
            exec(QStringLiteral("insert into %1 (item_4, item_dqdm, %2) values (?, ?, 1)")
                     .arg(QString::fromLatin1(t),
                          QString::fromLatin1(t == std::string("cgwcdw") ? "item_176"
                                              : t == std::string("cgwcr") ? "item_187"
                                                                          : "item_190")),
                 {item4, dqdm});
        exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no) values (?, ?, 1)"), {item4, dqdm});
        // The year column is filled from the first four characters of the number: 2025000001 gives
        // 2025.
        exec(QStringLiteral("insert into dcqkk (dcpc, nf, item_4, item_dqdm) values ('0001', ?, ?, ?)"),
             {item4.left(4), item4, dqdm});
    }
    // Sums the rows of one key over the six tables that store() fills. 6 means the record is
    // complete, 0 that it is gone everywhere, and a number between them that a deletion or its
    // undoing reached only some tables. A failed query also adds 0, so an expected 0 relies on the
    // queries working.
    long long rowsOf(const QString &item4, const QString &dqdm) {
        long long n = 0;
        for (const char *t : {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "dcqkk"})
            n += value(QStringLiteral("select count(*) from %1 where item_4 = ? and item_dqdm = ?").arg(QString::fromLatin1(t)),
                       {item4, dqdm})
                     .toLongLong();
        return n;
    }

    // Declared before the database because SetUp hands it to the TempDatabase. Members are
    // destroyed in reverse order, so the transaction still exists while the database object is
    // torn down.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
};

// The generator returns the parameter itself, so the database kind ends the test's name in the
// report.
INSTANTIATE_TEST_SUITE_P(Dbms, Duplicates, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

// Puts the same cases through the set lookup and the single lookup. Both must give the same
// verdict, or callers of one would treat an achievement as a duplicate that callers of the other
// let through.
TEST_P(Duplicates, OneMatchingRuleForEveryCaller) {
    store(QStringLiteral("2025000001"), QStringLiteral("AAA"), QStringLiteral("  新型材料  "), QStringLiteral(" 某研究所"));
    store(QStringLiteral("2025000002"), QStringLiteral("BBB"), QStringLiteral("含;分号"), QStringLiteral("某大学"));
    store(QStringLiteral("2025000003"), QStringLiteral("BBB"), QStringLiteral("百分之%百"), QStringLiteral("某大学"));
    store(QStringLiteral("2025000004"), QStringLiteral("BBB"), QStringLiteral("Alpha"), QStringLiteral("某大学"));
    store(QStringLiteral("2025000005"), QStringLiteral("BBB"), QStringLiteral("全角　"), QStringLiteral("某大学"));
    store(QStringLiteral("2025000006"), QStringLiteral("BBB"), QVariant(), QStringLiteral("某大学"));
    struct Case {
        const char *name;
        const char *unit;
        bool stored;
    };
    const Case cases[] = {
        {"新型材料", "某研究所", true},          // blanks on the stored side
        {" 新型材料 ", "某研究所  ", true},      // and on the loaded side
        {"新型材料", "另一研究所", false},       // another first completing unit
        {"含;分号", "某大学", true},             // ";" is part of the name
        {"百分之%百", "某大学", true},
        {"百分之一百", "某大学", false},         // "%" matches only itself
        {"alpha", "某大学", false},              // letter case counts
        {"Alpha", "某大学", true},
        {"全角", "某大学", false},               // a full-width blank is not trimmed
        {"全角　", "某大学", true},
    };
    QSet<MatchKey> loaded;
    // matchKey returns an empty optional for a null text. It is dereferenced unchecked here
    // because each case has both texts.
    for (const Case &c : cases)
        loaded.insert(*vemb::matchKey(QString::fromUtf8(c.name), QString::fromUtf8(c.unit)));
    // A single call answers for the whole set, so keys that match and keys that do not are mixed
    // in one lookup. An empty optional means the query failed, which is different from an empty
    // set of matches.
    const std::optional<QSet<MatchKey>> found = vemb::storedMatches(tr, loaded);
    ASSERT_TRUE(found.has_value()) << qPrintable(tr.SQLErrText);
    for (const Case &c : cases) {
        const MatchKey k = *vemb::matchKey(QString::fromUtf8(c.name), QString::fromUtf8(c.unit));
        EXPECT_EQ(found->contains(k), c.stored) << c.name << " / " << c.unit;
        const auto namesakes = vemb::storedNamesakes(tr, k);
        ASSERT_TRUE(namesakes.has_value());
        EXPECT_EQ(!namesakes->empty(), c.stored) << c.name;
    }
    // A null name or unit never matches: it has no key.
    EXPECT_FALSE(vemb::matchKey(QString(), QStringLiteral("某大学")));
    // QString() is null, not merely empty; the line above leaves out the name, this one the unit.
    EXPECT_FALSE(vemb::matchKey(QStringLiteral("名"), QString()));
    // Another unit code is a duplicate all the same.
    const auto two = vemb::storedNamesakes(tr, *vemb::matchKey(QStringLiteral("新型材料"), QStringLiteral("某研究所")));
    // The key holds only name and unit, so the lookup has to report the unit code of the stored
    // record itself. The blanks around the stored name and unit do not hide it.
    ASSERT_EQ(two->size(), 1u);
    EXPECT_EQ(two->front().dqdm, u"AAA");
}

// Deleting a stored achievement lowers xh by one, whichever number goes. The counter's item_4
// steps back only if it was the number deleted: with the counter at 7, deleting ...007 leaves
// ...006 and 6, while deleting ...003 leaves ...007 and 6. A counter that would reach 0 loses its
// row.
TEST_P(Duplicates, TheCounterStepsBackAfterADeletion) {
    struct Case {
        const char *what;
        const char *counter;   // item_4 of the counter row, or nullptr for no row
        int xh;
        const char *deleted;
        const char *wantItem4;   // nullptr: no row afterwards
        int wantXh;
    };
    const Case cases[] = {
        {"the counter's last number", "2025000007", 7, "2025000007", "2025000006", 6},
        {"another number", "2025000007", 7, "2025000003", "2025000007", 6},
        {"xh reaching 0", "2025000001", 1, "2025000001", nullptr, 0},
        {"no counter row", nullptr, 0, "2025000001", nullptr, 0},
    };
    // Each pass starts from an empty vemb and an empty counter table. The child tables are not
    // cleared here: the deletion under test empties them, and the rowsOf check proves it before
    // the same number is stored again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from vemb_dmtj"));
        exec(QStringLiteral("delete from vemb"));
        if (c.counter)
            exec(QStringLiteral("insert into vemb_dmtj (year, cglb, dqdm, xh, item_4) values ('2025', '1', 'AAA', ?, ?)"),
                 {c.xh, QString::fromLatin1(c.counter)});
        // Same year and unit as the counter under test, different only in category. A step back
        // that ignored the category would turn its 9 into 8.
        exec(QStringLiteral("insert into vemb_dmtj (year, cglb, dqdm, xh, item_4) values ('2025', '2', 'AAA', 9, '2025000009')"));
        store(QString::fromLatin1(c.deleted), QStringLiteral("AAA"), QStringLiteral("名"), QStringLiteral("单位"));
        QString why;
        ASSERT_TRUE(vemb::deleteStoredAchievement(
            tr, {QString::fromLatin1(c.deleted), QStringLiteral("AAA"), QStringLiteral("1")}, &why))
            << qPrintable(why);
        EXPECT_EQ(rowsOf(QString::fromLatin1(c.deleted), QStringLiteral("AAA")), 0);
        if (c.wantItem4) {
            EXPECT_EQ(value(QStringLiteral("select item_4 from vemb_dmtj where cglb = '1'")), QString::fromLatin1(c.wantItem4));
            // Compared as a number, so the way a database writes the column as text does not
            // matter.
            EXPECT_EQ(value(QStringLiteral("select xh from vemb_dmtj where cglb = '1'")).toDouble(), c.wantXh);
        } else {
            EXPECT_EQ(value(QStringLiteral("select count(*) from vemb_dmtj where cglb = '1'")), u"0");
        }
        // Another category's counter is not touched.
        EXPECT_EQ(value(QStringLiteral("select xh from vemb_dmtj where cglb = '2'")).toDouble(), 9);
    }
    // A record that is gone already: refused, nothing changes.
    QString why;
    // The counter row of category 2 is still there from the last pass and fits this key's year,
    // unit and category. Stepping back before finding out that the record is missing would show as
    // 8 below.
    EXPECT_FALSE(vemb::deleteStoredAchievement(tr, {QStringLiteral("2025000099"), QStringLiteral("AAA"), QStringLiteral("2")},
                                               &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select xh from vemb_dmtj where cglb = '2'")).toDouble(), 9);
}

// The overwrite deletes stored namesakes inside the save: a failing save
// keeps them.
TEST_P(Duplicates, TheOverwriteIsUndoneByAFailingSave) {
    exec(QStringLiteral("delete from userid"));
    exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '本机构', '1')"));
    store(QStringLiteral("2025000005"), QStringLiteral("ZZZ"), QStringLiteral("成果1"), QStringLiteral("某某研究所"));
    // The trailing blank makes the stored texts differ while the match key stays the same, so one
    // loaded achievement has two namesakes to overwrite.
    store(QStringLiteral("2025000006"), QStringLiteral("ZZZ"), QStringLiteral("成果1 "), QStringLiteral("某某研究所"));
    exec(QStringLiteral("insert into vemb_dmtj (year, cglb, dqdm, xh, item_4) values ('2025', '1', 'ZZZ', 6, '2025000006')"));
    // The edit area holds plain pointers; ownership stays in this array. It is declared first so
    // that the stores outlive the area, and it must have at least as many places as area.stores,
    // since both are indexed by the same i.
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    for (size_t i = 0; i < area.stores.size(); ++i) {
        owned[i] = std::make_unique<rt::DataStore>(
            dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
        // The save writes through the stores, so they need the transaction. The tests that only
        // change the edit area leave this out.
        owned[i]->SetTransObject(tr);
        area.stores[i] = owned[i].get();
    }
    const QString no = QStringLiteral("2025000001");
    ASSERT_GT(area.main().ImportString(itest::text(MemberRole::Main, {itest::mainRow(no, QStringLiteral("ABC"),
                                                                                      QStringLiteral("成果1"))})),
              0);
    auto namesakes = vemb::storedNamesakes(tr, *vemb::matchKey(QStringLiteral("成果1"), QStringLiteral("某某研究所")));
    ASSERT_EQ(namesakes->size(), 2u);
    // The namesakes travel with the input and are deleted by the save itself, not before it, so
    // that one rollback covers the deletions and the writing.
    vemb::SaveInput in{vemb::ReportSource::CompletingUnit, vemb::UnitLevel::ManagementAgency, QStringLiteral("ZZZ"),
                       QString(), false, *namesakes};

    // A stored number that is not numeric stops the save after the deletions.
    exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3) values ('2025X00001', 'ZZZ', '别的')"));
    const vemb::SaveOutcome failed = vemb::saveImport(area, tr, in);
    EXPECT_FALSE(failed.ok);
    // Six rows for each namesake: the undoing has to bring back the child rows too, not only the
    // row in vemb.
    EXPECT_EQ(rowsOf(QStringLiteral("2025000005"), QStringLiteral("ZZZ")), 6);
    EXPECT_EQ(rowsOf(QStringLiteral("2025000006"), QStringLiteral("ZZZ")), 6);
    EXPECT_EQ(value(QStringLiteral("select xh from vemb_dmtj")).toDouble(), 6);

    exec(QStringLiteral("delete from vemb where item_4 = '2025X00001'"));
    // The same area and the same input are used again, so the failed attempt must leave the loaded
    // rows in a state from which a save can start.
    const vemb::SaveOutcome out = vemb::saveImport(area, tr, in);
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(rowsOf(QStringLiteral("2025000005"), QStringLiteral("ZZZ")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("2025000006"), QStringLiteral("ZZZ")), 0);
    // The step-back used the stored records' year: 6 -> 5 -> 4, then the
    // loaded achievement is numbered after what is still stored.
    EXPECT_EQ(value(QStringLiteral("select xh from vemb_dmtj")).toDouble(), 4);
    // With both namesakes gone, no regular number of 2025 is left for this unit, so the numbering
    // starts at 1.
    EXPECT_EQ(value(QStringLiteral("select item_4 from vemb where item_3 = '成果1'")), u"2025000001");
}

} // namespace

namespace {

// Searches fill vemb_pc with the keys they find and return how many there are. The test checks
// that typed text is matched literally and that the column comes from a fixed list.
TEST_P(Duplicates, TheSearchBindsItsTextAndOffersOnlyItsColumns) {
    store(QStringLiteral("2025000001"), QStringLiteral("AAA"), QStringLiteral("O'Brien的材料"), QStringLiteral("某所"));
    store(QStringLiteral("2025000002"), QStringLiteral("AAA"), QStringLiteral("增长100%的方法"), QStringLiteral("某所"));
    store(QStringLiteral("2025000003"), QStringLiteral("AAA"), QStringLiteral("a_b路径"), QStringLiteral("某所"));
    store(QStringLiteral("2025000004"), QStringLiteral("AAA"), QStringLiteral("C:\\数据"), QStringLiteral("某所"));
    store(QStringLiteral("2025000005"), QStringLiteral("AAA"), QStringLiteral("普通成果"), QStringLiteral("另一所"));
    store(QStringLiteral("2025000006"), QStringLiteral("AAA"), QVariant(), QStringLiteral("另一所"));
    // A leftover of an earlier search. Each search has to clear the table first, or the counts
    // below would be one too high, and the search without a hit would not leave it empty.
    exec(QStringLiteral("insert into vemb_pc (item_4, item_dqdm) values ('1999000001', 'OLD')"));
    struct Case {
        const char *column;
        const char *text;
        long found;
    };
    // As wildcards, "%" and "_" would find all five names instead of one. Three blanks are trimmed
    // to an empty text, which finds the five records that have a name but not the sixth, whose
    // name is null. "ITEM_9" shows that the column is recognised in either letter case.
    const Case cases[] = {
        {"item_3", "'", 1},          {"item_3", "100%", 1}, {"item_3", "%", 1},   {"item_3", "_", 1},
        {"item_3", "\\", 1},         {"item_3", "材料", 1}, {"item_3", "   ", 5}, {"item_3", " 普通 ", 1},
        {"item_9", "某所", 4},       {"ITEM_9", "另一", 2}, {"item_3", "无此成果", 0},
    };
    for (const Case &c : cases) {
        QString why;
        const long n = vemb::searchStored(tr, QString::fromLatin1(c.column), QString::fromUtf8(c.text), &why);
        EXPECT_EQ(n, c.found) << c.column << " '" << c.text << "' " << qPrintable(why);
        // The table is compared as well as the result, because the two could differ if old rows
        // stayed or a key were written twice.
        EXPECT_EQ(value(QStringLiteral("select count(*) from vemb_pc")), QString::number(c.found)) << c.text;
    }
    // A column outside the list is refused before any statement.
    QString why;
    EXPECT_EQ(vemb::searchStored(tr, QStringLiteral("item_3 like '%' or 1=1 --"), QStringLiteral("x"), &why), -1);
    EXPECT_FALSE(why.isEmpty());
    // item_4 is a real column of the table, yet it is refused: the list is narrower than the
    // table. -1 marks a refusal and cannot be confused with 0, a search that found nothing.
    EXPECT_EQ(vemb::searchStored(tr, QStringLiteral("item_4"), QStringLiteral("2025"), &why), -1);
}

// The stored record has another year, number and unit code than the loaded ones, so only name and
// completing unit can make them match.
TEST_P(Duplicates, StoredDuplicatesLeaveTheEditAreaWithTheirChildRows) {
    store(QStringLiteral("2024000001"), QStringLiteral("DEF"), QStringLiteral("  成果2"), QStringLiteral("某某研究所 "));
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    for (size_t i = 0; i < area.stores.size(); ++i) {
        owned[i] = std::make_unique<rt::DataStore>(
            dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
        area.stores[i] = owned[i].get();
    }
    const QString d = QStringLiteral("ABC");
    std::vector<QVariantList> main, completers;
    for (int i = 1; i <= 3; ++i) {
        const QString no = QStringLiteral("202500000%1").arg(i);
        // Gives the names 成果1, 成果2 and 成果2, each between blanks. The second and third match the
        // stored record, so the removal must take two adjacent rows without skipping one as the
        // rows move up.
        main.push_back(itest::mainRow(no, d, QStringLiteral(" 成果%1 ").arg(i == 3 ? 2 : i)));
        // The child carries the number and unit code of its main row; this pair is the only link
        // by which the removal can find it.
        completers.push_back(itest::childRow(MemberRole::Completers, no, d, 1));
    }
    ASSERT_GT(area.main().ImportString(itest::text(MemberRole::Main, main)), 0);
    ASSERT_GT(area[MemberRole::Completers].ImportString(itest::text(MemberRole::Completers, completers)), 0);
    // Both loaded namesakes of the stored one go, the other stays.
    EXPECT_EQ(vemb::removeStoredDuplicates(area, tr), 2);
    ASSERT_EQ(area.main().RowCount(), 1);
    EXPECT_EQ(area.main().GetItemString(1, QStringLiteral("item_4")), u"2025000001");
    ASSERT_EQ(area[MemberRole::Completers].RowCount(), 1);
    EXPECT_EQ(area[MemberRole::Completers].GetItemString(1, QStringLiteral("item_4")), u"2025000001");
}

// ---- the year change (edit area only) -----------------------------------------------

TEST(YearChange, TakesTheNextSequenceOfTheUnitInTheEditAreaAndMovesEveryChildRow) {
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    for (size_t i = 0; i < area.stores.size(); ++i) {
        owned[i] = std::make_unique<rt::DataStore>(
            dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
        area.stores[i] = owned[i].get();
    }
    const QString a = QStringLiteral("ABC"), b = QStringLiteral("BBB");
    ASSERT_GT(area.main().ImportString(itest::text(
                  MemberRole::Main, {itest::mainRow(QStringLiteral("2025000003"), a, QStringLiteral("甲")),
                                     itest::mainRow(QStringLiteral("2024000007"), a, QStringLiteral("乙")),
                                     itest::mainRow(QStringLiteral("2024000002"), a, QStringLiteral("丙")),
                                     itest::mainRow(QStringLiteral("2024000050"), b, QStringLiteral("丁"))})),
              0);
    // The rows of 甲 are not next to each other.
    ASSERT_GT(area[MemberRole::Completers].ImportString(itest::text(
                  MemberRole::Completers, {itest::childRow(MemberRole::Completers, QStringLiteral("2025000003"), a, 1),
                                           itest::childRow(MemberRole::Completers, QStringLiteral("2024000007"), a, 1),
                                           itest::childRow(MemberRole::Completers, QStringLiteral("2025000003"), a, 2),
                                           itest::childRow(MemberRole::Completers, QStringLiteral("2025000003"), b, 3)})),
              0);
    QString why;
    // 2024 holds 7 and 2 of ABC (50 is BBB's): 甲 becomes 2024000008.
    EXPECT_EQ(vemb::changeYear(area, 1, QStringLiteral("2024"), &why).value_or(why), u"2024000008");
    EXPECT_EQ(area.main().GetItemString(1, QStringLiteral("item_4")), u"2024000008");
    rt::DataStore &c = area[MemberRole::Completers];
    // Rows 1 and 3 belonged to 甲 and follow it to the new number, although the row of 乙 lies
    // between them. Row 4 has the same old number under unit BBB, so a match on the number alone
    // would move it by mistake.
    EXPECT_EQ(c.GetItemString(1, QStringLiteral("item_4")), u"2024000008");
    EXPECT_EQ(c.GetItemString(2, QStringLiteral("item_4")), u"2024000007");
    EXPECT_EQ(c.GetItemString(3, QStringLiteral("item_4")), u"2024000008");
    EXPECT_EQ(c.GetItemString(4, QStringLiteral("item_4")), u"2025000003");   // another unit's
    // A year nobody of the unit has: sequence 1.
    EXPECT_EQ(vemb::changeYear(area, 2, QStringLiteral("2030"), &why).value_or(why), u"2030000001");
    // Too short, too long, full-width digits, letters and empty: a year is exactly four ASCII
    // digits. QChar::isDigit would accept the full-width ones, so that test alone would not be
    // enough. A refusal leaves the number of 丙 as it was.
    for (const char *bad : {"203", "20301", "２０３０", "abcd", ""}) {
        EXPECT_FALSE(vemb::changeYear(area, 3, QString::fromUtf8(bad), &why)) << bad;
        EXPECT_EQ(area.main().GetItemString(3, QStringLiteral("item_4")), u"2024000002");
    }
}

// ---- deleting a loaded achievement (edit area only) -------------------------

TEST(DeleteLoaded, TakesTheRowWithItsChildRowsButNeverOneMarkedReported) {
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    for (size_t i = 0; i < area.stores.size(); ++i) {
        owned[i] = std::make_unique<rt::DataStore>(
            dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
        area.stores[i] = owned[i].get();
    }
    const QString a = QStringLiteral("ABC");
    ASSERT_GT(area.main().ImportString(itest::text(
                  MemberRole::Main, {itest::mainRow(QStringLiteral("2025000001"), a, QStringLiteral("甲")),
                                     itest::mainRow(QStringLiteral("2025000002"), a, QStringLiteral("乙"))})),
              0);
    ASSERT_GT(area[MemberRole::Completers].ImportString(itest::text(
                  MemberRole::Completers, {itest::childRow(MemberRole::Completers, QStringLiteral("2025000001"), a, 1),
                                           itest::childRow(MemberRole::Completers, QStringLiteral("2025000002"), a, 1),
                                           itest::childRow(MemberRole::Completers, QStringLiteral("2025000001"), a, 2)})),
              0);
    rt::DataStore &c = area[MemberRole::Completers];

    // Marked reported: refused, nothing taken out of either list.
    area.main().SetItem(1, QStringLiteral("item_sjdc"), QStringLiteral("1"));
    // The mark has to be checked before anything is removed. Checking it after the child rows were
    // taken would leave a reported achievement without its completers, which the count of 3 would
    // reveal.
    EXPECT_FALSE(vemb::deleteLoadedAchievement(area, 1));
    EXPECT_EQ(area.main().RowCount(), 2);
    EXPECT_EQ(c.RowCount(), 3);

    // Not reported: the row goes with its own child rows only.
    area.main().SetItem(1, QStringLiteral("item_sjdc"), QStringLiteral("0"));
    EXPECT_TRUE(vemb::deleteLoadedAchievement(area, 1));
    ASSERT_EQ(area.main().RowCount(), 1);
    // 乙 was row 2 and has moved up to row 1. Row numbers kept from before a deletion no longer
    // point to the same achievement.
    EXPECT_EQ(area.main().GetItemString(1, QStringLiteral("item_4")), u"2025000002");
    // Child rows 1 and 3 are gone and the one between them stays, so the deletion goes by key and
    // does not take a run of neighbouring rows.
    ASSERT_EQ(c.RowCount(), 1);
    EXPECT_EQ(c.GetItemString(1, QStringLiteral("item_4")), u"2025000002");
}

} // namespace
