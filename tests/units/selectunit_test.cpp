/*
 * Runs the institution picker's lists and its text search against a small unit table. The fixture
 * seeds the rows, and the list test feeds the code of a first-level item into the second level.
 * The search cases sit in one function that takes the connection, so the same expectations hold
 * for the fixture's sqlca and for a PostgreSQL database filled by copying its rows.
 */
#include "units/selectunit.h"

#include "datawindows/definitions.h"
#include "app/provision.h"
#include "support/fixtures.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

class InstitutionPicker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        const struct {
            const char *code;
            const char *name;
            // A QVariant lets a row carry a null endlevel; the list test expects such a row
            // without the expandable mark, as for 0.
            QVariant end;
        } rows[] = {
            {"110000000", "北京市科学技术委员会", 1},
            {"110000001", "北京市第一研究院", 0},
            {"110000002", "北京市第二研究院", 1},   // no fourth level below it
            {"120000000", "天津市科学技术局", QVariant()},
            {"120000001", "天津市含50%股份的公司", 0},
            {"120000002", "天津市500强企业", 0},
            {"120000003", "天津_下划线研究所", 0},
        };
        for (const auto &r : rows)
            inst.exec(QStringLiteral("insert into unit (unitcode, item_9, endlevel) values (?, ?, ?)"),
                      {QString::fromLatin1(r.code), QString::fromUtf8(r.name), r.end});
    }
    vtest::TempInstallation inst;
};

QStringList texts(const std::vector<vemb::InstitutionItem> &items) {
    QStringList out;
    for (const auto &i : items)
        out << i.text + u'/' + i.code + (i.expandable ? u"+"_qs : QString());
    return out;
}

TEST_F(InstitutionPicker, TheStockListsGiveTopInstitutionsAndThoseBelowByTheFirstSevenCharacters) {
    vemb::InstitutionLists lists(vemb::stockInstitutionLists(u"全部单位"_qs));
    auto top = lists.children(1, QString());
    ASSERT_TRUE(top);
    EXPECT_EQ(texts(*top), (QStringList{u"北京市科学技术委员会/110000000+"_qs, u"天津市科学技术局/120000000"_qs}));
    // Blanks are trimmed before the cut to seven characters. The parent's own row shares the
    // prefix 1100000 too, yet the second level must not list it.
    EXPECT_EQ(vemb::InstitutionLists::belowArgument(u" 110000000 "_qs), u"1100000"_qs);
    auto below = lists.children(2, top->front().code);
    ASSERT_TRUE(below);
    EXPECT_EQ(texts(*below), (QStringList{u"北京市第一研究院/110000001"_qs, u"北京市第二研究院/110000002+"_qs}))
        << "a third-level item with endlevel 1 is shown as expandable";

    vemb::InstitutionLists unknown({u"x"_qs, u"d_nosuchlist"_qs, u"d_unitlist_2"_qs});
    EXPECT_FALSE(unknown.children(1, QString()));
    EXPECT_EQ(vemb::pickerTitle(u"全部单位"_qs), u"请选择全部单位:"_qs);
}

// The search cases on one connection whose unit table holds the rows above.
void expectLiteralSearch(rt::Transaction &tr) {
    struct Case {
        QString typed;
        QStringList found;   // by name
    };
    // In a LIKE pattern % and _ are wildcards: unescaped, "50%" would also find 天津市500强企业, and
    // "津_" all four 天津 rows.
    const std::vector<Case> cases = {
        {u" 天津 "_qs, {u"天津_下划线研究所"_qs, u"天津市500强企业"_qs, u"天津市含50%股份的公司"_qs, u"天津市科学技术局"_qs}},
        {u"50%"_qs, {u"天津市含50%股份的公司"_qs}},
        {u"津_"_qs, {u"天津_下划线研究所"_qs}},
        {u"\\"_qs, {}},
    };
    rt::DataStore search(dw::definitionRef(u"d_unit"));
    search.SetTransObject(tr);
    for (const Case &c : cases) {
        auto pattern = vemb::searchPattern(c.typed);
        ASSERT_TRUE(pattern);
        // Zero rows is a valid answer, as the backslash case expects; only a negative result is a
        // failure.
        ASSERT_GE(search.Retrieve(*pattern), 0) << qPrintable(search.lastError());
        QStringList names;
        for (long r = 1; r <= search.RowCount(); ++r)
            names << search.GetItemString(r, u"item_9"_qs);
        // Both sides are sorted, so the cases fix which rows are found, not their order.
        names.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(names, expected) << qPrintable(c.typed);
    }
    EXPECT_FALSE(vemb::searchPattern(u"   "_qs));
}

TEST_F(InstitutionPicker, TheSearchTakesTheTextLiterally) { expectLiteralSearch(sqlca); }

TEST_F(InstitutionPicker, TheSearchTakesTheTextLiterallyOnPostgreSQL) {
    rt::Transaction tr;
    vtest::TempPgDatabase pg(tr);
    VEMB_REQUIRE_PG(pg);
    QString err;
    ASSERT_TRUE(vemb::createSchema(tr, &err)) << qPrintable(err);
    // The same institutions as the fixture's.
    sqlca.select(QStringLiteral("select unitcode, item_9, endlevel from unit"), {}, [&](const QSqlRecord &rec) {
        // Values pass as QVariants, so the null endlevel stays null in the copy.
        tr.exec(QStringLiteral("insert into unit (unitcode, item_9, endlevel) values (?, ?, ?)"),
                {rec.value(0), rec.value(1), rec.value(2)});
        return true;
    });
    expectLiteralSearch(tr);
}

} // namespace
