// The certificates' data: what the window reads when it opens, the unit
// places, the completer, and the values the preview and the document get;
// on SQLite and on PostgreSQL.

#include "certificates/certificate.h"
#include "certificates/layout.h"
#include "certificates_support.h"
#include "datawindows/definitions.h"
#include "runtime/datastore.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QRectF>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vemb::CertificateKind;

// A fixed date keeps the expected strings independent of the day the tests run. Its month and day
// have one digit each, so a zero-padded format would show up: the value-form test below wants "3"
// and "5", not "03" and "05".
const QDate kFifthOfMarch(2026, 3, 5);

// The parameter is the DBMS name handed to TempDatabase, so each TEST_P here runs once per
// database. SetUp stores the common rows; a test that needs other achievements adds them under an
// item_4 of its own, so that first() still describes the stored row.
class Certificates : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        // A fatal failure in SetUp keeps gtest from running the test body. That also covers the
        // ctest helpers: the ASSERT inside them only leaves the helper, but the failure it records
        // is fatal, so no test runs on half-stored rows.
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        ctest::ownUnit(tr, "110", "北京市科学技术委员会");
        ctest::regions(tr, {{"110", "北京市"}}, {{"120", "某某部"}});
        ctest::achievement(tr, "2026000001", "110", "第一完成单位", "新型材料的研制", "京科成2026-01");
        // Stored out of order: the list follows item_176.
        ctest::unit(tr, "2026000001", "110", 3, "单位丙");
        ctest::unit(tr, "2026000001", "110", 1, "单位甲");
        ctest::unit(tr, "2026000001", "110", 2, "单位乙");
        ctest::completer(tr, "2026000001", "110", 1, "王伟", "第一完成单位");
        ctest::completer(tr, "2026000001", "110", 2, "李娜", nullptr);
        // The numbers 1, 2, 5 leave a gap on purpose of the checks below: the count (3) differs
        // from the highest number (5). The name at 1 comes again at 5, so a completer found by
        // name alone would be ambiguous.
        ctest::completer(tr, "2026000001", "110", 5, "王伟", "单位乙");
        // Another achievement with the same number under another unit code.
        ctest::achievement(tr, "2026000001", "120", "别的单位", "别的成果", nullptr);
        // Only a read that filters on item_dqdm as well as item_4 keeps this unit out; the opening
        // test compares the whole unit list, so one stray row fails it.
        ctest::unit(tr, "2026000001", "120", 1, "不应出现");
    }
    // Repeats the row SetUp stores under code 110, with the five values in the same order as in
    // its achievement() call. Change both together, since the tests expect these texts in the
    // certificates.
    vemb::CertAchievement first() {
        return {u"2026000001"_qs, u"110"_qs, u"第一完成单位"_qs, u"新型材料的研制"_qs, u"京科成2026-01"_qs};
    }
    // Calls loadContext anew each time, so a test that changes tables first sees the change: the
    // region test empties both region tables and then relies on this.
    vemb::CertificateContext context() { return vemb::loadContext(tr, first()); }
    // completerCertificate takes an index into ctx.completers, not a stored number; this turns one
    // into the other, so with SetUp's rows number 5 gives index 2. A number that isn't there
    // records a failure and returns 0, and the calling test runs on.
    size_t completerIndex(int seq, const vemb::CertificateContext &ctx) {
        for (size_t i = 0; i < ctx.completers.size(); ++i)
            if (ctx.completers[i].seq == seq)
                return i;
        ADD_FAILURE() << "no completer " << seq;
        return 0;
    }

    // Members are destroyed in reverse order, so db, which was given tr in SetUp, goes while tr
    // still exists. Keep tr declared first.
    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
};

