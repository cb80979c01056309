/*
 * Checks what happens to a loaded package when it is saved: first the value rules, as plain
 * functions without a database, then the whole save on SQLite and PostgreSQL. A database test
 * writes the already stored rows by SQL, fills the edit area with package rows through tab text,
 * adjusts the save input and calls the save. It then reads the tables back and, in several tests,
 * the edit area too. Filling must come before the save, since a successful one renumbers the main
 * rows and empties the child stores.
 */
#include "import/importsave.h"

#include "import_support.h"
#include "support/fixtures.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using vemb::CodeValue;
using vemb::MemberRole;

// Null and v("") are different values throughout these tables: the first is an absent value, the
// second a present but empty text.
const CodeValue null = std::nullopt;
CodeValue v(const char *s) { return QString::fromUtf8(s); }

// ---- the conversion of older codes ---------------------------------------------

TEST(OlderCodes, AreConvertedByTheTableOfRules) {
    using R = vemb::ConversionRow;
    // gjkjjh, gjkjjh_135, gjkjjhfl, item_124_1, item_161, hzzhfs, item_33, item_126, item_140
    struct Case {
        // Shown with the field index when a field differs, as the expected values alone would not
        // tell which rule was meant.
        const char *what;
        R in;
        R out;
    };
    // Several rules can act on one row. In the first case gjkjjh "17" with item_140 "1" ends as
    // "04" with gjkjjhfl "2". A filled hzzhfs is kept: "4;" turns item_161 into "7" but leaves
    // "9;" alone, while "3;4;5;" with a null hzzhfs also fills it with "3;2;1;". A null is not
    // taken for an empty code: "05" with item_126 "01" sets gjkjjhfl only while gjkjjh_135 is
    // null.
    const Case cases[] = {
        {"17 with plan 1: chain then step 11", {v("17"), null, null, null, null, null, null, null, v("1")},
         {v("04"), null, v("2"), null, null, null, null, null, v("1")}},
        {"01 with topic source 01: only step 1", {v("01"), null, null, null, null, null, null, v("0102"), null},
         {v("01"), v("2"), v("1"), null, null, null, null, v("0102"), null}},
        {"02", {v("02"), null, null, null, null, null, null, null, null},
         {v("02"), v("1"), v("1"), null, null, null, null, null, null}},
        {"21", {v("21"), v("1"), null, null, null, null, null, null, null},
         {v("99"), v("1"), v("2"), null, null, null, null, null, null}},
        {"05 with 01 and null 135: step 4", {v("05"), null, null, null, null, null, null, v("01"), null},
         {v("05"), null, v("2"), null, null, null, null, v("01"), null}},
        {"05 with 01 and 135 set: unchanged", {v("05"), v("1"), null, null, null, null, null, v("01"), null},
         {v("05"), v("1"), null, null, null, null, null, v("01"), null}},
        {"null gjkjjh with 01: unchanged", {null, null, null, null, null, null, null, v("01"), null},
         {null, null, null, null, null, null, null, v("01"), null}},
        {"3;4;5;", {null, null, null, null, v("3;4;5;"), null, null, null, null},
         {null, null, null, null, v("7"), v("3;2;1;"), null, null, null}},
        {"1;3;", {null, null, null, null, v("1;3;"), null, null, null, null},
         {null, null, null, null, v("1"), null, null, null, null}},
        {"2;", {null, null, null, null, v("2;"), null, null, null, null},
         {null, null, null, null, v(""), v(""), null, null, null}},
        {" 9; ", {null, null, null, null, v(" 9; "), v("3;"), null, null, null},
         {null, null, null, null, v(""), v("3;"), null, null, null}},
        {"2;9;", {null, null, null, null, v("2;9;"), null, null, null, null},
         {null, null, null, null, v("2;9;"), v(""), null, null, null}},
        {"13;", {null, null, null, null, v("13;"), null, null, null, null},
         {null, null, null, null, v("1"), null, null, null, null}},
        {"hzzhfs filled", {null, null, null, null, v("4;"), v("9;"), null, null, null},
         {null, null, null, null, v("7"), v("9;"), null, null, null}},
        {"124_1 02", {null, null, null, v("02"), null, null, null, null, null},
         {null, null, null, v("01"), null, null, null, null, null}},
        {"124_1 04", {null, null, null, v("04"), null, null, null, null, null},
         {null, null, null, v("12"), null, null, null, null, null}},
        {"124_1 01", {null, null, null, v("01"), null, null, null, null, null},
         {null, null, null, v("01"), null, null, null, null, null}},
        {"33 1 and 4", {null, null, null, null, null, null, v("1"), null, v("7")},
         {v("05"), null, null, null, null, null, v("4"), null, v("7")}},
        {"33 4 plan 6", {null, null, null, null, null, null, v("4"), null, v("6")},
         {v("06"), null, null, null, null, null, v("4"), null, v("6")}},
        {"all null", {null, null, null, null, null, null, null, null, null},
         {null, null, null, null, null, null, null, null, null}},
        {"empty stays empty, not null", {v(""), v(""), v(""), v(""), v(""), v(""), v(""), v(""), v("")},
         {v(""), v(""), v(""), v(""), v(""), v(""), v(""), v(""), v("")}},
    };
    // Quotes go around present values, so a failure message tells '' from null.
    auto text = [](const CodeValue &c) { return c ? QStringLiteral("'") + *c + u'\'' : QStringLiteral("null"); };
    for (const Case &c : cases) {
        const R o = vemb::convertOlderCodes(c.in);
        // Both records are laid out as arrays in the order of the list above the cases, so field i
        // in a message counts from 0 along that list. A field added to ConversionRow needs a place
        // in both arrays and a higher loop bound.
        const CodeValue got[] = {o.gjkjjh, o.gjkjjh_135, o.gjkjjhfl, o.item_124_1, o.item_161,
                                 o.hzzhfs, o.item_33,    o.item_126, o.item_140};
        const CodeValue want[] = {c.out.gjkjjh, c.out.gjkjjh_135, c.out.gjkjjhfl, c.out.item_124_1, c.out.item_161,
                                  c.out.hzzhfs, c.out.item_33,    c.out.item_126, c.out.item_140};
        // Comparing optionals makes null equal to null only, so a rule that turned null into ""
        // would fail here.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(got[i], want[i]) << c.what << " field " << i << ": " << qPrintable(text(got[i]));
    }
}

