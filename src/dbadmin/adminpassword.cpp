/*
 * Compares typed text with the stored administrator password, leniently for the initialisation and
 * strictly for the gates.
 */
#include "dbadmin/adminpassword.h"

#include "app/password.h"

namespace vemb {

InitialisationPassword checkInitialisationPassword(rt::Transaction &tr, const QString &typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return InitialisationPassword::Missing;
    StoredPassword stored = readStoredPassword(tr, PasswordKind::Administrator);
    return passwordMatches(t, stored, MatchRule::TrimBoth) ? InitialisationPassword::Admitted
                                                           : InitialisationPassword::Wrong;
}

// Blanks count here: with "abc" stored, " abc" fails, while the initialisation's check trims it
// and admits it.
bool gateAdmits(rt::Transaction &tr, const QString &typed) {
    return passwordMatches(typed, readStoredPassword(tr, PasswordKind::Administrator), MatchRule::Exact);
}

} // namespace vemb