// The lambda makes the parameter the suffix of the test name, as in Dbms/Certificates.<test>/pg.
// gtest accepts only letters, digits and underscores there, which a further DBMS name must
// respect.
INSTANTIATE_TEST_SUITE_P(Dbms, Certificates, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

TEST_P(Certificates, OpeningReadsTheOwnUnitTheRegionAndBothListsInTheirOrder) {
    const vemb::CertificateContext ctx = context();
    EXPECT_EQ(ctx.unitname, u"北京市科学技术委员会"_qs);
    EXPECT_EQ(ctx.cityname, u"北京市"_qs);
    // The first name comes from the achievement itself, the other three from cgwcdw, where they
    // were inserted as 3, 1, 2.
    EXPECT_EQ(ctx.units, (QStringList{u"第一完成单位"_qs, u"单位甲"_qs, u"单位乙"_qs, u"单位丙"_qs}));
    ASSERT_EQ(ctx.completers.size(), 3u);
    EXPECT_EQ(ctx.completers[0].seq, 1);
    // The stored number is kept, not replaced by the position: index 2 still carries 5.
    EXPECT_EQ(ctx.completers[2].seq, 5);
    // isNull and not a comparison, because Qt treats a null QString and an empty one as equal. The
    // work unit was stored as null and must arrive as null.
    EXPECT_TRUE(ctx.completers[1].workUnit.isNull());

    // An achievement without completing units lists its first unit alone.
    ctest::achievement(tr, "2026000002", "110", "独家单位", "成果二", nullptr);
    const vemb::CertificateContext alone =
        vemb::loadContext(tr, vemb::CertAchievement{u"2026000002"_qs, u"110"_qs, u"独家单位"_qs, u"成果二"_qs, {}});
    EXPECT_EQ(alone.units, QStringList{u"独家单位"_qs});
    EXPECT_TRUE(alone.completers.empty());

    // No current achievement: nothing is read.
    const vemb::CertificateContext none = vemb::loadContext(tr, std::nullopt);
    EXPECT_FALSE(none.achievement);
    EXPECT_TRUE(none.units.isEmpty());
    // Even the own unit's name, which does not depend on an achievement, stays empty here although
    // userid has a row.
    EXPECT_EQ(none.unitname, u""_qs);
    // The certificate builder must accept a context without an achievement and answer with hasRow
    // false.
    EXPECT_FALSE(vemb::unitCertificate(tr, none, vemb::noUnitSlots({}), kFifthOfMarch).hasRow);
}

TEST_P(Certificates, EachUnitIsListedOnceAlsoWhenTheFirstUnitIsAmongTheCompletingUnits) {
    // The first unit stored again among six completing units (padded, as a
    // char column may give it back), a unit stored twice and a row without
    // a name: six units, each once, in the order of item_176.
    ctest::achievement(tr, "2026000006", "110", "单位一", "六个单位的成果", nullptr);
    // Numbered 1 to 8 by the loop. The first is the achievement's own unit once its trailing
    // blanks are ignored, the fourth repeats the second, and the fifth has no name.
    const char *rows[] = {"单位一  ", "单位二", "单位三", "单位二", "", "单位四", "单位五", "单位六"};
    int seq = 0;
    for (const char *name : rows)
        ctest::unit(tr, "2026000006", "110", ++seq, name);
    const vemb::CertificateContext ctx =
        vemb::loadContext(tr, vemb::CertAchievement{u"2026000006"_qs, u"110"_qs, u"单位一"_qs, u"成果"_qs, {}});
    // The first unit and eight rows make nine candidates; three drop out and six stay, as many as
    // the certificate has places. A repeated unit keeps its earliest position, so 单位二 stands
    // before 单位三.
    EXPECT_EQ(ctx.units, (QStringList{u"单位一"_qs, u"单位二"_qs, u"单位三"_qs, u"单位四"_qs, u"单位五"_qs,
                                      u"单位六"_qs}));
}

TEST_P(Certificates, TheRegionWordIsTheProvinceElseTheMinistryElseNothing) {
    // ownCode is looked up in both tables of its case; an empty word means that neither holds it.
    struct Case {
        const char *ownCode;
        std::initializer_list<std::pair<const char *, const char *>> provinces, ministries;
        const char *word;
    };
    const Case cases[] = {
        {"110", {{"110", "北京市"}}, {{"120", "某某部"}}, "北京市"},
        {"120", {{"110", "北京市"}}, {{"120", "某某部"}}, "某某部"},
        {"130", {{"110", "北京市"}}, {{"120", "某某部"}}, ""},
        {"110", {{"110", "北京市"}}, {{"110", "同码的部"}}, "北京市"},   // both: the province
        {" 11", {{"11", "北京市"}}, {}, "北京市"},                         // a padded code
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ownCode);
        // regions() empties both tables before it inserts, so no row of an earlier case can answer
        // for a later one.
        ctest::regions(tr, c.provinces, c.ministries);
        EXPECT_EQ(vemb::regionWord(tr, QString::fromUtf8(c.ownCode)), QString::fromUtf8(c.word));
    }
    // Neither: the sentence goes straight on.
    ctest::regions(tr, {}, {});
    // context() must be called after the tables were emptied, because the region word is read when
    // the context is loaded.
    const vemb::CertificateData d = vemb::unitCertificate(tr, context(), vemb::noUnitSlots(u"第一完成单位"_qs),
                                                          kFifthOfMarch);
    // The expected piece runs from 被确认为 straight into 科学技术成果; any word or blank left between them
    // would break the match.
    EXPECT_TRUE(d.value(u"vtitle"_qs).contains(u"被确认为科学技术成果，特发此证。"_qs)) << qPrintable(d.value(u"vtitle"_qs));
}

