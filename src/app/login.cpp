/*
 * Decides at login which kind of unit may be chosen and whether a password is needed. The
 * constructor turns the stored level into the button states, the choose methods switch between the
 * kinds, and confirm reads the resulting state to admit or refuse.
 */
#include "app/login.h"

#include "app/password.h"

namespace vemb {

std::optional<QString> readOwnUnitLevel(rt::Transaction &tr) {
    QVariantList row;
    auto found = tr.selectRow(QStringLiteral("select unit_level from userid"), {}, &row);
    if ((found == rt::Transaction::Found::One || found == rt::Transaction::Found::Many) &&
        !row.isEmpty() && !row.front().isNull())
        return row.front().toString();
    return std::nullopt;
}

LoginLogic::LoginLogic(std::optional<QString> level) {
    if (unitLevelFrom(level) == UnitLevel::ManagementAgency) {
        m_managementChecked = true;
        m_managementEnabled = true;
        m_completingChecked = false;
        m_completingEnabled = false;
        m_passwordShown = true;
    } else {
        m_completingChecked = true;
        m_managementChecked = false;
        m_passwordShown = false;
        m_managementEnabled = false;
        m_completingEnabled = true;
    }
    // A stored level settles the user type. Without one, the assignments below replace the button
    // states set above, so that both choices are open.
    if (level) {
        m_userType = ownUnitLevel(level);
    } else {
        // First start: both kinds offered, the completing unit preselected.
        m_userType.reset();
        m_completingChecked = true;
        m_completingEnabled = true;
        m_managementEnabled = true;
        m_managementChecked = false;
        m_passwordShown = false;
    }
}

void LoginLogic::chooseCompletingUnit() {
    if (!m_completingEnabled)
        return;
    m_completingChecked = true;
    m_managementChecked = false;
    m_passwordShown = false;
}

void LoginLogic::chooseManagement() {
    if (!m_managementEnabled)
        return;
    m_managementChecked = true;
    m_completingChecked = false;
    m_passwordShown = true;
}

// A known user type decides alone; the checked button counts only while the type is still null.
bool LoginLogic::passwordRequired() const {
    if (m_userType)
        return m_userType == UnitLevel::ManagementAgency;
    return m_managementChecked;
}

LoginLogic::Confirm LoginLogic::confirm(rt::Transaction &tr, const QString &typed) const {
    if (passwordRequired()) {
        StoredPassword stored = readStoredPassword(tr, PasswordKind::Management);
        if (!passwordMatches(typed, stored, MatchRule::TrimTyped)) {
            Confirm refused;
            // Set only when the read succeeded and found no password. A failed read stays an
            // ordinary refusal, so a database error does not lead to the dialog for a first
            // password.
            refused.passwordNotSet = !stored.readFailed && !stored.isSet();
            return refused;
        }
    }
    return {true, m_managementChecked ? QStringLiteral("1") : QStringLiteral("2")};
}

} // namespace vemb