// ---- numbers and patent flags ------------------------------------------------------

TEST(Numbering, ContinuesAStoredSixDigitSequenceOrRefuses) {
    // The stored number is the four digits of the year followed by six digits of sequence; the
    // functions below get the year separately.
    const QString y = QStringLiteral("2025"), u = QStringLiteral("ZZZ");
    // Nothing stored yet starts the sequence at 1.
    EXPECT_EQ(vemb::nextSequenceAfter(std::nullopt, y, u).sequence, 1);
    // After the year 2025 the rest is 000041, or 41, and the next number is 42.
    EXPECT_EQ(vemb::nextSequenceAfter(QStringLiteral("2025000041"), y, u).sequence, 42);
    // Past 32767: the counting is not 16-bit.
    EXPECT_EQ(vemb::nextSequenceAfter(QStringLiteral("2025032767"), y, u).sequence, 32768);
    // 999999 is the last sequence that fits six digits, so it is still issued.
    EXPECT_EQ(vemb::nextSequenceAfter(QStringLiteral("2025999998"), y, u).sequence, 999999);
    // Each of these is refused for its own reason: 999999 has no six-digit successor, an asterisk
    // or a blank is no digit, and the others have five, nine or eleven characters instead of ten.
    // Counting on from any of them could issue a number already in use.
    for (const char *bad : {"2025999999", "20250000*1", "2025*", "202500004", "2025 00041", "20250000411"}) {
        const vemb::NextSequence n = vemb::nextSequenceAfter(QString::fromLatin1(bad), y, u);
        EXPECT_FALSE(n.error.isEmpty()) << bad;
        // A refusal carries a text and the sequence 0, which is no valid number since counting
        // starts at 1.
        EXPECT_EQ(n.sequence, 0) << bad;
    }
}

// The first three row flags add "1;", "2;" and "3;" in that order to a blank type. For item_51_1
// the fifth flag gives "3", otherwise the fourth gives "2", otherwise it is "1". A value that is
// already filled in stays.
TEST(PatentFlags, AreFilledInFromThePatentRowsWhereEmpty) {
    using F = vemb::PatentRowFlags;
    struct Case {
        // The first line holds the values of the record before the call, the last one the values
        // expected after it. Rows says what was found among the patent rows.
        CodeValue type, s511;
        F rows;
        CodeValue wantType, want511;
    };
    // Blanks count as empty but are not removed: a type of two blanks with the third flag set
    // becomes two blanks and "3;". In the fourth case the fourth and fifth flags are both set and
    // the fifth wins, giving "3", while the type "2;" stays although the first flag is set.
    const Case cases[] = {
        {v(""), v(""), {true, false, true, false, false}, v("1;3;"), v("1")},
        {null, null, {false, true, true, false, false}, v("2;3;"), v("1")},   // null counts as ""
        {v("  "), null, {false, false, true, true, false}, v("  3;"), v("2")},
        {v("2;"), null, {true, false, false, true, true}, v("2;"), v("3")},
        {null, v("1"), {false, false, false, false, true}, null, v("1")},      // no type row: stays null
        {v(""), v(" "), {true, false, false, false, false}, v("1;"), v("1")},
    };
    for (const Case &c : cases) {
        const vemb::PatentSummary s = vemb::patentSummary(c.type, c.s511, c.rows);
        EXPECT_EQ(s.patent_type, c.wantType);
        EXPECT_EQ(s.item_51_1, c.want511);
    }
}

// ---- the save on either database ------------------------------------------------------

// Every row of the tables a save writes, for "nothing changed".
QStringList snapshot(rt::Transaction &tr) {
    // The result is a flat list, so two snapshots can be compared with a single ==.
    QStringList out;
    for (const char *t : {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "unit", "unitexpert", "unit_ready",
                          "unitcode2max", "unitexpertmax", "cgsanf"}) {
        QStringList rows;
        // The query has no order, so the rows are collected as text and sorted below. Otherwise
        // two snapshots of the same data could differ just in row order.
        tr.select(QStringLiteral("select * from %1").arg(QString::fromLatin1(t)), {}, [&](const QSqlRecord &r) {
            QStringList f;
            // Null gets a mark of its own, so a null that turned into an empty text counts as a
            // change.
            for (int i = 0; i < r.count(); ++i)
                f << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            rows << f.join(u'|');
            return true;
        });
        rows.sort();
        // The heading with table name and row count keeps the tables apart in the flat list, and a
        // failed comparison shows where a row came or went.
        out << QString::fromLatin1(t) + u':' + QString::number(rows.size());
        out += rows;
    }
    return out;
}