TEST_P(Certificates, TheUnitCertificateReadsItsRowAndPrintsThePlaces) {
    const vemb::CertificateContext ctx = context();
    const vemb::CertificateData d =
        vemb::unitCertificate(tr, ctx, vemb::chosenUnitSlots({u"单位乙"_qs, u"单位丙"_qs}), kFifthOfMarch);
    ASSERT_TRUE(d.hasRow);
    // The sentence is put together from the title in quotation marks and the region word, after an
    // indent of two U+3000.
    EXPECT_EQ(d.value(u"vtitle"_qs),
              u"　　经审查核实“新型材料的研制”被确认为北京市科学技术成果，特发此证。"_qs);
    EXPECT_EQ(d.value(u"vitem_120"_qs), u"京科成2026-01"_qs);
    // chosenUnitSlots fills the places from the front: two names take wcdw1 and wcdw2 and the rest
    // stay empty. The achievement's first unit is not added to them.
    EXPECT_EQ(d.value(u"wcdw1"_qs), u"单位乙"_qs);
    EXPECT_EQ(d.value(u"wcdw2"_qs), u"单位丙"_qs);
    EXPECT_EQ(d.value(u"wcdw3"_qs), u""_qs);
    EXPECT_EQ(d.value(u"fzjg"_qs), u"北京市科学技术委员会"_qs);

    // An achievement that is not stored has no certificate.
    vemb::CertificateContext gone = ctx;
    // Only the number in the copied context changes; units and names are all still there. hasRow
    // must therefore come from reading the database, not from the context being filled.
    gone.achievement->item4 = u"2026999999"_qs;
    EXPECT_FALSE(vemb::unitCertificate(tr, gone, vemb::noUnitSlots({}), kFifthOfMarch).hasRow);
}

