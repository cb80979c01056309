/*
 * Checks how passwords are stored, compared and changed. Some tests need no database: they put a
 * text into a StoredPassword by hand and pass it to passwordMatches with one of three trimming
 * rules. The others put a row into inipw or vembadm, call changePassword, and read the row back
 * through sqlca to see what was really written. The last two make a read or a write fail inside
 * SQLite and expect the stored value to survive.
 */
#include "app/password.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using vemb::MatchRule;
using vemb::PasswordKind;
using vemb::StoredPassword;

namespace {

StoredPassword plain(const QString &v) {
    StoredPassword sp;
    sp.value = v;
    return sp;
}

TEST(StoredForm, IsSaltedAndRecognisable) {
    QString a = vemb::makeStoredForm(QStringLiteral("secret"));
    // The same password is encoded twice because the salt must make the two texts differ; a
    // password can therefore be checked against a stored form only through passwordMatches, not by
    // encoding it again and comparing strings.
    QString b = vemb::makeStoredForm(QStringLiteral("secret"));
    EXPECT_TRUE(vemb::isStoredForm(a));
    EXPECT_NE(a, b);
    EXPECT_TRUE(vemb::passwordMatches(QStringLiteral("secret"), plain(a), MatchRule::Exact));
    EXPECT_FALSE(vemb::passwordMatches(QStringLiteral("Secret"), plain(a), MatchRule::Exact));
    // The stored text itself is not the password.
    EXPECT_FALSE(vemb::passwordMatches(a, plain(a), MatchRule::Exact));
    EXPECT_FALSE(vemb::passwordMatches(a, plain(a), MatchRule::TrimBoth));
}

TEST(StoredForm, HoldsChinesePasswords) {
    QString s = vemb::makeStoredForm(QStringLiteral("口令12"));
    EXPECT_TRUE(vemb::passwordMatches(QStringLiteral("口令12"), plain(s), MatchRule::Exact));
    EXPECT_FALSE(vemb::passwordMatches(QStringLiteral("口令1"), plain(s), MatchRule::Exact));
}

struct MatchCase {
    const char *typed;
    // Kept apart from an empty string: nullopt leaves StoredPassword::value unset, while "" sets
    // it to an empty text. Both must be refused even when the typed text is empty too.
    std::optional<const char *> stored;   // plain value; nullopt = nothing stored
    MatchRule rule;
    bool admits;
};

class PlainMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PlainMatch, FollowsEachChecksTrimmingRule) {
    const MatchCase &c = GetParam();
    StoredPassword sp;
    if (c.stored)
        sp.value = QString::fromUtf8(*c.stored);
    EXPECT_EQ(vemb::passwordMatches(QString::fromUtf8(c.typed), sp, c.rule), c.admits);
}

// The first two rows show that TrimTyped works on one side only: typed " abc " becomes "abc" and
// matches, but typed "abc" does not match a stored " abc", whose blank stays.
INSTANTIATE_TEST_SUITE_P(
    Legacy, PlainMatch,
    ::testing::Values(
        // login: typed trimmed, stored as is
        MatchCase{" abc ", "abc", MatchRule::TrimTyped, true},
        MatchCase{"abc", " abc", MatchRule::TrimTyped, false},
        MatchCase{"ABC", "abc", MatchRule::TrimTyped, false},
        // initialisation and the change dialogs: both trimmed
        MatchCase{" abc", "abc  ", MatchRule::TrimBoth, true},
        // gates: exactly as typed
        MatchCase{"abc", "abc", MatchRule::Exact, true},
        MatchCase{"abc ", "abc", MatchRule::Exact, false},
        MatchCase{"Abc", "abc", MatchRule::Exact, false},
        // nothing stored, null, or an empty value: every check refuses
        MatchCase{"", std::nullopt, MatchRule::Exact, false},
        MatchCase{"", "", MatchRule::Exact, false},
        MatchCase{"x", std::nullopt, MatchRule::TrimTyped, false}));