// The starting point is a completing unit's package received by a management agency whose own unit
// and target are both ZZZ. Package rows carry ABC unless a test says otherwise, so codes that the
// save has rewritten are easy to tell from those it kept.
class Save : public ::testing::TestWithParam<std::string> {
protected:
    // The database must stand before the own unit is written to it and before the stores are bound
    // to its transaction.
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        registerOwnUnit(QStringLiteral("ZZZ"));
        makeArea(area, owned, tr);
        in.source = vemb::ReportSource::CompletingUnit;
        in.userType = vemb::UnitLevel::ManagementAgency;
        in.st_wcdw = QStringLiteral("ZZZ");
        // The patents come from the package's patent member. With false the save derives them from
        // the achievement records instead, as PatentRowsFromTheRecordWithoutAPatentMember shows.
        in.zlqk_exist = true;
    }

    // Static and given its area, owners and transaction, so that the test with two connections can
    // build an area for each thread apart from the fixture's. The owners must outlive the area,
    // which keeps bare pointers.
    static void makeArea(vemb::EditArea &area, std::array<std::unique_ptr<rt::DataStore>, 7> &owned,
                         rt::Transaction &tr) {
        for (size_t i = 0; i < area.stores.size(); ++i) {
            owned[i] = std::make_unique<rt::DataStore>(
                dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
            owned[i]->SetTransObject(tr);
            area.stores[i] = owned[i].get();
        }
    }

    // Replaces whatever userid holds by exactly one row. A failed assertion in here leaves only
    // this helper, so the calling test goes on, marked as failed.
    void registerOwnUnit(const QString &code) {
        ASSERT_TRUE(tr.exec(QStringLiteral("delete from userid")));
        ASSERT_TRUE(tr.exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values (?, ?, '1')"),
                            {code, QStringLiteral("本机构")}));
    }
    void exec(const QString &sql, const QVariantList &args = {}) {
        ASSERT_TRUE(tr.exec(sql, args)) << qPrintable(sql) << ": " << qPrintable(tr.SQLErrText);
    }
    QString value(const QString &sql, const QVariantList &args = {}) {
        const std::optional<QVariant> x = tr.selectValue(sql, args);
        return x ? x->toString() : QStringLiteral("<none>");
    }
    // Rows into a store of the edit area, as the load leaves them.
    static void put(vemb::EditArea &area, MemberRole r, const std::vector<QVariantList> &rows) {
        rt::DataStore &s = area[r];
        // An empty list leaves the store alone; the check below asks for more than zero imported
        // rows.
        if (rows.empty())
            return;
        // Imported rows are added after those already in the store. PatentFlagsFromThePatentMember
        // relies on it when it puts a second patent and then addresses it as row 2.
        ASSERT_GT(s.ImportString(itest::text(r, rows), QString(), 1, r == MemberRole::Institutions ? 26 : 0), 0)
            << qPrintable(s.lastImportError().message());
        // Both columns are set to "0" here, as the round trip expects after a load. A saved
        // achievement has item_sjdr "1", which is how the tests count what the save itself stored.
        if (r == MemberRole::Main)
            for (long row = 1; row <= s.RowCount(); ++row) {
                s.SetItem(row, QStringLiteral("item_sjdr"), QStringLiteral("0"));
                s.SetItem(row, QStringLiteral("item_sjdc"), QStringLiteral("0"));
            }
        if (r == MemberRole::Institutions)
            for (long row = 1; row <= s.RowCount(); ++row)
                s.SetItem(row, QStringLiteral("bz"), QStringLiteral(""));
    }
    void put(MemberRole r, const std::vector<QVariantList> &rows) { put(area, r, rows); }
    // n achievements of the package, numbered from first, each with a
    // completer and a patent.
    void achievements(int n, const QString &dqdm = QStringLiteral("ABC"), const QString &year = QStringLiteral("2025"),
                      int first = 1) {
        std::vector<QVariantList> main, completers, patents;
        for (int i = first; i < first + n; ++i) {
            // Six digits padded with zeros follow the year: 2024 with i = 5 gives 2024000005. The
            // children get the same number and unit, which is their only link to the achievement.
            const QString no = year + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            main.push_back(itest::mainRow(no, dqdm, QStringLiteral("成果%1").arg(i)));
            completers.push_back(itest::childRow(MemberRole::Completers, no, dqdm, 1));
            patents.push_back(itest::childRow(MemberRole::Patents, no, dqdm, 1));
        }
        put(MemberRole::Main, main);
        put(MemberRole::Completers, completers);
        put(MemberRole::Patents, patents);
    }
    // A code is three characters of unit, four digits of institution serial, two digits of
    // sub-unit serial and a closing 0. ABC0002010 is the first sub-unit of ABC0002000. The level
    // is passed by hand and has to fit the code.
    static QVariantList institution(const QString &code, const QString &name, const QString &level) {
        return itest::row(MemberRole::Institutions, {{QStringLiteral("unitcode"), code},
                                                      {QStringLiteral("item_9"), name},
                                                      {QStringLiteral("unitlevel"), level},
                                                      {QStringLiteral("endlevel"), 1}});
    }
    // The second argument is the expert's number within the institution. The merge may renumber
    // it, so tests find experts by name.
    static QVariantList expert(const QString &code, int seq, const QString &name) {
        return itest::row(MemberRole::Experts, {{QStringLiteral("unitcode"), code},
                                                 {QStringLiteral("item_187"), seq},
                                                 {QStringLiteral("item_180"), name}});
    }
    // The level follows from the two characters at position 7, counted from 0: ZZZ0012000 has "00"
    // there and is an institution, level 1; ZZZ0012010 has "01" and is a sub-unit, level 2.
    void storeUnit(const QString &code, const QString &name) {
        exec(QStringLiteral("insert into unit (unitcode, item_9, unitlevel) values (?, ?, ?)"),
             {code, name, code.mid(7, 2) == u"00" ? QStringLiteral("1") : QStringLiteral("2")});
    }
    // Writes the row past the save and sets no item_sjdr, so counts of item_sjdr = '1' leave it
    // out.
    void storeAchievement(const QString &item4, const QString &dqdm) {
        exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3) values (?, ?, '已存')"), {item4, dqdm});
    }
    // Uses the area and the input as they stand at the moment of the call, so a test may change
    // either one up to here.
    vemb::SaveOutcome save() { return vemb::saveImport(area, tr, in); }
    // Lists unit and number in the store's row order, so a comparison with this list checks the
    // order of the rows as well.
    QStringList mainNumbers() const {
        QStringList out;
        for (long r = 1; r <= area.main().RowCount(); ++r)
            out << area.main().GetItemString(r, QStringLiteral("item_dqdm")) + u'/' +
                       area.main().GetItemString(r, QStringLiteral("item_4"));
        return out;
    }
    // Compares the name exactly, blanks included. A stored name with blanks around it is found
    // only once the merge has replaced it by the package's trimmed one.
    QString unitCodeOf(const QString &name) {
        return value(QStringLiteral("select unitcode from unit where item_9 = ?"), {name});
    }

    // The transaction comes first so that it is destroyed last, after the database and the stores
    // that were given it.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    vemb::SaveInput in;
};

INSTANTIATE_TEST_SUITE_P(Dbms, Save, ::testing::Values("sqlite", "pg"), [](const auto &info) { return info.param; });

