/*
 * Checks the login decisions without showing a window. LoginLogic is built from the stored unit
 * level, which fixes the initial choice, what is enabled and whether a password is asked for;
 * confirm then compares the typed text with the stored password and yields the frame parameter.
 * The opening state is tested from a table without a database. The confirm tests run on a
 * temporary installation and change its tables through inst, while the code under test reads them
 * through the global sqlca.
 */
#include "app/login.h"
#include "app/password.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

// One stored level and the state expected from it. A level of nullopt means that none is stored,
// which is a different case from an empty string.
struct OpenCase {
    const char *name;
    std::optional<const char *> level;
    bool completingChecked, completingEnabled, managementChecked, managementEnabled, passwordShown;
    bool entersAtOnce;
};

class LoginOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(LoginOpen, SetsTheChoiceFromTheStoredLevel) {
    const OpenCase &c = GetParam();
    std::optional<QString> level;
    if (c.level)
        level = QString::fromUtf8(*c.level);
    vemb::LoginLogic l(level);
    // Checks only that both ways of reading the level agree; the flags below pin down what the
    // level leads to.
    EXPECT_EQ(l.userType(), vemb::ownUnitLevel(level));
    EXPECT_EQ(l.completingChecked(), c.completingChecked);
    EXPECT_EQ(l.completingEnabled(), c.completingEnabled);
    EXPECT_EQ(l.managementChecked(), c.managementChecked);
    EXPECT_EQ(l.managementEnabled(), c.managementEnabled);
    EXPECT_EQ(l.passwordShown(), c.passwordShown);
    EXPECT_EQ(l.entersAtOnce(), c.entersAtOnce);
}

// Only "2" enters at once, and only a missing level leaves both choices enabled. "3" and the empty
// string fall to the completing unit with management disabled. The last argument turns each name
// into part of the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, LoginOpen,
    ::testing::Values(OpenCase{"agency", "1", false, false, true, true, true, false},
                      OpenCase{"completing", "2", true, true, false, false, false, true},
                      OpenCase{"none", std::nullopt, true, true, false, true, false, false},
                      OpenCase{"other", "3", true, true, false, false, false, false},
                      OpenCase{"empty", "", true, true, false, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

class LoginConfirm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        // Every test in this fixture starts with "adm" as the management password, and those that
        // need another state change it themselves.
        ASSERT_TRUE(vemb::writeStoredPassword(sqlca, vemb::PasswordKind::Management, QStringLiteral("adm")));
    }
    vtest::TempInstallation inst;
};

TEST_F(LoginConfirm, FollowsTheDecisionTable) {
    struct Row {
        std::optional<QString> level;
        bool chooseManagement;
        QString typed;
        bool admitted;
        QString parm;
    };
    // Level "1" needs the password although nothing was chosen, because management is preselected.
    // Spaces around the typed text do not count. With no level the choice decides: management asks
    // for the password and gives "1", the completing unit gives "2" unasked. For "3" choosing
    // management has no effect, so an empty password is still admitted.
    const Row rows[] = {
        {QStringLiteral("1"), false, QStringLiteral("adm"), true, QStringLiteral("1")},
        {QStringLiteral("1"), false, QStringLiteral(" adm "), true, QStringLiteral("1")},
        {QStringLiteral("1"), false, QStringLiteral("wrong"), false, QString()},
        {QStringLiteral("1"), false, QString(), false, QString()},
        {std::nullopt, true, QStringLiteral("adm"), true, QStringLiteral("1")},
        {std::nullopt, true, QStringLiteral("x"), false, QString()},
        {std::nullopt, false, QString(), true, QStringLiteral("2")},
        {QStringLiteral("3"), false, QString(), true, QStringLiteral("2")},
        {QStringLiteral("3"), true, QString(), true, QStringLiteral("2")},   // management disabled
    };
    for (const Row &r : rows) {
        // Built anew for each row, so a choice made in one row cannot carry over to the next.
        vemb::LoginLogic l(r.level);
        if (r.chooseManagement)
            l.chooseManagement();
        auto c = l.confirm(sqlca, r.typed);
        EXPECT_EQ(c.admitted, r.admitted) << qPrintable(r.level.value_or(QStringLiteral("<null>"))) << " "
                                          << qPrintable(r.typed);
        // The parameter matters only on admission, so a refused row does not check it.
        if (r.admitted) {
            EXPECT_EQ(c.frameParm, r.parm);
        }
    }
}

TEST_F(LoginConfirm, AnAgencyWithoutAStoredPasswordIsRefused) {
    inst.exec(QStringLiteral("delete from vembadm"));
    vemb::LoginLogic l(QStringLiteral("1"));
    EXPECT_FALSE(l.confirm(sqlca, QString()).admitted);
    inst.exec(QStringLiteral("insert into vembadm (adm_pwd) values (null)"));
    // A null password must not match empty input, or an agency could enter by typing nothing.
    EXPECT_FALSE(l.confirm(sqlca, QString()).admitted);
}

// The refusal tells a password never set (no row, a null or empty value)
// from a wrong one, and from one that could not be read.
TEST_F(LoginConfirm, ARefusalSaysWhetherAPasswordWasEverSet) {
    vemb::LoginLogic l(QStringLiteral("1"));
    auto refused = l.confirm(sqlca, QStringLiteral("wrong"));
    EXPECT_FALSE(refused.admitted);
    EXPECT_FALSE(refused.passwordNotSet);
    // The statements build on each other and must keep this order: no row, then a row with null,
    // then that row set to an empty string. Without the insert the update would find no row to
    // change.
    for (const char *stored : {"delete from vembadm", "insert into vembadm (adm_pwd) values (null)",
                               "update vembadm set adm_pwd = ''"}) {
        inst.exec(QString::fromLatin1(stored));
        for (const QString &typed : {QString(), QStringLiteral("adm")}) {
            refused = l.confirm(sqlca, typed);
            EXPECT_FALSE(refused.admitted) << stored;
            EXPECT_TRUE(refused.passwordNotSet) << stored;
        }
    }
    // Now the read itself fails. Nothing is known about the password, so the login is refused
    // without claiming that none was set.
    inst.exec(QStringLiteral("drop table vembadm"));
    refused = l.confirm(sqlca, QString());
    EXPECT_FALSE(refused.admitted);
    EXPECT_FALSE(refused.passwordNotSet);
    // A completing unit is never asked.
    vemb::LoginLogic unit(QStringLiteral("2"));
    // The table is still missing here, and the answer for level "2" does not depend on it.
    EXPECT_FALSE(unit.confirm(sqlca, QString()).passwordNotSet);
}

TEST_F(LoginConfirm, TheLevelComesFromTheOwnUnitRow) {
    // The table has no row yet. No row, a null level and a failed read all end in nullopt, the
    // state in which the user may choose.
    EXPECT_EQ(vemb::readOwnUnitLevel(sqlca), std::nullopt);
    inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')"));
    EXPECT_EQ(vemb::readOwnUnitLevel(sqlca), QStringLiteral("1"));
    inst.exec(QStringLiteral("update userid set unit_level = null"));
    EXPECT_EQ(vemb::readOwnUnitLevel(sqlca), std::nullopt);
    inst.exec(QStringLiteral("drop table userid"));
    EXPECT_EQ(vemb::readOwnUnitLevel(sqlca), std::nullopt);   // a failed read: not registered
}

} // namespace