class StoredPasswords : public ::testing::Test {
protected:
    // The tests use sqlca without connecting it themselves, so this member has to exist before a
    // test body runs; each test gets its own.
    vtest::TempInstallation inst;
};

TEST_F(StoredPasswords, AFreshInstallationHasNone) {
    EXPECT_FALSE(vemb::readStoredPassword(sqlca, PasswordKind::Management).isSet());
    EXPECT_FALSE(vemb::readStoredPassword(sqlca, PasswordKind::Administrator).isSet());
}

struct ChangeCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *name;
    std::optional<const char *> stored;   // plain value in the table
    const char *oldPw, *newPw, *confirm;
    vemb::PasswordChangeResult result;
};

class ChangeDialog : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeDialog, ChecksInTheDialogsOrder) {
    vtest::TempInstallation inst;
    const ChangeCase &c = GetParam();
    // nullopt leaves the table without a row, an empty string inserts a row with an empty pw. Both
    // count as no password yet, which the two first_ cases rely on.
    if (c.stored)
        inst.exec(QStringLiteral("insert into inipw (pw) values (?)"), {QString::fromUtf8(*c.stored)});
    auto out = vemb::changePassword(sqlca, PasswordKind::Administrator,
                                    {QString::fromUtf8(c.oldPw), QString::fromUtf8(c.newPw),
                                     QString::fromUtf8(c.confirm)});
    EXPECT_EQ(out.result, c.result) << qPrintable(out.message);
    StoredPassword now = vemb::readStoredPassword(sqlca, PasswordKind::Administrator);
    if (c.result == vemb::PasswordChangeResult::Changed) {
        EXPECT_TRUE(vemb::isStoredForm(*now.value));
        EXPECT_TRUE(vemb::passwordMatches(QString::fromUtf8(c.newPw).trimmed(), now, MatchRule::Exact));
        EXPECT_EQ(out.newPassword, QString::fromUtf8(c.newPw).trimmed());
        // One row whatever was there before: a first password has to add it, a later one must not
        // add a second.
        EXPECT_EQ(inst.count(QStringLiteral("inipw")), 1);
    } else if (c.stored) {
        EXPECT_EQ(now.value, QString::fromUtf8(*c.stored));
    }
}

// The new texts are trimmed before they are judged: " " and "" are both empty and give NewEmpty,
// "n" and "" give NewMismatch, and " n1" and "n1" count as equal. An old password of blanks alone
// gives OldMissing where one is set, while an empty one is accepted where none is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeDialog,
    ::testing::Values(
        ChangeCase{"old_missing", "abc", "  ", "n", "n", vemb::PasswordChangeResult::OldMissing},
        ChangeCase{"old_wrong", "abc", "abd", "n", "n", vemb::PasswordChangeResult::OldWrong},
        ChangeCase{"old_blanks_ignored", " abc ", " abc", "new1", "new1", vemb::PasswordChangeResult::Changed},
        ChangeCase{"both_new_empty", "abc", "abc", " ", "", vemb::PasswordChangeResult::NewEmpty},
        ChangeCase{"only_one_new", "abc", "abc", "n", "", vemb::PasswordChangeResult::NewMismatch},
        ChangeCase{"mismatch", "abc", "abc", "n1", "n2", vemb::PasswordChangeResult::NewMismatch},
        ChangeCase{"blank_differs_only", "abc", "abc", " n1", "n1", vemb::PasswordChangeResult::Changed},
        ChangeCase{"same_as_old", "abc", "abc", "abc", "abc", vemb::PasswordChangeResult::Changed},
        ChangeCase{"first_password", std::nullopt, "", "first", "first", vemb::PasswordChangeResult::Changed},
        ChangeCase{"first_over_empty_row", "", "", "first", "first", vemb::PasswordChangeResult::Changed}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoredPasswords, ALegacyValueIsReplacedByTheStoredFormAtTheNextChange) {
    inst.exec(QStringLiteral("insert into vembadm (adm_pwd) values ('legacy')"));
    StoredPassword before = vemb::readStoredPassword(sqlca, PasswordKind::Management);
    // A value that is not in the stored form is compared as plain text, so it keeps working until
    // the password is changed.
    EXPECT_TRUE(vemb::passwordMatches(QStringLiteral("legacy"), before, MatchRule::TrimTyped));
    auto out = vemb::changePassword(sqlca, PasswordKind::Management,
                                    {QStringLiteral("legacy"), QStringLiteral("fresh"), QStringLiteral("fresh")});
    ASSERT_EQ(out.result, vemb::PasswordChangeResult::Changed);
    StoredPassword after = vemb::readStoredPassword(sqlca, PasswordKind::Management);
    EXPECT_TRUE(vemb::isStoredForm(*after.value));
    EXPECT_FALSE(vemb::passwordMatches(QStringLiteral("legacy"), after, MatchRule::TrimTyped));
    EXPECT_TRUE(vemb::passwordMatches(QStringLiteral(" fresh "), after, MatchRule::TrimTyped));
}

