// The stored codes of the report package's source and of the own unit's
// level are read exactly: another spelling is no kind at all, as the
// string comparisons they replace treated it.
#include "app/appcontext.h"
#include "shared/reportsource.h"

#include <gtest/gtest.h>

namespace {

using vemb::ReportSource;
using vemb::UnitLevel;

TEST(ReportSourceCode, ReadsTheTwoCodesExactlyAndWritesThemBack) {
    EXPECT_EQ(vemb::reportSourceFrom(QStringLiteral("wcdw")), ReportSource::CompletingUnit);
    EXPECT_EQ(vemb::reportSourceFrom(QStringLiteral("cgjg")), ReportSource::Institution);
    // Near misses: other letter case, a blank on either side, and a code that shares its first
    // letters. A reader that trimmed or ignored case would pass the two checks above and fail
    // here.
    for (const char *other : {"", "WCDW", "Cgjg", " wcdw", "wcdw ", "cgsb"})
        EXPECT_EQ(vemb::reportSourceFrom(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(vemb::reportSourceFrom(QString()), std::nullopt);
    for (ReportSource s : {ReportSource::CompletingUnit, ReportSource::Institution})
        EXPECT_EQ(vemb::reportSourceFrom(vemb::reportSourceCode(s)), s);
    // QString compares null and empty as equal, so this holds for either form of "no text".
    EXPECT_EQ(vemb::reportSourceCode(std::optional<ReportSource>()), QString());
}

TEST(UnitLevelCode, OneIsAnAgencyTwoACompletingUnitAndNothingElseIsEither) {
    EXPECT_EQ(vemb::unitLevelFrom(QStringLiteral("1")), UnitLevel::ManagementAgency);
    EXPECT_EQ(vemb::unitLevelFrom(QStringLiteral("2")), UnitLevel::CompletingUnit);
    // A numeric conversion would read " 1" and "01" as 1 and take the unit for an agency. Compared
    // as text, both give nullopt.
    for (const char *other : {"", "0", "3", " 1", "1 ", "01", "2.0"})
        EXPECT_EQ(vemb::unitLevelFrom(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(vemb::unitLevelFrom(QString()), std::nullopt);
    EXPECT_EQ(vemb::unitLevelFrom(std::nullopt), std::nullopt);
}

TEST(OwnUnitLevel, IsOtherForAStoredLevelThatIsNeitherAndNoneOnlyWithoutOne) {
    // Null and empty part ways here: "" is a stored level that matches neither code and gives
    // Other, while a null QString and nullopt both mean no stored level. unitLevelFrom can't make
    // that distinction, as it answers nullopt for "3", "" and null alike.
    const std::pair<std::optional<QString>, std::optional<UnitLevel>> cases[] = {
        {QStringLiteral("1"), UnitLevel::ManagementAgency},
        {QStringLiteral("2"), UnitLevel::CompletingUnit},
        {QStringLiteral("3"), UnitLevel::Other},
        {QStringLiteral(""), UnitLevel::Other},
        {QStringLiteral(" 1"), UnitLevel::Other},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[stored, level] : cases)
        EXPECT_EQ(vemb::ownUnitLevel(stored), level) << qPrintable(stored.value_or(QStringLiteral("<none>")));
}

} // namespace
