#pragma once
// The login's decisions, without a screen: which kind of unit is offered,
// whether the management password is asked, and how the main frame opens.

#include "app/appcontext.h"
#include "runtime/transaction.h"

#include <QString>
#include <optional>

namespace vemb {

// unit_level of the own unit's single row; nullopt for no row, a null value
// or a failed read.
std::optional<QString> readOwnUnitLevel(rt::Transaction &tr);

class LoginLogic {
public:
    // The open step for the stored level.
    explicit LoginLogic(std::optional<QString> storedLevel);

    // What gs_usertype becomes.
    const std::optional<UnitLevel> &userType() const { return m_userType; }
    // Level "2": the frame opens at once, without a parameter.
    bool entersAtOnce() const { return m_userType == UnitLevel::CompletingUnit; }

    bool completingChecked() const { return m_completingChecked; }
    bool completingEnabled() const { return m_completingEnabled; }
    bool managementChecked() const { return m_managementChecked; }
    bool managementEnabled() const { return m_managementEnabled; }
    bool passwordShown() const { return m_passwordShown; }

    // The radio buttons' click handlers (ignored while disabled).
    void chooseCompletingUnit();
    void chooseManagement();

    bool passwordRequired() const;

    struct Confirm {
        bool admitted = false;
        QString frameParm;   // "1" or "2"
        // Refused because no management password was ever set (a new
        // installation): the first one is set through the change dialog.
        bool passwordNotSet = false;
    };
    // The confirm action; reads vembadm only when the password is required.
    Confirm confirm(rt::Transaction &tr, const QString &typedPassword) const;

private:
    std::optional<UnitLevel> m_userType;
    bool m_completingChecked = true;
    bool m_completingEnabled = true;
    bool m_managementChecked = false;
    bool m_managementEnabled = true;
    bool m_passwordShown = true;
};

} // namespace vemb