TEST_P(Certificates, EachNamesakeKeepsItsOwnNumberAndTheCountIsTheNumberOfCompleters) {
    const vemb::CertificateContext ctx = context();
    // Two completers named 王伟 (1 and 5), numbers 1, 2, 5.
    for (int seq : {1, 5}) {
        SCOPED_TRACE(seq);
        // Number 1 becomes index 0 and number 5 index 2, so the index is what tells the two
        // namesakes apart.
        const vemb::CertificateData d =
            vemb::completerCertificate(tr, ctx, completerIndex(seq, ctx), kFifthOfMarch);
        ASSERT_TRUE(d.hasRow);
        EXPECT_EQ(d.value(u"vitem_180"_qs), u"王伟"_qs);
        EXPECT_EQ(d.value(u"vitem_187"_qs), QString::number(seq));
        EXPECT_EQ(d.value(u"vmax"_qs), u"3"_qs);   // three completers, though the highest number is 5
        // item_185 is the completer's own work unit, while compute_1 below is the achievement's
        // first unit for everyone. They agree for number 1 and differ for number 5, so a mix-up of
        // the two fails there.
        EXPECT_EQ(d.value(u"item_185"_qs), seq == 1 ? u"第一完成单位"_qs : u"单位乙"_qs);
        EXPECT_EQ(d.value(u"compute_1"_qs), u"第一完成单位"_qs);
        EXPECT_EQ(d.value(u"vcity"_qs), u"北京市"_qs);
        EXPECT_EQ(d.value(u"vfzjg"_qs), u"北京市科学技术委员会"_qs);
    }
    // None chosen: no row, nothing to print or write.
    EXPECT_FALSE(vemb::completerCertificate(tr, ctx, std::nullopt, kFifthOfMarch).hasRow);
}

TEST_P(Certificates, TheCurrentRowOfTheAchievementListMustBeOneOfItsRows) {
    rt::DataStore list(dw::definitionRef(u"d_sjcl"));
    list.SetTransObject(tr);
    // Both achievements SetUp stored are listed, since this list is not limited to the own unit's
    // code.
    ASSERT_EQ(list.Retrieve(), 2);
    // Rows count from 1, so with two rows 0 and -1 lie before the list and 3 is the first one
    // behind it.
    for (long row : {0L, -1L, 3L})
        EXPECT_FALSE(vemb::currentAchievement(list, row)) << row;
    const auto a = vemb::currentAchievement(list, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->dqdm, u"110"_qs);
    EXPECT_EQ(a->item120, u"京科成2026-01"_qs);
    const auto b = vemb::currentAchievement(list, 2);
    ASSERT_TRUE(b);
    // Stored as null and must stay null: the value-form test below expects a null number to print
    // as sixteen blanks.
    EXPECT_TRUE(b->item120.isNull());
}

