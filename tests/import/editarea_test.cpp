#include "import/editarea.h"

#include "datawindows/definitions.h"

#include <gtest/gtest.h>

namespace {

using vemb::EditKey;

// A child store with rows (item_4, item_dqdm, sequence) in the given order.
struct Child {
    explicit Child(const char *definition) : store(dw::definitionRef(QString::fromLatin1(definition))) {}
    void add(const QString &item4, const QString &dqdm, int seq) {
        const long r = store.InsertRow(0);
        if (!item4.isNull())
            store.SetItem(r, QStringLiteral("item_4"), item4);
        if (!dqdm.isNull())
            store.SetItem(r, QStringLiteral("item_dqdm"), dqdm);
        store.SetItem(r, 3, seq);
    }
    // "item_4/seq" of every row, in order.
    QStringList keys() const {
        QStringList out;
        for (long r = 1; r <= store.RowCount(); ++r)
            out << store.GetItemString(r, QStringLiteral("item_4")) + u'/' + store.GetItemString(r, 3);
        return out;
    }
    rt::DataStore store;
};

const QString A = QStringLiteral("ABC");

// Stored maximum 10: the package's achievements 3 and 11 become 11 and 12.
// The second has completers but no committee members; before, the
// renumbering walk moved the first one's committee onto the second.
TEST(ChildRekeying, ChainedKeysKeepEveryChildWithItsOwnAchievement) {
    vemb::ChildRekeyMap map;
    ASSERT_TRUE(map.add({QStringLiteral("2025000003"), A}, {QStringLiteral("2025000011"), A}));
    ASSERT_TRUE(map.add({QStringLiteral("2025000011"), A}, {QStringLiteral("2025000012"), A}));
    EXPECT_FALSE(map.add({QStringLiteral("2025000011"), A}, {QStringLiteral("2025000013"), A}));

    Child completers("d_i_cgwcr");
    completers.add(QStringLiteral("2025000003"), A, 1);
    completers.add(QStringLiteral("2025000011"), A, 1);
    completers.add(QStringLiteral("2025000003"), A, 2);   // not next to its achievement's other rows
    completers.add(QStringLiteral("2025000011"), A, 2);
    Child committee("d_i_jdwyhmd");
    committee.add(QStringLiteral("2025000003"), A, 1);
    committee.add(QStringLiteral("2025000003"), A, 2);

    EXPECT_EQ(map.apply(completers.store), 4);
    EXPECT_EQ(map.apply(committee.store), 2);
    EXPECT_EQ(completers.keys(), (QStringList{QStringLiteral("2025000011/1"), QStringLiteral("2025000012/1"),
                                              QStringLiteral("2025000011/2"), QStringLiteral("2025000012/2")}));
    EXPECT_EQ(committee.keys(), (QStringList{QStringLiteral("2025000011/1"), QStringLiteral("2025000011/2")}));
    // Applying once more (a second save attempt after a rollback starts
    // from the loaded keys again, never from these) would move them on:
    // the map is for the rows as loaded.
}

TEST(ChildRekeying, RowsWithoutAKeyOrOfOtherUnitsStayAsTheyAre) {
    vemb::ChildRekeyMap map;
    map.add({QStringLiteral("2025000001"), A}, {QStringLiteral("2025000005"), QStringLiteral("ZZZ")});
    Child units("d_i_cgwcdw");
    units.add(QStringLiteral("2025000001"), A, 1);
    units.add(QStringLiteral("2025000001"), QStringLiteral("BBB"), 1);
    units.add(QString(), A, 2);
    units.add(QStringLiteral("2025000001"), QString(), 3);
    EXPECT_EQ(map.apply(units.store), 1);
    EXPECT_EQ(units.store.GetItemString(1, QStringLiteral("item_dqdm")), u"ZZZ");
    EXPECT_EQ(units.store.GetItemString(1, QStringLiteral("item_4")), u"2025000005");
    EXPECT_EQ(units.store.GetItemString(2, QStringLiteral("item_dqdm")), u"BBB");
    EXPECT_TRUE(units.store.IsNull(3, QStringLiteral("item_4")));
    EXPECT_TRUE(units.store.IsNull(4, QStringLiteral("item_dqdm")));
}

TEST(ChildRows, DeletionRemovesEveryRowOfTheAchievementAndOrphansAreCounted) {
    Child patents("d_i_zlqk");
    patents.add(QStringLiteral("2025000001"), A, 1);
    patents.add(QStringLiteral("2025000002"), A, 1);
    patents.add(QStringLiteral("2025000001"), A, 2);
    patents.add(QStringLiteral("2025000001"), A, 3);
    patents.add(QString(), A, 4);
    EXPECT_EQ(vemb::deleteChildRows(patents.store, {QStringLiteral("2025000001"), A}), 3);
    EXPECT_EQ(patents.keys(), (QStringList{QStringLiteral("2025000002/1"), QStringLiteral("/4")}));
    EXPECT_EQ(vemb::deleteChildRows(patents.store, {QStringLiteral("2025000009"), A}), 0);

    rt::DataStore main(dw::definitionRef(u"d_i_vemb"));
    const long r = main.InsertRow(0);
    main.SetItem(r, QStringLiteral("item_4"), QStringLiteral("2025000002"));
    main.SetItem(r, QStringLiteral("item_dqdm"), A);
    // The row without a key belongs to no achievement.
    EXPECT_EQ(vemb::countOrphans(main, patents.store), 1);
    Child empty("d_i_cgwcr");
    EXPECT_EQ(vemb::countOrphans(main, empty.store), 0);
}

} // namespace