TEST_P(Save, StoresTheAchievementsUnderNewNumbersWithTheirChildren) {
    // For ZZZ the highest stored sequence is 41 in 2025 and 7 in 2024, so the new numbers are 42
    // and 43 for the one year and 8 for the other.
    storeAchievement(QStringLiteral("2025000041"), QStringLiteral("ZZZ"));
    storeAchievement(QStringLiteral("2025000099"), QStringLiteral("ABC"));   // another unit: not counted
    storeAchievement(QStringLiteral("2024000007"), QStringLiteral("ZZZ"));
    achievements(2);
    // The 2024 achievement is put in last but is listed first after the save, so the list checked
    // below is in number order and not in package order.
    achievements(1, QStringLiteral("ABC"), QStringLiteral("2024"), 5);
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(out.achievements, 3);
    EXPECT_EQ(mainNumbers(), (QStringList{QStringLiteral("ZZZ/2024000008"), QStringLiteral("ZZZ/2025000042"),
                                          QStringLiteral("ZZZ/2025000043")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb where item_sjdr = '1' and item_dqdm = 'ZZZ'")), u"3");
    // cgsanf keeps the highest sequence issued for a year and unit, not the number of
    // achievements: three were saved here, but it holds 43 and 8.
    EXPECT_EQ(value(QStringLiteral("select cgs from cgsanf where nf = '2025' and dqdm = 'ZZZ'")), u"43");
    EXPECT_EQ(value(QStringLiteral("select cgs from cgsanf where nf = '2024' and dqdm = 'ZZZ'")), u"8");
    // The completers and patents followed their achievements.
    EXPECT_EQ(value(QStringLiteral("select item_180 from cgwcr where item_4 = '2024000008' and item_dqdm = 'ZZZ'")),
              u"名称1");
    EXPECT_EQ(value(QStringLiteral("select count(*) from zlqk where item_dqdm = 'ZZZ'")), u"3");
    // The edit area holds the stored achievements, the rest is emptied.
    EXPECT_EQ(area.main().ModifiedCount(), 0);
    EXPECT_EQ(area.main().GetItemString(1, QStringLiteral("item_sjdr")), u"1");
    EXPECT_EQ(area[MemberRole::Completers].RowCount(), 0);
    EXPECT_EQ(area[MemberRole::Patents].RowCount(), 0);
}

// What decides the unit of the new numbers is the kind of package, the kind of user and the target
// together. Every unit then counts on from its own stored maximum.
TEST_P(Save, NumbersByPackageKindAndUnit) {
    struct Case {
        const char *what;
        const char *dwsx;
        const char *userType;
        const char *target;
        QStringList want;
    };
    // The package has two achievements of AAA, numbered 7 and 8, and one of BBB, numbered 1, while
    // BBB has 10 stored. Where the unit codes are kept, AAA starts at 1 and BBB goes on at 11.
    // Where all go to one unit with nothing stored, they become 1 to 3. The package's own sequence
    // numbers are not kept in any case.
    const Case cases[] = {
        {"nothing stored under the target", "wcdw", "1", "DEF",
         {QStringLiteral("DEF/2025000001"), QStringLiteral("DEF/2025000002"), QStringLiteral("DEF/2025000003")}},
        {"a completing unit numbers under '.'", "wcdw", "2", "",
         {QStringLiteral("./2025000001"), QStringLiteral("./2025000002"), QStringLiteral("./2025000003")}},
        {"a coded package for the own unit keeps its unit codes", "cgjg", "1", "ZZZ",
         {QStringLiteral("AAA/2025000001"), QStringLiteral("AAA/2025000002"), QStringLiteral("BBB/2025000011")}},
        {"a coded package for another unit", "cgjg", "1", "ABC",
         {QStringLiteral("ABC/2025000001"), QStringLiteral("ABC/2025000002"), QStringLiteral("ABC/2025000003")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the rows of the previous case have to go before the
        // stored maximum is set up again.
        exec(QStringLiteral("delete from vemb"));
        exec(QStringLiteral("delete from cgwcr"));
        exec(QStringLiteral("delete from zlqk"));
        storeAchievement(QStringLiteral("2025000010"), QStringLiteral("BBB"));
        area.reset();
        achievements(2, QStringLiteral("AAA"), QStringLiteral("2025"), 7);
        achievements(1, QStringLiteral("BBB"));
        in.source = vemb::reportSourceFrom(QString::fromLatin1(c.dwsx));
        in.userType = vemb::unitLevelFrom(QString::fromLatin1(c.userType));
        // The target travels in st_wcdw for a completing unit's package and in st_jgdm for the
        // others. The unused one is cleared, so no target is left over from the case before.
        const bool fixed = in.source == vemb::ReportSource::CompletingUnit;
        in.st_wcdw = fixed ? QString::fromLatin1(c.target) : QString();
        in.st_jgdm = fixed ? QString() : QString::fromLatin1(c.target);
        const vemb::SaveOutcome out = save();
        ASSERT_TRUE(out.ok) << qPrintable(out.message);
        EXPECT_EQ(mainNumbers(), c.want);
        // Every child row carries a number of a stored achievement.
        EXPECT_EQ(value(QStringLiteral("select count(*) from cgwcr c where not exists (select 1 from vemb v where "
                                       "v.item_4 = c.item_4 and v.item_dqdm = c.item_dqdm)")),
                  u"0");
    }
}

TEST_P(Save, ChildRowsStayWithTheirAchievementWhenANewNumberIsAnotherOnesOldOne) {
    // Stored maximum 10: package numbers 3 and 11 become 11 and 12.  The
    // second achievement has no committee members and no patent.
    storeAchievement(QStringLiteral("2025000010"), QStringLiteral("ZZZ"));
    // Achievement 甲 goes from 3 to 11 while 乙 goes from 11 to 12. Renumbering the children in
    // place, one achievement after the other, would first move 甲's to 11 and then take them along
    // to 12 with 乙's.
    const QString a = QStringLiteral("2025000003"), b = QStringLiteral("2025000011"), d = QStringLiteral("ABC");
    put(MemberRole::Main, {itest::mainRow(a, d, QStringLiteral("甲")), itest::mainRow(b, d, QStringLiteral("乙"))});
    put(MemberRole::Completers, {itest::childRow(MemberRole::Completers, a, d, 1),
                                 itest::childRow(MemberRole::Completers, b, d, 1),
                                 itest::childRow(MemberRole::Completers, b, d, 2)});
    put(MemberRole::Committee, {itest::childRow(MemberRole::Committee, a, d, 1),
                                itest::childRow(MemberRole::Committee, a, d, 2),
                                itest::childRow(MemberRole::Committee, QStringLiteral("2025000077"), d, 1)});
    put(MemberRole::Patents, {itest::childRow(MemberRole::Patents, a, d, 1)});
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    // The index counts the child members without the main one: completing units 0, completers 1,
    // committee 2.
    EXPECT_EQ(out.droppedChildren[2], 1);   // the committee member of no achievement
    auto count = [&](const char *table, const char *item4) {
        return value(QStringLiteral("select count(*) from %1 where item_4 = ? and item_dqdm = 'ZZZ'")
                         .arg(QString::fromLatin1(table)),
                     {QString::fromLatin1(item4)});
    };
    // The title proves which achievement got number 11; the counts below mean nothing without
    // that.
    EXPECT_EQ(value(QStringLiteral("select item_3 from vemb where item_4 = '2025000011'")), u"甲");
    EXPECT_EQ(count("cgwcr", "2025000011"), u"1");
    EXPECT_EQ(count("jdwyhmd", "2025000011"), u"2");
    EXPECT_EQ(count("zlqk", "2025000011"), u"1");
    EXPECT_EQ(count("cgwcr", "2025000012"), u"2");
    EXPECT_EQ(count("jdwyhmd", "2025000012"), u"0");
    // Counted without regard to number or unit, so the dropped member cannot have been stored
    // under some other key.
    EXPECT_EQ(value(QStringLiteral("select count(*) from jdwyhmd")), u"2");
}

TEST_P(Save, MergesInstitutionsAndExpertsIntoTheRegister) {
    // The highest stored serial is 0012, which makes 0013 the next one; the gap below 0007 is not
    // filled. The blanks around 同名所 check that names are matched after trimming.
    storeUnit(QStringLiteral("ZZZ0007000"), QStringLiteral("旧所"));
    storeUnit(QStringLiteral("ZZZ0012000"), QStringLiteral(" 同名所 "));
    storeUnit(QStringLiteral("ZZZ0012010"), QStringLiteral("同名所一室"));
    storeUnit(QStringLiteral("ZZZ0012020"), QStringLiteral("同名所二室"));
    exec(QStringLiteral("insert into unitexpert (unitcode, item_187, item_180) values ('ZZZ0012000', 7, '老专家')"));
    exec(QStringLiteral("insert into unitexpert (unitcode, item_187, item_180) values ('ZZZ0007000', 3, '别家专家')"));
    achievements(1);
    // The achievement points to an institution by its package code, so it must follow when that
    // institution is coded anew.
    area.main().SetItem(1, QStringLiteral("outcomebelong"), QStringLiteral("ABC0002000"));
    // 新所甲 and 新所乙 are new, 同名所 has a namesake in the register, and 无上级室 is a sub-unit whose
    // institution ABC0009000 is not in the package. That last one keeps its code, as there is no
    // new parent code to build on.
    put(MemberRole::Institutions, {
                                      institution(QStringLiteral("ABC0001000"), QStringLiteral("新所甲"), "1"),
                                      institution(QStringLiteral("ABC0002000"), QStringLiteral("新所乙"), "1"),
                                      institution(QStringLiteral("ABC0002010"), QStringLiteral("乙一室"), "2"),
                                      institution(QStringLiteral("ABC0002020"), QStringLiteral("乙二室"), "2"),
                                      institution(QStringLiteral("ABC0003000"), QStringLiteral("同名所"), "1"),
                                      institution(QStringLiteral("ABC0003010"), QStringLiteral("同名所三室"), "2"),
                                      institution(QStringLiteral("ABC0009010"), QStringLiteral("无上级室"), "2"),
                                  });
    // 丢甲 belongs to the sub-unit without a parent, 丢乙 and 无此所 to codes the package has no
    // institution for. These are the three dropped ones.
    put(MemberRole::Experts, {
                                 expert(QStringLiteral("ABC0009010"), 1, QStringLiteral("丢甲")),
                                 expert(QStringLiteral("ABC0008000"), 1, QStringLiteral("丢乙")),
                                 expert(QStringLiteral("ABC0003000"), 1, QStringLiteral("替专家")),
                                 expert(QStringLiteral("ABC0001000"), 5, QStringLiteral("甲专家")),
                                 expert(QStringLiteral("ABC0001000"), 6, QStringLiteral("甲专家二")),
                                 expert(QStringLiteral("ABC0007000"), 1, QStringLiteral("无此所")),
                             });
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    // New institutions continue after the highest stored serial (0012).
    EXPECT_EQ(unitCodeOf(QStringLiteral("新所甲")), u"ZZZ0013000");
    EXPECT_EQ(unitCodeOf(QStringLiteral("新所乙")), u"ZZZ0014000");
    EXPECT_EQ(unitCodeOf(QStringLiteral("乙一室")), u"ZZZ0014010");
    EXPECT_EQ(unitCodeOf(QStringLiteral("乙二室")), u"ZZZ0014020");
    // The namesake keeps the stored code; its new sub-unit continues after
    // the stored ones.
    EXPECT_EQ(unitCodeOf(QStringLiteral("同名所")), u"ZZZ0012000");
    EXPECT_EQ(value(QStringLiteral("select count(*) from unit where unitcode = 'ZZZ0012000'")), u"1");
    // The stored sub-units are 01 and 02, so the package's 01 becomes 03 rather than replacing
    // 同名所一室.
    EXPECT_EQ(unitCodeOf(QStringLiteral("同名所三室")), u"ZZZ0012030");
    EXPECT_EQ(unitCodeOf(QStringLiteral("无上级室")), u"ABC0009010");
    // Experts: the replaced institution's start again at 1; the others
    // follow their institution; those of no package institution are gone.
    EXPECT_EQ(out.droppedExperts, 3);
    EXPECT_EQ(value(QStringLiteral("select item_180 from unitexpert where unitcode = 'ZZZ0012000'")), u"替专家");
    EXPECT_EQ(value(QStringLiteral("select item_187 from unitexpert where unitcode = 'ZZZ0012000'")), u"1");
    // The package numbers 5 and 6 become 1 and 2: numbering starts at 1 in the new institution and
    // keeps the order of the rows.
    EXPECT_EQ(value(QStringLiteral("select item_187 from unitexpert where item_180 = '甲专家二'")), u"2");
    EXPECT_EQ(value(QStringLiteral("select unitcode from unitexpert where item_180 = '甲专家'")), u"ZZZ0013000");
    // Three experts come from the package, and 别家专家 stays because the package does not touch its
    // institution. 老专家 went when 同名所 was replaced.
    EXPECT_EQ(value(QStringLiteral("select count(*) from unitexpert")), u"4");
    // The counters as the merge leaves them, and the achievement's institution.
    EXPECT_EQ(value(QStringLiteral("select unitcode2max from unitcode2max where unitcode1 = 'ZZZ0012'")), u"03");
    // This counter holds the last sub-unit serial in use, two digits under the first seven
    // characters of the code.
    EXPECT_EQ(value(QStringLiteral("select unitcode2max from unitcode2max where unitcode1 = 'ZZZ0014'")), u"02");
    EXPECT_EQ(value(QStringLiteral("select item187max from unitexpertmax where unitcode = 'ZZZ0013000'")), u"2");
    EXPECT_EQ(value(QStringLiteral("select outcomebelong from vemb")), u"ZZZ0014000");
}

TEST_P(Save, AnEmptyRegisterTakesTheOwnUnitsPackageAsItIs) {
    // With an empty register and the own unit as target nothing is coded anew: serial 0004 stays
    // although 0001 is free, and the expert keeps number 3.
    in.st_wcdw = QStringLiteral("ZZZ");   // the target is the own unit
    achievements(1);
    put(MemberRole::Institutions, {institution(QStringLiteral("ZZZ0004000"), QStringLiteral("所"), "1"),
                                   institution(QStringLiteral("ZZZ0004010"), QStringLiteral(""), "2")});
    put(MemberRole::Experts, {expert(QStringLiteral("ZZZ0004000"), 3, QStringLiteral("专家"))});
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(unitCodeOf(QStringLiteral("所")), u"ZZZ0004000");
    EXPECT_EQ(value(QStringLiteral("select item_187 from unitexpert")), u"3");
    // The nameless institution is gone from the register.
    EXPECT_EQ(value(QStringLiteral("select count(*) from unit")), u"1");
}

TEST_P(Save, AnEmptyRegisterReceivingAnotherUnitsPackageCodesItUnderTheOwnUnit) {
    // The target differs from the own unit here, and that alone sends the same empty register down
    // the other way. The institution ABC0005000 becomes ZZZ0001000, its sub-unit ABC0005010
    // becomes ZZZ0001010, and the expert's number 4 becomes 1.
    in.st_wcdw = QStringLiteral("ABC");
    achievements(1);
    // The achievement belongs to a sub-unit this time, so the new code must be carried over at
    // that level too.
    area.main().SetItem(1, QStringLiteral("outcomebelong"), QStringLiteral("ABC0005010"));
    put(MemberRole::Institutions, {institution(QStringLiteral("ABC0005000"), QStringLiteral("所"), "1"),
                                   institution(QStringLiteral("ABC0005010"), QStringLiteral("室"), "2")});
    put(MemberRole::Experts, {expert(QStringLiteral("ABC0005010"), 4, QStringLiteral("专家"))});
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(unitCodeOf(QStringLiteral("所")), u"ZZZ0001000");
    EXPECT_EQ(unitCodeOf(QStringLiteral("室")), u"ZZZ0001010");
    EXPECT_EQ(value(QStringLiteral("select unitcode from unitexpert")), u"ZZZ0001010");
    EXPECT_EQ(value(QStringLiteral("select item_187 from unitexpert")), u"1");
    EXPECT_EQ(value(QStringLiteral("select outcomebelong from vemb")), u"ZZZ0001010");
}

TEST_P(Save, ACompletingUnitStoresNoInstitutions) {
    // A completing unit is registered under "." and numbers its achievements under it, so the
    // target is left empty.
    registerOwnUnit(QStringLiteral("."));
    in.userType = vemb::UnitLevel::CompletingUnit;
    in.st_wcdw.clear();
    achievements(1);
    // Institutions and experts are put in on purpose: the save must pass them over even though the
    // edit area has them.
    put(MemberRole::Institutions, {institution(QStringLiteral("ABC0005000"), QStringLiteral("所"), "1")});
    put(MemberRole::Experts, {expert(QStringLiteral("ABC0005000"), 1, QStringLiteral("专家"))});
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(value(QStringLiteral("select count(*) from unit")), u"0");
    EXPECT_EQ(value(QStringLiteral("select count(*) from unitexpert")), u"0");
    EXPECT_EQ(value(QStringLiteral("select item_dqdm from vemb")), u".");
}

TEST_P(Save, PatentRowsFromTheRecordWithoutAPatentMember) {
    in.zlqk_exist = false;
    // A patent row left under the first new number by an earlier save.
    exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no) values ('2025000001', 'ZZZ', 4)"));
    // The number is built from nine fixed digits and i, so i must be a single digit for the number
    // to have ten.
    auto record = [](int i, const char *item51, const CodeValue &item56) {
        QVariantList r = itest::mainRow(QStringLiteral("202500000%1").arg(i), QStringLiteral("ABC"),
                                        QStringLiteral("成果%1").arg(i));
        const rt::TabLayout l = itest::layoutOf(MemberRole::Main);
        // The values of a row stand in layout order, so the column is looked up by name rather
        // than by a fixed position.
        for (size_t c = 0; c < l.size(); ++c) {
            if (l[c].name == u"item_51")
                r[c] = item51 ? QVariant(QString::fromLatin1(item51)) : QVariant();
            if (l[c].name == u"item_52")
                r[c] = QStringLiteral("  一种装置  ");
            if (l[c].name == u"item_56")
                r[c] = item56 ? QVariant(*item56) : QVariant();
        }
        return r;
    };
    // Record 1 alone yields a patent row. Records 2 and 3 have an empty and a null item_56, and
    // record 4 has a number but item_51 "3". The two rows counted below are the one left from
    // earlier and the one for ZL001.
    put(MemberRole::Main, {record(1, "2", v("ZL001")), record(2, "1", v("")), record(3, "1", null),
                           record(4, "3", v("ZL004"))});
    put(MemberRole::Completers, {itest::childRow(MemberRole::Completers, QStringLiteral("2025000001"),
                                                 QStringLiteral("ABC"), 1)});
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(value(QStringLiteral("select count(*) from zlqk")), u"2");
    QVariantList p;
    ASSERT_EQ(tr.selectRow(QStringLiteral("select item_no, patent_no, patent_name, patent_st, patent_ty from zlqk "
                                          "where patent_no = 'ZL001'"),
                           {}, &p),
              rt::Transaction::Found::One);
    // The row already stored under this achievement has item_no 4, so the new one takes 5.
    // Starting again at 1 would risk a collision with rows left behind.
    EXPECT_EQ(p[0].toInt(), 5);
    // The name comes from item_52 with the blanks around it removed.
    EXPECT_EQ(p[2].toString(), u"一种装置");
    EXPECT_TRUE(p[3].isNull());
    EXPECT_EQ(p[4].toString(), u"2");
    QVariantList m;
    ASSERT_EQ(tr.selectRow(QStringLiteral("select item_51, item_51_1, item_51_3 from vemb where item_4 = '2025000001'"),
                           {}, &m),
              rt::Transaction::Found::One);
    // Once the patent row exists, the record itself changes: item_51 goes from "2" to "1",
    // item_51_1 becomes "3" and item_51_3 becomes 1. The old "2" lives on as patent_ty.
    EXPECT_EQ(m[0].toString(), u"1");
    EXPECT_EQ(m[1].toString(), u"3");
    EXPECT_EQ(m[2].toInt(), 1);
    // The others are as loaded (an empty text field reads as "").
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb where item_51_1 = '' and item_51_3 is null")), u"3");
}

TEST_P(Save, PatentFlagsFromThePatentMember) {
    achievements(1);
    // The first row has type 3 and the second type 2, yet the flags read "2;3;": the order is that
    // of the types, not of the rows.
    area[MemberRole::Patents].SetItem(1, QStringLiteral("patent_ty"), QStringLiteral("3"));
    area[MemberRole::Patents].SetItem(1, QStringLiteral("patent_st"), QStringLiteral("1"));
    QVariantList extra = itest::childRow(MemberRole::Patents, QStringLiteral("2025000001"), QStringLiteral("ABC"), 2);
    put(MemberRole::Patents, {extra});
    area[MemberRole::Patents].SetItem(2, QStringLiteral("patent_ty"), QStringLiteral("2"));
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(value(QStringLiteral("select patent_type from vemb")), u"2;3;");
    EXPECT_EQ(value(QStringLiteral("select item_51_1 from vemb")), u"2");
    EXPECT_EQ(value(QStringLiteral("select count(*) from zlqk where item_4 = '2025000001' and item_dqdm = 'ZZZ'")),
              u"2");
}

// A save made to fail changes nothing, keeps the edit area as it was, and
// saves once the cause is gone.
TEST_P(Save, AFailedSaveChangesNothingAndCanBeSavedAgain) {
    // Arrange and mend belong together: mend must remove just what arrange caused, because the
    // same edit area is saved again afterwards without being filled anew.
    struct Case {
        const char *what;
        std::function<void()> arrange;   // the cause
        std::function<void()> mend;      // its removal
        const char *message;             // words of the failure's text
    };
    // Sequence 40 is stored and three achievements follow, so they become 41 to 43. In the first
    // case the patent of 43 collides at the last child insert, when most of the save has already
    // been written and must be undone.
    const Case cases[] = {
        {"the last child insert collides",
         [&] { exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no) values ('2025000043', 'ZZZ', 1)")); },
         [&] { exec(QStringLiteral("delete from zlqk where item_4 = '2025000043'")); }, "存储成果的专利时出错：库中已有编号相同的记录"},
        {"a kept institution code is stored already",
         [&] {
             // 孤室 has no institution in the package and therefore keeps its code ZZZ0012010, which
             // another stored sub-unit already has.
             put(MemberRole::Institutions, {institution(QStringLiteral("ABC0001000"), QStringLiteral("甲所"), "1"),
                                            institution(QStringLiteral("ZZZ0012010"), QStringLiteral("孤室"), "2")});
             storeUnit(QStringLiteral("ZZZ0012010"), QStringLiteral("别室"));
         },
         [&] { exec(QStringLiteral("delete from unit where unitcode = 'ZZZ0012010'")); }, "ZZZ0012010"},
        {"the sequence overflows",
         [&] { storeAchievement(QStringLiteral("2025999999"), QStringLiteral("ZZZ")); },
         [&] { exec(QStringLiteral("delete from vemb where item_4 = '2025999999'")); }, "999999"},
        {"a stored sequence is not a number",
         [&] { storeAchievement(QStringLiteral("2025X00009"), QStringLiteral("ZZZ")); },
         [&] { exec(QStringLiteral("delete from vemb where item_4 = '2025X00009'")); }, "2025X00009"},
        {"two stored institutions of one name",
         [&] {
             // The two stored names differ by a trailing blank and are the same once trimmed, so
             // there is no telling which one the package's institution should replace.
             put(MemberRole::Institutions, {institution(QStringLiteral("ABC0001000"), QStringLiteral("双名所"), "1")});
             storeUnit(QStringLiteral("ZZZ0020000"), QStringLiteral("双名所"));
             storeUnit(QStringLiteral("ZZZ0021000"), QStringLiteral("双名所 "));
         },
         [&] { exec(QStringLiteral("delete from unit where unitcode = 'ZZZ0021000'")); }, "双名所"},
        {"the institution serial overflows",
         [&] {
             // A new institution needs the serial after 9999, which does not fit the four digits.
             put(MemberRole::Institutions, {institution(QStringLiteral("ABC0001000"), QStringLiteral("末所"), "1")});
             storeUnit(QStringLiteral("ZZZ9999000"), QStringLiteral("满所"));
         },
         [&] { exec(QStringLiteral("delete from unit where unitcode = 'ZZZ9999000'")); }, "9999"},
        {"the sub-unit serial overflows",
         [&] {
             // 满所 matches the stored ZZZ0030000, so 百室 needs the sub-unit serial after 99, and the
             // code has two digits for it.
             put(MemberRole::Institutions, {institution(QStringLiteral("ABC0001000"), QStringLiteral("满所"), "1"),
                                            institution(QStringLiteral("ABC0001010"), QStringLiteral("百室"), "2")});
             storeUnit(QStringLiteral("ZZZ0030000"), QStringLiteral("满所"));
             storeUnit(QStringLiteral("ZZZ0030990"), QStringLiteral("九九室"));
         },
         [&] { exec(QStringLiteral("delete from unit where unitcode = 'ZZZ0030990'")); }, "99"},
        {"no own unit", [&] { exec(QStringLiteral("delete from userid")); },
         [&] { registerOwnUnit(QStringLiteral("ZZZ")); }, "未注册"},
        {"the own unit twice",
         [&] { exec(QStringLiteral("insert into userid (unit_code, unit_name) values ('YYY', '又一个')")); },
         [&] { exec(QStringLiteral("delete from userid where unit_code = 'YYY'")); }, "2次"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // userid is not cleared here, so the mend of the last two cases has to leave exactly one
        // own unit behind.
        for (const char *t : {"vemb", "cgwcr", "zlqk", "unit", "unitexpert", "unitcode2max", "unitexpertmax",
                              "cgsanf", "unit_ready"})
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        storeAchievement(QStringLiteral("2025000040"), QStringLiteral("ZZZ"));
        storeUnit(QStringLiteral("ZZZ0001000"), QStringLiteral("已存所"));
        exec(QStringLiteral("insert into unitcode2max values ('ZZZ0001', '00')"));
        // A row for a year and unit that no case touches, so the snapshot also covers counters the
        // save has no business with.
        exec(QStringLiteral("insert into cgsanf (nf, dqdm, cgs) values ('1999', 'QQQ', '5')"));
        area.reset();
        achievements(3);
        put(MemberRole::Experts, {expert(QStringLiteral("ABC0001000"), 1, QStringLiteral("专家"))});
        // The cause comes after the filling, since some cases add institutions to the area, and
        // before the snapshot, so that it counts as part of the state to be kept.
        c.arrange();
        const QStringList before = snapshot(tr);
        // The text of every store is taken before the save, so renumbered rows or emptied children
        // would show up afterwards.
        QByteArray areaBefore[7];
        for (int r = 0; r < 7; ++r)
            ASSERT_EQ(area.stores[r]->SaveAsText(&areaBefore[r]), 1);

        const vemb::SaveOutcome failed = save();
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.message.contains(QString::fromUtf8(c.message))) << qPrintable(failed.message);
        EXPECT_EQ(snapshot(tr), before);
        for (int r = 0; r < 7; ++r) {
            QByteArray now;
            ASSERT_EQ(area.stores[r]->SaveAsText(&now), 1);
            EXPECT_EQ(now, areaBefore[r]) << "store " << r;
        }
        // All three achievements must still count as modified, or the second save might find
        // nothing to write.
        EXPECT_EQ(area.main().ModifiedCount(), 3);
        // The failure must also end the transaction, or the mend below would run inside it.
        EXPECT_FALSE(tr.inTransaction());

        c.mend();
        const vemb::SaveOutcome again = save();
        EXPECT_TRUE(again.ok) << qPrintable(again.message);
        EXPECT_EQ(value(QStringLiteral("select count(*) from vemb where item_sjdr = '1'")), u"3");
    }
}

// Two desks saving at the same moment never issue one number twice.
TEST_P(Save, TwoConnectionsSavingAtOnceIssueDistinctNumbers) {
    // Enough rows for the two saves to overlap in time. Both packages use the sequences 1 to 150
    // and go to the same target, so they compete for the same new numbers.
    const int n = 150;
    auto work = [&](int desk, QString *error) {
        // Each thread opens a connection of its own, because Qt allows an SQL connection to be
        // used only in the thread that created it. The settings are copied from the fixture's, so
        // both reach the same database.
        rt::Transaction t;
        t.DBMS = tr.DBMS;
        t.Database = tr.Database;
        t.ServerName = tr.ServerName;
        t.UserID = tr.UserID;
        t.DBPass = tr.DBPass;
        t.DBParm = tr.DBParm;
        t.setBaseDirectory(tr.baseDirectory());
        if (t.Connect() != 0) {
            *error = t.SQLErrText;
            return;
        }
        std::array<std::unique_ptr<rt::DataStore>, 7> stores;
        vemb::EditArea a;
        makeArea(a, stores, t);
        std::vector<QVariantList> main, completers;
        for (int i = 1; i <= n; ++i) {
            const QString no = QStringLiteral("2025%1").arg(i, 6, 10, QLatin1Char('0'));
            // The desks' packages differ in their unit, D01 and D02, while the numbers in them are
            // the same.
            const QString dq = QStringLiteral("D%1").arg(desk, 2, 10, QLatin1Char('0'));
            main.push_back(itest::mainRow(no, dq, QStringLiteral("第%1台成果%2").arg(desk).arg(i)));
            completers.push_back(itest::childRow(MemberRole::Completers, no, dq, 1));
        }
        put(a, MemberRole::Main, main);
        put(a, MemberRole::Completers, completers);
        // Both threads read the fixture's input at the same time, so each one changes a copy. No
        // patent rows are put in, hence no patent member.
        vemb::SaveInput input = in;
        input.zlqk_exist = false;
        const vemb::SaveOutcome out = vemb::saveImport(a, t, input);
        // Errors leave the thread through the string and are checked after the join, where reading
        // them cannot race with the thread.
        if (!out.ok)
            *error = out.message;
        t.Disconnect();
    };
    QString e1, e2;
    std::thread d1(work, 1, &e1), d2(work, 2, &e2);
    d1.join();
    d2.join();
    EXPECT_EQ(e1, QString());
    EXPECT_EQ(e2, QString());
    // 300 distinct numbers with 2025000300 as the highest leave no room for a gap: every sequence
    // from 1 to 300 was issued once.
    EXPECT_EQ(value(QStringLiteral("select count(distinct item_4) from vemb where item_dqdm = 'ZZZ'")),
              QString::number(2 * n));
    EXPECT_EQ(value(QStringLiteral("select max(item_4) from vemb where item_dqdm = 'ZZZ'")),
              QStringLiteral("2025%1").arg(2 * n, 6, 10, QLatin1Char('0')));
    // Each achievement brought one completer, so a lost or doubled child row shows in this total.
    EXPECT_EQ(value(QStringLiteral("select count(*) from cgwcr")), QString::number(2 * n));
}

} // namespace