// The value forms: what the preview prints and what a bookmark receives.
TEST_P(Certificates, ValueFormsOfThePreviewAndTheDocument) {
    // Outer blanks, a leading tab and the XML characters & and < are stored on purpose, so that
    // both value forms have something to keep or to remove.
    ctest::achievement(tr, "2026000003", "110", "  A&B <单位>  ", "\t带制表符的成果 ", nullptr);
    ctest::completer(tr, "2026000003", "110", 1, " 张三 ", nullptr);
    vemb::CertificateContext ctx =
        vemb::loadContext(tr, vemb::CertAchievement{u"2026000003"_qs, u"110"_qs, u"  A&B <单位>  "_qs,
                                                    u"\t带制表符的成果 "_qs, QString()});
    // This achievement has no completing units, so units[0] is the first unit as given, outer
    // blanks included; the preview value of wcdw1 below counts on that.
    const vemb::CertificateData unit = vemb::unitCertificate(tr, ctx, vemb::noUnitSlots(ctx.units[0]), kFifthOfMarch);
    const vemb::CertificateData person = vemb::completerCertificate(tr, ctx, 0, kFifthOfMarch);
    ASSERT_TRUE(unit.hasRow);
    ASSERT_TRUE(person.hasRow);

    struct Case {
        const vemb::CertificateData *data;
        const char *field;
        QString preview, document;
    };
    const QString sixteen(16, u' ');
    // The document form drops only ordinary blanks at the ends. QString::trimmed() would be wrong
    // for it, as it also takes tabs and U+3000, which the cases expect to stay. The completer's
    // name is already without its outer blanks in the preview, unlike the unit and the title.
    const Case cases[] = {
        {&unit, "vitem_120", sixteen, u""_qs},                 // null item_120
        {&person, "vitem_120", sixteen, u""_qs},
        {&person, "item_185", QString(), u""_qs},              // null work unit
        {&unit, "month", u"3"_qs, u"3"_qs},                    // 5 March, no leading zeros
        {&unit, "day", u"5"_qs, u"5"_qs},
        {&person, "year", u"2026"_qs, u"2026"_qs},
        {&unit, "wcdw1", u"  A&B <单位>  "_qs, u"A&B <单位>"_qs},   // blanks trimmed, & and < kept
        {&person, "vitem_3", u"\t带制表符的成果 "_qs, u"\t带制表符的成果"_qs},   // the tab stays
        {&person, "vitem_180", u"张三"_qs, u"张三"_qs},
        {&unit, "vtitle", u"　　经审查核实“\t带制表符的成果 ”被确认为北京市科学技术成果，特发此证。"_qs,
         u"　　经审查核实“\t带制表符的成果 ”被确认为北京市科学技术成果，特发此证。"_qs},   // two U+3000 stay
    };
    for (const Case &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        SCOPED_TRACE(c.field);
        EXPECT_EQ(c.data->value(field), c.preview);
        // A start value that no case expects: a field that bookmarkValues leaves out then fails
        // the comparison, where an empty start value would pass for an empty field.
        QString written = u"(missing)"_qs;
        for (const auto &[name, value] : vemb::bookmarkValues(*c.data))
            if (name == field)
                written = value;
        EXPECT_EQ(written, c.document);
        // The comparison above cannot tell null from empty, so this separate check holds the rule
        // that a bookmark gets an empty string and never a null one in these cases.
        EXPECT_FALSE(written.isNull());
    }
}