// A stored password that cannot be read is no licence to set a first one.
TEST_F(StoredPasswords, AFailedReadRefusesTheChangeWithTheDatabasesText) {
    // inipw becomes a view whose reading fails (an integer overflow) while
    // writing through it would still work.
    inst.exec(QStringLiteral("alter table inipw rename to inipw_t"));
    inst.exec(QStringLiteral("insert into inipw_t (pw) values ('abc')"));
    // -9223372036854775807 - 1 is the lowest 64-bit integer; its absolute value does not fit, so
    // SQLite's abs raises an error instead of giving a result.
    inst.exec(QStringLiteral("create view inipw as select pw from inipw_t where abs(-9223372036854775807 - 1) > 0"));
    // A view accepts no writes without instead-of triggers. With these two, a change that wrongly
    // went ahead would reach inipw_t and show up in the last two checks, rather than fail for
    // another reason.
    inst.exec(QStringLiteral("create trigger inipw_u instead of update on inipw begin update inipw_t set pw = new.pw; end"));
    inst.exec(QStringLiteral("create trigger inipw_i instead of insert on inipw begin insert into inipw_t (pw) values (new.pw); end"));

    StoredPassword sp = vemb::readStoredPassword(sqlca, PasswordKind::Administrator);
    EXPECT_TRUE(sp.readFailed);
    EXPECT_FALSE(sp.isSet());
    EXPECT_FALSE(vemb::passwordMatches(QStringLiteral("abc"), sp, MatchRule::Exact));

    // An empty old password is what sets a first one where none is stored, so this call would
    // succeed if the failed read were taken for an empty table.
    auto out = vemb::changePassword(sqlca, PasswordKind::Administrator,
                                    {QString(), QStringLiteral("n"), QStringLiteral("n")});
    EXPECT_EQ(out.result, vemb::PasswordChangeResult::ReadFailed);
    EXPECT_TRUE(out.message.contains(QStringLiteral("overflow"))) << qPrintable(out.message);
    EXPECT_EQ(inst.value(QStringLiteral("select pw from inipw_t")), QStringLiteral("abc"));
    EXPECT_EQ(inst.count(QStringLiteral("inipw_t")), 1);
}

TEST_F(StoredPasswords, AFailedWriteIsReportedAndChangesNothing) {
    inst.exec(QStringLiteral("insert into inipw (pw) values ('abc')"));
    // A trigger that refuses every update stands for a database that
    // refuses the write.
    inst.exec(QStringLiteral("create trigger no_pw before update on inipw begin select raise(fail, 'read only'); end"));
    auto out = vemb::changePassword(sqlca, PasswordKind::Administrator,
                                    {QStringLiteral("abc"), QStringLiteral("n"), QStringLiteral("n")});
    EXPECT_EQ(out.result, vemb::PasswordChangeResult::WriteFailed);
    EXPECT_TRUE(out.message.contains(QStringLiteral("read only")));
    EXPECT_EQ(inst.value(QStringLiteral("select pw from inipw")), QStringLiteral("abc"));
}

} // namespace