TEST(UnitChoice, PlacesFollowTheListWhateverTheSelection) {
    // Seven items for six places: the first unit and six others, so the places can be filled
    // without everything being chosen.
    const QStringList items{u"第一完成单位"_qs, u"甲"_qs, u"乙"_qs, u"丙"_qs, u"丁"_qs, u"戊"_qs, u"己"_qs};
    struct Case {
        // May be shorter than the list; units without a flag count as not chosen. Five flags with
        // the third and fifth set pick 乙 and 丁 out of seven.
        std::vector<bool> selected;
        QString text;
        std::array<const char *, 6> places;
    };
    const Case cases[] = {
        {{}, u""_qs, {"第一完成单位", "", "", "", "", ""}},   // none: the first unit alone
        {{false, false, true, false, true}, u"乙;丁"_qs, {"乙", "丁", "", "", "", ""}},
        {{true, false, true, true, true, true, true}, u"第一完成单位;乙;丙;丁;戊;己"_qs,
         {"第一完成单位", "乙", "丙", "丁", "戊", "己"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const vemb::UnitChoice choice = vemb::chooseUnits(items, c.selected);
        EXPECT_EQ(choice.text, c.text);
        // The second argument is what stands in place 1 when the choice leaves the text empty. In
        // the second case the text is "乙;丁", so the first unit does not appear at all.
        const vemb::UnitSlots places = vemb::slotsFor(choice, items[0]);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(places[static_cast<size_t>(i)], QString::fromUtf8(c.places[static_cast<size_t>(i)])) << i;
    }
    // A chosen unit with an empty name alone: the field stays empty, so the
    // first unit stands alone.
    const vemb::UnitChoice empty = vemb::chooseUnits({u"第一完成单位"_qs, u""_qs}, {false, true});
    // One unit is chosen here, yet the joined text is empty. The fallback must therefore go by the
    // text, not by the number of chosen units.
    EXPECT_EQ(empty.chosen, QStringList{u""_qs});
    EXPECT_EQ(vemb::slotsFor(empty, u"第一完成单位"_qs)[0], u"第一完成单位"_qs);
}

} // namespace

namespace {

TEST(Layouts, FillTheirPageAndPrintOnlyFieldsTheDataHas) {
    struct Case {
        const vemb::CertificateLayout *layout;
        QSizeF pageMm;
        QStringList fields;   // what the data model of that kind holds
    };
    const QStringList unitFields{u"vtitle"_qs, u"vitem_120"_qs, u"wcdw1"_qs, u"wcdw2"_qs, u"wcdw3"_qs,
                                 u"wcdw4"_qs,  u"wcdw5"_qs,     u"wcdw6"_qs, u"fzjg"_qs,  u"year"_qs,
                                 u"month"_qs,  u"day"_qs};
    // The printed completer certificate also shows compute_1, the first unit, for which the
    // document has no bookmark; the name is added so that the layout may use it.
    QStringList personFields = vemb::bookmarkNames(CertificateKind::Completer);
    personFields << u"compute_1"_qs;
    const Case cases[] = {
        {&vemb::unitCertificateLayout(), {297, 210}, unitFields},
        {&vemb::completerCertificateLayout(), {210, 148}, personFields},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout->name.toStdString());
        EXPECT_EQ(c.layout->orientation, QPageLayout::Landscape);
        // Compared with half a millimetre of tolerance, because the page size may have been
        // rounded in another unit on its way.
        const QSizeF page = vemb::pageLayoutFor(*c.layout).fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(page.width(), c.pageMm.width(), 0.5);
        EXPECT_NEAR(page.height(), c.pageMm.height(), 0.5);
        const vemb::PageMapping m = vemb::mapToPage(*c.layout, page);
        // The extent fills the page inside the margins in one direction.
        const QPointF far = m.toMm(c.layout->extentW, c.layout->extentH);
        const double spareX = page.width() - far.x() - vemb::kPageMarginMm;
        const double spareY = page.height() - far.y() - vemb::kPageMarginMm;
        // The smaller spare space must be zero, whichever direction it belongs to; the larger one
        // may be positive, as the page and the extent need not have the same proportions.
        EXPECT_NEAR(std::min(spareX, spareY), 0.0, 0.01);
        EXPECT_GE(std::max(spareX, spareY), 0.0);
        for (const vemb::LayoutItem &item : c.layout->items) {
            SCOPED_TRACE((item.field.isEmpty() ? item.text : item.field).toStdString());
            EXPECT_LE(item.x + item.w, c.layout->extentW);
            // An item lower than 90 units is counted as 90 high, so a text line at the bottom edge
            // needs that much room even if its own box is flatter: with y 100 and h 40 the extent
            // must reach at least 190.
            EXPECT_LE(item.y + std::max(item.h, 90), c.layout->extentH);
            if (!item.field.isEmpty()) {
                // Reached only for items bound to a field; an item without one prints its fixed
                // text and needs no data.
                EXPECT_TRUE(c.fields.contains(item.field));
            }
        }
    }
}

using ctest::chars;
using ctest::kBody75;
using ctest::kTitle70;
using ctest::kUnit40;
using ctest::kUnit70;

// Completer values made by hand, without a database. The three parameters are the texts whose
// length the layout test varies; the name always has 15 characters, so its line is tested at full
// length each time.
vemb::CertificateData person(const QString &title, const QString &unit, const QString &body) {
    vemb::CertificateData d;
    d.kind = CertificateKind::Completer;
    d.hasRow = true;
    d.fields = {{u"vitem_180"_qs, chars("欧阳", 15)}, {u"vcity"_qs, u"北京市"_qs},   {u"vitem_120"_qs, u"京科成2026-0002"_qs},
                {u"vitem_3"_qs, title},               {u"pitem_180"_qs, u"王伟"_qs}, {u"vitem_187"_qs, u"2"_qs},
                {u"vmax"_qs, u"12"_qs},               {u"vfzjg"_qs, body},          {u"year"_qs, u"2026"_qs},
                {u"month"_qs, u"12"_qs},              {u"day"_qs, u"31"_qs},        {u"compute_1"_qs, unit}};
    return d;
}

// Places beyond the given units get an empty string, so all six wcdw fields exist however short
// the list is. Names after the sixth are not used.
vemb::CertificateData unitData(const QString &title, const QStringList &units, const QString &body) {
    vemb::CertificateData d;
    d.kind = CertificateKind::Unit;
    d.hasRow = true;
    d.fields = {{u"vtitle"_qs, u"　　经审查核实“"_qs + title + u"”被确认为北京市科学技术成果，特发此证。"_qs},
                {u"vitem_120"_qs, u"京科成2026-0002"_qs}};
    for (int i = 0; i < 6; ++i)
        d.fields.emplace_back(u"wcdw%1"_qs.arg(i + 1), i < units.size() ? units[i] : u""_qs);
    d.fields.insert(d.fields.end(), {{u"fzjg"_qs, body}, {u"year"_qs, u"2026"_qs}, {u"month"_qs, u"12"_qs},
                                     {u"day"_qs, u"31"_qs}});
    return d;
}

// The result of one arrangement with the measures needed to judge it: the page in device pixels,
// like the boxes, and the scale from designed to printed point sizes.
struct Arranged {
    std::vector<vemb::PlacedItem> items;
    QSizeF pagePx;
    double scale = 1;
    // Points into items, so the result is valid only as long as this object lives and items is
    // unchanged. Null when no placed item has that field; callers use that to notice a field that
    // was not placed.
    const vemb::PlacedItem *field(const char *name) const {
        for (const auto &p : items)
            if (p.item->field == QString::fromLatin1(name))
                return &p;
        return nullptr;
    }
};
Arranged arrange(const vemb::CertificateData &d, QPdfWriter &pdf) {
    const vemb::CertificateLayout &layout = vemb::layoutFor(d.kind);
    // The page layout must be set before arranging, since the writer is what the texts are
    // measured on.
    pdf.setPageLayout(vemb::pageLayoutFor(layout));
    Arranged a;
    a.items = vemb::arrangeCertificate(layout, d, pdf);
    const QSizeF mm = pdf.pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Millimetres to pixels over 25.4 mm per inch: at 600 dpi a width of 297 mm gives about 7016
    // pixels.
    a.pagePx = QSizeF(mm.width() * pdf.logicalDpiX() / 25.4, mm.height() * pdf.logicalDpiY() / 25.4);
    a.scale = vemb::mapToPage(layout, mm).scale;
    return a;
}

// Every text on the page, no two fields of different rows one over the
// other, and no field smaller than its legible floor.
void expectReadableAndApart(const Arranged &a) {
    for (const auto &p : a.items) {
        SCOPED_TRACE((p.item->field.isEmpty() ? p.item->text : p.item->field).toStdString());
        EXPECT_GE(p.box.top(), 0);
        // The height of the text counts, not that of the box, since a text can need more than its
        // box offers.
        EXPECT_LE(p.box.top() + p.textHeight, a.pagePx.height());
        if (!p.item->field.isEmpty()) {
            // The floor is worked out from the designed size after scaling, so it follows the page
            // size; 0.01 only absorbs rounding.
            EXPECT_GE(p.points, vemb::legibleFloor(p.item->points * a.scale) - 0.01);
        }
    }
    for (const auto &p : a.items)
        for (const auto &q : a.items) {
            // Fixed texts are left out, and so are fields of one row. The double loop meets each
            // pair twice, which does no harm because the test below is symmetric.
            if (&p == &q || p.item->field.isEmpty() || q.item->field.isEmpty() || p.item->row == q.item->row)
                continue;
            // Boxes side by side cannot cover each other, whatever their heights.
            if (p.box.right() <= q.box.left() || q.box.right() <= p.box.left())
                continue;
            const double pBottom = p.box.top() + p.textHeight, qBottom = q.box.top() + q.textHeight;
            // One text must end before the other begins, with half a pixel for rounding: a bottom
            // of 140 against a top of 139.6 still passes, against 139.4 it doesn't.
            EXPECT_TRUE(pBottom <= q.box.top() + 0.5 || qBottom <= p.box.top() + 0.5)
                << qPrintable(p.item->field) << " and " << qPrintable(q.item->field) << " overlap";
        }
}

TEST(Layouts, ALongTitleTakesTheRoomBelowBeforeItShrinks) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    // The same 600 stands in pxPerUnitY below; change both together.
    pdf.setResolution(600);
    const vemb::CertificateLayout &layout = vemb::completerCertificateLayout();
    // Pixels for one design unit of height, which lets the test state box heights in the layout's
    // own units.
    const double pxPerUnitY = vemb::mapToPage(layout, {210, 148.5}).mmPerUnitY * 600 / 25.4;

    // Short values: everything where it is designed, at its full size.
    const Arranged plain = arrange(person(u"新型材料的研制"_qs, u"某某大学"_qs, u"北京市科学技术委员会"_qs), pdf);
    expectReadableAndApart(plain);
    const vemb::PlacedItem *title = plain.field("vitem_3");
    ASSERT_TRUE(title);
    // 14 is the title's designed point size; equality with the scaled value means that nothing was
    // shrunk.
    EXPECT_DOUBLE_EQ(title->points, 14 * plain.scale);
    const double designedUnitTop = plain.field("compute_1")->box.top();

    // A 70-character title: still at its full size, in a box grown into the
    // unit box's free room, which moves down as far as the title needs.
    const Arranged longTitle = arrange(person(kTitle70, u"某某大学"_qs, u"北京市科学技术委员会"_qs), pdf);
    expectReadableAndApart(longTitle);
    title = longTitle.field("vitem_3");
    EXPECT_DOUBLE_EQ(title->points, 14 * longTitle.scale);
    // The designed height is 150 units, so the box must have grown beyond 225.
    EXPECT_GT(title->box.height(), 150 * pxPerUnitY * 1.5);
    EXPECT_GT(longTitle.field("compute_1")->box.top(), designedUnitTop);
    EXPECT_GE(longTitle.field("compute_1")->box.top(), title->box.bottom());
    // The rows further down keep their places.
    EXPECT_DOUBLE_EQ(longTitle.field("vfzjg")->box.top(), plain.field("vfzjg")->box.top());

    // The longest of everything: smaller, but no smaller than the floor,
    // and nothing over anything else.
    const Arranged full = arrange(person(kTitle70, kUnit70, kBody75), pdf);
    expectReadableAndApart(full);
    // An absolute limit beside the relative floor that expectReadableAndApart has already checked.
    EXPECT_GE(full.field("vitem_3")->points, 9.0);
}

TEST(Layouts, TheUnitCertificateHoldsSixLongUnitsAndTheLongestTitleOnItsPage) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(600);
    expectReadableAndApart(arrange(unitData(u"新型材料的研制"_qs, {u"某某大学"_qs}, u"北京市科学技术委员会"_qs), pdf));
    const Arranged full =
        arrange(unitData(kTitle70, {kUnit70, kUnit40, kUnit40, kUnit40, kUnit40, kUnit40}, kBody75), pdf);
    expectReadableAndApart(full);
    // From the title at the top to the date: a field that was dropped for want of room would leave
    // the overlap check with nothing to find, so their presence is checked on its own.
    for (const char *f : {"vtitle", "wcdw1", "wcdw6", "fzjg", "day"})
        EXPECT_TRUE(full.field(f)) << f;
}

} // namespace
